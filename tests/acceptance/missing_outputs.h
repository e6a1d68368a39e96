// A song whose tracks play through an output the machine does not have, and its Missing
// Outputs dialog answered as a user answers it: the way a test routes a song's notes to a JACK
// MIDI client of its own. A MIDI file of the test's is imported by the song code in the test
// (or opened by a program of its own and saved under a typed name), its tracks moved to "MIDI
// Out 1" (a serial port, which nothing serves here) with the song code, as another machine
// would have saved them; the program opens it and the dialog's row of the client's port is
// clicked, then OK.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/acceptance/user_session.h"
#include "tests/shell/program/jack_midi_clients.h"

namespace acceptance {

// The left end of the bottom line of the dialog's first list on the screen; false when the
// dialog does not show.
bool FindEntryList(UserSession& session, int* left, int* bottom);
// The MIDI input ports of the server's clients other than the program's, in the server's
// order: the outputs the program lists after "no output".
std::vector<std::string> MidiDestinations();
// Their MIDI output ports, in the server's order: the sources the MIDI set-up's menus list.
std::vector<std::string> MidiSources();
// Moves every track of the saved document to "MIDI Out 1" (device kind 0, port 0), playing
// its own output rather than an instrument of the table, and saves it again; false when the
// document could not be read or written.
bool MoveTracksToMidiOut1(const std::string& path);
// The output port of the saved document's first track; -1 when it could not be read.
int DocumentTrackPort(const std::string& path);
// Writes document from a MIDI file of the test's own (its meter and tempo, say): the file
// opened by a program of its own and saved under a typed name, then moved to MIDI Out 1. For
// the case whose point is a document the program saved itself. "" when done, else what went
// wrong.
std::string MakeDocumentOnMidiOut1FromFile(const std::string& document, const std::string& midiFile);
// The same made without a program: the MIDI file imported and saved by the song code of the
// test, as a program without preferences of its own opens a file named on its command line.
// For the cases that need a song to play, not the program's own saving. With an instrument
// bank (0 or more; MSB in bits 7..13, LSB in 0..6) the tracks play an instrument of the table
// instead, the only one, which has that bank and plays on "MIDI Out 1", channel 1.
std::string WriteDocumentOnMidiOut1(const std::string& document, const std::string& midiFile,
                                    int32_t instrumentBank = -1);
// WriteDocumentOnMidiOut1 of the quarter notes of pitches (velocity 100).
std::string MakeDocumentOnMidiOut1(const std::string& document, const std::vector<int>& pitches);
// With the program of session started on such a document: waits for its Missing Outputs
// dialog, clicks the row of the named JACK client's port, then OK, and waits until the dialog
// is gone and the screen settled. "" when done, else what went wrong.
std::string ChooseOutputForMissing(UserSession& session, const std::string& client);
// The same, OK pressed without a click in the lists: the program's proposals are taken.
std::string AcceptProposedOutputs(UserSession& session);
// Space, and the notes the synth hears from then on until the song's last pitch: the song's
// pitches in their order (on a server that overran, without those of the lost cycles). "" when
// so, else what went wrong.
std::string HearSongOn(UserSession& session, const program_test::MidiCapture& synth, const std::vector<int>& pitches);

// The first run of a song on the synth's port: the document made as MakeDocumentOnMidiOut1
// makes it (or WriteDocumentOnMidiOut1 of midiFile), opened by the program of session, its missing output answered with the synth,
// heard there, saved over itself by Control-S, and the program quit. "" when done, else what
// went wrong. With midiFile the document is made from that file, which plays the pitches.
std::string SaveSongPlayingOn(UserSession& session, const std::string& document, const program_test::MidiCapture& synth,
                              const std::vector<int>& pitches, const std::string& midiFile = "");

}  // namespace acceptance
