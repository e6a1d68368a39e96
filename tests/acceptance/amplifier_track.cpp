/*
 * Sets up a song whose first track holds the amplifier, the way a user would. It writes a
 * four-note MIDI file, starts the program on it and waits for the windows and the plug-in scan. It
 * then filters the chooser and drags the first row onto the track, and saves the song and reads it
 * back. Each failed step returns its reason with the session's errors.
 */
#include "tests/acceptance/amplifier_track.h"

namespace acceptance {

const std::string kAmplifierBundle = "/usr/lib/lv2/amp-swh.lv2", kDecayBundle = "/usr/lib/lv2/decay-swh.lv2";

namespace {

// Where a first start places what is dragged (the program's resources place them so).
constexpr int kFirstRowY = kChooserFirstRow + kChooserRowHeight / 2;
constexpr int kTrackRowX = 4 + 60, kTrackRowY = 46 + 31 + 8;  // the track window's first row

}  // namespace

std::vector<program_test::SavedPlugin> SavedFirstTrack(UserSession& session, const std::string& name) {
  const std::string path = session.SaveAs(name);
  auto tracks = program_test::DocumentTrackPlugins(path);
  // An empty path or a saved song without tracks gives an empty list, so callers see a size of
  // zero instead of reading past the end.
  return path.empty() || tracks.empty() ? std::vector<program_test::SavedPlugin>() : tracks[0];
}

std::string StartWithAmplifierOnFirstTrack(UserSession& session, std::vector<program_test::SavedPlugin>* saved) {
  const std::string song = session.home().File("tune.mid");
  program_test::WriteQuarterNotes(song, {60, 62, 64, 65}, {100, 100, 100, 100});
  if (!session.StartProgram({song})) return "the program did not start\n" + session.Errors();
  if (!session.WaitUntilWindowsShown()) return "no windows shown\n" + session.Errors();
  if (!session.WaitUntilPluginsExamined()) return "the plug-ins were not examined\n" + session.Errors();
  if (!SearchInChooser(session, "amplifier"))
    return "the chooser shows " + std::to_string(ShownChooserRows(session.x())) + " rows\n" + session.Errors();
  // The drag starts mid-height on the chooser's first filtered row, where the search leaves the
  // amplifier.
  session.x().Drag(kChooserLeft + 60, kChooserTop + kFirstRowY, kTrackRowX, kTrackRowY);
  if (!session.WaitUntilSettled()) return "the drop did not settle\n" + session.Errors();
  *saved = SavedFirstTrack(session, "inserted");
  // Exactly one plug-in is expected; zero means the drop missed the track.
  if (saved->size() != 1) return "the amplifier is not in the track's rack\n" + session.Errors();
  return "";
}

}  // namespace acceptance
