// Every LV2 and VST 2 plug-in of a set of Debian packages, opened through the host's own open
// path (OpenPluginInstance, the chain's prepare) and heard through the engine on the null
// device: an effect on a channel playing silence and then a 441 Hz sine at -12 dBFS peak, an
// instrument playing a few notes. Each plug-in's output is finite and bounded (an effect never
// passes 0 dBFS, and makes no sound of its own from silence unless it generates sound), the
// transport plays on after it, and a refused plug-in is refused in words that say why.
//
// The packages' own folders only: LV2_PATH names the packages' bundles, VST plug-ins are the
// packages' own files; a package that is not installed is skipped by name. The plug-ins are
// shared among a few processes of this program; a plug-in that crashes or hangs its process, or
// fails a check there, is heard again in a process of its own, and only what it does alone
// counts (the rest of a fallen process's share goes on in a new one). A table of every plug-in
// (package, plug-in, kind, loaded or refused and why, peak and RMS in and out, whether and why
// it was heard again alone) is printed.
#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <sndfile.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "audio/engine/engine_state.h"
#include "audio/streams/channel_render_state.h"
#include "platform/audiounit/audio_unit.h"
#include "platform/vst/vst_loader.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/plugin_instances.h"
#include "plugins/library/plugin_table.h"
#include "plugins/render/chain_render.h"
#include "plugins/render/plugin_render_errors.h"
#include "tests/plugins/render/render_capture_fixture.h"

extern char** environ;

