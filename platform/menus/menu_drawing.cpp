// Pull-down, hierarchical and pop-up menus on the screen: layout, drawing, and the pixels kept
// under an open menu.
#include <algorithm>
#include <cstring>

#include "platform/menus/menus_internal.h"
#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/screen.h"
#include "platform/quickdraw/text.h"
#include "platform/quickdraw/theme_text.h"
#include "platform/text/mac_roman.h"
#include "platform/windows/appearance.h"

using namespace menus_internal;

namespace {

// LayOutMenu adds this padding plus one more pixel at the top and at the bottom; the extra pixel
// is the frame line that DrawMenu draws on the bounds' edge.
constexpr SInt16 kMenuPadding = 4;   // above the first and below the last item
constexpr SInt16 kMarkColumn = 16;   // the text starts this far into the item
constexpr SInt16 kRightMargin = 8;
constexpr SInt16 kArrowWidth = 16;
constexpr SInt16 kKeyGap = 24;       // between the text and the command key
constexpr SInt16 kMinMenuWidth = 64;

// Takes a packed 0xRRGGBB value and widens each 8-bit channel to 16 bits by multiplying by 257, so
// 0xFF becomes 0xFFFF and 0x80 becomes 0x8080.
void Fore(UInt32 rgb) {
  RGBColor c{UInt16(((rgb >> 16) & 0xFF) * 257), UInt16(((rgb >> 8) & 0xFF) * 257), UInt16((rgb & 0xFF) * 257)};
  RGBForeColor(&c);
}

constexpr unsigned char kFloatingWindowMark = 0xC4;  // the Window menu's mark of a floating window

}  // namespace

namespace menus_internal {

// The command key as a Linux desktop shows it: the modifier names, then the key. The command
// key is the Ctrl key (the Windows key works as well).
std::u32string KeyText(const MenuItemRecord& item) {
  // Gives an empty string when the item has no command key, when the key is hMenuCmd (the item is
  // a submenu parent), or when the key is a control character. Otherwise the result is built like
  // this: cmdChar 's' with kMenuShiftModifier gives "Ctrl+Shift+S".
  std::u32string text;
  if (item.cmdChar == 0 || item.cmdChar == hMenuCmd || item.cmdChar < 0x20) return text;
  // "Ctrl+" is dropped only when kMenuNoCommandModifier is set and kMenuControlModifier is not, so
  // setting both bits still shows Ctrl.
  if (!(item.modifiers & kMenuNoCommandModifier) || (item.modifiers & kMenuControlModifier)) text += U"Ctrl+";
  if (item.modifiers & kMenuShiftModifier) text += U"Shift+";
  if (item.modifiers & kMenuOptionModifier) text += U"Alt+";
  UInt8 c = item.cmdChar;
  if (c >= 'a' && c <= 'z') c = UInt8(c - 'a' + 'A');
  text.push_back(MacRomanToUnicode(c));
  return text;
}

// An item's mark: a floating window's mark is the bullet of every other shown window.
std::u32string MarkText(int16_t mark) {
  // Every other mark goes through MenuText, so checkMark becomes ✓. A control byte that is not one
  // of the special marks comes out as an empty string.
  if (UInt8(mark) == kFloatingWindowMark) return U"\u2022";
  return MenuText(std::string(1, char(mark)));
}

}  // namespace menus_internal

namespace {

SInt16 Measure(SInt16 font, SInt16 size, Style face, const std::u32string& text) {
  return MeasureCodePoints(font, size, face, text.data(), text.size());
}

// A hidden item gets height 0, so LayOutMenu gives it an empty rectangle and DrawMenuItem skips
// it. Any other item is one line of the menu font (plain style, so bold items are no taller) plus
// the theme's extra space.
SInt16 ItemHeight(MenuRef menu, const MenuItemRecord& item) {
  if (item.attributes & kMenuItemAttrHidden) return 0;
  if (IsSeparator(item)) {
    // This 9 is returned as it stands if the theme call leaves h unchanged.
    SInt16 h = 9;
    GetThemeMenuSeparatorHeight(&h);
    return h;
  }
  SInt16 font, size;
  MenuFontOf(menu, &font, &size);
  FontInfo info;
  GetFontInfoFor(font, size, 0, &info);
  SInt16 extra = 0;
  GetThemeMenuItemExtra(kThemeMenuItemPlain, &extra, nullptr);
  return SInt16(info.ascent + info.descent + info.leading + extra);
}

}  // namespace

