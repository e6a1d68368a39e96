#include "performance/remote/remote_actions.h"

#include <algorithm>

#include "audio/recording/record_arming.h"
#include "editors/key_command_hooks.h"
#include "editors/views/track_switches.h"
#include "mixer/outputs/instrument_values.h"
#include "performance/remote/remote_assignments.h"
#include "performance/remote/remote_matching.h"
#include "platform/memory/byte_order.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/insert_racks.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/host/plugin_parameters.h"
#include "plugins/library/plugin_table.h"
#include "sequencer/midi/realtime_processors.h"
#include "sequencer/midi/recorder_hooks.h"
#include "sequencer/transport/transport_requests.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/instrument_volumes.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_selection.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"
#include "toolkit/windows/tempo_controls.h"
#include "toolkit/windows/track_view_modes.h"

int16_t gRemoteInsertIndex = -1;

namespace {

constexpr int32_t kMaxTrack = kMaxTrackNumbers - 1;

struct Action {
  uint8_t code;
  uint8_t value;      // the incoming value
  uint8_t track;      // track actions' track number
  int32_t scaled;
  uint8_t* record;    // null when the list changed since the message was queued
  int32_t list;
};

// --- transport ---------------------------------------------------------------------------

void RunTransport(uint8_t code) {
  bool running = GetTransportRequestByte() & kRequestRunning;
  if (code == 0 || (code == 2 && !running)) RequestTransportPlay();
  else RequestTransportStop();
}

// --- tracks -------------------------------------------------------------------------------

// With the absolute choice a value from 65 switches on, to 63 off, 64 nothing; without it
// every message toggles. Answers whether to toggle.
bool WantsToggle(const Action& a, bool isOn) {
  if (!a.record || !(a.record[kRemoteFlags] & kRemoteAbsolute)) return true;
  if (a.value >= 65) return !isOn;
  if (a.value <= 63) return isOn;
  return false;
}

void ToggleTrackFlag(const Action& a, uint8_t kind) {
  if (!IsSongTrackCurrent()) return;
  bool shift = gRemoteShift != 0;
  if (kind == 34) {  // mute; the solo while tracks are soloed
    bool soloing = gCurrentSong[kSongSoloCount] != 0;
    uint8_t bit = soloing ? kTrackFlagSolo : kTrackFlagMute;
    if (!WantsToggle(a, gCurrentTrack[kTrackFlags] & bit)) return;
    if (soloing) ToggleTrackSolo(shift);
    else ToggleTrackMute();
  } else if (kind == 35) {
    if (WantsToggle(a, gCurrentTrack[kTrackFlags] & kTrackFlagSolo)) ToggleTrackSolo(shift);
  } else if (WantsToggle(a, gCurrentTrack[kTrackModeFlags] & kTrackModeArmed)) {
    ToggleRecordArm(shift);
  }
  InvalidateTrackWindow();
}

// The track numbered n becomes current and the only selected track.
void SelectRemoteTrack(int32_t n) {
  SelectTrackNumber(n);
  if (!IsSongTrackCurrent()) return;
  SelectCurrentTrackOnly(false);
  StoreSelectionInSong();
  SyncEditorPaneSelection();
  InvalidateTrackWindow();
}

void StepTrack(int32_t step) {
  int32_t n = (IsSongTrackCurrent() ? gCurrentTrack[kTrackNumber] : 0) + step;
  if (n < 0) n = kMaxTrack;
  if (n > kMaxTrack) n = 0;
  SelectRemoteTrack(n);
}

// --- levels -------------------------------------------------------------------------------

bool IsVolumeKind(uint8_t code) {
  return code == 17 || code == 28 || code == 54 || code == 56 || code == 58 || code == 70 || code == 74;
}

int32_t LevelInstrument(const Action& a) {
  switch (a.code) {
    case 17: case 18: case 28: case 29:
      return a.record ? int32_t(ReadU32BE(a.record + kRemoteParameter) >> 16) & 0xFF : -1;
    case 54: case 55: {
      int32_t track = a.record ? ReadU16BE(a.record + kRemoteParameter) : 0;
      SelectTrackNumber(track >= kMaxTrackNumbers ? 0 : track);
      return IsSongTrackCurrent() ? GetTrackInstrument(gCurrentTrack, 0) : -1;
    }
    case 74: return GetMasterIndex();
    default: return IsSongTrackCurrent() ? GetTrackInstrument(gCurrentTrack, 0) : -1;
  }
}

void SetRemoteLevel(const Action& a) {
  int32_t index = LevelInstrument(a);
  const uint8_t* record = GetInstrumentRecord(index);
  if (!record) return;
  bool volume = IsVolumeKind(a.code);
  bool stepping = a.code == 28 || a.code == 29 || a.code == 56 || a.code == 57;
  int32_t now = volume ? GetInstrumentVolume(record) : record[kInstPan];
  int32_t level = std::clamp(stepping ? now + a.scaled : a.scaled, 0, 127);
  if (index == GetMasterIndex()) SetMasterVolumeFromWindow(level);
  else if (volume) SetStripVolumeAndSend(index, level);
  else SetStripPanAndSend(index, level);
  InvalidateMixerWindow();
}

// --- plug-ins -----------------------------------------------------------------------------

uint32_t ChainHeadOf(const uint8_t* record) {
  int32_t instrument = ReadI32BE(record + kRemoteChainInstrument);
  if (instrument < 0 || ReadU32BE(record + kRemoteChainKind) == 1) return GetCurrentTrackChainHead();
  const uint8_t* entry = GetInstrumentRecord(instrument);
  return entry ? GetRackChainHead(Handle(ReadU32BE(entry + kInstInsertRack))) : 0;
}

// The new value of a parameter: the toggle between the output bounds, a step of the
// parameter's own size (1/127 but for indexed parameters), or the scaled value over 127.
float RemoteParameterValue(const Action& a, const uint8_t* record, PluginInstance* plugin, int32_t index, float now) {
  int32_t outLow = std::max(0, ReadI32BE(record + kRemoteOutLow));
  int32_t outHigh = std::max(0, ReadI32BE(record + kRemoteOutHigh));
  if (record[kRemoteFlags] & kRemoteToggle) return (now == float(outLow) / 127.0f ? outHigh : outLow) / 127.0f;
  if (IsIncrementalRemoteAction(GetRemoteAction(record), record[kRemoteFlags]))
    return std::clamp(now + GetParameterStepScale(index, plugin) * float(a.scaled), 0.0f, 1.0f);
  return std::clamp(float(a.scaled) / 127.0f, 0.0f, 1.0f);
}

void SetRemoteParameter(const Action& a) {
  if (!a.record) return;
  PluginInstance* plugin = a.code == 69 ? GetRemoteSelectedPlugin() : ResolveRemotePlugin(a.record);
  if (!plugin) return;
  int32_t index = a.code == 69 ? int32_t(plugin->tag) : int32_t(ReadU32BE(a.record + kRemoteParameter));
  if (index < 0 || uint32_t(index) >= plugin->parameterCount) return;
  float now = GetPluginParameterChecked(plugin, index);
  SetPluginParameterChecked(plugin, index, RemoteParameterValue(a, a.record, plugin, index, now), kSetParameterRedrawStrip);
  InvalidateMixerWindow();
}

int32_t Wrap(int32_t v, int32_t count) {
  if (count <= 0) return -1;
  return v < 0 || v >= count ? 0 : v;
}

void StepInsert(const Action& a) {
  int32_t step = a.scaled;
  if (a.record && !(a.record[kRemoteFlags] & kRemoteRelative)) {
    int32_t p = int32_t(ReadU32BE(a.record + kRemoteParameter));
    step = a.value < 64 ? -p : p;
  }
  gRemoteInsertIndex = int16_t(Wrap(gRemoteInsertIndex + step, CountChainPlugins(GetCurrentTrackChainHead())));
}

void StepParameter(const Action& a) {
  PluginInstance* plugin = GetRemoteSelectedPlugin();
  if (plugin) plugin->tag = uint32_t(std::max(0, Wrap(int32_t(plugin->tag) + a.scaled, int32_t(plugin->parameterCount))));
}

// --- learn ----------------------------------------------------------------------------------

void TakeLearnedAssignment() {
  RemoteLearnCapture c = gRemoteLearn;
  if (c.status == 0) return;
  gRemoteLearn.status = 0;
  uint32_t trigger = uint32_t(c.status) << 24 | uint32_t(c.data1) << 16 | 0xFFu << 8;
  if (AddRemoteAssignment(trigger, uint16_t(c.action & 0x7F), c.parameter, c.list) != 0) return;
  uint8_t* r = GetRemoteRecord(c.list, CountRemoteRecords(c.list) - 1);
  if (!r) return;
  WithRemoteListsHeld([&] {
    SetRemoteDefaultRanges(r);
    WriteI32BE(r + kRemoteOutLow, c.outLow);
    WriteI32BE(r + kRemoteOutHigh, c.outHigh);
    if ((c.action & 0x7F) == 81) r[kRemoteFlags] |= kRemotePassThrough;
    if (c.action & 0x80) r[kRemoteFlags] |= kRemoteToggle;
  });
  MarkRemoteListChanged(c.list);
}

void Perform(const Action& a) {
  switch (a.code) {
    case 0: case 1: case 2: RunTransport(a.code); break;
    case 17: case 18: case 28: case 29: case 54: case 55: case 56: case 57: case 58: case 59: case 74:
      SetRemoteLevel(a);
      break;
    case 19: {
      int32_t v = a.value, p = a.record ? a.record[kRemoteSecondByte] : 0;
      int32_t tempo = uint16_t(v + v * (450 - p) * 10 / 127);
      SetCounterPosition(std::max(tempo, 120), 1);
      break;
    }
    case 23: case 69: SetRemoteParameter(a); break;
    case 30: case 31: case 32:
      SelectTrackNumber(a.track);
      ToggleTrackFlag(a, uint8_t(a.code + 4));
      break;
    case 34: case 35: case 36: ToggleTrackFlag(a, a.code); break;
    case 43:
      if (gKeyCommandHooks.locateToPosition) gKeyCommandHooks.locateToPosition(1);
      break;
    case 67: StepInsert(a); break;
    case 68: StepParameter(a); break;
    default: break;
  }
}

}  // namespace

