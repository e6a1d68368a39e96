// The real zarin program under a private X server: starting Xvfb on a free display, typing
// and clicking into the program's window through the XTest extension, and starting the
// program, asking it for its state dump and waiting for it to end.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/test_support.h"

struct _XDisplay;

namespace zarin_test {
class TempFolder;
}

namespace program_test {

// How long one step of the real program may take before a test gives up on it: generous,
// because a loaded two-core machine running other tests beside it can be that slow, and a
// step that comes sooner ends the wait at once.
constexpr double kProgramWait = 45;

// The screen the sessions give the program (ZARIN_SCREEN), smaller than the X server's.
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 700;

// Polls (every 50 ms, up to the time) until the test holds: the bounded wait for what the
// program shows on the screen or leaves in its files. Whether it held.
template <typename Test>
bool ScreenUntil(Test test, double seconds = kProgramWait) {
  return zarin_test::WaitUntil(test, seconds, 50);
}

// How many pixels differ between two grabs of one rectangle (every pixel when their sizes
// differ).
size_t ChangedPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b);

// A window of the X server inside a top-level window (the program's) that holds a window of
// its own: where a plug-in drew its editor, on the program's screen.
struct PluginEditorPlace {
  int x = 0, y = 0, width = 0, height = 0;
};
// Every such window of the display, in the X server's stacking order (none yet: empty).
std::vector<PluginEditorPlace> PluginEditorWindows(const std::string& display);

