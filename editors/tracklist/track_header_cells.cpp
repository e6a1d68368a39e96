/*
 * Turns the current track's fields into the Pascal strings shown in its row of the track window,
 * then draws that row, its name cell and the header above the rows into the window's port. Each
 * getter fills a Str255 from gCurrentTrack, DrawColumnCell picks the getter for columns 1..7, and
 * DrawCellText cuts the text to the cell's width with an ellipsis. Each cell sets the clip to its
 * own rectangle before drawing, so the clip is left at the last cell drawn. gCurrentTrack must be
 * set before any row function runs; the face and colours changed for the name cell are put back
 * afterwards.
 */
#include "editors/tracklist/track_header_cells.h"

#include <algorithm>
#include <cstring>

#include "audio/devices/coreaudio_devices.h"
#include "base/pen_numbers.h"
#include "editors/panes/pane_headers.h"
#include "editors/track_window_drawing.h"
#include "editors/tracklist/track_list_cells.h"
#include "editors/tracklist/track_menus.h"
#include "editors/tracklist/track_overview_geometry.h"
#include "editors/tracklist/track_value_cells.h"
#include "platform/memory/byte_order.h"
#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text.h"
#include "platform/resources/resource_manager.h"
#include "platform/text/pascal_strings.h"
#include "plugins/devices/plugin_devices.h"
#include "sequencer/midi/coremidi_driver.h"
#include "sequencer/midi/midi_port_build.h"
#include "sequencer/transport/song_modes.h"
#include "sequencer/midi/assignment_sends.h"
#include "sequencer/midi/assignment_table.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_selection.h"
#include "song/model/track_settings.h"
#include "song/model/utility_track_access.h"
#include "toolkit/drawing/color_helpers.h"
#include "toolkit/drawing/text_drawing.h"
#include "toolkit/drawing/track_text.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/window_appearance.h"

