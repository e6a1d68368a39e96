// Reading what the program played: the note-on times of a Standard MIDI File (a reader of
// the test's own, apart from the program's), the onsets heard in a recording, and whether
// the one matches the other.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace acceptance {

// The distinct times in seconds (notes closer than 10 ms count once) of the note-ons of every
// track of a Standard MIDI File with ticks a quarter, through its tempo map; empty for a
// file it cannot read.
std::vector<double> NoteOnSeconds(const std::string& smfBytes);

// The level (RMS over a step) below which FindOnsets hears nothing: about -46 dBFS, over a
// recording's noise. Soft notes of some instruments stay under it: a recording of digital
// silence between its notes can be read with a lower floor.
constexpr float kOnsetFloor = 0.005f;

// The times in seconds of the attacks in a mono recording: where its level (in steps of
// about 2.7 ms) reaches floor and rises well above what it was 8 to 30 ms before, at least
// 40 ms apart.
std::vector<double> FindOnsets(const std::vector<float>& frames, double rate, float floor = kOnsetFloor);

// The audio files the program made in the folder (not the hidden ones a conversion works in):
// AIFF or CAF by the preference.
std::set<std::string> AiffFiles(const std::string& folder);

// True when a sample's magnitude reaches the level (0.01 is about -40 dBFS).
bool HasSound(const std::vector<float>& frames, float level = 0.01f, size_t from = 0);

// Whether the onsets play the notes' first `count` times: laid at the offset that puts the
// most of those notes on onsets, all but mayMiss of them (a note lost when a loaded server
// skips cycles) need one within tolerance, and there are no more than two onsets a note;
// the explanation of a mismatch goes to why.
bool OnsetsMatchNotes(const std::vector<double>& onsets, const std::vector<double>& notes, size_t count,
                      size_t mayMiss, double tolerance, std::string* why);

}  // namespace acceptance
