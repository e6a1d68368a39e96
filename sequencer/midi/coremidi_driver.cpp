/*
 * Runs the program's MIDI link through the system MIDI services: one client with an output port
 * and an input port, eight input entries, a sync input and four sync outputs, each kept by unique
 * ID and resolved to an endpoint when needed. Connected inputs pass their own entry's address as
 * the connection reference, with flags telling ordinary from sync input. The notification
 * procedure only sets bits in an atomic word and clears endpoints of removed sources;
 * ApplyMidiSetupChanges later consumes those bits, rebuilds the port table, adopts new sources and
 * reconnects. Reconnecting needs Disconnect, then Resolve, then Connect, because
 * ConnectMidiSources does nothing while the connected flag is set.
 */
#include "sequencer/midi/coremidi_driver.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/coremidi/midi_services.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/resources/resource_manager.h"
#include "platform/text/cf_data.h"
#include "platform/text/cf_base.h"
#include "platform/text/cf_string.h"
#include "sequencer/clock/transport_clock.h"
#include "sequencer/midi/midi_clock_out.h"
#include "sequencer/midi/midi_input.h"
#include "sequencer/midi/midi_output.h"
#include "sequencer/midi/midi_port_build.h"
#include "sequencer/midi/midi_setup_file.h"
#include "sequencer/midi/mmc_sender.h"
#include "sequencer/midi/mtc_receiver.h"
#include "sequencer/midi/processor_routing.h"
#include "sequencer/midi/realtime_processors.h"
#include "sequencer/transport/playback_control.h"
#include "sequencer/transport/sync_source.h"
#include "sequencer/transport/transport_tempo.h"
#include "base/app_strings.h"

// Shared by every function here and by the notification procedure, which writes notificationBits
// and clears endpoints of removed sources.
MidiDriverState gMidiDriver;
uint16_t gMidiPrefs = kMidiPrefHostTimeStamps;

namespace {

constexpr uint16_t kBitSetupChanged = 1u << kMIDIMsgSetupChanged;
constexpr uint16_t kBitObjectAdded = 1u << kMIDIMsgObjectAdded;

// A source can still be found by unique ID after it has gone from the source list; this scan
// rejects it.
bool IsPresentSource(MIDIEndpointRef e) {
  for (ItemCount i = 0; i < MIDIGetNumberOfSources(); ++i)
    if (MIDIGetSource(i) == e) return true;
  return false;
}

// The unique IDs of the present sources, in the order the system lists them.
std::vector<uint32_t> PresentSourceIds() {
  std::vector<uint32_t> ids;
  for (ItemCount i = 0; i < MIDIGetNumberOfSources(); ++i) ids.push_back(GetEndpointUniqueID(MIDIGetSource(i)));
  return ids;
}

bool IsAnInput(uint32_t id) {
  for (const MidiEndpointEntry& in : gMidiDriver.inputs)
    if (in.uniqueId == id) return true;
  return false;
}

// True when there is no sync source or it is also an input. In either case it needs no connection
// of its own, so the same endpoint is never connected twice.
bool SyncIsAnInput() {
  if (!gMidiDriver.syncInput.endpoint) return true;
  for (const MidiEndpointEntry& in : gMidiDriver.inputs)
    if (in.endpoint == gMidiDriver.syncInput.endpoint) return true;
  return false;
}

}  // namespace

MIDIEndpointRef FindEndpointByUniqueID(uint32_t uniqueId, MIDIObjectType wanted) {
  // 0 means "no ID", so it never reaches the lookup.
  if (!uniqueId) return 0;
  MIDIObjectRef object = 0;
  MIDIObjectType type = kMIDIObjectType_Other;
  if (MIDIObjectFindByUniqueID(MIDIUniqueID(uniqueId), &object, &type) != noErr) return 0;
  if (type != wanted) return 0;
  if (wanted == kMIDIObjectType_Source && !IsPresentSource(object)) return 0;
  return object;
}

uint32_t GetEndpointUniqueID(MIDIEndpointRef endpoint) {
  SInt32 id = 0;
  // A failed read gives 0, the same value callers treat as no ID.
  if (MIDIObjectGetIntegerProperty(endpoint, kMIDIPropertyUniqueID, &id) != noErr) return 0;
  return uint32_t(id);
}

