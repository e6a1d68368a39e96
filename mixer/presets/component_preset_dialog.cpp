/*
 * Builds the dialog that saves an Audio Unit component's current state as a preset file, and the
 * open dialog that loads one back. RunComponentPresetSaveDialog builds the nib dialog, fills its
 * title, domain pop-up and name field, and runs it modally. HandleSaveDialog sends Save to
 * RunSave, which hands the name and domain to SaveComponentPresetChoice and ends or keeps the
 * dialog by its answer. Save As calls the caller's function instead. The SaveDialog record carries
 * the instance, the outcome and the written path from the event handler back to the caller.
 */
#include "mixer/presets/component_preset_dialog.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "platform/controls/controls.h"
#include "platform/dialogs/alerts.h"
#include "platform/files/file_locations.h"
#include "platform/navigation/navigation.h"
#include "platform/menus/menus.h"
#include "platform/resources/resource_manager.h"
#include "platform/windows/windows.h"
#include "base/app_strings.h"
#include "base/error_report.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/library/component_presets.h"
#include "plugins/library/plugin_name_split.h"
#include "plugins/library/plugin_table.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/nib_dialog.h"
#include "toolkit/dialogs/nib_dialog_events.h"
#include "toolkit/dialogs/nib_dialog_text.h"
#include "toolkit/dialogs/nib_dialog_views.h"

