/*
 * Reads and changes the mixer values of instrument-window strips: volume, pan, mute, solo,
 * audibility and selection. When the window shows a send, these values belong to that send's slot
 * in the record. Strip indices run from the instruments through the aux buses to the master at
 * GetMasterIndex. The setters act on gCurrentInstrument, so loops over other strips set it in turn
 * and restore it afterwards. Mute and solo toggles end in RecomputeAudibleFlags, which derives
 * each strip's audible bit from them.
 */
#include "mixer/instrument_window/strip_values.h"

#include <algorithm>

#include "mixer/instrument_window/strip_drawing.h"
#include "mixer/instrument_window/strip_geometry.h"
#include "mixer/instrument_window/window_options.h"
#include "mixer/outputs/instrument_values.h"
#include "mixer/outputs/value_moves.h"
#include "platform/memory/byte_order.h"
#include "toolkit/windows/instrument_strip_layout.h"
#include "song/conductor/conductor_map.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/instrument_volumes.h"
#include "song/model/song_context.h"
#include "song/model/transport_hooks.h"
#include "song/model/window_redraw.h"

namespace {

// Send n's slot starts at kInstSends + n * kInstSendSize. Its byte 3 holds the send's mute, solo
// and audible bits.
uint8_t* SendSlot(uint8_t* record, int32_t send) { return record + kInstSends + kInstSendSize * send; }

// Runs fn with gCurrentInstrument set to each entry in turn, then restores it.
template <typename Fn>
void ForEachStrip(Fn fn) {
  int32_t saved = gCurrentInstrument;
  for (int32_t i = 0; i <= GetMasterIndex(); ++i) {
    gCurrentInstrument = i;
    // gCurrentInstrument equals i during the call, so helpers that act on the current strip act on
    // i; the master is included.
    fn(i);
  }
  gCurrentInstrument = saved;
}

uint8_t* OptionByte(int32_t index, uint8_t* record) {
  // A shown send keeps its mute and solo bits in its slot, an instrument in its options byte.
  // MuteBit and SoloBit pick the matching bit the same way.
  int32_t send = ShownSendOf(index);
  return send >= 0 ? SendSlot(record, send) + 3 : record + kInstOptions;
}

bool HasMasterVolumeAtStart() {
  for (uint8_t* p = GetConductorMap(); p; p += kConductorRecordSize) {
    ConductorRecordView record(p);
    // The scan starts at the map's head and gives up at the first record past tick 1 or at the
    // map's end. Only a master volume at tick 1 or earlier counts.
    if (record.Tick() > 1 || record.Tick() == kConductorEndTick || record.Kind() == kConductorEnd) return false;
    if (record.Kind() == kConductorMasterVolume) return true;
  }
  return false;
}

// A master fader move while moves are recorded: the volume before the move at the song's
// start when the map has none there yet, then the new one at the song position.
void RecordMasterVolumeMove(int32_t before, int32_t now) {
  // The value from before the move goes to tick 1 only when no master volume is at the start yet.
  if (!HasMasterVolumeAtStart()) SetMasterVolumeAt(before, 1);
  SetMasterVolumeAt(now, int32_t(GetSongPositionTick()));
}

uint8_t MuteBit(int32_t index) { return ShownSendOf(index) >= 0 ? kSendMute : kInstOptionMute; }
uint8_t SoloBit(int32_t index) { return ShownSendOf(index) >= 0 ? kSendSolo : kInstOptionSolo; }

}  // namespace

bool IsMasterStrip(int32_t index) { return index == GetMasterIndex(); }
bool IsAuxBusStrip(int32_t index) { return index >= gInstrumentCount && index < GetMasterIndex(); }

int32_t ShownSendOf(int32_t index) {
  // Part 0 shows the strips themselves, and part n > 0 shows send n - 1. Aux buses and the master
  // always give -1.
  return gInstrumentWindowPart > 0 && index >= 0 && index < gInstrumentCount ? gInstrumentWindowPart - 1 : -1;
}

int32_t GetCurrentStripVolume() { return CurrentInstrumentRecord() ? CurrentInstrumentSlotValue() : 0; }

int32_t GetCurrentStripPan() {
  const uint8_t* pan = CurrentInstrumentSlotPtr();
  return pan ? *pan : 64;
}

void SetCurrentPanValue(int32_t value, bool send, bool redraw) {
  uint8_t* r = CurrentInstrumentRecord();
  if (!r) return;
  const int32_t before = GetCurrentStripPan();
  SetCurrentInstrumentSlotPan(value);
  // The song is marked modified only when the stored pan actually changed.
  if (GetCurrentStripPan() != before) SetSongModified();
  if (send) SendCurrentPan(kValueSendAndRecord);
  if (redraw) {
    RedrawStripElement(kStripPanValue);
    RedrawStripElement(kStripPanKnob);
  }
  if (gInstrumentWindowOptions & kLinkedToEditor) InvalidateEditorWindow();
}

