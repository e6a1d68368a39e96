/*
 * Creates, sizes, heads and finishes the file each record input writes. A take's name comes from
 * the track name with separators replaced. That name goes either to the media hook or, with an
 * extension added, to a unique name in the record folder. The file is then created and opened,
 * sized ahead of the take, and given a header with no length. When the take ends it is reopened so
 * that its header and size match the bytes really there.
 */
#include "audio/recording/record_files.h"

#include <algorithm>

#include "audio/recording/audio_file_header.h"
#include "audio/recording/record_input_list.h"
#include "audio/recording/recording_hooks.h"
#include "platform/files/catalog.h"
#include "platform/files/forks.h"
#include "sequencer/midi/coremidi_driver.h"
#include "song/conductor/conductor_map.h"
#include "song/conductor/sample_position.h"
#include "song/documents/bundle_media.h"

// Volume 0 means no folder, so ChooseRecordFile returns -128 when no hook is installed.
int16_t gRecordFolderVRefNum = 0;
int32_t gRecordFolderDirID = 0;

namespace {

constexpr OSType kRecordCreator = FourCC("V|ov");
// An end tick above this is treated like one before the start.
constexpr uint32_t kMaxSpanTicks = 0x400000;
constexpr int32_t kMaxPreallocBars = 200;

bool AiffFiles() { return (gMidiPrefs & kMidiPrefAiffFiles) != 0; }

// Length-prefixed strings: a length byte of 4, then the extension's characters.
constexpr uint8_t kAiffExtension[] = "\x04.aif";
constexpr uint8_t kCafExtension[] = "\x04.caf";

void AppendExtension(Str255 name, ConstStr255Param extension) {
  // Name plus extension is held to 31 characters: a 40-character name with a 4-character extension
  // is cut to 27, then the 4 are appended.
  int32_t room = 31 - extension[0];
  if (name[0] > room) name[0] = uint8_t(room);
  for (int i = 1; i <= extension[0]; ++i) name[++name[0]] = extension[i];
}

OSErr ChooseRecordFile(ConstStr255Param trackName, bool aiff, FSSpec* file) {
  Str255 name;
  // A null or empty track name gives the fixed take name.
  uint8_t length = trackName && trackName[0] ? trackName[0] : 0;
  if (length == 0) {
    static const char kTake[] = "Audio take";
    name[0] = uint8_t(sizeof kTake - 1);
    std::copy(kTake, kTake + name[0], name + 1);
  } else {
    name[0] = length;
    // Every '/' and ':' becomes '_', so the track name never carries a path separator.
    for (int i = 1; i <= length; ++i) name[i] = (trackName[i] == '/' || trackName[i] == ':') ? '_' : trackName[i];
  }
  ConstStr255Param extension = aiff ? kAiffExtension : kCafExtension;
  // The hook gets the bare name and the extension; the extension is appended only on the folder
  // path.
  if (gRecordingMediaHooks.chooseRecordFile) return gRecordingMediaHooks.chooseRecordFile(name, extension, file);
  AppendExtension(name, extension);
  if (gRecordFolderVRefNum == 0) return OSErr(-128);
  return MakeUniqueFileSpec(gRecordFolderVRefNum, gRecordFolderDirID, name, file);
}

}  // namespace

OSErr CreateRecordFile(AudioInput* input, ConstStr255Param trackName) {
  bool aiff = AiffFiles();
  OSErr err = ChooseRecordFile(trackName, aiff, &input->file);
  // A cancel from the chooser is reported as -128.
  if (err != noErr) return err == userCanceledErr ? OSErr(-128) : err;
  // Set before FSpCreate, which takes the script code from the input.
  input->scriptCode = -1;
  err = FSpCreate(&input->file, kRecordCreator, aiff ? kAiffFileType : kCafFileType, input->scriptCode);
  if (err != noErr) return err;
  // Marks that this input created the file, so disposal deletes it, even if the open below fails.
  input->fileOpen = 1;
  return OpenRecordFile(input, fsRdWrPerm);
}

OSErr CreateProcessedAudioFile(ConstStr255Param name, FSSpec* file) {
  OSErr err = ChooseRecordFile(name, true, file);
  if (err != noErr) return err == userCanceledErr ? OSErr(-128) : err;
  return FSpCreate(file, kRecordCreator, kAiffFileType, -1);
}

