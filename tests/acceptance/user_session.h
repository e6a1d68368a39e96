// The real zarin as a user meets it: an X server of its own, a fresh home folder, nothing in
// its environment but DISPLAY, PATH, HOME, the JACK server's name and the plug-in folders the
// test names (LV2_PATH and VST_PATH; no ZARIN_ variable), keys and clicks only through XTest,
// and what it plays read from JACK ports or from files.
//
// A test starts the display, puts what the user's home holds (an .asoundrc, say) into
// home(), starts the program with the documents to open, and drives it:
//
//   acceptance::UserSession session;
//   std::string why;
//   if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
//   ASSERT_TRUE(session.StartProgram({"/usr/share/.../song.mid"}));
//   ASSERT_TRUE(session.WaitUntilSettled());
//   session.Key("space");
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/shell/program/program_session.h"
#include "tests/test_support.h"

namespace acceptance {

// The menu bar where a first start draws it: its row, the Options menu's title and the x of
// its items.
constexpr int kMenuBarY = 9, kOptionsX = 380, kOptionsItemX = 413;
// The Tools menu's title and the x of its items.
constexpr int kToolsX = 318, kToolsItemX = 350;
// The Window menu's title, its Plug-in Chooser item, and the chooser's content with its rows
// (the program's resources place them so).
constexpr int kWindowMenuX = 452, kWindowMenuY = 10;
constexpr int kChooserItemX = 499, kChooserItemY = 359;
// The Window menu's Mixer item, the one below the chooser's (it has no command key: command
// with 7 belongs to the editors' grid).
constexpr int kMixerItemY = 380;
constexpr int kChooserLeft = 120, kChooserTop = 100;
constexpr int kChooserFirstRow = 56, kChooserRowHeight = 16;

// How long one step of the program may take on a loaded machine before a test gives up.
constexpr double kStepWait = program_test::kProgramWait;

// The shared wait (a poll every 50 ms), bounded by one step unless told otherwise.
template <typename Pred>
bool WaitUntil(Pred pred, double seconds = kStepWait) {
  return zarin_test::WaitUntil(pred, seconds, 50);
}

// How many pixels of two pictures of one place differ (all of them when their sizes differ).
size_t Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b);
// The rectangle of the pixels that differ between two screens of the given width (a menu as it
// opened); right < left when none differ.
struct Box {
  int left = 0, top = 0, right = -1, bottom = -1;
};
Box ChangedBox(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int width);

// Where a file of that name lies below the folder (a document the user saved, say); "" when
// nowhere.
std::string FindBelow(const std::string& folder, const std::string& name);

// A resource of the preferences file the program keeps below home: by id, or by name when
// name is not empty; its bytes, "" when the file or the resource is not there.
std::string PreferencesResource(const std::string& home, uint32_t type, int16_t id, const std::string& name = "");


// The plug-in seed: the files in which a first start kept its examination of the session's
// plug-ins (the plug-in information file and its sidecar), as paths below the home folder.
// The CTest fixture "plugin_seed" (plugin_seed_test.cpp) makes it once a run in a fresh home
// and keeps them in the build tree (kPluginSeedFolder); every other session's first start
// finds them in its home, as a user's second start does, and examines nothing that has not
// changed. Without a seed (the program run before any run made one) the home starts bare.
extern const char* const kPluginScanFiles[2];
extern const char* const kPluginSeedFolder;
// Keeps the plug-in scan's files of the home in the seed folder (the old seed replaced as a
// whole); false with what failed.
bool KeepPluginSeed(const std::string& home, std::string* why);

// Ten real plug-ins (Debian's dpf-plugins-vst, 3BandEQ first by name): more than the plug-in
// chooser's window shows, and for a brand-new user's first start to examine while a case does
// what it does.
extern const std::vector<std::string> kRealPlugins;

