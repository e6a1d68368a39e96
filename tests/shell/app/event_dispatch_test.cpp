// Events reaching the program: command keys through the menus to the dispatcher, function
// keys, window closing, the system's quit, the quit request while idle work is gated, and
// the Apple event handlers.
#include <string>

#include "platform/events/apple_events.h"
#include "platform/events/classic_events.h"
#include "platform/quickdraw/regions.h"
#include "platform/windows/windows.h"
#include "application/app/app_entry.h"
#include "application/app/app_events.h"
#include "application/app/apple_event_handlers.h"
#include "application/app/shutdown.h"
#include "application/app/startup.h"
#include "base/app_state.h"
#include "base/event_records.h"
#include "base/idle_flag.h"
#include "application/menus/menu_bar.h"
#include "application/menus/menu_dispatch.h"
#include "platform/windows/scrap.h"
#include "toolkit/dialogs/value_fields.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/windows/app_windows.h"
#include "tests/shell/app/app_fixture.h"

// The test program's link wraps PutScrapFlavor: while gRefuseClipboardText is set the clipboard
// refuses what is put on it, as one whose desktop side failed.
bool gRefuseClipboardText = false;
// Under the linker's symbol wrapping, this name reaches the library's own PutScrapFlavor, while
// the program's calls to PutScrapFlavor land in the wrapper below; extern "C" keeps the mangled
// C++ name exactly as written so both symbols match.
extern "C" OSStatus __real__Z14PutScrapFlavorP14OpaqueScrapRefjjiPKv(ScrapRef, ScrapFlavorType, ScrapFlavorFlags, Size,
                                                                    const void*);
extern "C" OSStatus __wrap__Z14PutScrapFlavorP14OpaqueScrapRefjjiPKv(ScrapRef, ScrapFlavorType, ScrapFlavorFlags, Size,
                                                                    const void*);
// Passes each call through unchanged unless the refusal flag is set, so only the tests that set it
// see a failing clipboard.
extern "C" OSStatus __wrap__Z14PutScrapFlavorP14OpaqueScrapRefjjiPKv(ScrapRef scrap, ScrapFlavorType type,
                                                                    ScrapFlavorFlags flags, Size size,
                                                                    const void* data) {
  // Refuses without calling the real function, so nothing of this put reaches the clipboard.
  if (gRefuseClipboardText) return internalScrapErr;
  return __real__Z14PutScrapFlavorP14OpaqueScrapRefjjiPKv(scrap, type, flags, size, data);
}

