// The window layout: 'BMID' 193 saved and restored, the placement rules, and the layout
// block's forms as files carry them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/files/files.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"
#include "base/file_access.h"
#include "base/resource_files.h"
#include "song/documents/document_input.h"
#include "song/model/window_redraw.h"
#include "song/prefs/preferences_writer.h"
#include "song/prefs/startup_settings.h"
#include "song/prefs/window_layout.h"
#include "tests/song/prefs/prefs_fixture.h"

namespace prefs_test {
namespace {

// Arguments follow the Rect field order: top, left, bottom, right.
Rect R(int top, int left, int bottom, int right) {
  return Rect{int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)};
}

class WindowLayoutTest : public PrefsTest {
 protected:
  // A 900 by 1400 screen and one common frame for every kind give the placement rules a known
  // starting point.
  void SetUp() override {
    PrefsTest::SetUp();
    gWindowLayout.screen = R(0, 0, 900, 1400);
    for (int16_t k = 1; k <= kLayoutWindowKinds; ++k) gWindowLayout.frame[k] = R(100, 100, 300, 400);
  }

  // Stores a 'BMID' 193 image in the preferences resource file.
  void StoreImage(Handle image) {
    // Adds the image under 'BMID' kWindowLayoutResId with the Pascal name "Windows" (length byte
    // 7) and writes it, then makes the application file current again.
    ASSERT_EQ(UsePrefsResFile(), noErr);
    static const unsigned char kName[] = "\007Windows";
    AddResource(image, FourCC("BMID"), kWindowLayoutResId, kName);
    WriteResource(image);
    UseAppResFile();
  }