namespace {

using namespace render_test;

// The packages swept, in the table's order.
const char* const kPackages[] = {"swh-lv2",       "mda-lv2",     "x42-plugins",         "calf-plugins",
                                 "dragonfly-reverb-lv2", "dragonfly-reverb-vst", "zam-plugins",
                                 "lsp-plugins-lv2", "lsp-plugins-vst", "avldrums.lv2", "amsynth"};

constexpr const char* kShardItems = "ZARIN_SWEEP_ITEMS";
constexpr const char* kShardResults = "ZARIN_SWEEP_RESULTS";
constexpr const char* kShardFall = "ZARIN_SWEEP_FALL";
constexpr int kProcesses = 3;
constexpr int kItemSeconds = 90;         // a plug-in that takes longer is taken as hung
constexpr int32_t kFrames = 256;
constexpr int32_t kSilentCycles = 48;    // about a quarter of a second
constexpr int32_t kSineCycles = 96;      // about half a second
constexpr double kSinePeak = 0.25;       // -12 dBFS
// -50 dBFS: what an effect may give from silence. A waveshaper's residue stays below it (swh's
// harmonic generator gives about -59 dBFS, more or less from run to run); noise is far louder.
constexpr double kSilenceLimit = 0.00316;
// Features every LV2 host on Linux gives: a refusal for one of them is the host's fault.
const char* const kProvidedFeatures[] = {"urid#map", "urid#unmap", "options#options", "buf-size#boundedBlockLength",
                                         "worker#schedule", "log#log"};

struct SweepItem {
  std::string package;
  std::string format;  // "LV2" or "VST"
  std::string where;   // the LV2 plug-in's URI, or the VST's file
  std::string name;
  std::string audioOut = "1";  // "0": an LV2 plug-in without an audio output
  std::string bundle{};        // an LV2 plug-in's bundle folder
};

struct SweepResult {
  std::string kind = "-";     // effect, instrument, generator
  std::string outcome;        // loaded, refused: why, crashed, hung
  double inPeak = 0, inRms = 0, outPeak = 0, outRms = 0, silentPeak = 0;
  bool finite = true;
  bool transportPlays = true;
  int32_t renderError = 0;    // what the host noted of a failed render (0 none)
};

double Db(double v) { return v > 0 ? 20.0 * std::log10(v) : -999.0; }

void Measure(const std::vector<float>& heard, double* peak, double* rms, bool* finite) {
  double sum = 0;
  *peak = 0;
  for (float v : heard) {
    if (!std::isfinite(v)) {
      *finite = false;
      continue;
    }
    *peak = std::max(*peak, double(std::fabs(v)));
    sum += double(v) * v;
  }
  *rms = heard.empty() ? 0 : std::sqrt(sum / double(heard.size()));
}

// The sources an effect hears: silence, or a sine; the reader's context counts frames.
// The blocks are floats in the scale of a 16-bit file, as an audio track's decoder hands them
// to the engine on a float device (the channel's float gain takes them to full scale).
int32_t SilentReader(EngineChannel* channel, int32_t, void* buffer, uint8_t* ready) {
  std::fill_n(static_cast<float*>(buffer), channel->framesPerBlock * channel->blocksPerHalf, 0.0f);
  *ready = 1;
  return 0;
}

int32_t SineReader(EngineChannel* channel, int32_t, void* buffer, uint8_t* ready) {
  auto* frame = static_cast<int32_t*>(channel->readerContext);
  auto* samples = static_cast<float*>(buffer);
  double step = 2.0 * M_PI * 441.0 / double(channel->sampleRate > 0 ? channel->sampleRate : 44100.0f);
  for (int32_t i = 0; i < channel->framesPerBlock * channel->blocksPerHalf; ++i)
    samples[i] = float(std::lround(kSinePeak * 32767.0 * std::sin(step * (*frame)++)));
  *ready = 1;
  return 0;
}

// The words the host gives for an open it refused.
std::string OpenRefusal(OSErr err) {
  switch (err) {
    case 77: return "the plug-in could not be opened";
    case 78: return "it has more outputs than the host takes";
    default: return "the open failed (" + std::to_string(err) + ")";
  }
}

// Plug-ins opened through the host and heard through the engine.
class HostRender : public EffectCapture {
 protected:
  void SetUp() override {
    EffectCapture::SetUp();
    Open(kFrames);
    ResetPluginTable();
  }
  // The component whose identity is the URI; 0 when the component layer lists none.
  static Component FindComponentOf(const std::string& uri) {
    for (Component c = FindNextComponent(0, nullptr); c != 0; c = FindNextComponent(c, nullptr)) {
      std::string identity, code;
      if (GetComponentIdentity(c, &identity, &code) == noErr && identity == uri) return c;
    }
    return 0;
  }
  static void SetName(PluginInfo* info, const std::string& name) {
    size_t length = std::min(name.size(), sizeof info->name - 1);
    info->name[0] = uint8_t(length);
    std::memcpy(info->name + 1, name.data(), length);
  }
  // Opens the plug-in through the host into a chain of its own; its head, or 0 with the reason.
  uint32_t OpenThroughHost(const SweepItem& item, SweepResult* result) {
    uint32_t head = 0;
    OSErr err = noErr;
    double rate = gCoreAudioDriver.sampleRate > 0 ? gCoreAudioDriver.sampleRate : 44100.0;
    if (item.format == "VST") {
      uint32_t module = 0;
      if (LoadVstModule(item.where.c_str(), &module) != noErr) {
        result->outcome = std::string("refused: ") + GetVstLoadMessage();
        return 0;
      }
      VstPluginMainProc entry = FindVstEntryPoint(module);
      if (!entry) {
        result->outcome = "refused: its code file has no VST entry point";
        return 0;
      }
      PluginInfo info;
      info.kind = kPluginKindVstBundle;
      SetName(&info, item.name);
      int32_t index = AppendPluginInfo(info);
      OpenPluginInstance(entry, kFrames, &head, index, 0, PluginInfoAt(index), kOpenQuietly, nullptr, rate, &err);
    } else {
      Component c = FindComponentOf(item.where);
      std::string why;
      if (c == 0 && item.audioOut == "0") {
        result->outcome = "refused: it has no audio output (not offered as an insert)";
        return 0;
      }
      ComponentTrial trial;
      trial.sampleRate = rate;
      trial.frames = kFrames;
      if (c == 0 || !ExamineComponentHere(item.where.c_str(), &why, trial)) {
        result->outcome = "refused: " + (why.empty() ? std::string("not found among the components") : why);
        return 0;
      }
      ComponentDescription d;
      unsigned char text[256];
      GetComponentInfo(c, &d, text);
      PluginInfo info;
      info.kind = d.componentType == kAudioUnitType_MusicDevice ? kPluginKindAuMusic
                  : d.componentType == kAudioUnitType_Generator ? kPluginKindAuGenerator
                                                               : kPluginKindAuEffect;
      info.componentType = d.componentType;
      info.componentSubType = d.componentSubType;
      info.componentManufacturer = d.componentManufacturer;
      SetName(&info, std::string(reinterpret_cast<const char*>(text + 1), text[0]));
      int32_t index = AppendPluginInfo(info);
      OpenPluginInstance(nullptr, kFrames, &head, index, 0, PluginInfoAt(index), kOpenQuietly, nullptr, rate, &err);
    }
    if (err != noErr || head == 0) {
      result->outcome = "refused: " + OpenRefusal(err);
      return 0;
    }
    return head;
  }
  // The device's sample width, as an audio track's preparation passes it.
  static int32_t DeviceWidth() { return gCoreAudioDriver.sampleBits > 0 ? gCoreAudioDriver.sampleBits : 32; }
  // An effect's channel: the mono source through the chain, the wet signal heard.
  std::vector<float> PlaySource(uint32_t head, StreamReaderProc reader, int32_t cycles) {
    CaptureInto("pass" + std::to_string(passes_++) + ".wav");
    AddRampChannel(GetPluginInstance(head));
    EngineChannel* c = gCoreAudioDriver.channelList;
    sourceFrame_ = 0;
    c->reader = reader;
    c->readerContext = &sourceFrame_;
    UseFloatBlocks(c);
    for (int32_t h = 0; h < 2; ++h) reader(c, h, c->halfBuffer[h], &c->halfReady[h]);
    // The engine's own preparation of an audio track's chain, the wet signal alone heard.
    EXPECT_EQ(PrepareChainRenderState(head, c, 2, 0, DeviceWidth(), kMaxRenderOutputs, false), 0);
    SetPluginGains(c->renderState, 1.0f / 32768.0f, 32768.0f, 0);
    return PlayPass(cycles);
  }
  // The channel's halves made again for float blocks of a 16-bit file's scale.
  static void UseFloatBlocks(EngineChannel* c) {
    c->sampleBits = 32;
    c->floatGain = 1.0f / 32768.0f;
    c->blockBytes = c->framesPerBlock * int32_t(sizeof(float));
    for (int32_t h = 0; h < 2; ++h) {
      DisposeEngineBuffer(c->halfBuffer[h]);
      int16_t err = 0;
      c->halfBuffer[h] = NewEngineBuffer(c->blockBytes * c->blocksPerHalf, &err);
      EXPECT_EQ(err, 0);
    }
    c->readPointer = static_cast<uint8_t*>(c->halfBuffer[0]);
  }
  std::vector<float> PlayPass(int32_t cycles) {
    ::Play(1);
    Cycles(cycles);
    transportError_ = gEngineError.load();
    StopTransport(false);
    return Heard();
  }
  SweepResult Sweep(const SweepItem& item) {
    SweepResult r;
    uint32_t head = OpenThroughHost(item, &r);
    if (head == 0) return r;
    r.outcome = "loaded";
    PluginInstance* p = GetPluginInstance(head);
    bool instrument = p->inputChannels == 0 && p->receivesMidi;
    r.kind = instrument ? "instrument" : p->inputChannels == 0 ? "generator" : "effect";
    if (!instrument) gTransportSong = MakeSong({Track({})}, {});
    transportError_ = 0;
    if (instrument) {
      CaptureInto("pass" + std::to_string(passes_++) + ".wav");
      Handle song = PluginSong({Track({{1, 0x90, 60, 100, 200}, {241, 0x90, 64, 100, 200}, {481, 0x90, 67, 100, 400},
                                       {481, 0x99, 36, 110, 100}, {721, 0x99, 38, 110, 100}})},
                               TempoMap{1200, {}});
      EngineChannel* c = AddInstrumentChannel(p, song, false);
      EXPECT_EQ(PrepareChainRenderState(head, c, 2, 0, DeviceWidth(), kMaxRenderOutputs, false), 0);
      Measure(PlayPass(kSineCycles), &r.outPeak, &r.outRms, &r.finite);
    } else {
      double ignored = 0;
      Measure(PlaySource(head, SilentReader, kSilentCycles), &r.silentPeak, &ignored, &r.finite);
      if (transportError_ == 0) {
        Measure(PlaySource(head, SineReader, kSineCycles), &r.outPeak, &r.outRms, &r.finite);
        r.inPeak = kSinePeak;
        r.inRms = kSinePeak / std::sqrt(2.0);
      }
    }
    r.transportPlays = transportError_ == 0;
    r.renderError = std::atomic_ref<int32_t>(p->renderError).exchange(0);
    SuspendRackPlugins(nullptr, head);
    ReleaseChainPlugins(head);
    return r;
  }

