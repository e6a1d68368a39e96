// The notepad window: its text object laid out in the window's width, drawn run by run in
// each run's font, size, style and colour, the caret or selection shown while the window is
// in front; keys and clicks edit it, and each edit goes back into the document as RTF.
#include "toolkit/windows/notepad_window.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/error_report.h"
#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text.h"
#include "platform/text/pascal_strings.h"
#include "platform/text/unicode.h"
#include "platform/windows/scrap.h"
#include "song/documents/document_file.h"
#include "song/documents/document_hooks.h"
#include "song/model/song_context.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/windows/notepad_undo.h"
#include "toolkit/windows/window_clicks.h"

// The alignment every line is laid out with; kJustRight and kJustCentre are checked, and any other
// value lays out as left.
int16_t gNotepadJustification = kJustLeft;
// The one text object all the functions below read and edit; LoadNotepadFromRtf and ClearNotepad
// replace it with an empty one.
NotepadText gNotepadText;

namespace {

// Pixels of inset on the left, right and top of the content; the bottom has none.
constexpr int16_t kMargin = 4;
constexpr int16_t kScrollBarWidth = 15;
// An index into the latest layout's lines, kept between draws and reset to 0 when a text is loaded
// or cleared; it can pass the line count after the text shrinks, so its readers clamp it.
size_t gFirstLine = 0;  // the top line shown

// The defaults (font number 0, 12 points, plain) are the face of any unit that no run covers.
struct Face {
  short font = 0;
  short size = 12;
  Style style = 0;
};

// A font counts as present when GetFNum gives it a nonzero number; a zero number means missing
// except for the name LucidaGrande. It is passed to NotepadFontName as its test.
bool FontInstalled(const std::string& name) {
  Str255 p;
  CopyCStringToPascal(name.c_str(), p);
  short number = 0;
  GetFNum(p, &number);
  return number != 0 || name == "LucidaGrande";
}

// A linear search for the first run whose half-open range start..start+length holds the unit; null
// when none covers it.
const NotepadRun* RunAt(const NotepadText& t, uint32_t at) {
  for (const NotepadRun& run : t.doc.runs)
    if (run.start <= at && at < run.start + run.length) return &run;
  return nullptr;
}

// The run's stored size is halved and clamped to 4..127 (24 gives 12); a nonzero script value cuts
// it to two thirds, at least 4 (12 gives 8). Link runs are underlined even without the underline
// style.
Face FaceOf(const NotepadRun* run) {
  Face f;
  if (!run) return f;
  Str255 name;
  CopyCStringToPascal(NotepadFontName(gNotepadText.doc, run->state.font, FontInstalled).c_str(), name);
  GetFNum(name, &f.font);
  f.size = short(std::clamp<int>(run->state.size / 2, 4, 127));
  if (run->state.script != 0) f.size = short(std::max(4, f.size * 2 / 3));
  if (run->state.style & kNotepadBold) f.style |= bold;
  if (run->state.style & kNotepadItalic) f.style |= italic;
  if ((run->state.style & kNotepadUnderline) || !run->link.empty()) f.style |= underline;
  return f;
}

// A tab is drawn as a space and a lone UTF-16 surrogate half as '?', so each unit maps to one code
// point on its own.
char32_t Drawn(char16_t unit) {
  if (unit == u'\t') return U' ';
  if (unit >= 0xD800 && unit < 0xE000) return U'?';
  return unit;
}

// One unit's width in its run's face; a tab counts four spaces, matching the three extra spaces
// DrawLine appends after a tab's space. The context pointer is not used.
int32_t MeasureUnit(const NotepadText& t, uint32_t at, void*) {
  Face f = FaceOf(RunAt(t, at));
  char32_t c = Drawn(t.doc.text[at]);
  int32_t w = MeasureCodePoints(f.font, f.size, f.style, &c, 1);
  return t.doc.text[at] == u'\t' ? w * 4 : w;
}

struct Layout {
  Rect area;  // the text's rectangle
  std::vector<NotepadLine> lines;
};

// The content is inset by kMargin on three sides, and the right edge is kept at least one pixel
// past the left so the wrap width is never zero or negative. gScratchRect is left holding the
// content rectangle.
Layout LayOut() {
  Layout l;
  LoadAppWindowContentRect(&gNotepadRecord);
  l.area = gScratchRect;
  l.area.left = int16_t(l.area.left + kMargin);
  l.area.right = int16_t(std::max<int>(l.area.left + 1, l.area.right - kMargin));
  l.area.top = int16_t(l.area.top + kMargin);
  l.lines = LayOutNotepad(gNotepadText, l.area.right - l.area.left, MeasureUnit, nullptr);
  return l;
}

// Ascent and descent of a line (of the default face when it is empty).
void LineMetrics(const NotepadLine& line, int16_t* ascent, int16_t* descent) {
  FontInfo info{};
  // The starting face is that of the unit just before the line, so an empty line still gets the
  // height of the text before it; the first line looks at unit 0.
  Face base = FaceOf(RunAt(gNotepadText, line.start > 0 ? line.start - 1 : 0));
  GetFontInfoFor(base.font, base.size, base.style, &info);
  *ascent = info.ascent, *descent = int16_t(info.descent + info.leading);
  for (uint32_t at = line.start; at < line.end; ++at) {
    Face f = FaceOf(RunAt(gNotepadText, at));
    GetFontInfoFor(f.font, f.size, f.style, &info);
    *ascent = std::max(*ascent, info.ascent);
    *descent = std::max<int16_t>(*descent, int16_t(info.descent + info.leading));
  }
}

// Unit widths summed from the line's start up to upTo, never past the line's end; upTo equal to
// line.end gives the whole line.
int32_t LineWidth(const NotepadLine& line, uint32_t upTo) {
  int32_t w = 0;
  for (uint32_t at = line.start; at < std::min(upTo, line.end); ++at) w += MeasureUnit(gNotepadText, at, nullptr);
  return w;
}

int16_t LineLeft(const Layout& l, const NotepadLine& line) {
  int32_t room = (l.area.right - l.area.left) - LineWidth(line, line.end);
  if (gNotepadJustification == kJustRight) return int16_t(l.area.left + std::max(0, room));
  if (gNotepadJustification == kJustCentre) return int16_t(l.area.left + std::max(0, room / 2));
  return l.area.left;
}

// Link runs take a fixed colour and ignore the colour table; index 0 and indices past the table's
// end stay black. Each 0..255 component times 257 fills 16 bits: 255 gives 65535, 128 gives 32896.
void ForeColourOf(const NotepadRun* run) {
  RGBColor c{0, 0, 0};
  if (run && !run->link.empty()) c = RGBColor{0, 0, 0xCCCC};
  const auto& colours = gNotepadText.doc.colours;
  if (run && run->link.empty() && run->state.colour > 0 && size_t(run->state.colour) < colours.size()) {
    const NotepadColour& k = colours[size_t(run->state.colour)];
    c = RGBColor{uint16_t(k.red * 257), uint16_t(k.green * 257), uint16_t(k.blue * 257)};
  }
  RGBForeColor(&c);
}

// Draws the line's units run by run from its left at the baseline.
void DrawLine(const NotepadLine& line, int16_t left, int16_t baseline) {
  MoveTo(left, baseline);
  // Each pass draws one stretch in one face: the rest of the current run within the line, or,
  // where no run covers a unit, the whole gap of uncovered units in the default face.
  for (uint32_t at = line.start; at < line.end;) {
    const NotepadRun* run = RunAt(gNotepadText, at);
    uint32_t end = run ? std::min(line.end, run->start + run->length) : at + 1;
    if (!run) {
      while (end < line.end && !RunAt(gNotepadText, end)) ++end;
    }
    Face f = FaceOf(run);
    std::u32string s;
    for (uint32_t k = at; k < end; ++k) {
      s += Drawn(gNotepadText.doc.text[k]);
      if (gNotepadText.doc.text[k] == u'\t') s += U"   ";
    }
    ForeColourOf(run);
    // Script 1 raises the stretch 4 pixels and script 2 lowers it 3; the pen returns to the
    // baseline after each stretch, so shifts do not add up.
    int16_t shift = run && run->state.script == 1 ? -4 : (run && run->state.script == 2 ? 3 : 0);
    Point pen;
    GetPen(&pen);
    MoveTo(pen.h, int16_t(baseline + shift));
    DrawCodePoints(f.font, f.size, f.style, s.data(), s.size());
    GetPen(&pen);
    // The strike line runs back from the pen's end by the stretch's width, a third of the point
    // size above the baseline (12 points: 4 pixels).
    if (run && run->state.strike) {
      int16_t mid = int16_t(baseline - f.size / 3);
      MoveTo(int16_t(pen.h - MeasureCodePoints(f.font, f.size, f.style, s.data(), s.size())), mid);
      LineTo(pen.h, mid);
    }
    MoveTo(pen.h, baseline);
    at = end;
  }
  // Black is restored so later drawing in the port does not keep the last run's colour.
  RGBColor black{0, 0, 0};
  RGBForeColor(&black);
}

bool NotepadInFront() {
  WindowRef w = GetAppWindowRef(&gNotepadRecord);
  return w && FrontWindow() == w;
}

// The selection (or the caret, on its own line) on a line, inverted.
void DrawSelectionOnLine(const Layout& l, size_t k, int16_t top, int16_t bottom) {
  const NotepadText& t = gNotepadText;
  const NotepadLine& line = l.lines[k];
  int16_t left = LineLeft(l, line);
  // With no selection only the line NotepadLineOf gives for the caret draws it, as a one-pixel bar
  // over the line's height.
  if (t.selStart == t.selEnd) {
    if (NotepadLineOf(l.lines, t.selStart) != k) return;
    int16_t x = int16_t(left + LineWidth(line, t.selStart));
    Rect caret{top, x, bottom, int16_t(x + 1)};
    InvertRect(&caret);
    return;
  }
  uint32_t from = std::max(t.selStart, line.start), to = std::min(t.selEnd, line.end);
  // When the selection runs past this line's end, the highlight covers the break with 4 extra
  // pixels; an empty span without that draws nothing.
  bool feed = t.selStart <= line.end && t.selEnd > line.end;  // the line's end is selected too
  if (from > to || (from == to && !feed)) return;
  Rect r{top, int16_t(left + LineWidth(line, from)), bottom, int16_t(left + LineWidth(line, to) + (feed ? 4 : 0))};
  InvertRect(&r);
}

// The top line moves so that the caret's line is shown.
void ScrollToCaret(const Layout& l) {
  // A caret line above the first shown line becomes the first. Otherwise the first line steps down
  // one at a time until the lines from it through the caret's line fit above the area's bottom, or
  // the caret's line is itself first.
  if (l.lines.empty()) return;
  size_t caret = NotepadLineOf(l.lines, gNotepadText.selEnd);
  if (caret < gFirstLine) gFirstLine = caret;
  for (;;) {
    int32_t y = l.area.top;
    for (size_t k = gFirstLine; k <= caret && k < l.lines.size(); ++k) {
      int16_t a = 0, d = 0;
      LineMetrics(l.lines[k], &a, &d);
      y += a + d;
    }
    if (y <= l.area.bottom || gFirstLine >= caret) break;
    ++gFirstLine;
  }
}

// Writes the text back into the document's notepad slot; false when memory ran out.
bool StoreNotepadText() {
  // The old slot is released first, so an empty text leaves the document with no notepad slot, and
  // when NewHandle fails the slot stays empty.
  DisposeDocumentSlot(gSongFileHeader, kNotepadSlot);
  if (gNotepadText.doc.text.empty()) return true;
  std::string rtf = WriteNotepadRtf(gNotepadText.doc);
  Handle h = NewHandle(Size(rtf.size()));
  if (!h) return false;
  std::memcpy(*h, rtf.data(), rtf.size());
  SetDocumentSlot(kNotepadSlot, h);
  return true;
}

void PutOnClipboard(const std::u16string& text) {
  std::string utf8;
  UTF16ToUTF8(text, &utf8);
  ScrapRef scrap = nullptr;
  // When the scrap cannot be cleared or fetched nothing is put; the text goes as a single UTF-8
  // flavour.
  if (ClearCurrentScrap() != noErr || GetCurrentScrap(&scrap) != noErr) return;
  PutScrapFlavor(scrap, kScrapFlavorTypeUTF8, 0, Size(utf8.size()), utf8.data());
}

// The clipboard's text (line breaks as line feeds); false when it holds none.
bool TextOnClipboard(std::u16string* text) {
  ScrapRef scrap = nullptr;
  Size size = 0;
  // False when the clipboard has no UTF-8 flavour; the buffer is sized from the flavour's size and
  // trimmed to the count actually read.
  if (GetCurrentScrap(&scrap) != noErr || GetScrapFlavorSize(scrap, kScrapFlavorTypeUTF8, &size) != noErr) return false;
  std::string utf8(size_t(size), '\0');
  if (GetScrapFlavorData(scrap, kScrapFlavorTypeUTF8, &size, utf8.data()) != noErr) return false;
  utf8.resize(size_t(size));
  if (!UTF8ToUTF16(utf8, text)) return false;
  // Each carriage return becomes a line feed, so a CR LF pair becomes two line feeds.
  for (char16_t& c : *text)
    if (c == u'\r') c = u'\n';
  return true;
}

void Redraw() {
  // Only invalidates, so the drawing comes with the next update; nothing when the window is
  // closed.
  if (GetAppWindowRef(&gNotepadRecord)) InvalAppWindowPort(&gNotepadRecord);
}

}  // namespace

