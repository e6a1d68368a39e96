// Files dropped on the program's windows: which window kinds take which drags, and the
// open-document queue the dropped files wait in until the event loop opens them (held while a
// document loads or a dialog is up, and opened once that is over).
#include <unistd.h>

#include <string>
#include <vector>

#include "application/app/app_entry.h"
#include "application/app/open_document_queue.h"
#include "application/app/shutdown.h"
#include "application/app/startup.h"
#include "application/app/window_drags.h"
#include "base/app_state.h"
#include "editors/selection/selection_drag.h"
#include "mixer/window/plugin_chooser.h"
#include "editors/timeline/timeline_axis.h"
#include "mixer/menus/plugin_moves.h"
#include "base/memory_reserve.h"
#include "platform/drag/drag_manager.h"
#include "platform/events/host_input.h"
#include "platform/files/file_locations.h"
#include "platform/memory/memory.h"
#include "song/documents/open_dispatch.h"
#include "song/model/song_context.h"
#include "song/model/songs.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/value_fields.h"
#include "platform/quickdraw/ports.h"
#include "song/model/track_entries.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/editor_panes.h"
#include "tests/platform/windows/windows_test_support.h"
#include "tests/shell/app/app_fixture.h"

namespace app_test {
namespace {

const std::string kSong = "/usr/share/planetblupi/music/music001.mid";  // Debian's planetblupi-music-midi
const std::string kOtherSong = "/usr/share/planetblupi/music/music002.mid";
const std::string kWave = "/usr/share/sounds/alsa/Front_Center.wav";  // Debian's alsa-utils

// A drag of one item per flavour list.
DragRef MakeDrag(const std::vector<std::vector<FlavorType>>& items) {
  DragRef drag = nullptr;
  NewDrag(&drag);
  DragItemRef ref = 0;
  for (const auto& flavors : items) {
    ++ref;
    for (FlavorType type : flavors) AddDragItemFlavor(drag, ref, type, "x", 1, 0);
  }
  return drag;
}

TEST(WindowDragFlavors, EachWindowKindTakesItsFlavoursAndFilesWhereItTakesFiles) {
  const FlavorType hfs = kDragFlavorTypeHFS, phfs = kDragFlavorTypePromiseHFS, text = 0x54455854;  // 'TEXT'
  struct Case {
    int16_t kind;
    std::vector<std::vector<FlavorType>> items;
    FlavorType accepted;  // 0: refused
  } cases[] = {
      {kMainEditorWindowKind, {{hfs}, {hfs}}, hfs},
      {kMainEditorWindowKind, {{kEditorSelectionFlavor}}, kEditorSelectionFlavor},
      {kMainEditorWindowKind, {{phfs, 0x66737350}}, phfs},  // the editor's own promised file
      {kMainEditorWindowKind, {{hfs}, {text}}, 0},           // one item neither file nor its flavour
      {kTrackWindowKind, {{kPluginDragFlavor}, {hfs}}, kPluginDragFlavor},
      {kTrackWindowKind, {{hfs}}, hfs},
      {kMixerKind, {{hfs}}, 0},
      {kMixerKind, {{kPluginDragFlavor}}, kPluginDragFlavor},
      {kInstrumentWindowKindId, {{kRegionDragFlavor}}, 0},
      {kInstrumentWindowKindId, {{kChooserDragFlavor}}, kChooserDragFlavor},  // a plug-in for a strip
      {kTrackWindowKind, {{kChooserDragFlavor}}, kChooserDragFlavor},
      {kMainEditorWindowKind, {{kChooserDragFlavor}}, kChooserDragFlavor},  // for a track's pane
      {kJukeboxKind, {{phfs}}, hfs},
      {kKeyboardWindowKind, {{phfs}}, phfs},
      {kInfoPanelWindowKind, {{hfs}}, 0},
      {kEventListKind, {{hfs}}, 0},
  };
  for (const Case& c : cases) {
    DragRef drag = MakeDrag(c.items);
    WindowDragState state;
    EXPECT_EQ(c.accepted != 0, CanAcceptDrag(&state, c.kind, drag)) << c.kind;
    if (c.accepted) {
      EXPECT_EQ(c.accepted, state.flavor) << c.kind;
    }
    EXPECT_EQ(c.accepted != 0, (state.flags & kDragAcceptable) != 0) << c.kind;
    DisposeDrag(drag);
  }
}

class DropTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    for (const std::string& file : {kSong, kOtherSong, kWave})
      if (access(file.c_str(), R_OK) != 0) GTEST_SKIP() << file << " is not installed";
    gOpenDocumentSpec = FSSpec();
  }
  void TearDown() override {
    gDialogBusy = 0;
    gValueField.flags = 0;
    gAppState[4] &= uint16_t(~kAppWord4Loading);
    DisposeHandleAndClear(&gOpenDocumentQueue);
    QuitApplication(0);
    AppTest::TearDown();
  }

