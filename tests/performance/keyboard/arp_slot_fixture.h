// The arpeggiator tests' start: the timebase applied, slot 0 emptied and selected, every other
// slot gone; the same again at the end.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "performance/keyboard/arp_panel.h"
#include "sequencer/midi/arpeggiator/arp_slots.h"
#include "song/conductor/timebase.h"

class ArpSlotFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ApplyTimebase();
    std::memset(gArpSlots[0], 0, kArpSlotBytes);
    for (int32_t k = 1; k < kArpSlotCount; ++k) DisposeArpSlot(k);
    HandleKeyboardWindowCommand(nullptr, kArpSlotPopup, 1);
    slot_ = gArpSlots[0];
  }
  void TearDown() override {
    ShowArpPanel(false);
    for (int32_t k = 1; k < kArpSlotCount; ++k) DisposeArpSlot(k);
    HandleKeyboardWindowCommand(nullptr, kArpSlotPopup, 1);
  }
  uint8_t* slot_ = nullptr;
};
