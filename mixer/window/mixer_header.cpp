/*
 * Draws the mixer window's header and decides what its second column lists. GetMixerLabels picks,
 * from the selection kind, the sends of an aux bus, an instrument's name, a track's output busses
 * or a track's single output name, with a label count. DrawMixerHeader draws the channel name,
 * then a routing title whose wording follows that count, then the matching labels in the cells
 * given by MixerOutputLabelRect and MixerChannelLabelRect. Every string goes through DrawCut so it
 * fits its cell. Labels that depend on a track are read while the selected track is made current
 * for a moment and then put back.
 */
#include "mixer/window/mixer_header.h"

#include <algorithm>
#include <cstdio>

#include "mixer/window/mixer_drawing.h"
#include "mixer/window/mixer_layout.h"
#include "mixer/window/mixer_rows.h"
#include "mixer/window/mixer_selection.h"
#include "platform/memory/byte_order.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/text/pascal_strings.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/plugin_instance.h"
#include "base/app_strings.h"
#include "toolkit/drawing/track_text.h"
#include "toolkit/windows/info_panel.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/track_audio_kinds.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/utility_track_access.h"

namespace {

// The width of one header label cell; labels that are not the last in their row are cut to 2
// pixels less.
constexpr int16_t kTruncatedLabel = kSendLabelWidth;

// The width is raised to at least 8 pixels, so a zero or negative width still leaves room for the
// ellipsis. The text's baseline goes at (h, v).
void DrawCut(ConstStr255Param text, int16_t h, int16_t v, int16_t width) {
  Str255 cut;
  TruncatePStringToWidth(text, cut, std::max<int16_t>(width, 8), kTruncateWithEllipsis);
  MoveTo(h, v);
  DrawString(cut);
}

// Copies the length-prefixed name stored at kInstName of the record, with its length limited to
// kInstrumentNameMax. The name stays empty when there is no record for the index.
void InstrumentName(int32_t index, Str255 name) {
  name[0] = 0;
  const uint8_t* record = GetInstrumentRecord(index);
  if (!record) return;
  uint8_t n = std::min<uint8_t>(record[kInstName], kInstrumentNameMax);
  name[0] = n;
  for (uint8_t i = 1; i <= n; ++i) name[i] = record[kInstName + i];
}

// Aux-bus records follow the gInstrumentCount instrument records and the bus item counts from 1,
// so item 1 reads record gInstrumentCount. Second-column text stops 24 pixels before the window's
// right edge, clear of the power switch at kMixerWidth - 20.
void DrawChannelName(bool expanded) {
  int32_t kind = GetMixerSelectionKind();
  int32_t item = GetMixerSelectionItem();
  int16_t second = MixerSecondColumnLeft(expanded);
  Str255 text;
  if (kind == kMixerSelectsAuxBus) {
    CopyPString(GetInstrumentDefaultName(item - 1), text, 255);
    DrawCut(text, 5, 10, int16_t(second - 9));
    InstrumentName(gInstrumentCount + item - 1, text);
    DrawCut(text, second, 10, int16_t(kMixerWidth - 24 - second));
  } else if (kind == kMixerSelectsInstrument && item < gInstrumentCount) {
    // gStringBuffer is emptied first so the appended word and the ":n" number start it; item 0
    // shows ":1".
    gStringBuffer[0] = 0;
    AppendIndString(kInstrumentWordList, 23);
    char number[16];
    std::snprintf(number, sizeof number, ":%d", item + 1);
    Str255 tail;
    CopyCStringToPascal(number, tail);
    AppendPString(gStringBuffer, tail);
    DrawCut(gStringBuffer, 5, 10, int16_t(second - 9));
    InstrumentName(item, text);
    DrawCut(text, second, 10, int16_t(kMixerWidth - 24 - second));
  } else if (kind == kMixerSelectsTrack || kind == kMixerSelectsTrackToo) {
    // The selection item is a track number, not an index. Nothing is drawn when no track has that
    // number.
    int32_t index = FindTrackIndexByNumber(item);
    if (const uint8_t* entry = index >= 0 ? GetTrackEntryAt(index) : nullptr) {
      char number[16];
      std::snprintf(number, sizeof number, "%d ", entry[kTrackNumber] + 1);
      CopyCStringToPascal(number, text);
      Str255 name;
      GetTrackNameText(entry, name);
      AppendPString(text, name);
      DrawCut(text, 5, 10, int16_t(kMixerWidth - 30));
    }
  }
}

// The send target of send s of the aux bus record.
void DrawSendLabels(int32_t count, bool expanded) {
  // The same aux-bus record as in DrawChannelName. Each send's target is the low 4 bits of the
  // fourth byte of its kInstSendSize-byte entry. The last label gets the rest of the row, and the
  // face goes back to normal after each label.
  const uint8_t* bus = GetInstrumentRecord(gInstrumentCount + GetMixerSelectionItem() - 1);
  for (int32_t s = 0; s < count && bus; ++s) {
    Str255 label;
    bool italic = GetSendTargetLabel(bus[kInstSends + kInstSendSize * s + 3] & 0x0F, label);
    Rect cell = MixerOutputLabelRect(expanded, s);
    if (italic) TextFace(italic);
    DrawCut(label, cell.left, int16_t(cell.bottom - 1), int16_t(s < count - 1 ? kTruncatedLabel - 2 : kMixerWidth - cell.left - 24));
    TextFace(normal);
  }
}

// Busses are read from the rack's first plug-in, so rows.count must be above 0; GetMixerLabels
// returns no labels for busses of an empty rack.
void DrawBusLabels(const MixerRows& rows, int32_t count, bool channels, bool expanded) {
  PluginInstance* first = rows.plugins[0];
  int32_t channel = 1;
  uint32_t stereo = 0;
  uint8_t outputs = 0;
  GetPluginIOConfig(first, &stereo, &outputs);
  for (int32_t i = 0; i < count; ++i) {
    uint8_t device = 0, second = 0, pair = 0;
    GetPluginOutputBusInfo(first, i, &device, &second, &pair);
    Str255 label;
    GetOutputBusLabel(device, second, label);
    Rect cell = MixerOutputLabelRect(expanded, i);
    DrawCut(label, cell.left, int16_t(cell.bottom - 1), kTruncatedLabel - 2);
    if (!channels) continue;
    // Bit i of the stereo mask makes bus i take two channels. For example, stereo 0b01 over two
    // busses gives "1-2", then "3".
    bool wide = (stereo >> i) & 1;
    char text[24];
    if (wide) std::snprintf(text, sizeof text, "%d-%d", channel, channel + 1);
    else std::snprintf(text, sizeof text, "%d", channel);
    channel += wide ? 2 : 1;
    CopyCStringToPascal(text, label);
    // With exactly two busses (channel labels need at least two), the number text is replaced by
    // the channels message, but the channel counter still advances.
    if (count < 3) CopyPString(GetMessageString(kChannelsTextMessage), label, 255);
    Rect under = MixerChannelLabelRect(expanded, i);
    DrawCut(label, under.left, int16_t(under.bottom - 1), kTruncatedLabel - 2);
  }
}

// Runs fn with the selected track current, then puts the current track back; false when the
// selection names no track of the song.
template <typename Fn>
bool WithSelectedTrack(Fn fn) {
  int32_t index = FindTrackIndexByNumber(GetMixerSelectionItem());
  if (index < 0) return false;
  int32_t saved = GetCurrentTrackIndex();
  SetCurrentTrackIndex(index);
  fn();
  SetCurrentTrackIndex(saved);
  return true;
}

// IsInstrumentTrack reads the current track, hence the swap. The answer is false when the
// selection names no track.
bool SelectedTrackIsInstrumentTrack() {
  bool instrument = false;
  WithSelectedTrack([&] { instrument = IsInstrumentTrack(); });
  return instrument;
}

// Nothing is drawn when the selection names no track of the song.
void DrawTrackOutputName(bool expanded) {
  Str255 name;
  if (!WithSelectedTrack([&] { CopyPString(GetTrackOutputLabel(), name, 255); })) return;
  Rect cell = MixerOutputLabelRect(expanded, 0);
  DrawCut(name, cell.left, int16_t(cell.bottom - 1), int16_t(kMixerWidth - cell.left - 24));
}

}  // namespace

