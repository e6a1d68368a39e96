// Hearing the notes the editors enter and select: the event template played on the current
// track's output, and a note entered at a snapped time and played at once.
#pragma once

#include <cstdint>

// Plays the event template now on the current track's output (the instruments it plays, or
// its own output on its channel), as a note-on whatever its status, and schedules its end
// after its duration. True when it sounded.
bool SendTemplateNote();
// SendTemplateNote, except while the transport plays (an edited note is not sounded over
// the playing song). True when it sounded.
bool AuditionTemplateNote();
// One note on the current track's output now, its end length ticks (at least 1) later.
bool PlayTrackNote(uint8_t pitch, uint8_t velocity, uint32_t length);
// The release velocity of an auditioned note's end.
constexpr uint8_t kReleaseVelocity = 64;
// A note-on of pitch at velocity on the current track's output now, held until
// ReleaseTrackNote (pitch) sends its note-off (release velocity 64). True when sent.
bool HoldTrackNote(uint8_t pitch, uint8_t velocity);
bool ReleaseTrackNote(uint8_t pitch);
// Ends a held audition note (ReleaseTrackNote). While the song plays or records the note also
// goes through the real-time processors as a note played live would: its note-on at
// startTick (the song position when it sounded) into each processor's ring, and, where a
// processor took it, its note-off (release velocity 64) on the track's channel at the song
// position, so that the recorder takes the auditioned note. True when a processor took it.
bool ReleaseAuditionNote(uint8_t pitch, uint8_t velocity, uint32_t startTick);
// Plays every note of the current track that starts in start..end-1, when the track is
// audible. The caller holds the clock's lock (TryLockClock): the notes' ends go on its queue.
// Answers the number of notes sent.
int32_t AuditionNotesInRange(uint32_t start, uint32_t end);
// Inside the track-edit brackets: the note enters the current track at tick snapped to the
// grid, lasting SwingOffset (tick, swing) x the note length percentage / 100, at velocity;
// with send it is played. Answers the note's last tick, or 0 when the track can take no note.
int32_t InsertAndAuditionNote(int32_t tick, int32_t pitch, int32_t velocity, bool send, int32_t swing);
// Inside the track-edit brackets: the note enters the current track at time as it is, with
// velocity and length (held in 1..65535); with send it is played. 1, or 0 when the track can
// take no note.
int32_t InsertNoteAtTime(int32_t time, int32_t note, int32_t velocity, bool send, int32_t length);
