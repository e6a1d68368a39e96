/*
 * Draws the tool bar's value fields: the four state icons from the grid flag word, the program and
 * patch texts, the instrument's volume and pan, and, in the note, drum and audio views, the
 * note-value name, ticks, length, velocity and grid value. DrawToolbarFields is the entry point.
 * It sets black on white and then calls the helpers in a fixed order, each reading the current
 * song, track and instrument table directly. Numbers are right-aligned by erasing their rect and
 * placing the text against its right edge. The audio engine's status word is drawn separately, as
 * warning lines to the right of the tool bar.
 */
#include "editors/toolbar/toolbar_fields.h"

#include <algorithm>
#include <cstring>

#include "audio/engine/engine_status.h"
#include "editors/note_entry/grid_snapping.h"
#include "editors/note_entry/note_pencil.h"
#include "editors/note_entry/note_values.h"
#include "editors/panes/grid_lines.h"
#include "editors/panes/pane_colours.h"
#include "editors/rulers/bar_ruler.h"
#include "editors/toolbar/toolbar_layout.h"
#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text.h"
#include "base/position_formats.h"
#include "sequencer/midi/assignment_sends.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/drawing/text_drawing.h"
#include "toolkit/windows/track_view_modes.h"
#include "toolkit/windows/editor_panes.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_settings.h"

namespace {

// The state icons stand for bits 8 to 11 of the grid flag word; bit b shows kStateGlyphs[b - 8],
// so bit 9 shows '.'.
constexpr int32_t kFirstStateBit = 8;
constexpr int32_t kStateBitCount = 4;
constexpr char kStateGlyphs[kStateBitCount] = {'3', '.', '5', '7'};
// Baselines, below y0, of the three rows used by the field texts and the instrument's numbers.
constexpr int16_t kNumbersRowY[3] = {10, 23, 36};
constexpr int16_t kStatusTopOffset = 10;
constexpr int16_t kStatusTextColour = 23;
constexpr uint8_t kNoProgram = 0x80;
constexpr int16_t kPatchDigits = 3;
constexpr int16_t kFieldTextWidth = 54;
constexpr int16_t kGridValueLeft = 265;
constexpr int16_t kGridValueRight = 291;

// Pascal strings: the first byte is the length. kStatusTexts is indexed by audio status bit
// number.
const uint8_t kWarningText[] = "\x08Warning:";
const uint8_t* const kStatusTexts[kAudioStatusBits] = {
    reinterpret_cast<const uint8_t*>("\x0b" "8 bit audio"),
    reinterpret_cast<const uint8_t*>("\x16" "Sample rate converting"),
    reinterpret_cast<const uint8_t*>("\x0c" "Track frozen"),
    reinterpret_cast<const uint8_t*>("\x15" "Using sound converter"),
    reinterpret_cast<const uint8_t*>("\x1d" "Feedback protection activated"),
};


// Erases and frames the cell. When the bit is set, the cell is filled and srcBic draws the glyph
// white on black; otherwise srcOr draws it black. The text mode is set back to srcOr so later text
// draws normally.
void DrawStateIcon(int32_t bit, bool set) {
  Rect cell = GetStateIconRect(bit);
  EraseRect(&cell);
  FrameRect(&cell);
  if (set) PaintRect(&cell);
  TextMode(set ? srcBic : srcOr);
  MoveTo(int16_t(cell.left + 3), int16_t(cell.bottom - 2));
  DrawChar(kStateGlyphs[bit - kFirstStateBit]);
  TextMode(srcOr);
}

// The erased and clipped area runs from clipLeft to left + width, and from 10 above the baseline
// to 3 below it, so a long string is cut off at the field's edge. The clip goes back to the port
// bounds afterwards.
void DrawFieldText(ConstStr255Param text, int16_t clipLeft, int16_t left, int16_t baseline, int16_t width) {
  Rect field{int16_t(baseline - 10), clipLeft, int16_t(baseline + 3), int16_t(left + width)};
  EraseRect(&field);
  ClipRect(&field);
  MoveTo(left, baseline);
  DrawString(text);
  ClipToPortBounds();
}

void DrawInstrumentNumbers() {
  uint8_t* record = GetFieldInstrumentRecord();
  // Nothing is drawn unless the track has an in-range instrument and its plays-instrument flag is
  // set.
  if (!record || !TrackPlaysInstrument()) return;
  Point o = GetToolbarOrigin();
  int16_t left = int16_t(o.h + kInstrumentNumbersLeft);
  Rect volume{int16_t(o.v + kNumbersRowY[0] + 2), left, int16_t(o.v + kNumbersRowY[1] + 3), int16_t(left + 24)};
  Rect pan{int16_t(o.v + kNumbersRowY[1] + 3), left, int16_t(o.v + kNumbersRowY[2] + 3), int16_t(left + 24)};
  // Volume is stored as a big-endian 16-bit value and pan as one byte. Both are drawn in
  // 24-pixel-wide rects.
  DrawNumberRightInRect(ReadI16BE(record + kInstVolume), volume);
  DrawNumberRightInRect(record[kInstPan], pan);
}

void DrawFieldNumber(ToolbarField field, int32_t n) {
  Rect r = GetToolbarFieldRect(field);
  // Pulls the right edge in by 2 so the digits keep clear of the field's border.
  r.right = int16_t(r.right - 2);
  DrawNumberRightInRect(n, r);
}

// The note value's choice by name in the note-value field.
void DrawNoteValueName() {
  static const char* const kShortNames[] = {"1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64"};
  Rect r = GetToolbarFieldRect(kNoteValuePopUpField);
  EraseRect(&r);
  FrameRect(&r);
  Str255 text;
  // Any index above 6 shows "1/64". The Pascal string is built from a length byte followed by the
  // copied characters.
  const char* name = kShortNames[std::min<int32_t>(gNoteValueState.noteIndex, 6)];
  text[0] = uint8_t(std::strlen(name));
  std::memcpy(text + 1, name, text[0]);
  MoveTo(int16_t(r.left + 2), int16_t(r.bottom - 4));
  DrawString(text);
}

// The channel, swing and instrument numbers and, in the note, drum and audio views, the note
// value in ticks, the note length percentage, the velocity and the grid value.
void DrawValueFields() {
  // The channel is shown counting from one. A swing of 0 is shown as 50.
  DrawFieldNumber(kChannelField, GetTrackChannel() + 1);
  DrawFieldNumber(kSwingField, GetSwingPercent() ? GetSwingPercent() : 50);
  int32_t instrument = gCurrentTrack ? GetTrackInstrument(gCurrentTrack, 0) : -1;
  // The instrument number is shown counting from one, and only when it is in range; otherwise the
  // field is left as it was.
  if (instrument >= 0 && instrument < gInstrumentCount) DrawFieldNumber(kInstrumentField, instrument + 1);
  if (!IsNoteDrumOrAudioView(gCurrentViewMode)) return;
  DrawNoteValueName();
  DrawFieldNumber(kNoteTicksField, GetNoteValue());
  DrawFieldNumber(kLengthPercentField, gNoteLengthPercent);
  DrawFieldNumber(kVelocityField, gNoteEntryVelocity);
  Point o = GetToolbarOrigin();
  // The grid value sits in the second row, from x0 + 265 to x0 + 291.
  Rect grid{int16_t(o.v + kToolbarRowHeight), int16_t(o.h + kGridValueLeft), int16_t(o.v + 2 * kToolbarRowHeight),
            int16_t(o.h + kGridValueRight)};
  DrawNumberRightInRect(GetSnapGrid(), grid);
}

}  // namespace

