/*
 * Helpers for program tests that run plug-ins: they set up a folder of copied plug-ins and examine
 * them, build and save a song whose first track plays a rack of those plug-ins, run the program
 * once so it examines them too, and drive its mixer window. SetUpPlugins has to run first: it
 * fills the plug-in table that IndexOf and PluginInfoAt read. The program's state is read by
 * polling its dump with DumpUntil. The mixer's changes are seen as changes in its height, and the
 * engine's state as the three numbers EngineLine parses.
 */
#include "tests/shell/program/plugin_song_program.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/files/folders.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/insert_racks.h"
#include "plugins/devices/plugin_devices.h"
#include "plugins/library/plugin_discovery.h"
#include "plugins/library/plugin_examination.h"
#include "plugins/library/plugin_info_file.h"
#include "plugins/library/plugin_loading.h"
#include "plugins/library/plugin_table.h"
#include "base/preferences_file.h"
#include "mixer/window/mixer_layout.h"
#include "song/events/event_lists.h"
#include "song/events/seq_event.h"
#include "song/instruments/instrument_record.h"
#include "song/instruments/rack_automation_fields.h"
#include "song/instruments/rack_sharing.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_length.h"
#include "song/model/utility_track_access.h"
#include "tests/plugins/library/plugin_test_folders.h"
#include "tests/shell/program/wav_capture_reading.h"

