#include "editing/transforms/transpose_dialog.h"

#include <algorithm>
#include <cstring>

#include "editing/edit_commands.h"
#include "editing/transforms/note_map_list.h"
#include "editing/transforms/note_maps.h"
#include "editing/transforms/transform_frame.h"
#include "editing/transforms/transform_menu.h"
#include "editing/transforms/transpose_apply.h"
#include "platform/menus/menus.h"
#include "platform/text/pascal_strings.h"
#include "platform/controls/controls.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/nib_dialog_events.h"
#include "toolkit/dialogs/nib_dialog_arrows.h"
#include "toolkit/dialogs/nib_dialog_text.h"
#include "toolkit/dialogs/nib_dialog_views.h"
#include "toolkit/dialogs/note_names.h"
#include "toolkit/dialogs/dialog_list.h"
#include "platform/events/classic_events.h"
#include "platform/events/key_codes.h"
#include "platform/quickdraw/geometry.h"

namespace {

constexpr int16_t kTransposeHelpTopic = 530;
constexpr MenuID kKeyMenuId = 31925;
constexpr MenuID kScaleMenuId = 31926;
const char* const kKeyNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
const int32_t kFocusByMode[4] = {kTranspTargetField, kTranspSourceField, kTranspOneNoteField, kTranspTargetField};
const int32_t kNoteFields[3] = {kTranspSourceField, kTranspTargetField, kTranspOneNoteField};

struct TransposeMenus {
  MenuRef keys = nullptr;
  MenuRef scales = nullptr;
};

MenuRef MakeMenu(MenuID id, int32_t count, const char* (*name)(int32_t)) {
  Str255 title = {0};
  MenuRef menu = NewMenu(id, title);
  for (int32_t i = 1; menu && i <= count; ++i) {
    Str255 text;
    CopyCStringToPascal(name(i), text);
    AppendMenuItemTextLiteral(menu, text);
  }
  return menu;
}

void AttachPopup(WindowRef w, int32_t id, MenuRef menu, int32_t value) {
  ControlRef c = nullptr;
  if (!menu || FindDialogView(w, id, &c) != noErr) return;
  SetControlPopupMenuHandle(c, menu);
  SetControl32BitValue(c, value);
}

TransposeMenus AttachMenus(WindowRef w) {
  TransposeMenus m;
  m.keys = MakeMenu(kKeyMenuId, 12, [](int32_t i) { return kKeyNames[i - 1]; });
  m.scales = MakeMenu(kScaleMenuId, CountScalePresets(), GetScalePresetName);
  const TransposeChoices& c = gTransposeChoices;
  AttachPopup(w, kTranspStepKeyPopup, m.keys, c.stepKey);
  AttachPopup(w, kTranspFromKeyPopup, m.keys, c.fromKey);
  AttachPopup(w, kTranspToKeyPopup, m.keys, c.toKey);
  AttachPopup(w, kTranspFromScalePopup, m.scales, c.fromScale);
  AttachPopup(w, kTranspToScalePopup, m.scales, c.toScale);
  AttachPopup(w, kTranspStepScalePopup, m.scales, c.stepScale);
  return m;
}

void DisposeMenus(const TransposeMenus& m) {
  if (m.keys) DeleteMenu(kKeyMenuId), DisposeMenu(m.keys);
  if (m.scales) DeleteMenu(kScaleMenuId), DisposeMenu(m.scales);
}

bool ScrollFocusedMapList(WindowRef w, ControlPartCode part);

// The little arrows scroll the note map while it has the focus, else step the focus note field.
void StepTransposeArrows(ControlRef control, ControlPartCode part) {
  auto* dialog = static_cast<NibDialog*>(GetControlReference(control));
  if (dialog && ScrollFocusedMapList(dialog->window, part)) return;
  for (int32_t id : kNoteFields)
    if (dialog && gDialogFocusItem == uint32_t(id)) StepDialogMidiValue(dialog, id, part, false);
}

// The mode whose values a field or pop-up holds: its radio button is chosen when the item is
// hit (0: none).
int32_t RadioOfItem(UInt32 command) {
  switch (command) {
    case 7: case 8: case 9: case 14: return kTranspStepsRadio;
    case 10: case 11: case 15: case 16: return kTranspStepsRadio + 1;
    case 12: return kTranspStepsRadio + 2;
    default: return 0;
  }
}

OSStatus HandleTransposeEvent(EventHandlerCallRef callRef, EventRef event, void* data) {
  auto* d = static_cast<TransformDialog*>(data);
  UInt32 command = 0;
  OSStatus result = BeginTransformEvent(callRef, event, d, kTransformEndsAtOnce, &command);
  if (result != kTransformCommandPending) return result;
  if (int32_t radio = RadioOfItem(command))
    SetDialogRadioGroup(d->base.window, kTranspStepsRadio, kTranspKeepRadio, radio);
  for (int32_t id : kNoteFields)
    if (command == UInt32(id)) {
      gDialogFocusItem = command;
      return noErr;
    }
  if (command >= UInt32(kTranspStepsRadio) && command <= UInt32(kTranspKeepRadio)) {
    SetDialogRadioGroup(d->base.window, kTranspStepsRadio, kTranspKeepRadio, int32_t(command));
    return noErr;
  }
  return eventNotHandledErr;
}

// A note field's value; the remembered one when the text names no note.
uint8_t ReadNoteField(WindowRef w, int32_t id, uint8_t old) {
  int32_t note = GetDialogNoteValue(w, id);
  return note == kNoNote ? old : uint8_t(note < 0 ? 0 : note > 127 ? 127 : note);
}

uint8_t PopupChoice(WindowRef w, int32_t id, uint8_t old) {
  int32_t v = GetDialogViewValue(w, id);
  return v >= 1 && v <= 255 ? uint8_t(v) : old;
}

// The dialog's values into t and c (the remembered ones where a field names nothing).
void ReadSettings(WindowRef w, RepeatTransposition* into, TransposeChoices* choices) {
  RepeatTransposition& t = *into;
  int32_t mode = GetDialogRadioChoice(w, kTranspStepsRadio, 4);
  uint16_t flags = uint16_t(t.flags & ~(kTransposeModeMask | kTransposeOneNote | kTransposeSnapBox | kTransposeSnapToScale));
  flags |= uint16_t(mode);
  if (mode == kNoteMapOneNote) flags |= kTransposeOneNote;
  if (GetDialogViewValue(w, kTranspSnapBox)) flags |= kTransposeSnapBox | kTransposeSnapToScale;
  t.flags = flags;
  t.sourceNote = ReadNoteField(w, kTranspSourceField, t.sourceNote);
  t.targetNote = ReadNoteField(w, mode == kNoteMapOneNote ? kTranspOneNoteField : kTranspTargetField, t.targetNote);
  TransposeChoices& c = *choices;
  c.stepKey = PopupChoice(w, kTranspStepKeyPopup, c.stepKey);
  c.fromKey = PopupChoice(w, kTranspFromKeyPopup, c.fromKey);
  c.toKey = PopupChoice(w, kTranspToKeyPopup, c.toKey);
  c.fromScale = PopupChoice(w, kTranspFromScalePopup, c.fromScale);
  c.toScale = PopupChoice(w, kTranspToScalePopup, c.toScale);
  c.stepScale = PopupChoice(w, kTranspStepScalePopup, c.stepScale);
}

void FillFields(TransformDialog* d) {
  const RepeatTransposition& t = gRepeatTransposition;
  WindowRef w = d->base.window;
  SetDialogRadioGroup(w, kTranspStepsRadio, kTranspKeepRadio, kTranspStepsRadio + (t.flags & kTransposeModeMask));
  SetDialogViewValue(w, kTranspSnapBox, (t.flags & kTransposeSnapBox) ? 1 : 0);
  SetDialogNoteName(&d->base, t.sourceNote, kTranspSourceField);
  SetDialogNoteName(&d->base, t.targetNote, kTranspTargetField);
  SetDialogNoteName(&d->base, t.targetNote, kTranspOneNoteField);
}

void BuildNoteMapFrom(const RepeatTransposition& t, const TransposeChoices& c, uint8_t* map) {
  int32_t mode = t.flags & kTransposeModeMask;
  ScaleSteps from = mode == kNoteMapScaleSteps ? LoadScaleSteps(c.stepScale, c.stepKey - 1) : LoadScaleSteps(c.fromScale, c.fromKey - 1);
  ScaleSteps to = LoadScaleSteps(c.toScale, c.toKey - 1);
  BuildNoteMap(map, mode, t.sourceNote, t.targetNote, from, to, (t.flags & kTransposeSnapToScale) != 0);
}

// --- the note map list: the map the dialog's values make, kept in step while it is open; a
// row's target dragged edits the map, which the dialog then uses as it is -------------------

struct MapPreview {
  uint8_t map[kNoteMapSize];
  int32_t topNote;
  int32_t currentNote;
};
MapPreview gShownPreview;
// The target being typed for the current row (length-prefixed), until it is committed.
unsigned char gTypedTarget[kTypedTargetLength + 1] = {0};

ControlRef FindView(WindowRef w, int32_t id) {
  ControlRef c = nullptr;
  return FindDialogView(w, id, &c) == noErr ? c : nullptr;
}

// The map the values in the dialog make now, without storing them.
MapPreview PreviewOf(WindowRef w) {
  MapPreview p;
  RepeatTransposition t = gRepeatTransposition;
  TransposeChoices c = gTransposeChoices;
  ReadSettings(w, &t, &c);
  std::memcpy(p.map, gNoteMap, sizeof p.map);
  BuildNoteMapFrom(t, c, p.map);
  p.topNote = GetListTopRowFromEnd();
  p.currentNote = gDialogList.currentRow;
  return p;
}

bool HasKeyboardFocus(WindowRef w, ControlRef view) {
  ControlRef focus = nullptr;
  return GetKeyboardFocus(w, &focus) == noErr && focus == view;
}

void DrawMapList(ControlRef view, SInt16) {
  WindowRef w = GetControlOwner(view);
  if (!w) return;
  gShownPreview = PreviewOf(w);
  Rect r;
  GetControlBounds(view, &r);
  DrawNoteMapRows(r, gShownPreview.map, gShownPreview.topNote, gShownPreview.currentNote, gTypedTarget,
                  HasKeyboardFocus(w, view));
}

// The typed target goes into the current row's map entry when it names a note below 128; the
// text is forgotten in any case.
void ApplyTypedNoteMapValue(WindowRef w) {
  if (gTypedTarget[0] == 0) return;
  const int32_t note = TypedTargetNote(gTypedTarget);
  gTypedTarget[0] = 0;
  if (note >= 0 && gDialogList.currentRow >= 0) SetNoteMapRowTarget(w, gDialogList.currentRow, note);
  else RedrawDialogView(w, kTranspNoteMap);
}

// Focus taken: the ring is drawn; focus lost (Tab, another field): the typed target committed.
ControlPartCode FocusMapList(ControlRef view, ControlFocusPart part) {
  WindowRef w = GetControlOwner(view);
  if (part == kControlFocusNoPart) {
    if (w) ApplyTypedNoteMapValue(w);
    if (w) RedrawDialogView(w, kTranspNoteMap);
    return kControlFocusNoPart;
  }
  if (w) RedrawDialogView(w, kTranspNoteMap);
  return kControlButtonPart;
}

// The list scrolled by an arrow part while it has the focus, a typed target committed first;
// false when it has not the focus.
bool ScrollFocusedMapList(WindowRef w, ControlPartCode part) {
  ControlRef view = FindView(w, kTranspNoteMap);
  if (!view || !HasKeyboardFocus(w, view)) return false;
  ApplyTypedNoteMapValue(w);
  HandleNoteMapScroll(part);
  RedrawDialogView(w, kTranspNoteMap);
  return true;
}

// Keys while the list has the focus: the up and down arrows scroll it a row, other keys type
// the current row's target.
ControlPartCode KeyMapList(ControlRef view, SInt16, SInt16 charCode, SInt16) {
  WindowRef w = GetControlOwner(view);
  if (!w) return kControlNoPart;
  if (charCode == kUpArrowCharCode || charCode == kDownArrowCharCode) {
    ScrollFocusedMapList(w, charCode == kUpArrowCharCode ? kControlUpButtonPart : kControlDownButtonPart);
    return kControlButtonPart;
  }
  if (gDialogList.currentRow < 0 || !AddTypedTargetChar(gTypedTarget, uint8_t(charCode))) return kControlNoPart;
  RedrawDialogView(w, kTranspNoteMap);
  return kControlButtonPart;
}

// A typed note, a new mode or scale, or a scroll redraws the list.
void FollowMapPreview(NibDialog* dialog) {
  TrackNibDialogCursor(dialog);
  if (!dialog || !dialog->window) return;
  MapPreview now = PreviewOf(dialog->window);
  if (std::memcmp(&now, &gShownPreview, sizeof now) != 0) RedrawDialogView(dialog->window, kTranspNoteMap);
}

void ScrollMapList(ControlRef bar, ControlPartCode part) {
  HandleNoteMapScroll(part);
  if (WindowRef w = GetControlOwner(bar)) RedrawDialogView(w, kTranspNoteMap);
}

ControlPartCode HitMapList(ControlRef view, Point where) {
  Rect r;
  GetControlBounds(view, &r);
  return PtInRect(where, &r) ? kControlButtonPart : kControlNoPart;
}

// A click on a row: the map the dialog shows becomes the map used as it is, the row is
// highlighted and its target follows the mouse up and down while the button is held.
ControlPartCode TrackMapList(ControlRef view, Point start, ControlActionUPP) {
  WindowRef w = GetControlOwner(view);
  Rect r;
  GetControlBounds(view, &r);
  const int32_t note = NoteMapRowNote(r, GetListTopRowFromEnd(), start.v);
  if (!w || note < 0) return kControlNoPart;
  ApplyTypedNoteMapValue(w);
  SetKeyboardFocus(w, view, kControlFocusNextPart);
  const int32_t from = PreviewOf(w).map[note];
  SetNoteMapRowTarget(w, note, from);
  // Until the button is up, and once more where it went up (a busy program can come late).
  for (bool down = true; down;) {
    down = StillDown();
    Point now;
    GetMouse(&now);
    SetNoteMapRowTarget(w, note, DraggedMapTarget(from, start.v, now.v));
  }
  return kControlButtonPart;
}

// The list shows the notes around the source note; its scroll bar spans the rows it cannot show.
void InstallMapList(WindowRef w) {
  ControlRef view = FindView(w, kTranspNoteMap);
  ControlRef bar = FindView(w, kTranspNoteMapScroll);
  if (!view || !bar) return;
  Rect r;
  GetControlBounds(view, &r);
  const int32_t visible = CountVisibleMapRows(r);
  gDialogList = DialogListState();
  gDialogList.scrollBar = bar;
  gDialogList.listItem = int16_t(kTranspNoteMap);
  gDialogList.rowHeight = kNoteMapRowHeight;
  gDialogList.pageSize = int16_t(visible);
  gDialogList.listRect = r;
  gDialogList.currentRow = -1;
  SetControl32BitMinimum(bar, 0);
  SetControl32BitMaximum(bar, kNoteMapSize - visible);
  SetControlViewSize(bar, visible);
  SetListScrollValue(127 - std::min(127, gRepeatTransposition.sourceNote + visible / 2));
  SetControlAction(bar, ScrollMapList);
  SetUserPaneProcs(view, DrawMapList, HitMapList, TrackMapList);
  ControlUserPaneFocusUPP focus = FocusMapList;
  ControlUserPaneKeyDownUPP key = KeyMapList;
  SetControlData(view, kControlEntireControl, kControlUserPaneFocusProcTag, sizeof focus, &focus);
  SetControlData(view, kControlEntireControl, kControlUserPaneKeyDownProcTag, sizeof key, &key);
  gTypedTarget[0] = 0;
}

}  // namespace

