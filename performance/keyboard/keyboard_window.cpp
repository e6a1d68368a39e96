/*
 * Runs the on-screen keyboard window: it draws its own panes (the key area, the two wheels, the
 * velocity bar), steps the number fields from their little arrows, and answers the window's
 * command, activation, keyboard and resize events. CreateKeyboardWindow hooks up every pane, arrow
 * and handler once. After that, KeyboardWindowIdle does the periodic work: it turns key capture on
 * or off as the window is shown or hidden, and shows an octave the key poll changed. It also picks
 * up a changed default velocity, follows the velocity bar, and redraws the key area only when a
 * hash of what it lights has changed. Mouse notes and wheel moves go out through keyboard_play's
 * inject functions. SetKeyboardCapture keeps gKeyboardCapture and the clock's pollKeys flag in
 * step.
 */
#include "performance/keyboard/keyboard_window.h"

#include "platform/resources/resource_manager.h"
#include "toolkit/dialogs/note_names.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/windows/help_tag_strings.h"

#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "editors/note_entry/editor_clicks.h"
#include "editors/note_entry/note_pencil.h"
#include "performance/keyboard/arp_grid.h"
#include "performance/keyboard/arp_panel.h"
#include "performance/keyboard/keyboard_keys.h"
#include "performance/keyboard/keyboard_play.h"
#include "performance/performance_tools.h"
#include "performance/zodaruzi/kit_groove.h"
#include "platform/controls/controls.h"
#include "platform/events/classic_events.h"
#include "platform/events/key_codes.h"
#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/text.h"
#include "sequencer/clock/sequencer_clock.h"
#include "sequencer/clock/transport_clock.h"
#include "sequencer/midi/arpeggiator/arp_slots.h"
#include "sequencer/midi/realtime_processors.h"
#include "song/documents/document_hooks.h"
#include "song/model/window_redraw.h"
#include "toolkit/dialogs/nib_dialog_text.h"
#include "toolkit/dialogs/nib_dialog_views.h"
#include "toolkit/windows/app_windows.h"

