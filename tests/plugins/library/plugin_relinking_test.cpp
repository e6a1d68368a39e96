// Finding a song's plug-ins in another machine's table: ids and their equivalents, the kind
// rules, plug-ins never trial-loaded, the search flushing the clicks made while it ran and not
// made again in vain, and the missing-plug-in alert told once per id.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/error_report_hooks.h"
#include "base/progress_hooks.h"
#include "platform/events/classic_events.h"
#include "plugins/library/plugin_relinking.h"
#include "plugins/library/plugin_table.h"
#include "tests/plugins/library/plugin_library_fixture.h"

namespace {

constexpr uint32_t Code(const char (&c)[5]) {
  return uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 | uint32_t(uint8_t(c[2])) << 8 | uint8_t(c[3]);
}

int32_t Add(const char* name, uint32_t id, uint8_t kind, bool usable = true) {
  PluginInfo info;
  info.name[0] = uint8_t(std::strlen(name));
  std::memcpy(info.name + 1, name, info.name[0]);
  info.uniqueId = id;
  info.kind = kind;
  info.entryFlags = usable ? kPluginEntryUsable : 0;
  return AppendPluginInfo(info);
}

using PluginRelinking = PluginLibraryTest;

TEST_F(PluginRelinking, IdsMatchThemselvesAndTheirEquivalentsOnly) {
  struct Case {
    uint32_t entry, saved;
    bool match;
  };
  const Case cases[] = {
      {Code("Abcd"), Code("Abcd"), true},
      {0x000798A8, Code("KSNX"), true},
      {Code("KSNX"), 0x000798A8, true},
      {Code("cjs3"), Code("Srge"), true},
      {Code("FTim"), Code("FTms"), true},
      {Code("ST21"), Code("st21"), true},
      {Code("12TS"), Code("ST21"), true},
      {Code("st21"), Code("12TS"), true},
      {Code("Srge"), Code("KSNX"), false},  // listed ids of other pairs
      {Code("iZiD"), Code("Styl"), false},
      {Code("Abcd"), Code("KSNX"), false},
      {Code("KSNX"), Code("Abcd"), false},  // an id not listed matches nothing else
  };
  for (const Case& c : cases) EXPECT_EQ(c.match, MatchPluginIds(c.entry, c.saved)) << std::hex << c.entry << " " << c.saved;
}

TEST_F(PluginRelinking, TheSavedKindDecidesAmongEntriesOfTheId) {
  uint8_t kind = kPluginKindVstBundle;
  bool clear = false;
  EXPECT_EQ(-1, FindRelinkCandidate(Code("KSNX"), &kind, false, &clear)) << "an empty table";

  Add("Other", Code("Othr"), kPluginKindVstBundle);
  int32_t bundle = Add("New", 0x000798A8, kPluginKindVstBundle);
  kind = kPluginKindVstBundle;
  EXPECT_EQ(bundle, FindRelinkCandidate(Code("KSNX"), &kind, false, &clear)) << "an equivalent id of the saved kind";

  // A saved old VST meets a bundle first (only one of them old): the entry's kind is taken and
  // the saved channel counts are not its.
  ResetPluginTable();
  bundle = Add("New", Code("Abcd"), kPluginKindVstBundle);
  kind = kPluginKindVstOld1;
  clear = false;
  EXPECT_EQ(bundle, FindRelinkCandidate(Code("Abcd"), &kind, false, &clear));
  EXPECT_TRUE(clear);
  EXPECT_EQ(kPluginKindVstBundle, kind);

  // Components: no effect of the id; the first entry is kept, a later music device replaces it,
  // and a music effect found for a saved effect makes the saved kind a music effect.
  ResetPluginTable();
  int32_t generator = Add("Gen", Code("Cmpo"), kPluginKindAuGenerator);
  int32_t music = Add("Music", Code("Cmpo"), kPluginKindAuMusic);
  kind = kPluginKindAuEffect;
  EXPECT_EQ(music, FindRelinkCandidate(Code("Cmpo"), &kind, false, &clear));
  EXPECT_NE(generator, music);
  ResetPluginTable();
  int32_t musicEffect = Add("Fx", Code("Cmpo"), kPluginKindAuMusicEffect);
  kind = kPluginKindAuEffect;
  EXPECT_EQ(musicEffect, FindRelinkCandidate(Code("Cmpo"), &kind, false, &clear));
  EXPECT_EQ(kPluginKindAuMusicEffect, kind);

  // By id alone (preference bit 2): any VST kind.
  ResetPluginTable();
  int32_t oldVst = Add("Old", Code("Abcd"), kPluginKindVstOld2);
  kind = kPluginKindAuEffect;
  EXPECT_EQ(oldVst, FindRelinkCandidate(Code("Abcd"), &kind, true, &clear));
  EXPECT_TRUE(IsRelinkCandidate(oldVst, Code("Abcd"), kPluginKindAuEffect, true));
  EXPECT_FALSE(IsRelinkCandidate(oldVst, Code("Abcd"), kPluginKindAuEffect, false)) << "kinds must agree";
}

TEST_F(PluginRelinking, APlugInNamedKontaktIsNeverLoadedOnTrial) {
  int32_t kontakt = Add("Native: Kontakt 5", 0, kPluginKindVstBundle);
  EXPECT_FALSE(IsRelinkCandidate(kontakt, Code("Abcd"), kPluginKindVstBundle, false));
  EXPECT_EQ(0u, PluginInfoAt(kontakt)->loadCount);
  EXPECT_EQ(0u, PluginInfoAt(kontakt)->openCount);
  EXPECT_EQ(-1, SearchForMissingPlugin(PluginInfoAt(kontakt)->name, Code("Abcd"), kPluginKindVstBundle, false));
}

TEST_F(PluginRelinking, TheSearchFlushesTheClicksMadeWhileItRan) {
  int32_t other = Add("Maker: Other", Code("Othr"), kPluginKindVstBundle);
  ASSERT_EQ(noErr, PostEvent(mouseDown, 0));
  ASSERT_EQ(noErr, PostEvent(mouseUp, 0));
  ASSERT_EQ(noErr, PostEvent(keyDown, 'a'));
  EXPECT_EQ(-1, SearchForMissingPlugin(PluginInfoAt(other)->name, Code("Flsh"), kPluginKindVstBundle, false));
  EventRecord event;
  EXPECT_FALSE(EventAvail(mDownMask | mUpMask, &event)) << "the clicks are flushed";
  EXPECT_TRUE(EventAvail(keyDownMask, &event)) << "keys stay";
  FlushEvents(everyEvent, 0);
}

int32_t gSearchDialogs = 0;
bool gStopSearch = false;

// A saved plug-in searched for in vain is not searched for again (no second dialog) until the
// searches are forgotten; one found, or another kind of the id, is searched for each time.
TEST_F(PluginRelinking, ASearchMadeInVainIsNotMadeAgainUntilForgotten) {
  ProgressHooks saved = gProgressHooks;
  gProgressHooks = {};
  gProgressHooks.open = [](int16_t message, int32_t) -> int16_t {
    if (message == kProgressScanningPlugins) ++gSearchDialogs;
    return 0;
  };
  gProgressHooks.setValue = [](int32_t) -> int16_t { return gStopSearch ? kProgressCancelledErr : 0; };
  ForgetVainPluginSearches();
  int32_t there = Add("Maker: There", Code("Thre"), kPluginKindVstBundle);
  const unsigned char name[] = "\004Gone";
  struct Step {
    const char* what;
    uint32_t id;
    uint8_t kind;
    bool stop, forget;
    int32_t found, dialogs;
  };
  const Step steps[] = {
      {"a first search", Code("Gone"), kPluginKindVstBundle, false, false, -1, 1},
      {"the same again", Code("Gone"), kPluginKindVstBundle, false, false, -1, 1},
      {"another kind of the id", Code("Gone"), kPluginKindAuEffect, false, false, -1, 2},
      {"after forgetting", Code("Gone"), kPluginKindVstBundle, false, true, -1, 3},
      {"a plug-in found", Code("Thre"), kPluginKindVstBundle, false, false, there, 4},
      {"found again", Code("Thre"), kPluginKindVstBundle, false, false, there, 5},
      {"a search the user stopped", Code("Stop"), kPluginKindVstBundle, true, false, -1, 6},
      {"the stopped one again", Code("Stop"), kPluginKindVstBundle, false, false, -1, 6},
  };
  gSearchDialogs = 0;
  for (const Step& step : steps) {
    if (step.forget) ForgetVainPluginSearches();
    gStopSearch = step.stop;
    EXPECT_EQ(step.found, SearchForMissingPlugin(name, step.id, step.kind, false)) << step.what;
    EXPECT_EQ(step.dialogs, gSearchDialogs) << step.what;
  }
  gStopSearch = false;
  ForgetVainPluginSearches();
  gProgressHooks = saved;
}

int16_t gAlertsShown = 0;
int16_t gLastAlert = 0;

TEST_F(PluginRelinking, AMissingPlugInIsToldOncePerId) {
  ErrorReportHooks saved = gErrorReportHooks;
  gErrorReportHooks.showCautionAlert = [](int16_t id) -> int16_t {
    ++gAlertsShown;
    gLastAlert = id;
    return 1;
  };
  const unsigned char name[] = "\004Gone";
  uint32_t first = Code("Mis1"), second = Code("Mis2");
  EXPECT_FALSE(WasPluginReportedMissing(first));
  for (int track = 0; track < 3; ++track) ReportMissingPlugin(name, first);
  EXPECT_EQ(1, gAlertsShown) << "the same plug-in on three tracks";
  EXPECT_EQ(kMissingPluginAlertId, gLastAlert);
  EXPECT_TRUE(WasPluginReportedMissing(first));
  ReportMissingPlugin(name, second);
  EXPECT_EQ(2, gAlertsShown);
  gErrorReportHooks = saved;
}

}  // namespace