class XServer {
 public:
  XServer() = default;
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  // Starts Xvfb on a free display; false (with the reason) when Xvfb is missing or does not
  // come up within 10 s.
  bool Start(std::string* why);
  const std::string& name() const { return name_; }
  // The program's top-level window of that size (0 x 0: of any size, the largest): waits up
  // to 10 s for it, gives it the keyboard focus and keeps its origin and size on the X
  // screen, and waits until the program settled; false when it never came. Given the
  // program's process, only a window that process made is taken, and the window found before
  // is forgotten: after a restart the old program's window id may be dead, or name a window
  // of the new program that is not its main one (the server hands a new client the id range
  // of one that left).
  bool FindProgramWindow(int width = 0, int height = 0, pid_t pid = 0);
  // Waits (up to the time) until the program has handled the input sent to it so far, drawn
  // and shown what follows from it, and waits for more: sends its window a settle request
  // behind that input and waits for the answer (platform/windows/host_settle.h). Every input
  // below ends with it. False when no answer came (the program hangs, busy, or ended). With
  // afterBackgroundWork the answer waits for the program's background work too (the first
  // start's examination of the machine's plug-ins).
  bool Settle(double seconds = kProgramWait, bool afterBackgroundWork = false);
  // Where the program's window lies on the X screen (FindProgramWindow first).
  int originX() const { return originX_; }
  int originY() const { return originY_; }
  int windowWidth() const { return width_; }
  int windowHeight() const { return height_; }
  // Each input below waits until the program settled (Settle) before it returns (a pop-up menu
  // left open, waiting for a click, is settled).
  // A key with modifier keysyms held around it (e.g. {"Super_L"}, "o").
  void Chord(const std::vector<std::string>& modifiers, const std::string& key);
  // One key (a keysym name) pressed or released alone: a key held between the two as long as
  // the test waits, as a player holds it.
  void KeyState(const std::string& key, bool down);
  // Types the text (printable ASCII) key by key, with Shift where a character needs it.
  void Type(const std::string& text);
  // Wheel steps at a point of the program's screen: up (away from the user) or down.
  void Wheel(int x, int y, bool up, int steps);
  // Steps of a sideways wheel (buttons 6 and 7): right or left.
  void SidewaysWheel(int x, int y, bool right, int steps);
  // A click at a point of the program's screen: press and release at once, so that a
  // button that repeats while held (a wind, an arrow) acts once however slow the machine.
  void Click(int x, int y);
  // Press at one point of the program's screen, move there in steps, release at the other;
  // the modifier keysyms are held around it; the button is held still for holdSeconds first,
  // as a user holds it to open a pop-up that a longer press opens. Button 3 is the right-hand one.
  void Drag(int fromX, int fromY, int toX, int toY, const std::vector<std::string>& modifiers = {},
            double holdSeconds = 0, int button = 1);
  // A drag from one point through a second to a third, the key (a keysym name) pressed and
  // released while the pointer rests at the second point, the button held throughout.
  void DragWithKeyOnTheWay(int fromX, int fromY, int midX, int midY, const std::string& key, int toX, int toY);
  // A drag through a pop-up menu that the press opens: the button is held at the first point
  // until the screen around it changes in at least minChanged pixels (the menu is drawn; at
  // most `seconds`), then the pointer moves to the second point and releases there. False when
  // nothing was drawn in time. A larger minChanged tells the menu from a smaller change near
  // the field (the field's own highlight, a play bar passing). Button 3 opens a contextual
  // menu, which a release where it was pressed leaves open.
  bool PopUpDrag(int fromX, int fromY, int toX, int toY, double seconds = kProgramWait, size_t minChanged = 1,
                 int button = 1);
  // The same where the item's place is known only once the pop-up is drawn: place is given the
  // program's screen before the press and once the drawing stopped changing, and sets the point
  // to release at (false: released where it was pressed). False when nothing was drawn in time.
  using PopUpPlace = std::function<bool(const std::vector<uint32_t>& before, const std::vector<uint32_t>& drawn,
                                        int* toX, int* toY)>;
  bool PopUpDragTo(int fromX, int fromY, const PopUpPlace& place, double seconds = kProgramWait);
  // A drag into a submenu: the button held at the first point until the pop-up is drawn, the
  // pointer moved to the submenu's item and held there until place, given the screen before
  // the submenu and one that stopped changing, finds the point to release at. False when
  // either was not drawn in time (released at the submenu's item).
  bool PopUpDragThroughSubmenu(int fromX, int fromY, int itemX, int itemY, const PopUpPlace& place,
                               double seconds = kProgramWait);
  // The first item of the submenu of the pop-up's item at (itemX, itemY): a plug-in menu's
  // first plug-in of its first category, say. The submenu opens beside the item, its first
  // item level with it: the right end of what changed on the item's row lies inside it.
  bool ChooseFirstInSubmenu(int fromX, int fromY, int itemX, int itemY, double seconds = kProgramWait);
  // Two presses and releases at one point of the program's screen, as quick as a user's
  // double-click.
  void DoubleClick(int x, int y);
  // Resizes the program's top-level window (FindProgramWindow first), as a user would.
  void ResizeProgramWindow(int width, int height);
  // The pixels (0xRRGGBB, row by row) of a rectangle of the program's screen as the X server
  // shows it; empty when it cannot be read.
  std::vector<uint32_t> Grab(int left, int top, int right, int bottom);
  // The program's top-level window's title as the desktop shows it (UTF-8); "" without one.
  std::string WindowTitle();
  // Waits (up to the time) until the rectangle of the program's screen shows a picture that
  // `drawn` accepts and that stays the same over `stillGrabs` grabs one after the other, 50 ms
  // apart: whatever draws there has finished. That picture; empty when none came in time.
  std::vector<uint32_t> WaitUntilStill(int left, int top, int right, int bottom,
                                       const std::function<bool(const std::vector<uint32_t>&)>& drawn,
                                       int stillGrabs = 3, double seconds = kProgramWait);
  // Waits (up to the time) until the rectangle of the program's screen differs from `before`
  // (a grab of it) in more than `pixels` pixels: a menu or window drawn there. False when it
  // did not in time.
  bool WaitUntilChanged(int left, int top, int right, int bottom, const std::vector<uint32_t>& before,
                        size_t pixels, double seconds = kProgramWait);
  // Waits (up to the time) until a plug-in's editor is shown inside the program's window (the
  // first of PluginEditorWindows, below) and the plug-in, which draws it on its own, has drawn
  // it: more than a few colours that stopped changing. Its place; false when it did not come.
  bool WaitUntilPluginEditorDrawn(PluginEditorPlace* place, double seconds = kProgramWait);

