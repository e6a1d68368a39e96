#include "tests/acceptance/missing_outputs.h"

#include <jack/jack.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/files/file_locations.h"
#include "platform/memory/byte_order.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/instrument_table.h"
#include "song/documents/document_open.h"
#include "song/documents/document_writer.h"
#include "song/model/song_context.h"
#include "song/model/song_database.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/utility_track_access.h"
#include "song/smf/smf_import.h"
#include "song/conductor/timebase.h"
#include "tests/shell/program/saved_notes.h"
#include "tests/song/smf/smf_test_setup.h"

namespace acceptance {
namespace {

// The dialog's two lists, 442 pixels wide with a one-pixel black frame (its top line hidden
// under the selected row, shown inverted): the missing outputs above the outputs here (first
// "no output", then the built-in synth, then the MIDI ports of the server), rows of 16
// pixels, and OK to the right below them. Places from the first list's bottom line.
constexpr int kListWidth = 442, kBottomLines = 120, kChoiceTop = 9, kRowHeight = 16;
constexpr int kOkX = 401, kOkY = 139;
constexpr uint32_t kBlack = 0x000000;

// OK below the lists of the dialog whose first list ends at (left, bottom); waits until the
// dialog is gone and the screen settled.
std::string PressOk(UserSession& session, int left, int bottom) {
  session.x().Click(left + kOkX, bottom + kOkY);
  if (!WaitUntil([&] {
        int l = 0, t = 0;
        return !FindEntryList(session, &l, &t);
      }))
    return "OK did not close the dialog";
  return session.WaitUntilSettled() ? "" : "the screen did not settle";
}

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<int> NoteOnPitches(const std::vector<program_test::CapturedEvent>& events) {
  std::vector<int> pitches;
  for (const program_test::CapturedEvent& e : events)
    if (e.size == 3 && (e.bytes[0] & 0xF0) == 0x90 && e.bytes[2] > 0) pitches.push_back(e.bytes[1]);
  return pitches;
}

}  // namespace

// Moves every track of the saved document to "MIDI Out 1" (device kind 0, port 0), playing
// its own output rather than an instrument of the table, and saves it again; false when the
// document could not be read or written.
namespace {

// Every track of the open document on "MIDI Out 1", saved as document; false when it could
// not be written. With a bank (0 or more) the tracks play the one instrument of the table
// instead, which is on "MIDI Out 1", channel 1, and has that bank.
bool SaveOnMidiOut1(const FSSpec* document, int32_t bank = -1) {
  if (bank >= 0) {
    if (CreateInstrumentTable(1, 0) != noErr) return false;
    uint8_t* record = GetInstrumentRecord(0);
    WriteU32BE(record + kInstBank, uint32_t(bank));
    RebuildInstrumentState();
  }
  for (int32_t t = 0; t < GetSongTrackCount(); ++t) {
    SetCurrentTrackIndex(t);
    gCurrentTrack[kTrackType] = 0;
    gCurrentTrack[kTrackMidiOutput] = 0;
    gCurrentTrack[kTrackFlags] &= uint8_t(~kTrackFlagPlaysInstrument);
    if (bank < 0) continue;
    TrackEntryView view(gCurrentTrack);
    view.SetInstrument(0, 0);
    view.SetChannelCount(1);
    view.SetFlags(uint8_t(view.Flags() | kTrackFlagPlaysInstrument));
  }
  bool saved = SaveSongDocument(document, 0) == noErr;
  CloseSongDocument();
  ResetSongDatabase();
  return saved;
}

}  // namespace

bool MoveTracksToMidiOut1(const std::string& path) {
  FSSpec document;
  PathToSpec(path, &document);
  return OpenSongFile(&document, 0, false) == noErr && SaveOnMidiOut1(&document);
}

int DocumentTrackPort(const std::string& path) {
  FSSpec document;
  PathToSpec(path, &document);
  if (OpenSongFile(&document, 0, false) != noErr) return -1;
  int port = -1;
  if (GetSongTrackCount() > 0) {
    SetCurrentTrackIndex(0);
    port = gCurrentTrack[kTrackMidiOutput];
  }
  CloseSongDocument();
  ResetSongDatabase();
  return port;
}

// The left end of the bottom line of the dialog's first list on the screen: a black line as
// wide as the list, the second list's bottom line below it, and the dialog between; false
// when none shows.
bool FindEntryList(UserSession& session, int* left, int* bottom) {
  const int width = session.x().windowWidth(), height = session.x().windowHeight();
  std::vector<uint32_t> screen = session.Screen();
  if (screen.size() != size_t(width) * size_t(height)) return false;
  auto black = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < width && y < height && screen[size_t(y) * width + x] == kBlack;
  };
  auto line = [&](int x, int y) {
    for (int i = 0; i < kListWidth; ++i)
      if (!black(x + i, y)) return false;
    return true;
  };
  for (int y = 0; y + kBottomLines < height; ++y)
    for (int x = 0; x + kListWidth <= width; ++x)
      if (black(x, y) && !black(x - 1, y) && !black(x + 1, y + 3) && line(x, y) && line(x, y + kBottomLines)) {
        *left = x;
        *bottom = y;
        return true;
      }
  return false;
}

