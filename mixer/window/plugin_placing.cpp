#include "mixer/window/plugin_placing.h"

#include <algorithm>
#include <cstring>

#include "audio/engine/engine_state.h"
#include "mixer/window/mixer_clicks.h"
#include "mixer/window/mixer_selection.h"
#include "mixer/window/plugin_chooser.h"
#include "platform/text/pascal_strings.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/insert_racks.h"
#include "plugins/devices/plugin_device_table.h"
#include "plugins/devices/plugin_devices.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/library/insert_menu.h"
#include "plugins/library/plugin_name_split.h"
#include "plugins/library/plugin_table.h"
#include "sequencer/transport/transport_engine.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/rack_automation_fields.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "platform/memory/byte_order.h"
#include "song/instruments/rack_sharing.h"
#include "song/model/track_entries.h"
#include "song/model/track_numbers.h"
#include "song/model/track_selection.h"
#include "song/model/track_template.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"
#include "platform/windows/windows.h"
#include "plugins/library/recent_plugins.h"
#include "toolkit/windows/app_windows.h"

namespace {


// The rack holds a plug-in other than a format converter.
bool HoldsPlugin(Handle rack) {
  uint32_t head = rack ? GetRackChainHead(rack) : 0;
  for (int32_t i = 0; i < CountChainPlugins(head); ++i) {
    const PluginInstance* plugin = GetChainPlugin(head, i);
    const PluginInfo* entry = plugin ? PluginInfoAt(int32_t(plugin->tableIndex)) : nullptr;
    if (!entry || entry->kind != kPluginKindAuConverter) return true;
  }
  return false;
}

// An instrument that plays an output of another rack's plug-in device (made for a
// multi-output instrument) is no slot for a plug-in of its own.
bool PlaysAnotherDevice(const uint8_t* record, int32_t index) {
  const uint8_t port = InstrumentView(const_cast<uint8_t*>(record)).Port(0);
  PluginDeviceView d{port ? FindPluginDeviceById(port, 0) : nullptr};
  return d.p && d.InstrumentNumber() != uint8_t(index + 1);
}

bool NameTaken(ConstStr255Param name) {
  for (int32_t i = 0; i < gInstrumentCount; ++i) {
    const uint8_t* r = GetInstrumentRecord(i);
    if (r && EqualString(InstrumentView(const_cast<uint8_t*>(r)).Name(), name, false, true)) return true;
  }
  return false;
}

// "-2" appended, or the number after a trailing '-' raised by one.
void NextName(Str255 name) {
  int32_t dash = name[0];
  while (dash > 0 && name[dash] >= '0' && name[dash] <= '9') --dash;
  if (dash > 0 && dash < name[0] && name[dash] == '-') {
    int32_t n = 0;
    for (int32_t i = dash + 1; i <= name[0] && n < 1000000; ++i) n = n * 10 + (name[i] - '0');
    name[0] = uint8_t(dash);
    Str31 digits;
    NumToString(n + 1, digits);
    AppendPString(name, digits);
    return;
  }
  AppendPString(name, reinterpret_cast<const unsigned char*>("\002-2"));
}

// A new plug-in instrument at the table's end, named after the plug-in; its index or -1.
int32_t AddPluginInstrument(const PluginInfo* entry) {
  uint8_t record[kInstrumentSize] = {};
  Str255 shown;
  PluginShownName(entry, shown);
  InitInstrumentRecord(record, 0, kDeviceKindPlugin, 0, shown, 0);
  Str255 name;
  CopyPString(InstrumentView(record).Name(), name, 255);
  if (MakeUniqueInstrumentName(name)) CopyPString(name, InstrumentView(record).Name(), kInstrumentNameMax);
  int32_t before = gInstrumentCount;
  if (AddInstrumentRecord(record) != noErr || gInstrumentCount == before) return -1;
  return gInstrumentCount - 1;
}

// The new instrument at the table's end taken away again, with its rack.
void RemoveLastInstrument() {
  DisposeInstrumentResources(GetInstrumentRecord(gInstrumentCount - 1));
  Handle tail;
  int32_t clamped = 0;
  OSErr err = ResizeInstrumentTable(gInstrumentCount - 1, &tail, &clamped, gAuxBusCount);
  RestoreAuxAndMasterEntries(tail);
  if (err != noErr)
    TellInstrumentTableFailed(err, "The new instrument could not be taken away again",
                              "It stays in the table, empty of its plug-in.");
  RebuildInstrumentState();
}

// The window that shows the placed plug-in comes to front when it is open: the mixer for a
// track's strip, else the instrument window.
void BringPlacedToFront(int32_t mode) {
  AppWindow* w = GetWindowForKind(mode == kPlaceInCurrentTrack ? kMixerKind : kInstrumentWindowKindId);
  if (IsAppWindowVisible(w)) SelectWindow(w->window);
}

// A new track from the current one's settings (kept as the template), named after the plug-in,
// selected alone and current; false when no track number is free or the song cannot grow.
bool AddTrackForPlugin(const PluginInfo* entry) {
  if (!gCurrentSong) return false;
  SaveTrackTemplate(true);
  const int32_t number = FindFreeTrackNumber();
  if (number < 0 || SelectOrAddTrackForNumber() != noErr || !HasValidCurrentTrack()) return false;
  Str255 shown;
  PluginShownName(entry, shown);
  SetTrackName(shown);
  ClearTrackSelectionMask();
  SelectTrackSlot(number);
  RecomputeSelectionBounds(gTrackSelection, true);
  return true;
}

OSErr PlaceInCurrentTrack(int32_t index) {
  if (!HasValidCurrentTrack()) return paramErr;
  SetMixerSelection(-1, gCurrentTrack[kTrackNumber]);
  return InsertPluginInMixerChannel(index);
}

// The plug-in as a new instrument, the current one, which a new track plays.
OSErr PlaceInNewTrack(int32_t index) {
  const PluginInfo* entry = PluginInfoAt(index);
  if (!entry || !AddTrackForPlugin(entry)) return paramErr;
  int32_t strip = -1;
  OSErr err = PlacePluginAsInstrument(index, &strip);
  if (err == noErr && strip >= 0) {
    gCurrentInstrument = strip;
    PlayOnCurrentTrack(strip);
    RememberRecentPlugin(index);
  }
  SetSongModified();
  InvalidateTrackWindow();
  return err;
}

// The rack cell of a target with its owner; null for none.
uint8_t* TargetRackCell(int32_t target, int32_t n, int32_t* kind, int32_t* number) {
  int32_t device = -1;
  uint8_t* cell = nullptr;
  switch (target) {
    case kTargetMixerOrBus:
    case kTargetMixerSelection:
      cell = target == kTargetMixerOrBus && n > 0 ? GetAuxBusRack(n - 1, &device) : GetMixerSelectionRack(&device);
      if (cell && target == kTargetMixerOrBus && n > 0) device = gInstrumentCount + n - 1;
      break;
    case kTargetCurrentTrack:
      cell = HasValidCurrentTrack() ? gCurrentTrack + kTrackInsertRack : nullptr;
      break;
    case kTargetInstrument: {
      const int32_t strip = n < 0 ? gCurrentInstrument : n;
      if (strip >= gInstrumentCount) SetMixerSelection(strip - gInstrumentCount, -1);
      uint8_t* r = strip >= 0 && strip <= gInstrumentCount + gAuxBusCount ? GetInstrumentRecord(strip) : nullptr;
      cell = r ? r + kInstInsertRack : nullptr;
      device = strip;
      break;
    }
    default: return nullptr;
  }
  if (!cell) return nullptr;
  if (device < 0) {
    *kind = kTargetOwnerTrack;
    const uint8_t* entry = cell - kTrackInsertRack;
    *number = int32_t(MakeSongTrackKey(gCurrentSong ? ReadU16BE(gCurrentSong + kSongId) : 0, entry[kTrackNumber]));
  } else {
    *kind = device < gInstrumentCount ? kTargetOwnerInstrument : kTargetOwnerStrip;
    *number = device;
  }
  return cell;
}

// The entry of the current song's track whose rack it is; null for none.
uint8_t* TrackOwningRack(Handle rack) {
  const int32_t count = gCurrentSong ? int32_t(ReadU16BE(gCurrentSong + kSongTrackCount)) : 0;
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* entry = GetTrackEntryAt(i);
    if (!entry) break;
    if (ReadU32BE(entry + kTrackInsertRack) == rack.id) return entry;
  }
  return nullptr;
}

