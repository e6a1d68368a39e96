// Real Time Arp presets read and written as bytes and as files, every older layout converted,
// damaged files keeping what was read before the damage, and a pattern captured from a
// track's notes.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "performance/keyboard/arp_panel.h"
#include "performance/keyboard/arp_patterns.h"
#include "performance/keyboard/arp_presets.h"
#include "performance/keyboard/arp_step_dialogs.h"
#include "sequencer/midi/arpeggiator/arp_step_runs.h"
#include "performance/remote/remote_assignments.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "sequencer/midi/arpeggiator/arp_slots.h"
#include "song/documents/document_file.h"
#include "song/conductor/timebase.h"
#include "tests/performance/zodaruzi/zodaruzi_fixture.h"
#include "toolkit/windows/editor_panes.h"
#include "tests/test_support.h"

namespace {

int16_t StepField(uint8_t* pattern, int32_t step, int32_t field) { return ArpStepField(ArpStep(pattern, step), field); }

void ResetSlots() {
  std::memset(gArpSlots[0], 0, kArpSlotBytes);
  for (int32_t k = 1; k < kArpSlotCount; ++k) DisposeArpSlot(k);
  HandleKeyboardWindowCommand(nullptr, kArpSlotPopup, 1);
}

// Slot k's first pattern marked with its own interval ramp.
void MarkSlot(int32_t k) {
  HandleKeyboardWindowCommand(nullptr, kArpSlotPopup, k + 1);
  uint8_t* p = ArpPattern(ArpSlotAt(k), 0);
  for (int32_t s = 0; s < kArpMaxSteps; ++s) WriteU16BE(ArpStep(p, s) + kArpStepTranspose, uint16_t(k * 100 + s));
  p[kArpStepCount] = uint8_t(k + 3);
}

std::string WriteFile(zarin_test::TempFolder& folder, const std::vector<uint8_t>& bytes) {
  std::string path = folder.File("preset.mrt");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

class ArpPresets : public ::testing::Test {
 protected:
  void SetUp() override {
    ApplyTimebase();  // the note values' lengths at the program's resolution
    ResetSlots();
  }
  void TearDown() override { ResetSlots(); }
  zarin_test::TempFolder folder_;
};

TEST_F(ArpPresets, AFileOfThreeSlotsFillsThoseSlotsAndNoOther) {
  for (int32_t k : {0, 2, 5}) MarkSlot(k);
  std::vector<uint8_t> bytes = WriteArpPresetData(nullptr);
  ASSERT_EQ(size_t(3 * kArpSlotBytes), bytes.size());
  for (int32_t r = 0; r < 3; ++r) EXPECT_EQ(0x25, bytes[size_t(r * kArpSlotBytes + kArpSlotMaskByte)]);
  ResetSlots();
  MarkSlot(3);
  HandleKeyboardWindowCommand(nullptr, kArpSlotPopup, 1);
  ASSERT_EQ(noErr, ReadArpPresetFile(WriteFile(folder_, bytes)));
  for (int32_t k : {0, 2, 5}) {
    ASSERT_NE(nullptr, ArpSlotAt(k)) << k;
    uint8_t* p = ArpPattern(ArpSlotAt(k), 0);
    EXPECT_EQ(k * 100 + 7, StepField(p, 7, kArpStepTranspose)) << k;
    EXPECT_EQ(k + 3, p[kArpStepCount]);
    EXPECT_STREQ("preset.mrt", reinterpret_cast<const char*>(p + kArpPatternName)) << "the file's name";
  }
  EXPECT_EQ(nullptr, ArpSlotAt(1));
  EXPECT_EQ(300 + 7, StepField(ArpPattern(ArpSlotAt(3), 0), 7, kArpStepTranspose)) << "a slot not named is kept";
}

TEST_F(ArpPresets, ARecordWithoutMaskLoadsIntoTheSelectedSlot) {
  MarkSlot(1);
  std::vector<uint8_t> image(ArpSlotAt(1), ArpSlotAt(1) + kArpSlotBytes);
  image[kArpSlotMaskByte] = 0;
  std::vector<uint8_t> bytes = WriteArpPresetData(image.data());
  ASSERT_EQ(size_t(kArpSlotBytes), bytes.size());
  ResetSlots();
  HandleKeyboardWindowCommand(nullptr, kArpSlotPopup, 7);
  ASSERT_EQ(noErr, ReadArpPresetFile(WriteFile(folder_, bytes)));
  EXPECT_EQ(107, StepField(ArpPattern(ArpSlotAt(6), 0), 7, kArpStepTranspose));
  EXPECT_EQ(0, StepField(ArpPattern(gArpSlots[0], 0), 7, kArpStepTranspose));
}

// A step's run is saved with its slot and built again when the preset is read; a pattern
// cleared since has no run until then.
TEST_F(ArpPresets, AStepsRunComesBackWithThePreset) {
  HandleKeyboardWindowCommand(nullptr, kArpSlotPopup, 3);
  StoreArpStepRun(ArpSlotAt(2), 0, 5, ArpStepRunSettings{3, 3, 2, false, true});
  ASSERT_TRUE(ArpStepHasRun(2, 0, 5));
  const ArpStepRun saved = *ArpStepRunAt(2, 0, 5);
  std::vector<uint8_t> bytes = WriteArpPresetData(nullptr);
  for (size_t r = 0; r < bytes.size() / kArpSlotBytes; ++r)
    for (int32_t s = 0; s < kArpMaxSteps; ++s)
      EXPECT_EQ(0u, ReadU32BE(ArpStep(bytes.data() + r * kArpSlotBytes + kArpSlotHeaderBytes, s) + 16)) << "no link in the file";
  HandleKeyboardWindowCommand(nullptr, kArpSlotPopup, kArpClearPattern);
  EXPECT_FALSE(ArpStepHasRun(2, 0, 5)) << "cleared with its step";
  ASSERT_EQ(noErr, ReadArpPresetFile(WriteFile(folder_, bytes)));
  ASSERT_TRUE(ArpStepHasRun(2, 0, 5));
  const ArpStepRun* loaded = ArpStepRunAt(2, 0, 5);
  ASSERT_EQ(saved.count, loaded->count);
  EXPECT_EQ(0, std::memcmp(saved.notes, loaded->notes, saved.count));
  EXPECT_EQ(0, std::memcmp(saved.notes, std::vector<int8_t>{3, 4, 5, 4, 3}.data(), 5)) << "up from 3 semitones, then down";
}

TEST_F(ArpPresets, DamagedFilesKeepWhatCameBefore) {
  for (int32_t k : {0, 4}) MarkSlot(k);
  std::vector<uint8_t> bytes = WriteArpPresetData(nullptr);
  std::vector<ArpPresetRecord> records;
  EXPECT_FALSE(ReadArpPresetData(bytes.data(), bytes.size() - 100, &records)) << "cut short";
  ASSERT_EQ(1u, records.size());
  EXPECT_EQ(0, records[0].slot);
  WriteU32BE(bytes.data() + kArpSlotBytes + kArpPatternCount, 9);
  records.clear();
  EXPECT_FALSE(ReadArpPresetData(bytes.data(), bytes.size(), &records)) << "nine patterns";
  EXPECT_EQ(1u, records.size());
  records.clear();
  EXPECT_FALSE(ReadArpPresetData(bytes.data(), 5, &records));
  EXPECT_TRUE(records.empty());
}

// A version 2 record: a 10-byte header and one 76-byte pattern (head 27, rows of 16 at 27, 43,
// 59: interval, velocity, length).
std::vector<uint8_t> VersionTwoFile() {
  std::vector<uint8_t> bytes(10 + 76, 0);
  WriteU16BE(bytes.data(), 2);
  WriteU32BE(bytes.data() + 2, 1);
  uint8_t* p = bytes.data() + 10;
  WriteU16BE(p + kArpStepLength, 192);  // an eighth at 384
  p[kArpNoteValue] = 9;
  p[kArpStepCount] = 4;
  p[kArpMode] = 5;  // becomes 4 with flag bit 3
  p[27] = uint8_t(-5);
  p[27 + 16] = 31;  // velocity 31 of 0..31
  p[59] = 17;       // the old tie
  p[60] = 16;       // the old rest
  p[61] = 7;
  return bytes;
}

TEST_F(ArpPresets, AVersionTwoFileIsReadAtItsResolutionAndConverted) {
  std::vector<uint8_t> bytes = VersionTwoFile();
  std::vector<ArpPresetRecord> records;
  ASSERT_TRUE(ReadArpPresetData(bytes.data(), bytes.size(), &records));
  ASSERT_EQ(1u, records.size());
  uint8_t* image = records[0].image.data();
  EXPECT_EQ(9, ReadU16BE(image));
  EXPECT_EQ(384u, ReadU32BE(image + kArpResolution));
  uint8_t* p = ArpPattern(image, 0);
  EXPECT_EQ(4, p[kArpMode]);
  EXPECT_TRUE(p[kArpFlags] & 0x08);
  EXPECT_EQ(-5, StepField(p, 0, kArpStepTranspose));
  EXPECT_EQ(127, StepField(p, 0, kArpStepVelocity));
  EXPECT_EQ(kArpLengthTie, StepField(p, 0, kArpStepLengthCode));
  EXPECT_EQ(kArpLengthRest, StepField(p, 1, kArpStepLengthCode));
  EXPECT_EQ(7, StepField(p, 2, kArpStepLengthCode));
  EXPECT_EQ(62, StepField(p, 1, kArpStepVelocity)) << "(0 + 15) x 126 / 31 + 1";
  EXPECT_EQ(kArpNoScale, p[kArpScale]);
  ASSERT_EQ(noErr, ReadArpPresetFile(WriteFile(folder_, bytes)));
  uint8_t* loaded = ArpPattern(gArpSlots[0], 0);
  EXPECT_EQ(gNoteValueTicks[9], ReadU16BE(loaded + kArpStepLength)) << "step lengths for the song's resolution";
  EXPECT_EQ(uint32_t(gTicksPerQuarter), ReadU32BE(gArpSlots[0] + kArpResolution));
  EXPECT_EQ(kArpStraightSwing, loaded[kArpSwing]) << "swing 0 becomes straight";
}

TEST(ArpRecordConversion, VersionsSixToEightMoveTheirFields) {
  // Version 6: 156-byte records after a 30-byte header; a tone above 4 doubles plus 11.
  std::vector<uint8_t> image(kArpSlotBytes, 0);
  WriteU16BE(image.data(), 6);
  WriteU32BE(image.data() + 2, 1);
  image[20] = 0xAA;  // the old engine link's first byte moves 4 on
  image[29] = 1;     // the old octave byte (+29) moves to +33
  uint8_t* r = image.data() + 30;
  r[kArpStepCount] = 2;
  r[123] = 6;
  r[124] = 3;
  ConvertArpRecord(image.data());
  uint8_t* p = ArpPattern(image.data(), 0);
  EXPECT_EQ(23, StepField(p, 0, kArpStepChoice));
  EXPECT_EQ(3, StepField(p, 1, kArpStepChoice));
  EXPECT_EQ(1, image[33]);
  EXPECT_EQ(0u, ReadU32BE(image.data() + kArpRemoteDataBytes));
  // Version 7: fixed notes at 19 move to 14, steps from 28 to 64 (through 32).
  std::fill(image.begin(), image.end(), 0);
  WriteU16BE(image.data(), 7);
  WriteU32BE(image.data() + 2, 1);
  r = image.data() + 30;
  r[kArpStepCount] = 3;
  r[19] = 36;
  r[26] = 49;
  WriteU16BE(r + 28 + kArpStepVelocity, 99);
  WriteU16BE(r + 28 + 16, 1);  // a stale run list: its current run note becomes the interval
  r[28 + 14] = uint8_t(-7);
  ConvertArpRecord(image.data());
  p = ArpPattern(image.data(), 0);
  EXPECT_EQ(36, p[kArpFixedKeys]);
  EXPECT_EQ(49, p[kArpFixedKeys + 7]);
  EXPECT_EQ(99, StepField(p, 0, kArpStepVelocity));
  EXPECT_EQ(-7, StepField(p, 0, kArpStepTranspose));
  EXPECT_EQ(0u, ReadU32BE(ArpStep(p, 0) + 16));
  EXPECT_EQ(0, p[kArpPatternName]);
}

class ArpCapture : public zodaruzi_test::ZodaruziFixture {
 protected:
  int32_t Resolution() const override { return 480; }
  void SetUp() override {
    ZodaruziFixture::SetUp();
    ResetSlots();
  }
  void TearDown() override {
    ResetSlots();
    ZodaruziFixture::TearDown();
  }
};

TEST_F(ArpCapture, TheNearestNoteValueOfAGap) {
  const int32_t q = gTicksPerQuarter;
  struct Case {
    int32_t gap, code;
  } const cases[] = {{q / 2, 9}, {q / 2 + 5, 9}, {q, 6}, {4 * q, 0}, {10 * q, 0}, {2 * q + 5, 3}, {q / 16, 17}, {1, 0}};
  for (const Case& c : cases) EXPECT_EQ(c.code, NearestNoteValue(c.gap)) << c.gap;
}

TEST_F(ArpCapture, EighthNotesBecomeOneStepEach) {
  std::vector<zodaruzi_test::Note> notes;
  for (int32_t i = 0; i < 8; ++i)
    notes.push_back({uint32_t(1921 + i * 240), uint8_t(60 + (i % 4) * 2), uint8_t(70 + i), 120});
  SetNotes(notes);
  Select(1921, 1921 + 8 * 240);
  ASSERT_EQ(0, CaptureArpPattern(true));
  uint8_t* p = CurrentArpPattern();
  EXPECT_EQ(9, p[kArpNoteValue]) << "the eighth note";
  EXPECT_EQ(8, p[kArpStepCount]);
  for (int32_t s = 0; s < 8; ++s) {
    EXPECT_EQ(70 + s, StepField(p, s, kArpStepVelocity)) << s;
    EXPECT_EQ((s % 4) * 2, StepField(p, s, kArpStepTranspose)) << s;
    EXPECT_EQ(8, StepField(p, s, kArpStepLengthCode)) << "half a step in sixteenths";
  }
  EXPECT_EQ(kArpLengthRest, StepField(p, 8, kArpStepLengthCode));
}

// In a drum view the pattern plays fixed notes: the track's note numbers in order of
// appearance, each step's tones 16 plus the mask of the fixed notes on it (a chord adds up).
TEST_F(ArpCapture, ADrumViewCapturesFixedNotesAndTheirMasks) {
  const int16_t savedMode = gCurrentViewMode;
  gCurrentViewMode = 1;
  const uint8_t keys[] = {36, 38, 42, 46, 49};
  std::vector<zodaruzi_test::Note> notes;
  for (int32_t i = 0; i < 5; ++i) notes.push_back({uint32_t(1921 + i * 120), keys[i], 100, 60});
  notes.push_back({uint32_t(1921 + 5 * 120), 36, 90, 60});
  notes.push_back({uint32_t(1921 + 5 * 120), 49, 90, 60});
  SetNotes(notes);
  Select(1921, 1921 + 16 * 120);
  const int16_t result = CaptureArpPattern(true);
  gCurrentViewMode = savedMode;
  ASSERT_EQ(0, result);
  uint8_t* p = CurrentArpPattern();
  EXPECT_EQ(kArpFixedKeyMode, p[kArpMode]);
  EXPECT_TRUE(p[kArpWalkByte] & kArpFixedNotesFilled);
  for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(i < 5 ? keys[i] : 0, p[kArpFixedKeys + i]) << i;
  const int32_t tones[] = {16 + 1, 16 + 2, 16 + 4, 16 + 8, 16 + 16, 16 + 1 + 16};
  for (int32_t s = 0; s < 6; ++s) EXPECT_EQ(tones[s], StepField(p, s, kArpStepChoice)) << s;
  EXPECT_EQ(16, p[kArpStepCount]) << "the selection's sixteenths";
}

// The live-play assignments travel after the records: saved with the slots, they replace the
// list when the preset is loaded; a size that disagrees with the announced one, or records
// that are not whole, are left out and the list stays as it was.
TEST_F(ArpPresets, TheLivePlayAssignmentsTravelWithThePreset) {
  std::vector<uint8_t> two(2 * kRemoteRecordSize, 0);
  for (int32_t r = 0; r < 2; ++r) {
    two[size_t(r * kRemoteRecordSize + kRemoteStatus)] = uint8_t(0xB0 + r);
    WriteU16BE(two.data() + r * kRemoteRecordSize + kRemoteAction, uint16_t(76 + r));
  }
  ASSERT_EQ(0, ReplaceRemoteList(kRemoteLiveList, two.data(), 2));
  MarkSlot(0);
  MarkSlot(2);
  std::vector<uint8_t> bytes = WriteArpPresetData(nullptr);
  ASSERT_EQ(size_t(2 * kArpSlotBytes + 4 + two.size()), bytes.size());
  EXPECT_EQ(two.size(), ReadU32BE(bytes.data() + kArpSlotBytes + kArpRemoteDataBytes)) << "every record announces it";
  ASSERT_EQ(0, ReplaceRemoteList(kRemoteLiveList, nullptr, 0));
  ASSERT_EQ(noErr, ReadArpPresetFile(WriteFile(folder_, bytes)));
  ASSERT_EQ(2, CountRemoteRecords(kRemoteLiveList));
  for (int32_t r = 0; r < 2; ++r) {
    EXPECT_EQ(GetRemoteRecord(kRemoteLiveList, r)[kRemoteStatus], 0xB0 + r);
    EXPECT_EQ(GetRemoteAction(GetRemoteRecord(kRemoteLiveList, r)), 76 + r);
  }

  struct Damage {
    const char* what;
    size_t offset;
    uint32_t value;
  } damages[] = {
      {"the size after the records disagrees", size_t(2 * kArpSlotBytes), 3 * kRemoteRecordSize},
      {"the announced size is no whole record", size_t(kArpRemoteDataBytes), 100},
  };
  for (const Damage& d : damages) {
    std::vector<uint8_t> damaged = bytes;
    WriteU32BE(damaged.data() + d.offset, d.value);
    std::vector<ArpPresetRecord> records;
    std::vector<uint8_t> remote;
    EXPECT_TRUE(ReadArpPresetData(damaged.data(), damaged.size(), &records, &remote)) << d.what;
    EXPECT_EQ(2u, records.size()) << d.what;
    EXPECT_TRUE(remote.empty()) << d.what;
  }
  std::vector<ArpPresetRecord> records;
  std::vector<uint8_t> remote;
  EXPECT_TRUE(ReadArpPresetData(bytes.data(), bytes.size() - 1, &records, &remote));
  EXPECT_TRUE(remote.empty()) << "cut short";
  DisposeRemoteLists();
}

// The song document's arpeggiator block: stored before a save, it brings the slots, the
// live-play list and the panel's switch back at the next open, in place of the slots the
// program had meanwhile; a block of an older document without live-play data, and a block cut
// short, are read as far as they go.
TEST_F(ArpPresets, TheDocumentsBlockBringsBackTheSlotsAndTheLivePlayList) {
  std::vector<uint8_t> one(kRemoteRecordSize, 0);
  one[kRemoteStatus] = 0xB0;
  one[kRemoteData1] = 30;
  WriteU16BE(one.data() + kRemoteAction, 76);
  ASSERT_EQ(0, ReplaceRemoteList(kRemoteLiveList, one.data(), 1));
  MarkSlot(0);
  MarkSlot(4);
  ShowArpPanel(true);
  StoreArpDocumentBlock();
  Handle block = GetDocumentSlot(kArpeggiatorSlot);
  ASSERT_TRUE(block && IsValidHandle(block));
  const std::vector<uint8_t> saved(HandleData(block), HandleData(block) + GetHandleSize(block));

  auto meanwhile = [] {  // the workspace another song left
    ResetSlots();
    MarkSlot(6);
    ShowArpPanel(false);
    std::vector<uint8_t> other(2 * kRemoteRecordSize, 0);
    ReplaceRemoteList(kRemoteLiveList, other.data(), 2);
  };
  meanwhile();
  LoadArpDocumentBlock(block);
  EXPECT_EQ(nullptr, ArpSlotAt(6)) << "a slot the document has not is gone";
  ASSERT_NE(nullptr, ArpSlotAt(4));
  EXPECT_EQ(405, StepField(ArpPattern(ArpSlotAt(4), 0), 5, kArpStepTranspose));
  EXPECT_EQ(5, StepField(ArpPattern(ArpSlotAt(0), 0), 5, kArpStepTranspose));
  EXPECT_TRUE(IsArpPanelShown());
  EXPECT_EQ(1, gArpeggiatorSwitch);
  ASSERT_EQ(1, CountRemoteRecords(kRemoteLiveList));
  EXPECT_EQ(30, GetRemoteRecord(kRemoteLiveList, 0)[kRemoteData1]);
  EXPECT_EQ(76, GetRemoteAction(GetRemoteRecord(kRemoteLiveList, 0)));

  struct Older {
    const char* what;
    size_t length;
    bool announced;
    int32_t slots;
  } const olders[] = {
      {"no live-play data", 2 * size_t(kArpSlotBytes), false, 2},
      {"cut inside the second slot", size_t(kArpSlotBytes) + 100, true, 1},
      {"cut inside the live-play data", saved.size() - 1, true, 2},
  };
  for (const Older& o : olders) {
    std::vector<uint8_t> bytes(saved.begin(), saved.begin() + long(o.length));
    if (!o.announced)
      for (int32_t r = 0; r < 2; ++r) WriteU32BE(bytes.data() + r * kArpSlotBytes + kArpRemoteDataBytes, 0);
    meanwhile();
    Handle h = NewHandle(Size(bytes.size()));
    ASSERT_TRUE(h);
    std::memcpy(HandleData(h), bytes.data(), bytes.size());
    LoadArpDocumentBlock(h);
    DisposeHandle(h);
    EXPECT_EQ(0, CountRemoteRecords(kRemoteLiveList)) << o.what;
    EXPECT_EQ(o.slots == 2, ArpSlotAt(4) != nullptr) << o.what;
    EXPECT_EQ(5, StepField(ArpPattern(ArpSlotAt(0), 0), 5, kArpStepTranspose)) << o.what;
  }
  ShowArpPanel(false);
  DisposeRemoteLists();
  SetDocumentSlot(kArpeggiatorSlot, Handle());
  DisposeHandle(block);
}

// The engine moving on between two saves of one song (the step, the note index's direction,
// the secondary step, a pending restart) changes none of the block's bytes nor the header's
// slot, and a block read
// back starts the slots from their first step.
TEST_F(ArpPresets, TwoSavesOfOneSongAreTheSameWhileTheArpeggiatorPlays) {
  MarkSlot(0);
  MarkSlot(3);
  SetDocumentSlot(kArpeggiatorSlot, Handle());
  auto store = [] {
    StoreArpDocumentBlock();
    Handle block = GetDocumentSlot(kArpeggiatorSlot);
    return block ? std::vector<uint8_t>(HandleData(block), HandleData(block) + GetHandleSize(block))
                 : std::vector<uint8_t>();
  };
  const std::vector<uint8_t> first = store();
  ASSERT_FALSE(first.empty());
  const Handle firstBlock = GetDocumentSlot(kArpeggiatorSlot);
  struct Moved {
    int32_t offset;
    uint8_t value;
  } const moves[] = {{kArpStepIndex, 5}, {kArpDirection, 0xFF}, {kArpSecondaryStep, 2}, {kArpRunState, kArpRunStarting}};
  for (const Moved& m : moves)
    for (int32_t k : {0, 3}) ArpSlotAt(k)[m.offset] = m.value;
  EXPECT_EQ(first, store()) << "the engine's running state was saved";
  // The header's slot names the block it named before: its cell is written with the header.
  EXPECT_EQ(firstBlock.id, GetDocumentSlot(kArpeggiatorSlot).id) << "the document header changed between saves";

  LoadArpDocumentBlock(GetDocumentSlot(kArpeggiatorSlot));
  for (const Moved& m : moves) EXPECT_EQ(0, ArpSlotAt(3)[m.offset]) << m.offset;
  EXPECT_EQ(303, StepField(ArpPattern(ArpSlotAt(3), 0), 3, kArpStepTranspose)) << "the settings came back";
  Handle block = GetDocumentSlot(kArpeggiatorSlot);
  SetDocumentSlot(kArpeggiatorSlot, Handle());
  DisposeHandle(block);
}

// A block the arpeggiator could not read stays in the document as it came (the workspace is
// not saved over it); an arpeggiator never used puts no block into a document that had none.
TEST_F(ArpPresets, AnUnreadBlockIsKeptAndAnUnusedArpeggiatorAddsNone) {
  std::memset(gArpSlots[0], 0, kArpSlotBytes);
  ASSERT_EQ(0, ReplaceRemoteList(kRemoteLiveList, nullptr, 0));
  SetDocumentSlot(kArpeggiatorSlot, Handle());
  StoreArpDocumentBlock();
  EXPECT_FALSE(GetDocumentSlot(kArpeggiatorSlot)) << "an unused arpeggiator";

  const std::vector<uint8_t> junk(64, 0x5A);
  Handle foreign = NewHandle(Size(junk.size()));
  ASSERT_TRUE(foreign);
  std::memcpy(HandleData(foreign), junk.data(), junk.size());
  SetDocumentSlot(kArpeggiatorSlot, foreign);
  LoadArpDocumentBlock(foreign);
  MarkSlot(2);
  StoreArpDocumentBlock();
  Handle kept = GetDocumentSlot(kArpeggiatorSlot);
  ASSERT_EQ(foreign.id, kept.id);
  EXPECT_EQ(junk, std::vector<uint8_t>(HandleData(kept), HandleData(kept) + GetHandleSize(kept)));
  EXPECT_NE(nullptr, ArpSlotAt(2)) << "the workspace is left as it was";
  SetDocumentSlot(kArpeggiatorSlot, Handle());
  DisposeHandle(foreign);
}

}  // namespace
