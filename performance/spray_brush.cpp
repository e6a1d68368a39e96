#include "performance/spray_brush.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/arithmetic.h"
#include "base/random_numbers.h"
#include "editors/lanes/modifier_keys.h"
#include "editors/note_drawing/note_boxes.h"
#include "editors/note_entry/note_audition.h"
#include "editors/note_entry/note_painting.h"
#include "editors/note_entry/note_pencil.h"
#include "editors/note_entry/note_readout.h"
#include "editors/note_entry/note_values.h"
#include "editors/panes/drum_list_names.h"
#include "editing/clipboard/paste.h"
#include "performance/scales/scale_walker.h"
#include "performance/spray_settings.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/system/host_time.h"
#include "platform/text/pascal_strings.h"
#include "platform/windows/windows.h"
#include "sequencer/midi/arpeggiator/arp_slots.h"
#include "song/conductor/timebase.h"
#include "song/events/event_lists.h"
#include "song/model/editor_hooks.h"
#include "song/model/track_length.h"
#include "song/model/window_redraw.h"
#include "toolkit/drawing/row_metrics.h"
#include "toolkit/windows/app_windows.h"

namespace {

// In a drum view with a drum map the rows are the map's: a row's note, and a note's row top.
int32_t PaneLinePitch(int32_t y) { return PitchAtPointerY(y); }
int32_t PaneRowTop(int32_t pitch) {
  if (!PaneShowsDrumMap()) return PitchRowY(pitch);
  int32_t row = pitch >= 0 && pitch <= 127 ? DrumRowOfNote(uint8_t(pitch)) : 0;
  return row ? GetDrumRowTop(row) : 0;
}
uint32_t SystemTicks() { return TickCount(); }

constexpr int32_t kMaxWalkNotes = 1024;  // a walk crosses 128 pitches at most; a bound anyway
constexpr int32_t kMaxNoteValueTicks = 1 << 28;
constexpr int32_t kReadoutLeft = 4;
constexpr uint8_t kBrushRelease = 64;

// ---- Velocities -------------------------------------------------------------------------------

struct Stroke {
  int32_t clickY, mouseY, t0, t1;
  uint16_t velocityLow, velocityHigh;
  uint8_t swing;
  int32_t l[2];  // the step lengths, negative to the left
};

int32_t DrawVelocity(const Stroke& s, int32_t tick) {
  if (IsSprayVelocityFromPattern())
    return PickPatternVelocity(s.velocityLow + (s.velocityHigh - s.velocityLow) / 2, tick, s.l[0], s.l[1]);
  uint16_t span = uint16_t(s.velocityHigh - s.velocityLow);
  return ClampMidiByte(int32_t(RandomBelow(span)) + s.velocityLow);
}

bool IsDrumRows() { return gBrushGeometry.drumRows && gBrushGeometry.drumRows(); }

int32_t SnapToScale(int32_t pitch) {
  if (IsDrumRows()) return pitch;
  return TransposeByScaleSteps(pitch, 0);
}

// A run's next pitch up or down: a scale step, or over drum rows the next row's note (-1 past
// the rows).
int32_t NextRunPitch(int32_t pitch, bool down) {
  if (!IsDrumRows() || !PaneShowsDrumMap()) return down ? pitch - PrevScaleStep() : pitch + NextScaleStep();
  int32_t row = DrumRowOfNote(uint8_t(pitch));
  return row ? DrumNoteOfRow(down ? row + 1 : row - 1) : -1;
}

// The pattern the spray follows: the current pattern of the slot the arpeggiator window
// shows.
const uint8_t* CurrentPattern() { return SelectedArpPattern(); }

// ---- Run ----------------------------------------------------------------------------------------

// A note of the run: into the track, played when send; the last tick it covers.
int32_t PlaceRunNote(int32_t tick, int32_t pitch, int32_t velocity, int32_t length, bool send) {
  if (length == 0) return 0;
  if (!InsertNoteAtTime(tick, pitch, velocity, send, length)) return 0;
  return std::max(tick, 1) + length - 1;
}

// The clipboard that the clipboard run places at each step: the copied range of its first
// track, transposed so that its first note falls on the step's pitch.
struct ClipboardRun {
  Handle events = nullptr;
  uint32_t start = 0, end = 0;
  int32_t basePitch = -1;
};

bool IsNoteRecord(const uint8_t* e) { return SeqEventKind(e) == kKindNote && e[kEventKindMarker] == kLongMarker; }

// The clipboard's events of the copied range and its first note; false when it holds none.
bool FindClipboardRun(ClipboardRun* run) {
  run->events = GetClipboardTrackEvents(&run->start, &run->end);
  if (!run->events || run->end <= run->start) return false;
  Size size = GetHandleSize(run->events);
  const uint8_t* list = reinterpret_cast<const uint8_t*>(HandleData(run->events));
  for (Size at = 0; at + kShortEventSize <= size && SeqEventKind(list + at) != kKindEnd;) {
    uint32_t length = SeqEventLengthWithin(list + at, uint32_t(size - at));
    if (length == 0) break;
    uint32_t t = SeqEventTime(list + at);
    if (t >= run->start && t < run->end && IsNoteRecord(list + at)) {
      run->basePitch = list[at + kEventData1];
      return true;
    }
    at += Size(length);
  }
  return false;
}

// One copy of the clipboard's notes at tick, moved to pitch; the last tick a note covers.
int32_t PlaceClipboardStep(const ClipboardRun& run, int32_t tick, int32_t pitch) {
  int32_t last = 0;
  for (Size at = 0;;) {
    Size size = GetHandleSize(run.events);
    const uint8_t* e = reinterpret_cast<const uint8_t*>(HandleData(run.events)) + at;
    if (at + kShortEventSize > size || SeqEventKind(e) == kKindEnd) break;
    uint32_t length = SeqEventLengthWithin(e, uint32_t(size - at));
    if (length == 0) break;
    at += Size(length);
    uint32_t t = SeqEventTime(e);
    int32_t note = IsNoteRecord(e) ? e[kEventData1] + pitch - run.basePitch : -1;
    if (t < run.start || t >= run.end || note < 0 || note > 127) continue;
    std::memcpy(gEventTemplate, e, kLongEventSize);
    gEventTemplate[kEventData1] = uint8_t(note);
    gEventTemplate[kEventFlags] = 0;
    uint32_t placed = uint32_t(std::max<int64_t>(int64_t(tick) + int64_t(t - run.start), 1));
    if (InsertTemplateEvent(placed) != noErr) break;
    last = std::max<int32_t>(last, int32_t(placed + std::max<uint16_t>(GetNoteDuration(gEventTemplate), 1) - 1));
  }
  return last;
}

struct RunResult {
  int32_t count = 0;
  int32_t lastTick = 0;
  int32_t stopPitch = 0;
};

// One pass of the walk; with place the notes go into the track (the last one is played), or
// with a clipboard run a copy of the clipboard at each step.
RunResult WalkRun(const Stroke& s, bool place, int32_t playIndex, const ClipboardRun* clipboard = nullptr) {
  RunResult r;
  bool left = s.l[0] < 0;
  bool down = s.mouseY > s.clickY;
  int32_t tick = s.t0;
  int32_t pitch = SnapToScale(gBrushGeometry.pitchAtY(s.clickY));
  while (pitch >= 0 && pitch <= 127 && r.count < kMaxWalkNotes) {  // off a drum view's rows: none
    int32_t length = left ? s.l[(r.count + 1) % 2] : s.l[r.count % 2];
    if (left) tick += length;
    if (place) {
      int32_t velocity = DrawVelocity(s, tick);  // drawn for a clipboard step too: the draws stay in step
      r.lastTick = clipboard ? std::max(r.lastTick, PlaceClipboardStep(*clipboard, tick, pitch))
                             : PlaceRunNote(tick, pitch, velocity, std::abs(length), r.count == playIndex);
    }
    if (!left) tick += length;
    ++r.count;
    pitch = NextRunPitch(pitch, down);
    if (pitch < 0 || pitch > 127) break;
    int32_t y = gBrushGeometry.yOfPitch(pitch);
    if (down ? y > s.mouseY : y < s.mouseY) break;
  }
  r.stopPitch = pitch;
  return r;
}

// The fitted base length: the span shared by the notes, as the nearest note value doubled
// while half the share is longer (the share itself with Shift); 0 when nothing fits.
int32_t FittedBaseLength(const Stroke& s, int32_t notes) {
  int32_t len = DivRound(std::abs(s.t1 - s.t0), std::max(notes, 1));
  if (len <= 0) return 0;
  if (IsShiftKeyDown()) return len;
  int32_t v = gNoteValueTicks[NearestNoteLengthIndex(len)];
  while (v > 0 && v < kMaxNoteValueTicks && len / 2 > v) v *= 2;
  return v;
}

void ShowRunReadout(int32_t pitch, int32_t notes, int32_t l0) {
  DrawNoteReadout(0, pitch, kNoReadoutEnd, kNoReadoutVelocity);
  int32_t values[2] = {notes, l0};
  DrawBrushReadoutText(2, values);
}

int32_t PaintRun(Stroke s) {
  bool fixed = (gNotePaintSettings.flags & kSprayFixedLengths) != 0;
  bool left = s.t1 < s.t0;
  int32_t v = GetNoteValue();
  SprayStepLengths(v, s.swing, left, &s.l[0], &s.l[1]);
  RunResult counted = WalkRun(s, false, -1);
  if (!fixed) {
    v = FittedBaseLength(s, counted.count);
    if (v == 0) return 0;
    SprayStepLengths(v, s.swing, left, &s.l[0], &s.l[1]);
  }
  ClipboardRun clipboard;
  bool fromClipboard = GetSprayMode() == kSprayClipboardRun && FindClipboardRun(&clipboard);
  RunResult placed = WalkRun(s, true, counted.count - 1, fromClipboard ? &clipboard : nullptr);
  if (fromClipboard) MarkEditorPanesDirty();
  ShowRunReadout(placed.stopPitch, placed.count, s.l[0]);
  return placed.lastTick;
}

// ---- Brush --------------------------------------------------------------------------------------

struct BrushHeader {
  uint32_t startTick;
  int32_t position;  // T: the start of the last note placed
  int32_t count;
  int16_t lastPitch;  // 0: none yet
  int16_t direction;  // 1 rightwards, 0 leftwards
  int32_t lastMouseY;
  int32_t ringY[kBrushRingSize];
  int32_t ringTick[kBrushRingSize];  // the mouse's song tick stands for its horizontal place
  uint32_t sampleTimes[kBrushRingSize];
  uint32_t ringIndex;
  uint32_t changeTime;
  uint32_t pitchTime;
  uint32_t settled;
  uint16_t settleDelay;
};
constexpr Size kBrushHeaderSize = Size(sizeof(BrushHeader));
constexpr uint16_t kSettleAtStart = 120, kSettleAfterAdd = 75, kSettleAfterRemove = 25;
constexpr double kSlowTicksPerSecond = 4.0, kFastTicksPerSecond = 50.0;
constexpr int32_t kNearTicks = 9, kStillPixels = 2;

BrushHeader ReadHeader(Handle state) {
  BrushHeader h;
  std::memcpy(&h, HandleData(state), sizeof h);
  return h;
}

void WriteHeader(Handle state, const BrushHeader& h) { std::memcpy(HandleData(state), &h, sizeof h); }

uint8_t* BrushRecord(Handle state, int32_t index) {
  return reinterpret_cast<uint8_t*>(HandleData(state)) + kBrushHeaderSize + Size(index) * kLongEventSize;
}

// A fresh state: no notes, the settle delay of a start, T at the click.
bool ResetBrush(Handle state, int32_t t0) {
  SetHandleSize(state, kBrushHeaderSize);
  if (MemError() != noErr || GetHandleSize(state) != kBrushHeaderSize) return false;
  BrushHeader h{};
  h.settleDelay = kSettleAtStart;
  h.startTick = uint32_t(t0);
  h.position = t0;
  h.direction = 1;
  WriteHeader(state, h);
  return true;
}

bool IsValidBrush(Handle state) {
  if (!state) return false;
  Size size = GetHandleSize(state);
  if (size < kBrushHeaderSize) return false;
  BrushHeader h = ReadHeader(state);
  return h.count >= 0 && size == kBrushHeaderSize + Size(h.count) * kLongEventSize;
}

struct BrushPass {
  Handle state;
  BrushHeader h;
  Stroke s;
  uint32_t now;
  bool moved = false;
  bool added = false;
  bool removedToMany = false;  // a removal left more than one note
  int32_t distance = 0;        // t1 less the brush position, before a note is added or taken back
};

int32_t StepOf(const BrushPass& p, int32_t index) { return p.s.l[((index % 2) + 2) % 2]; }

// Step 2: the sample ring; whether the mouse moved since the oldest sample.
void TakeSample(BrushPass* p) {
  BrushHeader& h = p->h;
  uint32_t slot = h.ringIndex % kBrushRingSize;
  p->moved = h.ringY[slot] != p->s.mouseY || h.ringTick[slot] != p->s.t1;
  h.ringY[slot] = p->s.mouseY;
  h.ringTick[slot] = p->s.t1;
  h.sampleTimes[slot] = p->now;
  h.ringIndex = (slot + 1) % kBrushRingSize;
  p->distance = p->s.t1 - h.position;
}

bool GrowBrush(BrushPass* p) {
  Size size = kBrushHeaderSize + Size(p->h.count + 1) * kLongEventSize;
  SetHandleSize(p->state, size);
  if (MemError() != noErr || GetHandleSize(p->state) != size) {
    SetHandleSize(p->state, size - kLongEventSize);
    return false;
  }
  std::memset(BrushRecord(p->state, p->h.count), 0, kLongEventSize);
  return true;
}

// Step 4: a note added when the mouse passed beyond the last note's step.
void AddIfBeyond(BrushPass* p) {
  BrushHeader& h = p->h;
  bool right = h.direction != 0;
  bool beyond = h.count == 0 || (right ? p->s.t1 - h.position > StepOf(*p, h.count - 1) : p->s.t1 < h.position);
  if (!p->moved || !beyond || !GrowBrush(p)) return;
  int32_t tick = h.count == 0 ? h.position : h.position + StepOf(*p, h.count - 1);
  if (right || h.count == 0) SetSeqEventTime(BrushRecord(p->state, h.count), uint32_t(std::max(tick, 1)));
  ++h.count;
  h.settleDelay = kSettleAfterAdd;
  h.settled = 0;
  h.changeTime = h.pitchTime = p->now;
  p->added = true;
}

// Step 5: the last note taken back when the mouse came back past its side facing the click.
void RemoveIfBack(BrushPass* p) {
  BrushHeader& h = p->h;
  if (p->added || h.count == 0) return;
  bool right = h.direction != 0;
  bool back = right ? p->s.t1 < h.position : p->s.t1 > h.position - StepOf(*p, h.count - 1);
  if (!back) return;
  int32_t removedStart = int32_t(SeqEventTime(BrushRecord(p->state, h.count - 1)));
  SetHandleSize(p->state, kBrushHeaderSize + Size(h.count - 1) * kLongEventSize);
  if (MemError() != noErr) return;
  --h.count;
  h.changeTime = h.pitchTime = p->now;
  if (h.count > 0) {
    const uint8_t* last = BrushRecord(p->state, h.count - 1);
    h.lastPitch = last[kEventData1];
    h.position = int32_t(SeqEventTime(last));
  } else {
    h.lastPitch = 0;
    h.position = removedStart - StepOf(*p, 1);
  }
  h.settled = 0;
  h.settleDelay = kSettleAfterRemove;
  p->removedToMany = h.count > 1;
}

// Step 6: the notes into the track, but not one added in this call.
uint32_t InsertBrushNotes(const BrushPass& p) {
  uint32_t held = 0;
  int32_t n = p.h.count - (p.added ? 1 : 0);
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t* record = BrushRecord(p.state, i);
    if (SeqEventTime(record) == 0 || record[kEventKindMarker] != kLongMarker) continue;
    std::memcpy(gEventTemplate, record, kLongEventSize);
    uint32_t t = SeqEventTime(record);
    if (InsertTemplateEvent(t) != noErr) break;
    TrackLengthAtLeast(t + ReadU16BE(record + kEventDuration));
    held = t;
  }
  MarkEditorPanesDirty();
  return held;
}

