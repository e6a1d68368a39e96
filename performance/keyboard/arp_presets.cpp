/*
 * Reads and writes the arpeggiator preset format that both preset files and the document's
 * arpeggiator block use. The format holds slot images in slot order, with the slots named by a
 * mask in the first image, optionally followed by a sized copy of the live-play remote list.
 * ReadArpPresetData walks the records, and ConvertArpRecord brings older pattern records up
 * through ConvertToVersion5..9 to the current layout. LoadArpSlot then copies an image into an
 * engine slot while the clock is held, fixes step lengths for the current resolution and rebuilds
 * the runs. WriteArpPresetData works the other way and clears play state so that equal slots write
 * equal bytes. The file commands and the two document hooks are built on these calls.
 */
#include "performance/keyboard/arp_presets.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "base/arithmetic.h"
#include "base/error_report.h"
#include "base/preferences_file.h"
#include "base/resource_files.h"
#include "performance/keyboard/arp_panel.h"
#include "performance/keyboard/arp_patterns.h"
#include "performance/remote/remote_assignments.h"
#include "performance/remote/remote_files.h"
#include "platform/files/folders.h"
#include "platform/files/forks.h"
#include "platform/files/sidecars.h"
#include "platform/files/temporary_files.h"
#include "platform/memory/byte_order.h"
#include "sequencer/clock/sequencer_clock.h"
#include "sequencer/midi/arpeggiator/arp_slots.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/timebase.h"
#include "song/documents/document_dialog_hooks.h"
#include "song/events/seq_event.h"
#include "song/events/time_selection.h"
#include "song/model/key_codes.h"
#include "song/model/song_context.h"
#include "song/model/utility_track_access.h"
#include "song_dialogs/file_dialogs.h"
#include "song/documents/document_file.h"
#include "song/documents/document_hooks.h"
#include "platform/memory/memory.h"
#include "performance/keyboard/arp_runs.h"

