/*
 * Each call forwards to its entry in gRecentFileHooks; a null entry makes it do nothing, and
 * GetRecentJukeboxFiles then returns 0.
 */
#include "song/documents/recent_file_hooks.h"

// Static storage starts every entry null until the hooks are installed.
RecentFileHooks gRecentFileHooks;

void RememberSongFile(const FSSpec* fileSpec) {
  if (gRecentFileHooks.rememberSongFile) gRecentFileHooks.rememberSongFile(fileSpec);
}

void RememberImportFile(const FSSpec* fileSpec) {
  if (gRecentFileHooks.rememberImportFile) gRecentFileHooks.rememberImportFile(fileSpec);
}

void RememberJukeboxFile(const FSSpec* fileSpec) {
  if (gRecentFileHooks.rememberJukeboxFile) gRecentFileHooks.rememberJukeboxFile(fileSpec);
}

int32_t GetRecentJukeboxFiles(FSSpec* fileSpecs, int32_t max) {
  return gRecentFileHooks.recentJukeboxFiles ? gRecentFileHooks.recentJukeboxFiles(fileSpecs, max) : 0;
}
