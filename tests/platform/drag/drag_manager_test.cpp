// The screen's drag: items and flavours as given, tracking messages to the windows the pointer
// crosses, and the drop handed to the window under the release, driven by host mouse events;
// files dropped by the desktop arrive the same way, as 'hfs ' items.
#include "platform/drag/drag_manager.h"

#include <string>
#include <vector>

#include "platform/events/host_input.h"
#include "platform/files/file_locations.h"
#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworlds.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/regions.h"
#include "tests/platform/windows/windows_test_support.h"
#include "tests/test_support.h"

namespace {

using namespace windows_test;

class DragTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_EQ(noErr, NewDrag(&drag_));
  }
  void TearDown() override {
    DisposeDrag(drag_);
    RemoveTrackingHandler(RecordTracking, nullptr);
    RemoveReceiveHandler(RecordReceive, nullptr);
    if (b_) RemoveReceiveHandler(OwnReceive, b_);
    WindowTest::TearDown();
  }

  static OSErr RecordTracking(DragTrackingMessage message, WindowRef window, void* refCon, DragRef drag) {
    auto* self = static_cast<DragTest*>(refCon);
    static const char* kNames[] = {"", "enter-handler", "enter", "in", "leave", "leave-handler"};
    std::string name = window == self->a_ ? "A:" : window == self->b_ ? "B:" : "?:";
    name += kNames[message];
    // Moves inside a window are told once in the log.
    if (self->log_.empty() || self->log_.back() != name) self->log_.push_back(name);
    if (message == kDragTrackingInWindow) GetDragAttributes(drag, &self->attributes_);
    return noErr;
  }
  static OSErr RecordReceive(WindowRef window, void* refCon, DragRef drag) {
    auto* self = static_cast<DragTest*>(refCon);
    self->received_ = window;
    GetDragAttributes(drag, &self->attributes_);
    Point mouse;
    GetDragMouse(drag, &mouse, nullptr);
    self->dropAt_ = mouse;
    self->files_.clear();
    UInt16 count = 0;
    CountDragItems(drag, &count);
    for (UInt16 i = 1; i <= count; ++i) {
      DragItemRef item = 0;
      HFSFlavor file;
      Size size = sizeof file;
      GetDragItemReferenceNumber(drag, i, &item);
      if (GetFlavorData(drag, item, kDragFlavorTypeHFS, &file, &size, 0) == noErr && size == Size(sizeof file))
        self->files_.push_back(SpecToPath(&file.fileSpec));
    }
    self->calls_.push_back("all");
    return window == self->a_ ? OSErr(dragNotAcceptedErr) : OSErr(noErr);
  }

  // Shows the highlight of a rectangle of the window at each step inside it.
  static OSErr ShowHiliteTracking(DragTrackingMessage message, WindowRef, void* refCon, DragRef drag) {
    auto* self = static_cast<DragTest*>(refCon);
    if (message != kDragTrackingInWindow) return noErr;
    RgnHandle r = NewRgn();
    SetRectRgn(r, 10, 10, 60, 40);
    ShowDragHilite(drag, r, true);
    DisposeRgn(r);  // the drag keeps its own copy
    self->hiliteSeen_ = IsDragHiliteShown(drag);
    return noErr;
  }

  static OSErr OwnReceive(WindowRef, void* refCon, DragRef) {
    static_cast<DragTest*>(refCon)->calls_.push_back("own");
    return noErr;
  }

  // A from x 100 to 400, B from 500 to 800, both from y 100 to 300.
  void ShowTwoWindows() {
    a_ = NewDocument(Rect{100, 100, 300, 400});
    b_ = NewDocument(Rect{100, 500, 300, 800});
    ShowWindow(a_);
    ShowWindow(b_);
  }

  OSErr Track(std::vector<Point> path) {
    PostClickPath(path);
    EventRecord down;
    down.what = mouseDown;
    down.where = path.front();
    return TrackDrag(drag_, &down, nullptr);
  }

  DragRef drag_ = nullptr;
  WindowRef a_ = nullptr, b_ = nullptr;
  std::vector<std::string> log_;
  WindowRef received_ = nullptr;
  DragAttributes attributes_ = 0;
  Point dropAt_{};
  std::vector<std::string> files_;  // the paths of the dropped 'hfs ' items
  std::vector<std::string> calls_;  // which receive handler took each drop
  bool hiliteSeen_ = false;
};

