/*
 * Answers four Apple events and registers their handlers through InstallAppleEventHandlers. Open
 * application, open documents and quit first check with CheckRequiredParams that no required
 * parameter was missed. Open documents then opens each file spec of its list inside one batch, and
 * refreshes the windows when a document opened or gSmfOpenKind is set. SendAppleEventToSelf builds
 * an event, sends it without waiting for a reply and disposes it.
 */
#include "application/app/apple_event_handlers.h"

#include "platform/windows/windows.h"
#include "application/app/app_entry.h"
#include "application/app/song_switch.h"
#include "base/error_report.h"
#include "toolkit/dialogs/progress_dialog.h"
#include "song/documents/open_dispatch.h"
#include "song/smf/smf_import_state.h"

namespace {
bool ProgressDialogInFront() { return IsProgressDialogWindow(FrontNonFloatingWindow()); }
}  // namespace

bool (*gIsProgressDialogFront)() = ProgressDialogInFront;

OSErr CheckRequiredParams(const AppleEvent* event) {
  DescType type = 0;
  Size size = 0;
  // A null buffer of size 0 only asks whether the missed-keyword attribute exists. Not found means
  // every required parameter was read; any other error, like finding the attribute, answers
  // errAEParamMissed.
  OSErr err = AEGetAttributePtr(event, keyMissedKeywordAttr, typeWildCard, &type, nullptr, 0, &size);
  return (err == errAEDescNotFound || err == noErr) ? OSErr(noErr) : OSErr(errAEParamMissed);
}

void SendAppleEventToSelf(const AEAddressDesc* target, AEEventClass eventClass, AEEventID eventID,
                          UInt32 value, bool withValue) {
  constexpr SInt32 kSendTimeoutTicks = 120;
  AppleEvent event;
  if (AECreateAppleEvent(eventClass, eventID, target, kAutoGenerateReturnID, kAnyTransactionID,
                         &event) != noErr)
    return;
  // Without a value the event goes out bare. When adding the value fails the event is not sent,
  // but it is still disposed below.
  if (!withValue || AEPutParamPtr(&event, keyDirectObject, typeMagnitude, &value, sizeof value) == noErr)
    AESend(&event, nullptr, kAENoReply, kAENormalPriority, kSendTimeoutTicks, nullptr, nullptr);
  AEDisposeDesc(&event);
}

OSErr HandleOpenApplication(const AppleEvent* event, AppleEvent*, SRefCon) {
  return CheckRequiredParams(event);
}

OSErr HandleOpenDocuments(const AppleEvent* event, AppleEvent*, SRefCon) {
  // Documents are refused while a long operation's progress dialog is in front.
  if (gIsProgressDialogFront()) return userCanceledErr;
  AEDescList list;
  OSErr err = AEGetParamDesc(event, keyDirectObject, typeAEList, &list);
  if (err != noErr) return err;
  err = CheckRequiredParams(event);
  if (err != noErr) {
    AEDisposeDesc(&list);
    return err;
  }
  SInt32 count = 0;
  AECountItems(&list, &count);
  BeginOpenBatch();
  bool opened = false;
  for (SInt32 i = 1; i <= count; ++i) {
    FSSpec fileSpec;
    if (AEGetNthFSSpec(&list, i, &fileSpec) == noErr && OpenDocumentSpec(&fileSpec, 0, 0) == noErr) opened = true;
    // Bit 0x80 of gSmfOpenKind or a shown low-memory alert ends the batch; files opened before it
    // stay open.
    if ((gSmfOpenKind & 0x80) || gInsufficientMemoryShown) break;
  }
  // A document that opened changed the current song: its windows show it now.
  if (gSmfOpenKind != 0 || opened) RefreshAfterSongSwitch(1);
  AEDisposeDesc(&list);
  return noErr;
}

OSErr HandleQuitApplication(const AppleEvent* event, AppleEvent*, SRefCon) {
  OSErr err = CheckRequiredParams(event);
  if (err == noErr) gQuitFlag = 1;
  return err;
}

OSErr HandleAppearanceChanged(const AppleEvent*, AppleEvent*, SRefCon) { return noErr; }

void InstallAppleEventHandlers() {
  AEInstallEventHandler(kCoreEventClass, kAEOpenApplication, HandleOpenApplication, 0, false);
  AEInstallEventHandler(kCoreEventClass, kAEOpenDocuments, HandleOpenDocuments, 0, false);
  AEInstallEventHandler(kCoreEventClass, kAEQuitApplication, HandleQuitApplication, 0, false);
  AEInstallEventHandler(kAppearanceEventClass, kAEAppearanceChanged, HandleAppearanceChanged, 0, false);
}
