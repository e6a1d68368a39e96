#include "editors/selection/selection_drag.h"

#include <algorithm>

#include "editors/note_entry/grid_snapping.h"
#include "editors/note_entry/note_readout.h"
#include "editors/panes/pane_stack.h"
#include "editors/selection/selection_hooks.h"
#include "editors/selection/selection_tracker.h"
#include "editors/timeline/click_state.h"
#include "editors/timeline/timeline_axis.h"
#include "editing/event_filters.h"
#include "editing/track_range_move.h"
#include "media/import/media_file_names.h"
#include "media/processing/track_audio_file.h"
#include "song_dialogs/file_dialogs.h"
#include "platform/events/key_codes.h"
#include "platform/memory/byte_order.h"
#include "platform/quickdraw/gworlds.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/regions.h"
#include "platform/text/pascal_strings.h"
#include "platform/system/host_time.h"
#include "base/error_report.h"
#include "base/event_records.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/drawing/offscreen_images.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/editor_panes.h"
#include "toolkit/windows/track_view_modes.h"
#include "song/events/seq_event.h"
#include "song/events/time_selection.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_settings.h"
#include "song/model/utility_track_access.h"
#include "song/smf/smf_writer.h"

uint16_t gEditorDragSettings = kDragSelectionOutBit;