uint32_t GetRemotePluginId(const PluginInstance* p) {
  const PluginInfo* info = p ? PluginInfoAt(int32_t(p->tableIndex)) : nullptr;
  return info ? info->uniqueId : 0;
}

PluginInstance* GetRemoteSelectedPlugin() {
  if (gRemoteInsertIndex < 0) return nullptr;
  return GetChainPlugin(GetCurrentTrackChainHead(), gRemoteInsertIndex);
}

PluginInstance* ResolveRemotePlugin(uint8_t* record) {
  uint32_t wanted = ReadU32BE(record + kRemotePluginId);
  PluginInstance* cached = GetPluginInstance(ReadU32BE(record + kRemoteInstance));
  if (cached && GetRemotePluginId(cached) == wanted) return cached;
  int32_t slot = record[kRemotePluginSlot];
  PluginInstance* found = slot > 0 ? GetChainPlugin(ChainHeadOf(record), slot - 1) : nullptr;
  if (!found || GetRemotePluginId(found) != wanted) found = nullptr;
  WriteU32BE(record + kRemoteInstance, found ? found->id : 0);
  return found;
}

void RunRemoteAction(const RingMessage& m) {
  if (m.status != kRemoteActionStatus) return;
  if (m.data1 == kRemoteLearnAction) return TakeLearnedAssignment();
  int32_t list = -1;
  uint8_t* record = FindRemoteRecordByRef(m.sourceId, &list);
  Action a{m.data1, m.data2, m.spare, int32_t(m.spare2), record, list};
  if (a.code == 33 || a.code == 42) {
    if (a.code == 33) SelectRemoteTrack(std::clamp(a.scaled, 0, kMaxTrack));
    else StepTrack(a.scaled);
    return;
  }
  // The action runs with the current track re-selected and leaves it current.
  int32_t savedIndex = GetCurrentTrackIndex();
  if (IsSongTrackCurrent()) SelectTrackNumber(gCurrentTrack[kTrackNumber]);
  Perform(a);
  if (gCurrentSong) SetCurrentTrackIndex(savedIndex);
}

void InstallRemoteActions() { gRecorderHooks.dispatchRemoteAction = RunRemoteAction; }