namespace menus_internal {

// commandMark, checkMark, diamondMark and appleMark become symbols, with the diamond and the apple
// both drawn as ◆. Any other byte below 0x20 is dropped, and the rest are converted from Mac
// Roman.
std::u32string MenuText(const std::string& macRoman) {
  std::u32string out;
  for (unsigned char c : macRoman) {
    switch (c) {
      case commandMark: out.push_back(U'\u2318'); break;
      case checkMark: out.push_back(U'\u2713'); break;
      case diamondMark:
      case appleMark: out.push_back(U'\u25C6'); break;
      default:
        if (c >= 0x20) out.push_back(MacRomanToUnicode(c));
    }
  }
  return out;
}

// Starts from the theme's menu font. The menu's own font id and size each replace it only when
// nonzero, so a menu may set just its size. A null menu gets the theme font.
void MenuFontOf(MenuRef menu, SInt16* font, SInt16* size) {
  Style face = 0;
  GetThemeFontSpec(kThemeMenuItemFont, font, size, &face);
  if (menu && menu->fontID != 0) *font = menu->fontID;
  if (menu && menu->fontSize != 0) *size = SInt16(menu->fontSize);
}

// First pass: the width is the widest non-separator item, counting its text, the key gap and key,
// and the arrow, plus the theme's extra width, and never less than kMinMenuWidth. Second pass: the
// items are stacked, with one rectangle per item at index item-1.
MenuLayout LayOutMenu(MenuRef menu, Point topLeft) {
  MenuLayout layout;
  SInt16 font, size;
  MenuFontOf(menu, &font, &size);
  SInt16 widest = 0;
  for (const MenuItemRecord& item : menu->items) {
    if (IsSeparator(item)) continue;
    SInt16 w = Measure(font, size, item.style, MenuText(item.text));
    std::u32string key = KeyText(item);
    if (!key.empty()) w = SInt16(w + kKeyGap + Measure(font, size, 0, key));
    // The pointer difference gives the 0-based position; adding 1 turns it into the item number.
    if (SubmenuOf(menu, MenuItemIndex(&item - menu->items.data() + 1))) w = SInt16(w + kArrowWidth);
    widest = std::max(widest, w);
  }
  SInt16 extraWidth = 0;
  GetThemeMenuItemExtra(kThemeMenuItemPlain, nullptr, &extraWidth);
  SInt16 width = std::max<SInt16>(kMinMenuWidth, SInt16(widest + extraWidth));
  // A menu taller than the screen below the menu bar goes on in further columns to the right.
  const SInt16 first = SInt16(topLeft.v + 1 + kMenuPadding);
  // The room is clamped to at least 1 so it stays positive on a screen shorter than the bar and
  // padding. With room 500 and items 20 high, each column holds 25 items and the 26th starts a new
  // column.
  const SInt32 room = std::max<SInt32>((*GetMainDevice())->gdRect.bottom - GetMBarHeight() - 2 * (kMenuPadding + 1), 1);
  SInt16 v = first, left = SInt16(topLeft.h + 1), bottom = first;
  for (const MenuItemRecord& item : menu->items) {
    SInt16 h = ItemHeight(menu, item);
    // Testing v > first keeps at least one item in every column, even an item taller than the
    // room.
    if (v > first && v + h - first > room) {
      v = first;
      left = SInt16(left + width);
    }
    layout.items.push_back(Rect{v, left, SInt16(v + h), SInt16(left + width)});
    v = SInt16(v + h);
    bottom = std::max(bottom, v);
  }
  // The right edge is the last column's left plus the width plus the frame pixel; the bottom is
  // taken from the deepest column.
  layout.bounds = Rect{topLeft.v, topLeft.h, SInt16(bottom + kMenuPadding + 1), SInt16(left + width + 1)};
  return layout;
}

// Lays the menu out at the point, then shifts it so the chosen item lands there. For example, if
// item 3's top is 40 below the menu top and top is 200, the menu opens at 160. An item out of
// range, including 0, leaves the point as given.
Point PopUpTopLeft(MenuRef menu, SInt16 top, SInt16 left, SInt16 popUpItem) {
  MenuLayout probe = LayOutMenu(menu, Point{top, left});
  Point at{top, left};
  if (popUpItem < 1 || size_t(popUpItem) > probe.items.size()) return at;
  const Rect& item = probe.items[size_t(popUpItem - 1)];
  at.v = SInt16(top - (item.top - probe.bounds.top));
  at.h = SInt16(left - (item.left - probe.items.front().left));  // its column under the point
  return at;
}

// The screen's top is set to the menu bar height so a menu never covers the bar. The left test
// runs after the right one and the top after the bottom, so a menu larger than the screen is
// pinned to the left and to the top. For example, right 1030 on a 1024-wide screen gives dh = -6.
void KeepLayoutOnScreen(MenuLayout* layout) {
  Rect screen = (*GetMainDevice())->gdRect;
  screen.top = GetMBarHeight();
  SInt16 dh = 0, dv = 0;
  if (layout->bounds.right > screen.right) dh = SInt16(screen.right - layout->bounds.right);
  if (layout->bounds.left + dh < screen.left) dh = SInt16(screen.left - layout->bounds.left);
  if (layout->bounds.bottom > screen.bottom) dv = SInt16(screen.bottom - layout->bounds.bottom);
  if (layout->bounds.top + dv < screen.top) dv = SInt16(screen.top - layout->bounds.top);
  OffsetRect(&layout->bounds, dh, dv);
  for (Rect& r : layout->items) OffsetRect(&r, dh, dv);
}

// Draws one item on its rectangle. Only a choosable item is drawn hilited. The mark sits 3 pixels
// in, the text at the mark column, the arrow at the right margin, and the key is right-aligned
// just left of the arrow.
void DrawMenuItem(MenuRef menu, const MenuLayout& layout, MenuItemIndex index, bool hilited) {
  if (index < 1 || index > layout.items.size()) return;
  const MenuItemRecord& item = menu->items[index - 1];
  Rect r = layout.items[index - 1];
  if (EmptyRect(&r)) return;
  ScreenDrawing drawing(r);
  bool choosable = IsItemChoosable(menu, index);
  hilited = hilited && choosable;
  Fore(hilited ? kHighlightPixel : kMenuBackgroundPixel);
  PaintRect(&r);
  if (IsSeparator(item)) {
    DrawThemeMenuSeparator(&r);
    return;
  }
  SInt16 font, size;
  MenuFontOf(menu, &font, &size);
  FontInfo info;
  GetFontInfoFor(font, size, 0, &info);
  // Centres the text vertically. For example, top 100, bottom 120, ascent 12 and descent 3 give
  // 100 + (19 + 9) / 2 = 114.
  SInt16 baseline = SInt16(r.top + (r.bottom - r.top - 1 + info.ascent - info.descent) / 2);
  Fore(hilited ? kHighlightTextPixel : (choosable ? kTextPixel : kDisabledTextPixel));
  TextMode(srcOr);
  // A submenu parent keeps its submenu id in the mark field, so that value is not drawn as a mark.
  if (item.mark != 0 && item.cmdChar != hMenuCmd) {
    std::u32string mark = MarkText(item.mark);
    MoveTo(SInt16(r.left + 3), baseline);
    DrawCodePoints(font, size, 0, mark.data(), mark.size());
  }
  std::u32string text = MenuText(item.text);
  MoveTo(SInt16(r.left + kMarkColumn), baseline);
  DrawCodePoints(font, size, item.style, text.data(), text.size());
  SInt16 right = SInt16(r.right - kRightMargin);
  if (SubmenuOf(menu, index)) {
    std::u32string arrow = U"\u25B8";
    MoveTo(SInt16(right - Measure(font, size, 0, arrow)), baseline);
    DrawCodePoints(font, size, 0, arrow.data(), arrow.size());
    right = SInt16(right - kArrowWidth);
  }
  std::u32string key = KeyText(item);
  if (!key.empty()) {
    MoveTo(SInt16(right - Measure(font, size, 0, key)), baseline);
    DrawCodePoints(font, size, 0, key.data(), key.size());
  }
}

// The frame is drawn over the bounds' outer pixel and the background fills only the inset. The
// block ends the frame's ScreenDrawing before the items are drawn, and each item opens its own.
// Passing hilited 0 hilites nothing.
void DrawMenu(MenuRef menu, const MenuLayout& layout, MenuItemIndex hilited) {
  {
    ScreenDrawing drawing(layout.bounds);
    Rect inside = layout.bounds;
    InsetRect(&inside, 1, 1);
    DrawThemeMenuBackground(&inside, kThemeMenuTypePullDown);
    Fore(kMenuFramePixel);
    FrameRect(&layout.bounds);
  }
  for (MenuItemIndex i = 1; i <= layout.items.size(); ++i) DrawMenuItem(menu, layout, i, i == hilited);
}

// Copies the part of r that lies on the screen pixmap, 4 bytes per pixel, into saved->pixels, w
// entries per row. The stored rectangle is the clipped one, so restoring writes back exactly what
// was read.
void SaveScreenPixels(const Rect& r, SavedPixels* saved) {
  PixMapHandle pm = GetPortPixMap(GetScreenPort());
  const PixMap& map = **pm;
  Rect clipped;
  SectRect(&r, &map.bounds, &clipped);
  saved->rect = clipped;
  int w = clipped.right - clipped.left, h = clipped.bottom - clipped.top;
  saved->pixels.resize(size_t(std::max(0, w)) * size_t(std::max(0, h)));
  for (int y = 0; y < h; ++y) {
    const char* row = map.baseAddr + size_t(clipped.top - map.bounds.top + y) * map.rowBytesFull;
    std::memcpy(saved->pixels.data() + size_t(y) * w, row + size_t(clipped.left - map.bounds.left) * 4, size_t(w) * 4);
  }
}

// Writes the rows back at the saved rectangle and marks that area dirty so it reaches the screen.
// This relies on the screen pixmap keeping the same geometry it had at save time.
void RestoreScreenPixels(const SavedPixels& saved) {
  PixMapHandle pm = GetPortPixMap(GetScreenPort());
  const PixMap& map = **pm;
  const Rect& r = saved.rect;
  int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return;
  for (int y = 0; y < h; ++y) {
    char* row = map.baseAddr + size_t(r.top - map.bounds.top + y) * map.rowBytesFull;
    std::memcpy(row + size_t(r.left - map.bounds.left) * 4, saved.pixels.data() + size_t(y) * w, size_t(w) * 4);
  }
  MarkScreenDirty(&r);
}

}  // namespace menus_internal