namespace {

constexpr int16_t kUnnamedPortStringId = 131;  // 'STR ': the name of a port with none
constexpr int16_t kNoPortStringIndex = 110;    // general text: the "no port" id

std::string ObjectName(MIDIObjectRef object, bool displayFirst) {
  CFStringRef name = nullptr;
  if (displayFirst && MIDIObjectGetStringProperty(object, kMIDIPropertyDisplayName, &name) != noErr)
    name = nullptr;
  // Falls back to the plain name when the display name was skipped or unreadable; the returned
  // string is released after conversion.
  if (!name && MIDIObjectGetStringProperty(object, kMIDIPropertyName, &name) != noErr) name = nullptr;
  if (!name) return {};
  std::string text = CFStringToUTF8(name);
  CFRelease(name);
  return text;
}

// Drivers give many ports one of these names; the entity or device then names it better.
bool IsGenericPortName(const std::string& name) {
  return name.empty() || name == "Port 1" || name == "New Port";
}

// The first object an endpoint's connection list names that is present (an external device).
MIDIObjectRef ConnectedObject(MIDIEndpointRef endpoint) {
  CFDataRef data = nullptr;
  if (MIDIObjectGetDataProperty(endpoint, kMIDIPropertyConnectionUniqueID, &data) != noErr || !data)
    return 0;
  MIDIObjectRef found = 0;
  const UInt8* bytes = CFDataGetBytePtr(data);
  // The connection property packs big-endian 32-bit unique IDs. Eight bytes give two IDs; zero IDs
  // are skipped and the loop stops at the first object found.
  for (CFIndex at = 0; bytes && at + 4 <= CFDataGetLength(data) && !found; at += 4) {
    MIDIObjectType type;
    MIDIUniqueID id = MIDIUniqueID(ReadU32BE(bytes + at));
    if (id != 0 && MIDIObjectFindByUniqueID(id, &found, &type) != noErr) found = 0;
  }
  CFRelease(data);
  return found;
}

std::string EntityOrDeviceName(MIDIEndpointRef endpoint) {
  MIDIEntityRef entity = 0;
  if (MIDIEndpointGetEntity(endpoint, &entity) != noErr || !entity) return {};
  std::string name = ObjectName(entity, false);
  // A generic entity name defers to the device's name, but is still returned when the device has
  // no name.
  if (!IsGenericPortName(name)) return name;
  MIDIDeviceRef device = 0;
  if (MIDIEntityGetDevice(entity, &device) != noErr || !device) return name;
  std::string deviceName = ObjectName(device, false);
  return deviceName.empty() ? name : deviceName;
}

void StorePortName(const std::string& text, uint8_t* buffer, int32_t size) {
  // For size 32 and a 40-character text, n = min(40, 31, 255) = 31: the length byte is 31 and 31
  // bytes follow.
  size_t n = std::min<size_t>({text.size(), size_t(size - 1), 255});
  buffer[0] = uint8_t(n);
  std::memcpy(buffer + 1, text.data(), n);
}

std::string UnnamedPortName() {
  StringHandle h = GetString(kUnnamedPortStringId);
  if (!h || GetHandleSize(Handle(h)) < 1) return {};
  const uint8_t* p = reinterpret_cast<const uint8_t*>(HandleData(Handle(h)));
  // The length byte is clamped to the bytes the handle actually holds.
  size_t n = std::min<size_t>(p[0], size_t(GetHandleSize(Handle(h)) - 1));
  return std::string(reinterpret_cast<const char*>(p + 1), n);
}

}  // namespace

void GetEndpointDisplayName(MIDIEndpointRef endpoint, uint8_t* buffer, int32_t size,
                            bool followConnection) {
  if (!buffer || size <= 0) return;
  buffer[0] = 0;
  MIDIObjectRef named = endpoint;
  if (followConnection)
    if (MIDIObjectRef connected = ConnectedObject(endpoint)) named = connected;
  std::string text = ObjectName(named, true);
  // The entity or device fallback applies only to the endpoint's own name, never to a connected
  // device's name.
  if (IsGenericPortName(text) && named == endpoint) {
    std::string better = EntityOrDeviceName(endpoint);
    if (!better.empty()) text = better;
  }
  if (text.empty()) text = UnnamedPortName();
  StorePortName(text, buffer, size);
}

