/*
 * Runs the remote control's assigned actions on the main thread. RunRemoteAction, installed as the
 * recorder's dispatch hook, unpacks a ring message into an Action and finds its assignment record.
 * Track selection and jukebox actions are handled first. Every other action runs through Perform's
 * switch with the current track re-selected, and the track index is restored afterwards. Jog
 * actions only fill gRemoteJog, and StepRemoteJog later moves the song position in timed steps.
 * Send-key actions may be posted early by PollRemoteKeyActions peeking the input rings, and a
 * counter in each ring message keeps the key from being posted twice.
 */
#include "performance/remote/remote_actions.h"

#include <algorithm>

#include "audio/recording/record_arming.h"
#include "editing/edit_commands.h"
#include "editors/adjacent_marker.h"
#include "editors/key_command_hooks.h"
#include "editors/views/track_switches.h"
#include "editors/views/view_modes.h"
#include "mixer/outputs/instrument_values.h"
#include "performance/remote/remote_assignments.h"
#include "performance/remote/remote_matching.h"
#include "performance/remote/remote_tool_actions.h"
#include "base/arithmetic.h"
#include "platform/events/carbon_events.h"
#include "platform/events/event_types.h"
#include "platform/memory/byte_order.h"
#include "platform/menus/menus.h"
#include "platform/system/host_time.h"
#include "sequencer/clock/transport_clock.h"
#include "editing/transforms/event_dialog_fields.h"
#include "toolkit/windows/menu_ids.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/insert_racks.h"
#include "plugins/host/plugin_host_hooks.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/host/plugin_parameters.h"
#include "plugins/host/plugin_instances.h"
#include "plugins/host/plugin_programs.h"
#include "plugins/host/vst_host_callback.h"
#include "plugins/library/plugin_loading.h"
#include "plugins/library/plugin_table.h"
#include "base/error_report.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/rack_automation_fields.h"
#include "song/instruments/rack_sharing.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/nib_dialog.h"
#include "sequencer/midi/realtime_processors.h"
#include "sequencer/midi/recording/recorder_hooks.h"
#include "sequencer/transport/transport_position.h"
#include "sequencer/transport/transport_requests.h"
#include "sequencer/transport/varispeed.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/instrument_volumes.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/track_selection.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"
#include "toolkit/windows/tempo_controls.h"
#include "toolkit/windows/track_view_modes.h"

// Position of the selected plug-in in the current track's insert chain, or -1 for none. StepInsert
// wraps it, and GetRemoteSelectedPlugin and action 69 read it.
int16_t gRemoteInsertIndex = -1;
// In initializer order: accumulated ticks still to move, the TickCount of the next step, the last
// step, the interval between steps, and the mode (1 repeats with a shrinking interval, 0 moves
// once).
RemoteJog gRemoteJog = {0, 0, 0, 4, 0};
// The scaled value of the previous action 62 or 75 message. kNoRemotePosition means the next
// message only stores its value.
int32_t gRemoteLastPosition = kNoRemotePosition;

