#include "tests/acceptance/user_session.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/files/file_locations.h"
#include "platform/memory/memory.h"
#include "platform/resources/resource_files.h"
#include "platform/resources/resource_manager.h"
#include "platform/text/pascal_strings.h"

namespace acceptance {

namespace {

// The variables a user's session gives every program; the rest of the test's environment
// (the ZARIN_ switches of narrower tests above all, and the machine's plug-in variables) stays
// out.
std::map<std::string, std::string> UserEnvironment(const std::string& display, const std::string& home) {
  std::map<std::string, std::string> env{{"DISPLAY", display}, {"HOME", home}};
  for (const char* name : {"PATH", "JACK_DEFAULT_SERVER"}) {
    if (const char* value = std::getenv(name)) env[name] = value;
  }
  return env;
}

bool IsLv2Bundle(const std::string& path) {
  return path.size() > 4 && path.compare(path.size() - 4, 4, ".lv2") == 0;
}

constexpr uint32_t kDesktopPixel = 0x5A6E82;  // the screen where no window lies

}  // namespace

size_t Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  return program_test::ChangedPixels(a, b);
}

Box ChangedBox(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int width) {
  Box box{width, int(a.size()) / width, -1, -1};
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    if (a[i] == b[i]) continue;
    const int x = int(i % size_t(width)), y = int(i / size_t(width));
    box.left = std::min(box.left, x), box.right = std::max(box.right, x + 1);
    box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y + 1);
  }
  return box;
}

std::string FindBelow(const std::string& folder, const std::string& name) {
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
    if (entry.path().filename() == name) return entry.path();
  return "";
}

std::string PreferencesResource(const std::string& home, uint32_t type, int16_t id, const std::string& name) {
  const std::string path = FindBelow(home, "Zarin 7 Preferences");
  FSSpec spec;
  if (path.empty() || PathToSpec(path, &spec) != noErr) return "";
  int16_t file = FSpOpenResFile(&spec, fsRdPerm);
  if (file == -1) return "";
  UseResFile(file);
  Str255 pname;
  CopyCStringToPascal(name.c_str(), pname);
  Handle h = name.empty() ? Get1Resource(type, id) : Get1NamedResource(type, pname);
  std::string bytes;
  if (h && *h) bytes.assign(reinterpret_cast<const char*>(*h), size_t(GetHandleSize(h)));
  CloseResFile(file);
  return bytes;
}

const char* const kPluginScanFiles[2] = {".config/Zarin/RuvokTechHostPluginInfo",
                                         ".config/Zarin/._RuvokTechHostPluginInfo"};
const char* const kPluginSeedFolder = ZARIN_PLUGIN_SEED;

bool KeepPluginSeed(const std::string& home, std::string* why) {
  namespace fs = std::filesystem;
  const fs::path seed = kPluginSeedFolder, made = seed.string() + ".new";
  std::error_code error;
  fs::remove_all(made, error);
  for (const char* file : kPluginScanFiles) {
    const fs::path from = fs::path(home) / file, to = made / file;
    if (!fs::exists(from, error)) continue;
    fs::create_directories(to.parent_path(), error);
    if (!fs::copy_file(from, to, error)) {
      *why = "cannot copy " + from.string() + " to " + to.string() + ": " + error.message();
      return false;
    }
  }
  if (!fs::exists(made / kPluginScanFiles[0], error)) {
    *why = "the first start kept no plug-in information file in " + home;
    return false;
  }
  fs::remove_all(seed, error);
  fs::rename(made, seed, error);
  if (error) *why = "cannot put the seed in place at " + seed.string() + ": " + error.message();
  return !error;
}

bool UserSession::StartDisplay(std::string* why) { return x_.Start(why); }