void DrawPaddedNumber(int32_t n, int16_t width) {
  Str255 text;
  // Draws n zero-padded to width digits, using the string that FormatNumberZeroPadded returns.
  DrawString(FormatNumberZeroPadded(text, n, width));
}

void DrawNumberRightInRect(int32_t n, const Rect& rect) {
  Str255 text;
  // A width of 0 gives no padding.
  FormatNumberZeroPadded(text, n, 0);
  FontInfo info;
  GetFontInfo(&info);
  EraseRect(&rect);
  // The baseline is the rect's bottom less the font's descent, so descenders stay inside the
  // erased rect.
  MoveTo(int16_t(rect.right - StringWidth(text)), int16_t(rect.bottom - info.descent));
  DrawString(text);
}

Rect GetStateIconRect(int32_t bit) {
  Point o = GetToolbarOrigin();
  // Bits outside 8 to 11 clamp to the nearest icon. Icons fill columns of two rows: bit 10 gives k
  // = 2, so left = x0 + kStateIconsLeft + kStateIconColumn and top = y0 + 13, which is row 1.
  int32_t k = std::clamp<int32_t>(bit - kFirstStateBit, 0, kStateBitCount - 1);
  int16_t left = int16_t(o.h + kStateIconsLeft + (k / 2) * kStateIconColumn);
  int16_t top = int16_t(o.v + kToolbarRowHeight * (1 + k % 2));
  return Rect{top, left, int16_t(top + kStateIconSize), int16_t(left + kStateIconSize)};
}

void GetProgramFieldText(Str255 text) {
  text[0] = 0;
  uint8_t* record = GetFieldInstrumentRecord();
  // Empty when there is no instrument or when the program byte is negative as a signed byte.
  if (!record || int8_t(record[kInstProgram]) < 0) return;
  // Counts from one only when the track plays the instrument and the instrument's option is set;
  // program 0 then shows "1".
  bool fromOne = TrackPlaysInstrument() && (record[kInstOptions] & kInstOptionProgramsFromOne);
  FormatNumberZeroPadded(text, int8_t(record[kInstProgram]) + (fromOne ? 1 : 0), 0);
}

