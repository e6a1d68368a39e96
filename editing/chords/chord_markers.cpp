/*
 * Transposes, writes and voices the song's chord markers. Marker names are length-prefixed
 * strings, built with Append and searched with FindText. Transposing rewrites the root and any
 * "/bass" in the name, plus the root byte of the marker's value, through ReplaceMarker.
 * InsertChordProgression turns a table of entries into markers using the meter in force. Applying
 * first gathers ChordAt records, either from markers or from prompts, into an ApplyRequest.
 * ApplyChords then voices each record into the current track inside the track-edit brackets.
 */
#include "editing/chords/chord_markers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/app_strings.h"
#include "editing/chords/chord_symbols.h"
#include "editing/chords/chord_voicing.h"
#include "performance/scales/scale_walker.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/quickdraw_types.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/markers.h"
#include "song/conductor/timebase.h"
#include "song/events/time_selection.h"
#include "song/model/key_codes.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_edit_brackets.h"
#include "song/model/track_length.h"
#include "song/model/transport_hooks.h"
#include "song/model/window_redraw.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"
#include "toolkit/dialogs/name_dialog.h"
#include "toolkit/dialogs/note_names.h"

namespace {

constexpr int32_t kUndoKindChords = 14;  // Insert
constexpr Point kPromptPlace = {120, 200};

// Copies only what still fits in 255 bytes, and nothing when n is negative. For example, a
// 250-byte string and n of 10 gains just 5 bytes.
void Append(StringPtr to, const uint8_t* bytes, int32_t n) {
  n = std::clamp<int32_t>(n, 0, 255 - to[0]);
  std::memcpy(to + 1 + to[0], bytes, size_t(n));
  to[0] = uint8_t(to[0] + n);
}

// The 1-based position of what in text, or 0.
int32_t FindText(ConstStr255Param text, ConstStr255Param what) {
  // An empty pattern counts as not found, not as a match at position 1.
  if (what[0] == 0) return 0;
  // Each start i keeps i + length - 1 within the text, so no byte past its end is compared. For
  // example, "C7" in "C7/E" tries i = 1..3 and answers 1.
  for (int32_t i = 1; i + what[0] - 1 <= text[0]; ++i)
    if (std::memcmp(text + i, what + 1, what[0]) == 0) return i;
  return 0;
}

// The name's rest after a transposed root: a "/bass" moved by interval, the rest kept.
void AppendTransposedRest(StringPtr name, ConstStr255Param old, int32_t from, int32_t interval) {
  // from is the 1-based position just past the symbol. With no '/' there, the rest is copied
  // unchanged. If from lies one past the end, the count is 0 and nothing is copied.
  if (from > old[0] || old[from] != '/') return Append(name, old + from, old[0] - from + 1);
  Str255 bass;
  bass[0] = 0;
  Append(bass, old + from + 1, old[0] - from);
  int32_t rest = 0, kind = 0;
  // rest is the 1-based position in bass where the text after the note name starts. That text is
  // carried over unchanged below.
  int32_t pc = ParseNoteName(bass, &rest, &kind);
  uint16_t flags = gKeySpellingFlags;
  // The minor spelling flag is cleared only while the bass is named, then restored, so the global
  // is left as it was.
  gKeySpellingFlags &= uint16_t(~kKeySpellingMinor);
  // Adding 12 before the second modulo keeps negative sums in 0..11. For example, pc 2 and
  // interval -5 give -3, then 9.
  StringPtr spelled = PitchName(((pc + interval) % 12 + 12) % 12);
  gKeySpellingFlags = flags;
  Append(name, reinterpret_cast<const uint8_t*>("/"), 1);
  Append(name, spelled + 1, spelled[0]);
  if (rest >= 1 && rest <= bass[0]) Append(name, bass + rest, bass[0] - rest + 1);
}

// One chord to voice. Its length is used as a span only when it is the last chord in the request.
struct ChordAt {
  uint32_t tick;
  Str255 symbol;
  uint16_t length;
};

// The shared input and output of an apply run: the chords in collected order, the tick no span may
// pass, whether each chord is also stored as a marker, and the count of chords voiced.
struct ApplyRequest {
  std::vector<ChordAt> chords;
  uint32_t limit;
  bool store;
  int32_t applied;
  int32_t low = 0, high = 0;  // the notes folded into low..high when low < high
};

// The chords of the request voiced into the current track (inside its track edit).
void ApplyChords(ApplyRequest* r) {
  for (size_t i = 0; i < r->chords.size(); ++i) {
    const ChordAt& c = r->chords[i];
    uint32_t bass = 0;
    uint16_t code = 0;
    // A symbol that doesn't parse is skipped. Its tick still ends the previous chord's span,
    // because the next tick is read straight from the list.
    if (ParseChordSymbol(c.symbol, &bass, &code) != 0) continue;
    // A chord runs to the next chord's tick; the last one runs its own length, at least 1. Both
    // are cut at the limit. For example, chords at 480 and 1440 with limit 1200 give the first a
    // span of 720.
    uint32_t next = i + 1 < r->chords.size() ? r->chords[i + 1].tick : c.tick + std::max<uint16_t>(c.length, 1);
    uint32_t span = std::min(next, r->limit) - c.tick;
    if (span == 0) continue;
    // Each span, clamped to 65535, overwrites gDefaultChordLength, which keeps the last chord's
    // span after the loop. The stored marker takes the same length.
    gDefaultChordLength = uint16_t(std::min<uint32_t>(span, 65535));
    if (r->store) StoreChordMarkerAt(c.symbol, c.tick, code, gDefaultChordLength);
    // applied counts only chords whose voicing answered non-zero.
    if (BuildChordForSpan(c.tick, code, int32_t(span), false, r->low, r->high)) ++r->applied;
  }
}

// Callback for the undoable edit: answers 1 when the track edit can't begin, 0 once the chords are
// voiced.
int32_t RunApply(void* context) {
  SetCurrentUndoKind(kUndoKindChords);
  if (BeginTrackEdit() != noErr) return 1;
  ApplyChords(static_cast<ApplyRequest*>(context));
  EndTrackEdit();
  return 0;
}

// The chord markers from tick up to limit.
void CollectChordMarkers(uint32_t tick, uint32_t limit, std::vector<ChordAt>* out) {
  int32_t n = CountMarkers();
  for (int32_t i = 0; i < n; ++i) {
    uint8_t* m = GetMarkerAt(i);
    uint32_t at = MarkerTick(m);
    // Keeps markers in [tick, limit) that are not plain and carry a non-zero chord code. The name
    // is copied whole, length byte included.
    if (at < tick || at >= limit || MarkerKind(m) == kMarkerKindPlain || MarkerValue(m) == 0) continue;
    ChordAt c{at, {0}, MarkerLength(m)};
    std::memcpy(c.symbol, GetMarkerName(m), size_t(GetMarkerName(m)[0]) + 1);
    out->push_back(c);
  }
}

// Asks for a symbol at each chord position from tick, a default length apart.
void PromptForChords(uint32_t tick, uint32_t limit, std::vector<ChordAt>* out) {
  // Positions step by the default length, taken as at least 1 so the loop always advances. An
  // empty symbol or Cancel ends the prompts but keeps the chords already typed.
  for (uint32_t at = tick; at < limit; at += std::max<uint16_t>(gDefaultChordLength, 1)) {
    // The chord already there is offered, else the one typed last.
    Str255 symbol = {0};
    int32_t there = FindChordMarkerAt(at);
    // A marker at this exact tick is offered first. At the first position with no marker, the
    // field starts empty.
    ConstStringPtr offer = there >= 0 ? GetMarkerName(GetMarkerAt(there)) : out->empty() ? nullptr : out->back().symbol;
    if (offer) std::memcpy(symbol, offer, size_t(offer[0]) + 1);
    if (!EditNameInDialog(kPromptPlace, symbol, kChordSymbolMax) || symbol[0] == 0) return;
    ChordAt c{at, {0}, gDefaultChordLength};
    std::memcpy(c.symbol, symbol, size_t(symbol[0]) + 1);
    out->push_back(c);
  }
}

}  // namespace