bool UserSession::UsePlugins(const std::vector<std::string>& paths, std::string* missing) {
  namespace fs = std::filesystem;
  std::error_code error;
  bool all = true;
  for (const std::string& path : paths) {
    if (!fs::exists(path, error)) {
      if (missing != nullptr) *missing = path;
      all = false;
      continue;
    }
    fs::path folder = IsLv2Bundle(path) ? Lv2Folder() : VstFolder();
    // A VST of a sub-folder keeps it: the folder's name is the plug-ins' prefix, and its
    // plug-ins find the library they share beside them.
    const std::string parent = fs::path(path).parent_path().filename();
    if (!IsLv2Bundle(path) && parent != "vst" && parent != "lxvst") folder /= parent;
    fs::create_directories(folder, error);
    links_[path] = folder / fs::path(path).filename();
    fs::create_symlink(path, links_[path], error);
  }
  return all;
}

const std::vector<std::string> kRealPlugins = {
    "/usr/lib/vst/3BandEQ-vst.so",     "/usr/lib/vst/3BandSplitter-vst.so", "/usr/lib/vst/AmplitudeImposer-vst.so",
    "/usr/lib/vst/CycleShifter-vst.so", "/usr/lib/vst/Kars-vst.so",          "/usr/lib/vst/MaBitcrush-vst.so",
    "/usr/lib/vst/MVerb-vst.so",        "/usr/lib/vst/Nekobi-vst.so",        "/usr/lib/vst/PingPongPan-vst.so",
    "/usr/lib/vst/SoulForce-vst.so"};

void UserSession::SeedHome() {
  if (bare_ || seeded_) return;
  seeded_ = true;
  namespace fs = std::filesystem;
  std::error_code error;
  for (const char* file : kPluginScanFiles) {
    const fs::path from = fs::path(kPluginSeedFolder) / file, to = fs::path(home_.path()) / file;
    if (!fs::exists(from, error) || fs::exists(to, error)) continue;
    fs::create_directories(to.parent_path(), error);
    fs::copy_file(from, to, error);
  }
}

bool UserSession::StartProgram(const std::vector<std::string>& args,
                               const std::map<std::string, std::string>& extra) {
  SeedHome();
  std::map<std::string, std::string> env = UserEnvironment(x_.name(), home_.path());
  if (!installed_) {
    std::error_code error;
    std::filesystem::create_directories(VstFolder(), error);
    std::filesystem::create_directories(Lv2Folder(), error);
    env["VST_PATH"] = VstFolder();
    env["LV2_PATH"] = Lv2Folder();
  }
  for (const auto& [name, value] : extra) env[name] = value;
  if (!program_.Start(args, env, errorsFile_, home_.path(), true)) return false;
  return WaitUntil([&] { return x_.FindProgramWindow(0, 0, program_.pid()) || !program_.Alive(); }) &&
         program_.Alive();
}

bool UserSession::WaitUntilSettled(double seconds) {
  return program_.Alive() && x_.Settle(seconds) && program_.Alive();
}

bool UserSession::WaitUntilPluginsExamined(double seconds) {
  return program_.Alive() && x_.Settle(seconds, true) && program_.Alive();
}

bool UserSession::WaitUntilWindowsShown(double seconds, bool settle) {
  constexpr int kBandTop = 40, kBandBottom = 200;  // below the menu bar, above the start-up picture
  bool shown = WaitUntil(
      [&] {
        std::vector<uint32_t> band = x_.Grab(0, kBandTop, x_.windowWidth(), kBandBottom);
        size_t desktop = size_t(std::count(band.begin(), band.end(), kDesktopPixel));
        return !band.empty() && desktop < band.size() / 4;
      },
      seconds);
  return shown && (!settle || WaitUntilSettled());
}

std::vector<uint32_t> UserSession::Screen() { return x_.Grab(0, 0, x_.windowWidth(), x_.windowHeight()); }

size_t UserSession::ChangedPixels(const std::vector<uint32_t>& before) { return Differing(Screen(), before); }

void UserSession::Key(const std::string& key, const std::vector<std::string>& modifiers) {
  x_.Chord(modifiers, key);
}

void UserSession::Type(const std::string& text) { x_.Type(text); }

bool UserSession::WaitUntilDialogUp(const std::vector<uint32_t>& before, double seconds) {
  return program_.Alive() && program_test::WaitUntilDialogUp(x_, before, seconds) && program_.Alive();
}

