// The notepad's RTF reader and writer. The reader takes the document one byte at a time
// (line breaks in the source are not text), splits it into tokens (braces, control words with
// their number, control symbols, text bytes), keeps a stack of character states and the
// destination each group writes to, and closes a run of the text each time the state that
// the text is written with changes.
#include "toolkit/windows/notepad_rtf.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "platform/text/mac_roman.h"
#include "platform/text/unicode.h"

namespace {

// Marks a control word or \' symbol that had no number. ReadNumber caps its digits at 0x7ffffffe,
// so a number written in the document can never equal this value.
constexpr int32_t kNoNumber = 0x7fffffff;

// Where a group's text goes. kText and kFieldResult append to the document text and
// kFieldInstruction to the instruction buffer. The two tables parse their entries, and kStyleSheet
// is only ever set together with skipped.
enum class Destination : uint8_t { kText, kFontTable, kColourTable, kStyleSheet, kFieldInstruction, kFieldResult };

// One level of the group stack. `{` pushes a copy of the top, so a new group inherits its parent's
// state, destination and skipped flag, and `}` brings them back by popping.
struct Group {
  NotepadCharState state;
  Destination destination = Destination::kText;
  // Nested groups copy this flag, so it stays set in them too; tokens other than braces are
  // dropped until the marked group closes.
  bool skipped = false;  // an ignorable destination the reader does not know
};

// kEnd stands both for the end of the input and for a backslash that is the input's last byte.
enum class TokenKind : uint8_t { kEnd, kOpen, kClose, kWord, kSymbol, kText };

// Word and number are used for control words; byte (plus number for \') is used for symbols and
// text.
struct Token {
  TokenKind kind = TokenKind::kEnd;
  std::string word;
  int32_t number = kNoNumber;
  uint8_t byte = 0;  // the symbol's character, or the text byte
};

struct Reader;
using WordHandler = void (*)(Reader& r, int32_t number);

// The symbol words: the character each writes in Mac Roman and in Windows-1252 (in Mac Roman
// the en dash is 0xD0 and the em dash 0xD1). This table and the control words' are looked up
// by hash: every control word of a document is looked up in both.
struct SymbolBytes {
  uint8_t mac, windows;
};

// Built on first use. A symbol word writes through WriteByte, so its byte is decoded at Flush like
// any other text byte.
const std::unordered_map<std::string, SymbolBytes>& SymbolWords() {
  static const std::unordered_map<std::string, SymbolBytes> kWords = {
      {"tab", {0x09, 0x09}},       {"par", {0x0A, 0x0A}},       {"line", {0x0A, 0x0A}},
      {"lquote", {0xD4, 0x91}},    {"rquote", {0xD5, 0x92}},    {"ldblquote", {0xD2, 0x93}},
      {"rdblquote", {0xD3, 0x94}}, {"bullet", {0xA5, 0x95}},    {"endash", {0xD0, 0x96}},
      {"emdash", {0xD1, 0x97}}};
  return kWords;
}

// The whole parse state. Text bytes gather in collected and are decoded only at Flush. Any step
// that changes the destination, the encoding or the state must therefore flush first, which
// CloseRun, SetDestination and DispatchWord do.
struct Reader {
  const uint8_t* bytes = nullptr;
  size_t length = 0;
  size_t at = 0;
  // One byte of lookahead, or -1. It is returned before line feeds are filtered, so a pushed-back
  // byte is never dropped.
  int pushedBack = -1;
  bool macRoman = false;
  bool failed = false;
  bool ignorableNext = false;  // \* came: the next word names a destination or the group is skipped
  int32_t fallbackLeft = 0;    // source characters still to skip after \u
  std::vector<Group> groups;
  NotepadRtf* out = nullptr;
  std::string collected;  // bytes not yet turned into text
  // Offset in out->text where the next run starts; CloseRun moves it to the text's end.
  uint32_t runStart = 0;
  NotepadFont font;      // the font table entry being read
  NotepadColour colour;  // the colour table entry being read
  // Text of the current \fldinst group. It is cleared at each \fldinst and searched by
  // StartFieldResult.
  std::u16string instruction;
  // Link target of the current field; CloseRun gives it to runs closed in a kFieldResult group.
  std::u16string target;

  Group& Top() { return groups.back(); }
  NotepadCharState& State() { return groups.back().state; }