  int32_t sourceFrame_ = 0;
  int16_t transportError_ = 0;
};

// A share of the sweep: runs only in a process the sweep starts.
class SweepShard : public HostRender {
 protected:
  void SetUp() override {
    if (!std::getenv(kShardItems)) GTEST_SKIP() << "runs as a share of the sweep";
    HostRender::SetUp();
  }
};

// An effect whose render fails (here a component whose input was taken away after the chain
// was prepared): its output is silence for those blocks, never what its buffers held, the
// transport plays on, the user is told once in words that name the plug-in and say why, and
// the next playback (which prepares the chain again) hears the effect. The suite runs in a
// process of its own (ctest), whose LV2_PATH holds only the lsp bundle.
class RenderFailure : public HostRender {
 protected:
  void SetUp() override {
    lv2_ = folder_.File("lv2");
    std::filesystem::create_directories(lv2_);
    std::filesystem::create_directory_symlink(kLspBundle, std::filesystem::path(lv2_) / "lsp-plugins.lv2");
    path_ = std::make_unique<zarin_test::ScopedEnv>("LV2_PATH", lv2_);
    HostRender::SetUp();
  }
  void TearDown() override {
    HostRender::TearDown();
    path_.reset();
  }
  static constexpr const char* kLspBundle = "/usr/lib/lv2/lsp-plugins.lv2";
  zarin_test::TempFolder folder_;
  std::string lv2_;
  std::unique_ptr<zarin_test::ScopedEnv> path_;
};

TEST_F(RenderFailure, AFailingEffectIsSilencedToldOnceAndPlaybackGoesOn) {
  if (!std::filesystem::exists(kLspBundle)) GTEST_SKIP() << "lsp-plugins-lv2 is not installed";
  SweepItem item{"lsp-plugins-lv2", "LV2", "http://lsp-plug.in/plugins/lv2/comp_delay_mono", "comp delay"};
  SweepResult r;
  uint32_t head = OpenThroughHost(item, &r);
  ASSERT_NE(head, 0u) << r.outcome;
  PluginInstance* p = GetPluginInstance(head);
  gTransportSong = MakeSong({Track({})}, {});
  // Prepared as playback prepares it, then its input taken away: every render fails.
  CaptureInto("failing.wav");
  AddRampChannel(p);
  EngineChannel* c = gCoreAudioDriver.channelList;
  c->reader = SineReader;
  c->readerContext = &sourceFrame_;
  UseFloatBlocks(c);
  for (int32_t h = 0; h < 2; ++h) SineReader(c, h, c->halfBuffer[h], &c->halfReady[h]);
  ASSERT_EQ(PrepareChainRenderState(head, c, 2, 0, DeviceWidth(), kMaxRenderOutputs, false), 0);
  SetPluginGains(c->renderState, 1.0f / 32768.0f, 32768.0f, 0);
  ASSERT_EQ(InstallInputCallbacks(p, false), 0);
  std::vector<float> heard = PlayPass(kSilentCycles);
  EXPECT_EQ(transportError_, 0) << "the failure stopped the transport";
  ASSERT_FALSE(heard.empty());
  double peak = 0, rms = 0;
  bool finite = true;
  Measure(heard, &peak, &rms, &finite);
  EXPECT_TRUE(finite);
  EXPECT_EQ(peak, 0.0) << "a failed render passed what its buffers held";

  // Told once, in words that name the plug-in and say why (the alert is on the console here).
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  ReportPluginRenderErrors();
  ReportPluginRenderErrors();
  std::string told = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  EXPECT_NE(told.find("Delay Compensator"), std::string::npos) << told;
  EXPECT_NE(told.find("its audio input was not connected"), std::string::npos) << told;
  EXPECT_EQ(told.find("could not play"), told.rfind("could not play")) << "told more than once: " << told;

  // The next playback prepares the chain again and hears the delayed sine.
  std::vector<float> again = PlaySource(head, SineReader, kSineCycles);
  EXPECT_EQ(transportError_, 0);
  Measure(again, &peak, &rms, &finite);
  EXPECT_GT(peak, 0.2);
  SuspendRackPlugins(nullptr, head);
  ReleaseChainPlugins(head);
}

std::string Field(const std::string& line, int n) {
  std::istringstream in(line);
  std::string f;
  for (int i = 0; i <= n && std::getline(in, f, '\t');) ++i;
  return f;
}

std::vector<SweepItem> ReadItems(const std::string& path) {
  std::vector<SweepItem> items;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) items.push_back({Field(line, 0), Field(line, 1), Field(line, 2), Field(line, 3), Field(line, 4)});
  return items;
}

