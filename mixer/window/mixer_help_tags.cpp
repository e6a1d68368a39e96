/*
 * Finds the part of the mixer window under a point and fills its help tag. Points above the
 * collapsed header height are tested against the header. Other points are tested against the
 * faders, then the row under them (buttons, name, page arrows and knobs), then the add button. The
 * tests use the same rectangle functions as the drawing. Each hit records its rectangle in
 * gScratchRect, which GetMixerHelpTag saves and restores around the whole lookup. The item number
 * picks the strings from kMixerHelpStrings, except over a knob, where the tag is the parameter's
 * name.
 */
#include "mixer/window/mixer_help_tags.h"

#include <cstring>

#include "mixer/window/mixer_header.h"
#include "mixer/window/mixer_layout.h"
#include "mixer/window/mixer_rows.h"
#include "platform/quickdraw/geometry.h"
#include "platform/text/pascal_strings.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/host/plugin_parameters.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/windows/help_tag_strings.h"

namespace {

// Item numbers passed to FillHelpTagFromStrings. Faders 2 and 3 take 6 and 7 (kFirstFaderItem +
// i). kKnobItem is never passed there.
enum : int16_t {
  kHeaderNameItem = 0,
  kPowerSwitchItem = 1,
  kOutputLabelItem = 2,
  kChannelLabelItem = 3,
  kLinkSwitchItem = 4,
  kFirstFaderItem = 5,
  kOptionsButtonItem = 8,
  kRemoveButtonItem = 9,
  kInputChannelsItem = 10,
  kOutputChannelsItem = 11,
  kBypassItem = 12,
  kProgramItem = 13,
  kEditorButtonItem = 14,
  kLeftPageItem = 15,
  kRightPageItem = 16,
  kAddButtonItem = 17,
  kPluginNameItem = 18,
  kKnobItem = 100,  // the parameter's own name
};

// True (and gScratchRect = r) when the point lies in r.
bool Hit(const Rect& r, Point p) {
  if (!PtInRect(p, &r)) return false;
  gScratchRect = r;
  return true;
}

// Labels are tested only up to the count GetMixerLabels gives, so only cells that are drawn get
// tags. Each output cell is tested before the channel cell under it.
int16_t HeaderItem(const MixerRows& rows, Point p, bool expanded) {
  if (Hit(MixerHeaderNameRect(expanded), p)) return kHeaderNameItem;
  if (Hit(RackPowerSwitchRect(), p)) return kPowerSwitchItem;
  MixerLabels labels = GetMixerLabels(rows);
  for (int32_t i = 0; i < labels.count; ++i) {
    if (Hit(MixerOutputLabelRect(expanded, i), p)) return kOutputLabelItem;
    if (labels.channelLabels && Hit(MixerChannelLabelRect(expanded, i), p)) return kChannelLabelItem;
  }
  return -1;
}

// The link switch and the three fader columns have tags only while the rack has plug-ins.
int16_t FaderItem(const MixerRows& rows, Point p, bool expanded) {
  if (rows.count == 0) return -1;
  if (Hit(RackLinkSwitchRect(expanded), p)) return kLinkSwitchItem;
  for (int32_t i = 0; i < 3; ++i)
    if (Hit(RackFaderColumn(expanded, i), p)) return int16_t(kFirstFaderItem + i);
  return -1;
}

int16_t RowButtonItem(const MixerRows& rows, int32_t row, Point p, bool expanded) {
  const PluginInstance* plugin = rows.plugins[row];
  int16_t top = MixerRowTopOf(rows, row);
  if (plugin->receivesMidi && Hit(MixerOptionsButtonRect(expanded, top), p)) return kOptionsButtonItem;
  if (expanded && Hit(MixerRemoveButtonRect(true, top), p)) return kRemoveButtonItem;
  if (Hit(MixerBypassRect(expanded, top), p)) return kBypassItem;
  if (RowHasProgramLine(rows.shapes[row]) && Hit(MixerProgramRect(expanded, top), p)) return kProgramItem;
  // A point on the sound-bank line skips the editor-button test and falls through to RowItem's
  // name and knob tests. It uses PtInRect, so gScratchRect is left unchanged.
  if (RowHasSoundBankLine(rows.shapes[row])) {
    Rect bank = MixerSoundBankRect(rows.shapes[row], expanded, top);
    if (PtInRect(p, &bank)) return -1;  // the sound-bank line has no tag of its own
  }
  if (Hit(MixerEditorButtonRect(expanded, top), p)) return kEditorButtonItem;
  return -1;
}

int16_t NameItem(const MixerRows& rows, int32_t row, Point p, bool expanded) {
  Rect name = MixerNameRect(expanded, MixerRowTopOf(rows, row));
  if (!Hit(name, p)) return -1;
  // Only an expanded row without parameters shows the input and output count boxes on its name
  // line. Elsewhere the whole name rect is one item.
  if (expanded && rows.shapes[row].withoutParameters) {
    uint8_t colour = rows.plugins[row]->colourIndex;
    if (Hit(MixerChannelCountRect(colour, name, false), p)) return kInputChannelsItem;
    if (Hit(MixerChannelCountRect(colour, name, true), p)) return kOutputChannelsItem;
  }
  return kPluginNameItem;
}

int16_t PageOrKnobItem(const MixerRows& rows, int32_t row, Point p, bool expanded, int32_t* parameter) {
  const MixerRowShape& shape = rows.shapes[row];
  int16_t top = MixerRowTopOf(rows, row);
  if (shape.parameters > 0 && !shape.withoutParameters) {
    if (Hit(MixerPageArrowRect(expanded, top, false), p)) return kLeftPageItem;
    if (Hit(MixerPageArrowRect(expanded, top, true), p)) return kRightPageItem;
  }
  // Knob k maps to parameter firstVisible + k. For example, firstVisible 16 and k 3 give parameter
  // 19.
  for (int32_t k = 0; k < MixerVisibleKnobs(shape, expanded); ++k) {
    if (!Hit(MixerKnobRect(shape, expanded, top, k), p)) continue;
    *parameter = shape.firstVisible + k;
    return kKnobItem;
  }
  return -1;
}

// The first test that finds an item wins: buttons, then the name line, then page arrows and knobs.
int16_t RowItem(const MixerRows& rows, int32_t row, Point p, bool expanded, int32_t* parameter) {
  int16_t item = RowButtonItem(rows, row, p, expanded);
  if (item < 0) item = NameItem(rows, row, p, expanded);
  if (item < 0) item = PageOrKnobItem(rows, row, p, expanded, parameter);
  return item;
}

// A parameter with an empty name gives no tag, and the answer is false.
bool KnobTag(PluginInstance* plugin, int32_t parameter, HMHelpContentRec* tag) {
  char name[64] = {};
  GetParameterName(plugin, parameter, name, int32_t(sizeof name));
  if (!name[0]) return false;
  Str255 title;
  CopyCStringToPascal(name, title);
  FillHelpTagFromText(tag, title);
  return true;
}

}  // namespace

