// The click settings' record in the preferences: what is written reads back as the same clicks
// and accents, and a damaged record is refused whole, leaving the settings as they were.
#include "sequencer/clock/click_settings.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

ClickSettings Sample() {
  ClickSettings s;
  s.bar = ClickNote{0x93, 75, 101, 40};
  s.beat = ClickNote{0x9F, 85, 17, 255};
  s.accents[0] = ClickAccent{3, 110, false};
  s.accents[1] = ClickAccent{64, 90, true};
  s.accents[2] = ClickAccent{0, 0, false};
  return s;
}

TEST(ClickSettingsRecord, WhatIsWrittenReadsBackAsTheSameClicks) {
  uint8_t image[kClickImageSize];
  WriteClickSettingsImage(Sample(), image);
  ClickSettings read;
  ASSERT_TRUE(ReadClickSettingsImage(image, kClickImageSize, &read));
  for (const ClickNote* n : {&read.bar, &read.beat}) {
    const ClickNote& want = n == &read.bar ? Sample().bar : Sample().beat;
    EXPECT_EQ(n->status, want.status);
    EXPECT_EQ(n->note, want.note);
    EXPECT_EQ(n->velocity, want.velocity);
    EXPECT_EQ(n->length, want.length);
  }
  // Which beat of a bar of 64 takes which accent: only the first accent (beat 3); the
  // second is off but keeps its beat, the third is unused.
  for (int32_t beat = 1; beat <= 64; ++beat) {
    int applying = 0;
    for (const ClickAccent& a : read.accents) applying += ClickAccentApplies(a, beat);
    EXPECT_EQ(applying, beat == 3 ? 1 : 0) << "beat " << beat;
  }
  EXPECT_EQ(read.accents[0].velocity, 110);
  EXPECT_EQ(read.accents[1].beat, 64);
  EXPECT_TRUE(read.accents[1].off);
  EXPECT_EQ(read.deviceKind, Sample().deviceKind);
  EXPECT_EQ(read.deviceId, Sample().deviceId);
}

TEST(ClickSettingsRecord, ADamagedRecordIsRefusedWhole) {
  struct Case {
    const char* what;
    int32_t at;      // byte changed (-1: none)
    uint8_t value;
    int32_t size;
  } cases[] = {
      {"short", -1, 0, kClickImageSize - 1},   {"long", -1, 0, kClickImageSize + 1},
      {"bar status not a note-on", 0, 0x80, kClickImageSize},
      {"beat note above 127", 7, 128, kClickImageSize},
      {"bar velocity above 127", 2, 200, kClickImageSize},
      {"length above 255", 4, 1, kClickImageSize},
      {"accent beat byte with stray bits", 14, 0x40, kClickImageSize},
      {"accent velocity above 127", 17, 128, kClickImageSize},
  };
  for (const Case& c : cases) {
    uint8_t image[kClickImageSize + 1] = {};
    WriteClickSettingsImage(Sample(), image);
    if (c.at >= 0) image[c.at] = c.value;
    ClickSettings kept;
    kept.bar.velocity = 33;
    EXPECT_FALSE(ReadClickSettingsImage(image, c.size, &kept)) << c.what;
    EXPECT_EQ(kept.bar.velocity, 33) << c.what;
    EXPECT_EQ(kept.beat.note, ClickSettings().beat.note) << c.what;
  }
  ClickSettings untouched;
  EXPECT_FALSE(ReadClickSettingsImage(nullptr, kClickImageSize, &untouched));
}

}  // namespace
