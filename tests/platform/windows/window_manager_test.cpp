/*
 * Tests window manager behaviour through its public calls and the main event queue. The tests
 * cover layering by window class, activation events and highlighting, click routing and FindWindow
 * part codes, dragging, growing, zooming, update regions, erasing of uncovered content, port
 * drawing, frame colours, close handling, WIND resources and app-modal loops. Most tests create
 * windows with the WindowTest fixture, post mouse paths, and call DispatchQueuedEvents before
 * checking bounds, pixels or what a ScopedHandler logged. The helpers pull events out of the queue
 * to order or count them; CountQueued posts them back, so later dispatch still handles them.
 */
#include <string>
#include <vector>

#include "platform/memory/byte_order.h"
#include "platform/resources/resources.h"
#include "platform/system/sys_beep.h"
#include "tests/platform/controls/ui_test_support.h"
#include "tests/platform/windows/windows_test_support.h"
#include "tests/test_support.h"

namespace {

using namespace windows_test;

// Point is {v, h}, so the centre of {100,100,300,400} is {200,250}; integer division drops any
// half pixel.
Point Center(const Rect& r) { return Point{SInt16((r.top + r.bottom) / 2), SInt16((r.left + r.right) / 2)}; }

Rect Bounds(WindowRef w, WindowRegionCode code) {
  Rect r{};
  // Wrapped in EXPECT so that a failing call is reported; the zeroed Rect is returned then.
  EXPECT_EQ(GetWindowBounds(w, code, &r), noErr);
  return r;
}

// The activate and deactivate events waiting in the queue, in order, taken out.
std::vector<std::pair<UInt32, WindowRef>> TakeActivationEvents() {
  // Only these two kinds are pulled, so every other queued event stays for later dispatch.
  static const EventTypeSpec kTypes[] = {{kEventClassWindow, kEventWindowActivated},
                                         {kEventClassWindow, kEventWindowDeactivated}};
  std::vector<std::pair<UInt32, WindowRef>> out;
  EventRef e = nullptr;
  // The no-wait duration ends the loop at the first time no matching event remains, instead of
  // blocking.
  while (ReceiveNextEvent(2, kTypes, kEventDurationNoWait, true, &e) == noErr) {
    WindowRef w = nullptr;
    // The window travels as the event's direct object.
    GetEventParameter(e, kEventParamDirectObject, typeWindowRef, nullptr, sizeof w, nullptr, &w);
    out.emplace_back(GetEventKind(e), w);
    ReleaseEvent(e);
  }
  return out;
}

// Counts matching events without consuming them.
int CountQueued(UInt32 eventClass, UInt32 kind) {
  int n = 0;
  EventRef e = nullptr;
  EventTypeSpec typeSpec{eventClass, kind};
  std::vector<EventRef> taken;
  while (ReceiveNextEvent(1, &typeSpec, kEventDurationNoWait, true, &e) == noErr) taken.push_back(e);
  for (EventRef t : taken) {
    // The queue keeps its own reference, so releasing ours after posting leaves the event queued.
    PostEventToQueue(GetMainEventQueue(), t, kEventPriorityStandard);
    ReleaseEvent(t);
    ++n;
  }
  return n;
}

TEST_F(WindowTest, LayersKeepFloatingAboveDocumentsAndModalsAboveBoth) {
  WindowRef doc1 = NewDocument(Rect{100, 100, 300, 400});
  WindowRef floating = NewFloating(Rect{120, 500, 200, 700});
  WindowRef doc2 = NewDocument(Rect{150, 150, 350, 450});
  for (WindowRef w : {doc1, floating, doc2}) ShowWindow(w);
  EXPECT_EQ(FrontWindow(), floating);
  EXPECT_EQ(FrontNonFloatingWindow(), doc2);
  EXPECT_EQ(ActiveNonFloatingWindow(), doc2);

  SelectWindow(doc1);
  EXPECT_EQ(FrontWindow(), floating) << "a document never rises above a floating window";
  EXPECT_EQ(FrontNonFloatingWindow(), doc1);
  // The list runs front to back: the floating window, then doc1 after the select, then doc2.
  EXPECT_EQ(GetNextWindow(GetNextWindow(GetWindowList())), doc2);

  WindowRef modal = nullptr;
  Rect mb{200, 200, 300, 400};
  ASSERT_EQ(CreateNewWindow(kMovableModalWindowClass, 0, &mb, &modal), noErr);
  ShowWindow(modal);
  EXPECT_EQ(FrontWindow(), modal);
  EXPECT_EQ(ActiveNonFloatingWindow(), modal);
  EXPECT_FALSE(IsWindowHilited(doc1));
  HideWindow(modal);
  EXPECT_EQ(ActiveNonFloatingWindow(), doc1);

  // A null behind-window sends doc1 to the back of its layer, which brings doc2 to the front.
  SendBehind(doc1, nullptr);
  EXPECT_EQ(FrontNonFloatingWindow(), doc2);
  WindowClass cls = 0;
  EXPECT_EQ(GetWindowClass(floating, &cls), noErr);
  EXPECT_EQ(cls, kFloatingWindowClass);
  EXPECT_EQ(GetFrontWindowOfClass(kDocumentWindowClass, true), doc2);
  Rect big{0, 0, 10, 10};
  WindowRef none = nullptr;
  // Class 7 is not a window class; the call fails and leaves the output null.
  EXPECT_EQ(CreateNewWindow(7, 0, &big, &none), errUnrecognizedWindowClass);
  EXPECT_EQ(none, nullptr);
}

TEST_F(WindowTest, ActivationEventsFollowTheFrontDocument) {
  WindowRef a = NewDocument(Rect{100, 100, 300, 400});
  WindowRef b = NewDocument(Rect{150, 150, 350, 450});
  ShowWindow(a);
  EXPECT_EQ(TakeActivationEvents(), (std::vector<std::pair<UInt32, WindowRef>>{{kEventWindowActivated, a}}));
  ShowWindow(b);
  // The old front document is deactivated before the new one is activated, in this order.
  EXPECT_EQ(TakeActivationEvents(), (std::vector<std::pair<UInt32, WindowRef>>{
                                        {kEventWindowDeactivated, a}, {kEventWindowActivated, b}}));
  EXPECT_TRUE(IsWindowHilited(b));
  EXPECT_FALSE(IsWindowHilited(a));
  EXPECT_EQ(GetUserFocusEventTarget(), GetWindowEventTarget(b));
  HideWindow(b);
  // Hiding the front document activates the one behind it.
  EXPECT_EQ(TakeActivationEvents(), (std::vector<std::pair<UInt32, WindowRef>>{
                                        {kEventWindowDeactivated, b}, {kEventWindowActivated, a}}));

  // The classic form carries the window's message and the active flag.
  SelectWindow(b);
  ShowWindow(b);
  EventRecord record;
  // Selecting b queues a's deactivation before b's activation; GetNextEvent hands them out in that
  // order, and activeFlag tells the two apart.
  ASSERT_TRUE(GetNextEvent(activMask, &record));
  EXPECT_EQ(GetWindowFromEventMessage(record.message), a);
  EXPECT_EQ(record.modifiers & activeFlag, 0);
  ASSERT_TRUE(GetNextEvent(activMask, &record));
  EXPECT_EQ(GetWindowFromEventMessage(record.message), b);
  EXPECT_EQ(record.modifiers & activeFlag, activeFlag);
}

TEST_F(WindowTest, ClickInFloatingWindowLeavesTheDocumentActive) {
  WindowRef doc = NewDocument(Rect{100, 100, 300, 400});
  WindowRef floating = NewFloating(Rect{120, 500, 200, 700});
  ShowWindow(doc);
  ShowWindow(floating);
  DispatchQueuedEvents();
  EventLog docLog, floatLog;
  ScopedHandler h1(GetWindowEventTarget(doc), EventLog::Handler,
                   {{kEventClassWindow, kEventWindowDeactivated}, {kEventClassWindow, kEventWindowActivated}}, &docLog);
  ScopedHandler h2(GetWindowEventTarget(floating), EventLog::Handler,
                   {{kEventClassWindow, kEventWindowClickContentRgn}}, &floatLog);
  // The centre of the floating window's content, which does not overlap the document.
  Point inside = Center(Bounds(floating, kWindowContentRgn));
  PostClickPath({inside});
  DispatchQueuedEvents();
  EXPECT_TRUE(floatLog.Saw(kEventClassWindow, kEventWindowClickContentRgn)) << "the click reaches the floating window";
  // A click in a floating window must neither deactivate nor reactivate the document.
  EXPECT_TRUE(docLog.seen.empty()) << "no deactivation of the document";
  EXPECT_EQ(ActiveNonFloatingWindow(), doc);
  EXPECT_TRUE(IsWindowHilited(doc));
  EXPECT_TRUE(IsWindowHilited(floating));
  EXPECT_EQ(GetUserFocusEventTarget(), GetWindowEventTarget(doc));
}

TEST_F(WindowTest, ClickInBackgroundDocumentActivatesItAndIsNotPassedOn) {
  WindowRef a = NewDocument(Rect{100, 100, 300, 400});
  WindowRef b = NewDocument(Rect{150, 250, 350, 550});
  ShowWindow(a);
  ShowWindow(b);
  DispatchQueuedEvents();
  EventLog log;
  ScopedHandler h(GetWindowEventTarget(a), EventLog::Handler, {{kEventClassWindow, kEventWindowClickContentRgn}}, &log);
  // v 200, h 150 is inside a but left of b, whose content starts at h 250.
  PostClickPath({Point{200, 150}});
  DispatchQueuedEvents();
  EXPECT_EQ(ActiveNonFloatingWindow(), a);
  EXPECT_EQ(FrontWindow(), a);
  // The first click on a background window only brings it forward; the second reaches its content
  // handler.
  EXPECT_FALSE(log.Saw(kEventClassWindow, kEventWindowClickContentRgn)) << "activate and ignore the click";
  PostClickPath({Point{200, 150}});
  DispatchQueuedEvents();
  EXPECT_TRUE(log.Saw(kEventClassWindow, kEventWindowClickContentRgn)) << "the front window takes its clicks";
}

TEST_F(WindowTest, FindWindowAnswersEachPart) {
  WindowRef doc = NewDocument(Rect{100, 100, 300, 400});
  WindowRef back = NewDocument(Rect{400, 100, 600, 400});
  WindowRef floating = NewFloating(Rect{230, 300, 280, 380});
  for (WindowRef w : {back, doc, floating}) ShowWindow(w);
  SelectWindow(doc);
  // Sets a proxy creator and type so the title bar has a proxy icon region for the case below.
  SetWindowProxyCreatorAndType(doc, FourCC("Zarn"), FourCC("Song"), 0);
  struct Case {
    const char* what;
    Point where;
    WindowPartCode part;
    WindowRef window;
  };
  Rect title = Bounds(doc, kWindowTitleBarRgn);
  // Left border h 99 is one pixel left of the content; grow box {295,395} is inside the content's
  // lower-right corner; the floating window {230,300,280,380} overlaps the document's content.
  const Case cases[] = {
      {"menu bar", Point{5, 300}, inMenuBar, nullptr},
      {"desk", Point{700, 900}, inDesk, nullptr},
      {"close box", Center(Bounds(doc, kWindowCloseBoxRgn)), inGoAway, doc},
      {"collapse box", Center(Bounds(doc, kWindowCollapseBoxRgn)), inCollapseBox, doc},
      {"zoom box", Center(Bounds(doc, kWindowZoomBoxRgn)), inZoomOut, doc},
      {"proxy icon", Center(Bounds(doc, kWindowTitleProxyIconRgn)), inProxyIcon, doc},
      {"title bar", Point{SInt16(title.top + 3), SInt16(title.right - 30)}, inDrag, doc},
      {"left border", Point{200, 99}, inDrag, doc},
      {"content", Point{200, 200}, inContent, doc},
      {"grow box", Point{295, 395}, inGrow, doc},
      {"floating over the document", Point{250, 340}, inContent, floating},
      {"inactive window's close box", Center(Bounds(back, kWindowCloseBoxRgn)), inDrag, back},
  };
  for (const Case& c : cases) {
    // Starts non-null, so the menu bar and desk cases prove that FindWindow writes null.
    WindowRef found = reinterpret_cast<WindowRef>(1);
    EXPECT_EQ(FindWindow(c.where, &found), c.part) << c.what;
    EXPECT_EQ(found, c.window) << c.what;
  }
  // Once the window is zoomed out, its zoom box answers inZoomIn.
  ZoomWindowIdeal(doc, inZoomOut, nullptr);
  EXPECT_EQ(FindWindow(Center(Bounds(doc, kWindowZoomBoxRgn)), nullptr), inZoomIn) << "zoomed out: zoom in next";
}

TEST_F(WindowTest, DragMovesTheWindowAndKeepsItsTitleBelowTheMenuBar) {
  WindowRef doc = NewDocument(Rect{100, 100, 300, 400});
  ShowWindow(doc);
  DispatchQueuedEvents();
  EventLog log;
  ScopedHandler h(GetWindowEventTarget(doc), EventLog::Handler, {{kEventClassWindow, kEventWindowBoundsChanged}}, &log);
  Rect title = Bounds(doc, kWindowTitleBarRgn);
  Point grab{SInt16(title.top + 5), SInt16(title.right - 40)};
  // The path ends 52 down and 50 right of the grab, so the content {100,100,300,400} moves to
  // {152,150,352,450}.
  PostClickPath({grab, Point{SInt16(grab.v + 20), SInt16(grab.h + 25)}, Point{SInt16(grab.v + 52), SInt16(grab.h + 50)}});
  DispatchQueuedEvents();
  EXPECT_EQ(Bounds(doc, kWindowContentRgn), (Rect{152, 150, 352, 450}));
  EXPECT_TRUE(log.Saw(kEventClassWindow, kEventWindowBoundsChanged));

  title = Bounds(doc, kWindowTitleBarRgn);
  grab = Point{SInt16(title.top + 5), SInt16(title.right - 40)};
  // Dragging to v 0 must stop the frame at the menu bar's bottom.
  PostClickPath({grab, Point{0, grab.h}});
  DispatchQueuedEvents();
  EXPECT_GE(Bounds(doc, kWindowStructureRgn).top, GetMBarHeight());

  // A release far outside the limits leaves the window where it was.
  Rect before = Bounds(doc, kWindowContentRgn);
  // A move and a release are queued first, so the direct DragWindow call below reads them as its
  // whole drag.
  PostMouse(kEventMouseMoved, 2000, 600);
  PostMouse(kEventMouseUp, 2000, 600);
  // The release at h 2000 lies outside these limits.
  Rect limit{100, 100, 500, 500};
  DragWindow(doc, grab, &limit);
  EXPECT_EQ(Bounds(doc, kWindowContentRgn), before);
}

TEST_F(WindowTest, GrowBoxResizesWithinTheLimits) {
  WindowRef doc = NewDocument(Rect{100, 100, 300, 400});
  ShowWindow(doc);
  DispatchQueuedEvents();
  // A press in the grow box released 30 down and 50 right gives content {100,100,330,450}.
  PostClickPath({Point{295, 395}, Point{325, 445}});
  DispatchQueuedEvents();
  EXPECT_EQ(Bounds(doc, kWindowContentRgn), (Rect{100, 100, 330, 450}));

  // The release at 0,0 asks for less than the minimum, so the size is clamped to 150 high and 250
  // wide.
  PostMouse(kEventMouseMoved, 0, 0);
  PostMouse(kEventMouseUp, 0, 0);
  Rect limits{150, 250, 400, 600};  // least height 150, width 250; greatest 400 x 600
  SInt32 size = GrowWindow(doc, Point{325, 445}, &limits);
  // The result packs the width in the low word and the height in the high word.
  EXPECT_EQ(size & 0xFFFF, 250);
  EXPECT_EQ(size >> 16, 150);
  EXPECT_EQ(Bounds(doc, kWindowContentRgn), (Rect{100, 100, 330, 450})) << "GrowWindow only answers";

  // A release at the press point means no change, which is answered with 0.
  PostMouse(kEventMouseUp, 445, 325);
  EXPECT_EQ(GrowWindow(doc, Point{325, 445}, &limits), 0) << "no change, no size";
}

TEST_F(WindowTest, UpdateRegionClearsAtEndUpdate) {
  WindowRef doc = NewDocument(Rect{100, 100, 300, 400});
  EventLog draws;
  ScopedHandler h(GetWindowEventTarget(doc), EventLog::Handler, {{kEventClassWindow, kEventWindowDrawContent}}, &draws);
  ShowWindow(doc);
  // Showing the window queues exactly one update event.
  EXPECT_EQ(CountQueued(kEventClassWindow, kEventWindowUpdate), 1) << "newly shown content is invalid";
  DispatchQueuedEvents();
  EXPECT_TRUE(draws.Saw(kEventClassWindow, kEventWindowDrawContent));
  RgnHandle rgn = NewRgn();
  GetWindowRegion(doc, kWindowUpdateRgn, rgn);
  // After dispatch the standard handler's BeginUpdate and EndUpdate leave the update region empty.
  EXPECT_TRUE(EmptyRgn(rgn)) << "the standard update brackets the drawing";

  Rect a{10, 10, 20, 20}, b{30, 30, 40, 60};
  InvalWindowRect(doc, &a);
  InvalWindowRect(doc, &b);
  EXPECT_EQ(CountQueued(kEventClassWindow, kEventWindowUpdate), 1) << "one event for any number of invalidations";
  GetWindowRegion(doc, kWindowUpdateRgn, rgn);
  // The union {10,10,40,60} is offset by the content origin 100,100, giving {110,110,140,160}.
  EXPECT_EQ(RgnBoundsForTest(rgn), (Rect{110, 110, 140, 160})) << "kept in global coordinates";

  BeginUpdate(doc);
  RgnHandle vis = NewRgn();
  GetPortVisibleRegion(GetWindowPort(doc), vis);
  Rect visBounds{};
  GetRegionBounds(vis, &visBounds);
  // During the update the visible region is the update region again in port coordinates.
  EXPECT_EQ(visBounds, (Rect{10, 10, 40, 60})) << "drawing is limited to the update region";
  GetWindowRegion(doc, kWindowUpdateRgn, rgn);
  EXPECT_TRUE(EmptyRgn(rgn));
  EndUpdate(doc);
  GetPortVisibleRegion(GetWindowPort(doc), vis);
  GetRegionBounds(vis, &visBounds);
  // EndUpdate restores the whole port, {0,0,200,300}.
  EXPECT_EQ(visBounds, (Rect{0, 0, 200, 300}));
  EXPECT_EQ(CountQueued(kEventClassWindow, kEventWindowUpdate), 0) << "BeginUpdate takes back the waiting event";

  // A reader that takes the update event and never brackets it gets no flood of events, and a
  // new invalidation brings a new one.
  InvalWindowRect(doc, &a);
  EventRecord record;
  ASSERT_TRUE(GetNextEvent(updateMask, &record));
  EXPECT_EQ(GetWindowFromEventMessage(record.message), doc);
  // The update region is still not empty, yet no second event is queued for it.
  EXPECT_FALSE(GetNextEvent(updateMask, &record));
  InvalWindowRect(doc, &b);
  EXPECT_TRUE(GetNextEvent(updateMask, &record));
  // Validating both rects empties the region that was never bracketed.
  ValidWindowRect(doc, &a);
  ValidWindowRect(doc, &b);
  GetWindowRegion(doc, kWindowUpdateRgn, rgn);
  EXPECT_TRUE(EmptyRgn(rgn));
  DisposeRgn(rgn);
  DisposeRgn(vis);
}

TEST_F(WindowTest, UncoveredContentIsErasedAndInvalidated) {
  WindowRef back = NewDocument(Rect{100, 100, 300, 400});
  WindowRef front = NewDocument(Rect{150, 150, 250, 350});
  ShowWindow(back);
  ShowWindow(front);
  DispatchQueuedEvents();
  SetPortWindowPort(back);
  RGBColor red{0xFFFF, 0, 0};
  RGBForeColor(&red);
  Rect all{0, 0, 200, 300};
  PaintRect(&all);
  // ScreenPixel takes h before v; 120,120 lies in back's content outside front.
  EXPECT_EQ(ScreenPixel(120, 120), 0xFF0000u);
  EXPECT_NE(ScreenPixel(200, 200), 0xFF0000u) << "the window in front is not drawn over";

  HideWindow(front);
  EXPECT_EQ(ScreenPixel(200, 200), kContentPixel) << "uncovered content is erased";
  EXPECT_EQ(ScreenPixel(120, 120), 0xFF0000u) << "content that stayed visible is kept";
  RgnHandle rgn = NewRgn();
  GetWindowRegion(back, kWindowUpdateRgn, rgn);
  // The whole structure rect of the hidden window becomes invalid in the window behind.
  EXPECT_EQ(RgnBoundsForTest(rgn), Bounds(front, kWindowStructureRgn));
  EXPECT_EQ(ScreenPixel(600, 600), kDesktopPixel);
  DisposeRgn(rgn);

  RGBColor grey{0x8000, 0x8000, 0x8000};
  SetWindowContentColor(back, &grey);
  ShowWindow(front);
  // Moving front to h 500, v 400 uncovers 200,200 again, which is now erased in the new content
  // colour.
  MoveWindow(front, 500, 400, false);
  EXPECT_EQ(ScreenPixel(200, 200), 0x808080u) << "uncovered content takes the content colour";
}

TEST_F(WindowTest, WindowPortsDrawAtTheirContentAndStayBehindWindowsInFront) {
  WindowRef doc = NewDocument(Rect{100, 100, 300, 400});
  WindowRef floating = NewFloating(Rect{200, 100, 260, 200});
  ShowWindow(doc);
  ShowWindow(floating);
  DispatchQueuedEvents();
  EXPECT_EQ(GetWindowFromPort(GetWindowPort(doc)), doc);
  EXPECT_EQ(GetWindowFromPort(GetScreenPort()), nullptr);
  Rect port;
  EXPECT_EQ(*GetWindowPortBounds(doc, &port), (Rect{0, 0, 200, 300}));
  // Sampled before painting, so the check below can tell if the paint reached the floating window.
  UInt32 floatingPixel = ScreenPixel(150, 230);
  SetPortWindowPort(doc);
  RGBColor blue{0, 0, 0xFFFF};
  RGBForeColor(&blue);
  Rect r{0, 0, 200, 300};
  PaintRect(&r);
  EXPECT_EQ(ScreenPixel(100, 100), 0x0000FFu);
  // 399,299 is the last pixel inside the content; 400,150 is just right of it, on the frame.
  EXPECT_EQ(ScreenPixel(399, 299), 0x0000FFu);
  EXPECT_EQ(ScreenPixel(400, 150), kFrameActivePixel) << "nothing drawn outside the port";
  EXPECT_EQ(ScreenPixel(150, 230), floatingPixel) << "the floating window's content is not drawn over";

  // After a move the port follows.
  MoveWindow(doc, 300, 200, false);
  Point origin{0, 0};
  LocalToGlobal(&origin);
  EXPECT_EQ(origin, (Point{200, 300}));
}

TEST_F(WindowTest, FramesAndDesktopInASavedPNG) {
  WindowRef inactive = NewDocument(Rect{300, 450, 500, 800});
  WindowRef active = NewDocument(Rect{100, 100, 300, 400});
  SetWTitle(active, PStr("Song 1"));
  ShowWindow(inactive);
  ShowWindow(active);
  DispatchQueuedEvents();
  zarin_test::TempFolder folder;
  std::string path = folder.File("screen.png");
  ASSERT_EQ(SaveScreenToPNG(path.c_str()), noErr);
  Image image;
  ASSERT_TRUE(ReadPNG(path, &image));
  ASSERT_EQ(image.width, 1024);
  Rect title = Bounds(active, kWindowTitleBarRgn), s = Bounds(active, kWindowStructureRgn);
  EXPECT_EQ(image.at(title.right - 3, title.top + 2), kTitleBarActivePixel);
  EXPECT_EQ(image.at(s.left, s.top + 40), kFrameActivePixel);
  EXPECT_EQ(image.at(s.left + 40, s.top), kFrameActivePixel);
  Rect otherTitle = Bounds(inactive, kWindowTitleBarRgn), os = Bounds(inactive, kWindowStructureRgn);
  EXPECT_EQ(image.at(otherTitle.right - 3, otherTitle.top + 2), kTitleBarInactivePixel);
  EXPECT_EQ(image.at(os.right - 1, os.top + 60), kFrameInactivePixel);
  Rect close = Bounds(active, kWindowCloseBoxRgn);
  EXPECT_EQ(image.at(close.left, Center(close).v), kFrameActivePixel);
  EXPECT_EQ(image.at(close.left + 1, close.top + 1), kWindowBoxPixel);
  int dark = 0;
  // Dark pixels are counted by the low byte, which is blue, below 0x60, and only from 60 pixels in
  // from each end of the title bar.
  for (int h = title.left + 60; h < title.right - 60; ++h)
    for (int v = title.top; v < title.bottom - 1; ++v)
      if ((image.at(h, v) & 0xFF) < 0x60) ++dark;
  EXPECT_GT(dark, 20) << "the title is drawn";
  EXPECT_EQ(image.at(200, 200), kContentPixel);
  EXPECT_EQ(image.at(1000, 700), kDesktopPixel);
}

TEST_F(WindowTest, CloseBoxClosesUnlessTheProgramTakesTheCloseEvent) {
  WindowRef kept = NewDocument(Rect{100, 100, 300, 400});
  ShowWindow(kept);
  DispatchQueuedEvents();
  struct Hider {
    static OSStatus Handle(EventHandlerCallRef, EventRef event, void*) {
      WindowRef w = nullptr;
      GetEventParameter(event, kEventParamDirectObject, typeWindowRef, nullptr, sizeof w, nullptr, &w);
      HideWindow(w);
      return noErr;
    }
  };
  {
    // The handler hides the window and returns noErr, so the default close that disposes the
    // window does not run.
    ScopedHandler h(GetWindowEventTarget(kept), Hider::Handle, {{kEventClassWindow, kEventWindowClose}}, nullptr);
    PostClickPath({Center(Bounds(kept, kWindowCloseBoxRgn))});
    DispatchQueuedEvents();
    EXPECT_TRUE(IsValidWindowPtr(kept));
    EXPECT_FALSE(IsWindowVisible(kept));
  }
  ShowWindow(kept);
  DispatchQueuedEvents();
  // Released outside the box: nothing.
  Point box = Center(Bounds(kept, kWindowCloseBoxRgn));
  // The press is in the box but the release is 40 pixels below it, so nothing happens.
  PostClickPath({box, Point{SInt16(box.v + 40), box.h}});
  DispatchQueuedEvents();
  EXPECT_TRUE(IsValidWindowPtr(kept));
  PostClickPath({box});
  DispatchQueuedEvents();
  EXPECT_FALSE(IsValidWindowPtr(kept)) << "by default the close event disposes the window";
}

TEST_F(WindowTest, ZoomSwitchesBetweenStandardAndUserStates) {
  WindowRef doc = NewDocument(Rect{100, 100, 300, 400});
  ShowWindow(doc);
  // The ideal size makes the standard content 300 high and 500 wide from the same top-left:
  // {100,100,400,600}.
  Point ideal{300, 500};  // v = height, h = width
  EXPECT_FALSE(IsWindowInStandardState(doc, &ideal, nullptr));
  EXPECT_EQ(ZoomWindowIdeal(doc, inZoomOut, &ideal), noErr);
  EXPECT_EQ(Bounds(doc, kWindowContentRgn), (Rect{100, 100, 400, 600}));
  EXPECT_TRUE(IsWindowInStandardState(doc, &ideal, nullptr));
  EXPECT_EQ(ZoomWindowIdeal(doc, inZoomIn, &ideal), noErr);
  EXPECT_EQ(Bounds(doc, kWindowContentRgn), (Rect{100, 100, 300, 400}));

  // An ideal size bigger than the screen is cut to it; a set standard state wins.
  Point huge{5000, 5000};
  Rect standard;
  // A huge ideal size is cut to the positioning bounds.
  IsWindowInStandardState(doc, &huge, &standard);
  Rect avail;
  GetWindowPositioningBounds(&avail);
  EXPECT_LE(standard.bottom, avail.bottom);
  EXPECT_LE(standard.right, avail.right);
  Rect chosen{60, 40, 260, 540};
  SetWindowStandardState(doc, &chosen);
  ZoomWindowIdeal(doc, inZoomOut, &ideal);
  EXPECT_EQ(Bounds(doc, kWindowContentRgn), chosen);
  DispatchQueuedEvents();

  // Through the zoom box: the standard handler's zoom event toggles.
  PostClickPath({Center(Bounds(doc, kWindowZoomBoxRgn))});
  DispatchQueuedEvents();
  EXPECT_EQ(Bounds(doc, kWindowContentRgn), (Rect{100, 100, 300, 400}));
}

class WindResources : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ResourceForkImage image;
    // Builds a WIND record: bounds as four big-endian 16-bit values, procID at byte 8, visible at
    // 10, go-away at 12, refCon at 14, and the Pascal title from byte 18.
    auto add = [&](short id, Rect bounds, SInt16 procID, bool visible, bool goAway, SInt32 refCon,
                   const std::string& title, size_t cut = 0) {
      std::string data(18, '\0');
      auto* p = reinterpret_cast<UInt8*>(data.data());
      WriteI16BE(p, bounds.top);
      WriteI16BE(p + 2, bounds.left);
      WriteI16BE(p + 4, bounds.bottom);
      WriteI16BE(p + 6, bounds.right);
      WriteI16BE(p + 8, procID);
      p[10] = visible;
      p[12] = goAway;
      WriteI32BE(p + 14, refCon);
      data.push_back(char(title.size()));
      data += title;
      // Cut removes bytes from the end, so the title's length byte claims more than is present.
      if (cut) data.resize(data.size() - cut);
      ResourceRecord rec;
      rec.type = FourCC("WIND");
      rec.id = id;
      rec.data = data;
      image.resources.push_back(rec);
    };
    add(128, Rect{50, 60, 250, 460}, zoomDocProc, true, true, 1234, "Songs");
    add(129, Rect{60, 500, 130, 700}, floatProc, false, false, 0, "Counter");
    // The length byte says 13 characters, but only 8 remain after the 5-byte cut.
    add(130, Rect{60, 60, 100, 100}, documentProc, true, false, 0, "Damaged title", 5);
    path_ = folder_.File("Windows.rsrc");
    ASSERT_EQ(WriteDataForkResourceFile(path_, image), noErr);
    ASSERT_EQ(OpenResourceFileAtPath(path_, 1, true, &ref_), noErr);
  }
  void TearDown() override {
    // Closed before the base TearDown runs.
    CloseResFile(ref_);
    WindowTest::TearDown();
  }
  zarin_test::TempFolder folder_;
  std::string path_;
  SInt16 ref_ = -1;
};

