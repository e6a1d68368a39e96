/*
 * The conductor list window's header controls: four edit fields for the song's initial meter
 * numerator, denominator, tempo and key tonic, each with little arrows, a static mode text, the
 * insert pop-up and the repeat check box. Controls are found by ControlID, using one signature for
 * the header views and another for the arrows, with the view number as the id. Clicks reach
 * TrackConductorListControl and keys reach HandleConductorListKey, and both end by calling
 * RefreshCLEditorFields so the controls show the song's values again. gTypedView records which
 * field has unapplied typing, so a redraw with keepFocused leaves that text alone.
 */
#include "editing/conductor_list/conductor_list_header.h"

#include <algorithm>

#include "editing/conductor_list/conductor_list_edit.h"
#include "editing/conductor_list/conductor_list_rows.h"
#include "editing/conductor_list/conductor_list_window.h"
#include "editors/key_commands.h"
#include "performance/performance_tools.h"
#include "platform/controls/control_types.h"
#include "platform/events/carbon_events.h"
#include "platform/events/key_codes.h"
#include "platform/menus/menus.h"
#include "song/conductor/conductor_map.h"
#include "song/events/time_selection.h"
#include "toolkit/dialogs/dialog_text.h"
#include "toolkit/dialogs/note_names.h"
#include "toolkit/drawing/text_drawing.h"
#include "toolkit/windows/app_windows.h"