// Step 7: whether the stroke has paused long enough for the last note to follow the mouse.
bool Settle(BrushPass* p) {
  BrushHeader& h = p->h;
  bool changed = p->added || p->removedToMany;
  if (p->now - h.changeTime > h.settleDelay) h.settled = 1;
  if (!changed && p->distance <= kNearTicks && std::abs(p->s.mouseY - h.lastMouseY) > kStillPixels)
    h.settled = 1;
  h.lastMouseY = p->s.mouseY;
  return changed || h.settled == 1;
}

// The horizontal speed of the last eight samples in song ticks per second, or a verdict when
// the samples share one clock tick: a rightward (or no) move counts as fast, a leftward one
// as slow.
double SampleSpeed(const BrushHeader& h) {
  uint32_t oldest = h.ringIndex % kBrushRingSize;
  uint32_t newest = (oldest + kBrushRingSize - 1) % kBrushRingSize;
  int32_t distance = h.ringTick[newest] - h.ringTick[oldest];
  uint32_t span = h.sampleTimes[newest] - h.sampleTimes[oldest];
  if (span == 0) return distance < 0 ? kSlowTicksPerSecond : kFastTicksPerSecond + 1;
  return distance / (span / 60.0);
}

bool MovedLastSample(const BrushHeader& h) {
  uint32_t newest = (h.ringIndex + kBrushRingSize - 1) % kBrushRingSize;
  uint32_t before = (newest + kBrushRingSize - 1) % kBrushRingSize;
  return h.ringTick[newest] != h.ringTick[before];
}

