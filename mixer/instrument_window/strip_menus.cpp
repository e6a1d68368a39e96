/*
 * Handles the instrument window's strip menus and drops: the context menu with its destination and
 * show-strips submenus, the send placement and program and channel pop-ups, plug-in drops onto a
 * strip, strip linking, and writing a strip's current values into the song as an undoable step.
 * Most routines act on the current strip, gCurrentInstrument, which the click or drop handler
 * chose by hit testing. Writing values first makes the first track playing the instrument current,
 * then lets the undo system run WriteValuesStep.
 */
#include "mixer/instrument_window/strip_menus.h"

#include <algorithm>

#include "editors/tracklist/track_menus.h"
#include "mixer/destinations/destination_items.h"
#include "mixer/menus/plugin_moves.h"
#include "mixer/instrument_window/strip_drawing.h"
#include "mixer/instrument_window/strip_geometry.h"
#include "mixer/instrument_window/strip_patch_lists.h"
#include "mixer/instrument_window/strip_values.h"
#include "mixer/outputs/instrument_values.h"
#include "mixer/outputs/value_marks.h"
#include "mixer/outputs/value_moves.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "platform/quickdraw/ports.h"
#include "platform/system/sys_beep.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/insert_racks.h"
#include "plugins/host/plugin_editor_windows.h"
#include "plugins/library/insert_menu.h"
#include "mixer/window/plugin_chooser.h"
#include "mixer/window/plugin_placing.h"
#include "sequencer/transport/transport_engine.h"
#include "song/instruments/rack_automation_fields.h"
#include "audio/engine/engine_state.h"
#include "toolkit/windows/app_windows.h"
#include "base/app_strings.h"
#include "base/event_records.h"
#include "toolkit/dialogs/drawn_popups.h"
#include "toolkit/windows/instrument_strip_layout.h"
#include "song/conductor/conductor_map.h"
#include "song_dialogs/instrument_dialog.h"
#include "song_dialogs/instrument_link_dialog.h"
#include "song_dialogs/new_instrument_dialog.h"
#include "song/events/time_selection.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/instrument_volumes.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/track_entries.h"
#include "song/model/track_numbers.h"
#include "song/sequence_references/track_output_assignment.h"
#include "song/model/track_selection.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"
#include "song/undo/undo_rack_states.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"

namespace {

constexpr int16_t kStripMenuId = 194;
constexpr int16_t kChannelCount = 16;
constexpr uint8_t kPreFaderFlag = 0x40;
constexpr uint8_t kNewBusKind = 11;
constexpr int16_t kNewTrackNameText = 16;  // STR# 138 item 17
enum : int16_t {
  kItemSources = 1, kItemTargets = 2, kItemShowStrips = 4, kItemView = 6,
  kItemWriteAtStart = 7, kItemWriteAtSelection = 8, kItemWriteMarkedAtStart = 9, kItemWriteMarkedAtSelection = 10,
  kItemLink = 12, kItemTableOperation = 13, kItemNewEntry = 15, kItemSettings = 16,
  kItemLinkOptions = 17
};

// The context menu and its three submenus, and the handles of destination items that map submenu
// choices back to destinations; DisposeStripMenus frees the submenus and both handles.
struct StripMenus {
  MenuRef menu = nullptr, sources = nullptr, targets = nullptr, strips = nullptr;
  Handle sourceItems = Handle(), targetItems = Handle();
};

void PreFaderPopUp() {
  uint8_t* r = CurrentInstrumentRecord();
  int32_t send = ShownSendOf(gCurrentInstrument);
  if (!r || send < 0) return;
  // The send's flag byte is byte 3 of its entry in the instrument record.
  uint8_t* flags = r + kInstSends + kInstSendSize * send + 3;
  BuildPopUpFromAllStrings(kSendPlacementList, 0);
  Point mouse{};
  GetGlobalMouse(&mouse);
  // The pop-up opens at the mouse with item 2 checked when the pre-fader bit is set; a dismissed
  // pop-up or a choice below 1 changes nothing.
  if (PopUpMenuAtPoint(mouse.v, mouse.h, (*flags & kPreFaderFlag) ? 2 : 1) == 0 || gPopUpChoice < 1) return;
  *flags = uint8_t(gPopUpChoice == 2 ? (*flags | kPreFaderFlag) : (*flags & ~kPreFaderFlag));
  SendCurrentVolume(kValueSendOnly);  // the engine takes the send's new place with its level
  RedrawStripElement(kStripProgram);
}

// The plug-in menu of the current strip's rack at its first slot: instruments for an
// instrument strip, effects for an aux bus or the master. The chosen plug-in is placed in the
// strip (a strip without a rack yet gets one).
void RunStripPluginMenu(const uint8_t* r) {
  Handle rack = InstrumentView(const_cast<uint8_t*>(r)).InsertRack();
  Point mouse{};
  GetGlobalMouse(&mouse);
  // Instrument strips take instrument plug-ins, busses and the master effects; the menu works on
  // slot 0.
  const int32_t pluginClass = gCurrentInstrument < gInstrumentCount ? kPluginClassInstrument : kPluginClassEffect;
  RunInsertMenu(rack, 0, pluginClass, mouse, false, gCurrentInstrument);
  InvalidateInstrumentWindow();
}

// The class of plug-in the strip's rack takes: instruments for an instrument strip, effects
// for an aux bus or the master.
int32_t StripPluginClass(int32_t strip) {
  return strip < gInstrumentCount ? kPluginClassInstrument : kPluginClassEffect;
}

// The strip at window x h made current; its record when it takes plug-ins (it plays through a
// plug-in, or it is an aux bus or the master), else null with the current strip as it was.
uint8_t* StripTakingPlugins(int16_t h, int32_t* strip) {
  // The current strip is set to -1 first so a click that hits no strip can be told apart from one
  // on the old current strip.
  int32_t saved = gCurrentInstrument;
  gCurrentInstrument = -1;
  HitTestInstrumentStrip(h);
  *strip = gCurrentInstrument;
  uint8_t* r = *strip >= 0 ? GetInstrumentRecord(*strip) : nullptr;
  // An accepted strip stays current; a rejected one puts the caller's strip back.
  if (r && (r[kInstDeviceKinds] == kDeviceKindPlugin || *strip >= gInstrumentCount)) return r;
  gCurrentInstrument = saved;
  return nullptr;
}

}  // namespace

