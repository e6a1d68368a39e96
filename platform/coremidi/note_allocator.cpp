// Note allocators and note channels on the built-in synth.
#include "platform/coremidi/note_allocator.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "platform/events/classic_events.h"
#include "platform/menus/menus.h"

#include "platform/coremidi/gm_instrument_names.h"
#include "platform/coremidi/midi_server.h"
#include "platform/coremidi/synth_engine.h"

namespace {

// The slot index of a note channel is its handle's low four bits, so slots are numbered from 0 and
// slot i plays synth channel kFirstNoteChannel + i.
constexpr int kNoteChannels = kSynthChannels - kFirstNoteChannel;
// The bend range queued to every new channel; NASetController scales pitch bend against this same
// value, so the two stay in step.
constexpr SInt32 kBendSemitones = 24;

// channel[i] holds slot i's live handle (serial << 4 | i) or 0, and owner[i] holds its allocator.
// A handle kept after its channel is disposed no longer matches once the slot is reused, because
// the serial differs.
struct NoteState {
  std::mutex lock;  // opening and closing
  std::set<NoteAllocator> allocators;
  uint32_t nextAllocator = 0;
  uint32_t nextSerial = 0;
  // Read without the lock by the playing calls.
  std::atomic<NoteChannel> channel[kNoteChannels] = {};
  std::atomic<NoteAllocator> owner[kNoteChannels] = {};
};

// Allocated and never deleted, so the state outlives static destructors.
NoteState& N() {
  static NoteState* state = new NoteState;
  return *state;
}

// The synth channel of a live note channel of na, or -1.
int SynthChannelOf(NoteAllocator na, NoteChannel nc) {
  if (na == 0 || nc == 0) return -1;
  int index = int(nc & 15);
  NoteState& n = N();
  // The acquire load pairs with the release store in NANewNoteChannel, so a matching handle also
  // shows that channel's owner. Example: nc 0x35 checks slot 5 and gives synth channel
  // kFirstNoteChannel + 5.
  if (n.channel[index].load(std::memory_order_acquire) != nc || n.owner[index].load(std::memory_order_relaxed) != na)
    return -1;
  return kFirstNoteChannel + index;
}

bool Send(int synthChannel, SynthEventKind kind, std::initializer_list<Byte> bytes) {
  SynthEvent ev;
  ev.kind = kind;
  ev.channel = uint8_t(synthChannel);
  ev.length = uint8_t(bytes.size());
  std::copy(bytes.begin(), bytes.end(), ev.data);
  // False when the synth's queue refuses the event; the playing calls answer memFullErr then.
  return QueueSynthEvent(ev);
}

bool SendMidi(int synthChannel, Byte status, Byte d1, Byte d2) {
  // The status takes the synth channel's low four bits: 0x90 on synth channel 21 becomes 0x95.
  return Send(synthChannel, kSynthMidi, {Byte(status | (synthChannel & 15)), d1, d2});
}

bool SendMidi2(int synthChannel, Byte status, Byte d1) {
  return Send(synthChannel, kSynthMidi, {Byte(status | (synthChannel & 15)), d1});
}

// number - 1 must fit the 21 bits of bank MSB, bank LSB and program.
bool ValidInstrument(SInt32 number) { return number >= 1 && number <= (1 << 21); }
// True for 16385-16512: 16384 >> 7 and 16511 >> 7 both give 128, while 16512 >> 7 gives 129.
bool IsDrumKit(SInt32 number) { return ((number - 1) >> 7) == (kFirstDrumkit >> 7); }

Byte Clamp7(SInt32 v) { return Byte(std::clamp<SInt32>(v, 0, 127)); }

// chosen: the instrument was chosen for the channel (not the one it opened with), so the synth
// reads its samples at once rather than at the channel's first note.
bool SendInstrument(int synthChannel, SInt32 number, bool chosen) {
  // Example: 129 gives n 128, so MSB 0, LSB 1 and program 0; kit 16385 gives both banks 0, program
  // 0 and the drum flag.
  SInt32 n = number - 1;
  bool drum = IsDrumKit(number);
  Byte msb = drum ? 0 : Byte((n >> 14) & 127);
  Byte lsb = drum ? 0 : Byte((n >> 7) & 127);
  return Send(synthChannel, kSynthInstrument, {msb, lsb, Byte(n & 127), Byte(drum ? 1 : 0), Byte(chosen ? 1 : 0)});
}

void CopyPascal(const char* text, unsigned char* out, size_t capacity) {
  // Truncates to capacity - 1 bytes after the length byte and writes no terminator.
  size_t n = std::min(std::strlen(text), capacity - 1);
  out[0] = static_cast<unsigned char>(n);
  std::memcpy(out + 1, text, n);
}

}  // namespace

NoteAllocator OpenNoteAllocatorComponent() {
  if (!EnsureMidiServices()) return 0;
  NoteState& n = N();
  std::lock_guard<std::mutex> guard(n.lock);
  NoteAllocator na = ++n.nextAllocator;
  // Skips 0 on wrap-around, since 0 means no allocator.
  if (na == 0) na = ++n.nextAllocator;
  n.allocators.insert(na);
  return na;
}

