// The device-channel menu of a track's channel column: the channel modes, the audio device's
// channel pairs, the track's own channel on devices that have one, and the MIDI endpoints of
// an instrument track.
#include <algorithm>

#include "audio/devices/coreaudio_devices.h"
#include "audio/recording/record_input_list.h"
#include "editors/tracklist/track_menus.h"
#include "platform/coremidi/midi_services.h"
#include "platform/memory/byte_order.h"
#include "platform/quickdraw/ports.h"
#include "platform/resources/resource_manager.h"
#include "sequencer/clock/tick_scheduler.h"
#include "sequencer/midi/coremidi_driver.h"
#include "sequencer/transport/song_modes.h"
#include "toolkit/dialogs/drawn_popups.h"
#include "song/instruments/output_kinds.h"
#include "song/instruments/track_audio_kinds.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"

namespace {

constexpr int16_t kGeneralTexts = 129;
// Items of list 129: the prefix put before each mode in the own-channel group, and the text of the
// None item.
constexpr int16_t kOwnChannelText = 43, kNoneText = 24;
constexpr int16_t kFirstModeText = 2;  // STR# 166 items 2..4: the three modes
constexpr int32_t kModes = 3;
// Written to the track's device byte when None is chosen; the channel cell then shows "--" for the
// device half.
constexpr uint8_t kNoDevice = 11;
constexpr uint8_t kAudioDevice = 19;

// The audio device the track's channel belongs to: its own (+136) when it names an audio
// device, else the program's.
uint8_t TrackAudioDeviceKind() {
  uint8_t kind = gCurrentTrack ? gCurrentTrack[kTrackDeviceChannel1] : 0;
  return kind == 17 || kind == 19 || kind == 23 || kind == 24 ? kind : kAudioDevice;
}


// Clears the mode field and the own-channel flag, keeps every other bit of the byte, then writes
// the new mode and flag; the callers pass a mode of 0..2.
void SetTrackModeBits(uint8_t mode, bool own) {
  uint8_t other = gCurrentTrack[kTrackModeFlags] & uint8_t(~(kTrackChannelModeMask | kTrackOwnChannelFlag));
  gCurrentTrack[kTrackModeFlags] = uint8_t(other | (mode << kTrackChannelModeShift) | (own ? kTrackOwnChannelFlag : 0));
}

// destination is a 0-based index into the CoreMIDI destinations; the track keeps the endpoint's
// unique ID and a copy of its display name, so the cell can still name it in brackets once the
// endpoint is gone.
void StoreEndpoint(int32_t destination) {
  MIDIEndpointRef endpoint = MIDIGetDestination(ItemCount(destination));
  uint8_t name[256] = {};
  GetEndpointDisplayName(endpoint, name, int32_t(sizeof name));
  WriteU32BE(gCurrentTrack + kTrackEndpointId, GetEndpointUniqueID(endpoint));
  uint8_t* stored = gCurrentTrack + kTrackEndpointName;
  // The length byte is capped at kTrackEndpointNameSize - 1 so the length and its text fit the
  // field; longer names are cut.
  stored[0] = uint8_t(std::min<int32_t>(name[0], kTrackEndpointNameSize - 1));
  std::copy(name + 1, name + 1 + stored[0], stored + 1);
  // The port value: the destination's place among the endpoints, from 1 (0 means none).
  WriteU16BE(gCurrentTrack + kTrackPortValue, uint16_t(destination + 1));
  RefreshCurrentTrackDriver();
  RefreshTrackDestination(gCurrentSongHandle, GetCurrentTrackIndex());  // a playing track too
}

// "None": the track names no destination any more and plays to its own output again.
void ClearEndpoint() {
  // With both the ID and the port value at 0, the channel cell's destination half shows list 129
  // item 104 rather than "--".
  WriteU32BE(gCurrentTrack + kTrackEndpointId, 0);
  std::fill(gCurrentTrack + kTrackEndpointName, gCurrentTrack + kTrackEndpointName + kTrackEndpointNameSize, uint8_t(0));
  WriteU16BE(gCurrentTrack + kTrackPortValue, 0);
  RefreshCurrentTrackDriver();
  RefreshTrackDestination(gCurrentSongHandle, GetCurrentTrackIndex());
}

void AddText(int16_t list, int16_t item, ConstStr255Param prefix = nullptr) {
  Str255 text{}, part;
  if (prefix) std::copy(prefix, prefix + prefix[0] + 1, text);
  GetIndString(part, list, item);
  // n keeps the joined text within a Str255: after a 250-byte prefix, only 5 bytes of the part are
  // copied.
  int32_t n = std::min<int32_t>(part[0], 255 - text[0]);
  std::copy(part + 1, part + 1 + n, text + text[0] + 1);
  text[0] = uint8_t(text[0] + n);
  AddPopUpItem(text);
}

// Item indices are 0-based and follow LayoutDeviceChannelMenu exactly: mode items, three per pair,
// own items, None, a separator, then the endpoints. The Disable calls rely on that order.
void BuildPopUp(const DeviceChannelLayout& layout, int32_t channels) {
  BeginPopUpMenu();
  // The channel groups are skipped only when endpoints are listed and None sits at item 0.
  if (layout.firstEndpoint < 0 || layout.noneItem > 0) {
    for (int16_t m = 0; m < kModes; ++m) AddText(kChannelModeTexts, int16_t(kFirstModeText + m));
    for (int32_t p = 0; p < layout.pairs; ++p)
      for (int32_t m = 0; m < kModes; ++m) {
        Str255 name;
        GetInputPairName(2 * p, m, name);
        AddPopUpItem(name);
        // Pair p covers channels 2p and 2p + 1. With 3 channels, pair 1 has channel 2 alone, so of
        // its items 6..8 only item 6 (mode 0) stays enabled.
        if (2 * p + 1 >= channels && m > 0) DisablePopUpItem(kModes * (p + 1) + m);
      }
    if (channels == 1) {
      DisablePopUpItem(1);
      DisablePopUpItem(2);
    }
    Str255 own;
    GetIndString(own, kGeneralTexts, kOwnChannelText);
    // Each own-channel item is the prefix from list 129 item 43 followed by the mode's text; this
    // group exists only when the layout has an ownFirst.
    for (int16_t m = 0; layout.ownFirst >= 0 && m < kModes; ++m) AddText(kChannelModeTexts, int16_t(kFirstModeText + m), own);
  }
  if (layout.noneItem < 0) return;
  AddText(kGeneralTexts, kNoneText);
  // A one-character "-" item, disabled next, sits between None and the endpoints;
  // ChooseDeviceChannelItem ignores it.
  AddPopUpItem(reinterpret_cast<const unsigned char*>("\001-"));
  DisablePopUpItem(layout.noneItem + 1);
  for (int32_t e = 0; e < layout.endpoints; ++e) {
    uint8_t name[256] = {};
    GetEndpointDisplayName(MIDIGetDestination(ItemCount(e)), name, int32_t(sizeof name));
    AddPopUpItem(name);
  }
}

}  // namespace

