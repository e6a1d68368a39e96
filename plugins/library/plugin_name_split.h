// A plug-in's display name as vendor and product, and the vendor a plug-in names itself.
#pragma once

#include <string>

#include "platform/memory/mac_types.h"
#include "plugins/library/plugin_table.h"

// At the stored prefix when it is shorter than the name; else at the last ':', else '|',
// else '-' (the last only for kinds that load code); no separator: the vendor is empty. The
// product loses its leading spaces. A prefix length not shorter than the name is cleared.
void SplitPluginName(PluginInfo* entry, Str255 vendor, Str255 product);
// A plug-in's name, or a part of it, as shown: the table keeps names as the host gives them
// (UTF-8; the information file's key is made from them), the program shows Mac Roman.
void PluginNameForDisplay(ConstStr255Param name, Str255 out);
// A plug-in's name as the user sees it (the name it gives itself when known, else its
// table name), shown as PluginNameForDisplay shows a name.
void PluginShownName(const PluginInfo* entry, Str255 out);
// The product part as shown: the plug-in's own name when known, else the product part of
// SplitPluginName; vendor gets the vendor part.
void PluginShownParts(PluginInfo* entry, Str255 vendor, Str255 product);
// Keeps the name a plug-in gave itself (text, NUL-ended): control characters become spaces,
// the ends lose their spaces, and it is cut to what fits at a character's start. An empty
// text leaves none.
void SetPluginOwnName(PluginInfo* entry, const char* text);
// Whether the Pascal string text contains word, ignoring case.
bool ContainsIgnoringCase(ConstStr255Param text, const char* word);
// text as a Pascal string of at most max characters.
void TextToPascal(const std::string& text, Str255 out, size_t max);
// A vendor part naming a bridge or a disabled plug-in is dropped from the name, and so is one
// found only at a '-' of the name when the plug-in names a vendor of its own; a name
// without a vendor part then takes the plug-in's own vendor string (unless it is empty or
// begins with '-') as its prefix, cut to what fits beside the name: a name that leaves no
// room gets none.
void ApplyPluginVendor(PluginInfo* entry, const char* vendor);
