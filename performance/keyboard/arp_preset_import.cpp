/*
 * Turns a system-exclusive arpeggiator preset block into preset files. ReadArpPresetBlock checks
 * the tag with IsArpPresetBlock, undoes the 7-bit packing with UnpackArpPresetBlock, and cuts the
 * result into whole records. ArpImageFromImportRecord builds a zeroed slot image for each record:
 * FillPattern splits long records into linked patterns of 16, and FillStep converts each step.
 * ImportArpPresets asks where to save the first preset, then WriteFurtherPresets writes the rest
 * into the same folder under names from ArpImportFileName, numbered by FreePath when a name is
 * taken. Every file passes through PresetFileBytes, so it loads back as a single-slot preset.
 */
#include "performance/keyboard/arp_preset_import.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>

#include "base/error_report.h"
#include "base/progress_hooks.h"
#include "performance/keyboard/arp_patterns.h"
#include "performance/keyboard/arp_presets.h"
#include "platform/files/file_locations.h"
#include "platform/memory/byte_order.h"
#include "sequencer/midi/arpeggiator/arp_slots.h"
#include "song/conductor/timebase.h"

namespace {

constexpr int32_t kHeaderBytes = 7;
constexpr int32_t kGroupBytes = 8;
constexpr int32_t kNameBytes = 16;
constexpr int32_t kModeBits = 16;
constexpr int32_t kStepCountByte = 17;
constexpr int32_t kParameters = 20;
constexpr int32_t kParameterBytes = 12;
constexpr int32_t kSteps = 32;
constexpr int32_t kImportStepBytes = 6;
constexpr int32_t kSplitSteps = 16;       // a longer pattern is played as linked patterns of 16
constexpr int32_t kOneSplitLimit = 32;    // above this the steps are split
constexpr int32_t kTwelveStepGrid = 8;    // the eighth triplet: twelve steps a 4/4 bar
constexpr int32_t kTieGate = 101;
constexpr int32_t kLongestGateCode = 14;  // a full gate, in sixteenths of a step
constexpr int32_t kFileNameChars = 16;
constexpr uint8_t kFixedNotesBit = 0x10;
constexpr uint8_t kModeOfBits[4] = {2, 3, 0, 1};

// The 16 name bytes are cut at the first zero and then lose their trailing blanks, so a name made
// only of blanks becomes empty.
std::string RecordName(const uint8_t* record) {
  std::string name(reinterpret_cast<const char*>(record), kNameBytes);
  name.resize(strnlen(name.data(), name.size()));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

// Gate percentages are scaled to 0..14 with rounding: 50 gives (700 + 50) / 100 = 7, 100 gives 14,
// and 3 gives 0. A step without notes or with gate 0 rests, and 101 holds.
int16_t GateCode(int32_t gate, uint16_t mask) {
  if (mask == 0 || gate == 0) return kArpLengthRest;
  if (gate == kTieGate) return kArpLengthHold;
  return int16_t((gate * kLongestGateCode + 50) / 100);
}

// The spread between the tones of a step, shared out over its tones: at least a semitone
// either way.
int8_t SpreadPerTone(int8_t spread, uint16_t mask) {
  // Integer division truncates toward zero: spread 7 over three notes gives 2, spread 2 over three
  // gives 0 and is raised to 1, and -2 over three gives -1.
  if (spread == 0 || mask == 0) return 0;
  const int32_t each = spread / std::popcount(mask);
  return int8_t(each != 0 ? each : (spread > 0 ? 1 : -1));
}

void FillStep(const uint8_t* from, uint8_t* step) {
  // Only the low 12 bits of the mask count. The note offset is sign-extended, so -5 stays -5 in
  // the 16-bit field.
  const uint16_t mask = uint16_t(ReadU16BE(from + 4) & 0xFFF);
  WriteU16BE(step + kArpStepTranspose, uint16_t(int16_t(int8_t(from[0]))));
  WriteU16BE(step + kArpStepVelocity, from[2]);
  WriteU16BE(step + kArpStepLengthCode, uint16_t(GateCode(from[1], mask)));
  // A step with notes plays them as the held-note code 16 + mask, the form FormatArpTones prints;
  // a step without notes gets tone 0.
  WriteU16BE(step + kArpStepChoice, uint16_t(mask ? 16 + mask : 0));
  step[kArpStepSpread] = uint8_t(SpreadPerTone(int8_t(from[3]), mask));
}

void FillPattern(const uint8_t* record, uint8_t* image, int32_t index, int32_t patterns) {
  const int32_t steps = record[kStepCountByte];
  // Run on a zeroed image, ClearArpPattern also writes the slot's version and resolution the first
  // time and copies pattern 0's latch bit into the later patterns.
  ClearArpPattern(image, index);
  uint8_t* pattern = ArpPattern(image, index);
  // With 40 steps split into three patterns, pattern 2 starts at step 32 and holds 8 steps.
  const int32_t first = patterns > 1 ? index * kSplitSteps : 0;
  const int32_t count = patterns > 1 ? std::min(kSplitSteps, steps - first) : steps;
  pattern[kArpStepCount] = uint8_t(count);
  // A single pattern of 17..32 steps uses the eighth-triplet grid, so its steps run faster than
  // the default note value.
  if (patterns == 1 && steps > kSplitSteps) SetArpNoteValue(pattern, kTwelveStepGrid);
  const uint8_t bits = record[kModeBits];
  // Bit 4 overrides the two play-mode bits. The raw bits are kept unchanged at kArpImportedMode.
  pattern[kArpMode] = (bits & kFixedNotesBit) ? kArpFixedKeyMode : kModeOfBits[bits & 3];
  pattern[kArpImportedMode] = bits;
  std::memcpy(pattern + kArpFixedKeys, record + kParameters, kParameterBytes);
  if (patterns > 1) {
    const bool last = index == patterns - 1;
    // Links are 1-based, so index + 2 names the following pattern. The last pattern links to 1,
    // which is pattern 0, and carries the loop flag.
    pattern[kArpNextPattern] = uint8_t(last ? 1 : index + 2);
    if (last) pattern[kArpFlags] |= kArpChainLoop;
  }
  const std::string name = RecordName(record);
  // At most 31 bytes are copied, so a zero left by clearing always ends the name.
  std::memcpy(pattern + kArpPatternName, name.data(), std::min<size_t>(name.size(), kArpPatternNameBytes - 1));
  for (int32_t s = 0; s < count; ++s) FillStep(record + kSteps + (first + s) * kImportStepBytes, ArpStep(pattern, s));
}

// The file's bytes: the one slot image, loaded into the selected slot, without live-play data.
std::vector<uint8_t> PresetFileBytes(const std::vector<uint8_t>& image) {
  // Mask 0 reads back as slot 0 alone, and a remote length of 0 means no live-play data follows.
  std::vector<uint8_t> bytes = image;
  WriteU16BE(bytes.data() + kArpVersion, kArpPresetVersion);
  bytes[kArpSlotMaskByte] = 0;
  WriteU32BE(bytes.data() + kArpRemoteDataBytes, 0);
  return bytes;
}

// A path in folder for name that names no file yet: "name.MRT", else "name 2.MRT" and on.
std::string FreePath(const std::string& folder, const std::string& name) {
  namespace fs = std::filesystem;
  // Names from ArpImportFileName always end in ".MRT", so dropping four characters leaves the
  // stem.
  const std::string stem = name.substr(0, name.size() - 4);
  std::error_code ec;
  fs::path path = fs::path(folder) / name;
  // An error from exists counts as "no file" and ends the search. If "Bass.MRT" is taken, "Bass
  // 2.MRT" is tried, then "Bass 3.MRT".
  for (int32_t n = 2; fs::exists(path, ec); ++n) path = fs::path(folder) / (stem + " " + std::to_string(n) + ".MRT");
  return path.string();
}

// The presets after the first, beside it; the progress dialog's Stop ends them.
OSErr WriteFurtherPresets(const std::vector<ArpImportedPreset>& presets, const std::string& folder) {
  // The progress total counts only the presets after the first.
  BeginProgress(kProgressWorking, int32_t(presets.size()) - 1);
  OSErr err = noErr;
  for (size_t i = 1; i < presets.size() && err == noErr; ++i) {
    FSSpec file{};
    const std::string path = FreePath(folder, ArpImportFileName(presets[i].name));
    err = PathToSpec(path, &file);
    // A file is written only when PathToSpec answers fnfErr. The first error is reported and ends
    // the loop, and Stop is checked only after a preset has been handled without error.
    if (err == fnfErr) err = WriteArpPresetFile(&file, PresetFileBytes(presets[i].image));
    if (err != noErr) ReportFileError(err, file.name, kFileActionSave);
    else if (ProgressAskedToStop(int32_t(i))) break;
  }
  EndProgress();
  return err;
}

}  // namespace

bool IsArpPresetBlock(const uint8_t* data, size_t count) {
  // Besides the tag, the block must be at least kArpImportMinCount bytes, so the header bytes and
  // one record are known to exist.
  return data && count >= size_t(kArpImportMinCount) && data[0] == 'i' && data[1] == 'P' && (data[2] & 0xF0) == 0x30 &&
         data[3] == 'B';
}

bool UnpackArpPresetBlock(const uint8_t* data, size_t count, std::vector<uint8_t>* out) {
  out->clear();
  // A trailing F7 is dropped. Bit i of each group's top byte becomes bit 7 of byte i: top 0x05
  // over 0x10 0x20 0x30 gives 0x90 0x20 0xB0. A short final group is read as far as it goes.
  const size_t end = count > 0 && data[count - 1] == 0xF7 ? count - 1 : count;
  for (size_t at = kHeaderBytes; at < end; at += kGroupBytes) {
    const uint8_t top = data[at];
    if (top & 0x80) return false;
    for (size_t i = 0; i < size_t(kGroupBytes - 1) && at + 1 + i < end; ++i) {
      const uint8_t low = data[at + 1 + i];
      if (low & 0x80) return false;
      out->push_back(uint8_t(low | ((top >> i & 1) << 7)));
    }
  }
  return true;
}

int32_t ArpImageFromImportRecord(const uint8_t* record, uint8_t* image) {
  const int32_t steps = record[kStepCountByte];
  // More than 48 steps ends the import; 0 marks an empty record and leaves image untouched.
  if (steps > kArpImportMaxSteps) return -1;
  if (steps == 0) return 0;
  std::memset(image, 0, kArpSlotBytes);
  // Up to 32 steps fit in one pattern, while 33..48 steps are split into patterns of 16: both 33
  // and 48 give 3.
  const int32_t patterns = steps > kOneSplitLimit ? (steps + kSplitSteps - 1) / kSplitSteps : 1;
  for (int32_t p = 0; p < patterns; ++p) FillPattern(record, image, p, patterns);
  WriteU32BE(image + kArpPatternCount, uint32_t(patterns));
  WriteU32BE(image + kArpResolution, uint32_t(gTicksPerQuarter));
  return steps;
}

bool ReadArpPresetBlock(const uint8_t* data, size_t count, std::vector<ArpImportedPreset>* presets) {
  presets->clear();
  std::vector<uint8_t> bytes;
  if (!IsArpPresetBlock(data, count) || !UnpackArpPresetBlock(data, count, &bytes)) return false;
  // Only whole 320-byte records are read, and a trailing partial record is ignored. Empty records
  // are skipped, and a record with too many steps ends the list while keeping the presets before
  // it.
  for (size_t at = 0; at + kArpImportRecordBytes <= bytes.size(); at += kArpImportRecordBytes) {
    ArpImportedPreset preset{RecordName(bytes.data() + at), std::vector<uint8_t>(kArpSlotBytes, 0)};
    const int32_t steps = ArpImageFromImportRecord(bytes.data() + at, preset.image.data());
    if (steps < 0) break;
    if (steps > 0) presets->push_back(std::move(preset));
  }
  return !presets->empty();
}

std::string ArpImportFileName(const std::string& name) {
  // The name is cut to 16 characters before replacement. Trailing blanks and dots and leading dots
  // are then removed, so "..Lead." becomes "Lead.MRT".
  std::string file = name.substr(0, kFileNameChars);
  for (char& c : file)
    if (c == '/' || c == ':' || c == '\\' || uint8_t(c) < 0x20 || uint8_t(c) == 0x7F) c = '-';
  while (!file.empty() && (file.back() == ' ' || file.back() == '.')) file.pop_back();
  while (!file.empty() && file.front() == '.') file.erase(file.begin());
  return (file.empty() ? std::string("Arp") : file) + ".MRT";
}

OSErr ImportArpPresets(const uint8_t* data, size_t count) {
  std::vector<ArpImportedPreset> presets;
  if (!ReadArpPresetBlock(data, count, &presets)) {
    ReportError(kNoArpPresetsMessage);
    return paramErr;
  }
  Str255 proposed;
  // An empty first name is proposed as "Arp".
  const std::string& first = presets.front().name.empty() ? std::string("Arp") : presets.front().name;
  // The proposed name is a Pascal string: a length byte, then at most 255 characters.
  proposed[0] = uint8_t(std::min<size_t>(first.size(), 255));
  std::memcpy(proposed + 1, first.data(), proposed[0]);
  FSSpec file;
  OSErr err = RunArpPresetSaveDialog(proposed, &file);
  // A cancelled dialog returns here, before anything is written.
  if (err != noErr) return err;
  if ((err = WriteArpPresetFile(&file, PresetFileBytes(presets.front().image))) != noErr) {
    ReportFileError(err, file.name, kFileActionSave);
    return err;
  }
  // The further presets go into the folder the user chose for the first.
  const std::string folder = std::filesystem::path(SpecToPath(&file)).parent_path().string();
  return presets.size() > 1 ? WriteFurtherPresets(presets, folder) : OSErr(noErr);
}
