/*
 * Drives the menu calls as a program would. Items are built from metacharacter strings, and
 * MenuSelect follows posted mouse paths through bar menus, a submenu, pop-ups and contextual
 * menus. It also covers command keys matched to items, the menu events and HICommands sent along
 * the way, the bar's pixels, and menus and bars read from resources. MenuTest puts File and Edit
 * on the bar and hangs Recent as a submenu off File's seventh item. Each test queues clicks or
 * keys, takes the press with GetNextEvent and lets the selection call consume the rest. Choices
 * come back as the menu id in the high 16 bits and the item in the low 16, and a chosen title
 * stays hilited until HiliteMenu(0).
 */
#include <cstring>
#include <string>
#include <vector>

#include "platform/events/key_codes.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "platform/menus/menus_internal.h"
#include "platform/quickdraw/screen.h"
#include "platform/resources/resources.h"
#include "tests/platform/windows/windows_test_support.h"
#include "tests/test_support.h"

namespace {

using namespace windows_test;

// Results are compared as (id << 16) | item: Open in File is 428 << 16 | 2, which is 28049410.
constexpr MenuID kFileID = 428, kEditID = 429, kRecentID = 92;

std::string Text(MenuRef menu, MenuItemIndex item) {
  Str255 s;
  GetMenuItemText(menu, item, s);
  // s[0] holds the length, and the text starts at s + 1.
  return std::string(reinterpret_cast<char*>(s + 1), s[0]);
}

// Point lists v before h, so the row comes first.
Point Center(const Rect& r) { return Point{SInt16((r.top + r.bottom) / 2), SInt16((r.left + r.right) / 2)}; }

// Where a bar menu opens and the centre of one of its items.
Point BarMenuTopLeft(MenuID id) {
  Rect title{};
  EXPECT_TRUE(GetMenuTitleRect(id, &title));
  // A bar menu opens just below the bar, with its left edge under its title's.
  return Point{GetMBarHeight(), title.left};
}

Point ItemCenter(MenuRef menu, Point topLeft, MenuItemIndex item) {
  Rect r;
  // Lays the menu out as if its top-left were topLeft. The centre matches where MenuSelect draws
  // the item only if the menu opens there.
  GetMenuItemBoundsAt(menu, topLeft, item, &r);
  return Center(r);
}

// Records the 'menu' events and HICommands that reach the application.
struct AppLog {
  // Each entry pairs the event kind with the context bits from kEventParamMenuContext; the context
  // stays 0 when the event carries none.
  std::vector<std::pair<UInt32, UInt32>> menuEvents;  // kind, context
  std::vector<HICommand> commands;
  static OSStatus Handle(EventHandlerCallRef, EventRef event, void* data) {
    auto* log = static_cast<AppLog*>(data);
    if (GetEventClass(event) == kEventClassMenu) {
      UInt32 context = 0;
      GetEventParameter(event, kEventParamMenuContext, typeUInt32, nullptr, sizeof context, nullptr, &context);
      log->menuEvents.emplace_back(GetEventKind(event), context);
      // Menu events are only watched: returning eventNotHandledErr lets the standard handling go
      // on as if nothing listened.
      return eventNotHandledErr;
    }
    // Any other event reaching this handler is taken as a command and claimed.
    HICommand command;
    GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr, &command);
    log->commands.push_back(command);
    return noErr;
  }
  // True when some event of this kind carried at least contextBits; a contextBits of 0 matches any
  // event of the kind.
  bool SawMenuEvent(UInt32 kind, UInt32 contextBits) const {
    for (auto& e : menuEvents)
      if (e.first == kind && (e.second & contextBits) == contextBits) return true;
    return false;
  }
};

class MenuTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // Starts from an empty bar, so menus left by earlier tests play no part.
    ClearMenuBar();
    file_ = NewMenu(kFileID, PStr("File"));
    // This string makes six items. '/' gives an item its key, '(' disables the item, '-' makes a
    // separator and ';' ends each item. Save is therefore item 5 and Save As item 6.
    AppendMenu(file_, PStr("New/N;Open\xC9/O;(Revert;-;Save/S;Save As\xC9"));
    // Item 6 gets command-shift-S while item 5 has command-S, so the two differ only by shift.
    SetMenuItemModifiers(file_, 6, kMenuShiftModifier);
    SetItemCmd(file_, 6, 'S');
    // Appended literally, "Recent" becomes item 7 with no metacharacters read.
    AppendMenuItemTextLiteral(file_, PStr("Recent"));
    SetMenuItemCommandID(file_, 5, FourCC("save"));
    edit_ = NewMenu(kEditID, PStr("Edit"));
    AppendMenu(edit_, PStr("Undo/Z;Cut/X"));
    SetMenuItemCommandID(edit_, 2, kHICommandCut);
    recent_ = NewMenu(kRecentID, PStr("Recent"));
    AppendMenu(recent_, PStr("Song A;Song B/B"));
    SetMenuItemCommandID(recent_, 2, FourCC("rcnB"));
    InsertMenu(file_, 0);
    InsertMenu(edit_, 0);
    // As a hierMenu, Recent can be found by id for submenus but gets no title on the bar.
    InsertMenu(recent_, hierMenu);
    SetMenuItemHierarchicalID(file_, 7, kRecentID);
    DrawMenuBar();
  }
  void TearDown() override {
    // The bar is cleared before the menus are disposed, so it never holds a disposed menu.
    ClearMenuBar();
    for (MenuRef m : {file_, edit_, recent_}) DisposeMenu(m);
    WindowTest::TearDown();
  }

  // Takes the press out of the queue, as the program's event loop did, and runs MenuSelect.
  SInt32 SelectAlong(std::vector<Point> path) {
    // The whole path of press, moves and release goes into the queue. Only the press is taken
    // here, and MenuSelect tracks through the rest.
    PostClickPath(path);
    EventRecord down;
    EXPECT_TRUE(GetNextEvent(mDownMask, &down));
    return MenuSelect(down.where);
  }

  MenuRef file_ = nullptr, edit_ = nullptr, recent_ = nullptr;
};

TEST_F(MenuTest, MetacharactersMakeItems) {
  ASSERT_EQ(CountMenuItems(file_), 7);
  EXPECT_EQ(Text(file_, 2), "Open\xC9");
  CharParameter key = 0;
  GetItemCmd(file_, 2, &key);
  EXPECT_EQ(key, 'O');
  EXPECT_FALSE(IsMenuItemEnabled(file_, 3)) << "'(' disables";
  EXPECT_EQ(Text(file_, 3), "Revert");
  EXPECT_FALSE(IsMenuItemEnabled(file_, 4)) << "a separator";

  MenuRef m = NewMenu(1, PStr("Marks"));
  // '<B' sets bold, '!' sets a mark and '^3' sets icon 3; the return splits items just as ';'
  // does.
  AppendMenu(m, PStr("Bold<B;Checked!\x12;Icon^3\rSub/\x1B"));
  Style style = 0;
  GetItemStyle(m, 1, &style);
  EXPECT_EQ(style, bold);
  int16_t mark = 0;
  GetItemMark(m, 2, &mark);
  EXPECT_EQ(mark, checkMark);
  SInt16 icon = 0;
  GetItemIcon(m, 3, &icon);
  EXPECT_EQ(icon, 3);
  EXPECT_EQ(CountMenuItems(m), 4) << "return separates items too";
  // Inserting after item 0 puts First on top and moves every other item down one, so the literal
  // appended next becomes item 6.
  InsertMenuItem(m, PStr("First"), 0);
  EXPECT_EQ(Text(m, 1), "First");
  // Appended literally, the '(', ';' and '/' stay in the text, and the item stays enabled.
  AppendMenuItemTextLiteral(m, PStr("(Literal; kept/X"));
  EXPECT_EQ(Text(m, 6), "(Literal; kept/X");
  EXPECT_TRUE(IsMenuItemEnabled(m, 6));
  DisposeMenu(m);
  EXPECT_FALSE(IsValidMenu(m));
}

