/*
 * Turns a file spec, or the file an alias resolves to, into a path text of at most 255 characters.
 * SpecToPath supplies the slash-separated path, and ColonPath rewrites it when the colon form is
 * asked for.
 */
#include "media/import/media_file_paths.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/files/aliases.h"
#include "platform/files/file_locations.h"

namespace {

void StoreText(const std::string& text, Str255 out) {
  // Longer paths are cut at 255 bytes.
  size_t n = std::min<size_t>(text.size(), 255);
  out[0] = uint8_t(n);
  std::memcpy(out + 1, text.data(), n);
}

// "/a/b:c/d" becomes "a:b/c:d": folders joined by colons, a colon inside a name a slash.
std::string ColonPath(const std::string& posix) {
  std::string out;
  // Only called with non-empty text; a leading slash is skipped, so "/a/b" becomes "a:b".
  for (size_t i = posix[0] == '/' ? 1 : 0; i < posix.size(); ++i) {
    char c = posix[i];
    out += c == '/' ? ':' : c == ':' ? '/' : c;
  }
  return out;
}

}  // namespace

OSErr GetFileSpecPath(const FSSpec* file, Str255 path, bool posix) {
  path[0] = 0;
  std::string text = SpecToPath(file);
  if (text.empty()) return fnfErr;
  StoreText(posix ? text : ColonPath(text), path);
  return noErr;
}

OSErr GetAliasPath(Handle alias, Str255 path, FSSpec* file) {
  path[0] = 0;
  // No alias gives an empty path and noErr, with *file left untouched.
  if (!alias) return noErr;
  FSSpec target{};
  Boolean changed = false;
  OSErr err = ResolveAlias(nullptr, AliasHandle(alias.id), &target, &changed);
  if (err != noErr) return err;
  if (file) *file = target;
  return GetFileSpecPath(&target, path, false);
}
