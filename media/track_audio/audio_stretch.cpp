/*
 * Time-stretches a range of the current track's audio. ReadRange decodes the interleaved frames of
 * the region list into one float vector per channel, StretchSamples runs them through an offline
 * rubberband stretcher, and WriteStretchFile encodes them back into a new AIFF file that
 * MakeRegionFromTake places at the start tick. SampleFormat carries the bits, channels and sample
 * class used by both decoding and encoding, so the new file matches the format that was read.
 */
#include "media/track_audio/audio_stretch.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/recording/audio_file_header.h"
#include "audio/recording/record_files.h"
#include "audio/regions/region_takes.h"
#include "audio/regions/region_track_edits.h"
#include "media/track_audio/sample_access.h"
#include "media/track_audio/track_audio.h"
#include "platform/files/forks.h"
#include "platform/memory/byte_order.h"

namespace {

constexpr uint8_t kStretchFileName[] = "\x0dStretched audio";
// Upper bound on both the range length and the result length, checked before any buffer is sized
// from them.
constexpr int64_t kMaxStretchFrames = int64_t(1) << 30;

struct SampleFormat {
  int16_t bits;
  int16_t channels;
  int16_t sampleClass;
  // Float samples are always four bytes; integer widths round up, e.g. 24 bits gives 3 and 12 bits
  // gives 2.
  int32_t BytesPerSample() const { return sampleClass == kSampleClassFloatBig ? 4 : (bits + 7) / 8; }
  int32_t BytesPerFrame() const { return BytesPerSample() * channels; }
  // Full scale of an integer sample; unsigned samples sit around half of their range.
  double Scale() const { return std::ldexp(1.0, bits - 1); }
};

// Unsigned values are centred first, e.g. 8-bit 200 less 128 gives 72, and 72 / 128 = 0.5625.
float Decode(const uint8_t* buffer, int64_t frame, int16_t channel, const SampleFormat& f) {
  double v = ReadFrameSample(buffer, frame, channel, f.bits, f.channels, f.sampleClass);
  if (f.sampleClass == kSampleClassFloatBig) return float(v);
  if (f.sampleClass == kSampleClassUnsigned) v -= f.Scale();
  return float(v / f.Scale());
}

// The value in the format's own byte order and width, held to its range.
void Encode(float value, uint8_t* p, const SampleFormat& f) {
  if (f.sampleClass == kSampleClassFloatBig) {
    WriteF32BE(p, value);
    return;
  }
  // Held to [-Scale, Scale - 1] before rounding, so 1.0 at 16 bits becomes 32767 rather than
  // 32768. Unsigned formats then add Scale, so -1.0 at 8 bits becomes 0.
  double scaled = std::clamp(double(value) * f.Scale(), -f.Scale(), f.Scale() - 1.0);
  int64_t v = int64_t(std::lround(scaled));
  if (f.sampleClass == kSampleClassUnsigned) v += int64_t(f.Scale());
  int32_t bytes = f.BytesPerSample();
  for (int32_t i = 0; i < bytes; ++i) {
    // Little-endian signed formats write the low byte first; all other formats write the high byte
    // first.
    int32_t shift = 8 * (f.sampleClass == kSampleClassSignedLittle ? i : bytes - 1 - i);
    p[i] = uint8_t((uint64_t(v) >> shift) & 0xFF);
  }
}

OSErr ReadRange(Handle regions, const SampleFormat& f, int64_t a, int64_t count, std::vector<std::vector<float>>* out) {
  std::vector<uint8_t> raw(size_t(count) * size_t(f.BytesPerFrame()));
  // ReadRegionListFrames takes an int32 byte count, so larger ranges are refused.
  if (raw.size() > size_t(INT32_MAX)) return paramErr;
  // Frames past the end of the regions come back as zeros.
  if (OSErr err = ReadRegionListFrames(raw.data(), a, regions, count, int32_t(raw.size()))) return err;
  out->assign(size_t(f.channels), std::vector<float>(size_t(count)));
  for (int16_t c = 0; c < f.channels; ++c)
    for (int64_t i = 0; i < count; ++i) (*out)[size_t(c)][size_t(i)] = Decode(raw.data(), i, c, f);
  return noErr;
}

OSErr WriteStretchFile(const std::vector<std::vector<float>>& samples, const SampleFormat& f, OSType code, float rate,
                       FSSpec* file) {
  if (OSErr err = CreateProcessedAudioFile(kStretchFileName, file)) return err;
  size_t frames = samples.front().size();
  std::vector<uint8_t> bytes(frames * size_t(f.BytesPerFrame()));
  for (size_t i = 0; i < frames; ++i)
    for (int16_t c = 0; c < f.channels; ++c)
      Encode(samples[size_t(c)][i], &bytes[(i * size_t(f.channels) + size_t(c)) * size_t(f.BytesPerSample())], f);
  FSIORefNum fork = 0;
  OSErr err = FSpOpenDF(file, fsRdWrPerm, &fork);
  if (err != noErr) return err;
  // The header carries the data's byte count, which is why every sample is encoded before the
  // header is written.
  err = WriteAudioFileHeader(int16_t(fork), f.channels, f.bits, code, bytes.size(), rate, kAiffFileType);
  if (err == noErr) err = FSWriteFork(fork, fsAtMark, 0, ByteCount(bytes.size()), bytes.data(), nullptr);
  OSErr closed = FSCloseFork(fork);
  // A close failure is reported only when no earlier step failed.
  return err != noErr ? err : closed;
}

}  // namespace