namespace program_test {

namespace {
// The device id asked for at registration; RegisterPluginDevice takes it by pointer, and the
// track's MIDI output takes the id as the call leaves it.
constexpr int32_t kDevice = 5;
}  // namespace

void PluginSongProgramTest::SetUpPlugins(const std::vector<std::string>& paths) {
  std::string why;
  // Any skip here leaves the document test unset, so nothing below runs without a display and
  // every plug-in file.
  if (!x.Start(&why)) GTEST_SKIP() << why;
  for (const std::string& path : paths)
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no " << path;
  UsePluginTestFolders(home_, prefs_, homeEnv_, vstEnv_);
  ResetPluginTable();
  DocumentTest::SetUp();
  // Copies, not links: the song names each file by its own path.
  for (const std::string& path : paths)
    std::filesystem::copy_file(path, plugins_.File(std::filesystem::path(path).filename().string()));
  FoundPlugin found;
  found.cache = Handle();
  // Only the session's plug-in folder is enumerated, so the table holds just the copies made
  // above.
  ASSERT_EQ(noErr, EnumerateBundlesInFolder(false, &found, plugins_.path(), nullptr));
  ExamineNewPlugins(0);
  // The wait is bounded; a test fails here rather than looking up plug-ins whose examination never
  // ended.
  ASSERT_TRUE(WaitForPluginExaminations(120000));
}

void PluginSongProgramTest::TearDown() {
  // Wait(0) below zero is taken as the program still running, and only then is it terminated.
  if (program_.Wait(0) < 0) program_.Terminate();
  StopPluginExaminations();
  ResetPluginTable();
  DocumentTest::TearDown();
  RegisterStandardFolder(kPreferencesFolderType, "");
  ForgetPluginInfoFileSpec();
  ForgetPrefsFileSpec();
}

int MenuItemHeight(const std::string& dump) {
  // The item height is the gap between the tops of items 1 and 2 of menu 428, e.g. 25 and 43 give
  // 18. It is 0 when either is missing from the dump, which callers assert against.
  std::vector<int> first = Rectangle(dump, "item 428 1 "), second = Rectangle(dump, "item 428 2 ");
  return first.size() == 4 && second.size() == 4 ? second[1] - first[1] : 0;
}

int MenuItemMiddle(int itemHeight, int top, int items, int separators) {
  // Example: item height 18, menu top 100, 3 items and 2 separators above give 100 + 5 + 54 + 18 +
  // 9 = 186, the middle of the fourth item.
  constexpr int kMenuTop = 5;          // the first item's top below the menu's
  constexpr int kSeparatorHeight = 9;  // a menu's separator line
  return top + kMenuTop + items * itemHeight + separators * kSeparatorHeight + itemHeight / 2;
}

std::vector<int64_t> EngineLine(const std::string& dump) {
  std::vector<std::string> lines = DumpLines(dump, "engine");
  long long prepared = 0, preparations = 0, passes = 0;
  // The first "engine" line is read as prepared flag, preparation count and pass count. The result
  // is empty when that line is absent or malformed, so callers check for size 3 before indexing.
  if (lines.empty() || std::sscanf(lines[0].c_str(), "%lld %lld %lld", &prepared, &preparations, &passes) != 3) return {};
  return {prepared, preparations, passes};
}

std::pair<int64_t, int64_t> PluginSongProgramTest::PreparationsOverIdlePasses(int64_t above, std::string* dump) {
  constexpr int64_t kPasses = 40;
  *dump = DumpUntil(program_, dumpFile, [&](const std::string& d) {
    std::vector<int64_t> e = EngineLine(d);
    std::vector<std::string> t = DumpLines(d, "transport");
    // The first wait needs the engine prepared with more than `above` preparations and a transport
    // line beginning with "0 ".
    return e.size() == 3u && e[0] == 1 && e[1] > above && !t.empty() && t[0].rfind("0 ", 0) == 0;
  });
  std::vector<int64_t> first = EngineLine(*dump);
  // -1 as the first count means that state never came.
  if (first.size() != 3u || first[0] != 1 || first[1] <= above) return {-1, -1};
  *dump = DumpUntil(program_, dumpFile, [&](const std::string& d) {
    std::vector<int64_t> e = EngineLine(d);
    // Then 40 more passes are waited for, for up to 30. The pair is the preparation count before
    // and after, with -1 second when the passes never came, so a caller can see whether the engine
    // was prepared again while idle.
    return e.size() == 3u && e[2] >= first[2] + kPasses;
  }, 30);
  std::vector<int64_t> last = EngineLine(*dump);
  if (last.size() != 3u || last[2] < first[2] + kPasses) return {first[1], -1};
  return {first[1], last[1]};
}

int32_t PluginSongProgramTest::IndexOf(const std::string& fileName) {
  for (int32_t i = 0; i < CountPlugins(); ++i)
    if (std::filesystem::path(PluginInfoAt(i)->path).filename() == fileName) return i;
  return -1;
}

void PluginSongProgramTest::SaveSongOnRack(const std::string& name, const std::vector<int32_t>& plugins,
                                           uint32_t endTick, const std::function<void(uint32_t head)>& inspect) {
  // The one-track form fills track 0 through FillTrack(0, 60, 0).
  SaveSongOnRack(name, plugins, endTick, 1, [&] { FillTrack(0, 60, 0); }, inspect);
}

void PluginSongProgramTest::SaveSongOnRack(const std::string& name, const std::vector<int32_t>& plugins,
                                           uint32_t endTick, int32_t tracks, const std::function<void()>& fill) {
  SaveSongOnRack(name, plugins, endTick, tracks, fill, nullptr);
}

void PluginSongProgramTest::SetTrackNotes(int32_t index, const std::vector<uint32_t>& ticks, uint8_t key,
                                          uint16_t duration) {
  SetCurrentTrackIndex(index);
  // Each note is a long event, note-on 0x90 of `key` at velocity 100 for `duration`. The bytes
  // after the last event stay zero for the end record.
  std::vector<uint8_t> bytes(ticks.size() * kLongEventSize + kEndRecordSize, 0);
  for (size_t i = 0; i < ticks.size(); ++i) FillLongEvent(&bytes[i * kLongEventSize], ticks[i], 0x90, key, 100, duration);
  ASSERT_EQ(noErr, EnsureTrackEventList());
  Handle list = GetCurrentTrackEventList();
  SetHandleSize(list, Size(bytes.size()));
  ASSERT_EQ(noErr, MemError());
  std::memcpy(*list, bytes.data(), bytes.size());
  // The track's byte count is written big-endian to match the list just copied in.
  WriteU32BE(gCurrentTrack + kTrackEventBytes, uint32_t(bytes.size()));
}

void PluginSongProgramTest::SaveSongOnRack(const std::string& name, const std::vector<int32_t>& plugins,
                                           uint32_t endTick, int32_t tracks, const std::function<void()>& fill,
                                           const std::function<void(uint32_t head)>& inspect) {
  MakeSong(0, tracks);
  fill();
  SetSongEndTick(endTick);
  SetCurrentTrackIndex(0);
  OSErr err = noErr;
  // The rack is made at 44100 Hz, the rate each plug-in is loaded at below.
  Handle rack = EnsureInsertRack(gCurrentTrack + kTrackInsertRack, 44100.0f, true, &err);
  ASSERT_EQ(err, noErr);
  uint32_t head = GetRackChainHead(rack);
  // LoadPlugin adds to the chain through &head, and the count check then confirms that every load
  // joined it.
  for (int32_t index : plugins) ASSERT_EQ(noErr, LoadPlugin(index, 44100.0, -1, &head, kLoadSilent));
  ASSERT_EQ(int32_t(plugins.size()), CountChainPlugins(head));
  SetRackChainHead(rack, head);
  SetRackFlags(rack, uint8_t(GetRackFlags(rack) | kRackFlagInstrument));
  // `inspect` sees the chain before the rack is registered as a device.
  if (inspect) inspect(head);
  int32_t id = kDevice;
  ASSERT_EQ(noErr, RegisterPluginDevice(rack, &id, -1));
  SetCurrentTrackIndex(0);
  // The track becomes a plug-in device track that sends to the registered id.
  gCurrentTrack[kTrackType] = kDeviceKindPlugin;
  gCurrentTrack[kTrackMidiOutput] = uint8_t(id);
  gCurrentTrack[kTrackFlags] |= kTrackFlagAudible;  // as the track of a new song: it plays
  ASSERT_EQ(noErr, Save(name));
  // After the save, the chain's plug-ins are released and the head cleared, so the test process
  // keeps none of them loaded.
  ReleaseChainPlugins(GetRackChainHead(rack));
  SetRackChainHead(rack, 0);
}

bool PluginSongProgramTest::ExamineInFirstRun(const std::vector<uint32_t>& ids) {
  env = SessionEnvironment(x, session_, dumpFile);
  env.insert_or_assign("VST_PATH", plugins_.path());
  // The first run plays to the null output and starts no JACK server. `env` is left set for the
  // caller's next Start.
  env.insert_or_assign("ZARIN_AUDIO_DEVICE", std::string("Null Output"));
  env.insert_or_assign("JACK_NO_START_SERVER", std::string("1"));
  if (!program_.Start({}, env, session_.File("errors.txt"))) return false;
  auto known = [&] {
    for (uint32_t id : ids)
      if (!FolderKnowsId(session_.File("config"), id)) return false;
    return true;
  };
  // The wait is bounded at 60. It ends once every id is found in the session's config folder.
  zarin_test::WaitUntil([&] { return known(); }, 60, 100);
  // A plug-in's id is kept before its examination answers (a slow one, such as amsynth, may
  // still be examined): the program settles only once the examinations are done.
  bool examined = known() && x.FindProgramWindow(kScreenWidth, kScreenHeight) && x.Settle(kProgramWait, true);
  // The program is quit whether or not the examination finished; only the result reports it.
  QuitDiscardingChanges(program_, x, dumpFile);
  return examined;
}

bool PluginSongProgramTest::OpenExpandedMixer(int itemHeight, WindowLine* mixer, std::string* dump) {
  if (!ChooseWindowMenuItem(x, program_.Dump(dumpFile), kWindowMenuMixerItem)) return false;
  *dump = DumpUntil(program_, dumpFile, [](const std::string& d) { return WindowOfKind(d, kMixerKind).visible; });
  *mixer = WindowOfKind(*dump, kMixerKind);
  if (!mixer->visible) return false;
  // The collapsed height is the baseline; the mixer counts as expanded once it is taller.
  const int collapsed = mixer->bottom - mixer->top;
  const int h = mixer->left + 300, v = mixer->top + 10;
  // The header's contextual menu, left open where it was pressed, then its item clicked.
  if (!x.PopUpDrag(h, v, h, v, kProgramWait, kMenuPixels, 3)) return false;
  // The item clicked follows three items and two separators of the header's menu.
  x.Drag(h + 20, MenuItemMiddle(itemHeight, v, 3, 2), h + 20, MenuItemMiddle(itemHeight, v, 3, 2));
  *dump = DumpUntil(program_, dumpFile, [&](const std::string& d) {
    WindowLine w = WindowOfKind(d, kMixerKind);
    return w.visible && w.bottom - w.top > collapsed;
  });
  *mixer = WindowOfKind(*dump, kMixerKind);
  return mixer->visible && mixer->bottom - mixer->top > collapsed;
}

bool PluginSongProgramTest::RaiseMixer(WindowLine* mixer, std::string* dump) {
  const std::string mixerKind = std::to_string(kMixerKind);
  *dump = program_.Dump(dumpFile);
  // The Window menu is used only when the mixer is not already in front.
  if (!HasLine(*dump, "front", mixerKind)) {
    if (!ChooseWindowMenuItem(x, program_.Dump(dumpFile), kWindowMenuMixerItem)) return false;
    *dump = DumpUntil(program_, dumpFile, [&](const std::string& d) { return HasLine(d, "front", mixerKind); });
  }
  constexpr int kTitleBar = 8;        // the title bar's middle above the window's content
  constexpr int kRaisedTitleY = 120;  // where the title bar is dragged to
  const WindowLine low = WindowOfKind(*dump, kMixerKind);
  *mixer = low;
  if (!low.visible) return false;
  // The title bar is dragged to y 120 only when it stands below that. Success means the window's
  // top moved up.
  if (low.top - kTitleBar <= kRaisedTitleY) return true;  // it stands there already
  x.Drag(low.left + 300, low.top - kTitleBar, low.left + 300, kRaisedTitleY);
  *dump = DumpUntil(program_, dumpFile, [&](const std::string& d) { return WindowOfKind(d, kMixerKind).top < low.top; });
  *mixer = WindowOfKind(*dump, kMixerKind);
  return mixer->visible && mixer->top < low.top;
}

bool PluginSongProgramTest::RemoveFromMixer(const WindowLine& mixer, int16_t rowTop, std::string* dump) {
  const Rect remove = MixerRemoveButtonRect(true, rowTop);
  // The click lands in the middle of the Remove button of the row at `rowTop`, in window
  // coordinates offset by the mixer's position.
  const int h = mixer.left + (remove.left + remove.right) / 2, v = mixer.top + (remove.top + remove.bottom) / 2;
  const int height = mixer.bottom - mixer.top;
  x.Drag(h, v, h, v);
  auto shrank = [&](const std::string& d) {
    WindowLine w = WindowOfKind(d, kMixerKind);
    return w.visible && w.bottom - w.top < height;
  };
  *dump = DumpUntil(program_, dumpFile, shrank);
  // The removal counts only once the mixer is shorter than before the click, which happens when
  // its row is gone.
  return shrank(*dump);
}

}  // namespace program_test
