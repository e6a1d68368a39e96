// The LV2 worker and log features. A plug-in schedules work from its run (or while its state
// is restored): the request goes into the unit's bounded request queue and one worker thread,
// shared by every unit, runs the plug-in's work off the engine thread; the work's responses go
// into the unit's response queue and reach the plug-in before its next run, on the engine
// thread. Scheduling, responding and delivering never block or allocate; a full queue or an
// oversized message answers "no space", as the extension allows. What a plug-in logs (from its
// run as well) is formatted into a bounded queue of lines that the worker thread writes out:
// the engine thread never waits for the output to take it.
#include <lv2/log/log.h>
#include <lv2/worker/worker.h>
#include <semaphore.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/audiounit/audio_unit_instance.h"
#include "platform/audiounit/lv2_world.h"

namespace {

constexpr uint32_t kWorkerCells = 1024;
constexpr auto kWorkerQuitWait = std::chrono::seconds(5);

// The units whose plug-ins have work to be done, by cell; null cells are free.
std::atomic<AudioUnitInstance*> gWorkerUnits[kWorkerCells];
// The cell whose unit the worker thread is working for now (kWorkerCells: none).
std::atomic<uint32_t> gWorkingCell{kWorkerCells};
sem_t gWorkSignal;
std::once_flag gWorkerStarted;

// Lines a plug-in logged, on their way to the output; lines that found the queue full.
constexpr size_t kLogLineBytes = 512;
constexpr size_t kLogQueue = 64;
struct LogLine {
  char text[kLogLineBytes];
};
LockFreeQueue<LogLine, kLogQueue> gLogLines;
std::atomic<uint32_t> gLogLinesDropped{0};

LV2_Worker_Status Push(LockFreeQueue<Lv2WorkMessage, kLv2WorkQueue>& queue, uint32_t size, const void* data) {
  if (size > kLv2WorkBytes || (size > 0 && data == nullptr)) return LV2_WORKER_ERR_NO_SPACE;
  Lv2WorkMessage m;
  m.size = size;
  if (size > 0) std::memcpy(m.bytes, data, size);
  return queue.TryPush(m) ? LV2_WORKER_SUCCESS : LV2_WORKER_ERR_NO_SPACE;
}

LV2_Worker_Status Respond(LV2_Worker_Respond_Handle handle, uint32_t size, const void* data) {
  return Push(static_cast<AudioUnitInstance*>(handle)->workResponses, size, data);
}

LV2_Worker_Status ScheduleWork(LV2_Worker_Schedule_Handle handle, uint32_t size, const void* data) {
  auto* u = static_cast<AudioUnitInstance*>(handle);
  LV2_Worker_Status status = Push(u->workRequests, size, data);
  if (status == LV2_WORKER_SUCCESS) sem_post(&gWorkSignal);
  return status;
}

// The work waiting for one unit, done while the unit stays registered; false for a free cell.
bool WorkFor(uint32_t cell) {
  AudioUnitInstance* u = gWorkerUnits[cell].load(std::memory_order_acquire);
  if (u == nullptr) return false;
  gWorkingCell.store(cell, std::memory_order_seq_cst);
  // Registered still once the cell is marked: unregistering waits for the mark to clear.
  if (gWorkerUnits[cell].load(std::memory_order_seq_cst) == u && u->worker != nullptr && u->worker->work != nullptr) {
    LV2_Handle handle = lilv_instance_get_handle(u->lv2);
    Lv2WorkMessage m;
    while (u->workRequests.TryPop(&m)) u->worker->work(handle, Respond, u, m.size, m.bytes);
  }
  gWorkingCell.store(kWorkerCells, std::memory_order_seq_cst);
  return true;
}

void WriteLogLines() {
  LogLine line;
  while (gLogLines.TryPop(&line)) std::fputs(line.text, stderr);
  if (uint32_t dropped = gLogLinesDropped.exchange(0))
    std::fprintf(stderr, "LV2 plug-ins logged %u more lines than could be kept\n", unsigned(dropped));
}

// Every request and log line signals the thread; the bound on its wait is a backstop, long
// while no unit has a worker (the thread then only writes the log), so an idle program sleeps.
void RunWorker() {
  bool units = true;
  for (;;) {
    timespec until{};
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_nsec += 100 * 1000 * 1000;
    if (until.tv_nsec >= 1000 * 1000 * 1000) {
      until.tv_sec += 1;
      until.tv_nsec -= 1000 * 1000 * 1000;
    }
    if (!units) until.tv_sec += 5;
    sem_timedwait(&gWorkSignal, &until);
    units = false;
    for (uint32_t cell = 0; cell < kWorkerCells; ++cell) units = WorkFor(cell) || units;
    WriteLogLines();
  }
}

void StartWorkerThread() {
  std::call_once(gWorkerStarted, [] {
    sem_init(&gWorkSignal, 0, 0);
    std::thread(RunWorker).detach();
  });
}

int LogPrintf(LV2_Log_Handle handle, LV2_URID type, const char* format, ...);

// Formats into a line of its own (cut at its size) without allocating; the worker thread
// writes it.
int LogVprintf(LV2_Log_Handle handle, LV2_URID, const char* format, va_list args) {
  auto* u = static_cast<AudioUnitInstance*>(handle);
  LogLine line;
  int prefix = std::snprintf(line.text, sizeof line.text, "LV2 %s: ", u->uri.c_str());
  if (prefix < 0 || size_t(prefix) >= sizeof line.text) prefix = int(sizeof line.text) - 1;
  int n = std::vsnprintf(line.text + prefix, sizeof line.text - size_t(prefix), format, args);
  if (gLogLines.TryPush(line)) sem_post(&gWorkSignal);
  else gLogLinesDropped.fetch_add(1, std::memory_order_relaxed);
  return n;
}

int LogPrintf(LV2_Log_Handle handle, LV2_URID type, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = LogVprintf(handle, type, format, args);
  va_end(args);
  return n;
}

}  // namespace