namespace {

// Only views 3 to 6 are edit fields. The mode (7) is static text and the last view the refresh
// loops reach.
constexpr int16_t kFirstField = kConductorHeaderNumerator;
constexpr int16_t kLastField = kConductorHeaderTonic;
// The repeat box is created last, so MakeConductorListControls treats its presence as a sign that
// the controls already exist.
constexpr int16_t kRepeatView = 9;
constexpr int16_t kInsertView = 8;
constexpr int16_t kInsertMenuId = 31950;
constexpr OSType kHeaderSignature = FourCC("CLED");
constexpr OSType kArrowsSignature = FourCC("CLAR");
// The fields' commands, by view 3..6: beats per bar, denominator, tempo, key.
constexpr UInt32 kFieldCommands[] = {FourCC("CLTN"), FourCC("CLTD"), FourCC("CLTM"), FourCC("CLKS")};

// The field typed into since the fields last showed the song's values (0: none).
int16_t gTypedView = 0;

bool IsField(int16_t view) { return view >= kFirstField && view <= kLastField; }

WindowRef ListWindowRef() {
  AppWindow* w = GetWindowForKind(kConductorListKind);
  return GetAppWindowRef(w);
}

ControlRef FindById(OSType signature, int16_t view) {
  WindowRef window = ListWindowRef();
  ControlRef control = nullptr;
  ControlID id{signature, view};
  if (!window || GetControlByID(window, &id, &control) != noErr) return nullptr;
  return control;
}

// Returns 0 for a null control or a different signature. No header view is 0, so callers can treat
// 0 as "not ours".
int16_t ViewOf(ControlRef control, OSType signature) {
  ControlID id{};
  if (!control || GetControlID(control, &id) != noErr || id.signature != signature) return 0;
  return int16_t(id.id);
}

// The field's text (its first 255 characters).
void GetFieldText(ControlRef field, Str255 text) {
  // The reported size can exceed what was copied, so it is clamped to 255 before it becomes the
  // length byte.
  Size size = 0;
  text[0] = 0;
  if (!field || GetControlData(field, 0, kControlEditTextTextTag, 255, text + 1, &size) != noErr) return;
  text[0] = uint8_t(std::clamp<Size>(size, 0, 255));
}

void SetText(ControlRef control, ControlDataTag tag, ConstStr255Param text) {
  if (control) SetControlData(control, 0, tag, text[0], text + 1);
}

void SelectWholeText(ControlRef field) {
  // The range 0 to 32767 covers the whole text, so the next typed key replaces it.
  ControlEditTextSelectionRec all{0, 32767};
  SetControlData(field, 0, kControlEditTextSelectionTag, sizeof all, &all);
}

// A field taking the focus: typed keys are the field's, not the on-screen keyboard's.
void TookFocus(ControlRef field) {
  SelectWholeText(field);
  Draw1Control(field);
  SetKeyboardCapture(false);
}

// The counterpart of TookFocus: with no control focused, keys go back to the on-screen keyboard
// capture.
void GiveUpFocus() {
  if (WindowRef window = ListWindowRef()) ClearKeyboardFocus(window);
  SetKeyboardCapture(true);
}

// A space in a field's text drops what was typed there.
OSStatus FieldTextChanged(EventHandlerCallRef, EventRef, void* data) {
  // The field arrives through the handler's user data, which MakeField installs.
  auto* field = static_cast<ControlRef>(data);
  Str255 text;
  GetFieldText(field, text);
  gTypedView = ViewOf(field, kHeaderSignature);
  // Searches only the text[0] characters after the length byte. A hit clears the focus and
  // refreshes the fields, which drops the typed text.
  if (std::find(text + 1, text + 1 + text[0], ' ') != text + 1 + text[0]) ClearConductorHeaderFocus();
  // Not handled, so the field's standard text handling still runs on the change.
  return eventNotHandledErr;
}

ControlRef MakeField(WindowRef window, int16_t view) {
  Rect r{0, 0, 16, 40};
  ControlRef field = NewControl(window, &r, reinterpret_cast<ConstStr255Param>(""), true, 0, 0, 0, kControlEditTextProc, view);
  if (!field) return nullptr;
  ControlID id{kHeaderSignature, view};
  SetControlID(field, &id);
  // The view must be 3 to 6 here; any other view would index past the four commands.
  SetControlCommandID(field, kFieldCommands[view - kFirstField]);
  static const EventTypeSpec kTextChanged[] = {{kEventClassTextField, kEventTextDidChange}};
  InstallEventHandler(GetControlEventTarget(field), FieldTextChanged, 1, kTextChanged, field, nullptr);
  Rect a{0, 0, 16, 11};
  // The arrows share the field's view number under their own signature, so
  // GetConductorHeaderArrows finds them by the same view.
  if (ControlRef arrows = NewControl(window, &a, reinterpret_cast<ConstStr255Param>(""), true, 0, 0, 1, kControlLittleArrowsProc, view)) {
    ControlID arrowsId{kArrowsSignature, view};
    SetControlID(arrows, &arrowsId);
  }
  return field;
}

void Place(ControlRef control, const Rect& r, const ControlFontStyleRec* style) {
  if (!control) return;
  SetControlBounds(control, &r);
  if (style) SetControlFontStyle(control, style);
  Draw1Control(control);
}

// The little arrows of a field: its value a step up or down (StepConductorHeaderValue).
void StepCLEditorField(int16_t view, ControlPartCode part) {
  // Any other part, such as a release outside both buttons, gives 0 and changes nothing.
  int32_t delta = part == kControlUpButtonPart ? 1 : part == kControlDownButtonPart ? -1 : 0;
  if (delta == 0) return;
  int32_t value = GetConductorHeaderValue(view);
  // SetConductorHeaderValue makes the undoable step. The caller refreshes the fields afterwards.
  SetConductorHeaderValue(view, StepConductorHeaderValue(view, value, delta));
}

// The focused field's text applied; the fields then show the song's values, the field keeps
// the focus with its text selected.
void AcceptFocusedField(int16_t view) {
  ControlRef field = GetConductorHeaderControl(view);
  Str255 typed;
  GetFieldText(field, typed);
  ApplyConductorHeaderText(view, typed);
  // Refreshing without keepFocused resets gTypedView and replaces the typed text with the song's
  // value. The text is then selected again, so further typing starts afresh.
  RefreshCLEditorFields(false);
  SelectWholeText(field);
  Draw1Control(field);
}

void MoveFocus(bool back) {
  WindowRef window = ListWindowRef();
  if (!window) return;
  // Runs before the focus moves, so the field being left shows the song's value and its typing is
  // dropped.
  RefreshCLEditorFields(false);
  if ((back ? ReverseKeyboardFocus(window) : AdvanceKeyboardFocus(window)) != noErr) return;
  ControlRef focus = nullptr;
  GetKeyboardFocus(window, &focus);
  if (focus) TookFocus(focus);
}

// The tonic the key field's text names now (typed or not), else the song's.
int32_t TonicFieldValue() {
  Str255 typed;
  GetFieldText(GetConductorHeaderControl(kConductorHeaderTonic), typed);
  // An empty field counts as no note. A typed note number is reduced to a pitch class, for example
  // 62 becomes 2.
  int32_t note = typed[0] ? ParseNoteOrNumber(typed, nullptr) : kNoNote;
  return note == kNoNote ? GetConductorHeaderValue(kConductorHeaderTonic) : note % 12;
}

bool TrackField(ControlRef field, Point local) {
  // Records whether this field held the focus before the click. A field newly focused gets its
  // whole text selected; a field that already had it keeps the caret the click placed.
  bool had = GetConductorHeaderFocus() == ViewOf(field, kHeaderSignature);
  // Switching fields first throws away what was typed in the field that had the focus.
  if (!had) RefreshCLEditorFields(false);
  HandleControlClick(field, local, EventModifiers(GetCurrentEventKeyModifiers()), ControlOwnActionUPP());
  if (!had && GetConductorHeaderFocus() == ViewOf(field, kHeaderSignature)) TookFocus(field);
  return true;
}

// The insert pop-up's menu: its title first (disabled, what the button shows), then the kinds
// in the order of their choices (tempo, key, meter, master volume).
MenuRef MakeInsertMenu() {
  // The menu's title is empty; the pop-up shows its first item, the disabled title, instead.
  MenuRef menu = NewMenu(kInsertMenuId, reinterpret_cast<ConstStr255Param>("\0"));
  if (!menu) return nullptr;
  AppendMenuItemTextLiteral(menu, GetConductorListText(kConductorInsertText));
  DisableMenuItem(menu, 1);
  for (int16_t text : {kConductorTempoText, kConductorKeyText, kConductorMeterText, kConductorVolumeText})
    AppendMenuItemTextLiteral(menu, GetConductorListText(text));
  return menu;
}

// A kind chosen from the insert pop-up: a record of it at the time selection; the pop-up shows
// its title again.
bool TrackInsertPopUp(ControlRef popUp, Point local) {
  // Any open row edit and header focus end before the pop-up tracks.
  CloseConductorListEdit();
  ClearConductorHeaderFocus();
  ControlPartCode part = TrackControl(popUp, local, nullptr);
  int32_t item = GetControl32BitValue(popUp);
  // Reset to the title item whatever was chosen, so the button always shows "insert".
  SetControl32BitValue(popUp, 1);
  if (part == kControlNoPart || item <= 1) return true;
  // Items 2 to 5 map to choices 1 to 4. For example, item 3 gives kInsertKeyRecord, which inserts
  // at the time selection's start tick.
  InsertConductorRecordOfKind(int16_t(item - 1), int32_t(gTimeSelection.start.tick));
  UpdateConductorListScroller(GetWindowForKind(kConductorListKind));
  DrawConductorListWindow();
  return true;
}

}  // namespace