bool UserSession::OpenWithDialog(const std::string& path) {
  return program_.Alive() && program_test::AnswerFileDialog(x_, {"Control_L"}, "o", path, false);
}

bool UserSession::NameInDialog(const std::string& key, const std::vector<std::string>& modifiers,
                               const std::string& name) {
  return program_.Alive() && program_test::AnswerFileDialog(x_, modifiers, key, name) && program_.Alive();
}

std::string UserSession::SaveAs(const std::string& name) {
  if (!NameInDialog("s", {"Control_L", "Shift_L"}, name)) return "";
  std::string path;
  WaitUntil([&] { return !(path = FindBelow(home().path(), name + ".msd")).empty(); });
  return path;
}

std::string UserSession::Errors() const { return zarin_test::ReadWholeFile(errorsFile_); }

std::string WriteOneTrackMidiFile(UserSession& session, const std::string& name, const std::vector<uint8_t>& track) {
  const std::string path = session.home().File(name);
  std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0,
                               uint8_t(track.size())};
  file.insert(file.end(), track.begin(), track.end());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  return path;
}

std::string StartOnOneTrackSong(UserSession& session) {
  const std::string path =
      WriteOneTrackMidiFile(session, "one.mid", {0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00});
  if (!session.StartProgram({path})) return "the program did not start\n" + session.Errors();
  if (!session.WaitUntilWindowsShown()) return "no windows shown\n" + session.Errors();
  return session.WaitUntilSettled() ? "" : "the screen did not settle";
}

namespace {
// Where a first start places the chooser's search field, its rows' text (left of its scroll
// bar) and how many rows it shows in full.
constexpr int kSearchX = 60, kSearchY = 17;
constexpr int kChooserRowsRight = 380;
constexpr int kChooserRowsLooked = 8;
}  // namespace

std::string ChooseContextualItem(UserSession& session, int h, int v, int below) {
  constexpr size_t kContextualMenuPixels = 2000;  // a contextual menu opening or closing
  program_test::XServer& x = session.x();
  std::vector<uint32_t> shown = session.Screen();
  if (!x.PopUpDrag(h, v, h, v, kStepWait, kContextualMenuPixels / 2, 3) ||
      !WaitUntil([&] { return session.ChangedPixels(shown) > kContextualMenuPixels; }) || !session.WaitUntilSettled())
    return "the menu did not open";
  const Box menu = ChangedBox(shown, session.Screen(), x.windowWidth());
  if (menu.right <= menu.left) return "the menu drew nothing";
  // A menu opens with its top at the press unless it would pass the screen's foot, when it is
  // moved up to end there. The changed box's top is the menu's only then: a pressed row that
  // redraws late, as it does on a loaded machine, lies above a menu opened at the press.
  const int screenBottom = x.windowHeight();
  const bool movedUp = menu.bottom >= screenBottom - 1;
  const int itemY = (movedUp ? std::min(v, menu.top) : v) + below;
  shown = session.Screen();
  x.Drag(h + 20, itemY, h + 20, itemY);
  if (!WaitUntil([&] { return session.ChangedPixels(shown) > kContextualMenuPixels; }) || !session.WaitUntilSettled())
    return "the menu did not close";
  return "";
}

std::vector<uint32_t> ChooserRowPixels(program_test::XServer& x, int row) {
  const int top = kChooserTop + kChooserFirstRow + row * kChooserRowHeight;
  return x.Grab(kChooserLeft, top, kChooserLeft + kChooserRowsRight, top + kChooserRowHeight);
}

int ShownChooserRows(program_test::XServer& x) {
  for (int row = 0; row < kChooserRowsLooked; ++row) {
    std::vector<uint32_t> band = ChooserRowPixels(x, row);
    if (std::set<uint32_t>(band.begin(), band.end()).size() < 2) return row;
  }
  return kChooserRowsLooked;
}

bool OpenPluginChooser(UserSession& session) {
  const std::vector<uint32_t> before = session.Screen();
  if (!session.x().PopUpDrag(kWindowMenuX, kWindowMenuY, kChooserItemX, kChooserItemY, kStepWait, kMenuBarMenuPixels))
    return false;
  return WaitUntil([&] { return session.ChangedPixels(before) > kChooserPixels; }) && session.WaitUntilSettled();
}

