#include "song_dialogs/track_audio_format_dialog.h"

#include "base/error_report.h"
#include "media/import/track_audio_format.h"
#include "media/track_audio/track_audio.h"
#include "song/model/song_context.h"
#include "song/model/track_length.h"
#include "song/model/window_redraw.h"
#include "toolkit/dialogs/nib_dialog.h"
#include "toolkit/dialogs/nib_dialog_events.h"
#include "toolkit/dialogs/nib_dialog_text.h"

namespace {

enum : int32_t { kRateField = 3, kBitsField = 4, kChannelsField = 5 };

// The three fields into *format; the first value outside its range is refused with the range
// (the field selected, the dialog left open) and false answered.
bool ReadFormatFields(WindowRef window, TrackAudioFormat* format) {
  gDialogInputValid = 1;
  double rate = 0;
  int32_t bits = 0, channels = 0;
  GetDialogDoubleInRange(window, kTrackAudioLowestRate, kTrackAudioHighestRate, &rate, kRateField);
  GetDialogNumberInRange(window, kTrackAudioFewestBits, kTrackAudioMostBits, &bits, kBitsField);
  GetDialogNumberInRange(window, 1, kTrackAudioMostChannels, &channels, kChannelsField);
  if (!gDialogInputValid) return false;
  format->rate = float(rate);
  format->bits = int16_t(bits);
  format->channels = int16_t(channels);
  return true;
}

OSStatus HandleFormatDialogEvent(EventHandlerCallRef callRef, EventRef event, void* data) {
  NibDialog* dialog = static_cast<NibDialog*>(data);
  TrackAudioFormat unused;
  if (IsDialogOkCommand(event) && !ReadFormatFields(dialog->window, &unused)) return noErr;
  OSStatus result = HandleNibDialogEvent(callRef, event, dialog, 1);
  return result == paramErr ? OSStatus(eventNotHandledErr) : result;
}

}  // namespace

OSErr ChangeTrackAudioFormat() {
  Handle record = GetTrackAudio();
  if (!ViewTrackAudio(record)) return paramErr;
  TrackAudioFormat format = GetTrackAudioFormat(record);
  NibDialog dialog;
  if (CreateNibDialog("audioformat", &dialog, HandleFormatDialogEvent, 0) != noErr) {
    DisposeNibDialog(&dialog);
    return paramErr;
  }
  NewNibDialogEventUPP(&dialog);
  SetDialogDouble(&dialog, kRateField, true, double(format.rate));  // a rate may have a fraction
  SetDialogFieldNumber64(&dialog, format.bits, kBitsField);
  SetDialogFieldNumber64(&dialog, format.channels, kChannelsField);
  int32_t result = RunNibDialogModal(&dialog, kRateField, TrackNibDialogCursor);
  if (result == 1 && !ReadFormatFields(dialog.window, &format)) result = 0;  // OK took only values in range
  DisposeNibDialog(&dialog);
  if (result != 1) return userCanceledErr;
  OSErr err = ApplyTrackAudioFormat(record, format);
  if (err != noErr) {
    ReportError(err);
    return err;
  }
  ComputeTrackEnd();  // the regions last as long as their frames at the new rate
  ForgetTrackOverview();
  SetSongModified();
  InvalidateTrackWindow();
  InvalidateEditorWindow();
  return noErr;
}
