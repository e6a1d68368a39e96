// The instrument pop-up of a track's name cell: the track's own output device, the
// instruments of the table and a new instrument.
#include <algorithm>

#include "editors/tracklist/track_menus.h"
#include "platform/quickdraw/ports.h"
#include "platform/resources/resource_manager.h"
#include "toolkit/dialogs/drawn_popups.h"
#include "toolkit/windows/menu_building.h"
#include "song_dialogs/new_instrument_dialog.h"
#include "song_dialogs/track_output_dialog.h"
#include "song/documents/playback_reset.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/output_kinds.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/sequence_references/track_output_assignment.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"

namespace {

// Resource ID of the string list that GetIndString reads for the device label, the separator text
// and the new-instrument text.
constexpr int16_t kGeneralTexts = 129;
constexpr int16_t kSeparatorText = 26, kDeviceText = 27, kNewInstrumentText = 101;
constexpr int32_t kSeparatorBefore = 16;     // the seventeenth instrument
constexpr int32_t kEndSeparatorBelow = 18;   // instruments
// Up to 99 instruments the pop-up keeps kDefaultPopUpRows per column. Above that,
// InstrumentPopUpRows derives the row count from the screen height.
constexpr int32_t kManyInstruments = 99;
// Screen height 600 gives (600 - 120) / 10 = 48 rows. Height 800 gives 68, clamped to 50. Height
// 200 gives 8, raised to 17.
constexpr int32_t kFewestRows = 17, kMostRows = 50;

// The device and port last chosen, the new instrument's start.
uint8_t gLastChosenDevice = 0, gLastChosenPort = 0;

// Below 18 instruments a disabled separator row sits between the last instrument and the
// new-instrument item. With 5 instruments that row is item 6.
bool HasEndSeparator(int32_t n) { return n < kEndSeparatorBelow; }

// Both strings are Pascal strings with the length in byte 0. Only what fits in 255 bytes is
// copied. If out holds 250 bytes and text holds 10, just 5 are appended.
void AppendText(StringPtr out, ConstStr255Param text) {
  int32_t n = std::min<int32_t>(text[0], 255 - out[0]);
  for (int32_t k = 1; k <= n; ++k) out[out[0] + k] = text[k];
  out[0] = uint8_t(out[0] + n);
}

// The text starts empty. A missing record or a missing device name therefore leaves only the
// label, or nothing. The device item reads gCurrentTrack, so callers must have a current track.
void ItemText(int32_t item, Str255 text) {
  InstrumentPopUpItem it = GetInstrumentPopUpItem(item);
  text[0] = 0;
  switch (it.kind) {
    case InstrumentPopUpItem::kOutputDevice: {
      GetIndString(text, kGeneralTexts, kDeviceText);
      if (StringPtr device = GetOutputKindName(gCurrentTrack[kTrackType], gCurrentTrack[kTrackMidiOutput]))
        AppendText(text, device);
      return;
    }
    case InstrumentPopUpItem::kInstrument: {
      const uint8_t* record = GetInstrumentRecord(it.instrument);
      // kInstName is the offset of the instrument's Pascal-string name inside its record.
      if (record) AppendText(text, record + kInstName);
      return;
    }
    case InstrumentPopUpItem::kSeparator: GetIndString(text, kGeneralTexts, kSeparatorText); return;
    case InstrumentPopUpItem::kNewInstrument: GetIndString(text, kGeneralTexts, kNewInstrumentText); return;
  }
}

// The track plays instrument `index` through its first part's output.
void AssignInstrument(int32_t index) {
  // An index with no record changes nothing.
  const uint8_t* r = GetInstrumentRecord(index);
  if (!r) return;
  // The track's output takes the instrument's port, channel and device kind from its record.
  SetTrackOutput(r[kInstPorts], r[kInstChannels], r[kInstDeviceKinds]);
  SetTrackEntryValue(uint8_t(index));
  TrackEntryView(gCurrentTrack).SetChannelCount(1);
  // The device and port are remembered so the next new-instrument dialog starts from them.
  gLastChosenDevice = r[kInstDeviceKinds];
  gLastChosenPort = r[kInstPorts];
}

// The track plays its own output again, through no instrument of the table.
void UseOwnOutput() {
  TrackEntryView view(gCurrentTrack);
  // Clearing kTrackFlagPlaysInstrument is what IsItemPlayedNow and RunTrackOwnOutputDialog test
  // for "own output". A channel count of 0 pairs with the 1 that AssignInstrument sets.
  view.SetFlags(uint8_t(view.Flags() & ~kTrackFlagPlaysInstrument));
  view.SetChannelCount(0);
}

void NewInstrument() {
  // The count before the dialog shows whether the dialog really added an instrument.
  int32_t before = gInstrumentCount;
  // A zero last device means nothing has been chosen yet. In that case both device and port come
  // from gDefaultInstrumentDevice.
  uint8_t device = gLastChosenDevice ? gLastChosenDevice : gDefaultInstrumentDevice[0];
  uint8_t port = gLastChosenDevice ? gLastChosenPort : gDefaultInstrumentDevice[1];
  int32_t first = RunNewInstrumentDialog(device, port);
  // The dialog returns the 1-based number of the first new instrument. The track is switched only
  // when that number is positive and the table grew, so a cancelled dialog leaves it as it was.
  if (first > 0 && gInstrumentCount > before) AssignInstrument(first - 1);
}

// Edit callback for RunUndoableEditForCurrentTrack; context points at the item number. A separator
// returns 0 with nothing touched. Every other kind marks the song modified and returns 1.
int32_t ChooseStep(void* context) {
  SetCurrentUndoKind(kUndoKindEdit);
  InstrumentPopUpItem it = GetInstrumentPopUpItem(*static_cast<int32_t*>(context));
  switch (it.kind) {
    case InstrumentPopUpItem::kOutputDevice: UseOwnOutput(); break;
    case InstrumentPopUpItem::kInstrument: AssignInstrument(it.instrument); break;
    case InstrumentPopUpItem::kNewInstrument: NewInstrument(); break;
    case InstrumentPopUpItem::kSeparator: return 0;
  }
  SetSongModified();
  return 1;
}

// The item of the track's instrument (the output device item when it plays none).
int32_t CurrentItem() {
  // With no current track, or a track playing no instrument, the index is negative. The scan is
  // then skipped and item 0, the device row, is returned.
  int32_t index = gCurrentTrack ? GetTrackInstrumentOrNone() : -1;
  for (int32_t item = 1; index >= 0 && item < CountInstrumentPopUpItems(); ++item) {
    InstrumentPopUpItem it = GetInstrumentPopUpItem(item);
    if (it.kind == InstrumentPopUpItem::kInstrument && it.instrument == index) return item;
  }
  return 0;
}

// True when item is what the track plays already: the device row of a track on its own output,
// or the row of the track's instrument. Choosing it again changes nothing.
bool IsItemPlayedNow(int32_t item) {
  InstrumentPopUpItem it = GetInstrumentPopUpItem(item);
  // The track flag, not the instrument index, decides whether the device row counts as current.
  bool ownOutput = !(gCurrentTrack[kTrackFlags] & kTrackFlagPlaysInstrument);
  if (it.kind == InstrumentPopUpItem::kOutputDevice) return ownOutput;
  return it.kind == InstrumentPopUpItem::kInstrument && !ownOutput && it.instrument == GetTrackInstrumentOrNone();
}

void SelectTrackOfCell(int16_t track) {
  // The track is only reselected when the number is in range and differs from the current track's.
  // A click on the current track's row therefore keeps its state.
  if (track >= 0 && track < kMaxTrackNumbers && (!gCurrentTrack || gCurrentTrack[kTrackNumber] != track))
    SelectTrackNumber(track);
}

}  // namespace