namespace {

constexpr int32_t kOldHeaderBytes = 30;
constexpr int32_t kOldestReadBytes = 10;
constexpr int32_t kStepRunNote = 14;
constexpr int32_t kStepRunList = 16;
constexpr const char* kPresetFolderName = "Real Time Arp Presets";

using Record = std::vector<uint8_t>;

int32_t ClampByte(int32_t v) { return std::clamp(v, 0, 127); }

// Below 5: lengths 17 and 16 become tie and rest; modes above 4 become 4 with flag bit 3.
void ConvertToVersion5(Record& r) {
  for (int32_t i = 0; i < 16; ++i) {
    uint8_t& code = r[size_t(59 + i)];
    if (code == 17) code = 22;
    else if (code == 16) code = 21;
  }
  if (r[4] > 4) {
    r[4] = 4;
    r[5] |= 0x08;
  }
}

// 76 bytes (three 16-entry rows at 27, 43, 59) to 156 (four 32-entry rows at 27, 59, 91, 123).
void ConvertToVersion6(Record& r) {
  // Each old 16-entry row fills the first half of its new 32-entry row, and the second half stays
  // zero.
  Record out(156, 0);
  std::memcpy(out.data(), r.data(), 27);
  for (int32_t row = 0; row < 3; ++row) std::memcpy(out.data() + 27 + 32 * row, r.data() + 27 + 16 * row, 16);
  r = out;
}

// 156 bytes to 1052: the four byte rows become 32 step records from 28.
void ConvertToVersion7(Record& r) {
  Record out(1052, 0);
  std::memcpy(out.data(), r.data(), 27);
  // Byte 12 becomes 0 when old flag bit 2 was set and 1 otherwise, and byte 11 is set to no scale.
  out[12] = (r[5] & 0x04) ? 0 : 1;
  out[11] = kArpNoScale;
  for (int32_t s = 0; s < kArpMaxSteps; ++s) {
    uint8_t* step = out.data() + 28 + s * kArpStepBytes;
    WriteU16BE(step + kArpStepTranspose, uint16_t(int16_t(int8_t(r[size_t(27 + s)]))));
    // Old velocities are rescaled: a stored 16 gives 31 * 126 / 31 = 126, plus 1, so 127.
    WriteU16BE(step + kArpStepVelocity, uint16_t(ClampByte(MulDivRound(r[size_t(59 + s)] + 15, 126, 31) + 1)));
    WriteU16BE(step + kArpStepLengthCode, r[size_t(91 + s)]);
    int32_t tones = r[size_t(123 + s)];
    // Tone counts above 4 map to 2t + 11, so 5 becomes 21; 0..4 are kept.
    WriteU16BE(step + kArpStepChoice, uint16_t(tones > 4 ? 2 * tones + 11 : tones));
  }
  r = out;
}

// 1052 bytes (a 19-byte head, 8 fixed notes at 19, steps at 28) to 1056 (fixed notes at 14,
// steps at 32).
void ConvertToVersion8(Record& r) {
  Record out(1056, 0);
  std::memcpy(out.data(), r.data(), 19);
  // The fixed notes move from 19 to 14, over bytes 14..18 of the copied head. The 1024 step bytes
  // then move from 28 to 32.
  std::memcpy(out.data() + 14, r.data() + 19, 8);
  std::memset(out.data() + 22, 0, 10);
  std::memcpy(out.data() + 32, r.data() + 28, 1024);
  r = out;
}

// 1056 bytes to 1088: an empty name at 32, the steps from 64.
void ConvertToVersion9(Record& r) {
  Record out(kArpPatternBytes, 0);
  std::memcpy(out.data(), r.data(), 32);
  std::memcpy(out.data() + 64, r.data() + 32, 1024);
  r = out;
}

void DropRunLists(uint8_t* pattern) {
  for (int32_t s = 0; s < kArpMaxSteps; ++s) {
    uint8_t* step = ArpStep(pattern, s);
    // A step whose run-list word is nonzero keeps the run's note (byte 14, signed) as its interval
    // and loses the list. Steps with a zero word are left untouched.
    if (ReadU32BE(step + kStepRunList) == 0) continue;
    WriteU16BE(step + kArpStepTranspose, uint16_t(int16_t(int8_t(step[kStepRunNote]))));
    WriteU32BE(step + kStepRunList, 0);
  }
}

// Reads n bytes at *at; false when the data ends first.
bool Take(const uint8_t* data, size_t size, size_t* at, uint8_t* out, size_t n) {
  if (*at + n > size) return false;
  std::memcpy(out, data + *at, n);
  *at += n;
  return true;
}

void ClearArpRunningState(uint8_t* image) {
  // What the engine moves while it plays: the step, the note index's direction, the secondary
  // step, the run state and the link to the engine's state.
  image[kArpStepIndex] = 0;
  image[kArpDirection] = 0;
  image[kArpSecondaryStep] = 0;
  image[kArpRunState] = kArpRunNormal;
  WriteU32BE(image + kArpStateLink, 0);
}

std::string gLastPresetFolder;  // the folder last used, until the program quits

}  // namespace

// When the file exists, the bytes go to a temporary file whose data fork then replaces the
// original's, and the temporary file is deleted on failure, so the original stays whole. A new
// file is written in place. SetEOF truncates before writing, and the close error counts only when
// the write succeeded.
OSErr WriteArpPresetFile(const FSSpec* file, const std::vector<uint8_t>& bytes) {
  FInfo info{};
  bool exists = FSpGetFInfo(file, &info) == noErr;
  FSSpec temp = *file;
  OSErr err = exists ? MakeSaveTempSpec(file, &temp) : OSErr(noErr);
  if (err == noErr) err = FSpCreate(&temp, kAppCreator, kArpPresetFileType, 0);
  FSIORefNum ref = 0;
  if (err == noErr) err = FSpOpenDF(&temp, fsRdWrPerm, &ref);
  if (err == noErr) {
    SInt32 count = SInt32(bytes.size());
    err = SetEOF(ref, 0);
    if (err == noErr) err = FSWrite(ref, &count, bytes.data());
    OSErr closed = FSClose(ref);
    if (err == noErr) err = closed;
  }
  if (err == noErr && exists) err = FSpReplaceDataFork(&temp, file);
  if (err != noErr && exists) FSpDelete(&temp);
  return err;
}