  // The next source byte; line feeds and carriage returns are not text unless raw.
  int Read(bool raw = false) {
    if (pushedBack >= 0) {
      int b = pushedBack;
      pushedBack = -1;
      return b;
    }
    while (at < length) {
      uint8_t b = bytes[at++];
      // Only the byte after a backslash is read raw. A backslash followed by a line feed therefore
      // becomes a symbol, which HandleSymbol turns into a paragraph break.
      if (raw || (b != 10 && b != 13)) return b;
    }
    return -1;
  }
  void PushBack(int b) { pushedBack = b; }

  // Null for the tables and the style sheet, so Flush and AppendUnit drop text written there.
  std::u16string* DestinationText() {
    switch (Top().destination) {
      case Destination::kText:
      case Destination::kFieldResult: return &out->text;
      case Destination::kFieldInstruction: return &instruction;
      default: return nullptr;
    }
  }

  // Collected bytes become text of the current destination (font names stay bytes).
  void Flush() {
    if (collected.empty()) return;
    // Font name bytes stay undecoded; the writer later decodes them as Windows-1252.
    if (Top().destination == Destination::kFontTable) {
      font.name += collected;
    } else if (std::u16string* text = DestinationText()) {
      // Each byte maps to one code point: Mac Roman after \mac or \ansicpg10000, otherwise
      // Windows-1252.
      for (unsigned char b : collected) AppendUTF16(text, macRoman ? MacRomanToUnicode(b) : Windows1252ToUnicode(b));
    }
    collected.clear();
  }

  // The text written since the last run becomes a run with the current state.
  void CloseRun() {
    Flush();
    // Run offsets count UTF-16 units of out->text; text sent to the instruction buffer does not
    // move them.
    uint32_t end = uint32_t(out->text.size());
    // If nothing was written since the last close, no run is made, so runs are never empty.
    if (end > runStart) {
      // Example: with runStart 5 and a text of 12 units, the run gets start 5, length 7 and the
      // current state.
      NotepadRun run{runStart, end - runStart, State(), {}};
      if (Top().destination == Destination::kFieldResult) run.link = target;
      out->runs.push_back(run);
    }
    runStart = end;
  }

  void WriteByte(uint8_t b) {
    if (fallbackLeft > 0) {
      --fallbackLeft;
      return;
    }
    Destination d = Top().destination;
    // A semicolon ends a font entry. The pending name bytes are flushed into it, blanks are
    // trimmed from both ends, and a fresh entry is started.
    if (d == Destination::kFontTable && b == ';') {
      Flush();
      while (!font.name.empty() && font.name.back() == ' ') font.name.pop_back();
      while (!font.name.empty() && font.name.front() == ' ') font.name.erase(0, 1);
      out->fonts.push_back(font);
      font = NotepadFont{};
      return;
    }
    // Colour values come only from \red, \green and \blue; other bytes are ignored. A lone `;`
    // stores an all-zero entry.
    if (d == Destination::kColourTable) {
      if (b == ';') {
        out->colours.push_back(colour);
        colour = NotepadColour{};
      }
      return;
    }
    collected += char(b);
  }

  void AppendUnit(char16_t unit) {
    Flush();
    if (std::u16string* text = DestinationText()) *text += unit;
  }