// The name of the instrument that plays output `output` (from 0) of a device: the name of the
// device's plug-in (the device's own without one) cut to leave room for the output's number
// (from 1) behind it.
void OutputInstrumentName(int32_t device, int32_t output, Str255 name) {
  Str31 number;
  NumToString(output + 1, number);
  const PluginInstance* plugin = GetDeviceInstance(uint32_t(device));
  const PluginInfo* entry = plugin ? PluginInfoAt(int32_t(plugin->tableIndex)) : nullptr;
  PluginDeviceView d{FindPluginDeviceById(uint32_t(device), 0)};
  if (entry && entry->name[0]) PluginShownName(entry, name);
  else CopyPString(d.p ? d.Name() : reinterpret_cast<const unsigned char*>("\006Output"), name, 255);
  if (name[0] > kInstrumentNameMax - 1 - number[0]) name[0] = uint8_t(kInstrumentNameMax - 1 - number[0]);
  AppendPString(name, reinterpret_cast<const unsigned char*>("\001 "));
  AppendPString(name, number);
}

// Whether bus `bus` of the instance is routed to an instrument of the table.
bool BusNamesInstrument(const PluginInstance* first, int32_t bus) {
  return GetRoutedInstrument(first->outputBusBytes[1][bus]) != nullptr;
}

