/*
 * Chooses and names what a lane shows: the MIDI controller of the controller lane, a focused
 * plug-in parameter of the parameter lane, or an aux bus of the controller automation lanes.
 * HandleLaneTitleClick sends a title click to a key drag (poly pressure), the parameter dialog
 * (Option in the parameter lane) or RunDataKindPopup, whose pop-up builders share GlobalCorner and
 * ShowPopUpBelow. ApplyLaneTitleChoice then stores the choice in gLaneController and the pane, and
 * where the lane asks for it, in the track, the plug-in's chain entry or the entry record.
 * Controller names come from gControllerNameList, taken lazily from the track's assignment or the
 * default list.
 */
#include "editors/lanes/lane_controllers.h"

#include <algorithm>
#include <cstring>

#include "editing/event_filters.h"
#include "editing/transforms/note_value_fields.h"
#include "editors/automation/automation_points.h"
#include "editors/automation/focused_plugin.h"
#include "editors/automation/rack_focus.h"
#include "editors/lanes/controller_name_list.h"
#include "editors/lanes/lane_columns.h"
#include "editors/lanes/lane_drawing.h"
#include "editors/lanes/lane_parameter_dialog.h"
#include "editors/lanes/modifier_keys.h"
#include "editors/lanes/lane_scale.h"
#include "editors/timeline/lane_values.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/ports.h"
#include "platform/resources/resource_manager.h"
#include "platform/system/sys_beep.h"
#include "platform/text/pascal_strings.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/insert_racks.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/host/plugin_parameters.h"
#include "sequencer/midi/assignment_sends.h"
#include "base/app_strings.h"
#include "toolkit/dialogs/drawn_popups.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/windows/editor_panes.h"
#include "song/events/seq_event.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_template.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"
#include "song/prefs/startup_settings.h"

// Null until ControllerNamesInUse or SelectLaneController takes a list, and again after
// ForgetControllerNameList drops it.
Handle gControllerNameList;

