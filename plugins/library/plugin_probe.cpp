#include "plugins/library/plugin_probe.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/devices/audio_driver.h"
#include "audio/engine/engine_state.h"
#include "platform/audiounit/audio_unit.h"
#include "platform/files/folders.h"
#include "platform/files/host_files.h"
#include "platform/vst/vst_interface.h"
#include "platform/vst/vst_loader.h"
#include "platform/vst/vst_records.h"

namespace {

// In the examination's process: what it examines at, and where the answer goes (-1: nowhere).
ProbeSettings gTrialSettings;
int gAnswerFd = -1;

VstTimeInfo gTrialTime;

// The time a plug-in asks for while it is tried: the start of a stopped song at 120 beats a
// minute in 4/4, as the program's answer before playback.
VstTimeInfo* TrialTime() {
  gTrialTime = VstTimeInfo{};
  gTrialTime.sampleRate = gTrialSettings.sampleRate;
  gTrialTime.tempo = 120.0;
  gTrialTime.timeSigNumerator = 4;
  gTrialTime.timeSigDenominator = 4;
  gTrialTime.flags = kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstTimeSigValid;
  return &gTrialTime;
}

// What the child answers a plug-in that calls back while it is examined.
VstIntPtr ProbeHostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
  switch (opcode) {
    case kAudioMasterVersion: return kVstVersion;
    case kAudioMasterGetTime: return reinterpret_cast<VstIntPtr>(TrialTime());
    case kAudioMasterGetSampleRate: return VstIntPtr(gTrialSettings.sampleRate);
    case kAudioMasterGetBlockSize: return gTrialSettings.frames;
    default: return 0;
  }
}

void CopyText(char* to, size_t size, const char* from) {
  std::snprintf(to, size, "%s", from != nullptr ? from : "");
}

bool WriteAll(int fd, const void* bytes, size_t size) {
  const char* at = static_cast<const char*>(bytes);
  while (size > 0) {
    ssize_t n = write(fd, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    size -= size_t(n);
  }
  return true;
}

// Tells the program that the plug-in begins to process: an end from here on happened there.
void MarkProcessing() {
  if (gAnswerFd >= 0) WriteAll(gAnswerFd, &kProbeProcessingMark, 1);
}

constexpr int32_t kTrialBlocks = 6;
constexpr int32_t kSilentTrialBlocks = 2;  // the first blocks are silence, the rest a tone
constexpr int32_t kMostTrialChannels = 128;

// Hands the effect one note message at the block's frame.
void SendTrialNote(AEffect* effect, uint8_t status, uint8_t velocity, int32_t frame) {
  VstMidiEvent note{};
  note.type = kVstMidiType;
  note.byteSize = sizeof note;
  note.deltaFrames = frame;
  note.midiData[0] = char(status);
  note.midiData[1] = 60;
  note.midiData[2] = char(velocity);
  VstEvents events{};
  events.numEvents = 1;
  events.events[0] = reinterpret_cast<VstEvent*>(&note);
  effect->dispatcher(effect, kEffProcessEvents, 0, 0, &events, 0.0f);
}

// Makes the opened effect process as the program would: the sample rate and block size set,
// switched on, a few blocks of silence and then of a tone (an instrument playing a note over
// them), switched off.
void ProcessVstTrial(AEffect* effect) {
  const int32_t frames = gTrialSettings.frames;
  const int32_t ins = std::clamp<int32_t>(effect->numInputs, 0, kMostTrialChannels);
  const int32_t outs = std::clamp<int32_t>(effect->numOutputs, 0, kMostTrialChannels);
  // Every channel the effect declares has a buffer of its own, and at least two each side.
  std::vector<float> input(size_t(std::max(ins, 2)) * size_t(frames));
  std::vector<float> output(size_t(std::max(outs, 2)) * size_t(frames));
  std::vector<float*> inputs, outputs;
  for (size_t c = 0; c < input.size() / size_t(frames); ++c) inputs.push_back(&input[c * size_t(frames)]);
  for (size_t c = 0; c < output.size() / size_t(frames); ++c) outputs.push_back(&output[c * size_t(frames)]);
  effect->dispatcher(effect, kEffSetSampleRate, 0, 0, nullptr, float(gTrialSettings.sampleRate));
  effect->dispatcher(effect, kEffSetBlockSize, 0, frames, nullptr, 0.0f);
  effect->dispatcher(effect, kEffMainsChanged, 0, 1, nullptr, 0.0f);
  MarkProcessing();
  int64_t toneFrame = 0;
  for (int32_t block = 0; block < kTrialBlocks; ++block) {
    const bool sounding = block >= kSilentTrialBlocks;
    for (int32_t c = 0; c < ins; ++c)
      for (int32_t i = 0; i < frames; ++i)
        inputs[size_t(c)][i] =
            sounding ? float(0.5 * std::sin(2.0 * M_PI * 440.0 * double(toneFrame + i) / gTrialSettings.sampleRate)) : 0.0f;
    if (sounding) toneFrame += frames;
    if (block == kSilentTrialBlocks) SendTrialNote(effect, 0x90, 100, 0);
    if (block == kTrialBlocks - 1) SendTrialNote(effect, 0x80, 0, frames / 2);
    if ((effect->flags & kEffFlagsCanReplacing) != 0 && effect->processReplacing != nullptr) {
      effect->processReplacing(effect, inputs.data(), outputs.data(), frames);
    } else if (effect->process != nullptr) {
      std::fill(output.begin(), output.end(), 0.0f);
      effect->process(effect, inputs.data(), outputs.data(), frames);
    }
  }
  effect->dispatcher(effect, kEffMainsChanged, 0, 0, nullptr, 0.0f);
}

}  // namespace