void InvalidateNotepadWindow() {
  AppWindow* w = GetWindowForKind(kNotepadKind);
  if (!GetAppWindowRef(w)) return;
  // The port is switched to the notepad for the invalidation and the caller's port restored
  // afterwards.
  GrafPtr saved = nullptr;
  GetPort(&saved);
  FocusAppWindow(w);
  LoadAppWindowContentRect(w);
  gScratchRect.right = int16_t(gScratchRect.right + kScrollBarWidth);
  InvalScratchRect();
  if (saved) SetPort(saved);
}

void LoadNotepadFromRtf(Handle rtf) {
  // Text, scroll position and undo steps all start afresh; a read error resets the document to an
  // empty one, and the handle is only read.
  gNotepadText = NotepadText{};
  gFirstLine = 0;
  if (rtf && *rtf && GetHandleSize(rtf) > 0) {
    OSErr err = ReadRtfIntoText(reinterpret_cast<const uint8_t*>(*rtf), size_t(GetHandleSize(rtf)), &gNotepadText.doc);
    if (err != noErr) gNotepadText.doc = NotepadRtf{};
  }
  ClearNotepadUndo();
  InvalidateNotepadWindow();
}

void ClearNotepad() {
  gNotepadText = NotepadText{};
  gFirstLine = 0;
  // Unlike LoadNotepadFromRtf, this also releases the document's notepad slot.
  DisposeDocumentSlot(gSongFileHeader, kNotepadSlot);
  ClearNotepadUndo();
  InvalidateNotepadWindow();
}