namespace {

constexpr OSErr kDragSettingOffErr = -4;
constexpr int16_t kChooseFolderKind = 0;  // the folder dialog's own title and message

// The drag the editor sent, while it runs: where it started and from which track.
struct OutgoingDrag {
  DragRef drag = nullptr;
  bool folderChosen = false;  // where the promised files of a drop on the desktop go
  FSSpec folder{};
  int32_t originTick = 1;
  int16_t sourcePane = 0;
  int16_t sourceTrack = 0;
  bool sourceAudio = false;
  Point lastMouse{-32768, -32768};  // the pointer at the last tracking step (global)
  bool midiWritten = false;  // the MIDI panes' promised file, once written
  FSSpec midiFile{};
  // The tracks of the MIDI panes being written, and whether each pane is a drum view.
  int32_t midiTracks[32] = {};
  bool midiDrumView[32] = {};
  int32_t midiCount = 0;
};
OutgoingDrag gOutgoing;
constexpr int32_t kDragReadoutPitch = 60;
constexpr uint8_t kMidiFileSuffix[] = "\x04.MID";

void FollowDragTime(DragRef drag, Point mouse, Point local);

CGrafPtr EditorPort() { return GetWindowPort(gMainEditorRecord.window); }

bool IsPaneAudio(int16_t pane) {
  SelectPaneForDrawing(pane);
  return HasValidCurrentTrack() && ReadU32BE(gCurrentTrack + kTrackRegionList) != 0;
}

// The selected time range across a pane's content (window coordinates).
Rect PaneSelectionRect(int16_t pane) {
  Rect r;
  GetPaneContentRect(pane, &r);
  r.left = std::max<int16_t>(r.left, TickToClampedPixel(int32_t(gTimeSelection.start.tick)));
  r.right = std::min<int16_t>(r.right, TickToClampedPixel(int32_t(gTimeSelection.end.tick)));
  return r;
}

void AddPromisedFile(DragRef drag, DragItemRef item, OSType fileType, const Rect& bounds) {
  uint8_t promise[kPromiseBytes];
  WriteU32BE(promise, fileType);
  WriteU32BE(promise + 4, kProgramCreator);
  WriteU16BE(promise + 8, 0);
  WriteU32BE(promise + 10, kPromisedFileSpecFlavor);
  AddDragItemFlavor(drag, item, kPromisedFileFlavor, promise, kPromiseBytes, 0);
  AddDragItemFlavor(drag, item, kPromisedFileSpecFlavor, nullptr, 0, 0);
  SetDragItemBounds(drag, item, &bounds);
}

// One MIDI file for the MIDI panes (with the first of them), an audio file per audio pane.
void AddPaneItems(DragRef drag, const Rect& bounds) {
  bool midiPromised = false;
  for (int16_t pane = 0; pane < gEditorPaneCount; ++pane) {
    if (!IsPaneSelected(pane)) continue;
    bool audio = IsPaneAudio(pane);
    if (!audio && midiPromised) continue;
    AddPromisedFile(drag, DragItemRef(pane + 1), audio ? kAudioFileType : kMidiFileType, bounds);
    midiPromised = midiPromised || !audio;
  }
  SelectPaneForDrawing(gOutgoing.sourcePane);
}

// A selection of a range of pitches takes the notes of those pitches only, as a copy does; in
// a drum view the notes of the rows clicked, as the rest of the drum selection takes them: each
// track's by the rows of its own drum map (the file's writer asks with the track current). A
// drum map that selects by marked rows takes their notes alone, a whole pane too, as a copy does.
// The file's writer makes each track current, not its pane: whether the track's pane is a drum
// view is the one kept for it when the panes were gathered.
bool IsCurrentTrackInDrumPane() {
  const int32_t track = GetCurrentTrackIndex();
  for (int32_t i = 0; i < gOutgoing.midiCount; ++i)
    if (gOutgoing.midiTracks[i] == track) return gOutgoing.midiDrumView[i];
  return IsDrumViewMode(gCurrentViewMode);
}

bool IsRecordInSelection(const uint8_t* record) {
  if (IsCurrentTrackInDrumPane() && DrumMapSelectsMarkedRows()) return IsEventInSelectedRows(record);
  if (gFilterLowNote == 0 && gFilterHighNote == 127) return true;
  if (GetClickDrumRows(nullptr, nullptr)) return IsEventInSelectedRows(record);
  return SeqEventKind(record) == kKindNote && record[kEventData1] >= gFilterLowNote && record[kEventData1] <= gFilterHighNote;
}

// The MIDI file of the selected MIDI panes' tracks over the time selection, in the folder,
// named after the first pane's track with ".MID" (a number added when the name is taken).
OSErr WriteMidiPanes(int16_t firstPane, FSSpec* written) {
  int32_t* tracks = gOutgoing.midiTracks;
  int32_t& count = gOutgoing.midiCount;
  count = 0;
  for (int16_t pane = 0; pane < gEditorPaneCount && count < 32; ++pane) {
    if (!IsPaneSelected(pane) || IsPaneAudio(pane)) continue;
    SelectPaneForDrawing(pane);
    gOutgoing.midiDrumView[count] = IsDrumViewMode(gCurrentViewMode);
    tracks[count++] = GetCurrentTrackIndex();
  }
  SelectPaneForDrawing(firstPane);
  Str255 name;
  GetTrackNameText(gCurrentTrack, name);
  if (name[0] == 0) NumToString(GetCurrentTrackIndex() + 1, name);  // an unnamed track: its number
  OSErr err = MakeUniqueFileSpecInFolder(&gOutgoing.folder, kMidiFileSuffix, name, written);
  if (err == noErr)
    err = WriteTrackRangeMidiFile(written, tracks, count, gTimeSelection.start.tick, gTimeSelection.end.tick,
                                  IsRecordInSelection);
  count = 0;
  return err;
}

// A drop outside the program asks for the promised files: on another application they go to
// the folder the drop names, on the bare desktop to a folder the user picks once. Each audio
// pane's selected audio is written there named after its track; the MIDI panes' one file is
// written once, however often it is asked for.
OSErr SendPromisedFile(FlavorType type, void*, DragItemRef item, DragRef drag) {
  const int16_t pane = int16_t(item) - 1;
  if (type != kPromisedFileSpecFlavor) return noErr;
  const bool audio = IsPaneAudio(pane);
  if (!audio && gOutgoing.midiWritten)
    return SetDragItemFlavorData(drag, item, type, &gOutgoing.midiFile, sizeof gOutgoing.midiFile, 0);
  if (!gOutgoing.folderChosen && GetDropFolder(drag, &gOutgoing.folder)) gOutgoing.folderChosen = true;
  if (!gOutgoing.folderChosen) {
    if (OSErr err = NavChooseFolderDialog(&gOutgoing.folder, kChooseFolderKind)) return err;
    gOutgoing.folderChosen = true;
  }
  SelectPaneForDrawing(pane);
  FSSpec written{};
  OSErr err = audio ? WriteTrackAudioRange(&gOutgoing.folder, gTimeSelection.start.tick, gTimeSelection.end.tick, &written)
                    : WriteMidiPanes(pane, &written);
  SelectPaneForDrawing(gOutgoing.sourcePane);
  if (err == noErr && !audio) {
    gOutgoing.midiWritten = true;
    gOutgoing.midiFile = written;
  }
  if (err == noErr) err = SetDragItemFlavorData(drag, item, type, &written, sizeof written, 0);
  if (err != noErr && err != userCanceledErr) ReportError(err);
  return err;
}

OSErr TrackOverEditor(DragTrackingMessage message, WindowRef, void*, DragRef drag) {
  if (message == kDragTrackingInWindow) TrackEditorDrag(drag);
  return noErr;
}

OSErr ReceiveInEditor(WindowRef, void*, DragRef drag) {
  return drag == gOutgoing.drag ? DropSelectionInEditor(drag) : OSErr(dragNotAcceptedErr);
}

Point PointInEditor(Point global) {
  QDGlobalToLocalPoint(EditorPort(), &global);
  return global;
}

OSErr RunDrag(DragRef drag, Point global, RgnHandle region) {
  InstallTrackingHandler(TrackOverEditor, gMainEditorRecord.window, nullptr);
  InstallReceiveHandler(ReceiveInEditor, gMainEditorRecord.window, nullptr);
  gOutgoing.drag = drag;
  EventRecord event;
  event.what = mouseDown;
  event.where = global;
  event.modifiers = EventModifiers(GetCurrentKeyModifiers());
  OSErr err = TrackDrag(drag, &event, region);
  gOutgoing.drag = nullptr;
  RemoveTrackingHandler(TrackOverEditor, gMainEditorRecord.window);
  RemoveReceiveHandler(ReceiveInEditor, gMainEditorRecord.window);
  return err;
}

}  // namespace

