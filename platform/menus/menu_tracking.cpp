// Following the mouse through open menus: the menu bar (MenuSelect), pop-up and contextual
// menus, and the 'menu' Carbon events they send.
#include <algorithm>
#include <cstdlib>

#include "platform/events/events_internal.h"
#include "platform/menus/menus_internal.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/screen.h"
#include "platform/windows/mouse_tracking.h"
#include "platform/windows/windows.h"

using namespace menus_internal;

namespace {

// A release this soon after the press, on the title or item it started on, leaves the menu
// open until the next click.
constexpr EventTime kStickyClickSeconds = 0.5;
// Caps the depth of open submenus. Open refuses to go past it, so open_ never grows beyond its
// reserved capacity and never reallocates. This keeps references such as `fresh` in Follow valid.
// BarAncestorOf limits its walk to four times this value.
constexpr int kMaxOpenMenus = 8;

// One level of the open stack. It holds the on-screen layout, the hilited item (0: none), and the
// screen pixels under the menu, which are put back when the level closes.
struct OpenMenu {
  MenuRef menu = nullptr;
  MenuLayout layout;
  MenuItemIndex hilited = 0;
  MenuItemIndex parentItem = 0;  // the item of the menu below that opened this one
  SavedPixels saved;
};

// open_ is a stack: level 0 is the bar menu or pop-up, and each deeper level is the submenu of an
// item in the level below. The destructor closes every level, so leaving tracking always restores
// the screen.
class MenuTracker {
 public:
  MenuTracker(bool bar, UInt32 tracking) : bar_(bar), tracking_(tracking) { open_.reserve(kMaxOpenMenus); }
  ~MenuTracker() { CloseFrom(0); }

  // Sends kEventMenuEnableItems and then kEventMenuOpening. A handler may cancel with
  // userCanceledErr or dispose of the menu, so liveness is checked again afterwards. The layout is
  // computed after these events so it sees any items they change, and the pixels are saved before
  // the menu is drawn.
  bool Open(MenuRef menu, Point topLeft, UInt32 where, MenuItemIndex parentItem) {
    if (open_.size() >= size_t(kMaxOpenMenus) || !IsLiveMenu(menu)) return false;
    UInt32 context = where | tracking_;
    SendMenuEvent(menu, kEventMenuEnableItems, context);
    if (SendMenuEvent(menu, kEventMenuOpening, context) == userCanceledErr || !IsLiveMenu(menu)) return false;
    OpenMenu m;
    m.menu = menu;
    m.parentItem = parentItem;
    m.layout = LayOutMenu(menu, topLeft);
    KeepLayoutOnScreen(&m.layout);
    SaveScreenPixels(m.layout.bounds, &m.saved);
    DrawMenu(menu, m.layout, 0);
    open_.push_back(std::move(m));
    return true;
  }

  // Closes levels from the top down. A submenu's saved pixels include its parent's drawing, so
  // restoring in any other order would leave parts of menus on the screen. kEventMenuClosed goes
  // only to menus that are still live.
  void CloseFrom(size_t level) {
    while (open_.size() > level) {
      OpenMenu& m = open_.back();
      RestoreScreenPixels(m.saved);
      MenuRef menu = m.menu;
      open_.pop_back();
      if (IsLiveMenu(menu)) SendMenuEvent(menu, kEventMenuClosed, tracking_);
    }
  }

  // Opens a bar menu below its title (closing what was open), hilites the title.
  void OpenBarMenu(MenuRef menu) {
    // Hovering the title that is already open does nothing. A null menu closes everything and
    // unhilites the bar.
    if (barMenu_ == menu) return;
    CloseFrom(0);
    barMenu_ = menu;
    HiliteMenu(menu ? menu->id : 0);
    if (!menu) return;
    Rect title = TitleRectOf(menu);
    Open(menu, Point{GetMBarHeight(), title.left}, kMenuContextMenuBar | kMenuContextPullDown, 0);
  }