TEST_F(MenuTest, MenuSelectFollowsTheMouseToAnItem) {
  AppLog log;
  ScopedHandler h(GetApplicationEventTarget(), AppLog::Handle,
                  {{kEventClassMenu, kEventMenuBeginTracking}, {kEventClassMenu, kEventMenuEndTracking},
                   {kEventClassMenu, kEventMenuEnableItems}, {kEventClassMenu, kEventMenuOpening},
                   {kEventClassMenu, kEventMenuClosed}},
                  &log);
  Rect title;
  GetMenuTitleRect(kFileID, &title);
  Point top = BarMenuTopLeft(kFileID);
  Point open = ItemCenter(file_, top, 2);
  // The pixel where item 2 will be drawn is read while the menu is still closed.
  UInt32 under = ScreenPixel(open.h, open.v);

  // The path presses on the title, moves over item 1 and releases over item 2.
  EXPECT_EQ(SelectAlong({Center(title), ItemCenter(file_, top, 1), open}), SInt32((kFileID << 16) | 2));
  EXPECT_EQ(GetHilitedMenuID(), kFileID) << "the title stays hilited until HiliteMenu(0)";
  HiliteMenu(0);
  EXPECT_EQ(GetHilitedMenuID(), 0);
  EXPECT_EQ(ScreenPixel(open.h, open.v), under) << "the screen under the menu comes back";
  EXPECT_TRUE(log.SawMenuEvent(kEventMenuBeginTracking, kMenuContextMenuBarTracking));
  EXPECT_TRUE(log.SawMenuEvent(kEventMenuEnableItems, kMenuContextMenuBarTracking | kMenuContextPullDown));
  EXPECT_TRUE(log.SawMenuEvent(kEventMenuOpening, kMenuContextMenuBarTracking));
  EXPECT_TRUE(log.SawMenuEvent(kEventMenuClosed, 0));
  EXPECT_TRUE(log.SawMenuEvent(kEventMenuEndTracking, 0));

  struct Case {
    const char* what;
    std::vector<Point> path;
    SInt32 result;
  };
  Point editTop = BarMenuTopLeft(kEditID);
  // A release over a disabled item, over a separator or outside every menu chooses nothing. Moving
  // along the bar to Edit's title opens Edit, whose item 2 is then chosen.
  const Case cases[] = {
      {"a disabled item", {Center(title), ItemCenter(file_, top, 3)}, 0},
      {"a separator", {Center(title), ItemCenter(file_, top, 4)}, 0},
      {"outside every menu", {Center(title), Point{600, 900}}, 0},
      {"across to the next title", {Center(title), Point{10, SInt16(editTop.h + 5)}, ItemCenter(edit_, editTop, 2)},
       SInt32((kEditID << 16) | 2)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SelectAlong(c.path), c.result) << c.what;
    // Each case ends with the title unhilited, so the next one starts from a plain bar.
    HiliteMenu(0);
  }

  // A click on the title leaves the menu open; the next click chooses.
  Point item5 = ItemCenter(file_, top, 5);
  // A press and release on the title with no move leaves the menu open, and the second click's
  // release over item 5 chooses it.
  PostClickPath({Center(title)});
  PostClickPath({item5});
  EventRecord down;
  ASSERT_TRUE(GetNextEvent(mDownMask, &down));
  EXPECT_EQ(MenuSelect(down.where), SInt32((kFileID << 16) | 5));
  HiliteMenu(0);
  // A busy program that takes the quick click's release out of the queue a second after it
  // came in (its timers held it up) still leaves the menu open: quick is judged by the
  // events' own times.
  SetManualEventClock(true, 1000.0);
  PostClickPath({Center(title)});
  PostClickPath({item5});
  ASSERT_TRUE(GetNextEvent(mDownMask, &down));
  EventLoopTimerRef slow = nullptr;
  // A one-shot timer is due at once. While MenuSelect runs the loop it fires and moves the clock 1
  // second on, so the release is taken out a second after it was posted.
  InstallEventLoopTimer(GetMainEventLoop(), 0, 0, [](EventLoopTimerRef, void*) { AdvanceManualEventClock(1.0); },
                        nullptr, &slow);
  EXPECT_EQ(MenuSelect(down.where), SInt32((kFileID << 16) | 5)) << "the menu closed at the late release";
  RemoveEventLoopTimer(slow);
  // Back to the real clock, so later code does not run at a fixed time.
  SetManualEventClock(false, 0);
  HiliteMenu(0);
  // Escape closes it.
  PostClickPath({Center(title)});
  // The escape key comes after a title click, while the menu is held open.
  PostHostKeyEvent(kEventRawKeyDown, kVK_Escape, 0, -1);
  ASSERT_TRUE(GetNextEvent(mDownMask, &down));
  EXPECT_EQ(MenuSelect(down.where), 0);
  EXPECT_EQ(GetHilitedMenuID(), 0);
}