namespace {

// The MIDI ports (inputs or outputs) of the server's clients other than the program's, in the
// server's order.
std::vector<std::string> OthersMidiPorts(unsigned long direction) {
  std::vector<std::string> found;
  jack_client_t* client = jack_client_open("remaplist", JackNoStartServer, nullptr);
  if (!client) return found;
  const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, direction);
  for (const char** p = ports; p && *p; ++p)
    if (std::string(*p).rfind("Zarin", 0) != 0) found.push_back(*p);
  if (ports) jack_free(ports);
  jack_client_close(client);
  return found;
}

}  // namespace

// The MIDI input ports of the server's clients other than the program's, in the server's
// order: the outputs the program lists after "no output".
std::vector<std::string> MidiDestinations() { return OthersMidiPorts(JackPortIsInput); }

std::vector<std::string> MidiSources() { return OthersMidiPorts(JackPortIsOutput); }

std::string MakeDocumentOnMidiOut1(const std::string& document, const std::vector<int>& pitches) {
  zarin_test::TempFolder folder;
  return WriteDocumentOnMidiOut1(
      document, program_test::WriteQuarterNotes(folder.File("notes.mid"), pitches, std::vector<int>(pitches.size(), 100)));
}

std::string MakeDocumentOnMidiOut1FromFile(const std::string& document, const std::string& song) {
  UserSession maker;
  std::string why;
  if (!maker.StartDisplay(&why)) return why;
  if (!maker.StartProgram({song}) || !maker.WaitUntilWindowsShown()) return "the maker did not start\n" + maker.Errors();
  if (!WaitUntilTitledAfter(maker, song) ||
      !maker.NameInDialog("s", {"Control_L"}, "elsewhere"))
    return "the maker's save dialog did not come\n" + maker.Errors();
  std::string saved;
  if (!WaitUntil([&] {
        saved = FindBelow(maker.home().path(), "elsewhere.msd");
        return !saved.empty() && !program_test::DocumentNotes(saved).empty();
      }))
    return "the song was not saved\n" + maker.Errors();
  maker.Key("q", {"Control_L"});
  if (maker.program().Wait(kStepWait) != 0) return "the maker did not quit\n" + maker.Errors();
  std::filesystem::copy_file(saved, document);
  return MoveTracksToMidiOut1(document) ? "" : "the tracks could not be moved";
}

std::string WriteDocumentOnMidiOut1(const std::string& document, const std::string& song, int32_t instrumentBank) {
  // A new song at the resolution of a program without preferences of its own, as a start
  // names the file on its command line.
  SetUpSmfImportState(kDefaultTicksPerQuarter);
  FSSpec file, target;
  if (PathToSpec(song, &file) != noErr || ImportStandardMidiFile(&file, 0) != noErr)
    return "the MIDI file " + song + " could not be read";
  PathToSpec(document, &target);
  return SaveOnMidiOut1(&target, instrumentBank) ? "" : "the document " + document + " could not be written";
}

