// The click settings dialog (nib "zarin", Options > Click Settings…): the channel, note,
// length and level of the bar's and the other beats' clicks and the three accents of the
// metronome (sequencer/clock/click_settings). OK checks every field (a value out of range is
// refused with a message, the field selected, the dialog kept up), applies the values at once
// (the next click the engine places takes them) and writes them to the preferences; Cancel
// changes nothing. Button 6 puts the built-in click's values into the fields. Main thread.
#pragma once

#include <cstdint>

constexpr int16_t kClickSettingsHelpTopic = 582;

// The values of the fields as numbers: a channel 1..16, a note 0..127, a length 0..255 and a
// level 0..127 per click; per accent whether it is on, its beat 1..64 and its level 0..127.
struct ClickFieldValues {
  int32_t channel[2], note[2], length[2], level[2];
  int32_t accentOn[3], accentBeat[3], accentLevel[3];
  int32_t builtInOutput;  // 1 after Built-in Click: the click plays through the click plug-in
};

void ClickFieldsFromSettings(const struct ClickSettings& s, ClickFieldValues* v);
// The fields into the settings: channels 1..16 (a channel below 1 is channel 1), and with
// builtInOutput the output switched to the click plug-in; otherwise the output is kept.
void ClickSettingsFromFields(const ClickFieldValues& v, struct ClickSettings* s);
// Runs the dialog; 1 for OK, 0 for Cancel, or the error that kept it from opening.
int32_t OpenClickSettingsWindow();