bool GetMixerHelpTag(Point p, HMHelpContentRec* tag) {
  // Every Hit overwrites gScratchRect, so it is restored before returning.
  Rect saved = gScratchRect;
  bool expanded = gMixerExpanded != 0;
  MixerRows rows;
  CollectMixerRows(&rows);
  int16_t item = -1;
  int32_t row = -1, parameter = -1;
  // The header test uses the collapsed height in both modes. In expanded mode, points in the band
  // below fall through to the fader and row tests.
  if (p.v < MixerHeaderHeight(false)) {
    item = HeaderItem(rows, p, expanded);
  } else if ((item = FaderItem(rows, p, expanded)) < 0) {
    // Rows are only tested right of the fader area. The add button exists only in an expanded,
    // unlocked window with a rack, just below the rows.
    row = FindMixerRowAt(p.v, rows.heights, rows.count, expanded, false);
    if (row >= 0 && p.h >= MixerRowsLeft(expanded)) item = RowItem(rows, row, p, expanded, &parameter);
    else if (expanded && rows.rack && !rows.locked && Hit(MixerAddButtonRect(MixerRowsBottom(rows)), p))
      item = kAddButtonItem;
  }
  // Over a knob, row is a real row index, because kKnobItem only comes from RowItem.
  bool filled = item == kKnobItem ? KnobTag(rows.plugins[row], parameter, tag)
                                  : FillHelpTagFromStrings(tag, item, kMixerHelpStrings);
  gScratchRect = saved;
  return filled;
}