void ExamineVstPluginHere(const char* path, PluginProbeResult* result, const ProbeSettings& settings) {
  gTrialSettings = SaneProbeSettings(settings.sampleRate, settings.frames);
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    result->status = kVstNotSharedObject;
    std::snprintf(result->message, sizeof result->message,
                  "it is not a library this system can load (%s)", dlerror());
    return;
  }
  void* entry = dlsym(library, kVstPluginMainName);
  result->hasVstMain = entry != nullptr;
  if (entry == nullptr) entry = dlsym(library, "main");
  if (entry == nullptr) {
    result->status = kVstNoEntryPoint;
    CopyText(result->message, sizeof result->message,
             "it exports neither \"VSTPluginMain\" nor \"main\"");
    return;
  }
  AEffect* effect = reinterpret_cast<VstPluginMainProc>(entry)(ProbeHostCallback);
  if (effect == nullptr || effect->magic != kEffectMagic) {
    result->status = kProbeNoEffectErr;
    CopyText(result->message, sizeof result->message,
             effect == nullptr ? "its entry point answered no effect"
                               : "its entry point answered a record without the effect magic");
    return;
  }
  effect->dispatcher(effect, kEffOpen, 0, 0, nullptr, 0.0f);
  result->uniqueId = static_cast<uint32_t>(effect->uniqueID);
  result->inputs = effect->numInputs;
  result->outputs = effect->numOutputs;
  result->flags = effect->flags;
  result->category = static_cast<int32_t>(effect->dispatcher(effect, kEffGetPlugCategory, 0, 0, nullptr, 0.0f));
  result->vstVersion = static_cast<int32_t>(effect->dispatcher(effect, kEffGetVstVersion, 0, 0, nullptr, 0.0f));
  char text[256] = {};
  effect->dispatcher(effect, kEffGetEffectName, 0, 0, text, 0.0f);
  if (text[0] == '\0') effect->dispatcher(effect, kEffGetProductString, 0, 0, text, 0.0f);
  CopyText(result->name, sizeof result->name, text);
  std::memset(text, 0, sizeof text);
  effect->dispatcher(effect, kEffGetVendorString, 0, 0, text, 0.0f);
  CopyText(result->vendor, sizeof result->vendor, text);
  ProcessVstTrial(effect);
  effect->dispatcher(effect, kEffClose, 0, 0, nullptr, 0.0f);
}

void ExamineComponentPluginHere(const char* identity, PluginProbeResult* result, const ProbeSettings& settings) {
  gTrialSettings = SaneProbeSettings(settings.sampleRate, settings.frames);
  ComponentTrial trial;
  trial.sampleRate = gTrialSettings.sampleRate;
  trial.frames = uint32_t(gTrialSettings.frames);
  trial.processing = MarkProcessing;
  std::string reason;
  if (ExamineComponentHere(identity, &reason, trial)) return;
  result->status = kProbeRefusedErr;
  CopyText(result->message, sizeof result->message, reason.c_str());
}

ProbeSettings SaneProbeSettings(double sampleRate, int32_t frames) {
  ProbeSettings settings;
  if (std::isfinite(sampleRate) && sampleRate >= 8000.0 && sampleRate <= 384000.0) settings.sampleRate = sampleRate;
  if (frames >= 1 && frames <= 16384) settings.frames = frames;
  return settings;
}

