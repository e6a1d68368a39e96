// The instrument table's layout, sizing and building.
#include "song/instruments/instrument_table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "platform/memory/memory.h"
#include "platform/text/pascal_strings.h"
#include "base/app_strings.h"
#include "base/audio_driver_lookup.h"
#include "base/error_report.h"
#include "base/memory_reserve.h"
#include "song/instruments/instrument_volumes.h"
#include "song/instruments/output_kinds.h"
#include "song/instruments/plugin_hooks.h"
#include "song/model/audio_engine_hooks.h"

// Holds the instruments, then the aux buses, then the master, as 256-byte records one after
// another.
Handle gInstrumentTable;
// Points into the locked table and must be reloaded through RefreshInstrumentTablePointer after
// the handle is resized or replaced.
uint8_t* gInstruments = nullptr;
int32_t gInstrumentCount = 0;
int32_t gAuxBusCount = 0;
int32_t gCurrentInstrument = 0;
int32_t gCurrentInstrumentPart = 0;
int32_t gInstrumentInsertionPoint = 0;
// The first byte becomes the master entry's device kind in InitMasterEntry.
uint8_t gDefaultInstrumentDevice[2] = {kDeviceKindMidiPort, 0};

namespace {

constexpr int16_t kInstrumentTextList = 138;
constexpr int16_t kAuxBusNameItem = 8;   // item 9, 0-based
constexpr int16_t kMasterNameItem = 9;   // item 10, 0-based
// A built name keeps at most 12 characters before the "-channel" suffix is added.
constexpr int32_t kBuiltNameMax = 12;
constexpr int32_t kPluginNameKeep = 6;

// Counts the instruments, the buses and the one master record.
int32_t TableRecords() { return gInstrumentCount + gAuxBusCount + 1; }

}  // namespace

// Frees the insert rack and the two assignment handles and zeroes their words, so a second call on
// the same record frees nothing.
void DisposeInstrumentResources(uint8_t* record) {
  InstrumentView view(record);
  DisposeInsertRack(view.InsertRack());
  view.SetInsertRack(Handle());
  for (int32_t offset : {kInstPanAssignment, kInstVolumeAssignment}) {
    Handle h(ReadU32BE(record + offset));
    if (h && IsValidHandle(h)) DisposeHandle(h);
    WriteU32BE(record + offset, 0);
  }
}

namespace {

// Names are cut to 16 characters: a 20-character name keeps its first 16.
void CopyName(uint8_t* record, ConstStr255Param name) {
  int32_t n = std::min<int32_t>(name[0], kInstrumentNameMax);
  record[kInstName] = uint8_t(n);
  std::memcpy(record + kInstName + 1, name + 1, size_t(n));
}

void TrimTrailing(StringPtr s, unsigned char c) {
  while (s[0] > 0 && s[s[0]] == c) --s[0];
}

// A plug-in instrument's long name keeps its first and last six characters.
void ShortenPluginName(ConstStr255Param name, StringPtr out) {
  // Names of up to 12 characters are kept whole. A 20-character name becomes characters 1–6
  // followed by characters 15–20.
  if (name[0] <= kBuiltNameMax) {
    PLstrcpy(out, name);
    return;
  }
  out[0] = uint8_t(2 * kPluginNameKeep);
  std::memcpy(out + 1, name + 1, kPluginNameKeep);
  std::memcpy(out + 1 + kPluginNameKeep, name + 1 + name[0] - kPluginNameKeep, kPluginNameKeep);
}

// Each send gets pan 64 (centre) and kSendNewFlags. The level stays 0 from the record's earlier
// clearing.
void InitSendSlots(uint8_t* record) {
  for (int32_t s = 0; s < kInstrumentSends; ++s) {
    record[kInstSends + kInstSendSize * s + 2] = 64;
    record[kInstSends + kInstSendSize * s + 3] = kSendNewFlags;
  }
}

}  // namespace

// Valid indexes run from 0 to TableRecords() - 1, so buses and the master are reachable here as
// well. The result is null without a table or for any other index.
uint8_t* GetInstrumentRecord(int32_t i) {
  if (!gInstruments || i < 0 || i >= TableRecords()) return nullptr;
  return gInstruments + size_t(i) * kInstrumentSize;
}

int32_t GetMasterIndex() { return gInstrumentCount + gAuxBusCount; }

uint8_t* GetMasterEntry() { return GetInstrumentRecord(GetMasterIndex()); }

