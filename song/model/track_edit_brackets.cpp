/*
 * Brackets every change to the current track between BeginTrackEdit and EndTrackEdit (or
 * EndTrackEditWithCode), each running one hook from gTrackEditHooks through CallTrackEditHook with
 * a TrackEditContext. In section mode the begin hook takes the track back from the audio engine
 * and waits for it to leave. The end hooks place the track's play cursor again at the song
 * position. When the current song is a link in section mode, LinkHook repeats the same hook, for
 * the same track index, in every child sequence of gSectionModeSong whose song id equals the
 * link's.
 */
#include "song/model/track_edit_brackets.h"

#include "platform/memory/memory.h"
#include "base/error_report.h"
#include "song/events/event_seek.h"
#include "song/events/miniature_summary.h"
#include "song/events/seq_event.h"
#include "song/instruments/rack_sharing.h"
#include "song/model/audio_engine_hooks.h"
#include "song/model/song_context.h"
#include "song/model/song_iterators.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/track_template.h"
#include "song/model/transport_hooks.h"
#include "song/model/utility_iteration.h"
#include "song/model/utility_track_access.h"

// At the microsecond unit WaitForEngine takes, 1000000 is one second.
uint32_t gTrackEditWaitLimit = 1000000;

namespace {

constexpr int32_t kTrackEditLockOwner = 2;

// Carries the call's code, hook index and track index to each hook, including through the link
// pass. result starts at noErr and only the begin hook sets it.
struct TrackEditContext {
  int32_t code = 0;
  int32_t hook = 0;
  uint16_t hiddenId = 0;
  int32_t trackIndex = 0;
  OSErr result = noErr;
};

// The track template is not a track of the song, so every hook leaves it alone.
bool IsEditableTrack() { return gCurrentSong && HasValidCurrentTrack() && gCurrentTrack != gTrackTemplate; }

// Waits, at most gTrackEditWaitLimit microseconds, while the engine is busy with the track,
// and marks the track as edited and not the engine's again; false when the engine did not
// leave it in time.
bool WaitForEngine() {
  bool left = WaitForEngineToLeaveTrack(uint64_t(gTrackEditWaitLimit) * 1000);
  gCurrentTrack[kTrackPlayFlags] |= kTrackPlayFlagEditing;
  gCurrentTrack[kTrackPlayFlags] &= uint8_t(~kTrackPlayFlagEngine);
  return left;
}

void BeginHook(TrackEditContext* context) {
  if (!IsEditableTrack()) return;
  if (!gSectionMode) {
    gCurrentTrack[kTrackPlayFlags] &= uint8_t(~kTrackPlayFlagEditing);
    return;
  }
  int32_t lock = TryLockClockForSong(kTrackEditLockOwner);
  gCurrentTrack[kTrackPlayFlags] &= uint8_t(~kTrackPlayFlagEngine);
  // An answer of 0 from the lock attempt is released at once; the attempt does not keep the clock
  // locked here.
  if (lock == 0) UnlockClockForSong(0);
  gCurrentTrack[kTrackPlayFlags] |= kTrackPlayFlagEditing;
  // WaitForEngine has already set the editing flags even when it times out, so the failure is only
  // reported and returned.
  if (!WaitForEngine()) {
    ReportError(kEngineNoAnswerText);
    context->result = kEngineNoAnswerText;
  }
  if (IsCurrentSongPlaying() && ReadU32BE(gCurrentTrack + kTrackPlayCursorStart) == 0)
    WriteU32BE(gCurrentTrack + kTrackFirstEventOffset, 0);
}

void EndHook(TrackEditContext*) {
  if (!IsEditableTrack()) return;
  Handle list(ReadU32BE(gCurrentTrack + kTrackEventList));
  if (!list || !IsValidHandle(list)) {
    WriteU32BE(gCurrentTrack + kTrackFirstEventOffset, 0);
    WriteU32BE(gCurrentTrack + kTrackPlayCursorStart, 0);
    gCurrentTrack[kTrackPlayFlags] &= uint8_t(~kTrackPlayFlagEditing);
    return;
  }
  uint8_t* start = reinterpret_cast<uint8_t*>(HandleData(list));
  // Seeking is attempted only when the list holds at least an end record.
  uint8_t* e = GetHandleSize(list) >= kEndRecordSize
                   ? SeekEventList(start, int32_t(GetSongPositionTick()))
                   : nullptr;
  // The cursor start stores the offset plus one, so 0 can mean "none": an event at offset 0 is
  // stored as 1.
  if (e && SeqEventTime(e) != 0)
    WriteU32BE(gCurrentTrack + kTrackPlayCursorStart, uint32_t(e - start) + 1);
  else
    gCurrentTrack[kTrackPlayFlags] |= kTrackPlayFlagAtEnd | kTrackPlayFlagEngine;
}

void EndNoticeHook(TrackEditContext* context) {
  // Engine command 9 carries the caller's code, and only for a track with an insert rack.
  if (IsEditableTrack() && GetTrackInsertRack()) SendEngineTrackCommand(9, context->code);
  EndHook(context);
}

void LinkHook(TrackEditContext* context);

using TrackEditHook = void (*)(TrackEditContext*);
// Indexed by hook number. CallTrackEditHook and LinkChildVisit both reject indexes from
// kTrackEditLinkHook up, so the link hook never runs again from inside a child.
TrackEditHook gTrackEditHooks[4] = {BeginHook, EndHook, EndNoticeHook, LinkHook};

// For a child that stands for the song being edited: the same track, the same hook.
int32_t LinkChildVisit(void* arg) {
  auto* context = static_cast<TrackEditContext*>(arg);
  // Clearing the abort flag keeps the iteration going over the remaining children.
  gIterationAbort = 0;
  // Only children whose song carries the hidden id get the hook, and they get it on the same track
  // index as the link.
  if (!gCurrentSong || ReadU16BE(gCurrentSong + kSongId) != context->hiddenId) return 0;
  SetCurrentTrackIndex(context->trackIndex);
  if (context->hook >= 0 && context->hook < kTrackEditLinkHook) gTrackEditHooks[context->hook](context);
  return 0;
}

int32_t LinkTrackVisit(void* arg) {
  ForEachChildSequenceAll(LinkChildVisit, arg);
  gIterationAbort = 0;
  return 0;
}

void LinkHook(TrackEditContext* context) {
  // Nothing happens without a section song or when the context cannot be saved; PopSongContext
  // undoes the SelectSong.
  if (!gSectionModeSong || PushSongContext() != noErr) return;
  SelectSong(gSectionModeSong);
  ForEachTrack(LinkTrackVisit, context);
  PopSongContext();
}

void SetEditedLinkBit() {
  if (!gCurrentSong) return;
  // The flag is set only while a child of a link is current, and cleared on every other edit end.
  bool linkedChild = IsSongLink() && gCurrentChildIndex >= 0;
  uint8_t flags = gCurrentSong[kSongFlags];
  gCurrentSong[kSongFlags] = linkedChild ? uint8_t(flags | kSongFlagEditedWhilePlaying)
                                         : uint8_t(flags & ~kSongFlagEditedWhilePlaying);
}

}  // namespace