// Bytes of one pattern record for each stored version; version 9 and later use the current size.
int32_t ArpPresetRecordSize(int32_t version) {
  if (version < 6) return 76;
  if (version == 6) return 156;
  if (version == 7) return 1052;
  if (version == 8) return 1056;
  return kArpPatternBytes;
}

// Header bytes before the first pattern record: 30 before version 9.
int32_t ArpPresetRecordOffset(int32_t version) { return version >= 9 ? kArpSlotHeaderBytes : kOldHeaderBytes; }

void ConvertArpRecord(uint8_t* image) {
  int32_t version = ReadU16BE(image + kArpVersion);
  int32_t size = ArpPresetRecordSize(version), offset = ArpPresetRecordOffset(version);
  // From version 8 on, every slot stores all patterns. Earlier versions store only their count,
  // capped here.
  int32_t count = version >= 8 ? kArpMaxPatterns : int32_t(std::min<uint32_t>(ReadU32BE(image + kArpPatternCount), kArpMaxPatterns));
  uint8_t header[kArpSlotHeaderBytes] = {};
  if (version >= 9) {
    std::memcpy(header, image, kArpSlotHeaderBytes);
  } else {
    // An old 30-byte header keeps bytes 0..19 and moves 20..29 to 24..33. Bytes 20..23, where
    // kArpRemoteDataBytes sits, are left zero, so converted records announce no remote data.
    std::memcpy(header, image, 20);
    std::memcpy(header + 24, image + 20, kOldHeaderBytes - 20);
  }
  std::vector<Record> patterns;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* from = image + offset + i * size;
    patterns.emplace_back(from, from + size);
    Record& r = patterns.back();
    // Each record passes through every later conversion in turn, so a version 4 record goes
    // through all five.
    if (version < 5) ConvertToVersion5(r);
    if (version < 6) ConvertToVersion6(r);
    if (version < 7) ConvertToVersion7(r);
    if (version < 8) ConvertToVersion8(r);
    if (version < 9) ConvertToVersion9(r);
  }
  // Everything past the header is zeroed, so patterns beyond count stay empty.
  std::memset(image, 0, kArpSlotBytes);
  std::memcpy(image, header, kArpSlotHeaderBytes);
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* pattern = ArpPattern(image, i);
    std::memcpy(pattern, patterns[size_t(i)].data(), kArpPatternBytes);
    DropRunLists(pattern);
  }
  WriteU16BE(image + kArpVersion, kArpPresetVersion);
  ClearArpRunningState(image);
  uint32_t patternCount = ReadU32BE(image + kArpPatternCount);
  // The current pattern is masked by kArpMaxPatterns - 1: 10 gives 2. The count is then raised to
  // at least current + 1, here 3, and capped.
  int32_t current = image[kArpCurrentPattern] & (kArpMaxPatterns - 1);
  image[kArpCurrentPattern] = uint8_t(current);
  if (patternCount < uint32_t(current + 1)) patternCount = uint32_t(current + 1);
  WriteU32BE(image + kArpPatternCount, std::min<uint32_t>(patternCount, kArpMaxPatterns));
}

namespace {

// The live-play list after the records: a u32 size equal to the one the first record
// announced, then whole assignment records; nothing when it is absent or does not fit.
void TakeRemoteData(const uint8_t* data, size_t size, size_t at, uint32_t announced, std::vector<uint8_t>* remote) {
  uint8_t word[4];
  if (!remote || announced == 0 || announced % kRemoteRecordSize != 0 || !Take(data, size, &at, word, 4)) return;
  // The second size must repeat the first record's, and the data must hold the whole list; a list
  // that falls short is dropped entirely.
  if (ReadU32BE(word) != announced || size - at < announced) return;
  remote->assign(data + at, data + at + announced);
}

}  // namespace