  // A global point over the window's content where no other window lies, with the window
  // brought to the front; false when there is none.
  static bool PointOver(AppWindow* w, Point* where) {
    if (!w || !w->window) return false;
    ShowWindow(w->window);
    SelectWindow(w->window);
    Rect r{};
    GetWindowBounds(w->window, kWindowContentRgn, &r);
    for (int16_t v = int16_t(r.top + 40); v < r.bottom; v += 8)
      for (int16_t h = int16_t(r.left + 8); h < r.right; h += 8) {
        WindowRef under = nullptr;
        if (FindWindow(Point{v, h}, &under) == inContent && under == w->window) {
          *where = Point{v, h};
          return true;
        }
      }
    return false;
  }

  // Runs the event loop until pred holds (checked every 10 ms); false when it did not
  // within the bound.
  bool RunUntil(bool (*pred)(), double seconds = 20) {
    gUntil = pred;
    EventLoopTimerRef watch = nullptr;
    InstallEventLoopTimer(GetMainEventLoop(), 0, 0.01, WatchForState, nullptr, &watch);
    bool ended = RunUntilQuit(seconds);
    RemoveEventLoopTimer(watch);
    gQuitFlag = 0;
    return ended && pred();
  }

  static bool LastOpened(const std::string& path) {
    return gLastOpenResult == noErr && SpecToPath(&gOpenDocumentSpec) == path && gOpenDocumentQueue == nullptr;
  }

  static int32_t SongsOpen() {
    int32_t n = 0;
    for (int32_t slot = 0; slot < gSongCount; ++slot) n += GetSongHandleAt(slot) != nullptr;
    return n;
  }

  static inline bool (*gUntil)() = nullptr;
  static void WatchForState(EventLoopTimerRef, void*) {
    if (gUntil && gUntil()) gQuitFlag = 1;
  }
};

class WindowDrops : public DropTest {
 protected:
  void SetUp() override {
    DropTest::SetUp();
    if (!IsSkipped()) StartUpApplication(40);
  }
};

// A file dropped while the program starts waits in the queue, and opens once the start-up is
// over, even when a loop of the start-up took the command the drop posted.
TEST_F(DropTest, AFileDroppedWhileTheProgramStartsOpensOnceItIsReady) {
  FSSpec file{};
  ASSERT_EQ(noErr, PathToSpec(kSong, &file));
  uint8_t request[kOpenDocumentRequestBytes];
  MakeOpenDocumentRequest(&file, kTrackWindowKind, 0, 0, request);
  ASSERT_EQ(noErr, QueueOpenDocument(1, request));
  FlushEventQueue(GetMainEventQueue());
  StartUpApplication(40);
  EXPECT_TRUE(RunUntil([] { return LastOpened(kSong); })) << "the file dropped during the start never opened";
}

// A MIDI file or a WAV file dropped on the main editor or the track window is queued and
// opened by the event loop (the MIDI file as a song of its own, the WAV file imported); the
// info panel and the mixer take no files, and nothing is queued.
TEST_F(WindowDrops, FilesDroppedOnTheWindowsThatTakeThemOpenFromTheEventLoop) {
  struct Case {
    AppWindow* window;
    std::string file;
    bool opens;
  } cases[] = {
      {&gMainEditorRecord, kSong, true},
      {&gTrackWindowRecord, kOtherSong, true},
      {&gTrackWindowRecord, kWave, true},
      {&gInfoPanelRecord, kSong, false},
      {&gMixerRecord, kSong, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " on kind " + std::to_string(c.window->kind));
    Point where{};
    ASSERT_TRUE(PointOver(c.window, &where));
    gOpenDocumentSpec = FSSpec();
    OSErr err = ReceiveHostFileDrop(where, {c.file}, 0);
    if (!c.opens) {
      EXPECT_NE(noErr, err);
      EXPECT_EQ(nullptr, gOpenDocumentQueue);
      continue;
    }
    EXPECT_EQ(noErr, err);
    ASSERT_NE(nullptr, gOpenDocumentQueue);
    EXPECT_EQ(kOpenDocumentRequestBytes, GetHandleSize(gOpenDocumentQueue));
    EXPECT_TRUE(FrontNonFloatingWindow() == gMainEditorRecord.window) << "the main editor comes to the front";
    static std::string file;
    file = c.file;
    EXPECT_TRUE(RunUntil([] { return LastOpened(file); })) << "result " << gLastOpenResult;
  }
}

