/*
 * Runs one Audio Processing menu item by number, opening its dialog or running its command
 * directly. Items 1 and 2 share the normalise dialog and differ only in its flag. Any number
 * without a case, such as 3 or 6, does nothing.
 */
#include "editing/audio_processing/audio_processing_menu.h"

#include "editing/audio_processing/level_dialogs.h"
#include "media/processing/audio_to_midi.h"
#include "media/processing/consolidate.h"
#include "media/processing/split_stereo.h"
#include "media/processing/strip_silence.h"

void RunAudioProcessingItem(int16_t item) {
  switch (item) {
    case 1: NormalizeDialog(false); break;
    case 2: NormalizeDialog(true); break;
    case 4: GainChangeDialog(); break;
    case 5: FadeDialog(); break;
    case 7: SplitStereoCommand(); break;
    case 8: ConsolidateCommand(); break;
    case 9: StripSilenceDialog(); break;
    case 10: StripSilenceCommand(); break;
    case 11: AudioToMidiCommand(); break;
    default: break;
  }
}