  // The deepest open menu and item under the point (item 0: in the menu, on no item).
  bool Hit(Point pt, size_t* level, MenuItemIndex* item) const {
    // Searches from the deepest level so an overlapping submenu wins over its parent. A point on
    // padding or the frame gives item 0.
    for (size_t i = open_.size(); i-- > 0;) {
      const OpenMenu& m = open_[i];
      if (!PtInRect(pt, &m.layout.bounds)) continue;
      *level = i;
      *item = 0;
      for (size_t k = 0; k < m.layout.items.size(); ++k)
        if (PtInRect(pt, &m.layout.items[k])) *item = MenuItemIndex(k + 1);
      return true;
    }
    return false;
  }

  // Over a bar title, that menu is opened and its hilite cleared. Outside every menu, only the
  // deepest menu loses its hilite. Otherwise the item under the point is hilited and its submenu,
  // if any, is opened.
  void Follow(Point pt) {
    if (bar_) {
      if (MenuRef title = BarMenuAt(pt)) {
        OpenBarMenu(title);
        if (!open_.empty()) SetHilite(0, 0);
        return;
      }
    }
    size_t level;
    MenuItemIndex item;
    if (!Hit(pt, &level, &item)) {
      if (!open_.empty() && !HasOpenChild(open_.size() - 1)) SetHilite(open_.size() - 1, 0);
      return;
    }
    // The menu's edge, on no item, crossed on the way into its open submenu (down and right
    // from the last item, say): the submenu stays open, as it does while the pointer is
    // outside every menu.
    if (item == 0 && level + 1 < open_.size()) return;
    // A disabled item is treated as no item: nothing is hilited, and any open submenu it leads to
    // is closed.
    if (!IsItemChoosable(open_[level].menu, item)) item = 0;
    // Closes a deeper submenu that belongs to a different item, along with everything above it.
    if (level + 1 < open_.size() && open_[level + 1].parentItem != item) CloseFrom(level + 1);
    SetHilite(level, item);
    MenuRef parent = open_[level].menu;
    MenuRef sub = item ? SubmenuOf(parent, item) : nullptr;
    // A submenu opens only from the deepest level; if this item's submenu is already open, there
    // is nothing to do.
    if (!sub || level + 1 != open_.size()) return;
    Rect parentBounds = open_[level].layout.bounds;
    const Rect itemRect = open_[level].layout.items[item - 1];
    // The submenu overlaps its parent by 3 pixels and starts 5 pixels above the item. Open can
    // fail on the depth cap or a cancel.
    if (!Open(sub, Point{SInt16(itemRect.top - 5), SInt16(parentBounds.right - 3)}, kMenuContextSubmenu, item)) return;
    OpenMenu& fresh = open_.back();
    // KeepLayoutOnScreen has pushed the submenu left into its parent, so it is moved to the
    // parent's left side instead. Its pixels are restored and saved again because the first save
    // was taken at the old place.
    if (fresh.layout.bounds.left < parentBounds.right - 3) {  // no room on the right: open to the left
      RestoreScreenPixels(fresh.saved);
      SInt16 dh = SInt16(parentBounds.left + 3 - fresh.layout.bounds.right);
      OffsetRect(&fresh.layout.bounds, dh, 0);
      for (Rect& ir : fresh.layout.items) OffsetRect(&ir, dh, 0);
      KeepLayoutOnScreen(&fresh.layout);
      SaveScreenPixels(fresh.layout.bounds, &fresh.saved);
      DrawMenu(sub, fresh.layout, 0);
    }
  }

  // The choice at a release: (id << 16) | item, or 0; *chosen (may be null) gets its menu.
  SInt32 ChoiceAt(Point pt, MenuRef* chosen = nullptr) const {
    size_t level;
    MenuItemIndex item;
    if (!Hit(pt, &level, &item) || item == 0) return 0;
    MenuRef menu = open_[level].menu;
    if (!IsItemChoosable(menu, item)) return 0;
    MenuItemRecord* record = ItemAt(menu, item);
    if (SubmenuOf(menu, item) && !(record->attributes & kMenuItemAttrSubmenuParentChoosable)) return 0;
    if (chosen) *chosen = menu;
    return SInt32((UInt32(UInt16(menu->id)) << 16) | item);
  }