// How a plug-in is made to misbehave in the sweep's own check of its re-runs (ZARIN_SWEEP_FALL,
// "uri=how" pairs, comma-separated): "crash" or "wild" always, or "crash-shared", "hang-shared",
// "wild-shared" only in a process that renders other plug-ins too.
std::string FallOf(const std::string& uri) {
  const char* fall = std::getenv(kShardFall);
  std::string list = fall ? std::string(",") + fall + "," : "";
  size_t at = list.find("," + uri + "=");
  if (at == std::string::npos) return "";
  size_t from = at + uri.size() + 2;
  return list.substr(from, list.find(',', from) - from);
}

// A share: each plug-in's result line follows a line that names it as begun.
TEST_F(SweepShard, RendersItsShare) {
  std::vector<SweepItem> items = ReadItems(std::getenv(kShardItems));
  FILE* out = std::fopen(std::getenv(kShardResults), "a");
  ASSERT_NE(out, nullptr);
  for (size_t i = 0; i < items.size(); ++i) {
    std::fprintf(out, "begin\t%zu\n", i);
    std::fflush(out);
    std::string fall = FallOf(items[i].where);
    bool shared = items.size() > 1;
    if (fall == "crash" || (shared && fall == "crash-shared")) raise(SIGSEGV);
    while (shared && fall == "hang-shared") pause();
    SweepResult r = Sweep(items[i]);
    if (fall == "wild" || (shared && fall == "wild-shared")) r.silentPeak = 1.0;
    std::fprintf(out, "done\t%zu\t%s\t%s\t%.9g\t%.9g\t%.9g\t%.9g\t%.9g\t%d\t%d\t%d\n", i, r.kind.c_str(),
                 r.outcome.c_str(), r.inPeak, r.inRms, r.outPeak, r.outRms, r.silentPeak, r.finite ? 1 : 0,
                 r.transportPlays ? 1 : 0, int(r.renderError));
    std::fflush(out);
  }
  std::fclose(out);
}

// The sweep: packages, their plug-ins, the shares, the table and the checks.
std::vector<std::string> PackageFiles(const std::string& package) {
  std::vector<std::string> files;
  std::string command = "dpkg-query -L " + package + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return files;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe)) {
    std::string f(line);
    while (!f.empty() && (f.back() == '\n' || f.back() == '\r')) f.pop_back();
    files.push_back(f);
  }
  pclose(pipe);
  return files;
}

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

struct PackageSet {
  std::vector<SweepItem> items;
  std::vector<std::string> lv2Bundles;
  std::vector<std::string> missing;
};

// The LV2 plug-ins of a package's bundles, read with lilv from those bundles alone.
void AddLv2Items(const std::string& package, const std::vector<std::string>& bundles, PackageSet* set) {
  LilvWorld* world = lilv_world_new();
  for (const std::string& b : bundles) {
    std::string uri = "file://" + b + "/";
    LilvNode* node = lilv_new_uri(world, uri.c_str());
    lilv_world_load_bundle(world, node);
    lilv_node_free(node);
  }
  LilvNode* audio = lilv_new_uri(world, LILV_URI_AUDIO_PORT);
  LilvNode* output = lilv_new_uri(world, LILV_URI_OUTPUT_PORT);
  const LilvPlugins* plugins = lilv_world_get_all_plugins(world);
  LILV_FOREACH(plugins, i, plugins) {
    const LilvPlugin* p = lilv_plugins_get(plugins, i);
    LilvNode* name = lilv_plugin_get_name(p);
    bool audioOut = lilv_plugin_get_num_ports_of_class(p, audio, output, nullptr) > 0;
    char* bundle = lilv_file_uri_parse(lilv_node_as_uri(lilv_plugin_get_bundle_uri(p)), nullptr);
    std::string folder = bundle ? bundle : "";
    lilv_free(bundle);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    set->items.push_back({package, "LV2", lilv_node_as_uri(lilv_plugin_get_uri(p)),
                          name ? lilv_node_as_string(name) : "?", audioOut ? "1" : "0", folder});
    if (name) lilv_node_free(name);
  }
  lilv_node_free(audio);
  lilv_node_free(output);
  lilv_world_free(world);
}

