/*
 * Reads, edits and plays automation point lists. AutomationView reads and writes one 16-byte
 * big-endian record in place; the list functions make, search, insert into and rescale lists, and
 * ChaseAutomationState walks the points up to a position to work out the state there. While a
 * channel plays, PlayAutomationToPlugins moves the plug-in cursor through each block and queues
 * parameter points as timed events per plug-in. The cursor and playback copy are shared between
 * threads under the channel's automation lock word.
 */
#include "audio/engine/automation_records.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/engine/engine_channels.h"
#include "audio/engine/engine_plugin_hooks.h"
#include "audio/render/channel_render.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/system/host_time.h"
#include "platform/threads/thread_pauses.h"

// Record layout: time at bytes 0-3, value32 at 4-7, value at 8-9, pan at 10-11, kind at 12, flags
// at 13, index at 14-15; a parameter point's plug-in index spans bytes 8-11, over value and pan.
uint32_t AutomationView::Time() const { return ReadU32BE(p); }
uint32_t AutomationView::Value32() const { return ReadU32BE(p + 4); }
uint16_t AutomationView::Value() const { return ReadU16BE(p + 8); }
int16_t AutomationView::Pan() const { return ReadI16BE(p + 10); }
uint8_t AutomationView::Kind() const { return p[12]; }
uint8_t AutomationView::Flags() const { return p[13]; }
int16_t AutomationView::Index() const { return ReadI16BE(p + 14); }
int32_t AutomationView::PluginIndex() const { return ReadI32BE(p + 8); }
void AutomationView::SetTime(uint32_t v) { WriteU32BE(p, v); }
void AutomationView::SetValue32(uint32_t v) { WriteU32BE(p + 4, v); }
void AutomationView::SetValue(uint16_t v) { WriteU16BE(p + 8, v); }
void AutomationView::SetPan(int16_t v) { WriteI16BE(p + 10, v); }
void AutomationView::SetKind(uint8_t v) { p[12] = v; }
void AutomationView::SetFlags(uint8_t v) { p[13] = v; }
void AutomationView::SetIndex(int16_t v) { WriteI16BE(p + 14, v); }
void AutomationView::SetPluginIndex(int32_t v) { WriteI32BE(p + 8, v); }

