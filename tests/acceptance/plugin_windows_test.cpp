// The plug-in chooser and a plug-in's own editor as a user meets them (user_session.h): a MIDI
// file named on the command line; Window > Plug-in Chooser where a first start draws the menu;
// a search typed into the chooser's field; its one row dragged onto the song's first track in
// the track window; the song saved under a typed name holds the plug-in in the track's rack.
// The mixer (Window > Mixer) shows the track's rack: its editor button opens the plug-in's own
// editor (LSP's, from Debian's lsp-plugins-vst), which draws itself in a window of the X
// server inside the program's window (the notice it shows on a first start in a window of its
// own closed as a window manager closes one); wheel turns over it change the plug-in's parameters,
// which marks the song changed (Quit asks first), and the song saved again holds the new values. The row's contextual menu's New Instrument
// puts the plug-in into an instrument of its own, which the saved song keeps; its Insert in New
// Track adds a track named after the plug-in that plays such an instrument. The chooser's bar
// and the wheel scroll its rows. The mixer's row of
// a track's plug-in dragged onto another track's row, or onto the main editor's pane of another
// track, moves it there; the chooser's row dropped on the editor's pane of a track goes into
// that track's rack. Two editors opened without
// kept places do not cover each other. The user's
// plug-in variables keep LV2 plug-ins out.
#include <gtest/gtest.h>
#include <unistd.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/acceptance/jack_audio_recorder.h"
#include "tests/acceptance/sound_checks.h"
#include "tests/acceptance/user_session.h"
#include "tests/shell/program/saved_notes.h"

namespace acceptance {
namespace {

const std::string kLspPlugin = "/usr/lib/vst/lsp-plugins/comp-delay-mono.so";
// The chooser names a VST by the name it gives itself: the search leaves that one plug-in.
const std::string kSearch = "Delay Compensator Mono";
// Where a first start places what the test clicks (the program's resources place them so).
constexpr int kFirstRowY = kChooserFirstRow + kChooserRowHeight / 2;
constexpr int kTrackRowX = 4 + 60, kTrackRowY = 46 + 31 + 8;  // the track window's first row
constexpr int kTrackRowHeight = 16;                            // and each row's height
constexpr int kMixerLeft = 100, kMixerTop = 400;               // the mixer's content
constexpr int kEditorButtonX = 643, kEditorButtonY = 43;       // the first row's editor button
constexpr int kMixerRowNameX = 200;                            // the first row's name, beside that button
constexpr int kDesktopX = 1200, kDesktopY = 780;               // no window there
constexpr int kEditorPaneX = 640, kEditorPaneY = 330;          // the main editor's pane, right of the chooser
constexpr int kNewInstrumentItemBelow = 12;  // a contextual menu's first item below the click
// and its Insert in New Track: 23 items 21 pixels high and 3 separators 9 high above it
constexpr int kNewTrackItemBelow = kNewInstrumentItemBelow + 23 * 21 + 3 * 9;
// The chooser's rows left of its vertical bar, and that bar's down arrow (its window's 400 x 400
// content: the bar from the top to 13 pixels above the bottom, 16 wide at the right edge).
constexpr int kChooserBarX = 392, kChooserDownArrowY = 380;

std::string SavedSong(UserSession& session, const std::string& name) {
  EXPECT_TRUE(session.NameInDialog("s", {"Control_L", "Shift_L"}, name)) << session.Errors();
  std::string path;
  EXPECT_TRUE(WaitUntil([&] { return !(path = FindBelow(session.home().path(), name + ".msd")).empty(); }));
  return path;
}

std::vector<program_test::SavedPlugin> FirstTrackPlugins(const std::string& path) {
  if (path.empty()) return {};
  auto tracks = program_test::DocumentTrackPlugins(path);
  return tracks.empty() ? std::vector<program_test::SavedPlugin>() : tracks[0];
}

// Gives the keyboard to the window of the editor at its centre that takes keys (the innermost
// one where the plug-in asked for key presses), as a window manager does on a click into it.
bool FocusEditorWindowTakingKeys(const std::string& display, const program_test::PluginEditorPlace& editor) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return false;
  Window root = DefaultRootWindow(d), at = root, child = 0, taking = 0;
  int x = editor.x + editor.width / 2, y = editor.y + editor.height / 2, innerX = 0, innerY = 0;
  for (int depth = 0; depth < 16 && XTranslateCoordinates(d, root, at, x, y, &innerX, &innerY, &child) && child; ++depth) {
    at = child;
    XWindowAttributes a;
    if (XGetWindowAttributes(d, at, &a) && (a.all_event_masks & KeyPressMask)) taking = at;
  }
  if (taking) XSetInputFocus(d, taking, RevertToParent, CurrentTime);
  XSync(d, False);
  XCloseDisplay(d);
  return taking != 0;
}

int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// The viewable top-level windows of the X server: the program's, and any a plug-in shows
// beside it.
std::set<Window> ViewableTopWindows(const std::string& display) {
  std::set<Window> shown;
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return shown;
  Window unused = 0, parent = 0;
  Window* tops = nullptr;
  unsigned count = 0;
  if (XQueryTree(d, DefaultRootWindow(d), &unused, &parent, &tops, &count))
    for (unsigned t = 0; t < count; ++t) {
      XWindowAttributes a;
      if (XGetWindowAttributes(d, tops[t], &a) && a.map_state == IsViewable) shown.insert(tops[t]);
    }
  if (tops) XFree(tops);
  XCloseDisplay(d);
  return shown;
}

// The top-level windows shown beyond `kept` asked to close as a window manager asks when the
// user closes one (a window gone meanwhile is no error); how many were shown.
size_t CloseOtherTopWindows(const std::string& display, const std::set<Window>& kept) {
  size_t others = 0;
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return 0;
  auto previous = XSetErrorHandler(IgnoreXError);
  Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False), close = XInternAtom(d, "WM_DELETE_WINDOW", False);
  for (Window w : ViewableTopWindows(display)) {
    if (kept.count(w)) continue;
    ++others;
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = protocols;
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(close);
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
  }
  XSync(d, False);
  XSetErrorHandler(previous);
  XCloseDisplay(d);
  return others;
}

