#include "plugins/library/plugin_examination.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <iterator>
#include <string>
#include <vector>

#include "platform/memory/memory.h"
#include "platform/threads/thread_pauses.h"
#include "platform/vst/vst_interface.h"
#include "plugins/library/plugin_bundles.h"
#include "plugins/library/plugin_categories.h"
#include "plugins/library/plugin_discovery.h"
#include "plugins/library/plugin_info_file.h"
#include "plugins/library/plugin_list_state.h"
#include "plugins/library/plugin_name_split.h"

namespace {

bool NeedsExamination(const PluginInfo* entry) {
  if (entry->examined || entry->failure != noErr) return false;
  if (entry->kind == kPluginKindVstBundle) return entry->bundle != 0;
  return IsAudioUnitKind(entry->kind) && entry->identity[0] != '\0';
}

void ReportFailure(const PluginInfo* entry) {
  std::fprintf(stderr, "Plug-in \"%.*s\" (%s) cannot be used: %s\n", entry->name[0],
               reinterpret_cast<const char*>(entry->name + 1), PluginIdentity(entry), entry->message);
}

struct Pending {
  int32_t index;
  PluginProbeKind kind;
  std::string target;  // a VST's code file or a component's identity
  int32_t longestWaitMs;
};

std::deque<Pending> gQueue;
std::vector<Pending> gRunningExaminations;

// Takes that entry's examination off the running list; answers the longest wait it had.
int32_t TakeRunning(int32_t index) {
  for (size_t i = 0; i < gRunningExaminations.size(); ++i) {
    if (gRunningExaminations[i].index != index) continue;
    int32_t waited = gRunningExaminations[i].longestWaitMs;
    gRunningExaminations.erase(gRunningExaminations.begin() + long(i));
    return waited;
  }
  return gFirstExaminationWaitMs;
}

// An examination the machine was too busy to let finish starts again from nothing: it is
// given twice the wait it had, or on a machine that stays busy a plug-in that needs more than
// the first wait's share of a processor would be examined again and again, never usable.
int32_t LongerWait(int32_t waited) {
  return waited > kLongestExaminationWaitMs / 2 ? kLongestExaminationWaitMs : waited * 2;
}

// The answered entries' records (failures too: a plug-in is not examined again until its code
// changes), written to the file at once.
void StoreAnswers(const std::vector<int32_t>& indexes) {
  OSErr err = noErr;
  Handle cache = OpenPluginInfoFile(false, &err);
  if (!cache) cache = NewHandle(0);
  if (!cache) return;
  for (int32_t index : indexes)
    if (PluginInfo* entry = PluginInfoAt(index))
      AccessCachedPluginRecord(entry, kCacheStore, nullptr, cache);
  WritePluginInfoFile(cache);
  DisposeHandle(cache);
}

void QueueExamination(int32_t index, const PluginInfo& entry, int32_t longestWaitMs) {
  if (IsAudioUnitKind(entry.kind))
    gQueue.push_back(Pending{index, kProbeComponent, entry.identity, longestWaitMs});
  else
    gQueue.push_back(Pending{index, kProbeVst, GetPluginBundleExecutablePath(entry.bundle), longestWaitMs});
}

}  // namespace

int32_t gFirstExaminationWaitMs = kProbeLongestWaitMs;
int32_t gExaminationTimeoutMs = kExaminationTimeoutMs;

namespace {

// Starts one examination taken off the queue; false when it could not start (its entry then
// says why, and it is tried again next run).
bool StartExamination(const Pending& next) {
  PluginProbeResult failed;
  if (StartPluginProbe(next.kind, next.target.c_str(), gExaminationTimeoutMs, next.index, &failed,
                       next.longestWaitMs)) {
    gRunningExaminations.push_back(next);
    return true;
  }
  if (PluginInfo* entry = PluginInfoAt(next.index)) {
    ApplyProbeResult(entry, failed);
    entry->examined = 0;  // the examination itself could not start: tried again next run
  }
  return false;
}

}  // namespace

void StartQueuedExaminations() {
  while (!gQueue.empty() && CountRunningVstProbes() < kParallelExaminations) {
    Pending next = gQueue.front();
    gQueue.pop_front();
    StartExamination(next);
  }
}

void ApplyProbeResult(PluginInfo* entry, const PluginProbeResult& result) {
  entry->examined = 1;
  entry->failure = result.status;
  std::snprintf(entry->message, sizeof entry->message, "%s", result.status != noErr ? result.message : "");
  if (result.status != noErr) {
    entry->entryFlags &= uint8_t(~kPluginEntryUsable);
    ReportFailure(entry);
    return;
  }
  entry->entryFlags |= kPluginEntryUsable;
  if (IsAudioUnitKind(entry->kind)) return;  // its description told the rest
  entry->uniqueId = result.uniqueId;
  entry->inputCount = uint16_t(result.inputs < 0 ? 0 : result.inputs);
  entry->outputCount = uint16_t(result.outputs < 0 ? 0 : result.outputs);
  if (result.hasVstMain) entry->pluginFlags |= kPluginFlagVstMain;
  if ((result.flags & kEffFlagsHasEditor) != 0) entry->entryFlags |= kPluginEntryHasEditor;
  if ((result.flags & kEffFlagsIsSynth) != 0 || (result.inputs == 0 && result.outputs > 0)) {
    entry->entryFlags |= kPluginEntryInstrument;
    entry->pluginFlags |= kPluginFlagInstrument;
  }
  if (entry->category == 0) entry->category = CategoryOfVst(result.category);
  ApplyPluginVendor(entry, result.vendor);
  SetPluginOwnName(entry, result.name);
}

