/*
 * Moves one part's output between the current instrument record and the shared output choice
 * (gOutputChoiceKind, gOutputChoicePort). RunPartOutputChoice loads the choice from the record,
 * lets the pop-up change it, then writes it back and rebuilds the instrument state, so the load
 * must come before the pop-up.
 */
#include "song_dialogs/part_outputs.h"

#include "mixer/outputs/instrument_values.h"
#include "mixer/outputs/midi_reset_menu.h"
#include "platform/memory/byte_order.h"
#include "song_dialogs/output_choices.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/midi_port_table.h"

void SelectCurrentOutputPort() {
  const int32_t p = gCurrentInstrumentPart;
  const uint8_t* r = CurrentInstrumentRecord();
  const uint8_t* master = GetMasterEntry();
  // With no current record, the master entry stands in only when this part's bit is set in its
  // part mask; otherwise the choice becomes "no output" on port 0.
  if (!r && !(master && (master[kInstPartMask] & (1u << p)))) {
    gOutputChoiceKind = kDeviceKindNoOutput;
    gOutputChoicePort = 0;
    return;
  }
  if (!r) r = master;
  gOutputChoiceKind = r[kInstDeviceKinds + p];
  gOutputChoicePort = r[kInstPorts + p];
}

void ApplyOutputChoiceToPart() {
  uint8_t* r = CurrentInstrumentRecord();
  if (!r) return;
  const int32_t p = gCurrentInstrumentPart;
  // Nothing may stay held on the output being left.
  if (r[kInstDeviceKinds + p] != gOutputChoiceKind || r[kInstPorts + p] != gOutputChoicePort) ReleaseSustainOnParts(r);
  r[kInstDeviceKinds + p] = gOutputChoiceKind;
  r[kInstPorts + p] = gOutputChoicePort;
  // Both stay 0 unless the choice is a MIDI port, so any other output clears the part's two-byte
  // port value.
  uint16_t value = 0, state = 0;
  if (gOutputChoiceKind == kDeviceKindMidiPort) GetPortEntry(gOutputChoicePort, &value, &state);
  WriteU16BE(r + kInstPortValues + 2 * p, value);
  // The part's bit is only set here, never cleared, so choosing "no output" leaves the part mask
  // as it was.
  if (gOutputChoiceKind != kDeviceKindNoOutput) r[kInstPartMask] = uint8_t(r[kInstPartMask] | (1u << p));
  ResolveInstrumentParts(r, r[kInstPartMask]);
}

bool RunPartOutputChoice(int16_t item) {
  SelectCurrentOutputPort();
  if (!RunOutputPopupForItem(item)) return false;
  ApplyOutputChoiceToPart();
  RebuildInstrumentState();
  return true;
}
