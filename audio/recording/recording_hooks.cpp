#include "audio/recording/recording_hooks.h"

#include <algorithm>

#include "audio/devices/audio_driver.h"
#include "audio/engine/engine_prepare.h"
#include "audio/engine/engine_prepare_hooks.h"
#include "audio/recording/audio_file_header.h"
#include "audio/recording/input_monitoring.h"
#include "audio/recording/record_input_list.h"
#include "audio/recording/record_takes.h"
#include "sequencer/clock/transport_clock.h"
#include "sequencer/midi/recording/record_buffers.h"
#include "sequencer/midi/recording/recorder_hooks.h"
#include "sequencer/transport/record_pass.h"
#include "sequencer/transport/transport_audio_hooks.h"
#include "sequencer/transport/transport_engine.h"
#include "song/documents/document_hooks.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"

RecordingMediaHooks gRecordingMediaHooks = {};

namespace {

constexpr uint32_t kTransportRecording = 1u << 30;

// A record pass of the transport, or a caller that records without one (transport flag bit 30).
bool Recording() { return IsRecordPassRunning() || (gTransportClock.flags.load() & kTransportRecording) != 0; }

// The take's span and mode follow the record pass: the audio starts where the pass plays from
// (the locate point, or the song position for a pass started while playing; the inputs record
// from the next device cycle), and ends at the record range's end (none: the pre-allocation
// falls back to its bar count). The punch points are the pass's record range, as MIDI
// recording punches: the audio is kept from the range's start (when the pass starts before
// it) to its end.
void TakeSpanFromRecordPass() {
  gAudioPunchInTick = gAudioPunchOutTick = 0;
  if (!IsRecordPassRunning()) return;
  gAudioRecordStartTick = std::max<uint32_t>(RecordPassStartTick(), 1);
  uint32_t end = gRecordEndTick.load(std::memory_order_relaxed);
  gAudioRecordEndTick = end >= kNoRecordEnd ? 0 : end;
  if (RecordRangeStart() > gAudioRecordStartTick) gAudioPunchInTick = RecordRangeStart();
  gAudioPunchOutTick = gAudioRecordEndTick;
  gAudioRecordReplace = (gRecordOptions & kRecordOptionReplace) != 0;
}

// Phase 0, before the devices open: a record pass starts the takes (files, buffers). Phase 1,
// after they opened: the driver learns the inputs and the write windows open, so that the
// first cycle the devices run is the take's first frame.
int16_t PrepareInputsForEngine(int32_t phase) {
  if (!Recording()) return 0;
  if (phase == 0) {
    TakeSpanFromRecordPass();
    // The list is rebuilt for the tracks armed now (the record track's set-up also does so).
    int32_t armed = gCurrentSong ? SongHeaderView(gCurrentSong).ArmedCount() : 0;
    int32_t track = gCurrentSong ? SongHeaderView(gCurrentSong).RecordTrack() : -1;
    if (int16_t err = SetupRecordInputs(armed, track, false)) return err;
    return AnyArmedRecordInput() ? StartAudioRecording() : 0;
  }
  if (!AnyArmedRecordInput()) return 0;
  for (AudioInput* input = gRecordInputs; input; input = input->next) {
    if (!input->recording) continue;
    AudioDriverOps* driver = FindInputDriver(input->deviceId);
    if (driver && driver->ArmRecordInput) driver->ArmRecordInput(input);
  }
  OpenRecordWindows();
  return 0;
}

// A record pass started while the engine already plays: the armed inputs of the list start
// their takes as at a start from the stop (the list is not rebuilt under the running IO
// procedures), and the engine's stop finishes them. Without a prepared engine nothing records
// audio.
OSErr StartTakesWhilePlaying() {
  if (!gEnginePrepared || !AnyArmedRecordInput()) return noErr;
  TakeSpanFromRecordPass();
  int16_t err = StartAudioRecording();
  if (err == 0) err = PrepareInputsForEngine(1);
  return err;
}

// After the devices stopped: the takes end, then the inputs let go of the channels that
// monitored them.
void FinishInputsForEngine() {
  FinishAudioRecording();
  DetachRecordInputsFromChannels();
}

}  // namespace

void InstallRecordingHooks() {
  gEnginePrepareHooks.attachRecordInputChannels = AttachRecordInputsToChannels;
  gRecorderHooks.setTrackMonitor = SetTrackChannelMonitor;
  gEnginePrepareHooks.prepareRecordInputs = PrepareInputsForEngine;
  gEnginePrepareHooks.finishRecordInputs = FinishInputsForEngine;
  gTransportAudioHooks.startRecordingWhilePlaying = StartTakesWhilePlaying;
  gDocumentHooks.rewriteUnpackedAudioHeader = RewriteUnpackedAudioFile;
}
