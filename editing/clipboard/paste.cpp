#include "editing/clipboard/paste.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "editing/clipboard/clipboard_copy.h"
#include "editing/clipboard/clipboard_files.h"
#include "editing/edit_commands.h"
#include "editing/edit_context.h"
#include "editing/clipboard/event_clipboard.h"
#include "editing/insert_remove_time.h"
#include "editing/clipboard/paste_audio.h"
#include "editing/clipboard/paste_devices.h"
#include "editing/clipboard/paste_events.h"
#include "editing/clipboard/paste_instrument.h"
#include "editing/clipboard/paste_options.h"
#include "editing/record_tracks.h"
#include "editing/event_cursor.h"
#include "editing/time_range_clear.h"
#include "editing/transforms/transpose_apply.h"
#include "editing/edit_window_hooks.h"
#include "platform/events/classic_events.h"
#include "platform/events/key_codes.h"
#include "platform/memory/memory.h"
#include "plugins/devices/plugin_device_table.h"
#include "plugins/host/insert_racks.h"
#include "sequencer/transport/playback_stop.h"
#include "base/error_report.h"
#include "base/iteration_abort.h"
#include "editors/timeline/click_state.h"
#include "toolkit/windows/editor_panes.h"
#include "toolkit/windows/stored_pane_procedures.h"
#include "song/conductor/conductor_edits.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/markers.h"
#include "song/documents/document_hooks.h"
#include "song/events/event_index.h"
#include "song/events/utility_event_selection.h"
#include "song/events/seq_event.h"
#include "song/events/time_selection.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/plugin_hooks.h"
#include "song/instruments/rack_automation_fields.h"
#include "song/instruments/rack_sharing.h"
#include "song/model/songs.h"
#include "song/model/child_sequences.h"
#include "song/model/clipboard_record.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_edit_brackets.h"
#include "song/model/track_entries.h"
#include "song/model/track_length.h"
#include "song/model/track_numbers.h"
#include "song/model/track_selection.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"
#include "song/undo/undo_copies.h"
#include "song/undo/undo_instruments.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"

