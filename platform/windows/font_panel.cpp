/*
 * Runs the font panel as one floating window, created on first show and kept, whose state lives in
 * the single gPanel record. EnsurePanel creates it and installs PanelHandler, which draws, hides
 * on close, takes clicks without activating, and turns a content click into a choice: ChooseAt
 * maps the point to a family row left of kFontPanelSizeColumn or a size row right of it, then the
 * panel is redrawn and SendSelection sends kEventFontSelection to the application target.
 * SetFontInfoForSelection goes the other way, setting the marks from the caller's selection and
 * redrawing when the panel is visible.
 */
#include "platform/windows/font_panel.h"

#include <algorithm>
#include <iterator>

#include "platform/quickdraw/quickdraw.h"
#include "platform/text/pascal_strings.h"

namespace {

// The size column spans from kFontPanelSizeColumn (160) to this width, 60 pixels.
constexpr SInt16 kPanelWidth = 220;
constexpr SInt16 kTextInset = 6;

// family and size 0 mark no row; style is never drawn, only carried into the selection event.
struct FontPanelState {
  WindowRef window = nullptr;
  SInt16 family = 0;  // the marked family number, 0 none
  SInt16 size = 0;    // the marked size, 0 none
  SInt16 style = 0;
};
FontPanelState gPanel;

// Rows for the longer of the two columns plus 2 pixels above and below: 10 families against 7
// sizes gives 10 * 16 + 4 = 164.
SInt16 PanelHeight() {
  SInt16 rows = std::max<SInt16>(CountFontFamilies(), SInt16(std::size(kFontPanelSizes)));
  return SInt16(rows * kFontPanelRowHeight + 4);
}

// Column 0 spans 0 to 160, column 1 160 to 220; row r spans 2 + 16r to 18 + 16r, so row 3 runs
// from 50 to 66.
Rect RowRect(SInt16 column, SInt16 row) {
  SInt16 left = column == 0 ? 0 : kFontPanelSizeColumn;
  SInt16 right = column == 0 ? kFontPanelSizeColumn : kPanelWidth;
  SInt16 top = SInt16(2 + row * kFontPanelRowHeight);
  return Rect{top, left, SInt16(top + kFontPanelRowHeight), right};
}

void DrawRow(SInt16 column, SInt16 row, ConstStr255Param text, bool marked) {
  Rect r = RowRect(column, row);
  EraseRect(&r);
  // The text baseline sits 4 pixels above the row's bottom.
  MoveTo(SInt16(r.left + kTextInset), SInt16(r.bottom - 4));
  DrawString(text);
  // Marking inverts the row after the text is drawn, so a marked row shows light text on dark.
  if (marked) InvertRect(&r);
}

void DrawPanel() {
  // The caller's port is saved and restored around drawing into the panel.
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPortWindowPort(gPanel.window);
  Rect all;
  GetWindowPortBounds(gPanel.window, &all);
  EraseRect(&all);
  TextFont(0);
  TextSize(11);
  // Family indices start at 1, rows at 0; a row is marked when its family number equals
  // gPanel.family.
  for (SInt16 n = 1; n <= CountFontFamilies(); ++n) {
    Str255 name;
    GetFontName(GetIndFontFamily(n), name);
    DrawRow(0, SInt16(n - 1), name, GetIndFontFamily(n) == gPanel.family);
  }
  for (SInt16 k = 0; k < SInt16(std::size(kFontPanelSizes)); ++k) {
    Str255 text;
    NumToString(kFontPanelSizes[k], text);
    DrawRow(1, k, text, kFontPanelSizes[k] == gPanel.size);
  }
  // The vertical divider between the two columns.
  MoveTo(kFontPanelSizeColumn, 0);
  LineTo(kFontPanelSizeColumn, all.bottom);
  SetPort(saved);
}

// The choice under a local point: true with the family or the size changed.
bool ChooseAt(Point local) {
  // The inverse of RowRect: v 50 gives 48 / 16 = 3. Integer division truncates toward zero, so v 0
  // would also give row 0; the local.v < 2 test refuses the top margin.
  SInt16 row = SInt16((local.v - 2) / kFontPanelRowHeight);
  if (local.v < 2 || row < 0) return false;
  if (local.h < kFontPanelSizeColumn) {
    SInt16 family = GetIndFontFamily(SInt16(row + 1));
    // A family number of 0 past the last index means the click fell below the family list.
    if (family == 0 && row + 1 > CountFontFamilies()) return false;
    gPanel.family = family;
  } else {
    if (row >= SInt16(std::size(kFontPanelSizes))) return false;
    gPanel.size = kFontPanelSizes[row];
  }
  return true;
}

void SendSelection() {
  EventRef event = nullptr;
  if (CreateEvent(nullptr, kEventClassFont, kEventFontSelection, GetCurrentEventTime(), kEventAttributeNone, &event) !=
      noErr)
    return;
  // With no size marked, the event carries 12.
  SInt16 family = gPanel.family, size = gPanel.size ? gPanel.size : 12, style = gPanel.style;
  // The ATSU font ID parameter carries the family number as well.
  UInt32 atsuId = UInt32(family);
  SetEventParameter(event, kEventParamFMFontFamily, typeSInt16, sizeof family, &family);
  SetEventParameter(event, kEventParamFMFontSize, typeSInt16, sizeof size, &size);
  SetEventParameter(event, kEventParamFMFontStyle, typeSInt16, sizeof style, &style);
  SetEventParameter(event, kEventParamATSUFontID, typeUInt32, sizeof atsuId, &atsuId);
  SendEventToEventTarget(event, GetApplicationEventTarget());
  // The event was created here and is released once sent.
  ReleaseEvent(event);
}

OSStatus PanelHandler(EventHandlerCallRef, EventRef event, void*) {
  switch (GetEventKind(event)) {
    case kEventWindowDrawContent: DrawPanel(); return noErr;
    // Closing only hides: gPanel.window stays, and the next show reuses the window.
    case kEventWindowClose: HideWindow(gPanel.window); return noErr;
    case kEventWindowGetClickActivation: {  // a panel takes clicks without taking the focus
      UInt32 clac = kDoNotActivateAndHandleClick;
      SetEventParameter(event, kEventParamClickActivation, typeClickActivationResult, sizeof clac, &clac);
      return noErr;
    }
    case kEventWindowClickContentRgn: {
      Point where{};
      GetEventParameter(event, kEventParamMouseLocation, typeQDPoint, nullptr, sizeof where, nullptr, &where);
      // The event gives the mouse in global coordinates; ChooseAt needs them local to the panel.
      QDGlobalToLocalPoint(GetWindowPort(gPanel.window), &where);
      if (ChooseAt(where)) {
        DrawPanel();
        SendSelection();
      }
      return noErr;
    }
    default: return eventNotHandledErr;
  }
}

// Creates the window once; later calls just report success.
bool EnsurePanel() {
  if (gPanel.window) return true;
  // At the top right of the screen, below the menu bar.
  Rect screen;
  GetAvailableWindowPositioningBounds(GetMainDevice(), &screen);
  // The right edge sits 12 pixels in from the screen's right; the max keeps the left edge on
  // screen when the screen is narrower than the panel.
  SInt16 left = std::max<SInt16>(screen.left, SInt16(screen.right - kPanelWidth - 12));
  SInt16 top = SInt16(screen.top + 30);
  // Rect fields run top, left, bottom, right.
  Rect r{top, left, SInt16(top + PanelHeight()), SInt16(left + kPanelWidth)};
  constexpr WindowAttributes kAttributes = kWindowStandardFloatingAttributes | kWindowStandardHandlerAttribute;
  if (CreateNewWindow(kFloatingWindowClass, kAttributes, &r, &gPanel.window) != noErr) return false;
  // A Pascal string: the length byte 5, then the five characters.
  static const unsigned char kTitle[] = "\x05" "Fonts";
  SetWTitle(gPanel.window, kTitle);
  static const EventTypeSpec kTypes[] = {{kEventClassWindow, kEventWindowDrawContent},
                                         {kEventClassWindow, kEventWindowClose},
                                         {kEventClassWindow, kEventWindowGetClickActivation},
                                         {kEventClassWindow, kEventWindowClickContentRgn}};
  InstallEventHandler(GetWindowEventTarget(gPanel.window), PanelHandler, GetEventTypeCount(kTypes), kTypes, nullptr,
                      nullptr);
  return true;
}

}  // namespace