// Locks the table high before reading its address. A missing or invalid handle leaves gInstruments
// null, which makes every GetInstrumentRecord call return null.
void RefreshInstrumentTablePointer() {
  if (!gInstrumentTable || !IsValidHandle(gInstrumentTable)) {
    gInstruments = nullptr;
    return;
  }
  LockHandleHigh(gInstrumentTable);
  gInstruments = reinterpret_cast<uint8_t*>(*gInstrumentTable);
}

namespace {

// The master entry, last in the table: no output, its default name and settings.
void InitMasterRecord(bool force) {
  uint8_t* master = GetMasterEntry();
  // The no-output kind gives the master a part mask of 0, so it has no driver procedures.
  InitInstrumentRecord(master, 0, kDeviceKindNoOutput, 0, nullptr, 0);
  CopyName(master, GetInstrumentDefaultName(gAuxBusCount));
  InitMasterEntry(force);
}

}  // namespace

// The count is clamped to 1..254, and one extra record is allocated for the master, with no buses.
// Instrument i gets channel i % 16, so index 17 gets channel 1.
OSErr CreateInstrumentTable(int32_t count, uint8_t deviceKind) {
  DisposeInstrumentTable();
  count = std::clamp(count, 1, kMaxInstruments);
  gInstrumentTable = NewHandleClear((count + 1) * kInstrumentSize);
  if (!gInstrumentTable) return MemError();
  gInstrumentCount = count;
  gAuxBusCount = 0;
  RefreshInstrumentTablePointer();
  for (int32_t i = 0; i < count; ++i)
    InitInstrumentRecord(GetInstrumentRecord(i), uint8_t(i % 16), deviceKind, 0, nullptr, 0);
  InitMasterRecord(true);
  return noErr;
}

// The block becomes the table with no instruments or buses, so its first record is the master, and
// the master is reinitialised.
void InstallMasterOnlyTable(Handle block) {
  DisposeInstrumentTable();
  gInstrumentTable = block;
  gInstrumentCount = 0;
  gAuxBusCount = 0;
  RefreshInstrumentTablePointer();
  InitMasterRecord(false);
}

// Each record's handles are freed before the table itself. Counts and the current index then go
// back to 0.
void DisposeInstrumentTable() {
  if (gInstrumentTable && IsValidHandle(gInstrumentTable)) {
    RefreshInstrumentTablePointer();
    for (int32_t i = 0; i < TableRecords(); ++i) DisposeInstrumentResources(GetInstrumentRecord(i));
    DisposeHandle(gInstrumentTable);
  }
  gInstrumentTable = Handle();
  gInstruments = nullptr;
  gInstrumentCount = 0;
  gAuxBusCount = 0;
  gCurrentInstrument = 0;
}

// Works back from the record before the last (the master), counting flagged aux buses up to 8. For
// example, 12 records with records 9 and 10 flagged give 2 buses and 9 instruments. Fewer than 1
// or more than 263 whole records is rejected.
OSErr CountInstrumentTable(Handle block, int32_t* count, int32_t* auxCount) {
  if (!block || !IsValidHandle(block)) return nilHandleErr;
  Size size = GetHandleSize(block);
  int32_t records = size / kInstrumentSize;
  if (records < 1 || records > kMaxInstruments + kMaxAuxBuses + 1) return kBadInstrumentTableErr;
  int32_t run = 0;
  uint8_t* p = reinterpret_cast<uint8_t*>(*block);
  while (run < kMaxAuxBuses && run < records - 1 &&
         (p[size_t(records - 2 - run) * kInstrumentSize] & kInstFlagAuxBus))
    ++run;
  int32_t instruments = records - 1 - run;
  if (instruments > kMaxInstruments) return kBadInstrumentTableErr;
  // A size that is not a multiple of 256 is cut down to the whole records counted.
  if (size % kInstrumentSize != 0) {
    SetHandleSize(block, records * kInstrumentSize);
    p = reinterpret_cast<uint8_t*>(*block);
  }
  // The flag is the only stored marker of a bus: keep it only where the count says so.
  p[size_t(records - 1) * kInstrumentSize] &= uint8_t(~kInstFlagAuxBus);
  for (int32_t i = 0; i < instruments; ++i) p[size_t(i) * kInstrumentSize] &= uint8_t(~kInstFlagAuxBus);
  if (count) *count = instruments;
  if (auxCount) *auxCount = run;
  return noErr;
}

OSErr RecountInstrumentTable() {
  int32_t count = 0, aux = 0;
  OSErr err = CountInstrumentTable(gInstrumentTable, &count, &aux);
  if (err != noErr) return err;
  gInstrumentCount = count;
  gAuxBusCount = aux;
  RefreshInstrumentTablePointer();
  return noErr;
}