// The program started on a MIDI file of four notes, its windows shown and its plug-ins examined.
class PluginWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    session.KeepHomeBare();  // the chooser as a first start's scan leaves it
    if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
    // More plug-ins than the chooser's window shows: the ten, and fifteen of LSP's, which
    // share a library of their folder.
    std::vector<std::string> plugins = kRealPlugins;
    const std::string lsp = std::filesystem::path(kLspPlugin).parent_path();
    for (const char* name : {"art-delay", "comp-delay", "compressor", "crossover", "dyna-processor", "expander",
                             "gate", "limiter", "loud-comp", "oscillator", "graph-equalizer-x16", "impulse-reverb",
                             "mb-compressor", "mb-gate", "para-equalizer-x16"})
      plugins.push_back(lsp + "/" + name + "-mono.so");
    if (std::filesystem::exists(lsp))
      for (const auto& item : std::filesystem::directory_iterator(lsp))
        if (item.path().filename().string().rfind("lsp-plugins-vst", 0) == 0) plugins.push_back(item.path());
    if (std::string missing; !session.UsePlugins(plugins, &missing)) GTEST_SKIP() << missing << " is not installed";
    std::string song = session.home().File("tune.mid");
    program_test::WriteQuarterNotes(song, {60, 62, 64, 65}, {100, 100, 100, 100});
    // Listening before the program starts: its JACK client is then a new one.
    hearing_ = recorder_.Open();
    ASSERT_TRUE(session.StartProgram({song}));
    ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
    ASSERT_TRUE(session.WaitUntilPluginsExamined()) << session.Errors();
    if (hearing_) {
      ASSERT_TRUE(recorder_.ConnectToProgram(session.pid(), kStepWait)) << recorder_.Seen() << "\n" << session.Errors();
    }
  }
  // Window > Plug-in Chooser, and the search typed into its field.
  void SearchInChooser() {
    ASSERT_TRUE(acceptance::SearchInChooser(session, kSearch)) << "the search leaves one row, not "
                                                               << ShownChooserRows(session.x()) << "\n" << session.Errors();
  }
  // The chooser's first row dragged onto the song's first track.
  void DropChooserRowOnFirstTrack() {
    session.x().Drag(kChooserLeft + 60, kChooserTop + kFirstRowY, kTrackRowX, kTrackRowY);
    ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
  }
  // The contextual menu of the chooser's first row, and its item that far below the click.
  void ChooseRowMenuItem(int below) {
    program_test::XServer& x = session.x();
    int h = kChooserLeft + 60, v = kChooserTop + kFirstRowY;
    // The row chosen first, so that what the menu's press changes is the menu alone.
    x.Click(h, v);
    ASSERT_TRUE(session.WaitUntilSettled());
    const std::string failed = ChooseContextualItem(session, h, v, below);
    ASSERT_EQ("", failed) << "the row's menu: " << session.Errors();
  }
  // A second track (the row's Insert in New Track), the chooser's row dropped on the first
  // track's row or the new one's (the mixer then shows that track's rack), and the mixer's row
  // (Window > Mixer) dragged to the point `dropAt` gives (told the song saved then and the new
  // track's number): the plug-in, with its settings, moves into the other track's rack.
  void MoveFromTheMixer(bool fromNewTrack,
                        const std::function<std::pair<int, int>(const std::string&, size_t)>& dropAt) {
    program_test::XServer& x = session.x();
    SearchInChooser();
    if (HasFatalFailure()) return;
    const size_t newTrack = program_test::DocumentTracks(SavedSong(session, "plain")).size();
    ChooseRowMenuItem(kNewTrackItemBelow);
    if (HasFatalFailure()) return;
    const size_t from = fromNewTrack ? newTrack : 0, to = fromNewTrack ? 0 : newTrack;
    x.Drag(kChooserLeft + 60, kChooserTop + kFirstRowY, kTrackRowX, kTrackRowY + int(from) * kTrackRowHeight);
    ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
    const std::string dropped = SavedSong(session, "dropped");
    auto before = program_test::DocumentTrackPlugins(dropped);
    ASSERT_EQ(newTrack + 1, before.size()) << "a new track\n" << session.Errors();
    ASSERT_EQ(1u, before[from].size()) << "the dropped plug-in is in the rack of track " << from;
    ASSERT_TRUE(before[to].empty());
    const std::pair<int, int> target = dropAt(dropped, newTrack);
    ASSERT_TRUE(OpenMixer(session)) << "Window > Mixer" << session.Errors();
    x.Drag(kMixerLeft + kMixerRowNameX, kMixerTop + kEditorButtonY, target.first, target.second);
    ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
    auto after = program_test::DocumentTrackPlugins(SavedSong(session, "moved"));
    ASSERT_EQ(before.size(), after.size());
    EXPECT_TRUE(after[from].empty()) << "track " << from << "'s rack gave its plug-in away\n" << session.Errors();
    ASSERT_EQ(1u, after[to].size()) << "track " << to << "'s rack took it";
    EXPECT_EQ(before[from][0].id, after[to][0].id) << "the same plug-in";
    EXPECT_EQ(before[from][0].values, after[to][0].values) << "with its settings";
    EXPECT_EQ(session.PluginLink(kLspPlugin), after[to][0].file);
  }
  UserSession session;
  JackAudioRecorder recorder_;
  bool hearing_ = false;
};

