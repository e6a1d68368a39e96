// Open forks: reads, writes, marks, sizes, permissions and host errors.
#include <sys/stat.h>
#include <unistd.h>

#include "tests/platform/files/files_test_support.h"

using files_test::Exists;
using files_test::SpecOf;
using zarin_test::ReadWholeFile;
using zarin_test::TempFolder;
using zarin_test::WriteWholeFile;

namespace {

// Opens the data fork of the file at path with the given permission, going from path to FSSpec to
// FSRef and asking for the data fork's name. It checks with EXPECT because gtest's ASSERT macros
// only work in functions returning void. On failure the caller gets refNum 0.
FSIORefNum OpenData(const std::string& path, SInt8 permission) {
  FSSpec fileSpec = SpecOf(path);
  FSRef ref;
  HFSUniStr255 dataName;
  FSIORefNum refNum = 0;
  EXPECT_EQ(FSpMakeFSRef(&fileSpec, &ref), noErr);
  EXPECT_EQ(FSGetDataForkName(&dataName), noErr);
  EXPECT_EQ(FSOpenFork(&ref, dataName.length, dataName.unicode, permission, &refNum), noErr);
  return refNum;
}

// The file starts empty and is filled through the mark, so after the write the mark already sits
// at 10. The reads then walk this 10-byte fork from its middle to past its end.
TEST(ForksTest, ShortReadGivesEofErrWithTheCount) {
  TempFolder tmp;
  ASSERT_TRUE(WriteWholeFile(tmp.File("f"), ""));
  FSIORefNum ref = OpenData(tmp.File("f"), fsRdWrPerm);
  ByteCount count = 0;
  ASSERT_EQ(FSWriteFork(ref, fsAtMark, 0, 10, "0123456789", &count), noErr);
  EXPECT_EQ(count, 10u);
  char buf[16] = {};
  // An fsFromStart read of 3 bytes at offset 4 gives bytes 4 to 6 and leaves the mark at 7, where
  // the next read starts.
  ASSERT_EQ(FSReadFork(ref, fsFromStart, 4, 3, buf, &count), noErr);
  EXPECT_EQ(std::string(buf, count), "456");
  // From mark 7 a request for 10 bytes finds only 3. The call returns eofErr yet still fills buf
  // and count with those 3. The noCacheMask bit rides on the mode without changing where the read
  // starts.
  EXPECT_EQ(FSReadFork(ref, fsAtMark | noCacheMask, 0, 10, buf, &count), eofErr);
  EXPECT_EQ(std::string(buf, count), "789");
  SInt64 mark = 0;
  ASSERT_EQ(FSGetForkPosition(ref, &mark), noErr);
  EXPECT_EQ(mark, 10);
  // At the end even a one-byte read is eofErr, with count 0.
  EXPECT_EQ(FSReadFork(ref, fsAtMark, 0, 1, buf, &count), eofErr);
  EXPECT_EQ(count, 0u);
  // A read from past the end, of bytes or of none, reads nothing and leaves the mark at the end.
  for (ByteCount want : {ByteCount(4), ByteCount(0)}) {
    // count is set to 99 first, so a call that left it untouched could not pass as a read of
    // nothing.
    count = 99;
    EXPECT_EQ(FSReadFork(ref, fsFromStart, 20, want, buf, &count), eofErr) << want;
    EXPECT_EQ(count, 0u);
    ASSERT_EQ(FSGetForkPosition(ref, &mark), noErr);
    EXPECT_EQ(mark, 10) << want;
  }
  ASSERT_EQ(FSCloseFork(ref), noErr);
  // After the close the file holds exactly the written bytes; the failing reads changed nothing.
  EXPECT_EQ(ReadWholeFile(tmp.File("f")), "0123456789");
}

// A fork reading ahead gives for every read what the file holds there, the same count,
// result and mark as a fork reading directly: reads inside the window, across its end, as
// large as it, from past the end, after moves of the mark.
TEST(ForksTest, ReadAheadGivesWhatADirectReadGives) {
  TempFolder tmp;
  std::string bytes;
  // 7 and 26 share no factor, so neighbouring bytes always differ: i = 0, 1, 2 give 'a', 'h', 'o'.
  // A read from a wrong offset therefore shows other letters.
  for (int i = 0; i < 100; ++i) bytes.push_back(char('a' + (i * 7) % 26));  // a ramp, not a constant
  ASSERT_TRUE(WriteWholeFile(tmp.File("f"), bytes));
  FSIORefNum direct = OpenData(tmp.File("f"), fsRdPerm);
  // Two forks on one file keep separate marks, so every step below moves both of them the same
  // way.
  FSIORefNum ahead = OpenData(tmp.File("f"), fsRdPerm);
  // The second fork reads ahead 16 bytes at a time, while the first reads each request straight
  // from the file.
  ASSERT_EQ(SetForkReadAhead(ahead, 16), noErr);
  struct Step {
    UInt16 mode;
    SInt64 offset;
    ByteCount count;
  } steps[] = {
      {fsAtMark, 0, 4},     {fsAtMark, 0, 4},   {fsAtMark, 0, 10},  // the last crosses the window's end
      {fsFromStart, 3, 2},  {fsAtMark, 0, 16},  {fsAtMark, 0, 40},  // as large as the window, larger
      {fsFromMark, -5, 3},  {fsFromStart, 95, 8},                   // back into bytes read, over the end
      {fsFromStart, 120, 4}, {fsFromStart, 100, 0}, {fsFromStart, 50, 0},
      {fsFromStart, 60, 10},  // a whole window again after one cut short by the file's end
  };
  // With ordinary positioning the marks run 4, 8, 18, then 5 after the seek to 3, then 21 and 61.
  // Stepping back to 56 then gives 59, and the read at 95 finds only 5 bytes and ends at 100.
  for (const Step& step : steps) {
    // The buffers hold the largest request, 40 bytes; the counts start at 99 for the same reason
    // as in the test above.
    char a[64] = {}, b[64] = {};
    ByteCount countA = 99, countB = 99;
    OSErr errA = FSReadFork(direct, step.mode, step.offset, step.count, a, &countA);
    OSErr errB = FSReadFork(ahead, step.mode, step.offset, step.count, b, &countB);
    SInt64 markA = -1, markB = -1;
    FSGetForkPosition(direct, &markA);
    FSGetForkPosition(ahead, &markB);
    // Streaming the offset and count names the step that differs.
    EXPECT_EQ(errB, errA) << step.offset << " " << step.count;
    EXPECT_EQ(std::string(b, countB), std::string(a, countA)) << step.offset << " " << step.count;
    EXPECT_EQ(markB, markA) << step.offset << " " << step.count;
  }
  EXPECT_EQ(FSCloseFork(direct), noErr);
  EXPECT_EQ(FSCloseFork(ahead), noErr);
  // Only a fork that cannot write reads ahead: its bytes cannot change under it from itself.
  FSIORefNum writable = OpenData(tmp.File("f"), fsRdWrPerm);
  // A read-write fork is refused read-ahead with wrPermErr.
  EXPECT_EQ(SetForkReadAhead(writable, 16), wrPermErr);
  EXPECT_EQ(FSCloseFork(writable), noErr);
  // Once the fork is closed its refnum is unknown, so the same call gives rfNumErr instead.
  EXPECT_EQ(SetForkReadAhead(writable, 16), rfNumErr);
}

TEST(ForksTest, PositionModesAndTheirLimits) {
  TempFolder tmp;
  ASSERT_TRUE(WriteWholeFile(tmp.File("f"), "0123456789"));
  FSIORefNum ref = OpenData(tmp.File("f"), fsRdPerm);
  // Each row starts from mark 5 in a 10-byte file. fsFromLEOF -3 lands on 7, and fsAtMark ignores
  // its offset. A target before the start (fsFromStart -1, or fsFromMark -6 giving -1) is posErr
  // and leaves the mark alone. fsFromLEOF 4 would reach 14, so it gives eofErr and puts the mark
  // at the end, 10. An fsFromStart target of exactly 10 is allowed.
  struct Case {
    UInt16 mode;
    SInt64 offset;
    OSErr err;
    SInt64 mark;  // after the call, from a mark of 5
  } cases[] = {
      {fsFromStart, 2, noErr, 2},  {fsFromLEOF, -3, noErr, 7}, {fsFromMark, -2, noErr, 3},
      {fsFromMark, 2, noErr, 7},   {fsAtMark, 99, noErr, 5},   {fsFromStart, -1, posErr, 5},
      {fsFromMark, -6, posErr, 5}, {fsFromLEOF, 4, eofErr, 10}, {fsFromStart, 10, noErr, 10},
  };
  for (const Case& c : cases) {
    // Reset before every row, so each expected mark is measured from 5 and not from the previous
    // row's result.
    ASSERT_EQ(FSSetForkPosition(ref, fsFromStart, 5), noErr);
    EXPECT_EQ(FSSetForkPosition(ref, c.mode, c.offset), c.err) << c.mode << " " << c.offset;
    SInt64 mark = -1;
    ASSERT_EQ(FSGetForkPosition(ref, &mark), noErr);
    EXPECT_EQ(mark, c.mark) << c.mode << " " << c.offset;
  }
  ASSERT_EQ(FSCloseFork(ref), noErr);
}

TEST(ForksTest, SizeChangesClampTheMarkAndWorkPastFourGigabytes) {
  TempFolder tmp;
  ASSERT_TRUE(WriteWholeFile(tmp.File("f"), "0123456789"));
  FSIORefNum ref = OpenData(tmp.File("f"), fsRdWrPerm);
  // The mark goes to the end, 10, so the shrink to 4 below has a mark to pull back.
  ASSERT_EQ(FSSetForkPosition(ref, fsFromLEOF, 0), noErr);
  ASSERT_EQ(FSSetForkSize(ref, fsFromStart, 4), noErr);
  SInt64 value = 0;
  ASSERT_EQ(FSGetForkSize(ref, &value), noErr);
  EXPECT_EQ(value, 4);
  ASSERT_EQ(FSGetForkPosition(ref, &value), noErr);
  EXPECT_EQ(value, 4);

  // 5 << 30 is 5368709120, so big is 5368709123, past any 32-bit offset. The block runs only when
  // the host allows a file that large.
  const SInt64 big = (SInt64(5) << 30) + 3;  // sparse on the host
  if (FSSetForkSize(ref, fsFromStart, big) == noErr) {
    ByteCount count = 0;
    // fsFromLEOF -3 writes the last three bytes, offsets big - 3 to big - 1.
    ASSERT_EQ(FSWriteFork(ref, fsFromLEOF, -3, 3, "end", &count), noErr);
    char buf[4] = {};
    ASSERT_EQ(FSReadFork(ref, fsFromStart, big - 3, 3, buf, &count), noErr);
    EXPECT_EQ(std::string(buf, 3), "end");
    // The read that ends on the last byte leaves the mark at big itself.
    ASSERT_EQ(FSGetForkPosition(ref, &value), noErr);
    EXPECT_EQ(value, big);
  }
  ASSERT_EQ(FSCloseFork(ref), noErr);
}

TEST(ForksTest, BadRefnumsPermissionsAndMissingFiles) {
  TempFolder tmp;
  ASSERT_TRUE(WriteWholeFile(tmp.File("f"), "abc"));
  ByteCount count = 0;
  char buf[4];
  // No open ever handed out 4321, so it is rfNumErr.
  EXPECT_EQ(FSReadFork(4321, fsAtMark, 0, 1, buf, &count), rfNumErr);
  FSIORefNum reader = OpenData(tmp.File("f"), fsRdPerm);
  // A read-only fork refuses both writing and resizing with wrPermErr.
  EXPECT_EQ(FSWriteFork(reader, fsAtMark, 0, 1, "x", &count), wrPermErr);
  EXPECT_EQ(FSSetForkSize(reader, fsFromStart, 0), wrPermErr);
  FSIORefNum writer = OpenData(tmp.File("f"), fsRdWrPerm);
  FSSpec fileSpec = SpecOf(tmp.File("f"));
  FSIORefNum second = 0;
  // A second writer is refused with opWrErr while the first writer stays open.
  EXPECT_EQ(FSpOpenDF(&fileSpec, fsRdWrPerm, &second), opWrErr);
  ASSERT_EQ(FSCloseFork(writer), noErr);
  ASSERT_EQ(FSCloseFork(reader), noErr);
  // A closed refnum is unknown to every later call, a second close included; the size call reports
  // it even with a null out pointer.
  EXPECT_EQ(FSCloseFork(reader), rfNumErr);
  EXPECT_EQ(FSGetForkSize(reader, nullptr), rfNumErr);

  FSSpec missing = SpecOf(tmp.File("none"));
  EXPECT_EQ(FSpOpenDF(&missing, fsRdPerm, &second), fnfErr);
  FSRef folderRef;
  ASSERT_EQ(FSPathMakeRef(tmp.path(), &folderRef), noErr);
  // A folder has no forks: opening one, here with an empty fork name, gives notAFileErr.
  EXPECT_EQ(FSOpenFork(&folderRef, 0, nullptr, fsRdPerm, &second), notAFileErr);
  // Every fork opened in this test has been closed, and the failed opens left none behind.
  EXPECT_EQ(CountOpenForks(), 0);

  if (geteuid() != 0) {  // the superuser is never refused
    ASSERT_EQ(chmod(tmp.File("f").c_str(), 0444), 0);
    EXPECT_EQ(FSpOpenDF(&fileSpec, fsRdWrPerm, &second), permErr);
  }
}

TEST(ForksTest, FullDiskIsDskFulErr) {
  // On Linux, /dev/full accepts opens and fails every write for lack of room; the fork calls
  // report that as dskFulErr.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  FSSpec fileSpec = SpecOf("/dev/full");
  FSIORefNum ref = 0;
  ASSERT_EQ(FSpOpenDF(&fileSpec, fsWrPerm, &ref), noErr);
  ByteCount count = 99;
  EXPECT_EQ(FSWriteFork(ref, fsAtMark, 0, 4, "data", &count), dskFulErr);
  // A failed write reports no bytes written.
  EXPECT_EQ(count, 0u);
  // The classic FSWrite takes its count by pointer; asking it for 4 bytes fails the same way.
  SInt32 classic = 4;
  EXPECT_EQ(FSWrite(ref, &classic, "data"), dskFulErr);
  EXPECT_EQ(FSCloseFork(ref), noErr);
}

TEST(ForksTest, ResourceForkLivesInTheSidecarAndIsWrittenOnClose) {
  TempFolder tmp;
  ASSERT_TRUE(WriteWholeFile(tmp.File("doc"), "data"));
  FSSpec fileSpec = SpecOf(tmp.File("doc"));
  FSRef ref;
  ASSERT_EQ(FSpMakeFSRef(&fileSpec, &ref), noErr);
  HFSUniStr255 rsrc;
  ASSERT_EQ(FSGetResourceForkName(&rsrc), noErr);
  FSIORefNum fork = 0;
  // The resource fork is opened by its name, through the same FSOpenFork as the data fork.
  ASSERT_EQ(FSOpenFork(&ref, rsrc.length, rsrc.unicode, fsRdWrPerm, &fork), noErr);
  ByteCount count = 0;
  ASSERT_EQ(FSWriteFork(fork, fsAtMark, 0, 5, "rsrc!", &count), noErr);
  EXPECT_FALSE(Exists(tmp.File("._doc")));  // held until flushed or closed
  ASSERT_EQ(FSCloseFork(fork), noErr);
  std::string bytes;
  // After the close the bytes are found as the resource fork, and the data fork keeps its own 4
  // bytes.
  ASSERT_EQ(ReadResourceForkBytes(&fileSpec, &bytes), noErr);
  EXPECT_EQ(bytes, "rsrc!");
  EXPECT_EQ(ReadWholeFile(tmp.File("doc")), "data");
  EXPECT_TRUE(SpecHasResourceFork(&fileSpec));

  // The classic calls reach the same fork.
  ASSERT_EQ(FSpOpenRF(&fileSpec, fsRdWrPerm, &fork), noErr);
  SInt32 eof = 0;
  ASSERT_EQ(GetEOF(fork, &eof), noErr);
  EXPECT_EQ(eof, 5);
  ASSERT_EQ(SetFPos(fork, fsFromStart, 1), noErr);
  char buf[8] = {};
  SInt32 n = 8;
  // From mark 1 of a 5-byte fork only 4 bytes remain, so asking for 8 is eofErr with n set to 4.
  EXPECT_EQ(FSRead(fork, &n, buf), eofErr);
  EXPECT_EQ(std::string(buf, size_t(n)), "src!");
  // Emptying the fork with SetEOF means it counts as no resource fork once closed.
  ASSERT_EQ(SetEOF(fork, 0), noErr);
  ASSERT_EQ(FSClose(fork), noErr);
  EXPECT_FALSE(SpecHasResourceFork(&fileSpec));
  EXPECT_FALSE(Exists(tmp.File("._doc")));  // nothing left to keep
}

TEST(ForksTest, OpenForksFollowARename) {
  TempFolder tmp;
  ASSERT_TRUE(WriteWholeFile(tmp.File("old"), ""));
  FSSpec fileSpec = SpecOf(tmp.File("old"));
  FSIORefNum fork = 0;
  ASSERT_EQ(FSpOpenRF(&fileSpec, fsRdWrPerm, &fork), noErr);
  SInt32 n = 3;
  ASSERT_EQ(FSWrite(fork, &n, "abc"), noErr);
  // The rename happens while the fork is open and its bytes are still held. The close then writes
  // them beside the new name, and no sidecar is left under the old one.
  ASSERT_EQ(FSpRename(&fileSpec, files_test::PStr("new")), noErr);
  ASSERT_EQ(FSClose(fork), noErr);
  FSSpec renamed = SpecOf(tmp.File("new"));
  std::string bytes;
  ASSERT_EQ(ReadResourceForkBytes(&renamed, &bytes), noErr);
  EXPECT_EQ(bytes, "abc");
  EXPECT_FALSE(Exists(tmp.File("._old")));
}

}  // namespace