void SetCurrentVolumeValue(int32_t value, int32_t flags) {
  uint8_t* r = CurrentInstrumentRecord();
  if (!r) return;
  int32_t before = GetCurrentStripVolume();
  // The master's own fader goes through SetMasterVolumeFromWindow. While moves are recorded, the
  // new value read back from the record is written to the conductor map.
  if (IsMasterStrip(gCurrentInstrument) && !IsSendShown()) {
    SetMasterVolumeFromWindow(value);
    if (AreValueMovesRecorded()) RecordMasterVolumeMove(before, GetInstrumentVolume(r));
  } else {
    SetCurrentInstrumentSlotValue(value);
  }
  if (GetCurrentStripVolume() != before) SetSongModified();
  if ((flags & kStripValueSend) && !IsMasterStrip(gCurrentInstrument)) SendCurrentVolume(kValueSendAndRecord);
  if (flags & kStripValueRedraw) {
    RedrawStripElement(kStripVolumeValue);
    // The thumb moves from the old value to the requested one.
    MoveStripFaderThumb(before, value);
  }
  if (gInstrumentWindowOptions & kLinkedToEditor) InvalidateEditorWindow();
}

bool SharesStripVolumeOutput(const uint8_t* a, const uint8_t* b) {
  auto plain = [](const uint8_t* r) {
    // A strip counts as plain when its device is 0 and its volume does not go through a template
    // with a nonzero assignment.
    bool templ = (r[kInstMixerFlags] & kVolumeThroughTemplate) && ReadU32BE(r + kInstVolumeAssignment) != 0;
    return GetInstrumentDevice(r) == 0 && !templ;
  };
  return a && b && plain(a) && plain(b) && a[kInstPorts] == b[kInstPorts] &&
         (a[kInstChannels] & 0x0F) == (b[kInstChannels] & 0x0F) && a[kInstDeviceKinds] == b[kInstDeviceKinds] &&
         a[kInstVolumeController] == b[kInstVolumeController];
}

namespace {

// The first strip of the chain that index belongs to.
int32_t LinkChainHead(int32_t index) {
  // kInstLinkPrevious holds a one-based index, and 0 means none. The walk stops at a missing or
  // out-of-range link, and the guard ends it after kMaxInstruments steps even if the links form a
  // loop.
  for (int32_t guard = 0; guard < kMaxInstruments; ++guard) {
    const uint8_t* r = GetInstrumentRecord(index);
    if (!r || r[kInstLinkPrevious] == 0 || r[kInstLinkPrevious] > gInstrumentCount) break;
    index = r[kInstLinkPrevious] - 1;
  }
  return index;
}

bool InLinkChainOf(int32_t index, int32_t head) {
  const uint8_t* r = GetInstrumentRecord(index);
  // A strip without links is in no chain, although its head is itself.
  return r && (r[kInstLinkPrevious] || r[kInstLinkNext]) && LinkChainHead(index) == head;
}

void FollowTo(int32_t index, int32_t target) {
  // The follower goes through SetCurrentVolumeValue, not SetLinkedStripVolume, so it moves no
  // further strips. The caller restores gCurrentInstrument.
  gCurrentInstrument = index;
  SetCurrentVolumeValue(target, kStripValueSend | kStripValueRedraw);
}

}  // namespace

void SetLinkedStripVolume(int32_t value) {
  uint8_t* moved = CurrentInstrumentRecord();
  if (!moved) return;
  // The difference is taken against the clamped value before the move. Example: current 100 and
  // value 110 give 10, so a chained strip at 50 goes to 60 on the same alternate side and to 40 on
  // the other.
  int32_t difference = std::clamp(value, 0, 127) - GetCurrentStripVolume();
  SetCurrentVolumeValue(value, kStripValueSend | kStripValueRedraw);
  // Shown sends, aux buses and the master move alone.
  if (ShownSendOf(gCurrentInstrument) >= 0 || gCurrentInstrument >= gInstrumentCount) return;
  // newValue is read back after the set, so strips sharing the output get the stored value.
  const int32_t self = gCurrentInstrument, newValue = GetCurrentStripVolume();
  const bool alternate = (moved[kInstFlags] & kInstFlagAlternate) != 0;
  const bool chained = moved[kInstLinkPrevious] || moved[kInstLinkNext];
  const int32_t head = LinkChainHead(self);
  for (int32_t i = 0; i < gInstrumentCount; ++i) {
    uint8_t* r = GetInstrumentRecord(i);
    if (i == self || !r) continue;
    // A strip on the same device volume shows the value itself; the chain follows by the
    // difference, the other way round where the alternate bit differs.
    if (SharesStripVolumeOutput(moved, r)) {
      FollowTo(i, newValue);
    } else if (chained && InLinkChainOf(i, head)) {
      bool sameSide = ((r[kInstFlags] & kInstFlagAlternate) != 0) == alternate;
      FollowTo(i, GetInstrumentVolume(r) + (sameSide ? difference : -difference));
    }
  }
  gCurrentInstrument = self;
}