TEST_F(PluginWindows, AChooserRowDraggedOntoATrackShowsItsOwnEditorWhoseChangesAreSaved) {
  program_test::XServer& x = session.x();
  SearchInChooser();
  if (HasFatalFailure()) return;
  // The search leaves the one plug-in: its row is the first.
  DropChooserRowOnFirstTrack();
  std::vector<program_test::SavedPlugin> before = FirstTrackPlugins(SavedSong(session, "with-plugin"));
  ASSERT_EQ(1u, before.size()) << "the dropped plug-in is in the track's rack\n" << session.Errors();
  EXPECT_EQ(session.PluginLink(kLspPlugin), before[0].file) << "the searched plug-in was dragged";
  EXPECT_NE(0u, before[0].id);
  ASSERT_FALSE(before[0].values.empty());

  ASSERT_TRUE(OpenMixer(session)) << "Window > Mixer" << session.Errors();
  const std::set<Window> programWindows = ViewableTopWindows(x.name());
  x.Click(kMixerLeft + kEditorButtonX, kMixerTop + kEditorButtonY);
  ASSERT_TRUE(session.WaitUntilSettled());
  // A window of the plug-in's own inside the program's window, where it drew its editor.
  program_test::PluginEditorPlace editor;
  ASSERT_TRUE(x.WaitUntilPluginEditorDrawn(&editor, kStepWait))
      << "no editor of the plug-in's own drawn inside the program's window\n" << session.Errors();
  // A plug-in may greet its first start with a notice in a window of its own over its editor
  // (LSP's does): the user closes it.
  ASSERT_TRUE(session.WaitUntilSettled());
  size_t notices = 0;
  ASSERT_TRUE(WaitUntil([&] { return (notices = CloseOtherTopWindows(x.name(), programWindows)) == 0; }))
      << notices << " windows of the plug-in's own stay shown over its editor";

  // Wheel turns over the editor's controls: points across it.
  std::vector<uint32_t> drawn = x.Grab(editor.x, editor.y, editor.x + editor.width, editor.y + editor.height);
  for (int row = 1; row < 4; ++row)
    for (int i = 1; i < 8; ++i) x.Wheel(editor.x + editor.width * i / 8, editor.y + editor.height * row / 4, true, 4);
  std::fprintf(stderr, "editor %dx%d at %d,%d: %zu pixels changed\n", editor.width, editor.height, editor.x, editor.y,
               Differing(drawn, x.Grab(editor.x, editor.y, editor.x + editor.width, editor.y + editor.height)));
  // While the editor has the keyboard, the program's key commands still hear the keys typed
  // there: Space plays the song and Space stops it.
  JackAudioRecorder& recorder = recorder_;
  if (!hearing_) {
    ADD_FAILURE() << "no JACK server runs: keys in the editor not tried";
  } else {
    ASSERT_TRUE(FocusEditorWindowTakingKeys(x.name(), editor)) << "no window of the editor takes keys";
    EXPECT_FALSE(HasSound(recorder.Frames())) << "sound before Space";
    size_t atPlay = recorder.FrameCount();
    session.Key("space");
    EXPECT_TRUE(WaitUntil([&] { return HasSound(recorder.Frames(), 0.01f, atPlay); }))
        << "Space typed into the editor did not play the song\n" << session.Errors();
    session.Key("space");
    const size_t second = size_t(recorder.SampleRate());
    ASSERT_TRUE(WaitUntil([&] {
      std::vector<float> frames = recorder.Frames();
      return frames.size() > second && !HasSound(frames, 0.01f, frames.size() - second);
    })) << "Space typed into the editor did not stop the song";
  }
  // A click on the desktop gives the program the keys back from the editor.
  x.Click(kDesktopX, kDesktopY);
  ASSERT_TRUE(session.WaitUntilSettled());
  // The song saved before knows it changed since: Quit asks whether to save it first (Escape
  // cancels the quit).
  const std::vector<uint32_t> asking = session.Screen();
  session.Key("q", {"Control_L"});
  ASSERT_TRUE(session.WaitUntilDialogUp(asking)) << "the editor's changes did not mark the song changed\n"
                                                 << session.Errors();
  session.Key("Escape");
  ASSERT_TRUE(session.WaitUntilSettled());
  ASSERT_TRUE(session.program().Alive());
  std::vector<program_test::SavedPlugin> after = FirstTrackPlugins(SavedSong(session, "turned"));
  ASSERT_EQ(1u, after.size());
  EXPECT_EQ(before[0].id, after[0].id);
  EXPECT_NE(before[0].values, after[0].values) << "the editor's changes reached the song";
}

