/*
 * Creates, shows, titles, idles and closes the windows in which plug-in instances show their
 * editors; each window is tracked by a PluginWindowRecord tied to the instance's id.
 * CreatePluginEditorWindow sizes the window from the generic view, places it from the frame the
 * instance kept, and attaches the plug-in's own editor when it has one. OpenPluginEditorWindow
 * creates the window only when it is missing, then retitles every window and shows it. Titles come
 * from a search of every song's tracks for the rack holding the instance. Closing either marks the
 * view closed and keeps the record, or forgets the record and disposes of the window, after the
 * frame and page are saved back into the instance.
 */
#include "plugins/host/plugin_editor_windows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/quickdraw/screen.h"
#include "plugins/host/generic_plugin_view.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/insert_racks.h"
#include "plugins/devices/plugin_devices.h"
#include "plugins/host/plugin_editor_calls.h"
#include "plugins/host/plugin_host_hooks.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/host/vst_host_callback.h"
#include "plugins/host/own_editor_views.h"
#include "plugins/host/plugin_window_records.h"
#include "plugins/library/plugin_list_state.h"
#include "plugins/library/plugin_table.h"
#include "base/error_report.h"
#include "base/untitled_name.h"
#include "song/instruments/rack_sharing.h"
#include "song/model/song_context.h"
#include "song/model/song_iterators.h"
#include "song/model/song_layout.h"
#include "song/model/track_iterators.h"