TEST_F(DragTest, ItemsKeepTheirFlavoursAndRefuseWhatTheyDoNotHold) {
  const char promise[] = "0123456789ABCD";
  ASSERT_EQ(noErr, AddDragItemFlavor(drag_, 7, FourCC("phfs"), promise, 14, 0));
  ASSERT_EQ(noErr, AddDragItemFlavor(drag_, 7, FourCC("fssP"), nullptr, 0, 0));
  ASSERT_EQ(noErr, AddDragItemFlavor(drag_, 9, FourCC("TEXT"), "ab", 2, 0));
  EXPECT_EQ(duplicateFlavorErr, AddDragItemFlavor(drag_, 7, FourCC("phfs"), promise, 14, 0));
  UInt16 count = 0;
  ASSERT_EQ(noErr, CountDragItems(drag_, &count));
  EXPECT_EQ(count, 2);
  DragItemRef item = 0;
  ASSERT_EQ(noErr, GetDragItemReferenceNumber(drag_, 2, &item));
  EXPECT_EQ(item, 9u);
  EXPECT_EQ(badDragItemErr, GetDragItemReferenceNumber(drag_, 3, &item));
  ASSERT_EQ(noErr, CountDragItemFlavors(drag_, 7, &count));
  EXPECT_EQ(count, 2);
  FlavorType type = 0;
  ASSERT_EQ(noErr, GetFlavorType(drag_, 7, 2, &type));
  EXPECT_EQ(type, FourCC("fssP"));
  Size size = 0;
  ASSERT_EQ(noErr, GetFlavorDataSize(drag_, 7, FourCC("fssP"), &size));
  EXPECT_EQ(size, 0);
  char part[8] = {};
  size = 4;
  ASSERT_EQ(noErr, GetFlavorData(drag_, 7, FourCC("phfs"), part, &size, 10));
  EXPECT_EQ(size, 4);
  EXPECT_EQ(std::string(part, 4), "ABCD");
  size = 4;
  EXPECT_EQ(cantGetFlavorErr, GetFlavorData(drag_, 7, FourCC("phfs"), part, &size, 15));
  EXPECT_EQ(badDragFlavorErr, GetFlavorDataSize(drag_, 9, FourCC("phfs"), &size));
  EXPECT_EQ(badDragItemErr, GetFlavorDataSize(drag_, 8, FourCC("phfs"), &size));
  Rect bounds{10, 20, 30, 40}, back{};
  EXPECT_EQ(badDragItemErr, SetDragItemBounds(drag_, 8, &bounds));
  ASSERT_EQ(noErr, SetDragItemBounds(drag_, 9, &bounds));
  ASSERT_EQ(noErr, GetDragItemBounds(drag_, 9, &back));
  EXPECT_TRUE(back == bounds);
  DragRef gone = nullptr;
  ASSERT_EQ(noErr, NewDrag(&gone));
  ASSERT_EQ(noErr, DisposeDrag(gone));
  EXPECT_EQ(badDragRefErr, CountDragItems(gone, &count));
}

