// The chain render: the signal moves between the two scratch tables plug-in by plug-in, bypass
// and mix-back follow the plug-ins' kinds, and every VST call gets pointer tables as long as
// the plug-in's own channel counts.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/engine/engine_channels.h"
#include "audio/render/channel_render.h"
#include "audio/devices/audio_driver.h"
#include "plugins/render/chain_render.h"
#include "plugins/render/plugin_render_errors.h"
#include "plugins/render/plugin_render_hooks.h"
#include "audio/engine/engine_plugin_hooks.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/plugin_instances.h"
#include "plugins/library/plugin_table.h"
#include "tests/audio/transport/capture_fixture.h"
#include "tests/plugins/instances/component_entry.h"
#include "tests/plugins/render/render_fixture.h"
#include "tests/test_support.h"

namespace {

using namespace render_test;

constexpr int32_t kFrames = 64;

class ChainRender : public ::testing::Test {
 protected:
  void SetUp() override {
    gAudioBufferFrames.store(kFrames);
    ASSERT_EQ(EnsureRenderBuffers(kRenderBufferCount, kRenderBufferCount, 1), 0);
    // What an earlier channel left behind in every scratch buffer.
    for (int32_t i = 0; i < kRenderBufferCount; ++i) {
      Fill(gRenderBuffers.chain[i], 0.5f);
      Fill(gRenderBuffers.second[i], 0.5f);
    }
    // The incoming signal: a ramp on the left, its negative on the right.
    for (int32_t f = 0; f < kFrames; ++f) {
      gRenderBuffers.chain[0][f] = float(f) / kFrames;
      gRenderBuffers.chain[1][f] = -float(f) / kFrames;
    }
    inputs_[0] = gRenderBuffers.chain[0];
    inputs_[1] = gRenderBuffers.chain[1];
  }
  void TearDown() override {
    UsePlainOutputCheck(false);
    for (auto& [p, probe] : probes_) DisposeProbe(p, probe);
    FreeRenderBuffers();
  }
  static void Fill(float* b, float v) {
    for (int32_t f = 0; f < gRenderBuffers.chainFrames; ++f) b[f] = v;
  }
  PluginInstance* Probe(int32_t ins, int32_t outs, bool replacing = true, float base = 1.0f, float step = 0.0f) {
    ProbeEffect* probe = NewProbeEffect(ins, outs, replacing);
    probe->base = base;
    probe->step = step;
    probe->addInput = ins > 0;
    PluginInstance* p = NewProbeInstance(probe);
    probes_.push_back({p, probe});
    return p;
  }
  ProbeEffect* ProbeOf(PluginInstance* p) { return static_cast<ProbeEffect*>(p->effect->object); }
  void Render(PluginInstance* head, int32_t channels = 2) {
    RenderInsertChain(head, inputs_, outputs_, kFrames, channels, &rendered_);
  }

