// The built-in General MIDI synth with the real sound font: sound after a note-on, silence
// after its note-off, events on their sample, and the note allocator's channels. The font opens
// in the background and a preset's samples are read when something first plays it: the tests
// wait for the synth, and render until a first note of a new instrument sounds.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/coremidi/core_midi.h"
#include "platform/coremidi/synth_engine.h"
#include "platform/system/host_time.h"
#include "tests/platform/coremidi/midi_test_support.h"
#include "tests/test_support.h"

namespace {

using midi_test::PacketList;
using midi_test::Rms;

constexpr double kRate = 48000.0;
constexpr uint32_t kBlock = 256;
constexpr double kAudible = 1e-3;
constexpr double kSilent = 1e-5;
constexpr double kLoadWait = 60.0;  // seconds a loaded machine may take to read the font

template <typename Pred>
bool WaitUntil(Pred pred) {
  return zarin_test::WaitUntil(pred, kLoadWait);
}

// Bytes a thread has read through system calls (its rchar).
uint64_t BytesRead(const std::string& task) {
  std::ifstream io(task + "/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return 0;
}

uint64_t BytesThisThreadRead() { return BytesRead("/proc/thread-self"); }

// Bytes the synth's loader thread has read (0 while it does not run).
uint64_t BytesTheLoaderRead() {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name == kSynthLoaderThreadName) return BytesRead(task.path());
  }
  return 0;
}

class BuiltInSynth : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(MIDIClientCreate(CFSTR("Tests"), nullptr, nullptr, &client_), noErr);
    ASSERT_EQ(MIDIOutputPortCreate(client_, CFSTR("Out"), &out_), noErr);
    synth_ = MIDIGetDestination(0);
    ASSERT_TRUE(BuiltInSynthIsReady()) << "the General MIDI sound font (fluid-soundfont-gm) is missing";
    ASSERT_EQ(PrepareBuiltInSynth(kRate), noErr);
    ASSERT_TRUE(WaitUntil([] { return BuiltInSynthSampleRate() == kRate; })) << "the sound font never loaded";
  }
  void TearDown() override { ShutDownMidiServices(); }

  void Send(std::vector<Byte> bytes, MIDITimeStamp stamp = 0) {
    PacketList list({{stamp, bytes}});
    ASSERT_EQ(MIDISend(out_, synth_, list.get()), noErr);
  }

  // Renders seconds of sound, block by block, at the time of each call; the left channel.
  std::vector<float> Render(double seconds) {
    std::vector<float> left(size_t(seconds * kRate)), right(left.size());
    for (size_t at = 0; at < left.size(); at += kBlock) {
      uint32_t n = uint32_t(std::min<size_t>(kBlock, left.size() - at));
      RenderBuiltInSynth(&left[at], &right[at], n, kRate);
    }
    return left;
  }

  // Renders block by block until the synth sounds (what was sent waits while its preset's
  // samples are read); false when it stays silent for kLoadWait seconds.
  bool RenderUntilSound(double rate = kRate) {
    std::vector<float> left(kBlock), right(kBlock);
    return WaitUntil([&] {
      RenderBuiltInSynth(left.data(), right.data(), kBlock, rate);
      return Rms(left, 0, kBlock) > kAudible;
    });
  }

  // A note stamped 10 ms into a buffer a second ahead starts on frame 480, within half a
  // synth block.
  void ExpectANoteStartsOnItsStamp(const std::vector<Byte>& note = {0x90, 60, 127}) {
  const MIDITimeStamp start = HostTimeNanos() + 1000000000ull;  // a buffer a second ahead
  Send(note, start + 10000000);                                  // 10 ms into it: frame 480
  std::vector<float> left(2048), right(2048);
  RenderBuiltInSynthAt(left.data(), right.data(), 2048, kRate, start);
  size_t first = 0;
  while (first < left.size() && std::fabs(left[first]) < 1e-6f) ++first;
  EXPECT_GE(first, 480u - 32);
  EXPECT_LE(first, 480u + 32 + 16);  // and a few frames of the attack's first rise
  EXPECT_GT(Rms(left, first, first + 480), kAudible);
  }

  zarin_test::ScopedEnv drivers_{"ZARIN_MIDI_DRIVERS", "none"};
  MIDIClientRef client_ = 0;
  MIDIPortRef out_ = 0;
  MIDIEndpointRef synth_ = 0;
};

TEST_F(BuiltInSynth, NoteOnSoundsAndNoteOffDiesAway) {
  EXPECT_LT(Rms(Render(0.1), 0, size_t(0.1 * kRate)), kSilent);
  Send({0x90, 60, 110});
  ASSERT_TRUE(RenderUntilSound()) << "the first note never sounded";
  std::vector<float> held = Render(0.5);
  EXPECT_GT(Rms(held, 0, held.size()), kAudible);
  Send({0x80, 60, 0});
  std::vector<float> after = Render(4.0);
  EXPECT_LT(Rms(after, after.size() - size_t(0.25 * kRate), after.size()), kSilent);
}

