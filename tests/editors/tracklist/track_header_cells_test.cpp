// The cells of a track list row: where each is drawn (the place a click on it finds again,
// no two overlapping, the column lines between them), and what each shows of the track's
// fields, "--" for an empty value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "editors/track_window_drawing.h"
#include "editors/tracklist/track_header_cells.h"
#include "editors/tracklist/track_list_cells.h"
#include "editors/tracklist/track_list_columns.h"
#include "platform/memory/byte_order.h"
#include "platform/resources/resource_files.h"
#include "platform/resources/resource_manager.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/utility_track_access.h"
#include "tests/editing/round_trips/edit_song_fixture.h"

namespace {

// Fills the right edges in the order given; every call here lists all eleven.
TrackListColumns Columns(std::initializer_list<uint16_t> right) {
  TrackListColumns c;
  int32_t i = 0;
  for (uint16_t r : right) c.right[i++] = r;
  return c;
}

// The cells of a row that a drawn rectangle is asked for; kElementRowRest and kElementLaterColumn
// are not among them.
constexpr TrackListElement kRowCells[] = {
    kElementNumberCell, kElementRecordCell, kElementMuteCell, kElementSoloCell, kElementMarginCell,
    kElementButtonCell, kElementNameCell,   kElementColumn1,  kElementColumn2,  kElementColumn3,
    kElementColumn4,    kElementColumn5,    kElementColumn6,  kElementColumn7};

// Hidden cells come back with no width or no height, and this is how the test spots them.
bool Empty(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }
// Edges are half-open, so two cells that merely touch do not overlap.
bool Overlap(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// A Pascal string: the length byte first, then that many characters.
std::string Text(ConstStr255Param s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

// Every cell drawn in a row lies where a click finds that same cell, at its edges as in its
// middle; no two cells share a pixel; the line between two columns crosses no cell.
TEST(TrackHeaderCells, EachCellIsDrawnWhereAClickFindsItAndTheColumnLinesPassBetweenThem) {
  struct Layout {
    const char* name;
    TrackListColumns columns;
    int16_t windowRight;
    std::vector<TrackListElement> hidden;
  } layouts[] = {
      {"a new song's columns", Columns({178, 308, 338, 368, 368, 368, 368, 398, 428, 488, 888}), 900,
       {kElementColumn4, kElementColumn5, kElementColumn6}},
      {"every column shown", Columns({150, 250, 290, 330, 370, 410, 520, 640, 700, 760, 1200}), 1200, {}},
      {"a window narrower than the columns", Columns({178, 308, 338, 368, 368, 368, 368, 398, 428, 488, 888}), 330,
       {kElementColumn3, kElementColumn4, kElementColumn5, kElementColumn6, kElementColumn7}},
      {"a first column of the narrowest width", Columns({104, 200, 208, 240, 240, 240, 300, 330, 360, 400, 500}), 600,
       {kElementColumn4, kElementColumn5}},
  };
  // A row of 12 pixels, 24 below the list's top.
  const int16_t top = kTrackListTop + 24, bottom = top + 12;
  for (const Layout& l : layouts) {
    std::vector<Rect> drawn;
    for (TrackListElement e : kRowCells) {
      const Rect r = GetTrackListCellRect(e, l.columns, top, bottom, l.windowRight);
      const bool hidden = std::find(l.hidden.begin(), l.hidden.end(), e) != l.hidden.end();
      EXPECT_EQ(hidden, Empty(r)) << l.name << ": cell " << e;
      if (Empty(r)) continue;
      // Point is (v, h): the top-left pixel, the bottom-right pixel inside the cell, and its
      // centre must each find the same cell.
      for (Point p : {Point{top, r.left}, Point{int16_t(bottom - 1), int16_t(r.right - 1)},
                      Point{int16_t((top + bottom) / 2), int16_t((r.left + r.right) / 2)}}) {
        // edge is only an output the lookup fills; its value is not checked here.
        int32_t edge = -1;
        EXPECT_EQ(e, FindTrackListElement(p, l.columns, l.windowRight, &edge)) << l.name << ": " << p.h;
      }
      for (const Rect& other : drawn) EXPECT_FALSE(Overlap(r, other)) << l.name << ": cell " << e;
      drawn.push_back(r);
    }
    // The line after column n is drawn at right[n] − 1; the last position is left out, being the
    // window's edge.
    for (int32_t n = 0; n < kTrackListColumns - 1; ++n) {
      const int16_t x = int16_t(l.columns.right[n] - 1);
      for (const Rect& r : drawn) EXPECT_FALSE(x >= r.left && x < r.right) << l.name << ": line " << n;
    }
  }
}

// A song in memory with the application's texts open.
class TrackHeaderCellTexts : public edit_test::EditSongTest {
 protected:
  void SetUp() override {
    EditSongTest::SetUp();
    // GetTrackValueCellText and the patch and channel cells draw on the application's resources,
    // so the file is opened before any case runs.
    ASSERT_EQ(noErr, OpenAppResourceFile(ZARIN_TEST_APP_RESOURCES, &resources_));
  }
  void TearDown() override {
    // −1 means the file never opened, so nothing is closed; the song is torn down after the
    // resource file.
    if (resources_ != -1) CloseResFile(resources_);
    EditSongTest::TearDown();
  }
  SInt16 resources_ = -1;
};

TEST_F(TrackHeaderCellTexts, EachColumnShowsItsFieldAndDashesForAnEmptyValue) {
  MakeSong(2, 480, 6, 8);
  UseTrack(1);
  struct Case {
    int32_t offset, size, value;
    // Columns 1 and 2 are read by their own functions, 3 to 5 through GetTrackValueCellText.
    int32_t column;  // 1..5
    const char* shown;
  } cases[] = {
      {kTrackLastProgram, 2, -1, 1, "--"},  {kTrackLastProgram, 2, 0, 1, "0"},   {kTrackLastProgram, 2, 127, 1, "127"},
      {kTrackSigned106, 1, -1, 2, ""},      {kTrackSigned106, 1, 0, 2, "0"},    {kTrackSigned106, 1, 99, 2, "99"},
      {kTrackHeader104, 2, 0, 3, "--"},     {kTrackHeader104, 2, 64, 3, "64"},  {kTrackHeader108, 2, 0, 4, "--"},
      {kTrackHeader108, 2, -48, 4, "-48"},  {kTrackHeader110, 2, 0, 5, "--"},   {kTrackHeader110, 2, 127, 5, "127"},
      {kTrackHeader110, 2, -127, 5, "-127"},
  };
  for (const Case& c : cases) {
    // One-byte fields are written as a signed byte, two-byte fields big-endian; each case writes
    // one field over the last.
    if (c.size == 1) gCurrentTrack[c.offset] = uint8_t(int8_t(c.value));
    else WriteI16BE(gCurrentTrack + c.offset, int16_t(c.value));
    // Zeroed first, so a getter that writes nothing leaves the empty string.
    Str255 text{};
    if (c.column == 1) GetTrackPatchCellText(text);
    else if (c.column == 2) GetTrackProgramCellText(text);
    else GetTrackValueCellText(c.column, text);
    EXPECT_EQ(c.shown, Text(text)) << "column " << c.column << " value " << c.value;
  }
}

TEST_F(TrackHeaderCellTexts, TheChannelCellNamesTheDestinationOrWhyThereIsNone) {
  MakeSong(1, 480, 4, 4);
  UseTrack(0);
  auto shown = [] {
    Str255 text{};
    GetTrackChannelCellText(text);
    return Text(text);
  };
  // Endpoint 0 is what the checks below call no endpoint.
  WriteU32BE(gCurrentTrack + kTrackEndpointId, 0);
  WriteU16BE(gCurrentTrack + kTrackPortValue, 0);
  EXPECT_EQ("All Inputs", shown()) << "no endpoint and port value 0";
  WriteU16BE(gCurrentTrack + kTrackPortValue, 3);
  EXPECT_EQ("--", shown()) << "no endpoint";
  // An endpoint no longer there: the name the track kept, in brackets.
  WriteU32BE(gCurrentTrack + kTrackEndpointId, 0x5A5A0001);
  const char kept[] = "Synth A";
  // A Pascal string stored in the track: a length byte, then the seven characters.
  gCurrentTrack[kTrackEndpointName] = uint8_t(std::strlen(kept));
  std::memcpy(gCurrentTrack + kTrackEndpointName + 1, kept, std::strlen(kept));
  EXPECT_EQ("[Synth A]", shown());
  // With the device half shown: a track whose own channel was set and whose device was then
  // set to none shows no device, not its own channel.
  gCurrentSong[kSongMode] = 1;
  WriteU32BE(gCurrentTrack + kTrackEndpointId, 0);
  gCurrentTrack[kTrackModeFlags] |= kTrackOwnChannelFlag;
  gCurrentTrack[kTrackDeviceChannel1] = 11;
  const std::string none = shown();
  // rfind at position 0 returns 0 only when the text starts with the dashes.
  EXPECT_EQ(0u, none.rfind("--", 0)) << none;
  gCurrentTrack[kTrackDeviceChannel1] = 0;
  // With the device channel back at 0, the text no longer starts with dashes.
  EXPECT_NE(0u, shown().rfind("--", 0)) << shown();
  // The song mode is put back so later checks see the mode MakeSong gave.
  gCurrentSong[kSongMode] = 0;
}

TEST_F(TrackHeaderCellTexts, TheNameIsBoldItalicWhenMarkedAndItalicWhileDisabled) {
  MakeSong(1, 480, 4, 4);
  UseTrack(0);
  struct Case {
    uint8_t outputFlags, flags;
    int16_t face;
  } cases[] = {
      {0, 0, normal},
      {0x01, 0, bold | italic},
      {0, kTrackFlagSilent, italic},
      {0x01, kTrackFlagSilent, bold | italic},
      {0, kTrackFlagMute | kTrackFlagSolo, normal},
  };
  for (const Case& c : cases) {
    gCurrentTrack[kTrackOutputFlags] = c.outputFlags;
    gCurrentTrack[kTrackFlags] = c.flags;
    EXPECT_EQ(c.face, GetTrackNameFace()) << int(c.outputFlags) << "/" << int(c.flags);
  }
}

}  // namespace
