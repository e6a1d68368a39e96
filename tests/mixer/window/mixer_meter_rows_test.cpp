// The mixer's rows of plug-ins with meters: a component's meter outputs move as it plays and
// it tells nobody, so the mixer's idle pass polls them and redraws the row. A real LV2 meter
// (x42-plugins) on a track's rack, drawn in the mixer window.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/engine/engine_channels.h"
#include "mixer/window/mixer_drawing.h"
#include "mixer/window/mixer_layout.h"
#include "mixer/window/mixer_rows.h"
#include "mixer/window/mixer_selection.h"
#include "platform/audiounit/audio_unit.h"
#include "platform/memory/byte_order.h"
#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/resources/resources.h"
#include "platform/system/host_time.h"
#include "platform/windows/windows.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/insert_racks.h"
#include "plugins/host/plugin_instances.h"
#include "plugins/library/plugin_table.h"
#include "plugins/render/chain_render.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/rack_automation_fields.h"
#include "song/instruments/rack_sharing.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/utility_track_access.h"
#include "tests/plugins/instances/component_entry.h"
#include "tests/song/documents/document_fixture.h"
#include "tests/test_support.h"
#include "toolkit/drawing/drawing_ports.h"
#include "toolkit/windows/app_windows.h"

namespace {

Handle RackIn(const uint8_t* cell) { return cell ? Handle(ReadU32BE(cell)) : Handle(); }

uint8_t* TrackCell(int32_t t) {
  SetCurrentTrackIndex(t);
  return gCurrentTrack + kTrackInsertRack;
}

class MixerMeterRows : public doc_test::DocumentTest {
 protected:
  // The name line measures its text: the first measuring keeps the font's metrics for the rest
  // of the run, before the case counts its handles.
  static void SetUpTestSuite() {
    static const unsigned char kSample[] = "\001x";
    TextFace(bold);
    StringWidth(kSample);
    TextFace(normal);
    StringWidth(kSample);
  }
  void SetUp() override {
    ResetPluginTable();
    DocumentTest::SetUp();
    MakeSong(0, 3);
    for (int32_t t = 0; t < 3; ++t) {
      OSErr err;
      ASSERT_NE(Handle(), EnsureInsertRack(TrackCell(t), 44100.0f, false, &err));
    }
    SetCurrentTrackIndex(0);
    gMixerExpanded = 0;
  }
  void TearDown() override {
    // The texts the drawing loaded stay loaded, as in the program: let them go.
    for (int16_t id : {129, 139, 151, 154})
      if (Handle texts = GetResource(FourCC("STR#"), id)) ReleaseResource(texts);
    ReleaseChainPlugins(head_);
    ResetPluginTable();
    DocumentTest::TearDown();
  }
  uint32_t head_ = 0;
};

// A plug-in's meters move as it plays and it tells nobody: the mixer's idle pass redraws the
// row of a plug-in with meter outputs (x42-plugins' VU meter, an LV2 component) as they move.
// The row drawn, a loud tone through the meter, then the idle pass: what the row shows changed.
TEST_F(MixerMeterRows, TheIdlePassRedrawsARowAsItsMetersMove) {
  const int32_t index = instances_test::AppendComponentEntry(instances_test::ComponentNameEndingWith(": VU Meter (Mono)"),
                                                             kPluginKindAuEffect, FourCC("tsvu"));
  if (index < 0) GTEST_SKIP() << "x42-plugins' VU meter is not installed";
  OSErr err = 1;
  ASSERT_NE(0u, OpenPluginInstance(nullptr, 512, &head_, index, 0, PluginInfoAt(index), kOpenQuietly, nullptr, 48000.0, &err));
  PluginInstance* unit = GetChainPlugin(head_, 0);
  ASSERT_NE(unit, nullptr);
  ResumePlugin(unit, 1);
  AssignChainIndices(head_, 1, nullptr);
  SetRackChainHead(RackIn(TrackCell(1)), head_);
  SetCurrentTrackIndex(0);
  StoreMixerSelection(kMixerSelectsTrack, 1);

  AppWindow mixer;
  CreatePlaceholderAppWindow(GetWindowSlot(kMixerKind), &mixer, kMixerKind, "Mixer", Rect{80, 40, 480, 40 + kMixerWidth});
  ShowWindow(GetAppWindowRef(&mixer));
  GrafPtr saved = nullptr;
  GetPort(&saved);
  auto shown = [&] {  // the pixels of the row's parameter grid
    SetPortToAppWindow(&mixer);
    MixerRows rows;
    CollectMixerRows(&rows);
    const int16_t top = MixerRowTopOf(rows, 0);
    std::vector<uint32_t> pixels;
    for (int16_t v = top; v < top + rows.heights[0]; ++v)
      for (int16_t h = int16_t(MixerRowsLeft(false) + 20); h < kMixerWidth; ++h) {
        RGBColor c;
        GetCPixel(h, v, &c);
        pixels.push_back(PixelFromRGB(c));
      }
    return pixels;
  };
  auto idleAfterTwoTicks = [&] {
    const uint32_t from = TickCount();
    EXPECT_TRUE(zarin_test::WaitUntil([&] { return TickCount() - from >= 3; }, 10.0));
    MixerRefreshIdle();
  };
  SetPortToAppWindow(&mixer);
  DrawMixerRack(true);
  idleAfterTwoTicks();
  const std::vector<uint32_t> quiet = shown();

  constexpr int32_t kFrames = 512;
  std::vector<float> tone(kFrames), left(kFrames), right(kFrames);
  float* inputs[kRenderBufferCount] = {tone.data(), tone.data()};
  float* outputs[kRenderBufferCount] = {left.data(), right.data()};
  for (int32_t block = 0; block < 40; ++block) {  // most of a second of a loud 1 kHz tone
    for (int32_t f = 0; f < kFrames; ++f) tone[size_t(f)] = 0.9f * std::sin(2.0f * 3.14159265f * 1000.0f * float(block * kFrames + f) / 48000.0f);
    RenderPlugin(unit, inputs, outputs, kFrames, 2);
  }
  idleAfterTwoTicks();
  EXPECT_NE(quiet, shown()) << "the row still shows the meter as it stood before the tone";
  if (saved) SetPort(saved);
  DisposeAllAppWindows();
}

}  // namespace
