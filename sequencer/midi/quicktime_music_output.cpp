/*
 * Keeps sixteen note-allocator ports, one per MIDI channel, open only while something plays
 * through them. CollectQuickTimeMusicPorts builds a bit mask from the metronome's click channels
 * and a walk over every track of the current song. ApplyQuickTimeMusicPorts opens the ports whose
 * bit is set, closes the rest, and records which opened in gOpenQuickTimeMusicPorts.
 * QuickTimeMusicSend is installed as the driver procedure only while at least one port is open. It
 * turns each channel message into note-allocator calls on the port of that channel, keeping
 * per-port bank bits for later program changes.
 */
#include "sequencer/midi/quicktime_music_output.h"

#include "sequencer/clock/click_settings.h"
#include "sequencer/midi/instrument_routing.h"
#include "sequencer/midi/midi_output.h"
#include "song/instruments/driver_procs.h"
#include "song/instruments/instrument_midi_options.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/utility_iteration.h"

QuickTimeMusicPort gQuickTimeMusicPorts[16];
uint16_t gOpenQuickTimeMusicPorts = 0;

namespace {

constexpr ComponentResult kNotOpen = -50;
constexpr int32_t kDrumChannel = 9;
constexpr uint16_t kAllPorts = 0xFFFF;

// ForEachTrack: the ports the current track plays. An instrument track marks the channel of
// each part in use whose output is the QuickTime Music kind; a plain track of that kind marks
// every port (its events keep their own channels).
int32_t AddTrackPorts(void* mask) {
  // The void pointer is the uint16_t mask that CollectQuickTimeMusicPorts hands to ForEachTrack.
  uint16_t& ports = *static_cast<uint16_t*>(mask);
  if (!(gCurrentTrack[kTrackFlags] & kTrackFlagPlaysInstrument)) {
    if (gCurrentTrack[kTrackType] == kDeviceKindQuickTimeMusic) ports = kAllPorts;
    return 0;
  }
  const uint8_t* record = GetInstrumentRecord(GetTrackInstrument(gCurrentTrack, 0));
  const uint8_t parts = record ? record[kInstPartMask] : 0;
  for (int32_t part = 0; part < kInstrumentParts; ++part) {
    if (!(parts & (1 << part))) continue;
    uint8_t port = 0, device = 0, channel = 0;
    GetTrackRouting(gCurrentTrack, part, &port, &device, &channel);
    // Masking the channel with 15 keeps the shift inside 16 bits; channel 9 sets bit 0x0200.
    if (device == kDeviceKindQuickTimeMusic) ports = uint16_t(ports | 1 << (channel & 15));
  }
  return 0;
}

// The metronome's two click ports while it plays through the QuickTime Music output and is on.
uint16_t MetronomePorts() {
  const ClickSettings& s = gClickSettings;
  if (!(s.flags & kClickThroughQuickTimeMusic) || s.deviceKind != kDeviceKindQuickTimeMusic) return 0;
  if (!(s.flags & kClickActive)) return 0;
  // The low nibble of each click status is its channel; bar and beat statuses 0x99 and 0x99 both
  // give bit 9 alone.
  return uint16_t(1 << (s.bar.status & 15) | 1 << (s.beat.status & 15));
}

// The instrument a port opens with: its chosen one, else the first drum kit on the drum
// channel and on port 0 while the metronome plays there, else the first instrument.
int32_t OpeningInstrument(int32_t index, const QuickTimeMusicPort& p) {
  // A port that already has a named tone and a positive number keeps that instrument, for example
  // one set by an earlier program change.
  if (p.tone.instrumentName[0] != 0 && p.tone.instrumentNumber > 0) return p.tone.instrumentNumber;
  const bool metronome = index == 0 && MetronomePorts() != 0;
  // kFirstDrumkit + 1 follows the bank + program + 1 numbering of QuickTimeMusicSend: drum bank,
  // program 0.
  if (p.tone.gmNumber == 0 && (index == kDrumChannel || metronome)) return kFirstDrumkit + 1;
  return kFirstGMInstrument;
}

// The index is only meaningful for elements of gQuickTimeMusicPorts, giving 0..15.
int32_t PortIndex(const QuickTimeMusicPort* port) { return int32_t(port - gQuickTimeMusicPorts); }

}  // namespace