bool OpenMixer(UserSession& session) {
  return session.x().PopUpDrag(kWindowMenuX, kWindowMenuY, kChooserItemX, kMixerItemY, kStepWait, kMenuBarMenuPixels) &&
         session.WaitUntilSettled();
}

bool SearchInChooser(UserSession& session, const std::string& text) {
  program_test::XServer& x = session.x();
  if (!OpenPluginChooser(session) || ShownChooserRows(x) < 2) return false;
  x.Click(kChooserLeft + kSearchX, kChooserTop + kSearchY);
  session.Type(text);
  return WaitUntil([&] { return ShownChooserRows(x) == 1; }) && session.WaitUntilSettled();
}


namespace {

// Where File, its Import Audio File item and that item's first submenu item lie on the
// program's screen (the menu bar at its top left).
constexpr int kFileMenuX = 85;
constexpr int kImportItemX = 150, kImportItemY = 229;
constexpr int kSubmenuItemX = 391;
// The least an opened menu changes on the screen.
constexpr size_t kMenuPixels = 2000;
// A band of the submenu's first item, and how many of its pixels change at least when the
// submenu opens over what lay there.
constexpr int kSubmenuBandLeft = kSubmenuItemX - 40, kSubmenuBandRight = kSubmenuItemX + 60;
constexpr int kSubmenuBandTop = kImportItemY - 6, kSubmenuBandBottom = kImportItemY + 6;
constexpr size_t kSubmenuBandPixels = 200;

}  // namespace

bool WaitUntilTitledAfter(UserSession& session, const std::string& midiFile) {
  const std::string shown = std::filesystem::path(midiFile).stem().string() + " - ";
  return WaitUntil([&] { return session.x().WindowTitle().find(shown) != std::string::npos; });
}

std::string ImportAudioFileWithMenu(UserSession& session, const std::string& path) {
  // A click opens File; the pointer goes down to Import Audio File, along it into its
  // submenu, and a click chooses the submenu's first item.
  program_test::XServer& x = session.x();
  // A click made while the program still starts (its plug-in scan, behind the start-up
  // picture, can leave the screen still for seconds) waits until the start has ended: the
  // pointer moves on once the menu is open.
  const std::vector<uint32_t> beforeMenu = session.Screen();
  x.Click(kFileMenuX, kMenuBarY);  // quick: a press held on the title closes the menu at its release
  if (!WaitUntil([&] { return session.ChangedPixels(beforeMenu) > kMenuPixels; })) return "File did not open";
  if (!session.WaitUntilSettled()) return "the program did not settle with File open";
  // Moves the program takes late come as one (to where the pointer is by then): the pointer
  // goes on into the submenu only once the submenu is seen open, or a move straight past
  // Import Audio File would find no submenu there and the click would choose nothing.
  auto submenuBand = [&] { return x.Grab(kSubmenuBandLeft, kSubmenuBandTop, kSubmenuBandRight, kSubmenuBandBottom); };
  const std::vector<uint32_t> withoutSubmenu = submenuBand();
  x.Wheel(kImportItemX, kImportItemY, false, 0);
  if (!WaitUntil([&] { return Differing(submenuBand(), withoutSubmenu) > kSubmenuBandPixels; }))
    return "Import Audio File's submenu did not open";
  if (!session.WaitUntilSettled()) return "the program did not settle with the submenu open";
  x.Wheel((kImportItemX + kSubmenuItemX) / 2, kImportItemY, false, 0);
  x.Wheel(kSubmenuItemX, kImportItemY, false, 0);
  if (!session.WaitUntilSettled()) return "the program did not settle in the submenu";
  x.Drag(kSubmenuItemX, kImportItemY, kSubmenuItemX, kImportItemY);
  // The path is typed only into the Open dialog (typed into the song's windows, its letters
  // would be commands).
  if (!session.WaitUntilDialogUp(beforeMenu)) return "the submenu chose nothing: no Open dialog came";
  session.Type(path);
  session.Key("Return");
  return "";
}

}  // namespace acceptance