namespace {

constexpr int32_t kMaxTrack = kMaxTrackNumbers - 1;
// How long the fields without a page stay shown after a level change, as passed to
// SetRemotePending.
constexpr uint32_t kRemoteLevelShowTicks = 120;

struct Action {
  uint8_t code;
  uint8_t value;      // the incoming value
  uint8_t track;      // track actions' track number
  // Taken from the message's spare2; it is a step for relative actions and a target value for
  // absolute ones.
  int32_t scaled;
  uint8_t* record;    // null when the list changed since the message was queued
  // Index of the remote list that FindRemoteRecordByRef found the record in.
  int32_t list;
  uint32_t time;      // the message's tick
};

// --- transport ---------------------------------------------------------------------------

// Play (a second Play brings the rate back to normal), Stop, or the toggle of the two.
void RunTransport(uint8_t code) {
  // The running bit of the pending transport request decides which way code 2 toggles.
  bool running = GetTransportRequestByte() & kRequestRunning;
  // Code 0 while running only resets the playback rate. Code 1 always stops, and code 2 stops only
  // when running.
  if (code == 0 && running) ResetPlaybackRate();
  else if (code == 0 || (code == 2 && !running)) RequestTransportPlay();
  else RequestTransportStop();
}

// Loop Song switches the song loop on and, pressed again, off (the transport panel has no
// switch of its own for it, so the remote's is the only way back); the pending transport
// requests are dropped.
void ToggleLoopSong() {
  uint32_t flags = gTransportClock.flags.load();
  // Compare-exchange loop: it clears the request bits and flips the loop flag in one atomic write,
  // and retries if another thread changed the flags in between.
  while (!gTransportClock.flags.compare_exchange_weak(flags, (flags & ~kClockRequestBits) ^ kClockFlagLoopSong)) {}
}

// --- tracks -------------------------------------------------------------------------------

// With the absolute choice a value from 65 switches on, to 63 off, 64 nothing; without it
// every message toggles. Answers whether to toggle.
bool WantsToggle(const Action& a, bool isOn) {
  // Without a record or without the absolute flag, every message toggles. With it, value 70 on an
  // off switch toggles, and value 70 on an on switch does not.
  if (!a.record || !(a.record[kRemoteFlags] & kRemoteAbsolute)) return true;
  if (a.value >= 65) return !isOn;
  if (a.value <= 63) return isOn;
  return false;
}

// kind 34 is mute, 35 is solo, and anything else (36) is record arm. Shift is passed on to solo
// and arm only.
void ToggleTrackFlag(const Action& a, uint8_t kind) {
  if (!IsSongTrackCurrent()) return;
  bool shift = gRemoteShift != 0;
  // While any track is soloed, the mute action acts on the track's solo instead, so muting cannot
  // fight the solo state.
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
  // When the selection leaves no song track current, the selection and views stay as they were.
  if (!IsSongTrackCurrent()) return;
  SelectCurrentTrackOnly(false);
  StoreSelectionInSong();
  SyncEditorPaneSelection();
  InvalidateTrackWindow();
}

void StepTrack(int32_t step) {
  // Counting starts from track 0 when no song track is current. It wraps at both ends: -1 from
  // track 0 goes to kMaxTrack, and +1 from kMaxTrack goes to 0.
  int32_t n = (IsSongTrackCurrent() ? gCurrentTrack[kTrackNumber] : 0) + step;
  if (n < 0) n = kMaxTrack;
  if (n > kMaxTrack) n = 0;
  SelectRemoteTrack(n);
}

// --- levels -------------------------------------------------------------------------------

bool IsVolumeKind(uint8_t code) {
  // Codes in SetRemoteLevel's set that are not listed here (18, 29, 55, 57, 59) set the pan.
  return code == 17 || code == 28 || code == 54 || code == 56 || code == 58 || code == 70 || code == 74;
}

int32_t LevelInstrument(const Action& a) {
  switch (a.code) {
    case 17: case 18: case 28: case 29:
      // The instrument index is the third byte of the big-endian parameter word.
      return a.record ? int32_t(ReadU32BE(a.record + kRemoteParameter) >> 16) & 0xFF : -1;
    case 54: case 55: {
      // The parameter's first 16 bits name a track, and a number out of range means track 0. This
      // changes the current track, which RunRemoteAction restores afterwards.
      int32_t track = a.record ? ReadU16BE(a.record + kRemoteParameter) : 0;
      SelectTrackNumber(track >= kMaxTrackNumbers ? 0 : track);
      return GetRemoteTargetInstrument();
    }
    case 74: return GetMasterIndex();
    default: return GetRemoteTargetInstrument();
  }
}

void SetRemoteLevel(const Action& a) {
  int32_t index = LevelInstrument(a);
  const uint8_t* record = GetInstrumentRecord(index);
  if (!record) return;
  bool volume = IsVolumeKind(a.code);
  // Stepping codes add scaled to the present value, and the others set it. Example: now 100 plus a
  // step of 40 gives 140, which is clamped to 127.
  bool stepping = a.code == 28 || a.code == 29 || a.code == 56 || a.code == 57;
  int32_t now = volume ? GetInstrumentVolume(record) : record[kInstPan];
  int32_t level = std::clamp(stepping ? now + a.scaled : a.scaled, 0, 127);
  if (index == GetMasterIndex()) SetMasterVolumeFromWindow(level);
  else if (volume) SetStripVolumeAndSend(index, level);
  else SetStripPanAndSend(index, level);
  InvalidateMixerWindow();
  // A level with a display field and no page in force shows the fields without a page for a
  // moment.
  if (a.record && a.record[kRemoteFieldShown] && a.record[kRemotePage] == 0 && gRemotePage == 0)
    SetRemotePending(kRemoteTemporaryShowing, kRemoteLevelShowTicks);
}

// --- plug-ins -----------------------------------------------------------------------------

uint32_t ChainHeadOf(const uint8_t* record) {
  int32_t instrument = ReadI32BE(record + kRemoteChainInstrument);
  // A negative instrument or chain kind 1 means the current track's chain. Otherwise the
  // instrument's insert rack chain is used, or 0 when the instrument has no record.
  if (instrument < 0 || ReadU32BE(record + kRemoteChainKind) == 1) return GetCurrentTrackChainHead();
  const uint8_t* entry = GetInstrumentRecord(instrument);
  return entry ? GetRackChainHead(Handle(ReadU32BE(entry + kInstInsertRack))) : 0;
}

// The new value of a parameter: the toggle between the output bounds, a step of the
// parameter's own size (1/127 but for indexed parameters), or the scaled value over 127.
float RemoteParameterValue(const Action& a, const uint8_t* record, PluginInstance* plugin, int32_t index, float now) {
  // Output bounds are kept from going below 0 and are read on the 0..127 scale.
  int32_t outLow = std::max(0, ReadI32BE(record + kRemoteOutLow));
  int32_t outHigh = std::max(0, ReadI32BE(record + kRemoteOutHigh));
  // Toggle: a value at the low bound goes to the high bound, and any other value goes to low.
  // Example: low 0, high 127, now 0 gives 1.0, and now 0.5 gives 0.0.
  if (record[kRemoteFlags] & kRemoteToggle) return (now == float(outLow) / 127.0f ? outHigh : outLow) / 127.0f;
  // Incremental: the parameter's own step scale times scaled is added to the present value,
  // clamped to 0..1.
  if (IsIncrementalRemoteAction(GetRemoteAction(record), record[kRemoteFlags]))
    return std::clamp(now + GetParameterStepScale(index, plugin) * float(a.scaled), 0.0f, 1.0f);
  return std::clamp(float(a.scaled) / 127.0f, 0.0f, 1.0f);
}

void SetRemoteParameter(const Action& a) {
  if (!a.record) return;
  // Action 69 acts on the selected insert, using the parameter index stored in its tag by
  // StepParameter. Other actions use the plug-in and parameter that the record names.
  PluginInstance* plugin = a.code == 69 ? GetRemoteSelectedPlugin() : ResolveRemotePlugin(a.record);
  if (!plugin) return;
  int32_t index = a.code == 69 ? int32_t(plugin->tag) : int32_t(ReadU32BE(a.record + kRemoteParameter));
  if (index < 0 || uint32_t(index) >= plugin->parameterCount) return;
  float now = GetPluginParameterChecked(plugin, index);
  SetPluginParameterChecked(plugin, index, RemoteParameterValue(a, a.record, plugin, index, now), kSetParameterRedrawStrip);
  InvalidateMixerWindow();
  // While recording, the new value is written into the rack's automation at the message's time.
  int32_t position = -1;
  // The value read back after setting is the one recorded. The tick is kept below
  // kAutomationTimeNow.
  if (IsRecordRequested() && FindRackForInstance(plugin, &position) &&
      position >= 0)
    RecordParameterAutomation(GetPluginParameterChecked(plugin, index), plugin, position, index,
                              int32_t(std::min<uint32_t>(a.time, kAutomationTimeNow - 1)), false, true);
}

// Out-of-range values go to 0, not to the other end, and an empty count gives -1. Example: count 3
// with v 3 or v -1 gives 0.
int32_t Wrap(int32_t v, int32_t count) {
  if (count <= 0) return -1;
  return v < 0 || v >= count ? 0 : v;
}

void StepInsert(const Action& a) {
  int32_t step = a.scaled;
  // A non-relative record steps by its parameter word, negated for values below 64. Example: p 1
  // with value 10 steps -1.
  if (a.record && !(a.record[kRemoteFlags] & kRemoteRelative)) {
    int32_t p = int32_t(ReadU32BE(a.record + kRemoteParameter));
    step = a.value < 64 ? -p : p;
  }
  // An empty chain gives -1, so no insert is selected.
  gRemoteInsertIndex = int16_t(Wrap(gRemoteInsertIndex + step, CountChainPlugins(GetCurrentTrackChainHead())));
}

void StepParameter(const Action& a) {
  PluginInstance* plugin = GetRemoteSelectedPlugin();
  // The tag holds the selected parameter index. The max keeps it at 0 for a plug-in with no
  // parameters.
  if (plugin) plugin->tag = uint32_t(std::max(0, Wrap(int32_t(plugin->tag) + a.scaled, int32_t(plugin->parameterCount))));
}

// Action 73: the plug-in whose id is the parameter goes into the current track's chain at the
// record's slot, unless a dialog runs, the track is no instrument or plug-in track, or the
// chain has it already. A failure is reported.
void InsertRemotePlugin(const Action& a) {
  if (!a.record || gCurrentNibDialog || gCurrentDialog || !IsSongTrackCurrent()) return;
  bool instrumentTrack = gCurrentTrack[kTrackOutputKind] == kInstrumentTrackOutputKind ||
                         gCurrentTrack[kTrackType] == kDeviceKindPlugin;
  int32_t index = -1;
  uint32_t id = ReadU32BE(a.record + kRemoteParameter);
  if (!instrumentTrack || !FindPluginById(id, &index, -1)) return;
  OSErr err = noErr;
  // The rack is made when the track has none, at 44100 Hz.
  Handle rack = EnsureInsertRack(gCurrentTrack + kTrackInsertRack, 44100.0f, true, &err);
  if (!rack) {
    ReportError(err != noErr ? err : OSErr(memFullErr));
    return;
  }
  uint32_t head = GetRackChainHead(rack);
  int32_t count = CountChainPlugins(head);
  // A plug-in with the same unique id already in the chain stops the insert silently.
  for (int32_t n = 0; n < count; ++n)
    if (GetRemotePluginId(GetChainPlugin(head, n)) == id) return;
  // The slot byte counts from 1. It is clamped to 0..count, so 0 inserts first and a large value
  // appends.
  int16_t slot = int16_t(std::clamp<int32_t>(a.record[kRemotePluginSlot] - 1, 0, count));
  float rate = GetRackSampleRate(rack);
  err = LoadPlugin(index, rate > 0 ? rate : 44100.0, slot, &head, kLoadCheckLimit);
  // The chain head may change with the load, and it is stored back even when the load failed.
  SetRackChainHead(rack, head);
  if (err != noErr) ReportError(err);
  SetSongModified();
}

// --- positions ------------------------------------------------------------------------------

uint32_t SongEnd() { return gCurrentSong ? SongHeaderView(gCurrentSong).EndTick() : 1; }
// While stopped the clock's tick runs free: the song stands at the locate point.
uint32_t SongPosition() { return ReadSongPositionTick(); }

void LocateRemote(int64_t tick) {
  // Targets are clamped to 1 through the song's end tick.
  uint32_t at = uint32_t(std::clamp<int64_t>(tick, 1, std::max<uint32_t>(SongEnd(), 1)));
  if (gKeyCommandHooks.locateToPosition) gKeyCommandHooks.locateToPosition(at);
}

EventMeter MeterNow() { return GetEventMeter(std::max<uint32_t>(SongPosition(), 1)); }
int32_t TicksPerBar() { return std::max(1, MeterNow().ticksPerBar); }

// Actions 62 and 75: the first message only stores its value; 62 then moves by the difference
// (beats for small ones, a share of the song for large), 75 sets the jog from the first value.
void LocateByValue(const Action& a) {
  // A record whose out-low is 127 only clears the stored value, so the next message starts afresh.
  if (a.record && ReadI32BE(a.record + kRemoteOutLow) == 127) {
    gRemoteLastPosition = kNoRemotePosition;
    return;
  }
  if (gRemoteLastPosition == kNoRemotePosition) {
    gRemoteLastPosition = a.scaled;
    return;
  }
  int32_t d = a.scaled - gRemoteLastPosition;
  if (a.code == 75) {
    // For 75 the stored value stays the first one, so each message sets the jog to the whole
    // distance from it. A nextStep of 0 lets StepRemoteJog move at once.
    gRemoteJog = {d, 0, gRemoteJog.lastStep, gRemoteJog.interval, 1};
    return;
  }
  gRemoteLastPosition = a.scaled;
  // Small differences move by beats and larger ones by a share of the song. Example: d 2 at 480
  // ticks a beat moves 960 ticks, and d 20 with song end 12701 moves 12700×20/127 = 2000.
  int64_t move = d >= -4 && d <= 4 ? int64_t(d) * MeterNow().ticksPerBeat : MulDivRound(int32_t(SongEnd()) - 1, d, 127);
  LocateRemote(int64_t(SongPosition()) + move);
}

void Jog(const Action& a) {
  // The value is read as an offset from 64. Code 26 repeats with mode 1, and 27 moves once.
  gRemoteJog.accumulated += RemoteJogStep(int32_t(a.value) - 64, TicksPerBar());
  gRemoteJog.nextStep = 0;
  gRemoteJog.mode = a.code == 26 ? 1 : 0;
}

// Actions 37 and 38: the Edit menu's item, when it is enabled.
void RunEditItem(int16_t item) {
  MenuRef edit = GetMenuHandle(kEditMenuId);
  if (edit && IsMenuItemEnabled(edit, MenuItemIndex(item))) DoEditMenuItem(item);
}

// --- learn ----------------------------------------------------------------------------------

void TakeLearnedAssignment() {
  RemoteLearnCapture c = gRemoteLearn;
  if (c.status == 0) return;
  gRemoteLearn.status = 0;
  // The learned trigger word holds the status in the top byte, data1 next, then 0xFF, and 0 in the
  // low byte.
  uint32_t trigger = uint32_t(c.status) << 24 | uint32_t(c.data1) << 16 | 0xFFu << 8;
  // A nonzero answer stops here. Otherwise the new assignment is taken to be the last record of
  // its list.
  if (AddRemoteAssignment(trigger, uint16_t(c.action & 0x7F), c.parameter, c.list) != 0) return;
  uint8_t* r = GetRemoteRecord(c.list, CountRemoteRecords(c.list) - 1);
  if (!r) return;
  WithRemoteListsHeld([&] {
    SetRemoteDefaultRanges(r);
    WriteI32BE(r + kRemoteOutLow, c.outLow);
    WriteI32BE(r + kRemoteOutHigh, c.outHigh);
    // Action 81 passes its message through, and the 0x80 bit of the captured action asks for a
    // toggle.
    if ((c.action & 0x7F) == 81) r[kRemoteFlags] |= kRemotePassThrough;
    if (c.action & 0x80) r[kRemoteFlags] |= kRemoteToggle;
  });
  MarkRemoteListChanged(c.list);
}

// A program change the plug-in host took itself: the plug-in's program, when it has that many.
void SelectHostProgram(const RingMessage& m) {
  PluginInstance* plugin = GetPluginInstance(m.sourceId);
  if (!plugin) return;
  int32_t programs = 0, parameters = 0;
  GetPluginProgramCounts(plugin, &programs, &parameters);
  // spare2 carries the program number, and one at or beyond the plug-in's count is ignored.
  if (int64_t(m.spare2) >= programs) return;
  SetProgram(plugin, int32_t(m.spare2));
  InvalidateMixerWindow();
}

void Perform(const Action& a) {
  switch (a.code) {
    case 0: case 1: case 2: RunTransport(a.code); break;
    case 3: ToggleLoopSong(); break;
    case 7: case 8: case 9: case 10: case 11: case 12:
      // Codes 7 to 12 pick view modes 0 to 5.
      SetEditorViewMode(int16_t(a.code - 7));
      InvalidateEditorWindow();
      break;
    case 41: SetVarispeedFlag(true); break;
    case 17: case 18: case 28: case 29: case 54: case 55: case 56: case 57: case 58: case 59: case 74:
      SetRemoteLevel(a);
      break;
    case 19: {
      int32_t v = a.value, p = a.record ? a.record[kRemoteSecondByte] : 0;
      // Example: value 64 with second byte 0 gives 64 + 64×450×10/127 = 64 + 2267 = 2331. Results
      // below 120 are raised to 120.
      int32_t tempo = uint16_t(v + v * (450 - p) * 10 / 127);
      SetCounterPosition(std::max(tempo, 120), 1);
      break;
    }
    case 23: case 69: SetRemoteParameter(a); break;
    case 30: case 31: case 32:
      SelectTrackNumber(a.track);
      // Codes 30 to 32 act on the track in a.track, as codes 34 to 36.
      ToggleTrackFlag(a, uint8_t(a.code + 4));
      break;
    case 34: case 35: case 36: ToggleTrackFlag(a, a.code); break;
    case 26: case 27: Jog(a); break;
    case 43: LocateRemote(1); break;
    case 44: case 46: GoToAdjacentMarker(a.code == 46); break;
    case 45: {
      HICommand command{};
      command.commandID = FourCC("NewM");
      ProcessHICommand(&command);
      break;
    }
    case 47: LocateRemote(int64_t(SongEnd()) - 1); break;
    case kRemoteSendKeyAction:
      if (a.record) {
        // A copy of the ring message's counter. When the key poll already posted the key, its
        // increment makes this one 2 and nothing is posted again.
        uint8_t posted = uint8_t(a.track);  // the key poll may have posted it already
        PostRemoteKeyEvent(a.record, &posted);
      }
      break;
    case 62: case 75: LocateByValue(a); break;
    case 67: StepInsert(a); break;
    case 73: InsertRemotePlugin(a); break;
    case 68: StepParameter(a); break;
    default: RunRemoteToolAction(RemoteToolAction{a.code, a.value, a.scaled, a.record}); break;
  }
}

}  // namespace