// The chooser lists more plug-ins than its window shows: its bar's down arrow moves the rows
// up by a row (held on a busy machine, by a few), and the wheel moves them further and back.
TEST_F(PluginWindows, TheChoosersBarAndWheelScrollItsRows) {
  program_test::XServer& x = session.x();
  ASSERT_TRUE(OpenPluginChooser(session)) << "the plug-in chooser did not open\n" << session.Errors();
  ASSERT_GE(ShownChooserRows(x), 8) << session.Errors();
  auto row = [&](int n) { return ChooserRowPixels(x, n); };
  std::vector<std::vector<uint32_t>> before;
  for (int n = 0; n < 5; ++n) before.push_back(row(n));
  ASSERT_NE(before[0], before[1]);
  x.Click(kChooserLeft + kChooserBarX, kChooserTop + kChooserDownArrowY);
  ASSERT_TRUE(WaitUntil([&] { return row(0) != before[0]; })) << "the arrow moved the rows\n" << session.Errors();
  ASSERT_TRUE(session.WaitUntilSettled());
  const std::vector<uint32_t> top = row(0);
  EXPECT_TRUE(top == before[1] || top == before[2] || top == before[3] || top == before[4])
      << "the rows moved by a row or a few, not a page";
  x.Wheel(kChooserLeft + 100, kChooserTop + 200, false, 3);
  EXPECT_TRUE(WaitUntil([&] { return row(0) != top; })) << "the wheel moved the rows\n" << session.Errors();
  x.Wheel(kChooserLeft + 100, kChooserTop + 200, true, 40);
  EXPECT_TRUE(WaitUntil([&] { return row(0) == before[0]; })) << "back at the top\n" << session.Errors();
}