int32_t TransposeChordMarker(bool all, int32_t index, int32_t interval) {
  if (index < 0 || index >= CountMarkers()) return 1;
  uint8_t* m = GetMarkerAt(index);
  uint32_t tick = MarkerTick(m);
  // Without all, and with a time selection, a marker at or past its end stops the walk, and one
  // before its start is skipped.
  if (!all && gTimeSelection.end.tick > gTimeSelection.start.tick) {
    if (tick >= gTimeSelection.end.tick) return 1;
    if (tick < gTimeSelection.start.tick) return 0;
  }
  if (all && !(MarkerFlags(m) & kMarkerSelected)) return 0;
  if (MarkerKind(m) == kMarkerKindPlain || MarkerValue(m) == 0) return 0;
  uint16_t code = MarkerValue(m);
  Str255 expected, type, name, old;
  // expected is the text the marker's code would give: the root name from the high byte followed
  // by the type text from the low byte. Only a name that contains this text is changed.
  int32_t root = RootNameFromKeyCode(uint8_t(code >> 8), expected);
  GetChordTypeText(uint16_t(code & 0xff), type);
  Append(expected, type + 1, type[0]);
  std::memcpy(old, GetMarkerName(m), size_t(GetMarkerName(m)[0]) + 1);
  int32_t at = FindText(old, expected);
  if (at == 0) return 0;
  gTypedAccidental = 0;
  uint8_t newRoot = SpellChordRoot(root + interval);
  Str255 rootName;
  RootNameFromKeyCode(newRoot, rootName);
  name[0] = 0;
  // The new name keeps any text before the match, puts the new root and the same type in its
  // place, then adds the rest with its bass moved.
  Append(name, old + 1, at - 1);
  Append(name, rootName + 1, rootName[0]);
  Append(name, type + 1, type[0]);
  AppendTransposedRest(name, old, at + expected[0], interval);
  // Only the root byte changes; the chord type byte is kept.
  uint16_t value = uint16_t((newRoot << 8) | (code & 0xff));
  // Flag bit 0x02 is cleared in the replacement; the other flags are kept.
  uint8_t flags = uint8_t(MarkerFlags(m) & ~0x02);
  ReplaceMarker(name, tick, IsMarkerLockedToTime(m) ? 1 : 0, MarkerTime(m), index, MarkerLength(m), value, flags);
  return 0;
}