namespace {

// ShowRecord compacts memory for this many bytes and returns memFullErr when less can be freed.
constexpr Size kViewMemoryNeeded = 0x10000;
// The view flag of a view that shows its own window where it wants it.
constexpr int32_t kViewPlacesWindow = 8;

PluginInstance* RecordInstance(const PluginWindowRecord* record) {
  return record ? GetPluginInstance(record->instance) : nullptr;
}

bool HasSomethingToShow(const PluginInstance* instance) {
  const PluginInfo* info = PluginInfoAt(int32_t(instance->tableIndex));
  // A window is made only for a plug-in that has an editor, whose table entry carries the editor
  // flag, or that has at least one parameter.
  bool editor = PluginHasEditor(instance) || (info && (info->entryFlags & kPluginEntryHasEditor));
  return editor || instance->parameterCount > 0;
}

void InitialTitle(PluginInstance* instance, int16_t deviceNumber, Str255 title) {
  title[0] = 0;
  // A non-zero device number with a non-empty display name gives the title; otherwise the
  // instance's own name is used.
  const uint8_t* device = deviceNumber != 0 ? GetDeviceDisplayName(kPluginDeviceKind, uint32_t(deviceNumber), 0) : nullptr;
  if (device && device[0] != 0) std::memcpy(title, device, size_t(device[0]) + 1);
  else GetPluginInstanceName(instance, title);
}

WindowRef MakeWindow(PluginInstance* instance, const Rect& bounds, ConstStr255Param title) {
  const PluginInfo* info = PluginInfoAt(int32_t(instance->tableIndex));
  Rect frame = bounds;
  // The frame starts 40 pixels right and 60 down from the view rect; PlaceWindow moves it
  // afterwards.
  OffsetRect(&frame, 40, 60);
  // A plug-in without the compositing flag gets a classic document window created invisible. A
  // compositing one gets a compositing document window with close and collapse boxes.
  if (!info || !(info->pluginFlags & kPluginFlagCompositing))
    return NewCWindow(nullptr, &frame, title, false, documentProc, kFirstWindowOfClass, true, 0);
  WindowRef window = nullptr;
  WindowAttributes attributes = kWindowCloseBoxAttribute | kWindowCollapseBoxAttribute | kWindowCompositingAttribute;
  if (CreateNewWindow(kDocumentWindowClass, attributes, &frame, &window) != noErr) return nullptr;
  SetWTitle(window, title);
  return window;
}

// The program's own staggering of editor windows: the first spot a step in from the main
// screen's top left (room kept for the title bar) that no other editor window's content takes,
// each next one a step right and down; back at the first when the window would leave the
// screen there.
constexpr int16_t kStaggerStep = 22;

void StaggerWindow(WindowRef window, const Rect& screen) {
  Rect own{0, 0, 0, 0};
  GetWindowPortBounds(window, &own);
  const int16_t width = int16_t(own.right - own.left), height = int16_t(own.bottom - own.top);
  // The first spot is one step in from the left and two steps down from the top, the extra step
  // leaving room for the title bar; Point is {v, h}.
  const Point first{int16_t(screen.top + 2 * kStaggerStep), int16_t(screen.left + kStaggerStep)};
  Point at = first;
  for (;;) {
    bool taken = false;
    // A spot is taken when the content of another valid editor window has its top left exactly
    // there.
    for (int16_t i = 0; i < int16_t(CountPluginEditorWindows()) && !taken; ++i) {
      WindowRef other = GetPluginEditorWindow(i);
      Rect content;
      taken = other != window && IsValidWindowPtr(other) && GetWindowBounds(other, kWindowContentRgn, &content) == noErr &&
              content.top == at.v && content.left == at.h;
    }
    if (!taken) break;
    // Example: with the screen's top left at 0,0 the spots are (44,22), (66,44), (88,66) and so
    // on. When the next spot would push the window past the bottom or right edge, the first spot
    // is used even though it is taken.
    at = Point{int16_t(at.v + kStaggerStep), int16_t(at.h + kStaggerStep)};
    if (at.v + height > screen.bottom || at.h + width > screen.right) {
      at = first;
      break;
    }
  }
  MoveWindow(window, at.h, at.v, false);
}

// A kept position outside the main screen goes to the screen's left edge, halfway down. With
// none kept: a plug-in without view flags (GetPluginStateFlags 0, no component) is staggered
// by the program; a component's window is cascaded on the main screen, unless its view is
// one that places its window itself (flag 8), which is left where it is.
void PlaceWindow(const PluginInstance* instance, WindowRef window, Point position, Point size) {
  Rect screen{0, 0, 0, 0};
  GetAvailableWindowPositioningBounds(GetMainDevice(), &screen);
  // A kept position of 0,0 means that no position was kept.
  if (position.h == 0 && position.v == 0) {
    const int32_t viewFlags = GetPluginStateFlags(instance);
    if (viewFlags == 0) StaggerWindow(window, screen);
    else if (!(viewFlags & kViewPlacesWindow)) RepositionWindow(window, nullptr, kWindowCascadeOnMainScreen);
    return;
  }
  // The window goes halfway down the screen at kOffScreenEditorLeft; Point is {v, h}.
  if (!PtInRect(position, &screen)) position = Point{int16_t((screen.top + screen.bottom) / 2), kOffScreenEditorLeft};
  MoveWindow(window, position.h, position.v, false);
  // The kept size is applied only when both of its dimensions are positive.
  if (size.v > 0 && size.h > 0) SizeWindow(window, size.h, size.v, false);
}

// The frame of the window goes back into the instance, for the song to keep.
void KeepFrame(PluginInstance* instance, WindowRef window) {
  Rect content;
  if (!instance || !IsValidWindowPtr(window) || GetWindowBounds(window, kWindowContentRgn, &content) != noErr) return;
  instance->editorPosition = Point{content.top, content.left};
  instance->editorSize = Point{int16_t(content.bottom - content.top), int16_t(content.right - content.left)};
}

Rect ContentOf(WindowRef window) {
  Rect bounds{0, 0, 0, 0};
  GetWindowPortBounds(window, &bounds);
  return bounds;
}

void InvalidateWindow(WindowRef window) {
  Rect bounds = ContentOf(window);
  InvalWindowRect(window, &bounds);
}

// --- titles -----------------------------------------------------------------------------------

struct TitleSearch {
  const PluginInstance* instance = nullptr;
  int32_t currentSong = -1;
  int32_t song = -1;
  uint8_t trackName[kTrackNameLength + 1] = {};
};

// The rack holds the instance when any member of the chain from its head is that very instance
// pointer.
bool RackHoldsInstance(Handle rack, const PluginInstance* instance) {
  if (!IsInsertRack(rack)) return false;
  uint32_t head = GetRackChainHead(rack);
  for (int32_t n = 0, count = CountChainPlugins(head); n < count; ++n)
    if (GetChainPlugin(head, n) == instance) return true;
  return false;
}

int32_t FindInstanceTrack(void* arg, uint8_t* entry) {
  auto* search = static_cast<TitleSearch*>(arg);
  // Track entries are raw bytes, and the rack handle is read big-endian at kTrackInsertRack.
  if (!RackHoldsInstance(Handle(ReadU32BE(entry + kTrackInsertRack)), search->instance)) return 0;
  uint8_t length = kTrackNameLength;
  while (length > 0 && (entry[kTrackName + length - 1] == ' ' || entry[kTrackName + length - 1] == 0)) --length;
  search->trackName[0] = length;
  std::memcpy(search->trackName + 1, entry + kTrackName, length);
  // The matching song is recorded as gCurrentSongIndex reads during the search; the return of 1
  // reports the match to SearchSongTracks.
  search->song = gCurrentSongIndex;
  return 1;
}

int32_t FindInstanceSong(void* arg) { return SearchSongTracks(FindInstanceTrack, arg); }

void Append(Str255 title, const uint8_t* text, size_t length) {
  // Text is clipped to what still fits in 255 bytes, so an overlong title is cut off rather than
  // written past its end.
  length = std::min<size_t>(length, size_t(255 - title[0]));
  std::memcpy(title + 1 + title[0], text, length);
  title[0] = uint8_t(title[0] + length);
}

void AppendC(Str255 title, const char* text) { Append(title, reinterpret_cast<const uint8_t*>(text), std::strlen(text)); }

// A track of another song: 'S', the song's number and ':', then the plug-in's destination
// label (its own name when the label cannot be built).
void OtherSongTitle(PluginInstance* instance, int32_t song, const uint8_t* name, Str255 title) {
  title[0] = 0;
  char prefix[16];
  // Song numbers are shown from 1: the song at index 2 gives the prefix S3:.
  std::snprintf(prefix, sizeof prefix, "S%d:", int(song + 1));
  AppendC(title, prefix);
  char label[256] = {};
  if (BuildDestinationLabel(instance->formatWords[0], instance->formatWords[1], instance->name, label, int32_t(sizeof label)))
    AppendC(title, label);
  else
    Append(title, name + 1, name[0]);
}

void TitleFor(PluginWindowRecord* record, PluginInstance* instance, Str255 title) {
  uint8_t name[256] = {};
  InitialTitle(instance, int16_t(instance->deviceId), name);
  TitleSearch search;
  search.instance = instance;
  search.currentSong = gCurrentSongIndex;
  ForEachSong(FindInstanceSong, &search);
  // otherSong is set only when the instance was found in a song other than the current one.
  record->otherSong = search.song >= 0 && search.song != search.currentSong ? 1 : 0;
  title[0] = 0;
  // There are three forms. In the current song the title is the track name, ':' and the name. In
  // another song it is the S prefix with the destination label. In no track it is the name alone.
  if (search.song >= 0 && search.song == search.currentSong) {
    Append(title, search.trackName + 1, search.trackName[0]);
    AppendC(title, ":");
    Append(title, name + 1, name[0]);
  } else if (search.song >= 0) {
    OtherSongTitle(instance, search.song, name, title);
  } else {
    Append(title, name + 1, name[0]);
  }
  // An empty title becomes the untitled name.
  if (title[0] == 0) std::memcpy(title, GetUntitledName(), size_t(GetUntitledName()[0]) + 1);
}

// --- opening ----------------------------------------------------------------------------------

OSErr ShowRecord(PluginWindowRecord* record) {
  // A view that was closed with its window kept is reopened only when compaction can free
  // kViewMemoryNeeded.
  if (!record->viewOpen) {
    if (CompactMem(kViewMemoryNeeded) < kViewMemoryNeeded) return memFullErr;
    record->viewOpen = 1;
    // A plug-in's own editor that was closed with its view is attached again.
    PluginInstance* instance = RecordInstance(record);
    if (!record->nativeChild && instance && WantsOwnEditorView(instance)) OpenOwnEditorView(record, instance);
    InvalidateWindow(record->window);
  }
  ShowWindow(record->window);
  SelectWindow(record->window);
  // The child is placed after the window is shown, so it picks up the window's visible state.
  FollowOwnEditorView(record);
  return noErr;
}

void ReportOpenError(OSErr err) {
  // These codes return without any report; only memFullErr gets the low-memory alert.
  if (err == noErr || err == userCanceledErr || err == -2019 || err == eventNotHandledErr) return;
  if (err == memFullErr) AlertInsufficientMemory(0);
  else ReportError(err);
}

// The instance's device number when it is its rack's instrument, else 0.
int16_t InstrumentDeviceNumber(PluginInstance* instance) {
  return IsInstrumentPlugin(instance) ? int16_t(instance->deviceId) : 0;
}

}  // namespace

