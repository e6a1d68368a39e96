/*
 * Draws the current track's strip in one overview row. DrawOverviewStrip chooses what goes in it:
 * class-filled blocks from the track's event index, an audio waveform, or a miniature of the event
 * list with notes placed by pitch. Each drawer reads the current track's globals rather than a
 * track argument, so the caller makes each row's track current first. The class colour and pattern
 * lookups are also what the selection's fill uses. The strip box behind the row is erased and
 * framed as the layout's strip options say.
 */
#include "editors/tracklist/track_overview_strips.h"

#include <algorithm>

#include "editors/note_drawing/note_boxes.h"
#include "editors/tracklist/track_overview_geometry.h"
#include "editors/waveforms/track_waveform.h"
#include "media/track_audio/track_audio.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text.h"
#include "platform/resources/resource_manager.h"
#include "sequencer/transport/song_modes.h"
#include "song/events/event_index.h"
#include "song/events/event_lists.h"
#include "song/events/miniature_summary.h"
#include "song/events/seq_event.h"
#include "song/instruments/track_audio_kinds.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/utility_track_access.h"
#include "toolkit/drawing/color_helpers.h"
#include "song/prefs/window_layout.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/windows/window_appearance.h"

namespace {

// Class colours and patterns by class 0..3; the lookups send any other class to entry 3.
constexpr OverviewRGB kClassColors[4] = {
    {0xFFFF, 0x6000, 0x0000}, {0x0200, 0xFFFF, 0x0200}, {0xFFFF, 0x0000, 0x0000}, {0xFFFF, 0xC000, 0x0000}};
constexpr Pattern kClassPatterns[4] = {
    {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {{0x80, 0x00, 0x20, 0x00, 0x80, 0x00, 0x20, 0x00}},
    {{0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22}},
    {{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}}};
// The status nibbles 0x4..0xE and the channel colour each is drawn in; all others take 0.
constexpr int16_t kEventColourByNibble[16] = {0, 0, 0, 0, 1, 2, 0, 0, 0, 0, 7, 4, 3, 6, 5, 0};
// The string list and entry for the out-of-memory text, and the colour index for the strip box
// frame.
constexpr int16_t kTrackMessages = 188;
constexpr int16_t kStripBoxFrameColour = 45;
constexpr int16_t kOutOfMemoryText = 2;

void SetRGB(const OverviewRGB& c) {
  RGBColor rgb{c.red, c.green, c.blue};
  RGBForeColor(&rgb);
}

// Without colour, classes are told apart by pattern, drawn in black.
void SetClassFill(uint16_t cls, bool colour) {
  if (colour) {
    SetRGB(OverviewClassColor(cls));
  } else {
    ForeColor(blackColor);
    PenPat(&OverviewClassPattern(cls));
  }
}

int16_t StripEdge(const OverviewFrame& f) { return int16_t(f.right - kOverviewScrollBarWidth); }

Rect StripRect(const OverviewFrame& f, int16_t top) {
  // The strip is inset 2 pixels from the row's top and bottom.
  return Rect{int16_t(top + 2), f.originX, int16_t(top + f.rowHeight - 2), StripEdge(f)};
}

void DrawOutOfMemory(const OverviewFrame& f, int16_t top) {
  Str255 text;
  GetIndString(text, kTrackMessages, kOutOfMemoryText);
  ForeColor(blackColor);
  MoveTo(int16_t(f.originX + 4), int16_t(top + f.rowHeight - 3));
  DrawString(text);
}

void DrawBlocks(const OverviewFrame& f, int16_t top) {
  Handle index = GetTrackEventIndex();
  // Without an index, a track with events beyond its end record gets the out-of-memory text where
  // its blocks would be; an empty track draws nothing.
  if (!index || !*index) {
    if (OverviewStripShowsBlocks() && GetCurrentTrackEventList() && gCurrentTrack &&
        ReadU32BE(gCurrentTrack + kTrackEventBytes) > uint32_t(kEndRecordSize))
      DrawOutOfMemory(f, top);
    return;
  }
  const bool colour = IsColorDrawingOn();
  const uint8_t* data = reinterpret_cast<const uint8_t*>(*index);
  // The byte count from the header, held to the handle's size past the header.
  const uint32_t bytes = std::min<uint32_t>(ReadU32BE(data), uint32_t(GetHandleSize(index)) - kEventIndexHeader);
  const int16_t edge = StripEdge(f);
  // Index times are shifted by the zoom, so the left edge is compared in the same units.
  const uint32_t left = uint32_t(f.leftTick) >> f.shift;
  // One pixel more than the layout's inset: 2, or 3 when the strip is framed.
  const int16_t inset = int16_t(OverviewBlockInset() + 1);
  // Each entry holds its start at offset 0, its end at 4 and its class at 8. Entries ending left
  // of the view are skipped, and the loop stops at the first one starting at or past the strip's
  // edge.
  for (uint32_t at = FindIndexSpansReaching(left); at + kEventIndexEntry <= bytes; at += kEventIndexEntry) {
    const uint8_t* span = data + kEventIndexHeader + at;
    if (ReadU32BE(span + 4) < left) continue;
    Rect r{int16_t(top + inset), std::max(OverviewIndexToX(ReadU32BE(span), f), f.originX),
           int16_t(top + f.rowHeight - inset), OverviewIndexToX(ReadU32BE(span + 4), f)};
    if (r.left >= edge) break;
    r.right = std::min(r.right, edge);
    // Blocks narrower than a pixel still draw 1 pixel wide.
    if (r.right <= r.left) r.right = int16_t(r.left + 1);
    SetClassFill(ReadU16BE(span + 8), colour);
    PaintRect(&r);
  }
  PenNormal();
}

// The event's x span in the strip, clipped to it; false when it lies outside.
bool EventSpan(const OverviewFrame& f, uint32_t start, uint32_t end, int16_t* left, int16_t* right) {
  // Example: leftTick 1, shift 3, originX 100, start = end = 9 gives l = r = 101. right is raised
  // to 102, so an event without length still gets a pixel.
  const int64_t edge = StripEdge(f);
  const int64_t l = ((int64_t(start) - f.leftTick) >> f.shift) + f.originX;
  const int64_t r = ((int64_t(end) - f.leftTick) >> f.shift) + f.originX;
  if (r < f.originX || l >= edge) return false;
  *left = int16_t(std::max<int64_t>(l, f.originX));
  *right = int16_t(std::clamp<int64_t>(r, *left + 1, edge));
  return true;
}

// Remembers the last colour index, so the fore colour is set only on a change; -1 makes the first
// event set it.
struct MiniatureState {
  int16_t lastColour = -1;
  bool colour = true;
};

void SetEventColour(MiniatureState* s, int16_t index) {
  if (index == s->lastColour) return;
  s->lastColour = index;
  if (s->colour) RGBForeColor(&gChannelColors[index & 15]);
  else ForeColor(blackColor);
}

// The first event that ends at or after the left tick (notes and blocks by their ends).
uint32_t FirstEventInView(const uint8_t* list, uint32_t size, uint32_t leftTick) {
  // Starts from the miniature summary's offset for leftTick and walks on past events that end
  // before it. A zero time ends the list; a zero length gives size, so nothing is drawn.
  uint32_t at = std::min(FindMiniatureStart(leftTick), size);
  while (at + kShortEventSize <= size) {
    const uint8_t* e = list + at;
    const uint32_t time = SeqEventTime(e);
    if (time == 0 || time >= leftTick) break;
    const uint8_t kind = SeqEventKind(e);
    uint32_t end = time;
    // Notes and sequence references end after their durations; other events end at their time.
    if (kind == kKindNote) end = time + GetNoteDuration(e);
    else if (kind == kKindSequenceRef) end = time + GetEventLongDuration(e);
    if (end >= leftTick) break;
    const uint32_t length = SeqEventLengthWithin(e, size - at);
    if (length == 0) return size;
    at += length;
  }
  return at;
}

void DrawMiniature(const OverviewFrame& f, int16_t top) {
  Handle list = GetCurrentTrackEventList();
  if (!list || !*list) return;
  const Rect strip = StripRect(f, top);
  // A strip under 2 pixels tall has no room for the miniature.
  if (strip.bottom - strip.top < 2) return;
  int32_t low = 0, high = 0;
  GetTrackPitchRange(&low, &high);
  const bool drumMap = bool(TrackEntryView(gCurrentTrack).DrumData());
  const uint8_t* data = reinterpret_cast<const uint8_t*>(*list);
  const uint32_t size = uint32_t(GetHandleSize(list));
  const uint32_t rightTick = uint32_t(OverviewRightTick(f));
  MiniatureState s;
  s.colour = IsColorDrawingOn();
  for (uint32_t at = FirstEventInView(data, size, uint32_t(f.leftTick)); at + kShortEventSize <= size;) {
    const uint8_t* e = data + at;
    const uint32_t time = SeqEventTime(e);
    const uint8_t kind = SeqEventKind(e);
    // Ends at the list's end (time 0), past the right tick, or at a kind below kKindVariable.
    if (time == 0 || time > rightTick || kind < kKindVariable) break;
    const uint32_t length = SeqEventLengthWithin(e, size - at);
    if (length == 0) break;
    // Advanced before the span test, so that continue moves on to the next event.
    at += length;
    int16_t left = 0, right = 0;
    if (kind == kKindNote) {
      if (!EventSpan(f, time, time + GetNoteDuration(e), &left, &right)) continue;
      SetEventColour(&s, OverviewEventColourIndex(e[kEventStatus]));
      Rect r = OverviewNoteRect(strip, e[kEventData1] & 0x7F, low, high, left, right, drumMap);
      PaintRect(&r);
    } else if (kind == kKindSequenceRef) {
      if (!EventSpan(f, time, time + GetEventLongDuration(e), &left, &right)) continue;
      SetEventColour(&s, int16_t(e[kEventData1] & 15));
      // Sequence references run as a 2-pixel bar along the strip's bottom in the channel colour
      // from data1's low nibble; other events draw as a single pixel there.
      Rect r{int16_t(strip.bottom - 2), left, strip.bottom, right};
      PaintRect(&r);
    } else {
      if (!EventSpan(f, time, time, &left, &right)) continue;
      SetEventColour(&s, OverviewEventColourIndex(e[kEventStatus]));
      Rect r{int16_t(strip.bottom - 2), left, strip.bottom, int16_t(left + 1)};
      PaintRect(&r);
    }
  }
  ForeColor(blackColor);
}

// An audio track's waveform over the strip.
void DrawStripWaveform(const OverviewFrame& f, int16_t top) {
  // The strip rect reaches DrawTrackOverview through gScratchRect, set just before the call; a
  // strip with no width is skipped.
  gScratchRect = StripRect(f, top);
  if (gScratchRect.right <= gScratchRect.left) return;
  DrawTrackOverview(f.leftTick, OverviewRightTick(f), f.shift, kWavePassAlone, nullptr);
  ForeColor(blackColor);
}

}  // namespace

OverviewRGB OverviewClassColor(uint16_t cls) { return kClassColors[cls < 4 ? cls : 3]; }

const Pattern& OverviewClassPattern(uint16_t cls) { return kClassPatterns[cls < 4 ? cls : 3]; }

// The status byte's high nibble picks the colour: 0xB0 gives 4, 0x93 gives 0.
int16_t OverviewEventColourIndex(uint8_t status) { return kEventColourByNibble[status >> 4]; }

void GetTrackPitchRange(int32_t* low, int32_t* high) {
  // The miniature summary's range is used when it has one; otherwise the notes are scanned. A
  // track without notes gets 60..61.
  if (GetMiniaturePitchRange(low, high)) return;
  int32_t lo = 128, hi = -1;
  Handle list = GetCurrentTrackEventList();
  if (list && *list) {
    const uint8_t* data = reinterpret_cast<const uint8_t*>(*list);
    const uint32_t size = uint32_t(GetHandleSize(list));
    for (uint32_t at = 0; at + kShortEventSize <= size;) {
      const uint8_t* e = data + at;
      if (SeqEventTime(e) == 0) break;
      if (SeqEventKind(e) == kKindNote) {
        const int32_t pitch = e[kEventData1] & 0x7F;
        lo = std::min(lo, pitch);
        hi = std::max(hi, pitch);
      }
      const uint32_t length = SeqEventLengthWithin(e, size - at);
      if (length == 0) break;
      at += length;
    }
  }
  if (hi < 0) lo = 60, hi = 61;
  *low = lo;
  *high = hi;
}

Rect OverviewNoteRect(const Rect& strip, int32_t pitch, int32_t low, int32_t high, int16_t left, int16_t right,
                      bool drumMap) {
  const int32_t height = strip.bottom - strip.top;
  // A note's height: (height - 3) / 16, at least 1; a strip 20 high gives 1, one 40 high gives 2.
  const int32_t bar = std::max<int32_t>((height - 3) / 16, 1);
  const int32_t range = std::max<int32_t>(high - low, 1);
  // Higher pitches sit higher. Strip top 10, height 20, bar 1, range 60..72, pitch 66 gives 10 +
  // (6 * 19) / 12 = 19.
  const int32_t y = strip.top + (std::clamp(high - pitch, 0, range) * std::max<int32_t>(height - bar, 0)) / range;
  Rect r{int16_t(y), left, int16_t(y + bar), std::max<int16_t>(right, int16_t(left + 1))};
  // Under a drum map each note is 1 pixel wide, whatever its length.
  if (drumMap) r.right = int16_t(left + 1);
  return r;
}

bool GetOverviewStripBox(const OverviewFrame& f, int16_t top, Rect* box) {
  // Only in colour with blocks shown, and for a track with events beyond its end record or a
  // region list.
  if (!OverviewStripShowsBlocks() || !IsColorDrawingOn() || !gCurrentSong || !gCurrentTrack) return false;
  const bool events = GetCurrentTrackEventList() && ReadU32BE(gCurrentTrack + kTrackEventBytes) > uint32_t(kEndRecordSize);
  const bool rack = ReadU32BE(gCurrentTrack + kTrackRegionList) != 0;
  if (!events && !rack) return false;
  // The box starts 2 pixels left of the origin and ends a pixel past the song's end x, held to the
  // strip's edge.
  const int16_t end = OverviewTickToX(SongHeaderView(gCurrentSong).EndTick(), f);
  *box = Rect{int16_t(top + 1), int16_t(f.originX - 2), int16_t(top + f.rowHeight - 1),
              int16_t(std::min<int32_t>(end, StripEdge(f)) + 1)};
  return box->right > box->left && box->bottom > box->top;
}

int16_t OverviewBlockInset() {
  // The frame takes the outer pixel, so blocks move one pixel further in.
  return (gWindowLayout.trackOverview.stripOptions & kOverviewStripFrame) ? 2 : 1;
}

void DrawOverviewStripBox(const OverviewFrame& f, int16_t top) {
  Rect box;
  if (!GetOverviewStripBox(f, top, &box)) return;
  const uint8_t options = gWindowLayout.trackOverview.stripOptions;
  if (options & kOverviewStripErase) {
    BackColor(whiteColor);
    EraseRect(&box);
  }
  if (options & kOverviewStripFrame) {
    SetForeColorIndex(kStripBoxFrameColour);
    FrameRect(&box);
    ForeColor(blackColor);
  }
}

bool OverviewStripShowsBlocks() {
  const int32_t slot = GetCurrentTrackIndex();
  // Blocks only while the event index is enabled and the current track's index falls within its
  // slots.
  return !IsEventIndexDisabled() && slot >= 0 && slot < kEventIndexSlots;
}

void DrawOverviewStrip(const OverviewFrame& f, int16_t top) {
  // Blocks get the waveform over them when step input is allowed and the track has audio. Audio
  // tracks outside the slots get blocks and the waveform, and instrument tracks get the miniature
  // as well.
  if (OverviewStripShowsBlocks()) {
    DrawBlocks(f, top);
    if (DoesSongAllowStepInput() && GetTrackAudio()) DrawStripWaveform(f, top);
    return;
  }
  if (GetTrackAudio()) {
    DrawBlocks(f, top);
    DrawStripWaveform(f, top);
    if (!IsInstrumentTrack()) return;
  }
  DrawMiniature(f, top);
}
