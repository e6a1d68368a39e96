// Device names: made from the chain's instrument plug-in, unique in the table, shown in
// brackets when the device is not live; and the plug-ins that send MIDI out.
#include <cstdio>
#include <cstring>

#include "platform/memory/memory.h"
#include "plugins/host/insert_chains.h"
#include "plugins/devices/plugin_device_table.h"
#include "plugins/devices/plugin_devices.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/library/plugin_name_split.h"
#include "plugins/library/plugin_table.h"
#include "sequencer/midi/midi_port_build.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"

namespace {

// Names are stored as a length byte followed by up to 31 characters, so every name buffer here is
// 32 bytes.
constexpr uint8_t kMaxDeviceName = 31;

// Copies a length-prefixed string and cuts it to `limit` characters. For example, a 40-character
// source with limit 31 stores length 31 and its first 31 characters. `to` needs room for limit+1
// bytes.
void CopyName(uint8_t* to, const uint8_t* from, uint8_t limit) {
  uint8_t n = from[0] > limit ? limit : from[0];
  to[0] = n;
  std::memcpy(to + 1, from + 1, n);
}


// Compares the length byte and characters of `name` with the bytes at the start of each record, so
// a match needs the same length and the same text. A null table never has a taken name.
bool NameTaken(Handle table, int32_t count, const uint8_t* name) {
  if (!table) return false;
  const auto* p = reinterpret_cast<const uint8_t*>(HandleData(table));
  // Only the first `count` records are checked, and never more than the block holds.
  // RegisterPluginDevice passes its new block with a count that includes the zeroed record it
  // inserted.
  int32_t records = CountDeviceRecords(table) < count ? CountDeviceRecords(table) : count;
  for (int32_t n = 0; n < records; ++n)
    if (std::memcmp(p + size_t(n) * kPluginDeviceSize, name, size_t(name[0]) + 1) == 0) return true;
  return false;
}

// The number after a trailing '-' (0 when there is none) and where the '-' stands.
int32_t TrailingNumber(const uint8_t* name, int32_t* dash) {
  // Walks back over the trailing digits. For "Synth-12" (length 8) the walk stops at index 6 on
  // the '-', so `dash` is 6 and the result is 12. "Synth12", "Synth-" and "123" all give 0.
  int32_t i = name[0];
  while (i > 0 && name[i] >= '0' && name[i] <= '9') --i;
  if (i == name[0] || i < 1 || name[i] != '-') return 0;
  *dash = i;
  int32_t value = 0;
  // Once the value reaches 100000 no more digits are added, so at most six digits are read and the
  // sum stays in range.
  for (int32_t k = i + 1; k <= name[0] && value < 100000; ++k) value = value * 10 + (name[k] - '0');
  return value;
}

// The next name of the series: "-2" appended, or the trailing number raised by one; a name
// too long for the number loses characters before it so that it fits in 31.
bool NextName(uint8_t* name) {
  int32_t dash = 0;
  int32_t number = TrailingNumber(name, &dash);
  char digits[12];
  // snprintf returns the number of digits written. For "Piano-9" that is "10", so len is 2.
  int32_t len = number > 0 ? std::snprintf(digits, sizeof digits, "%d", number + 1) : 1;
  // A name with no trailing number gets '-' just past its end. "Piano" (length 5) puts '-' at 6
  // and '2' at 7, giving "Piano-2".
  if (number <= 0) { dash = name[0] + 1; digits[0] = '2'; }
  if (len + 2 > kMaxDeviceName) return false;
  // For a 31-character name with no number, `dash` would be 32. It is moved to 30, so the last two
  // characters become "-2" and the length stays 31.
  if (dash + len > kMaxDeviceName) dash = kMaxDeviceName - len;
  name[dash] = '-';
  std::memcpy(name + dash + 1, digits, size_t(len));
  name[0] = uint8_t(dash + len);
  return true;
}

}  // namespace

// Uses the library entry's shown name when the instance's table entry exists and has a name.
// Otherwise it uses the instance's own name, capped at 31 characters.
void GetPluginInstanceName(const PluginInstance* record, uint8_t* name) {
  const PluginInfo* info = PluginInfoAt(int32_t(record->tableIndex));
  Str255 shown;
  if (info && info->name[0]) PluginShownName(info, shown);
  CopyName(name, info && info->name[0] ? shown : record->name, kMaxDeviceName);
}