  float* inputs_[kRenderBufferCount] = {};
  float* outputs_[kRenderBufferCount] = {};
  uint8_t rendered_ = 0;
  std::vector<std::pair<PluginInstance*, ProbeEffect*>> probes_;
};

// Two effects: the first writes into the second table, the second back into the chain table,
// and the result is each one's addition to the ramp in turn.
TEST_F(ChainRender, TwoEffectsAlternateBetweenTheScratchTables) {
  PluginInstance* a = Probe(2, 2, true, 1.0f);
  PluginInstance* b = Probe(2, 2, true, 10.0f);
  Render(LinkChain({a, b}));
  EXPECT_EQ(ProbeOf(a)->outputsSeen[0], gRenderBuffers.second[0]);
  EXPECT_EQ(ProbeOf(b)->outputsSeen[0], gRenderBuffers.chain[0]);
  EXPECT_EQ(inputs_[0], gRenderBuffers.chain[0]);
  EXPECT_EQ(rendered_, 1);
  for (int32_t f : {0, 17, 63}) {
    EXPECT_FLOAT_EQ(inputs_[0][f], float(f) / kFrames + 11.0f);
    EXPECT_FLOAT_EQ(inputs_[1][f], -float(f) / kFrames + 13.0f);  // channel 1 adds 1 in each
  }
}

// Bypass: an effect hands its input on unchanged and counts as rendered; an instrument at the
// head renders nothing and leaves the flag clear.
TEST_F(ChainRender, BypassedPlugInsPassOrSilence) {
  PluginInstance* effect = Probe(2, 2);
  effect->bypass = 1;
  Render(effect);
  EXPECT_EQ(rendered_, 1);
  EXPECT_EQ(ProbeOf(effect)->calls, 0);
  EXPECT_FLOAT_EQ(inputs_[0][40], 40.0f / kFrames);

  rendered_ = 0;
  PluginInstance* instrument = Probe(0, 2);
  instrument->bypass = 1;
  inputs_[0] = gRenderBuffers.chain[0];
  inputs_[1] = gRenderBuffers.chain[1];
  Render(instrument, 0);
  EXPECT_EQ(rendered_, 0);
}

// A real LV2 effect (Debian's mda-lv2 ring modulator) in a chain: it changes the signal; the
// mixer's bypass box (SetPluginBypass) hands the signal on unchanged, and a second click has
// the effect render again.
TEST_F(ChainRender, ABypassedLv2EffectPassesItsInputAndComesBack) {
  int32_t index = instances_test::AppendComponentEntry("David Robillard: MDA RingMod", kPluginKindAuEffect, FourCC("tcr1"));
  if (index < 0) GTEST_SKIP() << "mda-lv2 is not installed";
  uint32_t head = 0;
  OSErr err = 1;
  ASSERT_NE(0u, OpenPluginInstance(nullptr, 512, &head, index, 0, PluginInfoAt(index), kOpenQuietly, nullptr, 48000.0, &err))
      << err;
  PluginInstance* effect = GetChainPlugin(head, 0);
  ASSERT_NE(nullptr, effect);
  ResumePlugin(effect, 1);
  AssignChainIndices(head, 1, nullptr);  // its output enabled, as the channel's prepare leaves it
  // The ramp into the chain; the largest difference of what comes out from it.
  auto change = [&] {
    for (int32_t f = 0; f < kFrames; ++f) {
      gRenderBuffers.chain[0][f] = float(f) / kFrames;
      gRenderBuffers.chain[1][f] = -float(f) / kFrames;
    }
    inputs_[0] = gRenderBuffers.chain[0];
    inputs_[1] = gRenderBuffers.chain[1];
    Render(effect);
    float most = 0.0f;
    for (int32_t f = 0; f < kFrames; ++f) most = std::max(most, std::fabs(inputs_[0][f] - float(f) / kFrames));
    return most;
  };
  EXPECT_GT(change(), 0.01f) << "the ring modulator leaves the ramp as it is";
  SetPluginBypass(effect, 1, 0);
  EXPECT_EQ(0.0f, change()) << "the bypassed effect changes its input";
  SetPluginBypass(effect, 0, 0);
  EXPECT_GT(change(), 0.01f) << "the effect does not render again";
  ReleaseChainPlugins(head);
}

// A mono LV2 effect of another maker (Debian's swh-lv2 comb filter at its defaults: bands
// 172 Hz apart, which take a 440 Hz tone down to about a fifth) in a chain on a mono channel,
// as a channel's prepare leaves it: block after block it plays the tone as lv2apply, an
// independent host, plays it from a file.
TEST_F(ChainRender, AMonoLv2EffectPlaysAToneAsAnotherHostDoes) {
  int32_t index = instances_test::AppendComponentEntry("Steve Harris: Comb Filter", kPluginKindAuEffect, FourCC("tcr2"));
  if (index < 0) GTEST_SKIP() << "swh-lv2 is not installed";
  if (std::system("command -v lv2apply >/dev/null") != 0) GTEST_SKIP() << "lilv-utils is not installed";
  constexpr int32_t kBlocks = 200;
  std::vector<float> tone(size_t(kFrames) * kBlocks);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.25f * float(std::sin(2.0 * M_PI * 440.0 * double(i) / 44100.0));
  zarin_test::TempFolder folder;
  capture_test::WriteMonoWav(folder.File("tone.wav"), tone);
  const std::string apply = "LV2_PATH=/usr/lib/lv2 lv2apply -i '" + folder.File("tone.wav") + "' -o '" +
                            folder.File("comb.wav") + "' http://plugin.org.uk/swh-plugins/comb >/dev/null 2>&1";
  ASSERT_EQ(0, std::system(apply.c_str())) << "lv2apply could not run the comb filter";
  const std::vector<float> expected = capture_test::ReadLeft(folder.File("comb.wav"));
  ASSERT_EQ(expected.size(), tone.size());

  uint32_t head = 0;
  OSErr err = 1;
  ASSERT_NE(0u, OpenPluginInstance(nullptr, 512, &head, index, 0, PluginInfoAt(index), kOpenQuietly, nullptr, 44100.0, &err))
      << err;
  PluginInstance* effect = GetChainPlugin(head, 0);
  ASSERT_NE(nullptr, effect);
  ResumePlugin(effect, 1);
  AssignChainIndices(head, 1, nullptr);
  double most = 0.0, heardSquares = 0.0, toneSquares = 0.0;
  for (int32_t block = 0; block < kBlocks; ++block) {
    const float* in = &tone[size_t(block) * kFrames];
    std::copy(in, in + kFrames, gRenderBuffers.chain[0]);
    inputs_[0] = gRenderBuffers.chain[0];
    inputs_[1] = nullptr;
    Render(effect, 1);
    ASSERT_EQ(inputs_[1], inputs_[0]) << "a mono result feeds both sides";
    for (int32_t f = 0; f < kFrames; ++f) {
      const float want = expected[size_t(block) * kFrames + size_t(f)];
      most = std::max(most, double(std::fabs(inputs_[0][f] - want)));
      heardSquares += double(inputs_[0][f]) * inputs_[0][f];
      toneSquares += double(in[f]) * in[f];
    }
  }
  ReleaseChainPlugins(head);
  EXPECT_LT(most, 1e-5) << "the chain's comb filter differs from lv2apply's";
  EXPECT_LT(std::sqrt(heardSquares / toneSquares), 0.3) << "the tone came through the comb filter as it was";
}

// A side-chain gate (Debian's lsp-plugins-lv2 "Sidechain Gate Stereo", keyed by the right side
// of its side input) on a stereo audio track's channel: a steady tone on the left, the key, a
// burst of another tone in the middle, on the right; attack and release 5 ms. The plug-in asks for its side input while
// it renders and hears the track's stream there, so the tone comes through where the key
// sounds and is held down by the gate's reduction (-24 dB) elsewhere, block after block as
// lv2apply, an independent host, plays the same four inputs from a file.
TEST_F(ChainRender, ASideChainGateOpensAsItsKeyDoes) {
  int32_t index =
      instances_test::AppendComponentEntry("LSP LV2: LSP Sidechain Gate Stereo", kPluginKindAuEffect, FourCC("tcr3"));
  if (index < 0) GTEST_SKIP() << "lsp-plugins-lv2 is not installed";
  if (std::system("command -v lv2apply >/dev/null") != 0) GTEST_SKIP() << "lilv-utils is not installed";
  constexpr int32_t kBlocksPerHalf = 4;
  constexpr int32_t kBlocks = 240;
  constexpr size_t kLength = size_t(kFrames) * kBlocks;
  constexpr size_t kKeyFrom = kLength / 3, kKeyTo = 2 * kLength / 3;
  // The gate's controls (port indexes): keyed externally (sci), by the right side (scs), with
  // attack and release of 5 ms (at, rt).
  const std::vector<std::pair<uint32_t, float>> controls = {{11, 1.0f}, {15, 3.0f}, {27, 5.0f}, {28, 5.0f}};
  std::vector<float> tone(kLength), key(kLength, 0.0f);
  for (size_t i = 0; i < kLength; ++i) {
    tone[i] = 0.25f * float(std::sin(2.0 * M_PI * 440.0 * double(i) / 44100.0));
    if (i >= kKeyFrom && i < kKeyTo) key[i] = 0.5f * float(std::sin(2.0 * M_PI * 1000.0 * double(i) / 44100.0));
  }
  // lv2apply takes the file's four channels as the plug-in's four audio inputs in order: the
  // signal (in_l, in_r), then the side input (sc_l, sc_r), both the track's two sides.
  zarin_test::TempFolder folder;
  {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 4;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(folder.File("keyed.wav").c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    std::vector<float> frames;
    for (size_t i = 0; i < kLength; ++i) frames.insert(frames.end(), {tone[i], key[i], tone[i], key[i]});
    sf_writef_float(file, frames.data(), sf_count_t(kLength));
    sf_close(file);
  }
  const std::string apply = "LV2_PATH=/usr/lib/lv2 lv2apply -i '" + folder.File("keyed.wav") + "' -o '" +
                            folder.File("gated.wav") + "' -c sci 1 -c scs 3 -c at 5 -c rt 5 " +
                            "http://lsp-plug.in/plugins/lv2/sc_gate_stereo >/dev/null 2>&1";
  ASSERT_EQ(0, std::system(apply.c_str())) << "lv2apply could not run the gate";
  const std::vector<float> expected = capture_test::ReadLeft(folder.File("gated.wav"));
  ASSERT_EQ(expected.size(), kLength);

  uint32_t head = 0;
  OSErr err = 1;
  ASSERT_NE(0u, OpenPluginInstance(nullptr, 512, &head, index, 0, PluginInfoAt(index), kOpenQuietly, nullptr, 44100.0, &err))
      << err;
  PluginInstance* gate = GetChainPlugin(head, 0);
  ASSERT_NE(nullptr, gate);
  ASSERT_EQ(gate->inputChannels, 4u);
  ResumePlugin(gate, 1);
  AssignChainIndices(head, 1, nullptr);
  for (auto [port, value] : controls)
    ASSERT_EQ(noErr, AudioUnitSetParameter(gate->unit, port, kAudioUnitScope_Global, 0, value, 0)) << port;

  // The track's channel as the engine plays it: float stereo blocks in two stream halves, the
  // chain's (wet) signal alone in its output.
  const EnginePluginHooks hooks = gEnginePluginHooks;
  InstallPluginRenderHooks();
  std::vector<float> halves[2];
  for (auto& h : halves) h.assign(size_t(kFrames) * kBlocksPerHalf * 2, 0.0f);
  ChannelRenderState state;
  state.chainHead = gate;
  state.mixKind = 9;
  state.inputChannels = 4;
  state.outputChannels = 2;
  SetPluginGains(&state, 1.0f / 32768.0f, 32768.0f, 0);
  EngineChannel channel;
  channel.frameChannels = 2;
  channel.sampleBits = 32;
  channel.floatGain = 1.0f;
  channel.halfBuffer[0] = halves[0].data();
  channel.halfBuffer[1] = halves[1].data();
  channel.blocksPerHalf = kBlocksPerHalf;
  channel.blockBytes = kFrames * 2 * int32_t(sizeof(float));
  channel.framesPerBlock = kFrames;
  channel.halfReady[0] = channel.halfReady[1] = 1;
  channel.renderState = &state;
  std::vector<float> heard;
  std::vector<float> out(2 * kFrames);
  for (int32_t block = 0; block < kBlocks; ++block) {
    int32_t half = (block / kBlocksPerHalf) % 2;
    float* at = halves[half].data() + size_t(block % kBlocksPerHalf) * kFrames * 2;
    for (int32_t f = 0; f < kFrames; ++f) {
      at[2 * f] = tone[size_t(block) * kFrames + size_t(f)];
      at[2 * f + 1] = key[size_t(block) * kFrames + size_t(f)];
    }
    RenderEngineChannel(&channel, at, out.data(), kFrames, 32768, half);
    for (int32_t f = 0; f < kFrames; ++f) heard.push_back(out[2 * f]);
  }
  gEnginePluginHooks = hooks;
  ReleaseChainPlugins(head);

  auto level = [](const std::vector<float>& s, size_t from, size_t to) {
    double sum = 0.0;
    for (size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(to - from));
  };
  // Past the gate's attack and release: the tone alone before the key, with it, after it.
  const size_t settle = 2048;
  const double before = level(heard, settle, kKeyFrom), during = level(heard, kKeyFrom + settle, kKeyTo);
  const double after = level(heard, kKeyTo + settle, kLength);
  EXPECT_GT(during, 0.15) << "the gate did not open while its key sounded";
  EXPECT_GT(during, 8.0 * before) << "the gate was open before its key sounded";
  EXPECT_GT(during, 8.0 * after) << "the gate stayed open after its key stopped";
  double most = 0.0;
  for (size_t i = 0; i < kLength; ++i) most = std::max(most, double(std::fabs(heard[i] - expected[i])));
  EXPECT_LT(most, 1e-3) << "the gated tone differs from lv2apply's";
}

// A bypassed instrument does not hand on what the scratch buffers held from an earlier
// channel: the effect behind it gets silence.
TEST_F(ChainRender, ABypassedInstrumentPassesNoStaleAudio) {
  PluginInstance* instrument = Probe(0, 2);
  instrument->bypass = 1;
  PluginInstance* effect = Probe(2, 2, true, 0.0f);
  Render(LinkChain({instrument, effect}), 0);
  EXPECT_EQ(ProbeOf(effect)->firstInputs, (std::vector<float>{0.0f, 0.0f}));
  for (int32_t f : {0, 63}) EXPECT_EQ(inputs_[0][f], 0.0f);
}

// An instrument behind an effect adds the incoming first two channels to its own output.
TEST_F(ChainRender, AnInstrumentBehindASourceMixesItIn) {
  PluginInstance* effect = Probe(2, 2, true, 0.0f);
  PluginInstance* instrument = Probe(0, 2, true, 100.0f);
  Render(LinkChain({effect, instrument}));
  for (int32_t f : {0, 31, 63}) {
    EXPECT_FLOAT_EQ(inputs_[0][f], 100.0f + float(f) / kFrames);
    EXPECT_FLOAT_EQ(inputs_[1][f], 101.0f + 1.0f - float(f) / kFrames);
  }
}

// A plug-in without processReplacing accumulates: it gets cleared outputs, not stale ones.
// A plug-in whose output is not a number or far past full scale: the block of its output is
// silence for the plug-ins after it and the channel, and its failure is noted to be told.
TEST_F(ChainRender, UnusableOutputIsSilencedAndNoted) {
  struct Case {
    const char* name;
    float base;
  };
  const Case cases[] = {{"not a number", std::nanf("")}, {"infinite", INFINITY}, {"60 dB past full scale", 1500.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    PluginInstance* wild = Probe(2, 2, true, c.base);
    PluginInstance* after = Probe(2, 2, true, 0.0f);
    Render(LinkChain({wild, after}));
    EXPECT_EQ(ProbeOf(after)->firstInputs, (std::vector<float>{0.0f, 0.0f}));
    EXPECT_EQ(std::atomic_ref<int32_t>(wild->renderError).exchange(0), kPluginOutputUnusable);
    EXPECT_EQ(after->renderError, 0);
    SetUp();
    Render(LinkChain({wild}));
    for (int32_t ch = 0; ch < 2; ++ch)
      for (int32_t f = 0; f < kFrames; ++f) ASSERT_EQ(outputs_[ch][f], 0.0f) << ch << " " << f;
    std::atomic_ref<int32_t>(wild->renderError).store(0);
  }
  // A loud plug-in that stays within reach passes as it is.
  SetUp();
  PluginInstance* loud = Probe(0, 2, true, 8.0f);
  Render(LinkChain({loud}));
  EXPECT_EQ(outputs_[0][0], 8.0f);
  EXPECT_EQ(loud->renderError, 0);
}

// One sample past full scale anywhere in the block, in either channel, of either sign, is found
// (block lengths with and without a part shorter than the processor's vectors); exactly full
// scale is not. The same on this processor's vectors and the plain way every processor has.
TEST_F(ChainRender, UnusableOutputIsFoundAnywhereInTheBlock) {
  for (bool plain : {false, true}) {
    SCOPED_TRACE(plain ? "the plain check" : "this processor's check");
    UsePlainOutputCheck(plain);
    struct Case {
      const char* name;
      float base, step;  // channel c's frame f: base + c + f x step
      bool unusable;
    };
    for (int32_t frames : {kFrames, kFrames - 3}) {
      float last = float(frames - 1);
      const Case cases[] = {
          {"the right channel's last frame at 1000.5", 999.5f - last, 1.0f, true},
          {"the left channel's last frame at -1000.5", -1000.5f + last, -1.0f, true},
          {"the left channel's first frame at -1000.5", -1000.5f, 1.0f, true},
          {"the left at 999, the right at 1000", 999.0f, 0.0f, false},
          {"the left at -1000, the right at -999", -1000.0f, 0.0f, false},
      };
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(frames) + " frames");
        SetUp();
        PluginInstance* instrument = Probe(0, 2, true, c.base, c.step);
        RenderInsertChain(LinkChain({instrument}), inputs_, outputs_, frames, 2, &rendered_);
        for (int32_t ch = 0; ch < 2; ++ch)
          for (int32_t f = 0; f < frames; ++f) {
            float want = c.unusable ? 0.0f : c.base + float(ch) + float(f) * c.step;
            ASSERT_EQ(outputs_[ch][f], want) << ch << " " << f;
          }
        EXPECT_EQ(std::atomic_ref<int32_t>(instrument->renderError).exchange(0),
                  c.unusable ? kPluginOutputUnusable : 0);
      }
    }
  }
}

// Quiet output (within full scale) with one wild sample: found wherever it stands, in either
// channel, in the block's last frames past the processor's vectors and in a block shorter than
// one vector too; a sample of exactly -1000 or 1000 in the same quiet block passes. The same on
// this processor's vectors and the plain way every processor has.
TEST_F(ChainRender, OneWildSampleInQuietOutputIsFound) {
  for (bool plain : {false, true}) {
    SCOPED_TRACE(plain ? "the plain check" : "this processor's check");
    UsePlainOutputCheck(plain);
    struct Case {
      const char* name;
      float value;
      bool unusable;
    };
    const Case cases[] = {{"not a number", std::nanf(""), true},
                          {"minus infinity", -INFINITY, true},
                          {"1000.5", 1000.5f, true},
                          {"-1000.5", -1000.5f, true},
                          {"exactly 1000", 1000.0f, false},
                          {"exactly -1000", -1000.0f, false}};
    for (int32_t frames : {kFrames, kFrames - 3, 13})
      for (int32_t ch : {0, 1})
        for (int32_t at : {0, frames / 2 + 1, frames - 1})
          for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " in channel " + std::to_string(ch) + " at frame " +
                         std::to_string(at) + " of " + std::to_string(frames));
            SetUp();
            // The effect adds channel c's number to its input: the input sample chosen so that
            // the wild one comes out as it is.
            PluginInstance* effect = Probe(2, 2, true, 0.0f);
            inputs_[ch][at] = c.value - float(ch);
            RenderInsertChain(LinkChain({effect}), inputs_, outputs_, frames, 2, &rendered_);
            for (int32_t k = 0; k < 2; ++k)
              for (int32_t f = 0; f < frames; ++f) {
                float want = c.unusable ? 0.0f : gRenderBuffers.chain[k][f] + float(k);
                ASSERT_EQ(outputs_[k][f], want) << k << " " << f;
              }
            EXPECT_EQ(std::atomic_ref<int32_t>(effect->renderError).exchange(0),
                      c.unusable ? kPluginOutputUnusable : 0);
          }
  }
}