void ExaminePluginEntry(int32_t index) {
  PluginInfo* entry = PluginInfoAt(index);
  if (entry == nullptr || !NeedsExamination(entry)) return;
  // Not usable until its examination answers: the program never starts it before.
  entry->failure = kPluginBeingExaminedErr;
  std::snprintf(entry->message, sizeof entry->message, "%s", "it is being examined");
  entry->entryFlags &= uint8_t(~kPluginEntryUsable);
  QueueExamination(index, *entry, gFirstExaminationWaitMs);
}

void ExamineNewPlugins(int32_t firstIndex) {
  for (int32_t i = firstIndex; i < CountPlugins(); ++i) ExaminePluginEntry(i);
}

namespace {

// The answers of examinations that ended: each entry takes its answer, the answers are stored
// and the chooser and the menus show what they changed.
void ApplyProbeAnswers(const PluginProbeResult* results, const int32_t* tags, int32_t count) {
  std::vector<int32_t> answered;
  for (int32_t k = 0; k < count; ++k) {
    PluginInfo* entry = PluginInfoAt(tags[k]);
    if (entry == nullptr) continue;
    ApplyProbeResult(entry, results[k]);
    answered.push_back(tags[k]);
  }
  if (answered.empty()) return;
  StoreAnswers(answered);
  MarkPluginListChanged();
}

}  // namespace

int32_t ServicePluginExaminations(int32_t waitMs) {
  bool componentsDone = FinishComponentScan();
  StartQueuedExaminations();
  PluginProbeResult results[kParallelExaminations];
  int32_t tags[kParallelExaminations];
  int32_t n = CollectVstProbes(waitMs, results, tags, kParallelExaminations);
  int32_t kept = 0;
  for (int32_t k = 0; k < n; ++k) {
    int32_t waited = TakeRunning(tags[k]);
    PluginInfo* entry = PluginInfoAt(tags[k]);
    if (entry == nullptr) continue;
    if (results[k].status == kProbeStarvedErr) {  // the machine was busy: nothing is known, try again
      QueueExamination(tags[k], *entry, LongerWait(waited));
      continue;
    }
    results[kept] = results[k];
    tags[kept++] = tags[k];
  }
  ApplyProbeAnswers(results, tags, kept);
  return int32_t(gQueue.size()) + CountRunningVstProbes() + (componentsDone ? 0 : 1);
}

bool ExaminePluginNow(int32_t index, int32_t timeoutMs) {
  auto answered = [index] {
    const PluginInfo* entry = PluginInfoAt(index);
    return entry == nullptr || entry->failure != kPluginBeingExaminedErr;
  };
  if (answered()) return true;
  auto isIt = [index](const Pending& p) { return p.index == index; };
  const bool running = std::any_of(gRunningExaminations.begin(), gRunningExaminations.end(), isIt);
  auto queued = std::find_if(gQueue.begin(), gQueue.end(), isIt);
  if (!running && queued == gQueue.end()) {  // stopped before it answered: queued again
    QueueExamination(index, *PluginInfoAt(index), gFirstExaminationWaitMs);
    queued = std::prev(gQueue.end());
  }
  if (queued != gQueue.end()) {
    Pending next = *queued;
    gQueue.erase(queued);
    if (!StartExamination(next)) return true;
  }
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    ServicePluginExaminations(50);
    if (answered()) return true;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    int64_t ms = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
    if (ms >= timeoutMs || CheckScanCancel() == -128) return false;
    if (CountRunningVstProbes() == 0) PauseThreadMicros(10000);  // nothing to wait on: a moment
  }
}

int32_t CountPendingPluginExaminations() { return int32_t(gQueue.size()) + CountRunningVstProbes(); }

bool WaitForPluginExaminations(int32_t timeoutMs) {
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    if (ServicePluginExaminations(100) == 0) return true;
    if (CountRunningVstProbes() == 0) PauseThreadMicros(10000);  // the components are still being loaded
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    int64_t ms = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
    if (ms >= timeoutMs) return false;
  }
}

void StopPluginExaminations() {
  // An answer that came before the stop, not yet taken by the idle pass, is kept as any other.
  // (those chosen in the chooser run beside the four)
  const int32_t running = CountRunningVstProbes();
  std::vector<PluginProbeResult> results(size_t(std::max(running, 1)));
  std::vector<int32_t> tags(results.size());
  const int32_t n = StopVstProbes(results.data(), tags.data(), running);
  ApplyProbeAnswers(results.data(), tags.data(), n);
  gQueue.clear();
  gRunningExaminations.clear();
}
