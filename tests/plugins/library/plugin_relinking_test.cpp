// Finding a song's plug-ins in another machine's table: ids and their equivalents, the kind
// rules, plug-ins never trial-loaded, the search flushing the clicks made while it ran, and the
// missing-plug-in alert told once per id.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/error_report_hooks.h"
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
  EXPECT_EQ(-1, SearchForMissingPlugin(PluginInfoAt(other)->name, Code("Abcd"), kPluginKindVstBundle, false));
  EventRecord event;
  EXPECT_FALSE(EventAvail(mDownMask | mUpMask, &event)) << "the clicks are flushed";
  EXPECT_TRUE(EventAvail(keyDownMask, &event)) << "keys stay";
  FlushEvents(everyEvent, 0);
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
