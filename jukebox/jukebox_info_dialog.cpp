/*
 * Shows one entry's file details in a modal dialog. The busy bit is set for the whole call and
 * cleared on every path. The entry's info is fetched first; when that fails the error is reported
 * and no dialog opens, otherwise the fields are filled and the dialog runs until OK.
 */
#include "jukebox/jukebox_info_dialog.h"

#include <cmath>
#include <cstdio>

#include "base/error_report.h"
#include "media/jukebox/jukebox_info.h"
#include "media/jukebox/jukebox_list.h"
#include "platform/text/pascal_strings.h"
#include "toolkit/dialogs/dialog_controls.h"
#include "toolkit/dialogs/dialog_toolkit.h"

namespace {

constexpr int16_t kInfoDialogId = 568;
enum : int16_t {
  kOkItem = 1,
  kPathItem = 2,
  kCompressionItem = 3,
  kRateItem = 4,
  kBitsItem = 5,
  kChannelsItem = 6,
};
constexpr uint16_t kInfoBusyBit = 0x0001;

// A whole rate as an integer, any other with two decimals.
void ShowRate(double rate) {
  char text[32];
  // 44100 is shown as "44100", 11025.5 as "11025.50".
  if (rate == std::floor(rate)) std::snprintf(text, sizeof(text), "%.0f", rate);
  else std::snprintf(text, sizeof(text), "%.2f", rate);
  Str255 pascal;
  CopyCStringToPascal(text, pascal);
  SetDialogItemString(pascal, kRateItem);
}

void ShowInfo(const JukeboxEntryInfo& info) {
  SetDialogItemString(info.path, kPathItem);
  SetDialogItemString(info.compression, kCompressionItem);
  ShowRate(info.rate);
  SetDialogItemNumber(info.bits, kBitsItem);
  SetDialogItemNumber(info.channels, kChannelsItem);
}

}  // namespace

void ShowJukeboxEntryInfo(int32_t entry) {
  gJukebox.busy |= kInfoBusyBit;
  JukeboxEntryInfo info;
  if (OSErr err = GetJukeboxEntryInfo(entry, &info); err != noErr) {
    ReportError(err);
  } else if (OpenDialogById(kInfoDialogId)) {
    ShowInfo(info);
    ShowCurrentDialog();
    // Hits on any item but OK are ignored.
    while (RunModalDialog() != kOkItem) {
    }
    CloseCurrentDialog();
  }
  gJukebox.busy &= uint16_t(~kInfoBusyBit);
}