int32_t TransposeChordMarkers(bool all, int32_t interval) {
  // A multiple of 12 leaves every root's name the same, so nothing is walked and 0 is answered.
  if (interval % 12 == 0) return 0;
  Scale* saved = gScalePtr;
  // The scale pointer is switched for the walk and restored afterwards, including after an early
  // stop.
  gScalePtr = &gChordScale;
  int32_t changed = 0;
  for (int32_t i = 0; i < CountMarkers(); ++i) {
    uint16_t before = MarkerValue(GetMarkerAt(i));
    uint32_t tick = MarkerTick(GetMarkerAt(i));
    // A stop answer (selection end reached or index out of range) ends the walk.
    if (TransposeChordMarker(all, i, interval) != 0) break;
    // A replaced marker may have moved behind the others of its tick: find it by its tick.
    if (i < CountMarkers() && MarkerValue(GetMarkerAt(i)) != before && MarkerTick(GetMarkerAt(i)) == tick) ++changed;
  }
  gScalePtr = saved;
  if (changed) RedrawMarkerViews();
  return changed;
}

int32_t InsertChordProgression(const uint8_t* entries, int32_t count, int32_t transpose, uint32_t start,
                               uint32_t end) {
  if (count <= 0) return 0;
  uint32_t time = start;
  int32_t inserted = 0;
  // i cycles through the entries. Without end only one pass is made; with end, the entries repeat
  // until the time reaches end.
  for (int32_t i = 0;; i = (i + 1) % count) {
    const uint8_t* e = entries + i * kProgressionEntrySize;
    // The meter is read at each chord's own start, so a chord after a meter change gets that bar's
    // length. Ticks beyond INT32_MAX are read at INT32_MAX.
    GetConductorStateAt(int32_t(std::min<uint32_t>(time, INT32_MAX)));
    float bars = ReadF32BE(e + 12);
    // A non-finite or negative bar count ends the progression, keeping the chords already written.
    if (!std::isfinite(bars) || bars < 0) break;
    double ticks = double(gConductorState.ticksPerBar) * bars;
    // Ticks are clamped to 65535 and truncated, and zero becomes four quarters. For example, 1920
    // ticks a bar at 0.5 bars gives 960.
    int32_t length = ticks >= 65535.0 ? 65535 : int32_t(ticks);
    if (length == 0) length = 4 * gTicksPerQuarter;
    int32_t root = int32_t(ReadU32BE(e) % 128);
    gKeySpellingFlags &= uint16_t(~kKeySpellingMinor);
    gTypedAccidental = 0;
    uint16_t code = uint16_t((SpellPitchClass(root + transpose) << 8) | kChordTypeNone);
    // The code starts as the spelled root with no type; the minor preset adds a flag bit.
    if (gScale.currentPreset == kMinorKeyPreset) code |= kChordMinorPresetBit;
    Str255 type = {0};
    // At most 7 type bytes are read from +5, with the count at +4. An unknown type name ends the
    // progression.
    Append(type, e + 5, std::min<int32_t>(e[4], 7));
    if (type[0] > 0) {
      int32_t id = FindChordTypeNamed(type);
      if (id < 0) break;
      code = uint16_t((code & 0xff00) | (id & 0xff));
    }
    Str255 name = {0};
    StringPtr rootName = PitchName(((root + transpose) % 12 + 12) % 12);
    Append(name, rootName + 1, rootName[0]);
    Append(name, type + 1, type[0]);
    // A bass byte of 0 means no bass; any other bass is transposed like the root and added as
    // "/bass".
    if (e[16] != 0) {
      Append(name, reinterpret_cast<const uint8_t*>("/"), 1);
      StringPtr bassName = PitchName(((e[16] + transpose) % 12 + 12) % 12);
      Append(name, bassName + 1, bassName[0]);
    }
    // A failed store ends the progression, and the chords already written stay.
    if (StoreChordMarkerAt(name, time, code, uint16_t(length)) != noErr) break;
    ++inserted;
    time += uint32_t(length);
    // With end, it stops once time reaches or passes end, so the last chord may run past it.
    // Without end, it stops after the last entry.
    if (end != 0 ? time >= end : i == count - 1) break;
  }
  SetTimeRange(start, end != 0 ? end : time);
  UpdateSongEnd();
  return inserted > 0 ? 1 : 0;
}