bool ReadArpPresetData(const uint8_t* data, size_t size, std::vector<ArpPresetRecord>* records, std::vector<uint8_t>* remote) {
  size_t at = 0;
  // mask starts at 1 so that slot 0's record is read first. After it, mask comes from that
  // record's byte, where 0 means slot 0 alone.
  uint8_t mask = 1;
  uint32_t announced = 0;
  for (int32_t k = 0; k < kArpSlotCount; ++k) {
    if (!(mask >> k & 1)) continue;
    std::vector<uint8_t> image(kArpSlotBytes, 0);
    // The first ten bytes are read first to learn the version, which fixes the header and record
    // sizes.
    if (!Take(data, size, &at, image.data(), kOldestReadBytes)) return false;
    int32_t version = ReadU16BE(image.data());
    // Versions below 3 read no more header bytes and become version 4 at a resolution of 384.
    if (version < 3) {
      WriteU16BE(image.data(), 4);
      WriteU32BE(image.data() + kArpResolution, 384);
      version = 4;
    } else {
      size_t more = size_t(ArpPresetRecordOffset(version) - kOldestReadBytes);
      if (!Take(data, size, &at, image.data() + kOldestReadBytes, more)) return false;
    }
    if (k == 0) mask = image[kArpSlotMaskByte] ? image[kArpSlotMaskByte] : 1;  // the first record names the slots
    if (k == 0 && version > 8) announced = ReadU32BE(image.data() + kArpRemoteDataBytes);
    uint32_t count = ReadU32BE(image.data() + kArpPatternCount);
    // More than kArpMaxPatterns patterns fails the read. A false return leaves the records read so
    // far in *records.
    if (count > uint32_t(kArpMaxPatterns)) return false;
    size_t stored = size_t(version >= 8 ? kArpMaxPatterns : int32_t(count)) * size_t(ArpPresetRecordSize(version));
    if (!Take(data, size, &at, image.data() + ArpPresetRecordOffset(version), stored)) return false;
    // Records of version 0, or whose first pattern has no steps, are consumed but not kept.
    if (version == 0 || image[size_t(ArpPresetRecordOffset(version)) + kArpStepCount] == 0) continue;
    ConvertArpRecord(image.data());
    records->push_back({k, std::move(image)});
  }
  // The remote list can only follow the last record, so it is taken after the loop.
  TakeRemoteData(data, size, at, announced, remote);
  return true;
}

std::vector<uint8_t> WriteArpPresetData(const uint8_t* image) {
  std::vector<uint8_t> bytes;
  const std::vector<uint8_t> remote = CopyRemoteListBytes(kRemoteLiveList);
  const uint32_t remoteSize = uint32_t(remote.size());
  // Every appended record gets the preset version, the same mask and the remote size, and loses
  // its play state.
  auto append = [&bytes, remoteSize](const uint8_t* slot, uint8_t mask) {
    size_t at = bytes.size();
    bytes.insert(bytes.end(), slot, slot + kArpSlotBytes);
    WriteU16BE(bytes.data() + at + kArpVersion, kArpPresetVersion);
    bytes[at + kArpSlotMaskByte] = mask;
    WriteU32BE(bytes.data() + at + kArpRemoteDataBytes, remoteSize);
    ClearArpRunningState(bytes.data() + at);
    // A pattern never set up has no swing yet; loading makes that straight swing: written so,
    // the slots that load back write the same bytes again.
    for (int32_t p = 0; p < kArpMaxPatterns; ++p) {
      uint8_t* pattern = bytes.data() + at + kArpSlotHeaderBytes + size_t(p) * kArpPatternBytes;
      if (pattern[kArpSwing] == 0) pattern[kArpSwing] = kArpStraightSwing;
    }
  };
  // A given image is written alone with its own mask byte. Otherwise each existing slot is written
  // in slot order under ArpSlotMask().
  if (image) {
    append(image, image[kArpSlotMaskByte]);
  } else {
    uint8_t mask = ArpSlotMask();
    for (int32_t k = 0; k < kArpSlotCount; ++k)
      if (gArpSlots[k]) append(gArpSlots[k], mask);
  }
  // The u32 written here repeats the size stored in the records, as TakeRemoteData checks.
  if (remoteSize == 0) return bytes;
  size_t at = bytes.size();
  bytes.resize(at + 4);
  WriteU32BE(bytes.data() + at, remoteSize);
  bytes.insert(bytes.end(), remote.begin(), remote.end());
  return bytes;
}