namespace {

constexpr int16_t kUnnamedControllerText = 43;  // item 44 of the general texts
constexpr int16_t kLaneTextsStrList = 155;
constexpr int16_t kUnnamedParameterText = 14;
constexpr int32_t kSpecialEntries = 4;  // -4..-1 in the parameter lane
constexpr uint32_t kPopUpRows = 25;
// More parameters than this make the pop-up fit itself to the screen.
constexpr int32_t kRowsBeforeFitting = 75;
constexpr int32_t kMaxParameterName = 64;
constexpr short kBeepTicks = 5;
// Below -4, so it never equals a special parameter entry.
constexpr int32_t kNothingChosen = -5;

// The shared name buffer: at most 31 characters.
Str31 gControllerName;

// Bit n is bit n % 8 of byte n / 8, low bit first, with no bounds check: n must fall inside the
// mask.
bool TestBit(const uint8_t* mask, int32_t n) { return (mask[n >> 3] >> (n & 7)) & 1; }
void SetBit(uint8_t* mask, int32_t n) { mask[n >> 3] |= uint8_t(1 << (n & 7)); }

// 0 without a focused plug-in, leaving only the four special entries.
int32_t FocusedParameterCount() {
  PluginInstance* plugin = GetFocusedPluginObject();
  return plugin ? int32_t(plugin->parameterCount) : 0;
}

// Bit entry + 4 for every parameter entry with points in the pane plug-in's list.
void GetAutomatedEntries(std::vector<uint8_t>* mask, int32_t entries) {
  // (entries + 7) / 8 bytes plus one spare, all clear. Only parameter points of the pane's plug-in
  // count, and an entry outside 0..entries-1 is dropped. Example: a point on parameter 3 sets bit
  // 7.
  mask->assign(size_t((entries + 7) / 8 + 1), 0);
  Handle list = GetReferencedPointList(GetFocusedAutomationListRef());
  int32_t count = list ? PointListEndIndex(list) : 0;
  for (int32_t i = 0; i < count; ++i) {
    AutomationView point{PointRecordAt(list, i)};
    if (point.Kind() != kAutomationParameter || point.PluginIndex() != GetPanePluginIndex()) continue;
    int32_t entry = point.Index() + kSpecialEntries;
    if (entry >= 0 && entry < entries) SetBit(mask->data(), entry);
  }
}

// The pop-up's corner on the screen, taken while the caller's port is current: building the
// pop-up makes the pop-up window's port current.
Point GlobalCorner(Point where) {
  LocalToGlobal(&where);
  return where;
}

// True only when the pop-up reports a choice and gPopUpChoice is not negative; a negative current
// is passed as row 0.
bool ShowPopUpBelow(Point at, int32_t current) {
  return PopUpMenuAtPoint(at.v, at.h, std::max<int32_t>(current, 0)) != 0 && gPopUpChoice >= 0;
}

// One row per aux bus, named from its instrument record (stored after the instruments) or by the
// default name when the record is absent; row number and bus index are the same.
int32_t RunBusPopUp(int32_t current, Point where) {
  Point at = GlobalCorner(where);
  BeginPopUpMenu();
  gPopUp.rowsPerColumn = kPopUpRows;
  for (int32_t bus = 0; bus < gAuxBusCount; ++bus) {
    uint8_t* entry = GetInstrumentRecord(gInstrumentCount + bus);  // the name the bus was given
    AddPopUpItem(entry ? InstrumentView(entry).Name() : GetInstrumentDefaultName(bus));
  }
  if (current >= 0 && current < gAuxBusCount) MarkPopUpItem(current);
  return ShowPopUpBelow(at, current) ? gPopUpChoice : kNothingChosen;
}

int32_t RunParameterPopUp(int32_t current, Point where) {
  // Rows are the four special entries, then every parameter, so row = index + 4 and the result
  // subtracts 4 again. Example: parameter 0 sits at row 4, special entry -4 at row 0.
  int32_t entries = kSpecialEntries + FocusedParameterCount();
  std::vector<uint8_t> automated;
  GetAutomatedEntries(&automated, entries);
  Point at = GlobalCorner(where);
  BeginPopUpMenu();
  gPopUp.rowsPerColumn = kPopUpRows;
  for (int32_t entry = 0; entry < entries; ++entry) {
    Str255 name;
    // Capped at 253 characters, so the appended space and asterisk still fit the Str255.
    CopyPString(GetLaneParameterName(entry - kSpecialEntries), name, 253);
    if (TestBit(automated.data(), entry)) {
      AppendPChar(name, ' ');
      AppendPChar(name, '*');
    }
    AddPopUpItem(name);
  }
  if (entries - kSpecialEntries > kRowsBeforeFitting) FitPopUpToScreen(entries);
  int32_t row = current + kSpecialEntries;
  if (row >= 0 && row < entries) MarkPopUpItem(row);
  return ShowPopUpBelow(at, row) ? gPopUpChoice - kSpecialEntries : kNothingChosen;
}

Handle ControllerNamesInUse();

// Rows come from GetListedControllers, so a row is an index into rows and not a controller number;
// the choice maps back through rows. Unnamed controllers show their number, and those the track
// uses get an asterisk.
int32_t RunControllerPopUp(int32_t current, bool listAll, Point where) {
  uint8_t used[16];
  std::vector<int32_t> rows = GetListedControllers(current, listAll, used);
  Point at = GlobalCorner(where);
  BeginPopUpMenu();
  gPopUp.rowsPerColumn = kPopUpRows;
  for (int32_t n : rows) {
    Str255 name;
    ReadListEntry(ControllerNamesInUse(), n, name, 250);
    if (name[0] == 0) NumToString(n, name);
    if (TestBit(used, n)) AppendPChar(name, '*');
    AddPopUpItem(name);
  }
  auto mark = std::find(rows.begin(), rows.end(), current);
  if (mark != rows.end()) MarkPopUpItem(int32_t(mark - rows.begin()));
  // When current is not listed, mark - rows.begin() equals rows.size(). A choice outside rows
  // gives kNothingChosen, as does a cancelled pop-up.
  if (!ShowPopUpBelow(at, int32_t(mark - rows.begin())) || size_t(gPopUpChoice) >= rows.size()) return kNothingChosen;
  return rows[size_t(gPopUpChoice)];
}

// The key is held in 0..127.
void ChangeLaneKey(int32_t value) { gFilterPolyKey = uint8_t(std::clamp<int32_t>(value, 0, 127)); }

// The controller names of the current track's instrument assignment, else the default list.
Handle TrackControllerNameList() {
  int32_t entry = HasValidCurrentTrack() ? FindTrackInstrumentAssignment(gCurrentTrack) : -1;
  Handle names = entry >= 0 ? AssignmentHandle(entry, kAssignmentControllerNames) : Handle();
  // The default is the preferences' list, used when the track has no assignment or the assignment
  // has no names.
  return names ? names : gSettingsResource500;
}

// The list in use; one an import or a dispose took away is taken afresh from the track.
Handle ControllerNamesInUse() {
  // Taken lazily, so a list cleared by ForgetControllerNameList is replaced on the next request.
  if (!gControllerNameList) gControllerNameList = TrackControllerNameList();
  return gControllerNameList;
}

}  // namespace

