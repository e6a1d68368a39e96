// The movies' clocks: one slot per open movie in a fixed table, so that the clock task reads and
// sets a movie's time without a lock or an allocation. A slot holds the movie time (seconds) at
// an anchor on the steady clock and the rate it runs at since; a writer bumps the slot's
// sequence around its change and a reader retries (bounded) when it saw one.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

#include "platform/quicktime/movie_internal.h"
#include "platform/quicktime/movie_tracks.h"

namespace {

constexpr int kClockSlots = 16;
constexpr int kReadTries = 64;

struct ClockState {
  double anchorSeconds = 0;  // the movie time at the anchor
  int64_t anchorNanos = 0;   // the steady clock at the anchor
  int32_t rate = 0;          // 16.16
  int32_t preferredRate = 0x10000;
  int32_t flags = 0;
  double duration = 0;
  double segmentStart = 0;
  double segmentEnd = -1;  // below the start: the whole movie
};

struct ClockSlot {
  std::atomic<Movie> movie{0};
  std::atomic<uint32_t> sequence{0};
  ClockState state;
};

ClockSlot gClocks[kClockSlots];

int64_t NowNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

ClockSlot* FindClock(Movie movie) {
  if (movie == 0) return nullptr;
  for (ClockSlot& slot : gClocks)
    if (slot.movie.load(std::memory_order_acquire) == movie) return &slot;
  return nullptr;
}

bool ReadState(ClockSlot* slot, ClockState* out) {
  for (int i = 0; i < kReadTries; ++i) {
    uint32_t before = slot->sequence.load(std::memory_order_acquire);
    if (before & 1) continue;
    *out = slot->state;
    std::atomic_thread_fence(std::memory_order_acquire);
    if (slot->sequence.load(std::memory_order_relaxed) == before) return true;
  }
  return false;
}

bool ReadClock(Movie movie, ClockState* out) {
  ClockSlot* slot = FindClock(movie);
  return slot && ReadState(slot, out);
}

template <typename Change>
void Write(Movie movie, Change change) {
  ClockSlot* slot = FindClock(movie);
  if (!slot) return;
  slot->sequence.fetch_add(1, std::memory_order_acq_rel);
  std::atomic_thread_fence(std::memory_order_release);
  change(slot->state);
  slot->sequence.fetch_add(1, std::memory_order_release);
}

bool Loops(const ClockState& s) { return (s.flags & kLoopTimeBase) && s.segmentEnd > s.segmentStart; }

// Where the clock runs to at now: within the segment when it loops, else within the movie.
double SecondsAt(const ClockState& s, int64_t now) {
  double t = s.anchorSeconds + double(s.rate) / 65536.0 * double(now - s.anchorNanos) * 1e-9;
  if (Loops(s)) {
    double length = s.segmentEnd - s.segmentStart;
    if (t >= s.segmentEnd) t = s.segmentStart + std::fmod(t - s.segmentStart, length);
    return t;
  }
  double end = s.segmentEnd > s.segmentStart ? s.segmentEnd : s.duration;
  return std::clamp(t, 0.0, std::max(end, 0.0));
}

// The clock's time now becomes its anchor (before its rate or segment changes).
void Reanchor(ClockState& s) {
  int64_t now = NowNanos();
  s.anchorSeconds = SecondsAt(s, now);
  s.anchorNanos = now;
}

// A field changed at now: the time run so far is kept as the anchor first.
void ChangeAtNow(Movie movie, int32_t ClockState::*field, int32_t value) {
  Write(movie, [&](ClockState& s) {
    Reanchor(s);
    s.*field = value;
  });
}

int32_t ReadField(Movie movie, int32_t ClockState::*field) {
  ClockState s;
  return ReadClock(movie, &s) ? s.*field : 0;
}

double Scale(Movie movie) {
  int32_t scale = GetMovieTimeScale(movie);
  return scale > 0 ? double(scale) : 0.0;
}

}  // namespace

void OpenMovieClock(Movie movie, double durationSeconds) {
  for (ClockSlot& slot : gClocks) {
    Movie none = 0;
    if (!slot.movie.compare_exchange_strong(none, movie)) continue;
    Write(movie, [&](ClockState& s) {
      s = ClockState();
      s.duration = durationSeconds;
      s.anchorNanos = NowNanos();
    });
    return;
  }
}

void CloseMovieClock(Movie movie) {
  if (ClockSlot* slot = FindClock(movie)) slot->movie.store(0, std::memory_order_release);
}

void SetMovieClockDuration(Movie movie, double durationSeconds) {
  Write(movie, [&](ClockState& s) {
    Reanchor(s);
    s.duration = durationSeconds;
  });
}

void SetMovieClockSegment(Movie movie, double startSeconds, double endSeconds) {
  Write(movie, [&](ClockState& s) {
    Reanchor(s);
    s.segmentStart = startSeconds;
    s.segmentEnd = endSeconds;
  });
}

MovieTimeBase GetMovieTimeBase(Movie movie) { return FindClock(movie) ? movie : 0; }

bool GetMovieSeconds(Movie movie, double* seconds) {
  ClockState s;
  if (!ReadClock(movie, &s)) return false;
  *seconds = SecondsAt(s, NowNanos());
  return true;
}

int32_t GetMovieTime(Movie movie) {
  double seconds = 0;
  if (!GetMovieSeconds(movie, &seconds)) return 0;
  return int32_t(std::min(std::floor(seconds * Scale(movie) + 1e-6), double(INT32_MAX)));
}

void SetMovieSeconds(Movie movie, double seconds) {
  Write(movie, [&](ClockState& s) {
    s.anchorSeconds = std::max(seconds, 0.0);
    s.anchorNanos = NowNanos();
  });
}

void SetMovieTimeValue(Movie movie, int32_t time) {
  double scale = Scale(movie);
  if (scale > 0) SetMovieSeconds(movie, double(time) / scale);
}

void SetMovieRate(Movie movie, int32_t rate) { ChangeAtNow(movie, &ClockState::rate, rate); }

int32_t GetMovieRate(Movie movie) { return ReadField(movie, &ClockState::rate); }

void SetMoviePreferredRate(Movie movie, int32_t rate) { ChangeAtNow(movie, &ClockState::preferredRate, rate); }

int32_t GetMoviePreferredRate(Movie movie) { return ReadField(movie, &ClockState::preferredRate); }

void StartMovie(Movie movie) { SetMovieRate(movie, GetMoviePreferredRate(movie)); }

void StopMovie(Movie movie) { SetMovieRate(movie, 0); }

void SetMovieActiveSegment(Movie movie, int32_t start, int32_t duration) {
  double scale = Scale(movie);
  if (start < 0 || scale <= 0) SetMovieClockSegment(movie, 0, -1);
  else SetMovieClockSegment(movie, start / scale, (double(start) + double(duration)) / scale);
}

void SetTimeBaseFlags(MovieTimeBase base, int32_t flags) { ChangeAtNow(base, &ClockState::flags, flags); }

int32_t GetTimeBaseFlags(MovieTimeBase base) { return ReadField(base, &ClockState::flags); }