int32_t BuildChordForSpan(uint32_t time, uint16_t code, int32_t span, bool send, int32_t low, int32_t high) {
  Handle h = LoadChordResource(int16_t(code & 0xff));
  if (!h) return 0;
  uint8_t block[kPresetBlockSize] = {0};
  // A resource shorter than a block leaves the block zeroed.
  if (GetHandleSize(h) >= kPresetBlockSize) std::memcpy(block, *h, kPresetBlockSize);
  DisposeHandle(h);
  Str255 rootName;
  int32_t root = RootNameFromKeyCode(uint8_t(code >> 8), rootName);
  GetConductorStateAt(int32_t(std::min<uint32_t>(time, INT32_MAX)));
  // The voicing is placed near the previous chord's first stored note, or near 48 plus the key's
  // tonic when there was no previous chord.
  int32_t reference = gPreviousChord[0] > 0 ? uint8_t(gPreviousChord[1]) : 48 + GetKeyTonic();
  uint8_t notes[kMaxChordNotes + 1] = {0};
  BuildScaleRun(block, notes, NearestOctave(root, reference));
  return BuildChordNotes(time, notes, send, span, low, high);
}

int32_t ApplyChordSymbols(bool fromMarkers) {
  if (!gCurrentSong) return 0;
  // Position is at least tick 1.
  uint32_t position = std::max<uint32_t>(GetSongPositionTick(), 1);
  // The limit is the selection's end when it lies past the position. Otherwise it is the song's
  // end, but never less than one tick past the position, so the range is never empty.
  uint32_t limit = gTimeSelection.end.tick > position ? gTimeSelection.end.tick
                                                       : std::max(ReadU32BE(gCurrentSong + kSongEndTick), position + 1);
  // Only prompted chords are stored as markers; collected markers are not stored again.
  ApplyRequest request{{}, limit, !fromMarkers, 0};
  if (fromMarkers) CollectChordMarkers(position, limit, &request.chords);
  else PromptForChords(position, limit, &request.chords);
  if (request.chords.empty()) return 0;
  // If the undoable edit fails, nothing is marked modified or redrawn, and 0 is answered.
  if (!RunUndoableEditForCurrentTrack(RunApply, &request)) return 0;
  SetSongModified();
  RedrawMarkerViews();
  InvalidateEditorWindow();
  return request.applied;
}

int32_t ApplyChordMarkersInRange(uint32_t start, uint32_t end, int32_t low, int32_t high) {
  if (!gCurrentSong || start >= end) return 0;
  ApplyRequest request{{}, end, false, 0, low, high};
  CollectChordMarkers(start, end, &request.chords);
  // Only the track-edit brackets are opened here, with no undo step of its own. An empty range or
  // a failed bracket answers 0.
  if (request.chords.empty() || BeginTrackEdit() != noErr) return 0;
  ApplyChords(&request);
  EndTrackEdit();
  // The song is marked modified only when a chord was actually voiced.
  if (request.applied) SetSongModified();
  return request.applied;
}
