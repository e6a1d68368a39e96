#include "performance/remote/remote_matching.h"

#include <atomic>

#include "performance/remote/remote_assignments.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/threads/atomic_operations.h"
#include "sequencer/clock/transport_clock.h"
#include "sequencer/midi/midi_input.h"
#include "sequencer/midi/realtime_processors.h"

RemoteLearnCapture gRemoteLearn = {};

namespace {

// One scan of a list: the message as the later records see it.
struct Scan {
  RealtimeProcessor* p;
  int32_t list;
  uint8_t status;       // compared (a note-on of velocity 0 as a note-off)
  uint8_t data1, data2;
  bool rewritten;       // an earlier record rewrote the message
};

int32_t IncomingValue(uint8_t status, uint8_t data1, uint8_t data2) {
  if ((status & 0xF0) == 0xE0) return int32_t(data2 & 0x7F) * 128 + (data1 & 0x7F) - 8192;
  return data2 > 127 ? data1 : data2;
}

bool IsNoteStatus(uint8_t status) { return (status & 0xE0) == 0x80; }

// Queues the action of record n with the value and the further argument; the processor's
// message is restored after.
void QueueRemoteAction(Scan& s, const uint8_t* r, int32_t n, int32_t value, uint32_t further) {
  RingMessage saved = s.p->current;
  RingMessage action = saved;
  action.status = kRemoteActionStatus;
  action.data1 = uint8_t(GetRemoteAction(r));
  action.data2 = uint8_t(value);
  uint16_t track = ReadU16BE(r + kRemoteParameter);
  // A send-key action's byte 7 counts its posts (remote_actions.h) instead.
  action.spare = uint8_t(track >= 48 || action.data1 == kRemoteSendKeyAction ? 0 : track);
  action.sourceId = MakeRemoteRecordRef(s.list, n);
  action.spare2 = further;
  QueueProcessorInput(s.p, action);
  s.p->current = saved;
}

// Action 20: the message becomes a controller of the parameter's number with the value.
void RewriteToController(Scan& s, const uint8_t* r, int32_t scaled) {
  RingMessage& m = s.p->current;
  if (s.rewritten) SendRemoteMessage(s.p, m.status, m.data1, m.data2);
  m.status = uint8_t(0xB0 | (m.status & 0x0F));
  m.data1 = uint8_t(ReadU32BE(r + kRemoteParameter) & 0x7F);
  m.data2 = uint8_t(scaled & 0x7F);
  s.status = m.status;
  if (r[kRemoteFlags] & kRemotePassThrough) s.data1 = m.data1, s.data2 = m.data2;
  s.rewritten = true;
}

// Actions 21 and 22: three controllers (parameter number, then the value), then the message
// itself becomes controller 38 of value 0.
void SendParameterNumber(Scan& s, const uint8_t* r, int32_t scaled, bool registered) {
  uint8_t channel = s.p->current.status & 0x0F, cc = uint8_t(0xB0 | channel);
  uint32_t number = ReadU32BE(r + kRemoteParameter);
  SendRemoteMessage(s.p, cc, registered ? 101 : 99, uint8_t((number >> 7) & 0x7F));
  SendRemoteMessage(s.p, cc, registered ? 100 : 98, uint8_t(number & 0x7F));
  SendRemoteMessage(s.p, cc, 6, uint8_t(scaled & 0x7F));
  RingMessage& m = s.p->current;
  m.status = cc;
  m.data1 = 38;
  m.data2 = 0;
}

// Action 66: a page chosen (its own number again turns the page off), or with a parameter
// shown on the display for a moment.
void ChoosePage(const uint8_t* r, int32_t scaled) {
  uint16_t page = uint16_t(scaled == gRemotePage ? 0 : scaled);
  if (ReadU32BE(r + kRemoteParameter) != 0) {
    SetRemotePending(uint16_t(0x8000 | (scaled & 0x3FFF)), 120);
    return;
  }
  std::atomic_ref<uint16_t>(gRemotePage).store(page, std::memory_order_relaxed);
  std::atomic_ref<uint16_t>(gRemoteDisplayPage).store(page, std::memory_order_relaxed);
}

// What a matched record does: 1 the scan goes on with the next record, 0 it consumed the
// message, -1 the list ends and the message goes on.
int32_t ApplyRecord(Scan& s, const uint8_t* r, int32_t n, int32_t value) {
  uint16_t action = GetRemoteAction(r);
  if (action > kRemoteLastAction || action == 48 || action == 60) return -1;
  int32_t scaled = ScaleRemoteValue(r, value);
  bool passOn = r[kRemoteFlags] & kRemotePassThrough;
  switch (action) {
    case 20:
      RewriteToController(s, r, scaled);
      return 1;
    case 21:
    case 22:
      SendParameterNumber(s, r, scaled, action == 21);
      return -1;
    case 24:
      // The note is rewritten in place and goes on once at the end of the scan (sent here as
      // well, it would sound twice).
      if (!IsNoteStatus(s.p->current.status)) return 1;
      s.p->current.data1 = uint8_t(ReadU32BE(r + kRemoteParameter) & 0x7F);
      s.p->current.data2 = uint8_t(scaled & 0x7F);
      return 1;
    case 5:
      gTransportClock.flags.fetch_or(kClockFlagStartBlocked);
      break;
    case 53:
      std::atomic_ref<uint16_t>(gRemoteSwitches).fetch_xor(uint16_t(1u << (r[kRemoteOutValue] & 15)));
      break;
    case 39:
    case 40:
      std::atomic_ref<uint8_t>(gRemoteShift).store(action == 39 ? 1 : 0, std::memory_order_relaxed);
      break;
    case 66:
      ChoosePage(r, scaled);
      break;
    default:
      break;
  }
  QueueRemoteAction(s, r, n, value, uint32_t(scaled));
  return passOn ? 1 : 0;
}

bool SourceMatches(const uint8_t* r, uint32_t source) {
  uint32_t wanted = ReadU32BE(r + kRemoteSource);
  return wanted == 0 || wanted == source;
}

bool DataMatches(uint8_t wanted, uint8_t have) { return (wanted & kRemoteAny) || wanted == have; }

bool InInputBounds(const uint8_t* r, int32_t value) {
  return value >= ReadI32BE(r + kRemoteInLow) && value <= ReadI32BE(r + kRemoteInHigh);
}

// The learn capture takes the message and queues its notification.
int32_t CaptureLearned(RealtimeProcessor* p) {
  RingMessage m = p->current;
  gRemoteLearn.status = m.status;
  gRemoteLearn.data1 = m.data1;
  gRemoteLearn.data2 = m.data2;
  std::atomic_ref<uint32_t>(gRemoteLearn.armed).store(0, std::memory_order_release);
  RingMessage note = m;
  note.status = kRemoteActionStatus;
  note.data1 = kRemoteLearnAction;
  QueueProcessorInput(p, note);
  return 1;
}

}  // namespace

