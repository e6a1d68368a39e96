/*
 * Searches without regard to case by trying the pattern at each position of the text in turn.
 */
#include "base/substring_search.h"

#include <cctype>

namespace {

bool SameUpper(char a, char b) {
  return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
}

bool MatchesAt(const char* at, const char* pattern) {
  for (; *pattern; ++at, ++pattern)
    if (*at == '\0' || !SameUpper(*at, *pattern)) return false;
  return true;
}

}  // namespace

const char* FindSubstringNoCase(const char* text, const char* pattern) {
  // An empty text finds nothing, even for an empty pattern.
  if (!text || !*text || !pattern) return nullptr;
  if (!*pattern) return text;
  for (const char* at = text; *at; ++at)
    if (MatchesAt(at, pattern)) return at;
  return nullptr;
}