// Starts from the chain's instrument name, or "--" when the chain has none, and steps along its
// series until the name is free. With "Piano" and "Piano-2" taken the result is "Piano-3". If
// NextName gives up, the loop stops on a name that is still taken.
void MakeDeviceName(Handle table, uint32_t chainHead, int32_t count, uint8_t* name) {
  const PluginInstance* instrument = FindInstrumentInChain(chainHead);
  if (instrument) {
    GetPluginInstanceName(instrument, name);
  } else {
    name[0] = 2;
    name[1] = name[2] = '-';
  }
  while (NameTaken(table, count, name))
    if (!NextName(name)) break;
}

// Does nothing when the record has no linked instance. Unlike MakeDeviceName, it does not make the
// name unique.
void RefreshDeviceName(uint8_t* record) {
  if (const PluginInstance* instance = GetPluginInstance(GetDeviceInstanceId(record))) {
    uint8_t name[32];
    GetPluginInstanceName(instance, name);
    PluginDeviceView{record}.SetName(name);
  }
}

const uint8_t* GetDeviceDisplayName(uint32_t kind, uint32_t id, int32_t bracket) {
  // The result lives in one static buffer, so each call overwrites the text returned by the one
  // before.
  static uint8_t shown[256];
  shown[0] = 0;
  PluginDeviceView d{kind == kPluginDeviceKind ? FindPluginDeviceById(id, 0) : nullptr};
  // Gives an empty name for a kind other than plug-in devices, or for an id the table lacks.
  if (!d.p) return shown;
  CopyName(shown, d.Name(), kMaxDeviceName);
  // A track device counts as another song's when no song is current or its song id differs from
  // the current song's.
  bool otherSong = d.IsTrackDevice() && (!gCurrentSong || d.SongId() != SongHeaderView(gCurrentSong).Id());
  // A pending device is always shown in brackets; another song's device only when `bracket` is
  // nonzero.
  if (d.IsPending() || (bracket && otherSong)) BracketName(shown, sizeof shown);
  return shown;
}

// Returns the first non-pending record whose name contains the given device's name, which can be
// the given device itself. For example, "Piano" matches "Piano-2" at offset 0. It returns `id`
// unchanged when nothing matches or the given name is empty.
uint32_t FindDeviceNamedLike(uint32_t id) {
  PluginDeviceView given{FindPluginDeviceById(id, 0)};
  if (!given.p || given.Name()[0] == 0) return id;
  const char* wanted = reinterpret_cast<const char*>(given.Name() + 1);
  size_t length = given.Name()[0];
  for (int32_t n = 0; n < CountTableRecords(); ++n) {
    PluginDeviceView d{GetPluginDeviceRecord(n)};
    const char* name = reinterpret_cast<const char*>(d.Name() + 1);
    // A name shorter than the wanted one cannot contain it.
    if (d.IsPending() || d.Name()[0] < length) continue;
    for (size_t at = 0; at + length <= d.Name()[0]; ++at)
      if (std::memcmp(name + at, wanted, length) == 0) return d.Id();
  }
  return id;
}

void ForEachMidiOutputPlugin(MidiOutputPluginProc callback, void* context) {
  if (!callback) return;
  for (int32_t n = 0; n < CountTableRecords(); ++n) {
    // Link entries run parallel to the records, so index n reaches the instance of record n.
    PluginInstance* instance = GetPluginInstance(gDeviceLinks[n].instance);
    // Only instances with a nonzero routing that were opened with MIDI output are passed on.
    if (!instance || instance->outputRouting == 0 || !(instance->openFlags & kPluginOpenMidiOutput)) continue;
    const PluginInfo* info = PluginInfoAt(int32_t(instance->tableIndex));
    // The two library kinds excluded here are skipped even when they route MIDI out.
    if (!info || info->kind == kPluginKindVstResource || info->kind == kPluginKindAuV1Effect) continue;
    callback(info, GetPluginDeviceRecord(n), instance->outputRouting, context);
  }
}

void GetPluginOutputName(uint8_t* name, uint32_t routing) {
  name[0] = 0;
  // A routing of 0 matches nothing and leaves the name empty. Otherwise the first instance with
  // that routing names it.
  for (int32_t n = 0; n < CountTableRecords() && routing != 0; ++n) {
    const PluginInstance* instance = GetPluginInstance(gDeviceLinks[n].instance);
    if (instance && instance->outputRouting == routing) {
      GetPluginInstanceName(instance, name);
      return;
    }
  }
}
