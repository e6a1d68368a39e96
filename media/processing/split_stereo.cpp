/*
 * Splits a stereo track into two mono tracks. First one new file is created per channel. One
 * processing pass over the whole region list then sends each sample to its channel's block, and
 * both blocks are appended to their files at each step. Each file is then attached to a new track
 * whose region list is the stereo list with its byte sizes halved. On failure the files not yet
 * owned by the song are discarded; on success the stereo track's media is released.
 */
#include "media/processing/split_stereo.h"

#include <cstring>
#include <vector>

#include "audio/recording/audio_file_header.h"
#include "audio/regions/region_lists.h"
#include "audio/regions/region_placement.h"
#include "audio/regions/region_track_edits.h"
#include "base/error_report.h"
#include "base/iteration_abort.h"
#include "media/import/media_attach.h"
#include "media/import/movie_references.h"
#include "media/processing/audio_track_commands.h"
#include "media/processing/process_frame.h"
#include "media/track_audio/track_audio.h"
#include "platform/files/forks.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "sequencer/midi/coremidi_driver.h"
#include "song/model/audio_region.h"
#include "song/model/media_hooks.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_length.h"
#include "song/model/utility_track_access.h"
#include "song/undo/undo_ring.h"

namespace {

constexpr uint8_t kAiffSuffixes[2][8] = {"\x06 L.AIF", "\x06 R.AIF"};
constexpr uint8_t kCafSuffixes[2][8] = {"\x06 L.caf", "\x06 R.caf"};

// One channel's output: its file, the open fork, the offset where samples start after the header,
// a block buffer for one channel, and whether the file exists on disk and is still this code's to
// discard.
struct ChannelFile {
  NewFileRecord file;
  int16_t fork = 0;
  uint32_t dataOffset = 0;
  std::vector<uint8_t> block;
  bool created = false;
};

struct SplitOperation : ProcessOperation {
  ChannelFile* files = nullptr;  // two
};

void StoreChannelSample(ProcessOperation* op) {
  AudioProcessContext* ctx = op->context;
  ChannelFile& out = static_cast<SplitOperation*>(op)->files[ctx->currentChannel];
  // Each sample goes into its channel's block as a one-channel frame at frameInBlock, so each
  // block is mono.
  StoreBlockSample(ctx, out.block.data(), ctx->blockClass, 1, 0, ctx->frameInBlock, ctx->currentSample);
}

void WriteSplitBlocks(ProcessOperation* op) {
  AudioProcessContext* ctx = op->context;
  // After a failure nothing more is written, and the status stays the first error.
  if (ctx->status != noErr) return;
  SplitOperation* split = static_cast<SplitOperation*>(op);
  // Each mono block holds half the stereo block's bytes; e.g. a 4096-byte stereo block gives 2048
  // bytes per file.
  ByteCount half = ByteCount(ctx->bytesInBlock / 2);
  OSErr err = FSWriteFork(split->files[0].fork, fsFromLEOF, 0, half, split->files[0].block.data(), nullptr);
  if (err == noErr) err = FSWriteFork(split->files[1].fork, fsFromLEOF, 0, half, split->files[1].block.data(), nullptr);
  if (err == noErr) err = AdvanceProgressBy(ctx, ctx->framesInBlock);
  ctx->status = err;
}

OSErr CreateChannelFile(ChannelFile* f, int32_t channel, const TrackAudioView& v) {
  Str255 name;
  GetTrackNameText(gCurrentTrack, name);
  bool aiff = (gMidiPrefs & kMidiPrefAiffFiles) != 0;
  // The name comes from the track's name plus this channel's suffix, in the file type the AIFF
  // preference chooses.
  MakeUniqueFileSpec(&f->file, aiff ? kAiffSuffixes[channel] : kCafSuffixes[channel], name);
  // An invalid spec is returned as userCanceledErr.
  if (!f->file.valid) return userCanceledErr;
  f->block.assign(kProcessBlockBytes, 0);
  if (OSErr err = CreateProcessedAudioFile(&f->file, &f->fork)) return err;
  // Set as soon as the file exists, so any later failure discards it.
  f->created = true;
  OSErr err = CreateAudioRecordFile(f->fork, 1, v.BitsPerSample(), v.Encoding(), 0, v.SampleRate());
  SInt64 size = 0;
  if (err == noErr) err = FSGetForkSize(f->fork, &size);
  // The fork's size after the header is where the sample data starts; the mono region records
  // point from here.
  f->dataOffset = uint32_t(size);
  return err;
}

// The stereo list for one channel's new file: half the frame size and byte lengths, one
// channel, each audible record pointing at its part of the file.
Handle MonoRegionList(Handle stereo, uint16_t fileIndex, uint32_t dataOffset) {
  Handle list = CopyRegionList(stereo);
  if (!list) return list;
  uint32_t offset = dataOffset;
  for (int32_t i = 0, n = CountAudioRegions(list); i < n; ++i) {
    uint8_t* r = RegionRecord(list, i);
    // The frame size and byte length are halved; e.g. a 4-byte stereo frame becomes 2 bytes, and a
    // 40000-byte region becomes 20000.
    r[kRegionBytesPerFrameAt] = uint8_t(r[kRegionBytesPerFrameAt] / 2);
    uint32_t bytes = ReadU32BE(r + kRegionByteLengthAt) / 2;
    WriteU32BE(r + kRegionByteLengthAt, bytes);
    WriteU16BE(r + kRegionChannelsAt, 1);
    uint16_t flags = RegionFlags(r);
    // A region whose file is missing becomes silent, so it takes no bytes in the new file.
    if (flags & kRegionFlagMissing) flags = uint16_t((flags | kRegionFlagSilent) & ~kRegionFlagMissing);
    // Audible records are laid end to end from dataOffset in list order, the order in which their
    // samples were written.
    if (!(flags & kRegionFlagSilent)) {
      WriteU16BE(r + kRegionFileIndexAt, fileIndex);
      WriteU32BE(r + kRegionFileOffsetAt, offset);
      offset += bytes;
      // The record now owns the new file and is no longer marked as a copy.
      flags = uint16_t((flags | kRegionFlagOwnsFile) & ~kRegionFlagCopy);
    }
    WriteU16BE(r + kRegionFlagsAt, flags);
  }
  return list;
}

// The file on a new track whose regions follow the stereo track's.
OSErr AttachChannelTrack(ChannelFile* f, Handle stereoList) {
  int32_t index = -1;
  // The file is attached as program-made; the index it receives is the file index the mono records
  // use.
  OSErr err = AttachMediaFile(&f->file.file, &index, true, kMovieRefProgramMade, true, false, false);
  if (err != noErr) return err;
  f->created = false;  // the song owns it now
  Handle record = CurrentTrackAudio();
  Handle mono = MonoRegionList(stereoList, uint16_t(index), f->dataOffset);
  if (!mono) return memFullErr;
  // The new track's previous list, if any, is disposed before the mono list takes its place.
  if (Handle old = TrackAudioRegionList(record)) DisposeHandle(old);
  SetTrackAudioRegionList(record, mono);
  ComputeTrackEnd();
  return noErr;
}

OSErr WriteChannelFiles(ChannelFile* files, Handle record, Handle list) {
  AudioProcessContext ctx;
  SplitOperation op;
  op.context = &ctx;
  op.files = files;
  // The whole list is processed, from position 0 to its end, not just the selection.
  OSErr err = InitProcessContext(&ctx, record, list, 0, RegionListEnd(list), true, 0);
  if (err != noErr) return err;
  OpenProcessProgress(&ctx, kProgressSplitStereo, ctx.operationEnd);
  RunProcessBlocks(StoreChannelSample, WriteSplitBlocks, &op, true);
  CloseProcessProgress(&ctx);
  // After the pass the context is changed to describe one mono file, with one channel and half the
  // frame size, before each file is finished in turn.
  ctx.channelCount = 1;
  ctx.bytesPerFrame = int16_t(ctx.bytesPerFrame / 2);
  for (int32_t c = 0; c < 2 && ctx.status == noErr; ++c) {
    ctx.fork = files[c].fork;
    ctx.dataOffset = files[c].dataOffset;
    ctx.status = FinishProcessedAudioFile(&ctx, &files[c].file.file);
    files[c].fork = 0;
  }
  return ctx.status;
}

int32_t SplitSelectedTrack(void* arg) {
  if (!IsCurrentTrackAudioReady()) return 0;
  OSErr err = SplitStereoTrack();
  // A failure sets gIterationAbort, and the status goes through KeepFirstStatus with arg.
  if (err != noErr) gIterationAbort = 1;
  return KeepFirstStatus(arg, err);
}

int32_t SplitEdit(void*) {
  // The undo kind is set before any track changes, so every selected track's split forms one step.
  SetCurrentUndoKind(kUndoSplitStereo);
  OSErr status = noErr;
  ReportError(ForEachSelectedAudioTrack(SplitSelectedTrack, &status, &status));
  return 0;
}

}  // namespace

