// The jukebox's instrument: found by its output keys and cached in the state, or by name.
#include <gtest/gtest.h>

#include <cstring>

#include "media/jukebox/jukebox_instrument.h"
#include "media/jukebox/jukebox_list.h"
#include "media/jukebox/jukebox_player.h"
#include "song/instruments/output_remap.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"

namespace {

class JukeboxInstrument : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CreateInstrumentTable(4, 18), noErr); }
  void TearDown() override { DisposeInstrumentTable(); }
  InstrumentView At(int32_t i) { return InstrumentView(GetInstrumentRecord(i)); }
  void Name(int32_t i, const char* text) {
    StringPtr name = At(i).Name();
    name[0] = uint8_t(std::strlen(text));
    std::memcpy(name + 1, text, name[0]);
  }
};

TEST_F(JukeboxInstrument, TheOutputKeysFindTheBestInstrumentAndTheStateKeepsIt) {
  for (int i : {1, 2}) {
    At(i).SetPort(0, 2);
    At(i).SetChannel(0, 3);
  }
  At(2).SetDeviceKind(0, 19);
  JukeboxState state;
  state.instrumentKeys[0] = 19, state.instrumentKeys[1] = 2, state.instrumentKeys[2] = 3;
  EXPECT_EQ(FindJukeboxInstrument(&state), 2);
  EXPECT_EQ(state.instrumentNumber, 2);
  state.instrumentKeys[0] = 18;
  EXPECT_EQ(FindJukeboxInstrument(&state), 1);
}

// The jukebox's output is one of the program's outputs that remapping rewrites: a missing
// pair it names moves to the replacement with the rest, and the jukebox finds its instrument
// there.
TEST_F(JukeboxInstrument, RemappingMovesTheJukeboxsOutputWithTheOthers) {
  InstallJukeboxPlayerHooks();
  At(1).SetPort(0, 1);
  At(1).SetChannel(0, 3);
  const JukeboxState saved = gJukebox;
  gJukebox.instrumentKeys[0] = 19, gJukebox.instrumentKeys[1] = 6, gJukebox.instrumentKeys[2] = 3;
  ClearRemapTable();
  const unsigned char name[] = "\x04Gone";
  AddPortRemap(19, 6, name);
  ASSERT_EQ(1, gRemapCount);
  gRemapTable[0].newKind = 18;
  gRemapTable[0].newPort = 1;
  ApplyOutputRemapping(false);
  EXPECT_EQ(18, gJukebox.instrumentKeys[0]);
  EXPECT_EQ(1, gJukebox.instrumentKeys[1]);
  EXPECT_EQ(1, FindJukeboxInstrument(&gJukebox));
  ClearRemapTable();
  gJukebox = saved;
}

TEST_F(JukeboxInstrument, ANameFindsTheFirstInstrumentSpelledExactlySo) {
  Name(0, "Piano");
  Name(1, "Strings");
  Name(2, "strings");
  Name(3, "Strings");
  const unsigned char strings[] = "\x07Strings";
  const unsigned char lower[] = "\x07strings";
  const unsigned char missing[] = "\x04Horn";
  EXPECT_EQ(FindInstrumentByName(strings), 1);
  EXPECT_EQ(FindInstrumentByName(lower), 2);
  EXPECT_EQ(FindInstrumentByName(missing), -1);
}

}  // namespace
