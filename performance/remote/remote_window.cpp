/*
 * The remote control window shows the assignment records of the list in gRemoteWindowList as rows
 * of column texts under a strip of buttons and a header of column titles, and turns clicks into
 * edits. A click on the strip opens the list, add-menu or preset pop-ups, or enables or disables
 * the selected rows. A click on a row selects it, moves it when dragged, or opens the chooser of
 * the column under the mouse, which writes into the record. Every edit runs inside
 * WithRemoteListsHeld and is followed by MarkRemoteListChanged. Column and button positions are
 * given for text size 9 and widen with the windows' font size. InstallRemoteWindow registers the
 * click and scroller procedures and the context delete hook.
 */
#include "performance/remote/remote_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/arithmetic.h"
#include "editing/context_delete_hooks.h"
#include "performance/remote/remote_actions.h"
#include "performance/remote/remote_assignments.h"
#include "performance/remote/remote_dialogs.h"
#include "performance/remote/remote_feedback.h"
#include "performance/remote/remote_files.h"
#include "platform/controls/controls.h"
#include "platform/events/classic_events.h"
#include "platform/events/key_codes.h"
#include "platform/memory/byte_order.h"
#include "platform/menus/menus.h"
#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text.h"
#include "platform/quickdraw/theme_text.h"
#include "platform/system/host_time.h"
#include "platform/text/cf_string.h"
#include "platform/text/mac_roman.h"
#include "platform/coremidi/midi_services.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/insert_racks.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/host/plugin_parameters.h"
#include "plugins/library/plugin_table.h"
#include "song/model/song_layout.h"
#include "song/instruments/rack_sharing.h"
#include "platform/resources/resource_manager.h"
#include "sequencer/midi/coremidi_driver.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/model/window_redraw.h"
#include "song_dialogs/input_source_menu.h"
#include "toolkit/dialogs/drawn_popups.h"
#include "toolkit/drawing/color_helpers.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/drawing/offscreen_images.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/drawing/text_drawing.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/window_clicks.h"
#include "toolkit/windows/window_sizing.h"

