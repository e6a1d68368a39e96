/*
 * Builds and runs a pop-up of an output's assignment entries. AddAssignmentMenuItems fills the
 * pop-up that BeginPopUpMenu started and returns the entry index behind each item.
 * ChooseAssignmentMenu uses that list to turn the chosen item back into an entry, after taking off
 * the optional leading "--" item. Both work through the shared pop-up state gPopUp and
 * gPopUpChoice, which the drawn pop-up calls set.
 */
#include "mixer/outputs/assignment_menu.h"

#include "platform/memory/byte_order.h"
#include "platform/text/pascal_strings.h"
#include "sequencer/midi/midi_port_build.h"
#include "song/instruments/midi_port_table.h"
#include "toolkit/dialogs/drawn_popups.h"

namespace {

// The entry's name for the pop-up: "--" when it has none, bracketed when its port is gone.
void EntryItemText(int32_t entry, Str255 text) {
  GetAssignmentName(entry, text);
  const unsigned char kNoName[] = "\002--";
  if (!text[0]) PLstrcpy(text, kNoName);
  const uint8_t* r = AssignmentRecord(entry);
  if (r && IsAssignmentPortKind(r[kAsgKind]) && !IsPortPresent(r[kAsgPort])) BracketName(text, 256);
}

}  // namespace

std::vector<int32_t> AddAssignmentMenuItems(const AssignmentOutput& output, int32_t channel, int32_t current,
                                            bool withNone) {
  std::vector<int32_t> entries;
  const int32_t first = withNone ? 1 : 0;
  if (withNone) {
    const unsigned char kNone[] = "\002--";
    AddPopUpItem(kNone);
    if (current < 0) MarkPopUpItem(0);
  }
  for (int32_t i = 0; i < CountAssignmentSlots(); ++i) {
    if (!IsAssignmentInUse(i) || !AssignmentMatchesOutput(i, output)) continue;
    // With a channel given, an entry is kept only when bit (channel & 15) of its big-endian 16-bit
    // channel mask is set; channel 3, for example, tests bit 3.
    if (channel >= 0 && !((ReadU16BE(AssignmentRecord(i) + kAsgChannelMask) >> (channel & 15)) & 1)) continue;
    Str255 text;
    EntryItemText(i, text);
    AddPopUpItem(text);
    // Item numbers count the "--" item: with withNone, the third kept entry (entries.size() is 2
    // at that point) is item 3.
    if (i == current) MarkPopUpItem(first + int32_t(entries.size()));
    entries.push_back(i);
  }
  return entries;
}

bool ChooseAssignmentMenu(const AssignmentOutput& output, int32_t channel, int32_t current, bool withNone,
                          Point where, int32_t* choice) {
  *choice = kNoAssignmentChosen;
  if (CountAssignmentsForOutput(output, channel) == 0) return false;
  BeginPopUpMenu();
  gPopUp.rowsPerColumn = kAssignmentRowsPerColumn;
  const std::vector<int32_t> entries = AddAssignmentMenuItems(output, channel, current, withNone);
  const int32_t first = withNone ? 1 : 0;
  // The pop-up opens on the current entry's item, or on item 0 when current is not listed.
  int32_t shown = first;
  for (size_t k = 0; k < entries.size(); ++k)
    if (entries[k] == current) shown = first + int32_t(k);
  if (PopUpMenuAtPoint(where.v, where.h, shown) == 0 || gPopUpChoice < 0) return false;
  // A negative item means "--" was chosen, answered as true with kNoAssignmentChosen. An item past
  // the list counts as no choice.
  const int32_t item = gPopUpChoice - first;
  if (item < 0) return true;
  if (size_t(item) >= entries.size()) return false;
  *choice = entries[size_t(item)];
  SetAssignmentOutput(*choice, output);
  return true;
}