uint32_t GetRemotePluginId(const PluginInstance* p) {
  const PluginInfo* info = p ? PluginInfoAt(GetPluginTableIndex(p)) : nullptr;
  return info ? info->uniqueId : 0;
}

PluginInstance* GetRemoteSelectedPlugin() {
  if (gRemoteInsertIndex < 0) return nullptr;
  return GetChainPlugin(GetCurrentTrackChainHead(), gRemoteInsertIndex);
}

PluginInstance* ResolveRemotePlugin(uint8_t* record) {
  uint32_t wanted = ReadU32BE(record + kRemotePluginId);
  PluginInstance* cached = GetPluginInstance(ReadU32BE(record + kRemoteInstance));
  // The cached instance is used while its plug-in still has the wanted id. Otherwise the record's
  // slot is searched, and the result is cached, with 0 when nothing is found.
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
  if (m.data1 == kHostProgramAction) return SelectHostProgram(m);
  int32_t list = -1;
  uint8_t* record = FindRemoteRecordByRef(m.sourceId, &list);
  Action a{m.data1, m.data2, m.spare, int32_t(m.spare2), record, list, m.tick};
  // Codes 33 and 42 return before the save and restore, so the track they choose stays current.
  if (a.code == 33 || a.code == 42) {
    if (a.code == 33) SelectRemoteTrack(std::clamp(a.scaled, 0, kMaxTrack));
    else StepTrack(a.scaled);
    return;
  }
  if (PassRemoteActionToJukebox(RemoteToolAction{a.code, a.value, a.scaled, a.record})) return;
  // The action runs with the current track re-selected and leaves it current.
  int32_t savedIndex = GetCurrentTrackIndex();
  if (IsSongTrackCurrent() && gCurrentTrack[kTrackNumber] < kMaxTrackNumbers) SelectTrackNumber(gCurrentTrack[kTrackNumber]);
  Perform(a);
  if (gCurrentSong) SetCurrentTrackIndex(savedIndex);
  // The Edit items 1 and 2 run only after the current track is restored.
  if (a.code == 37 || a.code == 38) RunEditItem(int16_t(a.code - 36));
}

