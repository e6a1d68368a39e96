// Finding a word in a text without regard to case (the plug-in loader's name tests).
#pragma once

// The first place in text (a C string) where pattern matches, letters compared in upper
// case; text itself for an empty pattern; null for a null or empty text, a null pattern, or
// no match.
const char* FindSubstringNoCase(const char* text, const char* pattern);