  // When tracking the bar, a point on a bar title counts as inside.
  bool InsideAny(Point pt) const {
    size_t level;
    MenuItemIndex item;
    return Hit(pt, &level, &item) || (bar_ && BarMenuAt(pt));
  }

  MenuRef barMenu() const { return barMenu_; }
  bool empty() const { return open_.empty(); }

 private:
  bool HasOpenChild(size_t level) const { return level + 1 < open_.size(); }

  // Redraws only the two items whose state changed: the old one plain and the new one hilited.
  void SetHilite(size_t level, MenuItemIndex item) {
    OpenMenu& m = open_[level];
    if (m.hilited == item) return;
    if (m.hilited) DrawMenuItem(m.menu, m.layout, m.hilited, false);
    m.hilited = item;
    if (item) DrawMenuItem(m.menu, m.layout, item, true);
  }

  bool bar_;
  UInt32 tracking_;
  MenuRef barMenu_ = nullptr;
  std::vector<OpenMenu> open_;
};

// A null menu sends to the application target with no direct object. If the event cannot be
// created, nothing is sent.
void SendTrackingEvent(UInt32 kind, MenuRef menu, UInt32 context) {
  EventRef event = nullptr;
  if (CreateEvent(nullptr, kEventClassMenu, kind, 0, kEventAttributeNone, &event) != noErr) return;
  if (menu) SetEventParameter(event, kEventParamDirectObject, typeMenuRef, sizeof menu, &menu);
  SetEventParameter(event, kEventParamMenuContext, typeUInt32, sizeof context, &context);
  SendEventToEventTarget(event, menu ? menu->target : GetApplicationEventTarget());
  ReleaseEvent(event);
}

// Set by RunTracking. Handlers may dispose of the menu, so LastChosenMenu checks that it is still
// live before returning it.
MenuRef gLastChosen = nullptr;

// Runs a tracking loop: each mouse step is followed; a release ends it (a quick release where
// it started, or on the bar, keeps the menu open until the next click). Quick is judged by
// the times the press and the release came in, not by when they are handled: a busy program
// may take the release from the queue long after a click that was quick. Returns the choice
// and remembers its menu.
SInt32 RunTracking(MenuTracker& tracker, Point start, bool buttonHeld, bool bar) {
  // The press time comes from the last mouse-down; if that time is unknown or later than now, the
  // current time is used. A pop-up opened with the button up starts out waiting for a click.
  gLastChosen = nullptr;
  EventTime startTime = events_internal::LastMouseDownTime();
  if (startTime <= 0 || startTime > GetCurrentEventTime()) startTime = GetCurrentEventTime();
  bool waitingForClick = !buttonHeld;
  for (;;) {
    Point pt;
    MouseTrackingResult result;
    Boolean fromQueue = false;
    EventTime when = 0;
    // While waiting for a click, mouse steps are reported with the button up.
    TrackMouseStep(GetScreenPort(), waitingForClick ? OptionBits(kTrackMouseLocationOptionButtonMayBeUp) : 0,
                   kEventDurationForever, &pt, nullptr, &result, &fromQueue, &when);
    // A cancel (Escape) or a timeout ends tracking with no choice.
    if (result == kMouseTrackingUserCancelled || result == kMouseTrackingTimedOut) return 0;
    // A press while waiting continues tracking as if the button had been held; a press outside
    // every menu and title ends with no choice.
    if (result == kMouseTrackingMouseDown) {
      if (!tracker.InsideAny(pt)) return 0;
      waitingForClick = false;
      tracker.Follow(pt);
      continue;
    }
    tracker.Follow(pt);
    if (result != kMouseTrackingMouseUp) continue;
    // A release counts as quick only if it came from the queue with its own time. For example, a
    // press at 10.0 and a release at 10.3 is quick.
    bool quick = fromQueue && !waitingForClick && when - startTime < kStickyClickSeconds;
    bool nearStart = std::abs(pt.h - start.h) <= 2 * kDragSlop && std::abs(pt.v - start.v) <= 2 * kDragSlop;
    bool onBar = bar && BarMenuAt(pt);
    // A quick release on an item still chooses it; only a quick release that would choose nothing
    // keeps the menu open.
    if (quick && (nearStart || onBar) && !tracker.empty() && tracker.ChoiceAt(pt) == 0) {
      waitingForClick = true;
      continue;
    }
    // A release while waiting, such as the end of the click that opened a pop-up, is ignored.
    if (waitingForClick) continue;  // a release with no press of ours
    return tracker.ChoiceAt(pt, &gLastChosen);
  }
}

// A queued mouse-up means the button was down until a moment ago, so PopUpMenuSelect treats the
// button as held.
bool MouseUpQueued() {
  EventRecord record;
  return EventAvail(mUpMask, &record);
}

}  // namespace