namespace {

int32_t CountRecords(Handle list) { return list ? int32_t(GetHandleSize(list) / kAutomationRecordSize) : 0; }

uint8_t* RecordAt(Handle list, int32_t i) { return reinterpret_cast<uint8_t*>(*list) + size_t(i) * kAutomationRecordSize; }

float Value32AsFloat(uint32_t bits) {
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// The latest point of each (chain position, parameter), found walking back from the last
// record passed, applied from the last kept to the first.
void ApplyParameterPoints(Handle list, int32_t passed, EngineChannel* channel) {
  // At most 64 distinct parameters are chased; once 64 are found the walk back stops, and older
  // points of further parameters go unapplied.
  constexpr int32_t kMaxKept = 64;
  uint8_t* kept[kMaxKept];
  int32_t count = 0;
  // Walking back from the newest record passed, the first point met for a (chain position,
  // parameter) pair is its latest value, and every older point of that pair fails the seen test.
  for (int32_t i = passed - 1; i >= 0 && count < kMaxKept; --i) {
    AutomationView r{RecordAt(list, i)};
    if (r.Kind() != kAutomationParameter || (r.Flags() & kAutomationSkipped)) continue;
    bool seen = std::any_of(kept, kept + count, [&](uint8_t* k) {
      return AutomationView{k}.PluginIndex() == r.PluginIndex() && AutomationView{k}.Index() == r.Index();
    });
    if (!seen) kept[count++] = r.p;
  }
  for (int32_t k = count - 1; k >= 0; --k) {
    AutomationView r{kept[k]};
    void* plugin = FindChainPlugin(channel, r.PluginIndex());
    ApplyAutomationToPlugin(plugin, channel->renderState, r.Index(), Value32AsFloat(r.Value32()), false);
  }
}

}  // namespace

OSErr NewAutomationList(Handle* list) {
  Handle h = NewHandleClear(kAutomationRecordSize);
  if (!h) return memFullErr;
  AutomationView{reinterpret_cast<uint8_t*>(*h)}.SetTime(kAutomationEndTime);
  *list = h;
  return noErr;
}

uint8_t* FindAutomationRecord(Handle list, uint64_t position) {
  int32_t count = CountRecords(list);
  if (count == 0) return nullptr;
  // A position that does not fit in 32 bits lies past every point, so the last record, normally
  // the end record, is returned.
  if (position > 0xFFFFFFFFull) return RecordAt(list, count - 1);
  int32_t low = 0, high = count;  // the first record with time >= position lies in [low, high]
  // Lower-bound binary search: with times 0, 100, 200 and the end record, position 150 ends with
  // low 2, the record at 200; position 100 gives the record at 100.
  while (low < high) {
    int32_t mid = low + (high - low) / 2;
    if (AutomationView{RecordAt(list, mid)}.Time() < position) low = mid + 1;
    else high = mid;
  }
  return RecordAt(list, low < count ? low : count - 1);
}

OSErr InsertAutomationRecord(Handle* list, uint8_t** record, int32_t* offset) {
  if (!*list) {
    OSErr err = NewAutomationList(list);
    if (err != noErr) return err;
  }
  Size size = GetHandleSize(*list);
  // last is the end record's offset, so an insert never lands behind it; for a list smaller than
  // one record it is 0.
  Size last = std::max<Size>(0, size - kAutomationRecordSize);  // before the end record
  Size at = *offset < 0 ? last : std::min<Size>(*offset, last);
  at -= at % kAutomationRecordSize;
  // Growing the handle may move its block, so the base address is read only after the resize.
  SetHandleSize(*list, size + kAutomationRecordSize);
  if (MemError() != noErr) return MemError();
  uint8_t* base = reinterpret_cast<uint8_t*>(**list);
  // Example: a 48-byte list with offset -1 gives at 32; the end record moves up to 48, the zeroed
  // new record takes 32 and *offset becomes 48, so a following insert lands after it.
  std::memmove(base + at + kAutomationRecordSize, base + at, size_t(size - at));
  std::memset(base + at, 0, kAutomationRecordSize);
  *record = base + at;
  *offset = int32_t(at + kAutomationRecordSize);
  return noErr;
}

void FillAutomationRecord(uint8_t* record, uint32_t time, uint16_t value, int16_t pan, uint8_t kind) {
  AutomationView r{record};
  r.SetTime(time);
  r.SetValue(value);
  r.SetPan(pan);
  r.SetKind(kind);
}

OSErr AddAutomationRecord(Handle* list, int32_t* offset, uint32_t time, uint16_t value, int16_t pan, uint8_t kind) {
  uint8_t* record = nullptr;
  OSErr err = InsertAutomationRecord(list, &record, offset);
  if (err == noErr) FillAutomationRecord(record, time, value, pan, kind);
  return err;
}

void RescalePointTimes(Handle list, double oldRate, double newRate) {
  if (!(oldRate > 0.0) || !(newRate > 0.0) || !std::isfinite(oldRate) || !std::isfinite(newRate)) return;
  constexpr uint32_t kLastTime = kAutomationEndOfPoints - 1;
  double factor = newRate / oldRate;
  int32_t count = CountRecords(list);
  for (int32_t i = 0; i < count; ++i) {
    AutomationView r{RecordAt(list, i)};
    if (r.Time() >= kAutomationEndOfPoints) break;
    // Example: from rate 44100 to 48000, time 44100 becomes 48000 and time 1 becomes trunc(1.088)
    // = 1; a result at or past kLastTime is held at kLastTime.
    double t = std::trunc(double(r.Time()) * factor);
    r.SetTime(t >= double(kLastTime) ? kLastTime : uint32_t(t));
  }
}

uint8_t* ChaseAutomationState(Handle list, uint64_t position, int32_t* volume, int32_t* pan, int32_t sendLevels[8],
                              int32_t sendPans[8], EngineChannel* channel) {
  // The sends are reset to -1 even when the list is empty; volume and pan keep whatever the caller
  // put in them.
  for (int32_t s = 0; s < kAutomationSends; ++s) sendLevels[s] = sendPans[s] = -1;
  int32_t count = CountRecords(list);
  if (count == 0) return nullptr;
  uint64_t at = position > 0xFFFFFFFEull ? 0xFFFFFFFEull : position;
  int32_t i = 0;
  for (; i < count; ++i) {
    AutomationView r{RecordAt(list, i)};
    // i stops at the first record after at or at the end record; that record is where playback
    // continues.
    if (r.Time() > at || r.Time() == kAutomationEndTime) break;
    if (r.Flags() & kAutomationSkipped) continue;
    int16_t send = r.Index();
    bool sendOk = send >= 0 && send < kAutomationSends;
    switch (r.Kind()) {
      case kAutomationVolume: *volume = r.Value(); break;
      case kAutomationPan: *pan = r.Pan(); break;
      case kAutomationSendLevel: if (sendOk) sendLevels[send] = r.Value(); break;
      case kAutomationSendPan: if (sendOk) sendPans[send] = r.Pan(); break;
      default: break;
    }
  }
  // Parameter points are chased only for a channel with render state, and only from the records
  // before i.
  if (channel && channel->renderState) ApplyParameterPoints(list, i, channel);
  return RecordAt(list, i < count ? i : count - 1);
}

bool TakeAutomationLock(EngineChannel* channel) {
  constexpr uint32_t kPollMicros = 10;
  uint64_t deadline = HostTimeNanos() + uint64_t(kAutomationLockWaitMicros) * 1000;
  for (;;) {
    uint32_t expected = 0;
    // expected is reset every round because a failed compare-exchange writes the lock's current
    // value into it.
    if (channel->automationLock.compare_exchange_strong(expected, 1)) return true;
    if (HostTimeNanos() >= deadline) return false;
    PauseThreadMicros(kPollMicros);
  }
}

void ReleaseAutomationLock(EngineChannel* channel) { channel->automationLock.store(0); }

namespace {

// The timed parameter events of one plug-in for the block, handed over at 32 events, when the
// target changes and at the block's end. Lives on the engine thread's stack.
constexpr uint32_t kRampListEvents = 32;
constexpr uint32_t kImmediateEvent = 1;
struct RampEvent {
  uint32_t scope, element, parameter, eventType;
  uint32_t bufferOffset;
  float value;
  uint32_t unused[2];
};
static_assert(sizeof(RampEvent) == 32);
// count comes first and the events follow, so the list's address serves as the counted event list
// handed to SchedulePluginParameterRamps.
struct RampList {
  uint32_t count = 0;
  RampEvent events[kRampListEvents];
  void* plugin = nullptr;
  ChannelRenderState* chain = nullptr;
};

// A plug-in that does not take scheduled events gets the values set one by one.
void FlushRampList(RampList* list) {
  if (list->count == 0) return;
  uint32_t count = list->count;
  // A nonzero answer means the plug-in did not take the events; each queued value is then set
  // directly, all at once rather than at its offset.
  if (SchedulePluginParameterRamps(list->plugin, reinterpret_cast<Ptr>(list)) != 0) {
    for (uint32_t i = 0; i < count; ++i)
      ApplyAutomationToPlugin(list->plugin, list->chain, int32_t(list->events[i].parameter), list->events[i].value,
                              false);
  }
  list->count = 0;
}

void QueueRampEvent(RampList* list, void* plugin, ChannelRenderState* chain, int32_t parameter, float value,
                    uint32_t offset) {
  // A change of plug-in or a full list flushes what is queued first, so one hand-over holds one
  // plug-in's events.
  if (list->plugin != plugin || list->count == kRampListEvents) FlushRampList(list);
  list->plugin = plugin;
  list->chain = chain;
  RampEvent& e = list->events[list->count++];
  e = RampEvent{};
  e.parameter = uint32_t(parameter);
  e.eventType = kImmediateEvent;
  e.bufferOffset = offset;
  e.value = value;
}

// The points of the next `frames` frames from the cursor, at their frames from `base` on in
// the block.
void PlayPointSpan(EngineChannel* channel, int32_t frames, uint32_t base, RampList* list) {
  uint8_t* cursor = channel->pluginAutomationCursor;
  uint64_t start = uint64_t(std::max<int64_t>(channel->pluginAutomationPosition, 0));
  uint64_t end = start + uint64_t(frames);
  // The walk ends at an end record or at the first point at or past the span's end; the cursor is
  // left on that record for the next block.
  for (AutomationView r{cursor}; r.Time() < kAutomationEndOfPoints && r.Time() < end; r.p += kAutomationRecordSize) {
    if (r.Kind() == kAutomationParameter && !(r.Flags() & kAutomationSkipped)) {
      void* plugin = FindChainPlugin(channel, r.PluginIndex());
      float value = Value32AsFloat(r.Value32());
      if (plugin != nullptr && r.Index() >= 0) {
        // A point before the span's start, left from a rewind, plays at the span's first frame;
        // example: start 1000, base 0, a point at 1200 plays at offset 200.
        uint32_t offset = base + (r.Time() > start ? uint32_t(r.Time() - start) : 0);
        QueueRampEvent(list, plugin, channel->renderState, r.Index(), value, offset);
      } else {
        // Points whose plug-in is not found or whose index is negative (the chain's own values)
        // are applied at once rather than scheduled.
        ApplyAutomationToPlugin(plugin, channel->renderState, r.Index(), value, false);
      }
    }
    cursor = r.p + kAutomationRecordSize;
  }
  channel->pluginAutomationCursor = cursor;
  channel->pluginAutomationPosition += frames;
}

}  // namespace

void PlayAutomationToPlugins(EngineChannel* channel, int32_t frames) {
  if (channel->pluginAutomationCursor == nullptr || frames <= 0) return;
  RampList list;
  // A block that crosses the cycle's end plays up to it, then from the cycle's start (the
  // points before that chased at the wrap).
  int64_t position = channel->pluginAutomationPosition;
  int32_t before = frames;
  // Example: loop 0-10000, position 9800, 512 frames: 200 frames play up to the loop end, then the
  // cursor restarts at the first point and 312 frames play from 0 at offsets from 200 on.
  if (channel->loop && channel->loopEnd > channel->loopStart && position < channel->loopEnd &&
      position + frames > channel->loopEnd)
    before = int32_t(channel->loopEnd - position);
  PlayPointSpan(channel, before, 0, &list);
  if (before < frames && channel->automation) {
    channel->pluginAutomationCursor = reinterpret_cast<uint8_t*>(*channel->automation);
    channel->pluginAutomationPosition = channel->loopStart;
    PlayPointSpan(channel, frames - before, uint32_t(before), &list);
  }
  FlushRampList(&list);
}

void RewindPluginAutomation(EngineChannel* channel, int64_t position) {
  if (!TakeAutomationLock(channel)) return;
  channel->pluginAutomationCursor = channel->automation ? reinterpret_cast<uint8_t*>(*channel->automation) : nullptr;
  channel->pluginAutomationPosition = position;
  ReleaseAutomationLock(channel);
}

void ApplyAutomationToPlugin(void* plugin, ChannelRenderState* chain, int32_t parameter, float x, bool noParameters) {
  if (parameter >= 0) {
    if (!noParameters) SetPluginParameterChecked(plugin, parameter, x);
    return;
  }
  if (chain == nullptr) return;
  // Only the automated gain is written: the mixer's faders may set the others meanwhile.
  switch (parameter) {
    case -4: SetPluginGain(chain, kPluginGainInput, x * (1.0f / 32768.0f)); return;
    // Unity is 32768.0 for the wet gain and 256 for the dry level, so 1.0 plays both at unity.
    case -3: SetPluginGain(chain, kPluginGainWet, x * 32768.0f); return;
    case -2: SetPluginGain(chain, kPluginGainDry, x * 256.0f); return;
    case -1: chain->bypass = x >= 0.5f ? 1 : 0; return;
    default: return;
  }
}
