/*
 * Holds window placement in gWindowLayout and converts it to and from two stored forms: the 'BMID'
 * 193 resource in the preferences resource file and the layout block in the preferences data file.
 * Each window kind from 1 to kLayoutWindowKinds has a rectangle and a bit kind-1 in openBits. The
 * rectangle is stored as four big-endian 16-bit values (top, left, bottom, right), 8 bytes a kind.
 * Restored rectangles go through PlaceWindowFromRect, which sizes them with ComputeWindowPlacement
 * and keeps them on screen. Reading accepts three block sizes and normalises them to the current
 * one, and no pane-table handle id stays in a stored block.
 */
#include "song/prefs/window_layout.h"

#include <algorithm>
#include <cstring>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/resources/resource_manager.h"
#include "base/app_state.h"
#include "base/bmid_resources.h"
#include "base/file_access.h"
#include "base/resource_files.h"
#include "song/documents/checked_blocks.h"
#include "song/documents/document_input.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/window_redraw.h"
#include "song/prefs/startup_settings.h"

WindowLayoutState gWindowLayout;
uint8_t gWindowColourBlock[96] = {};

namespace {

// Windows are kept at least this far below the screen's top edge.
constexpr int16_t kMenuBarHeight = 22;
// 'BMID' 193 offsets.
constexpr int32_t kResVersion = 0;
constexpr int32_t kResCount = 4;
constexpr int32_t kResScroll = 6;
constexpr int32_t kResOpenBits = 8;
constexpr int32_t kResInstrumentSettings = 16;
// The rectangles start here, 8 bytes a kind, kind 1 first.
constexpr int32_t kResRects = 80;
constexpr int32_t kResViewValues = 592;

int16_t Height(const Rect& r) { return int16_t(r.bottom - r.top); }
int16_t Width(const Rect& r) { return int16_t(r.right - r.left); }

Rect ReadRect(const uint8_t* p) {
  return Rect{ReadI16BE(p), ReadI16BE(p + 2), ReadI16BE(p + 4), ReadI16BE(p + 6)};
}

void WriteRect(uint8_t* p, const Rect& r) {
  WriteI16BE(p, r.top);
  WriteI16BE(p + 2, r.left);
  WriteI16BE(p + 4, r.bottom);
  WriteI16BE(p + 6, r.right);
}

// Keeps a rectangle of the given size on the screen, below the menu bar.
void KeepOnScreen(Rect* r) {
  // Right and bottom overflow are corrected first, then left and top win, so an oversized window
  // stays at the left edge and below the menu bar. Example: on a screen 0,0,480,640 (top, left,
  // bottom, right), the rect 10,600,110,700 gets dx -60 and dy 12 and becomes 22,540,122,640. The
  // size never changes.
  const Rect& screen = gWindowLayout.screen;
  int16_t dx = 0;
  int16_t dy = 0;
  if (r->right > screen.right) dx = int16_t(screen.right - r->right);
  if (r->left + dx < screen.left) dx = int16_t(screen.left - r->left);
  if (r->bottom > screen.bottom) dy = int16_t(screen.bottom - r->bottom);
  if (r->top + dy < screen.top + kMenuBarHeight) dy = int16_t(screen.top + kMenuBarHeight - r->top);
  r->left = int16_t(r->left + dx);
  r->right = int16_t(r->right + dx);
  r->top = int16_t(r->top + dy);
  r->bottom = int16_t(r->bottom + dy);
}

bool IsLayoutKind(int16_t kind) { return kind >= 1 && kind <= kLayoutWindowKinds; }

// Writes the view values big-endian into the current song at kSongColumns; without a current song
// nothing happens.
void CopyViewValuesIntoCurrentSong() {
  if (!gCurrentSong) return;
  for (int32_t i = 0; i < kViewValueCount; ++i)
    WriteU16BE(gCurrentSong + kSongColumns + 2 * i, gWindowLayout.viewValues[i]);
}

// The bits of the open windows, with the info panel's bit kept while the program wants it.
uint32_t CollectOpenBits() {
  // The info panel's bit is set whenever both app-state bits are on, even when the panel is
  // closed.
  uint32_t bits = 0;
  for (int16_t kind = 1; kind <= kLayoutWindowKinds; ++kind)
    if (IsWindowKindOpen(kind)) bits |= 1u << (kind - 1);
  if ((gAppState[0] & kAppWord0InfoPanelWanted) && (gAppState[0] & kAppWord0FloatingWindows))
    bits |= 1u << (kInfoPanelKind - 1);
  return bits;
}

// Places or closes the first count kinds from rectangles at rects (8 bytes a kind).
void PlaceKinds(const uint8_t* rects, int32_t count, uint32_t bits, bool display) {
  // With display set, the info panel and instrument window also stay closed when the display
  // options hide them. Open kinds are placed before their bit is set; closed kinds keep their
  // rectangle and only lose the bit.
  for (int16_t kind = 1; kind <= count; ++kind) {
    bool open = ((bits >> (kind - 1)) & 1) && !(display && IsWindowKindHiddenByDisplay(kind));
    if (open) PlaceWindowFromRect(kind, ReadRect(rects + 8 * (kind - 1)));
    SetWindowKindOpen(kind, open);
  }
}

}  // namespace