// Step 8's choice: the pitch for the last note, or -1 for no change.
int32_t ChoosePitch(BrushPass* p) {
  BrushHeader& h = p->h;
  int32_t mousePitch = gBrushGeometry.pitchAtY(p->s.mouseY);
  // Off a drum view's rows there is no pitch: a note just added goes again, another stays.
  int32_t drumPitch = mousePitch >= 0 ? mousePitch : p->added ? 0 : -1;
  if (p->added && h.lastPitch != 0 && !h.settled) {
    if (IsDrumRows()) return drumPitch;
    int32_t from = TransposeByScaleSteps(h.lastPitch, 0);
    return mousePitch > h.lastPitch ? from + NextScaleStep() : from - PrevScaleStep();
  }
  if (!p->added && !h.settled) return -1;
  if (IsDrumRows()) return drumPitch;
  int32_t snapped = TransposeByScaleSteps(mousePitch, 0);
  uint32_t oldest = h.ringIndex % kBrushRingSize;
  if (!h.settled || h.sampleTimes[oldest] == 0) return snapped;
  double speed = SampleSpeed(h);
  if (speed <= kSlowTicksPerSecond)
    return (h.lastPitch != 0 && MovedLastSample(h)) ? h.lastPitch : snapped;
  if (speed > kFastTicksPerSecond) {
    h.settled = 0;
    h.changeTime = p->now;
  }
  return -1;
}