// A drop that comes while a document loads, a dialog is up or a value field is edited waits
// in the queue when the event loop first looks at it, and opens once the program is free
// again.
TEST_F(WindowDrops, ADropWaitsWhileTheProgramIsBusyAndOpensAfter) {
  enum Hold { kLoading, kDialog, kValueField };
  for (Hold hold : {kLoading, kDialog, kValueField}) {
    SCOPED_TRACE(hold == kLoading ? "loading" : hold == kDialog ? "dialog" : "value field");
    if (hold == kLoading) gAppState[4] |= kAppWord4Loading;
    else if (hold == kDialog) gDialogBusy = 1;
    else gValueField.flags = 1;
    Point where{};
    ASSERT_TRUE(PointOver(&gTrackWindowRecord, &where));
    gOpenDocumentSpec = FSSpec();
    ASSERT_EQ(noErr, ReceiveHostFileDrop(where, {kSong}, 0));
    // Once the command the drop posted has been taken: still queued, nothing opened; then the
    // program is free.
    After(0, [] {
      EXPECT_NE(nullptr, gOpenDocumentQueue);
      EXPECT_NE(kSong, SpecToPath(&gOpenDocumentSpec));
      gAppState[4] &= uint16_t(~kAppWord4Loading);
      gDialogBusy = 0;
      gValueField.flags = 0;
    });
    EXPECT_TRUE(RunUntil([] { return LastOpened(kSong); })) << "the waiting drop never opened";
  }
}

// Files from the desktop resting over the main editor near its right edge scroll its time
// axis on, a step at each beat of the drag's scroll timer, until they go.
TEST_F(WindowDrops, FilesRestingNearTheEditorsRightEdgeScrollItsTimeAxis) {
  Point where{};
  ASSERT_TRUE(PointOver(&gTrackWindowRecord, &where));
  ASSERT_EQ(noErr, ReceiveHostFileDrop(where, {kSong}, 0));
  ASSERT_TRUE(RunUntil([] { return LastOpened(kSong); }));
  ASSERT_TRUE(PointOver(&gMainEditorRecord, &where));
  Rect content{};
  GetWindowBounds(gMainEditorRecord.window, kWindowContentRgn, &content);
  gTimelineLeftTick = 1;
  ASSERT_EQ(noErr, HoverHostFiles(Point{where.v, int16_t((content.left + content.right) / 2)}));
  ASSERT_EQ(noErr, HoverHostFiles(Point{where.v, int16_t(content.right - 5)}));
  EXPECT_TRUE(RunUntil([] { return gTimelineLeftTick > 1; })) << "the time axis did not scroll";
  ASSERT_EQ(noErr, PostHostDragHover(Point{where.v, int16_t(content.right - 5)}, true));
  ASSERT_TRUE(RunUntil([] { return gWindowDragState.scroll.timer == nullptr; })) << "the timer stayed after the leave";
}

// Two files dropped together open in the order dropped, each a song of its own.
TEST_F(WindowDrops, FilesDroppedTogetherOpenInOrder) {
  Point where{};
  ASSERT_TRUE(PointOver(&gMainEditorRecord, &where));
  ASSERT_TRUE(RunUntil([] { return true; }));
  const int32_t before = SongsOpen();
  ASSERT_EQ(noErr, ReceiveHostFileDrop(where, {kSong, kOtherSong}, 0));
  EXPECT_EQ(2 * kOpenDocumentRequestBytes, GetHandleSize(gOpenDocumentQueue));
  EXPECT_TRUE(RunUntil([] { return LastOpened(kOtherSong); }));
  EXPECT_EQ(before + 1, SongsOpen()) << "the first fills the empty song, the second gets its own";
}

