// The real zarin program on a song whose track holds two real plug-ins (LSP's delay
// compensator and compressor), made and saved here with the plug-in host. The program
// examines them on a first run; then the delay's file moves to another folder of the search
// path and the compressor's is taken away. Started on the song, the program finds the delay in
// its new folder by its id (its examination there answers after the program started), tells of
// the compressor once by an alert, and the song saved again holds both: the delay with its
// parameters and its new file, the compressor's saved state as it was, for a later save.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "plugins/host/insert_chains.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/host/plugin_parameters.h"
#include "plugins/library/plugin_table.h"
#include "tests/shell/program/plugin_song_program.h"
#include "tests/shell/program/program_session.h"
#include "tests/shell/program/saved_notes.h"

namespace {

using namespace program_test;

constexpr const char* kDelay = "/usr/lib/vst/lsp-plugins/comp-delay-mono.so";
constexpr const char* kCompressor = "/usr/lib/vst/lsp-plugins/compressor-mono.so";
constexpr const char* kDelayFile = "comp-delay-mono.so";
constexpr const char* kCompressorFile = "compressor-mono.so";
constexpr int kEditorKind = 4;
constexpr int kMissingPluginAlert = 566;

class SongPluginsRelink : public PluginSongProgramTest {
 protected:
  void SetUp() override { SetUpPlugins({kDelay, kCompressor}); }
  zarin_test::TempFolder moved_, gone_;
};

TEST_F(SongPluginsRelink, AMovedPlugInIsFoundByItsIdAndAMissingOneIsToldAndKept) {
  const int32_t delay = IndexOf(kDelayFile), compressor = IndexOf(kCompressorFile);
  ASSERT_GE(delay, 0);
  ASSERT_GE(compressor, 0);
  SaveSongOnRack("rack.bysq", {delay, compressor}, 4 * 480, [](uint32_t head) {
    // Each plug-in's parameters along a ramp of its own, none at its default.
    for (int32_t n = 0; n < 2; ++n) {
      PluginInstance* p = GetChainPlugin(head, n);
      for (uint32_t i = 0; p && i < p->parameterCount; ++i)
        SetPluginParameterChecked(p, int32_t(i), 0.1f + 0.3f * float(n) + 0.5f * float(i) / float(p->parameterCount),
                                  kSetParameterNormal);
    }
  });
  const std::vector<SavedPlugin> before = FirstTrackPluginsAsSaved(Path("rack.bysq"));
  ASSERT_EQ(2u, before.size());
  ASSERT_FALSE(before[0].values.empty());
  ASSERT_TRUE(ExamineInFirstRun({before[0].id, before[1].id})) << "the plug-ins were never examined";

  std::filesystem::rename(plugins_.File(kDelayFile), moved_.File(kDelayFile));
  std::filesystem::rename(plugins_.File(kCompressorFile), gone_.File(kCompressorFile));
  env["VST_PATH"] = plugins_.path() + ":" + moved_.path();
  const std::string errors = session_.File("errors.txt");
  ASSERT_TRUE(program_.Start({Path("rack.bysq")}, env, errors));
  const std::string told = " " + std::to_string(kMissingPluginAlert);
  std::string dump = DumpUntil(program_, dumpFile, [&](const std::string& d) { return HasLine(d, "alerts", told); });
  ASSERT_TRUE(HasLine(dump, "alerts", "1" + told)) << "the missing plug-in was not told once\n"
                                                   << dump << zarin_test::ReadWholeFile(errors);
  ASSERT_TRUE(x.FindProgramWindow(kScreenWidth, kScreenHeight));
  x.Chord({}, "Return");  // the alert's OK
  dump = DumpUntil(program_, dumpFile, [](const std::string& d) { return WindowOfKind(d, kEditorKind).visible; });
  ASSERT_TRUE(WindowOfKind(dump, kEditorKind).visible) << dump << zarin_test::ReadWholeFile(errors);
  EXPECT_TRUE(HasLine(dump, "alerts", "1" + told)) << "told once\n" << dump;

  // Save As, again.bysq typed into its dialog.
  ASSERT_TRUE(AnswerFileDialog(x, {"Control_L", "Shift_L"}, "s", session_.File("again.bysq")))
      << zarin_test::ReadWholeFile(errors);
  dump = DumpUntil(program_, dumpFile, [](const std::string& d) { return HasLine(d, "document", "again"); });
  ASSERT_TRUE(HasLine(dump, "document", "again")) << dump << zarin_test::ReadWholeFile(errors);
  x.Chord({"Control_L"}, "q");
  ASSERT_EQ(0, program_.Wait(kProgramWait)) << zarin_test::ReadWholeFile(errors);

  const std::vector<SavedPlugin> after = FirstTrackPluginsAsSaved(session_.File("again.bysq"));
  ASSERT_EQ(2u, after.size()) << "both plug-ins stay in the rack";
  EXPECT_EQ(before[0].id, after[0].id);
  EXPECT_EQ(moved_.File(kDelayFile), after[0].file) << "the delay is found in its new folder";
  EXPECT_EQ(before[0].values, after[0].values) << "with its parameters";
  EXPECT_EQ(before[1].id, after[1].id) << "the compressor's saved state is kept";
  EXPECT_EQ(before[1].values, after[1].values);
}

}  // namespace
