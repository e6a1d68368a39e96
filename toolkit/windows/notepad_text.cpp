/*
 * Edits a NotepadText and keeps its runs in step with the text. Every change goes through
 * RemoveUnits and InsertUnits, which shift, shorten or drop runs so their offsets stay inside the
 * text. Keys either move the selection through SelectNotepadRange, which clamps both ends to the
 * text, or replace the selection. Up and Down need the lines from LayOutNotepad, which splits the
 * text using a caller's width measure. A font change expands the runs to one per unit, changes the
 * selected units, then joins equal neighbours again.
 */
#include "toolkit/windows/notepad_text.h"

#include <algorithm>

#include "platform/text/mac_roman.h"

namespace {

uint32_t UnitCount(const NotepadText& t) { return uint32_t(t.doc.text.size()); }

// Wrap points are only space and tab; line feeds end lines on their own.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// The state the text inserted at `at` takes: of the run that ends at or holds it, else of
// the run that starts there.
size_t RunForInsert(const std::vector<NotepadRun>& runs, uint32_t at) {
  // Example: with runs [0,5) and [5,9), an insert at 5 joins the first, which ends there; an
  // insert at 0 matches only the second test.
  for (size_t k = 0; k < runs.size(); ++k)
    if (runs[k].start < at && at <= runs[k].start + runs[k].length) return k;
  for (size_t k = 0; k < runs.size(); ++k)
    if (runs[k].start == at) return k;
  // No run touches the point, so InsertUnits adds a run with the default state.
  return runs.size();
}

// Each run end stays if it lies before the removed span, moves to from if inside it, and shifts
// left by the removed count if after it. Example: removing [3,7) turns [2,10) into [2,6), and
// [4,6) shrinks to zero length and is dropped.
void RemoveUnits(NotepadText* t, uint32_t from, uint32_t to) {
  if (to <= from) return;
  t->doc.text.erase(from, to - from);
  const uint32_t gone = to - from;
  std::vector<NotepadRun> kept;
  for (NotepadRun run : t->doc.runs) {
    uint32_t s = run.start, e = run.start + run.length;
    uint32_t ns = s < from ? s : (s < to ? from : s - gone);
    uint32_t ne = e < from ? e : (e < to ? from : e - gone);
    run.start = ns;
    run.length = ne - ns;
    if (run.length > 0) kept.push_back(run);
  }
  t->doc.runs = kept;
}

// The joined run grows by the inserted count; every other run starting at or after the point
// shifts right.
void InsertUnits(NotepadText* t, uint32_t at, const std::u16string& text) {
  if (text.empty()) return;
  const uint32_t added = uint32_t(text.size());
  // Chosen before the text changes, using the old offsets.
  size_t joined = RunForInsert(t->doc.runs, at);
  t->doc.text.insert(at, text);
  for (size_t k = 0; k < t->doc.runs.size(); ++k) {
    NotepadRun& run = t->doc.runs[k];
    if (k == joined) run.length += added;
    else if (run.start >= at) run.start += added;
  }
  // Inserted before the first run starting after the point, so runs sorted by start stay sorted.
  if (joined == t->doc.runs.size()) {
    NotepadRun run;
    run.start = at;
    run.length = added;
    auto place = std::find_if(t->doc.runs.begin(), t->doc.runs.end(), [&](const NotepadRun& r) { return r.start > at; });
    t->doc.runs.insert(place, run);
  }
}

// The moving end of the selection, the one that is not the anchor.
uint32_t ActiveEnd(const NotepadText& t) { return t.anchor == t.selStart ? t.selEnd : t.selStart; }

void MoveTo(NotepadText* t, uint32_t to, bool shift) {
  if (shift) SelectNotepadRange(t, t->anchor, to);
  else SelectNotepadRange(t, to, to);
}

// Keeps the column from the line's start, cut to the target line's end. Up from the first line
// goes to 0, and Down from the last goes to the text's end. Example: caret 7 on a line starting at
// 4 has column 3; on a next line [10,12) it gives 12, not 13.
uint32_t VerticalTarget(const NotepadText& t, const std::vector<NotepadLine>& lines, bool up) {
  uint32_t from = ActiveEnd(t);
  if (lines.empty()) return from;
  size_t line = NotepadLineOf(lines, from);
  if (up && line == 0) return 0;
  if (!up && line + 1 >= lines.size()) return UnitCount(t);
  const NotepadLine& next = lines[up ? line - 1 : line + 1];
  uint32_t column = from - lines[line].start;
  return std::min(next.start + column, next.end);
}

// Arrows, Home and End; true when ch was one of them.
bool MoveByKey(NotepadText* t, uint8_t ch, bool shift, const std::vector<NotepadLine>& lines) {
  uint32_t from = ActiveEnd(*t);
  bool collapsed = t->selStart == t->selEnd;
  switch (ch) {
    case kNotepadLeft:
      // Without Shift, a selection collapses to its start on Left and to its end on Right instead
      // of moving.
      MoveTo(t, (!shift && !collapsed) ? t->selStart : (from > 0 ? from - 1 : 0), shift);
      return true;
    case kNotepadRight:
      MoveTo(t, (!shift && !collapsed) ? t->selEnd : std::min(from + 1, UnitCount(*t)), shift);
      return true;
    case kNotepadUp: MoveTo(t, VerticalTarget(*t, lines, true), shift); return true;
    case kNotepadDown: MoveTo(t, VerticalTarget(*t, lines, false), shift); return true;
    case kNotepadHome: MoveTo(t, 0, shift); return true;
    case kNotepadEnd: MoveTo(t, UnitCount(*t), shift); return true;
    default: return false;
  }
}

}  // namespace