uint8_t GetTrackChannelMode() {
  return uint8_t((gCurrentTrack[kTrackModeFlags] & kTrackChannelModeMask) >> kTrackChannelModeShift);
}

bool TrackHasOwnChannel() { return (gCurrentTrack[kTrackModeFlags] & kTrackOwnChannelFlag) != 0; }

bool DeviceHasOwnChannels(uint8_t deviceKind) { return deviceKind == 17 || deviceKind == 19 || deviceKind == 24; }

// Example: 4 channels on a kind for which DeviceHasOwnChannels holds, with 3 endpoints, gives
// items 0..8 for the modes and 2 pairs, own items 9..11, None at 12, the separator at 13,
// endpoints 14..16 and a count of 17. A negative endpoints count leaves the None and endpoint
// fields untouched.
DeviceChannelLayout LayoutDeviceChannelMenu(int32_t channels, uint8_t deviceKind, int32_t endpoints) {
  DeviceChannelLayout l;
  l.pairs = channels > 0 ? (channels + 1) / 2 : 0;
  l.count = kModes * (1 + l.pairs);
  if (DeviceHasOwnChannels(deviceKind)) l.ownFirst = l.count, l.count += kModes;
  if (endpoints >= 0) {
    l.noneItem = l.count;
    l.firstEndpoint = l.count + 2;
    l.endpoints = endpoints;
    l.count = l.firstEndpoint + endpoints;
  }
  return l;
}

// An own-channel track maps to its mode in the own group. Otherwise the stored pair index p and
// the mode give 3p + mode + 3, so pair 1 in mode 2 is item 8. The result is never one of the first
// three items, and a pair past the device's current pairs gives -1.
int32_t CheckedDeviceChannelItem(const DeviceChannelLayout& l) {
  if (!gCurrentTrack) return -1;
  int32_t mode = GetTrackChannelMode();
  if (TrackHasOwnChannel()) return l.ownFirst >= 0 ? l.ownFirst + mode : -1;
  int32_t item = kModes * gCurrentTrack[kTrackDeviceChannel2] + mode + kModes;
  return item < kModes * (1 + l.pairs) ? item : -1;
}