uint8_t* LoadArpSlot(const uint8_t* image, int32_t index) {
  // A negative index loads into the selected slot.
  if (index < 0) index = SelectedArpSlot();
  uint8_t* slot = NewArpSlot(index);
  if (!slot) return nullptr;
  HoldClock(true);
  // The slot keeps its own state link; the image's four bytes there are not used.
  if (image) {
    uint8_t link[4];
    std::memcpy(link, slot + kArpStateLink, 4);
    std::memcpy(slot, image, kArpSlotBytes);
    std::memcpy(slot + kArpStateLink, link, 4);
  }
  // For a slot saved at another resolution, such as 384 loaded where gTicksPerQuarter is 480, each
  // pattern's step length is recomputed from its note value code.
  if (ReadU32BE(slot + kArpResolution) != uint32_t(gTicksPerQuarter)) {
    for (int32_t p = 0; p < kArpMaxPatterns; ++p) SetArpNoteValue(ArpPattern(slot, p), ArpPattern(slot, p)[kArpNoteValue]);
    WriteU32BE(slot + kArpResolution, uint32_t(gTicksPerQuarter));
  }
  for (int32_t p = 0; p < kArpMaxPatterns; ++p)
    if (ArpPattern(slot, p)[kArpSwing] == 0) ArpPattern(slot, p)[kArpSwing] = kArpStraightSwing;
  // Runs are rebuilt only after the clock is released and the slot bytes are final.
  HoldClock(false);
  RebuildArpSlotRuns(slot);
  return slot;
}

OSErr ReadArpPresetFile(const std::string& path) {
  std::error_code ec;
  uintmax_t length = std::filesystem::file_size(path, ec);
  // A file larger than twice the largest possible content is rejected with paramErr. A size that
  // cannot be read gives fnfErr.
  if (ec || length > uintmax_t(kArpSlotCount) * kArpSlotBytes * 2) return ec ? fnfErr : OSErr(paramErr);
  FSSpec file;
  FSIORefNum ref = 0;
  OSErr err = PathToSpec(path, &file);
  if (err == noErr) err = FSpOpenDF(&file, fsRdPerm, &ref);
  if (err != noErr) return err;
  std::vector<uint8_t> data(size_t(length), 0);
  SInt32 count = SInt32(length);
  err = FSRead(ref, &count, data.data());
  FSClose(ref);
  // eofErr is accepted, and the data is cut to the bytes actually read.
  if (err != noErr && err != eofErr) return err;
  data.resize(size_t(std::max<SInt32>(count, 0)));
  std::vector<ArpPresetRecord> records;
  std::vector<uint8_t> remote;
  ReadArpPresetData(data.data(), data.size(), &records, &remote);  // what was read before damage is kept
  if (!remote.empty()) SetLiveRemoteList(remote.data(), int32_t(remote.size()));
  // A first mask byte with no bit above bit 0 marks a single-slot preset, which goes into the
  // selected slot; records for other slots keep their own slot.
  bool onlyFirst = !records.empty() && (records.front().image[kArpSlotMaskByte] & 0xFE) == 0;
  std::string name = std::filesystem::path(path).filename().string();
  for (const ArpPresetRecord& r : records) {
    int32_t slot = r.slot == 0 && onlyFirst ? SelectedArpSlot() : r.slot;
    // The hold is released before the slot is replaced.
    SendArpHold(slot, false);
    uint8_t* loaded = LoadArpSlot(r.image.data(), slot);
    if (!loaded) continue;
    char* patternName = reinterpret_cast<char*>(ArpPattern(loaded, 0) + kArpPatternName);
    // Each loaded slot's first pattern is named after the file, extension included, at most 31
    // bytes.
    std::memset(patternName, 0, kArpPatternNameBytes);
    std::memcpy(patternName, name.data(), std::min<size_t>(name.size(), kArpPatternNameBytes - 1));
  }
  SelectArpSlot(SelectedArpSlot(), false);
  // paramErr means no record could be loaded.
  return records.empty() ? paramErr : noErr;
}

