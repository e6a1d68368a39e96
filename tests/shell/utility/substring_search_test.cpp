// Finding a word in a text without regard to case.
#include <gtest/gtest.h>

#include "base/substring_search.h"

namespace {

struct FindCase {
  const char* text;
  const char* pattern;
  int where;  // offset of the match in text, -1 none
};

TEST(FindSubstringNoCase, FindsTheFirstPlaceInAnyCase) {
  const FindCase kCases[] = {
      {"Plug-In Bridge", "in", 5},    // "In" before the "in" of nothing after it
      {"INSTRUMENT", "in", 0},        // all capitals
      {"a mixed iN case", "IN", 8},
      {"Drum Machine", "ine", 9},     // at the very end
      {"short", "shorter", -1},       // the pattern runs past the text
      {"aaab", "aab", 1},             // a false start does not hide the match after it
      {"no match here", "xyz", -1},
      {"text", "", 0},                // an empty pattern is the text itself
      {"", "in", -1},                 // an empty text matches nothing
      {"", "", -1},
  };
  for (const FindCase& c : kCases) {
    const char* found = FindSubstringNoCase(c.text, c.pattern);
    EXPECT_EQ(c.where, found ? int(found - c.text) : -1) << '"' << c.text << "\" / \"" << c.pattern << '"';
  }
  EXPECT_EQ(nullptr, FindSubstringNoCase(nullptr, "in"));
  EXPECT_EQ(nullptr, FindSubstringNoCase("text", nullptr));
}

}  // namespace