namespace {

int16_t gPasteUndoKind = 0;  // the undo kind of the paste that runs (0 none)
bool gPasteNoTrackUndo = false;  // the tracks' pastes open no track-edit steps of their own

int32_t FirstSelectedSlot(const uint8_t* selection) {
  for (int32_t n = 0; n < kMaxTrackNumbers; ++n)
    if (IsSlotInSelection(selection, n)) return n;
  return -1;
}

// First selected destination track minus the clipboard's first track. Both come from the
// masks: a selection's bound bytes may lie wider than the tracks it holds.
int32_t PasteOffset(const uint8_t* clipboardTracks) {
  int32_t first = FirstSelectedSlot(gTrackSelection);
  int32_t source = FirstSelectedSlot(clipboardTracks);
  return first < 0 || source < 0 ? 0 : first - source;
}

// The clipboard track's fixed part (264 bytes); false when the clipboard song lacks it.
bool ReadClipboardTrack(int32_t number, std::vector<uint8_t>* entry) {
  if (!gClipboardPart2 || PushSongContext() != noErr) return false;
  SelectSong(gClipboardPart2);
  bool found = SelectTrackWithNumber(number);
  if (found) entry->assign(gCurrentTrack, gCurrentTrack + kTrackEntrySize);
  PopSongContext();
  return found;
}

// The destination track number becomes current, added when missing.
bool SelectDestinationTrack(int32_t number) {
  if (SelectTrackWithNumber(number)) return true;
  gCurrentTrackNumber = number;
  return SelectOrAddTrackForNumber() == noErr && HasValidCurrentTrack();
}

bool TrackHasEvents(const uint8_t* entry) {
  Handle list(ReadU32BE(entry + kTrackEventList));
  return list && IsValidHandle(list) && GetHandleSize(list) > kEndRecordSize &&
         SeqEventTime(reinterpret_cast<const uint8_t*>(HandleData(list))) != 0;
}

bool IsEmptyTrack() {
  return !TrackHasEvents(gCurrentTrack) && ReadU32BE(gCurrentTrack + kTrackSectionList) == 0 &&
         !TrackAudioHasRegions(Handle(ReadU32BE(gCurrentTrack + kTrackInsertRack)));
}

// Whether the clipboard track brings audio regions (its track audio lives in the clipboard song).
bool ClipboardTrackHasAudio(const std::vector<uint8_t>& entry) {
  return TrackAudioHasRegions(Handle(ReadU32BE(&entry[kTrackInsertRack])));
}

bool RoutesOwnChannel(const uint8_t* entry) { return (entry[kTrackFlags] & kTrackFlagPlaysInstrument) != 0; }

// An empty destination takes the clipboard track's name, output settings and instrument
// routing (the instruments are matched in this table after the paste).
void TakeClipboardTrackSettings(const std::vector<uint8_t>& source) {
  std::memcpy(gCurrentTrack + kTrackName, &source[kTrackName], kTrackNameLength);
  gCurrentTrack[kTrackFlags] |= source[kTrackFlags] & kTrackFlagPlaysInstrument;
  gCurrentTrack[kTrackType] = source[kTrackType];
  gCurrentTrack[kTrackMidiOutput] = source[kTrackMidiOutput];
  gCurrentTrack[kTrackChannelCount] = source[kTrackChannelCount];
  std::memcpy(gCurrentTrack + kTrackInstruments, &source[kTrackInstruments], 2 * kTrackInstrumentSlots);
  // An audio track's regions make the empty track an audio track too.
  if (source[kTrackOutputKind] == kAudioTrackOutputKind && ClipboardTrackHasAudio(source))
    gCurrentTrack[kTrackOutputKind] = kAudioTrackOutputKind;
}

uint32_t ClipboardLength() {
  EventClipboardView clip(GetClipboardRecord());
  return clip.EndTick() > clip.StartTick() ? clip.EndTick() - clip.StartTick() : 0;
}

// The paste covers whole tracks: the clipboard holds its song from the start to the end, and
// it lands at the start over the whole current track.
bool IsWholeTrackPaste() {
  EventClipboardView clip(GetClipboardRecord());
  uint32_t at = gTimeSelection.start.tick;
  return clip.StartTick() <= 1 && clip.EndTick() >= clip.SongLength() && at <= 1 &&
         at + ClipboardLength() >= GetTrackLength();
}

bool ShouldReplaceTracks() {
  EventClipboardView clip(GetClipboardRecord());
  return !gPasteMerge && !(gPasteOptions & kPasteRepeated) && gEditContextKind != kContextEditorLane &&
         clip.Context() != kContextEditorLane;
}

// Whether the clipboard's note range is the whole range: a copy of a pitch range holds only
// part of its tracks.
bool ClipboardHasEveryNote() {
  EventClipboardView clip(GetClipboardRecord());
  return clip.LowNote() == 0 && clip.HighNote() == 127;
}

// Replacing destination track n + offset by clipboard track n loses nothing: the clipboard
// track brings events where the destination has any (a copy from an editor pane that shows
// audio holds no events). Destinations with audio have a rack and are never replaced.
bool ReplaceKeepsTrack(int32_t number) {
  std::vector<uint8_t> entry;
  if (!ReadClipboardTrack(number, &entry)) return false;
  int32_t index = 0;
  if (!FindTrackWithNumber(number + gPasteTrackOffset, &index)) return true;
  return !TrackHasEvents(GetTrackEntryAt(index)) || ReadU32BE(&entry[kTrackEventList]) != 0;
}

bool AnySelectedTrackHasRack() {
  for (int32_t i = 0; i < GetSongTrackCount(); ++i) {
    const uint8_t* entry = GetTrackEntryAt(i);
    if (entry && IsTrackEntrySelected(entry) && ReadU32BE(entry + kTrackInsertRack) != 0) return true;
  }
  return false;
}

// A track replaced whole holds the clipboard's copy of its rack: one that plays an instrument
// becomes a device of this song, not the device the copy came from.
OSErr RegisterReplacedTrackRack() {
  Handle rack(ReadU32BE(gCurrentTrack + kTrackInsertRack));
  if (!RackHasSavedState(rack) || !(GetRackFlags(rack) & kRackFlagInstrument)) return noErr;
  return RegisterPastedRack(rack, RoutesOwnChannel(gCurrentTrack), GetRackDeviceIdByte(rack));
}

OSErr PasteConductorData() {
  gPasteSourceEvents = gClipboardPart2 ? Handle(ReadU32BE(HandleData(gClipboardPart2) + kSongConductorMap)) : Handle();
  PasteSource source;
  source.laneOrConductor = true;
  OSErr err = PasteEventsWithMode(source);
  gPasteSourceEvents = Handle();
  return err;
}

// The scope of a paste's undo step: the clipboard's tracks at their destinations.
void DestinationScope(uint8_t* scope) {
  const uint8_t* tracks = GetClipboardRecord() + kClipboardTracks;
  int32_t offset = PasteOffset(tracks);
  std::memset(scope, 0, kTrackSelectionSize);
  for (int32_t n = 0; n < kMaxTrackNumbers; ++n)
    if (IsSlotInSelection(tracks, n) && n + offset >= 0 && n + offset < kMaxTrackNumbers)
      scope[kSelectionMask + ((n + offset) >> 3)] |= uint8_t(1 << ((n + offset) & 7));
  if (HasValidCurrentTrack() && gCurrentTrack[kTrackNumber] < kMaxTrackNumbers) {
    int32_t current = gCurrentTrack[kTrackNumber];
    scope[kSelectionMask + (current >> 3)] |= uint8_t(1 << (current & 7));
  }
  RecomputeSelectionBounds(scope, false);
}

// A failure of the paste's own steps (the event walk reports its errors itself): reported,
// and the remaining tracks are left alone.
OSErr StopPaste(OSErr err) {
  ReportError(err);
  gIterationAbort = 1;
  return err;
}

// The clipboard song's markers of the clipboard's range go in at the paste point; merging
// keeps the markers there.
OSErr PasteMarkersOfRange() {
  if (!gClipboardPart2) return noErr;
  Handle markers(ReadU32BE(HandleData(gClipboardPart2) + kSongMarkerList));
  if (!markers || !IsValidHandle(markers)) return noErr;
  uint8_t range[40] = {};
  std::memcpy(range, GetClipboardRecord() + kClipboardStart, 32);
  range[35] = gPasteMerge;
  WriteU32BE(range + 36, 1);  // the markers of the range, selected or not
  return PasteMarkerList(markers, range);
}

// The clipboard song's conductor records of the clipboard's range, every kind, go in at the
// paste point; a Paste first takes out those of the pasted range, as a whole-song Clear does,
// and a Merge keeps them.
constexpr uint32_t kLastConductorTick = uint32_t(kConductorEndTick) - 1;

OSErr PasteConductorOfRange() {
  if (!gClipboardPart2 || !gCurrentSong) return noErr;
  Handle source(ReadU32BE(HandleData(gClipboardPart2) + kSongConductorMap));
  if (!source || !IsValidHandle(source)) return noErr;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(HandleData(source));
  const std::vector<uint8_t> map(p, p + GetHandleSize(source));
  EventClipboardView clip(GetClipboardRecord());
  const uint32_t sourceStart = clip.StartTick(), sourceEnd = clip.EndTick();
  const uint32_t start = gTimeSelection.start.tick;
  if (sourceEnd <= sourceStart) return noErr;
  ConductorEditBracket edits;  // the real-time threads' copy is published once, at the end
  if (!gPasteMerge) {
    const TimeSelection kept = gTimeSelection;
    SetTimeRange(start, uint32_t(std::min<uint64_t>(uint64_t(start) + (sourceEnd - sourceStart), kLastConductorTick)));
    ShiftConductorRecords(0);
    gTimeSelection = kept;
  }
  const ConductorState kept = gConductorState;
  OSErr first = noErr;
  for (size_t at = 0; at + kConductorRecordSize <= map.size(); at += kConductorRecordSize) {
    std::vector<uint8_t> record(map.begin() + ptrdiff_t(at), map.begin() + ptrdiff_t(at + kConductorRecordSize));
    ConductorRecordView r(record.data());
    if (r.Kind() == kConductorEnd || r.Tick() >= int32_t(sourceEnd)) break;
    if (r.Tick() < int32_t(sourceStart)) continue;
    const int64_t tick = int64_t(r.Tick()) - sourceStart + start;
    if (tick < 1 || tick >= int64_t(kLastConductorTick)) continue;
    OSErr err = InsertConductorRecordAt(record.data(), int32_t(tick));
    if (first == noErr) first = err;
  }
  gConductorState = kept;
  StoreConductorEndTick();
  RefreshMarkers(1);
  return first;
}

// A whole-song clipboard brings its conductor records and markers too, unless only a pitch
// range was edited: a whole-song Cut took them out with the tracks' events.
void PasteClipboardMarkers() {
  EventClipboardView clip(GetClipboardRecord());
  if (!clip.WholeSong() || gFilterLowNote != 0 || gFilterHighNote != 127) return;
  OSErr err = PasteConductorOfRange();
  if (err != noErr) ReportError(err);
  PasteMarkersOfRange();
}

OSErr PasteTracksAndMarkers(bool withRacks) {
  OSErr err = PasteTracks(withRacks, false, true);
  PasteClipboardMarkers();
  return err;
}

// The list windows merge every clipboard track into their own track and leave no event of it
// selected; the track list claims the track a number.
OSErr PasteIntoListTrack(uint32_t context) {
  OSErr err = PasteIntoCurrentTrack();
  if (context == 1) {
    ClaimTrackNumber();
    InvalidateTrackWindow();
  }
  if (HasValidCurrentTrack()) ClearEventSelection();
  return err;
}

// Conductor data pastes as into a lane and markers as in the marker list, wherever the paste
// was asked for.
uint32_t PasteContext(uint8_t kind) {
  return kind == kClipboardKindConductor ? kContextEditorLane
         : kind == kClipboardKindMarkers ? kContextMarkers
                                         : gEditContextKind;
}

OSErr PasteByContext(uint8_t kind) {
  uint32_t context = PasteContext(kind);
  switch (context) {
    case kContextEditorNotes:
    case kContextEditorLane:
    case kContextWindow15:
      return PasteTracksAndMarkers(false);
    case kContextTrackWindow:
      return PasteTracksAndMarkers(IsWholeTrackPaste());
    case 1:
    case kContextEventList:
      return PasteIntoListTrack(context);
    case kContextSongList:
      if (gPasteMerge) return PasteTracksAndMarkers(IsWholeTrackPaste());
      {
        StopIfPlaying(false);
        OSErr err = PasteAsSong();
        PasteClipboardMarkers();
        return err;
      }
    case kContextMarkers:
      return PasteMarkersOfRange();
    default:
      return noErr;  // other windows take nothing
  }
}

// The time selection after a paste: a position at the end of what was pasted.
void PlaceSelectionAfterPaste(uint32_t start, bool repeat) {
  uint64_t sample = 0;
  float rate = 0.0f;
  // An audio track counts in samples: the clipboard's sample length at the track's rate.
  if (!repeat && PastedAudioEnd(start, &sample, &rate)) {
    SetTimeRangeFromSamples(sample, sample, rate);
    StoreSelectionInSong();
    return;
  }
  uint32_t at = repeat ? gTimeSelection.end.tick : start + ClipboardLength();
  if (!repeat && gCurrentSong) at = std::min(at, std::max(ReadU32BE(gCurrentSong + kSongEndTick), start));
  SetTimeRange(at, at);
  StoreSelectionInSong();
}

// A user's paste leaves the editor panes with nothing selected (the selection becomes a
// position): the caller's procedure and the editors' second stored procedure run.
void ClearPanesAfterPaste(void (*applyCallback)()) {
  if (applyCallback) applyCallback();
  ApplySecondStoredCallback();
}

struct PasteRun {
  OSErr result = noErr;
  bool songList = false;  // the paste went into the song list's song
  bool stepFailed = false;  // the undo step could not keep what the paste changes
  void (*applyCallback)() = nullptr;
  // The user's track selection: the undo step holds the destination tracks selected while
  // it opens, but the paste maps the clipboard onto the user's selection.
  uint8_t selection[kTrackSelectionSize];
};

int32_t RunPaste(void* arg) {
  auto* run = static_cast<PasteRun*>(arg);
  RestoreTrackSelection(run->selection);
  if (gPasteUndoKind > 0) {
    SetCurrentUndoKind(gPasteUndoKind);
    // The instruments, busses and master with their insert racks go into the step: a paste
    // may add instruments and write the points of a plug-in's lane. Without them there is
    // no paste.
    if (OSErr err = KeepInstrumentTableInUndo(); err != noErr) {
      run->result = err;
      run->stepFailed = true;
      ReportError(err);
      return 0;
    }
  }
  uint8_t kind = GetClipboardRecord()[kClipboardKind];
  uint32_t start = gTimeSelection.start.tick;
  SetSongModified();
  if (kind == kClipboardKindInstruments) {
    StopIfPlaying(false);
    run->result = PasteInstruments();
    // The pasted instruments open their plug-ins afresh from the states the clipboard kept.
    InstantiatePendingInsertRacks();
    if (run->result != noErr)
      TellInstrumentTableFailed(run->result, "The pasted instruments could not be added",
                                "The selected instruments the paste was to replace have been taken out.");
    return 1;
  }
  run->songList = PasteContext(kind) == kContextSongList;
  run->result = PasteByContext(kind);
  if (gEditContextKind != 1 && gEditContextKind != kContextEventList) {
    if (gPasteUndoKind > 0) ClearPanesAfterPaste(run->applyCallback);
    RebuildEventIndexes();
  }
  UpdateSongEnd();
  RebuildTrackNumberMap();
  RedrawAll(0);
  if (!gIterationAbort) PlaceSelectionAfterPaste(start, (gPasteOptions & kPasteRepeated) != 0);
  return 1;
}

}  // namespace