TEST_F(MenuTest, SubmenusOpenBesideTheirItem) {
  Rect title;
  GetMenuTitleRect(kFileID, &title);
  Point top = BarMenuTopLeft(kFileID);
  Rect parentItem, parentMenu;
  GetMenuItemBoundsAt(file_, top, 7, &parentItem);
  GetMenuBoundsAt(file_, top, &parentMenu);
  // The submenu is expected 5 pixels above its parent item, overlapping the parent menu's right
  // edge by 3 pixels.
  Point subTop{SInt16(parentItem.top - 5), SInt16(parentMenu.right - 3)};
  Point songB = ItemCenter(recent_, subTop, 2);
  // After reaching the parent item, the path leaves the parent menu to the right at Song B's
  // height before landing on Song B.
  EXPECT_EQ(SelectAlong({Center(title), Center(parentItem), Point{songB.v, SInt16(parentMenu.right + 10)}, songB}),
            SInt32((kRecentID << 16) | 2));
  EXPECT_EQ(GetHilitedMenuID(), kFileID) << "a submenu choice hilites its bar title";
  HiliteMenu(0);
  // Down and right from the last item to the submenu's second one, across the menu's edge
  // below that item: the submenu stays open there.
  const Point edge{SInt16(parentItem.bottom + 2), SInt16(parentMenu.right - 10)};
  // The edge point must lie inside the parent menu and below the parent item, or the next check
  // would test something else.
  ASSERT_TRUE(PtInRect(edge, &parentMenu) && edge.v < parentMenu.bottom);
  EXPECT_EQ(SelectAlong({Center(title), Center(parentItem), edge, songB}), SInt32((kRecentID << 16) | 2));
  HiliteMenu(0);
  // Passing over item 5 closes the submenu, so the release over Song B falls outside any open
  // menu.
  EXPECT_EQ(SelectAlong({Center(title), Center(parentItem), ItemCenter(file_, top, 5), songB}), 0)
      << "another item of the menu closes the submenu";
  HiliteMenu(0);
  EXPECT_EQ(SelectAlong({Center(title), Center(parentItem)}), 0) << "a submenu's parent is not a choice";
  // This sets the choosable attribute and clears none; a release on the parent item then returns
  // File item 7.
  ChangeMenuItemAttributes(file_, 7, kMenuItemAttrSubmenuParentChoosable, 0);
  EXPECT_EQ(SelectAlong({Center(title), Center(parentItem)}), SInt32((kFileID << 16) | 7));
  HiliteMenu(0);
}

TEST_F(MenuTest, ClicksAndCommandKeysReachTheCommandHandler) {
  AppLog log;
  ScopedHandler h(GetApplicationEventTarget(), AppLog::Handle,
                  {{kEventClassCommand, kEventCommandProcess}, {kEventClassMenu, kEventMenuEnableItems}}, &log);
  Rect title;
  GetMenuTitleRect(kEditID, &title);
  PostClickPath({Center(title), ItemCenter(edit_, BarMenuTopLeft(kEditID), 2)});
  // Dispatching the whole path lets the standard handling run MenuSelect and send Cut as a
  // command.
  DispatchQueuedEvents();
  ASSERT_EQ(log.commands.size(), 1u);
  EXPECT_EQ(log.commands[0].commandID, kHICommandCut);
  EXPECT_EQ(log.commands[0].menu.menuRef, edit_);
  EXPECT_EQ(log.commands[0].menu.menuItemIndex, 2);
  // Only the from-menu flag is set in the command's attributes.
  EXPECT_EQ(log.commands[0].attributes, kHICommandFromMenu);
  EXPECT_EQ(GetHilitedMenuID(), 0);

  log.menuEvents.clear();
  // A command-S down and up, once dispatched, reach Save through its 'save' command id.
  ASSERT_EQ(PostHostKeyEvent(kEventRawKeyDown, kVK_ANSI_S, cmdKey, -1), noErr);
  ASSERT_EQ(PostHostKeyEvent(kEventRawKeyUp, kVK_ANSI_S, cmdKey, -1), noErr);
  DispatchQueuedEvents();
  ASSERT_EQ(log.commands.size(), 2u);
  EXPECT_EQ(log.commands[1].commandID, FourCC("save"));
  EXPECT_EQ(log.commands[1].menu.menuItemIndex, 5);
  EXPECT_TRUE(log.SawMenuEvent(kEventMenuEnableItems, kMenuContextKeyMatching)) << "menus are brought up to date";

  ASSERT_EQ(PostHostKeyEvent(kEventRawKeyDown, kVK_ANSI_S, 0, -1), noErr);
  DispatchQueuedEvents();
  // S without the command key does not go through the menus.
  EXPECT_EQ(log.commands.size(), 2u) << "a plain key is no command";
}

