// What opening documents and importing files ask of the remembered-file lists that the
// menus keep. Installed by the menus at start-up (InstallRecentFileHooks); an entry not
// installed does nothing, and the file is not remembered.
#pragma once

#include "platform/files/files.h"

struct RecentFileHooks {
  void (*rememberSongFile)(const FSSpec* fileSpec);    // main thread
  void (*rememberImportFile)(const FSSpec* fileSpec);  // main thread
  void (*rememberJukeboxFile)(const FSSpec* fileSpec);  // main thread
  // The recent jukebox files and folders that still resolve, most recent first, at most max.
  int32_t (*recentJukeboxFiles)(FSSpec* fileSpecs, int32_t max);
};
extern RecentFileHooks gRecentFileHooks;

// Puts a song document that was opened or saved at the top of the recent documents.
void RememberSongFile(const FSSpec* fileSpec);
// Puts a file that was imported at the top of the recent imports.
void RememberImportFile(const FSSpec* fileSpec);
// Puts a file or folder opened into the jukebox at the top of the recent jukebox files.
void RememberJukeboxFile(const FSSpec* fileSpec);
// The recent jukebox files (not installed: none).
int32_t GetRecentJukeboxFiles(FSSpec* fileSpecs, int32_t max);
