// What a strip sends when its values change: the level (audibility, the volume controller, a
// shown send), the control change with controller 7 shaped by the master factor, the filled
// system-exclusive template, nothing for strips that play through the engine (their values go
// into their rack's points); the master volume words; program changes; the reset commands and
// the sustain release.
#include <gtest/gtest.h>

#include <cstring>

#include "editors/automation/automation_points.h"
#include "mixer/outputs/instrument_values.h"
#include "mixer/outputs/midi_reset_menu.h"
#include "mixer/outputs/value_moves.h"
#include "mixer/outputs/value_templates.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "sequencer/midi/midi_input.h"
#include "sequencer/midi/realtime_processors.h"
#include "sequencer/midi/recording/record_buffers.h"
#include "sequencer/midi/recording/record_channel.h"
#include "sequencer/midi/recording/record_start_hooks.h"
#include "song/events/data_events.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/utility_track_access.h"
#include "song_dialogs/output_choices.h"
#include "song_dialogs/part_outputs.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/instrument_volumes.h"
#include "song/instruments/rack_automation_fields.h"
#include "tests/mixer/outputs/strip_output_fixture.h"

namespace strip_test {
namespace {

using Bytes = std::vector<uint8_t>;

// A template of the message with the value, channel and checksum at those positions (1-based).
Handle MakeTemplate(const Bytes& message, uint8_t lo, uint8_t hi, int32_t value, int32_t channel, int32_t check) {
  // A header followed by the message bytes at kTemplateMessage: a big-endian 16-bit length, the
  // range bytes, and three big-endian 32-bit positions; the value parameter is the value's
  // position, not a value.
  Handle h = NewHandleClear(Size(kTemplateMessage + message.size()));
  uint8_t* t = reinterpret_cast<uint8_t*>(*h);
  WriteU16BE(t + kTemplateLength, uint16_t(message.size()));
  t[kTemplateMinimum] = lo;
  t[kTemplateMaximum] = hi;
  WriteU32BE(t + kTemplateValuePosition, uint32_t(value));
  WriteU32BE(t + kTemplateChannelPosition, uint32_t(channel));
  WriteU32BE(t + kTemplateChecksumPosition, uint32_t(check));
  std::memcpy(t + kTemplateMessage, message.data(), message.size());
  return h;
}

TEST(ValueTemplates, TheChecksumCoversTheBytesBetweenTheCommandAndTheChecksum) {
  // The bytes after 0x12 up to the checksum sum to 0x40 + 0x00 + 0x7F = 0xBF, which is 63 modulo
  // 128, and 128 − 63 = 65 = 0x41 is what is expected.
  const Bytes reset{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
  EXPECT_EQ(TemplateChecksum(reset.data(), int32_t(reset.size())), 0x41);
  const Bytes whole{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x40, 0x00, 0x00, 0xF7};  // 0x80: & 127 = 0
  EXPECT_EQ(TemplateChecksum(whole.data(), int32_t(whole.size())), 0);
}

TEST(ValueTemplates, TheValueChannelAndChecksumAreFilledWherePositionsLieInTheMessage) {
  // A level message: value at 8, channel at 3, checksum at 10.
  const Bytes message{0xF0, 0x41, 0x00, 0x42, 0x12, 0x40, 0x10, 0x00, 0x00, 0xF7};
  // The range 20..100 turns value 127 into 100 (0x64), 0 into 20 (0x14) and 64 into 60 (0x3C);
  // channel 5 lands at position 3; a checksum at 9 covers positions 6 to 8: 0x40 + 0x10 + 0x64 =
  // 0xB4, 52 modulo 128, so 128 − 52 = 0x4C. Position 0 writes no checksum, and positions outside
  // the 10-byte message (11, −4) leave it as it was.
  struct Case {
    int32_t valuePos, channelPos, checkPos, value;
    Bytes expected;
  } cases[] = {
      {8, 3, 9, 127, {0xF0, 0x41, 0x05, 0x42, 0x12, 0x40, 0x10, 0x64, 0x4C, 0xF7}},  // 20 + 80
      {8, 3, 9, 0, {0xF0, 0x41, 0x05, 0x42, 0x12, 0x40, 0x10, 0x14, 0x1C, 0xF7}},
      {8, 3, 0, 64, {0xF0, 0x41, 0x05, 0x42, 0x12, 0x40, 0x10, 0x3C, 0x00, 0xF7}},  // no checksum
      {11, 0, -4, 64, message},                                                    // outside: nothing
  };
  for (const Case& c : cases) {
    Handle t = MakeTemplate(message, 20, 100, c.valuePos, c.channelPos, c.checkPos);
    // Filled with 0xEE so that any byte written past the returned length shows.
    Bytes out(64, 0xEE);
    int32_t n = FillValueTemplate(t, c.value, 5, out.data(), int32_t(out.size()));
    ASSERT_EQ(n, int32_t(message.size()));
    EXPECT_EQ(Bytes(out.begin(), out.begin() + n), c.expected) << "value at " << c.valuePos;
    EXPECT_EQ(out[size_t(n)], 0xEE) << "nothing written past the message";
    DisposeHandle(t);
  }
}

TEST(ValueTemplates, ATemplateShorterThanItsStatedMessageIsRefused) {
  Handle t = MakeTemplate({0xF0, 0x01, 0xF7}, 0, 127, 2, 0, 0);
  // The stated length of 40 goes beyond the three message bytes the handle holds, so nothing is
  // filled; a cleared 12-byte handle is refused the same way.
  WriteU16BE(reinterpret_cast<uint8_t*>(*t) + kTemplateLength, 40);
  uint8_t out[64];
  EXPECT_EQ(FillValueTemplate(t, 10, 0, out, sizeof out), 0);
  Handle stub = NewHandleClear(12);
  EXPECT_EQ(FillValueTemplate(stub, 10, 0, out, sizeof out), 0);
  DisposeHandle(t);
  DisposeHandle(stub);
}

TEST(VolumeCurve, EachGainLeadsBackToItsVolume) {
  // The curve runs from 0 to 32768, rises strictly, and LookupVolumeCurveIndex leads every entry
  // back to its index.
  EXPECT_EQ(gVolumeCurve[0], 0);
  EXPECT_EQ(gVolumeCurve[127], 32768);
  for (int32_t v = 1; v < kVolumeCurveSize; ++v) {
    EXPECT_GT(gVolumeCurve[size_t(v)], gVolumeCurve[size_t(v - 1)]);
    EXPECT_EQ(LookupVolumeCurveIndex(gVolumeCurve[size_t(v)]), v);
  }
  // Gains at or below 0 map to 0; 1 maps to 1, and 32767, just below the top entry, maps to 127.
  EXPECT_EQ(LookupVolumeCurveIndex(0), 0);
  EXPECT_EQ(LookupVolumeCurveIndex(-5), 0);
  EXPECT_EQ(LookupVolumeCurveIndex(1), 1);
  EXPECT_EQ(LookupVolumeCurveIndex(32767), 127);
}

TEST_F(StripOutputTest, TheLevelSentFollowsAudibilityTheControllerAndTheShownSend) {
  uint8_t* r = Strip(1, 0, 0);
  gCurrentInstrument = 1;
  // With controller 7 the volume is clamped to 127 and an inaudible strip reads 0 either way; with
  // controller 11 the raw 300 passes and only the audible-only reading drops to 0. Part 2 shows
  // send 1, whose level 77 counts for the audible-only reading when its flag byte has 0x10 and
  // gives 0 when not; part 9 names no send and falls back to the volume.
  struct Case {
    bool audible;
    uint8_t controller;
    int16_t volume;  // stored raw, as a damaged document may hold it
    uint8_t part, sendFlags;
    uint16_t sendLevel;
    int32_t audibleOnly, plain;
  } cases[] = {
      {true, 7, 100, 0, 0, 0, 100, 100},   {false, 7, 100, 0, 0, 0, 0, 0},
      {true, 7, 300, 0, 0, 0, 127, 127},   {true, 11, 300, 0, 0, 0, 300, 300},
      {false, 11, 90, 0, 0, 0, 0, 90},     {true, 7, 100, 2, 0x10, 77, 77, 100},
      {true, 7, 100, 2, 0x00, 77, 0, 100}, {true, 7, 100, 9, 0x10, 77, 100, 100},  // no send 9
  };
  for (const Case& c : cases) {
    r[kInstFlags] = c.audible ? kInstFlagActive : 0;
    r[kInstVolumeController] = c.controller;
    WriteI16BE(r + kInstVolume, c.volume);
    gInstrumentWindowPart = c.part;
    WriteU16BE(r + kInstSends + kInstSendSize, c.sendLevel);
    // Byte 3 of send 1 holds its flags.
    r[kInstSends + kInstSendSize + 3] = c.sendFlags;
    EXPECT_EQ(GetCurrentInstrumentLevel(true), c.audibleOnly) << int(c.controller) << " part " << int(c.part);
    EXPECT_EQ(GetCurrentInstrumentLevel(false), c.plain) << int(c.controller) << " part " << int(c.part);
  }
  gInstrumentWindowPart = 0;
  gCurrentInstrument = GetMasterIndex();  // the master counts as controller 7
  GetMasterEntry()[kInstVolumeController] = 11;
  // An inactive master with controller 11 still reads 0, as an inaudible controller-7 strip does.
  GetMasterEntry()[kInstFlags] = 0;
  EXPECT_EQ(GetCurrentInstrumentLevel(false), 0);
}

TEST_F(StripOutputTest, VolumeAndPanLeaveAsControlChangesVolumeShapedByTheMasterFactor) {
  // Strip 2 is on channel 3 and port 9, as the 0xB3 status and the port of the first message show.
  Strip(2, 3, 9);
  SetStripVolumeAndSend(2, 100);
  SetStripPanAndSend(2, 20);
  // A factor of 2048 halves the volume sent, 100 to 50, while the pan goes out unscaled and the
  // record keeps the values asked for.
  gMidiVolumeFactor = 2048;
  SetStripVolumeAndSend(2, 100);
  SetStripPanAndSend(2, 100);
  ASSERT_EQ(gSent.size(), 4u);
  EXPECT_EQ(gSent[0].bytes, (Bytes{0xB3, 7, 100}));
  EXPECT_EQ(gSent[1].bytes, (Bytes{0xB3, 10, 20}));
  EXPECT_EQ(gSent[2].bytes, (Bytes{0xB3, 7, 50}));
  EXPECT_EQ(gSent[3].bytes, (Bytes{0xB3, 10, 100})) << "a pan is not scaled";
  EXPECT_EQ(gSent[0].port, 9);
  EXPECT_EQ(GetInstrumentVolume(GetInstrumentRecord(2)), 100);
  EXPECT_EQ(GetInstrumentRecord(2)[kInstPan], 100);
  EXPECT_EQ(gCurrentInstrument, 0) << "the current strip is kept";
}

TEST_F(StripOutputTest, AMutedStripSendsVolumeZeroAndOtherControllersGoUnshaped) {
  uint8_t* r = Strip(1, 0, 0);
  // A strip without kInstFlagActive sends volume 0 on controller 7; with controller 11 the volume
  // goes out as asked, even at factor 2048.
  r[kInstFlags] = 0;
  SetStripVolumeAndSend(1, 90);
  r[kInstFlags] = kInstFlagActive;
  r[kInstVolumeController] = 11;
  gMidiVolumeFactor = 2048;
  SetStripVolumeAndSend(1, 90);
  ASSERT_EQ(gSent.size(), 2u);
  EXPECT_EQ(gSent[0].bytes, (Bytes{0xB0, 7, 0}));
  EXPECT_EQ(gSent[1].bytes, (Bytes{0xB0, 11, 90}));
}

TEST_F(StripOutputTest, AStripThatPlaysThroughThePlugInHostGetsNoControlChange) {
  uint8_t* r = Strip(1, 0, 0);
  // A plug-in device kind sends no control change, though the volume is still stored in the
  // record.
  r[kInstDeviceKinds] = kDeviceKindPlugin;
  SetStripVolumeAndSend(1, 90);
  SetStripPanAndSend(1, 10);
  EXPECT_TRUE(gSent.empty());
  EXPECT_EQ(GetInstrumentVolume(r), 90);
}

TEST_F(StripOutputTest, AVolumeTemplateSendsTheFilledMessageOnlyWhileOutputPartZeroIsInUse) {
  // Value at 8, channel at 3, checksum at 9: the strip's channel 6 lands at position 3, 127 at 8,
  // and 0x40 + 0x10 + 0x7F = 0xCF, 79 modulo 128, gives 128 − 79 = 0x31.
  uint8_t* r = Strip(1, 6, 2);
  Handle t = MakeTemplate({0xF0, 0x41, 0x00, 0x42, 0x12, 0x40, 0x10, 0x00, 0x00, 0xF7}, 0, 127, 8, 3, 9);
  WriteU32BE(r + kInstVolumeAssignment, t.id);
  r[kInstMixerFlags] |= kVolumeThroughTemplate;
  SetStripVolumeAndSend(1, 127);
  ASSERT_EQ(gSent.size(), 1u);
  EXPECT_EQ(gSent[0].bytes, (Bytes{0xF0, 0x41, 0x06, 0x42, 0x12, 0x40, 0x10, 0x7F, 0x31, 0xF7}));
  // With the part mask cleared, output part 0 is not in use and the template sends nothing, while
  // the pan, having no template, still goes out as a control change.
  r[kInstPartMask] = 0;
  SetStripVolumeAndSend(1, 50);
  EXPECT_EQ(gSent.size(), 1u) << "nothing at all without output part 0";
  SetStripPanAndSend(1, 50);
  EXPECT_EQ(gSent.size(), 2u) << "the pan has no template: a control change";
}

// While value moves are not recorded, a plain MIDI strip that a track of the song plays through
// hands each value to the sequencer's input: the recorder, recording, takes the control change
// into its ring as a controller played into it, or the filled template into its buffer as a
// system-exclusive event. A strip no track plays through, one that plays through the plug-in
// host, and a recorder that does not record take nothing; the value is sent to the output either
// way.
TEST_F(StripOutputTest, AValueNotRecordedHereIsHandedToTheSequencersInputForRecording) {
  // One song slot holding a song of one track that plays strip 2.
  gSongHandles = NewHandleClear(4);
  gSongCount = 1;
  AssignUniqueSongId();
  gCurrentSongIndex = 0;
  ASSERT_EQ(noErr, AddSong(SongBlockSize(0)));
  ASSERT_EQ(noErr, CreateSongTracks(1, 1));
  SetCurrentTrackIndex(0);
  gCurrentTrack[kTrackFlags] |= kTrackFlagPlaysInstrument;
  WriteU16BE(gCurrentTrack + kTrackInstruments, uint16_t(2 << 8));
  gCurrentTrack[kTrackMidiOutput] = 12;  // no strip's port
  ASSERT_NE(CreateDefaultInputProcessor(), nullptr);
  RealtimeProcessor* recorder = GetRecorder();
  ASSERT_NE(recorder, nullptr);
  // The input flags are kept and put back at the end; system-exclusive recording is turned on and
  // the record window spans every tick.
  const uint32_t sysexFlags = gMidiInputFlags;
  gMidiInputFlags |= kInputRecordSysEx;
  gRecordStartTick = 0;
  gRecordEndTick = 0xFFFFFFFF;
  // Drains the recorder's ring into status, data1, data2 triples, leaving it empty for the next
  // check.
  auto ring = [&] {
    std::vector<Bytes> taken;
    RingMessage m;
    while (PopMidiInputRing(recorder, &m)) taken.push_back({m.status, m.data1, m.data2});
    return taken;
  };
  Strip(1, 4, 3);  // played by no track
  uint8_t* played = Strip(2, 3, 9);
  uint8_t* host = Strip(3, 0, 0);
  host[kInstDeviceKinds] = kDeviceKindPlugin;
  WriteU16BE(gCurrentTrack + kTrackInstruments, uint16_t(2 << 8));

  SetStripVolumeAndSend(2, 100);
  // Before PrepareRecordBuffer the recorder is not recording, so the value is sent but nothing
  // lands in the ring.
  EXPECT_TRUE(ring().empty()) << "the recorder does not record: nothing is kept";
  ASSERT_EQ(noErr, PrepareRecordBuffer(recorder, 1024));
  const struct {
    const char* what;
    int32_t strip;
    bool volume;
    int32_t value;
    std::vector<Bytes> handed;
  } cases[] = {
      {"a volume of the played strip", 2, true, 90, {{0xB3, 7, 90}}},
      {"a pan of the played strip", 2, false, 20, {{0xB3, 10, 20}}},
      {"a strip no track plays through", 1, true, 80, {}},
      {"a strip of the plug-in host", 3, true, 70, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.volume ? SetStripVolumeAndSend(c.strip, c.value) : SetStripPanAndSend(c.strip, c.value);
    EXPECT_EQ(ring(), c.handed);
  }
  // Through the volume template: the filled message becomes a system-exclusive event.
  Handle t = MakeTemplate({0xF0, 0x41, 0x00, 0x42, 0x12, 0x40, 0x10, 0x00, 0x00, 0xF7}, 0, 127, 8, 3, 9);
  WriteU32BE(played + kInstVolumeAssignment, t.id);
  played[kInstMixerFlags] |= kVolumeThroughTemplate;
  // The buffer's write offset before the send; the recorded event starts there.
  const uint32_t before = recorder->record.write;
  gSent.clear();
  SetStripVolumeAndSend(2, 127);
  ASSERT_EQ(gSent.size(), 1u);
  const Bytes filled = gSent[0].bytes;  // what the output got: the recorder takes the same
  ASSERT_EQ(filled.size(), 10u);
  EXPECT_EQ(filled[7], 0x7F);
  ASSERT_GT(recorder->record.write, before) << "no system-exclusive event was recorded";
  const uint8_t* e = RecordBufferBytes(recorder) + before;
  // The event's data holds the filled message without its leading 0xF0, and the ring stays empty:
  // a template value goes to the buffer, not the ring.
  EXPECT_EQ(Bytes(e + kDataEventData, e + kDataEventData + filled.size() - 1), Bytes(filled.begin() + 1, filled.end()));
  EXPECT_TRUE(ring().empty());

  // Undoes the setup: buffer size 0, template, input flags, processor, song and slot table.
  PrepareRecordBuffer(recorder, 0);
  DisposeHandle(t);
  gMidiInputFlags = sysexFlags;
  DisposeDefaultInputProcessor();
  DisposeSong();
  DisposeHandle(gSongHandles);
  gSongHandles = Handle();
  gSongCount = 0;
}

TEST_F(StripOutputTest, TheMasterVolumeSetsTheLevelAndGainWords) {
  // Level words come to 4096 × v / 127 rounded (64 gives 2064.1, so 2064; 2 gives 64.5, so 65);
  // the expected gains agree with 4096 × (v / 127)² rounded (1040 for 64, 1 for 2). Values above
  // 127 are stored as 127 and below 0 as 0, and gMidiVolumeFactor takes the level.
  struct Case {
    int32_t asked, stored, level, gain;
  } cases[] = {{127, 127, 4096, 4096}, {200, 127, 4096, 4096}, {0, 0, 0, 0},
               {64, 64, 2064, 1040},   {2, 2, 65, 1},          {-3, 0, 0, 0}};  // 2: 64.5 rounds up
  for (const Case& c : cases) {
    SetMasterVolumeFromWindow(c.asked);
    EXPECT_EQ(GetInstrumentVolume(GetMasterEntry()), c.stored) << c.asked;
    EXPECT_EQ(gMasterGain, c.level) << c.asked;
    EXPECT_EQ(gMasterCurveGain, c.gain) << c.asked;
    EXPECT_EQ(gMidiVolumeFactor, c.level) << c.asked;
  }
  // Leaves the master at full volume, level 4096.
  SetMasterVolumeFromWindow(127);
}

TEST_F(StripOutputTest, SettingTheMasterVolumeResendsEveryMidiStripButPlugIns) {
  // Four strips on channels 0 to 3, port 0; strip 2 plays through the plug-in host, so three
  // strips send a volume and a pan each, six messages with strip 3's last.
  for (int32_t i = 0; i < 4; ++i) Strip(i, uint8_t(i), 0);
  GetInstrumentRecord(2)[kInstDeviceKinds] = kDeviceKindPlugin;
  gInstrumentWindowPart = 1;
  SetMasterVolumeFromWindow(127);
  ASSERT_EQ(gSent.size(), 6u);
  // Part 1 is shown, yet the resend uses each strip's own volume and leaves the shown part at 1.
  EXPECT_EQ(gSent[4].bytes, (Bytes{0xB3, 7, 127})) << "the strips' own volume, not the shown send";
  EXPECT_EQ(gSent[5].bytes, (Bytes{0xB3, 10, 64}));
  EXPECT_EQ(gInstrumentWindowPart, 1);
}

TEST_F(StripOutputTest, AProgramChosenFromOneIsStoredAndSentLessOne) {
  uint8_t* r = Strip(1, 4, 0);
  r[kInstOptions] |= kInstOptionProgramsFromOne;
  // With kInstOptionProgramsFromOne program 5 goes out as 4, without it as 5; either way 5 is what
  // kInstProgram and kInstTrackByte71 hold.
  SendProgramChange(r, 5);
  r[kInstOptions] = 0;
  SendProgramChange(r, 5);
  ASSERT_EQ(gSent.size(), 2u);
  EXPECT_EQ(gSent[0].bytes, (Bytes{0xC4, 4}));
  EXPECT_EQ(gSent[1].bytes, (Bytes{0xC4, 5}));
  EXPECT_EQ(r[kInstProgram], 5);
  EXPECT_EQ(r[kInstTrackByte71], 5);
}

TEST_F(StripOutputTest, TheResetCommandsReachEveryOutput) {
  // The plug-in instrument driver slot gets the kKeepProc procedure for this test and is cleared
  // again below.
  SetDriverProcById(kPluginInstrumentDriverProc, GetDriverProcById(kKeepProc));
  // Item 3 sends one system-exclusive message; item 11 sends controller 122 with 127 on each of
  // the 16 channels, 0xB0 to 0xBF; the separator items send nothing.
  HandleMidiResetMenu(3);
  ASSERT_EQ(gSent.size(), 1u);
  EXPECT_EQ(gSent[0].bytes, (Bytes{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}));
  gSent.clear();
  HandleMidiResetMenu(11);
  ASSERT_EQ(gSent.size(), 16u);
  EXPECT_EQ(gSent[0].bytes, (Bytes{0xB0, 122, 127}));
  EXPECT_EQ(gSent[15].bytes, (Bytes{0xBF, 122, 127}));
  gSent.clear();
  for (int16_t separator : {2, 4, 6, 9, 12, 14, 19}) HandleMidiResetMenu(separator);
  EXPECT_TRUE(gSent.empty());
  SetDriverProcById(kPluginInstrumentDriverProc, nullptr);
  uint8_t record[16];
  const uint8_t message[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
  // A 6-byte message becomes a 12-byte record: 0x80, the length 12, a zero 32-bit word, then the
  // message; 8 bytes of room are too few and give 0.
  ASSERT_EQ(BuildResetRecord(message, 6, record, sizeof record), 12);
  EXPECT_EQ(record[0], 0x80);
  EXPECT_EQ(record[1], 12);
  EXPECT_EQ(ReadU32BE(record + 2), 0u);
  EXPECT_EQ(BuildResetRecord(message, 6, record, 8), 0) << "no room";
}

TEST_F(StripOutputTest, APortChangeReleasesTheSustainOnEveryPartInUse) {
  // Parts 0 and 2 are in use (mask 0x05): part 0 on channel 2 and port 5, part 2 on channel 9 and
  // port 6, its procedure in the third 4-byte slot at +8; each gets controller 64 with 0 through
  // its own port.
  uint8_t* r = Strip(1, 2, 5);
  r[kInstChannels + 2] = 9;
  r[kInstPorts + 2] = 6;
  WriteU32BE(r + kInstDriverProcs + 8, kKeepProc);
  r[kInstPartMask] = 0x05;
  ReleaseSustainOnParts(r);
  ASSERT_EQ(gSent.size(), 2u);
  EXPECT_EQ(gSent[0].bytes, (Bytes{0xB2, 64, 0}));
  EXPECT_EQ(gSent[0].port, 5);
  EXPECT_EQ(gSent[1].bytes, (Bytes{0xB9, 64, 0}));
  EXPECT_EQ(gSent[1].port, 6);
}

// Choosing another output for a part releases the sustain on the outputs being left; choosing
// the output the part already has sends nothing.
TEST_F(StripOutputTest, ChoosingAnotherOutputForAPartReleasesItsSustainFirst) {
  // The output choice is set to the kind and port the part already has, so applying it sends
  // nothing.
  uint8_t* r = Strip(1, 3, 5);
  gCurrentInstrument = 1;
  gCurrentInstrumentPart = 0;
  gOutputChoiceKind = r[kInstDeviceKinds];
  gOutputChoicePort = 5;
  ApplyOutputChoiceToPart();
  EXPECT_TRUE(gSent.empty()) << "the same output";
  WriteU32BE(r + kInstDriverProcs, kKeepProc);  // the choice resolved the part's procedure
  gOutputChoicePort = 7;
  // With port 7 chosen, the sustain release goes out on channel 3 through the old port 5 before
  // the part takes port 7.
  ApplyOutputChoiceToPart();
  ASSERT_EQ(gSent.size(), 1u);
  EXPECT_EQ(gSent[0].bytes, (Bytes{0xB3, 64, 0}));
  EXPECT_EQ(gSent[0].port, 5) << "sent through the port being left";
  EXPECT_EQ(r[kInstPorts], 7);
}

TEST_F(StripOutputTest, APlugInStripWritesItsValuesAsPointsOfItsRack) {
  uint8_t* r = Strip(1, 0, 0);
  r[kInstDeviceKinds] = kDeviceKindPlugin;
  OSErr err = noErr;
  // The strip gets an insert rack at 44100 Hz to hold its points.
  Handle rack = EnsureInsertRack(r + kInstInsertRack, 44100.0f, false, &err);
  ASSERT_EQ(err, noErr);
  SetInstrumentVolume(r, 100);
  r[kInstPan] = 30;
  // Send 2 targets bus 5, with level 70 and pan byte 90.
  SetSendBus(r, 2, 5);
  WriteU16BE(r + kInstSends + 2 * kInstSendSize, 70);
  r[kInstSends + 2 * kInstSendSize + 2] = 90;
  gCurrentInstrument = 1;
  // Written with part 0 shown, then with part 3; the list then ends at index 4 with one point per
  // kind: volume and send level as curve gains, pan and send pan as raw pans, the send points
  // carrying bus 5 as their index.
  ASSERT_EQ(noErr, WriteStripValues(true, 1, -1));
  gInstrumentWindowPart = 3;
  ASSERT_EQ(noErr, WriteStripValues(true, 1, -1));
  Handle list = GetRackAutomationList(rack);
  ASSERT_EQ(PointListEndIndex(list), 4);
  struct Want {
    uint8_t kind;
    uint16_t level;
    int16_t pan, target;
  } want[] = {{kAutomationVolume, gVolumeCurve[100], 0, 0}, {kAutomationPan, 0, 30, 0},
              {kAutomationSendLevel, gVolumeCurve[70], 0, 5}, {kAutomationSendPan, 0, 90, 5}};
  for (const Want& w : want) {
    bool found = false;
    for (int32_t i = 0; i < 4; ++i) {
      AutomationView p{PointRecordAt(list, i)};
      if (p.Kind() != w.kind) continue;
      found = true;
      if (w.kind == kAutomationVolume || w.kind == kAutomationSendLevel) EXPECT_EQ(p.Value(), w.level);
      else EXPECT_EQ(p.Pan(), w.pan);
      EXPECT_EQ(p.Index(), w.target) << int(w.kind);
    }
    EXPECT_TRUE(found) << "kind " << int(w.kind);
  }
  EXPECT_TRUE(gSent.empty()) << "writing sends nothing";
}

}  // namespace
}  // namespace strip_test
