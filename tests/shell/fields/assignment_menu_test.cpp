// The pop-up of an output's patch lists: "--" first when asked, the output's lists whose mask
// holds the channel, a list whose own port is absent shown in brackets, the current one
// marked; the list chosen takes the output it was chosen for.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mixer/outputs/assignment_menu.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "sequencer/midi/patch_name_lists.h"
#include "song/instruments/instrument_assignments.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/midi_port_table.h"
#include "song/prefs/preferences_assignments.h"
#include "toolkit/dialogs/drawn_popups.h"
#include "tests/shell/fields/fields_fixture.h"

namespace fields_test {
namespace {

class AssignmentMenuTest : public FieldsTest {
 protected:
  void SetUp() override {
    FieldsTest::SetUp();
    savedPorts_ = gPortTable, savedCount_ = gPortCount;
    savedTable_ = gInstrumentAssignments;
    gInstrumentAssignments = Handle();
    gPortTable = NewHandleClear(2 * kPortEntrySize);
    uint8_t* ports = reinterpret_cast<uint8_t*>(*gPortTable);
    WriteU16BE(ports, 301);
    std::memcpy(ports + kPortEntryName, "\005Synth", 6);
    WriteU16BE(ports + kPortEntrySize, 302);
    WriteU16BE(ports + kPortEntrySize + 2, kPortStateAbsentValue);
    std::memcpy(ports + kPortEntrySize + kPortEntryName, "\006[Gone]", 7);
    gPortCount = 2;
  }
  void TearDown() override {
    gMatchAssignmentsByPortId = false;
    DisposeAssignmentTableBlock(&gInstrumentAssignments);
    gInstrumentAssignments = savedTable_;
    DisposeHandle(gPortTable);
    gPortTable = savedPorts_, gPortCount = savedCount_;
    FieldsTest::TearDown();
  }
  static int32_t Add(uint8_t port, uint16_t mask, const char* name) {
    Str255 text;
    text[0] = uint8_t(std::strlen(name));
    std::memcpy(text + 1, name, text[0]);
    const AssignmentOutput output{kDeviceKindMidiPort, port, 301, 0};
    int32_t n = AddInstrumentAssignment(output, mask, text);
    SetAssignmentHandle(n, kAssignmentPatchNames, NewPatchNameList());
    return n;
  }
  static std::vector<std::string> Items() {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < gPopUp.itemCount; ++i) {
      Str255 text;
      GetPopUpItemText(int32_t(i), text);
      out.emplace_back(reinterpret_cast<const char*>(text + 1), text[0]);
      if (IsPopUpItemMarked(int32_t(i))) out.back() += " *";
    }
    return out;
  }
  Handle savedPorts_, savedTable_;
  uint8_t savedCount_ = 0;
};

TEST_F(AssignmentMenuTest, TheOutputsListsOnTheChannelAfterAnOptionalNoneItem) {
  const int32_t one = Add(0, 0x0001, "Pianos");
  const int32_t both = Add(0, 0x0003, "Organs");
  const int32_t strings = Add(0, 0x0002, "Strings");
  const int32_t moved = Add(1, 0xFFFF, "Old Kit");  // made while the output was port 1
  const AssignmentOutput output{kDeviceKindMidiPort, 0, 301, 0};
  struct Case {
    bool byId, withNone;
    int32_t channel, current;
    std::vector<std::string> items;
    std::vector<int32_t> entries;
  } cases[] = {
      {false, false, 0, both, {"Pianos", "Organs *"}, {one, both}},
      {false, true, 0, -1, {"-- *", "Pianos", "Organs"}, {one, both}},
      {false, false, -1, -1, {"Pianos", "Organs", "Strings"}, {one, both, strings}},
      // Matched by port id, the list made on port 1 is the output's too, its port shown absent.
      {true, true, 1, moved, {"--", "Organs", "Strings", "[Old Kit] *"}, {both, strings, moved}},
  };
  for (const Case& c : cases) {
    gMatchAssignmentsByPortId = c.byId;
    BeginPopUpMenu();
    EXPECT_EQ(c.entries, AddAssignmentMenuItems(output, c.channel, c.current, c.withNone)) << c.items.size();
    EXPECT_EQ(c.items, Items());
  }
}

}  // namespace
}  // namespace fields_test