void DrawNotepadWindow() {
  if (!GetAppWindowRef(&gNotepadRecord)) return;
  FocusAppWindow(&gNotepadRecord);
  Layout l = LayOut();
  LoadAppWindowContentRect(&gNotepadRecord);
  EraseRect(&gScratchRect);
  ClipRect(&gScratchRect);
  // Lines are drawn from the first shown line until one would start at or below the area's bottom;
  // the last may be cut by the clip. The selection shows only while the notepad is in front.
  int16_t y = l.area.top;
  bool front = NotepadInFront();
  for (size_t k = std::min(gFirstLine, l.lines.size()); k < l.lines.size() && y < l.area.bottom; ++k) {
    int16_t ascent = 0, descent = 0;
    LineMetrics(l.lines[k], &ascent, &descent);
    DrawLine(l.lines[k], LineLeft(l, l.lines[k]), int16_t(y + ascent));
    if (front) DrawSelectionOnLine(l, k, y, int16_t(y + ascent + descent));
    y = int16_t(y + ascent + descent);
  }
  // The clip goes back to the whole window so later drawing in the port is not held to the
  // content.
  LoadAppWindowBounds(&gNotepadRecord);
  ClipRect(&gScratchRect);
}

int32_t NotepadContentClick(AppWindow*, Point local, EventRecord* event) {
  GrafPtr saved = nullptr;
  GetPort(&saved);
  FocusAppWindow(&gNotepadRecord);
  Layout l = LayOut();
  int16_t y = l.area.top;
  // A click below every shown line lands on the last line; lines above the first shown one are
  // never chosen.
  size_t line = l.lines.empty() ? 0 : l.lines.size() - 1;
  for (size_t k = std::min(gFirstLine, l.lines.size()); k < l.lines.size(); ++k) {
    int16_t a = 0, d = 0;
    LineMetrics(l.lines[k], &a, &d);
    if (local.v < y + a + d) {
      line = k;
      break;
    }
    y = int16_t(y + a + d);
  }
  uint32_t at = l.lines.empty() ? 0 : l.lines[line].start;
  // The caret goes before the first unit whose midpoint lies right of the click: a unit at x 10
  // and 8 wide puts a click at 13 before it and one at 14 after it; past the line's end it goes to
  // the end.
  if (!l.lines.empty()) {
    int32_t x = LineLeft(l, l.lines[line]);
    for (; at < l.lines[line].end; ++at) {
      int32_t w = MeasureUnit(gNotepadText, at, nullptr);
      if (local.h < x + w / 2) break;
      x += w;
    }
  }
  // Shift keeps the anchor and moves the other end; otherwise both ends meet at the click. The
  // typing step closes because the caret moved.
  bool shift = event && (event->modifiers & shiftKey);
  SelectNotepadRange(&gNotepadText, shift ? gNotepadText.anchor : at, at);
  CloseNotepadTyping();
  Redraw();
  if (saved) SetPort(saved);
  return 1;
}

