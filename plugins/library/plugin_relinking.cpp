#include "plugins/library/plugin_relinking.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/dialogs/param_text.h"
#include "platform/events/classic_events.h"
#include "platform/files/aliases.h"
#include "platform/memory/memory.h"
#include "platform/system/host_time.h"
#include "plugins/library/click_plugin.h"
#include "plugins/host/insert_chains.h"
#include "plugins/library/plugin_loading.h"
#include "plugins/library/plugin_name_split.h"
#include "plugins/library/plugin_examination.h"
#include "plugins/library/plugin_list_state.h"
#include "plugins/library/plugin_table.h"
#include "plugins/library/plugin_table_entries.h"
#include "base/error_report_hooks.h"
#include "base/progress_hooks.h"
#include "platform/threads/thread_pauses.h"

namespace {

constexpr uint32_t FourCharCode(const char (&c)[5]) {
  return uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 | uint32_t(uint8_t(c[2])) << 8 | uint8_t(c[3]);
}

constexpr uint32_t kEquivalentPluginIds[16] = {
    FourCharCode("KSNX"), 0x000798A8,           FourCharCode("Srge"), FourCharCode("cjs3"),
    FourCharCode("IKS2"), 0x0002D54A,           FourCharCode("iDrm"), FourCharCode("iZiD"),
    FourCharCode("Styl"), FourCharCode("StyM"), FourCharCode("ZuDR"), FourCharCode("AMBR"),
    FourCharCode("BFDm"), FourCharCode("BFDs"), FourCharCode("FTms"), FourCharCode("FTim")};
constexpr uint32_t kSameIds[3] = {FourCharCode("ST21"), FourCharCode("12TS"), FourCharCode("st21")};

std::vector<uint32_t> gReportedMissingPlugins;

// A saved plug-in (id and kind) the search went through the table for in vain, since the
// last ForgetVainPluginSearches.
struct VainSearch {
  uint32_t id;
  uint8_t kind;
  bool idOnly;
  bool operator==(const VainSearch&) const = default;
};
std::vector<VainSearch> gVainPluginSearches;

bool IsSameIdGroup(uint32_t id) { return std::find(std::begin(kSameIds), std::end(kSameIds), id) != std::end(kSameIds); }

bool IsOldVst(uint8_t kind) { return kind == kPluginKindVstOld1 || kind == kPluginKindVstOld2; }

constexpr uint8_t kPluginKindSavedFile = 4;  // a plug-in file saved by its alias alone

// The kinds whose saved file becomes a table entry of its own.
bool AddsAsFileEntry(uint8_t kind) {
  return kind == kPluginKindVstResource || kind == kPluginKindSavedFile || IsOldVst(kind);
}

// A new entry from a copy of the alias; -1 when it cannot be made.
int32_t AddFileEntry(const FSSpec* location, Handle alias, uint8_t kind) {
  Handle copy = alias;
  if (HandToHand(&copy) != noErr || !copy) return -1;
  int32_t index = -1;
  if (AddPluginTableEntry(location, copy, nullptr, kind, Handle(), &index) != noErr) return -1;
  return index;
}

int32_t AddBundleEntry(const FSSpec* location) {
  bool added = false;
  if (AddBundleToPluginTable(location, &added) != noErr || !added) return -1;
  return FindPluginBySpec(location);
}

// The kinds a saved plug-in may be found as.
bool KindsAgree(uint8_t entryKind, uint8_t savedKind, bool idOnly) {
  if (idOnly || IsVstKind(savedKind)) return IsVstKind(entryKind);
  return entryKind == savedKind;
}

// An entry without an id is loaded once, not inserted and without an alert, to learn its id.
void LearnIdByTrial(int32_t index) {
  PluginInfo* entry = PluginInfoAt(index);
  if (!entry || entry->uniqueId != 0 || !(entry->entryFlags & kPluginEntryUsable)) return;
  if (ContainsIgnoringCase(entry->name, "Kontakt")) return;
  uint32_t head = 0;
  LoadPlugin(index, 44100.0, -1, &head, kLoadCheckLimit | kLoadNoInsert | kLoadSilent | kLoadTrial);
  for (int32_t n = CountChainPlugins(head) - 1; n >= 0; --n) {
    int32_t closed = 0;
    head = RemoveChainPlugin(head, &closed, n, 0);
  }
  if ((entry = PluginInfoAt(index)) && entry->openCount == 0) UnloadPluginBundle(entry);
}

// How long relinking waits for one plug-in's examination (those queued before it run first).
constexpr int32_t kExaminationWaitMs = 120000;

// An entry whose examination has not answered yet (a plug-in new to the information file, its
// file moved, say) is never loaded in the program: its id is learnt from the examination,
// waited for while the examinations run, the search's Cancel ending the wait.
void AwaitExamination(int32_t index, int32_t shownStep) {
  const uint64_t deadline = HostTimeNanos() + uint64_t(kExaminationWaitMs) * 1000000u;
  for (;;) {
    const PluginInfo* entry = PluginInfoAt(index);
    if (!entry || entry->failure != kPluginBeingExaminedErr) return;
    if (ServicePluginExaminations(100) == 0 || (shownStep > 0 && ProgressAskedToStop(shownStep))) return;
    PauseThreadMicros(10000);
    if (HostTimeNanos() >= deadline) return;
  }
}

bool IsBeingExamined(const PluginInfo* entry) { return entry && entry->failure == kPluginBeingExaminedErr; }

// IsRelinkCandidate with the step the search's progress shows (0 outside a search), whose
// Cancel ends a wait for an examination.
bool IsCandidateAt(int32_t index, uint32_t id, uint8_t kind, bool idOnly, int32_t shownStep) {
  const PluginInfo* entry = PluginInfoAt(index);
  if (!entry || !KindsAgree(entry->kind, kind, idOnly)) return false;
  if (entry->uniqueId == 0 && IsBeingExamined(entry)) AwaitExamination(index, shownStep);
  else if (entry->uniqueId == 0) LearnIdByTrial(index);
  entry = PluginInfoAt(index);
  return entry && entry->uniqueId != 0 && MatchPluginIds(entry->uniqueId, id);
}

}  // namespace