// Step 8: the last note re-pitched (or a just-added note given its pitch).
void PitchLastNote(BrushPass* p) {
  BrushHeader& h = p->h;
  if (!p->moved || h.count == 0) return;
  int32_t c = h.count - 1;
  int32_t step = StepOf(*p, c);
  uint8_t* record = BrushRecord(p->state, c);
  if (p->added && h.direction == 0) SetSeqEventTime(record, uint32_t(std::max(h.position + step, 1)));
  int32_t tick = int32_t(SeqEventTime(record));
  int32_t velocity = DrawVelocity(p->s, tick);
  int32_t pitch = ChoosePitch(p);
  if (pitch < 0) return;
  h.pitchTime = p->now;
  if (pitch == 0) {
    if (p->added) {
      --h.count;
      SetHandleSize(p->state, kBrushHeaderSize + Size(h.count) * kLongEventSize);
    }
    return;
  }
  pitch = std::clamp(pitch, 1, 127);
  h.lastPitch = int16_t(pitch);
  h.position = tick;
  int32_t duration = std::abs(step) * gNoteLengthPercent / 100;
  FillLongEvent(record, uint32_t(tick), uint8_t(kKindNote | (gNoteEntryChannel & 0x0F)), uint8_t(pitch),
                uint8_t(velocity), uint16_t(std::clamp(duration, 1, 65535)));
  record[kEventData3] = kBrushRelease;
}