std::string ChooseOutputForMissing(UserSession& session, const std::string& client) {
  int left = 0, bottom = 0;
  if (!WaitUntil([&] { return FindEntryList(session, &left, &bottom); }))
    return "the Missing Outputs dialog did not come\n" + session.Errors();
  if (!session.WaitUntilSettled()) return "the dialog did not settle";
  // The client's row among the outputs here, after "no output" and the built-in synth.
  const std::vector<std::string> destinations = MidiDestinations();
  const auto ours = std::find_if(destinations.begin(), destinations.end(),
                                 [&](const std::string& p) { return p.rfind(client + ":", 0) == 0; });
  if (ours == destinations.end()) return "the client's port is not on the server";
  const int row = 2 + int(ours - destinations.begin());
  session.x().Click(left + 40, bottom + kChoiceTop + row * kRowHeight + kRowHeight / 2);
  if (!session.WaitUntilSettled()) return "the choice did not settle";
  return PressOk(session, left, bottom);
}

std::string AcceptProposedOutputs(UserSession& session) {
  int left = 0, bottom = 0;
  if (!WaitUntil([&] { return FindEntryList(session, &left, &bottom); }))
    return "the Missing Outputs dialog did not come\n" + session.Errors();
  if (!session.WaitUntilSettled()) return "the dialog did not settle";
  return PressOk(session, left, bottom);
}

std::string HearSongOn(UserSession& session, const program_test::MidiCapture& synth, const std::vector<int>& pitches) {
  if (!WaitUntil([&] { return synth.FedByProcess(session.pid()); })) return "the program does not feed the synth";
  const size_t heardBefore = NoteOnPitches(synth.Events()).size();
  const int32_t stallsAtPlay = synth.Stalls();
  session.Key("space");
  std::vector<int> heard;
  const bool last = WaitUntil([&] {
    heard = NoteOnPitches(synth.Events());
    heard.erase(heard.begin(), heard.begin() + long(std::min(heardBefore, heard.size())));
    return !heard.empty() && heard.back() == pitches.back();
  });
  // A cycle the loaded server overran may lose a note, the last one too; the others come in
  // their order.
  if (synth.Stalls() == stallsAtPlay) {
    if (!last) return "the song's last note did not reach the synth\n" + session.Errors();
    return heard == pitches ? "" : "the synth heard other notes";
  }
  if (heard.empty()) return "no note of the song reached the synth\n" + session.Errors();
  // What was heard is the song's pitches in their order, some perhaps left out.
  auto next = pitches.begin();
  for (int pitch : heard) {
    next = std::find(next, pitches.end(), pitch);
    if (next == pitches.end()) return "the synth heard other notes";
    ++next;
  }
  return "";
}

std::string SaveSongPlayingOn(UserSession& session, const std::string& document, const program_test::MidiCapture& synth,
                              const std::vector<int>& pitches, const std::string& midiFile) {
  std::string failed =
      midiFile.empty() ? MakeDocumentOnMidiOut1(document, pitches) : WriteDocumentOnMidiOut1(document, midiFile);
  if (!failed.empty()) return failed;
  if (!session.StartProgram({document})) return "the program did not start\n" + session.Errors();
  if (!(failed = ChooseOutputForMissing(session, synth.Name())).empty()) return failed;
  if (!(failed = HearSongOn(session, synth, pitches)).empty()) return failed;
  const std::string before = Contents(document);
  session.Key("s", {"Control_L"});
  if (!WaitUntil([&] {
        const std::string now = Contents(document);
        return !now.empty() && now != before;
      }))
    return "Control-S did not save the song\n" + session.Errors();
  if (!session.WaitUntilSettled()) return "the save did not settle";
  session.Key("q", {"Control_L"});
  return session.program().Wait(kStepWait) == 0 ? "" : "the program did not quit\n" + session.Errors();
}

}  // namespace acceptance
