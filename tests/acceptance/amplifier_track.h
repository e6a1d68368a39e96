// A song whose first track holds Debian's swh-lv2 amplifier (one control, its gain from -70
// to +70 dB), put there as a user puts it: the plug-in found with the chooser's search and
// dragged onto the track window's first row. The cases of the mixer start from it.
#pragma once

#include <string>
#include <vector>

#include "tests/acceptance/user_session.h"
#include "tests/shell/program/saved_notes.h"

namespace acceptance {

// The amplifier, and a second plug-in of its package, so that the chooser's search has a row
// to leave out. A session names both with UsePlugins before it starts.
extern const std::string kAmplifierBundle, kDecayBundle;
// The mixer's content where a first start places it.
constexpr int kMixerLeft = 100, kMixerTop = 400;

// The plug-ins of the song's first track after File > Save As under name; none when nothing
// was saved.
std::vector<program_test::SavedPlugin> SavedFirstTrack(UserSession& session, const std::string& name);

// The program started on a MIDI file of four quarter notes, the amplifier dragged from the
// chooser onto the first track and the song saved as "inserted"; *saved is what that file
// holds of the track. "" or the step that failed.
std::string StartWithAmplifierOnFirstTrack(UserSession& session, std::vector<program_test::SavedPlugin>* saved);

}  // namespace acceptance
