// An event list field left open while a press in the main editor's other pane makes that
// pane's track current: the commit goes to the event of the list's own track.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/event_records.h"
#include "editing/event_list/event_list_clicks.h"
#include "editing/event_list/event_list_edit.h"
#include "editing/event_list/event_list_state.h"
#include "editing/event_list/event_list_window.h"
#include "editors/note_entry/editor_clicks.h"
#include "editors/panes/pane_stack.h"
#include "editors/timeline/timeline_axis.h"
#include "platform/events/classic_events.h"
#include "platform/events/host_input.h"
#include "platform/events/key_codes.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/ports.h"
#include "platform/resources/resource_files.h"
#include "platform/resources/resource_manager.h"
#include "platform/windows/windows.h"
#include "song/events/event_lists.h"
#include "song/events/seq_event.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/utility_track_access.h"
#include "tests/editors/toolbar_editor_fixture.h"
#include "toolkit/dialogs/value_fields.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/editor_panes.h"

namespace editors_test {
namespace {

class EventListFieldOwnerTest : public ToolbarEditorTest {
 protected:
  void SetUp() override {
    ToolbarEditorTest::SetUp();
    FlushEvents(everyEvent, 0);
  }
  void TearDown() override {
    ResetValueField();
    CloseEventListEditCopy();
    gEventListState = EventListState();
    FlushEvents(everyEvent, 0);
    ResetHostInputState();
    ToolbarEditorTest::TearDown();
  }
  // A click at local point where of the main editor, through the editor's click dispatch.
  void Click(Point where) {
    Point global = where;
    QDLocalToGlobalPoint(GetWindowPort(gMainEditorRecord.window), &global);
    ASSERT_EQ(noErr, PostHostMouseEvent(kEventMouseDown, global, 1, 0));
    EventRecord e{};
    ASSERT_TRUE(GetNextEvent(mDownMask, &e));  // taken as the event loop takes it: the button is down
    ASSERT_EQ(noErr, PostHostMouseEvent(kEventMouseUp, global, 1, 0));
    gLastMousePoint = where;
    HandleEditorClick(&gMainEditorRecord, where, &e);
    FlushEvents(everyEvent, 0);
    ResetHostInputState();
  }
};

// The current track's event list bytes.
std::vector<uint8_t> CurrentTrackBytes() {
  Handle list = GetCurrentTrackEventList();
  if (!list) return {};
  const uint8_t* p = reinterpret_cast<const uint8_t*>(HandleData(list));
  return std::vector<uint8_t>(p, p + GetHandleSize(list));
}

// A cell of the event list opened for typing, then a press in the main editor's other pane
// (the event list going to the back) makes that pane's track current before the commit (Return,
// a menu command, or Tab to the next field and Return there). The typed value goes to the event
// of the list's own track; the other track, whose first note lies at the same offset, keeps its
// events, and stays current.
TEST_F(EventListFieldOwnerTest, AnEventListFieldCommitsToTheEventOfItsOwnTrack) {
  SInt16 texts = -1;
  ASSERT_EQ(noErr, OpenAppResourceFile(ZARIN_TEST_APP_RESOURCES, &texts));
  AddTrack(2, NoteRecords({{1, 64, 10, 0, 30}, {50, 66, 10, 0, 31}}));
  ASSERT_EQ(noErr, CreateEditorPane(int16_t(gEditorPanes[0].top + 120), true, 2));
  const int16_t otherPane = 1;
  const Point inOtherPane{int16_t(gEditorPanes[otherPane].top + 30), int16_t(gTimelineFrame.originX + 60)};
  ASSERT_EQ(otherPane, FindEditorPaneAt(inOtherPane.v));
  const std::vector<uint8_t> otherBefore = CurrentTrackBytes();
  SelectTrackNumber(1);
  const std::vector<uint8_t> ownBefore = CurrentTrackBytes();
  CreatePlaceholderAppWindow(GetWindowSlot(kEventListKind), &gEventListRecord, kEventListKind, "Event List",
                             Rect{60, 20, 560, 620});
  ASSERT_NE(gEventListRecord.window, nullptr);
  ShowWindow(gEventListRecord.window);
  gEventListState = EventListState();
  LayOutEventListColumns();
  enum Commit { kByReturn, kByMenuCommand, kByTabThenReturn };
  const struct {
    const char* what;
    Commit commit;
  } cases[] = {{"Return", kByReturn}, {"a menu command", kByMenuCommand}, {"Tab, then Return", kByTabThenReturn}};
  for (const auto& c : cases) {
    SelectPaneForDrawing(0);
    ASSERT_EQ(1, gCurrentTrack[kTrackNumber]) << c.what;
    Handle own = GetCurrentTrackEventList();
    ASSERT_EQ(ownBefore.size(), size_t(GetHandleSize(own)));
    std::memcpy(HandleData(own), ownBefore.data(), ownBefore.size());
    EventListGeometry g = GetEventListGeometry();
    const int16_t column = kEventListData2Column;  // the note's velocity
    Point cell{int16_t(g.listTop + g.lineHeight / 2),
               int16_t((gEventListState.columnLeft[column] + gEventListState.columnRight[column]) / 2)};
    EventRecord click{};
    HandleEventListClick(&gEventListRecord, cell, &click);
    ASSERT_TRUE(IsValueFieldActive()) << c.what << ": the velocity field opened";
    for (const char* k = "99"; *k; ++k) HandleValueFieldKeyIfActive(uint8_t(*k));
    ActivateEventListWindow(&gEventListRecord, false);
    SetPortWindowPort(gMainEditorRecord.window);
    Click(inOtherPane);
    Draw();
    ASSERT_EQ(2, gCurrentTrack[kTrackNumber]) << c.what << ": the other pane's track is current";
    ASSERT_TRUE(IsValueFieldActive()) << c.what;
    if (c.commit == kByMenuCommand) {
      CommitValueFieldEdit();
    } else {
      if (c.commit == kByTabThenReturn) {
        HandleValueFieldKeyIfActive(kTabCharCode);
        ASSERT_TRUE(IsValueFieldActive()) << c.what << ": the next field opened";
      }
      HandleValueFieldKeyIfActive(kReturnCharCode);
    }
    EXPECT_FALSE(IsValueFieldActive()) << c.what;
    EXPECT_EQ(2, gCurrentTrack[kTrackNumber]) << c.what << ": the other pane's track stays current";
    EXPECT_EQ(otherBefore, CurrentTrackBytes()) << c.what << ": the other track keeps its events";
    SelectTrackNumber(1);
    const std::vector<uint8_t> ownAfter = CurrentTrackBytes();
    ASSERT_EQ(ownBefore.size(), ownAfter.size()) << c.what;
    EXPECT_EQ(99, ownAfter[kEventData2] & 0x7F) << c.what << ": the list's own note took the velocity";
  }
  CloseResFile(texts);
}

}  // namespace
}  // namespace editors_test
