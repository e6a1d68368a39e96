/*
 * Runs the punch dialog and holds the punch points. The dialog opens on the remembered points or
 * on the time selection, and the arrows step the focused bar, beat or tick within the meter. OK
 * writes the points, the use-points box and the in-only radio into the global punch state.
 * SetPunchRange also copies the range into the current song, and TakePunchRangeFromSong reads it
 * back. The arrows' action finds the dialog through the control reference that AttachArrows sets
 * before the modal loop.
 */
#include "editing/punch_dialog.h"

#include <algorithm>
#include <cstdint>

#include "editing/position_fields.h"
#include "editing/transforms/event_dialog_fields.h"
#include "sequencer/midi/mmc_sender.h"
#include "sequencer/transport/counter_buttons.h"
#include "sequencer/transport/transport_engine.h"
#include "song/events/time_selection.h"
#include "song/model/song_layout.h"
#include "song/model/song_context.h"
#include "song/model/song_punch.h"
#include "song/model/window_redraw.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/nib_dialog.h"
#include "toolkit/dialogs/nib_dialog_arrows.h"
#include "toolkit/dialogs/nib_dialog_events.h"
#include "toolkit/dialogs/nib_dialog_text.h"
#include "toolkit/dialogs/nib_dialog_views.h"

namespace {

constexpr int16_t kPunchHelp = 0;
constexpr int32_t kPunchOutTick = kPunchOutBar + 2;

bool IsPunchField(int32_t id) { return id >= kPunchInBar && id <= kPunchOutTick; }

// The focused field's step range: bars 1..the highest bar, beats 1..beats per bar, ticks
// 0..ticks per beat - 1, by the meter at the point the triple gives.
void StepRange(WindowRef w, int32_t field, int32_t* lo, int32_t* hi) {
  // A field before the out bar belongs to the in triple; place is then 0, 1 or 2 for bar, beat or
  // tick.
  int32_t first = field < kPunchOutBar ? kPunchInBar : kPunchOutBar;
  EventMeter meter = GetEventMeter(uint32_t(std::max(GetDialogPosition(w, first), 1)));
  int32_t place = field - first;
  *lo = place == 2 ? 0 : 1;
  *hi = place == 0 ? kMaxPositionBar : place == 1 ? meter.beatsPerBar : meter.ticksPerBeat - 1;
}

void StepField(ControlRef control, ControlPartCode part) {
  auto* d = reinterpret_cast<NibDialog*>(GetControlReference(control));
  int32_t delta = ArrowPartToDelta(part);
  int32_t field = int32_t(gDialogFocusItem);
  if (!d || delta == 0 || !IsPunchField(field)) return;
  int32_t lo = 0, hi = 0;
  StepRange(d->window, field, &lo, &hi);
  // std::clamp needs hi to be at least lo, and max(lo, hi) keeps that true when the meter would
  // give a tick range such as 0..-1.
  SetDialogFieldNumber(d, std::clamp(GetDialogNumber(d->window, field) + delta, lo, std::max(lo, hi)), field);
}

OSStatus HandlePunchEvent(EventHandlerCallRef callRef, EventRef event, void* data) {
  auto* d = static_cast<NibDialog*>(data);
  OSStatus result = HandleNibDialogEvent(callRef, event, d, 1);
  // A paramErr from the shared handler is reported as not handled, so the event goes on to the
  // next handler.
  if (result == paramErr) return eventNotHandledErr;
  if (result != eventNotHandledErr || GetEventClass(event) != kEventClassCommand) return result;
  UInt32 command = d->command.commandID;
  bool inOnly = GetDialogViewValue(d->window, kPunchInOnlyRadio) != 0;
  // The radio group is set again on every command, so a click on either radio leaves only that one
  // on, and other commands keep the current choice.
  if (command == UInt32(kPunchInAndOutRadio) || command == UInt32(kPunchInOnlyRadio)) inOnly = command == UInt32(kPunchInOnlyRadio);
  SetDialogRadioGroup(d->window, kPunchInAndOutRadio, kPunchInOnlyRadio, inOnly ? kPunchInOnlyRadio : kPunchInAndOutRadio);
  // A click in a punch field makes it the field the arrows step.
  if (IsPunchField(int32_t(command))) {
    gDialogFocusItem = command;
    return noErr;
  }
  return command == UInt32(kPunchInAndOutRadio) || command == UInt32(kPunchInOnlyRadio) ? OSStatus(noErr) : OSStatus(eventNotHandledErr);
}

void AttachArrows(NibDialog* d) {
  ControlRef arrows = nullptr;
  if (FindDialogView(d->window, kPunchArrows, &arrows) != noErr) return;
  SetDialogControlAction(d, arrows, StepField);
  SetControlReference(arrows, SRefCon(d));
}

void ShowPunchOptions(WindowRef w) {
  SetDialogCheckBox(w, kPunchUsePointsBox, (gPunchEnabled & kPunchUsePoints) != 0);
  bool inOnly = (gPunchOptions & kPunchInOnly) != 0;
  SetDialogRadioGroup(w, kPunchInAndOutRadio, kPunchInOnlyRadio, inOnly ? kPunchInOnlyRadio : kPunchInAndOutRadio);
}

void StorePunchDialog(WindowRef w) {
  // A negative position becomes 0, and SetPunchRange raises the in to 1. Because enable is passed
  // as true, OK always arms punching.
  SetPunchRange(uint32_t(std::max(GetDialogPosition(w, kPunchInBar), 0)),
                uint32_t(std::max(GetDialogPosition(w, kPunchOutBar), 0)), true);
  bool usePoints = GetDialogViewValue(w, kPunchUsePointsBox) != 0;
  // Only the use-points and in-only bits change; the other bits of both globals are kept.
  gPunchEnabled = uint8_t((gPunchEnabled & ~kPunchUsePoints) | (usePoints ? kPunchUsePoints : 0));
  bool inOnly = GetDialogViewValue(w, kPunchInOnlyRadio) != 0;
  gPunchOptions = uint16_t((gPunchOptions & ~kPunchInOnly) | (inOnly ? kPunchInOnly : 0));
}

}  // namespace