namespace {

// The last octave the key area can show. With octave 8 and five octaves fitting, DrawKeyArea shows
// min(5, 10 - 8 + 1) = 3.
constexpr int32_t kLastShownOctave = 10;
// The span of the bend thumb's travel, 8191 + 8192; SendPitchBend offsets the value by 8192 into
// 0..16383.
constexpr int32_t kBendMaximum = 16383;
constexpr int32_t kModMaximum = 127;
// The content height without the arpeggiator panel; HandleKeyboardBounds adds kArpPanelHeight
// while the panel shows.
constexpr int32_t kKeysFixedHeight = 140;
// LayOutKeyboardWindow subtracts this and 5 pixels from the width before counting whole octaves.
constexpr int32_t kKeyAreaLeft = 76;
const RGBColor kHighlight{0x3333, 0x6666, 0xCCCC};
const RGBColor kLimitHighlight{0x9999, 0xBBBB, 0xEEEE};
const RGBColor kBlack{0, 0, 0};
const RGBColor kWhite{0xFFFF, 0xFFFF, 0xFFFF};

// The HeldKeysStamp value the key area was last redrawn for; the idle pass redraws when they
// differ.
uint32_t gShownKeysStamp = 0;
// Visibility at the previous idle pass, so capture is switched only when the window is shown or
// hidden.
bool gWasShown = false;
// The program's default velocity (the editors' velocity field) as the velocity field last showed it.
int32_t gShownDefaultVelocity = -1;

int32_t ControlIdOf(ControlRef control) {
  ControlID id{};
  GetControlID(control, &id);
  return id.id;
}

// An empty rectangle comes back when there is no window or no such view. WheelValueAt then finds
// bottom (-4) <= top (3) and returns the minimum.
Rect ViewBounds(int32_t id) {
  Rect r{};
  ControlRef view = nullptr;
  if (KeyboardWindow() && FindDialogView(KeyboardWindow(), id, &view) == noErr && view) GetControlBounds(view, &r);
  return r;
}

// The processors that play the program's own input (every source, thru on).
bool PlaysOwnInput(RealtimeProcessor* p) { return p->sourceId == 0 && (StateOf(p)->flags & kProcessorLive); }

// When this is false the key area shows "MIDI Thru Off".
bool AnyActiveInput() {
  for (RealtimeProcessor* p = gMidiInputs; p; p = p->next)
    if (PlaysOwnInput(p)) return true;
  return false;
}

// What the key area lights: the keys held on the program's own input, narrowed by the
// arpeggiator's range mode while it plays them, the chord it collected, and the range's limit
// keys (drawn paler) unless the chord holds them.
struct LitKeys {
  // Indexed by note 0..127. A limit of -1 means none; HeldKeysStamp hashes it as key + 1 = 0.
  bool on[128] = {};
  int32_t limits[2] = {-1, -1};
};

// Decides whether a held key lights for a range mode. Mode 0 lights only while learning, and mode
// 2 always lights. Mode 3 with a high key set and not learning lights keys in [low, high). Every
// other case lights keys outside that range, or every key when high <= low. Example: low 60, high
// 72, mode 1: key 64 stays dark and key 72 lights, because high is exclusive.
bool HeldKeyShows(int32_t key, int32_t rangeMode, const uint8_t* slot, bool learning) {
  const int32_t low = slot[kArpLowKey], high = slot[kArpHighKey];
  const bool inside = key >= low && key < high;
  switch (rangeMode) {
    case 0: return learning;
    case 2: return true;
    case 3:
      if (high && !learning) return inside;
      [[fallthrough]];
    default: return !(high > low && inside);
  }
}

// The collected chord and the limits are added only while the arpeggiator switch is on and the
// panel shows. The chord list ends at chosenCount or at its first zero entry. Only the selected
// slot reads its pattern's range mode; other slots use mode 0, so their held keys light only while
// learning. With the switch off, every held key lights.
void AddProcessorKeys(RealtimeProcessor* p, LitKeys* lit) {
  const ProcessorState* s = StateOf(p);
  uint8_t* slot = gArpeggiatorSwitch ? ArpSlotAt(s->arpSlot) : nullptr;
  const ArpState* st = slot ? ArpStateOf(slot) : nullptr;
  if (slot && st && IsArpPanelShown()) {
    for (int32_t i = 0; i < st->chosenCount && st->chosen[i]; ++i) lit->on[st->chosen[i] & 0x7F] = true;
    // The pale limit keys are set only when the high key is nonzero and neither limit is already
    // lit by the chord.
    if (slot[kArpHighKey] && !lit->on[slot[kArpLowKey] & 0x7F] && !lit->on[slot[kArpHighKey] & 0x7F]) {
      lit->limits[0] = slot[kArpLowKey];
      lit->limits[1] = slot[kArpHighKey];
    }
  }
  const bool learning = st && st->learning.load() != 0;
  const int32_t rangeMode = slot && s->arpSlot == SelectedArpSlot() ? ArpPattern(slot, slot[kArpCurrentPattern] & 7)[kArpRangeMode] : 0;
  for (int32_t key = 0; key < 128; ++key)
    if (s->held[key] && (!slot || HeldKeyShows(key, rangeMode, slot, learning))) lit->on[key] = true;
}

// Lit keys are the union over every processor that plays the program's own input.
LitKeys CollectLitKeys() {
  LitKeys lit;
  for (RealtimeProcessor* p = gMidiInputs; p; p = p->next)
    if (PlaysOwnInput(p)) AddProcessorKeys(p, &lit);
  return lit;
}

// k is the octave relative to the first one shown. Example: note 62 with firstOctave 4 gives k = 5
// - 4 = 1 and s = 2. A white key's lower part is painted as well.
void HighlightKeyboardKey(const Rect& area, int32_t firstOctave, int32_t note, const RGBColor& color) {
  int32_t k = note / 12 - firstOctave, s = note % 12;
  Rect upper = GetKeyUpperRect(k, s), lower{};
  OffsetRect(&upper, area.left, area.top);
  RGBForeColor(&color);
  PaintRect(&upper);
  if (GetWhiteKeyLowerRect(k, s, &lower)) {
    OffsetRect(&lower, area.left, area.top);
    PaintRect(&lower);
  }
}

// Each white key gets a black dividing line at the right edge of its lower part, from one pixel
// below the area's top to one above its bottom.
void DrawOctave(const Rect& area, int32_t k) {
  for (int32_t s = 0; s < 12; ++s) {
    Rect upper = GetKeyUpperRect(k, s), lower{};
    OffsetRect(&upper, area.left, area.top);
    bool white = GetWhiteKeyLowerRect(k, s, &lower);
    RGBForeColor(white ? &kWhite : &kBlack);
    PaintRect(&upper);
    if (white) {
      OffsetRect(&lower, area.left, area.top);
      PaintRect(&lower);
      RGBForeColor(&kBlack);
      MoveTo(int16_t(lower.right), int16_t(area.top + 1));
      LineTo(int16_t(lower.right), int16_t(area.top + kKeyAreaHeight - 1));
    }
  }
}

// Draws in this order: frame, blank octaves, held highlights, pale limits, then the label. Each
// later layer paints over the earlier ones.
void DrawKeyArea(ControlRef control, SInt16) {
  Rect area;
  GetControlBounds(control, &area);
  RGBForeColor(&kBlack);
  FrameRect(&area);
  int32_t octave = GetKeyboardOctave();
  int32_t shown = std::min<int32_t>(gKeyboardOctaveCount, kLastShownOctave - octave + 1);
  for (int32_t k = 0; k < shown; ++k) DrawOctave(area, k);
  // This keeps the highlight loop inside lit.on. Octave 9 with two octaves shown would reach (9 +
  // 2) * 12 = 132; it is clipped to 128.
  int32_t high = std::min(128, (octave + shown) * 12);
  const LitKeys lit = CollectLitKeys();
  for (int32_t key = octave * 12; key < high; ++key)
    if (lit.on[key]) HighlightKeyboardKey(area, octave, key, kHighlight);
  for (int32_t key : lit.limits)
    if (key >= octave * 12 && key < high) HighlightKeyboardKey(area, octave, key, kLimitHighlight);
  uint8_t* slot = CurrentArpSlot();
  const char* text = nullptr;
  ArpState* st = slot ? ArpStateOf(slot) : nullptr;
  uint32_t learning = st ? st->learning.load() : 0;
  // Learning the low or high note takes precedence over the thru warning.
  if (learning == 1) text = "Select Low Note";
  else if (learning == 2) text = "Select High Note";
  else if (!AnyActiveInput()) text = "MIDI Thru Off";
  RGBForeColor(&kBlack);
  if (!text) return;
  // The label box is 126 pixels wide, centred in the area and 22 pixels tall along its bottom
  // edge.
  Rect box{int16_t(area.bottom - 23), int16_t((area.left + area.right) / 2 - 63), int16_t(area.bottom - 1),
           int16_t((area.left + area.right) / 2 + 63)};
  EraseRect(&box);
  TextSize(10);
  int16_t width = TextWidth(text, 0, int16_t(std::strlen(text)));
  MoveTo(int16_t((box.left + box.right - width) / 2), int16_t(box.top + 14));
  DrawText(text, 0, int16_t(std::strlen(text)));
}

// Any point inside the bounds counts as the button part, so every click in a pane is tracked.
ControlPartCode HitPane(ControlRef control, Point where) {
  Rect r;
  GetControlBounds(control, &r);
  return PtInRect(where, &r) ? kControlButtonPart : kControlNoPart;
}

// Playing with the mouse: the note under the pointer sounds until the pointer leaves its key
// (the next one sounds then) or the button comes up.
ControlPartCode TrackKeyArea(ControlRef control, Point start, ControlActionUPP) {
  // Capture is asked for on every click here, even one that then falls outside the area.
  SetKeyboardCapture(true);
  Rect area;
  GetControlBounds(control, &area);
  if (!PtInRect(start, &area)) return kControlNoPart;
  const uint8_t status = uint8_t(0x90 | gKeyboardChannel);
  const int32_t octave = GetKeyboardOctave();
  int32_t held = -1;
  Point mouse = start;
  for (bool down = true; down;) {
    int32_t note = KeyboardNoteAtPoint(mouse.h - area.left, mouse.v - area.top, octave);
    // A note outside 0..127 ends the tracking; the held note is released after the loop.
    if (note < 0 || note > 127) break;
    // The old note is released with a note-on of velocity 0 before the new one starts, so at most
    // one mouse note sounds at a time.
    if (note != held) {
      if (held >= 0) InjectMidiMessage(status, uint8_t(held), 0);
      InjectMidiMessage(status, uint8_t(note), uint16_t(GetKeyboardVelocity()));
      held = note;
      RedrawKeyArea();
    }
    Point global{};
    GetGlobalMouse(&global);
    down = WaitMouseMoved(global) || StillDown();  // held still past the wait: still held
    GetMouse(&mouse);
  }
  // Whatever note was sounding when the button came up or the pointer left is released here.
  if (held >= 0) InjectMidiMessage(status, uint8_t(held), 0);
  RedrawKeyArea();
  return kControlButtonPart;
}

void DrawWheelTrack(ControlRef control, SInt16) {
  Rect r;
  GetControlBounds(control, &r);
  const RGBColor groove{0x5555, 0x5555, 0x5555};
  RGBForeColor(&groove);
  PaintRect(&r);
  RGBForeColor(&kBlack);
  FrameRect(&r);
}

// The thumb's ridges move with it, so that the wheel seems to roll.
void DrawWheelThumb(ControlRef control, SInt16) {
  Rect r;
  GetControlBounds(control, &r);
  const RGBColor face{0xCCCC, 0xCCCC, 0xCCCC};
  RGBForeColor(&face);
  PaintRect(&r);
  RGBForeColor(&kBlack);
  FrameRect(&r);
  // The ridges are 3 pixels apart. A thumb top of 40 puts the first ridge at 43; a top of 42 puts
  // it at 44.
  for (int16_t v = int16_t(r.top + 2 + r.top % 3); v < r.bottom - 1; v = int16_t(v + 3)) {
    MoveTo(int16_t(r.left + 2), v);
    LineTo(int16_t(r.right - 3), v);
  }
}

bool IsBendWheel(int32_t id) { return id == kKeysBendTrack || id == kKeysBendThumb; }

// The value at the mouse's height on a wheel's track.
int32_t WheelValueAt(int32_t trackId, int16_t v, int32_t min, int32_t max) {
  Rect r = ViewBounds(trackId);
  int32_t top = r.top + 3, bottom = r.bottom - 3 - 1;
  if (bottom <= top) return min;
  return std::clamp(min + MulDivRound(bottom - v, max - min, bottom - top), min, max);
}

// Either a thumb or its track maps to that wheel's track for the value.
void ApplyWheel(int32_t id, int16_t v) {
  if (IsBendWheel(id)) SendPitchBend(KeyboardWindow(), WheelValueAt(kKeysBendTrack, v, -8192, 8191));
  else SendModWheel(KeyboardWindow(), WheelValueAt(kKeysModTrack, v, 0, kModMaximum));
}

// The value at the click is sent at once, then again on each pass while the button stays down.
// Modulation keeps its last value; the bend goes back to 0.
ControlPartCode TrackWheel(ControlRef control, Point start, ControlActionUPP) {
  const int32_t id = ControlIdOf(control);
  ApplyWheel(id, start.v);
  for (bool down = true; down;) {
    Point global{}, mouse{};
    GetGlobalMouse(&global);
    down = WaitMouseMoved(global) || StillDown();  // held still past the wait: still held
    GetMouse(&mouse);
    if (down) ApplyWheel(id, mouse.v);
  }
  if (IsBendWheel(id)) SendPitchBend(KeyboardWindow(), 0);  // the bend springs back
  return kControlButtonPart;
}

// The octave shows through the idle pass (gKeyboardOctaveChanged) rather than here, so it returns
// early. For velocity, gShownDefaultVelocity records the new default so the idle pass does not
// resync over it.
void StepField(int32_t field, int32_t value) {
  switch (field) {
    case kKeysOctaveField:
      SetKeyboardOctave(value);
      gKeyboardOctaveChanged = 1;
      return;
    case kKeysVelocityField:
      SetEntryVelocityField(value);  // the editors' velocity is the same setting
      gKeyboardVelocity = uint8_t(value);
      gShownDefaultVelocity = gNoteEntryVelocity;
      break;
    case kKeysChannelField:
      // The field counts channels from 1, the setting from 0: field 1 is channel 0.
      gKeyboardChannel = uint8_t(value - 1);
      SetCurrentChannel(value - 1);
      break;
    case kKeysSpreadField: gKeyboardVelocityRandom = uint8_t(value); break;
    default: return;
  }
  ShowKeyboardNumber(field, value);
  InvalidateEditorWindow();
}

// The little arrows beside the fields step their field by one (the modulation field by two).
void KeyboardControlAction(ControlRef control, ControlPartCode part) {
  // Each arrows control's id is one more than its field's id (4/3, 7/6, 10/9, 12/11), hence arrows
  // - 1.
  const int32_t arrows = ControlIdOf(control);
  int32_t step = part == kControlUpButtonPart ? 1 : part == kControlDownButtonPart ? -1 : 0;
  int32_t old = GetControl32BitValue(control);
  // Reading the value back catches the control's own limits. At a limit, now equals old and
  // nothing is stepped.
  SetControl32BitValue(control, old + step);
  int32_t now = GetControl32BitValue(control);
  if (step == 0 || now == old) return;
  StepField(arrows - 1, now);
}

// A view that isn't found is skipped; track may be null, as for the velocity bar.
void InstallPane(WindowRef w, int32_t id, ControlUserPaneDrawUPP draw, ControlUserPaneTrackingUPP track) {
  ControlRef view = nullptr;
  if (FindDialogView(w, id, &view) == noErr && view) SetUserPaneProcs(view, draw, HitPane, track);
}

void DrawVelocityBar(ControlRef control, SInt16) {
  Rect r, filled;
  GetControlBounds(control, &r);
  filled = r;
  // The bar is scaled over 130, not 127. A 130-pixel bar fills 127 pixels at velocity 127.
  filled.right = int16_t(r.left + MulDivRound(gKeyboardVelocity, r.right - r.left, 130));
  EraseRect(&r);
  const RGBColor level{0x6666, 0x9999, 0xCCCC};
  // The deeper colour means the bar sets the velocity; the pale one means the field sets it.
  RGBForeColor(gVelocityFromBar ? &level : &kLimitHighlight);
  PaintRect(&filled);
  RGBForeColor(&kBlack);
  FrameRect(&r);
}

// While the bar sets the velocity: the pointer within its extent and not above it.
void FollowVelocityBar(WindowRef w) {
  // Called on each idle pass. The pointer counts when it is horizontally within the bar and
  // vertically from the bar's top down to the content's bottom. Example: a 260-pixel bar with the
  // pointer 130 pixels in gives 130 * 130 / 260 = 65.
  if (!gVelocityFromBar) return;
  SetPortWindowPort(w);
  Point mouse{};
  GetMouse(&mouse);
  Rect bar = ViewBounds(kKeysVelocityBar), content{};
  GetWindowPortBounds(w, &content);
  if (mouse.h < bar.left || mouse.h > bar.right || mouse.v < bar.top || mouse.v > content.bottom) return;
  int32_t velocity = std::clamp(MulDivRound(mouse.h - bar.left, 130, std::max(bar.right - bar.left, 1)), 0, 127);
  // Nothing is shown or redrawn unless the velocity changed.
  if (velocity == gKeyboardVelocity) return;
  gKeyboardVelocity = uint8_t(velocity);
  ShowKeyboardNumber(kKeysVelocityField, velocity);
  RedrawDialogView(w, kKeysVelocityBar);
}

// Set around SizeWindow, so the bounds event that the resize itself raises returns at once instead
// of snapping again.
bool gResizing = false;

// Acts only on size changes: it snaps the width, fixes the height, lays out, and still returns
// eventNotHandledErr so the default handling runs too.
OSStatus HandleKeyboardBounds(EventHandlerCallRef, EventRef event, void*) {
  UInt32 attributes = 0;
  GetEventParameter(event, kEventParamAttributes, typeUInt32, nullptr, sizeof attributes, nullptr, &attributes);
  WindowRef w = KeyboardWindow();
  if (!w || gResizing || !(attributes & kWindowBoundsChangeSizeChanged)) return eventNotHandledErr;
  Rect content{};
  GetWindowPortBounds(w, &content);
  int32_t width = SnapKeyboardWidth(content.right - content.left, IsArpPanelShown());
  int32_t height = kKeysFixedHeight + (IsArpPanelShown() ? kArpPanelHeight : 0);
  gResizing = true;
  if (width != content.right - content.left || height != content.bottom - content.top)
    SizeWindow(w, int16_t(width), int16_t(height), true);
  gResizing = false;
  LayOutKeyboardWindow();
  return eventNotHandledErr;
}

OSStatus HandleKeyboardWindowEvent(EventHandlerCallRef, EventRef event, void*) {
  switch (GetEventClass(event)) {
    case kEventClassCommand: {
      HICommand command{};
      GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr, &command);
      WindowRef w = KeyboardWindow();
      int32_t id = int32_t(command.commandID);
      if (id == kKeysVelocitySource) {
        // The source popup's value, 1 for the field and 2 for the bar; with no window the field is
        // chosen.
        SetVelocitySource(w ? GetDialogViewValue(w, id) : 1);
        return noErr;
      }
      // A result of 0 from the window's command handler means handled.
      int32_t result = HandleKeyboardWindowCommand(w, id, w ? GetDialogViewValue(w, id) : 0);
      return result == 0 ? OSStatus(noErr) : OSStatus(eventNotHandledErr);
    }
    case kEventClassWindow:
      // Activation asks for capture, which holds only while the window has the focus; deactivation
      // always drops it.
      if (GetEventKind(event) == kEventWindowActivated) SetKeyboardCapture(true);
      if (GetEventKind(event) == kEventWindowDeactivated) SetKeyboardCapture(false);
      return eventNotHandledErr;  // the program shows, hides and closes the window
    case kEventClassKeyboard: {
      // The typing keys play through the clock's key poll; command keys go on to the menus.
      UInt32 modifiers = 0;
      GetEventParameter(event, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof modifiers, nullptr, &modifiers);
      // A key taken here is not acted on further. Shift alone does not stop capture; command,
      // control or option send the key on.
      return gKeyboardCapture && !(modifiers & (cmdKey | controlKey | optionKey)) ? OSErr(noErr) : OSErr(eventNotHandledErr);
    }
    default:
      return eventNotHandledErr;
  }
}

