// The ReWire library: a bundle of another maker's that a mixer host loads at run time, found by
// name in the shared ReWire folders, checked for its version, its twenty mixer-side entry points
// looked up by name, and opened. Main thread only.
//
// Where it is looked for: the names "ReWire Debugging.bundle", "ReWire Testing.bundle" and
// "ReWire.bundle", in that order; for each name the local domain, then the network domain: the
// first and the second folder of $XDG_DATA_DIRS (default /usr/local/share, /usr/share), inside
// it "Propellerhead Software"/"ReWire"/the name. A link at any step is followed. A bundle is a
// folder whose "Info" file names its executable (CFBundleExecutable) and its version
// (CFBundleShortVersionString), or a shared object (plugins/library/plugin_bundles.h); 1.8 to
// 1.15 are accepted. No such library exists for this system: on a user's machine the search
// finds none (100) and the host stays closed.
//
// Results: 1 success, 6 already open, 9 the bundle could not be made, 100 no bundle found, 101
// a wrong version or an entry point missing; otherwise what the library answers.
#pragma once

#include <cstdint>

constexpr int32_t kReWireEntryCount = 20;
enum : int32_t {
  kReWireOk = 1,
  kReWireAlreadyOpen = 6,
  kReWireNoBundleObject = 9,
  kReWireNotFound = 100,
  kReWireWrongVersion = 101,
  kReWireCloseAccepted = 666,  // a close answer the host takes as done
};
// The entry points, in the order of the table.
extern const char* const kReWireEntryNames[kReWireEntryCount];
enum : int32_t {
  kRWOpen, kRWIsCloseOK, kRWClose, kRWGetDeviceCount, kRWGetDeviceInfo, kRWGetDeviceInfoByHandle,
  kRWOpenDevice, kRWIsCloseDeviceOK, kRWCloseDevice, kRWDriveAudio, kRWIdle, kRWLaunchPanelApp,
  kRWIsPanelAppLaunched, kRWQuitPanelApp, kRWGetEventInfo, kRWGetEventBusInfo, kRWGetEventChannelInfo,
  kRWGetControllerInfo, kRWGetNoteInfo, kRWSetAudioInfo,
};
// The version the host asks for when it opens the library.
constexpr int32_t kReWireOpenVersion = 3000000;

// Loads the bundle, or takes one more reference on the loaded one: 1, 9, 100 or 101.
int32_t FindReWireBundle();
// A packed version number (major in the top byte, minor in the next four bits) is 1.8 to 1.15.
bool CheckReWireVersion(uint32_t packed);
// The packed version of a text "major.minor.micro" (0 when it is none).
uint32_t PackReWireVersion(const char* text);
// Looks up the twenty entry points; true when every one was found.
bool ResolveReWireEntryPoints();
// An entry point of the loaded bundle by name, or null.
void* GetReWireEntryPoint(const char* name);
// The table's entry point n (while open), or null.
void* GetReWireEntry(int32_t n);
// The same as the procedure type the host calls it as (rewire_records.h).
template <typename Proc>
Proc ReWireEntry(int32_t n) {
  return reinterpret_cast<Proc>(GetReWireEntry(n));
}
// Opens the library (finding and checking it first) with the open information record; 1 or
// the failure, after which the library is unloaded.
int32_t OpenReWireLibrary(void* openInfo);
// Closes it: the library's answer; on 1 the library is unloaded.
int32_t CloseReWireLibrary(void* a, void* b, void* c);
bool IsReWireLibraryOpen();
// The program's error number of a ReWire result: 0 for 1, else the table's, 74 for results not
// listed.
int32_t MapReWireResult(int32_t result);
// How many openers hold the bundle (0 while it is not loaded).
uint32_t CountReWireBundleOpeners();
