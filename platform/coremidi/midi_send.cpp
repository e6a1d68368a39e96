// Sending to destinations and receiving from virtual sources. Lock-free: the routes come from
// the object table's atomic slots and the bytes go into the drivers' queues.
#include "platform/coremidi/midi_drivers.h"
#include "platform/coremidi/midi_registry.h"
#include "platform/coremidi/midi_server.h"
#include "platform/coremidi/midi_services.h"
#include "platform/system/host_time.h"

namespace {

// Picks the driver from the destination's route. Only virtual destinations use batch and last:
// their bytes go onto the MIDI thread's delivery queue without waiting for room (mayWait false),
// so a full queue fails the packet at once.
bool SendPacket(const MidiRoute& dest, MIDIEndpointRef destRef, uint32_t batch, bool last, const MIDIPacket* packet) {
  switch (dest.driver) {
    case kMidiDriverSynth: return SendBuiltInSynth(packet);
    case kMidiDriverJack: return SendJackMidi(dest.index, packet);
    case kMidiDriverAlsa: return SendAlsaSeq(dest.index, packet);
    case kMidiDriverVirtual:
      return QueueMidiDelivery(destRef, kDeliverToDestination, batch, last, packet->timeStamp, packet->data,
                               packet->length, false);
    default: return false;
  }
}

}  // namespace

// The checks run in this order: services running, port is an output port, destination known,
// destination kind, list not null. Only a virtual destination draws a batch number, so the MIDI
// thread can rejoin the list's packets into one list for its read procedure.
OSStatus MIDISend(MIDIPortRef port, MIDIEndpointRef dest, const MIDIPacketList* pktlist) {
  if (!MidiServicesRunning()) return kMIDIInvalidPort;
  MidiRoute portRoute;
  if (!ReadMidiRoute(port, &portRoute) || portRoute.kind != kMidiKindOutputPort) return kMIDIInvalidPort;
  MidiRoute destRoute;
  if (!ReadMidiRoute(dest, &destRoute)) return kMIDIUnknownEndpoint;
  if (destRoute.kind != kMidiKindDestination) return kMIDIWrongEndpointType;
  if (pktlist == nullptr) return paramErr;
  uint32_t batch = destRoute.driver == kMidiDriverVirtual ? NextMidiDeliveryBatch() : 0;
  bool sent = true;
  const MIDIPacket* packet = &pktlist->packet[0];
  for (UInt32 i = 0; i < pktlist->numPackets; ++i) {
    // Zero-length packets are skipped but still stepped over. A failed packet clears sent, and the
    // remaining packets are still tried.
    if (packet->length > 0) sent &= SendPacket(destRoute, dest, batch, i + 1 == pktlist->numPackets, packet);
    packet = MIDIPacketNext(packet);
  }
  return sent ? OSStatus(noErr) : kMIDIMessageSendErr;
}

// Only virtual sources accept input this way; sources owned by the JACK or ALSA drivers answer
// kMIDINotPermitted.
OSStatus MIDIReceived(MIDIEndpointRef src, const MIDIPacketList* pktlist) {
  if (!MidiServicesRunning()) return kMIDIUnknownEndpoint;
  MidiRoute route;
  if (!ReadMidiRoute(src, &route)) return kMIDIUnknownEndpoint;
  if (route.kind != kMidiKindSource) return kMIDIWrongEndpointType;
  if (route.driver != kMidiDriverVirtual) return kMIDINotPermitted;
  if (pktlist == nullptr) return paramErr;
  uint32_t batch = NextMidiDeliveryBatch();
  bool queued = true;
  const MIDIPacket* packet = &pktlist->packet[0];
  for (UInt32 i = 0; i < pktlist->numPackets; ++i) {
    // A stamp of 0 means now and becomes the current host time.
    MIDITimeStamp stamp = packet->timeStamp != 0 ? packet->timeStamp : HostTimeNanos();
    // With mayWait true, a full queue is retried every millisecond for up to 50 ms before the
    // bytes are dropped.
    if (packet->length > 0)
      queued &= QueueMidiDelivery(src, kDeliverToConnections, batch, i + 1 == pktlist->numPackets, stamp, packet->data,
                                  packet->length, true);
    packet = MIDIPacketNext(packet);
  }
  return queued ? OSStatus(noErr) : kMIDIMessageSendErr;
}

// The lead is one JACK process cycle plus a fixed margin. While JACK is closed the period is 0, so
// the lead is 0.
UInt64 MIDIGetSendLeadNanos() {
  uint64_t period = JackMidiPeriodNanos();
  return period == 0 ? 0 : period + kMidiSendLeadMarginNanos;
}

UInt64 MIDIGetOutputDelayNanos() { return JackMidiPeriodNanos(); }

// Passing 0 flushes the synth, every JACK port and every ALSA destination. Virtual destinations
// have nothing to flush.
OSStatus MIDIFlushOutput(MIDIEndpointRef dest) {
  if (!MidiServicesRunning()) return noErr;
  if (dest == 0) {
    FlushBuiltInSynth();
    FlushJackMidi(kAllMidiPorts);
    FlushAlsaSeq(kAllMidiPorts);
    return noErr;
  }
  MidiRoute route;
  if (!ReadMidiRoute(dest, &route)) return kMIDIUnknownEndpoint;
  if (route.kind != kMidiKindDestination) return kMIDIWrongEndpointType;
  switch (route.driver) {
    case kMidiDriverSynth: FlushBuiltInSynth(); break;
    case kMidiDriverJack: FlushJackMidi(route.index); break;
    case kMidiDriverAlsa: FlushAlsaSeq(route.index); break;
    default: break;
  }
  return noErr;
}