// Hashes everything the key area draws from with an FNV-1a style xor-multiply: the lit flags, the
// limits, the learning state in bits 8 and up, and the thru flag at bit 12. Any change means a
// redraw.
uint32_t HeldKeysStamp() {
  uint32_t stamp = 2166136261u;
  const LitKeys lit = CollectLitKeys();
  for (int32_t key = 0; key < 128; ++key) stamp = (stamp ^ uint32_t(lit.on[key])) * 16777619u;
  for (int32_t key : lit.limits) stamp = (stamp ^ uint32_t(key + 1)) * 16777619u;
  ArpState* st = CurrentArpSlot() ? ArpStateOf(CurrentArpSlot()) : nullptr;
  return stamp ^ (st ? st->learning.load() << 8 : 0) ^ uint32_t(AnyActiveInput()) << 12;
}

}  // namespace

// Checks in this order: the arpeggiator grid, the key area (the note's name over the key's upper
// rectangle), then the control under the point. Notes below the first shown octave give no tag.
bool ShowKeyboardHelpTag(Point local, HMHelpContentRec* tag) {
  constexpr int16_t kHelpStrings = 194;
  WindowRef w = KeyboardWindow();
  if (!w) return false;
  if (ArpGridHelpTag(local, tag)) return true;
  Rect area = ViewBounds(kKeysKeyArea);
  if (PtInRect(local, &area)) {
    const int32_t octave = GetKeyboardOctave();
    int32_t note = KeyboardNoteAtPoint(local.h - area.left, local.v - area.top, octave);
    if (note < 0 || note > 127 || note < octave * 12) return false;
    Str255 name;
    MakeNoteName(name, note, 0);
    gScratchRect = GetKeyUpperRect((note - octave * 12) / 12, note % 12);
    OffsetRect(&gScratchRect, area.left, area.top);
    FillHelpTagFromText(tag, name);
    return true;
  }
  ControlPartCode part = kControlNoPart;
  ControlRef control = FindControlUnderMouse(local, w, &part);
  if (!control) return false;
  int32_t id = ControlIdOf(control);
  // The thumbs share their track's help text.
  if (id == kKeysBendThumb) id = kKeysBendTrack;
  if (id == kKeysModThumb) id = kKeysModTrack;
  Str255 title;
  // The title is entry 2 * (id - 4) + 1 of the list; the key area, id 8, would read entry 9.
  GetIndString(title, kHelpStrings, int16_t(2 * (id - 4) + 1));
  if (id < 4 || title[0] == 0) return false;
  GetControlBounds(control, &gScratchRect);
  FillHelpTagFromStrings(tag, int16_t(id - 4), kHelpStrings);
  // The pattern button of the chain's start says that it plays.
  if (id - kArpFirstPatternButton == CurrentArpSlot()[kArpChainStart]) {
    static const unsigned char kPlaying[] = "\012 (playing)";
    HMHelpContent& first = tag->content[kHMMinimumContentIndex];
    first.contentType = kHMPascalStrContent;
    std::memcpy(first.u.tagString, title, size_t(title[0]) + 1);
    // " (playing)" is appended only when the result fits a Pascal string's 255 bytes; otherwise
    // the title stands alone.
    if (title[0] + kPlaying[0] <= 255) {
      std::memcpy(first.u.tagString + 1 + title[0], kPlaying + 1, kPlaying[0]);
      first.u.tagString[0] = uint8_t(title[0] + kPlaying[0]);
    }
  }
  return true;
}

