// Real Time Arp presets: files of type 'mRTd' in "Real Time Arp Presets" that hold the images
// of arpeggiator slots (the layout of sequencer/midi/arpeggiator/arp_slots.h, 8738 bytes in version 9),
// read back from every older version; and a pattern captured from the current track's notes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/memory/mac_types.h"

constexpr OSType kArpPresetFileType = FourCC("mRTd");
constexpr int32_t kArpPresetVersion = 9;
constexpr int32_t kArpNoTrackEvents = -1857;

// The stored pattern record's size and the offset of the first one, by version.
int32_t ArpPresetRecordSize(int32_t version);
int32_t ArpPresetRecordOffset(int32_t version);
// One stored slot record (as read: header and patterns in the layout of its version, the
// version at +0) converted into a current slot image of kArpSlotBytes in out. The version
// becomes 9; each step's run list is dropped (its current run note becomes its interval);
// the pattern count covers the current pattern and is at least 1.
void ConvertArpRecord(uint8_t* image);
// The records of a preset file one after the other: the slot image of each stored slot with
// its slot position (mask order), converted. False with what was read so far when the data
// ends early or a record has more than eight patterns.
struct ArpPresetRecord {
  int32_t slot = 0;
  std::vector<uint8_t> image;
};
// The live-play assignments that follow the records (their size announced in the first
// record's +20) go into remote when it is given and they are whole.
bool ReadArpPresetData(const uint8_t* data, size_t size, std::vector<ArpPresetRecord>* records,
                       std::vector<uint8_t>* remote = nullptr);
// The file's bytes: each existing slot in order with the slot mask in byte 18 (or the one
// image given, alone), each record whole, each announcing the size of the live-play
// assignments that follow the records as a u32 size and the 128-byte records.
std::vector<uint8_t> WriteArpPresetData(const uint8_t* image);
// A record into slot (-1: the selected one), brought to the current resolution, the engine
// held off while it is copied; the slot made when missing. Null on failure.
uint8_t* LoadArpSlot(const uint8_t* image, int32_t slot);

// Writes a preset file's bytes (type kArpPresetFileType); an existing file is replaced only
// once the new bytes are whole on disk.
OSErr WriteArpPresetFile(const FSSpec* file, const std::vector<uint8_t>& bytes);
// The folder the preset dialogs start in: the one used last, else "Real Time Arp Presets" of
// the preferences folder.
std::string ArpPresetFolder();
// The save dialog for a preset file, proposing name in ArpPresetFolder(); the folder chosen
// becomes the one used last. The dialog's error (userCanceledErr when cancelled).
OSErr RunArpPresetSaveDialog(ConstStr255Param proposedName, FSSpec* file);
// The commands: the save dialog and the file written; the open dialog and the slots loaded.
OSErr SaveArpPreset();
OSErr ImportArpPresetFile();
OSErr ReadArpPresetFile(const std::string& path);

// The note value (index into gNoteValueTicks) for a gap: the longest of the pop-up's values
// not longer than the gap, or the next longer one when that is strictly nearer.
int32_t NearestNoteValue(int32_t gap);
// The current pattern made from the current track's note-ons (the time selection's alone
// when asked); kArpNoTrackEvents without events.
int16_t CaptureArpPattern(bool selectionOnly);
// The song document's arpeggiator block (its slot 11), in the preset files' form: every slot
// and the live-play list after them. Stored before a save; loaded after an open, when the
// document has one, in place of the workspace's slots (a damaged block keeps what came before
// the damage; a block without live-play data leaves the list empty), the panel shown as saved.
// A block that could not be read is saved again as it came; an arpeggiator never used adds
// no block.
void StoreArpDocumentBlock();
void LoadArpDocumentBlock(Handle block);
void InstallArpDocumentHooks();