bool IsWindowKindOpen(int16_t kind) {
  return IsLayoutKind(kind) && ((gWindowLayout.openBits >> (kind - 1)) & 1);
}

bool IsWindowKindHiddenByDisplay(int16_t kind) {
  // Bit 0x200 of the display options hides the info panel, and 0x400 hides the instrument window.
  if (kind == kInfoPanelKind) return gWindowLayout.displayOptions & 0x200;
  if (kind == kInstrumentWindowKind) return gWindowLayout.displayOptions & 0x400;
  return false;
}

void SetWindowKindOpen(int16_t kind, bool open) {
  if (!IsLayoutKind(kind)) return;
  uint32_t bit = 1u << (kind - 1);
  gWindowLayout.openBits = open ? (gWindowLayout.openBits | bit) : (gWindowLayout.openBits & ~bit);
}

// Unlisted kinds get 63 by 63; kind 21, for example, needs 230 high and 380 wide.
void GetWindowMinimumSize(int16_t kind, int16_t* minHeight, int16_t* minWidth) {
  struct Limit {
    int16_t kind, height, width;
  };
  static const Limit kLimits[] = {{2, 80, 170}, {5, 77, 79},  {7, 77, 95},   {8, 77, 95},
                                  {9, 77, 95},  {11, 77, 95}, {13, 100, 100}, {21, 230, 380},
                                  {22, 170, 188}};
  *minHeight = 63;
  *minWidth = 63;
  for (const Limit& limit : kLimits) {
    if (limit.kind != kind) continue;
    *minHeight = limit.height;
    *minWidth = limit.width;
  }
}

Rect ComputeWindowPlacement(int16_t kind, const Rect& stored, const Rect& current) {
  int32_t height = Height(stored);
  int32_t width = Width(stored);
  // The main and transport windows keep their current height. The main window also keeps its
  // current width, and the transport window does so only when preferenceBit2 is set.
  if (kind == kMainWindowKind || kind == kTransportWindowKind) {
    height = Height(current);
    if (kind != kTransportWindowKind || gWindowLayout.preferenceBit2) width = Width(current);
  }
  // The info panel's height is fixed, whatever the stored rectangle says.
  if (kind == kInfoPanelKind) height = gWindowLayout.infoPanelFixedHeight + 63;
  int16_t minHeight = 0;
  int16_t minWidth = 0;
  GetWindowMinimumSize(kind, &minHeight, &minWidth);
  // Sizes and origin are capped at half the 16-bit range, so the sums below stay in range: 16383 +
  // 16383 is 32766.
  height = std::clamp<int32_t>(height, minHeight, INT16_MAX / 2);
  width = std::clamp<int32_t>(width, minWidth, INT16_MAX / 2);
  Rect r;
  r.top = stored.top;
  r.left = stored.left;
  // The main editor's left edge is kept at least one unit right of the screen's left edge.
  if (kind == kMainEditorKind && r.left < gWindowLayout.screen.left + 1)
    r.left = int16_t(gWindowLayout.screen.left + 1);
  r.top = int16_t(std::clamp<int32_t>(r.top, INT16_MIN / 2, INT16_MAX / 2));
  r.left = int16_t(std::clamp<int32_t>(r.left, INT16_MIN / 2, INT16_MAX / 2));
  r.bottom = int16_t(r.top + height);
  r.right = int16_t(r.left + width);
  KeepOnScreen(&r);
  return r;
}