TEST_F(PluginWindows, TheChoosersNewInstrumentPutsThePluginIntoAnInstrumentOfItsOwn) {
  std::vector<program_test::SavedInstrument> before = program_test::DocumentInstruments(SavedSong(session, "plain"));
  for (const auto& instrument : before) ASSERT_TRUE(instrument.plugins.empty()) << instrument.name;

  SearchInChooser();
  if (HasFatalFailure()) return;
  // The search leaves the one plug-in: its row's contextual menu, then its first item.
  ChooseRowMenuItem(kNewInstrumentItemBelow);
  if (HasFatalFailure()) return;

  std::vector<program_test::SavedInstrument> after = program_test::DocumentInstruments(SavedSong(session, "instrument"));
  ASSERT_EQ(before.size() + 1, after.size()) << "a new instrument\n" << session.Errors();
  const program_test::SavedInstrument& added = after.back();
  EXPECT_EQ(20, added.deviceKind) << "it plays through its plug-in";
  ASSERT_EQ(1u, added.plugins.size()) << "the plug-in is in its rack";
  EXPECT_EQ(session.PluginLink(kLspPlugin), added.plugins[0].file) << "the searched plug-in";
  EXPECT_NE(0u, added.plugins[0].id);
  EXPECT_FALSE(added.plugins[0].values.empty());
  for (const auto& instrument : before) EXPECT_NE(instrument.name, added.name) << "a name of its own";
  EXPECT_TRUE(FirstTrackPlugins(FindBelow(session.home().path(), "instrument.msd")).empty()) << "the track's rack is untouched";
}

