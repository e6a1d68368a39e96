// Apple event handlers and dispatch, sending to this process, and the events the host sends.
#include <signal.h>
#include <unistd.h>

#include <deque>

#include "platform/events/events_internal.h"
#include "platform/files/file_locations.h"

namespace {

// One installed handler, keyed by the exact class and ID pair it was installed for; either may be
// the wildcard itself.
struct AEHandlerEntry {
  AEEventClass eventClass;
  AEEventID eventID;
  AEEventHandlerUPP handler;
  SRefCon refcon;
};

// Apple events taken out of the queue by WaitNextEvent and friends, waiting for
// AEProcessAppleEvent. Bounded: a program that never processes them loses the oldest.
constexpr size_t kMaxWaitingAppleEvents = 16;

// A flat table with at most one entry per pair. Pointers into it stay valid only until the next
// install or remove.
std::vector<AEHandlerEntry> gHandlers;
// Owns the descriptors it holds; each one is disposed when dropped for the bound or after
// dispatch.
std::deque<AppleEvent> gWaiting;
// Set from any thread by PostQuitAppleEvent and cleared by the main thread in
// PostPendingQuitRequest.
std::atomic<bool> gQuitRequested{false};
// Set by the first quit signal; it stays set until the main thread posts the quit.
std::atomic<bool> gSignalQuitWaiting{false};
// Main thread: modal dialogs running now, and a quit that one of them took and that waits for
// the program to be back outside every modal dialog.
int gModalDialogDepth = 0;
// Set by DeferQuitUntilModalEnds; PostPendingQuitRequest clears it once no modal dialog is
// running.
bool gQuitDeferred = false;
// Other Apple events a modal dialog's loop took and nothing processed (a document to open,
// say): posted again once the program is back outside every modal dialog.
std::deque<AppleEvent> gHeldForModal;

// An exact comparison, so a wildcard entry is found only when the wildcard itself is asked for.
AEHandlerEntry* FindEntry(AEEventClass eventClass, AEEventID eventID) {
  for (AEHandlerEntry& e : gHandlers)
    if (e.eventClass == eventClass && e.eventID == eventID) return &e;
  return nullptr;
}

// Tries four keys in order: class and ID; class with any ID; any class with the ID; both
// wildcards. With only a class-wide handler installed, an event of that class matches on the
// second probe.
const AEHandlerEntry* FindHandlerFor(AEEventClass eventClass, AEEventID eventID) {
  const AEEventClass classes[] = {eventClass, eventClass, typeWildCard, typeWildCard};
  const AEEventID ids[] = {eventID, typeWildCard, eventID, typeWildCard};
  for (int i = 0; i < 4; ++i)
    if (const AEHandlerEntry* e = FindEntry(classes[i], ids[i])) return e;
  return nullptr;
}

// False when either attribute is missing or cannot be read as a type.
bool ClassAndID(const AppleEvent* event, AEEventClass* eventClass, AEEventID* eventID) {
  return AEGetAttributePtr(event, keyEventClassAttr, typeType, nullptr, eventClass,
                           sizeof *eventClass, nullptr) == noErr &&
         AEGetAttributePtr(event, keyEventIDAttr, typeType, nullptr, eventID, sizeof *eventID,
                           nullptr) == noErr;
}

bool Matches(const AppleEvent* event, AEEventClass eventClass, AEEventID eventID) {
  AEEventClass c = 0;
  AEEventID id = 0;
  return ClassAndID(event, &c, &id) && c == eventClass && id == eventID;
}

// Addresses the event to {0, kCurrentProcess}, which IsSelfAddress accepts. The address is
// disposed here because the new event keeps its own copy.
OSErr NewSelfAddressedEvent(AEEventClass eventClass, AEEventID eventID, AppleEvent* event) {
  ProcessSerialNumber self{0, kCurrentProcess};
  AEAddressDesc address;
  OSErr err = AECreateDesc(typeProcessSerialNumber, &self, sizeof self, &address);
  if (err != noErr) return err;
  err = AECreateAppleEvent(eventClass, eventID, &address, kAutoGenerateReturnID, kAnyTransactionID,
                           event);
  AEDisposeDesc(&address);
  return err;
}

// The event is disposed whether or not posting worked, since PostAppleEvent queues a copy.
OSErr PostNewAppleEvent(AEEventClass eventClass, AEEventID eventID, const AEDesc* directObject) {
  AppleEvent event;
  OSErr err = NewSelfAddressedEvent(eventClass, eventID, &event);
  if (err == noErr && directObject) err = AEPutParamDesc(&event, keyDirectObject, directObject);
  if (err == noErr) err = PostAppleEvent(&event);
  AEDisposeDesc(&event);
  return err;
}

// Returns true only for this process. Otherwise *err is set: procNotFound for another process,
// errAEUnknownAddressType for a malformed or unsupported address.
bool IsSelfAddress(const AEDesc& address, OSErr* err) {
  *err = noErr;
  if (address.descriptorType == typeProcessSerialNumber) {
    ProcessSerialNumber psn;
    if (AEGetDescData(&address, &psn, sizeof psn) != noErr || AEGetDescDataSize(&address) != sizeof psn) {
      *err = errAEUnknownAddressType;
      return false;
    }
    if (psn.highLongOfPSN == 0 && psn.lowLongOfPSN == kCurrentProcess) return true;
    *err = procNotFound;
    return false;
  }
  if (address.descriptorType == typeKernelProcessID) {
    SInt32 pid = 0;
    if (AEGetDescDataSize(&address) != sizeof pid) {
      *err = errAEUnknownAddressType;
      return false;
    }
    AEGetDescData(&address, &pid, sizeof pid);
    if (pid == SInt32(getpid())) return true;
    *err = procNotFound;
    return false;
  }
  *err = errAEUnknownAddressType;
  return false;
}

// A signal while the quit of an earlier one still waits for the main thread: the program does
// not answer, so it ends the default way.
void OnQuitSignal(int signal) {
  // exchange returns the earlier value, so only a signal that arrives while an earlier one is
  // still pending falls through to the default action.
  if (gSignalQuitWaiting.exchange(true)) {
    ::signal(signal, SIG_DFL);
    raise(signal);
    return;
  }
  events_internal::WakeMainThread();
}

}  // namespace