// A queue that cannot be made or grow under the memory reserve answers memFullErr and keeps
// what it held.
TEST_F(WindowDrops, AQueueThatCannotGrowKeepsWhatItHeld) {
  FSSpec file{};
  ASSERT_EQ(noErr, PathToSpec(kSong, &file));
  uint8_t request[kOpenDocumentRequestBytes];
  MakeOpenDocumentRequest(&file, kTrackWindowKind, 0, 0, request);
  EXPECT_EQ(kSong, [&] {
    FSSpec back = OpenDocumentRequestSpec(request);
    return SpecToPath(&back);
  }());
  const uint32_t reserve = gMemoryReserve;
  struct Case {
    bool queuedBefore;
    Size sizeAfter;  // -1: no queue
  } cases[] = {{false, -1}, {true, kOpenDocumentRequestBytes}};
  for (const Case& c : cases) {
    DisposeHandleAndClear(&gOpenDocumentQueue);
    if (c.queuedBefore) { ASSERT_EQ(noErr, QueueOpenDocument(1, request)); }
    gMemoryReserve = 0xFFFFFFFF;
    EXPECT_EQ(memFullErr, QueueOpenDocument(2, request));
    gMemoryReserve = reserve;
    EXPECT_EQ(c.sizeAfter, gOpenDocumentQueue ? GetHandleSize(gOpenDocumentQueue) : Size(-1));
  }
}

// Whether a drop target was highlighted while the drag crossed the main editor.
bool gEditorTargetShown = false;
OSErr SeeEditorTarget(DragTrackingMessage message, WindowRef, void*, DragRef drag) {
  if (message == kDragTrackingInWindow) gEditorTargetShown |= IsDragHiliteShown(drag) != 0;
  return noErr;
}

// A plug-in dragged from the chooser, or a rack's plug-in from the mixer, over the main editor:
// only the pane of one of the song's tracks shows itself as the target. The panes of the tempo,
// the master and an instrument, and a pane whose track the song does not have, show none, as
// they take none.
TEST_F(WindowDrops, APlugInDraggedOverTheEditorTargetsOnlyAPaneOfATrack) {
  Point where{};
  ASSERT_TRUE(PointOver(&gMainEditorRecord, &where));
  ASSERT_GT(gEditorPaneCount, 0);
  const EditorPane kept = gEditorPanes[0];
  ASSERT_TRUE(FindTrackWithNumber(kept.track, nullptr)) << "the first pane shows a track of the song";
  int32_t missing = 0;
  while (FindTrackWithNumber(missing, nullptr)) ++missing;
  Rect pane{};
  GetPaneContentRect(0, &pane);
  std::vector<Point> path;
  for (int16_t h : {-40, -20, 0, 20}) {
    Point p{int16_t(pane.top + 12), int16_t((pane.left + pane.right) / 2 + h)};
    QDLocalToGlobalPoint(GetWindowPort(gMainEditorRecord.window), &p);
    path.push_back(p);
  }
  WindowRef under = nullptr;
  ASSERT_EQ(inContent, FindWindow(path.front(), &under));
  ASSERT_EQ(gMainEditorRecord.window, under);
  struct Case {
    const char* name;
    int8_t kind;
    int32_t track;
    bool target;
  } cases[] = {
      {"a track", 0, kept.track, true},
      {"the tempo", kPaneKindSpecial1, kept.track, false},
      {"the master", kPaneKindSpecial2, kept.track, false},
      {"an instrument", kPaneKindPluginBase, kept.track, false},
      {"a track the song lacks", 0, missing, false},
  };
  ASSERT_EQ(noErr, InstallTrackingHandler(SeeEditorTarget, gMainEditorRecord.window, nullptr));
  for (FlavorType flavor : {kChooserDragFlavor, kPluginDragFlavor})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (flavor == kChooserDragFlavor ? ", from the chooser" : ", from the mixer"));
      gEditorPanes[0].kind = c.kind;
      gEditorPanes[0].track = uint8_t(c.track);
      gEditorTargetShown = false;
      DragRef drag = MakeDrag({{flavor}});
      windows_test::PostClickPath(path);
      EventRecord down{};
      down.what = mouseDown;
      down.where = path.front();
      // The drag carries no plug-in the program knows: no pane takes it.
      EXPECT_EQ(dragNotAcceptedErr, TrackDrag(drag, &down, nullptr));
      DisposeDrag(drag);
      EXPECT_EQ(c.target, gEditorTargetShown);
    }
  RemoveTrackingHandler(SeeEditorTarget, gMainEditorRecord.window);
  gEditorPanes[0] = kept;
}

}  // namespace
}  // namespace app_test
