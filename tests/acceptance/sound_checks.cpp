/*
 * Reads a Standard MIDI File with a bounded byte cursor and turns its note-ons into seconds. It
 * also finds attacks in a mono recording from its level per 128-frame step, and checks whether
 * those onsets play the notes. Note ticks from every track are gathered, sorted, then timed
 * through one tempo map that all tracks write into. OnsetsMatchNotes tries offsets built from
 * early onsets, scores each with CountMatches, then scores the best one again to word the misses.
 * AiffFiles lists the folder's non-hidden ".AIF" and ".caf" names.
 */
#include "tests/acceptance/sound_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>

namespace acceptance {

namespace {

// A cursor over the file's bytes that never reads past the end.
struct Bytes {
  // The window is [at, end) of data; after any read past end, ok stays false and reads yield 0, so
  // callers check ok once after a run of reads.
  const std::string& data;
  size_t at = 0;
  size_t end = 0;
  bool ok = true;
  uint32_t Byte() {
    if (at >= end) return ok = false, 0u;
    return uint8_t(data[at++]);
  }
  // Big-endian: bytes 00 00 01 E0 give 480.
  uint32_t Big(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | Byte();
    return v;
  }
  // Seven bits a byte, high bit meaning more follow: 81 00 gives 128; a fifth continuation byte
  // fails the cursor.
  uint32_t Vlq() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      uint32_t b = Byte();
      v = v << 7 | (b & 0x7F);
      if (!(b & 0x80)) return v;
    }
    return ok = false, v;
  }
  // Written as n > end - at so that at + n cannot overflow; an overlong skip lands on end and
  // fails.
  void Skip(uint32_t n) { at = n > end - at ? (ok = false, end) : at + n; }
};

// One track's note-on ticks and tempo changes (tick -> microseconds a quarter).
bool ReadTrack(Bytes& in, std::vector<uint32_t>* noteTicks, std::map<uint32_t, uint32_t>* tempos) {
  // status outlives each event so running status can reuse it.
  uint32_t tick = 0, status = 0;
  while (in.ok && in.at < in.end) {
    // Delta times accumulate into this track's absolute tick.
    tick += in.Vlq();
    uint32_t first = in.Byte();
    if (first == 0xFF) {
      uint32_t type = in.Byte(), length = in.Vlq();
      // Set Tempo: microseconds a quarter, keyed by absolute tick; a later track's tempo at the
      // same tick replaces an earlier one.
      if (type == 0x51 && length == 3) (*tempos)[tick] = in.Big(3);
      else in.Skip(length);
      continue;
    }
    if (first == 0xF0 || first == 0xF7) {
      in.Skip(in.Vlq());
      continue;
    }
    uint32_t data1 = first;
    // A data byte in first place means running status: it is the first data byte of the previous
    // status.
    if (first & 0x80) status = first, data1 = in.Byte();
    // Running status with no status before it fails the track.
    if (!(status & 0x80)) return false;
    uint32_t kind = status & 0xF0;
    // Program change and channel pressure carry one data byte.
    uint32_t data2 = kind == 0xC0 || kind == 0xD0 ? 0 : in.Byte();
    // A note-on of velocity 0 counts as a note-off.
    if (kind == 0x90 && data2 > 0) noteTicks->push_back(tick);
    (void)data1;
  }
  return in.ok;
}

// With division 480 and no tempo changes, tick 960 at the default 500000 µs gives 960 × 0.5 / 480
// = 1.0 s.
double TickSeconds(uint32_t tick, const std::map<uint32_t, uint32_t>& tempos, uint32_t division) {
  double seconds = 0;
  uint32_t from = 0, usPerQuarter = 500000;
  for (const auto& [at, value] : tempos) {
    // A tempo at exactly tick does not change the time to reach it.
    if (at >= tick) break;
    seconds += double(at - from) * usPerQuarter / 1e6 / division;
    from = at;
    usPerQuarter = value;
  }
  return seconds + double(tick - from) * usPerQuarter / 1e6 / division;
}

}  // namespace

std::vector<double> NoteOnSeconds(const std::string& smfBytes) {
  Bytes in{smfBytes, 0, smfBytes.size()};
  if (smfBytes.compare(0, 4, "MThd") != 0) return {};
  in.Skip(4);
  uint32_t headerLength = in.Big(4);
  // The format word is read and ignored.
  in.Big(2);
  uint32_t tracks = in.Big(2), division = in.Big(2);
  // A high bit in division means SMPTE timing, which is not read.
  if (!in.ok || headerLength < 6 || division == 0 || (division & 0x8000)) return {};
  in.Skip(headerLength - 6);
  std::vector<uint32_t> ticks;
  std::map<uint32_t, uint32_t> tempos;
  for (uint32_t t = 0; t < tracks && in.ok; ++t) {
    // A chunk not named MTrk is skipped by its length but still counts toward tracks.
    bool isTrack = smfBytes.compare(in.at, 4, "MTrk") == 0;
    in.Skip(4);
    uint32_t length = in.Big(4);
    if (!in.ok || length > in.end - in.at) return {};
    // Bounded to the chunk so a track cannot read into the next one.
    Bytes track{smfBytes, in.at, in.at + length};
    if (isTrack && !ReadTrack(track, &ticks, &tempos)) return {};
    in.Skip(length);
  }
  std::sort(ticks.begin(), ticks.end());
  std::vector<double> seconds;
  for (uint32_t tick : ticks) {
    double s = TickSeconds(tick, tempos, division);
    // Times 0.000, 0.005 and 0.012 keep 0.000 and 0.012, since each is compared with the last kept
    // time.
    if (seconds.empty() || s - seconds.back() >= 0.010) seconds.push_back(s);
  }
  return seconds;
}