TEST_F(DragTest, TheWindowsCrossedAreToldAndTheOneUnderTheReleaseTakesTheDrop) {
  ShowTwoWindows();
  ASSERT_EQ(noErr, InstallTrackingHandler(RecordTracking, nullptr, this));
  ASSERT_EQ(duplicateHandlerErr, InstallTrackingHandler(RecordTracking, nullptr, this));
  ASSERT_EQ(noErr, InstallReceiveHandler(RecordReceive, nullptr, this));
  EXPECT_EQ(noErr, Track({{150, 200}, {160, 250}, {180, 450}, {200, 600}, {210, 620}}));
  EXPECT_EQ(log_, (std::vector<std::string>{"A:enter-handler", "A:enter", "A:in", "A:leave", "A:leave-handler",
                                             "B:enter-handler", "B:enter", "B:in", "B:leave", "B:leave-handler"}));
  EXPECT_EQ(received_, b_);
  EXPECT_EQ(dropAt_.h, 620);
  EXPECT_EQ(dropAt_.v, 210);
  EXPECT_TRUE(attributes_ & kDragHasLeftSenderWindow);
  EXPECT_FALSE(attributes_ & kDragInsideSenderWindow);
  // Released between the windows: nobody takes it; in A the handler's refusal stands.
  log_.clear();
  received_ = nullptr;
  EXPECT_EQ(dragNotAcceptedErr, Track({{150, 200}, {180, 450}}));
  EXPECT_EQ(received_, nullptr);
  EXPECT_EQ(dragNotAcceptedErr, Track({{150, 200}, {170, 260}}));
  EXPECT_EQ(received_, a_);
  EXPECT_TRUE(attributes_ & kDragInsideSenderWindow);
}

// Released on the bare desktop, the promised files are asked of the sender, item by item with
// the flavour each promise names, and what the sender sets is the flavour's data; a drag that
// promises nothing, or has no sender to ask, is not taken there, and a sender's error stands.
TEST_F(DragTest, ADropOnTheDesktopAsksTheSenderForItsPromisedFiles) {
  ShowTwoWindows();
  auto promise = [](FlavorType wanted) {
    std::vector<UInt8> bytes(14, 0);
    for (int i = 0; i < 4; ++i) bytes[size_t(10 + i)] = UInt8(wanted >> (24 - 8 * i));
    return bytes;
  };
  struct Asked {
    std::vector<std::pair<DragItemRef, FlavorType>> calls;
    OSErr answer = noErr;
  };
  auto send = [](FlavorType type, void* refCon, DragItemRef item, DragRef drag) -> OSErr {
    auto* asked = static_cast<Asked*>(refCon);
    asked->calls.emplace_back(item, type);
    const char name[] = "kept";
    if (asked->answer == noErr) SetDragItemFlavorData(drag, item, type, name, 4, 0);
    return asked->answer;
  };
  struct Case {
    const char* what;
    bool promises, sender;
    OSErr answer, want;
    size_t calls;
  };
  for (const Case& c : {Case{"two promises kept", true, true, noErr, noErr, 2},
                        Case{"the sender fails at the first", true, true, OSErr(-48), OSErr(-48), 1},
                        Case{"no sender to ask", true, false, noErr, dragNotAcceptedErr, 0},
                        Case{"nothing promised", false, true, noErr, dragNotAcceptedErr, 0}}) {
    SCOPED_TRACE(c.what);
    DisposeDrag(drag_);
    ASSERT_EQ(noErr, NewDrag(&drag_));
    Asked asked;
    asked.answer = c.answer;
    for (DragItemRef item : {DragItemRef(3), DragItemRef(5)}) {
      const FlavorType wanted = item == 3 ? FourCC("fssP") : FourCC("fssQ");
      if (c.promises) {
        std::vector<UInt8> bytes = promise(wanted);
        ASSERT_EQ(noErr, AddDragItemFlavor(drag_, item, FourCC("phfs"), bytes.data(), Size(bytes.size()), 0));
      }
      ASSERT_EQ(noErr, AddDragItemFlavor(drag_, item, wanted, nullptr, 0, 0));
    }
    if (c.sender) { ASSERT_EQ(noErr, SetDragSendProc(drag_, send, &asked)); }
    EXPECT_EQ(c.want, Track({{150, 200}, {180, 450}}));
    ASSERT_EQ(c.calls, asked.calls.size());
    if (c.calls == 2) {
      EXPECT_EQ(asked.calls[0], std::make_pair(DragItemRef(3), FourCC("fssP")));
      EXPECT_EQ(asked.calls[1], std::make_pair(DragItemRef(5), FourCC("fssQ")));
      char got[8] = {};
      Size size = sizeof got;
      ASSERT_EQ(noErr, GetFlavorData(drag_, 5, FourCC("fssQ"), got, &size, 0));
      EXPECT_EQ(std::string(got, size_t(size)), "kept");
    }
  }
}