ProbeSettings CurrentProbeSettings() { return SaneProbeSettings(gEngineSampleRate, gAudioBufferFrames.load()); }

namespace {

// The helper program beside the running program (or the test's build), or "".
std::string ProbeHelperPath() {
  std::string beside = HostJoinPath(GetApplicationFolder(), kProbeHelperName);
  if (access(beside.c_str(), X_OK) == 0) return beside;
#ifdef ZARIN_PROBE_HELPER_PATH
  if (access(ZARIN_PROBE_HELPER_PATH, X_OK) == 0) return ZARIN_PROBE_HELPER_PATH;
#endif
  return {};
}

// A new process for the examination: the helper program when there is one (a fresh process
// that shares nothing with the program), else a copy of this one.
pid_t SpawnExamination(PluginProbeKind kind, const char* path, int writeFd, int readFd) {
  const ProbeSettings settings = CurrentProbeSettings();
  std::string helper = ProbeHelperPath();
  if (!helper.empty()) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The read end closes at the exec by itself (close-on-exec); closing it here would close
    // the answer's descriptor 3 when the read end is descriptor 3.
    posix_spawn_file_actions_adddup2(&actions, writeFd, 3);
    std::string rate = std::to_string(settings.sampleRate), frames = std::to_string(settings.frames);
    std::vector<char*> argv{const_cast<char*>(helper.c_str())};
    if (kind == kProbeComponent) argv.push_back(const_cast<char*>(kProbeComponentOption));
    argv.insert(argv.end(), {const_cast<char*>(path), rate.data(), frames.data(), nullptr});
    pid_t pid = -1;
    int failed = posix_spawn(&pid, helper.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
  }
  pid_t pid = fork();
  if (pid == 0) {
    close(readFd);
    _exit(RunProbeHelper(kind, path, writeFd, settings));
  }
  return pid;
}

struct RunningProbe {
  pid_t pid = -1;
  int fd = -1;
  int32_t index = 0;
  std::vector<char> bytes;
  int64_t started = 0;
  int32_t limitMs = 0;
  int32_t longestMs = kProbeLongestWaitMs;
  std::vector<ThreadWait> threadWaits;  // every thread of the process seen so far
};

// How often at least the threads' waits are read while an examination runs: a thread that
// ends between two reads takes its last wait with it.
constexpr int32_t kWaitReadMs = 100;

int64_t NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// How long the process's threads have waited for a processor, together (the second figure of
// each thread's schedstat, in nanoseconds): a plug-in may do its work on threads of its own,
// while its first thread waits for them. A thread that has ended keeps what it waited when it
// was last read. 0 when the system does not say.
int64_t WaitedForProcessorMs(RunningProbe* probe) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/task", int(probe->pid));
  DIR* tasks = opendir(path);
  if (tasks == nullptr) return AddThreadWaits(&probe->threadWaits, nullptr, 0);
  std::vector<ThreadWait> live;
  while (const dirent* task = readdir(tasks)) {
    if (task->d_name[0] < '0' || task->d_name[0] > '9') continue;
    char stat[96];
    std::snprintf(stat, sizeof stat, "/proc/%d/task/%.16s/schedstat", int(probe->pid), task->d_name);
    FILE* file = std::fopen(stat, "r");
    if (file == nullptr) continue;
    unsigned long long running = 0, waiting = 0;
    if (std::fscanf(file, "%llu %llu", &running, &waiting) == 2)
      live.push_back(ThreadWait{int32_t(std::atoi(task->d_name)), int64_t(waiting / 1000000)});
    std::fclose(file);
  }
  closedir(tasks);
  return AddThreadWaits(&probe->threadWaits, live.data(), int32_t(live.size()));
}

// What is left of the examination's own time: not counting what it spent waiting for a
// processor on a busy machine (it runs niced). The waits are read at every look, so that a
// thread that ends before the time is up still counts.
int64_t OwnTimeLeftMs(RunningProbe* probe, int64_t now) {
  int64_t spent = now - probe->started - WaitedForProcessorMs(probe);
  return probe->limitMs - spent;
}

// What is left of the examination's time: its own time, and never beyond kProbeLongestWaitMs.
int64_t TimeLeftMs(RunningProbe* probe, int64_t now) {
  int64_t left = probe->longestMs - (now - probe->started);
  int64_t own = OwnTimeLeftMs(probe, now);
  return own < left ? own : left;
}