// A dead or empty menu has no layout, so the point is returned unchanged.
Point GetPopUpMenuTopLeft(MenuRef menu, SInt16 top, SInt16 left, SInt16 popUpItem) {
  if (!IsLiveMenu(menu) || menu->items.empty()) return Point{top, left};
  return PopUpTopLeft(menu, top, left, popUpItem);
}

// The output is zeroed before any check, so a bad menu still leaves a defined empty rectangle.
void GetMenuBoundsAt(MenuRef menu, Point topLeft, Rect* globalBounds) {
  if (!globalBounds) return;
  *globalBounds = Rect{};
  if (!IsLiveMenu(menu)) return;
  MenuLayout layout = LayOutMenu(menu, topLeft);
  KeepLayoutOnScreen(&layout);
  *globalBounds = layout.bounds;
}

void GetMenuItemBoundsAt(MenuRef menu, Point topLeft, MenuItemIndex item, Rect* globalBounds) {
  if (!globalBounds) return;
  *globalBounds = Rect{};
  // ItemAt validates the item number, which makes layout.items[item - 1] below in range.
  if (!ItemAt(menu, item)) return;
  MenuLayout layout = LayOutMenu(menu, topLeft);
  KeepLayoutOnScreen(&layout);
  *globalBounds = layout.items[item - 1];
}

SInt16 GetMenuItemHeight(MenuRef menu, MenuItemIndex item) {
  MenuItemRecord* record = ItemAt(menu, item);
  return record ? ItemHeight(menu, *record) : 0;
}