void MakeWorkerFeatures(AudioUnitInstance* u) {
  StartWorkerThread();  // it writes the log, with or without a plug-in's work
  u->workerSchedule = {u, ScheduleWork};
  u->log = {u, LogPrintf, LogVprintf};
}

void StartLv2Worker(AudioUnitInstance* u) {
  u->worker = static_cast<const LV2_Worker_Interface*>(lilv_instance_get_extension_data(u->lv2, LV2_WORKER__interface));
  if (u->worker == nullptr) return;
  StartWorkerThread();
  for (uint32_t cell = 0; cell < kWorkerCells; ++cell) {
    AudioUnitInstance* none = nullptr;
    if (gWorkerUnits[cell].compare_exchange_strong(none, u)) {
      u->workerCell = cell;
      sem_post(&gWorkSignal);  // work scheduled while the plug-in was made
      return;
    }
  }
  std::fprintf(stderr, "The LV2 plug-in %s gets no worker: too many plug-ins have one\n", u->uri.c_str());
}

void StopLv2Worker(AudioUnitInstance* u) {
  if (u->workerCell < kWorkerCells) {
    gWorkerUnits[u->workerCell].store(nullptr, std::memory_order_seq_cst);
    auto deadline = std::chrono::steady_clock::now() + kWorkerQuitWait;
    while (gWorkingCell.load(std::memory_order_seq_cst) == u->workerCell && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  u->workerCell = kWorkerCells;
  u->worker = nullptr;
  Lv2WorkMessage m;
  while (u->workRequests.TryPop(&m)) {
  }
  while (u->workResponses.TryPop(&m)) {
  }
}

void DeliverWorkResponses(AudioUnitInstance* u) {
  if (u->worker == nullptr || u->worker->work_response == nullptr) return;
  LV2_Handle handle = lilv_instance_get_handle(u->lv2);
  Lv2WorkMessage m;
  for (uint32_t n = 0; n < kLv2WorkQueue && u->workResponses.TryPop(&m); ++n)
    u->worker->work_response(handle, m.size, m.bytes);
}

void EndWorkerRun(AudioUnitInstance* u) {
  if (u->worker != nullptr && u->worker->end_run != nullptr) u->worker->end_run(lilv_instance_get_handle(u->lv2));
}