OSErr DropRackChainOnStrip(DragRef drag, int16_t h) {
  int32_t strip = -1;
  uint8_t* r = StripTakingPlugins(h, &strip);
  if (!r) return kDropNotAcceptedErr;
  // An instrument's rack is owned as an instrument rack, a bus's or master's as a strip rack.
  OSErr err = ReceivePluginDrag(drag, r + kInstInsertRack, strip < gInstrumentCount ? kRackOwnerInstrument : kRackOwnerStrip, strip);
  if (err == noErr && gInstrumentWindowRecord.window) SelectWindow(gInstrumentWindowRecord.window);
  InvalidateInstrumentWindow();
  return err;
}

OSErr DropChooserPluginOnStrip(DragRef drag, int16_t h) {
  int32_t index = GetChooserDragIndex(drag);
  int32_t saved = gCurrentInstrument;
  int32_t strip = -1;
  uint8_t* r = StripTakingPlugins(h, &strip);
  // The chooser entry must exist and be of the class the strip takes, else the drop is refused
  // with the old strip restored.
  if (index < 0 || !r || !IsPluginOfClass(StripPluginClass(strip), PluginInfoAt(index))) {
    gCurrentInstrument = saved;
    return dragNotAcceptedErr;
  }
  OSErr err = noErr;
  Handle rack = GetTargetRack(kTargetInstrument, strip, nullptr, nullptr, &err);
  if (!rack) return dragNotAcceptedErr;
  // Instruments load into slot 0; busses and the master append after their chain. Example: a bus
  // chain of 3 plug-ins gets the new one in slot 3.
  int32_t slot = strip < gInstrumentCount ? 0 : CountChainPlugins(GetRackChainHead(rack));
  err = LoadPluginIntoRack(rack, slot, index);
  ResumeAudioWhilePlaying();
  if (gInstrumentWindowRecord.window) SelectWindow(gInstrumentWindowRecord.window);
  InvalidateInstrumentWindow();
  return err;
}

