// Splitting a track into one track per MIDI channel (track command 4), and a drum track into
// one track per note (track command 6).
//
// SplitSelectedTracksByChannel makes a new selected track per channel, in ascending order;
// references and variable records stay, tracks the command made are not split again, and events of
// a channel that got no track stay in the source. The new tracks sound as the song's solo and mute
// say (UpdateTrackMuteFlag). When a row of the editor shows the source in a drum view, each new
// track takes a copy of the source's drum map with rows added for its own notes, or the drum set
// of its output when the source has none. One undoable step (RunUndoableEditOverAllTracks);
// callers do not wrap it.
//
// SplitDrumTrack makes a new track for every note the current track plays (in note order), each
// like the drum track (output, flags, channels, view, instruments, length) and named after its
// note's drum name; each note-on moves to its note's track, the other events stay. One undoable
// step.
#include <cstring>
#include <vector>

#include "platform/memory/memory.h"
#include "base/error_report.h"
#include "song/events/event_lists.h"
#include "song/events/seq_event.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/model/editor_hooks.h"
#include "song/sequence_references/sequence_references.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/track_drum_map.h"
#include "song/model/track_entries.h"
#include "song/sequence_references/track_event_replacement.h"
#include "song/model/track_iterators.h"
#include "song/model/track_numbers.h"
#include "song/sequence_references/track_output_assignment.h"
#include "song/model/track_selection.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"
#include "platform/resources/resource_manager.h"
#include "song/prefs/device_sets.h"
#include "song/prefs/drum_sets.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"

