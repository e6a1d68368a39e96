#include "performance/remote/remote_feedback.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/position_formats.h"
#include "performance/remote/remote_actions.h"
#include "performance/remote/remote_assignments.h"
#include "performance/remote/remote_matching.h"
#include "performance/remote/remote_tool_actions.h"
#include "mixer/instrument_window/window_options.h"
#include "mixer/outputs/instrument_values.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/insert_racks.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/host/plugin_parameters.h"
#include "mixer/window/mixer_selection.h"
#include "editing/marker_window.h"
#include "editors/note_entry/note_values.h"
#include "song/conductor/markers.h"
#include "jukebox/jukebox_list_display.h"
#include "media/jukebox/jukebox_list.h"
#include "media/jukebox/jukebox_player.h"
#include "sequencer/transport/transport_position.h"
#include "sequencer/transport/transport_tempo.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/resources/resource_manager.h"
#include "platform/system/host_time.h"
#include "sequencer/clock/sysex_sender.h"
#include "platform/coremidi/midi_services.h"
#include "sequencer/midi/coremidi_driver.h"
#include "sequencer/midi/midi_port_build.h"
#include "sequencer/midi/midi_short_messages.h"
#include "sequencer/transport/transport_engine.h"
#include "sequencer/transport/transport_requests.h"
#include "song/conductor/conductor_map.h"
#include "song/events/data_events.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/instrument_volumes.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/utility_track_access.h"
#include "toolkit/drawing/text_drawing.h"