TEST_F(BuiltInSynth, EventStartsWithinHalfASynthBlockOfItsStamp) {
  ASSERT_TRUE(midi_test::LoadTheSynthPiano(out_, synth_));
  ExpectANoteStartsOnItsStamp();
}

// A silent synth stops running once its tails have died away: the stop must not cut a tail
// short, and a note after a long silence still starts on its stamp.
TEST_F(BuiltInSynth, ASilenceLongerThanTheTailsIsSkippedWithoutCuttingThemOrMovingNotes) {
  Send({0x90, 48, 127});
  ASSERT_TRUE(RenderUntilSound());
  Render(0.3);
  Send({0x80, 48, 0});
  std::vector<float> after = Render(6.0);
  size_t last = after.size();
  while (last > 0 && after[last - 1] == 0.0f) --last;
  ASSERT_LT(last, after.size()) << "the synth still runs six seconds after its last note";
  const size_t window = std::min(last, size_t(0.02 * kRate));
  EXPECT_LT(Rms(after, last - window, last), kSilent) << "the tail was cut while audible";
  ExpectANoteStartsOnItsStamp();
}

TEST_F(BuiltInSynth, FlushDropsWhatIsNotYetDue) {
  Send({0x90, 64, 110}, HostTimeNanos() + 50000000);
  ASSERT_EQ(MIDIFlushOutput(synth_), noErr);
  std::vector<float> left = Render(0.3);
  EXPECT_LT(Rms(left, 0, left.size()), kSilent);
}

TEST_F(BuiltInSynth, OtherRateIsSilentUntilPrepared) {
  Send({0x90, 67, 110});
  std::vector<float> left(kBlock), right(kBlock);
  RenderBuiltInSynth(left.data(), right.data(), kBlock, 44100.0);
  EXPECT_EQ(Rms(left, 0, kBlock), 0.0);
  ASSERT_EQ(PrepareBuiltInSynth(44100.0), noErr);
  EXPECT_EQ(BuiltInSynthSampleRate(), 44100.0);
  EXPECT_TRUE(RenderUntilSound(44100.0)) << "the queued note did not survive the rebuild";
}

TEST_F(BuiltInSynth, NoteChannelsPlayTheirInstruments) {
  NoteAllocator na = OpenNoteAllocatorComponent();
  ASSERT_NE(na, 0u);
  NoteRequest request{};
  request.info.polyphony = 2;
  request.info.typicalPolyphony = 0x00010000;
  ASSERT_EQ(NAStuffToneDescription(na, 41, &request.tone), noErr);  // violin
  NoteChannel channel = 0;
  ASSERT_EQ(NANewNoteChannel(na, &request, &channel), noErr);
  ASSERT_NE(channel, 0u);

  ASSERT_EQ(NASetController(na, channel, kControllerVolume, 127 << 8), noErr);
  ASSERT_EQ(NAPlayNote(na, channel, 69, 100), noErr);
  ASSERT_TRUE(RenderUntilSound()) << "the violin never sounded";
  std::vector<float> held = Render(0.5);
  EXPECT_GT(Rms(held, 0, held.size()), kAudible);
  ASSERT_EQ(NAPlayNote(na, channel, 69, 0), noErr);
  std::vector<float> after = Render(4.0);
  EXPECT_LT(Rms(after, after.size() - size_t(0.25 * kRate), after.size()), kSilent);

  // Sixteen channels in all.
  std::vector<NoteChannel> more;
  for (int i = 0; i < 15; ++i) {
    NoteChannel c = 0;
    ASSERT_EQ(NANewNoteChannel(na, &request, &c), noErr);
    more.push_back(c);
  }
  NoteChannel none = 0;
  EXPECT_EQ(NANewNoteChannel(na, &request, &none), notEnoughHardwareErr);
  ASSERT_EQ(NADisposeNoteChannel(na, channel), noErr);
  EXPECT_EQ(NAPlayNote(na, channel, 60, 100), paramErr);
  EXPECT_EQ(NANewNoteChannel(na, &request, &none), noErr);
  EXPECT_EQ(CloseNoteAllocatorComponent(na), noErr);
  EXPECT_EQ(NAPlayNote(na, more[0], 60, 100), paramErr);
}

// Selecting an instrument whose samples are not in memory would read them from the font on
// the thread that renders: the audio thread. It must read nothing there, and the notes that
// waited for the samples still sound, in their order, once they are in.
TEST_F(BuiltInSynth, TheRenderThreadReadsNoSamplesAndTheNotesThatWaitedSound) {
  const uint64_t before = BytesThisThreadRead();
  Send({0xC0, 40});              // violin
  Send({0xC9, 0});               // the standard drum kit
  Send({0x90, 69, 110});
  Send({0x99, 38, 110});         // a snare
  ASSERT_TRUE(RenderUntilSound()) << "the notes that waited for their samples were lost";
  std::vector<float> held = Render(0.3);
  EXPECT_GT(Rms(held, 0, held.size()), kAudible);
  EXPECT_LT(BytesThisThreadRead() - before, 64u * 1024) << "the render thread read the sound font";
}