OSErr CreatePluginEditorWindow(PluginInstance* instance, int16_t deviceNumber) {
  // A plug-in with nothing to show returns noErr without a window, so callers see success and then
  // find no record.
  if (!instance || !HasSomethingToShow(instance)) return noErr;
  Rect bounds = GetGenericViewRect(instance);
  // An empty or inverted generic view rect falls back to kDefaultEditorRect, and the record is
  // marked defaultSize.
  bool defaultSize = bounds.right <= bounds.left || bounds.bottom <= bounds.top;
  if (defaultSize) bounds = kDefaultEditorRect;
  MarkPluginListChanged();
  Str255 title;
  InitialTitle(instance, deviceNumber, title);
  WindowRef window = MakeWindow(instance, bounds, title);
  if (!window) return memFullErr;
  // AddPluginWindowRecord returns an index from 0 while records are fetched by an id from 1, hence
  // index + 1. A negative index disposes of the new window.
  int16_t index = AddPluginWindowRecord(window, instance->id);
  if (index < 0) {
    DisposeWindow(window);
    return memFullErr;
  }
  PluginWindowRecord* record = GetPluginWindowRecord(uint32_t(index) + 1);
  record->bounds = bounds;
  record->defaultSize = defaultSize ? 1 : 0;
  record->viewOpen = 1;
  // The record starts from the page, position and size the instance kept; ClosePluginWindowRecord
  // stores them back on close.
  record->page = instance->editorPage;
  record->savedPosition = instance->editorPosition;
  record->savedSize = instance->editorSize;
  SetPluginEditorWindow(instance, window);
  InstallPluginWindowHandlers(window);
  PlaceWindow(instance, window, record->savedPosition, record->savedSize);
  if (WantsOwnEditorView(instance)) OpenOwnEditorView(record, instance);
  return noErr;
}

