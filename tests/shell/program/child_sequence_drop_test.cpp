// A song put into another as a child sequence in the real zarin program, with its MIDI on the
// running JACK server: two songs are open (the child's, then the parent's, which is current);
// the child's row of the song list is dragged onto the main editor's first pane, which makes
// the song a child of the parent's track there at the drop's time (a link, as a plain drop
// makes it), while the parent stays current. Play then sounds the child's held note on the
// test's capture client; a click on the mute button of the parent track's pane header ends
// that note at once, not at its own end eight seconds later.
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/shell/program/capture_program.h"
#include "tests/shell/program/main_editor_view.h"

namespace {

using namespace program_test;

constexpr uint32_t kDivision = 480;
constexpr uint8_t kChildKey = 62, kParentKey = 48;
constexpr uint32_t kHeldQuarters = 16;  // eight seconds at 120 a minute
constexpr int kSongListTop = 44, kRowHeight = 16;
// The mute button of a pane's header: the second of the buttons from x 127, a line high and
// wide, ending 3 pixels above the pane's divider (the dump's pane top is the divider - 1); a
// line is 12 to 16 pixels.
constexpr int kMuteButtonX = 145, kMuteButtonAbovePane = -8;
// A sequence reference is a 14-byte event.
constexpr int64_t kReferenceBytes = 14;

bool IsNoteOn(const CapturedEvent& e, uint8_t key) {
  return e.size == 3 && (e.bytes[0] & 0xF0) == 0x90 && e.bytes[1] == key && e.bytes[2] > 0;
}
class ChildSequenceDrop : public CaptureProgramTest {
 protected:
  std::string SongBytes() const override { return HeldNoteSong(kDivision, kChildKey, kHeldQuarters, "Child Song"); }
  void SetUp() override {
    CaptureProgramTest::SetUp();
    std::string parent = home.File("parent.mid");
    zarin_test::WriteWholeFile(parent, HeldNoteSong(kDivision, kParentKey, 2 * kHeldQuarters, "Parent Song"));
    moreSongs = {parent};
  }
  bool Heard(size_t from, uint8_t key, bool on) {
    std::vector<CapturedEvent> events = capture.Events();
    for (size_t i = from; i < events.size(); ++i)
      if (on ? IsNoteOn(events[i], key) : IsNoteOffOf(events[i], key)) return true;
    return false;
  }
};

TEST_F(ChildSequenceDrop, ASongDraggedOntoTheEditorPlaysInTheTrackAndItsMuteEndsTheNote) {
  std::string why;
  ASSERT_TRUE(StartWithSongOnCapture(&why)) << why;
  std::string dump = Until([](const std::string& d) { return HasLine(d, "song", "1 Parent Song"); });
  ASSERT_TRUE(HasLine(dump, "song", "1 Parent Song")) << dump << Errors();
  const std::vector<int64_t> eventsBefore = Numbers(dump, "events");
  ASSERT_EQ(eventsBefore.size(), 2u) << dump;
  capture.KeepOnly(programClient);

  ASSERT_TRUE(BringEditorToFront()) << Errors();
  EditorView view;
  zarin_test::WaitUntil([&] {
    view = ParseEditorView(program.Dump(dumpFile, 2));
    return view.valid && !view.panes.empty() && view.panes.front().track > 0;
  }, kProgramWait);
  ASSERT_TRUE(view.valid && !view.panes.empty()) << program.Dump(dumpFile, 2) << Errors();
  const Box area = EventArea(view, view.panes[0]);
  const int dropX = view.window.left + area.left + 6, dropY = view.window.top + (area.top + area.bottom) / 2;
  x.Chord({"Control_L"}, "2");  // Window > Song List
  dump = Until([](const std::string& d) { return WindowOfKind(d, kSongListKind).visible; });
  const WindowLine list = WindowOfKind(dump, kSongListKind);
  ASSERT_TRUE(list.visible) << dump;
  const int rowY = list.top + kSongListTop + kRowHeight / 2;  // slot 0: the child's song
  x.Drag(list.left + 60, rowY, dropX, dropY);

  // The parent's track holds one event more, the reference, and the parent stays current.
  dump = Until([&](const std::string& d) {
    std::vector<int64_t> events = Numbers(d, "events");
    return events.size() == 2 && events[1] == eventsBefore[1] + kReferenceBytes;
  });
  ASSERT_EQ(Numbers(dump, "events"), (std::vector<int64_t>{1, eventsBefore[1] + kReferenceBytes}))
      << "the drop made no child sequence in the parent's track\n" << dump << Errors();
  EXPECT_TRUE(HasLine(dump, "song", "1 Parent Song")) << dump;
  EXPECT_EQ(AlertsShown(dump), 0) << dump << Errors();

  // The editor to the front again (the song list may cover it).
  ASSERT_TRUE(BringEditorToFront()) << Errors();
  const size_t before = capture.Events().size();
  x.Chord({}, "space");
  ASSERT_TRUE(zarin_test::WaitUntil([&] { return Heard(before, kParentKey, true); }, 5))
      << "the parent's own note did not start\n" << Errors();
  ASSERT_TRUE(zarin_test::WaitUntil([&] { return Heard(before, kChildKey, true); }, 5))
      << "the child sequence's note did not sound\n" << Errors();

  const size_t atClick = capture.Events().size();
  const int32_t stalls = capture.Stalls();
  x.Click(view.window.left + kMuteButtonX, view.window.top + view.panes[0].top + kMuteButtonAbovePane);
  // The child's note would end by itself eight seconds after it started: three seconds tell
  // the two apart.
  bool ended = zarin_test::WaitUntil([&] { return Heard(atClick, kChildKey, false); }, 3);
  const std::string afterClick = program.Dump(dumpFile);
  const std::vector<int64_t> pending = Numbers(afterClick, "noteoffs");
  x.Chord({}, "space");
  ASSERT_EQ(pending.size(), 1u) << afterClick;
  if (!ended && pending[0] == 0 && capture.Stalls() > stalls)
    GTEST_SKIP() << "the server overran after the click: the note-off sent was lost";
  EXPECT_TRUE(ended) << "the child's note sounded on after its track was muted\n" << Errors();
  program.Terminate();
}

}  // namespace
