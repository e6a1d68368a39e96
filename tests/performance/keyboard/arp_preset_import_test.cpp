// Arpeggiator presets in a system-exclusive block: the 7-bit packing undone, each record
// turned into a slot image (modes, gates, tones, spreads, long patterns split and linked),
// the records that end or are empty, blocks that are not such a block, and the files' names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "performance/keyboard/arp_patterns.h"
#include "performance/keyboard/arp_preset_import.h"
#include "performance/keyboard/arp_presets.h"
#include "platform/memory/byte_order.h"
#include "sequencer/midi/arpeggiator/arp_slots.h"
#include "song/conductor/timebase.h"
#include "tests/performance/keyboard/arp_preset_block.h"
#include "tests/test_support.h"

using namespace arp_test;

namespace {

int16_t Field(uint8_t* image, int32_t pattern, int32_t step, int32_t field) {
  return ArpStepField(ArpStep(ArpPattern(image, pattern), step), field);
}

class ArpPresetImport : public ::testing::Test {
 protected:
  void SetUp() override { ApplyTimebase(); }
};

TEST_F(ArpPresetImport, EachRecordBecomesASlotImage) {
  const std::vector<ImportStep> steps = {
      {-7, 101, 128, 7, 0x005},   // a tie; two tones share the spread
      {12, 33, 99, -1, 0x007},    // 33 % of a step; a spread below the tones' count keeps its sign
      {3, 0, 64, 5, 0x800},       // no gate: a rest
      {-24, 100, 1, 9, 0x000},    // no tones: a rest, no spread
      {0, 57, 127, -12, 0xF00F},  // only the mask's low 12 bits count
  };
  const std::vector<uint8_t> block = Block({Record("Odd Walk", 0x01, 5, 0x74, steps),
                                            Record("", 0x00, 0, 1),  // empty: left out
                                            Record("Long Chain", 0x12, 40, 2), Record("Twelve", 0x03, 20, 5),
                                            Record("End", 0x00, 49, 1), Record("After", 0x00, 4, 1)});
  std::vector<ArpImportedPreset> presets;
  ASSERT_TRUE(ReadArpPresetBlock(block.data(), block.size(), &presets));
  ASSERT_EQ(3u, presets.size()) << "the empty record is left out and the one of 49 steps ends the block";
  EXPECT_EQ("Odd Walk", presets[0].name);
  EXPECT_EQ("Long Chain", presets[1].name);
  EXPECT_EQ("Twelve", presets[2].name);

  uint8_t* odd = presets[0].image.data();
  uint8_t* pattern = ArpPattern(odd, 0);
  EXPECT_EQ(kArpPresetVersion, ReadU16BE(odd + kArpVersion));
  EXPECT_EQ(1u, ReadU32BE(odd + kArpPatternCount));
  EXPECT_EQ(uint32_t(gTicksPerQuarter), ReadU32BE(odd + kArpResolution));
  EXPECT_EQ(5, pattern[kArpStepCount]);
  EXPECT_EQ(3, pattern[kArpMode]) << "mode bits 1 play mode 3";
  EXPECT_EQ(0x01, pattern[kArpImportedMode]);
  EXPECT_EQ(kArpDefaultNoteValue, pattern[kArpNoteValue]);
  EXPECT_STREQ("Odd Walk", reinterpret_cast<const char*>(pattern + kArpPatternName));
  for (int32_t i = 0; i < 12; ++i)
    EXPECT_EQ(uint8_t(0x74 + 11 * i), pattern[kArpFixedKeys + i]) << "parameter " << i << " (its top bit unpacked)";
  struct Expected {
    int16_t transpose, velocity, length, choice;
    int8_t spread;
  };
  const Expected kExpected[] = {{-7, 128, 23, 16 + 5, 3}, {12, 99, 5, 16 + 7, -1}, {3, 64, 21, 16 + 0x800, 5},
                                {-24, 1, 21, 0, 0},        {0, 127, 8, 16 + 0x00F, -3}};
  for (int32_t s = 0; s < 5; ++s) {
    SCOPED_TRACE("step " + std::to_string(s));
    EXPECT_EQ(kExpected[s].transpose, Field(odd, 0, s, kArpStepTranspose));
    EXPECT_EQ(kExpected[s].velocity, Field(odd, 0, s, kArpStepVelocity));
    EXPECT_EQ(kExpected[s].length, Field(odd, 0, s, kArpStepLengthCode));
    EXPECT_EQ(kExpected[s].choice, Field(odd, 0, s, kArpStepChoice));
    EXPECT_EQ(kExpected[s].spread, int8_t(ArpStep(pattern, s)[kArpStepSpread]));
  }
  EXPECT_EQ(0, Field(odd, 0, 5, kArpStepVelocity)) << "steps beyond the count stay clear";

  // 40 steps: three linked patterns of 16, 16 and 8 steps, the last looping to the first.
  uint8_t* chain = presets[1].image.data();
  EXPECT_EQ(3u, ReadU32BE(chain + kArpPatternCount));
  const int32_t counts[3] = {16, 16, 8}, links[3] = {2, 3, 1};
  for (int32_t p = 0; p < 3; ++p) {
    SCOPED_TRACE("pattern " + std::to_string(p));
    uint8_t* q = ArpPattern(chain, p);
    EXPECT_EQ(counts[p], q[kArpStepCount]);
    EXPECT_EQ(links[p], q[kArpNextPattern]);
    EXPECT_EQ(p == 2, (q[kArpFlags] & kArpChainLoop) != 0);
    EXPECT_EQ(kArpFixedKeyMode, q[kArpMode]) << "bit 4 plays the fixed notes";
    EXPECT_EQ(0x12, q[kArpImportedMode]);
    EXPECT_EQ(kArpDefaultNoteValue, q[kArpNoteValue]);
    EXPECT_EQ(16 * p - 20, Field(chain, p, 0, kArpStepTranspose)) << "each pattern goes on where the last ended";
  }
  EXPECT_EQ(30 + 39, Field(chain, 2, 7, kArpStepVelocity));

  uint8_t* twelve = ArpPattern(presets[2].image.data(), 0);
  EXPECT_EQ(20, twelve[kArpStepCount]);
  EXPECT_EQ(1, twelve[kArpMode]);
  EXPECT_EQ(gNoteValueTicks[8], ReadU16BE(twelve + kArpStepLength)) << "more than 16 steps: twelve steps a bar";
}

// A block that is not one, or holds nothing to import, gives no presets.
TEST_F(ArpPresetImport, ABlockWithoutPresetsGivesNone) {
  std::vector<uint8_t> topBitSet = Block({Record("A", 0, 4, 1)});
  topBitSet[20] = 0x90;
  std::vector<uint8_t> cutShort = Block({Record("A", 0, 4, 1)});
  cutShort.erase(cutShort.begin() + 200, cutShort.end() - 1);
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
  };
  const Case kCases[] = {
      {"another tag", Block({Record("A", 0, 4, 1)}, 'C')},
      {"the third byte's top nibble differs", Block({Record("A", 0, 4, 1)}, 0x40)},
      {"a packed byte above 127", topBitSet},
      {"shorter than a record", cutShort},
      {"only empty records", Block({Record("A", 0, 0, 1), Record("B", 0, 0, 1)})},
      {"the first record ends the block", Block({Record("A", 0, 49, 1), Record("B", 0, 4, 1)})},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<ArpImportedPreset> presets;
    EXPECT_FALSE(ReadArpPresetBlock(c.data.data(), c.data.size(), &presets));
    EXPECT_TRUE(presets.empty());
  }
  const std::vector<uint8_t> ok = Block({Record("A", 0, 4, 1)}, '?');
  EXPECT_TRUE(IsArpPresetBlock(ok.data(), ok.size())) << "the third byte's low nibble is free";
}