void StepRemoteJog() {
  constexpr int32_t kMinimumStep = 8, kResetInterval = 4;
  RemoteJog& j = gRemoteJog;
  uint32_t now = TickCount();
  // Nothing happens with nothing accumulated, in section mode, or before nextStep. The signed
  // difference survives TickCount wrap-around.
  if (j.accumulated == 0 || gSectionMode || int32_t(now - j.nextStep) < 0) return;
  int64_t target = int64_t(SongPosition()) + j.accumulated;
  int64_t end = std::max<uint32_t>(SongEnd(), 1);
  // Reaching either end of the song clears the accumulation, so the jog stops there.
  if (target <= 1 || target >= end) j.accumulated = 0;
  LocateRemote(target);
  int32_t step = j.accumulated;
  if (j.mode == 1) {
    // Mode 1: a repeat of the same step of at least 8 ticks halves the interval, speeding the jog.
    // Any other step resets the interval to 4 ticks.
    bool repeat = step == j.lastStep && (step < 0 ? -step : step) >= kMinimumStep;
    j.interval = repeat ? j.interval / 2 : kResetInterval;
  } else {
    j.accumulated = 0;
  }
  j.lastStep = step;
  // A halved interval can reach 0, which makes the step due on every call.
  j.nextStep = now + uint32_t(std::max(j.interval, 0));
}