OSErr ImportArpPresetFile() {
  FSSpec file;
  OSErr err = RunNavGetFileDialog(1, &kArpPresetFileType, &file, kOpenDialogKind, 0);
  if (err != noErr) return err;
  std::string path = SpecToPath(&file);
  if (path.empty()) return fnfErr;
  // The folder is remembered before reading, so it is kept even when the read fails.
  gLastPresetFolder = std::filesystem::path(path).parent_path().string();
  if ((err = ReadArpPresetFile(path)) != noErr) ReportFileError(err, file.name, kFileActionOpen);
  return err;
}

OSErr RunArpPresetSaveDialog(ConstStr255Param proposedName, FSSpec* file) {
  std::string folder = ArpPresetFolder();
  FSSpec folderSpec;
  // The dialog opens in the preset folder only when that path resolves to a spec.
  bool hasFolder = !folder.empty() && PathToSpec(folder, &folderSpec) == noErr;
  OSType type = kArpPresetFileType;
  OSErr err = RunNavPutFileDialog(&type, 1, kSaveDialogKind, proposedName, file, hasFolder ? &folderSpec : nullptr, 0, 0, 0,
                                  nullptr);
  if (err != noErr) return err;
  std::string path = SpecToPath(file);
  if (!path.empty()) gLastPresetFolder = std::filesystem::path(path).parent_path().string();
  return noErr;
}

std::string ArpPresetFolder() {
  // The folder used last in this run, otherwise the presets subfolder of the preferences.
  return gLastPresetFolder.empty() ? PreferencesSubfolderPath(kPresetFolderName) : gLastPresetFolder;
}

OSErr SaveArpPreset() {
  const char* name = reinterpret_cast<const char*>(CurrentArpPattern() + kArpPatternName);
  // A Pascal string "Arp" is the default, replaced by the current pattern's name (at most 31
  // bytes) when it has one.
  Str255 defaultName = {3, 'A', 'r', 'p'};
  if (size_t n = strnlen(name, kArpPatternNameBytes - 1)) {
    defaultName[0] = uint8_t(n);
    std::memcpy(defaultName + 1, name, n);
  }
  FSSpec file;
  OSErr err = RunArpPresetSaveDialog(defaultName, &file);
  if (err != noErr) return err;
  // nullptr writes every existing slot together with the live-play list.
  if ((err = WriteArpPresetFile(&file, WriteArpPresetData(nullptr))) != noErr) ReportFileError(err, file.name, kFileActionSave);
  return err;
}

