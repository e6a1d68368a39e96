// Remote control from a MIDI controller as a user meets it: the assignments the user made
// earlier, kept in the remote control's preferences file (" RC Preferences" in the program's
// preferences folder), a JACK MIDI keyboard of the test's own standing for the controller's
// knobs and buttons, and a JACK MIDI capture standing for its lamp and motor fader. Its
// controllers play and stop the song (heard on the JACK server), mute the track (the song
// falls silent, the mute lamp lights) and set the track's instrument volume (which the program
// sends back to the fader); its display shows the track and the position, and "Exited" when
// the program quits. Then Window > Remote Control shows
// the list, the add menu makes a new assignment, and after Quit the preferences file holds it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "platform/memory/byte_order.h"
#include "tests/acceptance/jack_audio_recorder.h"
#include "tests/acceptance/missing_outputs.h"
#include "tests/acceptance/performance_windows.h"
#include "tests/acceptance/sound_checks.h"
#include "tests/acceptance/user_session.h"
#include "tests/shell/program/jack_midi_clients.h"
#include "tests/shell/program/saved_notes.h"

namespace acceptance {
namespace {

constexpr int kRecord = 128;
// The controller's knobs and buttons (controller numbers on channel 1).
constexpr uint8_t kPlayButton = 20, kStopButton = 21, kMuteButton = 22, kFader = 7;
// Its lamp: the note the track's mute lights.
constexpr uint8_t kMuteLamp = 2;
// The Window menu's Remote Control item, and the window's content where a first start places
// it, with the add menu's button in its strip; the rows of a pop-up the program draws itself.
constexpr int kRemoteItemX = 499, kRemoteItemY = 275;
constexpr int kWindowLeft = 320, kWindowTop = 120;
// The window places its columns and its strip's buttons for text size 9 and widens them for
// the windows' text size, 10 at a first start.
constexpr int kFirstStartTextSize = 10;
constexpr int Widened(int h) { return (h * kFirstStartTextSize + 4) / 9; }
constexpr int kAddButtonX = Widened(170), kAddButtonY = 10, kStripBottom = 18;
constexpr int kPopUpRowHeight = 16;

std::vector<uint8_t> Record(uint8_t status, uint8_t data1, uint8_t data2, uint8_t flags, uint16_t action, uint32_t parameter) {
  std::vector<uint8_t> r(kRecord, 0);
  r[0] = status, r[1] = data1, r[2] = data2, r[3] = flags;
  WriteU16BE(&r[4], action);
  WriteU32BE(&r[6], parameter);
  return r;
}

// An input assignment of a controller on channel 1, any value.
std::vector<uint8_t> Knob(uint8_t controller, uint16_t action, uint8_t flags = 0) {
  return Record(0xB0, controller, 0xFF, flags, action, 0);
}

// An output assignment: the state (0 off, 1 on) of an event sends a note-on of the note with
// the value, or (kind 20) a controller, to the device named.
std::vector<uint8_t> Lamp(uint8_t state, uint8_t event, uint16_t kind, uint8_t number, uint8_t value,
                          const std::string& device) {
  std::vector<uint8_t> r = Record(uint8_t(0x50 | state), event, 0, 0, kind, number);
  r[12] = value;
  r[14] = 18;
  std::string name = device.substr(0, 15);
  r[80] = uint8_t(name.size());
  std::memcpy(&r[81], name.data(), name.size());
  return r;
}

// A display output: a text of 16 characters on two lines, inserted at its fourth byte into the
// message F0 7D 01 F7, whose third byte (the check byte) becomes 0.
constexpr int kDisplaySize = 16, kDisplayLines = 2;
std::vector<uint8_t> Display(const std::string& device) {
  std::vector<uint8_t> r = Lamp(1, 16, 48, 0, 0, device);
  WriteU32BE(&r[6], 4);
  const uint8_t message[4] = {0xF0, 0x7D, 0x01, 0xF7};
  std::memcpy(&r[56], message, sizeof message);
  r[10] = kDisplaySize, r[11] = kDisplayLines, r[12] = 3, r[13] = 4;
  return r;
}

// The display's texts heard from `from` on (each the 16 characters between the message's
// head F0 7D 00 and its F7).
std::vector<std::string> DisplayTexts(const program_test::MidiCapture& capture, size_t from) {
  std::vector<std::string> texts;
  std::vector<program_test::CapturedEvent> events = capture.Events();
  for (size_t i = from; i < events.size(); ++i) {
    const program_test::CapturedEvent& e = events[i];
    if (e.wholeSize != 4 + kDisplaySize || e.whole[0] != 0xF0 || e.whole[1] != 0x7D || e.whole[2] != 0 ||
        e.whole[e.wholeSize - 1] != 0xF7)
      continue;
    texts.emplace_back(reinterpret_cast<const char*>(e.whole + 3), kDisplaySize);
  }
  return texts;
}

std::string RemoteFile(const std::vector<std::vector<uint8_t>>& records) {
  std::string bytes(6, '\0');
  WriteU16BE(&bytes[0], 258);
  WriteU32BE(&bytes[2], uint32_t(records.size() * kRecord));
  for (const auto& r : records) bytes.append(r.begin(), r.end());
  return bytes;
}

std::vector<std::vector<uint8_t>> RecordsOf(const std::string& file) {
  std::vector<std::vector<uint8_t>> out;
  if (file.size() < 6) return out;
  for (size_t at = 6; at + kRecord <= file.size(); at += kRecord) out.emplace_back(file.begin() + at, file.begin() + at + kRecord);
  return out;
}

bool Heard(const program_test::MidiCapture& capture, uint8_t status, uint8_t data1, uint8_t data2, size_t from) {
  std::vector<program_test::CapturedEvent> events = capture.Events();
  for (size_t i = from; i < events.size(); ++i)
    if (events[i].size == 3 && events[i].bytes[0] == status && events[i].bytes[1] == data1 && events[i].bytes[2] == data2)
      return true;
  return false;
}

TEST(RemoteControl, AControllersButtonsAndFaderRunTheirActionsAndItsLampsFollow) {
  JackAudioRecorder recorder;
  if (!recorder.Open()) GTEST_SKIP() << "no JACK server runs";
  program_test::MidiKeyboard controller;
  program_test::MidiCapture lamps;
  ASSERT_TRUE(controller.Open("rckeys-") && lamps.Open("rcfb-"));
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;

  // The program shows the capture's port as "<client> in".
  const std::string device = lamps.Name() + " in";
  const std::string prefsFolder = session.home().path() + "/.config/Zarin";
  std::filesystem::create_directories(prefsFolder);
  const std::string prefs = prefsFolder + "/ RC Preferences";
  const std::vector<std::vector<uint8_t>> made = {
      Knob(kPlayButton, 0), Knob(kStopButton, 1), Knob(kMuteButton, 34, 0x02 /* absolute */), Knob(kFader, 58),
      Lamp(1, 8, 24, kMuteLamp, 127, device), Lamp(0, 8, 24, kMuteLamp, 0, device),
      Lamp(0, 18, 20, kFader, 0, device), Display(device)};
  ASSERT_TRUE(zarin_test::WriteWholeFile(prefs, RemoteFile(made)));

  // Four minutes: longer than the waits below, a step pressed again after an overrun included.
  std::vector<int> pitches(480, 60), velocities(480, 100);
  for (size_t i = 0; i < pitches.size(); ++i) pitches[i] = 60 + int(i % 12);
  const std::string song = program_test::WriteQuarterNotes(session.home().File("long.mid"), pitches, velocities);
  ASSERT_TRUE(session.StartProgram({song}));
  ASSERT_TRUE(recorder.ConnectToProgram(session.pid(), kStepWait)) << session.Errors();
  // The program's own MIDI client (another program of ours on the server may hold the plain
  // name): the controller talks to it alone.
  std::string program;
  ASSERT_TRUE(WaitUntil([&] {
    for (const std::string& client : program_test::JackClientsOf(session.pid()))
      if (controller.Feeds(client) && lamps.FedBy(client)) program = client;
    return !program.empty();
  })) << "the program took no MIDI port of the controller\n" << session.Errors();
  controller.KeepOnly(program);
  lamps.KeepOnly(program);
  ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
  ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();

  EXPECT_FALSE(HasSound(recorder.Frames())) << "sound before Play";
  // The program sends the lamps, the fader and the display a state once, when it changes: what
  // a cycle the loaded server overran lost does not come again, so an answer that did not come
  // passes when the server overran since `stalls` (told on the output). The controller's
  // messages the server lost are sent again, as a user presses a button again.
  const auto cameOrOverran = [&](bool came, int32_t stalls, const std::string& what) {
    if (came) return true;
    if (lamps.Stalls() != stalls) {
      std::cout << what << " not heard: the server overran " << lamps.Stalls() - stalls << " times\n";
      return true;
    }
    ADD_FAILURE() << what << " did not come\n" << session.Errors();
    return false;
  };
  // The display shows the track's name, then on its second line "TRK 1" and the position from
  // its middle (lines of 8 characters: the position cut to its first 4).
  std::vector<std::string> shown;
  const bool displayed = WaitUntil([&] { return !(shown = DisplayTexts(lamps, 0)).empty(); });
  ASSERT_TRUE(cameOrOverran(displayed, 0, "the display's first text"));
  if (displayed) { EXPECT_EQ(shown.back().substr(8), "TRK 1:01") << shown.back(); }

  // Play: the song sounds.
  size_t heardFrom = recorder.FrameCount();
  ASSERT_TRUE(controller.SendUntil(0xB0, kPlayButton, 127, [&] { return HasSound(recorder.Frames(), 0.01f, heardFrom); },
                                   kStepWait))
      << "Play did not start the song\n" << session.Errors();

  // The fader sets the track's instrument volume, which the program sends back to it.
  int32_t stalls = lamps.Stalls();
  const long volumeAt = lamps.ActUntilHeard([&] { controller.Send(0xB0, kFader, 90); },
                                            [&](size_t at) { return Heard(lamps, 0xB0, kFader, 90, at); }, kStepWait);
  ASSERT_TRUE(cameOrOverran(volumeAt >= 0, stalls, "the volume sent back"));

  // Mute on: the song falls silent and the mute lamp lights; off: it sounds again.
  stalls = lamps.Stalls();
  const long litAt = lamps.ActUntilHeard([&] { controller.Send(0xB0, kMuteButton, 127); },
                                         [&](size_t at) { return Heard(lamps, 0x90, kMuteLamp, 127, at); }, kStepWait);
  ASSERT_TRUE(cameOrOverran(litAt >= 0, stalls, "the mute lamp's note-on"));
  // Without the lamp's answer, the press may have been lost too: the song's sound judges it,
  // and the button is pressed again after a further overrun.
  const auto muteHeard = [&](bool answered, uint8_t value, const std::function<bool()>& sounds) {
    return answered ? WaitUntil(sounds) : controller.SendUntil(0xB0, kMuteButton, value, sounds, kStepWait);
  };
  size_t muted = recorder.FrameCount();
  ASSERT_TRUE(muteHeard(litAt >= 0, 127, [&] { return FallenSilent(recorder, muted); }))
      << "the muted track still sounds";
  // The absolute choice: 64 changes nothing, a second "on" neither.
  size_t seen = lamps.Events().size();
  stalls = lamps.Stalls();
  controller.Send(0xB0, kMuteButton, 64);
  controller.Send(0xB0, kMuteButton, 100);
  const long offAt = lamps.ActUntilHeard([&] { controller.Send(0xB0, kMuteButton, 0); },
                                         [&](size_t at) { return Heard(lamps, 0x90, kMuteLamp, 0, at); }, kStepWait);
  ASSERT_TRUE(cameOrOverran(offAt >= 0, stalls, "the mute lamp's note-off"));
  EXPECT_FALSE(Heard(lamps, 0x90, kMuteLamp, 127, seen)) << "the mute lamp went on again";
  size_t unmuted = recorder.FrameCount();
  ASSERT_TRUE(muteHeard(offAt >= 0, 0, [&] { return HasSound(recorder.Frames(), 0.01f, unmuted); }))
      << "the track stayed muted";

  // Stop: the song ends.
  size_t stopped = recorder.FrameCount();
  ASSERT_TRUE(controller.SendUntil(0xB0, kStopButton, 127, [&] { return FallenSilent(recorder, stopped); }, kStepWait))
      << "the song sounds on after Stop";

  // Window > Remote Control shows the list; its add menu's third item makes a controller 1
  // assignment (the pop-up opens below the button with its first item under it).
  ASSERT_TRUE(session.WaitUntilSettled());
  std::vector<uint32_t> before = session.Screen();
  session.x().Drag(kWindowMenuX, kWindowMenuY, kRemoteItemX, kRemoteItemY, {}, 0.5);
  ASSERT_TRUE(session.WaitUntilSettled());
  EXPECT_GT(session.ChangedPixels(before), 2000u) << "the remote control window did not show";
  const int addX = kWindowLeft + kAddButtonX, addY = kWindowTop + kAddButtonY;
  session.x().Drag(addX, addY, addX + 10, kWindowTop + kStripBottom + 2 * kPopUpRowHeight + kPopUpRowHeight / 2, {}, 0.5);
  ASSERT_TRUE(session.WaitUntilSettled());
  // Quit; the song's changes (the mute, the volume) are not saved when the program asks.
  stalls = lamps.Stalls();
  session.Key("q", {"Control_L"});
  if (session.program().Wait(5) < 0) {
    ASSERT_TRUE(session.WaitUntilSettled());
    session.Key("d");
  }
  ASSERT_EQ(session.program().Wait(kStepWait), 0) << session.Errors();
  // Its last text, sent as it quit, ends with "Exited".
  ASSERT_TRUE(lamps.WaitForCycles(4, kStepWait));
  shown = DisplayTexts(lamps, 0);
  const bool exited = !shown.empty() && shown.back() == std::string(kDisplaySize - 6, ' ') + "Exited";
  EXPECT_TRUE(cameOrOverran(exited, stalls, "the text \"Exited\" (last: " + (shown.empty() ? "none" : shown.back()) + ")"));

  std::vector<std::vector<uint8_t>> kept = RecordsOf(zarin_test::ReadWholeFile(prefs));
  ASSERT_EQ(kept.size(), made.size() + 1) << session.Errors();
  // The records as made (their trigger, flags, action, parameter and sent value; the port the
  // program found for a device by its name may differ).
  for (size_t i = 0; i < made.size(); ++i) EXPECT_EQ(std::vector<uint8_t>(kept[i].begin(), kept[i].begin() + 13),
                                                     std::vector<uint8_t>(made[i].begin(), made[i].begin() + 13)) << i;
  const std::vector<uint8_t>& added = kept.back();
  EXPECT_EQ(added[0], 0xB0);
  EXPECT_EQ(added[1], 1);
  EXPECT_EQ(added[2], 0xFF);
  EXPECT_EQ(ReadU16BE(&added[4]), 2);
}

}  // namespace
}  // namespace acceptance

