// The remote control's files: the preferences file " RC Preferences" (the global list, read at
// start-up and written at quit) and the presets, files of type 'mRCd' in the folder "Remote
// Control Presets" of the preferences folder. A file holds a u16 version (written as 258), a
// u32 byte count and the 128-byte records; version 256 held 16-byte records, widened into the
// start of zeroed 128-byte records, and lists of version 257 and below get their ranges from
// the old byte fields. A newer version is not read.
//
// Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/memory/mac_types.h"

constexpr OSType kRemoteFileType = FourCC("mRCd");
constexpr uint16_t kRemoteFileVersion = 258;
// A remote file's block that is no list (a count beyond the file or not whole records).
constexpr OSErr kRemoteFileDamagedErr = -39;
// A file of a version newer than the reader knows (or one whose version is damaged): the
// application's message "made by a newer version, or damaged".
constexpr OSErr kRemoteFileNewerErr = 15;

// Parses a remote file's bytes into 128-byte records (widened and upgraded); 0, 1 for a newer
// version (nothing read), or kRemoteFileDamagedErr.
OSErr ParseRemoteFileBytes(const uint8_t* data, size_t size, std::vector<uint8_t>* records);
// The file image of count records.
std::vector<uint8_t> MakeRemoteFileBytes(const uint8_t* records, int32_t count);
// Widens records of recordSize bytes (10, 16 or 128) into 128-byte records; with upgrade the
// ranges come from the old byte fields (output records excepted), then the defaults.
std::vector<uint8_t> WidenRemoteRecords(const uint8_t* data, size_t size, int32_t recordSize, bool upgrade);

// The record size of a song document's remote list by the document's file version (10 bytes
// up to 1391, 16 up to 1408, else 128), and whether its ranges are still in the old byte
// fields (up to 1599).
int32_t SongRemoteRecordSize(uint16_t version);
bool SongRemoteRangesInOldFields(uint16_t version);

// Loads a remote file into a list (replacing it, or appending with merge). Unless quiet the
// file's name becomes the preset name and the song is marked modified. The file's status:
// kRemoteFileNewerErr for a newer version, nothing read. Nothing is reported here.
OSErr LoadRemoteFile(int32_t list, const std::string& path, bool quiet, bool merge);
// Writes a list into a file (created or replaced whole, never half written).
OSErr WriteRemoteFile(int32_t list, const std::string& path);
// At start-up (start true) reads the preferences file into the global list (a file that cannot
// be read is reported, naming it); at quit writes the global list back when it exists.
OSErr LoadRemotePreferences(bool start);
std::string RemotePreferencesPath();
// Reports a failed load of the file at path: the alert names the file and says what is wrong.
void ReportRemoteFileError(OSErr err, const std::string& path);

// Presets: the folder (made when missing), the files found (sorted by name), saving the shown
// list under a name asked for, and loading the n-th.
std::string RemotePresetFolderPath();
const std::vector<std::string>& ScanRemotePresets();
OSErr SaveRemotePreset();
OSErr LoadRemotePreset(int32_t n, bool merge);
// Before the shown list is replaced: when it was changed since it was loaded, alert 510 names
// the preset and what is about to happen (text); Save saves it as a preset first (a failed or
// cancelled save cancels), Cancel cancels, Don't Save goes on. True to cancel.
bool ConfirmRemoteListChange(ConstStr255Param text);
// The live-play list as other files carry it (the Real Time Arp presets): written to the
// current stream as a u32 byte count and the records (0 for no list); read back from the
// stream, or taken from a block read already (given, disposed here), widened by the version
// of the song form it came in; replaced by a copy of bytes. Under the lists' lock.
OSErr WriteRemoteListLocked(int32_t list);
OSErr LoadRemoteListFromStream(uint16_t version, int32_t list, Handle given);
OSErr SetLiveRemoteList(const void* bytes, int32_t size);
// A copy of a list's records (empty for no list, or when the lists stayed busy).
std::vector<uint8_t> CopyRemoteListBytes(int32_t list);
// The name of the last preset loaded or saved.
extern std::string gRemotePresetName;