// A block cut anywhere (the transfer broke off) gives the whole records before the cut and
// nothing of the record it cut into.
TEST_F(ArpPresetImport, ABlockCutShortKeepsOnlyItsWholeRecords) {
  const std::vector<uint8_t> whole = Block({Record("One", 0, 3, 1), Record("Two", 1, 7, 9), Record("Three", 2, 48, 90)});
  for (size_t cut = 7; cut < whole.size(); cut += 13) {
    std::vector<uint8_t> part(whole.begin(), whole.begin() + long(cut));
    part.push_back(0xF7);
    std::vector<ArpImportedPreset> presets;
    const bool read = ReadArpPresetBlock(part.data(), part.size(), &presets);
    const size_t packed = cut - 7;  // after the header: groups of a top-bit byte and 7 bytes
    const size_t unpacked = packed / 8 * 7 + (packed % 8 > 0 ? packed % 8 - 1 : 0);
    const size_t complete = std::min<size_t>(unpacked / kArpImportRecordBytes, 3);
    SCOPED_TRACE("cut at " + std::to_string(cut));
    EXPECT_EQ(complete, presets.size());
    EXPECT_EQ(read, !presets.empty());
  }
}

TEST(ArpPresetImportNames, FileNamesAreCutAndMadeSafe) {
  struct Case {
    const char* name;
    const char* file;
  };
  const Case kCases[] = {
      {"Odd Walk", "Odd Walk.MRT"},
      {"A/B:C\\D", "A-B-C-D.MRT"},
      {"Seventeen chars!!", "Seventeen chars!.MRT"},
      {"", "Arp.MRT"},
      {"..", "Arp.MRT"},
      {"Tail. ", "Tail.MRT"},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.file, ArpImportFileName(c.name)) << c.name;
}

}  // namespace
