/*
 * Builds the Navigation Services open, save and choose-folder dialogs and installs the open and
 * save ones, with a stop alert, into gDocumentDialogHooks for the document code to call. Each
 * dialog first gets its title, message line and any check-box label from string resources through
 * SetDialogTexts; then the Nav call runs and the first selected item is turned into an FSSpec.
 * Saving over an existing file is refused when that file, typed the way the open dispatch types
 * it, is not one of the allowed types.
 */
#include "song_dialogs/file_dialogs.h"

#include <cstring>

#include "platform/memory/memory.h"
#include "platform/files/sidecars.h"
#include "platform/navigation/navigation.h"
#include "platform/resources/resource_manager.h"
#include "platform/text/pascal_strings.h"
#include "base/error_report.h"
#include "toolkit/dialogs/dialog_alerts.h"
#include "song/documents/document_file.h"
#include "song/documents/file_kinds.h"

namespace {

constexpr int16_t kClientNameId = 1000;     // 'STR ': the program's name in dialog titles
constexpr int16_t kDialogTitlesId = 169;    // 'STR#': item n for dialog kind n
constexpr int16_t kDialogMessagesId = 149;  // 'STR#': the line above the list
constexpr int16_t kDialogChoicesId = 150;   // 'STR#': the check boxes of kinds 12, 13, 14
constexpr int16_t kChoiceKindFirst = 12;
constexpr int16_t kChoiceKindLast = 14;
constexpr int16_t kOpenMessageItem = 1;
constexpr int16_t kSaveMessageItem = 2;
constexpr int16_t kFolderMessageItem = 7;
constexpr OSErr kOtherKindExistsErr = 44;  // application error: a file of another kind has the name
constexpr uint32_t kTitleOptionFlag = 1;
constexpr char kSongDocumentExtension[] = "msd";

// Title "<program> - <kind's title>" and the message line of a dialog kind.
void SetDialogTexts(int16_t dialogKind, uint32_t flags, int16_t messageItem, NavDialogOptions* options) {
  // The program's name and the kind's title are appended to whatever title the defaults left.
  NavGetDefaultDialogOptions(options);
  // A missing or empty 'STR ' adds nothing.
  if (StringHandle client = GetString(kClientNameId); client && GetHandleSize(Handle(client)) > 0)
    AppendPString(options->windowTitle, reinterpret_cast<ConstStr255Param>(HandleData(Handle(client))));
  Str255 title;
  // Kind 14 with the option flag borrows title item 1; every other kind uses its own number as the
  // item.
  GetIndString(title, kDialogTitlesId, dialogKind == 14 && (flags & kTitleOptionFlag) ? 1 : dialogKind);
  // The separator goes in only when both parts are present: "Prog" and "Save" give "Prog - Save",
  // and a missing title leaves just "Prog".
  if (title[0] && options->windowTitle[0])
    AppendPString(options->windowTitle, reinterpret_cast<ConstStr255Param>("\003 - "));
  AppendPString(options->windowTitle, title);
  GetIndString(options->message, kDialogMessagesId, messageItem);
  // Kinds 12, 13 and 14 take check-box labels 1, 2 and 3.
  if (dialogKind >= kChoiceKindFirst && dialogKind <= kChoiceKindLast)
    GetIndString(options->choiceLabel, kDialogChoicesId, int16_t(dialogKind - kChoiceKindFirst + 1));
}

// The type the open dispatch would see: the Finder type with the extension rules.
OSType TypeAsOpened(const FSSpec* fileSpec, OSType finderType, void*) {
  OSType type = 0;
  // A negative answer from GetFileKind means no extension rule applied, so the Finder type stands.
  return GetFileKind(fileSpec, &type) >= 0 ? type : finderType;
}

OSErr FirstSpecOf(NavReplyRecord* reply, FSSpec* outSpec) {
  OSErr err = AEGetNthFSSpec(&reply->selection, 1, outSpec);
  // The reply is disposed whatever AEGetNthFSSpec answered; callers must not use it afterwards.
  NavDisposeReply(reply);
  return err;
}

bool TypeInList(OSType type, const OSType* typeList, int16_t count) {
  for (int16_t i = 0; i < count; ++i)
    if (typeList[i] == type) return true;
  return false;
}

// 'fss ' descriptor of the default location (none when not given).
void MakeLocation(const FSSpec* location, AEDesc* desc) {
  // With no location the descriptor is left untouched, and the caller passes null to Nav instead.
  if (!location) return;
  UInt8 image[kFSSpecImageSize];
  FSSpecToAEImage(*location, image);
  AECreateDesc(typeFSS, image, sizeof image, desc);
}

}  // namespace

