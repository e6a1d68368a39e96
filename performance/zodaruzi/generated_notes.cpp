/*
 * Buffers generated notes as long event records in one growable handle. BeginGeneratedNotes opens
 * the buffer, AppendGeneratedNote copies gEventTemplate into it with a random variation tag, and
 * MergeGeneratedNotes terminates and sorts the buffer, merges it into the current track's list and
 * discards it. The template setters clamp what they write: times to at least 1, durations to
 * 1..kMaxNoteDuration and velocities to 0..127.
 */
#include "performance/zodaruzi/generated_notes.h"

#include <algorithm>
#include <cstring>

#include "base/random_numbers.h"
#include "editing/event_list_range_copy.h"
#include "performance/zodaruzi/rhythm_settings.h"
#include "platform/memory/memory.h"
#include "song/events/event_list_merge.h"
#include "song/events/event_lists.h"
#include "song/events/event_sort.h"
#include "song/events/seq_event.h"
#include "song/model/utility_track_access.h"

namespace {

Handle gNotes;
int32_t gNoteCount = 0;

uint8_t* NotesData() { return reinterpret_cast<uint8_t*>(HandleData(gNotes)); }

}  // namespace

void DiscardGeneratedNotes() {
  if (gNotes) DisposeHandle(gNotes);
  gNotes = Handle();
  gNoteCount = 0;
}

bool BeginGeneratedNotes() {
  DiscardGeneratedNotes();
  gNotes = NewHandle(kGeneratedNotesStart);
  return !gNotes;
}

bool AppendGeneratedNote() {
  // The tag is drawn before any check, so every call consumes one random number whether or not the
  // note is stored.
  uint8_t tag = uint8_t(RandomBelow(uint32_t(RhythmVariations())));
  if (!gNotes) return true;
  Size need = Size(gNoteCount + 1) * kLongEventSize;
  if (GetHandleSize(gNotes) < need) {
    // The handle grows with kGeneratedNotesStart bytes of headroom; a failed grow returns true,
    // which callers treat as low memory.
    SetHandleSize(gNotes, need + kGeneratedNotesStart);
    if (MemError() != noErr) return true;
  }
  uint8_t* note = NotesData() + gNoteCount * kLongEventSize;
  std::memcpy(note, gEventTemplate, kLongEventSize);
  note[kEventKindMarker] = kLongMarker;
  note[kEventVariationTag] = tag;
  ++gNoteCount;
  return false;
}

OSErr MergeGeneratedNotes() {
  if (!gNotes || gNoteCount == 0) {
    DiscardGeneratedNotes();
    return noErr;
  }
  SetHandleSize(gNotes, Size(gNoteCount + 1) * kLongEventSize);
  // A zeroed end record after the last note terminates the list before sorting.
  std::memset(NotesData() + gNoteCount * kLongEventSize, 0, kEndRecordSize);
  OSErr err = SortEventList(gNotes);
  Handle own = GetCurrentTrackEventList();
  Handle merged;
  if (err == noErr) {
    if (own) merged = MergeEventLists(own, gNotes, &err);
    else if (Handle copy = gNotes; (err = HandToHand(&copy)) == noErr) merged = copy;  // the copy becomes the list
  }
  DiscardGeneratedNotes();
  // When no merged list exists and no error was set, memFullErr is returned.
  if (err != noErr || !merged) return err != noErr ? err : OSErr(memFullErr);
  SwapTrackList(merged);
  if (own) DisposeHandle(own);
  return noErr;
}

void LoadTemplateFromEvent(const uint8_t* event) { std::memcpy(gEventTemplate, event, kLongEventSize); }

void SetTemplateTime(int32_t time) { SetSeqEventTime(gEventTemplate, uint32_t(std::max(time, 1))); }
void SetTemplateDuration(int32_t duration) {
  SetNoteDuration(gEventTemplate, uint16_t(std::clamp(duration, 1, int32_t(kMaxNoteDuration))));
}
void SetTemplateVelocity(int32_t velocity) { gEventTemplate[kEventData2] = uint8_t(std::clamp(velocity, 0, 127)); }
