/*
 * Splits a plug-in table entry's length-prefixed name into vendor and product parts, turns names
 * into Mac Roman for display, stores the name a plug-in gives itself, and writes a vendor prefix
 * into names that lack one. SplitPluginName decides the split, and both PluginShownParts and
 * ApplyPluginVendor call it. ApplyPluginVendor writes name and prefixLength back to the entry, and
 * later splits read them. SplitPluginName may also clear a prefixLength that is too long.
 */
#include "plugins/library/plugin_name_split.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/substring_search.h"
#include "platform/text/mac_roman.h"

namespace {

// Reads the length byte and then that many bytes, so the name needs no NUL.
std::string NameText(const PluginInfo* entry) {
  return std::string(reinterpret_cast<const char*>(entry->name + 1), entry->name[0]);
}

void SetName(PluginInfo* entry, const std::string& text) {
  size_t n = text.size() < size_t(kPluginNameMax) ? text.size() : size_t(kPluginNameMax);
  entry->name[0] = uint8_t(n);
  std::memcpy(entry->name + 1, text.data(), n);
}

// Whether SplitPluginName splits the name at a '-': no stored prefix, no ':' and no '|'.
bool IsHyphenSplit(const PluginInfo* entry) {
  // Matches SplitPluginName: audio unit kinds never split at '-'.
  if (entry->prefixLength > 0 || IsAudioUnitKind(entry->kind)) return false;
  std::string name = NameText(entry);
  return name.find_first_of(":|") == std::string::npos && name.find('-') != std::string::npos;
}

}  // namespace

bool ContainsIgnoringCase(ConstStr255Param text, const char* word) {
  std::string name(reinterpret_cast<const char*>(text + 1), text[0]);
  return FindSubstringNoCase(name.c_str(), word) != nullptr;
}

void TextToPascal(const std::string& text, Str255 out, size_t max) {
  size_t n = text.size() < max ? text.size() : max;
  out[0] = uint8_t(n);
  std::memcpy(out + 1, text.data(), n);
}

void PluginNameForDisplay(ConstStr255Param name, Str255 out) {
  TextToPascal(UTF8ToMacRomanForDisplay(std::string(reinterpret_cast<const char*>(name + 1), name[0])), out, 255);
}

void PluginShownName(const PluginInfo* entry, Str255 out) {
  PluginNameForDisplay(entry->ownName[0] > 0 ? entry->ownName : entry->name, out);
}

void PluginShownParts(PluginInfo* entry, Str255 vendor, Str255 product) {
  SplitPluginName(entry, vendor, product);
  if (entry->ownName[0] > 0) std::memcpy(product, entry->ownName, size_t(entry->ownName[0]) + 1);
  // Converting in place works because PluginNameForDisplay copies the input into a std::string
  // before it writes out.
  PluginNameForDisplay(vendor, vendor);
  PluginNameForDisplay(product, product);
}

void SetPluginOwnName(PluginInfo* entry, const char* text) {
  // strnlen reads at most 255 bytes, even when text has no NUL within them.
  std::string name(text, strnlen(text, 255));
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  size_t first = name.find_first_not_of(' '), last = name.find_last_not_of(' ');
  name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
  size_t n = std::min<size_t>(name.size(), kPluginOwnNameBytes - 1);
  while (n > 0 && n < name.size() && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
  entry->ownName[0] = uint8_t(n);
  std::memcpy(entry->ownName + 1, name.data(), n);
}

void SplitPluginName(PluginInfo* entry, Str255 vendor, Str255 product) {
  std::string name = NameText(entry);
  // Clearing this here changes the entry, so every later split also ignores the bad prefix.
  if (entry->prefixLength >= name.size()) entry->prefixLength = 0;
  size_t at = std::string::npos;
  size_t skip = 1;
  if (entry->prefixLength > 0) {
    // prefixLength counts the separator. For "Acme-Reverb" with prefix 5, at is 4, which gives
    // vendor "Acme" and product "Reverb".
    at = entry->prefixLength - 1u;
  } else {
    const char* separators = IsAudioUnitKind(entry->kind) ? ":|" : ":|-";
    // The first separator found anywhere wins over later ones. For "A:B-C" the split is at ':',
    // which gives "A" and "B-C".
    for (const char* s = separators; *s != '\0' && at == std::string::npos; ++s)
      at = name.rfind(*s);
  }
  if (at == std::string::npos) {
    vendor[0] = 0;
    TextToPascal(name, product, 255);
    return;
  }
  std::string rest = name.substr(at + skip < name.size() ? at + skip : name.size());
  size_t first = rest.find_first_not_of(' ');
  TextToPascal(name.substr(0, at), vendor, 255);
  TextToPascal(first == std::string::npos ? std::string() : rest.substr(first), product, 255);
}

void ApplyPluginVendor(PluginInfo* entry, const char* vendor) {
  Str255 part;
  Str255 product;
  SplitPluginName(entry, part, product);
  // The product becomes the whole name, so the vendor string below can replace the dropped part.
  if (part[0] > 0 && (ContainsIgnoringCase(part, "bridge") || ContainsIgnoringCase(part, "disable"))) {
    SetName(entry, std::string(reinterpret_cast<const char*>(product + 1), product[0]));
    entry->prefixLength = 0;
    part[0] = 0;
  }
  const bool ownVendor = vendor != nullptr && vendor[0] != '\0' && vendor[0] != '-';
  // A vendor part found only at a '-' of the file's name ("3BandEQ-vst") yields to the
  // plug-in's own vendor; a named prefix, a ':' or a '|' is the name's own word.
  if (part[0] > 0 && ownVendor && IsHyphenSplit(entry) &&
      std::string(reinterpret_cast<const char*>(part + 1), part[0]) != vendor)
    part[0] = 0;
  if (part[0] > 0 || !ownVendor) return;
  // For a 50-byte name, room is 6, so a longer vendor is cut to 6 bytes.
  int32_t room = 56 - entry->name[0];
  if (room <= 0) return;  // no room for even one character and the '-'
  std::string maker(vendor);
  if (maker.size() > size_t(room)) maker.resize(size_t(room));
  SetName(entry, maker + "-" + NameText(entry));
  entry->pluginFlags |= kPluginFlagVendorPrefix;
  // This length includes the '-', so SplitPluginName splits exactly at the added separator.
  entry->prefixLength = uint8_t(maker.size() + 1);
}