namespace {

struct WriteRequest {
  int32_t strip;
  uint32_t tick;
  bool markEarlier;  // the strip's earlier volume and pan events are marked not to play
};

// Runs as the undoable step with the current strip switched to the request's strip. The master
// writes one volume at the tick; other strips optionally mark their earlier volume and pan events
// and then write their values. Returns 1 on success, 0 on failure.
int32_t WriteValuesStep(void* context) {
  auto* request = static_cast<WriteRequest*>(context);
  SetCurrentUndoKind(kUndoKindEdit);  // a step without a kind would leave Undo disabled
  int32_t saved = gCurrentInstrument;
  gCurrentInstrument = request->strip;
  int32_t result = 1;
  if (IsMasterStrip(request->strip)) {
    result = SetMasterVolumeAt(GetInstrumentVolume(CurrentInstrumentRecord()), int32_t(request->tick)) == noErr;
  } else {
    const uint8_t* r = CurrentInstrumentRecord();
    // Plug-in strips and aux busses write their values as rack points rather than events.
    bool plugin = r && (GetInstrumentDevice(r) == kDeviceKindPlugin || IsAuxBusStrip(request->strip));
    if (request->markEarlier) {
      MarkAllStripValues(kInstVolumeController);
      MarkAllStripValues(kInstPanController);
    }
    result = WriteStripValues(plugin, request->tick, -1) == noErr;
  }
  gCurrentInstrument = saved;
  SetSongModified();
  InvalidateEditorWindow();
  return result;
}

// Busses, the master and device-kind-0 instruments always allow the write items; any other
// instrument needs a track among its source destinations.
bool ItemsEnabledForValues(const StripMenus& m) {
  const uint8_t* r = CurrentInstrumentRecord();
  if (!r) return false;
  if (gCurrentInstrument >= gInstrumentCount || GetInstrumentDevice(r) == 0) return true;
  for (int32_t k = 1; k <= CountDestinationItems(m.sourceItems); ++k)
    if (GetDestinationKind(GetDestinationItem(m.sourceItems, k)) == kDestTrack) return true;
  return false;
}

// The plug-in whose view item 6 shows for the current strip: the first of its rack.
PluginInstance* StripViewPlugin() {
  const uint8_t* record = CurrentInstrumentRecord();
  // The rack handle is read as a big-endian word of the record.
  Handle rack = record ? Handle(ReadU32BE(record + kInstInsertRack)) : Handle();
  return rack ? GetChainPlugin(GetRackChainHead(rack), 0) : nullptr;
}

// Item 6: the master's volume fade, or the view of the strip's plug-in.
void ShowStripView() {
  // The master has no plug-in view; its item runs the fadeout instead.
  if (IsMasterStrip(gCurrentInstrument)) return RunMasterFadeout();
  PluginInstance* instance = StripViewPlugin();
  if (!instance || OpenPluginEditorWindow(instance) != noErr) SysBeep(1);
}

void EnableItem(MenuRef menu, int16_t item, bool on) {
  if (on) EnableMenuItem(menu, item);
  else DisableMenuItem(menu, item);
}

void AttachSubmenu(MenuRef menu, int16_t item, MenuRef sub, MenuID id) {
  if (!sub) return;
  // Inserted as a hierarchical menu before its ID is attached to the item, so the item shows it as
  // a submenu.
  InsertMenu(sub, hierMenu);
  SetMenuItemHierarchicalID(menu, item, id);
}

bool BuildStripMenus(StripMenus* m) {
  m->menu = GetMenu(kStripMenuId);
  if (!m->menu) return false;
  // The submenus get an empty title.
  static const unsigned char kEmpty[] = "\0";
  m->sources = NewMenu(kDestinationSourcesMenuId, kEmpty);
  m->targets = NewMenu(kDestinationTargetsMenuId, kEmpty);
  m->sourceItems = AppendStripSourceItems(m->sources, gCurrentInstrument);
  m->targetItems = AppendStripTargetItems(m->targets, gCurrentInstrument);
  m->strips = NewShowStripsMenu(gCurrentInstrument);
  AttachSubmenu(m->menu, kItemSources, m->sources, kDestinationSourcesMenuId);
  AttachSubmenu(m->menu, kItemTargets, m->targets, kDestinationTargetsMenuId);
  AttachSubmenu(m->menu, kItemShowStrips, m->strips, kShowStripsMenuId);
  const bool values = ItemsEnabledForValues(*m);
  const bool instrument = gCurrentInstrument < gInstrumentCount;
  for (int16_t item = kItemWriteAtStart; item <= kItemWriteMarkedAtSelection; ++item) EnableItem(m->menu, item, values);
  EnableItem(m->menu, kItemView, values && (IsMasterStrip(gCurrentInstrument) || StripViewPlugin() != nullptr));
  // Linking needs at least two instruments counted by CountFlaggedInstruments(7), the link options
  // at least one; both are for instrument strips only.
  EnableItem(m->menu, kItemLink, instrument && CountFlaggedInstruments(7) >= 2);
  EnableItem(m->menu, kItemTableOperation, false);
  // A new entry needs more than one instrument and is not offered on the master.
  EnableItem(m->menu, kItemNewEntry, gInstrumentCount > 1 && !IsMasterStrip(gCurrentInstrument));
  EnableItem(m->menu, kItemSettings, GetInstrumentRecord(gCurrentInstrument) != nullptr);
  EnableItem(m->menu, kItemLinkOptions, instrument && CountFlaggedInstruments(7) >= 1);
  return true;
}

void DisposeStripMenus(StripMenus* m) {
  for (MenuRef sub : {m->sources, m->targets, m->strips})
    if (sub) DisposeMenu(sub);
  if (m->sourceItems) DisposeHandle(m->sourceItems);
  if (m->targetItems) DisposeHandle(m->targetItems);
}

}  // namespace

