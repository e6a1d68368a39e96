#include "editing/clipboard/paste_devices.h"

#include <array>

#include "editing/clipboard/event_clipboard.h"
#include "editing/clipboard/paste_options.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "plugins/devices/plugin_device_table.h"
#include "plugins/devices/plugin_devices.h"
#include "plugins/host/insert_racks.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/rack_automation_fields.h"
#include "song/instruments/rack_sharing.h"
#include "song/model/clipboard_record.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_selection.h"
#include "song/undo/undo_copies.h"
#include "song/model/utility_track_access.h"

namespace {

// Old device id -> the id the paste gave its copy (0: none given).
std::array<uint8_t, 256> gPastedDevices{};
// The destination tracks whose routing the paste took from the clipboard.
std::array<bool, kMaxTrackNumbers> gRoutedFromClipboard{};

void MapPastedDevice(uint8_t oldId, uint8_t newId) {
  if (oldId != 0) gPastedDevices[oldId] = newId;
}

bool PlaysDeviceDirectly(const uint8_t* track) {
  return (track[kTrackFlags] & kTrackFlagPlaysInstrument) == 0 && track[kTrackType] == kDeviceKindPlugin;
}

}  // namespace

void ForgetPastedDevices() {
  gPastedDevices.fill(0);
  gRoutedFromClipboard.fill(false);
}

void NoteClipboardRouting() {
  if (HasValidCurrentTrack() && gCurrentTrack[kTrackNumber] < kMaxTrackNumbers)
    gRoutedFromClipboard[gCurrentTrack[kTrackNumber]] = true;
}

uint8_t PastedDeviceId(uint8_t id) { return gPastedDevices[id] != 0 ? gPastedDevices[id] : id; }

void MapPastedInstrumentRecord(uint8_t* record) {
  for (int32_t p = 0; p < kInstrumentParts; ++p)
    if (record[kInstDeviceKinds + p] == kDeviceKindPlugin)
      record[kInstPorts + p] = PastedDeviceId(record[kInstPorts + p]);
}

OSErr ApplyPastedRack(Handle clipboardRack, bool ownChannel) {
  if (!clipboardRack || !IsValidHandle(clipboardRack) || !HasValidCurrentTrack()) return noErr;
  if (!RackHasSavedState(clipboardRack)) return noErr;
  Handle kept(ReadU32BE(gCurrentTrack + kTrackInsertRack));
  if (RackHasSavedState(kept)) return noErr;  // a state of its own waits there already
  OSErr err = GiveRackSavedState(clipboardRack, gCurrentTrack + kTrackInsertRack, GetRackSampleRate(clipboardRack));
  Handle rack(ReadU32BE(gCurrentTrack + kTrackInsertRack));
  // Only a rack that took the state plays the copied instrument: one with plug-ins of its
  // own keeps them and its device.
  if (err != noErr || !RackHasSavedState(rack)) return err;
  if (!(GetRackFlags(clipboardRack) & kRackFlagInstrument)) return noErr;
  SetRackFlags(rack, uint8_t(GetRackFlags(rack) | kRackFlagInstrument));
  return RegisterPastedRack(rack, ownChannel, GetRackDeviceIdByte(clipboardRack));
}

OSErr RegisterPastedRack(Handle rack, bool ownChannel, uint8_t oldId) {
  SetRackDeviceIdByte(rack, 0);  // never the source's device, whatever happens below
  int32_t id = -1;
  OSErr err = RegisterPluginDevice(rack, &id, -1);
  RefreshCurrentSongPtr();
  if (err != noErr) return err;
  MapPastedDevice(oldId, uint8_t(id));
  // A track that routes its own channel plays the device through its instruments, which the
  // paste matches from the clipboard's records as mapped here.
  if (!ownChannel) MatchPastedDevice();
  return noErr;
}

void MatchPastedDevice() {
  if (!HasValidCurrentTrack() || gCurrentTrack[kTrackNumber] >= kMaxTrackNumbers ||
      !gRoutedFromClipboard[gCurrentTrack[kTrackNumber]] || !PlaysDeviceDirectly(gCurrentTrack))
    return;
  gCurrentTrack[kTrackMidiOutput] = PastedDeviceId(gCurrentTrack[kTrackMidiOutput]);
}

void MatchPastedDevicesOfDestinations() {
  const uint8_t* record = GetClipboardRecord();
  if (!record) return;
  for (int32_t n = 0; n < kMaxTrackNumbers; ++n) {
    int32_t destination = n + gPasteTrackOffset;
    if (!IsSlotInSelection(record + kClipboardTracks, n) || destination < 0 || destination >= kMaxTrackNumbers) continue;
    if (SelectTrackWithNumber(destination)) MatchPastedDevice();
  }
}