// Whether the instrument bears the name a new one of its output and channel has (as the
// instruments of a removed plug-in's outputs take back), not one given to it since.
bool HasDefaultName(int32_t instrument) {
  uint8_t copy[kInstrumentSize];
  std::memcpy(copy, GetInstrumentRecord(instrument), kInstrumentSize);
  BuildInstrumentName(copy, nullptr);
  return EqualString(InstrumentView(copy).Name(), InstrumentView(GetInstrumentRecord(instrument)).Name(), true, true);
}

// The instrument kept for output `output` of a device from an earlier instrument of its rack:
// one that plays the device on the output's number as its channel under its default name,
// other than the rack's own strip (`owner`) and not routed from another output already; -1
// for none.
int32_t KeptOutputInstrument(const PluginInstance* first, int32_t device, int32_t output, int32_t owner) {
  for (int32_t i = 0; i < gInstrumentCount; ++i) {
    InstrumentView v(GetInstrumentRecord(i));
    if (i == owner || !v.PlaysPluginDevice(device) || v.Channel(0) != (output & 15)) continue;
    if (!HasDefaultName(i)) continue;
    bool routed = false;
    for (int32_t b = 1; b < first->outputCount && b < kMaxOutputBusBytes && !routed; ++b)
      routed = first->outputBusBytes[1][b] == uint8_t(i + 1);
    if (!routed) return i;
  }
  return -1;
}

