/*
 * Builds the destination item records together with their menu items and later acts on the chosen
 * one. AppendDestinationItem grows the handle and appends a label only when the handle has grown,
 * so menu item k always matches record k - 1. GoToDestinationItem reads the kind, index and extra
 * back and routes them to the mixer, track list, instrument window, click settings or jukebox
 * through the gDestinationRoutes entries. It also marks windows for the idle pass's redraw through
 * bits of gPendingWindowRefresh.
 */
#include "mixer/destinations/destination_items.h"

#include <cstring>

#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/resources/resource_manager.h"
#include "platform/text/pascal_strings.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/menu_building.h"
#include "toolkit/windows/redraw_requests.h"
#include "song/instruments/instrument_table.h"
#include "song/model/track_selection.h"
#include "song/model/utility_track_access.h"

DestinationRoutes gDestinationRoutes;

namespace {

// The label text is STR# item kind + 20, e.g. kind 3 uses item 23.
constexpr int32_t kKindTextBase = 20;
constexpr int16_t kInstrumentText = 24;

void AppendNumber(StringPtr out, int32_t n) {
  Str255 digits;
  NumToString(n, digits);
  AppendPString(out, digits);
}

// Marks the window for the idle pass's redraw and brings it to the front.
void ShowTargetWindow(int16_t kind) {
  // One bit per window kind; the idle pass redraws the marked windows.
  gPendingWindowRefresh |= 1u << kind;
  BringWindowToFront(kind);
}

void ShowMixer(int32_t kind, int32_t item, int32_t slot) {
  if (auto show = gDestinationRoutes.setMixerSelection) show(kind, item, slot);
  ShowTargetWindow(kMixerKind);
}

void GoToTrack(int32_t number, int32_t slot) {
  SelectTrackNumber(number);
  SelectCurrentTrackOnly(false);
  // Mixer kind 1 takes the track number.
  if (auto show = gDestinationRoutes.setMixerSelection) show(1, number, slot);
  if (auto refresh = gDestinationRoutes.refreshTrackList) refresh();
  ShowTargetWindow(kTrackWindowKind);
}

void GoToInstrument(int32_t index) {
  if (auto show = gDestinationRoutes.showInstrumentStrip) show(index);
  ShowTargetWindow(kInstrumentWindowKindId);
}

}  // namespace

int32_t CountDestinationItems(Handle items) {
  if (!items) return 0;
  // Integer division drops any trailing partial record.
  return GetHandleSize(items) / kDestinationItemSize;
}

uint8_t* GetDestinationItem(Handle items, int32_t item) {
  if (item < 1 || item > CountDestinationItems(items)) return nullptr;
  // Item 1 is at offset 0 and item 3 at 152.
  return reinterpret_cast<uint8_t*>(*items) + (item - 1) * kDestinationItemSize;
}

int32_t GetDestinationKind(const uint8_t* record) { return ReadI32BE(record + kDestItemKind); }
int32_t GetDestinationIndex(const uint8_t* record) { return ReadI32BE(record + kDestItemIndex); }
int32_t GetDestinationExtra(const uint8_t* record) { return ReadI32BE(record + kDestItemExtra); }

void BuildDestinationLabel(StringPtr out, int32_t kind, int32_t index, ConstStr255Param name) {
  Str255 second = {0};
  // With gAuxBusCount 4, index 6 becomes kind 7 with index 2 and is labelled 3.
  if (kind == kDestAuxBus && index >= gAuxBusCount) {
    kind = kDestAuxBusRebased;
    index -= gAuxBusCount;
  } else if (kind == kDestTrack) {
    // E.g. 257 becomes 1, labelled 2.
    index &= 0xFF;
  } else if (kind == kDestInstrumentInsert) {
    // An instrument insert shares the track-insert kind text, followed by ":" and text 24.
    GetIndString(second, kDestinationTextList, kInstrumentText);
    kind = kDestTrackInsert;
  }
  GetIndString(out, kDestinationTextList, int16_t(kind + kKindTextBase));
  if (second[0] != 0) {
    AppendPChar(out, ':');
    AppendPString(out, second);
  }
  // The label shows the index counted from 1: kind 3, index 0, name EQ gives text 23, then 1, ":"
  // and EQ.
  AppendNumber(out, index + 1);
  AppendPChar(out, ':');
  if (name) AppendPString(out, name);
}

Handle AppendDestinationItem(Handle items, MenuRef menu, int32_t kind, int32_t index,
                             ConstStr255Param name, int32_t extra) {
  if (!items) {
    items = NewHandle(0);
    if (!items) return items;
  }
  Size old = GetHandleSize(items);
  SetHandleSize(items, old + kDestinationItemSize);
  // Both the error and the actual size are checked; on failure no record and no menu item are
  // added, so menu and records stay aligned.
  if (MemError() != noErr || GetHandleSize(items) != old + kDestinationItemSize) return items;
  // The address is taken after the resize because the block may have moved.
  uint8_t* record = reinterpret_cast<uint8_t*>(*items) + old;
  // Zeroing pads the name and leaves no stale bytes in the record.
  std::memset(record, 0, kDestinationItemSize);
  if (name) CopyPString(name, record + kDestItemName, kDestItemNameMax);
  WriteI32BE(record + kDestItemIndex, index);
  WriteI32BE(record + kDestItemKind, kind);
  WriteI32BE(record + kDestItemExtra, extra);
  if (menu) {
    Str255 label;
    BuildDestinationLabel(label, kind, index, name);
    AppendMenuItemLiteral(menu, label);
  }
  return items;
}

void GoToDestinationItem(Handle items, int32_t item) {
  const uint8_t* record = GetDestinationItem(items, item);
  if (!record) return;
  int32_t kind = GetDestinationKind(record);
  int32_t index = GetDestinationIndex(record);
  int32_t extra = GetDestinationExtra(record);
  AppWindow* front = GetFrontAppWindow();
  // The front window is noted first because the go-to action brings another window to the front.
  bool fromStrips = front && front->kind == kInstrumentWindowKindId;
  switch (kind) {
    case kDestTrack: GoToTrack(index & 0xFF, extra); break;
    case kDestAuxBus: ShowMixer(2, index + 1, extra); break;
    // Adds the rebased count back: a stored 2 with 4 busses gives mixer item 7, the same as kind 2
    // with index 6.
    case kDestAuxBusRebased: ShowMixer(2, index + gAuxBusCount + 1, extra); break;
    case kDestTrackInsert: ShowMixer(1, index & 0xFF, extra); break;
    case kDestInstrumentInsert: ShowMixer(4, index, extra); break;
    // Returns before the strip-selection step, so the instrument window keeps the selection it has
    // just been given.
    case kDestInstrument: GoToInstrument(index); return;
    case kDestClickOutput:
      if (auto open = gDestinationRoutes.openClickSettingsWindow) open();
      break;
    case kDestJukebox:
      if (auto show = gDestinationRoutes.showJukeboxWindow) show();
      ShowTargetWindow(kJukeboxKind);
      break;
    // An unknown kind does nothing.
    default: return;
  }
  // When the go-to started in the instrument window, its strip selection is cleared and the window
  // is marked for redraw.
  if (fromStrips) {
    if (auto clear = gDestinationRoutes.clearStripSelection) clear();
    gPendingWindowRefresh |= 1u << kInstrumentWindowKindId;
  }
}