namespace menus_internal {

MenuRef LastChosenMenu() { return IsLiveMenu(gLastChosen) ? gLastChosen : nullptr; }

// Returns the handler's status, which Open checks for userCanceledErr, or memFullErr when the
// event cannot be created.
OSStatus SendMenuEvent(MenuRef menu, UInt32 kind, UInt32 context) {
  EventRef event = nullptr;
  if (CreateEvent(nullptr, kEventClassMenu, kind, 0, kEventAttributeNone, &event) != noErr) return memFullErr;
  SetEventParameter(event, kEventParamDirectObject, typeMenuRef, sizeof menu, &menu);
  SetEventParameter(event, kEventParamMenuContext, typeUInt32, sizeof context, &context);
  OSStatus status = SendEventToEventTarget(event, menu->target);
  ReleaseEvent(event);
  return status;
}

// Walks up through parents, where a parent is any menu with an item whose submenu is m, until it
// reaches a bar menu. The seen list skips menus already visited, so a cycle ends, and the walk
// stops after 32 menus. If several menus share a submenu, the first one found in AllMenus is
// taken.
MenuRef BarAncestorOf(MenuRef menu) {
  std::vector<MenuRef> seen;
  for (MenuRef m = menu; m && seen.size() < size_t(kMaxOpenMenus * 4);) {
    if (std::find(BarMenus().begin(), BarMenus().end(), m) != BarMenus().end()) return m;
    seen.push_back(m);
    MenuRef parent = nullptr;
    for (MenuRef candidate : AllMenus()) {
      if (std::find(seen.begin(), seen.end(), candidate) != seen.end()) continue;
      for (MenuItemIndex i = 1; i <= candidate->items.size() && !parent; ++i)
        if (SubmenuOf(candidate, i) == m) parent = candidate;
      if (parent) break;
    }
    m = parent;
  }
  return nullptr;
}

// Builds a menu-sourced HICommand with the item's command id, menu and index, and hands it to
// ProcessHICommand.
OSStatus SendMenuItemCommand(MenuRef menu, MenuItemIndex item) {
  HICommand command;
  command.attributes = kHICommandFromMenu;
  GetMenuItemCommandID(menu, item, &command.commandID);
  command.menu.menuRef = menu;
  command.menu.menuItemIndex = item;
  return ProcessHICommand(&command);
}

}  // namespace menus_internal