  // Closes the run before switching, so earlier text keeps the old destination and link.
  void SetDestination(Destination d) {
    CloseRun();
    Top().destination = d;
  }
};

bool IsLetter(int b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }
int HexValue(int b) {
  if (b >= '0' && b <= '9') return b - '0';
  if (b >= 'a' && b <= 'f') return b - 'a' + 10;
  if (b >= 'A' && b <= 'F') return b - 'A' + 10;
  return -1;
}

// A control word's optional number: '-' and decimal digits, one blank after it consumed.
int32_t ReadNumber(Reader& r) {
  int b = r.Read();
  bool negative = b == '-';
  if (negative) b = r.Read();
  int64_t value = 0;
  bool digits = false;
  while (b >= '0' && b <= '9') {
    digits = true;
    // Example: \fs99999999999 stops at 0x7ffffffe; after negation the worst result is -0x7ffffffe,
    // so every result fits in int32.
    value = std::min<int64_t>(value * 10 + (b - '0'), 0x7ffffffe);
    b = r.Read();
  }
  // A blank after the number is consumed as its delimiter; any other byte is kept for the next
  // token.
  if (b != ' ' && b >= 0) r.PushBack(b);
  if (!digits) return kNoNumber;
  return int32_t(negative ? -value : value);
}

// A word takes letters and then ReadNumber; \' takes up to two hex digits; any other byte after
// the backslash becomes a symbol carrying that byte.
Token NextToken(Reader& r) {
  Token t;
  int b = r.Read();
  if (b < 0) return t;
  if (b == '{') return Token{TokenKind::kOpen, {}, kNoNumber, 0};
  if (b == '}') return Token{TokenKind::kClose, {}, kNoNumber, 0};
  if (b != '\\') return Token{TokenKind::kText, {}, kNoNumber, uint8_t(b)};
  int c = r.Read(true);
  if (c < 0) return t;
  if (IsLetter(c)) {
    t.kind = TokenKind::kWord;
    while (IsLetter(c)) {
      t.word += char(c);
      c = r.Read();
    }
    // The byte after the letters goes back so that ReadNumber sees it.
    if (c >= 0) r.PushBack(c);
    t.number = ReadNumber(r);
    return t;
  }
  t.kind = TokenKind::kSymbol;
  t.byte = uint8_t(c);
  // Example: \'e9 gives 0xE9, \'7 followed by a non-hex byte gives 7, and \'g gives kNoNumber with
  // g pushed back as text.
  if (c == '\'') {
    int value = 0, count = 0;
    while (count < 2) {
      int h = r.Read();
      if (HexValue(h) < 0) {
        if (h >= 0) r.PushBack(h);
        break;
      }
      value = value * 16 + HexValue(h);
      ++count;
    }
    t.number = count ? value : kNoNumber;
  }
  return t;
}

// --- Control word handlers ----------------------------------------------------------------------

bool On(int32_t n) { return n == kNoNumber || n != 0; }

// A bare \b turns the bit on, \b0 turns it off, and any other number turns it on.
void SetStyleBit(Reader& r, uint8_t bit, int32_t n) {
  if (On(n)) r.State().style |= bit;
  else r.State().style &= uint8_t(~bit);
}

// A colour component: the number is required.
void SetComponent(Reader& r, uint8_t NotepadColour::*component, int32_t n) {
  // A missing number fails the whole read. Values are clamped, so \red300 stores 255.
  if (n == kNoNumber) {
    r.failed = true;
    return;
  }
  r.colour.*component = uint8_t(std::clamp<int32_t>(n, 0, 255));
}

// Inside the font table, \fN numbers the entry being read; elsewhere it selects the font for the
// text that follows. Without a number it does nothing.
void SetFont(Reader& r, int32_t n) {
  if (n == kNoNumber) return;
  if (r.Top().destination == Destination::kFontTable) r.font.index = int16_t(n);
  else r.State().font = int16_t(n);
}

// Family words only have an effect inside the font table.
void SetFamily(Reader& r, uint8_t family) {
  if (r.Top().destination == Destination::kFontTable) r.font.family = family;
}

// The number is masked to 16 bits, so the negative form used for units above 0x7FFF comes back
// whole: -3 becomes 0xFFFD.
void AppendUnicode(Reader& r, int32_t n) {
  if (n == kNoNumber) {
    r.failed = true;
    return;
  }
  r.fallbackLeft = 0;
  r.AppendUnit(char16_t(uint32_t(n) & 0xFFFF));
  r.fallbackLeft = std::max<int32_t>(r.State().skipCount, 0);
}

// Closes the pending run, then takes the target from between `HYPERLINK "` and the instruction's
// last unit, which must be a quote. For the instruction HYPERLINK "a.html" the target is a.html.
// Otherwise target stays as \fldinst cleared it, and the result carries no link.
void StartFieldResult(Reader& r) {
  static const std::u16string kPrefix = u"HYPERLINK \"";
  r.SetDestination(Destination::kFieldResult);
  const std::u16string& in = r.instruction;
  size_t found = in.find(kPrefix);
  if (found != std::u16string::npos && in.size() > found + kPrefix.size() && in.back() == u'"')
    r.target = in.substr(found + kPrefix.size(), in.size() - found - kPrefix.size() - 1);
}

// Each handler gets the word's number or kNoNumber. The destination words here are also listed in
// IsDestinationWord, so a \* before them does not skip their group.
const std::unordered_map<std::string, WordHandler>& ControlWords() {
  static const std::unordered_map<std::string, WordHandler> kWords = {
      {"mac", [](Reader& r, int32_t) { r.macRoman = true; }},
      {"ansicpg", [](Reader& r, int32_t n) { if (n == 10000) r.macRoman = true; }},
      {"fonttbl", [](Reader& r, int32_t) { r.SetDestination(Destination::kFontTable); }},
      {"colortbl",
       [](Reader& r, int32_t) {
         // Each colour entry starts from zero.
         r.SetDestination(Destination::kColourTable);
         r.colour = NotepadColour{};
       }},
      {"red", [](Reader& r, int32_t n) { SetComponent(r, &NotepadColour::red, n); }},
      {"green", [](Reader& r, int32_t n) { SetComponent(r, &NotepadColour::green, n); }},
      {"blue", [](Reader& r, int32_t n) { SetComponent(r, &NotepadColour::blue, n); }},
      {"stylesheet", [](Reader& r, int32_t) { r.SetDestination(Destination::kStyleSheet); r.Top().skipped = true; }},
      {"fldinst",
       [](Reader& r, int32_t) {
         // These clears stop an earlier field's instruction or link from reaching this field's
         // result.
         r.SetDestination(Destination::kFieldInstruction);
         r.instruction.clear();
         r.target.clear();
       }},
      {"fldrslt", [](Reader& r, int32_t) { StartFieldResult(r); }},
      {"i", [](Reader& r, int32_t n) { SetStyleBit(r, kNotepadItalic, n); }},
      {"b", [](Reader& r, int32_t n) { SetStyleBit(r, kNotepadBold, n); }},
      {"ul", [](Reader& r, int32_t n) { SetStyleBit(r, kNotepadUnderline, n); }},
      {"uc",
       [](Reader& r, int32_t n) {
         // A missing number fails the read. The count is kept in the group's state, so it ends
         // when the group closes.
         if (n == kNoNumber) r.failed = true;
         else r.State().skipCount = int16_t(std::clamp<int32_t>(n, 0, 32767));
       }},
      {"u", AppendUnicode},
      {"plain", [](Reader& r, int32_t) { r.State() = NotepadCharState{}; }},
      {"f", SetFont},
      {"fs", [](Reader& r, int32_t n) { if (n != kNoNumber) r.State().size = int16_t(std::clamp<int32_t>(n, 1, 32767)); }},
      {"cf", [](Reader& r, int32_t n) { if (n != kNoNumber) r.State().colour = int16_t(std::clamp<int32_t>(n, 0, 32767)); }},
      {"super", [](Reader& r, int32_t) { r.State().script = 1; }},
      {"sub", [](Reader& r, int32_t) { r.State().script = 2; }},
      {"nosupersub", [](Reader& r, int32_t) { r.State().script = 0; }},
      {"strike", [](Reader& r, int32_t n) { r.State().strike = On(n) ? 1 : 0; }},
      {"fmodern", [](Reader& r, int32_t) { SetFamily(r, kRtfFamilyModern); }},
      {"froman", [](Reader& r, int32_t) { SetFamily(r, kRtfFamilyRoman); }},
      {"fswiss", [](Reader& r, int32_t) { SetFamily(r, kRtfFamilySwiss); }},
  };
  return kWords;
}

bool IsDestinationWord(const std::string& word) {
  return word == "fonttbl" || word == "colortbl" || word == "stylesheet" || word == "fldinst" || word == "fldrslt";
}

// Order of handling: a word after \* that is not a destination skips its group; symbol words write
// a byte; known control words run after pending bytes are flushed; unknown words are ignored.
void DispatchWord(Reader& r, const Token& t) {
  if (r.ignorableNext) {
    r.ignorableNext = false;
    if (!IsDestinationWord(t.word)) {
      // The run is closed before the group is marked, so text already written in the group is
      // kept.
      r.CloseRun();
      r.Top().skipped = true;
      return;
    }
  }
  const auto& symbols = SymbolWords();
  if (auto s = symbols.find(t.word); s != symbols.end()) {
    r.WriteByte(r.macRoman ? s->second.mac : s->second.windows);
    return;
  }
  const auto& words = ControlWords();
  auto w = words.find(t.word);
  if (w == words.end()) return;
  NotepadCharState before = r.State();
  // Bytes gathered so far are decoded before a handler can change the encoding or the destination.
  r.Flush();
  w->second(r, t.number);
  // Words such as \fonttbl or \red leave the state unchanged and need no new run.
  if (r.State() == before) return;
  // The text written so far belongs to the old state.
  NotepadCharState now = r.State();
  // Example: for ab\b c, the old state is put back while CloseRun records ab as a plain run, then
  // bold is restored for c.
  r.State() = before;
  r.CloseRun();
  r.State() = now;
}

// \' writes its byte, or nothing if no hex digit followed. An escaped line break starts a
// paragraph, \- writes nothing and \_ writes a hyphen. Any other symbol, such as \\, \{ or \},
// writes its own byte.
void HandleSymbol(Reader& r, const Token& t) {
  switch (t.byte) {
    case '\'':
      if (t.number != kNoNumber) r.WriteByte(uint8_t(t.number));
      return;
    case 10:
    case 13: r.WriteByte(0x0A); return;
    case '*': r.ignorableNext = true; return;
    case '-': return;
    case '_': r.WriteByte('-'); return;
    default: r.WriteByte(t.byte); return;
  }
}

// The document must open with `{\rtf1`.
bool ReadHeader(Reader& r) {
  if (NextToken(r).kind != TokenKind::kOpen) return false;
  Token t = NextToken(r);
  // \rtf with no number or with another number is rejected.
  return t.kind == TokenKind::kWord && t.word == "rtf" && t.number == 1;
}

// After the document's group: a further `}` would pop the last state; anything else is not
// the document's.
void ReadTail(Reader& r) {
  // Text and words after the group are read and dropped; what was read stands unless a `}`
  // appears.
  for (Token t = NextToken(r); t.kind != TokenKind::kEnd; t = NextToken(r))
    if (t.kind == TokenKind::kClose) {
      r.failed = true;
      return;
    }
}

// Reads tokens until the document's group closes or the input ends.
void ReadBody(Reader& r) {
  // Stops at the end of the input, or as soon as a handler or a brace sets failed.
  for (Token t = NextToken(r); t.kind != TokenKind::kEnd && !r.failed; t = NextToken(r)) {
    if (t.kind == TokenKind::kOpen) {
      r.Flush();
      r.groups.push_back(r.Top());
      continue;
    }
    if (t.kind == TokenKind::kClose) {
      if (r.groups.size() <= 1) {
        r.failed = true;
        return;
      }
      // The run closes while the group is still on the stack, so it keeps that group's state and
      // link before the pop restores the parent's.
      r.CloseRun();
      r.groups.pop_back();
      if (r.groups.size() == 1) {  // the document's own group closed
        ReadTail(r);
        return;
      }
      continue;
    }
    // Inside a skipped group only braces count, which keeps the nesting right so the skip ends
    // with its group.
    if (r.Top().skipped) continue;
    if (t.kind == TokenKind::kWord) DispatchWord(r, t);
    else if (t.kind == TokenKind::kSymbol) HandleSymbol(r, t);
    else r.WriteByte(t.byte);
  }
  // If the input ends before the document's closing brace, the text read so far is still kept.
  if (!r.failed) r.CloseRun();
}

}  // namespace