TEST_F(DragTest, EscapeCancelsTheDrag) {
  a_ = NewDocument(Rect{100, 100, 300, 400});
  ShowWindow(a_);
  ASSERT_EQ(noErr, InstallReceiveHandler(RecordReceive, nullptr, this));
  PostMouse(kEventMouseDown, 200, 150);
  PostMouse(kEventMouseMoved, 220, 160);
  ASSERT_EQ(noErr, PostHostKeyEvent(kEventRawKeyDown, 53, 0, -1));
  EventRecord down;
  down.where = Point{150, 200};
  EXPECT_EQ(userCanceledErr, TrackDrag(drag_, &down, nullptr));
  EXPECT_EQ(received_, nullptr);
  PostMouse(kEventMouseUp, 220, 160);
}

// Files dropped by the desktop: the window under the point is told of a drag that comes in,
// rests and leaves, and receives one 'hfs ' item per file in order (a missing file kept, a
// path into no folder left out); no window under the point, or no file, is not accepted.
TEST_F(DragTest, FilesDroppedByTheDesktopReachTheWindowUnderThePoint) {
  ShowTwoWindows();
  ASSERT_EQ(noErr, InstallTrackingHandler(RecordTracking, nullptr, this));
  ASSERT_EQ(noErr, InstallReceiveHandler(RecordReceive, nullptr, this));
  zarin_test::TempFolder folder;
  const std::string song = "/usr/share/planetblupi/music/music001.mid", missing = folder.File("gone.mid");
  struct Case {
    Point where;
    std::vector<std::string> paths;
    OSErr result;
    WindowRef received;
    std::vector<std::string> files;
  } cases[] = {
      {{210, 620}, {song, missing, "/no/such/folder/x.mid"}, noErr, b_, {song, missing}},
      {{150, 200}, {song}, dragNotAcceptedErr, a_, {song}},  // A's handler refuses it
      {{180, 450}, {song}, dragNotAcceptedErr, nullptr, {}},  // between the windows
      {{210, 620}, {"/no/such/folder/x.mid"}, dragNotAcceptedErr, nullptr, {}},
  };
  for (const Case& c : cases) {
    log_.clear();
    files_.clear();
    received_ = nullptr;
    EXPECT_EQ(c.result, ReceiveHostFileDrop(c.where, c.paths, 0)) << c.paths.front();
    EXPECT_EQ(received_, c.received) << c.paths.front();
    EXPECT_EQ(files_, c.files);
    if (!c.received) continue;
    std::string w = c.received == a_ ? "A:" : "B:";
    EXPECT_EQ(log_, (std::vector<std::string>{w + "enter-handler", w + "enter", w + "in", w + "leave", w + "leave-handler"}));
    EXPECT_EQ(dropAt_.h, c.where.h);
    EXPECT_EQ(dropAt_.v, c.where.v);
    EXPECT_FALSE(attributes_ & kDragInsideSenderApplication);
  }
}