// Null until the window record holds the keyboard's kind.
WindowRef KeyboardWindow() {
  return gKeyboardWindowRecord.kind == kKeyboardWindowKind ? gKeyboardWindowRecord.window : nullptr;
}

void ShowKeyboardNumber(int32_t id, int32_t n) {
  if (WindowRef w = KeyboardWindow()) SetDialogNumber(w, n, id);
}

void RedrawKeyArea() {
  if (WindowRef w = KeyboardWindow()) RedrawDialogView(w, kKeysKeyArea);
}

// d is the thumb's free travel; value 0 puts it at the bottom and maximum at the top. Example:
// track 100 and thumb 20 tall gives d = 80; the centred bend, 8192 of 16383, rounds to 40, so top
// = t.top + 40.
void PositionWheelThumb(WindowRef window, int32_t trackId, int32_t thumbId, int32_t value, int32_t maximum) {
  ControlRef track = nullptr, thumb = nullptr;
  if (!window || FindDialogView(window, trackId, &track) != noErr || FindDialogView(window, thumbId, &thumb) != noErr)
    return;
  Rect t, b;
  GetControlBounds(track, &t);
  GetControlBounds(thumb, &b);
  int32_t d = (t.bottom - t.top) - (b.bottom - b.top);
  int32_t top = t.top + (d - MulDivRound(d, value, maximum));
  MoveControl(thumb, b.left, int16_t(top));
  RedrawDialogView(window, trackId);
  RedrawDialogView(window, thumbId);
}