ComponentResult CloseNoteAllocatorComponent(NoteAllocator na) {
  NoteState& n = N();
  {
    std::lock_guard<std::mutex> guard(n.lock);
    if (n.allocators.erase(na) == 0) return paramErr;
  }
  for (int i = 0; i < kNoteChannels; ++i) {
    NoteChannel nc = n.channel[i].load();
    if (nc != 0 && n.owner[i].load() == na) NADisposeNoteChannel(na, nc);
  }
  return noErr;
}

ComponentResult NANewNoteChannel(NoteAllocator na, NoteRequest* noteRequest, NoteChannel* outChannel) {
  if (outChannel == nullptr || noteRequest == nullptr) return paramErr;
  *outChannel = 0;
  NoteState& n = N();
  std::lock_guard<std::mutex> guard(n.lock);
  if (n.allocators.count(na) == 0) return paramErr;
  SInt32 instrument = noteRequest->tone.instrumentNumber;
  // The fallback order is the tone's instrument number, then its General MIDI number, then 1.
  if (!ValidInstrument(instrument)) instrument = noteRequest->tone.gmNumber;
  if (!ValidInstrument(instrument)) instrument = kFirstGMInstrument;
  for (int i = 0; i < kNoteChannels; ++i) {
    if (n.channel[i].load() != 0) continue;
    // The serial keeps 28 bits so that serial << 4 fits 32 bits, and it is never 0, so even slot
    // 0's handle is non-zero.
    n.nextSerial = (n.nextSerial + 1) & 0x0FFFFFFF;
    if (n.nextSerial == 0) n.nextSerial = 1;
    NoteChannel nc = (n.nextSerial << 4) | NoteChannel(i);
    int synthChannel = kFirstNoteChannel + i;
    // Reset, bend range and instrument are queued before the handle is published; their queue
    // results are not checked.
    Send(synthChannel, kSynthResetChannel, {});
    Send(synthChannel, kSynthBendRange, {Byte(kBendSemitones)});
    SendInstrument(synthChannel, instrument, false);
    // The owner is stored before the release store of the handle, so readers never pair a new
    // handle with an old owner.
    n.owner[i].store(na, std::memory_order_relaxed);
    n.channel[i].store(nc, std::memory_order_release);
    *outChannel = nc;
    return noErr;
  }
  return notEnoughHardwareErr;
}

ComponentResult NADisposeNoteChannel(NoteAllocator na, NoteChannel noteChannel) {
  NoteState& n = N();
  std::lock_guard<std::mutex> guard(n.lock);
  int synthChannel = SynthChannelOf(na, noteChannel);
  if (synthChannel < 0) return paramErr;
  // The handle is cleared before the reset is queued, so playing calls stop matching first.
  n.channel[synthChannel - kFirstNoteChannel].store(0, std::memory_order_release);
  n.owner[synthChannel - kFirstNoteChannel].store(0, std::memory_order_relaxed);
  Send(synthChannel, kSynthResetChannel, {});
  return noErr;
}

ComponentResult NAPlayNote(NoteAllocator na, NoteChannel noteChannel, SInt32 pitch, SInt32 velocity) {
  int ch = SynthChannelOf(na, noteChannel);
  if (ch < 0 || pitch < 0 || pitch > 127 || velocity < 0) return paramErr;
  // Velocity 0 sends a note-off; a velocity above 127 is clamped to 127.
  bool queued = velocity == 0 ? SendMidi(ch, 0x80, Byte(pitch), 0) : SendMidi(ch, 0x90, Byte(pitch), Clamp7(velocity));
  return queued ? noErr : memFullErr;
}

ComponentResult NASetController(NoteAllocator na, NoteChannel noteChannel, SInt32 controllerNumber,
                                SInt32 controllerValue) {
  int ch = SynthChannelOf(na, noteChannel);
  if (ch < 0 || controllerNumber < 0 || controllerNumber > 127) return paramErr;
  bool queued = true;
  switch (controllerNumber) {
    case kControllerPitchBend: {
      // Example: 2 semitones is 512, and 8192 + 512 * 8192 / 6144 gives 8874, sent as LSB 42 and
      // MSB 69. The value is clamped to the 14-bit range.
      int64_t bend = 8192 + int64_t(controllerValue) * 8192 / (kBendSemitones * 256);
      bend = std::clamp<int64_t>(bend, 0, 16383);
      queued = SendMidi(ch, 0xE0, Byte(bend & 127), Byte(bend >> 7));
      break;
    }
    case kControllerAfterTouch: queued = SendMidi2(ch, 0xD0, Clamp7(controllerValue / 256)); break;
    // 256 maps to 0, 384 to 63 and 512 to 127.
    case kControllerPan: queued = SendMidi(ch, 0xB0, 10, Clamp7((controllerValue - 256) * 127 / 256)); break;
    // The raw value is compared here, not divided by 256.
    case kControllerSustain: queued = SendMidi(ch, 0xB0, 64, controllerValue >= 64 ? 127 : 0); break;
    default: queued = SendMidi(ch, 0xB0, Byte(controllerNumber), Clamp7(controllerValue / 256)); break;
  }
  return queued ? noErr : memFullErr;
}