std::vector<std::vector<float>> StretchSamples(const std::vector<std::vector<float>>& in, int64_t frames, double rate,
                                               bool keepPitch) {
  using RubberBand::RubberBandStretcher;
  size_t channels = in.size(), count = in.empty() ? 0 : in.front().size();
  // Sized and zeroed up front, so empty input, or fewer frames retrieved than asked, leaves
  // silence.
  std::vector<std::vector<float>> out(channels, std::vector<float>(size_t(std::max<int64_t>(frames, 0)), 0.0f));
  if (channels == 0 || count == 0 || frames <= 0) return out;
  // E.g. 44100 frames stretched to 88200 gives a ratio of 2.0; without keepPitch the pitch scale
  // is 1 / ratio = 0.5, an octave down.
  double ratio = double(frames) / double(count);
  RubberBandStretcher stretcher(size_t(std::lround(rate)), channels,
                                RubberBandStretcher::OptionProcessOffline | RubberBandStretcher::OptionEngineFiner, ratio,
                                keepPitch ? 1.0 : 1.0 / ratio);
  stretcher.setExpectedInputDuration(count);
  std::vector<const float*> inputs;
  for (const auto& c : in) inputs.push_back(c.data());
  // Offline mode: the whole input is studied first and then processed in one call marked final.
  stretcher.study(inputs.data(), count, true);
  stretcher.process(inputs.data(), count, true);
  size_t done = 0;
  std::vector<std::vector<float>> block(channels);
  while (done < size_t(frames)) {
    int available = stretcher.available();
    if (available <= 0) break;
    std::vector<float*> outputs;
    for (auto& b : block) {
      b.assign(size_t(available), 0.0f);
      outputs.push_back(b.data());
    }
    // Output is taken until frames frames are filled or the stretcher has nothing left; anything
    // beyond frames is dropped.
    size_t got = stretcher.retrieve(outputs.data(), size_t(available));
    size_t take = std::min(got, size_t(frames) - done);
    for (size_t c = 0; c < channels; ++c) std::copy_n(block[c].begin(), take, out[c].begin() + ptrdiff_t(done));
    done += take;
  }
  return out;
}

OSErr StretchCurrentTrackAudio(uint32_t startTick, int64_t a, int64_t b, int64_t frames, bool keepPitch) {
  Handle record = CurrentTrackAudio();
  TrackAudioView v = ViewTrackAudio(record);
  if (!v || b <= a || frames <= 0 || b - a > kMaxStretchFrames || frames > kMaxStretchFrames) return paramErr;
  // The view lives only while the record's block stays where it is: its values first.
  int16_t bits = v.BitsPerSample() > 0 ? v.BitsPerSample() : 16;
  const OSType code = v.Encoding();
  const float rate = v.SampleRate() > 0 ? v.SampleRate() : kTrackAudioDefaultRate;
  const Handle regions = v.Regions();
  SampleFormat f{bits, v.Channels(), ClassifySampleFormat(code, bits)};
  // Only mono or stereo in a readable encoding goes on; nothing has been changed before this
  // point.
  if (f.channels < 1 || f.channels > 2 || f.sampleClass == kSampleClassUnreadable) return paramErr;
  std::vector<std::vector<float>> samples;
  if (OSErr err = ReadRange(regions, f, a, b - a, &samples)) return err;
  std::vector<std::vector<float>> stretched = StretchSamples(samples, frames, rate, keepPitch);
  // A shorter result is followed by silence to the old end: behind the range nothing moves.
  for (auto& c : stretched) c.resize(size_t(std::max(frames, b - a)), 0.0f);
  FSSpec file;
  // The file spans max(frames, b - a) frames, e.g. 600 stretched frames over a 1000-frame range
  // give 1000 frames, the last 400 silent.
  if (OSErr err = WriteStretchFile(stretched, f, code, rate, &file)) return err;
  TakePlacement placement;
  placement.startTick = startTick;
  // Only this last step touches the track; every earlier failure returns before it.
  return MakeRegionFromTake(record, &file, placement);
}
