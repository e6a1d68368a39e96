/*
 * Edits four numbers of an audio device's settings record through dialog 152. kAdvancedAudioFields
 * ties each dialog item to a big-endian field offset, a width and a range. The dialog is filled
 * from the record; on OK all four fields are read and checked, and only then written back and
 * saved to the preferences. Cancel, or a dialog ended with item 0, leaves the record untouched.
 */
#include "application/settings/advanced_audio_dialog.h"

#include "base/error_report.h"
#include "platform/memory/byte_order.h"
#include "toolkit/dialogs/dialog_controls.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/dialog_toolkit.h"
#include "toolkit/dialogs/field_ranges.h"
#include "toolkit/dialogs/nib_dialog.h"

// The two u32 fields allow 0..100000; the two u16 fields allow 0..65535, which every u16 value
// meets.
const AdvancedAudioField kAdvancedAudioFields[kAdvancedAudioFieldCount] = {
    {3, kAdpAdvancedFirst, true, 0, 100000},
    {4, kAdpAdvancedSecond, true, 0, 100000},
    {13, kAdpAdvancedThird, false, 0, 65535},
    {14, kAdpAdvancedFourth, false, 0, 65535},
};

namespace {

constexpr int16_t kAdvancedDialogId = 152;
constexpr int16_t kOkItem = 1, kCancelItem = 2;

void FillFields(const AudioDeviceRecord& record) {
  for (const AdvancedAudioField& f : kAdvancedAudioFields) SetDialogItemNumber(GetAdvancedAudioValue(record, f), f.item);
}

// The four numbers, when each is within its range; the first one out of range (or no number)
// is refused with its range in an alert, the dialog left open.
bool ReadFields(int32_t values[kAdvancedAudioFieldCount]) {
  // Set before the reads; the result is whatever gDialogInputValid holds after all four reads.
  gDialogInputValid = 1;
  for (int32_t i = 0; i < kAdvancedAudioFieldCount; ++i) {
    const AdvancedAudioField& f = kAdvancedAudioFields[i];
    GetDialogItemNumberInRange(f.item, f.minimum, f.maximum, &values[i]);
  }
  return gDialogInputValid != 0;
}

void StoreFields(AudioDeviceRecord* record, const int32_t values[kAdvancedAudioFieldCount]) {
  for (int32_t i = 0; i < kAdvancedAudioFieldCount; ++i) SetAdvancedAudioValue(record, kAdvancedAudioFields[i], values[i]);
}

}  // namespace

int32_t GetAdvancedAudioValue(const AudioDeviceRecord& record, const AdvancedAudioField& field) {
  const uint8_t* p = record.bytes + field.offset;
  // A u32 is returned as int32_t; every value the ranges allow fits.
  return field.wide ? int32_t(ReadU32BE(p)) : int32_t(ReadU16BE(p));
}

void SetAdvancedAudioValue(AudioDeviceRecord* record, const AdvancedAudioField& field, int32_t value) {
  uint8_t* p = record->bytes + field.offset;
  if (field.wide) WriteU32BE(p, uint32_t(value));
  else WriteU16BE(p, uint16_t(value));
  // Only the second number has this copy, so after any store offset 40 matches offset 4.
  if (field.offset == kAdpAdvancedSecond) WriteU32BE(record->bytes + kAdpAdvancedCopy, uint32_t(value));
}

bool RunAdvancedAudioDialog(AudioDeviceRecord* record, ConstStr255Param deviceName, int32_t engineFrames,
                            float engineRate) {
  if (!OpenDialogById(kAdvancedDialogId)) return false;
  FillFields(*record);
  ShowCurrentDialog();
  SelectDialogItemAllText(kAdvancedAudioFields[0].item);
  gDialogFocusItem = uint32_t(kAdvancedAudioFields[0].item);
  int16_t item = 0;
  int32_t values[kAdvancedAudioFieldCount] = {};
  for (;;) {
    item = RunModalDialog();
    // Bad input keeps the dialog running; values is used only after a read that succeeded.
    if (item == kOkItem && !ReadFields(values)) continue;
    // Item 0 ends the dialog the same way Cancel does.
    if (item == kOkItem || item == kCancelItem || item == 0) break;
  }
  if (item == kOkItem) StoreFields(record, values);
  // The dialog is closed before the save. A save error is reported but the call still answers
  // true, because the record in memory has already changed.
  CloseCurrentDialog();
  if (item != kOkItem) return false;
  if (OSErr err = SaveAudioDeviceSettings(deviceName, record, engineFrames, engineRate); err != noErr)
    ReportError(err);
  return true;
}