void SendModWheel(WindowRef window, int32_t value) {
  InjectModWheel(value);
  if (!window) return;
  // The field and thumb show the value InjectModWheel kept, not the argument.
  ShowKeyboardNumber(kKeysModField, gModWheelValue);
  PositionWheelThumb(window, kKeysModTrack, kKeysModThumb, gModWheelValue, kModMaximum);
}

void SendPitchBend(WindowRef window, int32_t value) {
  InjectPitchBend(value);
  if (!window) return;
  ShowKeyboardNumber(kKeysBendField, gPitchBendValue);
  PositionWheelThumb(window, kKeysBendTrack, kKeysBendThumb, gPitchBendValue + 8192, kBendMaximum);
}

void StepKeyboardWheel(WindowRef window, int32_t part) {
  // Each arrow click moves the modulation by 2.
  int32_t step = part == kControlUpButtonPart ? 2 : part == kControlDownButtonPart ? -2 : 0;
  if (step) SendModWheel(window, gModWheelValue + step);
}

void SetVelocitySource(int32_t value) {
  // Only 2 selects the bar; any other value selects the field.
  gVelocityFromBar = value == 2 ? 1 : 0;
  if (WindowRef w = KeyboardWindow()) {
    const uint8_t fields[] = {kKeysSpreadField, kKeysSpreadArrows, kKeysVelocityArrows};
    for (uint8_t id : fields) {
      ControlRef view = nullptr;
      // While the bar sets the velocity, the spread field and the spread and velocity arrows are
      // disabled.
      if (FindDialogView(w, id, &view) == noErr && view) gVelocityFromBar ? DeactivateControl(view) : ActivateControl(view);
    }
    RedrawDialogView(w, kKeysVelocityBar);
  }
  // Going back to the field restores the velocity from the default velocity.
  if (!gVelocityFromBar) SyncKeyboardVelocityControl();
}