  // The pointer moved to (x, y) with no button down.
  void MoveTo(int x, int y);

 private:
  void WheelButton(int x, int y, unsigned button, int steps);
  void MoveAndRelease(int fromX, int fromY, int toX, int toY, int button);
  // Presses at a point and holds the button until at least minChanged of the box's pixels
  // change (at most seconds): the box as it was before the press, and in *shown as it is then;
  // false when too few changed.
  bool PressUntilDrawn(int x, int y, int left, int top, int right, int bottom, double seconds, size_t minChanged,
                       std::vector<uint32_t>* before, std::vector<uint32_t>* shown, int button = 1);
  pid_t pid_ = -1;
  std::string name_;
  _XDisplay* display_ = nullptr;
  unsigned long window_ = 0;
  long settleSerial_ = 0;
  int originX_ = 0, originY_ = 0;
  int width_ = 0, height_ = 0;
};

class Program {
 public:
  Program() = default;
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  // Starts the program with the arguments and the environment variables (added to ours, or
  // with onlyThese the whole of its environment, as a user's fresh session gives it); with
  // ZARIN_STATE_DUMP among them, waits (up to 20 s) for the first dump, which the program
  // writes when its event loop starts.
  // workingFolder: where it runs ("" : here).
  bool Start(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
             const std::string& errorsFile, const std::string& workingFolder = "", bool onlyThese = false);
  pid_t pid() const { return pid_; }
  // Asks for the state dump (ZARIN_STATE_DUMP must be among the variables) and returns it;
  // "" when none came within the time.
  std::string Dump(const std::string& dumpFile, double seconds = 10);
  // Waits for the program to end: its exit status, or -1 when it still runs after the time.
  int Wait(double seconds);
  void Terminate();
  // Sends the program a signal (SIGTERM, say) without waiting.
  void Signal(int signal);
  bool Alive();

 private:
  bool WaitReady(const std::string& dumpFile, double seconds);
  // Ended: the exit status as Wait gives it, also when Alive saw the end first.
  void Ended(int status);
  pid_t pid_ = -1;
  int exitCode_ = -1;
};

// The dump's lines that begin with the word (each without it).
std::vector<std::string> DumpLines(const std::string& dump, const std::string& word);
// True when a line of the dump that begins with the word holds the text.
bool HasLine(const std::string& dump, const std::string& word, const std::string& text);
// True when the dump shows the transport playing (its "transport" line begins with 1).
bool TransportPlaying(const std::string& dump);
// True when the dump shows the song untitled (never saved: Save asks where).
bool SongUntitled(const std::string& dump);
// True when the dump shows a nib dialog up.
bool NibDialogUp(const std::string& dump);
// The text of item n of the classic dialog shown (its "ditem" line; "" when absent).
std::string DialogItemText(const std::string& dump, int item);
// The number of alerts shown (the "alerts" line); -1 without one.
int AlertsShown(const std::string& dump);
// The dump's "window" lines.
struct WindowLine {
  int kind = -1;
  int visible = 0;
  int left = 0, top = 0, right = 0, bottom = 0;
};
std::vector<WindowLine> Windows(const std::string& dump);
// Window kinds as the dump names them.
constexpr int kSongListKind = 2, kInfoPanelKind = 3, kMainEditorKind = 4, kTrackWindowKind = 5;
// The window of that kind (kind -1 when there is none).
WindowLine WindowOfKind(const std::string& dump, int kind);
// A point of the program's screen inside the window of that kind that no other shown window
// covers (where a drop or a click reaches that window); h -1 when there is none.
struct UncoveredPoint {
  int h = -1, v = -1;
};
UncoveredPoint PointOnlyIn(const std::string& dump, int kind);
// The four numbers after the start of the dump's line that begins so (empty when none).
std::vector<int> Rectangle(const std::string& dump, const std::string& start);
// The Window menu's Mixer item (it has no command key: command with 7 belongs to the editors'
// grid).
constexpr int kWindowMenuMixerItem = 18;
// Chooses the item of a menu as a user does: a drag from the menu's title in the bar to the
// item, where the dump places both. False when the dump places either nowhere.
bool ChooseMenuItem(XServer& x, const std::string& dump, int menuId, int item);
// The same for the Window menu.
bool ChooseWindowMenuItem(XServer& x, const std::string& dump, int item);
// The program on the X server with its own settings folders, a screen of the size above and
// the state dump.
std::map<std::string, std::string> SessionEnvironment(const XServer& x, const zarin_test::TempFolder& home,
                                                      const std::string& dumpFile);