// The direction of a call follows the mouse's side of the click; a stroke of more than one
// note that changes sides starts over from the click.
int32_t PaintBrush(Handle state, Stroke s, int32_t tickCorrection) {
  if (!IsValidBrush(state) && !ResetBrush(state, s.t0)) return PaintRun(s);
  BrushPass p;
  p.state = state;
  p.now = gBrushClock();
  p.h = ReadHeader(state);
  bool right = s.t1 >= s.t0;
  if (p.h.count > 1 && (p.h.direction != 0) != right) {
    if (!ResetBrush(state, s.t0)) return 0;
    p.h = ReadHeader(state);
  }
  p.h.position += tickCorrection;
  p.h.direction = right ? 1 : 0;
  SprayStepLengths(GetNoteValue(), s.swing, !right, &s.l[0], &s.l[1]);
  p.s = s;
  TakeSample(&p);
  AddIfBeyond(&p);
  RemoveIfBack(&p);
  uint32_t held = InsertBrushNotes(p);
  if (Settle(&p)) PitchLastNote(&p);
  WriteHeader(state, p.h);
  DrawNoteReadout(p.h.position, p.h.lastPitch, kNoReadoutEnd, kNoReadoutVelocity);
  return held ? int32_t(SeqEventTime(gEventTemplate)) : 0;
}

}  // namespace