void GetEndpointNameByUniqueID(uint32_t uniqueId, uint8_t* buffer, int32_t size) {
  if (!buffer || size <= 0) return;
  buffer[0] = 0;
  if (uniqueId == 0xFFFFFFFFu) {
    ConstStr255Param none = GetAppString(kNoPortStringIndex);
    // Reads the length-prefixed application string and stores it like any port name.
    StorePortName(std::string(reinterpret_cast<const char*>(none + 1), none[0]), buffer, size);
    return;
  }
  MIDIEndpointRef endpoint = FindEndpointByUniqueID(uniqueId, kMIDIObjectType_Destination);
  // Destinations are tried first, so an ID that matches both kinds names the destination.
  if (!endpoint) endpoint = FindEndpointByUniqueID(uniqueId, kMIDIObjectType_Source);
  if (endpoint) GetEndpointDisplayName(endpoint, buffer, size);
}

uint32_t FindDestinationUniqueIDByName(const uint8_t* name) {
  if (!name || name[0] == 0) return 0;
  ItemCount count = MIDIGetNumberOfDestinations();
  for (ItemCount i = 0; i < count; ++i) {
    MIDIEndpointRef endpoint = MIDIGetDestination(i);
    uint8_t shown[256];
    GetEndpointDisplayName(endpoint, shown, sizeof shown);
    // A prefix test: a shown name "Synth Module" matches name "Synth". The first destination in
    // system order wins.
    if (shown[0] >= name[0] && std::memcmp(shown + 1, name + 1, name[0]) == 0)
      return GetEndpointUniqueID(endpoint);
  }
  return 0;
}

void CountMidiEndpoints() {
  gMidiDriver.sourceCount = int32_t(MIDIGetNumberOfSources());
  gMidiDriver.destinationCount = int32_t(MIDIGetNumberOfDestinations());
  // This bit is only ever set here, never cleared.
  if (gMidiDriver.destinationCount >= 2) gMidiPrefs |= kMidiPrefManyDestinations;
}

void ResolveMidiEndpoints() {
  for (MidiEndpointEntry& in : gMidiDriver.inputs)
    in.endpoint = FindEndpointByUniqueID(in.uniqueId, kMIDIObjectType_Source);
  gMidiDriver.syncInput.endpoint = FindEndpointByUniqueID(gMidiDriver.syncInput.uniqueId, kMIDIObjectType_Source);
  for (MidiEndpointEntry& out : gMidiDriver.syncOutputs)
    out.endpoint = FindEndpointByUniqueID(out.uniqueId, kMIDIObjectType_Destination);
}

bool TakeSourceAsInput(uint32_t uniqueId) {
  // A 0 ID or one already held by an input is refused, so no source fills two entries.
  if (uniqueId == 0 || IsAnInput(uniqueId)) return false;
  for (int32_t n = 0; n < kMidiInputCount; ++n) {
    if (gMidiDriver.inputs[n].uniqueId != 0) continue;
    SetMidiInput(n, uniqueId);
    return true;
  }
  return false;
}

bool AdoptNewMidiSources() {
  std::vector<uint32_t> present = PresentSourceIds();
  const std::vector<uint32_t>& known = gMidiDriver.knownSources;
  bool adopted = false;
  for (uint32_t id : present)
    if (std::find(known.begin(), known.end(), id) == known.end()) adopted = TakeSourceAsInput(id) || adopted;
  // Known sources are replaced whether or not they were adopted. A new source refused because
  // every entry was full is therefore not offered again.
  gMidiDriver.knownSources = std::move(present);
  return adopted;
}

void SetMidiInput(int32_t n, uint32_t uniqueId) {
  if (n < 0 || n >= kMidiInputCount) return;
  MidiEndpointEntry& in = gMidiDriver.inputs[n];
  in.uniqueId = uniqueId;
  in.endpoint = FindEndpointByUniqueID(uniqueId, kMIDIObjectType_Source);
  // The name is cleared first, so an absent source leaves an empty name.
  std::memset(gMidiDriver.names[n], 0, kMidiNameSize);
  if (in.endpoint) GetEndpointDisplayName(in.endpoint, gMidiDriver.names[n], kMidiNameSize);
}