ComponentResult NASetInstrumentNumber(NoteAllocator na, NoteChannel noteChannel, SInt32 instrumentNumber) {
  int ch = SynthChannelOf(na, noteChannel);
  if (ch < 0 || !ValidInstrument(instrumentNumber)) return paramErr;
  return SendInstrument(ch, instrumentNumber, true) ? noErr : memFullErr;
}

ComponentResult NAStuffToneDescription(NoteAllocator na, SInt32 gmNumber, ToneDescription* td) {
  if (td == nullptr || !ValidInstrument(gmNumber)) return paramErr;
  {
    NoteState& n = N();
    std::lock_guard<std::mutex> guard(n.lock);
    // The allocator is only checked; the description does not depend on it.
    if (n.allocators.count(na) == 0) return paramErr;
  }
  // Zeroing leaves the synthesizer type and name empty.
  std::memset(td, 0, sizeof(*td));
  char buffer[32];
  int program = (gmNumber - 1) & 127;
  // Drum kits are named through the caller's buffer, and programs by the name the call returns.
  const char* name = IsDrumKit(gmNumber) ? GeneralMidiKitName(program, buffer, sizeof buffer) : GeneralMidiProgramName(program);
  CopyPascal(name, td->instrumentName, sizeof td->instrumentName);
  td->instrumentNumber = gmNumber;
  td->gmNumber = gmNumber;
  return noErr;
}

void CloseAllNoteAllocators() {
  NoteState& n = N();
  std::lock_guard<std::mutex> guard(n.lock);
  n.allocators.clear();
  for (int i = 0; i < kNoteChannels; ++i) {
    // Only the handles are cleared here; no reset events are queued.
    n.channel[i].store(0, std::memory_order_release);
    n.owner[i].store(0, std::memory_order_relaxed);
  }
}

namespace {

constexpr MenuID kPickerMenuId = 31926;
// Each entry becomes instrument kFirstDrumkit + program + 1, so 40 gives 16425.
constexpr SInt32 kDrumKitPrograms[] = {0, 8, 16, 24, 25, 32, 40, 48, 56};

// The instrument numbers the picker offers, in its items' order.
std::vector<SInt32> PickerInstruments(bool kits) {
  std::vector<SInt32> numbers;
  if (kits)
    for (SInt32 program : kDrumKitPrograms) numbers.push_back(kFirstDrumkit + program + 1);
  else
    for (SInt32 program = 0; program < 128; ++program) numbers.push_back(program + 1);
  return numbers;
}

}  // namespace

ComponentResult NAPickInstrument(NoteAllocator na, void*, ConstStr255Param prompt, ToneDescription* sd, UInt32 flags,
                                 SInt32, SInt32, SInt32) {
  if (sd == nullptr) return paramErr;
  {
    NoteState& n = N();
    std::lock_guard<std::mutex> guard(n.lock);
    if (n.allocators.count(na) == 0) return paramErr;
  }
  const std::vector<SInt32> numbers = PickerInstruments((flags & kPickDrumKits) != 0);
  // A null prompt gives an empty title.
  MenuRef menu = NewMenu(kPickerMenuId, prompt ? prompt : reinterpret_cast<ConstStr255Param>("\0"));
  if (!menu) return memFullErr;
  SInt16 current = 0;
  for (size_t i = 0; i < numbers.size(); ++i) {
    ToneDescription tone{};
    NAStuffToneDescription(na, numbers[i], &tone);
    Str255 text;
    // The cap keeps the copy within the Str255.
    const int length = std::min<int>(tone.instrumentName[0], 250);
    text[0] = Byte(length);
    std::memcpy(text + 1, tone.instrumentName + 1, size_t(length));
    AppendMenuItemTextLiteral(menu, text);
    // Menu items count from 1.
    if (numbers[i] == sd->instrumentNumber) current = SInt16(i + 1);
  }
  if (current > 0) CheckMenuItem(menu, MenuItemIndex(current), true);
  InsertMenu(menu, -1);
  Point mouse{};
  GetGlobalMouse(&mouse);
  const SInt32 chosen = PopUpMenuSelect(menu, mouse.v, mouse.h, current > 0 ? current : 1);
  // The menu is removed and disposed before the result is examined.
  DeleteMenu(kPickerMenuId);
  DisposeMenu(menu);
  const int item = chosen & 0xFFFF;
  // The high half of the result is the menu id and the low half the item; a dismissed menu gives
  // neither and counts as cancelled.
  if ((chosen >> 16) != kPickerMenuId || item < 1 || item > int(numbers.size())) return userCanceledErr;
  return NAStuffToneDescription(na, numbers[size_t(item - 1)], sd);
}