// The tracker lives in its own block so its destructor restores the screen before the title is
// hilited and kEventMenuEndTracking is sent. The title left hilited is the chosen menu's bar
// ancestor, or else the bar menu open at the end; with no choice, nothing is hilited.
SInt32 MenuSelect(Point startPt) {
  if (BarMenus().empty()) return 0;
  SendTrackingEvent(kEventMenuBeginTracking, nullptr, kMenuContextMenuBar | kMenuContextMenuBarTracking);
  SInt32 choice;
  MenuRef barMenu = nullptr;
  {
    MenuTracker tracker(true, kMenuContextMenuBarTracking);
    tracker.Follow(startPt);
    choice = RunTracking(tracker, startPt, true, true);
    barMenu = tracker.barMenu();
  }
  MenuRef title = choice ? BarAncestorOf(gLastChosen) : nullptr;
  if (!title && choice) title = barMenu;
  HiliteMenu(choice && title ? title->id : 0);
  SendTrackingEvent(kEventMenuEndTracking, nullptr, kMenuContextMenuBar | kMenuContextMenuBarTracking);
  return choice;
}

// Following the start point first hilites the item already under the pointer.
SInt32 PopUpMenuSelect(MenuRef menu, SInt16 top, SInt16 left, SInt16 popUpItem) {
  if (!IsLiveMenu(menu) || menu->items.empty()) return 0;
  Point start;
  GetGlobalMouse(&start);
  bool held = (GetCurrentButtonState() & 1) || MouseUpQueued();
  const Point at = PopUpTopLeft(menu, top, left, popUpItem);
  SendTrackingEvent(kEventMenuBeginTracking, menu, kMenuContextPopUp | kMenuContextPopUpTracking);
  SInt32 choice;
  {
    MenuTracker tracker(false, kMenuContextPopUpTracking);
    // A cancelled or failed open gives 0, but kEventMenuEndTracking is still sent to match the
    // begin event.
    if (!tracker.Open(menu, at, kMenuContextPopUp, 0)) {
      choice = 0;
    } else {
      tracker.Follow(start);
      choice = RunTracking(tracker, start, held, false);
    }
  }
  SendTrackingEvent(kEventMenuEndTracking, menu, kMenuContextPopUp | kMenuContextPopUpTracking);
  return choice;
}

// There is nothing to set up.
OSStatus InitContextualMenus() { return noErr; }

// An EventRecord carries no button number, so only Control-held mouse-downs count.
Boolean IsShowContextualMenuClick(const EventRecord* inEvent) {
  return inEvent && inEvent->what == mouseDown && (inEvent->modifiers & controlKey);
}

Boolean IsShowContextualMenuEvent(EventRef inEvent) {
  if (!inEvent || GetEventClass(inEvent) != kEventClassMouse || GetEventKind(inEvent) != kEventMouseDown)
    return false;
  UInt16 button = kEventMouseButtonPrimary;
  GetEventParameter(inEvent, kEventParamMouseButton, typeMouseButton, nullptr, sizeof button, nullptr, &button);
  UInt32 modifiers = 0;
  GetEventParameter(inEvent, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof modifiers, nullptr, &modifiers);
  return button == kEventMouseButtonSecondary || (button == kEventMouseButtonPrimary && (modifiers & controlKey));
}

// The outputs are cleared first so a cancel leaves them empty. popUpItem 0 makes PopUpTopLeft
// return the location unchanged, and the choice is split into its high 16 bits (menu id) and low
// 16 bits (item).
OSStatus ContextualMenuSelect(MenuRef inMenu, Point inGlobalLocation, Boolean, UInt32, ConstStr255Param,
                              const void*, UInt32* outUserSelectionType, MenuID* outMenuID,
                              MenuItemIndex* outMenuItem) {
  if (outUserSelectionType) *outUserSelectionType = kCMNothingSelected;
  if (outMenuID) *outMenuID = 0;
  if (outMenuItem) *outMenuItem = 0;
  if (!IsLiveMenu(inMenu)) return paramErr;
  SInt32 choice = PopUpMenuSelect(inMenu, inGlobalLocation.v, inGlobalLocation.h, 0);
  if (choice == 0) return userCanceledErr;
  if (outUserSelectionType) *outUserSelectionType = kCMMenuItemSelected;
  if (outMenuID) *outMenuID = MenuID(UInt32(choice) >> 16);
  if (outMenuItem) *outMenuItem = MenuItemIndex(choice & 0xFFFF);
  return noErr;
}