OSErr OpenPluginEditorWindow(PluginInstance* instance) {
  if (!instance) return paramErr;
  uint32_t id = FindPluginWindowOfInstance(instance->id);
  OSErr err = noErr;
  // The id is looked up again after creation, because creation can make no window for a plug-in
  // with nothing to show, leaving id 0 with err noErr.
  if (id == 0) {
    err = CreatePluginEditorWindow(instance, InstrumentDeviceNumber(instance));
    id = FindPluginWindowOfInstance(instance->id);
  }
  if (err == noErr && id != 0) {
    RetitlePluginWindows();
    err = ShowRecord(GetPluginWindowRecord(id));
  }
  // Errors are reported to the user here and also returned.
  ReportOpenError(err);
  return err;
}

void ClosePluginWindowRecord(WindowRef window, bool keep) {
  uint32_t id = FindPluginWindowRecord(window);
  PluginWindowRecord* record = GetPluginWindowRecord(id);
  if (!record) return;
  PluginInstance* instance = RecordInstance(record);
  KeepFrame(instance, window);
  if (instance) instance->editorPage = record->page;
  // With keep, only the view is marked closed; the record, the window and the instance's link to
  // it stay for ShowRecord to reopen.
  if (keep) {
    record->viewOpen = 0;
    return;
  }
  if (instance && instance->editorWindow == window) SetPluginEditorWindow(instance, nullptr);
  ForgetPluginEditorWindow(window);
}

void ClosePluginEditor(uint32_t id) {
  PluginWindowRecord* record = GetPluginWindowRecord(id);
  if (!record) return;
  WindowRef window = record->window;
  // The plug-in's own editor is closed while the window still exists, and the record is forgotten
  // before the window is disposed of.
  CloseOwnEditorView(record, RecordInstance(record));
  ClosePluginWindowRecord(window, false);
  if (IsValidWindowPtr(window)) DisposeWindow(window);
}