bool IsRemoteAssignmentActive(const uint8_t* r, bool checkPage) {
  uint8_t condition = r[kRemoteCondition];
  if ((condition & 1) != (std::atomic_ref<uint8_t>(gRemoteShift).load(std::memory_order_relaxed) & 1)) return false;
  if (checkPage && r[kRemotePage] != 0 && r[kRemotePage] != std::atomic_ref<uint16_t>(gRemotePage).load(std::memory_order_relaxed))
    return false;
  uint16_t switches = std::atomic_ref<uint16_t>(gRemoteSwitches).load(std::memory_order_relaxed);
  for (int32_t k = 1; k <= 7; ++k)
    if ((condition & (1 << k)) && !(switches & (1 << (k - 1)))) return false;
  return true;
}

int32_t MatchRemoteAssignments(const uint8_t* records, int32_t byteCount, int32_t list, RealtimeProcessor* p) {
  if (!records || !p) return 1;
  const RingMessage arrived = p->current;
  uint8_t status = arrived.status;
  if ((status & 0xF0) == 0x90 && arrived.data2 == 0) status = uint8_t(0x80 | (status & 0x0F));
  Scan s{p, list, status, arrived.data1, arrived.data2, false};
  int32_t count = byteCount / kRemoteRecordSize;
  for (int32_t n = 0; n < count; ++n) {
    const uint8_t* r = records + n * kRemoteRecordSize;
    if (r[kRemoteFlags] & kRemoteDisabled) continue;
    uint16_t action = GetRemoteAction(r);
    bool statusMatches = r[kRemoteStatus] == s.status ||
                         (action == 24 && (r[kRemoteStatus] & 0xF0) != kRemoteOutputKind);
    if (!statusMatches) {
      // A note block swallows every note from its source.
      if (r[kRemoteStatus] == kRemoteNoteBlock && IsNoteStatus(s.status) && SourceMatches(r, arrived.sourceId)) return 0;
      continue;
    }
    if (!SourceMatches(r, arrived.sourceId) || !IsRemoteAssignmentActive(r, true)) continue;
    if (!DataMatches(r[kRemoteData1], s.data1) || !DataMatches(r[kRemoteData2], s.data2)) continue;
    int32_t value = IncomingValue(s.status, s.data1, s.data2);
    if ((r[kRemoteFlags] & kRemoteRelative) && value > 64) value = 64 - value;
    if (!InInputBounds(r, value)) continue;
    int32_t result = ApplyRecord(s, r, n, value);
    if (result <= 0) return result == 0 ? 0 : 1;
  }
  return 1;
}

