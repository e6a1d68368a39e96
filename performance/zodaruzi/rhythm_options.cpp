/*
 * Runs the options dialog. It takes the note-value mask from the settings, publishes the
 * stack-held dialog through gOptionsDialog so that the symbol views' draw callbacks can reach it,
 * fills the fields, and runs the dialog modally. Only on OK (item 1) are the fields read into
 * RhythmOptionValues and clamped into the settings. The mask pop-up works as a toggle list: each
 * choice flips one bit, and the checked items show the bits that are set.
 */
#include "performance/zodaruzi/rhythm_options.h"

#include <algorithm>

#include "performance/zodaruzi/rhythm_settings.h"
#include "platform/controls/controls.h"
#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/pens.h"
#include "platform/windows/appearance.h"
#include "platform/menus/menus.h"
#include "platform/system/sys_beep.h"
#include "song/conductor/timebase.h"
#include "toolkit/dialogs/nib_dialog.h"
#include "toolkit/dialogs/nib_dialog_events.h"
#include "toolkit/dialogs/nib_dialog_text.h"
#include "toolkit/dialogs/nib_dialog_views.h"
#include "toolkit/drawing/note_value_glyphs.h"

namespace {

// Item numbers of the nib's views; pop-up values are 1-based, while the settings' indexes are
// 0-based.
enum : int32_t {
  kMaskPopup = 3, kMinField = 4, kMaxField = 5, kIndexPopup = 10, kLengthSpreadPopup = 16, kVelocitySpreadPopup = 17,
  kVoiceField = 18, kTagField = 32, kPercentField = 36, kLowField = 37, kHighField = 38,
  // Beside the two note-value pop-ups, the symbol of the value each shows.
  kMaskSymbol = 40, kIndexSymbol = 41,
};

struct OptionsDialog {
  NibDialog nib;
  uint32_t mask;
};

// The beep flag only accumulates; for example, 200 clamped to 1..150 gives 150 and sets the flag,
// and a later in-range value does not clear it.
int32_t Clamped(int32_t v, int32_t lo, int32_t hi, bool* beep) {
  int32_t c = std::clamp(v, lo, hi);
  *beep = *beep || c != v;
  return c;
}

// The dialog while it is up, for its symbol views' drawing.
OptionsDialog* gOptionsDialog = nullptr;

// The symbol of the lowest note value of mask, in the dialog's text colour, and the frame.
void DrawNoteValueMask(const Rect& r, uint32_t mask) {
  EraseRect(&r);
  if (mask != 0) {
    // The loop finds the lowest set bit and ends because the mask is non-zero; for mask 0b1000, i
    // is 3 and glyph 3 is drawn.
    int16_t i = 0;
    while (!((mask >> i) & 1)) ++i;
    SetThemeTextColor(kThemeTextColorDialogActive, 32, true);
    DrawNoteValueGlyph(i, Point{int16_t(r.bottom - 4), int16_t(r.left + 6)});
  }
  ForeColor(blackColor);
  FrameRect(&r);
}

void ShowMask(WindowRef w, uint32_t mask) {
  ControlRef popup = nullptr;
  if (FindDialogView(w, kMaskPopup, &popup) != noErr) return;
  MenuRef menu = GetControlPopupMenuHandle(popup);
  int16_t first = 0;
  // Menu item i shows bit i - 1; the pop-up's value becomes the first checked item, or 1 when none
  // is checked.
  for (int16_t i = 1; menu && i <= kNoteValueCount; ++i) {
    bool on = (mask >> (i - 1)) & 1;
    CheckMenuItem(menu, MenuItemIndex(i), on);
    if (on && !first) first = i;
  }
  SetControl32BitValue(popup, first ? first : 1);
  RedrawDialogView(w, kMaskSymbol);
}

void DrawSymbolView(ControlRef control, SInt16) {
  if (!gOptionsDialog) return;
  Rect r;
  GetControlBounds(control, &r);
  ControlRef indexView = nullptr;
  // The view is told apart by comparing it with the index symbol view; any other symbol view draws
  // the mask.
  FindDialogView(gOptionsDialog->nib.window, kIndexSymbol, &indexView);
  DrawNoteValueItem(gOptionsDialog->nib.window, control == indexView ? kIndexSymbol : kMaskSymbol, r);
}

void InstallSymbolViews(WindowRef w) {
  for (int32_t id : {kMaskSymbol, kIndexSymbol}) {
    ControlRef view = nullptr;
    if (FindDialogView(w, id, &view) != noErr) continue;
    SetUserPaneProcs(view, DrawSymbolView, nullptr, nullptr);
  }
}

OSStatus HandleOptionsEvent(EventHandlerCallRef call, EventRef event, void* data) {
  auto* d = static_cast<OptionsDialog*>(data);
  // The nib handler runs first; for the mask pop-up, its result is replaced by noErr after the
  // toggle.
  OSStatus result = HandleNibDialogEvent(call, event, &d->nib, 1);
  if (GetEventClass(event) == kEventClassCommand && d->nib.command.commandID == kMaskPopup) {
    int32_t item = GetDialogViewValue(d->nib.window, kMaskPopup);
    // The pop-up's value is the item just chosen, so choosing item 3 flips bit 2.
    if (item >= 1 && item <= kNoteValueCount) d->mask ^= 1u << (item - 1);
    // Example: the mask is only bit 4 and item 5 is chosen; the XOR gives 0, so bit 4 is set
    // again.
    if (d->mask == 0) d->mask = 1u << (item - 1);  // at least one value stays
    ShowMask(d->nib.window, d->mask);
    return noErr;
  }
  if (GetEventClass(event) == kEventClassCommand && d->nib.command.commandID == kIndexPopup)
    RedrawDialogView(d->nib.window, kIndexSymbol);
  return result;
}

void Fill(OptionsDialog* d) {
  RhythmSettingsView s = RhythmSettings();
  WindowRef w = d->nib.window;
  ShowMask(w, d->mask);
  // An out-of-range stored index is shown as the last value; the spreads are capped at 2, so they
  // show items 1..3.
  SetDialogViewValue(w, kIndexPopup, std::min<int32_t>(s.NoteValueIndex(), kNoteValueCount - 1) + 1);
  SetDialogFieldNumber(&d->nib, s.DensityMin(), kMinField);
  SetDialogFieldNumber(&d->nib, s.DensityMax(), kMaxField);
  SetDialogFieldNumber(&d->nib, s.TagChance(), kTagField);
  SetDialogViewValue(w, kLengthSpreadPopup, std::min<int32_t>(s.LengthSpread(), 2) + 1);
  SetDialogViewValue(w, kVelocitySpreadPopup, std::min<int32_t>(s.VelocitySpread(), 2) + 1);
  SetDialogFieldNumber(&d->nib, s.Option8(), kVoiceField);
  SetDialogFieldNumber(&d->nib, s.LengthPercent(), kPercentField);
  SetDialogFieldNumber(&d->nib, s.Choice37(), kLowField);
  SetDialogFieldNumber(&d->nib, s.Choice38(), kHighField);
}

}  // namespace

