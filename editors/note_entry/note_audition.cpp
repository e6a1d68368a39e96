/*
 * Sends notes to the current track's output for audition and note entry. SendTrackNote is the
 * single path. A track that plays instruments sends to each instrument slot; any other track sends
 * to its driver proc on its channel, with a scheduled note-off when a length is given. The public
 * calls mask pitch and velocity to 7 bits and choose the length. A held note has length 0 and
 * needs ReleaseTrackNote or ReleaseAuditionNote later. PlayTrackNote and AuditionNotesInRange
 * schedule their own ends. The insert calls add a note to the current track's event list and may
 * then sound the event template.
 */
#include "editors/note_entry/note_audition.h"

#include <algorithm>
#include <cstring>

#include "editors/note_entry/grid_snapping.h"
#include "editors/note_entry/note_pencil.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "sequencer/clock/sequencer_clock.h"
#include "sequencer/clock/tick_scheduler.h"
#include "sequencer/midi/midi_output.h"
#include "sequencer/midi/realtime_processors.h"
#include "sequencer/transport/playback_control.h"
#include "song/events/event_lists.h"
#include "song/events/seq_event.h"
#include "song/instruments/driver_procs.h"
#include "song/instruments/output_kinds.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_settings.h"
#include "song/model/utility_track_access.h"

namespace {

constexpr uint8_t kNoteOffKind = 0x80;

// status (a note's kind) with pitch and velocity to the current track's output now: the
// instruments it plays, or its own output on its channel; length > 0 schedules the note's
// end that many ticks later (under the clock's lock, taken here unless the caller holds it).
bool SendTrackNote(uint8_t kind, uint8_t pitch, uint8_t velocity, uint32_t length, bool clockLocked = false) {
  const uint8_t* track = gCurrentTrack;
  if (!gCurrentSong || !track) return false;
  if (track[kTrackFlags] & kTrackFlagPlaysInstrument) {
    // The slot count is held to kTrackInstrumentSlots. Each slot's instrument is the high byte of
    // its 16-bit entry.
    int32_t count = std::min<int32_t>(track[kTrackChannelCount], kTrackInstrumentSlots);
    for (int32_t i = 0; i < count; ++i)
      SendToInstrumentSlots(ReadU16BE(track + kTrackInstruments + 2 * i) >> 8, kind, pitch, velocity, length);
    // This answers true whenever there is at least one slot, whatever the sends did.
    return count > 0;
  }
  DriverProcId send = ReadU32BE(track + kTrackDriverProc);
  // A track with no driver proc of its own uses the driver for its type.
  if (send == kNoDriverProc) send = GetDriverProcForKind(track[kTrackType]);
  uint8_t status = uint8_t(kind | (GetTrackChannel() & 0x0F));
  // With length 0 the message goes out now with no note-off; success means only that a driver
  // exists.
  if (length == 0) {
    SendMidiMessage(send, status, pitch, velocity, track[kTrackMidiOutput], 0);
    return send != kNoDriverProc;
  }
  // The last argument tells PlayNoteWithOff whether to take the clock's lock itself.
  return PlayNoteWithOff(nullptr, status, pitch, velocity, length, send, track[kTrackMidiOutput], nullptr, !clockLocked);
}

}  // namespace

bool PlayTrackNote(uint8_t pitch, uint8_t velocity, uint32_t length) {
  // The length is at least 1, so this always schedules an end and never leaves a held note.
  return SendTrackNote(kKindNote, pitch & 0x7F, velocity & 0x7F, std::max<uint32_t>(length, 1));
}

bool SendTemplateNote() {
  return PlayTrackNote(gEventTemplate[kEventData1] & 0x7F, gEventTemplate[kEventData2] & 0x7F,
                       GetNoteDuration(gEventTemplate));
}

// The template note sounds only while the clock task is not playing.
bool AuditionTemplateNote() { return !IsClockTaskPlaying() && SendTemplateNote(); }