// How long to wait before the next look at a running examination.
int64_t NextLookMs(RunningProbe* probe, int64_t now) {
  int64_t left = TimeLeftMs(probe, now);
  return left < kWaitReadMs ? left : kWaitReadMs;
}

bool StartProbe(PluginProbeKind kind, const char* path, int32_t index, int32_t timeoutMs, RunningProbe* probe,
                PluginProbeResult* result) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    result->status = -108;
    CopyText(result->message, sizeof result->message, std::strerror(errno));
    return false;
  }
  pid_t pid = SpawnExamination(kind, path, fds[1], fds[0]);
  close(fds[1]);
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  if (pid < 0) {
    close(fds[0]);
    result->status = -108;
    CopyText(result->message, sizeof result->message, std::strerror(errno));
    return false;
  }
  *probe = RunningProbe{pid, fds[0], index, {}, NowMs(), timeoutMs, kProbeLongestWaitMs, {}};
  return true;
}

// Reads all the child has written so far; true once it closed its end. The read end does not
// block, so an answer and the end that follow it are both taken in one call.
bool DrainProbe(RunningProbe* probe) {
  char buffer[512];
  for (;;) {
    ssize_t n = read(probe->fd, buffer, sizeof buffer);
    if (n > 0) {
      probe->bytes.insert(probe->bytes.end(), buffer, buffer + n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n == 0 || errno != EAGAIN;
  }
}

// Whether the plug-in began to process: the mark came before any answer.
bool SawProcessing(const RunningProbe& probe) {
  return !probe.bytes.empty() && probe.bytes[0] == kProbeProcessingMark &&
         probe.bytes.size() % sizeof(PluginProbeResult) == 1;
}

// The whole answer arrived (after the mark, when there was one): the child only has to end.
bool HasWholeAnswer(const RunningProbe& probe) {
  return probe.bytes.size() == sizeof(PluginProbeResult) + (SawProcessing(probe) ? 1 : 0);
}

// What the plug-in was doing when it crashed or stopped answering.
const char* ProbeStep(const RunningProbe& probe) {
  return SawProcessing(probe) ? "while it processed sound" : "when it was started";
}

// A probe stopped for time was starved when its own time was not used up: it spent the longest
// wait waiting for a processor, which says nothing about the plug-in.
void FinishProbe(RunningProbe* probe, bool timedOut, PluginProbeResult* result) {
  // One that answered and then lingered (a plug-in's clean-up at exit) keeps its answer.
  if (timedOut) DrainProbe(probe);
  bool lingered = timedOut && HasWholeAnswer(*probe);
  if (lingered) timedOut = false;
  bool starved = timedOut && OwnTimeLeftMs(probe, NowMs()) > 0;
  int32_t seconds = int32_t((NowMs() - probe->started + 500) / 1000);
  close(probe->fd);
  if (timedOut || lingered) kill(probe->pid, SIGKILL);
  int status = 0;
  while (waitpid(probe->pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (timedOut && starved) {
    result->status = kProbeStarvedErr;
    std::snprintf(result->message, sizeof result->message,
                  "the machine was too busy to examine it (%d seconds); it is examined again", seconds);
  } else if (timedOut) {
    result->status = kProbeTimedOutErr;
    std::snprintf(result->message, sizeof result->message,
                  "it did not answer in time (%d seconds) %s and was stopped", seconds, ProbeStep(*probe));
  } else if (WIFSIGNALED(status) && !lingered) {
    result->status = kProbeCrashedErr;
    std::snprintf(result->message, sizeof result->message, "it crashed (%s) %s", strsignal(WTERMSIG(status)),
                  ProbeStep(*probe));
  } else if (!HasWholeAnswer(*probe) && WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    // A crash the helper's own handlers turned into an exit (a sanitizer does).
    result->status = kProbeCrashedErr;
    std::snprintf(result->message, sizeof result->message, "it crashed (exit status %d) %s", WEXITSTATUS(status),
                  ProbeStep(*probe));
  } else if (!HasWholeAnswer(*probe)) {
    result->status = kProbeCrashedErr;
    std::snprintf(result->message, sizeof result->message, "it ended the examination without an answer %s",
                  ProbeStep(*probe));
  } else {
    std::memcpy(static_cast<void*>(result), probe->bytes.data() + (SawProcessing(*probe) ? 1 : 0), sizeof *result);
    result->message[sizeof result->message - 1] = '\0';
    result->name[sizeof result->name - 1] = '\0';
    result->vendor[sizeof result->vendor - 1] = '\0';
  }
}

std::vector<RunningProbe> gRunning;

}  // namespace

bool StartPluginProbe(PluginProbeKind kind, const char* target, int32_t timeoutMs, int32_t tag,
                      PluginProbeResult* failed, int32_t longestWaitMs) {
  *failed = PluginProbeResult();
  RunningProbe probe;
  if (!StartProbe(kind, target, tag, timeoutMs, &probe, failed)) return false;
  probe.longestMs = longestWaitMs;
  gRunning.push_back(probe);
  return true;
}

int32_t CollectVstProbes(int32_t waitMs, PluginProbeResult* results, int32_t* tags, int32_t max) {
  if (gRunning.empty() || max <= 0) return 0;
  std::vector<pollfd> fds;
  int64_t now = NowMs();
  int64_t wait = waitMs;
  for (RunningProbe& probe : gRunning) {
    fds.push_back(pollfd{probe.fd, POLLIN, 0});
    int64_t next = NextLookMs(&probe, now);
    if (next < wait) wait = next;
  }
  poll(fds.data(), fds.size(), int(wait > 0 ? wait : 0));
  now = NowMs();
  int32_t finished = 0;
  for (size_t i = gRunning.size(); i-- > 0 && finished < max;) {
    RunningProbe& probe = gRunning[i];
    bool done = (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && DrainProbe(&probe);
    bool late = !done && TimeLeftMs(&probe, now) <= 0;
    if (!done && !late) continue;
    results[finished] = PluginProbeResult();
    FinishProbe(&probe, late, &results[finished]);
    tags[finished++] = probe.index;
    gRunning.erase(gRunning.begin() + long(i));
  }
  return finished;
}

int RunProbeHelper(PluginProbeKind kind, const char* path, int fd, const ProbeSettings& settings) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The program comes first, but not every other process of the machine: at the lowest
  // priority a first start's examinations would wait behind any ordinary work.
  if (nice(10) == -1) {
  }
  int quiet = open("/dev/null", O_WRONLY);
  if (quiet >= 0) dup2(quiet, STDOUT_FILENO);  // what the plug-in prints goes nowhere
  gAnswerFd = fd;
  PluginProbeResult answer;
  if (kind == kProbeComponent) ExamineComponentPluginHere(path, &answer, settings);
  else ExamineVstPluginHere(path, &answer, settings);
  return WriteAll(fd, &answer, sizeof answer) ? 0 : 1;
}

int64_t AddThreadWaits(std::vector<ThreadWait>* seen, const ThreadWait* live, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    auto same = std::find_if(seen->begin(), seen->end(), [&](const ThreadWait& w) { return w.thread == live[i].thread; });
    if (same == seen->end()) seen->push_back(live[i]);
    else if (live[i].waitedMs > same->waitedMs) same->waitedMs = live[i].waitedMs;
  }
  int64_t total = 0;
  for (const ThreadWait& w : *seen) total += w.waitedMs;
  return total;
}

int32_t CountRunningVstProbes() { return int32_t(gRunning.size()); }

int32_t StopVstProbes(PluginProbeResult* results, int32_t* tags, int32_t max) {
  int32_t answered = 0;
  for (RunningProbe& probe : gRunning) {
    PluginProbeResult result;
    FinishProbe(&probe, true, &result);
    if (!HasWholeAnswer(probe) || answered >= max) continue;
    results[answered] = result;
    tags[answered++] = probe.index;
  }
  gRunning.clear();
  return answered;
}

void ProbePlugin(PluginProbeKind kind, const char* target, int32_t timeoutMs, PluginProbeResult* result,
                 int32_t longestWaitMs) {
  RunningProbe probe;
  *result = PluginProbeResult();
  if (!StartProbe(kind, target, 0, timeoutMs, &probe, result)) return;
  probe.longestMs = longestWaitMs;
  for (;;) {
    pollfd fd{probe.fd, POLLIN, 0};
    int64_t next = NextLookMs(&probe, NowMs());
    poll(&fd, 1, int(next > 0 ? next : 0));
    if ((fd.revents & (POLLIN | POLLHUP | POLLERR)) != 0 && DrainProbe(&probe)) {
      FinishProbe(&probe, false, result);
      return;
    }
    if (TimeLeftMs(&probe, NowMs()) <= 0) {
      FinishProbe(&probe, true, result);
      return;
    }
  }
}
