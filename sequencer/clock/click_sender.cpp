/*
 * Decides on each clock tick whether the metronome click goes out as a MIDI note. The click's
 * output must be a MIDI kind, and the beat counters must stand on the beat's first tick. The
 * accent slots pick the velocity. The note-on is sent only after its note-off has been booked in
 * the note-off queue.
 */
#include "sequencer/clock/click_sender.h"

#include "sequencer/clock/click_settings.h"
#include "sequencer/clock/note_off_queue.h"
#include "sequencer/clock/transport_clock.h"
#include "sequencer/midi/midi_short_messages.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/output_kinds.h"

namespace {

constexpr uint8_t kDefaultOutputKind = 127;

TransportClock& C() { return gTransportClock; }

}  // namespace

bool IsClickSentByClock() {
  const ClickSettings& s = gClickSettings;
  if (!(s.flags & kClickActive)) return false;
  const uint8_t kind = s.deviceKind;
  return kind != kDeviceKindPlugin && kind != kDeviceKindNoOutput && kind != kDeviceKindAudio && kind != kDefaultOutputKind;
}

void SendClickOnBeat(uint16_t firstTickOfBeat) {
  // A ticksPerBeat of 0 is taken as 1 so the modulo never divides by zero; in that case only a
  // tickInBeat of 0 lets the click through.
  if (C().tickInBeat != firstTickOfBeat % (C().ticksPerBeat ? C().ticksPerBeat : 1) || !IsClickSentByClock()) return;
  const ClickSettings& s = gClickSettings;
  const ClickNote& click = C().beatInBar == 0 ? s.bar : s.beat;
  // beatInBar counts from 0 but accent beats count from 1, so the bar's first beat is looked up as
  // beat 1.
  const uint8_t velocity = ClickVelocityOnBeat(click, C().beatInBar + 1);
  if (velocity == 0) return;
  const DriverProcId send = GetDriverProcForKind(s.deviceKind);
  // No note is played whose end cannot be scheduled (the pool is used up).
  if (!ScheduleNoteOff(click.length, false, click.status, click.note, 64, s.deviceId, send, nullptr, nullptr)) return;
  SendShortMessage(send, s.deviceId, click.status, click.note, velocity);
}

void SendCountInClick() { SendClickOnBeat(0); }