// Cleared alternate bits make the strips follow one another the same way; alternated, every
// second strip follows the other way.
void LinkSelectedStrips() {
  // Selected strips leave their old links first, then all get one free group; group 0 means none
  // is free, and the call beeps.
  UnlinkSelectedInstruments();
  uint8_t group = FindFreeLinkGroup();
  if (!group) return SysBeep(5);
  const bool alternate = (gLastEvent.modifiers & optionKey) != 0;
  bool flip = false;
  for (int32_t i = 0; i < gInstrumentCount; ++i) {
    if (!IsStripSelected(i)) continue;
    uint8_t* r = GetInstrumentRecord(i);
    SetInstrumentLinkGroup(r, group);
    r[kInstFlags] = uint8_t(flip ? (r[kInstFlags] | kInstFlagAlternate) : (r[kInstFlags] & ~kInstFlagAlternate));
    // With the option key down the flag alternates. Example: three selected strips get cleared,
    // set, cleared. Without the key every strip is cleared.
    flip = alternate && !flip;
  }
  RebuildLinkGroups();
  SetSongModified();
  InvalidateInstrumentWindow();
}

namespace {

void HandleMainItem(int16_t item) {
  switch (item) {
    case kItemView: return ShowStripView();
    case kItemWriteAtStart: case kItemWriteAtSelection: case kItemWriteMarkedAtStart: case kItemWriteMarkedAtSelection:
      return WriteCurrentStripValues(item);
    case kItemLink: return LinkSelectedStrips();
    case kItemNewEntry: {
      const uint8_t* r = GetInstrumentRecord(gCurrentInstrument);
      // Busses, the master and a missing record start the new-entry dialog with kind 11 and port
      // 0; an instrument passes its first device kind and port.
      if (gCurrentInstrument >= gInstrumentCount || !r) RunNewInstrumentDialog(kNewBusKind, 0);
      else RunNewInstrumentDialog(r[kInstDeviceKinds], r[kInstPorts]);
      return;
    }
    case kItemSettings: return OpenStripSettings();
    case kItemLinkOptions:
      RunInstrumentLinkDialog();
      return;
    default: return;
  }
}

}  // namespace

// Only the first instrument slot of each track is compared, and tracks are searched in song order;
// -1 when none plays the instrument.
int32_t FindFirstTrackPlaying(int32_t index) {
  for (int32_t t = 0; t < GetSongTrackCount(); ++t) {
    const uint8_t* track = GetTrackEntryAt(t);
    if (track && (track[kTrackFlags] & kTrackFlagPlaysInstrument) && GetTrackInstrument(track, 0) == index) return t;
  }
  return -1;
}

bool PrepareStripDrag() {
  // Nothing is needed unless value moves are recorded on an instrument strip of a loaded song, and
  // nothing when a track already plays it.
  if (!AreValueMovesRecorded() || gCurrentInstrument >= gInstrumentCount || !gCurrentSong) return true;
  if (FindFirstTrackPlaying(gCurrentInstrument) >= 0) return true;
  const int32_t number = FindFreeTrackNumber();
  if (number < 0 || SelectOrAddTrackForNumber() != noErr || !HasValidCurrentTrack()) return false;
  const uint8_t* r = CurrentInstrumentRecord();
  SetTrackOutput(r[kInstPorts], r[kInstChannels], r[kInstDeviceKinds]);
  TrackEntryView view(gCurrentTrack);
  // The instrument index goes in the high byte of slot 0. Example: instrument 3 is stored as
  // 0x0300.
  view.SetInstrument(0, uint16_t(gCurrentInstrument << 8));
  view.SetFlags(uint8_t(view.Flags() | kTrackFlagPlaysInstrument));
  view.SetChannelCount(1);
  gStringBuffer[0] = 0;
  AppendIndString(kDestinationTextList, kNewTrackNameText);
  // The new track is named after the text item with its last character dropped; an empty item
  // stays empty.
  if (gStringBuffer[0] > 0) --gStringBuffer[0];  // the heading less its last character
  SetTrackName(gStringBuffer);
  ClearTrackSelectionMask();
  SelectTrackSlot(number);
  RecomputeSelectionBounds(gTrackSelection, true);
  SetSongModified();
  InvalidateTrackWindow();
  return true;
}

