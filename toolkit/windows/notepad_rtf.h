// The notepad's RTF: the program's own reader of the RTF a song document carries as its
// notepad text (text, fonts, sizes, colours, styles, links), and the writer of the RTF that
// an edited notepad is saved as.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/memory/mac_types.h"

// One character state of the reader: `{` pushes a copy, `}` pops it.
struct NotepadCharState {
  int16_t font = 0;       // index into the font table
  int16_t skipCount = 1;  // fallback characters skipped after \u (uc)
  int16_t size = 24;      // half points
  int16_t colour = 0;     // index into the colour table (0: the default colour)
  uint8_t style = 0;      // bit 0 bold, bit 1 italic, bit 2 underline
  uint8_t strike = 0;
  uint8_t script = 0;  // 0 normal, 1 superscript, 2 subscript
  bool operator==(const NotepadCharState&) const = default;
};

constexpr uint8_t kNotepadBold = 0x01, kNotepadItalic = 0x02, kNotepadUnderline = 0x04;

// A stretch of the text and the state it was written with; link is the target of the field
// whose result it is ("" for none).
struct NotepadRun {
  uint32_t start = 0;
  uint32_t length = 0;
  NotepadCharState state;
  std::u16string link;
};

// The font table's families (fmodern, froman, fswiss; 0 for none).
enum : uint8_t { kRtfFamilyNone = 0, kRtfFamilyModern = 1, kRtfFamilyRoman = 2, kRtfFamilySwiss = 3 };

struct NotepadFont {
  int16_t index = 0;
  std::string name;  // as the document spells it (its encoding's bytes)
  uint8_t family = kRtfFamilyNone;
};

struct NotepadColour {
  uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const NotepadColour&) const = default;
};

struct NotepadRtf {
  std::u16string text;  // UTF-16 units; paragraphs end with a line feed
  std::vector<NotepadRun> runs;
  std::vector<NotepadFont> fonts;
  std::vector<NotepadColour> colours;  // in the order of the colour table
};

// Not RTF: the bytes do not begin with `{\rtf1`; nothing was read.
constexpr OSErr kRtfNotRtfErr = -1;

// Reads the RTF bytes into out (replacing what it held). noErr; kRtfNotRtfErr; paramErr for a
// malformed document (a required number missing after red, green, blue, uc or u, or a `}`
// that would pop the last character state): out is then left empty.
OSErr ReadRtfIntoText(const uint8_t* bytes, size_t length, NotepadRtf* out);

// The font name a run is drawn with: the table's name for the index when a font of that name
// is installed, else its family's ("Times-Roman", "Courier", "Helvetica", otherwise
// "LucidaGrande"). installed answers whether a font of a name can be used.
std::string NotepadFontName(const NotepadRtf& rtf, int16_t index, bool (*installed)(const std::string& name));

// The notepad as RTF that ReadRtfIntoText reads back to the same text, runs, fonts, colours
// and links: Windows Latin 1 with escapes for backslashes and braces, \par for line feeds,
// \u for what Latin 1 cannot hold; each run a group that sets its whole state.
std::string WriteNotepadRtf(const NotepadRtf& doc);
