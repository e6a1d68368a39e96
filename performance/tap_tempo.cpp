/*
 * Turns taps into a tempo in tenths of a beat per minute and runs the tap tempo dialog. Key taps
 * and clicks go through TakeKeyTap, which times them against gTapTime and passes the interval to
 * ApplyTapInterval. MIDI taps arrive already measured and go straight to ApplyTappedTempo.
 * RunTapTempoDialog turns capture and MIDI tap mode on for its loop and off after it.
 */
#include "performance/tap_tempo.h"

#include "base/position_formats.h"
#include "platform/system/host_time.h"
#include "sequencer/clock/sequencer_clock.h"
#include "sequencer/midi/midi_input.h"
#include "sequencer/midi/midi_utilities.h"
#include "toolkit/dialogs/dialog_toolkit.h"
#include "toolkit/windows/tempo_controls.h"

namespace {

// 60 s × 10 tenths × 1,000,000 µs: taps 500000 µs apart give 1200, which is 120.0 beats per
// minute.
constexpr int64_t kMicrosTempoDividend = 600000000;  // tenths of a beat per minute
constexpr int16_t kOkItem = 1, kCancelItem = 2;

void ShowTappedTempo(int32_t tempo) {
  if (!gCurrentDialog) return;
  Str255 text;
  FormatTenths(tempo, text);
  SetDialogItemString(text, kTapTempoItem);
}

void SetTapMode(bool on) {
  // Entering capture clears the running flag, so the next key starts a new run.
  if (on) gDialogKeyFlags = uint16_t((gDialogKeyFlags & ~kDialogCaptureRunning) | kDialogKeyCapture);
  else gDialogKeyFlags &= uint16_t(~(kDialogKeyCapture | kDialogCaptureRunning));
  SetMidiTapMode(on);
}

// A key tap or a click on the tap button: timed against the previous tap; the first tap after
// start-up only starts the run.
int32_t TakeKeyTap() {
  if (gTapTime == 0) {
    gTapTime = MicrosecondsNow();
    return 0;
  }
  uint64_t now = MicrosecondsNow();
  // A clock that did not move gives interval 0; divisor 0 leaves the tempo at 0, which is out of
  // range.
  int32_t tempo = ApplyTapInterval(now > gTapTime ? now - gTapTime : 0);
  gTapTime = now;
  return tempo;
}

}  // namespace

int32_t ApplyTappedTempo(int32_t value, int64_t dividend, int64_t divisor) {
  int64_t tempo = value;
  // Half the divisor is added to round: 600000000 / 470000 = 1276.6 becomes 1277.
  if (value == 0 && divisor != 0) tempo = (dividend + divisor / 2) / divisor;
  if (tempo > INT32_MAX) tempo = INT32_MAX;
  // An out-of-range tempo is returned without being shown or set.
  if (!IsTapTempoInRange(int32_t(tempo))) return int32_t(tempo);
  if (IsClockTaskPlaying()) SetCounterPosition(int32_t(tempo), 0);
  ShowTappedTempo(int32_t(tempo));
  return int32_t(tempo);
}

int32_t ApplyTapInterval(uint64_t intervalMicros) {
  return ApplyTappedTempo(0, kMicrosTempoDividend, int64_t(intervalMicros));
}

void RunTapTempoDialog() {
  if (!OpenDialogById(kTapTempoDialogId)) return;
  int32_t startTempo = GetScaledTempo();
  ShowTappedTempo(startTempo);
  int32_t lastTapped = 0;
  ShowCurrentDialogWithNoteInput();
  SetTapMode(true);
  int16_t item = 0;
  while (item != kOkItem && item != kCancelItem) {
    item = ModalDialogKeepResFile();
    int32_t tapped = 0;
    if (item == kTapTempoItem) tapped = TakeKeyTap();
    else if (item == kTapMidiItem) tapped = ApplyTappedTempo(GetMidiTappedTempo(), 0, 0);
    // Only taps in range become the last tapped tempo.
    if (IsTapTempoInRange(tapped)) lastTapped = tapped;
  }
  // Cancel restores the opening tempo. OK sets the last tap only when stopped, because while
  // playing each tap was already set.
  if (item == kCancelItem) SetCounterPosition(startTempo, 1);
  else if (lastTapped && !IsClockTaskPlaying()) SetCounterPosition(lastTapped, 1);
  SetTapMode(false);
  CloseCurrentDialog();
}