TEST_F(MenuTest, CommandKeysMatchWithTheirModifiers) {
  struct Case {
    const char* what;
    UInt16 keyCode;
    UInt32 modifiers;
    UInt32 result;
  };
  // Control changes the character that X gives, so command-control-X finds no item. A submenu's
  // key is matched like any other.
  const Case cases[] = {
      {"command-S", kVK_ANSI_S, cmdKey, (kFileID << 16) | 5},
      {"command-shift-S", kVK_ANSI_S, cmdKey | shiftKey, (kFileID << 16) | 6},
      {"command-option-S: no such item", kVK_ANSI_S, cmdKey | optionKey, 0},
      {"S alone", kVK_ANSI_S, 0, 0},
      {"command-Z in the second menu", kVK_ANSI_Z, cmdKey, (kEditID << 16) | 1},
      {"a submenu's key", kVK_ANSI_B, cmdKey, (UInt32(kRecentID) << 16) | 2},
      {"command-control-X (control changes the character)", kVK_ANSI_X, cmdKey | controlKey, 0},
  };
  for (const Case& c : cases) {
    EventRecord record;
    record.what = keyDown;
    record.modifiers = EventModifiers(c.modifiers);
    // The message is built like a classic keyDown message: the character in the low byte, the key
    // code in the byte above.
    record.message = CharCodeForKeyCode(c.keyCode, c.modifiers) | (UInt32(c.keyCode) << 8);
    EXPECT_EQ(MenuEvent(&record), c.result) << c.what;
    HiliteMenu(0);
  }
  DisableMenuItem(file_, 5);
  // MenuKey('s') matches the item keyed 'S', so case does not matter, but a disabled item is
  // skipped.
  EXPECT_EQ(MenuKey('s'), 0) << "a disabled item has no key";
  EnableMenuItem(file_, 5);
  EXPECT_EQ(MenuKey('s'), SInt32((kFileID << 16) | 5));
  // A match hilites the title of its menu.
  EXPECT_EQ(GetHilitedMenuID(), kFileID);
  // Item 0 stands for the whole menu.
  DisableMenuItem(file_, 0);
  EXPECT_EQ(MenuKey('s'), 0) << "nor an item of a disabled menu";
  EnableMenuItem(file_, 0);
  HiliteMenu(0);
}

TEST_F(MenuTest, CommandKeysAreShownByTheNamesOfTheKeysToPress) {
  using menus_internal::KeyText;
  // items is indexed from 0, so items[4] is item 5, Save; its command key is shown as Ctrl.
  EXPECT_EQ(KeyText(file_->items[4]), U"Ctrl+S");
  EXPECT_EQ(KeyText(file_->items[5]), U"Ctrl+Shift+S");
  EXPECT_EQ(KeyText(file_->items[2]), U"") << "no key, nothing shown";
  SetMenuItemModifiers(edit_, 1, kMenuOptionModifier);
  // Option is shown as Alt, after Ctrl.
  EXPECT_EQ(KeyText(edit_->items[0]), U"Ctrl+Alt+Z");
  EXPECT_EQ(menus_internal::MarkText(0xC4), U"\u2022") << "a floating window is marked as shown";
  EXPECT_EQ(menus_internal::MarkText(checkMark), U"\u2713");
}

TEST_F(MenuTest, MenuBarPixelsInASavedPNG) {
  Rect file, edit;
  GetMenuTitleRect(kFileID, &file);
  GetMenuTitleRect(kEditID, &edit);
  // The titles sit side by side with no gap.
  EXPECT_EQ(file.right, edit.left);
  HiliteMenu(kEditID);
  zarin_test::TempFolder folder;
  std::string path = folder.File("bar.png");
  ASSERT_EQ(SaveScreenToPNG(path.c_str()), noErr);
  Image image;
  ASSERT_TRUE(ReadPNG(path, &image));
  SInt16 barHeight = GetMBarHeight();
  // image.at takes the column, then the row; column 1000 lies right of both titles.
  EXPECT_EQ(image.at(1000, 5), kMenuBarPixel);
  // The bar's last row is its line, and the row below it is desktop.
  EXPECT_EQ(image.at(1000, barHeight - 1), kMenuBarLinePixel);
  EXPECT_EQ(image.at(1000, barHeight), kDesktopPixel);
  int dark = 0, white = 0;
  for (int v = 0; v < barHeight - 1; ++v) {
    // A pixel in File's title counts as dark when its low byte is under 0x60; in Edit's hilited
    // title the highlight-text pixels are counted.
    for (int h = file.left; h < file.right; ++h) dark += (image.at(h, v) & 0xFF) < 0x60;
    for (int h = edit.left; h < edit.right; ++h) white += image.at(h, v) == kHighlightTextPixel;
  }
  EXPECT_GT(dark, 15) << "the File title is written";
  EXPECT_EQ(image.at(edit.left + 2, 2), kHighlightPixel) << "the hilited title";
  EXPECT_GT(white, 15) << "in white";
  HiliteMenu(0);
}