bool GetSendTargetLabel(int32_t target, Str255 label) {
  if (target == 0) {
    CopyPString(LoadDeviceListString(1), label, 255);
    return false;
  }
  // Target t names aux bus t, whose record is gInstrumentCount + t - 1. The default-name list is
  // 0-based: buses use 0 to gAuxBusCount - 1, and the entry after them is used for any larger
  // target.
  if (target <= gAuxBusCount) {
    InstrumentName(gInstrumentCount + target - 1, label);
    if (label[0] == 0) CopyPString(GetInstrumentDefaultName(target - 1), label, 255);
    return false;
  }
  CopyPString(GetInstrumentDefaultName(gAuxBusCount), label, 255);
  return true;
}

// The second routing byte counts instruments from 1, as the output menu stores and checks
// it; 0 is the device output (stored with the default driver).
void GetOutputBusLabel(uint8_t device, uint8_t second, Str255 label) {
  // Accepts instruments, aux buses and one record past them. For example, second 1 gives
  // instrument 0, and second 0 falls through to the device-output test.
  int32_t instrument = int32_t(second) - 1;
  if (instrument >= 0 && instrument < gInstrumentCount + gAuxBusCount + 1) {
    InstrumentName(instrument, label);
  } else if (device == kBusNotConnected || second == 0) {
    CopyPString(LoadDeviceListString(1), label, 255);
  } else {
    CopyCStringToPascal("--", label);
  }
}