bool MatchPluginIds(uint32_t entryId, uint32_t id) {
  if (entryId == id) return true;
  if (IsSameIdGroup(entryId) && IsSameIdGroup(id)) return true;
  for (int32_t i = 0; i < 16; ++i)
    if (kEquivalentPluginIds[i] == id) return entryId == kEquivalentPluginIds[i ^ 1];
  return false;
}

int32_t FindRelinkCandidate(uint32_t id, uint8_t* kind, bool idOnly, bool* clearChannels) {
  uint8_t wanted = idOnly ? uint8_t(kPluginKindCodeOnly) : *kind;
  int32_t fallback = -1;
  for (int32_t i = 0, n = CountPlugins(); i < n; ++i) {
    const PluginInfo* entry = PluginInfoAt(i);
    if (entry->uniqueId == 0 || !MatchPluginIds(entry->uniqueId, id)) continue;
    if (IsVstKind(entry->kind) == IsVstKind(wanted) && IsOldVst(entry->kind) != IsOldVst(wanted)) {
      if (clearChannels) *clearChannels = true;
      wanted = entry->kind;
      if (!idOnly) *kind = wanted;
    }
    if (entry->kind == wanted || (wanted == kPluginKindCodeOnly && IsVstKind(entry->kind))) {
      if (idOnly) *kind = entry->kind;
      return i;
    }
    if (fallback < 0 || entry->kind == kPluginKindAuMusic) fallback = i;
  }
  if (fallback >= 0) {
    uint8_t found = PluginInfoAt(fallback)->kind;
    if (found == kPluginKindAuMusicEffect && *kind == kPluginKindAuEffect) *kind = kPluginKindAuMusicEffect;
  }
  return fallback;
}

bool IsRelinkCandidate(int32_t index, uint32_t id, uint8_t kind, bool idOnly) {
  return IsCandidateAt(index, id, kind, idOnly, 0);
}

int32_t SearchForMissingPlugin(ConstStr255Param name, uint32_t id, uint8_t kind, bool idOnly) {
  const VainSearch search{id, kind, idOnly};
  if (std::find(gVainPluginSearches.begin(), gVainPluginSearches.end(), search) != gVainPluginSearches.end())
    return -1;
  int32_t count = CountPlugins();
  BeginProgress(kProgressScanningPlugins, count);
  SetProgressLine(name);
  int32_t found = -1;
  for (int32_t i = 0; i < count && found < 0; ++i) {
    if (ProgressAskedToStop(i + 1)) break;
    const PluginInfo* entry = PluginInfoAt(i);
    if (entry && ((entry->entryFlags & kPluginEntryUsable) || IsBeingExamined(entry)) &&
        IsCandidateAt(i, id, kind, idOnly, i + 1))
      found = i;
  }
  EndProgress();
  // Clicks made while the search ran (on its Cancel or beside it) do not reach the windows.
  FlushEvents(mDownMask | mUpMask, 0);
  if (found < 0) gVainPluginSearches.push_back(search);
  return found;
}

void ForgetVainPluginSearches() { gVainPluginSearches.clear(); }

int32_t AddSavedPluginFile(Handle alias, uint8_t kind) {
  if (!AddsAsFileEntry(kind) && kind != kPluginKindVstBundle) return -1;
  FSSpec location;
  Boolean changed = false;
  if (!alias || !IsValidHandle(alias) || ResolveAlias(nullptr, alias, &location, &changed) != noErr) return -1;
  int32_t index = AddsAsFileEntry(kind) ? AddFileEntry(&location, alias, kind) : AddBundleEntry(&location);
  if (index >= 0) MarkPluginListChanged();
  return index;
}

void ReportMissingPlugin(ConstStr255Param name, uint32_t id) {
  if (WasPluginReportedMissing(id)) return;
  gReportedMissingPlugins.push_back(id);
  const unsigned char empty[1] = {0};
  ParamText(name, empty, empty, empty);
  if (gErrorReportHooks.showCautionAlert) gErrorReportHooks.showCautionAlert(kMissingPluginAlertId);
}

bool WasPluginReportedMissing(uint32_t id) {
  return std::find(gReportedMissingPlugins.begin(), gReportedMissingPlugins.end(), id) != gReportedMissingPlugins.end();
}