Handle GetClipboardTrackEvents(uint32_t* start, uint32_t* end) {
  const uint8_t* record = GetClipboardRecord();
  if (!record || record[kClipboardKind] != kClipboardKindTracks) return Handle();
  *start = ReadU32BE(record + kClipboardStart + kClipboardPositionTick);
  *end = ReadU32BE(record + kClipboardEnd + kClipboardPositionTick);
  for (int32_t n = 0; n < kMaxTrackNumbers; ++n) {
    std::vector<uint8_t> entry;
    if (!IsSlotInSelection(record + kClipboardTracks, n) || !ReadClipboardTrack(n, &entry)) continue;
    Handle list(ReadU32BE(&entry[kTrackEventList]));
    return list && IsValidHandle(list) ? list : Handle();
  }
  return Handle();
}

OSErr PasteIntoCurrentTrack() {
  const uint8_t* tracks = GetClipboardRecord() + kClipboardTracks;
  OSErr first = noErr;
  for (int32_t n = 0; n < kMaxTrackNumbers && !gIterationAbort; ++n) {
    std::vector<uint8_t> entry;
    if (!IsSlotInSelection(tracks, n) || !ReadClipboardTrack(n, &entry)) continue;
    PasteSource source;
    source.drumData = Handle(ReadU32BE(&entry[kTrackDrumData]));
    gPasteSourceEvents = Handle(ReadU32BE(&entry[kTrackEventList]));
    OSErr err = PasteEventsWithMode(source);
    if (first == noErr) first = err;
  }
  gPasteSourceEvents = Handle();
  RebuildEventIndexes();
  return first;
}