void GetSelectionDragRegion(RgnHandle region) {
  SetEmptyRgn(region);
  if (!gMainEditorRecord.window || gTimeSelection.end.tick <= gTimeSelection.start.tick) return;
  RgnHandle band = NewRgn();
  for (int16_t pane = 0; pane < gEditorPaneCount; ++pane) {
    if (!IsPaneSelected(pane)) continue;
    Rect r = PaneSelectionRect(pane);
    RectRgn(band, &r);
    UnionRgn(region, band, region);
  }
  DisposeRgn(band);
  Point origin{0, 0};
  QDLocalToGlobalPoint(EditorPort(), &origin);
  OffsetRgn(region, origin.h, origin.v);
}

OSErr DragSelectionOut() {
  if (!(gEditorDragSettings & kDragSelectionOutBit)) return kDragSettingOffErr;
  if (!gMainEditorRecord.window) return paramErr;
  // A frozen track's events stay where its rendered audio has them: a drop would cut them.
  if (IsAlternateRegionListActive()) {
    ShowFrozenReadout();
    return dragNotAcceptedErr;
  }
  Point global = gLastMousePoint;
  QDLocalToGlobalPoint(EditorPort(), &global);
  RgnHandle region = NewRgn();
  GetSelectionDragRegion(region);
  Rect bounds;
  GetRegionBounds(region, &bounds);
  gClickX = int16_t(global.h - bounds.left);  // the grab offset
  OSErr err = userCanceledErr;
  if (WaitMouseMoved(global)) {
    gOutgoing.originTick = XToTime(gLastMousePoint.h);
    gOutgoing.sourcePane = gCurrentPaneIndex;
    gOutgoing.sourceTrack = GetCurrentPaneTrack();
    gOutgoing.sourceAudio = IsPaneAudio(gCurrentPaneIndex);
    gOutgoing.lastMouse = Point{-32768, -32768};
    DragRef drag = nullptr;
    err = NewDrag(&drag);
    if (err == noErr) {
      AddPaneItems(drag, bounds);
      gOutgoing.folderChosen = false;
      gOutgoing.midiWritten = false;
      SetDragSendProc(drag, SendPromisedFile, nullptr);
      GWorldPtr image = AttachDragImage(drag, gMainEditorRecord.window, region, global);  // the panes' pixels follow
      err = RunDrag(drag, global, region);
      DisposeDrag(drag);
      if (image) DisposeGWorld(image);
    }
  }
  DisposeRgn(region);
  return err;
}

int32_t TrackEditorDrag(DragRef drag) {
  Point mouse;
  if (GetDragMouse(drag, &mouse, nullptr) != noErr || !gMainEditorRecord.window) return 0;
  Point local = PointInEditor(mouse);
  FollowDragTime(drag, mouse, local);
  int32_t step = 0;
  if (local.h < gTimelineFrame.originX) step = -1;
  else if (local.h > GetMainWindowRight() - kAutoscrollRightInset) step = 1;
  step = ScrollTimelineBySteps(step);
  if (step != 0) {
    HideDragHilite(drag);
    InvalAppWindowPort(&gMainEditorRecord);
  }
  return step;
}

bool AcceptsDragFlavor(FlavorType flavor) {
  if (CallIsDropTimingSwitchOn()) return flavor != kPromisedFileFlavor;
  return flavor == kEditorSelectionFlavor && gSnapSwitch == 0;
}

FlavorType FirstDragFlavor(DragRef drag) {
  DragItemRef item = 0;
  FlavorType type = 0;
  if (GetDragItemReferenceNumber(drag, 1, &item) != noErr || GetFlavorType(drag, item, 1, &type) != noErr) return 0;
  return type;
}