// A menu of more items than the screen's height holds (an instrument list of 128 names) goes
// on in columns side by side: all of it lies on the screen below the menu bar, no two items
// overlap, and a click on an item of a later column chooses that item.
TEST_F(MenuTest, AMenuTallerThanTheScreenGoesOnInColumns) {
  MenuRef tall = NewMenu(301, PStr("Instruments"));
  // Each name is a Pascal string built by hand: the length byte, then the text.
  for (int n = 1; n <= 128; ++n) {
    Str255 name;
    std::string text = "Instrument " + std::to_string(n);
    name[0] = uint8_t(text.size());
    std::memcpy(name + 1, text.data(), text.size());
    AppendMenuItemTextLiteral(tall, name);
  }
  const Rect screen = (*GetMainDevice())->gdRect;
  const Point at{600, 300};
  Rect bounds;
  GetMenuBoundsAt(tall, at, &bounds);
  EXPECT_GE(bounds.top, GetMBarHeight());
  EXPECT_LE(bounds.bottom, screen.bottom);
  EXPECT_LE(bounds.right, screen.right);
  Rect previous{};
  int columns = 1;
  for (MenuItemIndex i = 1; i <= 128; ++i) {
    Rect r;
    GetMenuItemBoundsAt(tall, at, i, &r);
    // Every item must fall inside the menu's bounds, and those bounds must already fit below the
    // bar and on the screen.
    ASSERT_TRUE(r.top >= bounds.top && r.bottom <= bounds.bottom && r.left >= bounds.left && r.right <= bounds.right)
        << "item " << i << " lies outside the menu";
    // A changed left edge starts a new column, which must begin at or right of the previous item's
    // right edge. Otherwise the item must start at or below the one above it.
    if (i > 1 && r.left != previous.left) {
      ++columns;
      EXPECT_GE(r.left, previous.right) << "a new column begins right of the last";
    } else if (i > 1) {
      EXPECT_GE(r.top, previous.bottom) << "item " << i << " overlaps the one above";
    }
    previous = r;
  }
  EXPECT_GT(columns, 1);
  // The path presses just inside the menu where it opens and releases over item 120 in a later
  // column.
  PostClickPath({Point{SInt16(at.v + 5), SInt16(at.h + 5)}, ItemCenter(tall, at, 120)});
  EventRecord down;
  ASSERT_TRUE(GetNextEvent(mDownMask, &down));
  // With item 1 asked for at the point, the menu opens as laid out from at, where the release
  // point was measured.
  EXPECT_EQ(PopUpMenuSelect(tall, at.v, at.h, 1), SInt32((301 << 16) | 120));
  // A pop-up of it opens with the item asked for at the point, in whichever column, moved only
  // as far as keeping the menu on the screen asks.
  for (MenuItemIndex item : {MenuItemIndex(1), MenuItemIndex(60), MenuItemIndex(128)}) {
    const Point press{400, 200};
    // The top-left the pop-up will use when this item is put at the press point.
    const Point topLeft = GetPopUpMenuTopLeft(tall, press.v, press.h, SInt16(item));
    Rect r;
    GetMenuItemBoundsAt(tall, topLeft, item, &r);
    Rect laid;
    GetMenuBoundsAt(tall, topLeft, &laid);
    // The item's distance from the press must equal the menu's shift from that top-left. If the
    // screen edge moved the menu, the item moved with it by the same amount. Horizontally the item
    // starts one pixel right of the press.
    EXPECT_EQ(r.top - press.v, laid.top - topLeft.v) << "item " << item;
    EXPECT_EQ(r.left - (press.h + 1), laid.left - topLeft.h) << "item " << item;
    PostClickPath({press, Point{SInt16((r.top + r.bottom) / 2), SInt16(r.left + 10)}});
    ASSERT_TRUE(GetNextEvent(mDownMask, &down));
    EXPECT_EQ(PopUpMenuSelect(tall, press.v, press.h, SInt16(item)), SInt32((301 << 16) | item)) << "item " << item;
  }
  DisposeMenu(tall);
}