ComponentResult OpenQuickTimeMusicPort(QuickTimeMusicPort* port) {
  QuickTimeMusicPort& p = *port;
  // An open port answers 0 and leaves result untouched.
  if (p.allocator) return 0;
  p.allocator = OpenNoteAllocatorComponent();
  if (!p.allocator) return p.result = kNotOpen;
  p.request = NoteRequestInfo{0, 0, 2, 0x00010000};
  const int32_t instrument = OpeningInstrument(PortIndex(port), p);
  // The tone is stuffed only when it has no name yet, so a chosen instrument's description
  // survives reopening.
  if (p.tone.instrumentName[0] == 0) NAStuffToneDescription(p.allocator, instrument, &p.tone);
  // With the drum bank set here, later program changes on this port stay among the drum kits.
  if (p.bank == 0 && instrument > kFirstDrumkit) p.bank = kFirstDrumkit;
  NoteRequest request{p.request, p.tone};
  p.result = NANewNoteChannel(p.allocator, &request, &p.channel);
  // A failed channel is closed again. A call that answered 0 but gave no channel is reported as
  // kNotOpen, so callers see the failure.
  if (p.result != 0 || !p.channel) {
    const ComponentResult result = p.result;
    CloseQuickTimeMusicPort(port);
    p.result = result != 0 ? result : kNotOpen;
  }
  return p.result;
}

void CloseQuickTimeMusicPort(QuickTimeMusicPort* port) {
  QuickTimeMusicPort& p = *port;
  // Each handle is released only when set, and both are zeroed, so closing a closed port does
  // nothing and a later open starts afresh.
  if (p.channel) NADisposeNoteChannel(p.allocator, p.channel);
  if (p.allocator) CloseNoteAllocatorComponent(p.allocator);
  p.channel = 0;
  p.allocator = 0;
}

uint16_t CollectQuickTimeMusicPorts() {
  uint16_t mask = MetronomePorts();
  // Without a song only the metronome's ports count.
  if (!gCurrentSong) return mask;
  // gCurrentInstrument is saved and put back around the track walk, so callers find it unchanged.
  const int32_t instrument = gCurrentInstrument;
  ForEachTrack(AddTrackPorts, &mask);
  gCurrentInstrument = instrument;
  return mask;
}

void ApplyQuickTimeMusicPorts(uint16_t mask) {
  // A port that failed to open is missing from gOpenQuickTimeMusicPorts, so the same mask does not
  // return early here and the open is retried.
  if (mask == gOpenQuickTimeMusicPorts) return;
  uint16_t open = 0;
  for (int32_t i = 0; i < 16; ++i) {
    QuickTimeMusicPort& p = gQuickTimeMusicPorts[i];
    if (mask & (1 << i)) {
      if (OpenQuickTimeMusicPort(&p) == 0) open = uint16_t(open | 1 << i);
    } else {
      CloseQuickTimeMusicPort(&p);
    }
  }
  gOpenQuickTimeMusicPorts = open;  // a port that could not open is tried at the next update
  // The driver procedure is removed when no port opened, so messages stop reaching
  // QuickTimeMusicSend.
  SetDriverProcById(kQuickTimeMusicDriverProc, open ? QuickTimeMusicSend : nullptr);
  gQuickTimeMusicInUse = open ? 1 : 0;
}

void UpdateQuickTimeMusicChannels() { ApplyQuickTimeMusicPorts(CollectQuickTimeMusicPorts()); }

void CloseAllQuickTimeMusicChannels() { ApplyQuickTimeMusicPorts(0); }