void MakeConductorListControls(WindowRef window) {
  ControlID repeatId{kHeaderSignature, kRepeatView};
  ControlRef existing = nullptr;
  // Running a second time on the same window finds the repeat box and does nothing.
  if (!window || GetControlByID(window, &repeatId, &existing) == noErr) return;
  for (int16_t view = kFirstField; view <= kLastField; ++view) MakeField(window, view);
  Rect r{0, 0, 16, 60};
  if (ControlRef mode = NewControl(window, &r, reinterpret_cast<ConstStr255Param>(""), true, 0, 0, 0, kControlStaticTextProc,
                                   kConductorHeaderMode)) {
    ControlID modeId{kHeaderSignature, kConductorHeaderMode};
    SetControlID(mode, &modeId);
  }
  r = Rect{0, 0, 16, 80};
  if (ControlRef insert = NewControl(window, &r, reinterpret_cast<ConstStr255Param>(""), true, 0, -12345, 0, kControlPopupButtonProc,
                                     kInsertView)) {
    ControlID insertId{kHeaderSignature, kInsertView};
    SetControlID(insert, &insertId);
    SetControlCommandID(insert, FourCC("CLEM"));
    // The pop-up is given ownership of the menu through the owned-menu tag.
    if (MenuRef menu = MakeInsertMenu()) SetControlData(insert, 0, kControlPopupButtonOwnedMenuRefTag, sizeof menu, &menu);
    SetControl32BitValue(insert, 1);
  }
  r = Rect{0, 0, 16, 100};
  ControlRef box = NewControl(window, &r, GetConductorListText(kConductorRepeatText), true, 0, 0, 1, kControlCheckBoxProc, 0);
  if (!box) return;
  SetControlID(box, &repeatId);
  SetControlCommandID(box, FourCC("CLLP"));
}