int32_t SnapKeyboardWidth(int32_t width, bool panelShown) {
  // Width is 82 fixed pixels plus whole octaves, rounded to the nearest and kept to 1..8. With
  // octave width W, a width of 82 + 2.6W gives (3.1W) / W = 3 octaves.
  int32_t octaves = std::clamp((width - 82 + kKeyOctaveWidth / 2) / kKeyOctaveWidth, 1, 8);
  int32_t snapped = 82 + kKeyOctaveWidth * octaves;
  // With the panel shown, the width also holds 16..32 grid columns after 50 pixels, with the
  // column count truncated.
  if (panelShown) snapped = std::max(snapped, 50 + kArpGridColumnWidth * std::clamp((width - 50) / kArpGridColumnWidth, 16, 32));
  return std::max(snapped, kKeysNibWidth);
}

int32_t KeyboardWidthForSteps(int32_t width, int32_t steps, bool panelShown) {
  if (!panelShown) return width;
  const int32_t wanted = 50 + kArpGridColumnWidth * std::clamp(steps, 16, 32);
  // Only a wider wanted width is snapped; a window already wide enough is returned unchanged.
  return wanted > width ? SnapKeyboardWidth(wanted, true) : width;
}

void FitKeyboardWindowToSteps(int32_t steps) {
  WindowRef w = KeyboardWindow();
  if (!w) return;
  Rect content{};
  GetWindowPortBounds(w, &content);
  const int32_t width = content.right - content.left;
  const int32_t wanted = KeyboardWidthForSteps(width, steps, IsArpPanelShown());
  // The window only grows here; it is laid out either way.
  if (wanted > width) SizeWindow(w, int16_t(wanted), int16_t(content.bottom - content.top), true);
  LayOutKeyboardWindow();
}

