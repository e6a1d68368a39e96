// Examining the plug-ins (VSTs and components) that discovery found and the information file
// has no answer for, for the code they have now: each is started once in a child process
// (plugin_probe.h) before the program may load it, and what a VST says about itself (id,
// channel counts, whether it is an instrument, its editor, its vendor) goes into its entry.
// The answer, a failure too, goes into the information file, so that a start with nothing
// changed examines nothing. Until it answers a plug-in is listed as not usable ("being
// examined"); one that crashes, hangs or lacks its code stays so, with the reason in its
// entry's message and on standard error. The chooser and the menus follow each answer.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"
#include "plugins/library/plugin_probe.h"
#include "plugins/library/plugin_table.h"

// An examination's own time (see plugin_probe.h): a plug-in that hangs costs no more. Taken
// when an examination starts.
constexpr int32_t kExaminationTimeoutMs = 4000;
extern int32_t gExaminationTimeoutMs;
constexpr int32_t kParallelExaminations = 4;
// How long an examination may wait for a processor's share before it is stopped as starved
// and started again (see plugin_probe.h); each new start of the same plug-in waits twice as
// long, up to kLongestExaminationWaitMs.
extern int32_t gFirstExaminationWaitMs;
constexpr int32_t kLongestExaminationWaitMs = 16 * kProbeLongestWaitMs;

enum : OSErr {
  kPluginBeingExaminedErr = -2810,  // queued or running: not usable yet
};

// Queues the entries from firstIndex on that have no examination's answer; the next
// ServicePluginExaminations starts them (the idle pass, so that start-up does not share the
// machine with them) and takes their answers: a scan does not wait for them.
void ExamineNewPlugins(int32_t firstIndex);
// Queues that one entry's examination when it has no answer (an entry put back by a rescan).
void ExaminePluginEntry(int32_t index);
// Starts queued examinations while fewer than kParallelExaminations run.
void StartQueuedExaminations();
// Starts queued examinations, waits at most waitMs for answers, puts the answers into their
// entries and the information file. Answers how many examinations are still queued or
// running. The idle pass calls it with 0.
int32_t ServicePluginExaminations(int32_t waitMs);
// A plug-in chosen before its examination answered: its examination starts at once, ahead of
// the queue and beside those running, and is waited for (at most timeoutMs; Escape ends the
// wait), the others serviced meanwhile. True when the entry has its answer.
bool ExaminePluginNow(int32_t index, int32_t timeoutMs);
// Examinations queued or running (none serviced).
int32_t CountPendingPluginExaminations();
// Services until every examination has answered or timeoutMs has passed; true when done.
bool WaitForPluginExaminations(int32_t timeoutMs);
// Stops the running examinations and forgets the queued ones (quit, the chooser's Stop,
// tests); an examination whose answer had come keeps it as the idle pass would.
void StopPluginExaminations();
// Puts a probe's answer into the entry (a failure marks it not usable).
void ApplyProbeResult(PluginInfo* entry, const PluginProbeResult& result);
