/*
 * Lets the user choose the current track's output from a pop-up in a nib dialog and applies it as
 * an undoable edit. The dialog loads the track's kind and port into the shared output choice, and
 * the pop-up edits that choice. On OK the pair goes to the undo machinery, whose step calls
 * ApplyTrackOutputChoice. That function writes the pair into the track, records it as the default
 * device, refreshes the driver and redraws.
 */
#include "song_dialogs/track_output_dialog.h"

#include "platform/memory/byte_order.h"
#include "platform/windows/windows.h"
#include "sequencer/midi/midi_short_messages.h"
#include "sequencer/midi/quicktime_music_output.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/output_kinds.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/track_edit_brackets.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"
#include "song_dialogs/output_choices.h"
#include "toolkit/dialogs/nib_dialog.h"
#include "toolkit/dialogs/nib_dialog_events.h"

namespace {

constexpr int16_t kTrackOutputHelpId = 529;
constexpr int32_t kOutputPopup = 3;
constexpr uint8_t kSustainController = 64;
// The driver procedure id is read as a big-endian 32-bit value at this track setting.
constexpr int32_t kTrackDriverProc = kTrackSetting208;
constexpr int16_t kOffsetFromClick = 8;

OSStatus HandleTrackOutputEvent(EventHandlerCallRef callRef, EventRef event, void* data) {
  auto* d = static_cast<NibDialog*>(data);
  OSStatus result = HandleNibDialogEvent(callRef, event, d, 1);
  if (result == paramErr) return eventNotHandledErr;
  if (result != eventNotHandledErr || GetEventClass(event) != kEventClassCommand) return result;
  UInt32 command = d->command.commandID;
  // OK, Cancel and the pop-up are taken here; every other command is passed on.
  bool handled = command == kHICommandOK || command == kHICommandCancel || command == UInt32(kOutputPopup);
  return handled ? OSStatus(noErr) : OSStatus(eventNotHandledErr);
}

// The chosen output as an undo step of the track: Undo gives it back the output it had.
struct OutputChoice {
  uint8_t kind;
  uint8_t port;
};

// The step marks the undo kind as an edit and applies the stored pair; it always returns 1.
int32_t ApplyOutputChoiceStep(void* context) {
  const auto* choice = static_cast<const OutputChoice*>(context);
  SetCurrentUndoKind(kUndoKindEdit);
  ApplyTrackOutputChoice(choice->kind, choice->port);
  return 1;
}

void ReleaseSustainOnTrackOutput() {
  DriverProcId send = ReadU32BE(gCurrentTrack + kTrackDriverProc);
  // Status 0xB0 | channel is a control change on each of the 16 channels, setting the sustain
  // controller to 0, sent through the port the track still has.
  for (uint8_t channel = 0; channel < 16; ++channel)
    SendShortMessage(send, gCurrentTrack[kTrackMidiOutput], uint8_t(0xB0 | channel), kSustainController, 0);
}

}  // namespace

uint8_t TrackOutputChoiceMask(const uint8_t* track) {
  // A null track gets the instrument mask.
  return track && track[kTrackOutputKind] == kAudioTrackOutputKind ? kAudioTrackOutputMask : kInstrumentOutputMask;
}

void ApplyTrackOutputChoice(uint8_t kind, uint8_t port) {
  if (!IsSongTrackCurrent()) return;
  BeginTrackEdit();
  // This comes before the port is overwritten, so the release goes out on the old output.
  if (gSectionMode) ReleaseSustainOnTrackOutput();
  NormalizeKindPair(&kind, &port);
  gCurrentTrack[kTrackMidiOutput] = port;
  gCurrentTrack[kTrackType] = kind;
  gDefaultInstrumentDevice[0] = kind, gDefaultInstrumentDevice[1] = port;  // the last output chosen
  RefreshCurrentTrackDriver();
  EndTrackEdit();
  UpdateQuickTimeMusicChannels();  // the built-in synth's ports follow the new output
  SetSongModified();
  InvalidateInstrumentWindow();
  InvalidateTrackWindow();
}

int32_t RunTrackOutputDialog(Point clickPoint) {
  if (!IsSongTrackCurrent()) return 0;
  NibDialog d;
  int32_t result = 0;
  if (CreateNibDialog("EditOrig", &d, HandleTrackOutputEvent, kTrackOutputHelpId) == noErr) {
    NewNibDialogEventUPP(&d);
    // The window is placed 8 pixels right of and below the click.
    MoveWindow(d.window, int16_t(clickPoint.h + kOffsetFromClick), int16_t(clickPoint.v + kOffsetFromClick), false);
    gOutputChoiceKind = gCurrentTrack[kTrackType];
    gOutputChoicePort = gCurrentTrack[kTrackMidiOutput];
    FillOutputPopup(d.window, kOutputPopup, TrackOutputChoiceMask(gCurrentTrack));
    // The edit runs only when OK ended the dialog and a choice could be taken from the pop-up.
    if (RunNibDialogModal(&d, 0, nullptr) == 1 && TakeOutputPopupChoice(d.window, kOutputPopup)) {
      OutputChoice choice{gOutputChoiceKind, gOutputChoicePort};
      // The result is 1 only when the undoable edit reports success.
      result = RunUndoableEditForCurrentTrack(ApplyOutputChoiceStep, &choice) != 0 ? 1 : 0;
    }
    // The pop-up's menu is disposed whether the dialog was confirmed or cancelled.
    DisposeOutputPopupMenu(d.window, kOutputPopup);
  }
  DisposeNibDialog(&d);
  return result;
}