OSStatus ConnectMidiSources() {
  if (!gMidiDriver.inputPort) return kMIDIInvalidPort;
  // Already connected means nothing is done; callers disconnect first to reconnect.
  if (gMidiDriver.connected) return noErr;
  OSStatus result = noErr;
  for (MidiEndpointEntry& in : gMidiDriver.inputs) {
    if (!in.endpoint) continue;
    // The entry's address is the reference the read procedure receives; the sync source shared
    // with an input gets both flags.
    in.flags = in.endpoint == gMidiDriver.syncInput.endpoint ? (kInputOrdinary | kInputSync) : kInputOrdinary;
    OSStatus s = MIDIPortConnectSource(gMidiDriver.inputPort, in.endpoint, &in);
    if (s != noErr) result = s;
  }
  if (!SyncIsAnInput()) {
    gMidiDriver.syncInput.flags = kInputSync;
    OSStatus s = MIDIPortConnectSource(gMidiDriver.inputPort, gMidiDriver.syncInput.endpoint, &gMidiDriver.syncInput);
    if (s != noErr) result = s;
  }
  // Marked connected even when a connection failed; the last failure is returned.
  gMidiDriver.connected = true;
  return result;
}

void DisconnectMidiSources() {
  if (!gMidiDriver.connected) return;
  for (MidiEndpointEntry& in : gMidiDriver.inputs)
    if (in.endpoint) MIDIPortDisconnectSource(gMidiDriver.inputPort, in.endpoint);
  if (!SyncIsAnInput()) MIDIPortDisconnectSource(gMidiDriver.inputPort, gMidiDriver.syncInput.endpoint);
  gMidiDriver.connected = false;
}

OSStatus MidiSetupClient() {
  OSStatus s = MIDIClientCreate(CFSTR("Zarin"), HandleMidiNotification, &gMidiDriver, &gMidiDriver.client);
  if (s != noErr) return s;
  s = MIDIOutputPortCreate(gMidiDriver.client, CFSTR("NormOut"), &gMidiDriver.outputPort);
  if (s != noErr) return s;
  s = MIDIInputPortCreate(gMidiDriver.client, CFSTR("NormIn"), MidiReadProc, &gMidiDriver, &gMidiDriver.inputPort);
  if (s != noErr) return s;
  // The shared output port is published only after all three creations succeed.
  gMidiOutputPort = gMidiDriver.outputPort;
  return noErr;
}

OSStatus MidiInit() {
  OSStatus s = MidiSetupClient();
  if (s != noErr) return s;
  InstallMidiOutputProcs();
  InstallSyncOutputs();
  CreateDefaultInputProcessor();
  BindProcessorsToTracks();
  CountMidiEndpoints();
  gMidiDriver.knownSources = PresentSourceIds();
  LoadSavedPortTable();
  BuildPortTable(false);
  // With no endpoints at all, the saved set-up is not loaded and start-up still succeeds.
  if (gMidiDriver.sourceCount == 0 && gMidiDriver.destinationCount == 0) return noErr;
  LoadMidiSetup();
  ResolveMidiEndpoints();
  // When sources were found under new IDs, the entries are resolved again.
  if (FindMovedSources()) ResolveMidiEndpoints();
  bool any = std::any_of(std::begin(gMidiDriver.inputs), std::end(gMidiDriver.inputs),
                         [](const MidiEndpointEntry& e) { return e.endpoint != 0; });
  // -1 tells the caller that no saved input is present, the case RefreshMidiSources handles.
  if (!any) return -1;
  return ConnectMidiSources();
}

OSStatus RefreshMidiSources() {
  if (!gMidiDriver.inputPort) return kMIDIInvalidPort;
  gMidiDriver.knownSources.clear();  // every present source is new: a first start's look
  AdoptNewMidiSources();
  // Must come before resolving, since ConnectMidiSources returns early while connected.
  DisconnectMidiSources();
  ResolveMidiEndpoints();
  return ConnectMidiSources();
}