// Example: width 30, every unit 10 wide, text `ab cd`. The units a, b and the blank fill 30, and c
// would cross the width. The line becomes [0,3) and the next one starts at 3. Text ending in a
// line feed gets a final empty line, and an empty text gives one line [0,0).
std::vector<NotepadLine> LayOutNotepad(const NotepadText& t, int32_t width, NotepadMeasure measure, void* context) {
  std::vector<NotepadLine> lines;
  const std::u16string& s = t.doc.text;
  const uint32_t n = uint32_t(s.size());
  uint32_t start = 0;
  while (true) {
    uint32_t at = start, lastBreak = start;
    int32_t used = 0;
    while (at < n && s[at] != u'\n') {
      int32_t w = measure(t, at, context);
      // The `at > start` test lets a unit wider than the width take a line by itself, so the loop
      // always advances.
      if (used + w > width && at > start) break;
      used += w;
      ++at;
      if (IsBlank(s[at - 1])) lastBreak = at;
    }
    // If the line has no blank, the break stays where the width ran out and the word is split.
    if (at < n && s[at] != u'\n' && lastBreak > start) at = lastBreak;  // wrap after the blank
    lines.push_back(NotepadLine{start, at});
    if (at >= n) break;
    start = s[at] == u'\n' ? at + 1 : at;
    if (start == n && s[at] == u'\n') {
      lines.push_back(NotepadLine{n, n});
      break;
    }
  }
  return lines;
}

size_t NotepadLineOf(const std::vector<NotepadLine>& lines, uint32_t at) {
  for (size_t k = 0; k < lines.size(); ++k) {
    bool last = k + 1 == lines.size();
    if (at < lines[k].end || (at == lines[k].end && (last || lines[k + 1].start > at))) return k;
    if (!last && at < lines[k + 1].start) return k;
  }
  return lines.empty() ? 0 : lines.size() - 1;
}

// Both ends are clamped to the text length before they are ordered.
void SelectNotepadRange(NotepadText* t, uint32_t anchor, uint32_t active) {
  uint32_t n = UnitCount(*t);
  anchor = std::min(anchor, n);
  active = std::min(active, n);
  t->anchor = anchor;
  t->selStart = std::min(anchor, active);
  t->selEnd = std::max(anchor, active);
}

// Clamps the ends, removes the selection, then inserts where it began; the runs follow both edits.
void ReplaceNotepadSelection(NotepadText* t, const std::u16string& text) {
  uint32_t from = std::min(t->selStart, UnitCount(*t));
  RemoveUnits(t, from, std::min(t->selEnd, UnitCount(*t)));
  InsertUnits(t, from, text);
  uint32_t caret = from + uint32_t(text.size());
  SelectNotepadRange(t, caret, caret);
}