BrushGeometry gBrushGeometry{PaneLinePitch, PaneRowTop, IsCurrentTrackInDrumView};
BrushClock gBrushClock = SystemTicks;

void SprayStepLengths(int32_t v, int32_t swing, bool leftwards, int32_t* l0, int32_t* l1) {
  int32_t a = MulDivRound(v, swing, 50);
  int32_t b = 2 * v - a;
  *l0 = leftwards ? -a : a;
  *l1 = leftwards ? -b : b;
}

int32_t PickPatternVelocity(int32_t fallback, int32_t tick, int32_t l0, int32_t l1) {
  const uint8_t* pattern = CurrentPattern();
  int32_t count = pattern ? pattern[kArpSecondaryCycle] : 0;
  if (pattern && count == 0) count = pattern[kArpStepCount];
  count = std::min(count, kArpMaxSteps);
  l0 = std::abs(l0);
  l1 = std::abs(l1);
  int32_t period = l0 + l1;
  if (count <= 0 || period <= 0) return ClampMidiByte(fallback);
  int32_t offset = std::max(tick - 1, 0);
  int32_t r = offset % period;
  int32_t k = 2 * (offset / period);
  if (r != 0) ++k;
  if (r > l0) ++k;
  const uint8_t* step = ArpStep(const_cast<uint8_t*>(pattern), k % count);
  return ClampMidiByte(ArpStepField(step, kArpStepVelocity));
}

uint8_t CurrentPatternSwing() {
  const uint8_t* pattern = CurrentPattern();
  uint8_t swing = pattern ? pattern[kArpSwing] : 0;
  return swing == 0 ? 50 : swing;
}

void DrawBrushReadoutText(int16_t line, const int32_t* values) {
  if (EmptyRect(&gNoteReadoutBox) || !gMainEditorRecord.window || !values) return;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPortWindowPort(gMainEditorRecord.window);
  const Rect& box = gNoteReadoutBox;
  int16_t height = int16_t((box.bottom - box.top) / 3);
  char text[32];
  Str255 p;
  std::snprintf(text, sizeof text, "int = %d", int(values[0]));
  CopyCStringToPascal(text, p);
  MoveTo(int16_t(box.left + kReadoutLeft), int16_t(box.top + 10));
  DrawString(p);
  std::snprintf(text, sizeof text, "dur = %d", int(values[1]));
  CopyCStringToPascal(text, p);
  MoveTo(int16_t(box.left + kReadoutLeft), int16_t(box.top + line * height + 8));
  DrawString(p);
  SetPort(saved);
}

int32_t PaintNotesWithBrush(Handle state, int32_t clickY, int32_t mouseY, int32_t t0, int32_t t1,
                            uint16_t velocityLow, uint16_t velocityHigh, uint8_t swing,
                            int32_t tickCorrection) {
  Stroke s{clickY, mouseY, t0, t1, velocityLow, velocityHigh, uint8_t(swing == 0 ? 50 : swing), {0, 0}};
  if (GetSprayMode() == kSprayBrush && state) return PaintBrush(state, s, tickCorrection);
  return PaintRun(s);
}