// A multi-output instrument at the head of the rack's chain plays its outputs on instruments
// of their own: one with more than two output channels laid out as a single bus is laid out as
// stereo buses first, then each bus after the first is routed to an instrument of the rack's
// device (device kind 20, playing the device on the bus's number as its MIDI channel), so that
// its strip's level, pan and sends govern it. A bus routed to an instrument already (a load
// after the first into the same rack, or a routing kept from a plug-in put in its place) keeps
// it; else the instrument an earlier plug-in of the rack left for that output takes it again,
// named after this one; only then is one made.
void GiveOutputsInstruments(Handle rack, int32_t owner) {
  const uint32_t head = GetRackChainHead(rack);
  PluginInstance* first = GetChainPlugin(head, 0);
  const int32_t device = GetRackDeviceIdByte(rack);
  if (!first || device == 0 || FindInstrumentInChain(head) != first) return;
  if (first->outputCount <= 1 && first->outputChannels > 2) LayOutStereoBuses(first, int32_t(first->outputChannels));
  const int32_t buses = std::min<int32_t>(first->outputCount, kMaxOutputBusBytes);
  bool changed = false;
  for (int32_t b = 1; b < buses; ++b) {
    if (BusNamesInstrument(first, b)) continue;
    int32_t instrument = KeptOutputInstrument(first, device, b, owner);
    if (instrument >= 0) {
      InstrumentView(GetInstrumentRecord(instrument)).Name()[0] = 0;  // its own name no rival
      Str255 name;
      OutputInstrumentName(device, b, name);
      if (MakeUniqueInstrumentName(name)) CopyPString(name, InstrumentView(GetInstrumentRecord(instrument)).Name(), kInstrumentNameMax);
    } else {
      instrument = CreatePluginInstruments(1, device, b);
    }
    if (instrument < 0) break;
    SetChainBusBytes(b, head, uint8_t(device), gDefaultInstrumentDevice[0], uint8_t(instrument + 1));
    changed = true;
  }
  if (changed) InvalidateInstrumentWindow();
}

}  // namespace

Handle GetTargetRack(int32_t target, int32_t n, int32_t* ownerKind, int32_t* ownerNumber, OSErr* err) {
  int32_t kind = 0, number = -1;
  uint8_t* cell = TargetRackCell(target, n, &kind, &number);
  OSErr made = noErr;
  Handle rack = cell ? EnsureInsertRack(cell, gEngineSampleRate, true, &made) : Handle();
  if (ownerKind) *ownerKind = rack ? kind : 0;
  if (ownerNumber) *ownerNumber = rack ? number : -1;
  if (err) *err = rack ? OSErr(noErr) : OSErr(paramErr);
  return rack;
}

OSErr PlacePluginInTarget(int32_t mode, int32_t index, bool front, int32_t strip, int32_t slot) {
  if (mode == kPlaceRescan) return RescanPluginsForChooser();
  if (!PluginInfoAt(index)) return paramErr;
  OSErr err = paramErr;
  switch (mode) {
    case kPlaceInFreeInstrument: {
      int32_t placed = -1;
      err = PlacePluginAsInstrument(index, &placed);
      if (placed >= 0) gCurrentInstrument = placed;
      break;
    }
    case kPlaceInCurrentTrack: err = PlaceInCurrentTrack(index); break;
    case kPlaceInNewTrack: err = PlaceInNewTrack(index); break;
    case kPlaceInStrip:
    case kPlaceInCurrentInstrument: {
      if (mode == kPlaceInStrip && strip < 0) return paramErr;
      Handle rack = GetTargetRack(kTargetInstrument, mode == kPlaceInStrip ? strip : -1, nullptr, nullptr, &err);
      if (rack) err = LoadPluginIntoRack(rack, slot, index);
      break;
    }
    default: return paramErr;
  }
  ResumeAudioWhilePlaying();  // the song playing goes on sounding with the plug-in placed
  if (front) BringPlacedToFront(mode);
  return err;
}

OSErr PlacePluginInStrip(int32_t index, int32_t strip, int32_t slot) {
  if (strip < 0 || strip > GetMasterIndex()) return paramErr;
  if (strip >= gInstrumentCount) return PlacePluginInTarget(kPlaceInStrip, index, false, strip, slot);
  gCurrentInstrument = strip;
  return PlacePluginInTarget(kPlaceInCurrentInstrument, index, false, -1, slot);
}

int32_t FindFreeInstrumentSlot() {
  for (int32_t i = 0; i < gInstrumentCount; ++i) {
    uint8_t* r = GetInstrumentRecord(i);
    if (r && r[kInstDeviceKinds] == kDeviceKindPlugin && !HoldsPlugin(InstrumentView(r).InsertRack()) &&
        !PlaysAnotherDevice(r, i))
      return i;
  }
  return -1;
}