// ZARIN_SWEEP_PACKAGES, when set, names the packages to sweep (comma-separated): a developer's
// shorter run.
PackageSet CollectPackages() {
  PackageSet set;
  const char* only = std::getenv("ZARIN_SWEEP_PACKAGES");
  for (const char* package : kPackages) {
    if (only && ("," + std::string(only) + ",").find("," + std::string(package) + ",") == std::string::npos) continue;
    std::vector<std::string> files = PackageFiles(package);
    if (files.empty()) {
      set.missing.push_back(package);
      continue;
    }
    std::vector<std::string> bundles;
    for (const std::string& f : files) {
      if (f.rfind("/usr/lib/lv2/", 0) == 0 && EndsWith(f, ".lv2") && f.find('/', 13) == std::string::npos)
        bundles.push_back(f);
      if ((f.rfind("/usr/lib/vst/", 0) == 0 || f.rfind("/usr/lib/lxvst/", 0) == 0) && EndsWith(f, ".so"))
        set.items.push_back({package, "VST", f, f.substr(f.rfind('/') + 1)});
    }
    AddLv2Items(package, bundles, &set);
    set.lv2Bundles.insert(set.lv2Bundles.end(), bundles.begin(), bundles.end());
  }
  return set;
}

// VST plug-ins whose job is to make sound (no independent host to ask): by file name.
const char* const kVstSoundMakers[] = {"noise-generator", "oscillator"};

// What lv2apply, an independent host, makes of the plug-in from a file: peak, or -1 when it
// could not run it.
double Lv2ApplyPeak(const std::string& uri, const std::string& input, const std::string& output,
                    const std::string& lv2Path) {
  std::remove(output.c_str());
  std::string command = "LV2_PATH='" + lv2Path + "' timeout 60 lv2apply -i '" + input + "' -o '" + output + "' '" + uri +
                        "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return -1;
  std::vector<float> heard = capture_test::ReadLeft(output);
  if (heard.empty()) return -1;
  double peak = 0, rms = 0;
  bool finite = true;
  Measure(heard, &peak, &rms, &finite);
  return finite ? peak : 1e30;
}

// Whether lv2apply, run under valgrind on the input, writes output bytes that come from memory
// nobody set. lv2apply itself writes only what it set: such bytes are the plug-in's.
bool Lv2ApplyWritesUnsetMemory(const std::string& uri, const std::string& input, const std::string& output,
                               const std::string& lv2Path, const std::string& log) {
  std::remove(log.c_str());
  std::string command = "LV2_PATH='" + lv2Path + "' timeout 300 valgrind --log-file='" + log + "' lv2apply -i '" +
                        input + "' -o '" + output + "' '" + uri + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return false;
  std::ifstream in(log);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return text.find("ERROR SUMMARY") != std::string::npos &&
         text.find("write(buf) points to uninitialised byte") != std::string::npos;
}

// Why an effect past the bounds makes that sound itself ("" when nothing says so): an LV2
// plug-in that lv2apply hears past the same bound, or whose output there comes from memory it
// never set; a VST plug-in whose job is making sound.
std::string OwnSound(const SweepItem& it, const SweepResult& r, const std::string& folder, const std::string& lv2Path) {
  if (it.format == "VST") {
    for (const char* maker : kVstSoundMakers)
      if (it.name.find(maker) != std::string::npos) return "makes sound of its own";
    return "";
  }
  std::string silence = folder + "/silence.wav", sine = folder + "/sine.wav";
  if (!std::filesystem::exists(sine)) {
    std::vector<float> zeros(22050, 0.0f), wave(22050);
    for (size_t i = 0; i < wave.size(); ++i) wave[i] = float(kSinePeak * std::sin(2.0 * M_PI * 441.0 * double(i) / 44100.0));
    capture_test::WriteMonoWav(silence, zeros);
    capture_test::WriteMonoWav(sine, wave);
  }
  std::string out = folder + "/lv2apply.wav";
  // A plug-in that reads memory it never set (swh's Valve saturation keeps its state where
  // malloc left it) sounds as that memory held: what lv2apply hears of it then hangs on the
  // allocations before it, down to the length of LV2_PATH. valgrind tells it surely: lv2apply
  // then writes bytes nobody set.
  bool silent = r.silentPeak > kSilenceLimit && r.outPeak <= 1.0 && r.renderError == 0;
  if ((r.renderError == 0 || r.renderError == kPluginOutputUnusable) &&
      Lv2ApplyWritesUnsetMemory(it.where, silent ? silence : sine, out, lv2Path, folder + "/valgrind.log"))
    return "lv2apply under valgrind writes its output from memory the plug-in never set";
  if (r.silentPeak > kSilenceLimit && Lv2ApplyPeak(it.where, silence, out, lv2Path) > kSilenceLimit)
    return "lv2apply hears sound from silence too";
  if (r.outPeak > 1.0 && Lv2ApplyPeak(it.where, sine, out, lv2Path) > 1.0) return "lv2apply hears it past 0 dBFS too";
  if (r.renderError == kPluginOutputUnusable && Lv2ApplyPeak(it.where, sine, out, lv2Path) > 1000.0)
    return "lv2apply hears it far past full scale too";
  return "";
}

// The checks a plug-in's result is judged by: the words of each it fails (none when it passes).
// `own` says why an effect past its bounds makes that sound itself ("" when nothing does).
std::vector<std::string> Faults(const SweepResult& r, const std::string& own) {
  std::vector<std::string> faults;
  if (r.outcome == "crashed" || r.outcome == "hung") return {"it " + r.outcome + " in a process of its own"};
  if (r.outcome.rfind("refused", 0) == 0) {
    if (r.outcome.size() <= std::string("refused: ").size() + 8) faults.push_back("a refusal that does not say why");
    for (const char* provided : kProvidedFeatures)
      if (r.outcome.find(provided) != std::string::npos)
        faults.push_back(std::string("refused for a feature LV2 hosts provide: ") + provided);
    return faults;
  }
  if (!r.finite) faults.push_back("the output holds a sample that is not a number");
  if (!r.transportPlays) faults.push_back("the transport stopped");
  if (r.renderError != 0 && own.empty())
    faults.push_back(std::string("its render failed: ") + PluginRenderErrorReason(r.renderError));
  if (r.kind == "effect") {
    if (own.empty() && r.outPeak > 1.0) faults.push_back("above 0 dBFS from a sine peaking at -12 dBFS");
    if (own.empty() && r.silentPeak > kSilenceLimit) faults.push_back("sound from silence");
  } else if (r.outPeak > 2.0) {
    faults.push_back("far above full scale");
  }
  return faults;
}