TEST_F(PluginWindows, TheChoosersInsertInNewTrackAddsATrackThatPlaysThePlugin) {
  const std::string plain = SavedSong(session, "plain");
  std::vector<program_test::SavedTrack> tracksBefore = program_test::DocumentTracks(plain);
  std::vector<program_test::SavedInstrument> before = program_test::DocumentInstruments(plain);

  SearchInChooser();
  if (HasFatalFailure()) return;
  ChooseRowMenuItem(kNewTrackItemBelow);
  if (HasFatalFailure()) return;

  const std::string path = SavedSong(session, "newtrack");
  std::vector<program_test::SavedTrack> tracks = program_test::DocumentTracks(path);
  ASSERT_EQ(tracksBefore.size() + 1, tracks.size()) << "a new track\n" << session.Errors();
  std::vector<program_test::SavedInstrument> after = program_test::DocumentInstruments(path);
  ASSERT_EQ(before.size() + 1, after.size()) << "a new instrument";
  EXPECT_EQ(20, after.back().deviceKind);
  // The track is named after the plug-in; so is the instrument, with its device's number (a
  // long name as its first and last six characters).
  const std::string& name = tracks.back().name;
  ASSERT_NE(std::string::npos, name.find(kSearch)) << "the searched plug-in's name: " << name;
  const std::string& instrument = after.back().name;
  EXPECT_EQ(0u, instrument.rfind(name.substr(0, 6) + name.substr(name.size() - 6) + "-", 0))
      << "the instrument is named after the plug-in: " << instrument << " / " << name;
  ASSERT_EQ(1u, after.back().plugins.size()) << "the plug-in is in its rack";
  EXPECT_EQ(session.PluginLink(kLspPlugin), after.back().plugins[0].file) << "the searched plug-in";
  for (const auto& plugins : program_test::DocumentTrackPlugins(path)) EXPECT_TRUE(plugins.empty()) << "no track's rack took it";
}

TEST_F(PluginWindows, AMixerRowDraggedOntoAnotherTrackMovesThePluginThere) {
  // The plug-in dropped on the first track, its mixer row dragged onto the new track's row.
  MoveFromTheMixer(false, [](const std::string&, size_t newTrack) {
    return std::make_pair(kTrackRowX, kTrackRowY + int(newTrack) * kTrackRowHeight);
  });
}

TEST_F(PluginWindows, AMixerRowDroppedOnTheEditorsPaneMovesThePluginToItsTrack) {
  // The plug-in dropped on the new track, its mixer row dragged onto the main editor's one
  // pane, which shows the first track.
  MoveFromTheMixer(true, [](const std::string& saved, size_t) {
    const std::vector<std::pair<int, int>> panes = program_test::DocumentPanes(saved);
    EXPECT_TRUE(panes.size() == 1 && panes[0].first == 0) << "the editor's one pane shows the first track";
    return std::make_pair(kEditorPaneX, kEditorPaneY);
  });
}

// The chooser's row dropped on the main editor's one pane, which shows the first track: the
// plug-in goes into that track's rack.
TEST_F(PluginWindows, AChooserRowDroppedOnTheEditorsPaneGoesIntoItsTrack) {
  SearchInChooser();
  if (HasFatalFailure()) return;
  const std::string plain = SavedSong(session, "plain");
  const auto before = program_test::DocumentTrackPlugins(plain);
  ASSERT_FALSE(before.empty());
  ASSERT_TRUE(before[0].empty());
  const std::vector<std::pair<int, int>> panes = program_test::DocumentPanes(plain);
  ASSERT_TRUE(panes.size() == 1 && panes[0].first == 0) << "the editor's one pane shows the first track";
  session.x().Drag(kChooserLeft + 60, kChooserTop + kFirstRowY, kEditorPaneX, kEditorPaneY);
  ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
  const auto after = program_test::DocumentTrackPlugins(SavedSong(session, "dropped"));
  ASSERT_EQ(before.size(), after.size());
  ASSERT_EQ(1u, after[0].size()) << "the pane's track took the plug-in\n" << session.Errors();
  EXPECT_EQ(session.PluginLink(kLspPlugin), after[0][0].file);
}

