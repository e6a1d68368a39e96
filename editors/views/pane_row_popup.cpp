#include "editors/views/pane_row_popup.h"

#include <algorithm>
#include <cstring>

#include "editors/lanes/lane_columns.h"
#include "editors/lanes/lane_controllers.h"
#include "editors/panes/drum_list_width.h"
#include "editors/panes/pane_headers.h"
#include "editors/views/view_modes.h"
#include "platform/memory/byte_order.h"
#include "platform/quickdraw/ports.h"
#include "platform/text/pascal_strings.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/insert_racks.h"
#include "toolkit/dialogs/drawn_popups.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/editor_panes.h"
#include "toolkit/windows/track_view_modes.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/rack_sharing.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/track_numbers.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"

namespace {

constexpr int32_t kMostPaneKind = 127;  // the pane's kind is a signed byte
constexpr int16_t kMostRowChoices = 64;

EditorPane& CurrentPane() { return gEditorPanes[std::clamp<int16_t>(gCurrentPaneIndex, 0, kMaxEditorPanes - 1)]; }

// The entry n places after the instruments (the aux busses, then the master), or null.
uint8_t* EntryAfterInstruments(int32_t n) {
  return n >= 0 && n <= gAuxBusCount ? GetInstrumentRecord(gInstrumentCount + n) : nullptr;
}

// The master's slot follows the aux busses'; its row has the plug-in lane only while its rack
// runs a plug-in.
void RefreshPaneSlots() {
  gPaneSlots.masterSlot = int16_t(gAuxBusCount);
  uint8_t* master = EntryAfterInstruments(gAuxBusCount);
  Handle rack = master ? InstrumentView(master).InsertRack() : Handle{};
  uint32_t head = IsInsertRack(rack) ? GetRackChainHead(rack) : 0;
  gPaneSlots.masterChainPresent = head != 0 && CountChainPlugins(head) > 0;
}

int32_t CurrentRowChoice() {
  int8_t kind = CurrentPane().kind;
  return kind <= 0 ? kTrackRowChoice : int32_t(kind) - 1;
}

void RowChoiceText(int32_t c, Str255 text) {
  text[0] = 0;
  if (c == kTempoRowChoice) return GetViewModeTitle(kTempoViewMode, text);
  if (c == kMasterVolumeRowChoice) return GetViewModeTitle(kMasterViewMode, text);
  if (c == kTrackRowChoice) {
    if (!gCurrentTrack) return;
    Str255 name;
    NumToString(TrackEntryView(gCurrentTrack).Number() + 1, text);
    AppendPChar(text, '.');
    AppendPChar(text, ' ');
    GetTrackNameText(gCurrentTrack, name);
    AppendPString(text, name);
    return;
  }
  int32_t n = c - kFirstEntryRowChoice;
  uint8_t* entry = EntryAfterInstruments(n);
  CopyPString(entry && InstrumentView(entry).Name()[0] ? InstrumentView(entry).Name() : GetInstrumentDefaultName(n), text, 255);
}

// A track row shows what its lanes showed for the track, an entry's row the lane chosen last
// for the entry.
void SelectRowLane(int32_t c) {
  if (c >= kFirstEntryRowChoice) {
    uint8_t* entry = EntryAfterInstruments(c - kFirstEntryRowChoice);
    return SelectLaneController(entry ? InstrumentView(entry).LaneChoice() : 0);
  }
  if (!gCurrentTrack) return;
  SelectLaneController(ReadU16BE(gCurrentTrack + kTrackLaneController));
  if (gCurrentViewMode == 2 || gCurrentViewMode == kControllerViewMode) PickUsedLaneController();
}

}  // namespace

int16_t GetPaneRowChoices(int32_t choices[], int16_t most) {
  int16_t count = 0;
  auto add = [&](int32_t c) {
    if (count < most) choices[count++] = c;
  };
  add(kTrackRowChoice);
  add(kTempoRowChoice);
  add(kMasterVolumeRowChoice);
  for (int32_t n = 0; n <= gAuxBusCount && kFirstEntryRowChoice + n + 1 <= kMostPaneKind; ++n)
    if (EntryAfterInstruments(n)) add(kFirstEntryRowChoice + n);
  return count;
}

void ApplyPaneRowChoice(int32_t c) {
  if (gEditorPaneCount <= 0 || c + 1 > kMostPaneKind) return;
  RefreshPaneSlots();
  EditorPane& pane = CurrentPane();
  const EditorPane before = pane;
  // Leaving the tempo lane, a pane keeps its own mode; from anywhere else, and from the modes
  // only rows have, it takes the one its track remembers.
  if ((gCurrentViewMode != kTempoViewMode || pane.viewMode > 11) && gCurrentTrack)
    pane.viewMode = gCurrentTrack[kTrackViewMode];
  pane.kind = int8_t(c + 1);
  SelectEditorPaneIndex(gCurrentPaneIndex);
  SelectCurrentPaneTrack();
  // The tempo and master volume lanes have their own modes; the other rows take the mode their
  // slot allows.
  if (c == kTempoRowChoice || c == kMasterVolumeRowChoice) {
    ResetLaneDragState();
    UpdateDrumListWidth();
  } else {
    SetEditorViewMode(gCurrentViewMode);
  }
  SelectRowLane(c);
  // The pane table is saved with the song: a pane that shows another row, mode or lane is a
  // change a save keeps.
  const EditorPane& after = CurrentPane();
  if (after.kind != before.kind || after.viewMode != before.viewMode || after.lane != before.lane) SetSongModified();
  InvalidateEditorWindow();
  InvalidateTrackWindow();
}

void RunPaneRowPopUp(const Rect& field) {
  if (gEditorPaneCount <= 0 || !gMainEditorRecord.window) return;
  int32_t choices[kMostRowChoices];
  int16_t count = GetPaneRowChoices(choices, kMostRowChoices);
  int32_t current = CurrentRowChoice();
  Point at{field.top, field.left};
  LocalToGlobal(&at);
  BeginPopUpMenu();
  int32_t mark = 0;
  for (int16_t k = 0; k < count; ++k) {
    Str255 text;
    RowChoiceText(choices[k], text);
    AddPopUpItem(text);
    if (choices[k] == current) {
      MarkPopUpItem(k);
      mark = k;
    }
  }
  if (PopUpMenuAtPoint(at.v, at.h, mark) == 0 || gPopUpChoice < 0 || gPopUpChoice >= count) return;
  if (!gCurrentSong || IsSongLocked()) return;
  ClaimTrackNumber();
  ApplyPaneRowChoice(choices[gPopUpChoice]);
}