void GetPatchFieldText(Str255 text) {
  text[0] = 0;
  // Empty when there is no track or when the track's program has the kNoProgram bit set.
  if (!gCurrentTrack || (gCurrentTrack[kTrackProgram] & kNoProgram)) return;
  if (GetTrackPatchName(gCurrentTrack, gCurrentTrack[kTrackProgram], text)) return;
  // With no patch name found, the program is shown zero-padded to 3 digits, so 5 shows "005".
  FormatNumberZeroPadded(text, gCurrentTrack[kTrackProgram], kPatchDigits);
}

void DrawToolbarFields(bool realTime) {
  (void)realTime;
  // Nothing is drawn without a song.
  if (!gCurrentSong) return;
  PenNormal();
  ForeColor(blackColor);
  BackColor(whiteColor);
  uint32_t word = GetGridFlagWord();
  // Icon b is drawn as set when bit b of the grid flag word is set.
  for (int32_t bit = kFirstStateBit; bit < kFirstStateBit + kStateBitCount; ++bit) DrawStateIcon(bit, word & (1u << bit));
  Point o = GetToolbarOrigin();
  Str255 text;
  GetProgramFieldText(text);
  // The program text goes on the middle row and is erased from kProgramFieldLeft; the patch text
  // goes on the top row.
  DrawFieldText(text, int16_t(o.h + kProgramFieldLeft), int16_t(o.h + kFieldTextLeft), int16_t(o.v + kNumbersRowY[1]), kFieldTextWidth);
  GetPatchFieldText(text);
  DrawFieldText(text, int16_t(o.h + kFieldTextLeft), int16_t(o.h + kFieldTextLeft), int16_t(o.v + kNumbersRowY[0]), kFieldTextWidth);
  DrawInstrumentNumbers();
  DrawValueFields();
}

bool TrackPlaysInstrument() { return gCurrentTrack && (gCurrentTrack[kTrackFlags] & kTrackFlagPlaysInstrument); }

uint8_t* GetFieldInstrumentRecord() {
  if (!gCurrentTrack) return nullptr;
  // Uses the instrument that GetTrackInstrument gives for index 0, and returns null when it is
  // outside the instrument table.
  int32_t index = GetTrackInstrument(gCurrentTrack, 0);
  return index >= 0 && index < gInstrumentCount ? GetInstrumentRecord(index) : nullptr;
}

// Out-of-range bits clamp to the first or last text.
ConstStringPtr GetAudioStatusText(int32_t bit) { return kStatusTexts[std::clamp<int32_t>(bit, 0, kAudioStatusBits - 1)]; }

uint16_t GetShownAudioStatus() {
  // A relaxed atomic load gives a whole word, with no ordering against other data.
  uint16_t word = gAudioStatusWord.load(std::memory_order_relaxed);
  // The engine's frozen bit is replaced by the current track's own state. It is shown only in the
  // note or drum view, and only when the track's output flags have kTrackOutputSecondRegions.
  word = uint16_t(word & ~kAudioStatusTrackFrozen);
  if (IsNoteOrDrumView(gCurrentViewMode) && gCurrentTrack && (gCurrentTrack[kTrackOutputFlags] & kTrackOutputSecondRegions))
    word = uint16_t(word | kAudioStatusTrackFrozen);
  return word;
}

void DrawAudioStatusLines() {
  uint16_t word = GetShownAudioStatus();
  // Nothing is drawn when no status bit is set.
  if (!word) return;
  SetSmallTextFont();
  FontInfo info;
  GetFontInfo(&info);
  int16_t line = int16_t(info.ascent + info.descent);
  // Lines start kStatusLinesGap to the right of the tool bar and 10 below its top. Each later line
  // is one line height (ascent + descent) lower.
  int16_t x = int16_t(gEditorLayout.toolbar.right + kStatusLinesGap);
  int16_t y = int16_t(gEditorLayout.toolbar.top + kStatusTopOffset);
  int32_t shown = 0;
  // At most kMaxStatusLines lines are drawn, taking bits from lowest to highest.
  for (int32_t bit = 0; bit < kAudioStatusBits && shown < kMaxStatusLines; ++bit) {
    if (!(word & (1u << bit))) continue;
    MoveTo(x, y);
    // Only the first line gets the red bold "Warning:" prefix and a space.
    if (shown == 0) {
      ForeColor(redColor);
      TextFace(bold);
      DrawString(kWarningText);
      DrawChar(' ');
      TextFace(normal);
    }
    SetPaneForeColour(kStatusTextColour);
    DrawString(GetAudioStatusText(bit));
    ++shown;
    y = int16_t(y + line);
  }
  // Puts back black and the default font for later drawing.
  ForeColor(blackColor);
  RestoreDefaultTextFont();
}
