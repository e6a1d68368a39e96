/*
 * Tests how error codes become alert text and how allocations keep a memory reserve. The helpers
 * build 'SERR' resources as big-endian byte strings, and the fixture installs them with the
 * standard message lists. ReportError, ReportFileError and FormatErrorText then look a code up in
 * order: the application's message list, the exact code table, a table covering a range of codes,
 * and a general fallback. Other cases cover the memory-full alert, tables whose counts or offsets
 * overrun, notifications while app-state word 3 is set, and the console path with no hooks.
 * ReserveTest sets a memory budget per case and restores it afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/dialogs/notification.h"
#include "platform/dialogs/param_text.h"
#include "platform/files/files.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"
#include "base/app_state.h"
#include "base/error_report.h"
#include "base/error_report_hooks.h"
#include "base/memory_reserve.h"
#include "toolkit/dialogs/dialog_alerts.h"
#include "tests/shell/files_errors/resource_fixture.h"

namespace {

std::string AlertText() {
  // Parameter text is a Pascal string: its first byte holds the length and the characters follow
  // it.
  ConstStringPtr p = GetParamText(0);
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// 'SERR' 128 listing {code, text} pairs, laid out as the reporter reads it.
std::string ExactTable(const std::vector<std::pair<int16_t, std::string>>& entries) {
  // The layout is a four-byte header with the count in its first two bytes, then one four-byte
  // entry per pair (code, offset of its text from the start). The texts follow, each ending in a
  // NUL byte.
  std::string bytes(4 + 4 * entries.size(), '\0');
  WriteI16BE(&bytes[0], int16_t(entries.size()));
  for (size_t k = 0; k < entries.size(); ++k) {
    WriteI16BE(&bytes[4 + 4 * k], entries[k].first);
    // bytes.size() here is where this entry's text will be appended. For a single pair, the header
    // and entry take 8 bytes, so the text starts at offset 8; "File not found." plus its NUL would
    // put a next text at 24.
    WriteI16BE(&bytes[6 + 4 * k], int16_t(bytes.size()));
    bytes += entries[k].second;
    bytes += '\0';
  }
  return bytes;
}

std::string RangeTable(const std::vector<std::string>& texts) {
  std::string bytes(2, '\0');
  WriteI16BE(&bytes[0], int16_t(texts.size()));
  // Each string gets a one-byte length prefix, so longer texts would not fit the format.
  for (const std::string& t : texts) bytes += char(t.size()) + t;
  return bytes;
}

class ErrorReportTest : public ResourceFixture {
 protected:
  void SetUp() override {
    ResourceFixture::SetUp();
    InstallErrorReportHooks();
    // Clearing word 3 sends reports to alerts rather than to a notification, as
    // EmptyTextAndBackground shows by setting it.
    gAppState[3] = 0;
    gInsufficientMemoryShown = 0;
  }
  void AddStandardTexts() {
    AddStrList(kAppMessagesStrList, {"zero", "one", "two", "three", "four", "five", "six", "seven",
                                     "eight", "nine", "ten", "eleven", "twelve", "The disk is full."});
    AddBytes(FourCC("SERR"), 128, ExactTable({{-43, "File not found."}, {-45, "Exact wins."}}));
    std::vector<std::string> range;
    // The table's resource id, -50, is its first code, so the ten strings cover -50 through -41.
    for (int i = 0; i < 10; ++i) range.push_back("range " + std::to_string(-50 + i));
    AddBytes(FourCC("SERR"), -50, RangeTable(range));
  }
};

TEST_F(ErrorReportTest, SilentCodesShowNothing) {
  AddStandardTexts();
  // Each of these codes comes back unchanged from ReportError without raising the alert count.
  for (int32_t code : {-128, -2019, -9874, 0}) {
    int32_t before = CountAlertsShown();
    EXPECT_EQ(ReportError(code), code);
    EXPECT_EQ(CountAlertsShown(), before) << code;
  }
}

TEST_F(ErrorReportTest, TextsByCodeRangeAndEdges) {
  AddStandardTexts();
  struct Case {
    int32_t code;
    std::string text;
  } cases[] = {
      {13, "The disk is full."},        // application message: item code + 1
      {-43, "-43\rFile not found."},    // exact table
      {-45, "-45\rExact wins."},        // exact table over the range that also covers it
      {-50, "-50\rrange -50"},          // first code of the range
      {-41, "-41\rrange -41"},          // last code of the range (its tenth string)
      {-40, "-40\rAn unexpected error occurred."},  // just past the range: never a bare number
      {-3000, "-3000\rAn unexpected error occurred."},
  };
  for (const Case& c : cases) {
    ReportError(c.code);
    EXPECT_EQ(AlertText(), c.text) << c.code;
    EXPECT_EQ(GetLastAlertId(), kMessageAlertId);
  }
}

// An alert about a file names it and what was being done, then says what is wrong: a code a
// file's reader means otherwise than the system table ('SERR' 129 over 128) says the reader's
// meaning; alerts about no file keep the system text.
TEST_F(ErrorReportTest, AReportAboutAFileSaysWhatTheReaderMeansByItsCode) {
  AddStandardTexts();
  // This replaces the 128 table added above; the final ReportError(-208) reads this table's text.
  AddBytes(FourCC("SERR"), 128, ExactTable({{-43, "File not found."}, {-208, "Plug-in settings damaged."}}));
  AddBytes(FourCC("SERR"), kFileErrorTextTableId, ExactTable({{-208, "It is not a sound file."}}));
  // The first byte, octal 10, is the length of the eight-character name.
  const unsigned char kName[] = "\010clip.ogg";
  struct Case {
    int32_t code;
    int16_t action;
    std::string text;
  } cases[] = {
      {-208, kFileActionImport, "\"clip.ogg\" could not be imported. It is not a sound file. (-208)"},
      {-208, kFileActionOpen, "\"clip.ogg\" could not be opened. It is not a sound file. (-208)"},
      {-43, kFileActionRead, "\"clip.ogg\" could not be read. File not found. (-43)"},
      {13, kFileActionSave, "\"clip.ogg\" could not be saved. The disk is full."},
  };
  for (const Case& c : cases) {
    ReportFileError(c.code, kName, c.action);
    EXPECT_EQ(AlertText(), c.text) << c.code;
  }
  ReportError(-208);
  EXPECT_EQ(AlertText(), "-208\rPlug-in settings damaged.");
}

TEST_F(ErrorReportTest, MemoryFullHasItsOwnAlert) {
  AddStandardTexts();
  ReportError(memFullErr);
  EXPECT_EQ(AlertText(), " Insufficient Memory    -108");
  EXPECT_EQ(gInsufficientMemoryShown, 1);
}

TEST_F(ErrorReportTest, WithoutExactTableUsesGeneralText) {
  // The fallback is the 72nd string, index 71. A last argument of 0 puts the code and a return
  // before it, while 1 gives the text alone.
  std::vector<std::string> general(72, "");
  general[71] = "An error occurred.";
  AddStrList(kGeneralStrList, general);
  Str255 text;
  FormatErrorText(-43, text, 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "-43\rAn error occurred.");
  FormatErrorText(-43, text, 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "An error occurred.");
}

TEST_F(ErrorReportTest, LyingTablesAreReadWithinBounds) {
  std::string exact = ExactTable({{-43, "File not found."}});
  // The corrupted count and offset must yield empty text rather than a read past the resource.
  WriteI16BE(&exact[0], 2000);               // a count far beyond the entries
  WriteI16BE(&exact[6], 30000);              // the text offset past the end
  AddBytes(FourCC("SERR"), 128, exact);
  std::string range = RangeTable({"a", "b"});
  WriteI16BE(&range[0], 40);                 // claims 40 strings
  range[4] = char(200);                      // second string runs past the end
  AddBytes(FourCC("SERR"), -60, range);
  Str255 text;
  FormatErrorText(-43, text, 1);
  EXPECT_EQ(text[0], 0);
  // -59 selects the second string of the -60 range, whose length of 200 overruns the data, so it
  // comes back empty; -60 still reads its intact first string.
  FormatErrorText(-59, text, 1);
  EXPECT_EQ(text[0], 0);
  FormatErrorText(-60, text, 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "a");
}

TEST_F(ErrorReportTest, EmptyTextAndBackground) {
  const unsigned char empty[] = "";
  ShowAlertText(empty);
  EXPECT_EQ(AlertText(), "Dangerously Low Memory condition");
  // With word 3 set, the text is installed as a notification instead of an alert, and
  // PostNotificationText(nullptr) removes it.
  gAppState[3] = 1;
  int32_t before = CountAlertsShown();
  const unsigned char text[] = "\005hello";
  ShowAlertText(text);
  EXPECT_EQ(CountAlertsShown(), before);
  ASSERT_NE(GetInstalledNotification(), nullptr);
  EXPECT_EQ(GetInstalledNotification()->nmStr[0], 5);
  PostNotificationText(nullptr);
  EXPECT_EQ(GetInstalledNotification(), nullptr);
  gAppState[3] = 0;
}

TEST_F(ErrorReportTest, WithoutTheDialogToolkitTheTextGoesToTheConsole) {
  // Default-constructed hooks leave no dialog toolkit, so ShowTextInAlert writes to stderr, shows
  // no alert and leaves the drawing-suppressed bit clear.
  gErrorReportHooks = ErrorReportHooks();
  gAppState[1] = 0;
  int32_t before = CountAlertsShown();
  const unsigned char text[] = "\015Disk is full.";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(ShowTextInAlert(text), 1);
  std::string console = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(console.find("Disk is full."), std::string::npos) << console;
  EXPECT_EQ(CountAlertsShown(), before);
  EXPECT_EQ(gAppState[1] & kAppWord1DrawingSuppressed, 0);
}

class ReserveTest : public ::testing::Test {
 protected:
  void SetUp() override { budget_ = GetMemoryBudget(); }
  void TearDown() override { SetMemoryBudget(budget_); }
  // Leaves exactly `free` bytes in the largest block.
  void LeaveFree(uint64_t free) { SetMemoryBudget(GetMemoryInUse() + free); }
  uint64_t budget_ = 0;
};

TEST_F(ReserveTest, RefusesAtTheReserveEdge) {
  const Size size = 4096;
  // Exactly the request plus the reserve free is refused, and no handle is left allocated. One
  // more byte is granted: an allocation must leave strictly more than the reserve.
  LeaveFree(size + gMemoryReserve);
  uint32_t live = CountLiveHandles();
  EXPECT_FALSE(NewHandleClearWithReserve(size));
  EXPECT_EQ(gLastMemError, memFullErr);
  EXPECT_EQ(CountLiveHandles(), live);
  LeaveFree(size + gMemoryReserve + 1);
  Handle h = NewHandleClearWithReserve(size);
  ASSERT_TRUE(h);
  EXPECT_EQ(gLastMemError, noErr);
  DisposeHandleAndClear(&h);
  EXPECT_FALSE(h);
  // A request larger than all free memory is refused, not wrapped round.
  LeaveFree(1024);
  EXPECT_FALSE(NewHandleClearWithReserve(0x7FFFFFF0));
}

TEST_F(ReserveTest, GrowthRefusedShrinkAlwaysAllowed) {
  Handle h = NewHandle(1000);
  // With only the reserve free, growth is refused and the old size is kept, but shrinking still
  // succeeds.
  LeaveFree(gMemoryReserve);
  EXPECT_EQ(SetHandleSizeWithReserve(h, 2000), memFullErr);
  EXPECT_EQ(GetHandleSize(h), 1000);
  EXPECT_EQ(SetHandleSizeWithReserve(h, 10), noErr);
  EXPECT_EQ(GetHandleSize(h), 10);
  // The handle starts non-null, so the check after the failed duplicate shows that the failure
  // cleared it.
  Handle copy = Handle(1);
  EXPECT_EQ(DuplicateHandleWithReserve(h, &copy), memFullErr);
  EXPECT_FALSE(copy);
  // Restoring the budget frees room again, so the duplicate succeeds with the shrunken 10-byte
  // size.
  SetMemoryBudget(budget_);
  ASSERT_EQ(DuplicateHandleWithReserve(h, &copy), noErr);
  EXPECT_EQ(GetHandleSize(copy), 10);
  DisposeHandleAndClear(&copy);
  DisposeHandleAndClear(&h);
  Handle none;
  EXPECT_EQ(DisposeHandleAndClear(&none), noErr);
}

}  // namespace