namespace {

constexpr int32_t kNameField = 128, kDomainPopup = 129;
constexpr UInt32 kSaveCommand = FourCC("save"), kSaveAsCommand = FourCC("svas");
constexpr MenuID kDomainMenuId = 31927;
// The dialog's texts: 1 the title's start, 2 Replace, 3 the replace question (^0 the file,
// ^1 the folder), 4 the question without them, 5 the access alert's title, 6 its text,
// 7..9 the domains.
constexpr int16_t kPresetSaveTexts = 554;
constexpr int16_t kReplaceButtonText = 2, kReplaceText = 3, kReplaceUnnamedText = 4;
constexpr int16_t kAccessTitleText = 5, kAccessText = 6, kFirstDomainText = 7;

// Holds the four codes the header lists as access errors; SaveComponentPresetChoice uses them to
// send the user back to their own domain.
bool IsAccessError(OSErr err) { return err == -13 || err == -5000 || err == -54 || err == -61; }

// Reads entry item of the dialog's string list and turns the length-prefixed string into a
// std::string.
std::string Text(int16_t item) {
  Str255 text;
  GetIndString(text, kPresetSaveTexts, item);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// Copies text into a length-prefixed string and cuts it at 255 bytes, the most the length byte can
// hold.
void PText(const std::string& text, Str255 out) {
  out[0] = uint8_t(std::min<size_t>(text.size(), 255));
  std::memcpy(out + 1, text.data(), out[0]);
}

// ^0 and ^1 of the text replaced by the file and the folder.
std::string Fill(std::string text, const std::string& file, const std::string& folder) {
  for (auto [mark, value] : {std::pair<const char*, const std::string*>{"^0", &file}, {"^1", &folder}}) {
    size_t at = text.find(mark);
    if (at != std::string::npos) text.replace(at, 2, *value);
  }
  return text;
}

bool AskReplaceAlert(const std::string& file, const std::string& folder) {
  // Without a file or folder name the question that names neither is asked, so the alert never
  // shows a blank where a name should be.
  std::string question = file.empty() || folder.empty() ? Text(kReplaceUnnamedText) : Fill(Text(kReplaceText), file, folder);
  Str255 title, explanation, replace;
  PText("Save", title);
  PText(question, explanation);
  PText(Text(kReplaceButtonText), replace);
  AlertStdAlertParamRec param;
  param.movable = true;
  param.defaultText = replace;
  param.cancelText = kAlertDefaultCancelText;
  param.cancelButton = kAlertStdAlertCancelButton;
  DialogItemIndex hit = 0;
  // Replace is the default button, so only a successful alert closed with it counts as consent;
  // Cancel or an alert error declines.
  return StandardAlert(kAlertCautionAlert, title, explanation, &param, &hit) == noErr && hit == kAlertStdAlertOKButton;
}

void ShowAccessAlert() {
  Str255 title, text;
  PText(Text(kAccessTitleText), title);
  PText(Text(kAccessText), text);
  AlertStdAlertParamRec param;
  param.movable = true;
  DialogItemIndex hit = 0;
  StandardAlert(kAlertStopAlert, title, text, &param, &hit);
}

// Lives on RunComponentPresetSaveDialog's stack; the event handler receives it as user data and
// writes saved and path for the caller to read after the modal loop.
struct SaveDialog {
  NibDialog base;
  PluginInstance* instance = nullptr;
  bool (*saveAs)(PluginInstance*) = nullptr;
  bool saved = false;
  std::string path;
};

// The command is recorded before the modal loop is told to quit, so the caller can see which
// button ended the dialog.
void EndDialog(SaveDialog* d, UInt32 command) {
  d->base.endCommand = command;
  QuitAppModalLoopForWindow(d->base.window);
}

void RunSave(SaveDialog* d) {
  GetDialogText(d->base.window, kNameField);
  std::string name(reinterpret_cast<const char*>(gStringBuffer + 1), gStringBuffer[0]);
  // The pop-up value is forced into the three domains, so 0 becomes 1 (user) and 5 becomes 3
  // (network).
  int16_t domain = int16_t(std::clamp<int32_t>(GetDialogViewValue(d->base.window, kDomainPopup), 1, 3));
  PresetSaveAnswer answer = SaveComponentPresetChoice(d->instance, name, domain, AskReplaceAlert);
  // After an access error outside the user domain the alert is shown and the pop-up is reset, so
  // the next Save goes to the user's own folder.
  if (answer.backToUser) {
    ShowAccessAlert();
    SetDialogViewValue(d->base.window, kDomainPopup, kPresetDomainUser);
  }
  // An empty name, a declined replace or an access error keeps the dialog open for another try.
  if (answer.stay) return;
  d->saved = answer.err == noErr;
  d->path = answer.path;
  EndDialog(d, kSaveCommand);
}

OSStatus HandleSaveDialog(EventHandlerCallRef callRef, EventRef event, void* data) {
  auto* d = static_cast<SaveDialog*>(data);
  // The generic nib handler runs first; its paramErr is passed on as not handled so the system's
  // default handling takes over.
  OSStatus result = HandleNibDialogEvent(callRef, event, &d->base, 1);
  if (result == paramErr) return eventNotHandledErr;
  // Only command events that the generic handler left unhandled reach the Save and Save As checks.
  if (result != eventNotHandledErr || GetEventClass(event) != kEventClassCommand) return result;
  UInt32 command = d->base.command.commandID;
  if (command == kSaveCommand) {
    RunSave(d);
    return noErr;
  }
  if (command == kSaveAsCommand) {
    // With no Save As function, saved stays false and the dialog still ends.
    d->saved = d->saveAs && d->saveAs(d->instance);
    EndDialog(d, kSaveAsCommand);
    return noErr;
  }
  return result;
}

// Returns the new menu so the caller can delete and dispose it once the dialog closes; returns
// null when the pop-up or the menu cannot be had.
MenuRef AttachDomainMenu(WindowRef window) {
  ControlRef popup = nullptr;
  if (FindDialogView(window, kDomainPopup, &popup) != noErr) return nullptr;
  Str255 title = {0};
  MenuRef menu = NewMenu(kDomainMenuId, title);
  if (!menu) return nullptr;
  // Adds one item per domain from texts 7 to 9, in domain order, so item n is domain n.
  for (int16_t d = 0; d < 3; ++d) {
    Str255 item;
    PText(Text(int16_t(kFirstDomainText + d)), item);
    AppendMenuItemTextLiteral(menu, item);
  }
  SetControlPopupMenuHandle(popup, menu);
  SetControl32BitMaximum(popup, 3);
  SetControl32BitValue(popup, kPresetDomainUser);
  return menu;
}

// The title is the dialog's first text, a space and the plug-in's shown name; with no table entry
// only the text and the space remain.
void SetTitle(WindowRef window, const PluginInstance* instance) {
  const PluginInfo* info = PluginInfoAt(int32_t(instance->tableIndex));
  std::string title = Text(1) + " ";
  if (info) {
    Str255 shown;
    PluginShownName(info, shown);
    title.append(reinterpret_cast<const char*>(shown + 1), shown[0]);
  }
  Str255 text;
  PText(title, text);
  SetWTitle(window, text);
}

}  // namespace

PresetSaveAnswer SaveComponentPresetChoice(PluginInstance* instance, const std::string& name, int16_t domain,
                                           PresetReplaceQuestion askReplace) {
  PresetSaveAnswer answer;
  // The first try does not replace an existing file; a userCanceledErr from it leads to the
  // replace question and, if accepted, a second try that replaces.
  answer.err = SaveComponentPresetFile(instance, name, domain, false, &answer.path);
  if (answer.err == userCanceledErr && instance) {
    OSErr folderErr = noErr;
    std::string folder = GetComponentPresetFolder(PluginInfoAt(int32_t(instance->tableIndex)), domain, false, &folderErr);
    if (askReplace && askReplace(ComponentPresetFileName(name), folder))
      answer.err = SaveComponentPresetFile(instance, name, domain, true, &answer.path);
  }
  // The user domain is excluded here because sending the user back to the domain they already
  // chose would loop.
  answer.backToUser = IsAccessError(answer.err) && domain != kPresetDomainUser;
  answer.stay = answer.err == kPresetEmptyNameErr || answer.err == userCanceledErr || answer.backToUser;
  // Any other failure ends the dialog: the user is told which file could not be saved and why.
  if (answer.err != noErr && !answer.stay) {
    Str255 file;
    PText(ComponentPresetFileName(name), file);
    ReportFileError(answer.err, file, kFileActionSave);
  }
  // The path is cleared on any error, so a caller never sees the path of a file that was not
  // written.
  if (answer.err != noErr) answer.path.clear();
  return answer;
}

bool RunComponentPresetSaveDialog(PluginInstance* instance, bool (*saveAs)(PluginInstance*), std::string* path) {
  if (!instance) return false;
  SaveDialog d;
  d.instance = instance;
  d.saveAs = saveAs;
  if (CreateNibDialog("presetsave", &d.base, HandleSaveDialog, 0) == noErr) {
    NewNibDialogEventUPP(&d.base);
    SetTitle(d.base.window, instance);
    MenuRef domains = AttachDomainMenu(d.base.window);
    Str255 name;
    // The instance's current name is the field's default, cut to 63 bytes.
    name[0] = std::min<uint8_t>(instance->name[0], 63);
    std::memcpy(name + 1, instance->name + 1, name[0]);
    SetDialogText(d.base.window, name, kNameField);
    gDialogFocusItem = kNameField;
    RunNibDialogModal(&d.base, kNameField, nullptr);
    if (domains) {
      DeleteMenu(kDomainMenuId);
      DisposeMenu(domains);
    }
  }
  // Runs even when the nib could not be created, so anything partly set up in d.base is released
  // as well.
  DisposeNibDialog(&d.base);
  // The path is copied out only when a save succeeded, so *path keeps its old value otherwise.
  if (d.saved && path) *path = d.path;
  return d.saved;
}

OSType ComponentPresetFileType(const FSSpec* file, OSType, void*) {
  std::string name(reinterpret_cast<const char*>(file->name + 1), file->name[0]);
  // Returning 0 hides the file in the open dialog, so only folders and names that
  // IsComponentPresetFileName accepts are shown.
  return IsComponentPresetFileName(name) ? kComponentPresetFileType : 0;
}

OSErr RunRestorePresetDialog(PluginInstance* instance, std::string* path) {
  if (!instance) return paramErr;
  std::string folder = GetComponentPresetFolder(PluginInfoAt(int32_t(instance->tableIndex)), kPresetDomainUser, false, nullptr);
  std::error_code ec;
  FSSpec start;
  AEDesc location;
  // The dialog starts in the user's preset folder only when that folder exists and converts to a
  // file spec; otherwise the open dialog picks its own start.
  bool hasStart = !folder.empty() && std::filesystem::is_directory(folder, ec) && PathToSpec(folder, &start) == noErr;
  if (hasStart) {
    UInt8 image[kFSSpecImageSize];
    FSSpecToAEImage(start, image);
    AECreateDesc(typeFSS, image, sizeof image, &location);
  }
  NavDialogOptions options;
  NavGetDefaultDialogOptions(&options);
  NavReplyRecord reply;
  const OSType type = kComponentPresetFileType;
  OSErr err = NavGetFile(hasStart ? &location : nullptr, &reply, &options, &type, 1, ComponentPresetFileType, nullptr);
  // The start descriptor is needed only while NavGetFile runs, so it is released right after,
  // whatever the result.
  if (hasStart) AEDisposeDesc(&location);
  if (err != noErr) return err;
  FSSpec file;
  // Only the first selected file is used; the reply is disposed before the error is checked, so it
  // is released on both paths.
  err = AEGetNthFSSpec(&reply.selection, 1, &file);
  NavDisposeReply(&reply);
  if (err != noErr) return err;
  std::string chosen = SpecToPath(&file);
  err = RestoreComponentPresetFile(instance, chosen);
  if (err != noErr) {
    // A failed restore is reported by the file's name, and *path is left unchanged.
    ReportFileError(err, file.name, kFileActionOpen);
    return err;
  }
  if (path) *path = chosen;
  return noErr;
}
