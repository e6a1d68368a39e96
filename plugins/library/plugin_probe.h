// Examining a plug-in without putting the program at risk: a child process loads a VST's code,
// opens the effect and reports what it says about itself, or opens and initialises a component
// (an LV2 plug-in) as the program would; either is then made to process a few blocks at the
// program's sample rate and block size (silence, a tone, and a note for an instrument). A
// plug-in that crashes, hangs, lacks its code or answers nothing, when it is started or while
// it processes, is reported as failed with the reason.
//
// An examination's time is its own: what its threads spent waiting for a processor (it runs
// niced, and the machine may be busy) is not counted, a thread that has ended included, but
// none runs longer than kProbeLongestWaitMs; one stopped there before its own time was used
// up answers kProbeStarvedErr, not a failure of the plug-in.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/memory/mac_types.h"

enum : OSErr {
  kProbeCrashedErr = -2806,   // the plug-in crashed while it was examined
  kProbeTimedOutErr = -2807,  // the plug-in did not answer in time
  kProbeNoEffectErr = -2808,  // the entry point answered no effect (or a wrong magic)
  kProbeRefusedErr = -2809,   // a component that cannot be used (missing code, no instance)
  kProbeStarvedErr = -2811,   // stopped after the longest wait without having had its own time
};

enum PluginProbeKind : uint8_t { kProbeVst, kProbeComponent };

constexpr int32_t kProbeLongestWaitMs = 60000;

struct PluginProbeResult {
  OSErr status = noErr;       // noErr, a loader error or one of the codes above
  uint32_t uniqueId = 0;
  int32_t inputs = 0;
  int32_t outputs = 0;
  int32_t flags = 0;          // the effect's flags (editor 1, replacing 16, synth 256)
  int32_t category = 0;       // the effect's own category
  int32_t vstVersion = 0;
  bool hasVstMain = false;    // the code exports "VSTPluginMain"
  char name[64] = {};         // effect name (its product string when that is empty), vendor string
  char vendor[64] = {};
  char message[160] = {};     // why it failed
};

// Starts examining a plug-in (a VST's shared object by its path, a component by its identity)
// in a child process that may take timeoutMs of its own time and longestWaitMs in all; tag
// names it in CollectVstProbes. False (and the reason in *failed) when no child could be started.
bool StartPluginProbe(PluginProbeKind kind, const char* target, int32_t timeoutMs, int32_t tag,
                      PluginProbeResult* failed, int32_t longestWaitMs = kProbeLongestWaitMs);
// Waits at most waitMs for running examinations; puts up to max finished ones (a plug-in
// that ran out of time is stopped) into results and tags; answers how many.
int32_t CollectVstProbes(int32_t waitMs, PluginProbeResult* results, int32_t* tags, int32_t max);
// The examinations still running.
int32_t CountRunningVstProbes();
// Stops every running examination (quit, the chooser's Stop). Those whose whole answer had
// come already (the idle pass had not taken it yet) give it, up to max, into results and
// tags; answers how many.
int32_t StopVstProbes(PluginProbeResult* results, int32_t* tags, int32_t max);

// One thread of an examination's process and how long it has waited for a processor.
struct ThreadWait {
  int32_t thread = 0;
  int64_t waitedMs = 0;
};
// Takes the waits of the threads running now (count of them) into seen, where a thread that
// has ended since keeps its last wait; answers the waits of all the threads seen, together.
int64_t AddThreadWaits(std::vector<ThreadWait>* seen, const ThreadWait* live, int32_t count);

// The sample rate and block size an examination makes a plug-in process at: the engine's
// when it has them, else 44100 Hz and 1024 frames, as a plug-in is loaded.
struct ProbeSettings {
  double sampleRate = 44100.0;
  int32_t frames = 1024;
};
ProbeSettings CurrentProbeSettings();
// The settings held to what an examination accepts (8000 to 384000 Hz, 1 to 16384 frames).
ProbeSettings SaneProbeSettings(double sampleRate, int32_t frames);

// Examines a plug-in and waits for the answer (at most timeoutMs of its own time, and at most
// longestWaitMs in all).
void ProbePlugin(PluginProbeKind kind, const char* target, int32_t timeoutMs, PluginProbeResult* result,
                 int32_t longestWaitMs = kProbeLongestWaitMs);

// The examination itself, in the process that runs it: loads the code, opens the effect, fills
// result and makes it process. Only the helper program (or a child of this process) calls it.
void ExamineVstPluginHere(const char* path, PluginProbeResult* result, const ProbeSettings& settings);
void ExamineComponentPluginHere(const char* identity, PluginProbeResult* result, const ProbeSettings& settings);
// The helper program that examines one plug-in, "zarin-plugin-probe" beside the program;
// where it is missing the examination runs in a copy of this process instead.
constexpr const char* kProbeHelperName = "zarin-plugin-probe";
// Its option that names a component ("zarin-plugin-probe --component URI RATE FRAMES"); a VST
// is named by its path alone ("zarin-plugin-probe PATH RATE FRAMES"). Without the rate and the
// frames it examines at the defaults.
constexpr const char* kProbeComponentOption = "--component";
// Runs the helper program's work: examines the plug-in and writes the result's bytes to fd,
// each preceded by kProbeProcessingMark once the plug-in begins to process.
int RunProbeHelper(PluginProbeKind kind, const char* path, int fd, const ProbeSettings& settings);
// The byte an examination writes before the plug-in processes its first block: one that ends
// after it ended while it processed.
constexpr char kProbeProcessingMark = 'P';