// Files the desktop drags over the program before dropping them: the windows they cross are
// told as a drag's (an item that says "files", no name yet), and the drag over them ends with
// the drop (the drop itself then told as always) or with the desktop's leave message.
TEST_F(DragTest, FilesDraggedOverByTheDesktopAreToldToTheWindowsTheyCross) {
  ShowTwoWindows();
  ASSERT_EQ(noErr, InstallTrackingHandler(RecordTracking, nullptr, this));
  ASSERT_EQ(noErr, InstallReceiveHandler(RecordReceive, nullptr, this));
  ASSERT_EQ(noErr, InstallHostDropReceiver());
  const std::string song = "/usr/share/planetblupi/music/music001.mid";
  ASSERT_EQ(noErr, HoverHostFiles(Point{150, 200}));
  ASSERT_EQ(noErr, HoverHostFiles(Point{160, 210}));
  ASSERT_EQ(noErr, HoverHostFiles(Point{210, 620}));
  EXPECT_EQ(log_, (std::vector<std::string>{"A:enter-handler", "A:enter", "A:in", "A:leave", "A:leave-handler",
                                            "B:enter-handler", "B:enter", "B:in"}));
  log_.clear();
  EXPECT_EQ(noErr, ReceiveHostFileDrop(Point{210, 620}, {song}, 0));
  EXPECT_EQ(log_, (std::vector<std::string>{"B:leave", "B:leave-handler", "B:enter-handler", "B:enter", "B:in",
                                            "B:leave", "B:leave-handler"}));
  EXPECT_EQ(files_, (std::vector<std::string>{song}));

  log_.clear();
  ASSERT_EQ(noErr, PostHostDragHover(Point{150, 200}, false));
  ASSERT_EQ(noErr, PostHostDragHover(Point{150, 200}, true));
  DispatchQueuedEvents();
  EXPECT_EQ(log_, (std::vector<std::string>{"A:enter-handler", "A:enter", "A:in", "A:leave", "A:leave-handler"}));
  EXPECT_EQ(received_, b_) << "a drag that left is dropped nowhere";
}

// The drop highlight is shown in the window the drag is in and goes when hidden or when the
// drag ends.
TEST_F(DragTest, TheDropHighlightShowsUntilHiddenOrTheDragEnds) {
  ShowTwoWindows();
  ASSERT_EQ(noErr, InstallTrackingHandler(ShowHiliteTracking, nullptr, this));
  ASSERT_EQ(noErr, HoverHostFiles(Point{150, 200}));
  EXPECT_TRUE(hiliteSeen_);
  // A drop of no file ends the hover (and refuses itself).
  EXPECT_EQ(dragNotAcceptedErr, ReceiveHostFileDrop(Point{150, 200}, {}, 0));
  RemoveTrackingHandler(ShowHiliteTracking, nullptr);
  RgnHandle r = NewRgn();
  SetRectRgn(r, 0, 0, 50, 50);
  EXPECT_EQ(noErr, ShowDragHilite(drag_, r, true));
  EXPECT_TRUE(IsDragHiliteShown(drag_));
  EXPECT_EQ(noErr, HideDragHilite(drag_));
  EXPECT_FALSE(IsDragHiliteShown(drag_));
  DisposeRgn(r);
}

// The top edge of a 20-pixel square whose top left corner is at (h, v), as the screen shows it.
std::vector<UInt32> TopEdge(SInt16 h, SInt16 v) {
  std::vector<UInt32> pixels;
  for (SInt16 x = h; x < h + 20; ++x) pixels.push_back(ScreenPixel(x, v));
  return pixels;
}

// What the screen showed at the outline's start while the drag waited for the pointer, and
// whether a window's handler ever saw the outline where the drag then showed it.
std::vector<UInt32> gEdgeWhileWaiting;
bool gHandlerSawOutline = false;
std::vector<UInt32> gEdgeBefore[2];

void LookAtTheScreen(EventLoopTimerRef, void*) { gEdgeWhileWaiting = TopEdge(140, 190); }

OSErr LookWhileHandling(DragTrackingMessage message, WindowRef, void*, DragRef drag) {
  Point shown;
  GetDragMouse(drag, nullptr, &shown);
  if (message != kDragTrackingInWindow) return noErr;
  const SInt16 h = SInt16(140 + shown.h - 150), v = SInt16(190 + shown.v - 200);
  if (h == 140 && v == 190) gHandlerSawOutline |= TopEdge(h, v) != gEdgeBefore[0];
  if (h == 160 && v == 240) gHandlerSawOutline |= TopEdge(h, v) != gEdgeBefore[1];
  return noErr;
}

