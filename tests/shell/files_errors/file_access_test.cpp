/*
 * Tests the stream file routines: BeginStream makes an open data fork the current stream, block
 * and handle writes and reads go through it, and gStreamByteCount and gStreamError follow each
 * call. The fixture's OpenStream must run before any stream call. It creates the file in a
 * temporary folder, opens it and makes it current. A disk-full error outlives the failing file and
 * is kept until ReportStreamError takes it. Locked positioned reads are also checked from several
 * threads sharing one fork.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/files.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "base/error_report.h"
#include "base/error_report_hooks.h"
#include "base/file_access.h"
#include "base/iteration_abort.h"
#include "song/documents/plugin_record_io.h"
#include "tests/test_support.h"

namespace {

class StreamTest : public ::testing::Test {
 protected:
  // Nothing installed to show the error alerts, as at start: the messages go to the console.
  // A case that ran the program leaves its alert procedure, whose alert waits for an answer.
  void SetUp() override { gErrorReportHooks = ErrorReportHooks(); }
  // Opens (creating it first) a file of the folder as the current stream.
  int16_t OpenStream(const std::string& name, int8_t permission = fsRdWrPerm) {
    FSSpec fileSpec;
    PathToSpec(folder_.File(name), &fileSpec);
    // The result is not checked, so a file written beforehand, as in the short-read case, is
    // opened with its contents as they are.
    FSpCreate(&fileSpec, FourCC("V|ov"), FourCC("TEST"), -1);
    int16_t refNum = 0;
    EXPECT_EQ(OpenDataFork(&fileSpec, permission, &refNum), noErr);
    BeginStream(refNum);
    return refNum;
  }
  std::string Contents(const std::string& name) { return zarin_test::ReadWholeFile(folder_.File(name)); }
  zarin_test::TempFolder folder_;
};

TEST_F(StreamTest, HandlesAreWrittenWithTheirSize) {
  int16_t refNum = OpenStream("out");
  Handle h = NewHandle(3);
  std::memcpy(*h, "abc", 3);
  EXPECT_EQ(WriteHandleWithSize(Handle()), noErr);  // nothing at all for a null handle
  EXPECT_EQ(WriteHandleWithSize(h), noErr);
  CloseFork(refNum);
  // The size comes first as four big-endian bytes (0,0,0,3) and then the three bytes, seven in
  // all. The null handle added nothing.
  EXPECT_EQ(Contents("out"), std::string("\0\0\0\3abc", 7));
  DisposeHandle(h);
}

TEST_F(StreamTest, ShortReadCountsOnlyTheBytesRead) {
  zarin_test::WriteWholeFile(folder_.File("in"), "12345");
  int16_t refNum = OpenStream("in", fsRdPerm);
  char buffer[16];
  EXPECT_EQ(ReadBlock(buffer, 3), noErr);
  EXPECT_EQ(gStreamByteCount, 3u);
  // gStreamByteCount adds up over the stream: 3 from the first read plus the 2 bytes left of
  // "12345" makes 5, even though 10 were asked and eofErr came back.
  EXPECT_EQ(ReadBlock(buffer, 10), eofErr);
  EXPECT_EQ(gStreamByteCount, 5u);
  EXPECT_EQ(GetLastFileError(), eofErr);
  CloseFork(refNum);
}

TEST_F(StreamTest, DiskFullIsStickyUntilReported) {
  FSSpec full;
  int16_t fullRef = 0;
  // Every write to /dev/full fails for lack of space, which gives dskFulErr here. Where the device
  // cannot be opened, the case is skipped.
  if (PathToSpec("/dev/full", &full) != noErr || OpenDataFork(&full, fsWrPerm, &fullRef) != noErr)
    GTEST_SKIP() << "/dev/full cannot be opened here";
  BeginStream(fullRef);
  EXPECT_EQ(WriteBlock("x", 1), dskFulErr);
  int16_t good = 0;
  FSSpec fileSpec;
  PathToSpec(folder_.File("good"), &fileSpec);
  FSpCreate(&fileSpec, FourCC("V|ov"), FourCC("TEST"), -1);
  ASSERT_EQ(OpenDataFork(&fileSpec, fsRdWrPerm, &good), noErr);
  // Only the reference number is swapped, without BeginStream, so the error kept from /dev/full
  // stays. The good write clears gStreamError but not GetLastFileError.
  gStreamRefNum = good;  // the same sequence goes on in another file
  EXPECT_EQ(WriteBlock("y", 1), noErr);
  EXPECT_EQ(gStreamError, noErr);
  EXPECT_EQ(GetLastFileError(), dskFulErr);
  EXPECT_FALSE(IsStreamOk());
  // ReportStreamError gives the message for the kept error and clears it. A second call has
  // nothing left and returns 0.
  EXPECT_EQ(ReportStreamError(), kDiskFullMessage);
  EXPECT_EQ(GetLastFileError(), noErr);
  EXPECT_EQ(ReportStreamError(), 0);
  CloseFork(good);
  CloseFork(fullRef);
}

TEST_F(StreamTest, StreamStopsWhileIterationIsAborted) {
  int16_t refNum = OpenStream("abort");
  EXPECT_TRUE(IsStreamOk());
  // Either flag stops the stream while it is set, though no file error has happened.
  gIterationAbort = 1;
  EXPECT_FALSE(IsStreamOk());
  gIterationAbort = 0;
  gInsufficientMemoryShown = 1;
  EXPECT_FALSE(IsStreamOk());
  gInsufficientMemoryShown = 0;
  CloseFork(refNum);
}

TEST_F(StreamTest, LockedReadsFromManyThreadsGetTheirOwnBytes) {
  std::string data(64 * 1024, '\0');
  // Byte j of block b comes to j*7 + b modulo 256, because 256*7 is a multiple of 256. Every block
  // starting at one of the offsets read (blocks 0 to 254) is therefore different, and a read from
  // the wrong offset cannot match.
  for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 7 + i / 256);
  zarin_test::WriteWholeFile(folder_.File("shared"), data);
  FSSpec fileSpec;
  PathToSpec(folder_.File("shared"), &fileSpec);
  int16_t refNum = 0;
  ASSERT_EQ(OpenDataFork(&fileSpec, fsRdPerm, &refNum), noErr);
  std::vector<int> failures(4, 0);
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&, t] {
      char buffer[256];
      for (int k = 0; k < 500; ++k) {
        // The remainder is 0 to 254, so the last block read starts at 65024 and ends at 65280,
        // inside the 65536 bytes. For k=1 and t=2 it is 239*256 = 61184.
        int64_t offset = ((k * 37 + t * 101) % 255) * 256;
        uint32_t count = sizeof buffer;
        if (ReadForkAtLocked(refNum, fsFromStart, offset, &count, buffer) != noErr || count != 256 ||
            std::memcmp(buffer, data.data() + offset, 256) != 0)
          ++failures[t];
      }
    });
  }
  // Every thread is joined before failures is read. Each thread writes only its own slot.
  for (std::thread& r : readers) r.join();
  for (int f : failures) EXPECT_EQ(f, 0);
  CloseFork(refNum);
}

TEST_F(StreamTest, PluginRecordIsWrittenWithItsSlotsInOrder) {
  Handle record = NewHandleClear(kPluginRecordSize);
  Handle first = NewHandle(2);
  std::memcpy(*first, "AB", 2);
  Handle last = NewHandle(1);
  std::memcpy(*last, "Z", 1);
  WriteU32BE(*record + kPluginRecordFirstSlot, first.id);
  WriteU32BE(*record + kPluginRecordLastSlot, last.id);
  WriteU32BE(*record + kPluginRecordRackWord, 0x1234);
  int16_t refNum = OpenStream("plugin");
  EXPECT_EQ(WritePluginRecordHandles(record), noErr);
  CloseFork(refNum);
  std::string out = Contents("plugin");
  // 4 bytes of size, the 158-byte record, then 4+2 bytes for the first handle and 4+1 for the
  // last: 173.
  ASSERT_EQ(out.size(), 4u + 158 + 6 + 5);
  EXPECT_EQ(ReadU32BE(out.data()), 158u);
  EXPECT_EQ(ReadU32BE(out.data() + 4 + kPluginRecordRackWord), 0u);  // no rack state to save
  // From offset 162 (4 + 158) the slot handles follow in order, each with its size before it.
  EXPECT_EQ(out.substr(162), std::string("\0\0\0\2AB\0\0\0\1Z", 11));
  EXPECT_EQ(ReadU32BE(*record + kPluginRecordRackWord), 0x1234u);    // put back after
  DisposeHandle(record);
  DisposeHandle(first);
  DisposeHandle(last);
}

}  // namespace