void LayOutKeyboardWindow() {
  WindowRef w = KeyboardWindow();
  if (!w) return;
  Rect content{};
  GetWindowPortBounds(w, &content);
  int32_t width = content.right - content.left;
  // Example: with width 82 + 3W, (3W + 1) / W gives 3 octaves.
  gKeyboardOctaveCount = uint8_t(std::clamp((width - 5 - kKeyAreaLeft) / kKeyOctaveWidth, 1, 8));
  ControlRef view = nullptr;
  // The key area and the velocity bar both take the octaves' width and keep their heights.
  for (int32_t id : {kKeysKeyArea, kKeysVelocityBar}) {
    Rect r = ViewBounds(id);
    if (FindDialogView(w, id, &view) == noErr && view)
      SizeControl(view, int16_t(kKeyOctaveWidth * gKeyboardOctaveCount), int16_t(r.bottom - r.top));
  }
  Rect panel = ViewBounds(kArpPanelView);
  if (FindDialogView(w, kArpPanelView, &view) == noErr && view) SizeControl(view, int16_t(width), int16_t(panel.bottom - panel.top));
  // The grid shows as many columns as fit after 50 pixels, kept to 16..32.
  SetArpGridColumns(std::clamp((width - 50) / kArpGridColumnWidth, 16, 32));
  InvalWindowRect(w, &content);
}

bool IsKeyboardWindowFocused(WindowRef window) {
  if (!window || !IsWindowVisible(window)) return false;
  WindowClass cls = 0;
  GetWindowClass(window, &cls);
  // A floating window counts as focused whenever it is visible; any other class must be the front
  // document window.
  if (cls == kFloatingWindowClass) return true;
  return GetFrontDocWindow() == window;
}

void SetKeyboardCapture(bool on) {
  // Asking for capture while the window lacks the focus leaves it off.
  gKeyboardCapture = on && IsKeyboardWindowFocused(KeyboardWindow());
  gTransportClock.pollKeys = gKeyboardCapture ? 1 : 0;
  // The idle clock is woken so the key poll starts now rather than on its next wake.
  if (gKeyboardCapture) WakeIdleClock();
}

