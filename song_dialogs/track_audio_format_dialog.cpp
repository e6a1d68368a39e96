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

OSStatus HandleFormatDialogEvent(EventHandlerCallRef callRef, EventRef event, void* data) {
  OSStatus result = HandleNibDialogEvent(callRef, event, static_cast<NibDialog*>(data), 1);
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
  if (result == 1) {
    format.rate = float(GetDialogDouble(dialog.window, kRateField));
    format.bits = int16_t(GetDialogNumber64(dialog.window, kBitsField));
    format.channels = int16_t(GetDialogNumber64(dialog.window, kChannelsField));
  }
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