// Polls until the predicate holds for a fresh dump, up to the time; the last dump.
template <typename Pred>
std::string DumpUntil(Program& program, const std::string& file, Pred pred, double seconds = kProgramWait) {
  std::string dump;
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (program.Alive()) {
    dump = program.Dump(file, 2);
    if (pred(dump) || std::chrono::steady_clock::now() >= end) return dump;
    usleep(50000);
  }
  return dump;
}

// The start-up a program case repeats: the X server (the case is skipped without Xvfb), a
// fresh home with the session's environment in `env` (add to it before the start), and the
// program started on a document until its window is found.
class ProgramCase : public ::testing::Test {
 protected:
  void SetUp() override;
  // Starts the program on the arguments with `env`, waits until its dump shows the song with
  // `tracks` tracks, then finds its window; that dump in `*dump`. False when a step did not
  // come (the errors it wrote are added to `*dump`).
  bool StartProgram(const std::vector<std::string>& args, std::string* dump, const std::string& tracks = "1");
  std::string Errors() const;

  XServer x;
  zarin_test::TempFolder home;
  std::string dumpFile = home.File("state.txt"), errors = home.File("errors.txt");
  std::map<std::string, std::string> env;
  Program program;
};

// The least a dialog coming up changes on the program's screen.
constexpr size_t kDialogPixels = 20000;
// The program's whole screen as the X server shows it (FindProgramWindow first).
std::vector<uint32_t> ProgramScreen(XServer& x);
// Waits (up to the time) until a dialog is up over the screen `before` (a good part of it
// changed) and the program settled; false when none came.
bool WaitUntilDialogUp(XServer& x, const std::vector<uint32_t>& before, double seconds = kProgramWait);
// Answers the file dialog that is up as a user does: the name field's proposal erased (a save
// dialog selects it; an open dialog's path field starts empty), the path (a name, "~/..." or
// an absolute path) typed, Return, and the program settled. False when it did not settle.
bool TypeIntoFileDialog(XServer& x, const std::string& path, bool eraseProposal = true);
// A command whose file dialog asks for a file (Control-S of an untitled song, Save As by
// Shift-Control-S, Open by Control-O): the key once the program settled, and the dialog
// answered with the path once it is up (TypeIntoFileDialog). A save dialog gives a name
// without an extension the document's. False when the dialog did not come.
bool AnswerFileDialog(XServer& x, const std::vector<std::string>& modifiers, const std::string& key,
                      const std::string& path, bool eraseProposal = true);

// Quits as a user does: Control-Q, and "Don't Save" when the program asks whether to save a
// changed song. The exit status, or -1 when the program still ran after kProgramWait (it is
// then ended).
int QuitDiscardingChanges(Program& program, XServer& x, const std::string& dumpFile);

}  // namespace program_test