OSErr PasteFromClipboard(int32_t repeat, int32_t merge, int16_t undoKind, void (*applyCallback)()) {
  gPasteMerge = merge ? 1 : 0;
  gPasteOptions = uint8_t(repeat ? gPasteOptions | kPasteRepeated : gPasteOptions & ~kPasteRepeated);
  if (!GetClipboardRecord() || !gClipboardPart2) return noErr;
  gRepeatTransposition.flags &= uint16_t(~kTransposeRefused);
  gIterationAbort = 0;
  PasteRun run;
  run.applyCallback = applyCallback;
  SaveTrackSelection(run.selection);
  int16_t keptKind = gPasteUndoKind;
  gPasteUndoKind = undoKind;
  if (undoKind > 0) {
    uint8_t scope[kTrackSelectionSize];
    DestinationScope(scope);
    RunUndoableEditInScope(RunPaste, scope, &run);
    if (run.stepFailed) DiscardOpenUndoRecord();  // nothing was pasted
  } else {
    RunPaste(&run);
  }
  if (run.songList) ActivateSelectedSong();  // the pasted song's settings become the program's
  // Notes a track's instrument would not transpose stayed where they were.
  if (gRepeatTransposition.flags & kTransposeRefused) ReportAppErrorText(kNothingMappedText);
  gPasteUndoKind = keptKind;
  gPasteMerge = 0;
  return run.result;
}