class UserSession {
 public:
  // Starts Xvfb; false (with the reason, for a skip) when it cannot run here.
  bool StartDisplay(std::string* why);
  // The home as a brand-new user's: no plug-in seed, so that the program's first start
  // examines the session's plug-ins itself, beside what the test does. Before StartProgram.
  void KeepHomeBare() { bare_ = true; }
  // The session's plug-ins. The program searches only the folders the session names with
  // the variables LV2 and VST hosts honour (LV2_PATH and VST_PATH, kPluginFolders below the
  // home), which hold nothing but what the test puts there: whatever else the machine has
  // installed changes no case. UsePlugins links the named plug-ins into them (a VST's
  // library, or an LV2 bundle's folder, each by its path; a VST of a sub-folder of the VST
  // folder into a sub-folder of the same name, with the library its plug-ins share named
  // too); false (the last one in missing) when one is not installed, the others linked all
  // the same.
  // UseInstalledPlugins leaves both variables out, so that the program searches the
  // machine's own folders (the one case that examines everything installed). Before
  // StartProgram.
  bool UsePlugins(const std::vector<std::string>& paths, std::string* missing = nullptr);
  void UseInstalledPlugins() { installed_ = true; }
  // Where UsePlugins linked the plug-in: the path the program knows it by ("" when not named).
  std::string PluginLink(const std::string& path) const {
    auto at = links_.find(path);
    return at == links_.end() ? "" : at->second;
  }
  // The session's VST and LV2 folders (below the home).
  std::string VstFolder() const { return home_.File("plugins/vst"); }
  std::string Lv2Folder() const { return home_.File("plugins/lv2"); }
  // Starts the program with the arguments (documents to open) in the user's environment,
  // with the variables of extra added or replacing the user's (JACK_DEFAULT_SERVER naming
  // no server, say), and waits for its window; false when no window came. The first start
  // of a session that is not kept bare finds the plug-in seed in its home.
  bool StartProgram(const std::vector<std::string>& args, const std::map<std::string, std::string>& extra = {});
  // Waits until the program has handled everything sent to it so far and drawn what follows
  // from it (program_test::XServer::Settle): the start-up and the documents' opening are
  // over; false when it did not settle within the time or ended.
  bool WaitUntilSettled(double seconds = kStepWait);
  // The same, and the program's background work is done too: every plug-in it found has
  // been examined. The examinations run niced, so on a machine busy with other work a first
  // start's scan takes long: the bound is the test's whole time.
  bool WaitUntilPluginsExamined(double seconds = 10 * kStepWait);
  // A key (an X keysym name: "space", "o") with modifier keysyms held around it.
  void Key(const std::string& key, const std::vector<std::string>& modifiers = {});
  // Types text into the focused field.
  void Type(const std::string& text);
  // Waits until the program's document windows are up (its start-up picture is gone and the
  // desktop no longer shows in the band below the menu bar), then (with settle) until the
  // screen settled.
  bool WaitUntilWindowsShown(double seconds = kStepWait, bool settle = true);
  // Waits until a dialog is up over the screen `before` (a good part of it changed) and has
  // finished drawing; false when none came.
  bool WaitUntilDialogUp(const std::vector<uint32_t>& before, double seconds = kStepWait);
  // File > Open by its key (Control-O) once the screen settled, the path typed into the
  // dialog when it is up, Return; false when the dialog did not come.
  bool OpenWithDialog(const std::string& path);
  // A command whose file dialog asks for a name (Save As by Shift-Control-S, say): the key
  // once the screen settled, the name typed over the dialog's proposal when it is up, Return,
  // and the screen settled again; false when the dialog did not come.
  bool NameInDialog(const std::string& key, const std::vector<std::string>& modifiers, const std::string& name);
  // File > Save As (Ctrl-Shift-S) under name in the home folder's proposed place; the path of
  // the song written, "" when none appeared in time.
  std::string SaveAs(const std::string& name);
  // Everything the program wrote on stderr so far.
  std::string Errors() const;
  // The program's screen as the X server shows it (0xRRGGBB, row by row).
  std::vector<uint32_t> Screen();
  // How many pixels of the screen differ from an earlier one.
  size_t ChangedPixels(const std::vector<uint32_t>& before);

  const zarin_test::TempFolder& home() const { return home_; }
  program_test::XServer& x() { return x_; }
  program_test::Program& program() { return program_; }
  pid_t pid() const { return program_.pid(); }

 private:
  // Copies the plug-in seed into the home once, before the session's first start.
  void SeedHome();
  zarin_test::TempFolder home_;
  bool bare_ = false, seeded_ = false, installed_ = false;
  std::map<std::string, std::string> links_;  // each plug-in UsePlugins named, and its link
  program_test::XServer x_;
  program_test::Program program_;
  std::string errorsFile_ = home_.File("zarin-errors.txt");
};

// A Standard MIDI File of one track (format 0, 96 ticks a quarter) holding the track's bytes
// (at most 255, its end event included), written in the session's home under name; its path.
std::string WriteOneTrackMidiFile(UserSession& session, const std::string& name, const std::vector<uint8_t>& track);
// A Standard MIDI File of one track (format 0, 96 ticks a quarter) whose one note, 60, lasts
// a quarter, written in the session's home as one.mid and named on the program's command
// line; the windows shown and the screen settled. "" or what failed.
std::string StartOnOneTrackSong(UserSession& session);

// Waits until the window's title names the document a MIDI file on the command line opened:
// untitled, it goes by the file's name without its extension. The windows come up before the
// command line's song is open, so this tells that it is.
bool WaitUntilTitledAfter(UserSession& session, const std::string& midiFile);

// File > Import Audio File > Import Audio File… chosen with the pointer where a first start
// draws the menus, and the path typed into the Open dialog once it is up, then Return; "" or
// the step that failed. The import itself may still be running.
std::string ImportAudioFileWithMenu(UserSession& session, const std::string& path);

// Pixels of the screen that a menu of the menu bar and the chooser's window change when drawn.
constexpr size_t kMenuBarMenuPixels = 1000, kChooserPixels = 20000;
// Window > Plug-in Chooser: the Window menu's title pressed until the menu is drawn, released
// on the item; true once the chooser's window is drawn and the program settled.
bool OpenPluginChooser(UserSession& session);
// Window > Mixer, as Window > Plug-in Chooser; true once the program settled after it.
bool OpenMixer(UserSession& session);
// The plug-in chooser, opened from the Window menu, with the text typed into its search field
// (the chooser names a VST by its file); true once the search leaves exactly one row, which
// is then the first.
bool SearchInChooser(UserSession& session, const std::string& text);
// A contextual menu pressed open at (h, v) (the button held until the menu is drawn), and the
// item `below` pixels below its top clicked (the menu's top is the press's point, or higher
// when the menu would reach past the screen's bottom); "" once the menu closed and the program
// settled, else the step that failed.
std::string ChooseContextualItem(UserSession& session, int h, int v, int below);
// How many of the chooser's first rows show something before the first blank one (a blank
// row is one colour, a row with text more).
int ShownChooserRows(program_test::XServer& x);
// The pixels of the chooser's row (from 0, the first shown) across its columns.
std::vector<uint32_t> ChooserRowPixels(program_test::XServer& x, int row);

}  // namespace acceptance