bool IsStripMuted(int32_t index) {
  uint8_t* r = GetInstrumentRecord(index);
  return r && (*OptionByte(index, r) & MuteBit(index));
}

bool IsStripSoloed(int32_t index) {
  uint8_t* r = GetInstrumentRecord(index);
  return r && (*OptionByte(index, r) & SoloBit(index));
}

bool IsStripAudible(int32_t index) {
  uint8_t* r = GetInstrumentRecord(index);
  if (!r) return false;
  int32_t send = ShownSendOf(index);
  return send >= 0 ? (SendSlot(r, send)[3] & kSendAudible) != 0 : (r[kInstFlags] & kInstFlagActive) != 0;
}

bool IsAnyStripSoloed() {
  for (int32_t i = 0; i < GetMasterIndex(); ++i)
    if (IsStripSoloed(i)) return true;
  return false;
}

void RecomputeAudibleFlags() {
  const bool solo = IsAnyStripSoloed();
  ForEachStrip([&](int32_t i) {
    uint8_t* r = GetInstrumentRecord(i);
    if (!r) return;
    // The master is always audible. With any solo, only the soloed strips are audible; otherwise
    // every strip that is not muted is.
    bool audible = IsMasterStrip(i) || (solo ? IsStripSoloed(i) : !IsStripMuted(i));
    // Only strips whose bit changes are written, sent with kValueSendOnly and redrawn.
    if (audible == IsStripAudible(i)) return;
    int32_t send = ShownSendOf(i);
    uint8_t* flags = send >= 0 ? SendSlot(r, send) + 3 : r + kInstFlags;
    uint8_t bit = send >= 0 ? kSendAudible : kInstFlagActive;
    *flags = uint8_t(audible ? (*flags | bit) : (*flags & ~bit));
    SendCurrentVolume(kValueSendOnly);
    RedrawStripElement(kStripMuteLamp);
    RedrawStripElement(kStripSoloLamp);
  });
  InvalidateEditorWindow();
}

namespace {

void ToggleBit(uint8_t bit) {
  uint8_t* r = CurrentInstrumentRecord();
  // Mute and solo of the master are not toggled.
  if (!r || IsMasterStrip(gCurrentInstrument)) return;
  uint8_t* option = OptionByte(gCurrentInstrument, r);
  *option ^= bit;
  SetSongModified();
  RecomputeAudibleFlags();
}

}  // namespace

void ToggleCurrentStripMute() {
  // While another strip is soloed, the mute lamp takes this strip in or out of the solo.
  ToggleBit(IsAnyStripSoloed() ? SoloBit(gCurrentInstrument) : MuteBit(gCurrentInstrument));
}

void ToggleCurrentStripSolo() { ToggleBit(SoloBit(gCurrentInstrument)); }

void ClearAllStripSolos() {
  for (int32_t i = 0; i < GetMasterIndex(); ++i) {
    uint8_t* r = GetInstrumentRecord(i);
    // The song is marked modified once per cleared solo. The audible bits are recomputed even when
    // no solo was set.
    if (!r || !(*OptionByte(i, r) & SoloBit(i))) continue;
    *OptionByte(i, r) &= uint8_t(~SoloBit(i));
    SetSongModified();
  }
  RecomputeAudibleFlags();
}

bool IsStripSelected(int32_t index) {
  const uint8_t* r = GetInstrumentRecord(index);
  return r && (r[kInstFlags] & kInstFlagSelected);
}

void SetStripSelected(int32_t index, bool selected) {
  if (uint8_t* r = GetInstrumentRecord(index))
    r[kInstFlags] = uint8_t(selected ? (r[kInstFlags] | kInstFlagSelected) : (r[kInstFlags] & ~kInstFlagSelected));
}

void DeselectOtherStrips(int32_t keep) {
  for (int32_t i = 0; i <= GetMasterIndex(); ++i)
    if (i != keep) SetStripSelected(i, false);
}

void MoveSelectedStripVolumes(int32_t difference) {
  int32_t saved = gCurrentInstrument;
  // Every selected strip moves by the same amount, aux buses and the master included. Each goes
  // through SetCurrentVolumeValue, so linked strips do not follow.
  for (int32_t i = 0; i <= GetMasterIndex(); ++i) {
    if (!IsStripSelected(i)) continue;
    gCurrentInstrument = i;
    SetCurrentVolumeValue(GetCurrentStripVolume() + difference, kStripValueSend | kStripValueRedraw);
  }
  gCurrentInstrument = saved;
}