TEST_F(ChainRender, AccumulatingPlugInsGetClearedOutputs) {
  PluginInstance* instrument = Probe(0, 2, false, 3.0f);
  Render(instrument, 0);
  EXPECT_EQ(ProbeOf(instrument)->calls, 1);
  EXPECT_FLOAT_EQ(inputs_[0][5], 3.0f);
  EXPECT_FLOAT_EQ(inputs_[1][5], 4.0f);
}

// A stereo signal whose table lacks its second entry: a stereo effect reads silence there (never
// the missing pointer), and the effect after it gets the first one's full stereo output.
TEST_F(ChainRender, AMissingInputEntryReadsSilence) {
  PluginInstance* a = Probe(2, 2, true, 1.0f);
  PluginInstance* b = Probe(2, 2, true, 10.0f);
  Fill(inputs_[0], 0.75f);
  inputs_[1] = nullptr;
  Render(LinkChain({a, b}));
  ASSERT_EQ(ProbeOf(a)->calls, 1);
  EXPECT_EQ(ProbeOf(a)->firstInputs, (std::vector<float>{0.75f, 0.0f}));
  ASSERT_EQ(ProbeOf(b)->calls, 1);
  EXPECT_EQ(ProbeOf(b)->firstInputs, (std::vector<float>{1.75f, 2.0f}));
  EXPECT_FLOAT_EQ(inputs_[1][9], 2.0f + 11.0f);
}