void DrawNoteValueItem(WindowRef w, int32_t item, const Rect& r) {
  if (item == kIndexSymbol) {
    const int32_t index = GetDialogViewValue(w, kIndexPopup) - 1;
    DrawNoteValueMask(r, index >= 0 && index < kNoteValueCount ? 1u << index : 0);
  } else if (gOptionsDialog) {
    DrawNoteValueMask(r, gOptionsDialog->mask);
  }
}

bool StoreRhythmOptions(const RhythmOptionValues& v) {
  bool beep = false;
  RhythmSettingsView s = RhythmSettings();
  int32_t low = Clamped(v.densityMin, 1, 150, &beep);
  s.SetDensityMin(uint16_t(low));
  // The maximum is clamped up to the already clamped minimum: a minimum of 20 with a maximum of 10
  // stores 20 for both and beeps.
  s.SetDensityMax(uint16_t(Clamped(v.densityMax, low, 150, &beep)));
  // The index, mask and spreads come from pop-ups and are clamped without a beep; the mask keeps
  // only the low kNoteValueCount bits.
  s.SetNoteValueIndex(uint16_t(std::clamp(v.noteValueIndex, 0, kNoteValueCount - 1)));
  s.SetNoteValueMask(v.noteValueMask & ((1u << kNoteValueCount) - 1));
  s.SetLengthSpread(uint8_t(std::clamp(v.lengthSpread, 0, 2)));
  s.SetVelocitySpread(uint8_t(std::clamp(v.velocitySpread, 0, 2)));
  s.SetOption8(uint8_t(Clamped(v.option8, 0, 100, &beep)));
  s.SetLengthPercent(uint16_t(Clamped(v.lengthPercent, 1, 100, &beep)));
  s.SetTagChance(uint16_t(Clamped(v.tagChance, 0, 100, &beep)));
  s.SetChoice37(uint8_t(Clamped(v.low, 0, 127, &beep)));
  s.SetChoice38(uint8_t(Clamped(v.high, 0, 127, &beep)));
  if (beep) SysBeep(5);
  return beep;
}

void RunRhythmOptionsDialog() {
  OptionsDialog d;
  // A failed create still disposes what was partly built.
  if (CreateNibDialog("REopt", &d.nib, HandleOptionsEvent, 0) != noErr) {
    DisposeNibDialog(&d.nib);
    return;
  }
  d.mask = RhythmSettings().NoteValueMask();
  // An empty stored mask is replaced by a fixed default, so the pop-up starts with bits set.
  if (d.mask == 0) d.mask = 0xDB60;
  NewNibDialogEventUPP(&d.nib);
  gOptionsDialog = &d;
  InstallSymbolViews(d.nib.window);
  Fill(&d);
  // Any result other than 1 leaves the settings as they were.
  if (RunNibDialogModal(&d.nib, kMinField, nullptr) == 1) {
    WindowRef w = d.nib.window;
    // The values follow the field order of RhythmOptionValues; each pop-up value is turned back
    // into a 0-based index by subtracting 1.
    RhythmOptionValues v{GetDialogNumber(w, kMinField),         GetDialogNumber(w, kMaxField),
                         GetDialogNumber(w, kTagField),         GetDialogViewValue(w, kLengthSpreadPopup) - 1,
                         GetDialogViewValue(w, kVelocitySpreadPopup) - 1, GetDialogNumber(w, kVoiceField),
                         GetDialogNumber(w, kPercentField),     GetDialogNumber(w, kLowField),
                         GetDialogNumber(w, kHighField),        GetDialogViewValue(w, kIndexPopup) - 1,
                         d.mask};
    StoreRhythmOptions(v);
  }
  // Cleared before disposing, so that no draw callback reaches the stack object after this
  // returns.
  gOptionsDialog = nullptr;
  DisposeNibDialog(&d.nib);
}