OSErr PasteTracks(bool /*withRacks*/, bool noTrackUndo, bool /*insertAllowed*/) {
  bool keptNoTrackUndo = gPasteNoTrackUndo;
  gPasteNoTrackUndo = noTrackUndo;
  uint8_t savedSelection[kTrackSelectionSize];
  SaveTrackSelection(savedSelection);
  gPasteTrackOffset = PasteOffset(GetClipboardRecord() + kClipboardTracks);
  ForgetPastedDevices();
  OSErr result = noErr;
  if (GetClipboardRecord()[kClipboardKind] == kClipboardKindConductor) {
    StopIfPlaying(false);
    result = PasteConductorData();
  } else {
    // Whole tracks are replaced wherever the paste covers them.
    bool replace = IsWholeTrackPaste() && ClipboardHasEveryNote() && !AnySelectedTrackHasRack() &&
                   ShouldReplaceTracks();
    if (replace) StopIfPlaying(false);
    int32_t current = HasValidCurrentTrack() ? gCurrentTrack[kTrackNumber] : -1;
    // The automation of a plug-in pane goes in once, whatever tracks came along with it.
    bool once = GetClipboardRecord()[kClipboardSourceSlot] >= 1 || gCurrentPaneSlot >= 1;
    for (int32_t n = 0; n < kMaxTrackNumbers && !gIterationAbort; ++n) {
      if (!IsSlotInSelection(GetClipboardRecord() + kClipboardTracks, n)) continue;
      OSErr err = replace && ReplaceKeepsTrack(n) ? ReplaceTrackFromClipboard(n) : PasteIntoTrack(n);
      if (result == noErr) result = err;
      if (once) break;
    }
    // Tracks pasted before the device they play was given its new id.
    MatchPastedDevicesOfDestinations();
    if (current >= 0) SelectTrackWithNumber(current);
    // The channels that took a copied rack open its plug-ins afresh.
    InstantiatePendingInsertRacks();
    if (replace) RebuildDeviceTable();
  }
  ForgetPastedDevices();
  gPasteTrackOffset = 0;
  gPasteNoTrackUndo = keptNoTrackUndo;
  UpdateRecordTracks();  // a replaced track brings its own record arming
  RestoreTrackSelection(savedSelection);
  return result;
}

