// Destructive processing of a track's audio: the current track's audio of the time selection
// is read block by block through its region list, each sample handed to an operation's
// callbacks, and the result written into a new audio file beside the song's audio, which then
// takes the selected part's place in the region list. A source file is never changed; on any
// failure the new file is deleted and the track keeps its regions. Main thread, one run at a
// time.
//
// A block holds at most 16384 bytes of interleaved frames (mono or stereo). Samples reach the
// per-sample callback as floats in the format's own units; the callback changes
// ctx->currentSample, which is stored back into the block (the block is also what a per-block
// writer writes). An operation may instead give a per-channel callback (op->perChannel), which
// gets one channel of the block at a time as an array of the same floats.
#pragma once

#include <cstdint>

#include "media/import/media_file_names.h"
#include "platform/files/files.h"
#include "platform/memory/mac_types.h"

constexpr int32_t kProcessBlockBytes = 16384;
// Processing-only statuses: nothing to change (silent), the selection is empty (silent).
constexpr OSErr kNothingToChangeErr = -2019;
constexpr OSErr kEmptySelectionErr = -9874;

// Progress kinds (messages of the progress dialog).
enum : int16_t {
  kProgressNormalize = 14,
  kProgressGainChange = 15,
  kProgressMix = 17,
  kProgressFade = 25,
  kProgressSplitStereo = 28,
  kProgressConsolidate = 29,
  kProgressResample = 30,
  kProgressStripSilence = 35,
  kProgressAudioToMidi = 37,
};

struct AudioProcessContext {
  float fullScale = 1.0f;     // 2^(bits - 1) for integer audio, 1 for float
  float sampleOffset = 0.0f;  // the value of silence in the stored numbers
  float currentSample = 0.0f;
  float level = 0.0f;
  int64_t bytesInBlock = 0;
  int64_t framesInBlock = 0;
  int32_t bitsPerSample = 16;
  int32_t channelCount = 1;
  int32_t currentChannel = 0;
  OSType formatCode = 0;
  int64_t operationStart = 0;
  int64_t blockStart = 0;
  int64_t operationEnd = 0;
  int32_t firstRegion = -1;
  int32_t lastRegion = -1;
  int64_t frameInBlock = 0;
  int64_t framesPerBlock = 0;
  // Spare fields of particular operations.
  int64_t counter = 0;          // mixed frames (mix), latency to skip (render)
  float previousSample[2] = {0.0f, 0.0f};
  int32_t outputIndex[2] = {0, 0};
  uint32_t dataOffset = 0;      // where the new file's sample data begins
  float sampleRate = 44100.0f;
  Handle trackAudio;
  Handle regionList;
  Handle output;
  uint8_t* block = nullptr;     // the read buffer while the block loop runs
  float* samples = nullptr;     // one channel of the block as floats while the block loop runs
  OSErr status = noErr;
  int16_t isFloat = 0;
  int16_t bytesPerFrame = 0;
  int16_t sampleClass = 0;
  int16_t blockClass = 0;       // the class the current block is read as
  int16_t fork = 0;             // the new file's open data fork (0 none)
  int32_t progressDone = 0;     // frames the progress dialog was advanced by
  bool progressOpen = false;
};

// The record every callback receives: the context first, then the frame's words, then each
// command's own parameters (a command derives its record from this one).
struct ProcessOperation;
using ProcessCallback = void (*)(ProcessOperation* op);
// One channel (ctx->currentChannel) of the block: count samples from frame 0 of the block on.
using ProcessSamplesCallback = void (*)(ProcessOperation* op, float* samples, int64_t count);

struct ProcessOperation {
  AudioProcessContext* context = nullptr;
  int16_t status = 0;          // set by a prepare callback to stop the run
  uint8_t firstSampleSeen = 0; // cleared before a peak measurement
  uint8_t readsOnly = 0;       // the per-channel callback leaves the samples as they are
  // Takes the per-sample callback's place when set (the block loop runs it for each channel).
  ProcessSamplesCallback perChannel = nullptr;
};

// A sample of the block as the class reads it (a float in the format's units).
float ReadBlockSample(const AudioProcessContext* ctx, const uint8_t* block, int16_t cls, int16_t channel, int64_t frame);
// Stores a sample in the form the class reads it (offset binary as unsigned, little-endian in
// its own order, the rest as WriteSampleValue writes it), in a block of channels channels.
void StoreBlockSample(const AudioProcessContext* ctx, uint8_t* block, int16_t cls, int16_t channels, int16_t channel,
                      int64_t frame, float v);