void NotepadKeyDown(uint8_t ch, EventRecord* event) {
  // A command key that is no menu's is not typed.
  if (!GetAppWindowRef(&gNotepadRecord) || (event && (event->modifiers & cmdKey))) return;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  FocusAppWindow(&gNotepadRecord);
  // The layout before the key goes to NotepadKey, its lines describing the text as it stands; kept
  // is the before-text a recorded step keeps.
  Layout before = LayOut();
  bool shift = event && (event->modifiers & shiftKey);
  NotepadText kept = gNotepadText;
  // A key that changed the text joins or opens a typing step and is written to the document at
  // once; one that did not, such as a caret move, closes the open typing step.
  if (NotepadKey(&gNotepadText, ch, shift, before.lines)) {
    RecordNotepadEdit(kept, kNotepadTypingAction);
    if (!StoreNotepadText()) ReportError(memFullErr);
    SetSongModified();
  } else {
    CloseNotepadTyping();
  }
  // A fresh layout, because the edit may have moved the line breaks.
  ScrollToCaret(LayOut());
  Redraw();
  if (saved) SetPort(saved);
}

namespace {

// Copy, Select All, Undo and Redo give no action, and none of them is recorded.
NotepadAction ActionOf(NotepadEditCommand command) {
  switch (command) {
    case kNotepadCut: return kNotepadCutAction;
    case kNotepadPaste: return kNotepadPasteAction;
    case kNotepadClear: return kNotepadClearAction;
    default: return kNotepadNoAction;
  }
}

// Undo or Redo: the text on the other side of the step; true when there was one.
bool TakeNotepadStep(NotepadEditCommand command) {
  // False for any command other than Undo and Redo.
  if (command == kNotepadUndo) return UndoNotepadStep(&gNotepadText);
  return command == kNotepadRedo && RedoNotepadStep(&gNotepadText);
}

}  // namespace

