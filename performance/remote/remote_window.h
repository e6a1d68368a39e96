// The remote control window (window kind 9, Window > Remote Control): one row per record of
// the list chosen with its first pop-up (global, song, live play). Its strip holds the list
// pop-up, the add menu (menu 90), the presets pop-up (save, then the presets; with Option held
// a preset is merged), each labelled before it, and the Enable and Disable buttons for the
// selected records. A click selects a row (Shift adds to the selection); a click in the
// channel, trigger, action or parameter column chooses from a pop-up for the selected records;
// the pass-through column toggles the flag (a row that passes its message on shows icon 4127
// there; disabled rows are italic and grey). The columns and the strip widen with a text size
// above 9. Delete (Edit > Clear) removes the selected records.
//
// Main thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/events/classic_events.h"
#include "platform/memory/mac_types.h"

struct AppWindow;

void DrawRemoteWindow();
int32_t HandleRemoteWindowClick(AppWindow* w, Point local, EventRecord* event);
// The window's five controls: 0 disables and 1 enables the selected records, 2 the presets
// pop-up's item, 3 the add menu's item, 4 the list read again.
void HandleRemoteWindowControl(int32_t control, int32_t item);
void SetSelectedRemoteAssignmentsDisabled(bool disabled);
// Applies an action code to every selected record of the shown list.
void ApplyRemoteAction(int32_t action);

// The parameter column's text of a record (the instrument's name, the track, the note...).
std::string RemoteParameterText(const uint8_t* record);
// The texts of a record's row in the columns that show it as words: the condition (shift,
// switches, page; a switch output's switch), the channel (for an output record the state it
// reports, or the track whose volume it follows) and the range (the input and output bounds,
// or the word for a track toggle without the absolute choice).
struct RemoteRowTexts {
  std::string condition, channel, range;
};
RemoteRowTexts GetRemoteRowTexts(const uint8_t* record);
// The display-field column of an input record: "R=" with its column, line, width and shown
// bytes, or the text for none when it has no field.
std::string RemoteFieldText(const uint8_t* record);
// The numbers the parameter column offers for the record's action (a song slot, a tempo
// range, an instrument, a controller, a note, a track, a switch, the page's way, an arpeggiator
// slot, a step)
// and the one it holds; false for actions whose parameter is chosen otherwise or not at all.
struct RemoteParameterChoice {
  int32_t first = 0, last = 0, current = 0;
};
bool GetRemoteParameterChoice(const uint8_t* record, RemoteParameterChoice* choice);
// Stores a number chosen from that range as the record's parameter.
void StoreRemoteParameterChoice(uint8_t* record, int32_t number);
// A send-key assignment's key: the virtual key code and the character it gave (the u16 at +6
// and +8), the modifiers shift, control, option and command (+12, +13, low byte first).
void SetRemoteKey(uint8_t* record, uint8_t keyCode, uint8_t ch, uint16_t modifiers);
// The key as the list shows it: the modifiers' glyphs, then the character (a code below 33
// as its number), in UTF-8.
std::string RemoteKeyText(const uint8_t* record);

// Registers the window's click procedure and the Clear of its selection.
void InstallRemoteWindow();