OSErr CallTrackEditHook(int32_t hook, int32_t code) {
  if (hook < 0 || hook >= kTrackEditLinkHook) return paramErr;
  TrackEditContext context;
  context.code = code;
  context.hook = hook;
  context.trackIndex = GetCurrentTrackIndex();
  gTrackEditHooks[hook](&context);
  // While the link pass runs, hiddenId keeps the link's id and the link's own copy reads 0xFFFF.
  // The id is written back through the saved handle because the pass selects other songs.
  if (gSectionMode && IsSongLink() && gSectionModeSong) {
    Handle link = gCurrentSongHandle;
    context.hiddenId = ReadU16BE(gCurrentSong + kSongId);
    WriteU16BE(gCurrentSong + kSongId, 0xFFFF);
    gTrackEditHooks[kTrackEditLinkHook](&context);
    if (char* p = HandleData(link)) WriteU16BE(p + kSongId, context.hiddenId);
  }
  return context.result;
}

OSErr BeginTrackEdit() { return CallTrackEditHook(kTrackEditBeginHook, 1); }

OSErr BeginTrackEditChecked() {
  // Without an editable track, an insert rack or an output kind, no engine answer is needed before
  // beginning.
  if (!IsEditableTrack() || !GetTrackInsertRack() || gCurrentTrack[kTrackOutputKind] == 0)
    return BeginTrackEdit();
  int32_t answer = SendEngineTrackCommand(3, 1);
  // A nonzero answer to engine command 3 becomes the error, and the edit is not begun.
  if (answer != 0) return OSErr(answer);
  return BeginTrackEdit();
}

void EndTrackEdit() {
  // The miniature summary is dropped and the link bit set before the hook, for both ways of ending
  // an edit.
  ForgetMiniatureSummary();
  SetEditedLinkBit();
  CallTrackEditHook(kTrackEditEndHook, 2);
}

void EndTrackEditWithCode(int32_t code) {
  ForgetMiniatureSummary();
  SetEditedLinkBit();
  CallTrackEditHook(kTrackEditEndNoticeHook, code);
}