// Pushes an outer entry, in which only the header is read, then one for the document's group,
// which ReadBody pops at its closing brace. A null pointer reads as empty input and gives
// kRtfNotRtfErr.
OSErr ReadRtfIntoText(const uint8_t* bytes, size_t length, NotepadRtf* out) {
  *out = NotepadRtf{};
  Reader r;
  r.bytes = bytes;
  r.length = bytes ? length : 0;
  r.out = out;
  r.groups.push_back(Group{});
  if (!ReadHeader(r)) return kRtfNotRtfErr;
  r.groups.push_back(Group{});  // the document's group
  ReadBody(r);
  if (r.failed) {
    *out = NotepadRtf{};
    return paramErr;
  }
  return noErr;
}

// The first table entry with this index decides. Its name is used when installed accepts it; a
// null installed skips that check. Otherwise the name comes from the entry's family. An index
// missing from the table gets the default name.
std::string NotepadFontName(const NotepadRtf& rtf, int16_t index, bool (*installed)(const std::string& name)) {
  for (const NotepadFont& f : rtf.fonts) {
    if (f.index != index) continue;
    if (!f.name.empty() && installed && installed(f.name)) return f.name;
    switch (f.family) {
      case kRtfFamilyRoman: return "Times-Roman";
      case kRtfFamilyModern: return "Courier";
      case kRtfFamilySwiss: return "Helvetica";
      default: return "LucidaGrande";
    }
  }
  return "LucidaGrande";
}