namespace events_internal {

// Merges three sources into one posted quit: a request from any thread, a signal, and a quit
// deferred by a modal dialog once the depth is back to 0. For example, two PostQuitAppleEvent
// calls and a SIGTERM before this runs post a single event.
void PostPendingQuitRequest() {
  if (!IsMainThread()) return;
  bool requested = gQuitRequested.exchange(false);
  bool signalled = gSignalQuitWaiting.exchange(false);
  bool deferred = gQuitDeferred && gModalDialogDepth == 0;
  if (deferred) gQuitDeferred = false;
  if (requested || signalled || deferred) PostNewAppleEvent(kCoreEventClass, kAEQuitApplication, nullptr);
}

// Moves the Apple event out of the Carbon event instead of copying it. Reinitializing the event's
// descriptor keeps the same data from being freed twice, and marking it processed stops a second
// dispatch. When a 17th event arrives, the oldest one is disposed.
void KeepAppleEventForProcessing(EventRef event) {
  if (!event || event->appleEventProcessed || !event->appleEvent.dataHandle) return;
  gWaiting.push_back(event->appleEvent);
  AEInitializeDesc(&event->appleEvent);
  event->appleEventProcessed = true;
  while (gWaiting.size() > kMaxWaitingAppleEvents) {
    AEDisposeDesc(&gWaiting.front());
    gWaiting.pop_front();
  }
}

// The event is marked processed before dispatch, so an AEProcessAppleEvent inside the handler will
// not dispatch it again.
OSStatus ProcessAppleEventOfEvent(EventRef event) {
  if (event->appleEventProcessed) return noErr;
  event->appleEventProcessed = true;
  OSErr err = AEDispatchAppleEvent(&event->appleEvent);
  return err == errAEEventNotHandled ? OSStatus(eventNotHandledErr) : OSStatus(err);
}

// The class and ID are also stored as event parameters, so code that sees only the Carbon event
// can tell which Apple event it carries.
OSStatus NewAppleEventCarbonEvent(const AppleEvent* appleEvent, EventRef* outEvent) {
  AEEventClass eventClass = 0;
  AEEventID eventID = 0;
  if (!ClassAndID(appleEvent, &eventClass, &eventID)) return errAENotAppleEvent;
  EventRef event = nullptr;
  OSStatus err = CreateEvent(nullptr, kEventClassAppleEvent, kEventAppleEvent, 0,
                             kEventAttributeNone, &event);
  if (err != noErr) return err;
  SetEventParameter(event, kEventParamAEEventClass, typeType, sizeof eventClass, &eventClass);
  SetEventParameter(event, kEventParamAEEventID, typeType, sizeof eventID, &eventID);
  AEDuplicateDesc(appleEvent, &event->appleEvent);
  *outEvent = event;
  return noErr;
}

}  // namespace events_internal

using namespace events_internal;

// Installing again for the same pair replaces the handler and refcon in place, so the table never
// holds duplicates.
OSErr AEInstallEventHandler(AEEventClass eventClass, AEEventID eventID, AEEventHandlerUPP handler,
                            SRefCon handlerRefcon, Boolean) {
  if (!handler) return paramErr;
  if (AEHandlerEntry* e = FindEntry(eventClass, eventID)) {
    e->handler = handler;
    e->refcon = handlerRefcon;
    return noErr;
  }
  gHandlers.push_back(AEHandlerEntry{eventClass, eventID, handler, handlerRefcon});
  return noErr;
}