namespace {

// A plug-in pane's clipboard: the automation of its rack-table entry goes into the focused
// plug-in lane, whatever tracks came with it. Only the lane editor has such a lane.
OSErr PasteIntoPluginLane() {
  if (gEditContextKind != kContextEditorLane) return noErr;
  PasteSource source;
  source.laneOrConductor = true;
  gPasteSourceEvents = Handle();
  return PasteEventsWithMode(source);
}

// With the Option key a paste that has an undo kind opens a gap of the clipboard's length at
// the paste point first.
void OpenGapWithOption() {
  uint32_t length = ClipboardLength();
  if (gPasteUndoKind > 0 && (GetCurrentKeyModifiers() & optionKey) && length > 0) {
    SetTimeRange(gTimeSelection.start.tick, gTimeSelection.start.tick + length);
    bool reported = false;
    OSErr inserted = InsertTimeInSong(int32_t(length), &reported);
    ReportInsertTimeError(inserted, reported);  // the clipboard still goes in
  }
}

// The clipboard track's events, audio, drum data, output kind and routing into the current
// (destination) track.
OSErr PasteClipboardTrack(const std::vector<uint8_t>& entry) {
  PasteSource source;
  source.drumData = Handle(ReadU32BE(&entry[kTrackDrumData]));
  source.audio = Handle(ReadU32BE(&entry[kTrackInsertRack]));
  source.outputKind = entry[kTrackOutputKind];
  source.ownChannel = RoutesOwnChannel(entry.data());
  gPasteSourceEvents = Handle(ReadU32BE(&entry[kTrackEventList]));
  OSErr err = PasteEventsWithMode(source);
  gPasteSourceEvents = Handle();
  return err;
}

}  // namespace