bool PastBounds(const SweepResult& r) {
  return r.outcome == "loaded" &&
         ((r.kind == "effect" && (r.outPeak > 1.0 || r.silentPeak > kSilenceLimit)) || r.renderError != 0);
}

// One process of this program rendering a list of plug-ins, and where it is in the list.
struct Share {
  std::vector<size_t> items;  // indices into the sweep's items
  bool alone = false;         // one plug-in in a process of its own
  size_t next = 0;            // the first not yet begun
  size_t base = 0;            // the position the process began at
  pid_t pid = -1;
  std::string resultsFile;
  size_t linesRead = 0;
  std::chrono::steady_clock::time_point lastHeard;  // the process's last line, or its start
  long begun = -1;            // the item being rendered, -1 between items
};

// The sweep's plug-ins, where they are heard, and what each gave.
struct SweepRun {
  const PackageSet* set = nullptr;
  std::string folder, lv2Path;
  std::vector<SweepResult> results;
  std::vector<bool> done;
  std::vector<std::string> rerun;  // why a plug-in was heard again in a process of its own ("" not)
  std::vector<std::string> own;    // why an effect past its bounds makes that sound itself
  int itemSeconds = kItemSeconds;
  int spawned = 0;
  std::vector<std::string> shareEnv;  // "name=value" settings added to the shares' environment
};

void StartShare(SweepRun* run, Share* s) {
  std::string itemsFile = run->folder + "/share" + std::to_string(run->spawned++) + ".txt";
  s->resultsFile = itemsFile + ".results";
  std::ofstream list(itemsFile);
  for (size_t k = s->next; k < s->items.size(); ++k) {
    const SweepItem& it = run->set->items[s->items[k]];
    list << it.package << '\t' << it.format << '\t' << it.where << '\t' << it.name << '\t' << it.audioOut << '\n';
  }
  list.close();
  // A plug-in alone has a world of its own bundle alone: what the other packages' descriptions
  // leave in the process's memory is not its part either (Calf Wavetable reads a member its
  // instantiate leaves unset, and crashes on what it finds there now and then).
  std::string lv2Path = run->lv2Path;
  if (s->alone) {
    lv2Path = itemsFile + ".lv2";
    std::filesystem::create_directories(lv2Path);
    const std::string& bundle = run->set->items[s->items[0]].bundle;
    if (!bundle.empty())
      std::filesystem::create_directory_symlink(bundle, std::filesystem::path(lv2Path) / std::filesystem::path(bundle).filename());
  }
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "LV2_PATH=", 9) != 0) env.push_back(*e);
  env.push_back("LV2_PATH=" + lv2Path);
  env.push_back(std::string(kShardItems) + "=" + itemsFile);
  env.push_back(std::string(kShardResults) + "=" + s->resultsFile);
  env.insert(env.end(), run->shareEnv.begin(), run->shareEnv.end());
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = "/proc/self/exe", filter = "--gtest_filter=SweepShard.RendersItsShare";
  char* argv[] = {program.data(), filter.data(), nullptr};
  s->base = s->next;
  s->linesRead = 0;
  s->begun = -1;
  s->lastHeard = std::chrono::steady_clock::now();
  if (posix_spawn(&s->pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) s->pid = -1;
}

// Takes a share's new result lines.
void ReadShare(SweepRun* run, Share* s) {
  std::ifstream in(s->resultsFile);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  for (; s->linesRead < lines.size(); ++s->linesRead) {
    const std::string& line = lines[s->linesRead];
    size_t k = s->base + std::stoul(Field(line, 1));
    s->lastHeard = std::chrono::steady_clock::now();
    if (Field(line, 0) == "begin") {
      s->begun = long(k);
      continue;
    }
    SweepResult& r = run->results[s->items[k]];
    r.kind = Field(line, 2);
    r.outcome = Field(line, 3);
    r.inPeak = std::stod(Field(line, 4));
    r.inRms = std::stod(Field(line, 5));
    r.outPeak = std::stod(Field(line, 6));
    r.outRms = std::stod(Field(line, 7));
    r.silentPeak = std::stod(Field(line, 8));
    r.finite = Field(line, 9) == "1";
    r.transportPlays = Field(line, 10) == "1";
    r.renderError = std::stoi(Field(line, 11));
    run->done[s->items[k]] = true;
    s->begun = -1;
    s->next = k + 1;
  }
}

