// The jukebox's playback: the entries of the list played one after another through the audio
// engine, outside any song. Slot 0 of gJukebox.player plays; an entry is opened into it (an
// AIFF, AIFF-C or CAF file read directly, an Ogg Vorbis file as a stream the engine decodes as
// it plays, a movie's compressed sound decoded by the engine block by block, a movie's sound
// handed to the engine as it is, any other sound loaded in runs
// into memory, or into a temporary AIFF file when large), handed to the engine
// (audio/engine/jukebox_playback), and followed by the play-list task on the sequencer's
// idle-task stack, which moves on at the end of an entry (repeat, reshuffle, the sleep countdown, sleep when done). Stepping, pause, stop and closing; a file
// that cannot be found is disabled and moved into a folder "Disabled" beside it. Main thread.
#pragma once

#include <cstdint>

#include "platform/files/file_types.h"

// Player slot states.
constexpr int32_t kJukeboxSlotIdle = 0;
constexpr int32_t kJukeboxSlotFile = 2;  // played from a file (the entry's own or a temporary one)
constexpr int32_t kJukeboxSlotDecoding = 3;  // compressed sound decoded by the engine as it plays
constexpr int32_t kJukeboxSlotMovie = 4; // a movie's sound, extracted by the engine as it plays

// Masks of CloseJukeboxPlayers.
constexpr int32_t kJukeboxSlot0 = 1;
constexpr int32_t kJukeboxSlot1 = 2;
constexpr int32_t kJukeboxBothSlots = 255;  // both, and the output rate reset

// Options of gDrawPrefs used by playback. kJukeboxDecodeMovies: a movie's sound is decoded into
// a temporary file first instead of being handed to the engine as it is.
constexpr uint16_t kJukeboxDecodeMovies = 0x10;
constexpr uint16_t kJukeboxSleepWhenDone = 0x20;
constexpr uint16_t kJukeboxRepeat = 0x100;
// The window's list file item names a settings file (set by the jukebox window).
constexpr uint16_t kJukeboxListFileShown = 0x200;
constexpr uint16_t kJukeboxReshuffle = 0x2000;

// The sleep countdown in seconds (0 off), set by the window's time display.
extern uint32_t gJukeboxSleepSeconds;

// Plays a row (prefetch false), or prepares it in slot 1 (true). 0 or the error reported.
OSErr PlayJukeboxRow(int32_t row, bool scroll, bool prefetch);
// Opens the entry into the slot and, for slot 0, starts it; the previous play state 2 (paused)
// resumes the slot as it stands.
OSErr OpenJukeboxPlayer(int32_t slot, int32_t entry, int32_t previousState);
// Hands slot 0 to the engine (or stops on an error given).
OSErr StartJukeboxPlayer(OSErr err, int32_t entry);
// The idle task that follows playback and moves on at the end of an entry.
void JukeboxPlayListTask();
// A run of the movie sound being loaded: slot 1's while the next entry is prepared (prefetch
// state 1), else slot 0's, which starts playing when its sound is whole (the task then takes
// itself off the idle-task stack).
void LoadJukeboxSamples();
// Steps to the next (delta 1) or previous (-1) row: mode >= 0 plays it while the jukebox
// plays, mode < 0 only moves the selection.
void StepJukebox(int32_t delta, int32_t mode);
void PauseJukebox(bool restore);
void StopJukeboxPlayback(bool restore);
// Stops, refreshes the window's controls and takes the play-list task off the stack; the
// transport calls it when it takes over.
void StopJukebox();
// Closes the slots of the mask; the OR of the deletion results of temporary files.
OSErr CloseJukeboxPlayers(int32_t mask);
// Discards the entry prepared to play next (slot 1 closed): the list changed under it.
void ClearJukeboxPrefetch();
void ResetJukeboxPosition();
void SetJukeboxPlayState(int32_t state);
// True when the top of the idle-task stack is the jukebox's (the play-list task or the loader).
bool IsJukeboxTaskActive();
// The seconds of the current entry played (resume point plus the engine's frames while it
// plays); 0 without a rate.
double GetJukeboxElapsedSeconds(bool playing);
// The rate the jukebox plays at: the engine's while it plays, else the first output device's.
float GetJukeboxRate();

// The instrument the jukebox plays through: the one its output keys find when it is an audio
// instrument (its strip's level, pan, output and sends), else -1 (unity on the first output).
int32_t JukeboxOutputInstrument();
// While playing, the jukebox's channel is bound to that instrument again.
void RebindJukeboxOutput();
// Marks the entry disabled and moves its file into the folder "Disabled" beside it.
OSErr DisableJukeboxEntry(int32_t entry);
// Disables every marked entry and takes it out of the list; the first error is reported.
void DisableMarkedJukeboxEntries();
// Moves a file into the folder destDir of the same volume.
OSErr MoveFileToFolder(int16_t vRefNum, int32_t dirID, ConstStr255Param name, int32_t destDir);
// Application error 107 through the error alert.
void ReportJukeboxError();
// The song's media hooks of the jukebox: whether it plays, and its stop when the transport
// takes over.
void InstallJukeboxPlayerHooks();
// Refreshes the entry's file specification from its alias; 0 or the alias's error.
OSErr ResolveJukeboxAlias(int32_t entry);