OSErr RunNavPutFileDialog(const OSType* typeList, int16_t count, int16_t dialogKind, ConstStr255Param defaultName,
                          FSSpec* outSpec, const FSSpec* defaultLocation, int16_t, OSType, int32_t,
                          bool* choice) {
  NavDialogOptions options;
  SetDialogTexts(dialogKind, 0, kSaveMessageItem, &options);
  // The length byte is copied with the characters.
  if (defaultName) std::memcpy(options.savedFileName, defaultName, size_t(defaultName[0]) + 1);
  // Only when the first type is the song document type is the .msd extension proposed.
  if (count > 0 && typeList[0] == kSongDocumentType) CopyCStringToPascal(kSongDocumentExtension, options.fileExtension);
  AEDesc location;
  MakeLocation(defaultLocation, &location);
  NavReplyRecord reply;
  OSErr err = NavPutFile(defaultLocation ? &location : nullptr, &reply, &options,
                         count > 0 ? typeList[0] : 0, kProgramCreator);
  AEDisposeDesc(&location);
  // The check-box state comes back false on any Nav error.
  if (choice) *choice = err == noErr && reply.choice;
  if (err != noErr) return err;
  bool replacing = reply.replacing;
  err = AEGetNthFSSpec(&reply.selection, 1, outSpec);
  // A replaced file whose type is outside the list is reported and refused, and NavCompleteSave is
  // skipped so the save is not completed.
  if (err == noErr && replacing && !TypeInList(TypeAsOpened(outSpec, 0, nullptr), typeList, count)) {
    ReportError(kOtherKindExistsErr);
    err = kOtherKindExistsErr;
  }
  if (err == noErr) NavCompleteSave(&reply);
  NavDisposeReply(&reply);
  return err;
}

OSErr NavChooseFolderDialog(FSSpec* outSpec, int16_t dialogKind) {
  NavDialogOptions options;
  SetDialogTexts(dialogKind, 0, kFolderMessageItem, &options);
  NavReplyRecord reply;
  OSErr err = NavChooseFolder(nullptr, &reply, &options);
  return err == noErr ? FirstSpecOf(&reply, outSpec) : err;
}

namespace {

OSErr OpenThroughNav(int16_t count, const OSType* typeList, FSSpec* outSpec, int16_t dialogKind, uint32_t flags) {
  NavDialogOptions options;
  // The open kind uses message item 1; every other kind uses its own number as the message item.
  SetDialogTexts(dialogKind, flags, dialogKind == kOpenDialogKind ? kOpenMessageItem : dialogKind, &options);
  NavReplyRecord reply;
  // TypeAsOpened lets the list judge each file by the same type the open dispatch will use.
  OSErr err = NavGetFile(nullptr, &reply, &options, typeList, count, TypeAsOpened, nullptr);
  return err == noErr ? FirstSpecOf(&reply, outSpec) : err;
}

OSErr SaveThroughNav(OSType type, int16_t dialogKind, ConstStr255Param defaultName, FSSpec* outSpec, bool* choice) {
  // The save hook passes a one-type list, no default location and no writer arguments.
  return RunNavPutFileDialog(&type, 1, dialogKind, defaultName, outSpec, nullptr, 0, type, 0, choice);
}

int16_t ShowStopAlertBox(int16_t alertId) { return ShowAlert(alertId, kStopAlert); }

}  // namespace

void InstallDocumentDialogHooks() {
  // A song document named with its extension needs no sidecar for its type and creator.
  RegisterDocumentExtension(kSongDocumentExtension, kSongDocumentType, kProgramCreator);
  gDocumentDialogHooks.getFile = OpenThroughNav;
  gDocumentDialogHooks.chooseSaveFile = SaveThroughNav;
  gDocumentDialogHooks.showStopAlert = ShowStopAlertBox;
}