// Sizes the table for count instruments plus the current buses plus the master.
OSErr SetInstrumentTableSize(int32_t count) {
  SetHandleSize(gInstrumentTable, (count + gAuxBusCount) * kInstrumentSize + kInstrumentSize);
  return MemError();
}

// The bus and master records are copied into savedTail before the resize, because any change of
// size moves them. The caller must hand savedTail to RestoreAuxAndMasterEntries, which copies them
// back and frees the handle. When the copy cannot be made, savedTail stays empty.
OSErr ResizeInstrumentTable(int32_t newCount, Handle* savedTail, int32_t* clampedCount,
                            int32_t newAuxCount) {
  *savedTail = Handle();
  newCount = std::clamp(newCount, 0, kMaxInstruments);
  newAuxCount = std::clamp(newAuxCount, 0, kMaxAuxBuses);
  if (clampedCount) *clampedCount = newCount;
  if (!gInstruments) return nilHandleErr;
  int32_t tailRecords = gAuxBusCount + 1;
  Handle tail = NewHandle(tailRecords * kInstrumentSize);
  if (!tail) return memFullErr;
  std::memcpy(*tail, GetInstrumentRecord(gInstrumentCount), size_t(tailRecords) * kInstrumentSize);
  *savedTail = tail;
  int32_t oldCount = gInstrumentCount;
  int32_t oldAux = gAuxBusCount;
  gAuxBusCount = newAuxCount;
  // The table is unlocked so that its size can change, and RefreshInstrumentTablePointer locks it
  // again.
  HUnlock(gInstrumentTable);
  OSErr err = SetHandleSizeWithReserve(gInstrumentTable,
                                       (newCount + newAuxCount) * kInstrumentSize + kInstrumentSize);
  if (err != noErr) {
    gAuxBusCount = oldAux;
    RefreshInstrumentTablePointer();
    return err;
  }
  // gInstrumentCount changes only after the resize succeeds. gAuxBusCount was set beforehand, so
  // that on failure it is the one value to roll back.
  gInstrumentCount = newCount;
  RefreshInstrumentTablePointer();
  // The old tail now lives in savedTail; clear every slot behind the surviving instruments
  // so that no two records share a handle.
  int32_t keep = std::min(oldCount, newCount);
  // Growing from 10 to 11 instruments with 2 buses gives 14 records with keep = 10, so records 10
  // to 13 are cleared: the new slot, the buses and the master.
  std::memset(GetInstrumentRecord(keep), 0, size_t(TableRecords() - keep) * kInstrumentSize);
  return noErr;
}

// Shows "failed: reason. kept" as an alert. memFullErr gets a fixed reason; other errors get their
// formatted text and number.
void TellInstrumentTableFailed(OSErr err, const char* failed, const char* kept) {
  char why[200];
  if (err == memFullErr) {
    std::snprintf(why, sizeof why, "there is not enough memory to make the instrument table larger");
  } else {
    Str255 text;
    FormatErrorText(err, text, 1);
    std::snprintf(why, sizeof why, "%.*s (%d)", int(text[0]), reinterpret_cast<const char*>(text + 1), int(err));
  }
  char said[256];
  std::snprintf(said, sizeof said, "%s: %s. %s", failed, why, kept);
  Str255 shown;
  CopyCStringToPascal(said, shown);
  ShowAlertText(shown);
}

// Copies back min(gAuxBusCount, saved - 1) buses and takes the master from the tail's last record.
// Buses beyond those copied stay cleared. The master volume is applied again afterwards.
void RestoreAuxAndMasterEntries(Handle savedTail) {
  if (!savedTail) return;
  int32_t saved = GetHandleSize(savedTail) / kInstrumentSize;
  if (saved >= 1 && gInstruments) {
    const uint8_t* tail = reinterpret_cast<const uint8_t*>(*savedTail);
    int32_t buses = std::min(gAuxBusCount, saved - 1);
    std::memcpy(GetInstrumentRecord(gInstrumentCount), tail, size_t(buses) * kInstrumentSize);
    std::memcpy(GetMasterEntry(), tail + size_t(saved - 1) * kInstrumentSize, kInstrumentSize);
  }
  DisposeHandle(savedTail);
  if (uint8_t* master = GetMasterEntry()) SetMasterVolume(GetInstrumentVolume(master));
}