TEST_F(WindResources, WindowsComeFromWindResources) {
  WindowRef songs = GetNewCWindow(128, nullptr, kFirstWindowOfClass);
  ASSERT_TRUE(songs);
  EXPECT_TRUE(IsWindowVisible(songs));
  EXPECT_EQ(Bounds(songs, kWindowContentRgn), (Rect{50, 60, 250, 460}));
  Str255 title;
  GetWTitle(songs, title);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(title + 1), title[0]), "Songs");
  EXPECT_EQ(reinterpret_cast<intptr_t>(GetWRefCon(songs)), 1234);
  WindowAttributes attributes = 0;
  GetWindowAttributes(songs, &attributes);
  // zoomDocProc gives a close box, a grow box and full zoom.
  EXPECT_EQ(attributes & (kWindowCloseBoxAttribute | kWindowResizableAttribute | kWindowFullZoomAttribute),
            kWindowCloseBoxAttribute | kWindowResizableAttribute | kWindowFullZoomAttribute);
  EXPECT_EQ(GetWindowKind(songs), kApplicationWindowKind);

  WindowRef counter = GetNewCWindow(129, nullptr, kFirstWindowOfClass);
  ASSERT_TRUE(counter);
  WindowClass cls = 0;
  GetWindowClass(counter, &cls);
  EXPECT_EQ(cls, kFloatingWindowClass);
  EXPECT_FALSE(IsWindowVisible(counter));

  // A title that runs past the end of the record fails, as does a missing ID.
  EXPECT_EQ(GetNewCWindow(130, nullptr, kFirstWindowOfClass), nullptr) << "a title past the end";
  EXPECT_EQ(GetNewCWindow(999, nullptr, kFirstWindowOfClass), nullptr);
}

