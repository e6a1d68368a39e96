/*
 * Builds the mixer window's row list each time it is drawn or clicked. CollectMixerRows takes the
 * selected rack and stops at the header when the rack's inserts are off. Otherwise it walks the
 * live chain from its head and records each plug-in, its MixerRowShape and its height, up to
 * kMaxMixerRows rows. Row tops are always derived from those stored heights, so hit-testing
 * matches what was drawn. The rest are small accessors on the plug-in record: the mixer flags
 * word, the first visible parameter kept within range, and the three rack faders held by the
 * chain's first plug-in.
 */
#include "mixer/window/mixer_rows.h"

#include <algorithm>

#include "audio/render/channel_render.h"
#include "mixer/presets/program_lists.h"
#include "mixer/window/mixer_selection.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/insert_racks.h"
#include "plugins/host/plugin_instance.h"

MixerRowShape MixerRowShapeOf(PluginInstance* plugin) {
  MixerRowShape shape;
  if (!plugin) return shape;
  // The cap keeps the unsigned count positive once it is converted to int32_t, so later per-line
  // arithmetic cannot go negative.
  shape.parameters = int32_t(std::min<uint32_t>(plugin->parameterCount, 100000));
  shape.stateFlags = GetPluginStateFlags(plugin);
  shape.withoutParameters = (plugin->stateFlags & kPluginStateBankFSSpec) != 0;
  shape.firstVisible = GetFirstVisibleParameter(plugin);
  // The combined list counting more than the factory presets means user presets exist, so a row
  // without programs can still get a program line.
  shape.hasPresets = plugin->programCount > 0 || CountCombinedPresets(plugin) > CountFactoryPresets(plugin);
  return shape;
}

void CollectMixerRows(MixerRows* rows) {
  *rows = MixerRows();
  rows->rack = GetMixerSelectedRack();
  if (!rows->rack) return;
  rows->locked = (GetRackFlags(rows->rack) & kRackFlagInsertsOff) != 0;
  rows->head = GetRackChainHead(rows->rack);
  // A locked rack keeps its rack and head for the header but collects no rows.
  if (rows->locked) return;
  bool expanded = gMixerExpanded != 0;
  for (int32_t i = 0; i < kMaxMixerRows; ++i) {
    PluginInstance* p = GetChainPlugin(rows->head, i);
    if (!p) break;
    rows->plugins[i] = p;
    rows->shapes[i] = MixerRowShapeOf(p);
    rows->heights[i] = MixerRowHeight(rows->shapes[i], expanded);
    rows->count = i + 1;
  }
}

int16_t MixerRowTopOf(const MixerRows& rows, int32_t row) {
  return MixerRowTop(rows.heights, row, gMixerExpanded != 0);
}

// The bottom is the top of the row one past the last, so for zero rows it is the header's bottom.
int16_t MixerRowsBottom(const MixerRows& rows) { return MixerRowTopOf(rows, rows.count); }

uint32_t GetPluginMixerFlags(const PluginInstance* plugin) { return plugin ? plugin->mixerFlags : 0; }

void SetPluginMixerFlags(PluginInstance* plugin, uint32_t flags) {
  if (plugin) plugin->mixerFlags = flags;
}

// A first parameter past the count (the plug-in changed since it was stored) shows the first.
bool SelectMixerRowAlone(int32_t row) {
  MixerRows rows;
  CollectMixerRows(&rows);
  if (row < 0 || row >= rows.count) return false;
  for (int32_t i = 0; i < rows.count; ++i) {
    uint32_t flags = GetPluginMixerFlags(rows.plugins[i]);
    // Only the selected bit changes; the other mixer bits of each plug-in are written back as they
    // were.
    SetPluginMixerFlags(rows.plugins[i], i == row ? flags | kMixerFlagSelected : flags & ~kMixerFlagSelected);
  }
  return true;
}

int32_t GetFirstVisibleParameter(const PluginInstance* plugin) {
  if (!plugin || plugin->firstVisibleParameter >= plugin->parameterCount) return 0;
  return plugin->firstVisibleParameter;
}

void SetFirstVisibleParameter(PluginInstance* plugin, int32_t first) {
  // Clamped to the 16-bit field, so a negative value stores 0 and a value above 65535 stores
  // 65535.
  if (plugin) plugin->firstVisibleParameter = uint16_t(std::clamp(first, 0, 65535));
}

void ReadRackFaders(const PluginInstance* first, double values[3]) {
  values[0] = values[1] = values[2] = 0;
  if (!first) return;
  float in = 0, out = 0;
  uint16_t middle = 0;
  GetPluginGains(first, &in, &out, &middle);
  values[0] = in;
  values[1] = middle;
  values[2] = out;
}

void StoreRackFaders(PluginInstance* first, const double values[3], const double before[3]) {
  static_assert(kPluginGainInput == 0 && kPluginGainDry == 1 && kPluginGainWet == 2, "fader order");
  for (int32_t fader = 0; fader < 3; ++fader)
    if (values[fader] != before[fader]) SetPluginGain(first, fader, float(values[fader]));
}
