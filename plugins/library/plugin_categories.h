// The category a plug-in says it belongs to, as a category of the plug-in menus and the
// chooser (the names of string list 211): a VST effect's own category and an LV2 plug-in's
// class are each matched with the first category name that holds a word for them.
#pragma once

#include <cstdint>
#include <string>

// The first category whose name holds the word (any case), or -1.
int32_t FindCategoryHolding(const char* word);
// The category word a VST plug-in's own category (effGetPlugCategory) stands for, or null.
const char* VstCategoryWord(intptr_t category);
// The category word an LV2 class ("ReverbPlugin", "LowpassPlugin"...) stands for, or null for a
// class that says nothing about the sound (none, or one of another vocabulary).
const char* ComponentClassWord(const std::string& kind);
// The category number for a VST category or an LV2 class: 0 (unknown) when no name holds its word.
uint32_t CategoryOfVst(intptr_t category);
uint32_t CategoryOfComponentClass(const std::string& kind);
