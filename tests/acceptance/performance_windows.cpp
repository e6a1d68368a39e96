#include "tests/acceptance/performance_windows.h"

namespace acceptance {
namespace {

// The View menu's title and its "MIDI Thru" item, the Window menu's "On-screen Keyboard" item.
constexpr int kViewMenuX = 255, kViewItemX = 290, kThruItemY = 65;
constexpr int kKeysWindowMenuX = 452, kWindowItemX = 505, kKeyboardItemY = 77;

bool KeyboardShows(UserSession& session) {
  // White keys: the key area's lower zone is mostly white once the window is up.
  std::vector<uint32_t> keys = session.x().Grab(kKeyAreaX + 2, kKeyAreaY + 40, kKeyAreaX + 330, kKeyAreaY + 55);
  size_t white = 0;
  for (uint32_t p : keys) white += (p & 0xFFFFFF) == 0xFFFFFF;
  return !keys.empty() && white > keys.size() * 3 / 4;
}

}  // namespace

// Without thru the key area shows "MIDI Thru Off" in a box erased over the white keys'
// dividing lines at its bottom centre; with thru the lines stand there.
bool ThruShown(UserSession& session) {
  const int left = kKeyAreaX + 168 - 60, top = kKeyAreaY + 59 - 20, right = kKeyAreaX + 168 + 60, bottom = kKeyAreaY + 56;
  std::vector<uint32_t> box = session.x().Grab(left, top, right, bottom);
  const int width = right - left, height = bottom - top;
  if (box.size() != size_t(width * height)) return false;
  int lines = 0;
  for (int x = 0; x < width; ++x) {
    bool dark = true;
    for (int y = 0; y < height && dark; ++y) dark = (box[size_t(y * width + x)] & 0xFF) < 0x60;
    lines += dark;
  }
  return lines >= 5;
}

bool ShowKeyboard(UserSession& session) {
  session.x().Drag(kKeysWindowMenuX, kMenuBarY, kWindowItemX, kKeyboardItemY);
  return session.WaitUntilSettled() && WaitUntil([&] { return KeyboardShows(session); });
}

bool ShowKeyboardWithThru(UserSession& session) {
  if (!ShowKeyboard(session)) return false;
  // The thru is switched on once the menu bar takes the drag (it may come before it is ready).
  for (int tries = 0; tries < 3 && !ThruShown(session); ++tries) {
    session.x().Drag(kViewMenuX, kMenuBarY, kViewItemX, kThruItemY);
    if (!session.WaitUntilSettled()) return false;
    WaitUntil([&] { return ThruShown(session); }, 5);
  }
  return ThruShown(session);
}

std::vector<HeardNote> HeardNotes(const program_test::MidiCapture& capture) {
  std::vector<HeardNote> notes;
  const double rate = capture.SampleRate() ? capture.SampleRate() : 48000;
  for (const program_test::CapturedEvent& e : capture.Events()) {
    if (e.size != 3) continue;
    int kind = e.bytes[0] & 0xF0;
    if (kind != 0x80 && kind != 0x90) continue;
    notes.push_back({kind == 0x90 && e.bytes[2] > 0, e.bytes[1], double(e.frame) / rate, e.bytes[2],
                     double(e.usecs) / 1e6});
  }
  return notes;
}

std::string Describe(const std::vector<HeardNote>& notes) {
  std::string text;
  for (const HeardNote& n : notes)
    text += (n.on ? "on " : "off ") + std::to_string(n.pitch) + "@" + std::to_string(n.seconds).substr(0, 7) + " ";
  return text;
}

}  // namespace acceptance
