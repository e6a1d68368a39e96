/*
 * Tests the output-kind rules. NormalizeKindPair and its default form must agree, case by case, on
 * how a kind and a port are rewritten. GetDriverProcForKind must pick the right driver procedure
 * for each kind, names must exist for known kinds, and RefreshCurrentTrackDriver must normalize
 * the current track and store its procedure.
 */
#include <gtest/gtest.h>

#include <string>

#include "song/instruments/driver_procs.h"
#include "song/instruments/output_kinds.h"

namespace {

TEST(OutputKinds, NormalizeKindPairTable) {
  struct Case { uint8_t kind, port, kindOut, portOut; };
  const Case cases[] = {
      {4, 7, 4, 0},    {5, 3, 5, 0},    {11, 2, 11, 0},  {127, 9, 127, 0},  // port cleared
      {13, 5, 19, 5},                                                      // 13 becomes 19
      {18, 3, 18, 3},  {19, 2, 19, 2},  {20, 7, 20, 7},  {22, 1, 22, 1},  {24, 2, 24, 2},
      {21, 4, 21, 4},  // a ReWire port channel is the track's address on the device
      {7, 1, 0, 0},    {8, 4, 1, 0},    {9, 4, 2, 4},    {10, 4, 3, 4},     // 7-10 become 0-3
      {2, 5, 2, 5},    {3, 5, 3, 5},    {6, 3, 6, 3},    {14, 2, 14, 2},    // keep the port
      {0, 3, 0, 0},    {1, 3, 1, 0},    {12, 1, 12, 0},  {16, 9, 16, 0},
  };
  for (const Case& k : cases) {
    // Both forms start from the row's original pair, restored between the calls because each
    // rewrites it in place.
    uint8_t kind = k.kind, port = k.port;
    NormalizeKindPair(&kind, &port);
    EXPECT_EQ(kind, k.kindOut) << "kind " << int(k.kind);
    EXPECT_EQ(port, k.portOut) << "kind " << int(k.kind);
    kind = k.kind;
    port = k.port;
    NormalizeKindPairDefault(&kind, &port);
    // The default form must give the same pair as NormalizeKindPair for every row of the table.
    EXPECT_EQ(kind, k.kindOut);
    EXPECT_EQ(port, k.portOut);
  }
}

TEST(OutputKinds, DriverProcedures) {
  EXPECT_EQ(GetDriverProcForKind(5), kQuickTimeMusicDriverProc);
  EXPECT_EQ(GetDriverProcForKind(18), kMidiPortDriverProc);
  EXPECT_EQ(GetDriverProcForKind(20), kPluginInstrumentDriverProc);
  EXPECT_EQ(GetDriverProcForKind(21), kReWireDriverProc);
  EXPECT_EQ(GetDriverProcForKind(19), kAudioDriverProcBase + 19);  // the host audio driver
  EXPECT_EQ(GetDriverProcForKind(0), kDefaultDriverProc);
  EXPECT_EQ(GetDriverProcForKind(11), kDefaultDriverProc);
}

TEST(OutputKinds, NamesAreNeverEmptyForKnownKinds) {
  // The names are Pascal strings, so [0] is the length. Kinds 0 to 24 and 127 must have a
  // non-empty name, and kind 60 must get an empty one.
  for (int kind = 0; kind < 25; ++kind) EXPECT_GT(BuildOutputKindName(uint8_t(kind), 0)[0], 0) << kind;
  EXPECT_GT(GetOutputKindName(127, 0)[0], 0);
  EXPECT_EQ(BuildOutputKindName(60, 0)[0], 0);
}

}  // namespace

#include "platform/memory/byte_order.h"
#include "song/model/song_context.h"
#include "song/model/song_database.h"
#include "song/model/song_layout.h"

namespace {

TEST(OutputKinds, CurrentTrackDriverIsNormalisedAndStored) {
  ResetSongDatabase();
  ASSERT_NE(gCurrentTrack, nullptr);
  // Kind 9 with output 4 follows the table's row 9, 4 → 2, 4: the kind changes and the port is
  // kept.
  gCurrentTrack[kTrackType] = 9;
  gCurrentTrack[kTrackMidiOutput] = 4;
  RefreshCurrentTrackDriver();
  EXPECT_EQ(gCurrentTrack[kTrackType], 2);
  EXPECT_EQ(gCurrentTrack[kTrackMidiOutput], 4);
  // The procedure is stored big-endian at kTrackSetting208. Kind 2 maps to the default procedure;
  // switching to kind 18 then must store the MIDI port one.
  EXPECT_EQ(ReadU32BE(gCurrentTrack + kTrackSetting208), kDefaultDriverProc);
  gCurrentTrack[kTrackType] = 18;
  RefreshCurrentTrackDriver();
  EXPECT_EQ(ReadU32BE(gCurrentTrack + kTrackSetting208), kMidiPortDriverProc);
}

}  // namespace
