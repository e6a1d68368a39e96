/*
 * Opens help for a Help-menu item or a topic number. HandleHelpMenu turns an item into a topic
 * through an 'MhmI' resource named by the item's text, or flips a preference bit for items 4 and
 * 5. It then opens either the local manual file (when the local-manual bit is set or Option is
 * held) or the web help page, through a replaceable opener. The default opener spawns xdg-open
 * without waiting and records its pid, and finished openers are reaped at the next spawn. Context
 * help maps the front window's kind to a topic, with the keyboard window handled first.
 */
#include "toolkit/windows/context_help.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/events/classic_events.h"
#include "platform/files/folders.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "platform/resources/resource_manager.h"
#include "platform/windows/windows.h"
#include "base/app_strings.h"
#include "base/error_report.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/menu_ids.h"

// Passed to posix_spawnp so the opener inherits the program's environment.
extern char** environ;

uint16_t gHelpPrefs = 0;

namespace {

// Indexed by kind 0..22, where 0 means no topic. For example, kind 3 gives byte 14 and so topic
// 5014.
constexpr uint8_t kHelpBytes[kJukeboxKind + 1] = {0,  0,  3,  14, 5,  4, 8, 6,  7,  16, 19, 9,
                                                  20, 21, 22, 11, 12, 0, 1, 17, 18, 23, 24};
// The topic number's digits are appended directly to this address.
constexpr char kHelpPageBase[] = "https://www.zarin-music.example/support/index.php?page=help";
constexpr int16_t kHelpToggleItem = 4;
constexpr int16_t kLocalManualItem = 5;
constexpr int32_t kManualTopic = 2;
constexpr int16_t kHelpMessagesStrList = 160;  // item 1: no program opens the help

HelpOpenProc gHelpOpen = OpenWithDesktop;

// The desktop openers started here, reaped once they end; no other child of the program is
// touched (others wait for their own).
constexpr int kMaxOpeners = 16;
// A 0 entry is free. When all 16 are in use, a new pid is not recorded.
pid_t gOpeners[kMaxOpeners] = {};

// WNOHANG means this never blocks. A result of 0 (still running) keeps the entry, while an exit or
// an error frees it.
void ReapOpeners() {
  for (pid_t& pid : gOpeners)
    if (pid > 0 && waitpid(pid, nullptr, WNOHANG) != 0) pid = 0;
}

void RememberOpener(pid_t started) {
  for (pid_t& pid : gOpeners)
    if (pid == 0) {
      pid = started;
      return;
    }
}

// Returns 0 when the menu or resource is missing or shorter than 8 bytes; otherwise it returns the
// big-endian 32-bit value at offset 4.
int32_t TopicOfItem(int16_t item) {
  MenuRef help = GetMenuHandle(kHelpMenuId);
  if (!help) return 0;
  Str255 text;
  GetMenuItemText(help, MenuItemIndex(item), text);
  Handle res = GetNamedResource(FourCC("MhmI"), text);
  if (!res || GetHandleSize(res) < 8) return 0;
  return ReadI32BE(*res + 4);
}

OSStatus HandleHelpPrefsItem(int16_t item, uint16_t* prefs) {
  *prefs ^= item == kHelpToggleItem ? kHelpPrefToggle : kHelpPrefLocalManual;
  ShowHelpPrefMarks(*prefs);
  return noErr;
}

// Says that the help could not be shown and where it is, so that the user can open it.
void ReportHelpNotOpened(const std::string& target) {
  gStringBuffer[0] = 0;
  AppendIndString(kHelpMessagesStrList, 0);
  // Copies only as much of the target as fits in the 255-byte Pascal buffer. For example, a
  // 40-byte message leaves room for 215 bytes of a 300-byte path.
  size_t n = std::min<size_t>(target.size(), size_t(255 - gStringBuffer[0]));
  std::memcpy(gStringBuffer + 1 + gStringBuffer[0], target.data(), n);
  gStringBuffer[0] = uint8_t(gStringBuffer[0] + n);
  ShowAlertText(gStringBuffer);
}

}  // namespace