namespace {

constexpr int32_t kMidiChannels = 16;

// Sequence references and variable records belong to no channel: they stay where they are.
bool StaysInSource(const uint8_t* e) {
  uint8_t kind = SeqEventKind(e);
  return kind == kKindSequenceRef || kind == kKindVariable;
}

uint16_t UsedChannels(const std::vector<uint8_t>& records) {
  uint16_t mask = 0;
  for (size_t at = 0; uint32_t n = RecordLengthAt(records, at); at += n)
    if (!StaysInSource(&records[at])) mask = uint16_t(mask | (1u << EventChannel(&records[at])));
  return mask;
}

uint8_t TrackChannel(const uint8_t* entry) {
  if (!(entry[kTrackFlags] & kTrackFlagPlaysInstrument)) return entry[kTrackSetting70] & 0x0F;
  const uint8_t* instrument = GetInstrumentRecord(GetTrackInstrument(entry, 0));
  return instrument ? InstrumentView(const_cast<uint8_t*>(instrument)).Channel(0) & 0x0F : 0xFF;
}

// A new selected track that plays channel through the source's output; false (with
// gIterationAbort set) when no track number is free or memory is short.
bool AddChannelTrack(uint8_t output, uint8_t type, uint8_t channel) {
  if (FindFreeTrackNumber() < 0) {
    gIterationAbort = 1;
    return false;
  }
  if (!AddTrackEntryChecked(kTrackEntrySize)) return false;
  ClaimTrackNumber();
  TrackEntryView(gCurrentTrack).SetEventBytes(0);
  SetTrackOutput(output, channel, type);
  UpdateTrackMuteFlag();  // it plays unless the song's solo says otherwise
  SelectCurrentTrackSlot();
  return true;
}

// The entry from first on that takes an event, or -1 when it stays in the source.
using SplitTarget = int32_t (*)(int32_t first, const uint8_t* event);

int32_t ChannelTarget(int32_t first, const uint8_t* e) {
  return StaysInSource(e) ? -1 : FindTrackForChannel(first, EventChannel(e));
}

// Gives the tracks from first on the events targetOf sends them, and the source what stays.
// On a memory shortage the source keeps every event and the new tracks none.
OSErr MoveEventsToSplitTracks(int32_t source, int32_t first, const std::vector<uint8_t>& records, SplitTarget targetOf) {
  int32_t count = GetSongTrackCount() - first;
  std::vector<std::vector<uint8_t>> targets(size_t(count > 0 ? count : 0));
  std::vector<uint8_t> kept;
  for (size_t at = 0; uint32_t n = RecordLengthAt(records, at); at += n) {
    const uint8_t* e = &records[at];
    int32_t target = targetOf(first, e);
    std::vector<uint8_t>& into = target < 0 ? kept : targets[size_t(target - first)];
    into.insert(into.end(), e, e + n);
  }
  OSErr err = noErr;
  int32_t filled = 0;
  for (; err == noErr && filled < count; ++filled) {
    SetCurrentTrackIndex(first + filled);
    err = EnsureTrackEventList();
    if (err == noErr) err = ReplaceCurrentTrackEvents(targets[size_t(filled)]);
  }
  SetCurrentTrackIndex(source);
  if (err == noErr) err = ReplaceCurrentTrackEvents(kept);
  if (err == noErr) return noErr;
  for (int32_t i = 0; i < filled; ++i) {
    SetCurrentTrackIndex(first + i);
    ReplaceCurrentTrackEvents({});
  }
  SetCurrentTrackIndex(source);
  return err;
}

// The current track takes a copy of the source's drum map, with rows added for notes of its
// own that have none; without a source map, the drum set of its output. A memory shortage
// leaves it without one (a drum view then shows its notes) and is answered.
OSErr GiveTrackDrumMap(Handle sourceMap) {
  if (!sourceMap) {
    LoadDrumSetForCurrentOutput();
    return noErr;
  }
  Handle copy = sourceMap;
  if (HandToHand(&copy) != noErr || !copy) return memFullErr;
  TrackEntryView(gCurrentTrack).SetDrumData(copy);
  if (const uint8_t* map = GetTrackDrumMap(gCurrentTrack)) CollectDrumRows(const_cast<uint8_t*>(map), false);
  return noErr;
}

// When the source is shown in a drum view, each track from first on without drum data takes
// the source's, so that the split notes stay on their rows.
OSErr GiveNewTracksDrumMaps(int32_t source, int32_t first) {
  SetCurrentTrackIndex(source);
  if (!IsCurrentTrackInDrumView()) return noErr;
  Handle sourceMap = TrackEntryView(gCurrentTrack).DrumData();
  OSErr err = noErr;
  for (int32_t i = first; i < GetSongTrackCount() && err == noErr; ++i) {
    SetCurrentTrackIndex(i);
    if (!TrackEntryView(gCurrentTrack).DrumData()) err = GiveTrackDrumMap(sourceMap);
  }
  SetCurrentTrackIndex(source);
  return err;
}

// What a split step is given: the entry count before it (by channel) or the source's index (by
// note), and the track selection it keeps across Undo.
struct SplitRun {
  int32_t value = 0;
  uint8_t selection[kTrackSelectionBytes] = {};
};

int32_t RunSplit(void* context) {
  auto* run = static_cast<SplitRun*>(context);
  SetCurrentUndoKind(kUndoKindEdit);
  RestoreTrackSelection(run->selection);
  SearchSelectedTracks(SplitTrackByChannel, &run->value);
  RebuildTrackNumberMap();
  SaveTrackSelection(run->selection);
  return 0;
}

// A split as one undoable step over every track (a plain run without an undo ring), then the
// selection bounds, the windows and the song's modified mark.
void RunSplitCommand(UndoableEdit edit, int32_t value) {
  SplitRun run;
  run.value = value;
  SaveTrackSelection(run.selection);
  if (gUndoRing) {
    if (RunUndoableEditOverAllTracks(edit, &run) != noErr) return;
  } else {
    edit(&run);
  }
  RestoreTrackSelection(run.selection);
  RecomputeSelectionBounds(gTrackSelection, true);
  InvalidateTrackWindow();
  InvalidateEditorWindow();
  SetSongModified();
}

}  // namespace

int32_t FindTrackForChannel(int32_t first, uint8_t channel) {
  int32_t count = GetSongTrackCount();
  for (int32_t i = first < 0 ? 0 : first; i < count; ++i) {
    const uint8_t* entry = GetTrackEntryAt(i);
    if (!entry) break;
    if (TrackChannel(entry) == channel) return i;
  }
  return -1;
}

int32_t SplitTrackByChannel(void* arg, uint8_t* entry) {
  int32_t source = GetCurrentTrackIndex();
  if (arg && source >= *static_cast<int32_t*>(arg)) return 0;  // made by this command
  Handle list = GetCurrentTrackEventList();
  if (!list || FindFreeTrackNumber() < 0) return 0;
  const uint8_t output = entry[kTrackMidiOutput];
  const uint8_t type = entry[kTrackType];
  const int32_t first = GetSongTrackCount();
  std::vector<uint8_t> records = CopyListRecords(list);
  uint16_t used = UsedChannels(records);
  for (int32_t channel = 0; channel < kMidiChannels; ++channel)
    if ((used & (1u << channel)) && !AddChannelTrack(output, type, uint8_t(channel))) break;
  SetCurrentTrackIndex(source);
  if (GetSongTrackCount() == first) return 0;
  OSErr err = MoveEventsToSplitTracks(source, first, records, ChannelTarget);
  if (err != noErr) gIterationAbort = 1;
  if (err == noErr) err = GiveNewTracksDrumMaps(source, first);
  if (err != noErr) ReportError(err);
  return 0;
}