// Two rows of the rack, the same plug-in dropped twice onto the first track: each row's editor
// button opens its editor, neither with a kept place. The second does not hide the first: it
// comes a step right of and below it. The mixer grows with its rows: the buttons are found on
// the screen as the picture of the one row's button before the second drop.
TEST_F(PluginWindows, TwoEditorsOpenedWithoutKeptPlacesDoNotCoverEachOther) {
  program_test::XServer& x = session.x();
  SearchInChooser();
  if (HasFatalFailure()) return;
  DropChooserRowOnFirstTrack();
  ASSERT_TRUE(OpenMixer(session)) << "Window > Mixer" << session.Errors();
  constexpr int kButtonWidth = 48, kButtonHeight = 14;
  const int buttonLeft = kMixerLeft + kEditorButtonX - kButtonWidth / 2;
  const std::vector<uint32_t> button = x.Grab(buttonLeft, kMixerTop + kEditorButtonY - kButtonHeight / 2,
                                              buttonLeft + kButtonWidth, kMixerTop + kEditorButtonY + kButtonHeight / 2);
  ASSERT_EQ(size_t(kButtonWidth * kButtonHeight), button.size());
  ASSERT_GT(std::set<uint32_t>(button.begin(), button.end()).size(), 1u) << "no editor button there";
  DropChooserRowOnFirstTrack();
  // The button's dark pixels (its frame and label): a row's shade behind them differs.
  auto dark = [](uint32_t p) { return ((p >> 16 & 255) + (p >> 8 & 255) + (p & 255)) < 3 * 80; };
  auto matches = [&](const std::vector<uint32_t>& column, int y) {
    int differing = 0;
    for (size_t i = 0; i < button.size(); ++i) differing += dark(column[size_t(y * kButtonWidth) + i]) != dark(button[i]);
    return differing <= int(button.size()) / 14;  // anti-aliased edges on another shade; elsewhere 130 and more
  };
  std::vector<int> tops;
  ASSERT_TRUE(WaitUntil([&] {
    const std::vector<uint32_t> column = x.Grab(buttonLeft, 0, buttonLeft + kButtonWidth, x.windowHeight());
    tops.clear();
    for (int y = 0; (y + kButtonHeight) * kButtonWidth <= int(column.size()); ++y)
      if (matches(column, y)) tops.push_back(y);
    return tops.size() == 2;
  })) << "the rack's two rows' editor buttons: " << tops.size() << " found\n" << session.Errors();

  const std::set<Window> programWindows = ViewableTopWindows(x.name());
  std::vector<program_test::PluginEditorPlace> editors;
  for (int top : tops) {
    const size_t before = editors.size();
    // The mixer brought to the front first (a click into a window behind only selects it),
    // by its title bar.
    x.Click(kMixerLeft + 300, kMixerTop - 10);
    ASSERT_TRUE(session.WaitUntilSettled());
    x.Click(buttonLeft + kButtonWidth / 2, top + kButtonHeight / 2);
    ASSERT_TRUE(WaitUntil([&] { return (editors = program_test::PluginEditorWindows(x.name())).size() > before; }))
        << "no editor of the row's plug-in at " << top << "\n" << session.Errors();
    ASSERT_TRUE(session.WaitUntilSettled());
    size_t notices = 0;  // the plug-in's first-start notice, closed as the user closes it
    ASSERT_TRUE(WaitUntil([&] { return (notices = CloseOtherTopWindows(x.name(), programWindows)) == 0; }))
        << notices << " windows of the plug-in's own stay shown";
  }
  ASSERT_EQ(2u, editors.size());
  const int dx = editors[1].x - editors[0].x, dy = editors[1].y - editors[0].y;
  EXPECT_TRUE(std::abs(dx) == std::abs(dy) && dx != 0)
      << "the second editor at " << editors[1].x << "," << editors[1].y << ", the first at " << editors[0].x << ","
      << editors[0].y;
}

}  // namespace
}  // namespace acceptance