// One channel of the first count frames of a block as ReadBlockSample reads them, and back as
// StoreBlockSample stores them.
void ReadChannelSamples(const AudioProcessContext* ctx, const uint8_t* block, int16_t cls, int16_t channel,
                        int64_t count, float* out);
void StoreChannelSamples(const AudioProcessContext* ctx, uint8_t* block, int16_t cls, int16_t channel, int64_t count,
                         const float* in);
// Sample values of a class-2 (big-endian signed) block.
int32_t GetBlockSample(const uint8_t* block, int16_t bytesPerSample, int16_t channels, int16_t channel, int64_t frame);

OSErr InitProcessContext(AudioProcessContext* ctx, Handle trackAudio, Handle regionList, int64_t start, int64_t end,
                         bool split, int64_t extraFrames);
OSErr InitProcessContextForSelection(AudioProcessContext* ctx, bool limit, bool split, int64_t extraFrames);
// The block loop: result in ctx->status.
void RunProcessBlocks(ProcessCallback perSample, ProcessCallback perBlock, ProcessOperation* op, bool skipSilent);
void ProcessTrackAudio(ProcessCallback prepare, ProcessCallback perSample, ProcessCallback perBlock,
                       ProcessCallback finish, ProcessOperation* op, bool skipSilent, int16_t progressKind, bool split,
                       int64_t extraFrames);
void ProcessTrackAudioInSelection(ProcessCallback prepare, ProcessCallback perSample, ProcessCallback perBlock,
                                  ProcessCallback finish, ProcessOperation* op, bool skipSilent, int16_t progressKind);

// Standard per-block callbacks.
void WriteProcessedBlock(ProcessOperation* op);
void AdvanceProcessProgress(ProcessOperation* op);
void AdvanceProgressUnlessFailed(ProcessOperation* op);
// The progress dialog over frames when the run is longer than 1024 frames (always with force).
void OpenProcessProgress(AudioProcessContext* ctx, int16_t kind, int64_t frames, bool force = false);
OSErr AdvanceProgressBy(AudioProcessContext* ctx, int64_t frames);
void CloseProcessProgress(AudioProcessContext* ctx);

// The new file: named after the current track (else the song), ".AIF" or ".caf" by the
// preference, never replacing a file; -128 when no name can be made.
OSErr MakeProcessedFileSpec(NewFileRecord* out);
// Creates the file under its part name (processing_part_files.h), the leftovers of killed
// runs in its folder removed first, and opens its data fork for reading and writing into
// *fork.
OSErr CreateProcessedAudioFile(const NewFileRecord* file, int16_t* fork);
OSErr NewProcessedAudioFile(NewFileRecord* out, int16_t* fork);
// Writes the header of the new file from the context's format, with no data yet; the data
// offset becomes the fork's size after it.
OSErr WriteProcessedHeader(AudioProcessContext* ctx);
// Rewrites the header with the data byte count (the fork's size past the data offset, kept
// in ctx->bytesInBlock), closes the fork and renames the whole file from its part name to
// file's.
OSErr FinishProcessedAudioFile(AudioProcessContext* ctx, const FSSpec* file);
// Whole mode (0): one region over the new file replaces [start, end); region-wise mode (1):
// the regions of the range, each not silent pointing at its part of the new file.
OSErr SwapInProcessedRegions(const FSSpec* file, AudioProcessContext* ctx, Handle trackAudio, bool regionWise);
// Points the copied records at the new file (whole mode fills the one record from the
// context's format and data length).
OSErr PointRegionsAtNewFile(Handle records, const FSSpec* file, AudioProcessContext* ctx, bool regionWise);
// Closes a fork left open and deletes the file: its part while it has not been put in place,
// else the file itself.
void DiscardProcessedFile(const FSSpec* file, int16_t* fork);
// The creator of the audio files the program writes.
constexpr OSType kProcessedCreator = FourCC("V|ov");
// Whether new audio files are AIFF (bit 7 of gMidiPrefs), else CAF.
bool AiffFiles();
// The extension of a new audio file the program writes: ".AIF" or ".caf" as AiffFiles says.
ConstStr255Param NewAudioFileSuffix();
// Whether the region's file holds 8-bit offset-binary samples that are made signed on reading.
bool IsUnsignedFile(const uint8_t* region);
// Adds value to each byte (wrapping): 8-bit offset-binary data made signed and back.
void AddToEachByte(uint8_t* bytes, int64_t count, uint8_t value);