void ClosePluginEditorWindows(PluginInstance* instance) {
  if (!instance) return;
  // The loop repeats until no window of the instance is found any more.
  for (uint32_t id; (id = FindPluginWindowOfInstance(instance->id)) != 0;) ClosePluginEditor(id);
}

bool PluginEditorClosesItself(uint32_t id) {
  PluginInstance* instance = RecordInstance(GetPluginWindowRecord(id));
  // True only for a VST instance whose editor is open.
  return instance && instance->effect && (instance->stateFlags & kPluginStateEditorOpen);
}

bool PassKeyToPluginWindow(uint8_t ch, EventRecord*) {
  // Keys go to the plug-in of the front non-floating window. True means that window was a plug-in
  // window and the key was taken, even when no editor received it.
  PluginWindowRecord* record = GetPluginWindowRecord(FindPluginWindowRecord(FrontNonFloatingWindow()));
  if (!record) return false;
  if (PluginInstance* instance = RecordInstance(record)) VstEditorKey(instance, ch);
  return true;
}

void DrawPluginWindow(uint32_t id, const Rect*) {
  PluginWindowRecord* record = GetPluginWindowRecord(id);
  if (!record || !IsValidWindowPtr(record->window)) return;
  SetPortWindowPort(record->window);
  Rect content = ContentOf(record->window);
  if (record->nativeChild) EraseRect(&content);  // the plug-in draws its own editor over it
  else if (record->viewOpen) DrawGenericView(RecordInstance(record), record, content);
}

void PluginWindowClick(uint32_t id, int16_t x, int16_t y) {
  PluginWindowRecord* record = GetPluginWindowRecord(id);
  // Clicks reach only the generic view; a window with a native child or a closed view ignores
  // them. Point is built as {v, h} from y and x.
  if (!record || !record->viewOpen || record->nativeChild || !IsValidWindowPtr(record->window)) return;
  SetPortWindowPort(record->window);
  GenericViewClick(RecordInstance(record), record, Point{y, x}, ContentOf(record->window));
}

void IdlePluginEditorWindows() {
  for (int32_t i = 0, n = CountPluginEditorWindows(); i < n; ++i) {
    PluginWindowRecord* record = GetPluginWindowRecord(uint32_t(i) + 1);
    PluginInstance* instance = RecordInstance(record);
    if (!instance) continue;
    // The editor's idle runs only for a window whose view is open.
    PluginIdle(instance, record->viewOpen != 0);
    IdleOwnEditorView(record, instance);
    FollowOwnEditorView(record);
    // A generic view is invalidated only when the sum of its shown values differs from the sum at
    // its last draw, so idle passes leave unchanged windows alone.
    if (!record->viewOpen || record->nativeChild || !IsWindowVisible(record->window)) continue;
    if (GenericViewValueSum(instance, record, ContentOf(record->window)) != record->drawnValues)
      InvalidateWindow(record->window);
  }
}

void RetitlePluginWindows() {
  for (int32_t i = 0, n = CountPluginEditorWindows(); i < n; ++i) {
    PluginWindowRecord* record = GetPluginWindowRecord(uint32_t(i) + 1);
    PluginInstance* instance = RecordInstance(record);
    if (!instance) continue;
    Str255 title, shown;
    TitleFor(record, instance, title);
    GetWTitle(record->window, shown);
    // The titles are compared as Pascal strings, length byte included, and SetWTitle is called
    // only when they differ.
    if (std::memcmp(title, shown, size_t(title[0]) + 1) != 0) SetWTitle(record->window, title);
  }
}

// Reports the content frame of the instance's window; shown needs both a visible window and an
// open view.
bool GetPluginWindowFrame(PluginInstance* instance, Point* position, Point* size, bool* shown) {
  if (!instance) return false;
  PluginWindowRecord* record = GetPluginWindowRecord(FindPluginWindowOfInstance(instance->id));
  Rect content;
  if (!record || GetWindowBounds(record->window, kWindowContentRgn, &content) != noErr) return false;
  if (position) *position = Point{content.top, content.left};
  if (size) *size = Point{int16_t(content.bottom - content.top), int16_t(content.right - content.left)};
  if (shown) *shown = IsWindowVisible(record->window) && record->viewOpen;
  return true;
}