TEST_F(MenuTest, PopUpAndContextualMenus) {
  MenuRef pop = NewMenu(300, PStr("Pop"));
  AppendMenu(pop, PStr("One;Two;Three;Four;Five"));
  Rect probe;
  GetMenuBoundsAt(pop, Point{300, 200}, &probe);
  Rect first, third;
  GetMenuItemBoundsAt(pop, Point{300, 200}, 1, &first);
  GetMenuItemBoundsAt(pop, Point{300, 200}, 3, &third);
  Point popTop{SInt16(300 - (third.top - probe.top)), 200};  // item 3 lies at (300, 200)

  // The path presses near item 3 and releases over item 4 of the menu as placed.
  PostClickPath({Point{305, 210}, ItemCenter(pop, popTop, 4)});
  EventRecord down;
  ASSERT_TRUE(GetNextEvent(mDownMask, &down));
  EXPECT_EQ(PopUpMenuSelect(pop, 300, 200, 3), SInt32((300 << 16) | 4));

  // A contextual menu after the click that asked for it: the next click chooses.
  Point at{400, 500};
  // Only the choosing click is queued; the press that asked for the menu is the one already
  // handled before ContextualMenuSelect is called.
  PostClickPath({ItemCenter(pop, at, 2)});
  UInt32 selection = 99;
  MenuID id = 0;
  MenuItemIndex item = 0;
  EXPECT_EQ(ContextualMenuSelect(pop, at, false, kCMHelpItemNoHelp, nullptr, nullptr, &selection, &id, &item), noErr);
  EXPECT_EQ(selection, kCMMenuItemSelected);
  EXPECT_EQ(id, 300);
  EXPECT_EQ(item, 2);
  // A click away from the menu cancels, giving userCanceledErr and no selection.
  PostClickPath({Point{50, 50}});
  EXPECT_EQ(ContextualMenuSelect(pop, at, false, kCMHelpItemNoHelp, nullptr, nullptr, &selection, &id, &item),
            userCanceledErr);
  EXPECT_EQ(selection, kCMNothingSelected);
  DisposeMenu(pop);
}

TEST_F(MenuTest, MenuCommandsAreFoundInSubmenusToo) {
  MenuRef found = nullptr;
  MenuItemIndex index = 0;
  // A null menu searches every menu, the submenu included. Only one item has this id, so asking
  // for the second is menuItemNotFoundErr.
  EXPECT_EQ(GetIndMenuItemWithCommandID(nullptr, FourCC("rcnB"), 1, &found, &index), noErr);
  EXPECT_EQ(found, recent_);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(GetIndMenuItemWithCommandID(nullptr, FourCC("rcnB"), 2, &found, &index), menuItemNotFoundErr);
  // A null menu disables the command wherever it is; enabling it through file_ finds it in that
  // menu.
  DisableMenuCommand(nullptr, FourCC("save"));
  EXPECT_FALSE(IsMenuCommandEnabled(nullptr, FourCC("save")));
  EXPECT_FALSE(IsMenuItemEnabled(file_, 5));
  EnableMenuCommand(file_, FourCC("save"));
  EXPECT_TRUE(IsMenuCommandEnabled(file_, FourCC("save")));
  // Marks Cut in Edit; an unknown command id gives menuItemNotFoundErr.
  EXPECT_EQ(SetMenuCommandMark(nullptr, kHICommandCut, checkMark), noErr);
  int16_t mark = 0;
  GetItemMark(edit_, 2, &mark);
  EXPECT_EQ(mark, checkMark);
  EXPECT_EQ(SetMenuCommandMark(nullptr, FourCC("none"), checkMark), menuItemNotFoundErr);
}

// --- Resources ------------------------------------------------------------------------------------

struct ItemSpec {
  std::string text;
  UInt8 key = 0, mark = 0;
};

// Builds MENU resource bytes. A 14-byte header holds the id at offset 0 and the enable flags at
// offset 10, then the title follows as a Pascal string. Each item is its Pascal text followed by
// icon 0, key, mark and style 0, and a zero byte ends the list.
std::string MenuImage(MenuID id, const std::string& title, UInt32 enableFlags, const std::vector<ItemSpec>& items) {
  std::string data(14, '\0');
  auto* p = reinterpret_cast<UInt8*>(data.data());
  WriteI16BE(p, id);
  WriteU32BE(p + 10, enableFlags);
  data.push_back(char(title.size()));
  data += title;
  for (const ItemSpec& item : items) {
    data.push_back(char(item.text.size()));
    data += item.text;
    data += std::string{'\0', char(item.key), char(item.mark), '\0'};
  }
  data.push_back('\0');
  return data;
}