int32_t RemoteJogStep(int32_t r, int32_t ticksPerBar) {
  // Offsets up to 3 are a dead zone. Up to 61 the step grows with the square of the offset: 32 at
  // 1920 ticks a bar gives 32×32×1920/8192 = 240. An offset of 62 moves one bar, and larger
  // offsets move two.
  int32_t size = r < 0 ? -r : r;
  if (size <= 3) return 0;
  if (size < 62) return MulDivRound(r * size, ticksPerBar, 8192);
  return (size == 62 ? 1 : 2) * ticksPerBar * (r < 0 ? -1 : 1);
}

OSStatus PostRemoteKeyEvent(const uint8_t* record, uint8_t* postedCount) {
  // With a counter, only the call that raises it to 1 posts. With null, every call posts.
  if (postedCount && ++*postedCount != 1) return noErr;
  UInt32 code = record[kRemoteKeyCode];
  // Bytes 12 and 13 of the record form the modifier word, low byte first.
  UInt32 modifiers = UInt32(record[12]) | UInt32(record[13]) << 8;
  EventRef event = nullptr;
  OSStatus err = CreateEvent(nullptr, kEventClassKeyboard, kEventRawKeyDown, 0, kEventAttributeNone, &event);
  if (err != noErr) return err;
  err = SetEventParameter(event, kEventParamKeyCode, typeUInt32, sizeof code, &code);
  if (err == noErr) err = SetEventParameter(event, kEventParamKeyModifiers, typeUInt32, sizeof modifiers, &modifiers);
  if (err == noErr) err = PostEventToQueue(GetMainEventQueue(), event, kEventPriorityStandard);
  ReleaseEvent(event);
  return err;
}