// For example, 5 channels give 3 sends, and 20 channels give 10, capped to kMaxMixerSends.
int32_t MixerSendCount(int32_t outputChannels) {
  int32_t channels = std::clamp(outputChannels, 0, 32);
  return std::min((channels + 1) / 2, kMaxMixerSends);
}

MixerLabels GetMixerLabels(const MixerRows& rows) {
  MixerLabels labels;
  // A missing or locked rack, and the master, get kMixerLabelsNone with count 0, so nothing is
  // drawn or hit-tested.
  if (!rows.rack || rows.locked) return labels;
  int32_t kind = GetMixerSelectionKind();
  if (kind == kMixerSelectsAuxBus) {
    if (MixerSelectsMaster()) return labels;
    int32_t firstIn, firstOut, largestOut, lastOut, largestIn;
    GetChainChannelCounts(rows.head, &firstIn, &firstOut, &largestOut, &lastOut, &largestIn);
    labels.what = kMixerLabelsSends;
    // The send count follows the chain's last output channel count, not the first plug-in's.
    labels.count = MixerSendCount(lastOut);
  } else if (kind == kMixerSelectsInstrument) {
    labels.what = kMixerLabelsName;
    labels.count = 1;
  } else {
    uint32_t stereo = 0;
    uint8_t outputs = 0;
    int32_t channels = 0;
    // Without plug-ins, stereo, outputs and channels stay 0, so the count clamps to 1 and the row
    // is mono.
    if (rows.count > 0) {
      GetPluginIOConfig(rows.plugins[0], &stereo, &outputs);
      int32_t firstIn, firstOut, largestOut, largestIn;
      GetChainChannelCounts(rows.head, &firstIn, &firstOut, &largestOut, &channels, &largestIn);
    }
    labels.count = std::clamp<int32_t>(outputs, 1, kMaxOutputBusBytes);
    // Mono needs one bus, at most one chain output channel and bus 0 not stereo. An instrument
    // track keeps its busses even then.
    const bool mono = labels.count == 1 && channels <= 1 && !(stereo & 1);
    labels.what = mono && !SelectedTrackIsInstrumentTrack() ? kMixerLabelsTrackOutput : kMixerLabelsBusses;
    // This only happens on an instrument track with an empty rack, since a non-instrument track
    // with an empty rack is mono.
    if (labels.what == kMixerLabelsBusses && rows.count == 0) return MixerLabels{};  // no busses to name
    labels.channelLabels = labels.count > 1;
  }
  return labels;
}

void DrawMixerHeader(const MixerRows& rows, bool expanded) {
  TextSize(9);
  DrawChannelName(expanded);
  MixerLabels labels = GetMixerLabels(rows);
  if (labels.what != kMixerLabelsNone) {
    // The title is drawn from gStringBuffer after the message lookup. The plural wording is used
    // for two or more labels.
    GetMessageString(labels.count >= 2 ? kRoutingTitlePluralMessage : kRoutingTitleMessage);
    MoveTo(5, 21);
    DrawString(gStringBuffer);
  }
  if (labels.what == kMixerLabelsSends) DrawSendLabels(labels.count, expanded);
  if (labels.what == kMixerLabelsBusses) DrawBusLabels(rows, labels.count, labels.channelLabels, expanded);
  if (labels.what == kMixerLabelsTrackOutput) DrawTrackOutputName(expanded);
  if (labels.what == kMixerLabelsName) {
    Str255 name;
    InstrumentName(GetMixerSelectionItem(), name);
    Rect cell = MixerOutputLabelRect(expanded, 0);
    DrawCut(name, cell.left, int16_t(cell.bottom - 1), int16_t(kMixerWidth - cell.left - 24));
  }
  TextSize(0);
  // The rule sits at the collapsed header's last row in both modes; in expanded mode the extra
  // band lies below it.
  MoveTo(0, int16_t(MixerHeaderHeight(false) - 1));
  LineTo(kMixerWidth, int16_t(MixerHeaderHeight(false) - 1));
}