void ShowHelpPrefMarks(uint16_t prefs) {
  if (MenuRef help = GetMenuHandle(kHelpMenuId)) {
    CheckMenuItem(help, kHelpToggleItem, prefs & kHelpPrefToggle);
    CheckMenuItem(help, kLocalManualItem, prefs & kHelpPrefLocalManual);
  }
}

void SetHelpOpenProc(HelpOpenProc proc) { gHelpOpen = proc ? proc : OpenWithDesktop; }

OSStatus OpenWithHelpOpener(const char* target) { return gHelpOpen(target); }

OSStatus OpenWithDesktop(const char* target) {
  // Reaped first, so entries freed by finished openers can take the new pid.
  ReapOpeners();
  char program[] = "xdg-open";
  char* argv[] = {program, const_cast<char*>(target), nullptr};
  pid_t pid = 0;
  // Only a failure to start the opener is reported. Its later exit status is never checked.
  if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return -43;
  RememberOpener(pid);
  return noErr;
}

int32_t GetKindHelpTopic(int16_t kind) {
  // Kinds beyond the table, such as the keyboard's 23, give 0 here.
  if (kind < 0 || kind > kJukeboxKind || kHelpBytes[kind] == 0) return 0;
  return 5000 + kHelpBytes[kind];
}

int32_t GetContextHelpTopic() {
  WindowRef keyboard = GetAppWindowRef(GetWindowForKind(kKeyboardWindowKind));
  // Compared with the front window of any class, before the front document window's kind is looked
  // up.
  if (keyboard && FrontWindow() == keyboard) return kKeyboardHelpTopic;
  return GetKindHelpTopic(GetAppWindowKind(GetFrontAppWindow()));
}

void ShowContextHelp() {
  int32_t topic = GetContextHelpTopic();
  if (topic != 0) OpenHelpTopic(topic);
}

std::string LocalHelpPath(int32_t topic) {
  std::string manual = GetApplicationFolder() + "/Manual/";
  if (topic == kManualTopic) return manual + "ZarinManual.html";
  // For example, topic 5014 gives the application folder followed by
  // /Manual/Manual/Help5014.shtml.
  return manual + "Manual/Help" + std::to_string(topic) + ".shtml";
}

std::string HelpPageAddress(int32_t topic) {
  std::string address = kHelpPageBase;
  if (topic != 0) address += std::to_string(topic);
  return address;
}

OSStatus HandleHelpMenu(int16_t item, int32_t topic, uint16_t* helpPrefs) {
  // A menu item replaces the given topic, but only when the Help menu exists. Items 4 and 5
  // without a prefs word fall through to the resource lookup.
  if (item > 0 && GetMenuHandle(kHelpMenuId)) {
    if (helpPrefs && (item == kHelpToggleItem || item == kLocalManualItem)) return HandleHelpPrefsItem(item, helpPrefs);
    topic = TopicOfItem(item);
  }
  uint16_t prefs = helpPrefs ? *helpPrefs : gHelpPrefs;
  bool local = (prefs & kHelpPrefLocalManual) || (GetCurrentKeyModifiers() & optionKey);
  // Topic 0 always goes to the web page. A local file that is not readable is reported as error
  // -43 without trying the web.
  if (topic != 0 && local) {
    std::string path = LocalHelpPath(topic);
    if (access(path.c_str(), R_OK) != 0) ReportError(-43);
    else if (gHelpOpen(path.c_str()) != noErr) ReportHelpNotOpened(path);
    return noErr;
  }
  std::string address = HelpPageAddress(topic);
  if (gHelpOpen(address.c_str()) != noErr) ReportHelpNotOpened(address);
  return noErr;
}

// Item 0 and a null prefs word, so the global gHelpPrefs decides between the local manual and the
// web page.
OSStatus OpenHelpTopic(int32_t topic) { return HandleHelpMenu(0, topic, nullptr); }