namespace acceptance {
namespace {

// Where the program drew something over an earlier screen: the box of the changed pixels.
struct DrawnBox {
  int left = 0, top = 0, right = 0, bottom = 0;
};
DrawnBox ChangedBox(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after, int width) {
  DrawnBox box{width, int(after.size()) / width, 0, 0};
  for (size_t i = 0; i < std::min(before.size(), after.size()); ++i) {
    if (before[i] == after[i]) continue;
    const int x = int(i) % width, y = int(i) / width;
    box = DrawnBox{std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
  }
  return box;
}

// Offsets in a record: the input and output bounds' high ends, a plug-in parameter's plug-in
// id and its slot in the chain.
constexpr int kInHigh = 28, kOutHigh = 36, kPluginIdAt = 16, kPluginSlotAt = 51;
// The track window's first row where a first start places it.
constexpr int kFirstTrackX = 4 + 60, kFirstTrackY = 46 + 31 + 8;

// The first row's parameter column in the window (rows of 14 below a 36-pixel header).
constexpr int kParameterX = kWindowLeft + Widened(350), kFirstRowY = kWindowTop + 36 + 7;
// The window's lower right corner where a first start places it.
constexpr int kWindowRight = 620, kWindowBottom = 340;
// The column's pop-up of controller numbers 0..127: four columns of 32 rows.
constexpr int kNumberColumns = 4, kNumberRows = 32;

// The remote control's preferences file of the session's user, holding the records.
std::string WriteRemotePreferences(UserSession& session, const std::vector<std::vector<uint8_t>>& records) {
  const std::string prefsFolder = session.home().path() + "/.config/Zarin";
  std::filesystem::create_directories(prefsFolder);
  const std::string prefs = prefsFolder + "/ RC Preferences";
  return zarin_test::WriteWholeFile(prefs, RemoteFile(records)) ? prefs : "";
}

// Window > Remote Control, once the program's windows are up, at the window's own size.
void OpenRemoteWindow(UserSession& session) {
  ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
  ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();
  std::vector<uint32_t> before = session.Screen();
  session.x().Drag(kWindowMenuX, kWindowMenuY, kRemoteItemX, kRemoteItemY, {}, 0.5);
  ASSERT_TRUE(session.WaitUntilSettled());
  ASSERT_GT(session.ChangedPixels(before), 2000u) << "the remote control window did not show";
}

// The remote control window, widened to show the parameter column: its size box dragged right.
void OpenWidenedRemoteWindow(UserSession& session) {
  ASSERT_NO_FATAL_FAILURE(OpenRemoteWindow(session));
  session.x().Drag(kWindowRight - 2, kWindowBottom - 2, kWindowRight + 400, kWindowBottom - 2, {}, 0.5);
  ASSERT_TRUE(session.WaitUntilSettled());
}

// Quit (not saving the song when asked); the records the preferences file holds afterwards.
std::vector<std::vector<uint8_t>> QuitAndReadPreferences(UserSession& session, const std::string& prefs) {
  session.Key("q", {"Control_L"});
  int status = session.program().Wait(5);
  if (status < 0) {
    session.WaitUntilSettled();
    session.Key("d");
    status = session.program().Wait(kStepWait);
  }
  EXPECT_EQ(status, 0) << session.Errors();
  return RecordsOf(zarin_test::ReadWholeFile(prefs));
}

// A knob assigned to send a controller of its own: its row's parameter column chooses
// controller 74 from the window's pop-up, and the preferences file written at Quit holds it.
TEST(RemoteControl, TheParameterColumnChoosesTheControllerAKnobBecomes) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  const std::string prefs = WriteRemotePreferences(session, {Knob(kFader, 20)});
  ASSERT_FALSE(prefs.empty());
  const std::string song = program_test::WriteQuarterNotes(session.home().File("short.mid"), {60, 62}, {100, 100});
  ASSERT_TRUE(session.StartProgram({song}));
  ASSERT_NO_FATAL_FAILURE(OpenWidenedRemoteWindow(session));

  // A click selects the row; then the button held on its parameter column opens the column's
  // pop-up, and 74 is chosen by moving there and letting go.
  session.x().Click(kParameterX, kFirstRowY);
  ASSERT_TRUE(session.WaitUntilSettled());
  const int width = session.x().windowWidth();
  auto place = [&](const std::vector<uint32_t>& was, const std::vector<uint32_t>& drawn, int* x, int* y) {
    const DrawnBox box = ChangedBox(was, drawn, width);
    if (box.right <= box.left) return false;
    const int margin = std::max(0, (box.bottom - box.top - kNumberRows * kPopUpRowHeight) / 2);
    const int column = 74 / kNumberRows, row = 74 % kNumberRows;
    *x = box.left + (box.right - box.left) * (2 * column + 1) / (2 * kNumberColumns);
    *y = box.top + margin + row * kPopUpRowHeight + kPopUpRowHeight / 2;
    return true;
  };
  ASSERT_TRUE(session.x().PopUpDragTo(kParameterX, kFirstRowY, place)) << "the parameter column's pop-up did not open\n"
                                                                       << session.Errors();
  ASSERT_TRUE(session.WaitUntilSettled());

  std::vector<std::vector<uint8_t>> kept = QuitAndReadPreferences(session, prefs);
  ASSERT_EQ(kept.size(), 1u) << session.Errors();
  EXPECT_EQ(ReadU16BE(&kept[0][4]), 20) << "the action";
  EXPECT_EQ(ReadU32BE(&kept[0][6]), 74u) << "the controller the knob becomes";
}

// A knob assigned to send a registered parameter: a click on its row's parameter column asks
// for the parameter number, 1000 is typed and kept (the preferences file written at Quit holds
// it); typed again and cancelled, the number stays as it was.
TEST(RemoteControl, TheParameterColumnTakesATypedParameterNumber) {
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  constexpr uint16_t kToRegisteredParameter = 21;
  const std::string prefs = WriteRemotePreferences(session, {Knob(kFader, kToRegisteredParameter)});
  ASSERT_FALSE(prefs.empty());
  ASSERT_TRUE(session.StartProgram({}));
  ASSERT_NO_FATAL_FAILURE(OpenWidenedRemoteWindow(session));

  struct Step {
    const char* typed;
    const char* key;  // Return keeps, Escape cancels
  } const steps[] = {{"1000", "Return"}, {"5", "Escape"}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.typed);
    std::vector<uint32_t> before = session.Screen();
    session.x().Click(kParameterX, kFirstRowY);
    ASSERT_TRUE(session.WaitUntilDialogUp(before)) << "no parameter number asked for\n" << session.Errors();
    session.Type(step.typed);
    session.Key(step.key);
    ASSERT_TRUE(session.WaitUntilSettled());
  }

