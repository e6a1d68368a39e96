/*
 * Holds the engine's channel-list heads, state words and suspend and run flags;
 * SetOutputDevicesRunning keeps the flag and, for 0 only, stops each output device with mode 0.
 */
#include "audio/engine/engine_run_state.h"

#include "audio/engine/engine_prepare.h"

EngineChannel* gEngineChannels = nullptr;
EngineChannel* gAuxBusChannels = nullptr;
uint32_t gEngineStateWords[2] = {0, 0};
uint8_t gAudioModeRecord[8] = {};
uint8_t gAudioSuspended = 0;
int32_t gOutputDevicesRunning = 1;

void MarkAudioSuspend() { gAudioSuspended = 1; }

void SetOutputDevicesRunning(int32_t flag) {
  gOutputDevicesRunning = flag;
  if (flag == 0) StopOutputDevices(0);
}