void NotepadEdit(NotepadEditCommand command) {
  bool changed = false;
  // Copied before any change; it becomes the recorded step's before-text.
  const NotepadText kept = gNotepadText;
  switch (command) {
    case kNotepadCut:
    case kNotepadCopy:
      // Cut and Copy with an empty selection return at once, touching neither the clipboard nor
      // the typing step.
      if (gNotepadText.selStart == gNotepadText.selEnd) return;
      PutOnClipboard(NotepadSelectionText(gNotepadText));
      changed = command == kNotepadCut;
      break;
    case kNotepadPaste: {
      std::u16string text;
      if (!TextOnClipboard(&text)) return;
      ReplaceNotepadSelection(&gNotepadText, text);
      changed = true;
      break;
    }
    case kNotepadClear: changed = gNotepadText.selStart != gNotepadText.selEnd; break;
    case kNotepadSelectAll:
      SelectNotepadRange(&gNotepadText, 0, uint32_t(gNotepadText.doc.text.size()));
      break;
    case kNotepadUndo:
    case kNotepadRedo:
      if (!TakeNotepadStep(command)) return;
      break;
  }
  // Paste has already replaced the selection; Cut and Clear delete it here, Cut after putting it
  // on the clipboard.
  if (changed && command != kNotepadPaste) ReplaceNotepadSelection(&gNotepadText, u"");
  if (changed) RecordNotepadEdit(kept, ActionOf(command));
  else CloseNotepadTyping();
  // Undo and Redo change the text without recording a step, so they are written back here with
  // every recorded edit; Copy and Select All only close the typing step and redraw.
  if (changed || command == kNotepadUndo || command == kNotepadRedo) {
    if (!StoreNotepadText()) ReportError(memFullErr);
    SetSongModified();
  }
  Redraw();
}