namespace {

// A Pascal string with length byte 2: the "--" shown for empty values.
constexpr unsigned char kEmptyText[] = "\002--";
// Column 1 shows a patch list's short name when its name leaves less than kNameSpare pixels of
// a cell wider than kShortNameCellWidth.
constexpr int16_t kNameSpare = 5;
constexpr int16_t kShortNameCellWidth = 38;
constexpr unsigned char kSeparatorText[] = "\003 - ";
constexpr int16_t kGeneralTexts = 129;
constexpr int16_t kOwnChannelText = 43;
// The list 129 item shown as the destination of a track with no endpoint and a port value of 0.
constexpr int16_t kAllInputsText = 104;
constexpr int16_t kFirstModeText = 2;  // 'STR#' 166 items 2..4: the three channel modes
constexpr uint8_t kNoDevice = 11;
// The bit of the track's output-flags byte that makes the name bold italic.
constexpr uint8_t kBoldItalicBit = 0x01;
constexpr int16_t kTextInset = 2;
// Column 6 keeps 6 pixels spare when its text is cut; the other cells keep 4.
constexpr int16_t kChannelTextRoom = 6;
constexpr int16_t kNumberCellRight = 17;
// Headings sit on a baseline 3 pixels above the first row, at y 28.
constexpr int16_t kHeadingBaselineUp = 3;
constexpr int16_t kSongFieldTop = 3;
constexpr int16_t kSongFieldBottom = 18;
constexpr int32_t kSongNameMost = 31;
constexpr int16_t kFirstSwitchHeading = 12;
constexpr RGBColor kDisabledGrey{0x8000, 0x8000, 0x8000};

struct SwitchCell {
  TrackListElement element;
  TrackSwitch which;
  char letter;
};
// The record, mute and solo order matches heading items 12..14, which DrawTrackListHeader indexes
// by position.
constexpr SwitchCell kSwitches[] = {
    {kElementRecordCell, kSwitchRecord, 'R'}, {kElementMuteCell, kSwitchMute, 'M'}, {kElementSoloCell, kSwitchSolo, 'S'}};

// Appends more to text and cuts whatever would pass 255 bytes.
void Append(Str255 text, ConstStr255Param more) {
  int32_t n = std::min<int32_t>(more[0], 255 - text[0]);
  std::memcpy(text + text[0] + 1, more + 1, size_t(n));
  text[0] = uint8_t(text[0] + n);
}

void CopyText(Str255 to, ConstStr255Param from) { std::memcpy(to, from, size_t(from[0]) + 1); }

void NumberText(int32_t n, Str255 text) { NumToString(n, text); }

// The audio device half of the channel cell; false when the track shows none.
bool GetDeviceChannelText(Str255 text) {
  // Returns false only when DoesSongAllowStepInput is false. Otherwise it returns true even when
  // the text stays empty: no own channel, a device other than kNoDevice, and no input channels.
  text[0] = 0;
  if (!DoesSongAllowStepInput()) return false;
  const uint8_t device = gCurrentTrack[kTrackDeviceChannel1];
  // A track set to no device keeps its own-channel flag: it still shows that it has none.
  if (device == kNoDevice) {
    CopyText(text, kEmptyText);
  } else if (TrackHasOwnChannel()) {
    Str255 mode;
    GetIndString(text, kGeneralTexts, kOwnChannelText);
    GetIndString(mode, kChannelModeTexts, int16_t(kFirstModeText + GetTrackChannelMode()));
    Append(text, mode);
  } else if (CountInputChannels() > 0) {
    // The pair index times 2 is the pair's first channel; pair 1 covers channels 2 and 3.
    GetInputPairName(2 * gCurrentTrack[kTrackDeviceChannel2], GetTrackChannelMode(), text);
  }
  return true;
}

// The destination half: the endpoint's name, the stored one in brackets when it is gone.
void GetDestinationText(Str255 text) {
  const uint32_t id = ReadU32BE(gCurrentTrack + kTrackEndpointId);
  text[0] = 0;
  if (id != 0) {
    // An empty name from the lookup means no endpoint has that ID any more, so the stored name is
    // shown in brackets.
    GetEndpointNameByUniqueID(id, text, 256);
    if (text[0] == 0) {
      const uint8_t* stored = gCurrentTrack + kTrackEndpointName;
      text[0] = uint8_t(std::min<int32_t>(stored[0], kTrackEndpointNameSize - 1));
      std::memcpy(text + 1, stored + 1, text[0]);
      BracketName(text, 256);
    }
    return;
  }
  // Without an endpoint, a port value of 0 shows list 129 item 104 and any other value shows "--".
  if (ReadU16BE(gCurrentTrack + kTrackPortValue) == 0) GetIndString(text, kGeneralTexts, kAllInputsText);
  else CopyText(text, kEmptyText);
}

void DrawCellText(const Rect& cell, int16_t baseline, ConstStr255Param text, int16_t room = 4) {
  // Nothing is drawn when the cell is no wider than room or the text is empty. Otherwise the text
  // is cut to width - room and drawn 2 pixels in from the left, so a 40-pixel cell gets at most 36
  // pixels of text.
  if (cell.right - cell.left <= room || text[0] == 0) return;
  Str255 shown;
  TruncatePStringToWidth(text, shown, int16_t(cell.right - cell.left - room), kTruncateWithEllipsis);
  ClipRect(&cell);
  MoveTo(int16_t(cell.left + kTextInset), baseline);
  DrawPString(shown);
}

// The fore colour of the list's text: colour-table entry 40, black without one.
void SetListTextColour() {
  ForeColor(blackColor);
  SetForeColorIndex(kTrackListTextColour);
}

void DrawColumnCell(int32_t n, const Rect& cell, int16_t baseline) {
  Str255 text{};
  switch (n) {
    case 1: GetTrackPatchCellText(text, int16_t(cell.right - cell.left)); break;
    case 2: GetTrackProgramCellText(text); break;
    case 3: case 4: case 5: GetTrackValueCellText(n, text); break;
    // Column 6 draws here with the wider room and returns, skipping the common draw below.
    case 6: GetTrackChannelCellText(text); return DrawCellText(cell, baseline, text, kChannelTextRoom);
    case 7: GetChainNamesText(GetCurrentDevicePluginChain(1, nullptr), int16_t(cell.right - cell.left), text); break;
    default: return;
  }
  DrawCellText(cell, baseline, text);
}

void DrawSwitchCells(int16_t top, int16_t bottom, const TrackListColumns& columns, int16_t windowRight) {
  for (const SwitchCell& s : kSwitches) {
    Rect box = GetTrackListCellRect(s.element, columns, top, bottom, windowRight);
    // The switch box is inset one pixel at the top, bottom and right, but not at the left.
    box = Rect{int16_t(box.top + 1), box.left, int16_t(box.bottom - 1), int16_t(box.right - 1)};
    ClipRect(&box);
    DrawSwitchBox(box, s.letter, IsTrackSwitchOn(gCurrentTrack, s.which));
  }
}

void DrawLengthAndMargin(int16_t top, int16_t bottom, int16_t baseline) {
  Rect margin = GetTrackMarginCellRect(top, bottom);
  ClipRect(&margin);
  DrawLoopSwitchMark(margin, gCurrentTrack);
  Rect button = GetTrackButtonCellRect(top, bottom);
  ClipRect(&button);
  MoveTo(int16_t(button.left + kTextInset), baseline);
  DrawTrackLengthNumber();
}

}  // namespace