OSErr PasteIntoTrack(int32_t number) {
  if (GetClipboardRecord()[kClipboardSourceSlot] >= 1) return PasteIntoPluginLane();
  std::vector<uint8_t> entry;
  if (!ReadClipboardTrack(number, &entry)) return noErr;
  int32_t destination = number + gPasteTrackOffset;
  if (destination < 0 || destination >= kMaxTrackNumbers) return noErr;
  if (!SelectDestinationTrack(destination)) return StopPaste(memFullErr);
  if (!gPasteNoTrackUndo) BeginTrackEdit();
  OpenGapWithOption();
  TrackRouting kept;
  KeepTrackRouting(&kept);
  // A destination that routes its own channel keeps its settings.
  if (IsEmptyTrack() && !RoutesOwnChannel(gCurrentTrack)) {
    TakeClipboardTrackSettings(entry);
    NoteClipboardRouting();
  }
  OSErr err = PasteClipboardTrack(entry);
  // The channel takes the clipboard track's rack when it has no plug-ins: a rack that plays an
  // instrument becomes a device of this song.
  OSErr rackErr = ApplyPastedRack(Handle(ReadU32BE(&entry[kTrackInsertRack])), RoutesOwnChannel(gCurrentTrack));
  if (rackErr != noErr) ReportError(rackErr);  // the events stay pasted without the rack
  // The instruments the clipboard track played are this table's entries, not the source's.
  if (RoutesOwnChannel(gCurrentTrack) && RoutesOwnChannel(entry.data())) GivePastedInstrumentsOrKeep(entry.data(), kept);
  if (!gPasteNoTrackUndo) EndTrackEditWithCode(3);
  return err;
}

OSErr ReplaceTrackFromClipboard(int32_t number) {
  int32_t destination = number + gPasteTrackOffset;
  if (destination < 0 || destination >= kMaxTrackNumbers) return noErr;
  if (!SelectDestinationTrack(destination)) return StopPaste(memFullErr);
  TrackRouting kept;
  KeepTrackRouting(&kept);
  SongCopyContext copy;
  copy.destination = gCurrentSongHandle;
  copy.trackIndex = GetCurrentTrackIndex();
  copy.source = gClipboardPart2;
  if (PushSongContext() != noErr) return StopPaste(kContextStackFull);
  SelectSong(gClipboardPart2);
  bool copied = SelectTrackWithNumber(number);
  std::vector<uint8_t> entry;
  if (copied) {
    entry.assign(gCurrentTrack, gCurrentTrack + kTrackEntrySize);
    CopyTrackWithHandles(&copy);
  }
  PopSongContext();
  if (HasValidCurrentTrack()) gCurrentTrack[kTrackNumber] = uint8_t(destination);
  if (copy.failure) {
    gIterationAbort = 1;
    if (!copy.reported) ReportError(memFullErr);
    return memFullErr;
  }
  if (!copied) return noErr;
  ReferencePastedTrackFiles();  // its regions name their files in this song's table
  NoteClipboardRouting();
  if (OSErr err = RegisterReplacedTrackRack(); err != noErr) ReportError(err);
  if (RoutesOwnChannel(entry.data()) && HasValidCurrentTrack()) GivePastedInstrumentsOrKeep(entry.data(), kept);
  return noErr;
}

OSErr PasteAsSong() {
  EventClipboardView clip(GetClipboardRecord());
  if (!gCurrentSong) return noErr;
  // Only a song list's clipboard brings the song's settings; any clipboard brings its tracks.
  if (clip.Context() == kContextSongList) {
    bool link = (gCurrentSong[kSongFlags] & kSongFlagLinked) != 0;
    uint16_t id = ReadU16BE(gCurrentSong + kSongId);
    CopySongHeaderInto(gClipboardPart2, gCurrentSongHandle);
    RefreshCurrentSongPtr();
    gCurrentSong[kSongFlags] &= uint8_t(~kSongFlagLinked);
    WriteU32BE(gCurrentSong + kSongEndTick, 0);
    WriteU32BE(gCurrentSong + kSongPackedPosition, 0);
    if (!link) WriteU16BE(gCurrentSong + kSongId, id);
  }
  return PasteTracks(true, false, true);
}

namespace {

int32_t RunDuplicate(void* arg) {
  // A copy in a plug-in's lane writes the rack's points: the step keeps the racks as well.
  if (OSErr err = KeepInstrumentTableInUndo(); err != noErr) {
    *static_cast<bool*>(arg) = true;
    ReportError(err);
    return 0;
  }
  TimeSelection range = gTimeSelection;
  uint32_t start = range.start.tick, end = range.end.tick;
  ClipboardState kept;
  SaveClipboardState(&kept);
  CopyToClipboard(0, 2);
  if (GetClipboardRecord()) {
    SetTimeRange(end, end);
    PasteFromClipboard(0, 0, 0, nullptr);  // reports its own errors
    SetTimeRange(end, end + (end - start));
    ApplyStoredCallback();  // the copy becomes the selection in the editor panes
    StoreSelectionInSong();
  }
  ClipboardCommand(true, true);
  RestoreClipboardState(&kept, true);
  return 1;
}

}  // namespace