// Runs the shares, a few processes at a time, each bounded. A plug-in that takes its shared
// process down (a crash, or no word for the item bound) is heard again in a process of its own,
// and the rest of its share goes on in a new process: what other plug-ins left behind in a
// process is never held against it. Crashing or hanging alone is its result.
void RunShares(SweepRun* run, std::deque<Share> waiting) {
  std::vector<Share> running;
  while (!waiting.empty() || !running.empty()) {
    while (running.size() < size_t(kProcesses) && !waiting.empty()) {
      running.push_back(std::move(waiting.front()));
      waiting.pop_front();
      StartShare(run, &running.back());
    }
    usleep(20000);
    for (size_t n = 0; n < running.size();) {
      Share& s = running[n];
      int status = 0;
      pid_t ended = s.pid > 0 ? waitpid(s.pid, &status, WNOHANG) : s.pid;
      ReadShare(run, &s);
      bool late = std::chrono::steady_clock::now() - s.lastHeard > std::chrono::seconds(run->itemSeconds);
      if (ended == 0 && !late) {
        ++n;
        continue;
      }
      if (ended == 0) {
        kill(s.pid, SIGKILL);
        waitpid(s.pid, &status, 0);
      }
      ReadShare(run, &s);
      // Ended between plug-ins: done, or failed as a whole (its plug-ins are then not rendered).
      if (s.begun >= 0) {
        size_t item = s.items[size_t(s.begun)];
        std::string what = ended == 0 ? "hung" : "crashed";
        if (s.alone) {
          run->results[item].outcome = what;
          run->done[item] = true;
        } else {
          run->rerun[item] = "its shared process " + what;
          Share single;
          single.items = {item};
          single.alone = true;
          waiting.push_back(single);
          if (size_t(s.begun) + 1 < s.items.size()) {
            Share rest;
            rest.items.assign(s.items.begin() + s.begun + 1, s.items.end());
            waiting.push_back(rest);
          }
        }
      }
      running.erase(running.begin() + long(n));
    }
  }
}

// Shares of the plug-ins, one for each process, taken in turn.
std::deque<Share> RoundRobin(size_t count) {
  std::deque<Share> shares(kProcesses);
  for (size_t i = 0; i < count; ++i) shares[i % kProcesses].items.push_back(i);
  return shares;
}

// Hears every plug-in of the run in the shares given. A plug-in that fails a check after
// others ran in its process, and that nothing says makes that sound itself, is heard again in a
// process of its own: what it gives there is its result, so a plug-in that misbehaves only
// after others is told apart.
void HearAll(SweepRun* run, std::deque<Share> shares) {
  size_t count = run->set->items.size();
  run->results.assign(count, SweepResult());
  run->done.assign(count, false);
  run->rerun.assign(count, "");
  run->own.assign(count, "");
  RunShares(run, std::move(shares));
  auto ownSound = [&](size_t i) {
    return PastBounds(run->results[i]) ? OwnSound(run->set->items[i], run->results[i], run->folder, run->lv2Path) : "";
  };
  std::deque<Share> alone;
  for (size_t i = 0; i < count; ++i) {
    if (!run->done[i] || !run->rerun[i].empty()) continue;
    run->own[i] = ownSound(i);
    if (Faults(run->results[i], run->own[i]).empty()) continue;
    run->rerun[i] = "it failed a check in its shared process";
    run->done[i] = false;
    Share single;
    single.items = {i};
    single.alone = true;
    alone.push_back(single);
  }
  RunShares(run, alone);
  for (size_t i = 0; i < count; ++i)
    if (!run->rerun[i].empty() && run->done[i]) run->own[i] = ownSound(i);
}

class PluginSweep : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv(kShardItems)) GTEST_SKIP() << "a share runs only its own case";
  }
  // A run of the set's plug-ins in this case's folder. LV2_PATH names folders of bundles: one of
  // links to the packages' bundles alone.
  SweepRun MakeRun(const PackageSet& set) {
    SweepRun run;
    run.set = &set;
    run.folder = folder_.path();
    run.lv2Path = folder_.File("lv2");
    std::filesystem::create_directories(run.lv2Path);
    for (const std::string& b : set.lv2Bundles)
      std::filesystem::create_directory_symlink(b, std::filesystem::path(run.lv2Path) / std::filesystem::path(b).filename());
    return run;
  }
  zarin_test::TempFolder folder_;
};

// The sweep's re-runs: plug-ins made to crash, hang or give wild output only after others in
// their process are judged by what they do alone and pass, with the reason in their row; one
// that crashes alone too is counted as crashed.
TEST_F(PluginSweep, APluginIsJudgedByWhatItDoesAlone) {
  PackageSet mda;
  {
    zarin_test::ScopedEnv only("ZARIN_SWEEP_PACKAGES", "mda-lv2");
    mda = CollectPackages();
  }
  if (mda.items.empty()) GTEST_SKIP() << "mda-lv2 is not installed";
  struct Case {
    const char* plugin;
    const char* fall;
    const char* rerun;
    bool passes;
  };
  const Case cases[] = {
      {"Limiter", "", "", true},
      {"Combo", "crash-shared", "its shared process crashed", true},
      {"Delay", "hang-shared", "its shared process hung", true},
      {"Dither", "wild-shared", "it failed a check in its shared process", true},
      {"Detune", "crash", "its shared process crashed", false},
  };
  PackageSet set;
  set.lv2Bundles = mda.lv2Bundles;
  std::string fall;
  for (const Case& c : cases) {
    std::string uri = std::string("http://drobilla.net/plugins/mda/") + c.plugin;
    for (const SweepItem& it : mda.items)
      if (it.where == uri) set.items.push_back(it);
    ASSERT_EQ(set.items.back().where, uri) << "mda-lv2 has no " << c.plugin;
    if (*c.fall) fall += uri + "=" + c.fall + ",";
  }
  zarin_test::ScopedEnv falls(kShardFall, fall);
  SweepRun run = MakeRun(set);
  run.itemSeconds = 20;
  std::deque<Share> one(1);
  for (size_t i = 0; i < set.items.size(); ++i) one[0].items.push_back(i);
  HearAll(&run, one);
  for (size_t i = 0; i < set.items.size(); ++i) {
    SCOPED_TRACE(cases[i].plugin);
    ASSERT_TRUE(run.done[i]);
    EXPECT_EQ(run.rerun[i], cases[i].rerun);
    EXPECT_EQ(Faults(run.results[i], run.own[i]).empty(), cases[i].passes) << run.results[i].outcome;
  }
  EXPECT_EQ(run.results[4].outcome, "crashed");
}