namespace {

struct ChannelChoice {
  const DeviceChannelLayout* layout;
  int32_t item;
};

// The tests run from the highest group down (endpoints, None, own, then pairs and modes) because
// each group starts above the one before it. Testing ownFirst first would read endpoint and None
// items as own-channel items.
int32_t StoreChannelChoice(void* context) {
  SetCurrentUndoKind(kUndoKindEdit);
  const DeviceChannelLayout& l = *static_cast<ChannelChoice*>(context)->layout;
  int32_t i = static_cast<ChannelChoice*>(context)->item;
  if (l.firstEndpoint >= 0 && i >= l.firstEndpoint) {
    StoreEndpoint(i - l.firstEndpoint);
  } else if (i == l.noneItem) {
    gCurrentTrack[kTrackDeviceChannel1] = kNoDevice;
    ClearEndpoint();
  } else if (l.ownFirst >= 0 && i >= l.ownFirst) {
    gCurrentTrack[kTrackDeviceChannel1] = TrackAudioDeviceKind();
    SetTrackModeBits(uint8_t(i % kModes), true);
  } else {
    // A top mode item (0..2) changes only the mode and keeps an own flag already set. A pair item
    // clears the flag and stores the pair: item 7 gives pair 7 / 3 - 1 = 1 and mode 1.
    bool own = TrackHasOwnChannel() && i < kModes;
    if (i >= kModes) {
      gCurrentTrack[kTrackDeviceChannel1] = TrackAudioDeviceKind();
      gCurrentTrack[kTrackDeviceChannel2] = uint8_t(i / kModes - 1);
    }
    SetTrackModeBits(uint8_t(i % kModes), own);
  }
  SetSongModified();
  return 1;
}

// An armed audio track's input takes the new choice at once (its monitoring too); a take in
// progress keeps the channels it started with.
void RetuneArmedInput() {
  AudioInput* input = FindRecordInputForTrack(GetCurrentTrackIndex());
  if (!input || input->recording || gCurrentTrack[kTrackOutputKind] != kAudioTrackOutputKind) return;
  // A track on a pair gives its pair index to the input; an own-channel track or a no-device track
  // passes -1.
  bool onPair = !TrackHasOwnChannel() && gCurrentTrack[kTrackDeviceChannel1] != kNoDevice;
  SetRecordInputPair(input, onPair ? gCurrentTrack[kTrackDeviceChannel2] : -1);
}

}  // namespace

void ChooseDeviceChannelItem(const DeviceChannelLayout& l, int32_t i) {
  // Out-of-range items and the separator after None are ignored.
  if (!gCurrentTrack || i < 0 || i >= l.count || i == l.noneItem + 1) return;
  ChannelChoice choice{&l, i};
  // The armed input is retuned and the windows are redrawn only when the undoable edit goes
  // through.
  if (!RunUndoableEditForCurrentTrack(StoreChannelChoice, &choice)) return;
  RetuneArmedInput();
  InvalidateTrackWindow();
  InvalidateEditorWindow();
}

void RunTrackDeviceChannelMenu(int16_t track, const Rect* cell) {
  // A valid track number other than the current one is selected first, so the menu and its choice
  // act on that track.
  if (track >= 0 && track < kMaxTrackNumbers && (!gCurrentTrack || gCurrentTrack[kTrackNumber] != track))
    SelectTrackNumber(track);
  if (!gCurrentTrack || !cell) return;
  const bool channelsShown = DoesSongAllowStepInput();
  int32_t channels = channelsShown ? CountInputChannels() : 0;
  uint8_t device = channelsShown ? TrackAudioDeviceKind() : kNoDevice;
  // Endpoints are listed when channels are hidden or the track is an instrument track; -1 leaves
  // out None and the endpoints.
  int32_t endpoints = !channelsShown || IsInstrumentTrack() ? int32_t(MIDIGetNumberOfDestinations()) : -1;
  DeviceChannelLayout layout = LayoutDeviceChannelMenu(channels, device, endpoints);
  if (!channelsShown) layout = {0, -1, 0, 2, endpoints, 2 + endpoints};  // the endpoints alone
  // On a device without own channels, the own flag is cleared before the menu opens and the mode
  // is kept; this change stays even when the menu is dismissed.
  if (!DeviceHasOwnChannels(device) && channelsShown) SetTrackModeBits(GetTrackChannelMode(), false);
  Point at{int16_t(cell->top + 1), int16_t(cell->left + 1)};
  LocalToGlobal(&at);
  BuildPopUp(layout, channels);
  int32_t checked = CheckedDeviceChannelItem(layout);
  if (!channelsShown) checked = -1;
  if (checked >= 0) MarkPopUpItem(checked);
  // The popup opens at the checked item, or at item 0 when none is checked; a zero result or a
  // negative gPopUpChoice means nothing was chosen.
  if (PopUpMenuAtPoint(at.v, at.h, std::max(checked, 0)) == 0 || gPopUpChoice < 0) return;
  ChooseDeviceChannelItem(layout, gPopUpChoice);
}