ControlRef GetConductorHeaderControl(int16_t view) { return FindById(kHeaderSignature, view); }

ControlRef GetConductorHeaderArrows(int16_t view) { return IsField(view) ? FindById(kArrowsSignature, view) : nullptr; }

void RefreshCLEditorFields(bool keepFocused) {
  int16_t focus = GetConductorHeaderFocus();
  if (!keepFocused) gTypedView = 0;
  // Walks views 3 to 7, the four fields plus the mode text. The arrows, insert and box are not
  // included, although the box's value is set after the loop.
  for (int16_t view = kFirstField; view <= kConductorHeaderMode; ++view) {
    // With keepFocused, only a field that is focused and has been typed into keeps its text. A
    // focused field that has not been typed into still shows the song's value.
    if (keepFocused && view == focus && view == gTypedView) continue;
    Str255 text;
    GetConductorHeaderText(view, text);
    ControlRef control = GetConductorHeaderControl(view);
    SetText(control, IsField(view) ? kControlEditTextTextTag : kControlStaticTextTextTag, text);
    if (view == focus) SelectWholeText(control);
  }
  // The box shows 1 when the song's repeat bit is on.
  if (ControlRef box = GetConductorHeaderControl(kRepeatView)) SetControlValue(box, IsSongRepeatOn() ? 1 : 0);
}

void DrawConductorListHeaderControls(const ConductorListGeometry& g) {
  // Drawing must not wipe unapplied typing, hence keepFocused.
  RefreshCLEditorFields(true);
  ControlFontStyleRec style;
  style.flags = kControlUseFontMask | kControlUseSizeMask;
  style.font = gDefaultFontId;
  style.size = gDefaultFontSize;
  for (int16_t view = kFirstField; view <= kConductorHeaderMode; ++view) {
    // The geometry's field and arrows rectangles are indexed by view number.
    Place(GetConductorHeaderControl(view), g.field[view], &style);
    if (IsField(view)) Place(GetConductorHeaderArrows(view), g.arrows[view], nullptr);
  }
  Place(GetConductorHeaderControl(kInsertView), g.insertButton, &style);
  Place(GetConductorHeaderControl(kRepeatView), g.repeatBox, nullptr);
}

ControlRef GetConductorInsertPopUp() { return GetConductorHeaderControl(kInsertView); }

int16_t GetConductorHeaderFocus() {
  WindowRef window = ListWindowRef();
  ControlRef focus = nullptr;
  // No window, or a failed focus query, counts as no focus.
  if (!window || GetKeyboardFocus(window, &focus) != noErr) return 0;
  int16_t view = ViewOf(focus, kHeaderSignature);
  // A focused control that is not one of the four fields, for example a pop-up, reports 0.
  return IsField(view) ? view : int16_t(0);
}