OSStatus FPShowHideFontPanel() {
  // A window that cannot be created is reported as memFullErr.
  if (!EnsurePanel()) return memFullErr;
  if (IsWindowVisible(gPanel.window)) {
    HideWindow(gPanel.window);
  } else {
    ShowWindow(gPanel.window);
    SelectWindow(gPanel.window);
  }
  return noErr;
}

// False before the panel was ever created, since the window is still null.
Boolean FPIsFontPanelVisible() { return gPanel.window && IsWindowVisible(gPanel.window); }

WindowRef FPFontPanelWindow() { return gPanel.window; }

OSStatus SetFontInfoForSelection(OSType styleType, UInt32 numStyles, void* styles, EventTargetRef) {
  // No styles or a null pointer clears both marks; the style is left as it was.
  if (numStyles == 0 || !styles) {
    gPanel.family = gPanel.size = 0;
  } else {
    // The style type is checked only when there are styles to read.
    if (styleType != kFontSelectionQDType) return paramErr;
    // Only the first record is read, whatever numStyles says.
    const auto* style = static_cast<const FontSelectionQDStyle*>(styles);
    gPanel.family = style->instance.fontFamily;
    gPanel.style = style->instance.fontStyle;
    gPanel.size = style->size;
  }
  // A hidden panel is not drawn now; it shows the new marks when it next draws its content.
  if (FPIsFontPanelVisible()) DrawPanel();
  return noErr;
}
