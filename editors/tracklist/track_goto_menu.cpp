// The go-to menu of the current track's destinations: the instruments it plays with their
// inserts and busses, or an audio track's output bus and inserts.
#include <bitset>

#include "editors/tracklist/track_menus.h"
#include "mixer/destinations/destination_items.h"
#include "platform/memory/memory.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/insert_racks.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/rack_sharing.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"

namespace {

struct GoToMenu {
  MenuRef menu;
  Handle items;
  std::bitset<256> listed;  // instrument-table entries already listed
};

// An instrument's kind-4 item, its inserts and the aux busses it sends to; each entry once.
void AppendInstrument(GoToMenu* g, int32_t index) {
  const uint8_t* record = GetInstrumentRecord(index);
  if (!record || index < 0 || index >= 256 || g->listed[size_t(index)]) return;
  g->listed[size_t(index)] = true;
  g->items = AppendDestinationItem(g->items, g->menu, kDestInstrument, index, record + kInstName, -1);
  g->items = AppendInstrumentInsertItems(g->items, g->menu, index);
  if (index >= gInstrumentCount) return;
  Handle targets = AppendStripTargetItems(g->menu, index);
  if (!targets) return;
  for (int32_t k = 1; k <= CountDestinationItems(targets); ++k) {
    const uint8_t* r = GetDestinationItem(targets, k);
    g->items = AppendDestinationItem(g->items, nullptr, GetDestinationKind(r), GetDestinationIndex(r), r + kDestItemName,
                                     GetDestinationExtra(r));
  }
  DisposeHandle(targets);
}

// Aux bus `bus` (0-based) as a kind-2 and a kind-4 item, then the busses its sends feed.
void AppendAuxBus(GoToMenu* g, int32_t bus) {
  int32_t entry = gInstrumentCount + bus;
  if (bus < 0 || bus >= gAuxBusCount || entry >= 256 || g->listed[size_t(entry)]) return;
  g->listed[size_t(entry)] = true;
  g->items = AppendDestinationItem(g->items, g->menu, kDestAuxBus, bus, GetInstrumentDefaultName(bus), -1);
  g->items = AppendDestinationItem(g->items, g->menu, kDestInstrument, entry, GetInstrumentDefaultName(bus), -1);
  const uint8_t* record = GetInstrumentRecord(entry);
  for (int32_t s = 0; record && s < kInstrumentSends; ++s)
    AppendAuxBus(g, int32_t(record[kInstSends + kInstSendSize * s + 3] & 0x0F) - 1);
}

void AppendInstrumentTrack(GoToMenu* g) {
  int32_t channels = gCurrentTrack[kTrackChannelCount];
  for (int32_t c = 0; c < channels && c < kTrackInstrumentSlots; ++c) {
    int32_t index = GetTrackInstrument(gCurrentTrack, c);
    if (index >= 0 && index < gInstrumentCount) AppendInstrument(g, index);
  }
}

// The walk over the rack's outputs: its first word takes the instance the walk used.
struct OutputWalk {
  PluginInstance* used;
  GoToMenu* menu;
};

// The bus an output of the rack plays into, when it is an aux bus.
void AppendOutputBus(void* context, int32_t, uint8_t, uint8_t second, uint8_t) {
  AppendAuxBus(static_cast<OutputWalk*>(context)->menu, int32_t(second) - 1 - gInstrumentCount);
}

void AppendAudioTrack(GoToMenu* g) {
  uint32_t head = GetRackChainHead(GetTrackInsertRack());
  int32_t track = gCurrentTrack[kTrackNumber];
  for (int32_t n = 0, count = CountChainPlugins(head); n < count; ++n)
    if (PluginInstance* plugin = GetChainPlugin(head, n))
      g->items = AppendDestinationItem(g->items, g->menu, kDestTrackInsert, track, plugin->name, n);
  if (PluginInstance* first = GetChainPlugin(head, 0)) {
    OutputWalk walk{first, g};
    ForEachPluginOutput(first, AppendOutputBus, &walk);
  }
}

void AppendJukebox(GoToMenu* g) {
  int32_t index = gDestinationRoutes.findJukeboxInstrument ? gDestinationRoutes.findJukeboxInstrument() : -1;
  if (index >= 0) AppendInstrument(g, index);
}

}  // namespace

MenuRef BuildTrackOutputMenu(Handle* items, MenuID menuId, int32_t flags) {
  *items = Handle();
  GoToMenu g{NewMenu(menuId, reinterpret_cast<const unsigned char*>("\0")), Handle(), {}};
  if (!g.menu) return nullptr;
  if (flags & kGoToJukebox) AppendJukebox(&g);
  else if (flags & kGoToPaneInstrument) AppendInstrument(&g, gCurrentInstrument);
  else if (gCurrentTrack && (gCurrentTrack[kTrackFlags] & kTrackFlagPlaysInstrument)) AppendInstrumentTrack(&g);
  else if (gCurrentTrack && gCurrentTrack[kTrackOutputKind] == kAudioTrackOutputKind) AppendAudioTrack(&g);
  *items = g.items;
  return g.menu;
}