// More channels than the tables hold: 40 outputs and 6 inputs. The plug-in gets tables of its
// own length; inputs past the signal read silence and outputs past the tables write into a
// buffer nobody reads, while the first 32 outputs land in the scratch buffers.
TEST_F(ChainRender, WidePlugInsGetTablesOfTheirOwnLength) {
  PluginInstance* wide = Probe(6, 40, true, 1.0f);
  inputs_[2] = gRenderBuffers.chain[2];  // a third channel of the signal
  Fill(inputs_[2], 0.25f);
  Render(wide, 3);
  ProbeEffect* probe = ProbeOf(wide);
  ASSERT_EQ(probe->calls, 1);
  EXPECT_EQ(probe->firstInputs, (std::vector<float>{0.0f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f}));
  ASSERT_EQ(probe->outputsSeen.size(), 40u);
  for (int32_t c = 2; c < kRenderBufferCount; ++c) {
    EXPECT_EQ(probe->outputsSeen[size_t(c)], gRenderBuffers.second[c]) << c;
    EXPECT_FLOAT_EQ(gRenderBuffers.second[c][9], 1.0f + float(c) + (c < 6 && c == 2 ? 0.25f : 0.0f)) << c;
  }
  for (int32_t c = kRenderBufferCount; c < 40; ++c) {
    EXPECT_NE(probe->outputsSeen[size_t(c)], nullptr);
    for (int32_t i = 0; i < kRenderBufferCount; ++i) EXPECT_NE(probe->outputsSeen[size_t(c)], gRenderBuffers.second[i]);
  }
}

}  // namespace