// Plug-ins whose output comes from memory they never set (swh's Valve saturation keeps its
// state where malloc left it; Chebyshev distortion reads coefficients from its stack) heard in
// a share whose every allocation holds a pattern, not zeros: the host silences the wild output
// and notes it, and the sweep finds it the plug-in's own through lv2apply under valgrind. A
// sound plug-in made wild in our host is not excused.
TEST_F(PluginSweep, OutputFromMemoryAPluginNeverSetIsItsOwn) {
  PackageSet swh;
  {
    zarin_test::ScopedEnv only("ZARIN_SWEEP_PACKAGES", "swh-lv2");
    swh = CollectPackages();
  }
  if (swh.items.empty()) GTEST_SKIP() << "swh-lv2 is not installed";
  for (const char* tool : {"valgrind", "lv2apply"})
    if (std::system(("command -v " + std::string(tool) + " >/dev/null").c_str()) != 0)
      GTEST_SKIP() << tool << " is not installed";
  struct Case {
    const char* plugin;
    bool passes;
  };
  const Case cases[] = {{"valve", true}, {"chebstortion", true}, {"amp", false}};
  PackageSet set;
  for (const Case& c : cases) {
    std::string uri = std::string("http://plugin.org.uk/swh-plugins/") + c.plugin;
    for (const SweepItem& it : swh.items)
      if (it.where == uri) set.items.push_back(it);
    ASSERT_EQ(set.items.back().where, uri) << "swh-lv2 has no " << c.plugin;
    set.lv2Bundles.push_back(set.items.back().bundle);
  }
  zarin_test::ScopedEnv falls(kShardFall, "http://plugin.org.uk/swh-plugins/amp=wild");
  SweepRun run = MakeRun(set);
  // Every block malloc hands out filled with 0xfe bytes; without the thread cache, which hands
  // freed blocks back as they were left.
  run.shareEnv = {"GLIBC_TUNABLES=glibc.malloc.tcache_count=0", "MALLOC_PERTURB_=1"};
  std::deque<Share> one(1);
  for (size_t i = 0; i < set.items.size(); ++i) one[0].items.push_back(i);
  HearAll(&run, one);
  for (size_t i = 0; i < set.items.size(); ++i) {
    SCOPED_TRACE(cases[i].plugin);
    ASSERT_TRUE(run.done[i]);
    EXPECT_EQ(Faults(run.results[i], run.own[i]).empty(), cases[i].passes) << run.results[i].outcome;
  }
  EXPECT_EQ(run.results[0].renderError, kPluginOutputUnusable) << "Valve's output was not silenced";
  EXPECT_NE(run.own[0].find("memory the plug-in never set"), std::string::npos) << run.own[0];
  EXPECT_EQ(run.own[2], "");
}

TEST_F(PluginSweep, EveryPackagedPluginRendersBoundedAndKeepsTheTransport) {
  PackageSet set = CollectPackages();
  for (const std::string& m : set.missing) std::printf("skipped: %s is not installed\n", m.c_str());
  if (set.items.empty()) GTEST_SKIP() << "none of the packages is installed";
  SweepRun run = MakeRun(set);
  HearAll(&run, RoundRobin(set.items.size()));

  std::printf("\n%-20s %-62s %-4s %-10s %-9s %-9s %-9s %-9s %-9s %s\n", "package", "plug-in", "fmt", "kind", "in peak",
              "in RMS", "out peak", "out RMS", "silent", "outcome");
  int loaded = 0, refused = 0, again = 0;
  for (size_t i = 0; i < set.items.size(); ++i) {
    const SweepItem& it = set.items[i];
    const SweepResult& r = run.results[i];
    std::string outcome = run.done[i] ? r.outcome : "not rendered";
    if (r.renderError != 0) outcome += std::string(", render failed: ") + PluginRenderErrorReason(r.renderError);
    if (!run.own[i].empty()) outcome += " (" + run.own[i] + ")";
    if (!run.rerun[i].empty()) {
      outcome += " [re-run alone: " + run.rerun[i] + "; " +
                 (Faults(r, run.own[i]).empty() ? "passes alone]" : "fails alone too]");
      ++again;
    }
    std::printf("%-20s %-62.62s %-4s %-10s %9.1f %9.1f %9.1f %9.1f %9.1f %s\n", it.package.c_str(), it.name.c_str(),
                it.format.c_str(), r.kind.c_str(), Db(r.inPeak), Db(r.inRms), Db(r.outPeak), Db(r.outRms),
                Db(r.silentPeak), outcome.c_str());
    if (r.outcome == "loaded") ++loaded;
    else ++refused;
  }
  std::printf("%zu plug-ins: %d loaded, %d refused or failed, %d re-run alone\n", set.items.size(), loaded, refused,
              again);
  std::fflush(stdout);

  for (size_t i = 0; i < set.items.size(); ++i) {
    const SweepItem& it = set.items[i];
    SCOPED_TRACE(it.package + " " + it.format + " " + it.name + " (" + it.where + ")");
    ASSERT_TRUE(run.done[i]) << "not rendered";
    for (const std::string& fault : Faults(run.results[i], run.own[i])) ADD_FAILURE() << fault;
  }
}

}  // namespace