OSErr SplitStereoTrack() {
  Handle record = CurrentTrackAudio();
  TrackAudioView v = ViewTrackAudio(record);
  // A missing view, a mono track or a track without regions returns noErr and is left alone.
  if (!v || v.Channels() != 2 || !v.Regions()) return noErr;
  Handle list = v.Regions();
  ChannelFile files[2];
  OSErr err = noErr;
  // Both files are created before any data is written; a failure creating the first stops the
  // loop.
  for (int32_t c = 0; c < 2 && err == noErr; ++c) err = CreateChannelFile(&files[c], c, ViewTrackAudio(record));
  if (err == noErr) err = WriteChannelFiles(files, record, list);
  for (ChannelFile& f : files)
    if (err != noErr && f.created) DiscardProcessedFile(&f.file.file, &f.fork);
  if (err != noErr) {
    // On failure the stereo list is normalized and the track is kept.
    NormalizeRegionList(list, false);
    return err;
  }
  int32_t stereoTrack = GetCurrentTrackIndex();
  for (int32_t c = 0; c < 2 && err == noErr; ++c) {
    // Each attach starts again from the stereo track, since attaching makes a new track current;
    // the list is read from the stereo track each time.
    SetCurrentTrackIndex(stereoTrack);
    err = AttachChannelTrack(&files[c], TrackAudioRegionList(CurrentTrackAudio()));
  }
  // A file that was not attached still has created set, and is discarded.
  for (ChannelFile& f : files)
    if (f.created) DiscardProcessedFile(&f.file.file, &f.fork);
  SetCurrentTrackIndex(stereoTrack);
  if (err != noErr) return err;
  // Only after both mono tracks exist is the stereo track's media released.
  DisposeTrackMedia();
  ComputeTrackEnd();
  return noErr;
}

void SplitStereoCommand() { RunAudioTrackCommandAddingTracks(SplitEdit); }