WindowPlacement PlaceWindowFromRect(int16_t kind, const Rect& stored) {
  if (!IsLayoutKind(kind)) return kPlaceUnchanged;
  Rect& current = gWindowLayout.frame[kind];
  // No change is reported when the kind is out of range, when the stored rectangle already
  // matches, or when the computed placement matches.
  if (stored == current) return kPlaceUnchanged;
  Rect placed = ComputeWindowPlacement(kind, stored, current);
  if (placed == current) return kPlaceUnchanged;
  bool grows = Height(placed) > Height(current) || Width(placed) > Width(current);
  current = placed;
  ++gRedrawRequests[kind];  // the grow icon and the scroll bars are drawn anew
  // A placement larger in either dimension reports kPlaceSizedThenMoved; any other change reports
  // kPlaceMovedThenSized.
  return grows ? kPlaceSizedThenMoved : kPlaceMovedThenSized;
}

// --- 'BMID' 193 --------------------------------------------------------------------------

Handle BuildWindowLayoutResource() {
  // Starts zeroed, so bytes that no field covers are stored as 0; the caller owns the returned
  // handle.
  Handle h = NewHandleClear(kWindowLayoutResSize);
  if (!h) return h;
  uint8_t* p = reinterpret_cast<uint8_t*>(*h);
  WriteU16BE(p + kResVersion, kWindowLayoutResVersion);
  WriteI16BE(p + kResScroll, gWindowLayout.instrumentScroll);
  for (int16_t kind = 1; kind <= kLayoutWindowKinds; ++kind)
    WriteRect(p + kResRects + 8 * (kind - 1), gWindowLayout.frame[kind]);
  for (int32_t i = 0; i < kViewValueCount; ++i)
    WriteU16BE(p + kResViewValues + 2 * i, gWindowLayout.viewValues[i]);
  std::memcpy(p + kResInstrumentSettings, gWindowLayout.instrumentSettings, kInstrumentWindowSavedSize);
  WriteU16BE(p + kResCount, kLayoutWindowKinds);
  WriteU32BE(p + kResOpenBits, CollectOpenBits());
  return h;
}

OSErr SaveWindowLayout() {
  Handle h = BuildWindowLayoutResource();
  if (!h) return memFullErr;
  // A Pascal string whose length byte, 7, counts the letters of Windows.
  static const unsigned char kName[] = "\007Windows";
  OSErr err = WriteBMIDResource(&h, kWindowLayoutResId, kName, true);
  DisposeHandle(h);
  return err;
}

OSErr ApplyWindowLayoutResource(Handle image) {
  if (!image || GetHandleSize(image) < kWindowLayoutResSize) return paramErr;
  // Locked so that p stays valid while the rest of the function reads through it.
  HLock(image);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(*image);
  // A resource may list fewer kinds than the program has. Only those are placed, the rest keep
  // their state, and display options are not applied here.
  int32_t count = std::min<int32_t>(ReadU16BE(p + kResCount), kLayoutWindowKinds);
  PlaceKinds(p + kResRects, count, ReadU32BE(p + kResOpenBits), false);
  gWindowLayout.instrumentScroll = ReadI16BE(p + kResScroll);
  std::memcpy(gWindowLayout.instrumentSettings, p + kResInstrumentSettings, kInstrumentWindowSettingsSize);
  for (int32_t i = 0; i < kViewValueCount; ++i)
    gWindowLayout.viewValues[i] = ReadU16BE(p + kResViewValues + 2 * i);
  HUnlock(image);
  CopyViewValuesIntoCurrentSong();
  return noErr;
}

// Both arguments are ignored; the detached copy is applied and then disposed.
void RestoreWindowLayout(int32_t /*flags*/, int32_t /*arg*/) {
  if (UsePrefsResFile() != noErr || gPrefsResFile == -1) return;
  Handle image = GetDetachedBMIDResource(kWindowLayoutResId);
  if (image) {
    ApplyWindowLayoutResource(image);
    DisposeHandle(image);
  }
  UseAppResFile();
}

// --- the layout block --------------------------------------------------------------------

Rect GetLayoutRect(const uint8_t* block, int16_t kind) {
  // The block starts with the rectangles at offset 0; an invalid kind gives an all-zero rectangle.
  return IsLayoutKind(kind) ? ReadRect(block + 8 * (kind - 1)) : Rect{};
}

void SetLayoutRect(uint8_t* block, int16_t kind, const Rect& r) {
  if (IsLayoutKind(kind)) WriteRect(block + 8 * (kind - 1), r);
}

