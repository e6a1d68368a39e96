// The input source pop-up: the chosen MIDI inputs (not every source of the system), then
// "All Inputs", after "None" when asked; the current source's item lies under the point, and
// a release over an item names its source.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/coremidi/midi_services.h"
#include "platform/events/key_codes.h"
#include "sequencer/midi/coremidi_driver.h"
#include "song_dialogs/input_source_menu.h"
#include "toolkit/dialogs/drawn_popups.h"
#include "tests/shell/fields/fields_fixture.h"

namespace fields_test {
namespace {

class InputSourceMenuTest : public FieldsTest {
 protected:
  void SetUp() override {
    FieldsTest::SetUp();
    setenv("ZARIN_MIDI_DRIVERS", "virtual", 1);
    for (int k = 0; k < kMidiInputCount; ++k) saved_[k] = gMidiDriver.inputs[k];
    ASSERT_EQ(noErr, MIDIClientCreate(CFSTR("menu test"), nullptr, nullptr, &client_));
    for (int k = 0; k < kMidiInputCount; ++k) gMidiDriver.inputs[k] = {};
    a_ = Source("Keys A");
    b_ = Source("Keys B");
    Source("Not An Input");
    gMidiDriver.inputs[0] = {GetEndpointUniqueID(a_), a_};
    gMidiDriver.inputs[3] = {GetEndpointUniqueID(b_), b_};
  }
  void TearDown() override {
    for (MIDIEndpointRef e : made_) MIDIEndpointDispose(e);
    if (client_) MIDIClientDispose(client_);
    for (int k = 0; k < kMidiInputCount; ++k) gMidiDriver.inputs[k] = saved_[k];
    FieldsTest::TearDown();
  }
  MIDIEndpointRef Source(const char* name) {
    CFStringRef text = CFStringCreateWithCString(nullptr, name, kCFStringEncodingUTF8);
    MIDIEndpointRef e = 0;
    EXPECT_EQ(noErr, MIDISourceCreate(client_, text, &e));
    CFRelease(text);
    made_.push_back(e);
    return e;
  }
  // Shows the menu at a point with the current source's item under it, and lets go rows
  // below (negative: above) it; its answer and the source chosen.
  std::pair<int32_t, uint32_t> Choose(uint32_t current, bool withNone, int rows, bool escape = false) {
    Point at = At(300, 400);
    PressAt(at);
    // The line height of the drawn pop-up: the menu is measured when it is built, so a first
    // run with a scripted release at the point itself finds it.
    const int lh = lineHeight_ ? lineHeight_ : 16;
    Point release = At(at.v + rows * lh + lh / 2, at.h + 5);
    if (escape) RunScript({Move(release), Key(0x1B, kVK_Escape), Hold(10), Up(release)});
    else RunScript({Move(release), Up(release)});
    uint32_t result = 12345;
    int32_t answer = ShowInputSourceMenu(current, withNone, at, &result);
    lineHeight_ = gPopUp.lineHeight;
    return {answer, result};
  }
  MIDIClientRef client_ = 0;
  MIDIEndpointRef a_ = 0, b_ = 0;
  std::vector<MIDIEndpointRef> made_;
  MidiEndpointEntry saved_[kMidiInputCount];
  int lineHeight_ = 0;
};

TEST_F(InputSourceMenuTest, TheChosenInputsThenAllInputsAndTheReleaseNamesTheSource) {
  Choose(0, false, 0);  // measures the rows
  const uint32_t a = GetEndpointUniqueID(a_), b = GetEndpointUniqueID(b_);
  struct Case {
    uint32_t current;
    bool withNone;
    int rows;
    uint32_t chosen;
  } cases[] = {
      {b, false, 0, b},  {b, false, -1, a},  {b, false, 1, kAllInputsSourceId},
      {kAllInputsSourceId, false, -2, a},    // "All Inputs" is the third item: no other source is listed
      {a, true, -1, kNoInputSourceId},       {kAllInputsSourceId, true, -3, kNoInputSourceId},
      {0x7777, true, 1, a},                  // an unknown current: the first item under the point
  };
  for (const Case& c : cases) {
    auto [answer, result] = Choose(c.current, c.withNone, c.rows);
    EXPECT_EQ(kInputSourceChosen, answer) << c.current << " " << c.rows;
    EXPECT_EQ(c.chosen, result) << c.current << " " << c.rows;
  }
  auto [answer, result] = Choose(a, false, 0, true);
  EXPECT_EQ(userCanceledErr, answer);
  EXPECT_EQ(12345u, result) << "nothing chosen, nothing written";
}

TEST_F(InputSourceMenuTest, SourcesAreNamedAsTheMenuShowsThem) {
  struct Case {
    uint32_t id;
    std::string name;
  } cases[] = {{GetEndpointUniqueID(a_), "Keys A"}, {kAllInputsSourceId, "All Inputs"}, {kKeyboardSourceId, "Keyboard"},
               {kNoInputSourceId, "None"}, {0x7777, ""}};
  for (const Case& c : cases) {
    Str255 name;
    GetInputSourceName(c.id, name);
    EXPECT_EQ(c.name, std::string(reinterpret_cast<const char*>(name + 1), name[0])) << c.id;
  }
}

}  // namespace
}  // namespace fields_test