class MenuResources : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    ResourceForkImage image;
    auto add = [&](const char (&type)[5], short id, const std::string& name, const std::string& data) {
      ResourceRecord rec;
      rec.type = FourCC(type);
      rec.id = id;
      // Only a non-empty name is stored as a name.
      rec.hasName = !name.empty();
      rec.name = name;
      rec.data = data;
      image.resources.push_back(rec);
    };
    add("MENU", 500, "", MenuImage(500, "\x14", 0xFFFFFFFF, {{"About"}}));
    // Item 3 (a separator) is off in the enable flags; item 4 opens MENU 92.
    add("MENU", 501, "", MenuImage(501, "Tools", 0x37, {{"Split", 'T'}, {"Join", 'J'}, {"-"}, {"Styles", 0x1B, 92}}));
    std::string damaged = MenuImage(502, "Broken", 0xFFFFFFFF, {{"Item"}});
    // Cutting 3 bytes leaves the last item's trailing bytes short and removes the end byte.
    damaged.resize(damaged.size() - 3);
    add("MENU", 502, "", damaged);
    // An MBAR is a big-endian count, here 2, followed by the menu ids.
    std::string mbar(2, '\0');
    WriteU16BE(mbar.data(), 2);
    for (SInt16 id : {500, 501}) mbar += std::string{char(id >> 8), char(id & 0xFF)};
    add("MBAR", 128, "", mbar);
    std::string bad = mbar;
    bad[5] = char(0xF6);  // 502: damaged
    add("MBAR", 129, "", bad);
    // The three MSTL resources differ only in name, and one name starts with a period.
    add("MSTL", 1, "Ocean", "x");
    add("MSTL", 2, ".hidden", "x");
    add("MSTL", 3, "Amber", "x");
    path_ = folder_.File("Menus.rsrc");
    ASSERT_EQ(WriteDataForkResourceFile(path_, image), noErr);
    ASSERT_EQ(OpenResourceFileAtPath(path_, 1, true, &ref_), noErr);
  }
  void TearDown() override {
    CloseResFile(ref_);
    MenuTest::TearDown();
  }
  zarin_test::TempFolder folder_;
  std::string path_;
  SInt16 ref_ = -1;
};

TEST_F(MenuResources, MenuBarsAndMenusComeFromResources) {
  MenuBarHandle bar = GetNewMBar(128);
  ASSERT_TRUE(bar);
  // SetMenuBar installs the menus the list names, after which the list itself can be disposed.
  SetMenuBar(bar);
  DisposeMenuBar(bar);
  MenuRef tools = GetMenuHandle(501);
  ASSERT_TRUE(tools);
  EXPECT_EQ(GetMenuHandle(kFileID), nullptr) << "the bar was replaced";
  // Once loaded, the menu is handed back rather than read again.
  EXPECT_EQ(GetMenu(501), tools) << "a loaded menu is answered again";
  ASSERT_EQ(CountMenuItems(tools), 4);
  EXPECT_EQ(Text(tools, 2), "Join");
  CharParameter key = 0;
  GetItemCmd(tools, 1, &key);
  EXPECT_EQ(key, 'T');
  EXPECT_TRUE(IsMenuItemEnabled(tools, 0));
  EXPECT_TRUE(IsMenuItemEnabled(tools, 2));
  EXPECT_FALSE(IsMenuItemEnabled(tools, 3));
  MenuID sub = 0;
  GetMenuItemHierarchicalID(tools, 4, &sub);
  EXPECT_EQ(sub, 92);
  MenuRef submenu = nullptr;
  GetMenuItemHierarchicalMenu(tools, 4, &submenu);
  EXPECT_EQ(submenu, recent_) << "found among the menus by id";

  EXPECT_EQ(GetMenu(502), nullptr) << "items running past the end";
  EXPECT_EQ(GetNewMBar(129), nullptr) << "a bar naming a damaged menu";
  EXPECT_EQ(GetNewMBar(999), nullptr);

  MenuBarHandle saved = GetMenuBar();
  ClearMenuBar();
  EXPECT_EQ(GetMenuHandle(501), nullptr);
  // The saved list brings back the same menu after ClearMenuBar.
  SetMenuBar(saved);
  EXPECT_EQ(GetMenuHandle(501), tools);
  DisposeMenuBar(saved);
  // DeleteMenu only takes the menu off the bar; it is disposed at the end of the test.
  DeleteMenu(501);
  EXPECT_EQ(GetMenuHandle(501), nullptr);

  MenuRef styles = NewMenu(73, PStr("Styles"));
  AppendResMenu(styles, FourCC("MSTL"));
  // The name starting with a period is left out, and the other two come in name order, not id
  // order.
  ASSERT_EQ(CountMenuItems(styles), 2);
  EXPECT_EQ(Text(styles, 1), "Amber");
  EXPECT_EQ(Text(styles, 2), "Ocean");
  DisposeMenu(styles);
  DisposeMenu(tools);
  // GetMenu returns the already loaded menu 500, which the test disposes here.
  DisposeMenu(GetMenu(500));
}

}  // namespace