namespace {

// String list of the action names, one per action at index action + 1; the entry after the last
// action names note-block records.
constexpr int16_t kActionNames = 504;
constexpr int16_t kTexts = 503;
constexpr int16_t kAddMenu = 90;
// The names of an output record's state (1 off, 2 on), and of the track whose volume event 18
// reports (item offset + 1; 16 the master entry).
constexpr int16_t kStateTexts = 167;
constexpr int16_t kVolumeTrackTexts = 221;
// Window texts: a switch output's switch, a track toggle's range.
constexpr int16_t kSwitchText = 35, kToggleText = 36;
// One pop-up item per action 0..kRemoteLastAction; ChooseAction's item k is action k.
constexpr int32_t kActionNameCount = kRemoteLastAction + 1;
// Clicks above kStripBottom hit the buttons; the band down to kHeaderBottom holds the column
// titles and takes no click; rows start at kHeaderBottom.
constexpr int16_t kStripBottom = 20;
constexpr int16_t kHeaderBottom = 36;
constexpr int16_t kRowHeight = 14;
constexpr int16_t kScrollBarSize = 15;
// Column positions at text size 9: trigger, condition, source, channel, (none), action,
// parameter, (none), range, display field, pass-through icon.
constexpr int16_t kColumns[11] = {10, 90, 130, 173, 213, 245, 340, 365, 410, 510, 590};
// Index of the last entry of kColumns; clicks at or right of that column toggle pass-through.
constexpr int16_t kPassColumn = 10;
constexpr int16_t kUnscaledTextSize = 9;
// Rects are top, left, bottom, right; ButtonRect widens only left and right, so the strip's height
// stays the same at any text size.
constexpr int16_t kButtonCount = 5;
// The strip at text size 9: list pop-up, add menu, presets, enable, disable; each of the three
// pop-ups has its label right-aligned before it.
constexpr Rect kButtons[kButtonCount] = {{3, 34, 18, 114}, {3, 146, 18, 196}, {3, 236, 18, 296}, {3, 304, 18, 364}, {3, 370, 18, 430}};
// Index 0 is never read: DrawStrip draws the list's name on the first button.
constexpr int16_t kButtonTexts[kButtonCount] = {0, 4, 5, 6, 7};  // the list's own name for the first
// Labels of the first three buttons only; DrawStrip skips labels for buttons 3 and 4.
constexpr int16_t kPopUpLabels[3] = {37, 38, 39};
constexpr int16_t kLabelGap = 4;
// A row without a display field names it with the instrument window's text for no
// destination; disabled rows are drawn in their own colour.
constexpr int16_t kInstrumentTexts = 138, kNoFieldText = 20;
// A mid grey, set only as the foreground of disabled rows; DrawRow restores the previous colour
// afterwards.
constexpr RGBColor kDisabledRowColour{0x8000, 0x8000, 0x8000};
constexpr int16_t kPassThroughIcon = 4127, kIconSize = 16;

// Codes for HandleRemoteWindowControl; kControlReread only redraws the window.
enum : int32_t { kControlDisable = 0, kControlEnable = 1, kControlPresets = 2, kControlAdd = 3, kControlReread = 4 };

// The output events of add-menu items 9..23, and the menu item that names each event.
constexpr uint8_t kAddEvents[15] = {0, 7, 8, 9, 10, 11, 12, 13, 14, 19, 20, 0, 16, 0, 18};
// Triggers of add-menu items 1..8, which AddFromMenu uses as the new assignment's trigger, indexed
// item - 1.
constexpr uint32_t kAddTriggers[8] = {0x903CFF00, 0x803CFF00, 0xB001FF00, 0xC001FF00,
                                      0xE0FFFF00, 0xD0FFFF00, 0x00000000, 0x60FFFF00};

// The windows' text size widens the columns and the strip: positions are given for size 9.
int16_t Widened(int16_t h) {
  // Positions only grow: at text size 12, column 90 becomes MulDivRound(90, 12, 9) = 120; at size
  // 9 or smaller it stays 90.
  return gDefaultFontSize > kUnscaledTextSize ? int16_t(MulDivRound(h, gDefaultFontSize, kUnscaledTextSize)) : h;
}

// Entries 4 and 7 of kColumns hold no text; they only end the ranges that ClickRow tests.
int16_t Column(int32_t n) { return Widened(kColumns[n]); }

Rect ButtonRect(int32_t b) {
  Rect r = kButtons[b];
  r.left = Widened(r.left);
  r.right = Widened(r.right);
  return r;
}

// Texts longer than 255 bytes are cut to 255, the most a Pascal string can hold.
void ToPString(const std::string& s, Str255 out) {
  out[0] = uint8_t(std::min<size_t>(s.size(), 255));
  std::memcpy(out + 1, s.data(), out[0]);
}

// Octave numbering puts note 60 at "C3" (60 / 12 - 2 = 3) and note 0 at "C-2".
std::string NoteName(int32_t note) {
  static const char* kNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  return std::string(kNames[note % 12]) + std::to_string(note / 12 - 2);
}

// The list index is clamped to 0..2, so the texts used are only 1..3.
std::string ListName(int32_t list) { return ResourceText(kTexts, int16_t(1 + std::clamp(list, 0, 2))); }

// Output records take the add-menu text of the item from 10 on whose event matches theirs, or text
// 29 when none does. Input records take a prefix from the status's high nibble and then the note
// name or number, or the "any" text when data1 has kRemoteAny; an unknown high nibble gives an
// empty text.
std::string TriggerText(const uint8_t* r) {
  if (IsRemoteOutputRecord(r)) {
    uint8_t event = r[kRemoteData1];
    for (int16_t i = 1; i < 15; ++i)
      if (kAddEvents[i] == event) {
        Str255 s;
        GetMenuItemText(GetMenu(kAddMenu), MenuItemIndex(9 + i), s);
        return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
      }
    return ResourceText(kTexts, 29);
  }
  uint8_t status = r[kRemoteStatus];
  std::string any = ResourceText(kTexts, 16);
  std::string d1 = (r[kRemoteData1] & kRemoteAny) ? any : "";
  switch (status & 0xF0) {
    case 0x90: return ResourceText(kTexts, 22) + (d1.empty() ? NoteName(r[kRemoteData1]) : d1);
    case 0x80: return ResourceText(kTexts, 23) + (d1.empty() ? NoteName(r[kRemoteData1]) : d1);
    case 0xB0: return ResourceText(kTexts, 24) + (d1.empty() ? std::to_string(r[kRemoteData1]) : d1);
    case 0xC0: return ResourceText(kTexts, 25) + (d1.empty() ? std::to_string(r[kRemoteData1]) : d1);
    case 0xE0: return ResourceText(kTexts, 26);
    case 0xD0: return ResourceText(kTexts, 27);
    case 0x60: return ResourceText(kTexts, 28);
    default: return "";
  }
}

// Bit 0 gives the shift text and bits 1..7 give their numbers, joined by commas, then the page.
// Example: condition 0x0B with page 2 gives the shift text, ",1,3", then ",", the page text and
// "2". Output records of event 14 without a page show their switch instead: the low nibble of
// kRemoteOutLines plus one.
std::string ConditionText(const uint8_t* r) {
  std::string s = (r[kRemoteCondition] & 1) ? ResourceText(kTexts, 20) : "";
  for (int32_t k = 1; k <= 7; ++k)
    if (r[kRemoteCondition] & (1 << k)) s.append(s.empty() ? "" : ",").append(std::to_string(k));
  if (r[kRemotePage]) s.append(s.empty() ? "" : ",").append(ResourceText(kTexts, 21)).append(std::to_string(r[kRemotePage]));
  else if (IsRemoteOutputRecord(r) && r[kRemoteData1] == 14) s += ResourceText(kTexts, kSwitchText) + std::to_string((r[kRemoteOutLines] & 15) + 1);
  return s;
}

// Output records show their stored device name (at most 15 bytes), bracketed when
// FindRemoteOutputPort finds no port for it; input records with source 0 show the "any" text.
std::string SourceText(const uint8_t* r) {
  if (IsRemoteOutputRecord(r)) {
    std::string name(reinterpret_cast<const char*>(r + kRemoteDeviceName + 1), std::min<uint8_t>(r[kRemoteDeviceName], 15));
    return FindRemoteOutputPort(r) >= 0 ? name : "[" + name + "]";
  }
  uint32_t source = ReadU32BE(r + kRemoteSource);
  if (source == 0) return ResourceText(kTexts, 16);
  Str255 name;
  GetInputSourceName(source, name);
  return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

// ResolveRemotePlugin is given a copy, so nothing it writes reaches the record being drawn. The
// plug-in name is cut to 31 bytes, and an index outside the plug-in's parameters leaves the
// parameter name empty.
std::string PluginParameterText(const uint8_t* r) {
  uint8_t copy[kRemoteRecordSize];
  std::memcpy(copy, r, sizeof copy);
  PluginInstance* plugin = ResolveRemotePlugin(copy);
  if (!plugin) return "";
  std::string text(reinterpret_cast<const char*>(plugin->name + 1), std::min<uint8_t>(plugin->name[0], 31));
  int32_t index = int32_t(ReadU32BE(r + kRemoteParameter));
  char name[64] = {};
  if (index >= 0 && uint32_t(index) < plugin->parameterCount) GetParameterName(plugin, index, name, sizeof name);
  return text + " " + name;
}

}  // namespace

std::string RemoteParameterText(const uint8_t* r) {
  uint16_t action = GetRemoteAction(r);
  uint32_t p = ReadU32BE(r + kRemoteParameter);
  switch (action) {
    case 6: case 19: return std::to_string(p + 1);
    case 17: case 18: case 28: case 29: {
      const uint8_t* entry = GetInstrumentRecord(int32_t(p >> 16) & 0xFF);
      return entry ? std::string(reinterpret_cast<const char*>(entry + kInstName + 1), std::min<uint8_t>(entry[kInstName], 16)) : "";
    }
    case 20: case 56: case 57: case 67: case 70: case 71: case 72: return std::to_string(p);
    case 21: case 22: {
      char digits[8];
      std::snprintf(digits, sizeof digits, "%04u", unsigned(p & kRemoteParameterNumberMax));
      return digits;
    }
    case 23: return PluginParameterText(r);
    case 24: return NoteName(int32_t(p & 0x7F));
    case 73: {
      std::string id(4, ' ');
      for (int32_t i = 0; i < 4; ++i) id[size_t(i)] = char(p >> (24 - 8 * i));
      return id;
    }
    case 30: case 31: case 32: case 54: case 55: return std::to_string(ReadU16BE(r + kRemoteParameter) + 1);
    case 53: {
      const int32_t n = r[kRemoteOutValue] & 15;
      // The state text comes from bit n of gRemoteSwitches: 0 gives the first state text, 1 the
      // second.
      return std::to_string(n + 1) + " " + ResourceText(kStateTexts, int16_t(1 + ((gRemoteSwitches >> n) & 1)));
    }
    case 66: return ResourceText(kTexts, p ? 33 : 32);
    case 81: return p < 8 ? "Arp " + std::to_string(p + 1) : ResourceText(kTexts, 34);
    case 48: {
      uint32_t count = std::min<uint32_t>(p, kRemoteMaxMessageBytes);
      std::string text = "F0 ";
      for (uint32_t i = 1; i < count && i <= 3; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X ", r[kRemoteMessageBytes + i]);
        text += hex;
      }
      return count > 4 ? text + "..." : text;
    }
    default: return "";
  }
}

// Fills first, last and current as the numbers the parameter column offers; false for actions with
// no such choice. Stored zero-based values become one-based, except actions 20, 24, 56, 57, 67,
// 70..72 (0..127) and 21, 22 (0..kRemoteParameterNumberMax), which stay as stored. For action 81,
// any value of 8 or more shows as the ninth choice.
bool GetRemoteParameterChoice(const uint8_t* r, RemoteParameterChoice* c) {
  uint32_t p = ReadU32BE(r + kRemoteParameter);
  switch (GetRemoteAction(r)) {
    case 6: *c = {1, 16, int32_t(p) + 1}; return true;
    case 17: case 18: case 28: case 29: *c = {1, std::max(gInstrumentCount, 1), int32_t(p >> 16 & 0xFF) + 1}; return true;
    case 19: *c = {1, 128, int32_t(p & 0xFF) + 1}; return true;
    case 20: case 24: case 56: case 57: case 67: case 70: case 71: case 72: *c = {0, 127, int32_t(p & 0x7F)}; return true;
    case 21: case 22: *c = {0, kRemoteParameterNumberMax, int32_t(p & kRemoteParameterNumberMax)}; return true;
    case 30: case 31: case 32: case 54: case 55: *c = {1, kMaxTrackNumbers, ReadU16BE(r + kRemoteParameter) + 1}; return true;
    case 53: *c = {1, 16, r[kRemoteOutValue] + 1}; return true;
    case 66: *c = {1, 2, p ? 2 : 1}; return true;
    case 81: *c = {1, 9, int32_t(std::min<uint32_t>(p, 8)) + 1}; return true;
    default: return false;
  }
}

// Writes a choice back in the layout GetRemoteParameterChoice reads, after clamping it to the
// choice's range. Instrument actions put the zero-based instrument in bits 16..23 with 0x7F00 in
// the low bits: choosing 3 for action 17 stores 0x00027F00. Action 53 changes only
// kRemoteOutValue. Actions 6, 19, 66 and 81 fall to the default and store n - 1.
void StoreRemoteParameterChoice(uint8_t* r, int32_t n) {
  RemoteParameterChoice c;
  if (!GetRemoteParameterChoice(r, &c)) return;
  n = std::clamp(n, c.first, c.last);
  switch (GetRemoteAction(r)) {
    case 30: case 31: case 32: case 54: case 55: WriteU16BE(r + kRemoteParameter, uint16_t(n - 1)); break;
    case 53: r[kRemoteOutValue] = uint8_t(n - 1); break;
    case 17: case 18: case 28: case 29: WriteU32BE(r + kRemoteParameter, uint32_t(n - 1) << 16 | 0x7F00); break;
    case 20: case 21: case 22: case 24: case 56: case 57: case 67: case 70: case 71: case 72:
      WriteU32BE(r + kRemoteParameter, uint32_t(n));
      break;
    default: WriteU32BE(r + kRemoteParameter, uint32_t(n - 1)); break;
  }
}

namespace {

// Output records have no range. Track toggles (30..32, 34..36) without kRemoteAbsolute show the
// toggle text. Every other record shows the input range, then the output range, which action 33
// shows one higher: inputs 0..127 and outputs 0..47 give "0-127 1-48".
std::string RangeText(const uint8_t* r) {
  if (IsRemoteOutputRecord(r)) return "";
  const uint16_t action = GetRemoteAction(r);
  const bool trackToggle = (action >= 30 && action <= 32) || (action >= 34 && action <= 36);
  if (trackToggle && !(r[kRemoteFlags] & kRemoteAbsolute)) return ResourceText(kTexts, kToggleText);
  int32_t plus = action == 33 ? 1 : 0;
  return std::to_string(ReadI32BE(r + kRemoteInLow)) + "-" + std::to_string(ReadI32BE(r + kRemoteInHigh)) + " " +
         std::to_string(ReadI32BE(r + kRemoteOutLow) + plus) + "-" + std::to_string(ReadI32BE(r + kRemoteOutHigh) + plus);
}

// Note-block records use the name after the last action, and any action number above the last is
// clamped to that same name.
std::string ActionName(const uint8_t* r) {
  uint16_t action = r[kRemoteStatus] == kRemoteNoteBlock ? kRemoteLastAction + 1 : GetRemoteAction(r);
  return ResourceText(kActionNames, int16_t(std::min<int32_t>(action, kRemoteLastAction + 1) + 1));
}

// Input records with status 0 or a note-block status have no channel; other input records show the
// status's low nibble plus one.
std::string ChannelText(const uint8_t* r) {
  if (IsRemoteOutputRecord(r)) {
    // The state the record reports, or for the volume the track it follows.
    const uint8_t event = r[kRemoteData1], low = r[kRemoteStatus] & 15;
    // Event 18 names the track its volume follows, from the low nibble of the status.
    if (event == 18) return ResourceText(kVolumeTrackTexts, int16_t(low + 1));
    return event < 16 || event == 19 || event == 20 ? ResourceText(kStateTexts, int16_t(low + 1)) : "";
  }
  if (r[kRemoteStatus] == kRemoteNoteBlock || r[kRemoteStatus] == 0) return "";
  return std::to_string((r[kRemoteStatus] & 15) + 1);
}

}  // namespace

// The three column texts DrawRow draws from one record.
RemoteRowTexts GetRemoteRowTexts(const uint8_t* r) { return {ConditionText(r), ChannelText(r), RangeText(r)}; }

std::string RemoteFieldText(const uint8_t* r) {
  if (!r[kRemoteFieldShown]) return ResourceText(kInstrumentTexts, kNoFieldText);
  return "R=" + std::to_string(r[kRemoteFieldColumn]) + "," + std::to_string(r[kRemoteFieldLine]) + "," +
         std::to_string(r[kRemoteFieldWidth]) + "," + std::to_string(r[kRemoteFieldShown]);
}

namespace {

// The window only when it has a window reference and is visible; DrawAll draws nothing otherwise.
AppWindow* RemoteWindow() {
  AppWindow* w = GetWindowForKind(kRemoteControlKind);
  return w && GetAppWindowRef(w) && IsAppWindowVisible(w) ? w : nullptr;
}

// The first row shown: the scroll bar's value.
int32_t TopRow() {
  AppWindow* w = GetWindowForKind(kRemoteControlKind);
  return w && w->vScrollBar ? GetControlValue(w->vScrollBar) : 0;
}

// Rows are placed relative to the top row, so rows above it get a top above the list and are cut
// off by DrawAll's clip. Example: top row 3, row 5 gives top 36 + 2 * 14 = 64.
Rect RowRect(int32_t n) {
  int16_t top = int16_t(kHeaderBottom + (n - TopRow()) * kRowHeight);
  return Rect{top, 0, int16_t(top + kRowHeight), 2000};
}

// The scroll bar's range: the rows that do not fit.
void UpdateRemoteScroller(AppWindow* w) {
  if (!w || !w->vScrollBar || !GetAppWindowRef(w)) return;
  Rect bounds;
  GetWindowPortBounds(GetAppWindowRef(w), &bounds);
  // Visible rows leave out the header and the horizontal scroll bar's height: a port 300 high
  // gives (300 - 36 - 15) / 14 = 17 rows, and 25 records then give a maximum of 8.
  int32_t visible = std::max(1, (bounds.bottom - bounds.top - kHeaderBottom - kScrollBarSize) / kRowHeight);
  int32_t hidden = std::max(0, CountRemoteRecords(gRemoteWindowList) - visible);
  SetControlMaximum(w->vScrollBar, SInt16(std::min(hidden, 32767)));
  // Clamps the value when the list shrank or the window grew, so the list never scrolls past its
  // last row.
  if (GetControlValue(w->vScrollBar) > hidden) SetControlValue(w->vScrollBar, SInt16(hidden));
}

// A positive width drops characters from the end until the text fits, with no ellipsis; width 0
// draws it whole.
void DrawAt(int16_t h, int16_t v, const std::string& s, int16_t width = 0) {
  Str255 p;
  ToPString(s, p);
  if (width > 0)
    while (p[0] > 0 && StringWidth(p) > width) --p[0];
  MoveTo(h, v);
  DrawString(p);
}

// Erases the whole header band down to kHeaderBottom, so it must be drawn after the rows; the
// first three buttons get their labels right-aligned to the left of each button.
void DrawStrip(int16_t right) {
  Rect strip{0, 0, kHeaderBottom, right};
  EraseRect(&strip);
  for (int16_t b = 0; b < kButtonCount; ++b) {
    Rect r = ButtonRect(b);
    FrameRect(&r);
    DrawAt(int16_t(r.left + 4), int16_t(r.bottom - 4), b == 0 ? ListName(gRemoteWindowList) : ResourceText(kTexts, kButtonTexts[b]));
    if (b >= 3) continue;
    const std::string text = ResourceText(kTexts, kPopUpLabels[b]);
    Str255 label;
    ToPString(text, label);
    DrawAt(int16_t(r.left - kLabelGap - StringWidth(label)), int16_t(r.bottom - 4), text);
  }
  TextFace(bold);
  const int16_t titles[8] = {8, 9, 10, 11, 12, 13, 14, 15};
  // The channel title is shifted 6 pixels right of its column.
  const int16_t at[8] = {Column(0), Column(1), Column(2), int16_t(Column(3) + 6), Column(5), Column(6), Column(8), Column(9)};
  for (int16_t i = 0; i < 8; ++i) DrawAt(at[i], int16_t(kHeaderBottom - 4), ResourceText(kTexts, titles[i]));
  TextFace(normal);
  MoveTo(0, int16_t(kHeaderBottom - 1));
  LineTo(right, int16_t(kHeaderBottom - 1));
}

// Declared ahead of its body because ChooseRemoteKey redraws the whole window.
void DrawAll();

// The send key's text, drawn as Unicode (its modifier glyphs) in a theme text box.
void DrawKeyText(int16_t h, int16_t v, const std::string& utf8) {
  CFStringRef text = CFStringCreateWithCString(nullptr, utf8.c_str(), kCFStringEncodingUTF8);
  if (!text) return;
  // The box runs from the parameter column to 4 pixels before the range column.
  Rect box{int16_t(v - 11), h, int16_t(v + 4), int16_t(Column(8) - 4)};
  DrawThemeTextBox(text, kThemeCurrentPortFont, kThemeStateActive, false, &box, teFlushLeft, nullptr);
  CFRelease(text);
}

// The parameter column of a send-key assignment: the next key pressed within five seconds,
// with its modifiers, becomes the key it posts; a click ends the wait without a key.
void ChooseRemoteKey(uint8_t* r, int32_t row) {
  Rect cell = RowRect(row);
  cell.left = Column(6);
  cell.right = Column(8);
  EraseRect(&cell);
  DrawAt(Column(6), int16_t(cell.bottom - 3), "?");
  // TickCount counts sixtieths of a second, so 300 ticks is five seconds; the signed difference
  // keeps the test right if the count wraps around.
  const uint32_t until = TickCount() + 300;
  EventRecord e{};
  while (int32_t(TickCount() - until) < 0) {
    // Sleeps at most 10 ticks per call, so the deadline is checked while no event arrives.
    if (!WaitNextEvent(keyDownMask | mDownMask, &e, 10, nullptr)) continue;
    if (e.what == mouseDown) break;
    if (e.what != keyDown) continue;
    WithRemoteListsHeld([&] {
      // The key code is in bits 8..15 of the message and the character in the low byte.
      SetRemoteKey(r, uint8_t((e.message & keyCodeMask) >> 8), uint8_t(e.message & charCodeMask), uint16_t(e.modifiers));
    });
    MarkRemoteListChanged(gRemoteWindowList);
    break;
  }
  // Redrawing replaces the "?" placeholder whether or not a key was taken.
  DrawAll();
}

// A missing record leaves its row erased. The foreground colour is saved and restored around the
// row, and a selected row is inverted after all its texts are drawn. Input rows of action 61 draw
// their key with DrawKeyText for the modifier glyphs; output rows draw neither a display field nor
// a pass-through icon.
void DrawRow(int32_t n) {
  const uint8_t* r = GetRemoteRecord(gRemoteWindowList, n);
  Rect row = RowRect(n);
  EraseRect(&row);
  if (!r) return;
  int16_t v = int16_t(row.bottom - 3);
  const bool disabled = r[kRemoteFlags] & kRemoteDisabled;
  TextFace(disabled ? italic : normal);
  RGBColor fore;
  GetForeColor(&fore);
  if (disabled) SetForeRGBIfColor(&kDisabledRowColour);
  const RemoteRowTexts texts = GetRemoteRowTexts(r);
  DrawAt(Column(0), v, TriggerText(r), Column(1) - Column(0) - 4);
  DrawAt(Column(1), v, texts.condition, Column(2) - Column(1) - 4);
  DrawAt(Column(2), v, SourceText(r), Column(3) - Column(2) - 4);
  DrawAt(Column(3), v, texts.channel, Column(5) - Column(3) - 4);
  DrawAt(Column(5), v, ActionName(r), Column(6) - Column(5) - 4);
  if (GetRemoteAction(r) == 61 && !IsRemoteOutputRecord(r)) DrawKeyText(Column(6), v, RemoteKeyText(r));
  else DrawAt(Column(6), v, RemoteParameterText(r), Column(8) - Column(6) - 4);
  DrawAt(Column(8), v, texts.range, Column(9) - Column(8) - 4);
  if (!IsRemoteOutputRecord(r)) DrawAt(Column(9), v, RemoteFieldText(r), Column(kPassColumn) - Column(9) - 4);
  if (!IsRemoteOutputRecord(r) && (r[kRemoteFlags] & kRemotePassThrough)) {
    SetScratchRect(Column(kPassColumn), int16_t(row.top + (kRowHeight - kIconSize) / 2), kIconSize, kIconSize);
    PlotColorIcon(kPassThroughIcon);
  }
  RGBForeColor(&fore);
  TextFace(normal);
  if (r[kRemoteFlags] & kRemoteSelected) InvertRect(&row);
}

// Saves and restores the current port. The scroller is updated before the rows are drawn, so
// TopRow already holds the clamped value. Rows are clipped to the list area left of the scroll
// bar, the area below the last row is erased, and the clip is reset to the whole port before the
// strip is drawn over the header.
void DrawAll() {
  AppWindow* w = RemoteWindow();
  if (!w) return;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  FocusAppWindow(w);
  RestoreDefaultTextFont();
  UpdateRemoteScroller(w);
  Rect bounds;
  GetWindowPortBounds(GetAppWindowRef(w), &bounds);
  Rect list{kHeaderBottom, 0, bounds.bottom, int16_t(bounds.right - kScrollBarSize)};
  ClipRect(&list);
  int32_t n = CountRemoteRecords(gRemoteWindowList);
  for (int32_t i = TopRow(); i < n; ++i) DrawRow(i);
  Rect rest{int16_t(kHeaderBottom + (n - TopRow()) * kRowHeight), 0, 2000, 2000};
  EraseRect(&rest);
  ClipRect(&bounds);
  DrawStrip(int16_t(bounds.right - kScrollBarSize));
  if (saved) SetPort(saved);
}

// Converts the local rect to global coordinates in gScratchRect, where RunPopUpAt opens the menu;
// it must come before the AddPopUpItem calls of the same pop-up.
void BeginPopUpAt(const Rect& local) {
  gScratchRect = local;
  LocalToGlobalScratchRect();
  BeginPopUpMenu();
}

// Returns the zero-based index of the chosen item, or -1 when the pop-up was dismissed.
int32_t RunPopUpAt(int32_t current) {
  if (!PopUpMenuAtPoint(gScratchRect.bottom, gScratchRect.left, current)) return -1;
  return gPopUpChoice;
}

void AddText(const std::string& s) {
  Str255 p;
  ToPString(s, p);
  AddPopUpItem(p);
}

// Choosing a list also resets the remote feedback before the window is redrawn.
void ChooseList(const Rect& at) {
  BeginPopUpAt(at);
  for (int32_t k = 0; k < kRemoteListCount; ++k) AddText(ListName(k));
  int32_t choice = RunPopUpAt(gRemoteWindowList);
  if (choice < 0) return;
  gRemoteWindowList = choice;
  ResetRemoteFeedback();
  RedrawRemoteWindow();
}

// Copies the add menu's item texts into a pop-up; the zero-based choice plus one is the menu item
// number AddFromMenu expects.
void ChooseAdd(const Rect& at) {
  MenuRef menu = GetMenu(kAddMenu);
  if (!menu) return;
  BeginPopUpAt(at);
  for (uint16_t i = 1; i <= CountMenuItems(menu); ++i) {
    Str255 s;
    GetMenuItemText(menu, MenuItemIndex(i), s);
    AddPopUpItem(s);
  }
  int32_t choice = RunPopUpAt(-1);
  if (choice >= 0) HandleRemoteWindowControl(kControlAdd, choice + 1);
}

bool ConfirmPresetLoad() {
  Str255 text;
  GetIndString(text, kTexts, 31);
  return ConfirmRemoteListChange(text);
}

// Item 0 saves a preset, items 1..3 are disabled separators, and presets follow from item 4, so
// choice 4 loads preset 0. An option-click (merge) skips the confirmation and merges into the
// list.
void ChoosePreset(const Rect& at, bool merge) {
  const std::vector<std::string>& presets = ScanRemotePresets();
  BeginPopUpAt(at);
  AddText(ResourceText(kTexts, 17));
  for (int32_t i = 0; i < 3; ++i) AddText(ResourceText(kTexts, 19));  // separators up to item 5
  DisablePopUpItem(1), DisablePopUpItem(2), DisablePopUpItem(3);
  for (const std::string& path : presets) AddText(path.substr(path.find_last_of('/') + 1));
  int32_t choice = RunPopUpAt(-1);
  if (choice == 0) HandleRemoteWindowControl(kControlPresets, 1);
  else if (choice >= 4 && (merge || !ConfirmPresetLoad())) LoadRemotePreset(choice - 4, merge), RedrawRemoteWindow();
}

// Output records take only actions 20, 24, 48 and 60. Input records never take 48; those with a
// 0x80 status nibble refuse 20..22; and 24 needs a status nibble of 0x80 or 0x90, since masking
// with 0xE0 maps both to 0x80 (status 0x93 passes, 0xB0 does not).
bool IsActionDisabledFor(const uint8_t* r, int32_t action) {
  if (IsRemoteOutputRecord(r)) return action != 20 && action != 24 && action != 48 && action != 60;
  if (action == 48) return true;
  if ((r[kRemoteStatus] & 0xF0) == 0x80 && (action == 20 || action == 21 || action == 22)) return true;
  return action == 24 && !((r[kRemoteStatus] & 0xE0) == 0x80);
}

void ChooseAction(const Rect& at, const uint8_t* r) {
  BeginPopUpAt(at);
  // Three columns of names: rows per column round up, so 80 names would give 27 rows.
  gPopUp.rowsPerColumn = uint32_t((kActionNameCount + 2) / 3);
  for (int16_t i = 1; i <= kActionNameCount; ++i) {
    Str255 s;
    GetIndString(s, kActionNames, i);
    AddPopUpItem(s);
    if (IsActionDisabledFor(r, i - 1)) DisablePopUpItem(i - 1);
  }
  MarkPopUpItem(GetRemoteAction(r));
  int32_t choice = RunPopUpAt(GetRemoteAction(r));
  // ApplyRemoteAction sets the action on every selected record, not only the clicked one.
  if (choice >= 0) ApplyRemoteAction(choice);
}

// Channel (1..16) or trigger number (0..127, or any) of the selected records.
void ChooseNumber(const Rect& at, const uint8_t* r, bool channel) {
  gScratchRect = at;
  int32_t number = 0;
  if (channel) {
    // The channel pop-up starts at the record's low status nibble plus one, in 1..16.
    if (!ShowNumberRangePopUp(0xFFFFFFFF, (r[kRemoteStatus] & 15) + 1, 1, 16, 0, 0, 16, &number)) return;
  } else if (!ShowNumberRangePopUp(0xFFFFFFFF, r[kRemoteData1] & 0x7F, 0, 127, 0, 0, 32, &number)) {
    return;
  }
  // Applies to every selected record: output records store the channel in kRemoteOutChannel; input
  // records take it only when their status is 0x80 or above; a trigger number goes only into data1
  // of input records.
  WithRemoteListsHeld([&] {
    for (int32_t i = 0, n = CountRemoteRecords(gRemoteWindowList); i < n; ++i) {
      uint8_t* s = GetRemoteRecord(gRemoteWindowList, i);
      if (!(s[kRemoteFlags] & kRemoteSelected)) continue;
      if (IsRemoteOutputRecord(s) && channel) s[kRemoteOutChannel] = uint8_t(number - 1);
      else if (channel && s[kRemoteStatus] >= 0x80) s[kRemoteStatus] = uint8_t((s[kRemoteStatus] & 0xF0) | (number - 1));
      else if (!channel && !IsRemoteOutputRecord(s)) s[kRemoteData1] = uint8_t(number);
    }
  });
  MarkRemoteListChanged(gRemoteWindowList);
}

// The condition column: the shift, switches 1..7, a line, pages 1..16. A switch or the shift
// toggles; the page in force clears the page, another sets it. Output records of event 14
// without a page choose their switch instead.
void ChooseCondition(const Rect& at, uint8_t* r) {
  bool switchRecord = IsRemoteOutputRecord(r) && r[kRemoteData1] == 14 && r[kRemotePage] == 0;
  BeginPopUpAt(at);
  AddText(ResourceText(kTexts, 20));
  for (int32_t k = 1; k <= 7; ++k) AddText(std::to_string(k));
  AddText(ResourceText(kTexts, 19));
  // Item 8 is the separator; items 9..24 are pages 1..16, so choice 11 is page 3.
  DisablePopUpItem(8);
  for (int32_t page = 1; page <= 16; ++page) AddText(ResourceText(kTexts, 21) + std::to_string(page));
  if (r[kRemoteCondition] & 1) MarkPopUpItem(0);
  for (int32_t k = 1; k <= 7; ++k)
    if (switchRecord ? (r[kRemoteOutLines] & 15) == k - 1 : (r[kRemoteCondition] & (1 << k)) != 0) MarkPopUpItem(k);
  if (r[kRemotePage]) MarkPopUpItem(8 + r[kRemotePage]);
  int32_t choice = RunPopUpAt(-1);
  // A dismissed pop-up and the separator change nothing.
  if (choice < 0 || choice == 8) return;
  WithRemoteListsHeld([&] {
    if (choice == 0) r[kRemoteCondition] ^= 1;
    else if (choice <= 7 && switchRecord) r[kRemoteOutLines] = uint8_t(choice - 1);
    else if (choice <= 7) r[kRemoteCondition] ^= uint8_t(1 << choice);
    else r[kRemotePage] = uint8_t(r[kRemotePage] == choice - 8 ? 0 : choice - 8);
  });
  MarkRemoteListChanged(gRemoteWindowList);
}

// The source column: the input source menu below the cell (the MIDI inputs, the keyboard,
// plug-in outputs, all inputs); the choice's unique ID and name (none for all inputs).
void ChooseSource(const Rect& at, uint8_t* r) {
  gScratchRect = at;
  LocalToGlobalScratchRect();
  uint32_t id = 0;
  if (ShowInputSourceMenu(ReadU32BE(r + kRemoteSource), false, Point{gScratchRect.bottom, gScratchRect.left}, &id) !=
      kInputSourceChosen)
    return;
  Str255 name;
  GetInputSourceName(id, name);
  WithRemoteListsHeld([&] {
    WriteU32BE(r + kRemoteSource, id);
    // The 16 name bytes are cleared first, so all inputs leaves an empty name and a shorter name
    // leaves no bytes of the previous one.
    std::memset(r + kRemoteDeviceName, 0, 16);
    if (id != kAllInputsSourceId) {
      r[kRemoteDeviceName] = std::min<uint8_t>(name[0], 15);
      std::memcpy(r + kRemoteDeviceName + 1, name + 1, r[kRemoteDeviceName]);
    }
  });
  MarkRemoteListChanged(gRemoteWindowList);
}

// One insert a plug-in parameter assignment may drive: its chain (kind 1 the current track's,
// 2 an instrument's or aux bus's), the instrument, the slot.
struct ChainPlugin {
  // Kind 1 is the current track's chain and 2 an instrument's or aux bus's; instrument is -1 for
  // the track's chain; slot is the zero-based position in the chain.
  PluginInstance* plugin;
  uint32_t kind;
  int32_t instrument;
  int32_t slot;
};

// The current track's chain comes first, then each instrument and aux bus, by index, whose record
// holds a handle that IsInsertRack accepts.
std::vector<ChainPlugin> ListChainPlugins() {
  std::vector<ChainPlugin> out;
  uint32_t head = GetCurrentTrackChainHead();
  for (int32_t n = 0, c = CountChainPlugins(head); n < c; ++n) out.push_back({GetChainPlugin(head, n), 1, -1, n});
  for (int32_t i = 0; i < gInstrumentCount + gAuxBusCount; ++i) {
    const uint8_t* entry = GetInstrumentRecord(i);
    Handle rack = entry ? Handle(ReadU32BE(entry + kInstInsertRack)) : Handle();
    if (!rack || !IsInsertRack(rack)) continue;
    head = GetRackChainHead(rack);
    for (int32_t n = 0, c = CountChainPlugins(head); n < c; ++n) out.push_back({GetChainPlugin(head, n), 2, i, n});
  }
  return out;
}

// The parameter column of a plug-in parameter assignment: one pop-up of the parameters of
// every plug-in of every chain, each named after its plug-in (one press chooses both: a pop-up
// opened once the button is up would end at once).
void ChoosePluginParameter(const Rect& at, uint8_t* r) {
  std::vector<ChainPlugin> plugins = ListChainPlugins();
  std::vector<std::pair<size_t, int32_t>> items;  // plug-in, parameter
  // The list stops at kPopUpMaskItems - 1 entries in all, so plug-ins past that count are left
  // out.
  for (size_t k = 0; k < plugins.size(); ++k)
    for (uint32_t i = 0; i < plugins[k].plugin->parameterCount && items.size() < size_t(kPopUpMaskItems - 1); ++i)
      items.emplace_back(k, int32_t(i));
  if (items.empty()) return;
  BeginPopUpAt(at);
  FitPopUpToScreen(int32_t(items.size()));
  for (const auto& [k, i] : items) {
    const ChainPlugin& c = plugins[k];
    std::string plugin(reinterpret_cast<const char*>(c.plugin->name + 1), std::min<uint8_t>(c.plugin->name[0], 31));
    char name[64] = {};
    GetParameterName(c.plugin, i, name, sizeof name);
    // Labels start with "T: " for the track's chain or the instrument's one-based index, then the
    // plug-in name, the one-based parameter number and its name.
    AddText((c.kind == 1 ? std::string("T: ") : std::to_string(c.instrument + 1) + ": ") + plugin + " " + std::to_string(i + 1) +
            " " + name);
  }
  int32_t choice = RunPopUpAt(-1);
  if (choice < 0 || size_t(choice) >= items.size()) return;
  const ChainPlugin& c = plugins[items[size_t(choice)].first];
  const int32_t parameter = items[size_t(choice)].second;
  WithRemoteListsHeld([&] {
    WriteU32BE(r + kRemoteParameter, uint32_t(parameter));
    WriteU32BE(r + kRemotePluginId, GetRemotePluginId(c.plugin));
    WriteI32BE(r + kRemoteChainInstrument, c.instrument);
    WriteU32BE(r + kRemoteChainKind, c.kind);
    // The slot is stored one-based.
    r[kRemotePluginSlot] = uint8_t(c.slot + 1);
    WriteU32BE(r + kRemoteInstance, c.plugin->id);
  });
  MarkRemoteListChanged(gRemoteWindowList);
}

// The parameter column of the insert action: the plug-ins the program knows; the choice's id.
void ChooseInsertedPlugin(const Rect& at, uint8_t* r) {
  int32_t count = std::min(CountPlugins(), kPopUpMaskItems - 1);
  if (count <= 0) return;
  BeginPopUpAt(at);
  FitPopUpToScreen(count);
  for (int32_t i = 0; i < count; ++i) AddPopUpItem(PluginInfoAt(i)->name);
  int32_t choice = RunPopUpAt(-1);
  if (choice < 0) return;
  uint32_t id = PluginInfoAt(choice)->uniqueId;
  WithRemoteListsHeld([&] {
    WriteU32BE(r + kRemoteParameter, id);
    // An existing slot is kept; a zero slot becomes 1.
    if (r[kRemotePluginSlot] == 0) r[kRemotePluginSlot] = 1;
  });
  MarkRemoteListChanged(gRemoteWindowList);
}

// The most numbers the parameter column offers in a pop-up; a longer range is typed.
constexpr int32_t kLongestNumberPopUp = 256;

// The parameter column of the actions with a number: its range in a pop-up (the page's two
// ways and the instruments by name), or a typed number for a range too long for one.
void ChooseParameter(const Rect& at, uint8_t* r) {
  RemoteParameterChoice c;
  if (!GetRemoteParameterChoice(r, &c)) return;
  int32_t number = 0;
  uint16_t action = GetRemoteAction(r);
  bool named = action == 66 || action == 17 || action == 18 || action == 28 || action == 29;
  if (named) {
    BeginPopUpAt(at);
    FitPopUpToScreen(c.last - c.first + 1);
    for (int32_t n = c.first; n <= c.last; ++n) {
      std::vector<uint8_t> probe(r, r + kRemoteRecordSize);
      StoreRemoteParameterChoice(probe.data(), n);
      AddText(RemoteParameterText(probe.data()));
    }
    MarkPopUpItem(c.current - c.first);
    int32_t choice = RunPopUpAt(c.current - c.first);
    if (choice < 0) return;
    // The zero-based item plus the range's first value is the chosen number.
    number = c.first + choice;
  } else if (c.last - c.first >= kLongestNumberPopUp) {
    // A parameter number of 14 bits is typed.
    RunRemoteParameterDialog(r, gRemoteWindowList);
    return;
  } else {
    gScratchRect = at;
    if (!ShowNumberRangePopUp(0xFFFFFFFF, c.current, c.first, c.last, 0, 0, 32, &number)) return;
  }
  WithRemoteListsHeld([&] { StoreRemoteParameterChoice(r, number); });
  MarkRemoteListChanged(gRemoteWindowList);
}

// With extend, only row n's selection flips; without it, row n alone ends up selected. n = -1
// without extend clears every selection.
void SelectRow(int32_t n, bool extend) {
  WithRemoteListsHeld([&] {
    for (int32_t i = 0, count = CountRemoteRecords(gRemoteWindowList); i < count; ++i) {
      uint8_t* r = GetRemoteRecord(gRemoteWindowList, i);
      if (i == n) r[kRemoteFlags] = extend ? uint8_t(r[kRemoteFlags] ^ kRemoteSelected) : uint8_t(r[kRemoteFlags] | kRemoteSelected);
      else if (!extend) r[kRemoteFlags] &= uint8_t(~kRemoteSelected);
    }
  });
}

// While the button is held on a row: the row under the mouse at its release once the mouse
// left the row (a drag), else the row itself, at the release (a click, the release taken from
// the queue) or, the button held in place for a moment, at once: a column's pop-up then opens
// under the held button, which its choice needs.
constexpr uint32_t kHoldTicks = 12;
int32_t TrackRowDrag(int32_t n) {
  int32_t under = n, count = CountRemoteRecords(gRemoteWindowList);
  const uint32_t start = TickCount();
  bool left = false;
  // The guard bounds the loop even if StillDown never turns false.
  for (int32_t guard = 0; guard < 1000000 && StillDown(); ++guard) {
    Point mouse;
    GetMouse(&mouse);
    // The row under the mouse is clamped to the list, so a drag above or below it ends on the
    // first or last row.
    under = std::clamp<int32_t>(TopRow() + (mouse.v - kHeaderBottom) / kRowHeight, 0, count - 1);
    left = left || under != n;
    // 12 ticks is a fifth of a second.
    if (!left && TickCount() - start >= kHoldTicks) return n;
  }
  WaitMouseUp();
  return under;
}

// A click on a row that is already selected keeps the other selections, so the action, channel and
// trigger-number choosers apply to every selected row; a shift-click only changes the selection.
// The cell starts at the click's position so the pop-up opens under the mouse. The pass-through
// test comes first, and the parameter-column tests go from specific actions to the general
// ChooseParameter.
void ClickRow(int32_t n, Point local, bool shift) {
  uint8_t* r = GetRemoteRecord(gRemoteWindowList, n);
  if (!r) return;
  if (!(r[kRemoteFlags] & kRemoteSelected) || shift) SelectRow(n, shift);
  DrawAll();
  Rect cell = RowRect(n);
  cell.left = local.h;
  if (shift) return;
  // A row dragged to another is moved there.
  int32_t drop = TrackRowDrag(n);
  if (drop != n) {
    MoveRemoteRecord(gRemoteWindowList, n, drop);
    return;
  }
  if (local.h >= Column(kPassColumn)) {
    WithRemoteListsHeld([&] { r[kRemoteFlags] ^= kRemotePassThrough; });
    MarkRemoteListChanged(gRemoteWindowList);
  } else if (local.h >= Column(5) && local.h < Column(6)) {
    ChooseAction(cell, r);
  } else if (local.h >= Column(3) && local.h < Column(4)) {
    ChooseNumber(cell, r, true);
  } else if (local.h >= Column(1) && local.h < Column(2)) {
    ChooseCondition(cell, r);
  } else if (local.h >= Column(2) && local.h < Column(3) && !IsRemoteOutputRecord(r)) {
    ChooseSource(cell, r);
  } else if (local.h >= Column(6) && local.h < Column(8) && GetRemoteAction(r) == 23) {
    ChoosePluginParameter(cell, r);
  } else if (local.h >= Column(6) && local.h < Column(8) && GetRemoteAction(r) == 61 && !IsRemoteOutputRecord(r)) {
    ChooseRemoteKey(r, n);
  } else if (local.h >= Column(6) && local.h < Column(8) && GetRemoteAction(r) == 73) {
    ChooseInsertedPlugin(cell, r);
  } else if (local.h >= Column(6) && local.h < Column(8) && GetRemoteAction(r) == 48 && IsRemoteOutputRecord(r)) {
    EditRemoteMessage(r, gRemoteWindowList);
  } else if (local.h >= Column(6) && local.h < Column(8) && !IsRemoteOutputRecord(r)) {
    ChooseParameter(cell, r);
  } else if (local.h >= Column(0) && local.h < Column(1) && !(r[kRemoteData1] & kRemoteAny) && !IsRemoteOutputRecord(r)) {
    ChooseNumber(cell, r, false);
  } else if (local.h >= Column(8) && local.h < Column(9) && !IsRemoteOutputRecord(r)) {
    RunRemoteRangeDialog(r, gRemoteWindowList);
  } else if (local.h >= Column(9) && !IsRemoteOutputRecord(r)) {
    RunRemoteFieldDialog(r, gRemoteWindowList);
  }
}

// The argument is not used; the selection of the shown list is deleted.
void DeleteRemoteSelection(int16_t) { DeleteSelectedRemoteAssignments(gRemoteWindowList); }

// Items 1..8 add an assignment with the item's entry of kAddTriggers and action 2; items 9..23 add
// one whose trigger has 0x51 in its top byte and the item's event in the next, with action 24. The
// new record is taken to be the last, selected alone and given its default ranges; other items add
// nothing.
void AddFromMenu(int32_t item) {
  if (item >= 1 && item <= 8) {
    AddRemoteAssignment(kAddTriggers[item - 1], 2, 0, gRemoteWindowList);
  } else if (item >= 9 && item <= 23) {
    uint32_t trigger = uint32_t(0x51) << 24 | uint32_t(kAddEvents[item - 9]) << 16;
    AddRemoteAssignment(trigger, 24, 0, gRemoteWindowList);
  } else {
    return;
  }
  int32_t n = CountRemoteRecords(gRemoteWindowList);
  if (uint8_t* r = GetRemoteRecord(gRemoteWindowList, n - 1)) {
    SelectRow(n - 1, false);
    WithRemoteListsHeld([&] { SetRemoteDefaultRanges(r); });
  }
  MarkRemoteListChanged(gRemoteWindowList);
}

}  // namespace

void DrawRemoteWindow() { DrawAll(); }

// The first two bytes of the parameter hold the key code above the character. Only shift, control,
// option and command are kept, stored low byte first in bytes 12 and 13.
void SetRemoteKey(uint8_t* r, uint8_t keyCode, uint8_t ch, uint16_t modifiers) {
  constexpr uint16_t kKeptModifiers = shiftKey | controlKey | optionKey | cmdKey;
  WriteU16BE(r + kRemoteParameter, uint16_t(keyCode << 8 | ch));
  r[kRemoteKeyCode] = keyCode;
  modifiers &= kKeptModifiers;
  r[12] = uint8_t(modifiers & 0xFF);
  r[13] = uint8_t(modifiers >> 8);
}

// Modifier glyphs come in the order shift, control, option, command, then the character:
// characters below 33 are shown as their number, lower-case letters are raised to upper case, and
// the rest are converted from Mac Roman. Shift and command with "s" give the shift and command
// glyphs followed by "S".
std::string RemoteKeyText(const uint8_t* r) {
  uint16_t modifiers = uint16_t(r[12] | r[13] << 8);
  std::string text;
  if (modifiers & shiftKey) text += "\u21E7";
  if (modifiers & controlKey) text += "\u2303";
  if (modifiers & optionKey) text += "\u2325";
  if (modifiers & cmdKey) text += "\u2318";
  uint8_t ch = r[kRemoteParameter + 1];
  if (ch < 33) return text + std::to_string(ch);
  if (ch >= 'a' && ch <= 'z') ch = uint8_t(ch - 'a' + 'A');
  return text + MacRomanToUTF8(&ch, 1);
}

// Only selected records whose state differs are flipped, and the list is marked changed only when
// one was; the window is redrawn either way.
void SetSelectedRemoteAssignmentsDisabled(bool disabled) {
  bool changed = false;
  WithRemoteListsHeld([&] {
    for (int32_t i = 0, n = CountRemoteRecords(gRemoteWindowList); i < n; ++i) {
      uint8_t* r = GetRemoteRecord(gRemoteWindowList, i);
      if (!(r[kRemoteFlags] & kRemoteSelected) || bool(r[kRemoteFlags] & kRemoteDisabled) == disabled) continue;
      r[kRemoteFlags] ^= kRemoteDisabled;
      changed = true;
    }
  });
  if (changed) MarkRemoteListChanged(gRemoteWindowList);
  RedrawRemoteWindow();
}

// Action numbers outside 0..kRemoteLastAction are ignored, and selected records that
// IsActionDisabledFor refuses keep their action. Instrument actions start at the current
// instrument (0 when there is none), action 20 resets a parameter above 127 to 0, action 23 clears
// the instance, and action 33 clamps both outputs to 0..47 before the default ranges are set.
void ApplyRemoteAction(int32_t action) {
  if (action < 0 || action > kRemoteLastAction) return;
  WithRemoteListsHeld([&] {
    for (int32_t i = 0, n = CountRemoteRecords(gRemoteWindowList); i < n; ++i) {
      uint8_t* r = GetRemoteRecord(gRemoteWindowList, i);
      if (!(r[kRemoteFlags] & kRemoteSelected) || IsActionDisabledFor(r, action)) continue;
      WriteU16BE(r + kRemoteAction, uint16_t(action));
      if (action == 17 || action == 18 || action == 28 || action == 29)
        WriteU32BE(r + kRemoteParameter, uint32_t(std::max(0, gCurrentInstrument)) << 16 | 0x7F00);
      if (action == 20 && ReadU32BE(r + kRemoteParameter) > 127) WriteU32BE(r + kRemoteParameter, 0);
      if (action == 23) WriteU32BE(r + kRemoteInstance, 0);
      if (action == 33) {
        WriteI32BE(r + kRemoteOutLow, std::clamp(ReadI32BE(r + kRemoteOutLow), 0, 47));
        WriteI32BE(r + kRemoteOutHigh, std::clamp(ReadI32BE(r + kRemoteOutHigh), 0, 47));
      }
      SetRemoteDefaultRanges(r);
    }
  });
  MarkRemoteListChanged(gRemoteWindowList);
}

// Presets item 1 saves; items 5 and up load preset item - 5, so this numbering is one above
// ChoosePreset's choices.
void HandleRemoteWindowControl(int32_t control, int32_t item) {
  switch (control) {
    case kControlDisable: SetSelectedRemoteAssignmentsDisabled(true); break;
    case kControlEnable: SetSelectedRemoteAssignmentsDisabled(false); break;
    case kControlPresets:
      if (item == 1) SaveRemotePreset();
      else if (item >= 5 && !ConfirmPresetLoad()) LoadRemotePreset(item - 5, false);
      RedrawRemoteWindow();
      break;
    case kControlAdd: AddFromMenu(item); break;
    case kControlReread: RedrawRemoteWindow(); break;
    default: break;
  }
}

// Returns 1 for every click. A null event counts as no modifiers. Clicks in the title band do
// nothing, and a click below the last row clears the selection.
int32_t HandleRemoteWindowClick(AppWindow*, Point local, EventRecord* event) {
  bool shift = event && (event->modifiers & shiftKey);
  bool option = event && (event->modifiers & optionKey);
  if (local.v < kStripBottom) {
    for (int16_t b = 0; b < kButtonCount; ++b) {
      Rect r = ButtonRect(b);
      if (!PtInRect(local, &r)) continue;
      if (b == 0) ChooseList(r);
      else if (b == 1) ChooseAdd(r);
      else if (b == 2) ChoosePreset(r, option);
      else HandleRemoteWindowControl(b == 3 ? kControlEnable : kControlDisable, 0);
    }
    return 1;
  }
  if (local.v < kHeaderBottom) return 1;
  int32_t n = TopRow() + (local.v - kHeaderBottom) / kRowHeight;
  if (n >= CountRemoteRecords(gRemoteWindowList)) {
    SelectRow(-1, false);
    DrawAll();
    return 1;
  }
  ClickRow(n, local, shift);
  return 1;
}

// Must run before the window takes clicks: it routes clicks, scroller updates and the context
// delete command to this file's procedures.
void InstallRemoteWindow() {
  SetWindowClickProc(kRemoteControlKind, HandleRemoteWindowClick);
  SetWindowScrollerProc(kRemoteControlKind, UpdateRemoteScroller);
  gContextDeleteHooks.deleteRemoteSelection = DeleteRemoteSelection;
}
