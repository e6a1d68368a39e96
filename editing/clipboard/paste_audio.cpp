#include "editing/clipboard/paste_audio.h"

#include <algorithm>

#include "audio/engine/automation_records.h"
#include "audio/regions/region_lists.h"
#include "audio/regions/region_media_hooks.h"
#include "audio/regions/region_placement.h"
#include "audio/regions/region_window_copy.h"
#include "editing/clipboard/clipboard_files.h"
#include "editing/clipboard/event_clipboard.h"
#include "editing/clipboard/lane_paste.h"
#include "media/import/track_audio_format.h"
#include "media/track_audio/track_audio.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "song/conductor/sample_position.h"
#include "song/events/time_selection.h"
#include "song/instruments/rack_automation_fields.h"
#include "song/instruments/rack_sharing.h"
#include "song/model/audio_region.h"
#include "song/model/clipboard_record.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/utility_track_access.h"

namespace {

// A position taken to another rate (ConvertPositionRate), left as it is when the rate it goes
// to is unknown.
uint64_t ScaleSamplesToRate(uint64_t position, float from, float to) {
  return to > 0.0f ? ConvertPositionRate(position, from, to) : position;
}

// The clipboard's range in samples: its start and length at the clipboard's rate.
struct ClipSamples {
  uint64_t start = 0;
  uint64_t length = 0;
  float rate = 0.0f;
};

// The part of the clipboard's range from sourceStart to sourceEnd (a repeat's last copy
// may be cut short) in samples; a header without a rate counts at `fallback`.
ClipSamples ClipboardSamples(uint32_t sourceStart, uint32_t sourceEnd, float fallback) {
  EventClipboardView clip(GetClipboardRecord());
  ClipSamples s;
  s.rate = clip.StartRate() > 0.0f ? clip.StartRate() : fallback;
  s.start = clip.StartSample();
  if (sourceEnd >= clip.EndTick()) {
    s.length = clip.EndSample() > s.start ? clip.EndSample() - s.start : 0;
  } else {
    int64_t a = TickToSamplePosition(int32_t(sourceStart), s.rate);
    int64_t b = TickToSamplePosition(int32_t(sourceEnd), s.rate);
    s.length = uint64_t(std::max<int64_t>(b - a, 0));
  }
  return s;
}

// A track's audio reads every region in its record's one format. A record without audible
// regions takes the clipboard's rate, sample size, channels and encoding (its silence and
// overview, counted in the old format, are dropped; its automation points, counted at the
// record's rate, are re-timed to the new one so that each stays at its place in the song);
// audio in another rate, sample size or channel count refuses the paste with
// kPasteFormatDiffers, and nothing is changed.
OSErr TakeClipboardFormat(Handle destination, Handle clipAudio) {
  TrackAudioView to = ViewTrackAudio(destination);
  TrackAudioView from = ViewTrackAudio(clipAudio);
  if (!to || !from) return noErr;
  TrackAudioFormat have = GetTrackAudioFormat(destination), bring = GetTrackAudioFormat(clipAudio);
  if (HasAudibleRegions(to.Regions()))
    return have.rate == bring.rate && have.bits == bring.bits && have.channels == bring.channels
               ? OSErr(noErr) : OSErr(kPasteFormatDiffers);
  uint32_t movieWord = to.MovieWord(), movieEditState = to.MovieEditState();
  ReleaseTrackAudioMedia(destination);
  to = ViewTrackAudio(destination);
  to.SetMovieWord(movieWord);
  to.SetMovieEditState(movieEditState);
  RescalePointTimes(GetRackAutomationList(destination), to.SampleRate(), from.SampleRate());
  to.SetSampleRate(from.SampleRate());
  to.SetFixedRate(from.FixedRate());
  to.SetEncoding(from.Encoding());
  to.SetBitsPerSample(from.BitsPerSample());
  to.SetChannels(from.Channels());
  return noErr;
}

// The piece's records [first, end) over the clipboard's span from the paste point of the
// current track's audio (a record made at the clipboard's format when the track has none).
OSErr PlacePiece(Handle piece, int32_t first, int32_t end, const ClipSamples& clip, Handle clipAudio,
                 bool replace, uint32_t ticks) {
  OSErr err = noErr;
  Handle destination = EnsureInsertRack(gCurrentTrack + kTrackInsertRack, TrackAudioRate(clipAudio), true, &err);
  if (!destination) return err;
  err = TakeClipboardFormat(destination, clipAudio);
  if (err != noErr) return err;
  ReferencePastedRegionFiles(piece, first, end);  // the records' files in this song's table
  float rate = TrackAudioRate(destination);
  uint32_t startTick = gTimeSelection.start.tick;
  int64_t a = TickToSamplePosition(int32_t(startTick), rate);
  int64_t b = a + int64_t(ScaleSamplesToRate(clip.length, clip.rate, rate));
  OpenCurrentAudioEdit();
  err = ReplaceRegions(destination, a, b, piece, first, end, !replace);
  CloseCurrentAudioEdit();
  RefreshRegionOverview(startTick, startTick + ticks);
  return err;
}

// The clipboard track's automation of the range goes in beside its regions, each point at its
// own parameter.
OSErr PasteTrackPoints(Handle clipAudio, uint32_t sourceStart, uint32_t sourceEnd) {
  if (!GetRackAutomationList(clipAudio)) return noErr;
  OSErr err = noErr;
  Handle destination = EnsureInsertRack(gCurrentTrack + kTrackInsertRack, TrackAudioRate(clipAudio), true, &err);
  if (!destination) return err;
  return PasteAutomationPoints(clipAudio, destination, sourceStart, sourceEnd, gTimeSelection.start.tick, false);
}

}  // namespace