OSErr AERemoveEventHandler(AEEventClass eventClass, AEEventID eventID, AEEventHandlerUPP handler,
                           Boolean) {
  AEHandlerEntry* e = FindEntry(eventClass, eventID);
  // A null handler removes whatever handler is installed for the pair.
  if (!e || (handler && e->handler != handler)) return errAEHandlerNotFound;
  gHandlers.erase(gHandlers.begin() + (e - gHandlers.data()));
  return noErr;
}

OSErr AEGetEventHandler(AEEventClass eventClass, AEEventID eventID, AEEventHandlerUPP* handler,
                        SRefCon* handlerRefcon, Boolean) {
  AEHandlerEntry* e = FindEntry(eventClass, eventID);
  if (!e) return errAEHandlerNotFound;
  if (handler) *handler = e->handler;
  if (handlerRefcon) *handlerRefcon = e->refcon;
  return noErr;
}

// Without a handler, a quit still reaches the application as kEventAppQuit; every other event
// reports errAEEventNotHandled.
OSErr AEDispatchAppleEvent(const AppleEvent* event) {
  AEEventClass eventClass = 0;
  AEEventID eventID = 0;
  if (!event || !ClassAndID(event, &eventClass, &eventID)) return errAENotAppleEvent;
  const AEHandlerEntry* entry = FindHandlerFor(eventClass, eventID);
  if (!entry) {
    if (eventClass != kCoreEventClass || eventID != kAEQuitApplication) return errAEEventNotHandled;
    EventRef quit = nullptr;
    CreateEvent(nullptr, kEventClassApplication, kEventAppQuit, 0, kEventAttributeNone, &quit);
    SendEventToEventTarget(quit, GetApplicationEventTarget());
    ReleaseEvent(quit);
    return noErr;
  }
  // Copy the entry: the handler may install or remove handlers.
  AEHandlerEntry call = *entry;
  AppleEvent reply;
  // The handler writes into a fresh empty record, and that record is discarded after the call.
  AECreateList(nullptr, 0, true, &reply);
  OSErr err = call.handler(event, &reply, call.refcon);
  AEDisposeDesc(&reply);
  return err;
}

OSErr AEProcessAppleEvent(const EventRecord* theEventRecord) {
  if (!theEventRecord || theEventRecord->what != kHighLevelEvent) return errAENotAppleEvent;
  AEEventClass eventClass = theEventRecord->message;
  // The ID is rebuilt with where.v as the high half and where.h as the low half. For example,
  // 0x1234 and 0x5678 give 0x12345678. The UInt16 casts stop a negative half from sign-extending
  // into the high bits.
  AEEventID eventID = (UInt32(UInt16(theEventRecord->where.v)) << 16) | UInt16(theEventRecord->where.h);
  const auto& sending = DispatchStack();
  // The events being dispatched are searched first, newest first, then the waiting queue oldest
  // first. Only the first match is dispatched.
  for (auto it = sending.rbegin(); it != sending.rend(); ++it) {
    EventRef event = *it;
    if (event->eventClass == kEventClassAppleEvent && !event->appleEventProcessed &&
        Matches(&event->appleEvent, eventClass, eventID)) {
      event->appleEventProcessed = true;
      return AEDispatchAppleEvent(&event->appleEvent);
    }
  }
  for (auto it = gWaiting.begin(); it != gWaiting.end(); ++it) {
    if (Matches(&*it, eventClass, eventID)) {
      // The event is copied out before the erase, so this function now owns it and disposes of it
      // after dispatch.
      AppleEvent event = *it;
      gWaiting.erase(it);
      OSErr err = AEDispatchAppleEvent(&event);
      AEDisposeDesc(&event);
      return err;
    }
  }
  return errAENotAppleEvent;
}

OSErr AESend(const AppleEvent* event, AppleEvent* reply, AESendMode sendMode, AESendPriority,
             SInt32, void*, void*) {
  if (!event) return paramErr;
  if (reply) AEInitializeDesc(reply);
  // The reply mode is the low two bits; for example, kAEWaitReply|kAECanInteract (0x23) gives 3,
  // while interaction flags alone give 0 and are rejected.
  SInt32 replyMode = sendMode & 3;
  if (replyMode == 0) return errAEUnknownSendMode;
  AEAddressDesc address;
  OSErr err = AEGetAttributeDesc(event, keyAddressAttr, typeWildCard, &address);
  if (err != noErr) return err == errAEDescNotFound ? OSErr(errAEUnknownAddressType) : err;
  bool self = IsSelfAddress(address, &err);
  AEDisposeDesc(&address);
  if (!self) return err;
  // A handler's error does not fail the send: it goes into the reply as keyErrorNumber, and only
  // when a reply was asked for.
  OSErr handled = AEDispatchAppleEvent(event);
  if (reply && replyMode != kAENoReply) {
    AECreateList(nullptr, 0, true, reply);
    if (handled != noErr) {
      SInt32 number = handled;
      AEPutParamPtr(reply, keyErrorNumber, typeSInt32, &number, sizeof number);
    }
  }
  return noErr;
}