int32_t HandleRemoteMidiMessage(RealtimeProcessor* p) {
  if (!p || p->current.status > 0xEF || p->current.status < 0x80) return 1;
  if (std::atomic_ref<uint32_t>(gRemoteLearn.armed).load(std::memory_order_acquire)) return CaptureLearned(p);
  // The main thread holds the lists: the message passes on unfiltered.
  if (IncrementAtomic(&gRemoteInUse) != 0) {
    DecrementAtomic(&gRemoteInUse);
    return 1;
  }
  int32_t result = 1;
  for (int32_t list = 0; list < kRemoteListCount && result == 1; ++list) {
    Handle h = GetRemoteList(list);
    if (!h) continue;
    result = MatchRemoteAssignments(reinterpret_cast<const uint8_t*>(HandleData(h)), int32_t(GetHandleSize(h)), list, p);
  }
  DecrementAtomic(&gRemoteInUse);
  return result;
}

void SendRemoteMessage(RealtimeProcessor* p, uint8_t status, uint8_t data1, uint8_t data2) {
  p->current.status = status;
  p->current.data1 = data1;
  p->current.data2 = data2;
  if (StateOf(p)->flags & kProcessorLive) ProcessLiveInput(p, nullptr);
  else QueueProcessorInput(p, p->current);
}

uint8_t* FindRemoteRecordByRef(uint32_t ref, int32_t* list) {
  int32_t l = int32_t(ref >> 16) - 1;
  if (list) *list = l;
  return GetRemoteRecord(l, int32_t(ref & 0xFFFF));
}

void ArmRemoteLearn(uint8_t action, int32_t outLow, int32_t outHigh, int32_t list, uint32_t parameter) {
  gRemoteLearn.status = 0;
  gRemoteLearn.action = action;
  gRemoteLearn.outLow = outLow;
  gRemoteLearn.outHigh = outHigh;
  gRemoteLearn.list = list;
  gRemoteLearn.parameter = parameter;
  std::atomic_ref<uint32_t>(gRemoteLearn.armed).store(1, std::memory_order_release);
}

void InstallRemoteMatching() { gRemoteMidiHandler = HandleRemoteMidiMessage; }