// The drag's region follows the pointer as a grey outline while the drag waits; the windows'
// handlers never find it drawn over what they draw, and the screen is as it was after the drop.
TEST_F(DragTest, TheDragsOutlineShowsWhileItWaitsAndIsGoneAfterTheDrop) {
  ShowTwoWindows();
  gEdgeBefore[0] = TopEdge(140, 190);
  gEdgeBefore[1] = TopEdge(160, 240);
  gEdgeWhileWaiting.clear();
  gHandlerSawOutline = false;
  ASSERT_EQ(noErr, InstallTrackingHandler(LookWhileHandling, nullptr, nullptr));
  EventLoopTimerRef timer = nullptr;
  ASSERT_EQ(noErr, InstallEventLoopTimer(GetMainEventLoop(), 0, 0, LookAtTheScreen, nullptr, &timer));
  RgnHandle region = NewRgn();
  SetRectRgn(region, 140, 190, 160, 210);
  PostClickPath({{200, 150}, {200, 160}, {250, 170}, {250, 170}});  // (v, h)
  EventRecord down;
  down.what = mouseDown;
  down.where = Point{200, 150};
  EXPECT_EQ(dragNotAcceptedErr, TrackDrag(drag_, &down, region));
  RemoveEventLoopTimer(timer);
  RemoveTrackingHandler(LookWhileHandling, nullptr);
  DisposeRgn(region);
  ASSERT_EQ(20u, gEdgeWhileWaiting.size()) << "the drag never waited";
  EXPECT_NE(gEdgeBefore[0], gEdgeWhileWaiting) << "no outline where the drag began";
  EXPECT_FALSE(gHandlerSawOutline);
  EXPECT_EQ(gEdgeBefore[0], TopEdge(140, 190));
  EXPECT_EQ(gEdgeBefore[1], TopEdge(160, 240)) << "the outline was left where the drop was";
}

// The screen's pixel at (h, v) while the drag waited, and whether a handler ever saw the
// image drawn where the drag then showed it.
UInt32 gImagePixelWhileWaiting = 0;
bool gHandlerSawImage = false;
UInt32 gImagePixelBefore = 0;

void LookAtTheImage(EventLoopTimerRef, void*) { gImagePixelWhileWaiting = ScreenPixel(145, 195); }

OSErr LookForTheImage(DragTrackingMessage message, WindowRef, void*, DragRef) {
  if (message == kDragTrackingInWindow) gHandlerSawImage |= ScreenPixel(145, 195) != gImagePixelBefore;
  return noErr;
}

