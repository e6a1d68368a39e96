// The notepad's text: the RTF a song carries read into text, runs, fonts, colours and links;
// what a user types edited into it; the RTF it is saved as read back to the same notepad; the
// lines it is laid out in; the notepad's own undo steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "toolkit/windows/notepad_rtf.h"
#include "toolkit/windows/notepad_text.h"
#include "toolkit/windows/notepad_undo.h"

namespace {

// The result is returned even when reading fails, so callers can check that nothing partial is
// left; err is optional.
NotepadRtf Read(const std::string& rtf, OSErr* err = nullptr) {
  NotepadRtf out;
  OSErr e = ReadRtfIntoText(reinterpret_cast<const uint8_t*>(rtf.data()), rtf.size(), &out);
  if (err) *err = e;
  return out;
}

struct TextCase {
  const char* name;
  std::string rtf;
  std::u16string text;
};

TEST(NotepadRtf, ReadsTheTextOfEachForm) {
  const TextCase kCases[] = {
      {"em dash then its fallback skipped", "{\\rtf1 a\\u8212-b}", u"a\u2014b"},
      {"two fallback characters", "{\\rtf1\\uc2 x\\u233 ??y}", u"x\u00e9y"},
      {"no fallback", "{\\rtf1\\uc0 x\\u233 y}", u"x\u00e9y"},
      {"fallback of an escaped byte", "{\\rtf1 x\\u233\\'e9y}", u"x\u00e9y"},
      {"negative unit", "{\\rtf1 \\u-3913?}", u"\uF0B7"},
      {"Mac Roman byte", "{\\rtf1\\mac caf\\'8e}", u"caf\u00e9"},
      {"code page 10000", "{\\rtf1\\ansi\\ansicpg10000 caf\\'8e}", u"caf\u00e9"},
      {"Windows byte", "{\\rtf1\\ansi caf\\'e9 \\'93q\\'94}", u"caf\u00e9 \u201cq\u201d"},
      {"Mac Roman text bytes", std::string("{\\rtf1\\mac a") + char(0xA5) + "}", u"a\u2022"},
      {"dashes in Mac Roman", "{\\rtf1\\mac \\endash\\emdash}", u"\u2013\u2014"},
      {"dashes in Windows", "{\\rtf1\\ansi \\endash\\emdash}", u"\u2013\u2014"},
      {"quotes and bullet in Mac Roman", "{\\rtf1\\mac \\lquote\\rquote\\ldblquote\\rdblquote\\bullet}",
       u"\u2018\u2019\u201c\u201d\u2022"},
      {"paragraphs, lines and tabs", "{\\rtf1 a\\par b\\line c\\tab d}", u"a\nb\nc\td"},
      {"source line breaks are not text", "{\\rtf1 a\nb\r\nc}", u"abc"},
      {"escaped line feed", "{\\rtf1 a\\\nb}", u"a\nb"},
      {"escaped characters", "{\\rtf1 \\{\\}\\\\\\-x\\_y\\~}", u"{}\\x-y~"},
      {"unknown ignorable group skipped", "{\\rtf1 a{\\*\\generator Thing 1.0;}b}", u"ab"},
      {"style sheet skipped", "{\\rtf1{\\stylesheet{\\s0 Normal;}}x}", u"x"},
      {"unknown word ignored", "{\\rtf1\\deff0\\viewkind4 x}", u"x"},
      {"blank after a number consumed", "{\\rtf1\\fs24  two}", u" two"},
      {"text after the document ignored", std::string("{\\rtf1 x}") + '\0', u"x"},
      {"unclosed document", "{\\rtf1 open", u"open"},
  };
  for (const TextCase& c : kCases) {
    // Starting err at 1 makes sure the noErr seen comes from the read itself.
    OSErr err = 1;
    NotepadRtf out = Read(c.rtf, &err);
    EXPECT_EQ(noErr, err) << c.name;
    EXPECT_EQ(c.text, out.text) << c.name;
  }
}

// Each failure must leave both the text and the runs empty.
TEST(NotepadRtf, RefusesWhatIsNotRtfOrIsMalformed) {
  struct Case {
    const char* name;
    std::string rtf;
    OSErr err;
  };
  const Case kCases[] = {
      {"plain text", "hello", kRtfNotRtfErr},
      {"empty", "", kRtfNotRtfErr},
      {"another version", "{\\rtf2 x}", kRtfNotRtfErr},
      {"no brace", "\\rtf1 x", kRtfNotRtfErr},
      {"red without a number", "{\\rtf1{\\colortbl;\\red\\green0\\blue0;}x}", paramErr},
      {"blue without a number", "{\\rtf1{\\colortbl;\\red1\\green0\\blue;}x}", paramErr},
      {"uc without a number", "{\\rtf1\\uc x}", paramErr},
      {"u without a number", "{\\rtf1 a\\u b}", paramErr},
      {"a brace too many", "{\\rtf1 a}}", paramErr},
  };
  for (const Case& c : kCases) {
    // Starting err at noErr makes sure each expected error comes from the read.
    OSErr err = noErr;
    NotepadRtf out = Read(c.rtf, &err);
    EXPECT_EQ(c.err, err) << c.name;
    EXPECT_TRUE(out.text.empty() && out.runs.empty()) << c.name;
  }
}

// The third font entry has no group of its own yet is still read, and the colour table's leading
// ';' makes entry 0 the default {0,0,0}. \plain returns to font 0 at size 24; the field's result
// text "here" becomes a four-unit run carrying the HYPERLINK target.
TEST(NotepadRtf, KeepsRunsFontsColoursAndLinks) {
  NotepadRtf out = Read(
      "{\\rtf1\\ansi{\\fonttbl{\\f0\\froman Times;}{\\f1\\fswiss Some Sans;}\\f2\\fmodern Mono;}"
      "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green128\\blue255;}"
      "\\f1\\fs30 a{\\b\\cf1 b}{\\i\\ul\\strike c}{\\super d}\\plain e"
      "{\\field{\\*\\fldinst{HYPERLINK \"https://example.org/x\"}}{\\fldrslt here}} f}");
  EXPECT_EQ(u"abcdehere f", out.text);
  ASSERT_EQ(3u, out.fonts.size());
  EXPECT_EQ("Times", out.fonts[0].name);
  EXPECT_EQ(kRtfFamilyRoman, out.fonts[0].family);
  EXPECT_EQ("Some Sans", out.fonts[1].name);
  EXPECT_EQ(1, out.fonts[1].index);
  EXPECT_EQ(2, out.fonts[2].index);
  EXPECT_EQ(kRtfFamilyModern, out.fonts[2].family);
  std::vector<NotepadColour> colours{{0, 0, 0}, {255, 0, 0}, {0, 128, 255}};
  EXPECT_EQ(colours, out.colours);

  // One expected run per row; size is the stored \fs value, and colour is the colour table index
  // set by \cf.
  struct Expect {
    uint32_t start, length;
    int16_t font, size, colour;
    uint8_t style, strike, script;
    std::u16string link;
  };
  const Expect kRuns[] = {
      {0, 1, 1, 30, 0, 0, 0, 0, u""},
      {1, 1, 1, 30, 1, kNotepadBold, 0, 0, u""},
      {2, 1, 1, 30, 0, kNotepadItalic | kNotepadUnderline, 1, 0, u""},
      {3, 1, 1, 30, 0, 0, 0, 1, u""},
      {4, 1, 0, 24, 0, 0, 0, 0, u""},
      {5, 4, 0, 24, 0, 0, 0, 0, u"https://example.org/x"},
      {9, 2, 0, 24, 0, 0, 0, 0, u""},
  };
  ASSERT_EQ(std::size(kRuns), out.runs.size());
  for (size_t k = 0; k < out.runs.size(); ++k) {
    const NotepadRun& r = out.runs[k];
    const Expect& e = kRuns[k];
    EXPECT_EQ(e.start, r.start) << k;
    EXPECT_EQ(e.length, r.length) << k;
    EXPECT_EQ(e.font, r.state.font) << k;
    EXPECT_EQ(e.size, r.state.size) << k;
    EXPECT_EQ(e.colour, r.state.colour) << k;
    EXPECT_EQ(e.style, r.state.style) << k;
    EXPECT_EQ(e.strike, r.state.strike) << k;
    EXPECT_EQ(e.script, r.state.script) << k;
    EXPECT_EQ(e.link, r.link) << k;
  }
}

// Fonts not installed map by family: roman to Times-Roman, modern to Courier, swiss to Helvetica.
// No family, or an index not in the table such as 9, gives LucidaGrande; an installed font keeps
// its name.
TEST(NotepadRtf, FontsThatCannotBeUsedFallBackToTheirFamily) {
  NotepadRtf doc = Read(
      "{\\rtf1{\\fonttbl{\\f0\\froman Missing Serif;}{\\f1\\fmodern Gone;}{\\f2\\fswiss Away;}"
      "{\\f3 Lost;}{\\f4\\fswiss Here;}}x}");
  auto installed = [](const std::string& name) { return name == "Here"; };
  const std::pair<int16_t, const char*> kCases[] = {{0, "Times-Roman"}, {1, "Courier"}, {2, "Helvetica"},
                                                    {3, "LucidaGrande"}, {4, "Here"}, {9, "LucidaGrande"}};
  for (auto [index, name] : kCases) EXPECT_EQ(name, NotepadFontName(doc, index, installed)) << index;
}

// What a run of each unit says: its state and link, for comparing two notepads unit by unit.
std::vector<std::pair<NotepadCharState, std::u16string>> UnitStates(const NotepadRtf& doc) {
  // Units no run covers keep a default state and an empty link; the k < states.size() bound keeps
  // a run that reaches past the text from writing out of range.
  std::vector<std::pair<NotepadCharState, std::u16string>> states(doc.text.size());
  for (const NotepadRun& run : doc.runs)
    for (uint32_t k = run.start; k < run.start + run.length && k < states.size(); ++k)
      states[k] = {run.state, run.link};
  return states;
}

TEST(NotepadRtf, WhatIsWrittenReadsBackTheSame) {
  const std::string kDocuments[] = {
      "{\\rtf1 plain}",
      "{\\rtf1 braces \\{ \\} and \\\\ backslash\\par second line\\par\\par after a blank one}",
      "{\\rtf1\\ansi caf\\'e9 \\u8212 \\u-10179?\\u-8704? \\u26085?\\u26412? \\tab tab}",
      "{\\rtf1\\mac \\'a5 \\'d0\\'d1 \\'8e}",
      "{\\rtf1{\\fonttbl{\\f0\\froman Times;}{\\f3\\fswiss Helvetica;}}{\\colortbl;\\red255\\green0\\blue0;}"
      "\\f3\\fs36 big {\\b\\cf1 red bold}{\\i\\ul under}{\\strike gone}{\\sub low}{\\super high}\\plain end}",
      "{\\rtf1 see {\\field{\\*\\fldinst{HYPERLINK \"https://example.org/a?b=c\"}}{\\fldrslt {\\b the page}}} now}",
  };
  for (const std::string& rtf : kDocuments) {
    NotepadRtf first = Read(rtf);
    ASSERT_FALSE(first.text.empty()) << rtf;
    // As in the reading test, err starts non-zero so a noErr proves the re-read succeeded.
    OSErr err = 1;
    NotepadRtf again = Read(WriteNotepadRtf(first), &err);
    EXPECT_EQ(noErr, err) << rtf;
    EXPECT_EQ(first.text, again.text) << rtf;
    EXPECT_EQ(UnitStates(first), UnitStates(again)) << rtf;
    EXPECT_EQ(first.colours, again.colours) << rtf;
    ASSERT_EQ(first.fonts.size(), again.fonts.size()) << rtf;
    for (size_t k = 0; k < first.fonts.size(); ++k) {
      EXPECT_EQ(first.fonts[k].name, again.fonts[k].name) << rtf;
      EXPECT_EQ(first.fonts[k].family, again.fonts[k].family) << rtf;
      EXPECT_EQ(first.fonts[k].index, again.fonts[k].index) << rtf;
    }
  }
}

// Only the document is filled in; selection and other fields stay at their defaults.
NotepadText TextOf(const std::string& rtf) {
  NotepadText t;
  t.doc = Read(rtf);
  return t;
}

// Every unit one width, so that the lines a width gives are plain to see.
int32_t TenEach(const NotepadText&, uint32_t, void*) { return 10; }

// Each line's [start, end) excludes the line feed that ends it, so "a\nb" gives "a" and "b".
std::vector<std::u16string> LineTexts(const NotepadText& t, int32_t width) {
  std::vector<std::u16string> out;
  for (const NotepadLine& l : LayOutNotepad(t, width, TenEach, nullptr))
    out.push_back(t.doc.text.substr(l.start, l.end - l.start));
  return out;
}

// At 10 per unit, a width of 100 holds 10 units. "the quick " fits exactly with its trailing
// blank, which stays on the line. A word wider than the line is cut every 5 units at width 50.
// Empty text still gives one empty line, and a final feed adds an empty last line.
TEST(NotepadText, LinesBreakAtLineFeedsAndBeforeTheWordThatCrossesTheWidth) {
  struct Case {
    std::u16string text;
    int32_t width;
    std::vector<std::u16string> lines;
  };
  const Case kCases[] = {
      {u"", 100, {u""}},
      {u"one line", 100, {u"one line"}},
      {u"a\nb", 100, {u"a", u"b"}},
      {u"ends with a feed\n", 200, {u"ends with a feed", u""}},
      {u"\n\n", 100, {u"", u"", u""}},
      {u"the quick brown fox", 100, {u"the quick ", u"brown fox"}},
      {u"abcdefghijkl", 50, {u"abcde", u"fghij", u"kl"}},
      {u"ab cdefghijkl", 50, {u"ab ", u"cdefg", u"hijkl"}},
  };
  for (const Case& c : kCases) {
    NotepadText t;
    t.doc.text = c.text;
    EXPECT_EQ(c.lines, LineTexts(t, c.width)) << std::string(c.text.begin(), c.text.end());
  }
}

// shift defaults to false, so {'c'} is a plain key press.
struct KeyStep {
  uint8_t ch;
  bool shift = false;
};

// Keys typed into a notepad: the text, the selection and whether the last key changed the
// text.
TEST(NotepadText, KeysEditTheTextAndMoveTheSelection) {
  struct Case {
    const char* name;
    std::u16string start;
    uint32_t caret;
    std::vector<KeyStep> keys;
    std::u16string text;
    uint32_t selStart, selEnd;
  };
  const Case kCases[] = {
      {"typing at the end", u"ab", 2, {{'c'}, {'d'}}, u"abcd", 4, 4},
      {"typing in the middle", u"ad", 1, {{'b'}, {'c'}}, u"abcd", 3, 3},
      {"Mac Roman character", u"", 0, {{0x8E}, {0xD1}}, u"\u00e9\u2014", 2, 2},
      {"Return and Enter make lines", u"ab", 1, {{kNotepadReturn}, {kNotepadEnter}}, u"a\n\nb", 3, 3},
      {"backspace", u"abc", 2, {{kNotepadBackspace}}, u"ac", 1, 1},
      {"backspace at the start", u"abc", 0, {{kNotepadBackspace}}, u"abc", 0, 0},
      {"forward delete", u"abc", 1, {{kNotepadForwardDelete}}, u"ac", 1, 1},
      {"forward delete at the end", u"abc", 3, {{kNotepadForwardDelete}}, u"abc", 3, 3},
      {"shift-left selects, typing replaces",
       u"abcd", 3, {{kNotepadLeft, true}, {kNotepadLeft, true}, {'X'}}, u"aXd", 2, 2},
      {"shift-right then backspace", u"abcd", 0, {{kNotepadRight, true}, {kNotepadRight, true}, {kNotepadBackspace}},
       u"cd", 0, 0},
      {"left collapses a selection to its start", u"abcd", 1, {{kNotepadRight, true}, {kNotepadRight, true}, {kNotepadLeft}},
       u"abcd", 1, 1},
      {"left at the start stays", u"ab", 0, {{kNotepadLeft}}, u"ab", 0, 0},
      {"down keeps the column", u"abc\ndef", 1, {{kNotepadDown}}, u"abc\ndef", 5, 5},
      {"down onto a shorter line", u"abcdef\nab", 5, {{kNotepadDown}}, u"abcdef\nab", 9, 9},
      {"up from the first line", u"abc\ndef", 2, {{kNotepadUp}}, u"abc\ndef", 0, 0},
      {"down from the last line", u"abc\ndef", 5, {{kNotepadDown}}, u"abc\ndef", 7, 7},
      {"shift-end selects to the end", u"abc\ndef", 1, {{kNotepadEnd, true}}, u"abc\ndef", 1, 7},
      {"control characters are not typed", u"ab", 1, {{0x10}}, u"ab", 1, 1},
  };
  for (const Case& c : kCases) {
    NotepadText t;
    t.doc.text = c.start;
    SelectNotepadRange(&t, c.caret, c.caret);
    // The layout is rebuilt before each key because the previous key may have changed the text; a
    // width of 1000 keeps every case free of wrapping.
    for (const KeyStep& k : c.keys) NotepadKey(&t, k.ch, k.shift, LayOutNotepad(t, 1000, TenEach, nullptr));
    EXPECT_EQ(c.text, t.doc.text) << c.name;
    EXPECT_EQ(c.selStart, t.selStart) << c.name;
    EXPECT_EQ(c.selEnd, t.selEnd) << c.name;
  }
}

// "XY" joins the bold run of "bc", while "<" at 0 takes the first run's plain state, giving bold
// only at units 2 to 5 of "<abXYcd".
TEST(NotepadText, TypedTextTakesTheStyleOfTheRunItJoins) {
  NotepadText t = TextOf("{\\rtf1 a{\\b bc}d}");
  SelectNotepadRange(&t, 2, 2);
  ReplaceNotepadSelection(&t, u"XY");  // inside the bold run
  SelectNotepadRange(&t, 0, 0);
  ReplaceNotepadSelection(&t, u"<");  // before everything: the first run's state
  EXPECT_EQ(u"<abXYcd", t.doc.text);
  auto states = UnitStates(t.doc);
  const uint8_t kBold[] = {0, 0, kNotepadBold, kNotepadBold, kNotepadBold, kNotepadBold, 0};
  for (size_t k = 0; k < states.size(); ++k) EXPECT_EQ(kBold[k], states[k].first.style) << k;

  // A selection across the runs deleted: the runs shrink, none is left empty.
  SelectNotepadRange(&t, 1, 6);
  // Deleting units 1 to 5 of "<abXYcd" leaves "<d", and the remaining runs must cover exactly
  // those two units.
  ReplaceNotepadSelection(&t, u"");
  EXPECT_EQ(u"<d", t.doc.text);
  for (const NotepadRun& run : t.doc.runs) EXPECT_GT(run.length, 0u);
  uint32_t covered = 0;
  for (const NotepadRun& run : t.doc.runs) covered += run.length;
  EXPECT_EQ(2u, covered);

  // Typed into an empty notepad: a run of the default state.
  NotepadText empty;
  // With no runs at all, the inserted text gets one run of the default state, which the writer
  // must still turn into RTF that reads back.
  ReplaceNotepadSelection(&empty, u"new");
  ASSERT_EQ(1u, empty.doc.runs.size());
  EXPECT_EQ(3u, empty.doc.runs[0].length);
  NotepadRtf back = Read(WriteNotepadRtf(empty.doc));
  EXPECT_EQ(u"new", back.text);
}

// A run of typing is one step until it is closed; other edits are a step each; Undo and Redo
// give the text with its selection back; only the newest steps are kept.
TEST(NotepadUndo, StepsTakeBackAndTakeAgainWholeEdits) {
  // Undo history is global, not held in the NotepadText, so it is cleared before and after the
  // test to keep other tests apart.
  ClearNotepadUndo();
  NotepadText t;
  // Recording comes before replacing so that each step holds the text and selection from before
  // the edit.
  auto edit = [&t](const std::u16string& text, NotepadAction action) {
    RecordNotepadEdit(t, action);
    ReplaceNotepadSelection(&t, text);
  };
  // "a" and "b" typed together form one step; closing the typing makes "c" a new step, and the
  // paste over "a" gives "Pbc".
  edit(u"a", kNotepadTypingAction);
  edit(u"b", kNotepadTypingAction);
  CloseNotepadTyping();
  edit(u"c", kNotepadTypingAction);
  SelectNotepadRange(&t, 0, 1);
  edit(u"P", kNotepadPasteAction);
  ASSERT_EQ(u"Pbc", t.doc.text);
  EXPECT_EQ(kNotepadPasteAction, NotepadUndoAction());

  const std::u16string kBack[] = {u"abc", u"ab", u""};
  for (const std::u16string& text : kBack) {
    ASSERT_TRUE(UndoNotepadStep(&t));
    EXPECT_EQ(text, t.doc.text);
  }
  EXPECT_FALSE(UndoNotepadStep(&t));
  EXPECT_EQ(kNotepadNoAction, NotepadUndoAction());
  EXPECT_EQ(kNotepadTypingAction, NotepadRedoAction());
  ASSERT_TRUE(RedoNotepadStep(&t));
  ASSERT_TRUE(RedoNotepadStep(&t));
  ASSERT_TRUE(RedoNotepadStep(&t));
  EXPECT_EQ(u"Pbc", t.doc.text);
  // Redoing the paste restores its caret, just after "P".
  EXPECT_EQ(1u, t.selEnd) << "the selection comes back with the text";

  // Undoing the paste gives "abc"; the clear edit that follows empties the redo list.
  ASSERT_TRUE(UndoNotepadStep(&t));
  edit(u"X", kNotepadClearAction);
  EXPECT_EQ(kNotepadNoAction, NotepadRedoAction()) << "a new edit drops the steps undone";
  edit(u"y", kNotepadTypingAction);
  edit(u"z", kNotepadTypingAction);
  ASSERT_TRUE(UndoNotepadStep(&t));
  EXPECT_EQ(kNotepadClearAction, NotepadUndoAction()) << "typing after another edit is a step of its own";

  ClearNotepadUndo();
  // Each cut edit inserts a "k" at the caret; only kNotepadUndoLevels steps survive, so undoing
  // all of them still leaves the first five k's.
  for (int32_t k = 0; k < kNotepadUndoLevels + 5; ++k) edit(u"k", kNotepadCutAction);
  int32_t steps = 0;
  while (UndoNotepadStep(&t)) ++steps;
  EXPECT_EQ(kNotepadUndoLevels, steps);
  EXPECT_EQ(5, std::count(t.doc.text.begin(), t.doc.text.end(), u'k')) << "the oldest steps are let go";
  ClearNotepadUndo();
}

// A font chosen for a selection that crosses runs and a stretch no run covers: those units,
// and only those, take the font (entered once in the font table) and the size; the notepad's
// RTF keeps them.
TEST(NotepadText, AChosenFontGoesToTheSelectionOnly) {
  NotepadText t = TextOf("{\\rtf1{\\fonttbl{\\f0\\fswiss Helvetica;}}\\f0\\fs24 ab{\\b cd}ef}");
  t.doc.runs.pop_back();  // "ef" left without a run: the default state
  SelectNotepadRange(&t, 1, 5);
  // The size is stored doubled: 18 becomes 36 in the state, beside the 24 that \fs24 gave. Courier
  // is added to the font table once, leaving two entries.
  ASSERT_TRUE(SetNotepadSelectionFont(&t, "Courier", 18));
  EXPECT_FALSE(SetNotepadSelectionFont(&t, "Courier", 18)) << "the same choice again changes nothing";
  SelectNotepadRange(&t, 2, 2);
  EXPECT_FALSE(SetNotepadSelectionFont(&t, "Times", 10)) << "a caret alone takes no font";
  ASSERT_EQ(2u, t.doc.fonts.size());
  EXPECT_EQ("Courier", t.doc.fonts[1].name);
  const int16_t courier = t.doc.fonts[1].index;
  // Units 1 to 4 get Courier, including unit 4, which had no run; units 2 and 3 keep their bold
  // style.
  auto states = UnitStates(t.doc);
  ASSERT_EQ(6u, states.size());
  for (size_t k = 0; k < states.size(); ++k) {
    const bool chosen = k >= 1 && k < 5;
    EXPECT_EQ(chosen ? courier : 0, states[k].first.font) << k;
    EXPECT_EQ(chosen ? 36 : 24, states[k].first.size) << k;
    EXPECT_EQ(k == 2 || k == 3 ? kNotepadBold : 0, states[k].first.style) << k;
  }
  // Writing and reading back must give the same unit states, including the new font's index.
  NotepadRtf back = Read(WriteNotepadRtf(t.doc));
  EXPECT_EQ(states, UnitStates(back));
}

}  // namespace
