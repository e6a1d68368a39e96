// The record channel of the recorder (the first real-time processor): the channel that what is
// played is recorded and played through on, chosen among the channels the recorder's input
// allows. Main thread.
#pragma once

#include <cstdint>

struct RealtimeProcessor;

// An input of this device kind allows only the channels it does not filter out.
constexpr uint8_t kDeviceKindOwnChannels = 6;

// The first real-time processor (the default input when there is no other); null when none.
RealtimeProcessor* GetRecorder();
// Bit n: channel n (0-15) may be chosen. All 16, or for an input of kind 6 its own channels
// (none of its own also means all).
uint16_t GetRecordChannelMask(const RealtimeProcessor* p);
// The recorder's channel (0-15) as its pop-up shows it: one outside the mask (or the
// all-channels value) shows as the highest allowed channel; -1 without a recorder.
int32_t GetRecordChannel();
// Stores the channel (0-15; one outside the mask becomes the highest allowed), which recorded
// and played-through messages now take, and makes it live. False without a recorder.
bool SetRecordChannel(int32_t channel);