void InstallPluginPlacing() {
  gInsertMenuHooks.placeAsInstrument = PlacePluginAsInstrument;
  gInsertMenuHooks.assignToTarget = AssignPluginToTarget;
  gInsertMenuHooks.placeInStrip = PlacePluginInStrip;
}

void AssignPluginToTarget(Handle rack) {
  if (!rack || !HoldsPlugin(rack)) return;
  if (uint8_t* track = TrackOwningRack(rack)) {
    // A track whose rack took its first instrument plays it: the rack becomes the track's
    // instrument and the track's output that plug-in device (kind 20), registered with the
    // others. A track that plays its rack already has its device follow the changed chain.
    const bool flagged = GetRackFlags(rack) & kRackFlagInstrument;
    if (flagged ? track[kTrackType] != kDeviceKindPlugin : !FindInstrumentInChain(GetRackChainHead(rack))) return;
    SetRackFlags(rack, uint8_t(GetRackFlags(rack) | kRackFlagInstrument));
    track[kTrackType] = kDeviceKindPlugin;
    RebuildPluginDeviceTable();
    GiveOutputsInstruments(rack, -1);
    return;
  }
  for (int32_t i = 0; i < gInstrumentCount; ++i) {
    uint8_t* r = GetInstrumentRecord(i);
    if (!r || r[kInstDeviceKinds] != kDeviceKindPlugin || InstrumentView(r).InsertRack() != rack) continue;
    // The instrument plays through the plug-in's device, which gives it its output port.
    SetRackFlags(rack, uint8_t(GetRackFlags(rack) | kRackFlagInstrument));
    RebuildPluginDeviceTable();
    GiveOutputsInstruments(rack, i);
    return;
  }
}

int32_t CreatePluginInstruments(int32_t count, int32_t device, int32_t first) {
  int32_t made = -1;
  for (int32_t i = 0; i < count && gInstrumentCount < kMaxInstruments; ++i) {
    uint8_t record[kInstrumentSize] = {};
    Str255 name;
    OutputInstrumentName(device, first + i, name);
    InitInstrumentRecord(record, uint8_t((first + i) & 15), kDeviceKindPlugin, uint8_t(device), name, 0);
    if (MakeUniqueInstrumentName(name)) CopyPString(name, InstrumentView(record).Name(), kInstrumentNameMax);
    const int32_t before = gInstrumentCount;
    if (AddInstrumentRecord(record) != noErr || gInstrumentCount == before) break;
    if (made < 0) made = gInstrumentCount - 1;
  }
  return made;
}

bool CanPlaceAsInstrument() { return FindFreeInstrumentSlot() >= 0 || gInstrumentCount < kMaxInstruments; }

bool MakeUniqueInstrumentName(Str255 name) {
  Str255 candidate;
  CopyPString(name, candidate, 255);
  while (NameTaken(candidate)) {
    NextName(candidate);
    if (candidate[0] > kInstrumentNameMax) return false;
  }
  CopyPString(candidate, name, 255);
  return true;
}

OSErr PlacePluginAsInstrument(int32_t index, int32_t* strip) {
  const PluginInfo* entry = PluginInfoAt(index);
  if (!entry || entry->kind == kPluginKindAuConverter) return paramErr;
  int32_t slot = FindFreeInstrumentSlot();
  bool made = slot < 0;
  if (made) slot = AddPluginInstrument(entry);
  uint8_t* r = slot >= 0 ? GetInstrumentRecord(slot) : nullptr;
  if (!r) return memFullErr;
  OSErr err = noErr;
  Handle rack = EnsureInsertRack(r + kInstInsertRack, gEngineSampleRate, true, &err);
  if (rack) err = LoadPluginIntoRack(rack, 0, index);
  if ((!rack || !HoldsPlugin(rack)) && made) {
    RemoveLastInstrument();
    return err != noErr ? err : OSErr(paramErr);
  }
  if (strip) *strip = slot;
  InvalidateInstrumentWindow();
  return err;
}
