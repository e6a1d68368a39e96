/*
 * Re-applies where the metronome's click plays, from the global click settings: either through
 * QuickTime Music, or by finding the click plug-in.
 */
#include "media/metronome_output.h"

#include "plugins/devices/plugin_devices.h"
#include "plugins/library/click_plugin.h"
#include "sequencer/clock/click_settings.h"
#include "sequencer/midi/quicktime_music_output.h"
#include "song/instruments/instrument_record.h"

void UpdateMetronomeOutput() {
  ClickSettings& s = gClickSettings;
  // The flag is cleared first, so every device kind but QuickTime Music leaves it off.
  s.flags = uint16_t(s.flags & ~kClickThroughQuickTimeMusic);
  if (s.deviceKind == kDeviceKindQuickTimeMusic) {
    s.flags = uint16_t(s.flags | kClickThroughQuickTimeMusic);
    UpdateQuickTimeMusicChannels();
    return;
  }
  if (s.deviceKind == kDeviceKindPlugin && s.deviceId == kClickPluginDeviceId && (s.flags & kClickActive))
    FindClickPlugin(false);
}