namespace app_test {
namespace {

using EventDispatchTest = AppTest;

// Packs a menu command as the menu id in the high 16 bits and the item in the low 16, e.g. menu 2,
// item 5 gives 0x00020005; the item goes through uint16_t so a negative item cannot spill into the
// menu half.
constexpr int32_t Command(int16_t menu, int16_t item) { return int32_t(uint32_t(menu) << 16 | uint16_t(item)); }

// Both keys are queued before the loop runs, so one RunUntilQuit carries them in order through the
// menus: the Song List is shown and brought front, and the Quit item is the last command recorded
// and sets the quit flag.
TEST_F(EventDispatchTest, CommandKeysReachTheDispatcherThroughTheMenus) {
  StartUpApplication(40);
  AppWindow* songs = GetWindowForKind(kSongListKind);
  ASSERT_FALSE(IsAppWindowVisible(songs));
  PostKey('2', 0x13, cmdKey);  // Window > Song List
  PostKey('q', 0x0C, cmdKey);  // File > Quit
  ASSERT_TRUE(RunUntilQuit());
  EXPECT_TRUE(IsAppWindowVisible(songs));
  EXPECT_EQ(GetAppWindowRef(songs), FrontNonFloatingWindow());
  EXPECT_EQ(Command(kFileMenuId, kFileQuitItem), gLastMenuCommand);
  EXPECT_EQ(1, gQuitFlag);
  QuitApplication(0);
}

// -9874 is the dispatcher's answer for a command no handler takes: an unknown menu, menu 0 and
// Options item 6 all get it, while Undo and Window item 12 answer noErr though they do nothing.
TEST_F(EventDispatchTest, CommandsNobodyHandlesAnswerNotHandled) {
  StartUpApplication(40);
  for (int16_t menu : {int16_t(999), int16_t(0)}) EXPECT_EQ(-9874, DispatchMenuCommand(menu, 1)) << menu;
  EXPECT_EQ(noErr, DispatchMenuCommand(kEditMenuId, 1));  // nothing to undo: Undo does nothing
  EXPECT_EQ(-9874, DispatchMenuCommand(kOptionsMenuId, 6));
  EXPECT_EQ(noErr, DispatchMenuCommand(kWindowMenuId, 12));  // no window: nothing happens
  // The dispatcher raises the idle flag while it works and must lower it again, or idle work would
  // stay gated after any command.
  EXPECT_EQ(0, GetIdleFlag());  // the dispatcher gives the idle flag back
  QuitApplication(0);
}

// While a number field is open the Edit menu's text keys act on its text and the field keeps
// the keys: Select All makes the next digit replace the text, Copy and Cut put it on the
// clipboard, Paste types it in; the digits typed after them go on into the field.
TEST_F(EventDispatchTest, TheEditMenusTextKeysActOnAnOpenFieldsText) {
  StartUpApplication(40);
  // Static so the capture-free lambda given to the field can write it; reset each run because a
  // static keeps its value.
  static int32_t committed = -1;
  committed = -1;
  gValueField.maxTextLength = 4;
  gValueField.limitCheck = 1;
  SetScratchRect(20, 20, 60, 20);
  ActivateValueField([](int32_t value) { committed = value; }, 1, 9999, 12, nullptr);
  SetValueFieldNumber(12);
  // The field's text is a Pascal string: a length byte, then that many characters.
  auto text = [] { return std::string(reinterpret_cast<const char*>(gValueField.text + 1), gValueField.text[0]); };
  auto clipboard = [] {
    ScrapRef scrap = nullptr;
    Size size = 16;
    char bytes[16] = {};
    // Any failure to reach the current scrap or its UTF-8 flavour reads as an empty clipboard; at
    // most 16 bytes are read.
    if (GetCurrentScrap(&scrap) != noErr || GetScrapFlavorData(scrap, kScrapFlavorTypeUTF8, &size, bytes) != noErr) return std::string();
    return std::string(bytes, size_t(size));
  };
  auto key = [](char ch, UInt32 keyCode, UInt16 modifiers) {
    EventRecord e{};
    e.what = keyDown;
    // Classic key event layout: the character in the low byte of the message and the virtual key
    // code in the next byte.
    e.message = UInt32(uint8_t(ch)) | (keyCode << 8);
    e.modifiers = modifiers;
    // Stored as the last event as well, since the handlers may look there rather than at the
    // argument.
    gLastEvent = e;
    HandleKeyDown(&e);
  };
  key('4', 0x15, 0);
  key('5', 0x17, 0);
  EXPECT_EQ("45", text());
  key('a', 0x00, cmdKey);
  ASSERT_TRUE(IsValueFieldActive()) << "Select All closed the field";
  // After Select All the typed 7 replaces "45" instead of extending it.
  key('7', 0x1A, 0);
  EXPECT_EQ("7", text()) << "Select All did not select the field's text";
  key('c', 0x08, cmdKey);
  ASSERT_TRUE(IsValueFieldActive()) << "Copy closed the field";
  EXPECT_EQ("7", clipboard());
  // Paste inserts the copied "7" after the existing "7", giving "77".
  key('v', 0x09, cmdKey);
  EXPECT_EQ("77", text());
  key('x', 0x07, cmdKey);
  EXPECT_EQ("77", clipboard());
  EXPECT_EQ("", text());
  // Pasting "77" into the emptied field and typing 9 gives "779", still within the four-character
  // limit.
  key('v', 0x09, cmdKey);
  key('9', 0x19, 0);
  EXPECT_EQ("779", text());
  ASSERT_TRUE(IsValueFieldActive());
  // Nothing is committed while the field is open; only Return hands 779 to the callback and closes
  // it.
  EXPECT_EQ(-1, committed);
  key('\r', 0x24, 0);
  EXPECT_EQ(779, committed);
  EXPECT_FALSE(IsValueFieldActive());
  QuitApplication(0);
}

// Cut takes the field's text away only once it is on the clipboard: when the clipboard refused
// it, the text stays in the field.
TEST_F(EventDispatchTest, CutLeavesAnOpenFieldsTextWhenTheClipboardRefusesIt) {
  StartUpApplication(40);
  gValueField.maxTextLength = 4;
  SetScratchRect(20, 20, 60, 20);
  ActivateValueField([](int32_t) {}, 1, 9999, 12, nullptr);
  SetValueFieldNumber(12);
  auto text = [] { return std::string(reinterpret_cast<const char*>(gValueField.text + 1), gValueField.text[0]); };
  auto clipboard = [] {
    ScrapRef scrap = nullptr;
    Size size = 16;
    char bytes[16] = {};
    if (GetCurrentScrap(&scrap) != noErr || GetScrapFlavorData(scrap, kScrapFlavorTypeUTF8, &size, bytes) != noErr) return std::string();
    return std::string(bytes, size_t(size));
  };
  // Types 4 and 5 with their key codes 0x15 and 0x17, as the first test does.
  for (char ch : {'4', '5'}) {
    EventRecord e{};
    e.what = keyDown;
    e.message = UInt32(uint8_t(ch)) | (UInt32(ch == '4' ? 0x15 : 0x17) << 8);
    gLastEvent = e;
    HandleKeyDown(&e);
  }
  ASSERT_EQ("45", text());
  gRefuseClipboardText = true;
  RunValueFieldTextCommand(kValueFieldCut);
  // Lowered right after the one refused Cut so the clipboard reads and the second Cut use the real
  // function.
  gRefuseClipboardText = false;
  EXPECT_EQ("45", text()) << "Cut emptied the field although the clipboard refused its text";
  EXPECT_EQ("", clipboard());
  ASSERT_TRUE(IsValueFieldActive());
  // With the clipboard working again the same Cut moves "45" to the clipboard and empties the
  // field.
  RunValueFieldTextCommand(kValueFieldCut);
  EXPECT_EQ("45", clipboard());
  EXPECT_EQ("", text());
  QuitApplication(0);
}

TEST_F(EventDispatchTest, FunctionKeysOpenTheirWindowsAndOthersDoNothing) {
  StartUpApplication(40);
  // Hidden first so that showing it again proves F4 reached Window item 7.
  HideWindow(GetAppWindowRef(GetWindowForKind(kMainEditorWindowKind)));
  HandleFunctionKey(0x76);  // F4: Window item 7, the main editor
  EXPECT_EQ(Command(kWindowMenuId, 7), gLastMenuCommand);
  EXPECT_TRUE(IsAppWindowVisible(GetWindowForKind(kMainEditorWindowKind)));
  // The command count stays the same when neither F16 (absent from the table) nor F8 dispatches
  // anything.
  uint32_t count = gMenuCommandCount;
  HandleFunctionKey(0x6A);  // F16: not in the table
  HandleFunctionKey(0x64);  // F8
  EXPECT_EQ(count, gMenuCommandCount);
  QuitApplication(0);
}

TEST_F(EventDispatchTest, ClosingAWindowHidesItAndKeepsItsRecord) {
  StartUpApplication(40);
  AppWindow* track = GetWindowForKind(kTrackWindowKind);
  WindowRef window = GetAppWindowRef(track);
  ASSERT_TRUE(IsWindowVisible(window));
  EventRef event = nullptr;
  // A Carbon window-close event sent to the window's own target, as the system would send it; the
  // window must stay a valid pointer, only hidden, and still map to the same AppWindow record.
  ASSERT_EQ(noErr, CreateEvent(nullptr, kEventClassWindow, kEventWindowClose, 0, 0, &event));
  SetEventParameter(event, kEventParamDirectObject, typeWindowRef, sizeof window, &window);
  EXPECT_EQ(noErr, SendEventToEventTarget(event, GetWindowEventTarget(window)));
  ReleaseEvent(event);
  EXPECT_TRUE(IsValidWindowPtr(window));
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_EQ(track, FindAppWindow(window));
  QuitApplication(0);
}

TEST_F(EventDispatchTest, AnUpdateEventEmptiesTheUpdateRegion) {
  StartUpApplication(40);
  // Each window is shown and its whole port invalidated; dispatching the update returns 1 and must
  // leave no pending update region.
  for (int16_t kind : {kTrackWindowKind, kMixerKind}) {  // one shown, one hidden
    SCOPED_TRACE(kind);
    WindowRef window = GetAppWindowRef(GetWindowForKind(kind));
    ShowWindow(window);
    Rect all;
    GetWindowPortBounds(window, &all);
    InvalWindowRect(window, &all);
    EventRecord update;
    update.what = updateEvt;
    update.message = EventMessageForWindow(window);
    EXPECT_EQ(1, DispatchEventRecord(&update));
    RgnHandle pending = NewRgn();
    GetWindowRegion(window, kWindowUpdateRgn, pending);
    EXPECT_TRUE(EmptyRgn(pending));
    DisposeRgn(pending);
  }
  QuitApplication(0);
}

// Written inside a timer callback and read by the test once the loop has ended.
bool gRanAfterReentry = false;

TEST_F(EventDispatchTest, SystemQuitReentersTheLoopUntilTheQuitFlagIsSet) {
  StartUpApplication(40);
  gRanAfterReentry = false;
  // At 0.05 s the system's quit arrives; if it ended the loop the 0.4 s callback would never run,
  // and if it set the quit flag the callback would record false.
  After(0.05, [] {
    EventRef event = nullptr;
    CreateEvent(nullptr, kEventClassApplication, kEventAppQuit, 0, 0, &event);
    PostEventToQueue(GetMainEventQueue(), event, kEventPriorityStandard);
    ReleaseEvent(event);
  });
  // Only this quit Apple event finally sets the flag that ends the loop.
  After(0.4, [] {
    gRanAfterReentry = gQuitFlag == 0;
    PostQuitAppleEvent();
  });
  ASSERT_TRUE(RunUntilQuit());
  EXPECT_TRUE(gRanAfterReentry);
  EXPECT_EQ(1, gQuitFlag);
  QuitApplication(0);
}

// Closes both gates, the idle flag and drawing suppression, before raising the quit flag, so the
// loop must serve quit with idle work blocked.
TEST_F(EventDispatchTest, QuitIsServedWhileTheIdleGatesAreClosed) {
  StartUpApplication(40);
  After(0.05, [] {
    SetIdleFlag(1);
    gAppState[1] |= kAppWord1DrawingSuppressed;
    gQuitFlag = 1;
  });
  EXPECT_TRUE(RunUntilQuit(10));
  // Reopens the gates so the shutdown and later tests run normally.
  gAppState[1] &= ~kAppWord1DrawingSuppressed;
  SetIdleFlag(0);
  QuitApplication(0);
}

TEST_F(EventDispatchTest, AppleEventsQuitAndRefuseDocumentsDuringAProgressDialog) {
  // Runs without StartUpApplication: the handlers are installed and driven directly through
  // AEDispatchAppleEvent.
  InstallAppleEventHandlers();
  // A serial number of {0, kCurrentProcess} addresses this process, so the events return to its
  // own handlers.
  ProcessSerialNumber self{0, kCurrentProcess};
  AEAddressDesc target;
  ASSERT_EQ(noErr, AECreateDesc(typeProcessSerialNumber, &self, sizeof self, &target));

  AppleEvent open;
  ASSERT_EQ(noErr, AECreateAppleEvent(kCoreEventClass, kAEOpenDocuments, &target,
                                      kAutoGenerateReturnID, kAnyTransactionID, &open));
  AEDescList list;
  AECreateList(nullptr, 0, false, &list);
  FSSpec fileSpec{};
  AEPutFSSpec(&list, 0, fileSpec);
  AEPutParamDesc(&open, keyDirectObject, &list);
  auto saved = gIsProgressDialogFront;
  // Pretends a progress dialog is in front; the open-documents handler then answers
  // userCanceledErr.
  gIsProgressDialogFront = [] { return true; };
  EXPECT_EQ(userCanceledErr, AEDispatchAppleEvent(&open));
  gIsProgressDialogFront = saved;

  AppleEvent quit;
  ASSERT_EQ(noErr, AECreateAppleEvent(kCoreEventClass, kAEQuitApplication, &target,
                                      kAutoGenerateReturnID, kAnyTransactionID, &quit));
  // Cleared first so that the 1 seen afterwards can only come from the quit handler.
  gQuitFlag = 0;
  EXPECT_EQ(noErr, AEDispatchAppleEvent(&quit));
  EXPECT_EQ(1, gQuitFlag);
  // Every descriptor created above is disposed, the list included, since AEPutParamDesc is given a
  // descriptor to add to the event rather than the list handed over.
  for (AEDesc* d : {&target, &open, &list, &quit}) AEDisposeDesc(d);
}

}  // namespace
}  // namespace app_test