TEST_F(WindowTest, AppModalLoopRefusesClicksInOtherWindows) {
  WindowRef doc = NewDocument(Rect{100, 100, 300, 400});
  WindowRef modal = nullptr;
  Rect mb{200, 450, 300, 700};
  ASSERT_EQ(CreateNewWindow(kMovableModalWindowClass, kWindowStandardHandlerAttribute, &mb, &modal), noErr);
  ShowWindow(doc);
  ShowWindow(modal);
  DispatchQueuedEvents();
  EventLog log;
  ScopedHandler h(GetWindowEventTarget(doc), EventLog::Handler, {{kEventClassWindow, kEventWindowClickContentRgn},
                                                                 {kEventClassWindow, kEventWindowGetClickModality}},
                  &log);
  UInt32 beeps = GetSysBeepCount();
  // The click is posted from the modal loop; the loop ends once the loop has handled it.
  struct Script {
    WindowRef modal;
    bool clicked = false;
    // The first tick posts a press and a release in doc's content; later ticks quit only once the
    // posted input is handled.
    static void Step(EventLoopTimerRef, void* data) {
      auto* self = static_cast<Script*>(data);
      if (!self->clicked) {
        PostHostMouseEvent(kEventMouseDown, Point{200, 200}, 1, 0);
        PostHostMouseEvent(kEventMouseUp, Point{200, 200}, 1, 0);
        self->clicked = true;
      } else if (ui_test::PostedInputHandled()) {
        QuitAppModalLoopForWindow(self->modal);
      }
    }
  } script{modal};
  EventLoopTimerRef timer = nullptr;
  // Fires after 0.01 seconds and then every 0.02 seconds while the modal loop runs.
  InstallEventLoopTimer(GetMainEventLoop(), 0.01, 0.02, Script::Step, &script, &timer);
  {
    ui_test::ModalGuard guard;
    EXPECT_EQ(RunAppModalLoopForWindow(modal), noErr);
  }
  RemoveEventLoopTimer(timer);
  EXPECT_TRUE(log.Saw(kEventClassWindow, kEventWindowGetClickModality)) << "the window is asked first";
  EXPECT_FALSE(log.Saw(kEventClassWindow, kEventWindowClickContentRgn));
  EXPECT_EQ(ActiveNonFloatingWindow(), modal);
  // The refused click beeps.
  EXPECT_GT(GetSysBeepCount(), beeps);
  HideWindow(modal);
  // Once the modal is hidden, focus returns to the document.
  EXPECT_EQ(GetUserFocusWindow(), doc);
}

