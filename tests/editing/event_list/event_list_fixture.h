// Shared set-up of the event list tests: a one-track song of given events (the value
// transforms' fixture), the program's texts for the kinds' labels, the list's masks as a new
// window has them, and the rows and events of the current track as text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editing/event_list/event_list_rows.h"
#include "editing/event_list/event_list_state.h"
#include "platform/memory/memory.h"
#include "platform/resources/resource_files.h"
#include "platform/resources/resource_manager.h"
#include "song/model/track_length.h"
#include "song/model/utility_track_access.h"
#include "tests/editing/value_transforms/value_transform_fixture.h"
#include "tests/platform/quickdraw/qd_test_support.h"

namespace event_list_test {

// The pixels of r in the window's port, row by row.
inline std::vector<uint32_t> WindowPixels(WindowRef window, const Rect& r) {
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPortWindowPort(window);
  std::vector<uint32_t> pixels;
  for (short v = r.top; v < r.bottom; ++v)
    for (short h = r.left; h < r.right; ++h) pixels.push_back(qd_test::PixelAt(h, v));
  SetPort(saved);
  return pixels;
}

class EventListTest : public value_test::ValueTransformTest {
 protected:
  void SetUp() override {
    ValueTransformTest::SetUp();
    ASSERT_EQ(noErr, OpenAppResourceFile(ZARIN_TEST_APP_RESOURCES, &texts_));
    gEventListState = EventListState();
  }
  void TearDown() override {
    gEventListState = EventListState();
    if (texts_ > 0) CloseResFile(texts_);
    ValueTransformTest::TearDown();
  }
  // Columns 1..11 of the row of the event, joined by '|'.
  static std::string Row(const uint8_t* event, int32_t programBase = 0) {
    EventListRowText text;
    FormatEventListRow(event, GetTrackLength(), programBase, &text);
    return Cells(text);
  }
  // Columns 1..11 of a row's texts, joined by '|'.
  static std::string Cells(const EventListRowText& text) {
    std::string out;
    for (int16_t c = 1; c < kEventListColumnCount; ++c) {
      if (c > 1) out += "|";
      out.append(reinterpret_cast<const char*>(text.cell[c] + 1), text.cell[c][0]);
    }
    return out;
  }
  // Every listed row of the current track, the end row last.
  static std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    EventListSpan span = GetEventListSpan(GetCurrentTrackEventList());
    for (int32_t n = 0; n <= CountListedEvents(span); ++n) rows.push_back(Row(ListedEventAtRow(span, n)));
    return rows;
  }
  // The byte offset of the n-th record of the current track.
  static int32_t OffsetOf(int32_t n) {
    EventListSpan span = GetEventListSpan(GetCurrentTrackEventList());
    uint8_t* p = span.first;
    while (n-- > 0 && p < span.end) p = NextListedRecord(span, p);
    return int32_t(p - span.first);
  }
  SInt16 texts_ = -1;
};

}  // namespace event_list_test
