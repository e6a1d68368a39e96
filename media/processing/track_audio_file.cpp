/*
 * Writes the current track's regions into an audio file. The data goes into a temporary
 * replacement beside the target, starting with a header. Each region's frames are then read in
 * transfers of up to 256 KB and appended. The header is rewritten with the final byte count before
 * the replacement is committed. WriteTrackAudioRange first splits the list at two ticks, then
 * writes the regions between them into a uniquely named file in a folder; the export command asks
 * the user where to save.
 */
#include "media/processing/track_audio_file.h"

#include <algorithm>

#include "audio/recording/audio_file_header.h"
#include "audio/regions/region_lists.h"
#include "audio/regions/region_loops.h"
#include "base/error_report.h"
#include "base/file_replacement.h"
#include "base/progress_hooks.h"
#include "media/import/movie_references.h"
#include "media/processing/process_frame.h"
#include "media/track_audio/sample_access.h"
#include "media/track_audio/track_audio.h"
#include "platform/files/file_locations.h"
#include "platform/files/forks.h"
#include "platform/memory/memory.h"
#include "song/documents/document_dialog_hooks.h"
#include "song/model/audio_region.h"
#include "song/model/song_context.h"
#include "song/conductor/sample_position.h"
#include "song/model/song_layout.h"

namespace {

constexpr int32_t kTransferBytes = 256 * 1024;
constexpr int32_t kNoTrackSelected = 58;

// The track's name without its trailing blanks and the file type's extension.
void ProposedName(Str255 name) {
  // Trailing blanks of the fixed-length name field are dropped; e.g. "Bass" padded with blanks
  // becomes Bass.aif or Bass.caf.
  int32_t n = kTrackNameLength;
  while (n > 0 && gCurrentTrack[kTrackName + n - 1] == ' ') --n;
  const char* extension = AiffFiles() ? ".aif" : ".caf";
  name[0] = 0;
  for (int32_t i = 0; i < n; ++i) name[++name[0]] = gCurrentTrack[kTrackName + i];
  for (const char* c = extension; *c; ++c) name[++name[0]] = uint8_t(*c);
}

// State the write steps share: the output fork, the file type, the locked record and its list, the
// half-open region range [first, end), the sample bytes written so far (the header's data size)
// and the transfer buffer.
struct WriteState {
  FSIORefNum fork = 0;
  OSType type = 0;
  Handle record;
  Handle regions;
  int32_t first = 0, end = 0;
  uint64_t bytes = 0;
  uint8_t* buffer = nullptr;
};

// The new data goes to a temporary file beside the target, which takes the target's place
// only once all of it is written: an existing file is never put at risk. A file that one of
// the song's media references names is refused.
OSErr OpenTarget(const FSSpec* file, FSSpec* temp, WriteState* s) {
  int16_t notFound = 1;
  // notFound is set to 0 when one of the song's references names this file.
  FindMovieReference(file, &notFound, 0);
  if (notFound == 0) return kTrackAudioFileInUse;
  int16_t fork = 0;
  OSErr err = BeginDataForkReplacement(file, temp, &fork);
  s->fork = fork;
  return err;
}

// A track that plays its bytes as 8-bit offset binary: its samples are written made signed.
bool IsOffsetBinaryTrack(const TrackAudioView& audio) {
  // Only samples of 8 bits or fewer, classified as unsigned, count.
  return audio.BitsPerSample() <= 8 && ClassifySampleFormat(audio.Encoding(), audio.BitsPerSample()) == kSampleClassUnsigned;
}

OSErr WriteHeader(WriteState* s) {
  // The header is written from position 0 both before and after the data; the second write carries
  // the final size held in s->bytes.
  OSErr err = FSSetForkPosition(s->fork, fsFromStart, 0);
  if (err != noErr) return err;
  const TrackAudioView audio = ViewTrackAudio(s->record);
  // 8-bit samples are written signed, and the header says so.
  OSType format = IsOffsetBinaryTrack(audio) ? kFormatNone : audio.Encoding();
  return WriteAudioFileHeader(s->fork, audio.Channels(), audio.BitsPerSample(), format, s->bytes,
                              double(audio.SampleRate()), s->type);
}

// The regions to write: the options' range, or the whole list less its silent tail.
void ChooseRange(const TrackAudioWriteOptions& options, WriteState* s) {
  const int32_t count = CountAudioRegions(s->regions);
  // An endRegion above 0 is held to the count; 0 or less means the whole list less its trailing
  // silent regions, e.g. 10 regions with the last two silent give end 8.
  s->end = options.endRegion > 0 ? std::min(options.endRegion, count) : count;
  if (options.endRegion <= 0)
    while (s->end > 0 && (RegionFlags(RegionRecord(s->regions, s->end - 1)) & kRegionFlagSilent)) --s->end;
  // first is held to 0..end, so an empty range writes only the header.
  s->first = std::clamp(options.firstRegion, 0, s->end);
}

// How many transfers the regions take: the progress dialog's total.
int64_t TotalChunks(const WriteState& s) {
  int64_t total = 0;
  for (int32_t i = s.first; i < s.end; ++i) {
    const uint8_t* region = RegionRecord(s.regions, i);
    // Frames per 256 KB transfer; e.g. 4 bytes per frame gives 65536, so a 100000-frame region
    // takes 2 transfers. A zero frame size counts one frame per transfer.
    const int64_t perChunk = region[kRegionBytesPerFrameAt] ? kTransferBytes / region[kRegionBytesPerFrameAt] : 1;
    total += (RegionLength(region) + perChunk - 1) / perChunk;
  }
  return total;
}

OSErr WriteRegion(int32_t index, WriteState* s, int32_t* chunks, bool progress) {
  const uint8_t* region = RegionRecord(s->regions, index);
  const int32_t frameBytes = region[kRegionBytesPerFrameAt];
  // A zero frame size would give no frames per transfer.
  if (frameBytes <= 0) return kNoFrameSizeErr;
  const int64_t length = RegionLength(region), perChunk = kTransferBytes / frameBytes;
  // For unsigned files and offset-binary tracks, 0x80 is added to each byte of every chunk that is
  // not silent.
  const bool unsignedFile = IsUnsignedFile(region) || IsOffsetBinaryTrack(ViewTrackAudio(s->record));
  for (int64_t at = 0; at < length;) {
    int64_t got = 0;
    bool silent = false;
    region = RegionRecord(s->regions, index);  // the list may move while a file is read
    OSErr err = ReadRegionFrames(s->buffer, 0, region, at, std::min(perChunk, length - at), &got, &silent);
    // A read that returns no frames is treated as end of file, so the loop cannot spin without
    // advancing.
    if (err == noErr && got == 0) err = eofErr;
    if (err != noErr) return err;
    const int64_t bytes = got * frameBytes;
    if (unsignedFile && !silent) AddToEachByte(s->buffer, bytes, 0x80);
    // Writes at the fork's mark, which follows the header and each earlier chunk.
    err = FSWriteFork(s->fork, fsAtMark, 0, ByteCount(bytes), s->buffer, nullptr);
    if (err != noErr) return err;
    s->bytes += uint64_t(bytes);
    at += got;
    // Progress is counted in transfers; a stop request returns userCanceledErr.
    if (progress && ProgressAskedToStop(++*chunks)) return userCanceledErr;
  }
  return noErr;
}

OSErr WriteRegions(const TrackAudioWriteOptions& options, WriteState* s) {
  OSErr err = WriteHeader(s);
  if (err != noErr) return err;
  const bool progress = options.progressMessage >= 0;
  if (progress) {
    // The total is clamped to fit an int32.
    BeginProgress(options.progressMessage, int32_t(std::min<int64_t>(TotalChunks(*s), 0x7FFFFFFF)));
  }
  int32_t done = 0;
  for (int32_t i = s->first; i < s->end && err == noErr; ++i) err = WriteRegion(i, s, &done, progress);
  if (progress) EndProgress();
  // The header is rewritten now that s->bytes holds the data size.
  if (err == noErr) err = WriteHeader(s);
  return err;
}

}  // namespace