void SplitSelectedTracksByChannel() {
  if (gCurrentSong) RunSplitCommand(RunSplit, GetSongTrackCount());
}

namespace {

constexpr uint8_t kNoteOnKind = 0x90;
constexpr int32_t kDrumSplitInstrumentBytes = 16;  // the eight instrument words from offset 84

// The note each track made by the drum split plays, by entry index from the split's first.
uint8_t gSplitNotes[128];
int32_t gSplitNoteCount = 0;

int32_t NoteTarget(int32_t first, const uint8_t* e) {
  if (SeqEventKind(e) != kNoteOnKind) return -1;
  for (int32_t k = 0; k < gSplitNoteCount; ++k)
    if (gSplitNotes[k] == (e[kEventData1] & 0x7F)) return first + k;
  return -1;
}

// The notes the records play, in note order.
int32_t CollectSplitNotes(const std::vector<uint8_t>& records) {
  bool used[128] = {};
  for (size_t at = 0; uint32_t n = RecordLengthAt(records, at); at += n)
    if (SeqEventKind(&records[at]) == kNoteOnKind) used[records[at + kEventData1] & 0x7F] = true;
  gSplitNoteCount = 0;
  for (int32_t note = 0; note < 128; ++note)
    if (used[note]) gSplitNotes[gSplitNoteCount++] = uint8_t(note);
  return gSplitNoteCount;
}

// A new track like the drum track (its output, flags, channels, view, instruments and length),
// named after the drum name of note; false when no track number is free or memory is short.
bool AddNoteTrack(const uint8_t* source, Handle drumMap, uint8_t note) {
  if (FindFreeTrackNumber() < 0 || !AddTrackEntryChecked(kTrackEntrySize)) return false;
  ClaimTrackNumber();
  TrackEntryView(gCurrentTrack).SetEventBytes(0);
  for (int32_t at : {kTrackMidiOutput, kTrackType, kTrackFlags, kTrackChannelCount, kTrackViewMode, kTrackOutputKind})
    gCurrentTrack[at] = source[at];
  std::memcpy(gCurrentTrack + kTrackInstruments, source + kTrackInstruments, kDrumSplitInstrumentBytes);
  std::memcpy(gCurrentTrack + kTrackTickLength, source + kTrackTickLength, 4);
  Str255 name;
  if (GetDrumMapNoteName(drumMap, GetResource(FourCC("DRUM"), 128), note, name)) SetTrackNameIfAllowed(name);
  UpdateTrackMuteFlag();
  SelectCurrentTrackSlot();
  return true;
}

int32_t RunDrumSplit(void* context) {
  auto* run = static_cast<SplitRun*>(context);
  const int32_t sourceIndex = run->value;
  SetCurrentUndoKind(kUndoKindEdit);
  RestoreTrackSelection(run->selection);
  SetCurrentTrackIndex(sourceIndex);
  Handle list = GetCurrentTrackEventList();
  if (!list) return 0;
  std::vector<uint8_t> records = CopyListRecords(list);
  const int32_t first = GetSongTrackCount();
  std::vector<uint8_t> source(gCurrentTrack, gCurrentTrack + kTrackEntrySize);
  Handle drumMap = TrackEntryView(gCurrentTrack).DrumData();
  for (int32_t k = 0, count = CollectSplitNotes(records); k < count; ++k)
    if (!AddNoteTrack(source.data(), drumMap, gSplitNotes[k])) break;
  SetCurrentTrackIndex(sourceIndex);
  gSplitNoteCount = GetSongTrackCount() - first;
  OSErr err = gSplitNoteCount > 0 ? MoveEventsToSplitTracks(sourceIndex, first, records, NoteTarget) : OSErr(noErr);
  if (err != noErr) ReportError(err);
  RebuildTrackNumberMap();
  SaveTrackSelection(run->selection);
  return 0;
}

}  // namespace

void SplitDrumTrack() {
  if (IsSongTrackCurrent() && GetCurrentTrackEventList()) RunSplitCommand(RunDrumSplit, GetCurrentTrackIndex());
}