namespace {

void AppendEscaped(std::string* rtf, const std::u16string& text) {
  char buffer[16];
  for (char16_t unit : text) {
    unsigned char b = 0;
    if (unit == u'\n') {
      *rtf += "\\par ";
    } else if (unit == u'\\' || unit == u'{' || unit == u'}') {
      *rtf += '\\';
      *rtf += char(unit);
    } else if (unit >= 0x20 && unit < 0x7F) {
      *rtf += char(unit);
    } else if (unit >= 0xA0 && UnicodeToWindows1252(unit, &b)) {
      // Written as two hex digits, which the \' branch of NextToken reads back.
      std::snprintf(buffer, sizeof buffer, "\\'%02x", b);
      *rtf += buffer;
    } else {
      std::snprintf(buffer, sizeof buffer, "\\u%d?", int(int16_t(unit)));
      *rtf += buffer;
    }
  }
}

// Each table is written only when it is not empty. Font names are decoded as Windows-1252 and
// escaped; a family above 3 is written as fnil.
void AppendTables(std::string* rtf, const NotepadRtf& doc) {
  static const char* const kFamilies[] = {"fnil", "fmodern", "froman", "fswiss"};
  char buffer[64];
  if (!doc.fonts.empty()) {
    *rtf += "{\\fonttbl";
    for (const NotepadFont& f : doc.fonts) {
      // Example: font 2 of family 3 named Foo is written as {\f2\fswiss Foo;}.
      std::snprintf(buffer, sizeof buffer, "{\\f%d\\%s ", f.index, kFamilies[f.family <= 3 ? f.family : 0]);
      *rtf += buffer;
      std::u16string name;
      for (unsigned char c : f.name) AppendUTF16(&name, Windows1252ToUnicode(c));
      AppendEscaped(rtf, name);
      *rtf += ";}";
    }
    *rtf += "}";
  }
  if (!doc.colours.empty()) {
    *rtf += "{\\colortbl";
    for (const NotepadColour& c : doc.colours) {
      // Each entry ends with the semicolon that the reader's WriteByte takes as the end of a
      // colour.
      std::snprintf(buffer, sizeof buffer, "\\red%d\\green%d\\blue%d;", c.red, c.green, c.blue);
      *rtf += buffer;
    }
    *rtf += "}";
  }
}

// Starts with \plain and then writes every field, so each run's group does not depend on the run
// before it.
void AppendState(std::string* rtf, const NotepadCharState& s) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "\\plain\\uc1\\f%d\\fs%d\\cf%d", s.font, s.size, s.colour);
  *rtf += buffer;
  if (s.style & kNotepadBold) *rtf += "\\b";
  if (s.style & kNotepadItalic) *rtf += "\\i";
  if (s.style & kNotepadUnderline) *rtf += "\\ul";
  if (s.strike) *rtf += "\\strike";
  if (s.script == 1) *rtf += "\\super";
  if (s.script == 2) *rtf += "\\sub";
  *rtf += ' ';
}

}  // namespace

