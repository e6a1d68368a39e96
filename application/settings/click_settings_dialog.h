// The click settings dialog (nib "zarin", Options > Click Settings…): where the metronome
// plays (the output pop-up 4 lists the MIDI ports, QuickTime Music and the plug-in
// instruments; the view 5 beside it names the click plug-in while the click plays through it,
// and a click there opens the plug-in's editor), the channel, note, length and level of the
// bar's and the other beats' clicks, the three accents, and the click option (box 36, bit
// 0x200 of the click's flags). OK checks every field (a value out of range is refused with a
// message, the field selected, the dialog kept up), applies the values at once (the next
// click the engine places takes them) and writes them to the preferences; Cancel changes
// nothing. Button 6 puts the built-in click's values into the fields and chooses the click
// plug-in as the output. Main thread.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

constexpr int16_t kClickSettingsHelpTopic = 582;

// The values of the fields as numbers: a channel 1..16, a note 0..127, a length 0..255 and a
// level 0..127 per click; per accent whether it is on, its beat 1..64 and its level 0..127.
struct ClickFieldValues {
  int32_t channel[2], note[2], length[2], level[2];
  int32_t accentOn[3], accentBeat[3], accentLevel[3];
  int32_t outputKind, outputId;  // the output's device kind and id (kind 20: a plug-in device)
  int32_t option;                // the click option (kClickOptionBit) on
};

constexpr uint16_t kClickOptionBit = 0x200;
// The output pop-up's list: the MIDI ports, QuickTime Music and the plug-in devices.
constexpr uint8_t kClickOutputChoices = 0x8A;

void ClickFieldsFromSettings(const struct ClickSettings& s, ClickFieldValues* v);
// The fields into the settings: channels 1..16 (a channel below 1 is channel 1), the output
// and the option bit; the click's other flags are kept.
void ClickSettingsFromFields(const ClickFieldValues& v, struct ClickSettings* s);
// Whether an output is the click plug-in (device kind 20, the click's own device).
bool IsClickPluginOutput(int32_t kind, int32_t id);
// The name the output view shows for an output: for the click plug-in the name of the
// instrument slot that plays through the plug-in's device (the first in the instrument table),
// or, when no slot does, the device's own name; for any other output the empty text.
void GetClickOutputName(int32_t kind, int32_t id, Str255 name);
// Runs the dialog; 1 for OK, 0 for Cancel, or the error that kept it from opening.
int32_t OpenClickSettingsWindow();
// The destination menus' "go to" of the click output opens the dialog.
void InstallClickSettingsRoutes();