void GetTrackPatchText(const uint8_t* track, Str255 text, int16_t width) {
  text[0] = 0;
  const int32_t entry = FindTrackInstrumentAssignment(track);
  if (entry >= 0) GetAssignmentName(entry, text);
  // A named assignment ends here; only a track without one falls back to the program number.
  if (text[0]) {
    // A cell too narrow for the whole name shows the list's short name (its bank label).
    Str255 label;
    GetAssignmentBankLabel(entry, label);
    // Example: in a 60-pixel cell, a 58-pixel name needs 58 + 5 = 63 > 60, so the label replaces
    // it. A width of 38 or less, or an empty label, always keeps the full name.
    if (width > kShortNameCellWidth && label[0] && StringWidth(text) + kNameSpare > width) CopyText(text, label);
    return;
  }
  const int16_t program = ReadI16BE(track + kTrackLastProgram);
  if (program < 0) CopyText(text, kEmptyText);
  else NumberText(program, text);
}

void GetTrackPatchCellText(Str255 text, int16_t width) { GetTrackPatchText(gCurrentTrack, text, width); }

void GetTrackProgramCellText(Str255 text) {
  // The byte is read as signed before ToDisplayProgramNumber converts it; a negative result leaves
  // the cell empty.
  const int32_t shown = ToDisplayProgramNumber(int8_t(gCurrentTrack[kTrackSigned106]));
  text[0] = 0;
  if (shown >= 0) NumberText(shown, text);
}

void GetTrackValueCellText(int32_t n, Str255 text) {
  // Any n other than 3 or 4 reads +110.
  const int32_t offset = n == 3 ? kTrackHeader104 : n == 4 ? kTrackHeader108 : kTrackHeader110;
  const int16_t value = ReadI16BE(gCurrentTrack + offset);
  if (value == 0) CopyText(text, kEmptyText);
  else NumberText(value, text);
}

void GetTrackChannelCellText(Str255 text) {
  Str255 destination;
  GetDestinationText(destination);
  // When the song hides channels or the device half is empty, the cell shows the destination
  // alone; otherwise it shows the device half, " - ", then the destination.
  if (!GetDeviceChannelText(text) || text[0] == 0) return CopyText(text, destination);
  Append(text, kSeparatorText);
  Append(text, destination);
}

int16_t GetTrackNameFace() {
  // The bold-italic bit wins over both the silent flag and the alternate region list.
  if (gCurrentTrack[kTrackOutputFlags] & kBoldItalicBit) return bold | italic;
  if ((gCurrentTrack[kTrackFlags] & kTrackFlagSilent) || IsAlternateRegionListActive()) return italic;
  return normal;
}

void DrawTrackNameCell(const Rect& cell, bool erase) {
  // The name's rectangle reaches one pixel past the cell's right edge.
  Rect r{cell.top, cell.left, cell.bottom, int16_t(cell.right + 1)};
  const int16_t face = GetTrackNameFace();
  const bool disabled = (gCurrentTrack[kTrackFlags] & kTrackFlagSilent) != 0;
  if (face != normal) TextFace(face);
  if (disabled) SetForeRGBIfColor(&kDisabledGrey);
  ClipRect(&r);
  if (erase) EraseRect(&r);
  Str255 name;
  GetTrackNameText(gCurrentTrack, name);
  // Classic text draws from the top plus the font's ascent. Theme text draws into a one-line
  // rectangle of the default line height and skips an empty name.
  if (gDrawPrefs & kDrawPrefsClassicText) {
    FontInfo info;
    GetFontInfo(&info);
    MoveTo(r.left, int16_t(r.top + info.ascent));
    DrawPString(name);
  } else if (name[0]) {
    Rect line{r.top, r.left, int16_t(r.top + GetDefaultFontLineHeight()), r.right};
    DrawThemeTextInRect(&line, name, true, 0, kProgramThemeFont, kThemeStateActive);
  }
  // The fore colour goes back to the list's text entry, not to the colour that was set before the
  // grey.
  if (disabled) SetForeColorIndex(kTrackListTextColour);
  if (face != normal) TextFace(normal);
}

void DrawTrackNameCellSelected(const Rect& cell) {
  RGBColor fore, back;
  GetForeColor(&fore);
  GetBackColor(&back);
  SetListTextColour();
  // Selection colours are used only while the track window exists and the track is selected.
  // Otherwise the list background is set and the cell is not erased, so srcOr draws over what is
  // already there.
  const bool shown = GetAppWindowRef(GetWindowForKind(kTrackWindowKind)) != nullptr;
  TextMode(srcOr);
  if (shown && IsCurrentTrackSelected()) {
    SetHiliteColors();
    DrawTrackNameCell(cell, true);
  } else {
    SetPanelBackColor(kTrackListBackColour);
    DrawTrackNameCell(cell, false);
  }
  RGBForeColor(&fore);
  RGBBackColor(&back);
}

