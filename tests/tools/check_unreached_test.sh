#!/usr/bin/env bash
# Runs tools/check_unreached over a small tree laid out like the program: a procedure only a
# test calls, one only it calls, a hook entry only a test installs, each refused until listed
# with why nothing reaches it ("nobody: ..." or "left out: ..."; an owner naming a subsystem to
# come is refused, every one being built); a listed entry that the program reaches now is a
# warning, not a failure.
set -uo pipefail
source_root=$1
check="$source_root/tools/check_unreached"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

make_tree() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree/tools" "$work/tree/song/model" "$work/tree/app" "$work/tree/tests/song"
  cp "$source_root/tools/layers.txt" "$work/tree/tools/"
  : > "$work/tree/tools/unreached.txt"
  cat > "$work/tree/song/model/song_hooks.h" <<'CODE'
#pragma once
struct SongHooks {
  void (*redraw)(int row);
  bool (*isPlaying)() = nullptr;
};
extern SongHooks gSongHooks;
extern void (*gSongEndHook)();
CODE
  cat > "$work/tree/song/model/songs.cpp" <<'CODE'
#include "song/model/song_hooks.h"
SongHooks gSongHooks{};
void (*gSongEndHook)() = nullptr;
using SongWalk = int (*)(int song, int track);
static int Twice(int n) { return n * 2; }
inline __attribute__((always_inline)) int Thrice(int n) { return Twice(n) + n; }
int CountSongs() { return Thrice(1); }
void ReleaseSongs() {}
struct SongLock {
  ~SongLock() { ReleaseSongs(); }
};
void RedrawSongs() {
  SongLock lock;
  if (gSongHooks.redraw) gSongHooks.redraw(CountSongs());
}
CODE
  cat > "$work/tree/app/main.cpp" <<'CODE'
#include "song/model/song_hooks.h"
void RedrawSongs();
static void RedrawRow(int) {}
int main() {
  SongHooks& hooks = gSongHooks;
  hooks.redraw = RedrawRow;
  gSongHooks.isPlaying = [] { return false; };
  gSongEndHook = [] {};
  RedrawSongs();
}
CODE
  echo 'void InstallTestHooks() {}' > "$work/tree/tests/song/songs_test.cpp"
}

source "$(dirname "$0")/expect.sh"

# Among them a destructor's call, a procedure declared with an attribute and code after a
# procedure type with two parameters.
make_tree
expect "a tree whose code main reaches" 0 "0 procedures and 0 hook entries, 0 refused"

# A procedure only a test calls, and the file-local one only it calls.
make_tree
cat >> "$work/tree/song/model/songs.cpp" <<'CODE'
static int Half(int n) { return n / 2; }
int CountSongsHalved() { return Half(CountSongs()); }
CODE
echo 'int CountSongsHalved(); void T() { CountSongsHalved(); }' >> "$work/tree/tests/song/songs_test.cpp"
expect "a procedure only a test calls" 1 "song/model/songs.cpp:17: CountSongsHalved: reached by no program code"
expect "what only that procedure calls" 1 "song/model/songs.cpp:16: Half: reached by no program code"
expect "the missing lines in the list's form" 0 "CountSongsHalved | song/model/songs.cpp | ?" --write
printf 'CountSongsHalved | song/model/songs.cpp | nobody: no topic calls it\nHalf | song/model/songs.cpp | left out: the halving, not built here\n' \
  > "$work/tree/tools/unreached.txt"
expect "both listed with why nothing reaches them" 0 "2 procedures and 0 hook entries, 0 refused"
printf 'CountSongsHalved | song/model/songs.cpp | ?\nHalf | song/model/songs.cpp | nobody: only CountSongsHalved calls it\n' \
  > "$work/tree/tools/unreached.txt"
expect "a line without its owner" 1 "CountSongsHalved: listed without the owner"
printf 'CountSongsHalved | song/model/songs.cpp | the jukebox\nHalf | song/model/songs.cpp | nobody: only CountSongsHalved calls it\n' \
  > "$work/tree/tools/unreached.txt"
expect "a line whose owner is a subsystem to come" 1 "CountSongsHalved: its owner is built"

# A listed procedure that the program reaches now only warns.
make_tree
echo 'CountSongs | song/model/songs.cpp | the jukebox' > "$work/tree/tools/unreached.txt"
expect "a listed procedure reached now" 0 "warning: tools/unreached.txt:1: CountSongs (song/model/songs.cpp) is reached now"

# A hook entry that only a test installs; installing it in the program's code reaches it.
make_tree
sed -i 's/  gSongHooks.isPlaying = .*//' "$work/tree/app/main.cpp"
echo 'void T2() { gSongHooks.isPlaying = [] { return true; }; }' >> "$work/tree/tests/song/songs_test.cpp"
expect "a hook entry only a test installs" 1 "song/model/song_hooks.h:4: gSongHooks.isPlaying: reached by no program code"
echo 'gSongHooks.isPlaying | song/model/song_hooks.h | nobody: the tests' > "$work/tree/tools/unreached.txt"
expect "the hook entry listed" 0 "0 procedures and 1 hook entries, 0 refused"

# A hook of one procedure that nothing sets but to null.
make_tree
sed -i 's/  gSongEndHook = .*/  gSongEndHook = nullptr;/' "$work/tree/app/main.cpp"
expect "a hook of one procedure nothing installs" 1 "song/model/song_hooks.h:7: gSongEndHook(): reached by no program code"

# Lines the stripping must not take for code: a call in a comment or a string.
make_tree
cat >> "$work/tree/song/model/songs.cpp" <<'CODE'
int Unused() { return 0; }
// Unused() is called by nobody.
const char* kText = "Unused()";
CODE
expect "a name in a comment or a string" 1 "Unused: reached by no program code"

[ "$failures" -eq 0 ]