void InitInstrumentRecord(uint8_t* record, uint8_t channel, uint8_t deviceKind, uint8_t port,
                          ConstStr255Param name, uint16_t portValue) {
  std::memset(record, 0, kInstrumentSize);
  InstrumentView view(record);
  view.SetPort(0, port);
  view.SetDeviceKind(0, deviceKind);
  WriteU16BE(record + kInstPortValues, portValue);
  // The channel is masked to 63 for kinds with an audio driver entry and to 15 otherwise, so 20
  // becomes 4 on a MIDI port.
  view.SetChannel(0, uint8_t(channel & (HasAudioDriverEntry(deviceKind) ? 63 : 15)));
  SetInstrumentVolume(record, 127);
  record[kInstPan] = 64;
  record[kInstPanController] = 10;
  record[kInstFlags] = kInstFlagActive;
  record[kInstVolumeController] = 7;
  record[kInstBendRange] = 2;
  // 0xFF stores program -1, meaning no program.
  record[kInstProgram] = 0xFF;
  InitSendSlots(record);
  Str255 shortened;
  // Plug-in names are shortened before BuildInstrumentName cuts them to 12 characters.
  if (name && deviceKind == kDeviceKindPlugin) {
    ShortenPluginName(name, shortened);
    name = shortened;
  }
  BuildInstrumentName(record, name);
  ResolveInstrumentParts(record, deviceKind == kDeviceKindNoOutput ? 0 : 1);
}

// Parts outside the mask get driver proc 0. Parts inside it have their kind and port normalised
// and their proc looked up, and the mask is stored last.
void ResolveInstrumentParts(uint8_t* record, uint8_t mask) {
  InstrumentView view(record);
  for (int32_t p = 0; p < kInstrumentParts; ++p) {
    if (!(mask & (1 << p))) {
      view.SetDriverProc(p, 0);
      continue;
    }
    uint8_t kind = view.DeviceKind(p);
    uint8_t port = view.Port(p);
    NormalizeKindPair(&kind, &port);
    view.SetDeviceKind(p, kind);
    view.SetPort(p, port);
    view.SetDriverProc(p, GetDriverProcForKind(kind));
  }
  view.SetPartMask(mask);
}

// Without a name, the name comes from the part 0 kind and port. The text is cut to 12 characters,
// then trailing spaces and then trailing dashes are trimmed, and "-" plus the channel + 1 is
// appended, so "Synth" on channel 2 becomes "Synth-3".
void BuildInstrumentName(uint8_t* record, ConstStr255Param name) {
  Str255 source;
  if (name)
    PLstrcpy(source, name);
  else
    PLstrcpy(source, BuildOutputKindName(record[kInstDeviceKinds], record[kInstPorts]));
  Str255 built;
  CopyPString(source, built, kBuiltNameMax);
  TrimTrailing(built, ' ');
  TrimTrailing(built, '-');
  Str255 number;
  NumToString(record[kInstChannels] + 1, number);
  AppendPChar(built, '-');
  AppendPString(built, number);
  CopyName(record, built);
}

// The processor flags are taken first and given back on both paths, and the current index is
// restored. When the table already holds 254 instruments, the resize keeps the count and the
// record is not copied.
OSErr AddInstrumentRecord(const uint8_t* record) {
  uint8_t flags = TakeRealtimeProcessorFlags();
  int32_t saved = gCurrentInstrument;
  bool full = gInstrumentCount >= kMaxInstruments;
  Handle tail;
  int32_t clamped = 0;
  OSErr err = ResizeInstrumentTable(gInstrumentCount + 1, &tail, &clamped, gAuxBusCount);
  if (err != noErr) {
    char failed[120];
    const uint8_t* name = record + kInstName;
    std::snprintf(failed, sizeof failed, "The instrument \"%.*s\" could not be added",
                  std::min<int>(name[0], kInstrumentNameMax), reinterpret_cast<const char*>(name + 1));
    TellInstrumentTableFailed(err, failed, "The instruments stay as they were.");
  } else if (!full) {
    uint8_t* slot = GetInstrumentRecord(gInstrumentCount - 1);
    std::memcpy(slot, record, kInstrumentSize);
    uint32_t device = InstrumentView(slot).PluginDevice();
    // A plug-in's stored second id is turned into the device's current id, which becomes part 0's
    // port.
    if (device != 0) slot[kInstPorts] = GetDeviceId(FindDeviceBySecondId(device));
  }
  RestoreAuxAndMasterEntries(tail);
  gCurrentInstrument = saved;
  ClampProcessorInstruments(flags);
  if (err == noErr) RebuildInstrumentState();  // a table that did not change has nothing to rebuild
  return err;
}