int32_t CountInstrumentPopUpItems() {
  int32_t n = gInstrumentCount;
  // The 2 covers the device item and the new-instrument item. One more is added for the middle
  // separator above 16 instruments, and one for the end separator below 18. With no instruments
  // the items are device, separator and new.
  return 2 + n + (n > kSeparatorBefore ? 1 : 0) + (HasEndSeparator(n) ? 1 : 0);
}

InstrumentPopUpItem GetInstrumentPopUpItem(int32_t item) {
  int32_t n = gInstrumentCount;
  // Any item at or below 0 maps to the device row, and any item from the last one up maps to the
  // new-instrument row. Out-of-range numbers still get a kind.
  if (item <= 0) return {InstrumentPopUpItem::kOutputDevice, -1};
  if (item >= CountInstrumentPopUpItems() - 1) return {InstrumentPopUpItem::kNewInstrument, -1};
  int32_t k = item - 1;  // instruments, with the separator before the seventeenth
  // Past the middle separator, k is moved back by one so it counts instruments again. Item 18
  // gives k = 17, then 16, which is instrument 16.
  if (n > kSeparatorBefore && k >= kSeparatorBefore) {
    if (k == kSeparatorBefore) return {InstrumentPopUpItem::kSeparator, -1};
    --k;
  }
  // Only reachable when no middle separator exists, so this is the end separator below 18
  // instruments.
  if (k >= n) return {InstrumentPopUpItem::kSeparator, -1};
  return {InstrumentPopUpItem::kInstrument, k};
}