OSErr WriteTrackAudioToFile(const NewFileRecord* target, const TrackAudioWriteOptions& options) {
  Handle record = GetActiveTrackAudioRecord();
  if (!target || !record) return paramErr;
  WriteState s;
  s.type = AiffFiles() ? kAiffFileType : kCafFileType;
  FSSpec temp{};
  OSErr err = OpenTarget(&target->file, &temp, &s);
  if (err != noErr) return err;
  // The record and its list stay locked for the write and are unlocked on every path before the
  // fork is closed.
  HLock(record);
  s.record = record;
  // With no regions, ChooseRange is skipped and first = end = 0, so only a header is written.
  s.regions = ViewTrackAudio(record).Regions();
  if (s.regions) HLock(s.regions);
  if (s.regions) ChooseRange(options, &s);
  s.buffer = reinterpret_cast<uint8_t*>(NewPtr(kTransferBytes));
  err = s.buffer ? WriteRegions(options, &s) : OSErr(memFullErr);
  if (s.buffer) DisposePtr(reinterpret_cast<Ptr>(s.buffer));
  if (s.regions) HUnlock(s.regions);
  HUnlock(record);
  // The fork is flushed and closed even after an error, and the first error wins.
  if (err == noErr) err = FSFlushFork(s.fork);
  const OSErr closed = FSCloseFork(s.fork);
  if (err == noErr) err = closed;
  // Only a fully written file replaces the target; otherwise the temporary is abandoned and any
  // existing target stays as it was.
  if (err == noErr) err = CommitDataForkReplacement(&temp, &target->file, kProcessedCreator, s.type);
  if (err != noErr) AbandonDataForkReplacement(&temp);
  return err;
}