// A picture given to the drag follows the pointer instead of the outline, half blended into
// what lies under it (opaque when asked), never seen by the windows' handlers, and gone after
// the drop with the screen as it was; the drag keeps its own copy of the picture.
TEST_F(DragTest, TheDragsImageFollowsThePointerBlendedAndIsGoneAfterTheDrop) {
  ShowTwoWindows();
  struct Case {
    const char* what;
    DragImageFlags flags;
    bool blended;
  } cases[] = {{"standard translucency", kDragStandardTranslucency, true}, {"opaque", kDragOpaqueTranslucency, false}};
  for (const Case& c : cases) {
    Rect bounds{0, 0, 20, 20};
    GWorldPtr picture = nullptr;
    ASSERT_EQ(noErr, NewGWorld(&picture, 0, &bounds, nullptr, nullptr, 0));
    CGrafPtr saved = nullptr;
    GetPort(&saved);
    SetPort(picture);
    const RGBColor red{0xFFFF, 0, 0};
    RGBForeColor(&red);
    PaintRect(&bounds);
    SetPort(saved);
    // The picture stands where the drag's grab point put it: its corner 10 left and up of the pointer.
    ASSERT_EQ(noErr, SetDragImage(drag_, GetGWorldPixMap(picture), nullptr, Point{-10, -10}, c.flags));
    DisposeGWorld(picture);
    gImagePixelBefore = ScreenPixel(145, 195);
    gImagePixelWhileWaiting = 0;
    gHandlerSawImage = false;
    ASSERT_EQ(noErr, InstallTrackingHandler(LookForTheImage, nullptr, nullptr));
    EventLoopTimerRef timer = nullptr;
    ASSERT_EQ(noErr, InstallEventLoopTimer(GetMainEventLoop(), 0, 0, LookAtTheImage, nullptr, &timer));
    PostClickPath({{200, 150}, {200, 160}, {250, 170}, {250, 170}});  // (v, h)
    EventRecord down;
    down.what = mouseDown;
    down.where = Point{200, 150};
    EXPECT_EQ(dragNotAcceptedErr, TrackDrag(drag_, &down, nullptr)) << c.what;
    RemoveEventLoopTimer(timer);
    RemoveTrackingHandler(LookForTheImage, nullptr);
    const UInt32 shown = gImagePixelWhileWaiting & 0xFFFFFF, under = gImagePixelBefore & 0xFFFFFF;
    EXPECT_NE(under, shown) << c.what << ": no image where the drag began";
    if (c.blended) {
      EXPECT_NE(0xFF0000u, shown) << c.what << ": drawn opaque";
      const UInt32 green = (shown >> 8) & 0xFF;
      EXPECT_LT(green, (under >> 8) & 0xFF) << c.what << ": not towards the picture's red";
      EXPECT_GT(green, 0u) << c.what << ": not blended with what lies under it";
    } else {
      EXPECT_EQ(0xFF0000u, shown) << c.what;
    }
    EXPECT_FALSE(gHandlerSawImage) << c.what;
    EXPECT_EQ(gImagePixelBefore, ScreenPixel(145, 195)) << c.what << ": the image was left where the drag began";
  }
}

// A window's own receive handler takes the drop before one for every window, whichever was
// installed first; a window without its own still reaches the one for every window.
TEST_F(DragTest, AWindowsOwnReceiveHandlerComesFirst) {
  ShowTwoWindows();
  ASSERT_EQ(noErr, InstallReceiveHandler(RecordReceive, nullptr, this));
  ASSERT_EQ(noErr, InstallReceiveHandler(OwnReceive, b_, this));
  const std::string song = "/usr/share/planetblupi/music/music001.mid";
  EXPECT_EQ(noErr, ReceiveHostFileDrop(Point{210, 620}, {song}, 0));
  EXPECT_EQ(dragNotAcceptedErr, ReceiveHostFileDrop(Point{150, 200}, {song}, 0));
  EXPECT_EQ(calls_, (std::vector<std::string>{"own", "all"}));
}

// The host's drop event, queued as the desktop's drop comes in, is delivered by the event
// loop through the receiver's handler on the application target.
TEST_F(DragTest, TheHostsDropEventIsDeliveredFromTheEventLoop) {
  b_ = NewDocument(Rect{100, 500, 300, 800});
  ShowWindow(b_);
  ASSERT_EQ(noErr, InstallReceiveHandler(RecordReceive, nullptr, this));
  ASSERT_EQ(noErr, InstallHostDropReceiver());
  const std::string song = "/usr/share/planetblupi/music/music001.mid", wave = "/usr/share/sounds/alsa/Front_Center.wav";
  ASSERT_EQ(noErr, PostHostFileDrop(Point{210, 620}, {song, wave}, 0));
  EXPECT_EQ(paramErr, PostHostFileDrop(Point{210, 620}, {}, 0));
  EXPECT_EQ(received_, nullptr);  // nothing before the loop takes the event
  DispatchQueuedEvents();
  EXPECT_EQ(received_, b_);
  EXPECT_EQ(files_, (std::vector<std::string>{song, wave}));
}

}  // namespace