namespace {

// Increments spare in the ring message itself, so the later Perform of the same message sees the
// key as posted.
void PostWaitingKey(RingMessage& m) {
  if (m.status != kRemoteActionStatus || m.data1 != kRemoteSendKeyAction) return;
  if (uint8_t* record = FindRemoteRecordByRef(m.sourceId, nullptr)) PostRemoteKeyEvent(record, &m.spare);
}

}  // namespace

void PollRemoteKeyActions(RealtimeProcessor* first) {
  int32_t records = 0;
  for (int32_t list = 0; list < kRemoteListCount; ++list) records += CountRemoteRecords(list);
  // Skips peeking the rings when no list has records.
  if (records == 0) return;  // no list loaded
  for (RealtimeProcessor* p = first; p; p = p->next) PeekMidiInputRing(p, PostWaitingKey);
}

void ForgetRemotePluginInstance(uint32_t instance) {
  // An instance of 0 marks an empty cache, so it is never searched for.
  if (instance == 0) return;
  WithRemoteListsHeld([instance] {
    for (int32_t list = 0; list < kRemoteListCount; ++list)
      for (int32_t i = 0, n = CountRemoteRecords(list); i < n; ++i) {
        uint8_t* r = GetRemoteRecord(list, i);
        if (ReadU32BE(r + kRemoteInstance) == instance) WriteU32BE(r + kRemoteInstance, 0);
      }
  });
}

void InstallRemoteActions() {
  gRecorderHooks.dispatchRemoteAction = RunRemoteAction;
  // InstallPluginMidiOutput replaces this hook with one that calls ForgetRemotePluginInstance
  // after releasing the plug-in's MIDI, so it must be installed after this.
  gPluginHostHooks.forgetPluginInstance = ForgetRemotePluginInstance;
}