bool SetNotepadFont(ConstStr255Param name, int16_t points) {
  const NotepadText kept = gNotepadText;
  // name is a Pascal string, its first byte the length of the characters after it; nothing is
  // recorded when it is null or SetNotepadSelectionFont reports no change.
  if (!name || !SetNotepadSelectionFont(&gNotepadText, std::string(reinterpret_cast<const char*>(name + 1), name[0]), points))
    return false;
  RecordNotepadEdit(kept, kNotepadFontAction);
  if (!StoreNotepadText()) ReportError(memFullErr);
  SetSongModified();
  Redraw();
  return true;
}

void InstallNotepadWindow() {
  gDocumentHooks.loadNotepadText = LoadNotepadFromRtf;
  SetWindowClickProc(kNotepadKind, NotepadContentClick);
}

NotepadText* GetFocusedNotepadView(int16_t* kind) {
  // *kind is written only when the front document window is the notepad.
  constexpr int16_t kTextViewKind = 3;
  AppWindow* front = FindAppWindow(GetFrontDocWindow());
  if (!front || GetAppWindowKind(front) != kNotepadKind) return nullptr;
  if (kind) *kind = kTextViewKind;
  return &gNotepadText;
}

bool HasFocusedNotepadView() { return GetFocusedNotepadView(nullptr) != nullptr; }