Handle BuildLayoutBlock() {
  Handle h = NewHandleClear(kLayoutBlockSize);
  if (!h) return h;
  uint8_t* p = reinterpret_cast<uint8_t*>(*h);
  for (int16_t kind = 1; kind <= kLayoutWindowKinds; ++kind) SetLayoutRect(p, kind, gWindowLayout.frame[kind]);
  std::memcpy(p + kLayoutInstrumentSettings, gWindowLayout.instrumentSettings, kInstrumentWindowSavedSize);
  WriteU32BE(p + kLayoutOpenState, CollectOpenBits());
  WriteU32BE(p + kLayoutOpenState + 4, gWindowLayout.windowOrder);
  std::memcpy(p + kLayoutDisplayBlock, gWindowLayout.displayBlock, sizeof gWindowLayout.displayBlock);
  WriteU16BE(p + kLayoutViewValue, gWindowLayout.currentView);
  const SongListSettings& list = gWindowLayout.songList;
  uint8_t* s = p + kLayoutSongListSettings;
  s[0] = list.playMode, s[1] = list.pause, s[2] = list.flags, s[3] = list.timeMode;
  const TrackOverviewSettings& overview = gWindowLayout.trackOverview;
  uint8_t* o = p + kLayoutTrackOverviewSettings;
  // The snap mode is stored plus one and capped, so stored values run from 1 to
  // kOverviewSnapModeCount, and mode 0 is stored as 1. kLayoutOverviewKept marks that the strip
  // options were written.
  o[0] = uint8_t(std::min(overview.snapMode, uint8_t(kOverviewSnapModeCount - 1)) + 1);
  o[1] = uint8_t((overview.stripOptions & kOverviewStripOptionBits) | kLayoutOverviewKept);
  return h;
}

void TakeSongListSettingsFromLayout(Handle block) {
  if (!block || GetHandleSize(block) < kLayoutBlockSize) return;
  const uint8_t* s = reinterpret_cast<const uint8_t*>(*block) + kLayoutSongListSettings;
  SongListSettings& list = gWindowLayout.songList;
  // Out-of-range values fall back: a play mode above chain loop becomes single, and a time mode
  // out of range becomes no time. The pause is capped, and only the show-total flag is kept.
  list.playMode = s[0] <= kSongListChainLoop ? s[0] : kSongListSingle;
  list.pause = std::min(s[1], kSongListMaxPause);
  list.flags = s[2] & kSongListShowTotal;
  list.timeMode = s[3] < kSongListTimeModes ? s[3] : kSongListNoTime;
}

void TakeTrackOverviewSettingsFromLayout(Handle block) {
  if (!block || GetHandleSize(block) < kLayoutBlockSize) return;
  const uint8_t* o = reinterpret_cast<const uint8_t*>(*block) + kLayoutTrackOverviewSettings;
  TrackOverviewSettings& overview = gWindowLayout.trackOverview;
  // A snap mode of 0 or above the count, or strip options without the kept marker, leave the
  // current values as they were.
  if (o[0] >= 1 && o[0] <= kOverviewSnapModeCount) overview.snapMode = uint8_t(o[0] - 1);
  if (o[1] & kLayoutOverviewKept) overview.stripOptions = o[1] & kOverviewStripOptionBits;
}

void ApplyLayoutBlock(Handle block) {
  if (!block || GetHandleSize(block) < kLayoutBlockSize) return;
  HLock(block);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(*block);
  // Unlike the resource, every kind is placed here, and the display options can keep two of them
  // closed.
  PlaceKinds(p, kLayoutWindowKinds, ReadU32BE(p + kLayoutOpenState), true);
  if (std::memcmp(gWindowLayout.instrumentSettings, p + kLayoutInstrumentSettings, kInstrumentWindowSavedSize) != 0)
    std::memcpy(gWindowLayout.instrumentSettings, p + kLayoutInstrumentSettings, kInstrumentWindowSavedSize);
  gWindowLayout.windowOrder = ReadU32BE(p + kLayoutOpenState + 4);
  std::memcpy(gWindowLayout.displayBlock, p + kLayoutDisplayBlock, sizeof gWindowLayout.displayBlock);
  gWindowLayout.currentView = ReadU16BE(p + kLayoutViewValue);
  HUnlock(block);
}