// Out-of-range n gives false and an empty name. The track's list is read directly, so
// gControllerNameList and the shared name buffer stay as they are.
bool GetNamedTrackController(int32_t n, Str255 name) {
  name[0] = 0;
  if (n < 0 || n >= kControllerCount) return false;
  int32_t entry = HasValidCurrentTrack() ? FindTrackInstrumentAssignment(gCurrentTrack) : -1;
  Handle names = entry >= 0 ? AssignmentHandle(entry, kAssignmentControllerNames) : Handle();
  // A controller is named when its list gives it a name: the assignment's 16 bytes mark its
  // favourites, which the names dialog changes, so they do not decide what has a name.
  ReadListEntry(names ? names : gSettingsResource500, n, name, 250);
  return name[0] != 0;
}

void GetTrackFavourites(uint8_t mask[kFavouritesMaskSize]) {
  int32_t entry = HasValidCurrentTrack() ? FindTrackInstrumentAssignment(gCurrentTrack) : -1;
  // Without an assignment, or one without names of its own, the default favourites are copied
  // whole.
  if (entry < 0 || !AssignmentHandle(entry, kAssignmentControllerNames)) {
    std::memcpy(mask, gFavouritesRecord, kFavouritesMaskSize);
    return;
  }
  // The assignment keeps them high bit first.
  const uint8_t* set = AssignmentRecord(entry) + kAsgNamedControllers;
  std::memset(mask, 0, kFavouritesMaskSize);
  // High bit first becomes low bit first. Controller 9 is 0x40 of byte 1 in the assignment and
  // 0x02 of byte 1 in mask.
  for (int32_t n = 0; n < kControllerCount; ++n)
    if (set[n / 8] & (0x80 >> (n % 8))) SetBit(mask, n);
}

void ForgetControllerNameList(Handle list) {
  if (gControllerNameList == list) gControllerNameList = Handle();
}

// Returns the shared buffer, so each call overwrites the last name; callers must copy it before
// asking again. An unnamed controller in range gets the unnamed text and its number, cut to 31
// characters.
StringPtr GetControllerName(int32_t n) {
  ReadListEntry(ControllerNamesInUse(), n, gControllerName, 31);
  if (n >= 0 && n < kControllerCount && gControllerName[0] == 0) {
    Str255 text;
    CopyPString(GetAppString(kUnnamedControllerText), text, 255);
    Str31 number;
    NumToString(n, number);
    AppendPString(text, number);
    CopyPString(text, gControllerName, 31);
  }
  return gControllerName;
}

// The name list is taken afresh only when the controller changes. The pane's lane is set only for
// a valid pane index, and both lane numbers keep n truncated to 16 bits.
void SelectLaneController(int32_t n) {
  if (n != gLaneController) {
    gControllerNameList = TrackControllerNameList();
    GetControllerName(n);
  }
  gLaneController = n;
  gCurrentLaneNumber = int16_t(n);
  if (gCurrentPaneIndex >= 0 && gCurrentPaneIndex < gEditorPaneCount)
    gEditorPanes[gCurrentPaneIndex].lane = int16_t(n);
}

void StoreTrackLaneController(int32_t n) {
  // Nothing is written without a song or a valid track, or for the track template; n is stored as
  // an unsigned big-endian 16-bit value.
  if (!gCurrentSong || !HasValidCurrentTrack() || gCurrentTrack == gTrackTemplate) return;
  WriteU16BE(gCurrentTrack + kTrackLaneController, uint16_t(n));
}

// A static buffer, overwritten on each call. Entries -4..-1 read strings 16..19 of list 155 (index
// + 20). An index below -4, a parameter with no plug-in, or an empty name becomes the unnamed text
// followed by the index.
StringPtr GetLaneParameterName(int32_t index) {
  static Str255 name;
  name[0] = 0;
  if (index >= 0) {
    if (PluginInstance* plugin = GetFocusedPluginObject()) {
      char text[kMaxParameterName + 1] = {};
      GetParameterName(plugin, index, text, sizeof text);
      CopyCStringToPascal(text, name);
    }
  } else if (index >= -kSpecialEntries) {
    GetIndString(name, kLaneTextsStrList, int16_t(index + 20));
  }
  if (name[0] == 0) {
    GetIndString(name, kLaneTextsStrList, kUnnamedParameterText);
    Str31 number;
    NumToString(index, number);
    AppendPString(name, number);
  }
  return name;
}

// The walk stops at the handle's end, at an event with time 0, or at an event whose length within
// the remaining bytes is 0. The controller number is masked to 0..127 so it fits the 16-byte mask.
void GetUsedControllers(uint8_t mask[16]) {
  std::memset(mask, 0, 16);
  Handle list = GetCurrentTrackEventList();
  if (!list) return;
  auto* p = reinterpret_cast<uint8_t*>(HandleData(list));
  uint8_t* end = p + GetHandleSize(list);
  for (uint8_t* e = p; e < end && SeqEventTime(e) != 0;) {
    uint32_t length = SeqEventLengthWithin(e, uint32_t(end - e));
    if (length == 0) break;
    if (SeqEventKind(e) == kKindController) SetBit(mask, e[kEventData1] & 127);
    e += length;
  }
}