void BuildNoteMapFromSettings() { BuildNoteMapFrom(gRepeatTransposition, gTransposeChoices, gNoteMap); }

void SetNoteMapRowTarget(WindowRef w, int32_t note, int32_t target) {
  if (GetDialogRadioChoice(w, kTranspStepsRadio, 4) != kNoteMapKeep) {
    MapPreview shown = PreviewOf(w);
    std::memcpy(gNoteMap, shown.map, sizeof gNoteMap);
    SetDialogRadioGroup(w, kTranspStepsRadio, kTranspKeepRadio, kTranspKeepRadio);
  }
  StoreNoteMapValue(note, target);
  gDialogList.currentRow = int16_t(note);
  RedrawDialogView(w, kTranspNoteMap);
}

void OpenTransposeDialog() {
  if (!RequireTimeSelection()) return;
  TransformDialog d;
  TransposeMenus menus;
  if (CreateTransformDialog("transp", &d, HandleTransposeEvent, kTransposeHelpTopic) == noErr) {
    FillFields(&d);
    menus = AttachMenus(d.base.window);
    InstallTransformArrows(&d, kTranspArrows, StepTransposeArrows);
    InstallMapList(d.base.window);
    const int32_t focus = kFocusByMode[gRepeatTransposition.flags & kTransposeModeMask];
    gDialogFocusItem = uint32_t(focus);
    uint8_t mapAtOpening[kNoteMapSize];
    std::memcpy(mapAtOpening, gNoteMap, sizeof mapAtOpening);
    if (RunNibDialogModal(&d.base, focus, FollowMapPreview) != 1) {
      std::memcpy(gNoteMap, mapAtOpening, sizeof gNoteMap);  // Cancel drops the rows edited
    } else {
      ApplyTypedNoteMapValue(d.base.window);  // OK takes a target still being typed
      ReadSettings(d.base.window, &gRepeatTransposition, &gTransposeChoices);
      BuildNoteMapFromSettings();
      // Steps between two notes move the chord markers' roots by the same semitones.
      const RepeatTransposition& t = gRepeatTransposition;
      bool steps = (t.flags & kTransposeModeMask) == kNoteMapScaleSteps;
      ApplyTranspose(steps ? t.targetNote - t.sourceNote : 0);
      // The snap to the scale lasts for the apply only.
      gRepeatTransposition.flags &= uint16_t(~kTransposeSnapToScale);
    }
  }
  gDialogList = DialogListState();  // its scroll bar goes with the dialog
  DisposeNibDialog(&d.base);
  DisposeMenus(menus);
}