void DuplicateSelection() {
  if (!RequireTimeSelection()) return;
  bool stepFailed = false;
  if (!RunUndoableEdit(RunDuplicate, &stepFailed)) return;
  if (stepFailed) DiscardOpenUndoRecord();  // nothing was copied
  else SetCurrentUndoKind(kUndoKindDuplicate);
}

OSErr ExpandSequenceReference(int32_t child, uint32_t tick, uint32_t length) {
  ClipboardState kept;
  SaveClipboardState(&kept);
  TimeSelection range = gTimeSelection;
  uint8_t selection[kTrackSelectionSize];
  SaveTrackSelection(selection);
  uint8_t options = gPasteOptions;
  OSErr err = NewClipboard(kClipboardKindTracks, kClipboardRecordSize, 2);  // reports its errors
  if (err == noErr && PushSongContext() == noErr) {
    uint8_t follow = gFollowSongLinks;
    gFollowSongLinks = 1;
    if (SelectChildSequence(child)) {
      SelectAllTracks();
      SetTimeRange(1, length + 1);
      FillClipboardHeader(0);
      CopyTracksToClipboard();
      // The copy reported its failure; the walks below would clear the flag that tells it.
      if (gIterationAbort) err = memFullErr;
    }
    gFollowSongLinks = follow;
    PopSongContext();
    RestoreTrackSelection(selection);
    gPasteOptions = uint8_t((options | kPasteAllConductor) & ~kPasteRepeated);
    gPasteMerge = 1;
    SetTimeRange(tick, tick);
    if (err == noErr && !gIterationAbort) err = PasteIntoCurrentTrack();
    gPasteMerge = 0;
  }
  gPasteOptions = options;
  gTimeSelection = range;
  ClipboardCommand(true, true);
  RestoreClipboardState(&kept, false);
  return err;
}

namespace {

struct RangeReference {
  int32_t child;
  uint32_t tick;
  uint32_t length;
};

// The sequence references of the current track from the selection start up to its end, as
// they stand before any of them is expanded.
std::vector<RangeReference> ReferencesInSelection() {
  std::vector<RangeReference> refs;
  uint32_t end = gTimeSelection.end.tick;
  for (TargetCurrentTrack(); gCurrentEvent != nullptr; gCurrentEvent += GetSeqEventLength(gCurrentEvent)) {
    uint32_t t = SeqEventTime(gCurrentEvent);
    if (t == 0 || t >= end) break;
    if (SeqEventKind(gCurrentEvent) == kKindSequenceRef)
      refs.push_back({ReadU16BE(gCurrentEvent + kEventChildIndex) / 4, t, GetEventLongDuration(gCurrentEvent)});
  }
  return refs;
}

// Every reference is expanded once, though the merged events move it in the list and another
// reference may stand at the same time for the same child.
int32_t RunExpandReferences(void*) {
  SetCurrentUndoKind(35);
  for (const RangeReference& ref : ReferencesInSelection())
    ExpandSequenceReference(ref.child, ref.tick, ref.length);  // reports its errors
  TargetCurrentTrack();  // the cursor into the list as it now stands
  UpdateSongEnd();
  RedrawAll(0);
  return 1;
}

}  // namespace

void ExpandReferencesInSelection() {
  if (!RequireTimeSelection()) return;
  // The references expanded are the current track's, whichever tracks are selected.
  RunUndoableEditForCurrentTrack(RunExpandReferences);
}

OSErr PasteMediaRange(const uint8_t* trackData, uint64_t length, uint32_t destination) {
  ClipboardState kept;
  SaveClipboardState(&kept);
  TimeSelection range = gTimeSelection;
  OSErr err = NewClipboard(kClipboardKindTracks, kClipboardRecordSize, 2);
  if (err == noErr) {
    SetTimeRangeFromSamples(0, length, 0.0f);
    FillClipboardHeader(0);
    CopyConductorToClipboard();
    if (!gIterationAbort && CopyTrackAudioToClipboard(trackData)) {
      SetTimeRange(destination, destination);
      err = PasteFromClipboard(0, 0, 0, nullptr);
    }
  }
  gTimeSelection = range;
  ClipboardCommand(true, true);
  RestoreClipboardState(&kept, true);
  return err;
}
