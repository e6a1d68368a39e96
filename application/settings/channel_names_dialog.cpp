/*
 * Lets the user rename the host audio driver's input channels and output pairs in one modal dialog
 * and keeps the names in the preferences file. RunChannelNamesDialog loads the device record, and
 * StartLists builds one flat vector with the inputs first and the output pairs after them.
 * RunNamesLoop moves the shown name in and out of the single text field as the pop-up changes. On
 * OK, StoreLists splits the vector at the input count, writes two resource lists and saves the
 * record, whose ids may be new. Each step that picks the preferences resource file switches back
 * to the application file before returning.
 */
#include "application/settings/channel_names_dialog.h"

#include <algorithm>
#include <cstring>

#include "application/settings/audio_device_settings.h"
#include "audio/devices/coreaudio_devices.h"
#include "audio/devices/coreaudio_settings.h"
#include "audio/devices/audio_driver.h"
#include "base/error_report.h"
#include "base/resource_files.h"
#include "platform/files/file_types.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/resources/resource_manager.h"
#include "platform/text/pascal_strings.h"
#include "song/instruments/name_lists.h"
#include "toolkit/dialogs/dialog_controls.h"
#include "toolkit/dialogs/dialog_toolkit.h"

namespace {

constexpr int16_t kChannelNamesDialogId = 571;
enum : int16_t { kOkItem = 1, kCancelItem = 2, kChannelPopUp = 3, kNameField = 4 };
constexpr int16_t kLabelList = 571;  // STR#: 1 "Input ", 2 "Output "
constexpr ResType kInputNamesType = FourCC("aIsN");
constexpr ResType kOutputNamesType = FourCC("aOsN");

// Example: with 4 inputs and 2 output pairs, names[0..3] are the inputs and names[4..5] are the
// pairs, so inputs is also the split index. shown is the index whose name is currently in the text
// field.
struct NameLists {
  std::vector<std::string> names;  // the inputs, then the output pairs
  int32_t inputs = 0;
  int32_t shown = 0;
};

// Reads the Pascal string's length byte, then that many characters after it.
std::string Text(ConstStr255Param s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

// The stored list of that id, else the driver's own names.
void StartList(ResType type, int16_t id, int32_t count, bool input, std::vector<std::string>* names) {
  UsePrefsResFile();
  // The lookup happens only when the record has an id and the preferences file is open. When a
  // stored list lacks one channel, only that channel falls back to the driver's name.
  Handle stored = id != 0 && gPrefsResFile != -1 ? Get1Resource(type, id) : Handle();
  for (int32_t c = 0; c < count; ++c) {
    Str255 name;
    if (!stored || !UserChannelName(stored, c, name)) {
      if (input) GetInputPairName(c, 0, name);
      else GetOutputPairName(c, name);
    }
    names->push_back(Text(name));
  }
  if (stored) ReleaseResource(stored);
  UseAppResFile();
}

NameLists StartLists(const AudioDeviceRecord& record) {
  NameLists lists;
  lists.inputs = CountInputChannels();
  // Both list ids are big-endian 16-bit values at fixed offsets in the record; an id of 0 means no
  // list is stored.
  StartList(kInputNamesType, ReadI16BE(record.bytes + kAdpInputNamesId), lists.inputs, true, &lists.names);
  StartList(kOutputNamesType, ReadI16BE(record.bytes + kAdpOutputNamesId), CountOutputPairs(), false, &lists.names);
  return lists;
}

void FillChannelChoices(const NameLists& lists) {
  std::vector<std::string> labels;
  Str255 input, output;
  GetIndString(input, kLabelList, 1);
  GetIndString(output, kLabelList, 2);
  for (int32_t k = 0; k < int32_t(lists.names.size()); ++k) {
    bool isInput = k < lists.inputs;
    // Labels are numbered from 1 within each group. Example: with 4 inputs, index 5 gives the
    // output label followed by "2".
    labels.push_back(Text(isInput ? input : output) + std::to_string((isInput ? k : k - lists.inputs) + 1));
  }
  FillDialogPopUp(kChannelPopUp, labels, 1);
}

void ShowName(const NameLists& lists) {
  Str255 text;
  CopyCStringToPascal(lists.names.empty() ? "" : lists.names[size_t(lists.shown)].c_str(), text);
  SetDialogItemString(text, kNameField);
  SelectDialogItemAllText(kNameField);  // typing replaces the name
}

void TakeName(NameLists* lists) {
  if (lists->names.empty()) return;
  // This must run before shown changes; otherwise an edit would be lost when another channel is
  // picked.
  lists->names[size_t(lists->shown)] = Text(GetDialogItemString(kNameField));
}

bool RunNamesLoop(NameLists* lists) {
  FillChannelChoices(*lists);
  ShowName(*lists);
  ShowCurrentDialog();
  for (;;) {
    int16_t item = RunModalDialog();
    // OK first takes the field's text for the shown channel. Item 0 is treated like Cancel.
    if (item == kOkItem) return TakeName(lists), true;
    if (item == kCancelItem || item == 0) return false;
    if (item != kChannelPopUp) continue;
    TakeName(lists);
    // The pop-up value starts at 1 and is clamped to 0..size-1, which becomes 0 when there are no
    // names.
    lists->shown = std::clamp(GetDialogControlValue(kChannelPopUp) - 1, 0, std::max<int32_t>(int32_t(lists->names.size()) - 1, 0));
    ShowName(*lists);
  }
}

// Writes one list under the id at offset of the record (a fresh id when it has none).
OSErr WriteNameList(ResType type, AudioDeviceRecord* record, int32_t offset, const std::vector<std::string>& names) {
  int16_t id = ReadI16BE(record->bytes + offset);
  if (id == 0) {
    id = UniqueID(type);
    WriteI16BE(record->bytes + offset, id);
  }
  // Removes every resource under this id in the current file. The loop stops on a removal error
  // instead of trying again.
  while (Handle old = Get1Resource(type, id)) {
    RemoveResource(old);
    if (ResError() != noErr) break;
    DisposeHandle(old);
  }
  Handle list = BuildNameList(
      [](void* arg) { return int32_t(static_cast<const std::vector<std::string>*>(arg)->size()); },
      [](int32_t i, StringPtr out, void* arg) {
        const std::string& n = (*static_cast<const std::vector<std::string>*>(arg))[size_t(i)];
        // Each name is cut to 255 bytes, the most a Pascal string holds.
        CopyCStringToPascal(n.substr(0, 255).c_str(), out);
        return true;
      },
      const_cast<std::vector<std::string>*>(&names));
  if (!list) return memFullErr;
  AddResource(list, type, id, reinterpret_cast<ConstStr255Param>("\0"));
  OSErr err = ResError();
  if (err == noErr) {
    WriteResource(list);
    err = ResError();
    // After detaching, the handle no longer belongs to the resource map, so it is disposed here on
    // both paths.
    DetachResource(list);
  }
  DisposeHandle(list);
  return err;
}

OSErr StoreLists(const NameLists& lists, AudioDeviceRecord* record) {
  // Returns fnfErr when the preferences file can't be used. The application file is restored on
  // this path too.
  if (UsePrefsResFile() != noErr || gPrefsResFile == -1) {
    UseAppResFile();
    return fnfErr;
  }
  auto split = lists.names.begin() + lists.inputs;
  OSErr err = WriteNameList(kInputNamesType, record, kAdpInputNamesId, {lists.names.begin(), split});
  if (err == noErr) err = WriteNameList(kOutputNamesType, record, kAdpOutputNamesId, {split, lists.names.end()});
  UseAppResFile();
  if (err != noErr) return err;
  // The record is saved only after both lists are written, so any fresh ids put in it by
  // WriteNameList are kept.
  return SaveAudioDeviceSettings(gCoreAudioSettings.outputName, record, gAudioBufferFrames.load(), gAudioSampleRate);
}

}  // namespace

// Returns 0 when the dialog can't open, on Cancel, or when storing fails (the error is reported).
// On success the record is reloaded and its names are put into use.
int32_t RunChannelNamesDialog() {
  AudioDeviceRecord record;
  LoadAudioDeviceSettings(gCoreAudioSettings.outputName, &record, gAudioBufferFrames.load(), gAudioSampleRate);
  NameLists lists = StartLists(record);
  if (!OpenDialogById(kChannelNamesDialogId)) return 0;
  bool ok = RunNamesLoop(&lists);
  CloseCurrentDialog();
  if (!ok) return 0;
  if (OSErr err = StoreLists(lists, &record); err != noErr) {
    ReportError(err);
    return 0;
  }
  LoadAudioDeviceSettings(gCoreAudioSettings.outputName, &record, gAudioBufferFrames.load(), gAudioSampleRate);
  LoadDeviceChannelNames(&record, false);
  return 1;
}