void MidiShutDown() {
  DisconnectMidiSources();
  if (gMidiDriver.client) MIDIClientDispose(gMidiDriver.client);
  // Zeroed references make ConnectMidiSources answer kMIDIInvalidPort afterwards.
  gMidiDriver.client = gMidiDriver.outputPort = gMidiDriver.inputPort = 0;
  gMidiOutputPort = 0;
  SetDriverProcById(kMidiPortDriverProc, nullptr);
}

void HandleMidiNotification(const MIDINotification* message, void*) {
  // Only IDs 0..15 fit the 16-bit notification word.
  if (!message || message->messageID < 0 || message->messageID > 15) return;
  // Only flags the change here; rebuilding waits for ApplyMidiSetupChanges.
  gMidiDriver.notificationBits.fetch_or(uint16_t(1u << message->messageID));
  if (message->messageID == kMIDIMsgObjectRemoved) {
    auto* n = reinterpret_cast<const MIDIObjectAddRemoveNotification*>(message);
    if (n->childType != kMIDIObjectType_Source) return;
    for (MidiEndpointEntry& in : gMidiDriver.inputs)
      if (in.endpoint == n->child) in.endpoint = 0;
    if (gMidiDriver.syncInput.endpoint == n->child) gMidiDriver.syncInput.endpoint = 0;
  } else if (message->messageID == kMIDIMsgPropertyChanged) {
    auto* n = reinterpret_cast<const MIDIObjectPropertyChangeNotification*>(message);
    uint32_t id = GetEndpointUniqueID(n->object);
    // A property change on an input's source is treated as an added object, so the next idle pass
    // reconnects.
    if (id && IsAnInput(id)) gMidiDriver.notificationBits.fetch_or(kBitObjectAdded);
  }
}

void ApplyMidiSetupChanges() {
  // The exchange takes and clears every bit at once, so a notification arriving afterwards waits
  // for the next call. Bits other than the two tested are dropped.
  uint16_t bits = gMidiDriver.notificationBits.exchange(0);
  if (!(bits & (kBitSetupChanged | kBitObjectAdded))) return;
  CountMidiEndpoints();
  BuildPortTable(true);
  bool adopted = AdoptNewMidiSources();
  // Reconnects only when inputs were connected or a new one was taken.
  if (gMidiDriver.connected || adopted) {
    DisconnectMidiSources();
    ResolveMidiEndpoints();
    ConnectMidiSources();
  }
}

// The second argument is ignored and the result is always 0.
int32_t SendToSyncOutputs(uint8_t* record, int32_t) {
  for (const MidiEndpointEntry& out : gMidiDriver.syncOutputs)
    if (out.endpoint) MidiSendPacket(record, out.endpoint);
  return 0;
}

namespace {

// The pre-filter of the sync input for the sync source: the time-code receiver for the
// time-code sources, the MIDI clock receiver for source 3; in the audio-clock mode without
// time code the clock sends no MIDI clock.
void ChooseSyncPreFilter() {
  const uint8_t playBits = gTransportClock.playBits;
  // On when tempo tapping is set or the pre-filter is not switched off. Time code overrides both
  // later choices.
  bool on = (gMidiInputOptions & kInputTempoTapped) || !(playBits & kPlayBitSyncPreFilterOff);
  bool timeCode = (playBits & kPlayBitTimeCode) != 0;
  MidiPreFilter filter = IsNotRealTimeStatus;
  if (timeCode) filter = ReceiveMtcMessage;
  else if (on && gAudioClockMode) gTransportClock.midiClockSend = kNoDriverProc;
  else if (on && gClockSyncSource == kSyncSourceMidiClock)
    filter = ReceiveMidiClockMessage;
  // Stored atomically, since the filter is read through an atomic.
  gSyncPreFilter.store(filter);
}

}  // namespace

void InstallSyncOutputs() {
  SetDriverProcById(kSyncOutputsDriverProc, SendToSyncOutputs);
  // Set before ChooseSyncPreFilter, which may switch the clock output off again in audio-clock
  // mode.
  gTransportClock.midiClockSend = kSyncOutputsDriverProc;
  gMmcOutputSend = kSyncOutputsDriverProc;
  gMmcEnabled = 1;
  ChooseSyncPreFilter();
}