TEST_F(WindowTest, GetMouseAnswersInTheCurrentWindowsPort) {
  WindowRef doc = NewDocument(Rect{100, 100, 300, 400});
  ShowWindow(doc);
  SetPortWindowPort(doc);
  PostHostMouseEvent(kEventMouseMoved, Point{150, 130}, 0, 0);
  Point local;
  GetMouse(&local);
  // The global point {150,130} minus the content origin 100,100 gives {50,30}.
  EXPECT_EQ(local, (Point{50, 30}));
}

TEST_F(WindowTest, DisposingAWindowTakesBackItsQueuedEvents) {
  WindowRef doc = NewDocument(Rect{100, 100, 300, 400});
  ShowWindow(doc);
  // Showing the window queued at least its activation event.
  EXPECT_GT(GetNumEventsInQueue(GetMainEventQueue()), 0u);
  EventRecord record;
  ASSERT_TRUE(EventAvail(activMask, &record));
  UInt32 message = record.message;
  DisposeWindow(doc);
  // DisposeWindow removes every queued event for the window, and its event message no longer maps
  // to a window.
  EXPECT_EQ(GetNumEventsInQueue(GetMainEventQueue()), 0u);
  EXPECT_EQ(GetWindowFromEventMessage(message), nullptr);
  EXPECT_FALSE(IsValidWindowPtr(doc));
  EXPECT_EQ(FrontWindow(), nullptr);
}