uint32_t InstrumentPopUpRows(int32_t instruments, int32_t screenHeight) {
  if (instruments <= kManyInstruments) return kDefaultPopUpRows;
  return uint32_t(std::clamp((screenHeight - 120) / 10, kFewestRows, kMostRows));
}

void AppendInstrumentPopUpItems(MenuRef menu) {
  if (!menu || !gCurrentTrack) return;
  // Items are appended in pop-up order, so menu item i + 1 is pop-up item i. Separators are
  // disabled so they cannot be chosen.
  for (int32_t item = 0, count = CountInstrumentPopUpItems(); item < count; ++item) {
    Str255 text;
    ItemText(item, text);
    MenuItemIndex at = MenuItemIndex(AppendMenuItemLiteral(menu, text));
    if (GetInstrumentPopUpItem(item).kind == InstrumentPopUpItem::kSeparator) DisableMenuItem(menu, at);
  }
  // Menu items are 1-based, hence the +1. Item 0, the device row, becomes menu item 1.
  CheckMenuItem(menu, MenuItemIndex(CurrentItem() + 1), true);
}

void ChooseTrackInstrument(int32_t item) {
  // Separators and the item already played are rejected before the undoable edit runs. Neither
  // records an undo step nor triggers the refresh below.
  if (!gCurrentTrack || item < 0 || item >= CountInstrumentPopUpItems()) return;
  if (GetInstrumentPopUpItem(item).kind == InstrumentPopUpItem::kSeparator || IsItemPlayedNow(item)) return;
  if (!RunUndoableEditForCurrentTrack(ChooseStep, &item)) return;
  // The driver, playback state, instrument state and windows are only refreshed after an edit that
  // returned non-zero.
  RefreshCurrentTrackDriver();
  ResetPlaybackState(0);
  RebuildInstrumentState();
  RedrawAll(1);
  InvalidateInstrumentWindow();
}

void RunTrackInstrumentPopUp(int16_t track, const Rect* cell) {
  // The clicked row's track must become current first, because every later step reads
  // gCurrentTrack.
  SelectTrackOfCell(track);
  if (!gCurrentTrack || !cell) return;
  // The pop-up opens one pixel inside the cell's top-left corner, converted to global coordinates.
  // The window's port must be current for LocalToGlobal.
  Point at{int16_t(cell->top + 1), int16_t(cell->left + 1)};
  LocalToGlobal(&at);
  BitMap screen{};
  GetQDGlobalsScreenBits(&screen);
  BeginPopUpMenu();
  // The row count comes from the full screen's height, taken from QuickDraw's screen bits.
  gPopUp.rowsPerColumn = InstrumentPopUpRows(gInstrumentCount, screen.bounds.bottom - screen.bounds.top);
  for (int32_t item = 0, count = CountInstrumentPopUpItems(); item < count; ++item) {
    Str255 text;
    ItemText(item, text);
    AddPopUpItem(text);
    if (GetInstrumentPopUpItem(item).kind == InstrumentPopUpItem::kSeparator) DisablePopUpItem(item);
  }
  int32_t current = CurrentItem();
  MarkPopUpItem(current);
  // A zero result or a negative gPopUpChoice means nothing was chosen. The choice is then handled
  // exactly like a menu choice by ChooseTrackInstrument.
  if (PopUpMenuAtPoint(at.v, at.h, current) == 0 || gPopUpChoice < 0) return;
  ChooseTrackInstrument(gPopUpChoice);
}

void RunTrackOwnOutputDialog(const Rect* cell) {
  // The dialog is only offered for a track on its own output. A track playing an instrument
  // returns at once.
  if (!gCurrentTrack || !cell || (gCurrentTrack[kTrackFlags] & kTrackFlagPlaysInstrument)) return;
  Point at{int16_t(cell->top + 1), int16_t(cell->left + 1)};
  LocalToGlobal(&at);
  // A cancelled dialog leaves playback and windows untouched.
  if (!RunTrackOutputDialog(at)) return;
  ResetPlaybackState(0);
  RebuildInstrumentState();
  RedrawAll(1);
}