// A component renders bus by bus through its fast-dispatch procedure: a disabled bus and a bus
// whose render fails are cleared, the other bus keeps what the unit wrote, and a failure is
// noted on the instance (to be told) without latching the engine's error: playback goes on.
TEST_F(ChainRender, AComponentRendersEachBusOnItsOwn) {
  struct Case {
    const char* name;
    uint32_t enabled;
    uint32_t failingBus;
    int32_t noted;
  };
  static uint32_t failing;
  auto render = [](void*, AudioUnitRenderActionFlags*, const AudioTimeStamp*, uint32_t bus, uint32_t frames,
                   AudioBufferList* list) -> OSStatus {
    for (uint32_t b = 0; b < list->mNumberBuffers; ++b) {
      auto* samples = static_cast<float*>(list->mBuffers[b].mData);
      for (uint32_t f = 0; f < frames; ++f) samples[f] = float(bus * 10 + b + 1) + float(f) / 1000.0f;
    }
    return bus == failing ? OSStatus(-10877) : OSStatus(0);
  };
  const Case cases[] = {{"bus 1 disabled", 0x1, 99, 0},
                        {"bus 1 fails", 0x3, 1, -10877},
                        {"bus 0 fails", 0x3, 0, -10877}};
  for (const Case& c : cases) {
    PluginInstance unit;
    unit.description.componentFlags = 2;
    unit.outputBuses = 2;
    unit.outputBusChannels[0] = unit.outputBusChannels[1] = 2;
    unit.enabledOutputs = c.enabled;
    unit.renderProc = render;
    failing = c.failingBus;
    float* outs[4];
    for (int32_t i = 0; i < 4; ++i) {
      outs[i] = gRenderBuffers.second[i];
      Fill(outs[i], 0.5f);
    }
    TakeEngineError();
    RenderAudioUnit(&unit, outs, kFrames, 4);
    for (int32_t i = 0; i < 4; ++i) {
      uint32_t bus = uint32_t(i / 2);
      bool silent = !((c.enabled >> bus) & 1) || bus == c.failingBus;
      for (int32_t f : {0, kFrames - 1}) {
        float want = silent ? 0.0f : float(bus * 10 + i % 2 + 1) + float(f) / 1000.0f;
        EXPECT_FLOAT_EQ(outs[i][f], want) << c.name << ": buffer " << i << " frame " << f;
      }
    }
    EXPECT_EQ(TakeEngineError(), 0) << c.name;
    EXPECT_EQ(unit.renderError, c.noted) << c.name;
    EXPECT_DOUBLE_EQ(unit.sampleTime, double(kFrames)) << c.name;
  }
}