OSErr WriteLayoutSection(Handle block, Handle paneTable) {
  if (!block || GetHandleSize(block) < kLayoutBlockSize) return paramErr;
  uint8_t* p = reinterpret_cast<uint8_t*>(*block);
  // The pane table's handle id is read back as the presence word that decides whether a pane table
  // is read; 0 means none.
  WriteU32BE(p + kLayoutPaneTable, paneTable ? paneTable.id : 0);
  WriteU32BE(p + kLayoutPaneTableAlternate, 0);
  OSErr err = WriteHandleWithSize(block);
  WriteU32BE(reinterpret_cast<uint8_t*>(*block) + kLayoutPaneTable, 0);  // no handle id stays behind
  // The pane table is written after the block, and only when one exists, to agree with the
  // presence word.
  if (err == noErr && paneTable) err = WriteHandleWithSize(paneTable);
  return err;
}

namespace {

// Brings a block read from a file to the 608-byte form; returns its pane presence word.
OSErr NormaliseLayoutBlock(Handle* block, uint32_t* presence) {
  Size size = GetHandleSize(*block);
  *presence = 0;
  // The current size takes its presence word from the pane-table field, falling back to the
  // alternate field.
  if (size == kLayoutBlockSize) {
    uint8_t* p = reinterpret_cast<uint8_t*>(**block);
    *presence = ReadU32BE(p + kLayoutPaneTable);
    if (*presence == 0) *presence = ReadU32BE(p + kLayoutPaneTableAlternate);
  } else if (size == kLayoutBlock600) {
    *presence = ReadU32BE(**block + kLayoutPanePresence600);
    // The 600-byte form keeps its presence word at its own offset, which is read before the block
    // grows. The added bytes are zeroed and the old field cleared.
    SetHandleSize(*block, kLayoutBlockSize);
    if (MemError() != noErr) return MemError();
    uint8_t* p = reinterpret_cast<uint8_t*>(**block);
    std::memset(p + kLayoutBlock600, 0, kLayoutBlockSize - kLayoutBlock600);
    WriteU32BE(p + kLayoutPanePresence600, 0);
  } else if (size == kLayoutBlockOldest) {
    // The oldest form is rebuilt. Its first 128 bytes stay in place, the 16 bytes at 128 become
    // the instrument settings and the 16 at 144 the display block. Its presence stays 0, so no
    // pane table is read.
    Handle rebuilt = NewHandleClear(kLayoutBlockSize);
    if (!rebuilt) return MemError() ? MemError() : OSErr(memFullErr);
    const uint8_t* old = reinterpret_cast<const uint8_t*>(**block);
    uint8_t* p = reinterpret_cast<uint8_t*>(*rebuilt);
    std::memcpy(p, old, 128);
    std::memcpy(p + kLayoutInstrumentSettings, old + 128, 16);
    std::memcpy(p + kLayoutDisplayBlock, old + 144, 16);
    DisposeHandle(*block);
    *block = rebuilt;
  } else {
    return kBadLayoutErr;
  }
  // Whatever the form, both pane-table fields are cleared, so no value read from a file stays in
  // the block.
  uint8_t* p = reinterpret_cast<uint8_t*>(**block);
  WriteU32BE(p + kLayoutPaneTable, 0);
  WriteU32BE(p + kLayoutPaneTableAlternate, 0);
  return noErr;
}

}  // namespace

// The outputs are cleared first, so any failure leaves the caller two null handles after
// FailDocumentInput is called; on success the caller owns both.
OSErr ReadLayoutSection(Handle* block, Handle* paneTable) {
  *block = Handle();
  *paneTable = Handle();
  Handle b;
  OSErr err = ReadBoundedBlock(&b, kLayoutBlockSize);
  uint32_t presence = 0;
  if (err == noErr) err = NormaliseLayoutBlock(&b, &presence);
  Handle panes;
  if (err == noErr) err = ReadBoundedPresentBlock(presence, &panes, kPaneTableSize);
  // A pane table of any size other than kPaneTableSize is rejected as a bad layout.
  if (err == noErr && panes && GetHandleSize(panes) != kPaneTableSize) err = kBadLayoutErr;
  if (err != noErr) FailDocumentInput(err);
  if (err != noErr) {
    DisposeBlock(&b);
    DisposeBlock(&panes);
    return err;
  }
  *block = b;
  *paneTable = panes;
  return noErr;
}