  std::vector<std::vector<uint8_t>> kept = QuitAndReadPreferences(session, prefs);
  ASSERT_EQ(kept.size(), 1u) << session.Errors();
  EXPECT_EQ(ReadU16BE(&kept[0][4]), kToRegisteredParameter) << "the action";
  EXPECT_EQ(ReadU32BE(&kept[0][6]), 1000u) << "the parameter number typed, not the one cancelled";
}

// The source column of a knob offers the MIDI inputs the program takes (the test's keyboard
// among them) above "All Inputs", the knob's source now, whose row lies under the cell's
// bottom; the input just above it becomes the knob's source, kept with its name in the
// preferences file written at Quit.
TEST(RemoteControl, TheSourceColumnChoosesAnInputFromTheInputSourceMenu) {
  program_test::MidiKeyboard keys;
  if (!keys.Open("rcsource-")) GTEST_SKIP() << "no JACK server runs";
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  const std::string prefs = WriteRemotePreferences(session, {Knob(kFader, 20)});
  ASSERT_FALSE(prefs.empty());
  const std::string song = program_test::WriteQuarterNotes(session.home().File("source.mid"), {60, 62}, {100, 100});
  ASSERT_TRUE(session.StartProgram({song}));
  ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
  ASSERT_TRUE(WaitUntil([&] {
    for (const std::string& client : program_test::JackClientsOf(session.pid()))
      if (keys.Feeds(client)) return true;
    return false;
  })) << "the program took no MIDI from the keyboard\n" << session.Errors();
  ASSERT_NO_FATAL_FAILURE(OpenRemoteWindow(session));
  const int sourceX = kWindowLeft + Widened(150);
  session.x().Click(sourceX, kFirstRowY);
  ASSERT_TRUE(session.WaitUntilSettled());
  const int width = session.x().windowWidth();
  auto place = [&](const std::vector<uint32_t>& was, const std::vector<uint32_t>& drawn, int* x, int* y) {
    const DrawnBox box = ChangedBox(was, drawn, width);
    const int rows = (box.bottom - box.top) / kPopUpRowHeight;
    if (box.right <= box.left || rows < 2) return false;
    const int margin = (box.bottom - box.top - rows * kPopUpRowHeight) / 2;
    *x = box.left + 10;
    *y = box.bottom - margin - kPopUpRowHeight - kPopUpRowHeight / 2;
    return true;
  };
  ASSERT_TRUE(session.x().PopUpDragTo(sourceX, kFirstRowY, place)) << "the source menu was not drawn\n" << session.Errors();
  ASSERT_TRUE(session.WaitUntilSettled());
  std::vector<std::vector<uint8_t>> kept = QuitAndReadPreferences(session, prefs);
  ASSERT_EQ(1u, kept.size()) << session.Errors();
  EXPECT_NE(0u, ReadU32BE(&kept[0][44])) << "the knob still takes every source";
  EXPECT_GT(kept[0][80], 0) << "the source's name was not kept";
}

// The controllers heard from `from` on whose numbers are those of a parameter number and its
// data entry (6, 38, 98..101), each as {number, value}, whatever their channel.
std::vector<std::pair<int, int>> ParameterControllers(const program_test::MidiCapture& capture, size_t from) {
  std::vector<std::pair<int, int>> heard;
  std::vector<program_test::CapturedEvent> events = capture.Events();
  for (size_t i = from; i < events.size(); ++i) {
    const program_test::CapturedEvent& e = events[i];
    if (e.size != 3 || (e.bytes[0] & 0xF0) != 0xB0) continue;
    const int number = e.bytes[1];
    if (number == 6 || number == 38 || (number >= 98 && number <= 101)) heard.emplace_back(number, e.bytes[2]);
  }
  return heard;
}

std::string DescribeControllers(const std::vector<std::pair<int, int>>& controllers) {
  std::string text;
  for (const auto& [number, value] : controllers) text += std::to_string(number) + ":" + std::to_string(value) + " ";
  return text;
}

// Two knobs, one to send a registered and one a non-registered parameter: their numbers typed
// into their rows' parameter column (1000 and 4660), then each knob turned on a JACK keyboard
// of the test's own. With MIDI Thru on, the track's port hears, for each turn, the parameter
// number's high and low halves (101 and 100, or 99 and 98), the knob's value as data entry
// (6) and data entry's low half 38 at 0, in that order; the knob's own controller is not heard.
TEST(RemoteControl, ATypedParameterNumberIsSentAsParameterControllersOnTheTracksPort) {
  program_test::MidiCapture capture;
  program_test::MidiKeyboard knobs;
  if (!capture.Open("rpncap-") || !knobs.Open("rpnknobs-")) GTEST_SKIP() << "no JACK server runs";
  UserSession session;
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  constexpr uint8_t kRegisteredKnob = 16, kNonRegisteredKnob = 17;
  constexpr uint16_t kToRegistered = 21, kToNonRegistered = 22;
  const std::string document = session.home().File("rpn.msd");
  ASSERT_EQ("", MakeDocumentOnMidiOut1(document, {36}));
  ASSERT_FALSE(WriteRemotePreferences(session, {Knob(kRegisteredKnob, kToRegistered), Knob(kNonRegisteredKnob, kToNonRegistered)})
                   .empty());
  ASSERT_TRUE(session.StartProgram({document}));
  ASSERT_EQ("", ChooseOutputForMissing(session, capture.Name()));
  std::string program;
  ASSERT_TRUE(WaitUntil([&] {
    for (const std::string& client : program_test::JackClientsOf(session.pid()))
      if (capture.FedBy(client) && knobs.Feeds(client)) program = client;
    return !program.empty();
  })) << "the program is not connected to the test's clients\n" << session.Errors();
  knobs.KeepOnly(program);

  ASSERT_NO_FATAL_FAILURE(OpenWidenedRemoteWindow(session));
  const struct {
    int row;
    const char* typed;
  } numbers[] = {{0, "1000"}, {1, "4660"}};
  for (const auto& n : numbers) {
    SCOPED_TRACE(n.typed);
    std::vector<uint32_t> before = session.Screen();
    session.x().Click(kParameterX, kFirstRowY + 14 * n.row);
    ASSERT_TRUE(session.WaitUntilDialogUp(before)) << "no parameter number asked for\n" << session.Errors();
    session.Type(n.typed);
    session.Key("Return");
    ASSERT_TRUE(session.WaitUntilSettled());
  }
  ASSERT_TRUE(ShowKeyboardWithThru(session)) << "no keyboard window\n" << session.Errors();

  const struct Turn {
    uint8_t knob, value;
    std::vector<std::pair<int, int>> heard;
  } turns[] = {
      {kRegisteredKnob, 90, {{101, 1000 >> 7}, {100, 1000 & 127}, {6, 90}, {38, 0}}},
      {kNonRegisteredKnob, 33, {{99, 4660 >> 7}, {98, 4660 & 127}, {6, 33}, {38, 0}}},
  };
  for (const Turn& turn : turns) {
    SCOPED_TRACE(int(turn.knob));
    const size_t from = capture.Events().size();
    // Turned again when the loaded server overran and lost the turn or what it sent.
    const long at = capture.ActUntilHeard([&] { knobs.Send(0xB0, turn.knob, turn.value); },
                                          [&](size_t start) { return ParameterControllers(capture, start).size() >= turn.heard.size(); },
                                          kStepWait);
    std::vector<std::pair<int, int>> heard = ParameterControllers(capture, from);
    ASSERT_GE(at, 0) << "heard " << DescribeControllers(heard) << " (the server overran " << capture.Stalls()
                     << " times)\n" << session.Errors();
    // The knob's own controller never reaches the port.
    ASSERT_TRUE(capture.WaitForCycles(4, kStepWait));
    heard = ParameterControllers(capture, size_t(at));
    EXPECT_EQ(turn.heard, heard) << DescribeControllers(heard);
    std::vector<program_test::CapturedEvent> events = capture.Events();
    EXPECT_FALSE(std::any_of(events.begin() + long(from), events.end(), [&](const program_test::CapturedEvent& e) {
      return e.size == 3 && (e.bytes[0] & 0xF0) == 0xB0 && e.bytes[1] == turn.knob;
    })) << "the knob's own controller came through";
  }
  session.Key("q", {"Control_L"});
}

// A knob that drives a plug-in's parameter: Kars (Debian's dpf-plugins), found by a search in
// the plug-in chooser and dropped onto the song's track, plays it (the track's channel volume
// is 0, so the built-in synth is silent); the knob's row in the remote control window takes
// Kars's Volume from the parameter column's pop-up. With the song playing, the knob turned
// down on a JACK keyboard of the test's own silences the track and turned up makes it sound
// again; the preferences file written at Quit names the plug-in's slot and parameter.
TEST(RemoteControl, AKnobAssignedToAPluginsParameterChangesWhatThePluginPlays) {
  constexpr uint8_t kKnob = 1;
  constexpr uint16_t kPluginParameter = 23;
  constexpr uint32_t kVolume = 2;  // Kars's third parameter
  JackAudioRecorder recorder;
  if (!recorder.Open()) GTEST_SKIP() << "no JACK server runs";
  program_test::MidiKeyboard knobs;
  ASSERT_TRUE(knobs.Open("rcplugin-"));
  UserSession session;
  session.KeepHomeBare();  // the chooser as a first start's scan leaves it
  std::string why;
  if (!session.StartDisplay(&why)) GTEST_SKIP() << why;
  if (std::string missing; !session.UsePlugins(kRealPlugins, &missing)) GTEST_SKIP() << missing << " is not installed";
  std::vector<uint8_t> knob = Knob(kKnob, kPluginParameter);
  WriteU32BE(&knob[kInHigh], 127);
  WriteU32BE(&knob[kOutHigh], 127);
  const std::string prefs = WriteRemotePreferences(session, {knob, Knob(kPlayButton, 0), Knob(kStopButton, 1)});
  ASSERT_FALSE(prefs.empty());
  std::vector<int> pitches(240), velocities(240, 100);  // two minutes: longer than any wait below
  for (size_t i = 0; i < pitches.size(); ++i) pitches[i] = 60 + int(i % 12);
  const std::string song = program_test::WriteQuarterNotes(session.home().File("knob.mid"), pitches, velocities, {{7, 0}});
  ASSERT_TRUE(session.StartProgram({song}));
  ASSERT_TRUE(recorder.ConnectToProgram(session.pid(), kStepWait)) << session.Errors();
  std::string program;
  ASSERT_TRUE(WaitUntil([&] {
    for (const std::string& client : program_test::JackClientsOf(session.pid()))
      if (knobs.Feeds(client)) program = client;
    return !program.empty();
  })) << "the program took no MIDI from the keyboard\n" << session.Errors();
  knobs.KeepOnly(program);
  ASSERT_TRUE(session.WaitUntilWindowsShown()) << session.Errors();
  ASSERT_TRUE(session.WaitUntilPluginsExamined()) << session.Errors();

  // The chooser's one row left by the search, dropped on the track window's first row.
  ASSERT_TRUE(SearchInChooser(session, "Kars")) << "the chooser shows " << ShownChooserRows(session.x())
                                                << " rows for Kars\n" << session.Errors();
  session.x().Drag(kChooserLeft + 60, kChooserTop + kChooserFirstRow + kChooserRowHeight / 2, kFirstTrackX, kFirstTrackY);
  ASSERT_TRUE(session.WaitUntilSettled()) << session.Errors();

  // The row is selected first where its click opens nothing (between the channel and the
  // action), so that what the press on the parameter column draws is the pop-up alone.
  ASSERT_NO_FATAL_FAILURE(OpenWidenedRemoteWindow(session));
  session.x().Click(kWindowLeft + Widened(228), kFirstRowY);
  ASSERT_TRUE(session.WaitUntilSettled());
  // The pop-up lists the parameters of the chains' plug-ins (Kars's three, in the track's).
  constexpr int kKarsParameters = 3;
  auto place = [&](const std::vector<uint32_t>& was, const std::vector<uint32_t>& drawn, int* x, int* y) {
    const DrawnBox box = ChangedBox(was, drawn, session.x().windowWidth());
    if (box.right <= box.left) return false;
    const int margin = std::max(0, (box.bottom - box.top - kKarsParameters * kPopUpRowHeight) / 2);
    *x = (box.left + box.right) / 2;
    *y = box.top + margin + int(kVolume) * kPopUpRowHeight + kPopUpRowHeight / 2;
    return true;
  };
  ASSERT_TRUE(session.x().PopUpDragTo(kParameterX, kFirstRowY, place)) << "the parameters' pop-up did not open\n"
                                                                       << session.Errors();
  ASSERT_TRUE(session.WaitUntilSettled());

  // Play, then the knob down and up again while the song plays. The recording starts here: a
  // first start's examinations on a loaded machine outlast its length.
  ASSERT_TRUE(recorder.ListenFromNow(kStepWait));
  size_t from = recorder.FrameCount();
  knobs.Send(0xB0, kPlayButton, 127);
  ASSERT_TRUE(WaitUntil([&] { return HasSound(recorder.Frames(), 0.01f, from); })) << "Kars was not heard\n"
                                                                                    << session.Errors();
  // The knob turned to a value until what it does is heard. A loaded server may drop what the
  // test's keyboard wrote in a cycle it overran: the knob is then turned there once more, as a
  // player would; without an overrun one turn must do.
  auto turn = [&](uint8_t value, const std::function<bool()>& heard) {
    const int32_t stalls = knobs.Stalls();
    const int overruns = recorder.Overruns();
    knobs.Send(0xB0, kKnob, value);
    if (WaitUntil(heard)) return std::string();
    if (knobs.Stalls() == stalls && recorder.Overruns() == overruns) return std::string("no overrun");
    knobs.Send(0xB0, kKnob, value);
    if (WaitUntil(heard)) return std::string();
    return "after " + std::to_string(knobs.Stalls() - stalls) + " stalls and " +
           std::to_string(recorder.Overruns() - overruns) + " overruns";
  };
  from = recorder.FrameCount();
  const std::string silenced = turn(0, [&] { return FallenSilent(recorder, from); });
  EXPECT_EQ(silenced, "") << "Kars still sounds at volume 0\n" << session.Errors();
  if (silenced.empty()) {
    from = recorder.FrameCount();
    EXPECT_EQ(turn(127, [&] { return HasSound(recorder.Frames(), 0.01f, from); }), "") << "Kars stayed silent\n"
                                                                                      << session.Errors();
  }
  knobs.Send(0xB0, kStopButton, 127);

  std::vector<std::vector<uint8_t>> kept = QuitAndReadPreferences(session, prefs);
  ASSERT_EQ(kept.size(), 3u) << session.Errors();
  EXPECT_EQ(ReadU16BE(&kept[0][4]), kPluginParameter) << "the action";
  EXPECT_EQ(ReadU32BE(&kept[0][6]), kVolume) << "the parameter";
  EXPECT_NE(ReadU32BE(&kept[0][kPluginIdAt]), 0u) << "the plug-in's id";
  EXPECT_EQ(kept[0][kPluginSlotAt], 1) << "the plug-in's slot in the track's chain";
}

}  // namespace
}  // namespace acceptance