// A program change is heard at the channel's next note: the loader reads the instrument's
// samples as soon as the change arrives, not at that note (until then it reads nothing).
TEST_F(BuiltInSynth, AProgramChangeReadsItsInstrumentBeforeANotePlaysIt) {
  const uint64_t before = BytesTheLoaderRead();
  Send({0xC3, 40});  // violin, on a channel that plays no note
  EXPECT_TRUE(WaitUntil([&] {
    Render(0.01);
    return BytesTheLoaderRead() > before;
  })) << "the violin's samples were not read";
}

// Instruments asked for ahead (a song opened) are read by the loader before anything plays
// them: their first notes then start on their stamps instead of waiting for their samples.
// (Instruments no other test here plays, so that none was read before.)
TEST_F(BuiltInSynth, InstrumentsAskedForAheadStartOnTheirStampsAtTheirFirstNotes) {
  struct Case {
    const char* what;
    BuiltInSynthInstrument instrument;
    std::vector<Byte> change, note;
  };
  const Case cases[] = {
      {"trumpet", {0, 0, 56, false}, {0xC3, 56}, {0x93, 67, 127}},
      {"a guitar", {0, 0, 24, false}, {0xC4, 24}, {0x94, 64, 127}},
      {"a drum kit", {0, 0, 8, true}, {0xC9, 8}, {0x99, 38, 127}},
  };
  std::vector<BuiltInSynthInstrument> asked;
  for (const Case& c : cases) {
    EXPECT_FALSE(BuiltInSynthInstrumentLoaded(c.instrument)) << c.what << " was read before it was asked for";
    asked.push_back(c.instrument);
  }
  PreloadBuiltInSynthInstruments(asked.data(), asked.size());
  for (const Case& c : cases)
    ASSERT_TRUE(WaitUntil([&] { return BuiltInSynthInstrumentLoaded(c.instrument); })) << c.what << " was never read";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Send(c.change);
    ExpectANoteStartsOnItsStamp(c.note);
    Send({Byte(0x80 | (c.note[0] & 0x0F)), c.note[1], 0});
    Render(3.0);  // its tail dies away
  }
}

// A note sent before the synth has opened its font (right after the program started) is
// held, not dropped as stale, even when the font takes longer than the stale limit to open.
TEST(BuiltInSynthStart, ANoteSentWhileTheFontOpensSoundsOnceItIsOpen) {
  zarin_test::ScopedEnv drivers{"ZARIN_MIDI_DRIVERS", "none"};
  MIDIClientRef client = 0;
  MIDIPortRef out = 0;
  ASSERT_EQ(MIDIClientCreate(CFSTR("Tests"), nullptr, nullptr, &client), noErr);
  ASSERT_EQ(MIDIOutputPortCreate(client, CFSTR("Out"), &out), noErr);
  ASSERT_EQ(PrepareBuiltInSynth(kRate), noErr);
  if (BuiltInSynthSampleRate() != 0) GTEST_SKIP() << "the font opened before a note could be sent";
  const MIDITimeStamp sent = HostTimeNanos();
  PacketList list({{sent, {0x90, 64, 110}}});
  ASSERT_EQ(MIDISend(out, MIDIGetDestination(0), list.get()), noErr);
  ASSERT_TRUE(WaitUntil([] { return BuiltInSynthSampleRate() == kRate; })) << "the sound font never loaded";
  // Later than any stale note could be when it is first rendered.
  ASSERT_TRUE(WaitUntil([&] { return HostTimeNanos() > sent + 400000000ull; }));
  std::vector<float> left(kBlock), right(kBlock);
  EXPECT_TRUE(WaitUntil([&] {
    RenderBuiltInSynth(left.data(), right.data(), kBlock, kRate);
    return Rms(left, 0, kBlock) > kAudible;
  })) << "the note sent while the font opened was lost";
  ShutDownMidiServices();
}

TEST_F(BuiltInSynth, ToneDescriptionsNameTheInstrument) {
  NoteAllocator na = OpenNoteAllocatorComponent();
  struct Case {
    SInt32 number;
    ComponentResult result;
    const char* name;
  };
  const Case cases[] = {
      {1, noErr, "Acoustic Grand Piano"},
      {128, noErr, "Gunshot"},
      {(1 << 7) + 1, noErr, "Acoustic Grand Piano"},  // bank LSB 1, program 0
      {kFirstDrumkit + 1, noErr, "Standard Kit"},
      {kFirstDrumkit + 26, noErr, "Analog Kit"},
      {kFirstDrumkit + 2, noErr, "Drum Kit 2"},
      {0, paramErr, ""},
      {-5, paramErr, ""},
  };
  for (const Case& c : cases) {
    ToneDescription td{};
    ASSERT_EQ(NAStuffToneDescription(na, c.number, &td), c.result) << c.number;
    if (c.result != noErr) continue;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(td.instrumentName + 1), td.instrumentName[0]), c.name);
    EXPECT_EQ(td.instrumentNumber, c.number);
    EXPECT_EQ(td.gmNumber, c.number);
  }
  ToneDescription td{};
  EXPECT_EQ(NAStuffToneDescription(na + 1000, 1, &td), paramErr);
  CloseNoteAllocatorComponent(na);
}

}  // namespace