namespace {

constexpr int32_t kMaxDisplay = 64;

// The state each output record of the shown list saw last (1 off, 2 on; -1 none yet), by
// record; a list of another length starts again.
std::vector<int16_t> gLastState;
int32_t gLastVolume = -1;
std::string gLastText;
bool gFeedbackFresh = false;

void ForgetStates() {
  gLastState.assign(size_t(CountRemoteRecords(gRemoteWindowList)), int16_t(-1));
  gLastVolume = -1;
  gLastText.clear();
  gFeedbackFresh = true;
}

uint8_t KindStatus(uint16_t kind) {
  switch (kind) {
    case 24: return 0x90;
    case 20: return 0xB0;
    case 60: return 0xE0;
    default: return 0;
  }
}

void Place(std::string& text, int32_t at, const std::string& piece) {
  for (size_t i = 0; i < piece.size() && at + int32_t(i) < int32_t(text.size()); ++i)
    if (at + int32_t(i) >= 0) text[size_t(at) + i] = piece[i];
}

std::string Number(int32_t n) { return std::to_string(n); }

// The instrument window's texts (9 a new aux bus's name, 10 the master strip) and the two
// states' names (1 off, 2 on).
constexpr int16_t kInstrumentTexts = 138, kAuxText = 9, kMasterText = 10, kNoneText = 20;
constexpr int16_t kStateTexts = 167;

std::string TrackNameText() {
  if (!IsSongTrackCurrent()) return "";
  Str255 name;
  GetTrackNameText(gCurrentTrack, name);
  std::string s(reinterpret_cast<const char*>(name + 1), name[0]);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The song position as bar:beat:tick; the ticks left out (0) when asked while the clock runs.
// While stopped the clock's tick runs free: the song stands at the locate point, as the
// counter shows it.
std::string PositionText(bool noTicksWhileRunning = false) {
  int32_t bar = 0, beat = 0, tick = 0;
  if (gCurrentSong) TickToBarBeatTick(int32_t(ReadSongPositionTick()), &bar, &beat, &tick);
  if (noTicksWhileRunning && gTransportRunning) tick = 0;
  Str255 text;
  FormatBarBeatTick(text, bar, beat, tick);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

int32_t InstrumentLevel(int32_t index, bool volume) {
  const uint8_t* r = GetInstrumentRecord(index);
  if (!r) return -1;
  return volume ? GetInstrumentVolume(r) : r[kInstPan];
}

std::string PluginName(const PluginInstance* p) {
  return p ? std::string(reinterpret_cast<const char*>(p->name + 1), std::min<uint8_t>(p->name[0], 31)) : "";
}

// Actions 67 and 73: the selected insert's number and its plug-in's name (the text for none
// without).
void SelectedInsertTexts(std::string* name, std::string* value) {
  PluginInstance* p = GetRemoteSelectedPlugin();
  if (!p) gRemoteInsertIndex = 0;
  *name = p ? Number(gRemoteInsertIndex + 1) : ResourceText(kInstrumentTexts, kNoneText);
  *value = PluginName(p);
}

// Action 73: the plug-in of the current track's chain with the record's id becomes the
// selected insert; false when the chain has none.
bool SelectInsertById(uint32_t id) {
  uint32_t head = GetCurrentTrackChainHead();
  for (int32_t n = 0, count = CountChainPlugins(head); n < count; ++n)
    if (GetRemotePluginId(GetChainPlugin(head, n)) == id) {
      gRemoteInsertIndex = int16_t(n);
      return true;
    }
  return false;
}

// Actions 68 and 69: the selected parameter of the selected plug-in.
bool SelectedParameterTexts(uint16_t action, std::string* name, std::string* value) {
  PluginInstance* p = GetRemoteSelectedPlugin();
  if (!p || p->tag >= p->parameterCount) return true;
  char text[64] = {};
  GetParameterName(p, int32_t(p->tag), text, sizeof text);
  if (action == 68) {
    *name = Number(int32_t(p->tag) + 1);
    *value = text;
    return true;
  }
  *name = text[0] ? text : "Val";
  char shown[64] = {};
  if (GetParameterValueText(p, int32_t(p->tag), shown, sizeof shown, nullptr) == noErr) *value = shown;
  return true;
}

std::string PString(const uint8_t* p, uint8_t most) { return std::string(reinterpret_cast<const char*>(p + 1), std::min(p[0], most)); }

// Actions 44 and 46: the number and name of the marker the last step reached.
void MarkerTexts(std::string* name, std::string* value) {
  if (gMarkerWindowIndex < 0 || gMarkerWindowIndex >= CountMarkers()) return;
  *name = Number(gMarkerWindowIndex + 1);
  *value = PString(GetMarkerName(GetMarkerAt(gMarkerWindowIndex)), 255);
}

// Action 72: the aux bus the mixer selects, with the first plug-in of its chain, and its
// number; nothing past the busses.
void AuxSelectionTexts(std::string* name, std::string* value) {
  int32_t slot = GetRemoteMixerAuxSlot();
  if (slot == 0) {
    if (GetMixerSelectionKind() == kMixerSelectsAuxBus && MixerSelectsMaster()) return;
    *name = ResourceText(kInstrumentTexts, kAuxText);
    *value = "--";
    return;
  }
  const uint8_t* bus = GetInstrumentRecord(gInstrumentCount + slot - 1);
  *name = bus ? PString(bus + kInstName, 16) : "";
  int32_t device = -1;
  uint8_t* rack = GetAuxBusRack(slot - 1, &device);
  PluginInstance* first = rack ? GetChainPlugin(GetRackChainHead(Handle(ReadU32BE(rack))), 0) : nullptr;
  if (first) *name += " (" + PluginName(first) + ")";
  *value = Number(slot);
}

// On a shown page, the selected insert is the plug-in of the page's first enabled action-73
// input assignment (-1 when the current track's chain has none of its id); no such
// assignment leaves it.
void SelectInsertOfPage(uint16_t page) {
  for (int32_t i = 0, n = CountRemoteRecords(gRemoteWindowList); i < n; ++i) {
    const uint8_t* r = GetRemoteRecord(gRemoteWindowList, i);
    if (IsRemoteOutputRecord(r) || (r[kRemoteFlags] & kRemoteDisabled) || r[kRemotePage] != page || GetRemoteAction(r) != 73)
      continue;
    if (!SelectInsertById(ReadU32BE(r + kRemoteParameter))) gRemoteInsertIndex = -1;
    return;
  }
}

// A page field's name and value by the assignment's action; false when it gives no text.
bool PageFieldTexts(const uint8_t* r, std::string* name, std::string* value) {
  uint16_t action = GetRemoteAction(r);
  switch (action) {
    case 17: case 18: case 28: case 29: {
      bool volume = action == 17 || action == 28;
      *name = volume ? "Vol" : "Pan";
      int32_t level = InstrumentLevel(int32_t(ReadU32BE(r + kRemoteParameter) >> 16) & 0xFF, volume);
      *value = level < 0 ? "" : Number(level);
      return true;
    }
    case 54: case 55: case 56: case 57: case 58: case 59: {
      bool volume = action % 2 == 0;
      *name = volume ? "Vol" : "Pan";
      int32_t level = InstrumentLevel(GetRemoteTargetInstrument(), volume);
      *value = level < 0 ? "" : Number(level);
      return true;
    }
    case 70: case 71: {
      bool volume = action == 70;
      if (GetMixerSelectionKind() == kMixerSelectsAuxBus && MixerSelectsMaster()) {
        *name = volume ? ResourceText(kInstrumentTexts, kMasterText) : "";
        *value = volume ? Number(InstrumentLevel(GetMasterIndex(), true)) : "";
        return true;
      }
      *name = volume ? "Vol" : "Pan";
      int32_t level = ReadStripSlotLevel(GetRemoteTargetInstrument(), GetRemoteMixerAuxSlot(), volume);
      *value = level < 0 ? "" : Number(level);
      return true;
    }
    case 74:
      *name = ResourceText(kInstrumentTexts, kMasterText);
      *value = Number(InstrumentLevel(GetMasterIndex(), true));
      return true;
    case 33: case 42:
      *name = "T " + Number(IsSongTrackCurrent() ? gCurrentTrack[kTrackNumber] + 1 : 0);
      *value = TrackNameText();
      return true;
    case 39: case 40:
      *name = gRemoteShift ? "Shift" : "";
      value->clear();
      return true;
    case 63: case 64: {
      const unsigned char* title = GetInstrumentOptionTitle(int16_t(action - 62));
      *name = std::string(reinterpret_cast<const char*>(title + 1), title[0]);
      *value = ResourceText(kStateTexts, int16_t(1 + ((gInstrumentWindowOptions >> (action - 63)) & 1)));
      return true;
    }
    case 67: SelectedInsertTexts(name, value); return true;
    case 73:
      if (!SelectInsertById(ReadU32BE(r + kRemoteParameter))) {
        *name = ResourceText(kInstrumentTexts, kNoneText);
        return true;
      }
      SelectedInsertTexts(name, value);
      return true;
    case 68: case 69:
      if (r[kRemotePage] != 0) SelectInsertOfPage(r[kRemotePage]);
      return SelectedParameterTexts(action, name, value);
    case 44: case 46: MarkerTexts(name, value); return true;
    case 72: AuxSelectionTexts(name, value); return true;
    case 62: case 75:
      *name = "Pos";
      *value = PositionText(true);
      return true;
    default:
      return false;
  }
}

// The page's fields of the shown list; true when an assignment of the page has a field.
bool BuildPageFields(std::string& text, uint16_t page, int32_t lineLength) {
  bool any = false;
  for (int32_t i = 0, n = CountRemoteRecords(gRemoteWindowList); i < n; ++i) {
    const uint8_t* r = GetRemoteRecord(gRemoteWindowList, i);
    if (IsRemoteOutputRecord(r) || (r[kRemoteFlags] & kRemoteDisabled)) continue;
    if (r[kRemotePage] != page || !IsRemoteAssignmentActive(r, false) || !r[kRemoteFieldShown]) continue;
    any = true;
    std::string name, value;
    if (!PageFieldTexts(r, &name, &value)) continue;
    size_t width = r[kRemoteFieldWidth];
    name = name.substr(0, width);
    value = value.substr(0, width);
    int32_t at = r[kRemoteFieldLine] * lineLength + r[kRemoteFieldColumn];
    Place(text, at, name);
    Place(text, at + lineLength, value);
  }
  return any;
}

std::string JukeboxText(int32_t what) {
  Str255 text;
  GetJukeboxInfoText(what, std::max<int32_t>(gJukeboxCurrentRow, 0), text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The jukebox's title, its place in the list when that fits after it, and its time on the
// next half line.
void PlaceJukeboxTexts(std::string& text, int32_t lineLength) {
  std::string title = JukeboxText(0), place = JukeboxText(1);
  Place(text, 0, title);
  if (title.size() + 1 + place.size() <= size_t(lineLength)) Place(text, int32_t(title.size()) + 1, place);
  Place(text, lineLength + lineLength / 2, std::string(" ").append(JukeboxText(2)));
}

bool gRemoteQuitting = false;

void SendFeedback(const uint8_t* r, int32_t index, int32_t port) {
  int32_t state = ReadRemoteEventState(r);
  if (state < 0) return;
  uint8_t status = KindStatus(GetRemoteAction(r));
  if (!status) return;
  status = uint8_t(status | (r[kRemoteOutChannel] & 0x0F));
  uint8_t number = uint8_t(ReadU32BE(r + kRemoteParameter) & 0x7F);
  if (r[kRemoteData1] == kRemoteEventVolume) {
    if (state == gLastVolume) return;
    gLastVolume = state;
    SendShortMessage(kMidiPortDriverProc, uint8_t(port), status, number, uint8_t(state & 0x7F));
    return;
  }
  if (!IsRemoteAssignmentActive(r, true)) state = 0;
  int16_t wanted = state == 0 ? 1 : 2;
  int16_t& last = gLastState[size_t(index)];
  if (wanted == last) return;
  last = wanted;
  // A record sends when its own state (off or on) comes.
  if (wanted == (r[kRemoteStatus] & 0x0F) + 1)
    SendShortMessage(kMidiPortDriverProc, uint8_t(port), status, number, uint8_t(r[kRemoteOutValue] & 0x7F));
}

void SendDisplayText(uint8_t* r, int32_t port) {
  if (r[kRemoteOutLines] == 0) r[kRemoteOutLines] = 1;
  int32_t size = std::min<int32_t>(r[kRemoteOutChannel], kMaxDisplay);
  if (size <= 0) return;
  std::string text = BuildRemoteDisplayText(size, std::max(1, size / r[kRemoteOutLines]));
  if (text == gLastText) return;
  std::vector<uint8_t> message;
  if (!BuildRemoteDisplayMessage(r, text, &message)) return;
  gLastText = text;
  SendSysExChunked(message.data(), uint32_t(message.size()), kMidiPortDriverProc, uint8_t(port));
}

// An input record whose source is gone finds it again by its stored name (the MIDI set-up
// changed and gave it another ID).
void RebindRemoteSource(uint8_t* r) {
  uint32_t id = ReadU32BE(r + kRemoteSource);
  if (IsRemoteOutputRecord(r) || id == 0 || r[kRemoteDeviceName] == 0) return;
  if (FindEndpointByUniqueID(id, kMIDIObjectType_Source)) return;
  uint8_t wanted = std::min<uint8_t>(r[kRemoteDeviceName], 15);
  for (ItemCount i = 0, n = MIDIGetNumberOfSources(); i < n; ++i) {
    uint8_t name[64] = {};
    GetEndpointDisplayName(MIDIGetSource(i), name, sizeof name);
    if (name[0] >= wanted && std::memcmp(name + 1, r + kRemoteDeviceName + 1, wanted) == 0) {
      WriteU32BE(r + kRemoteSource, GetEndpointUniqueID(MIDIGetSource(i)));
      return;
    }
  }
}

// After the MIDI sources changed (and at the first pass), every list's records look for their
// sources again.
void FollowMidiSetup() {
  static ItemCount known = ~ItemCount(0);
  ItemCount sources = MIDIGetNumberOfSources();
  if (sources == known) return;
  known = sources;
  WithRemoteListsHeld([] {
    for (int32_t list = 0; list < kRemoteListCount; ++list)
      for (int32_t i = 0, n = CountRemoteRecords(list); i < n; ++i) {
        uint8_t* r = GetRemoteRecord(list, i);
        RebindRemoteSource(r);
        // The plug-ins are found again by their chain, slot and id when the record next acts.
        if (!IsRemoteOutputRecord(r) && GetRemoteAction(r) == 23) WriteU32BE(r + kRemoteInstance, 0);
      }
  });
}

// The song list followed, and a temporary showing ended once its time is up.
void FollowRemoteState() {
  SyncSongRemoteList(false);
  if ((RemoteDisplayPage() & kRemoteTemporaryShowing) && RemoteDisplayTimeUp()) SetRemoteDisplayPage(gRemotePage);
}

}  // namespace

std::string ResourceText(int16_t list, int16_t item) {
  Str255 text;
  GetIndString(text, list, item);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

int32_t ReadRemoteEventState(const uint8_t* r) {
  bool track = IsSongTrackCurrent();
  switch (r[kRemoteData1]) {
    case kRemoteEventArmed: return track ? (gCurrentTrack[kTrackModeFlags] & kTrackModeArmed ? 1 : 0) : -1;
    case kRemoteEventAudible: return track ? (gCurrentTrack[kTrackFlags] & kTrackFlagAudible ? 0 : 1) : -1;
    case kRemoteEventSolo: return track ? (gCurrentTrack[kTrackFlags] & kTrackFlagSolo) : -1;
    case kRemoteEventSoloCount: return gCurrentSong ? gCurrentSong[kSongSoloCount] : -1;
    case kRemoteEventCycleOption: return (gClockOptionByte >> 1) & 1;
    case kRemoteEventTriplet: return (gNoteValueState.noteMask & kTripletBit) ? 1 : 0;
    case kRemoteEventJukeboxRepeat: return (gDrawPrefs & kJukeboxRepeat) ? 1 : 0;
    case kRemoteEventJukeboxListFile: return (gDrawPrefs & kJukeboxListFileShown) ? 1 : 0;
    case kRemoteEventRecording: return IsRecordRequested();
    case kRemoteEventPageOrSwitch:
      if (r[kRemotePage]) return r[kRemotePage] == gRemotePage ? 1 : 0;
      return (gRemoteSwitches >> (r[kRemoteOutLines] & 15)) & 1;
    case kRemoteEventVolume: {
      int32_t offset = r[kRemoteStatus] & 0x0F;
      if (offset >= 15) return InstrumentLevel(GetMasterIndex(), true);
      if (!track) return -1;
      uint8_t* saved = gCurrentTrack;
      int32_t savedIndex = GetCurrentTrackIndex();
      SelectTrackNumber(gCurrentTrack[kTrackNumber] + offset);
      int32_t level = saved != gCurrentTrack || offset == 0 ? InstrumentLevel(GetTrackInstrument(gCurrentTrack, 0), true) : -1;
      SetCurrentTrackIndex(savedIndex);
      return level;
    }
    default: return -1;
  }
}

bool BuildRemoteDisplayMessage(const uint8_t* r, const std::string& text, std::vector<uint8_t>* message) {
  Handle event = MakeDataEventFromMessage(r, kRemoteMaxMessageBytes);
  if (!event) return false;
  const uint8_t* e = reinterpret_cast<const uint8_t*>(*event);
  const uint8_t* places = e + kDataEventName;
  int32_t textAt = places[kMessageEventText], checkAt = places[kMessageEventCheck];
  uint32_t n = GetDataEventLength(e);
  bool sent = textAt >= 1 && checkAt >= 1 && textAt != 255 && uint32_t(textAt) <= n + 2;
  if (sent) {
    message->assign(1, 0xF0);
    message->insert(message->end(), e + kDataEventData, e + kDataEventData + n);
    message->insert(message->begin() + (textAt - 1), text.begin(), text.end());
    if (size_t(checkAt) <= message->size()) (*message)[size_t(checkAt) - 1] = 0;
  }
  DisposeHandle(event);
  return sent;
}

std::string BuildRemoteDisplayText(int32_t size, int32_t lineLength) {
  std::string text(size_t(std::max(0, size)), ' ');
  if (lineLength <= 0) lineLength = size;
  if (gRemoteQuitting) {
    Place(text, size - 6, "Exited");
    return text;
  }
  const uint16_t shown = RemoteDisplayPage();
  uint16_t page = shown & 0x3FFF;
  bool jukebox = IsRemoteJukeboxFront() || gJukebox.playState == kJukeboxPlaying;
  if (jukebox && (page == 0 || (shown & kRemoteJukeboxShowing))) {
    PlaceJukeboxTexts(text, lineLength);
    return text;
  }
  if (shown != 0 || gRemoteShift) {
    bool any = BuildPageFields(text, page, lineLength);
    // A page shown for a moment that has no field ends at once; the shift shows page 0's.
    if (!any && (shown & kRemoteTemporaryShowing)) SetRemoteDisplayPage(gRemotePage);
    else if (!any && gRemoteShift) any = BuildPageFields(text, 0, lineLength);
    if (any) return text;
  }
  Place(text, 0, TrackNameText());
  Place(text, lineLength, "TRK " + Number(IsSongTrackCurrent() ? gCurrentTrack[kTrackNumber] + 1 : 0));
  Place(text, lineLength + lineLength / 2, PositionText());
  return text;
}

int32_t FindRemoteOutputPort(const uint8_t* r) {
  if (r[kRemoteDeviceName] == 0) return -1;
  uint8_t name[16];
  std::memcpy(name, r + kRemoteDeviceName, sizeof name);
  if (name[0] > 15) name[0] = 15;
  uint32_t id = FindDestinationUniqueIDByName(name);
  return id ? FindPresentPortByUniqueId(id) : -1;
}

void ResetRemoteFeedback() { ForgetStates(); }

void SetRemoteQuitting(bool quitting) { gRemoteQuitting = quitting; }

void RunRemoteIdle() {
  FollowRemoteState();
  if (!HasRemoteAssignments()) return;
  FollowMidiSetup();
  StepRemoteJog();
  if (!gFeedbackFresh || gLastState.size() != size_t(CountRemoteRecords(gRemoteWindowList))) ForgetStates();
  for (int32_t i = 0, n = CountRemoteRecords(gRemoteWindowList); i < n; ++i) {
    uint8_t* r = GetRemoteRecord(gRemoteWindowList, i);
    if (!IsRemoteOutputRecord(r) || (r[kRemoteFlags] & kRemoteDisabled)) continue;
    // The device is found by its name on every pass; a missing one keeps port 255 and sends
    // nothing.
    int32_t port = FindRemoteOutputPort(r);
    r[kRemoteOutPort] = port < 0 || port >= kNoRemotePort ? kNoRemotePort : uint8_t(port);
    if (r[kRemoteOutPort] == kNoRemotePort) continue;
    if (GetRemoteAction(r) == 48) SendDisplayText(r, port);
    else SendFeedback(r, i, port);
  }
}