void ClearConductorHeaderFocus() {
  GiveUpFocus();
  RefreshCLEditorFields(false);
}

int32_t ApplyConductorHeaderText(int16_t view, ConstStr255Param text) {
  if (!IsField(view) || text[0] == 0) return 0;
  int32_t value = 0;
  switch (view) {
    case kConductorHeaderTempo:
      // The tempo must start with a digit or '.'. ParseTenths reads one decimal, so "96.5" gives
      // 965, which SetConductorHeaderValue clamps to 120 to 4500.
      if (!IsDigitChar(text[1]) && text[1] != '.') return 0;
      value = ParseTenths(text);
      break;
    case kConductorHeaderTonic:
      value = ParseNoteOrNumber(text, nullptr);
      if (value == kNoNote) return 0;
      value %= 12;
      break;
    default:
      if (!IsDigitChar(text[1])) return 0;
      // Numerator and denominator texts are clamped to 1 to 64. For example, "99" gives 64 and "0"
      // gives 1.
      value = std::clamp(ParseLeadingNumber(text), 1, 64);
      break;
  }
  // A value equal to the song's current one makes no undo step and returns 0.
  if (value == GetConductorHeaderValue(view)) return 0;
  return SetConductorHeaderValue(view, value);
}

bool TrackConductorListControl(ControlRef control, Point local) {
  if (!control || GetControlOwner(control) != ListWindowRef()) return false;
  // Tested before the header signature, because each arrows control carries the same view number
  // as its field.
  if (int16_t view = ViewOf(control, kArrowsSignature); IsField(view)) {
    CloseConductorListEdit();
    ClearConductorHeaderFocus();
    StepCLEditorField(view, TrackControl(control, local, nullptr));
    RefreshCLEditorFields(false);
    return true;
  }
  int16_t view = ViewOf(control, kHeaderSignature);
  if (view == kInsertView) return TrackInsertPopUp(control, local);
  if (IsField(view)) {
    CloseConductorListEdit();
    return TrackField(control, local);
  }
  // The pop-up and fields are handled above. Only the mode text and the repeat box remain as
  // header controls; anything else is not ours.
  if (view != kConductorHeaderMode && view != kRepeatView) return false;
  int32_t tonic = TonicFieldValue();  // read again before the fields show the song's values
  CloseConductorListEdit();
  ClearConductorHeaderFocus();
  // Releasing outside the control changes nothing, but the focus has already been cleared.
  if (TrackControl(control, local, nullptr) == kControlNoPart) return true;
  // The mode view toggles major and minor, taking the tonic from the key field's text, including
  // any unapplied typing.
  if (view == kConductorHeaderMode) SetConductorHeaderValue(kConductorHeaderMode, tonic);
  else ToggleSongRepeatFromBox(GetControlValue(control));
  RefreshCLEditorFields(false);
  return true;
}

OSStatus HandleConductorListKey(uint8_t ch, EventRecord* event) {
  EventModifiers modifiers = event ? event->modifiers : 0;
  // Command-key combinations always go to the window's key commands, even while a field has the
  // focus.
  if (!ListWindowRef() || (modifiers & cmdKey)) return kKeyNotUsed;
  if (ch == kTabCharCode) {
    // Tab works even when no field has the focus, and starts the cycle through the four fields.
    MoveFocus((modifiers & shiftKey) != 0);
    return noErr;
  }
  int16_t view = GetConductorHeaderFocus();
  if (view == 0) return kKeyNotUsed;
  if (ch == kReturnCharCode || ch == kEnterCharCode) {
    AcceptFocusedField(view);
    return noErr;
  }
  // The virtual key code sits in bits 8 to 15 of the message. Without an event it is 0, and only
  // the character reaches the field.
  SInt16 keyCode = event ? SInt16((event->message & keyCodeMask) >> 8) : 0;
  if (HandleControlKey(GetConductorHeaderControl(view), keyCode, ch, modifiers) == kControlNoPart) return kKeyNotUsed;
  return noErr;
}