void ClickStripProgram() {
  uint8_t* r = CurrentInstrumentRecord();
  if (!r) return;
  // The program field leads to three menus: the send placement while a send is shown, the plug-in
  // menu for plug-in strips, busses and the master, and otherwise the patch names when they take
  // the click.
  if (ShownSendOf(gCurrentInstrument) >= 0) return PreFaderPopUp();
  if (r[kInstDeviceKinds] == kDeviceKindPlugin || gCurrentInstrument >= gInstrumentCount) return RunStripPluginMenu(r);
  if (ClickStripPatchNames()) return;
  const bool fromOne = (r[kInstOptions] & kInstOptionProgramsFromOne) != 0;
  int32_t program = int8_t(r[kInstProgram]), chosen = -1;
  int32_t first = fromOne ? 1 : 0;
  // The pop-up offers 128 numbers starting at 0 or at 1 with the from-one option, with the current
  // program preselected.
  if (!ShowNumberRangePopUp(0xFFFFFFFFu, program + first, first, first + 127, 0, 0, 0, &chosen)) return;
  SendProgramChange(r, chosen);
  RedrawStripElement(kStripProgram);
}

void OpenStripSettings() {
  if (RunInstrumentDialog()) InvalidateInstrumentWindow();
}

void ClickStripChannel() {
  uint8_t* r = CurrentInstrumentRecord();
  if (!r) return;
  int32_t chosen = 0;
  if (!ShowNumberRangePopUp(0xFFFFFFFFu, r[kInstChannels] + 1, 1, kChannelCount, 0, 0, 0, &chosen)) return;
  // Choosing the channel already set does nothing; channels are stored 0-based, shown 1..16.
  if (chosen - 1 == r[kInstChannels]) return;
  SendInstrumentController(gCurrentInstrument, 0, 64);  // nothing stays held on the old channel
  r[kInstChannels] = uint8_t(chosen - 1);
  // The new channel is stored before the instrument state is rebuilt.
  RebuildInstrumentState();
  RedrawStripElement(kStripChannel);
}

void WriteCurrentStripValues(int16_t item) {
  // Items 7 and 9 write at tick 1, items 8 and 10 at the selection's start; items 9 and 10 also
  // mark earlier values.
  const bool atStart = item == kItemWriteAtStart || item == kItemWriteMarkedAtStart;
  const bool mark = item == kItemWriteMarkedAtStart || item == kItemWriteMarkedAtSelection;
  WriteRequest request{gCurrentInstrument, atStart ? 1u : gTimeSelection.start.tick, mark};
  if (!IsMasterStrip(gCurrentInstrument) && !IsAuxBusStrip(gCurrentInstrument)) {
    int32_t track = FindFirstTrackPlaying(gCurrentInstrument);
    // An instrument strip no track plays writes nothing; busses and the master need no track.
    if (track < 0) return;
    SetCurrentTrackIndex(track);
  }
  // A strip that plays through a plug-in writes points into its rack in the instrument table.
  BeginUndoableStep(&request, WriteValuesStep, kKeepRackPointLists);
}

void RunStripContextMenu(Point local) {
  StripMenus m;
  if (!BuildStripMenus(&m)) return;
  Point where = local;
  LocalToGlobal(&where);
  UInt32 selectionType = 0;
  MenuID chosenMenu = 0;
  MenuItemIndex chosenItem = 0;
  OSStatus err = ContextualMenuSelect(m.menu, where, false, 0, nullptr, nullptr, &selectionType, &chosenMenu, &chosenItem);
  // The choice is dispatched by the menu it came from; the menus are disposed in every case
  // afterwards.
  if (err == noErr && chosenItem > 0) {
    if (chosenMenu == kDestinationSourcesMenuId) GoToDestinationItem(m.sourceItems, chosenItem);
    else if (chosenMenu == kDestinationTargetsMenuId) GoToDestinationItem(m.targetItems, chosenItem);
    else if (chosenMenu == kShowStripsMenuId) HandleShowStripsChoice(chosenItem);
    else if (chosenMenu == kStripMenuId) HandleMainItem(int16_t(chosenItem));
  }
  DisposeStripMenus(&m);
}