// Runs are taken in vector order. A run that starts before the previous run's end, or at or past
// the text's end, is skipped. Text between runs is written with no group of its own, and a run
// reaching past the text is cut to fit. A linked run is wrapped in a HYPERLINK field.
std::string WriteNotepadRtf(const NotepadRtf& doc) {
  // Because \mac never appears, the reader decodes \' bytes as Windows-1252.
  std::string rtf = "{\\rtf1\\ansi\\ansicpg1252\\uc1 ";
  AppendTables(&rtf, doc);
  uint32_t at = 0;
  const uint32_t size = uint32_t(doc.text.size());
  for (const NotepadRun& run : doc.runs) {
    if (run.start < at || run.start >= size) continue;
    if (run.start > at) AppendEscaped(&rtf, doc.text.substr(at, run.start - at));
    // Example: a run at 8 with length 10 in a 12-unit text writes 4 units.
    uint32_t length = std::min(run.length, size - run.start);
    if (!run.link.empty()) {
      rtf += "{\\field{\\*\\fldinst{HYPERLINK \"";
      AppendEscaped(&rtf, run.link);
      rtf += "\"}}{\\fldrslt ";
    }
    rtf += '{';
    AppendState(&rtf, run.state);
    AppendEscaped(&rtf, doc.text.substr(run.start, length));
    rtf += '}';
    if (!run.link.empty()) rtf += "}}";
    at = run.start + length;
  }
  // Text after the last run is written without a group.
  if (at < size) AppendEscaped(&rtf, doc.text.substr(at));
  rtf += "}";
  return rtf;
}