// Ascending controller order; used is filled as a side effect for the pop-up's asterisks.
std::vector<int32_t> GetListedControllers(int32_t current, bool listAll, uint8_t used[16]) {
  GetUsedControllers(used);
  uint8_t favourites[kFavouritesMaskSize];
  GetTrackFavourites(favourites);
  std::vector<int32_t> rows;
  for (int32_t n = 0; n < kControllerCount; ++n)
    if (listAll || TestBit(favourites, n) || TestBit(used, n) || n == current) rows.push_back(n);
  return rows;
}

int32_t RunDataKindPopup(int32_t current, int32_t kind, bool listAll, Point where) {
  switch (kind) {
    case kLaneControllerAutomation:
    // Both controller automation lanes choose an aux bus.
    case kLaneControllerAutomation2: return RunBusPopUp(current, where);
    case kLanePluginParameter: return RunParameterPopUp(current, where);
    case kLaneController: return RunControllerPopUp(current, listAll, where);
    default: return kNothingChosen;
  }
}

void HandleLaneTitleClick(Point where) {
  int32_t kind = GetCurrentLaneKind();
  // Poly pressure drags the filter key through ChangeLaneKey and redraws only when the key
  // changed.
  if (kind == kLanePolyPressure) {
    uint8_t before = gFilterPolyKey;
    DragMidiValue(ChangeLaneKey, gFilterPolyKey, 0);
    if (gFilterPolyKey != before) InvalidateEditorAndLanes();
    return;
  }
  // Lanes with nothing to choose answer with a beep.
  if (kind != kLaneController && kind != kLanePluginParameter && kind != kLaneControllerAutomation &&
      kind != kLaneControllerAutomation2) {
    SysBeep(kBeepTicks);
    return;
  }
  if (kind == kLanePluginParameter && IsOptionKeyDown()) {
    RunLaneParameterDialog();
    return;
  }
  int32_t choice = RunDataKindPopup(gLaneController, kind, false, where);
  // Drops kNothingChosen and a repeat of the current choice; -4..-1 still pass for the parameter
  // lane's special entries.
  if (choice < -kSpecialEntries || choice == gLaneController) return;
  ApplyLaneTitleChoice(choice, kind);
  DrawLaneTitle();
  InvalidateEditorAndLanes();
}

void ApplyLaneTitleChoice(int32_t choice, int32_t kind) {
  SelectLaneController(choice);
  // Only a track's own pane (slot 0) stores the controller in the track.
  if (kind == kLaneController && gCurrentPaneSlot == 0) StoreTrackLaneController(choice);
  if (kind == kLanePluginParameter) {
    uint32_t shown = uint32_t(choice);
    // The choice becomes the chain entry's shown parameter, which ChoosePanePlugin reads back with
    // 0 as the last argument.
    AccessChainPluginTag(GetFocusedChainHead(), GetPanePluginIndex(), &shown, 1);
  }
  // An entry's row (an aux bus or the master) keeps the choice in the entry's record, where
  // every row of it, and the song's next opening, find it again.
  if (gCurrentPaneSlot > 0)
    if (uint8_t* entry = GetInstrumentRecord(gInstrumentCount + gCurrentPaneSlot - 1))
      InstrumentView(entry).SetLaneChoice(int16_t(choice));
}

// False for a null rack, a negative index, a rack that is not the focused one, no plug-in at
// index, or the plug-in already shown (same index and id). Otherwise the pane changes plug-in, and
// the parameter lane selects that plug-in's shown parameter. Resetting the drag state makes the
// next column check rebuild.
bool ChoosePanePlugin(Handle rack, int32_t index) {
  if (!rack || index < 0 || rack != GetFocusedPluginHandle()) return false;
  uint32_t head = GetFocusedChainHead();
  PluginInstance* plugin = GetChainPlugin(head, index);
  // A pane whose plug-in left the chain shows the first one; choosing that one keeps it.
  if (!plugin || (index == GetPanePluginIndex() && plugin->id == GetPanePluginId())) return false;
  SetPanePluginIndex(index);
  if (GetCurrentLaneKind() == kLanePluginParameter) {
    uint32_t shown = 0;
    AccessChainPluginTag(head, index, &shown, 0);
    SelectLaneController(int32_t(shown));
  }
  ResetLaneDragState();
  InvalidateEditorAndLanes();
  return true;
}