void PrepareQuickTimeMusicPorts() {
  if (gOpenQuickTimeMusicPorts != kAllPorts) ApplyQuickTimeMusicPorts(kAllPorts);
}

void PrepareQuickTimeMusicPort(int32_t channel) {
  // Only the channel's low nibble counts; channel 0x13 adds bit 3 to the ports already open.
  ApplyQuickTimeMusicPorts(uint16_t(gOpenQuickTimeMusicPorts | 1u << (channel & 0x0F)));
}

int32_t QuickTimeBendValue(uint8_t data1, uint8_t data2, uint8_t range) {
  // The 14-bit bend 0..16383 is stretched to 0..16384 and centred: 0 gives -8192, 0x40/0x00 gives
  // 0, and 16383 gives 8192. At range 2, 8192 * 2 / 32 = 512, which is two semitones in 8.8.
  int32_t bend = (int32_t(data2 & 0x7F) * 128 + (data1 & 0x7F)) * 16384 / 16383 - 8192;
  return bend * range / 32;
}

int32_t QuickTimeMusicSend(uint8_t* record, int32_t) {
  // record[1] is the record's length including its header, so at least one message byte must
  // follow.
  if (!record || record[1] < kMidiMessageHeader + 1) return 0;
  const uint8_t* m = record + kMidiMessageHeader;
  int32_t n = record[1] - kMidiMessageHeader;
  uint8_t status = m[0], kind = status & 0xF0;
  uint8_t d1 = n > 1 ? m[1] : 0, d2 = n > 2 ? m[2] : 0;
  // Data bytes and system messages are ignored.
  if (kind < 0x80 || kind == 0xF0) return 0;
  QuickTimeMusicPort& p = gQuickTimeMusicPorts[status & 0x0F];
  // A message for a closed port is dropped, and only the port's result shows it.
  if (!p.allocator || !p.channel) {
    p.result = kNotOpen;
    return 0;
  }
  NoteAllocator na = p.allocator;
  NoteChannel nc = p.channel;
  switch (kind) {
    case 0x80: p.result = NAPlayNote(na, nc, d1, 0); break;
    case 0x90: p.result = NAPlayNote(na, nc, d1, d2); break;
    case 0xB0:
      if (d1 == 0) {
        // CC 0 sets bits 14-20 and CC 32 sets bits 7-13; CC 0 with value 1 gives bank 16384.
        p.bank = (p.bank & ~(0x7F << 14)) | (d2 & 0x7F) << 14;
      } else if (d1 == 32) {
        p.bank = (p.bank & ~(0x7F << 7)) | (d2 & 0x7F) << 7;
      } else if (d1 == 64) {
        // Sustain values below 64 are sent as 0, so the pedal is either fully down or released.
        p.result = NASetController(na, nc, kControllerSustain, d2 >= 64 ? d2 : 0);
      } else if (d1 == 10) {
        // Pan 0..127 maps to 256..512, with centre 64 giving 385.
        p.result = NASetController(na, nc, kControllerPan, d2 * 256 / 127 + 256);
      } else {
        p.result = NASetController(na, nc, d1, d2 * 256);
      }
      // On the drum channel any bank select snaps the bank back to the drum kits.
      if ((status & 0x0F) == kDrumChannel && (d1 == 0 || d1 == 32)) p.bank = kFirstDrumkit;
      break;
    case 0xC0:
      // Bank 0 with program 0 gives instrument 1.
      p.tone.instrumentNumber = p.bank + d1 + 1;
      p.result = NASetInstrumentNumber(na, nc, p.tone.instrumentNumber);
      break;
    case 0xD0: p.result = NASetController(na, nc, kControllerAfterTouch, d1 * 256); break;
    case 0xE0: p.result = NASetController(na, nc, kControllerPitchBend, QuickTimeBendValue(d1, d2, p.bendRange)); break;
    default: break;
  }
  // Errors are kept in the port's result; the driver call itself answers 0.
  return 0;
}
