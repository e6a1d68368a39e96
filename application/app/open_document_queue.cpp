#include "application/app/open_document_queue.h"

#include <cstring>
#include <vector>

#include "application/app/command_events.h"
#include "application/app/open_deferral.h"
#include "application/app/song_switch.h"
#include "base/app_state.h"
#include "editing/event_list/event_list_clicks.h"
#include "base/error_report.h"
#include "base/memory_reserve.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/windows/windows.h"
#include "song/documents/open_dispatch.h"
#include "song/documents/playback_reset.h"
#include "song/smf/smf_import_state.h"
#include "toolkit/dialogs/value_fields.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/pane_table.h"

Handle gOpenDocumentQueue = nullptr;
UInt32 gOpenDocumentAnswer = 0;

namespace {

constexpr Size kSpecAt = 10;
constexpr Size kNameBytes = 64;
constexpr EventTimerInterval kRetryDelay = 0.25;
constexpr int16_t kPlainOpen = 0, kOpenWithoutQuestion = 2;

EventLoopTimerRef gRetryTimer = nullptr;

void PostRetry(EventLoopTimerRef timer, void*) {
  RemoveEventLoopTimer(timer);
  gRetryTimer = nullptr;
  PostCommandEvent(kOpenDocumentsCommand);
}

// The queue is tried again a moment later (once, however often this is asked meanwhile).
void RetryLater() {
  if (!gRetryTimer) InstallEventLoopTimer(GetMainEventLoop(), kRetryDelay, 0, PostRetry, nullptr, &gRetryTimer);
}

// The queue's requests, taken out of it: drops that come while they open start a new queue.
std::vector<uint8_t> TakeQueue() {
  std::vector<uint8_t> bytes;
  Size size = GetHandleSize(gOpenDocumentQueue);
  size -= size % kOpenDocumentRequestBytes;
  if (size > 0) bytes.assign(reinterpret_cast<uint8_t*>(*gOpenDocumentQueue), reinterpret_cast<uint8_t*>(*gOpenDocumentQueue) + size);
  DisposeHandleAndClear(&gOpenDocumentQueue);
  return bytes;
}

// Opens the requests in order; true when one of them opened.
bool OpenRequests(const std::vector<uint8_t>& bytes) {
  const Size count = Size(bytes.size()) / kOpenDocumentRequestBytes;
  if (count == 1) ResetPlaybackState(1);
  bool opened = false;
  for (Size i = 0; i < count; ++i) {
    FSSpec fileSpec = OpenDocumentRequestSpec(bytes.data() + i * kOpenDocumentRequestBytes);
    if (OpenDocumentSpec(&fileSpec, i == 0 ? kPlainOpen : kOpenWithoutQuestion, 0) == noErr) opened = true;
    if ((gSmfOpenKind & 0x80) || gInsufficientMemoryShown) break;
  }
  return opened;
}

}  // namespace

void MakeOpenDocumentRequest(const FSSpec* fileSpec, int16_t windowKind, OSType type, OSType creator,
                             uint8_t request[kOpenDocumentRequestBytes]) {
  std::memset(request, 0, size_t(kOpenDocumentRequestBytes));
  WriteU16BE(request, uint16_t(windowKind));
  WriteU32BE(request + 2, type);
  WriteU32BE(request + 6, creator);
  WriteU16BE(request + kSpecAt, uint16_t(fileSpec->vRefNum));
  WriteU32BE(request + kSpecAt + 2, uint32_t(fileSpec->parID));
  std::memcpy(request + kSpecAt + 6, fileSpec->name, size_t(kNameBytes));
}

FSSpec OpenDocumentRequestSpec(const uint8_t* request) {
  FSSpec fileSpec;
  fileSpec.vRefNum = SInt16(ReadU16BE(request + kSpecAt));
  fileSpec.parID = SInt32(ReadU32BE(request + kSpecAt + 2));
  std::memcpy(fileSpec.name, request + kSpecAt + 6, size_t(kNameBytes));
  if (fileSpec.name[0] > kNameBytes - 1) fileSpec.name[0] = kNameBytes - 1;  // the length fits the name
  return fileSpec;
}

OSErr QueueOpenDocument(UInt32 answer, const uint8_t request[kOpenDocumentRequestBytes]) {
  const bool created = gOpenDocumentQueue == nullptr;
  if (created && !(gOpenDocumentQueue = NewHandle(0))) return memFullErr;
  const Size size = GetHandleSize(gOpenDocumentQueue);
  OSErr err = SetHandleSizeWithReserve(gOpenDocumentQueue, size + kOpenDocumentRequestBytes);
  if (err != noErr) {
    if (created) DisposeHandleAndClear(&gOpenDocumentQueue);
    return err;
  }
  std::memcpy(reinterpret_cast<uint8_t*>(*gOpenDocumentQueue) + size, request, size_t(kOpenDocumentRequestBytes));
  gOpenDocumentAnswer = answer;
  if (created) {
    if (gMainEditorRecord.window) SelectWindow(gMainEditorRecord.window);
    PostCommandEvent(kOpenDocumentsCommand);
  }
  return noErr;
}

void DrainOpenDocumentQueue() {
  if (!gOpenDocumentQueue) return;
  // The event list's bar field left open after Return is no typing to wait for while nothing
  // new is typed into it: it closes first (a new bar typed is waited for as any field).
  if (IsEventListBarFieldUnchanged()) CloseEventListBarField();
  // A document still loading, a dialog up or a value field being edited: the requests wait,
  // and are tried again (a queue that only waited for the command would never open once the
  // command had passed).
  if ((gAppState[4] & kAppWord4Loading) || IsInModalPhase() || IsValueFieldActive()) {
    RetryLater();
    return;
  }
  BeginOpenBatch();
  bool opened = OpenRequests(TakeQueue());
  if (opened) {
    SaveWindowTable();
    RefreshAfterSongSwitch(1);
  }
  gAppState[4] &= uint16_t(~kAppWord4Loading);
}