bool TrackAudioHasRegions(Handle trackAudio) {
  if (!trackAudio || !IsValidHandle(trackAudio)) return false;
  return HasAudibleRegions(TrackAudioRegionList(trackAudio));
}

OSErr PasteTrackAudio(Handle clipAudio, uint32_t sourceStart, uint32_t sourceEnd, bool replace) {
  Handle clipList = clipAudio && IsValidHandle(clipAudio) ? TrackAudioRegionList(clipAudio) : Handle();
  if (!clipList || CountAudioRegions(clipList) == 0 || !HasValidCurrentTrack()) return noErr;
  float sourceRate = TrackAudioRate(clipAudio);
  ClipSamples clip = ClipboardSamples(sourceStart, sourceEnd, sourceRate);
  int64_t a0 = int64_t(ScaleSamplesToRate(clip.start, clip.rate, sourceRate));
  int64_t b0 = a0 + int64_t(ScaleSamplesToRate(clip.length, clip.rate, sourceRate));
  int32_t first = 0, end = 0;
  OSErr err = noErr;
  Handle piece = CutRegionWindow(clipList, a0, b0, &first, &end, &err);
  if (!piece) return err;
  Handle kept(ReadU32BE(gCurrentTrack + kTrackInsertRack));
  bool audible = HasAudibleRegionInRange(piece, first, end);
  // Silence merged changes nothing; silence replacing needs audio to replace.
  if (err == noErr && (audible || (replace && kept && TrackAudioRegionList(kept))))
    err = PlacePiece(piece, first, end, clip, clipAudio, replace, sourceEnd - sourceStart);
  DisposeHandle(piece);
  if (err == noErr) err = PasteTrackPoints(clipAudio, sourceStart, sourceEnd);
  return err;
}

bool PastedAudioEnd(uint32_t startTick, uint64_t* sample, float* rate) {
  if (!HasValidCurrentTrack() || gCurrentTrack[kTrackOutputKind] != kAudioTrackOutputKind) return false;
  Handle audio(ReadU32BE(gCurrentTrack + kTrackInsertRack));
  if (!audio || !IsValidHandle(audio) || !TrackAudioRegionList(audio)) return false;
  *rate = TrackAudioRate(audio);
  uint32_t clipEnd = EventClipboardView(GetClipboardRecord()).EndTick();
  ClipSamples clip = ClipboardSamples(clipEnd, clipEnd, *rate);  // the whole range
  *sample = uint64_t(TickToSamplePosition(int32_t(startTick), *rate)) + ScaleSamplesToRate(clip.length, clip.rate, *rate);
  return true;
}