int32_t NearestNoteValue(int32_t gap) {
  // The pop-up's values from the longest down.
  uint8_t codes[kArpNoteValueItems];
  std::memcpy(codes, kArpNoteValueCodes, sizeof codes);
  // Sorted longest first, so the scan below meets ever shorter values.
  std::sort(codes, codes + kArpNoteValueItems, [](uint8_t a, uint8_t b) { return gNoteValueTicks[a] > gNoteValueTicks[b]; });
  for (int32_t i = 0; i < kArpNoteValueItems; ++i) {
    int32_t ticks = gNoteValueTicks[codes[i]];
    // The first value not longer than gap is compared with the next longer one, which wins only
    // when strictly closer. With neighbours of 480 and 240 ticks, a gap of 400 picks 480 (80
    // against 160), and a gap of 360 picks 240 (120 against 120).
    if (ticks > gap) continue;
    if (i > 0 && gNoteValueTicks[codes[i - 1]] - gap < gap - ticks) return codes[i - 1];
    return codes[i];
  }
  return codes[0];
}

namespace {

// The document's arpeggiator block this workspace came from or last wrote (none: 0).
Handle gArpDocumentBlock;

}  // namespace

void StoreArpDocumentBlock() {
  Handle old = GetDocumentSlot(kArpeggiatorSlot);
  // A block this program could not read is written back as it came; an arpeggiator never used
  // (no slot version, no live-play list) adds none.
  if (old && IsValidHandle(old) && old.id != gArpDocumentBlock.id) return;
  if (ReadU16BE(gArpSlots[0] + kArpVersion) == 0 && CountRemoteRecords(kRemoteLiveList) == 0) return;
  const std::vector<uint8_t> bytes = WriteArpPresetData(nullptr);
  // Our own block is filled again in place: the slot keeps its handle, so saving a document
  // twice writes the same header.
  if (old && IsValidHandle(old)) {
    SetHandleSize(old, Size(bytes.size()));
    if (MemError() != noErr) return;  // no memory: the block as it was is written again
    std::memcpy(HandleData(old), bytes.data(), bytes.size());
    return;
  }
  // A new block is installed and remembered, so the next save refills it in place.
  Handle block = NewHandle(Size(bytes.size()));
  if (!block) return;
  std::memcpy(HandleData(block), bytes.data(), bytes.size());
  SetDocumentSlot(kArpeggiatorSlot, block);
  gArpDocumentBlock = block;
}

void LoadArpDocumentBlock(Handle block) {
  if (!block || !IsValidHandle(block)) return;  // no block: the slots stay as they are
  std::vector<ArpPresetRecord> records;
  std::vector<uint8_t> remote;
  const uint8_t* data = reinterpret_cast<const uint8_t*>(HandleData(block));
  ReadArpPresetData(data, size_t(GetHandleSize(block)), &records, &remote);  // what came before damage is kept
  // With no readable record, the slots stay untouched and the block is not adopted, so
  // StoreArpDocumentBlock later leaves it as it came.
  if (records.empty()) return;
  gArpDocumentBlock = block;
  const bool wasShown = IsArpPanelShown();
  // All slots are reset first, so slots missing from the block end up empty; each record then
  // loads into its own slot.
  ResetArpSlots();
  for (const ArpPresetRecord& r : records) LoadArpSlot(r.image.data(), r.slot);
  // Set even when the block has no list, which clears the list from before.
  SetLiveRemoteList(remote.empty() ? nullptr : remote.data(), int32_t(remote.size()));
  // The panel as the document left it (its byte came with slot 0's record).
  const bool shown = IsArpPanelShown();
  // The byte is set back to the state before loading, and ShowArpPanel runs only when the
  // document's state differs from it.
  gArpSlots[0][kArpPanelShownByte] = wasShown ? 1 : 0;
  if (shown != wasShown) ShowArpPanel(shown);
  // The selected slot comes from slot 0's byte, capped at the last slot.
  SelectArpSlot(std::min<int32_t>(gArpSlots[0][kArpSelectedSlotByte], kArpSlotCount - 1), false);
}

void InstallArpDocumentHooks() {
  // Saving and loading a document go through these two functions only after this has run.
  gDocumentHooks.storeArpeggiatorBlock = StoreArpDocumentBlock;
  gDocumentHooks.loadArpeggiatorBlock = LoadArpDocumentBlock;
}