std::vector<double> FindOnsets(const std::vector<float>& frames, double rate, float floor) {
  constexpr size_t kHop = 128;
  std::vector<float> level;
  // A trailing part step shorter than kHop is dropped.
  for (size_t at = 0; at + kHop <= frames.size(); at += kHop) {
    double sum = 0;
    for (size_t i = at; i < at + kHop; ++i) sum += double(frames[i]) * frames[i];
    level.push_back(float(std::sqrt(sum / kHop)));
  }
  // An attack takes some 10 ms to its peak: the level it rises from is the loudest of the
  // 30 ms before it but its last 8 ms.
  const size_t before = size_t(0.030 * rate / kHop) + 1, recent = size_t(0.008 * rate / kHop) + 1;
  // At 48000 Hz, before is 12, recent 4 and apart 16 steps; the window is steps i-12 through i-5.
  const size_t apart = size_t(0.040 * rate / kHop) + 1;
  std::vector<double> onsets;
  size_t last = 0;
  for (size_t i = before; i < level.size(); ++i) {
    float earlier = *std::max_element(level.begin() + long(i - before), level.begin() + long(i - recent));
    if (level[i] < floor || level[i] < 1.6f * earlier) continue;
    if (!onsets.empty() && i - last < apart) continue;
    // The onset time is the start of its step.
    onsets.push_back(double(i * kHop) / rate);
    last = i;
  }
  return onsets;
}

bool HasSound(const std::vector<float>& frames, float level, size_t from) {
  for (size_t i = from; i < frames.size(); ++i)
    if (std::fabs(frames[i]) >= level) return true;
  return false;
}

namespace {

// The notes among the first count that have an onset within tolerance of their time plus
// offset, and the sum of their distances.
size_t CountMatches(const std::vector<double>& onsets, const std::vector<double>& notes, size_t count, double offset,
                    double tolerance, double* error, std::string* misses) {
  size_t matched = 0;
  *error = 0;
  std::ostringstream out;
  for (size_t k = 0; k < count; ++k) {
    double wanted = notes[k] + offset;
    // onsets must not be empty; the caller checks this.
    double nearest = *std::min_element(onsets.begin(), onsets.end(), [&](double a, double b) {
      return std::fabs(a - wanted) < std::fabs(b - wanted);
    });
    if (std::fabs(nearest - wanted) <= tolerance) {
      ++matched;
      *error += std::fabs(nearest - wanted);
    } else {
      out << "note " << k << " wanted at " << wanted << " s, nearest onset at " << nearest << " s; ";
    }
  }
  if (misses) *misses = out.str();
  return matched;
}

}  // namespace

bool OnsetsMatchNotes(const std::vector<double>& onsets, const std::vector<double>& notes, size_t count,
                      size_t mayMiss, double tolerance, std::string* why) {
  // A count of zero, or more notes than the file holds, is refused.
  if (notes.size() < count || count == 0) return *why = "the file has fewer notes than asked for", false;
  if (onsets.empty()) return *why = "nothing was heard", false;
  // The offset that lays the most notes on onsets: each of the first onsets taken for each note.
  double best = 0, bestError = 0;
  size_t bestMatched = 0;
  // Each of the first count + 3 onsets is laid on each note. For count 4 with 10 onsets, that
  // makes 28 offsets; ties go to the smaller summed error.
  for (size_t j = 0; j < std::min<size_t>(onsets.size(), count + 3); ++j) {
    for (size_t k = 0; k < count; ++k) {
      double error = 0, offset = onsets[j] - notes[k];
      size_t matched = CountMatches(onsets, notes, count, offset, tolerance, &error, nullptr);
      if (matched > bestMatched || (matched == bestMatched && error < bestError)) {
        best = offset, bestError = error, bestMatched = matched;
      }
    }
  }
  std::string misses;
  // Run again only to word the misses at the chosen offset.
  CountMatches(onsets, notes, count, best, tolerance, &bestError, &misses);
  std::ostringstream out;
  out << misses;
  bool ok = bestMatched + mayMiss >= count;
  // A recording that is all attacks would match anything: at most two onsets a note in the
  // span the notes cover.
  double end = notes[count - 1] + best + tolerance;
  // Onsets before the first note count too.
  size_t inSpan = size_t(std::count_if(onsets.begin(), onsets.end(), [&](double o) { return o <= end; }));
  if (inSpan > 2 * count) {
    ok = false;
    out << inSpan << " onsets for " << count << " notes; ";
  }
  *why = out.str();
  return ok;
}

std::set<std::string> AiffFiles(const std::string& folder) {
  std::set<std::string> names;
  std::error_code error;
  // The error_code form leaves an unreadable folder as an empty set instead of throwing.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    std::string extension = entry.path().extension();
    if ((extension == ".AIF" || extension == ".caf") && entry.path().filename().string()[0] != '.')
      names.insert(entry.path().filename());
  }
  return names;
}

}  // namespace acceptance