TEST_F(WindowTest, PropertiesTitlesAndKinds) {
  WindowRef doc = NewDocument(Rect{100, 100, 300, 400});
  UInt32 value = 0xCAFE, read = 0;
  ByteCount size = 0;
  // A property is absent before it is set and again after it is removed.
  EXPECT_EQ(GetWindowProperty(doc, FourCC("Zarn"), FourCC("root"), sizeof read, &size, &read), errWindowPropertyNotFound);
  EXPECT_EQ(SetWindowProperty(doc, FourCC("Zarn"), FourCC("root"), sizeof value, &value), noErr);
  EXPECT_EQ(GetWindowProperty(doc, FourCC("Zarn"), FourCC("root"), sizeof read, &size, &read), noErr);
  EXPECT_EQ(read, value);
  EXPECT_EQ(size, sizeof value);
  EXPECT_EQ(RemoveWindowProperty(doc, FourCC("Zarn"), FourCC("root")), noErr);
  EXPECT_EQ(GetWindowPropertySize(doc, FourCC("Zarn"), FourCC("root"), &size), errWindowPropertyNotFound);

  CFStringRef title = CFStringCreateWithUTF8("Tempo \xE2\x80\x93 fast");
  EXPECT_EQ(SetWindowTitleWithCFString(doc, title), noErr);
  CFRelease(title);
  Str255 back;
  GetWTitle(doc, back);
  EXPECT_EQ(back[0], 12);
  // In "Tempo – fast" the dash is the 7th character, so it lands at index 7, after the length
  // byte, as one Mac Roman byte.
  EXPECT_EQ(back[7], 0xD0) << "en dash in Mac Roman";
  SetWindowKind(doc, 21);
  EXPECT_EQ(GetWindowKind(doc), 21);
  // A null window answers kind 0 and a null port.
  EXPECT_EQ(GetWindowKind(nullptr), 0);
  EXPECT_EQ(GetWindowPort(nullptr), nullptr);
}

}  // namespace