void SyncKeyboardVelocityControl() {
  gShownDefaultVelocity = gNoteEntryVelocity;
  // A default velocity of 0 plays as 1.
  gKeyboardVelocity = uint8_t(std::clamp<int32_t>(gNoteEntryVelocity, 1, 127));
  ShowKeyboardNumber(kKeysVelocityField, gKeyboardVelocity);
  ControlRef arrows = nullptr;
  if (KeyboardWindow() && FindDialogView(KeyboardWindow(), kKeysVelocityArrows, &arrows) == noErr)
    SetControl32BitValue(arrows, gKeyboardVelocity);
}

void ApplyDocumentKeyboardVelocity(int8_t velocity) {
  // Zero or negative values leave the default velocity as it is.
  if (velocity <= 0) return;
  gNoteEntryVelocity = uint8_t(velocity);
  SyncKeyboardVelocityControl();
}

void InstallKeyboardDocumentHooks() { gDocumentHooks.setKeyboardVelocity = ApplyDocumentKeyboardVelocity; }

OSStatus CreateKeyboardWindow() {
  OSStatus err = CreateNibAppWindow("keys", GetWindowSlot(kKeyboardWindowKind), &gKeyboardWindowRecord,
                                    HandleKeyboardWindowEvent, kKeyboardWindowKind, "keys");
  if (err != noErr) return err;
  // listedFlag is set right after creation succeeds.
  gKeyboardWindowRecord.listedFlag = 1;
  WindowRef w = gKeyboardWindowRecord.window;
  static ControlUserPaneDrawUPP drawKeys = DrawKeyArea, drawTrack = DrawWheelTrack, drawThumb = DrawWheelThumb;
  static ControlUserPaneTrackingUPP trackKeys = TrackKeyArea, trackWheel = TrackWheel;
  InstallPane(w, kKeysKeyArea, drawKeys, trackKeys);
  for (int32_t id : {kKeysBendTrack, kKeysModTrack}) InstallPane(w, id, drawTrack, trackWheel);
  for (int32_t id : {kKeysBendThumb, kKeysModThumb}) InstallPane(w, id, drawThumb, trackWheel);
  for (int32_t id : {kKeysOctaveArrows, kKeysVelocityArrows, kKeysChannelArrows, kKeysSpreadArrows}) {
    ControlRef arrows = nullptr;
    if (FindDialogView(w, id, &arrows) == noErr && arrows) SetControlAction(arrows, KeyboardControlAction);
  }
  InstallArpGrid(w);
  InstallArpPanelControls(w);
  static ControlUserPaneDrawUPP drawBar = DrawVelocityBar;
  InstallPane(w, kKeysVelocityBar, drawBar, nullptr);
  static const EventTypeSpec kBounds[] = {{kEventClassWindow, kEventWindowBoundsChanged}};
  // Resizing has its own handler on the window's target, separate from the one passed to
  // CreateNibAppWindow.
  InstallEventHandler(GetWindowEventTarget(w), NewEventHandlerUPP(HandleKeyboardBounds), 1, kBounds, nullptr, nullptr);
  SyncKeyboardVelocityControl();
  // The bend thumb starts centred (8192 of 16383) and the modulation thumb at the bottom.
  PositionWheelThumb(w, kKeysBendTrack, kKeysBendThumb, 8192, kBendMaximum);
  PositionWheelThumb(w, kKeysModTrack, kKeysModThumb, 0, kModMaximum);
  ShowArpPatternInPanel();
  return noErr;
}

void KeyboardWindowIdle() {
  WindowRef w = KeyboardWindow();
  if (!w) return;
  bool shown = IsWindowVisible(w);
  // Capture follows visibility only on a change, so activation events keep control in between.
  if (shown != gWasShown) SetKeyboardCapture(shown);
  gWasShown = shown;
  if (!shown) return;
  if (gKeyboardOctaveChanged) {
    gKeyboardOctaveChanged = 0;
    // The field shows the octave less 2, so the default octave 4 reads as 2; the arrows keep the
    // unshifted value.
    ShowKeyboardNumber(kKeysOctaveField, GetKeyboardOctave() - 2);
    ControlRef arrows = nullptr;
    if (FindDialogView(w, kKeysOctaveArrows, &arrows) == noErr) SetControl32BitValue(arrows, GetKeyboardOctave());
    RedrawKeyArea();
  }
  // While the bar sets the velocity, a changed default is not pulled in.
  if (gNoteEntryVelocity != gShownDefaultVelocity && !gVelocityFromBar) SyncKeyboardVelocityControl();
  FollowVelocityBar(w);
  uint32_t stamp = HeldKeysStamp();
  if (stamp != gShownKeysStamp) {
    gShownKeysStamp = stamp;
    RedrawKeyArea();
  }
  ArpGridIdle();
}