OSErr PostAppleEvent(const AppleEvent* event) {
  EventRef carbon = nullptr;
  OSStatus err = NewAppleEventCarbonEvent(event, &carbon);
  if (err != noErr) return OSErr(err);
  err = PostEventToQueue(GetMainEventQueue(), carbon, kEventPriorityStandard);
  ReleaseEvent(carbon);
  // Any failure to queue the event is reported as memFullErr.
  return err == noErr ? OSErr(noErr) : OSErr(memFullErr);
}

OSErr PostOpenDocumentsEventForPaths(const std::vector<std::string>& paths) {
  AEDescList list;
  AECreateList(nullptr, 0, false, &list);
  OSErr firstError = noErr;
  for (const std::string& path : paths) {
    FSSpec fileSpec;
    OSErr err = PathToSpec(path, &fileSpec);
    // An FSSpec of a missing file (fnfErr) is still listed; index 0 appends, so the list keeps the
    // order of the paths.
    if (err == noErr || err == fnfErr)
      AEPutFSSpec(&list, 0, fileSpec);
    else if (firstError == noErr)
      firstError = err;
  }
  SInt32 count = 0;
  AECountItems(&list, &count);
  OSErr err = count > 0 ? PostNewAppleEvent(kCoreEventClass, kAEOpenDocuments, &list) : OSErr(noErr);
  AEDisposeDesc(&list);
  return firstError != noErr ? firstError : err;
}

OSErr PostOpenApplicationEvent() {
  return PostNewAppleEvent(kCoreEventClass, kAEOpenApplication, nullptr);
}

void PostQuitAppleEvent() {
  // Only sets the flag and wakes the loops; the event itself is posted later on the main thread.
  gQuitRequested.store(true);
  WakeMainThread();
  CallHostWake();
}

Boolean IsQuitAppleEventRecord(const EventRecord* event) {
  if (!event || event->what != kHighLevelEvent || event->message != kCoreEventClass) return false;
  return ((UInt32(UInt16(event->where.v)) << 16) | UInt16(event->where.h)) == kAEQuitApplication;
}

void NoteModalDialogEntered() { ++gModalDialogDepth; }
void NoteModalDialogLeft() {
  // The depth never goes below zero. Held events are reposted in arrival order only when the
  // outermost dialog ends.
  if (gModalDialogDepth > 0) --gModalDialogDepth;
  if (gModalDialogDepth > 0) return;
  while (!gHeldForModal.empty()) {
    PostAppleEvent(&gHeldForModal.front());
    AEDisposeDesc(&gHeldForModal.front());
    gHeldForModal.pop_front();
  }
}

void HoldAppleEventUntilModalEnds(const EventRecord* event) {
  // A quit is left alone here because DeferQuitUntilModalEnds handles it.
  if (!event || event->what != kHighLevelEvent || IsQuitAppleEventRecord(event)) return;
  AEEventID eventID = (UInt32(UInt16(event->where.v)) << 16) | UInt16(event->where.h);
  for (auto it = gWaiting.begin(); it != gWaiting.end(); ++it) {
    if (Matches(&*it, event->message, eventID)) {
      // Ownership moves from the waiting queue to the held list without a dispose.
      gHeldForModal.push_back(*it);
      gWaiting.erase(it);
      return;
    }
  }
}

void DeferQuitUntilModalEnds(const EventRecord* quitEvent) {
  if (!IsQuitAppleEventRecord(quitEvent)) return;
  for (auto it = gWaiting.begin(); it != gWaiting.end(); ++it) {
    if (Matches(&*it, kCoreEventClass, kAEQuitApplication)) {
      // The waiting quit is disposed instead of held, because PostPendingQuitRequest later posts a
      // fresh one.
      AEDisposeDesc(&*it);
      gWaiting.erase(it);
      break;
    }
  }
  gQuitDeferred = true;
}

Boolean IsQuitDeferred() { return gQuitDeferred; }

void InstallQuitSignalHandlers() {
  WakeFd();  // made before any signal can need it
  struct sigaction action{};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESTART lets system calls interrupted by the signal resume instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}
