// The on-screen keyboard window and the MIDI thru switch where a first start draws them: what
// the keyboard and arpeggiator tests share. A song whose track plays to a JACK MIDI client of
// the test's own (missing_outputs.h) is the current instrument the keyboard is heard on.
#pragma once

#include <string>
#include <vector>

#include "tests/acceptance/user_session.h"
#include "tests/shell/program/jack_midi_clients.h"

namespace acceptance {

// The keyboard window's content (nib "keys", frame 430 360) and its key area in it (76, 8).
constexpr int kKeysContentX = 430, kKeysContentY = 360;
constexpr int kKeyAreaX = kKeysContentX + 76, kKeyAreaY = kKeysContentY + 8;
// The arpeggiator's check box (300, 74) and the panel's slot and commands pop-up (6, 144).
constexpr int kArpBoxX = kKeysContentX + 310, kArpBoxY = kKeysContentY + 83;
constexpr int kArpPopupX = kKeysContentX + 40, kArpPopupY = kKeysContentY + 140 + 14;

// Window > On-screen Keyboard; false when it did not show.
bool ShowKeyboard(UserSession& session);
// True when the key area does not say "MIDI Thru Off".
bool ThruShown(UserSession& session);
// Window > On-screen Keyboard, then View > MIDI Thru (again when the key area still says the
// thru is off); false when the keyboard did not show or the thru stayed off.
bool ShowKeyboardWithThru(UserSession& session);

// A note-on or note-off heard, with its time in seconds on the server's clock.
struct HeardNote {
  bool on;
  int pitch;
  double seconds;  // by the server's frames
  int velocity;
  double clockSeconds;  // by the test's clock when the note came
};
std::vector<HeardNote> HeardNotes(const program_test::MidiCapture& capture);
std::string Describe(const std::vector<HeardNote>& notes);

}  // namespace acceptance