std::u16string NotepadSelectionText(const NotepadText& t) {
  uint32_t from = std::min(t.selStart, UnitCount(t)), to = std::min(t.selEnd, UnitCount(t));
  return t.doc.text.substr(from, to - from);
}

// Movement keys report no change. With a collapsed selection, Backspace and forward delete first
// select the unit beside the caret, and do nothing at the start or end of the text. Other bytes
// from 0x20 insert their Mac Roman character; any remaining control code is ignored.
bool NotepadKey(NotepadText* t, uint8_t ch, bool shift, const std::vector<NotepadLine>& lines) {
  if (MoveByKey(t, ch, shift, lines)) return false;
  if (ch == kNotepadBackspace || ch == kNotepadForwardDelete) {
    if (t->selStart == t->selEnd) {
      if (ch == kNotepadBackspace && t->selStart == 0) return false;
      if (ch == kNotepadForwardDelete && t->selEnd >= UnitCount(*t)) return false;
      if (ch == kNotepadBackspace) SelectNotepadRange(t, t->selStart - 1, t->selStart);
      else SelectNotepadRange(t, t->selStart, t->selStart + 1);
    }
    ReplaceNotepadSelection(t, u"");
    return true;
  }
  char16_t unit = 0;
  if (ch == kNotepadReturn || ch == kNotepadEnter) unit = u'\n';
  else if (ch == kNotepadTab) unit = u'\t';
  else if (ch >= 0x20) unit = char16_t(MacRomanToUnicode(ch));
  if (unit == 0) return false;
  ReplaceNotepadSelection(t, std::u16string(1, unit));
  return true;
}

namespace {

// The font table's index of the font named so, added to the table when it is not there.
int16_t NotepadFontIndex(NotepadRtf* doc, const std::string& name) {
  // A new entry gets one more than the highest index in the table, never below 0; names compare as
  // exact bytes.
  int16_t next = 0;
  for (const NotepadFont& f : doc->fonts) {
    if (f.name == name) return f.index;
    next = std::max<int16_t>(next, int16_t(f.index + 1));
  }
  doc->fonts.push_back(NotepadFont{next, name, kRtfFamilyNone});
  return next;
}

// The runs again from a state and a link for every unit, neighbours that agree joined.
void RebuildRuns(NotepadRtf* doc, const std::vector<NotepadRun>& units) {
  std::vector<NotepadRun> runs;
  for (const NotepadRun& u : units) {
    // Units join only when both state and link agree, so a change of link always starts a new run.
    if (!runs.empty() && runs.back().state == u.state && runs.back().link == u.link) {
      ++runs.back().length;
      continue;
    }
    runs.push_back(u);
  }
  doc->runs = std::move(runs);
}

}  // namespace

// Units outside every run get the default state and no link. Afterwards they belong to runs of
// their own, since every unit is rebuilt. Points are doubled into half points: 12 gives size 24.
bool SetNotepadSelectionFont(NotepadText* t, const std::string& name, int16_t points) {
  if (t->selStart >= t->selEnd || name.empty() || points <= 0) return false;
  std::vector<NotepadRun> units(t->doc.text.size());
  for (uint32_t k = 0; k < units.size(); ++k) units[k].start = k, units[k].length = 1;
  for (const NotepadRun& run : t->doc.runs)
    for (uint32_t k = run.start; k < run.start + run.length && k < units.size(); ++k) {
      units[k].state = run.state;
      units[k].link = run.link;
    }
  const int16_t font = NotepadFontIndex(&t->doc, name);
  bool changed = false;
  for (uint32_t k = t->selStart; k < t->selEnd && k < units.size(); ++k) {
    NotepadCharState& state = units[k].state;
    // If every selected unit already had this font and size, the runs are left as they were.
    changed = changed || state.font != font || state.size != points * 2;
    state.font = font;
    state.size = int16_t(points * 2);
  }
  if (changed) RebuildRuns(&t->doc, units);
  return changed;
}