namespace {

// Step 1 of SetAuxBusCount: the buses that go away.
void ReleaseRemovedBuses(int32_t newCount) {
  // Audio engine channels are stopped before the buses go away. Sends on every record, the master
  // and the buses included, that name a removed bus are set to bus 0.
  StopAudioEngineChannels(1);
  // A send may not name a bus that no longer exists, on any record.
  for (int32_t i = 0; i < TableRecords(); ++i) {
    uint8_t* r = GetInstrumentRecord(i);
    for (int32_t s = 0; s < kInstrumentSends; ++s)
      if (GetSendBus(r, s) > newCount) SetSendBus(r, s, 0);
  }
  for (int32_t b = newCount; b < gAuxBusCount; ++b)
    DisposeInstrumentResources(GetInstrumentRecord(gInstrumentCount + b));
}

// New buses start cleared, with the default "Aux n" name and volume 0, while existing buses keep
// their volume. Every bus gets the port, the kind, pan 64 and exactly the active and aux-bus
// flags.
void SetUpBuses(int32_t oldCount, int32_t newCount, uint8_t deviceKind, uint8_t port) {
  for (int32_t i = 0; i < newCount; ++i) {
    uint8_t* bus = GetInstrumentRecord(gInstrumentCount + i);
    int16_t volume = 0;
    if (i >= oldCount) {
      std::memset(bus, 0, kInstrumentSize);
      CopyName(bus, GetInstrumentDefaultName(i));
    } else {
      volume = GetInstrumentVolume(bus);
    }
    InstrumentView view(bus);
    view.SetPort(0, port);
    view.SetFlags(kInstFlagActive | kInstFlagAuxBus);
    view.SetDeviceKind(0, deviceKind);
    SetInstrumentVolume(bus, volume);
    bus[kInstPan] = 64;
  }
}

}  // namespace

// The count is clamped to 0..8. RestoreAuxAndMasterEntries runs before the error check so the
// saved tail is always freed.
OSErr SetAuxBusCount(int32_t newCount, uint8_t deviceKind, uint8_t port, bool rebuild) {
  if (!gInstruments) return nilHandleErr;
  newCount = std::clamp(newCount, 0, kMaxAuxBuses);
  int32_t oldCount = gAuxBusCount;
  if (newCount < oldCount) ReleaseRemovedBuses(newCount);
  Handle tail;
  int32_t clamped = 0;
  OSErr err = ResizeInstrumentTable(gInstrumentCount, &tail, &clamped, newCount);
  RestoreAuxAndMasterEntries(tail);
  if (err != noErr) return err;
  // New bus slots arrive cleared, and RecountInstrumentTable finds buses only through this flag.
  for (int32_t i = 0; i < newCount; ++i) GetInstrumentRecord(gInstrumentCount + i)[kInstFlags] |= kInstFlagAuxBus;
  RecountInstrumentTable();
  if (deviceKind != 0) SetUpBuses(oldCount, newCount, deviceKind, port);
  RebuildDeviceTable();
  if (rebuild) DeleteOrphanedPluginInstruments();
  return noErr;
}

// The master volume is applied on every call. The port and the device kind are set only the first
// time, unless force is set.
void InitMasterEntry(bool force) {
  RefreshInstrumentTablePointer();
  uint8_t* master = GetMasterEntry();
  if (!master) return;
  SetMasterVolume(GetInstrumentVolume(master));
  if ((master[kInstFlags] & kInstFlagMasterReady) && !force) return;
  master[kInstFlags] |= kInstFlagMasterReady;
  master[kInstPorts] = 0;
  master[kInstDeviceKinds] = gDefaultInstrumentDevice[0];
}

// n equal to gAuxBusCount gives the master's name; otherwise the result is the bus name plus n +
// 1, so n = 0 gives "Aux 1". The result lives in the shared gStringBuffer, which the next call
// overwrites.
StringPtr GetInstrumentDefaultName(int32_t n) {
  gStringBuffer[0] = 0;
  bool master = n == gAuxBusCount;
  AppendIndString(kInstrumentTextList, master ? kMasterNameItem : kAuxBusNameItem);
  // Without the application's texts (no resource file) the names are still given.
  if (gStringBuffer[0] == 0) CopyCStringToPascal(master ? "Master" : "Aux ", gStringBuffer);
  if (master) return gStringBuffer;
  Str255 number;
  NumToString(n + 1, number);
  AppendPString(gStringBuffer, number);
  return gStringBuffer;
}