namespace {

// Where the selection's start lands for a drop at x: moved by the pointer since the drag
// began, on the grid unless the drop is timed by its position (a drop where the drag began
// leaves the range where it is, on the grid or not).
uint32_t DroppedSelectionStart(int16_t x, bool byPosition) {
  uint32_t start = gTimeSelection.start.tick, length = gTimeSelection.end.tick - start;
  int64_t moved = int64_t(start) + XToTime(x) - gOutgoing.originTick;
  if (moved != int64_t(start) && !byPosition)
    moved = SnapTimeToGrid(int32_t(std::clamp<int64_t>(moved, 1, INT32_MAX)), 0, gSnapSwitch != 0, true, nullptr);
  return uint32_t(std::clamp<int64_t>(moved, 1, INT32_MAX - int64_t(length)));
}

// When the pointer moved: the readout shows the time the drag points at (pitch 60), and at
// the tick zoom levels the drag image's left edge is put on that time.
void FollowDragTime(DragRef drag, Point mouse, Point local) {
  if (mouse.h == gOutgoing.lastMouse.h && mouse.v == gOutgoing.lastMouse.v) return;
  gOutgoing.lastMouse = mouse;
  bool byPosition = AcceptsDragFlavor(FirstDragFlavor(drag));
  int32_t time = byPosition ? int32_t(DroppedSelectionStart(local.h, true)) : SnappedTimeAtMouse(gClickX);
  DrawNoteReadout(time, kDragReadoutPitch, kNoReadoutEnd, kNoReadoutVelocity);
  if (gZoomLevel < 0) return;
  int64_t left = int64_t(TimeToX(time, gTimelineLeftTick)) + (mouse.h - local.h);  // global
  SetDragMouse(drag, Point{mouse.v, ClampToQDRange(left + gClickX)});
}

}  // namespace

namespace {

// The pane a drop at v (window coordinates) lands in: the pane under it when that shows
// another track of the source's kind (audio or MIDI), else the source's own pane. Only a
// track's pane names a track: the tempo's, the master's and an instrument's do not.
int16_t DropTargetPane(int16_t v) {
  int16_t pane = FindEditorPaneAt(v);
  bool other = pane >= 0 && gEditorPanes[pane].kind == 0 && gEditorPanes[pane].track != gOutgoing.sourceTrack &&
               IsPaneAudio(pane) == gOutgoing.sourceAudio;
  SelectPaneForDrawing(gOutgoing.sourcePane);
  return other ? pane : gOutgoing.sourcePane;
}

// A frozen track's events stay where its rendered audio has them: nothing lands on them.
bool IsPaneFrozen(int16_t pane) {
  SelectPaneForDrawing(pane);
  const bool frozen = IsAlternateRegionListActive();
  SelectPaneForDrawing(gOutgoing.sourcePane);
  return frozen;
}

}  // namespace

bool IsEditorDropRefused(DragRef drag, Point local) {
  return drag && drag == gOutgoing.drag && IsPaneFrozen(DropTargetPane(local.v));
}

OSErr DropSelectionInEditor(DragRef drag) {
  Point mouse;
  if (GetDragMouse(drag, &mouse, nullptr) != noErr || !gMainEditorRecord.window) return dragNotAcceptedErr;
  if (gTimeSelection.end.tick <= gTimeSelection.start.tick) return dragNotAcceptedErr;
  Point local = PointInEditor(mouse);
  uint32_t start = gTimeSelection.start.tick, length = gTimeSelection.end.tick - start;
  uint32_t newStart = DroppedSelectionStart(local.h, AcceptsDragFlavor(FirstDragFlavor(drag)));
  const int16_t targetPane = DropTargetPane(local.v);
  const int16_t target = targetPane == gOutgoing.sourcePane ? gOutgoing.sourceTrack : gEditorPanes[targetPane].track;
  if (IsPaneFrozen(targetPane)) {
    ShowFrozenReadout();
    return dragNotAcceptedErr;
  }
  if (newStart == start && target == gOutgoing.sourceTrack) return dragNotAcceptedErr;
  SInt16 modifiers = 0;
  GetDragModifiers(drag, &modifiers, nullptr, nullptr);
  OSErr err = CallTrackRangeClipboardOp(gOutgoing.sourceTrack, target, start, length, newStart, IsRangeCopyDrop(uint16_t(modifiers)));
  if (err != noErr) return err;
  SetTimeRange(newStart, newStart + length);
  gPaneVisitMask = uint32_t(1) << targetPane;
  SelectPaneForDrawing(targetPane);
  InvalAppWindowPort(&gMainEditorRecord);
  return noErr;
}

uint32_t WaitTicks(uint32_t n) {
  UInt32 final = 0;
  Delay(n, &final);
  return final;
}