  // Reads a layout section from bytes.
  OSErr ReadSection(const std::string& bytes, Handle* block, Handle* panes) {
    std::string path = scratch_.File("layout");
    zarin_test::WriteWholeFile(path, bytes);
    FSSpec fileSpec;
    PathToSpec(path, &fileSpec);
    int16_t refNum = 0;
    EXPECT_EQ(OpenDataFork(&fileSpec, fsRdPerm, &refNum), noErr);
    BeginDocumentInput(refNum);
    OSErr err = ReadLayoutSection(block, panes);
    CloseFork(refNum);
    gStreamRefNum = 0;
    return err;
  }
};

// Prefixes the body with its length as a 4-byte big-endian word; a 600-byte body gets 00 00 02 58.
std::string Sized(const std::string& body) {
  std::string out(4, '\0');
  WriteU32BE(out.data(), uint32_t(body.size()));
  return out + body;
}

TEST_F(WindowLayoutTest, SavedAndRestoredThroughTheResource) {
  // Kinds numbered by a multiple of 3 are closed and the others open; the main window is then
  // forced open whatever its number.
  for (int16_t k = 1; k <= kLayoutWindowKinds; ++k) {
    gWindowLayout.frame[k] = R(100 + k, 10 * k, 400 + 2 * k, 700 + 10 * k);
    SetWindowKindOpen(k, k % 3 != 0);
  }
  SetWindowKindOpen(kMainWindowKind, true);
  gWindowLayout.instrumentScroll = -7;
  for (int32_t i = 0; i < kInstrumentWindowSettingsSize; ++i) gWindowLayout.instrumentSettings[i] = uint8_t(i + 1);
  for (int32_t i = 0; i < kViewValueCount; ++i) gWindowLayout.viewValues[i] = uint16_t(1000 + i);
  // The copy is taken before saving, so it holds exactly what SaveWindowLayout saw.
  WindowLayoutState saved = gWindowLayout;
  ASSERT_EQ(SaveWindowLayout(), noErr);

  for (int16_t k = 1; k <= kLayoutWindowKinds; ++k) gWindowLayout.frame[k] = saved.frame[k];
  // Kind 7's frame is moved away, so restoring it proves the saved frame came back.
  gWindowLayout.frame[7] = R(300, 300, 500, 600);
  gWindowLayout.openBits = 0;
  gWindowLayout.instrumentScroll = 0;
  std::memset(gWindowLayout.viewValues, 0, sizeof gWindowLayout.viewValues);
  RestoreWindowLayout(0, 0);
  EXPECT_EQ(gWindowLayout.openBits, saved.openBits);
  EXPECT_EQ(gWindowLayout.frame[7], saved.frame[7]);
  EXPECT_EQ(gWindowLayout.instrumentScroll, -7);
  for (int32_t i = 0; i < kViewValueCount; ++i) EXPECT_EQ(gWindowLayout.viewValues[i], 1000 + i);
  // 24 bytes of the instrument window's settings are saved, 64 restored.
  EXPECT_EQ(gWindowLayout.instrumentSettings[23], 24);
  EXPECT_EQ(gWindowLayout.instrumentSettings[24], 0);
}

TEST_F(WindowLayoutTest, CountLimitsTheKindsRestored) {
  // A count of 30 is capped at 24 kinds, while a count of 10 restores only the first ten.
  for (uint16_t count : {uint16_t(30), uint16_t(10)}) {
    for (int16_t k = 1; k <= kLayoutWindowKinds; ++k) gWindowLayout.frame[k] = R(100, 100, 300, 400);
    Handle image = NewHandleClear(kWindowLayoutResSize);
    uint8_t* p = reinterpret_cast<uint8_t*>(*image);
    // The image holds the version at 0, the count at 4 and 24 set open bits at 8. Each kind's
    // rectangle is at 80 + 8·(k − 1) as four big-endian words, top, left, bottom, right; kind 3's
    // rectangle sits at 96.
    WriteU16BE(p, kWindowLayoutResVersion);
    WriteU16BE(p + 4, count);
    WriteU32BE(p + 8, 0xFFFFFF);
    for (int16_t k = 1; k <= kLayoutWindowKinds; ++k) {
      WriteI16BE(p + 80 + 8 * (k - 1), 200);
      WriteI16BE(p + 82 + 8 * (k - 1), 250);
      WriteI16BE(p + 84 + 8 * (k - 1), 420);
      WriteI16BE(p + 86 + 8 * (k - 1), 650);
    }
    ASSERT_EQ(ApplyWindowLayoutResource(image), noErr);
    DisposeHandle(image);
    // A kind counts as restored when its frame has moved off the common starting frame.
    int restored = 0;
    for (int16_t k = 1; k <= kLayoutWindowKinds; ++k)
      if (gWindowLayout.frame[k] != R(100, 100, 300, 400)) ++restored;
    // Kinds 3 and 5 keep their size rules but still move.
    EXPECT_EQ(restored, count > 24 ? 24 : count) << "count " << count;
  }
}

TEST_F(WindowLayoutTest, ShortResourceIsRefused) {
  // One byte short of kWindowLayoutResSize is enough to be refused with paramErr.
  Handle image = NewHandleClear(kWindowLayoutResSize - 1);
  EXPECT_EQ(ApplyWindowLayoutResource(image), paramErr);
  DisposeHandle(image);
}

// current is the frame before placement, stored the rectangle placed, expected the frame after it,
// and result the order of move and resize that was reported.
struct PlacementCase {
  const char* what;
  int16_t kind;
  Rect current, stored, expected;
  WindowPlacement result;
  bool preferenceBit2 = false;
};

TEST_F(WindowLayoutTest, PlacementRules) {
  // Worked rules: a 10 by 20 stored size grows to the 77 by 95 minimum. The main window keeps its
  // 200 by 300 size at the new origin. The transport takes height 103 either way, and keeps its
  // old width only with bit 2. A left edge of -40 becomes 1 with its width kept. A top of -50
  // moves to 22, below the menu bar. A rectangle past the screen's corner is shifted back to end
  // at 900, 1400.
  const PlacementCase kCases[] = {
      {"same rectangle: untouched", 7, R(100, 100, 300, 400), R(100, 100, 300, 400), R(100, 100, 300, 400),
       kPlaceUnchanged},
      {"grows: sized first", 7, R(100, 100, 300, 400), R(50, 60, 400, 600), R(50, 60, 400, 600), kPlaceSizedThenMoved},
      {"shrinks: moved first", 7, R(100, 100, 300, 400), R(120, 130, 220, 330), R(120, 130, 220, 330),
       kPlaceMovedThenSized},
      {"below the minimum size", 7, R(100, 100, 300, 400), R(100, 100, 110, 120), R(100, 100, 177, 195),
       kPlaceMovedThenSized},
      {"main window keeps its size", kMainWindowKind, R(100, 100, 300, 400), R(50, 60, 600, 900), R(50, 60, 250, 360),
       kPlaceMovedThenSized},
      {"transport keeps its width only with bit 2", kTransportWindowKind, R(100, 100, 300, 400),
       R(50, 60, 600, 900), R(50, 60, 153, 360), kPlaceMovedThenSized, true},
      {"transport takes the stored width", kTransportWindowKind, R(100, 100, 300, 400), R(50, 60, 600, 900),
       R(50, 60, 153, 900), kPlaceSizedThenMoved},
      {"main editor off the left edge", kMainEditorKind, R(100, 100, 300, 400), R(100, -40, 300, 260),
       R(100, 1, 300, 301), kPlaceMovedThenSized},
      {"kept on the screen", 7, R(100, 100, 300, 400), R(800, 1300, 1000, 1600), R(700, 1100, 900, 1400),
       kPlaceMovedThenSized},
      {"below the menu bar", 7, R(100, 100, 300, 400), R(-50, 100, 150, 400), R(22, 100, 222, 400),
       kPlaceMovedThenSized},
  };
  for (const PlacementCase& c : kCases) {
    gWindowLayout.frame[c.kind] = c.current;
    gWindowLayout.preferenceBit2 = c.preferenceBit2;
    // The redraw count is taken before the call, so only this placement's requests are counted:
    // one for any change, none when nothing changed.
    uint32_t redraws = gRedrawRequests[c.kind];
    EXPECT_EQ(PlaceWindowFromRect(c.kind, c.stored), c.result) << c.what;
    EXPECT_EQ(gWindowLayout.frame[c.kind], c.expected) << c.what;
    EXPECT_EQ(gRedrawRequests[c.kind] - redraws, c.result == kPlaceUnchanged ? 0u : 1u) << c.what;
  }
}

TEST_F(WindowLayoutTest, BlockForms) {
  // The oldest 160-byte form starts with the kinds' rectangles and ends with two 16-byte blocks,
  // which land in the full-size block's instrument settings and display block; this form has no
  // pane table.
  std::string oldest(160, '\0');
  WriteI16BE(oldest.data(), 11);   // kind 1's top
  oldest[128] = 0x51;              // first 16-byte block
  oldest[144] = 0x61;              // second 16-byte block
  Handle block, panes;
  ASSERT_EQ(ReadSection(Sized(oldest), &block, &panes), noErr);
  ASSERT_EQ(GetHandleSize(block), kLayoutBlockSize);
  EXPECT_FALSE(panes);
  EXPECT_EQ(GetLayoutRect(reinterpret_cast<uint8_t*>(*block), 1).top, 11);
  EXPECT_EQ(uint8_t((*block)[kLayoutInstrumentSettings]), 0x51);
  EXPECT_EQ(uint8_t((*block)[kLayoutDisplayBlock]), 0x61);
  DisposeHandle(block);

  // In the 600-byte form a nonzero presence word announces a sized pane table after the block. The
  // table is read into panes, and both words come back zero in the block.
  std::string form600(600, '\0');
  WriteU32BE(form600.data() + kLayoutPanePresence600, 0x1234);
  std::string paneBytes(kPaneTableSize, 'p');
  ASSERT_EQ(ReadSection(Sized(form600) + Sized(paneBytes), &block, &panes), noErr);
  EXPECT_EQ(GetHandleSize(block), kLayoutBlockSize);
  EXPECT_EQ(ReadU32BE(*block + kLayoutPanePresence600), 0u) << "no file handle word is kept";
  EXPECT_EQ(ReadU32BE(*block + kLayoutPaneTable), 0u);
  ASSERT_TRUE(panes);
  EXPECT_EQ(std::string(*panes, kPaneTableSize), paneBytes);
  DisposeHandle(block);
  DisposeHandle(panes);

  // In the 608-byte form a nonzero alternate word alone is enough for the pane table to be read.
  std::string form608(608, '\0');
  WriteU32BE(form608.data() + kLayoutPaneTableAlternate, 7);  // the alternate word counts too
  ASSERT_EQ(ReadSection(Sized(form608) + Sized(paneBytes), &block, &panes), noErr);
  EXPECT_TRUE(panes);
  DisposeHandle(block);
  DisposeHandle(panes);
}

TEST_F(WindowLayoutTest, MalformedBlocksAreRefusedWithoutLeaks) {
  std::string form608(608, '\0');
  // A nonzero pane table word makes the reader expect a pane table after the block.
  WriteU32BE(form608.data() + kLayoutPaneTable, 1);
  struct Case {
    const char* what;
    std::string bytes;
  };
  // 601, 584 and 607 are not block sizes the reader accepts. 0x260 declares 608 bytes when only
  // 100 follow, and the last two cases give a pane table of the wrong size or none at all.
  const Case kCases[] = {
      {"601 bytes", Sized(std::string(601, '\0'))},
      {"584 bytes", Sized(std::string(584, '\0'))},
      {"607 bytes", Sized(std::string(607, '\0'))},
      {"more than the file holds", std::string("\x00\x00\x02\x60", 4) + std::string(100, '\0')},
      {"pane table of another size", Sized(form608) + Sized(std::string(100, 'p'))},
      {"pane table missing", Sized(form608)},
  };
  // Every refusal must leave both handles null and the live handle count where it started, so a
  // partial read frees what it allocated.
  uint32_t handles = CountLiveHandles();
  for (const Case& c : kCases) {
    Handle block, panes;
    EXPECT_NE(ReadSection(c.bytes, &block, &panes), noErr) << c.what;
    EXPECT_FALSE(block) << c.what;
    EXPECT_FALSE(panes) << c.what;
    EXPECT_EQ(CountLiveHandles(), handles) << c.what;
  }
}

TEST_F(WindowLayoutTest, BlockCarriesTheLayoutBothWays) {
  for (int16_t k = 1; k <= kLayoutWindowKinds; ++k) gWindowLayout.frame[k] = R(50 + k, 60 + k, 400 + k, 500 + k);
  gWindowLayout.openBits = 0x00F0F0F5;
  gWindowLayout.currentView = 9;
  Handle block = BuildLayoutBlock();
  // A copy of the state the block was built from, for comparison after the state is scrambled and
  // reapplied.
  WindowLayoutState built = gWindowLayout;
  for (int16_t k = 1; k <= kLayoutWindowKinds; ++k) gWindowLayout.frame[k] = R(100, 100, 300, 400);
  gWindowLayout.openBits = 0;
  gWindowLayout.currentView = 0;
  ApplyLayoutBlock(block);
  DisposeHandle(block);
  EXPECT_EQ(gWindowLayout.openBits, built.openBits);
  EXPECT_EQ(gWindowLayout.currentView, 9);
  gWindowLayout.displayOptions = 0x400;  // the instrument window is hidden by the display
  block = BuildLayoutBlock();
  ApplyLayoutBlock(block);
  DisposeHandle(block);
  EXPECT_FALSE(IsWindowKindOpen(kInstrumentWindowKind));
  // Only the instrument window's open bit is cleared; every other kind's bit survives.
  EXPECT_EQ(gWindowLayout.openBits, built.openBits & ~(1u << (kInstrumentWindowKind - 1)));
  gWindowLayout.openBits = built.openBits;
  for (int16_t k = 1; k <= kLayoutWindowKinds; ++k) {
    // Main and transport are skipped because placement changes their size, and closed kinds are
    // skipped as well.
    if (k == kMainWindowKind || k == kTransportWindowKind || !IsWindowKindOpen(k)) continue;
    EXPECT_EQ(gWindowLayout.frame[k], built.frame[k]) << "kind " << k;
  }
}

// The layout block of the preferences file as a start reads it back (null when there is none).
Handle ReadPreferencesLayout() {
  Handle layout;
  // A return of 1 means layout was filled; any other result gives a null handle, and status is
  // never examined.
  OSErr status = -1;
  return ReadPreferencesData(&layout, &status) == 1 ? layout : Handle();
}

// The song list's settings survive a restart through the preferences' layout block; a
// document's block (zero there) does not reset them, and bytes out of range fall back.
TEST_F(WindowLayoutTest, SongListSettingsRideInThePreferencesBlock) {
  const SongListSettings set{kSongListChainLoop, 137, kSongListShowTotal, kSongListRemaining};
  gWindowLayout.songList = set;
  ASSERT_EQ(WritePreferencesFile(3), noErr);
  gWindowLayout.songList = SongListSettings();
  Handle layout = ReadPreferencesLayout();
  ASSERT_TRUE(layout);
  ApplyLayoutBlock(layout);
  // ApplyLayoutBlock alone leaves the song list at its default, single play.
  EXPECT_EQ(gWindowLayout.songList.playMode, kSongListSingle) << "only the preferences take them";
  TakeSongListSettingsFromLayout(layout);
  DisposeHandle(layout);
  EXPECT_EQ(gWindowLayout.songList.playMode, set.playMode);
  EXPECT_EQ(gWindowLayout.songList.pause, set.pause);
  EXPECT_EQ(gWindowLayout.songList.flags, set.flags);
  EXPECT_EQ(gWindowLayout.songList.timeMode, set.timeMode);

  Handle document = NewHandleClear(kLayoutBlockSize);  // a document's block: zeros there
  ApplyLayoutBlock(document);
  EXPECT_EQ(gWindowLayout.songList.pause, set.pause);
  // Play mode 3 and time mode 3 fall back to single and no time, and pauses of 201 and 255 are
  // capped. Flags of 0xFE give 0 and 0xFF gives show-total, so only the lowest flag bit is taken.
  struct Case { uint8_t bytes[4]; SongListSettings want; } cases[] = {
      {{3, 201, 0xFE, 3}, {kSongListSingle, kSongListMaxPause, 0, kSongListNoTime}},
      {{0xFF, 255, 0xFF, 0xFF}, {kSongListSingle, kSongListMaxPause, kSongListShowTotal, kSongListNoTime}},
      {{kSongListChainOnce, 200, 1, kSongListDurations}, {kSongListChainOnce, 200, 1, kSongListDurations}},
  };
  for (const Case& c : cases) {
    std::memcpy(*document + kLayoutSongListSettings, c.bytes, 4);
    TakeSongListSettingsFromLayout(document);
    EXPECT_EQ(gWindowLayout.songList.playMode, c.want.playMode) << int(c.bytes[0]);
    EXPECT_EQ(gWindowLayout.songList.pause, c.want.pause) << int(c.bytes[1]);
    EXPECT_EQ(gWindowLayout.songList.flags, c.want.flags) << int(c.bytes[2]);
    EXPECT_EQ(gWindowLayout.songList.timeMode, c.want.timeMode) << int(c.bytes[3]);
  }
  DisposeHandle(document);
}

// The track overview's snap mode and strip options survive a restart through the preferences'
// layout block; a block that keeps none (a document's, an older program's) leaves the defaults,
// and a snap mode out of range is not taken.
TEST_F(WindowLayoutTest, TrackOverviewSettingsRideInThePreferencesBlock) {
  gWindowLayout.trackOverview = TrackOverviewSettings{1, kOverviewStripFrame};
  ASSERT_EQ(WritePreferencesFile(3), noErr);
  gWindowLayout.trackOverview = TrackOverviewSettings();
  Handle layout = ReadPreferencesLayout();
  ASSERT_TRUE(layout);
  TakeTrackOverviewSettingsFromLayout(layout);
  DisposeHandle(layout);
  EXPECT_EQ(gWindowLayout.trackOverview.snapMode, 1);
  EXPECT_EQ(gWindowLayout.trackOverview.stripOptions, kOverviewStripFrame) << "erase off, frame on";

  // The snap byte holds mode + 1: 0 keeps nothing, 1 gives mode 0 and 5 gives mode 4, while 6 is
  // refused. The strip byte's 0x80 marks options as kept, and its low two bits are erase and
  // frame. Each case starts from the previous case's result, which is why refusing 6 leaves mode
  // 0.
  struct Case { uint8_t bytes[2]; TrackOverviewSettings want; } cases[] = {
      {{0, 0}, {1, kOverviewStripFrame}},                        // none kept: unchanged
      {{1, 0x80}, {0, 0}},                                       // snapping off, a plain box
      {{6, 0x83}, {0, kOverviewStripErase | kOverviewStripFrame}},  // mode 5 is none of the five
      {{5, 0xFD}, {4, kOverviewStripErase}},                     // bits beyond the options dropped
  };
  Handle document = NewHandleClear(kLayoutBlockSize);
  for (const Case& c : cases) {
    std::memcpy(*document + kLayoutTrackOverviewSettings, c.bytes, 2);
    TakeTrackOverviewSettingsFromLayout(document);
    EXPECT_EQ(gWindowLayout.trackOverview.snapMode, c.want.snapMode) << int(c.bytes[0]);
    EXPECT_EQ(gWindowLayout.trackOverview.stripOptions, c.want.stripOptions) << int(c.bytes[1]);
  }
  DisposeHandle(document);
  // Puts the overview back to its defaults so later code sees no leftover settings.
  gWindowLayout.trackOverview = TrackOverviewSettings();
}

}  // namespace
}  // namespace prefs_test