void DrawTrackRowCells(const TrackListColumns& columns, int16_t top, int16_t bottom, int16_t baseline,
                       int16_t windowRight) {
  SetListTextColour();
  Rect number{top, 0, bottom, kNumberCellRight};
  ClipRect(&number);
  MoveTo(kTextInset, baseline);
  DrawNumber(gCurrentTrack[kTrackNumber] + 1);  // counted from 1
  DrawSwitchCells(top, bottom, columns, windowRight);
  DrawLengthAndMargin(top, bottom, baseline);
  // The loop runs once per element from kElementColumn1 to kElementColumn7; DrawColumnCell draws
  // only for n from 1 to 7.
  for (int32_t n = 1; n <= kElementColumn7 - kElementColumn1 + 1; ++n)
    DrawColumnCell(n, GetTrackColumnRect(columns, n, top, bottom, windowRight), baseline);
  DrawTrackNameCellSelected(GetTrackNameCellRect(columns, top, bottom, windowRight));
  SetListTextColour();
}

namespace {

void DrawHeading(int16_t item, int16_t left, int16_t right, int16_t baseline) {
  Str255 text;
  GetIndString(text, kTrackListHeadingTexts, item);
  // The heading cell runs from 12 pixels above the baseline to 3 below it, with 2 pixels spare for
  // cutting the text.
  DrawCellText(Rect{int16_t(baseline - 12), left, int16_t(baseline + 3), right}, baseline, text, 2);
}

void DrawSongField(const TrackListColumns& columns) {
  Rect field = GetTrackListSongFieldRect(columns);
  // Only the field's horizontal extent comes from the columns; its top and bottom are fixed at 3
  // and 18.
  field.top = kSongFieldTop;
  field.bottom = kSongFieldBottom;
  ClipRect(&field);
  FrameRect(&field);
  Str255 name{};
  if (gCurrentSong) {
    // Without a current song, the field is framed but left empty.
    name[0] = uint8_t(std::min<int32_t>(gCurrentSong[kSongName], kSongNameMost));
    std::memcpy(name + 1, gCurrentSong + kSongName + 1, name[0]);
  }
  // The name is drawn 2 pixels inside the frame, on a baseline 4 pixels above its bottom, at y 14.
  DrawCellText(Rect{field.top, int16_t(field.left + 2), field.bottom, int16_t(field.right - 2)},
               int16_t(field.bottom - 4), name);
}

}  // namespace

void DrawTrackListHeader(const TrackListColumns& columns, int16_t windowRight, int16_t bottom) {
  SetListTextColour();
  DrawSongField(columns);
  Rect box = kColumnBoxRect;
  box.bottom = int16_t(box.bottom - 1);
  ClipRect(&box);
  FrameRect(&box);
  const int16_t baseline = int16_t(kTrackListTop - kHeadingBaselineUp);
  for (int16_t i = 0; i < 3; ++i) {
    // The rectangle is asked for with rows 0..1 only to get its left and right edges.
    Rect s = GetTrackListCellRect(kSwitches[i].element, columns, 0, 1, windowRight);
    DrawHeading(int16_t(kFirstSwitchHeading + i), s.left, s.right, baseline);
  }
  Rect name = GetTrackNameCellRect(columns, 0, 1, windowRight);
  DrawHeading(1, name.left, name.right, baseline);
  // Column n's heading is item n + 1, starting from column 1; columns of zero width get no
  // heading.
  for (int32_t n = 1; n < kTrackListColumns; ++n) {
    Rect c = GetTrackColumnRect(columns, n, 0, 1, windowRight);
    if (c.right > c.left) DrawHeading(int16_t(n + 1), c.left, c.right, baseline);
  }
  Rect all{0, 0, bottom, windowRight};
  ClipRect(&all);
  // The lines stop at the overview, whose strips scroll under them.
  const int16_t overview = GetOverviewFrame().originX;
  // A separator runs one pixel inside the right edge of every column except the last, from just
  // under the song field down to bottom. It is skipped for columns of no width, for lines past the
  // window's right edge, and for lines at or after a positive overview origin.
  for (int32_t n = 0; n < kTrackListColumns - 1; ++n) {
    const int16_t x = int16_t(columns.right[n] - 1);
    if (GetTrackListColumnWidth(columns, n) <= 0 || x >= windowRight || (overview > 0 && x >= overview)) continue;
    MoveTo(x, kSongFieldBottom + 1);
    LineTo(x, bottom);
  }
}