void SetPunchRange(uint32_t in, uint32_t out, bool enable) {
  gPunchInTick = std::max<uint32_t>(in, 1);
  gPunchOutTick = out;
  gPunchEnabled = uint8_t((gPunchEnabled & ~kPunchEnable) | (enable ? kPunchEnable : 0));
  CopyPunchRangeToSong(gPunchInTick, gPunchOutTick, enable);
  // Passing false does not clear the armed flag here.
  if (enable) SetTransportFlagBits(kTransportPunchArmed);
}

void TakePunchRangeFromSong() {
  if (!gCurrentSong) return;
  uint32_t in = 0, out = 0;
  bool enable = GetSongPunchCopy(gCurrentSong, &in, &out);
  // The bytes come from a document, maybe one whose writer kept something else there: only a
  // pair the clock can play is taken (punch-in from tick 1, punch-out not before it).
  constexpr uint32_t kLastTick = uint32_t(INT32_MAX);
  if (in >= 1 && in <= out && out <= kLastTick) {
    gPunchInTick = in;
    gPunchOutTick = out;
  }
  // The song's enable bit is taken even when its stored points were rejected.
  gPunchEnabled = uint8_t((gPunchEnabled & ~kPunchEnable) | (enable ? kPunchEnable : 0));
}

void GetPunchDialogPoints(uint32_t* in, uint32_t* out) {
  *in = gPunchInTick;
  *out = gPunchOutTick;
  // A non-empty time selection takes precedence over the remembered points.
  if (gTimeSelection.end.tick > gTimeSelection.start.tick) {
    *in = gTimeSelection.start.tick;
    *out = gTimeSelection.end.tick;
  }
  *in = std::max<uint32_t>(*in, 1);
  // Example: with remembered points 960..480 and no selection, the dialog shows 960 and the song's
  // end tick (at least 1); with no song, the out equals the in.
  if (*in > *out) *out = gCurrentSong ? std::max<uint32_t>(SongHeaderView(gCurrentSong).EndTick(), 1) : *in;
}

bool OpenPunchDialog() {
  NibDialog d;
  OSStatus err = CreateNibDialog("punch", &d, HandlePunchEvent, kPunchHelp);
  // result holds either the creation error or the modal result, and only 1 counts as OK.
  int32_t result = err;
  if (err == noErr) {
    NewNibDialogEventUPP(&d);
    uint32_t in = 0, out = 0;
    GetPunchDialogPoints(&in, &out);
    SetDialogPosition(&d, int32_t(std::min<uint32_t>(in, INT32_MAX)), kPunchInBar);
    SetDialogPosition(&d, int32_t(std::min<uint32_t>(out, INT32_MAX)), kPunchOutBar);
    ShowPunchOptions(d.window);
    AttachArrows(&d);
    gDialogFocusItem = kPunchInBar;
    result = RunNibDialogModal(&d, kPunchInBar, TrackNibDialogCursor);
    if (result == 1) StorePunchDialog(d.window);
  }
  // The dialog is disposed whether or not its creation succeeded.
  DisposeNibDialog(&d);
  if (result == 1) InvalidateInfoPanel();
  return result == 1;
}
