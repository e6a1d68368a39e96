// The real program on a song whose track plays a rack of real plug-ins: the plug-in files are
// copied into a VST folder of the test's own and examined here, the song is made with the
// plug-in host and saved, and a first run of the program examines the plug-ins for itself
// (a song finds its plug-ins by their IDs in the program's information file).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/shell/program/program_session.h"
#include "tests/song/documents/document_fixture.h"

namespace program_test {

// The dump's engine line: prepared (0/1), preparations and idle passes so far; empty when
// the line is missing.
std::vector<int64_t> EngineLine(const std::string& dump);

constexpr int kMixerKind = 14;  // the mixer window's kind in the dump
// Pixels near the press that a menu drawn there changes, more than a highlight of the field.
constexpr size_t kMenuPixels = 1000;

// The height of a menu's text item, from the File menu's first two items in the dump; 0 when
// they are missing.
int MenuItemHeight(const std::string& dump);

// The middle of a pop-up's item when the menu's top stands at top, after `items` text items of
// `itemHeight` and `separators` separators.
int MenuItemMiddle(int itemHeight, int top, int items, int separators);

class PluginSongProgramTest : public doc_test::DocumentTest {
 protected:
  // Call from SetUp: skips without Xvfb; copies and examines the plug-in files.
  void SetUpPlugins(const std::vector<std::string>& paths);
  void TearDown() override;
  // The plug-in table's index of the copied file of that name, -1 for none.
  int32_t IndexOf(const std::string& fileName);
  // One track of notes (in its first 600 ticks) whose output is a plug-in device: a rack of
  // the plug-ins of these table indexes, in order; `inspect` sees the live chain before the
  // song is saved as `name`.
  void SaveSongOnRack(const std::string& name, const std::vector<int32_t>& plugins, uint32_t endTick,
                      const std::function<void(uint32_t head)>& inspect = nullptr);
  // The same for a song of `tracks` tracks whose events `fill` writes (instead of the first
  // track's notes); the rack plays the first track.
  void SaveSongOnRack(const std::string& name, const std::vector<int32_t>& plugins, uint32_t endTick,
                      int32_t tracks, const std::function<void()>& fill);
  // Both: `fill` writes the tracks' events and `inspect` sees the live chain.
  void SaveSongOnRack(const std::string& name, const std::vector<int32_t>& plugins, uint32_t endTick,
                      int32_t tracks, const std::function<void()>& fill,
                      const std::function<void(uint32_t head)>& inspect);
  // Track `index` of the current song holds exactly these note-ons of `key` (velocity 100,
  // each `duration` ticks long) at the ticks, on the first channel.
  static void SetTrackNotes(int32_t index, const std::vector<uint32_t>& ticks, uint8_t key, uint16_t duration);
  // The program's environment with the null audio device and the test's VST folder; a first
  // run that ends once the program's information file knows every ID. False when it never
  // does.
  bool ExamineInFirstRun(const std::vector<uint32_t>& ids);
  // Waits until, stopped, the engine is prepared with more than `above` preparations, and then
  // for a second's idle passes at the fastest rate; the preparations counted when it was first
  // seen so and at the end (-1 for a wait that failed).
  std::pair<int64_t, int64_t> PreparationsOverIdlePasses(int64_t above, std::string* dump);

  // Opens the mixer (its Window-menu item) and switches its compact view off by its header menu's sixth
  // item (after three items and two separators); `*mixer` as the dump shows it then, `*dump`
  // that dump. False when the mixer never showed or never grew.
  bool OpenExpandedMixer(int itemHeight, WindowLine* mixer, std::string* dump);

  // The mixer brought to the front (its Window-menu item when it is not) and dragged by its title bar up
  // clear of the floating info panel; `*mixer` as the dump shows it then, `*dump` that dump.
  // False when the mixer was not shown or, standing lower, did not move.
  bool RaiseMixer(WindowLine* mixer, std::string* dump);
  // The plug-in of the expanded mixer's row at rowTop taken out with its Remove button (the
  // mixer, `mixer`, in front); waits until the mixer shrank by the row. False when it did not
  // (`*dump` the last dump).
  bool RemoveFromMixer(const WindowLine& mixer, int16_t rowTop, std::string* dump);

  XServer x;
  Program program_;
  zarin_test::TempFolder prefs_, home_, plugins_, session_;
  std::string dumpFile = session_.File("state.txt");
  std::map<std::string, std::string> env;

 private:
  std::unique_ptr<zarin_test::ScopedEnv> homeEnv_, vstEnv_;
};

}  // namespace program_test
