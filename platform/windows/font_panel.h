// The font panel: a floating window that lists the font families and the sizes. Choosing a
// family or a size sends the application target a font selection event (kEventClassFont,
// kEventFontSelection) with the family ('fmfm'), size ('fmsz') and style ('fmst') now chosen;
// SetFontInfoForSelection tells the panel the font of what is selected, which it marks.
// Main thread only.
#pragma once

#include "platform/events/carbon_events.h"
#include "platform/windows/windows.h"

// The one selection style the panel takes: FontSelectionQDStyle.
constexpr OSType kFontSelectionQDType = FourCC("qstl");
constexpr UInt32 kFontSelectionQDStyleVersionZero = 0;

struct FMFontFamilyInstance {
  SInt16 fontFamily = 0;
  SInt16 fontStyle = 0;
};
struct FontSelectionQDStyle {
  UInt32 version = kFontSelectionQDStyleVersionZero;
  FMFontFamilyInstance instance;
  SInt16 size = 0;
  Boolean hasColor = false;
  UInt8 reserved = 0;
  RGBColor color{};
};

// Shows the panel when hidden, hides it when shown.
OSStatus FPShowHideFontPanel();
Boolean FPIsFontPanelVisible();
// The selection's font: with one 'qstl' style its family and size are marked in the panel;
// no styles clear the marks. paramErr for another style type.
OSStatus SetFontInfoForSelection(OSType styleType, UInt32 numStyles, void* styles, EventTargetRef target);
// The panel's window (null before it was first shown), and its family and size rows.
WindowRef FPFontPanelWindow();
constexpr SInt16 kFontPanelRowHeight = 16;
constexpr SInt16 kFontPanelSizeColumn = 160;
// The sizes the panel offers.
constexpr SInt16 kFontPanelSizes[] = {9, 10, 11, 12, 13, 14, 16};
