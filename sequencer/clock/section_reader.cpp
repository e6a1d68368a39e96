#include "sequencer/clock/section_reader.h"

#include <algorithm>
#include <limits>

#include "song/sections/track_sections.h"

namespace {

constexpr uint64_t kForEver = std::numeric_limits<uint64_t>::max();
constexpr uint16_t kMostRepeats = 0xFFFF;

// Calls visit(span) for each stretch the track plays, in order, until it answers true.
// Answers the number of stretches visited.
template <typename Visit>
int32_t WalkStretches(Handle sections, bool stay, Visit&& visit) {
  int32_t entries = CountSectionEntries(sections);
  int32_t visited = 0;
  auto emit = [&](uint64_t start, uint64_t length, uint16_t repeats) {
    ++visited;
    constexpr uint64_t kMost = std::numeric_limits<uint32_t>::max();
    return visit(SectionSpan{uint32_t(std::min(start, kMost)), uint32_t(std::min(length, kMost)), repeats});
  };
  SectionFields f;
  if (stay) {
    if (entries > 0 && GetSectionFields(sections, 0, &f))
      emit(f.start, f.end > f.start ? uint64_t(f.end) - f.start + 1 : 0,
           f.count == 0 ? kEndlessSectionRepeats : uint16_t(std::min<uint32_t>(f.count, kMostRepeats)));
    return visited;
  }
  if (entries == 0) return 0;
  uint64_t at = 1;  // the first tick of the track no stretch has played yet
  for (int32_t i = 0; i < entries && GetSectionFields(sections, i, &f); ++i) {
    if (f.end <= f.start || f.start == 0) continue;  // a section of no length repeats nothing
    const uint64_t pass = uint64_t(f.end) - f.start;
    const bool endless = f.count == 0;
    const uint64_t count = std::min<uint32_t>(f.count, kMostRepeats);
    const uint64_t over = endless ? kForEver : f.start + pass * count;
    if (over <= at) continue;  // its repeats were over before the track got there
    uint64_t done = 0;         // passes over by tick `at`
    if (f.start > at) {
      if (emit(at, f.start - at + 1, 1)) return visited;
    } else if (f.start < at) {
      done = (at - f.start) / pass;
      uint64_t into = (at - f.start) % pass;
      if (into > 0) {  // the rest of the pass the repeats have reached
        if (emit(f.start + into, pass - into + 1, 1)) return visited;
        ++done;
      }
    }
    if (endless) {
      emit(f.start, pass + 1, kEndlessSectionRepeats);
      return visited;
    }
    if (done < count && emit(f.start, pass + 1, uint16_t(count - done))) return visited;
    at = over;
  }
  emit(at, 0, 1);  // behind the last section's repeats the track plays on to its end
  return visited;
}

// The ticks one pass of the stretch plays (its span less one), 0 for one that does not loop.
uint64_t PassTicks(const SectionSpan& span) { return span.length > 1 ? span.length - 1 : 0; }

// The ticks the stretch plays before the reader moves on: for ever for a section that stays
// and for a stretch that does not loop.
uint64_t SectionTicks(const SectionSpan& span, bool stay) {
  uint64_t pass = PassTicks(span);
  if (pass == 0 || stay || span.repeats == kEndlessSectionRepeats) return kForEver;
  return pass * span.repeats;
}

}  // namespace

int32_t CountSections(Handle sections, bool stay) {
  return WalkStretches(sections, stay, [](const SectionSpan&) { return false; });
}

bool GetSection(Handle sections, int32_t n, SectionSpan* span, bool stay) {
  int32_t count = CountSections(sections, stay);
  if (count == 0 || n < 0) return false;
  int32_t wanted = n % count, at = 0;
  WalkStretches(sections, stay, [&](const SectionSpan& s) {
    if (at++ != wanted) return false;
    *span = s;
    return true;
  });
  return true;
}

int32_t AdvanceSectionIndex(Handle sections, int32_t section, uint16_t* repeatsDone, bool stay) {
  int32_t count = CountSections(sections, stay);
  if (count == 0) return 0;
  SectionSpan span;
  GetSection(sections, section, &span, stay);
  if (stay || span.repeats == kEndlessSectionRepeats || ++*repeatsDone < span.repeats)
    return section % count;
  *repeatsDone = 0;
  return (section + 1) % count;
}

SectionPlace PlaceInSections(Handle sections, uint32_t played, bool stay) {
  // The last stretch plays for ever (behind the sections, an endless section, or the one a
  // pattern track stays in), so the ticks played are counted off from the first stretch on.
  SectionPlace place;
  uint64_t left = played;
  int32_t index = 0;
  WalkStretches(sections, stay, [&](const SectionSpan& span) {
    uint64_t ticks = SectionTicks(span, stay);
    if (left >= ticks) {
      left -= ticks;
      ++index;
      return false;
    }
    uint64_t pass = PassTicks(span);
    place.section = index;
    place.repeatsDone = pass ? uint16_t(std::min<uint64_t>(left / pass, kMostRepeats)) : 0;
    place.trackTick = uint32_t(pass ? left % pass : left);
    return true;
  });
  return place;
}