int32_t AuditionNotesInRange(uint32_t start, uint32_t end) {
  Handle list = GetCurrentTrackEventList();
  // The call sends nothing without an event list or a current track, or when the track is not
  // audible.
  if (!list || !gCurrentTrack || !(gCurrentTrack[kTrackFlags] & kTrackFlagAudible)) return 0;
  // The notes are copied out first: playing may not move the list, but a send must never
  // read through a pointer into it.
  int32_t sent = 0;
  uint32_t size = uint32_t(GetHandleSize(list));
  for (uint32_t at = 0; at < size;) {
    const uint8_t* e = reinterpret_cast<const uint8_t*>(HandleData(list)) + at;
    uint32_t length = SeqEventLengthWithin(e, size - at);
    uint32_t time = SeqEventTime(e);
    // A zero length or a zero time stops the scan as well as reaching end. No note after such an
    // event is sent.
    if (length == 0 || time == 0 || time >= end) break;
    uint8_t note[kLongEventSize];
    std::memcpy(note, e, std::min<uint32_t>(length, kLongEventSize));
    at += length;
    // The position has already advanced, so skipped events and notes before start cost nothing
    // more.
    if (time < start || SeqEventKind(note) != kKindNote) continue;
    uint32_t duration = std::max<uint32_t>(GetNoteDuration(note), 1);
    // clockLocked is true here, so SendTrackNote does not take the clock's lock for these sends.
    sent += SendTrackNote(kKindNote, note[kEventData1] & 0x7F, note[kEventData2] & 0x7F, duration, true) ? 1 : 0;
  }
  return sent;
}

int32_t InsertAndAuditionNote(int32_t tick, int32_t pitch, int32_t velocity, bool send, int32_t swing) {
  if (EnsureTrackEventList() != noErr) return 0;
  // The answer is the inserted note's end tick, or 0 on failure. A tick snapped to 480 with a
  // length of 120 answers 600.
  tick = SnapTimeToGrid(tick, 0, gSnapSwitch != 0, true, nullptr);
  uint16_t length = NoteLengthWithSwing(tick, swing);
  if (InsertNoteAt(tick, pitch, velocity, length) != noErr) return 0;
  if (send) SendTemplateNote();
  return tick + length;
}

int32_t InsertNoteAtTime(int32_t time, int32_t note, int32_t velocity, bool send, int32_t length) {
  if (EnsureTrackEventList() != noErr) return 0;
  // The length is held to 1..65535 to fit the 16-bit field, the time is raised to at least 1 and
  // the note is held to 0..127.
  uint16_t ticks = uint16_t(std::clamp(length, 1, 65535));
  if (InsertNoteAt(std::max(time, 1), std::clamp(note, 0, 127), velocity, ticks) != noErr) return 0;
  if (send) SendTemplateNote();
  return 1;
}

bool HoldTrackNote(uint8_t pitch, uint8_t velocity) { return SendTrackNote(kKindNote, pitch & 0x7F, velocity & 0x7F, 0); }

bool ReleaseTrackNote(uint8_t pitch) { return SendTrackNote(kNoteOffKind, pitch & 0x7F, kReleaseVelocity, 0); }

bool ReleaseAuditionNote(uint8_t pitch, uint8_t velocity, uint32_t startTick) {
  ReleaseTrackNote(pitch);
  // The processors hear the pair only while the clock plays and a track is current; otherwise the
  // call answers false after the note-off.
  if (!IsClockTaskPlaying() || !gCurrentTrack) return false;
  const uint8_t channel = GetTrackChannel() & 0x0F;
  RingMessage on{startTick, uint8_t(kKindNote | channel), uint8_t(pitch & 0x7F), uint8_t(velocity & 0x7F), 0, 0, 0};
  RingMessage off{GetCurrentSongPosition(), uint8_t(kNoteOffKind | channel), on.data1, kReleaseVelocity, 0, 0, 0};
  bool taken = false;
  for (RealtimeProcessor* p = gRealtimeProcessors; p; p = p->next)
    if (QueueProcessorInput(p, on)) taken |= QueueProcessorInput(p, off);
  return taken;
}