OSErr WriteTrackAudioRange(const FSSpec* folder, uint32_t startTick, uint32_t endTick, FSSpec* written) {
  Handle record = GetActiveTrackAudioRecord();
  if (!record || !folder || endTick <= startTick) return paramErr;
  Handle regions = ViewTrackAudio(record).Regions();
  const float rate = ViewTrackAudio(record).SampleRate();
  if (!regions || !(rate > 0)) return paramErr;
  // Splitting at both ticks puts region borders at the range's edges, so the range is a whole
  // number of regions.
  if (OSErr err = SplitRegionAtTicks(regions, startTick, endTick, rate)) return err;
  ClearRegionMarks(regions);  // the cut is a border only, no loop step
  SetSongModified();
  const int64_t from = TickToSamplePosition(int32_t(startTick), rate), to = TickToSamplePosition(int32_t(endTick), rate);
  TrackAudioWriteOptions options;
  // Scanning backward, firstRegion ends at the lowest region starting in [from, to) and endRegion
  // at the lowest one starting at or after to; e.g. starts 0, 1000, 3000 and 5000 with from 1000
  // and to 5000 give 1 and 3.
  options.firstRegion = options.endRegion = CountAudioRegions(regions);
  for (int32_t i = CountAudioRegions(regions) - 1; i >= 0; --i) {
    int64_t start = 0, end = 0;
    RegionSpan(regions, i, &start, &end);
    if (start >= from && start < to) options.firstRegion = i;
    if (start >= to) options.endRegion = i;
  }
  // No region starts inside the range.
  if (options.firstRegion >= options.endRegion) return paramErr;
  Str255 name;
  ProposedName(name);
  NewFileRecord target;
  if (OSErr err = MakeUniqueFileSpecInFolder(folder, NewAudioFileSuffix(), name, &target.file))
    return err;
  target.valid = 1;
  if (OSErr err = WriteTrackAudioToFile(&target, options)) return err;
  if (written) *written = target.file;
  return noErr;
}

void ExportTrackAudioCommand() {
  if (!gCurrentTrack || !GetActiveTrackAudioRecord()) {
    ReportError(kNoTrackSelected);
    return;
  }
  Str255 name;
  ProposedName(name);
  NewFileRecord target;
  // Any result but noErr from the dialog, a cancel among them, ends the command quietly.
  if (ChooseSaveFile(AiffFiles() ? kAiffFileType : kCafFileType, kSaveDialogKind, name, &target.file, nullptr) != noErr)
    return;
  target.valid = 1;
  TrackAudioWriteOptions options;
  options.progressMessage = kProgressWritingTrackAudio;
  // A stop from the progress dialog is not reported as an error.
  if (OSErr err = WriteTrackAudioToFile(&target, options); err != noErr && err != userCanceledErr) ReportError(err);
}