OSErr OpenRecordFile(AudioInput* input, int8_t permission) {
  FSIORefNum fork = 0;
  OSErr err = FSpOpenDF(&input->file, permission, &fork);
  // A failed open leaves fork 0, the value CloseRecordFile treats as nothing open.
  input->fork = err == noErr ? int16_t(fork) : 0;
  return err;
}

OSErr CloseRecordFile(AudioInput* input) {
  if (!input || input->fork == 0) return noErr;
  OSErr err = FSCloseFork(input->fork);
  input->fork = 0;
  return err;
}

void DeleteRecordFile(AudioInput* input) {
  CloseRecordFile(input);
  // Only a file this input created is deleted.
  if (input->fileOpen) FSpDelete(&input->file);
  input->fileOpen = 0;
}

OSErr PreallocateRecordFile(AudioInput* input, uint32_t startTick, uint32_t endTick, int32_t barCount) {
  // The setting is in megabytes: 8 gives 8 << 20 = 8388608 bytes, and the tick span is then
  // ignored.
  uint64_t bytes = uint64_t(gRecordSettings.preallocMegabytes) << 20;
  if (bytes == 0) {
    // Only without a setting: an inverted or too-distant end becomes the tick of barCount bars,
    // clamped to 1..200 and at least tick 1.
    if (endTick < startTick || endTick > kMaxSpanTicks) {
      int32_t bars = std::clamp(barCount, 1, kMaxPreallocBars);
      endTick = uint32_t(std::max(BarToTick(bars), 1));
    }
    if (endTick > startTick) {
      int64_t span = TickToSamplePosition(int32_t(endTick), input->sampleRate) -
                     TickToSamplePosition(int32_t(startTick), input->sampleRate);
      // Example: a span of 441000 sample frames at 2 bytes per sample and 2 channels gives 1764000
      // bytes.
      bytes = uint64_t(std::max<int64_t>(span, 0)) * uint64_t(RecordSampleBytes(input->sampleBits)) *
              uint64_t(input->channels < 1 ? 1 : input->channels);
    }
  }
  // Capped at the largest record file; a result of 0 leaves the fork size untouched.
  bytes = std::min(bytes, kMaxRecordFileBytes);
  if (bytes == 0) return noErr;
  return FSSetForkSize(input->fork, fsFromStart, SInt64(bytes));
}

OSErr WriteRecordHeader(AudioInput* input) {
  OSErr err = FSSetForkPosition(input->fork, fsFromStart, 0);
  // Byte count 0, because the length is known only in CompleteRecordFile.
  if (err == noErr)
    err = CreateAudioRecordFile(input->fork, int16_t(input->channels), int16_t(input->sampleBits), input->formatCode, 0,
                                input->sampleRate);
  SInt64 position = 0;
  if (err == noErr) err = FSGetForkPosition(input->fork, &position);
  // On failure the position stays 0, so the data offset becomes 0.
  input->dataOffset = uint32_t(position);
  return err;
}

OSErr CompleteRecordFile(AudioInput* input) {
  CloseRecordFile(input);
  OSErr err = OpenRecordFile(input, fsRdWrPerm);
  if (err != noErr) return err;
  SInt64 size = 0;
  err = FSGetForkSize(input->fork, &size);
  if (err == noErr) {
    // Counts only the bytes behind the header, so the header never claims bytes the file lacks.
    // Example: size 1000044, offset 44 and bytesWritten 1200000 give 1000000.
    uint64_t present = size > SInt64(input->dataOffset) ? uint64_t(size) - input->dataOffset : 0;
    input->bytesWritten = std::min({input->bytesWritten, present, kMaxRecordFileBytes});
    err = FSSetForkPosition(input->fork, fsFromStart, 0);
  }
  if (err == noErr)
    err = CreateAudioRecordFile(input->fork, int16_t(input->channels), int16_t(input->sampleBits), input->formatCode,
                                input->bytesWritten, input->sampleRate);
  // Cuts off any preallocated space past the last audio byte.
  if (err == noErr) err = FSSetForkSize(input->fork, fsFromStart, SInt64(input->dataOffset + input->bytesWritten));
  OSErr closeErr = CloseRecordFile(input);
  // An earlier error takes precedence over the close result.
  return err != noErr ? err : closeErr;
}
