// A movie's tracks: its sound (the stream the movie files read) and its first video stream,
// found when the movie is made. A track is `movie << 4 | index`; a disposed track leaves the
// movie, the others keep their numbers.
#include "platform/quicktime/movie_tracks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "platform/files/file_locations.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/quicktime/ffmpeg_calls.h"
#include "platform/quicktime/movie_export.h"
#include "platform/quicktime/movie_internal.h"
#include "platform/quicktime/sound_descriptions.h"

namespace {

// One track's state. A disposed record stays in its movie's vector, so the tracks after it keep
// their index and their track numbers.
struct TrackRecord {
  OSType mediaType = 0;
  OSType handler = 0;
  bool enabled = true;
  bool disposed = false;
  double seconds = 0;       // its length
  int32_t mediaScale = 0;   // units a second of its media
  std::map<OSType, std::array<uint32_t, 2>> userData;  // its media's two-word user-data items
};

// Per movie: the file it was read from, its tracks in order, and the picture size of its video
// stream (0 until one is found).
struct MovieTracks {
  std::string path;
  std::vector<TrackRecord> tracks;  // index 0 is track 1
  int16_t width = 0;
  int16_t height = 0;
};

// Holds one entry per open movie. OpenMovieTracks adds the entry and CloseMovieTracks erases it.
std::map<Movie, MovieTracks> gTracks;

// The low four bits of a track number hold its index from 1, so only indexes 1 to 15 can be
// encoded. For example, movie 3, index 2 is 3 << 4 | 2 = 50.
constexpr int kTrackBits = 4;

MovieTracks* FindTracks(Movie movie) {
  auto it = gTracks.find(movie);
  return it == gTracks.end() ? nullptr : &it->second;
}

// Decodes a track number into its record. It gives null for an unknown movie, index 0, an index
// past the vector, or a disposed track. For example, track 50 is movie 3, tracks[1].
TrackRecord* FindTrack(MovieTrack track) {
  MovieTracks* tracks = FindTracks(track >> kTrackBits);
  size_t index = track & ((1u << kTrackBits) - 1);
  if (!tracks || index == 0 || index > tracks->tracks.size()) return nullptr;
  TrackRecord* record = &tracks->tracks[index - 1];
  return record->disposed ? nullptr : record;
}

// MPEG system and elementary streams cannot be split: their tracks say so.
bool IsMpegContainer(const AVFormatContext* format) {
  // A null input format gives an empty name, which matches none of the three.
  const char* name = format->iformat ? format->iformat->name : "";
  return std::string(name) == "mpeg" || std::string(name) == "mpegts" || std::string(name) == "mpegvideo";
}

// The first video stream of the file, when it has one a decoder reads, found in the file as
// the sound's input opened it. The movie's picture decoder later reads on from that input,
// which it then takes over, so that the file is opened and its streams are probed once.
void AddVideoTrack(Movie movie, SoundInput* in, MovieTracks* tracks) {
  AVFormatContext* format = in->format;
  const AVCodec* decoder = nullptr;
  int stream = Ffmpeg().av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  // A stream marked as an attached picture is a still image, not video, so it adds no track.
  if (stream < 0 || !decoder || (format->streams[stream]->disposition & AV_DISPOSITION_ATTACHED_PIC)) return;
  const AVStream* s = format->streams[stream];
  TrackRecord video;
  video.mediaType = kVideoMediaType;
  video.handler = IsMpegContainer(format) ? kMpegMediaHandler : kVideoMediaType;
  // The stream's duration is in its time base; for example, 900000 at 1/90000 is 10 s. Otherwise
  // the container's duration in AV_TIME_BASE units is used, and failing both the length stays 0.
  if (s->duration > 0) video.seconds = double(s->duration) * s->time_base.num / s->time_base.den;
  else if (format->duration > 0) video.seconds = double(format->duration) / AV_TIME_BASE;
  // The frame rate times 100, capped at 1000000; for example, 30000/1001 gives 2997. A stream
  // without a frame rate uses 600.
  video.mediaScale = s->avg_frame_rate.num > 0 && s->avg_frame_rate.den > 0
                         ? int32_t(std::min<int64_t>(int64_t(s->avg_frame_rate.num) * 100 / s->avg_frame_rate.den, 1000000))
                         : 600;
  // Clamped to 0..4096 so the value fits int16_t; GetMovieNaturalSize rejects 0.
  tracks->width = int16_t(std::clamp(s->codecpar->width, 0, 4096));
  tracks->height = int16_t(std::clamp(s->codecpar->height, 0, 4096));
  tracks->tracks.push_back(video);
  // The picture side takes the opened input, and the sound's input no longer points at it.
  KeepMoviePictureInput(movie, format);
  in->format = nullptr;
}

// The longest remaining track, or 0 when every track is disposed. This sets the clock's duration.
double MovieSeconds(const MovieTracks& tracks) {
  double longest = 0;
  for (const TrackRecord& t : tracks.tracks)
    if (!t.disposed) longest = std::max(longest, t.seconds);
  return longest;
}

}  // namespace

// The sound track always comes first, as track index 1. A rate of 0 gives it 0 seconds; for
// example, 441000 frames at 44100 give 10 s. The video is added before the clock opens, so the
// clock's duration covers it.
void OpenMovieTracks(Movie movie, const std::string& path, int32_t soundRate, int32_t soundFrames, SoundInput* in) {
  MovieTracks tracks;
  tracks.path = path;
  TrackRecord sound;
  sound.mediaType = kSoundMediaType;
  sound.handler = kSoundMediaType;
  sound.seconds = soundRate > 0 ? double(soundFrames) / soundRate : 0;
  sound.mediaScale = soundRate;
  tracks.tracks.push_back(sound);
  AddVideoTrack(movie, in, &tracks);
  OpenMovieClock(movie, MovieSeconds(tracks));
  // Stored as a copy after the clock is open; any earlier entry for this movie is replaced.
  gTracks[movie] = tracks;
}

void CloseMovieTracks(Movie movie) {
  CloseMoviePictures(movie);
  CloseMovieClock(movie);
  gTracks.erase(movie);
}

// The path is answered only while a video track remains; disposing that track makes this empty.
std::string MovieVideoPath(Movie movie) {
  MovieTracks* tracks = FindTracks(movie);
  if (!tracks) return "";
  for (const TrackRecord& t : tracks->tracks)
    if (!t.disposed && t.mediaType == kVideoMediaType) return tracks->path;
  return "";
}

int32_t GetMovieTrackCount(Movie movie) {
  MovieTracks* tracks = FindTracks(movie);
  if (!tracks) return 0;
  return int32_t(std::count_if(tracks->tracks.begin(), tracks->tracks.end(), [](const TrackRecord& t) { return !t.disposed; }));
}

// Counts only remaining tracks. With track 1 disposed, index 1 gives the number of index 2.
MovieTrack GetMovieIndTrack(Movie movie, int32_t index) {
  MovieTracks* tracks = FindTracks(movie);
  if (!tracks || index < 1) return 0;
  for (size_t i = 0; i < tracks->tracks.size(); ++i) {
    if (tracks->tracks[i].disposed) continue;
    if (--index == 0) return MovieTrack(movie << kTrackBits | uint32_t(i + 1));
  }
  return 0;
}

OSType GetTrackMediaType(MovieTrack track) {
  TrackRecord* t = FindTrack(track);
  return t ? t->mediaType : 0;
}

OSType GetTrackMediaHandler(MovieTrack track) {
  TrackRecord* t = FindTrack(track);
  return t ? t->handler : 0;
}

bool GetTrackEnabled(MovieTrack track) {
  TrackRecord* t = FindTrack(track);
  return t && t->enabled;
}

// Visual holds only for video. Audio or audible holds for sound or music. Any other characteristic
// is false.
bool TrackHasCharacteristic(MovieTrack track, OSType characteristic) {
  TrackRecord* t = FindTrack(track);
  if (!t) return false;
  if (characteristic == kVisualCharacteristic) return t->mediaType == kVideoMediaType;
  if (characteristic == kAudioCharacteristic || characteristic == kAudibleCharacteristic)
    return t->mediaType == kSoundMediaType || t->mediaType == kMusicMediaType;
  return false;
}

int32_t GetTrackDuration(MovieTrack track) {
  TrackRecord* t = FindTrack(track);
  int32_t scale = GetMovieTimeScale(track >> kTrackBits);
  // Seconds times the movie's time scale, rounded half up and capped at INT32_MAX. For example,
  // 10.004 s at 600 gives floor(6002.9) = 6002.
  return t ? int32_t(std::min(std::floor(t->seconds * scale + 0.5), double(INT32_MAX))) : 0;
}

int32_t GetTrackMediaTimeScale(MovieTrack track) {
  TrackRecord* t = FindTrack(track);
  return t ? t->mediaScale : 0;
}

// The record is only marked disposed. A video track also closes the pictures. The clock is
// shortened to the longest remaining track; FindTracks is non-null here because FindTrack
// succeeded.
void DisposeMovieTrack(MovieTrack track) {
  TrackRecord* t = FindTrack(track);
  if (!t) return;
  t->disposed = true;
  Movie movie = track >> kTrackBits;
  if (t->mediaType == kVideoMediaType) CloseMoviePictures(movie);
  SetMovieClockDuration(movie, MovieSeconds(*FindTracks(movie)));
}

bool GetMovieNaturalSize(Movie movie, int16_t* width, int16_t* height) {
  MovieTracks* tracks = FindTracks(movie);
  // Needs a remaining video track and a positive size on both sides.
  if (!tracks || MovieVideoPath(movie).empty() || tracks->width <= 0 || tracks->height <= 0) return false;
  *width = tracks->width;
  *height = tracks->height;
  return true;
}

void ScaleMovieSegment(Movie movie, int32_t start, int32_t oldDuration, int32_t newDuration) {
  MovieTracks* tracks = FindTracks(movie);
  int32_t scale = GetMovieTimeScale(movie);
  // Only lengthening is done; a newDuration not above oldDuration leaves the movie unchanged.
  if (!tracks || scale <= 0 || newDuration <= oldDuration) return;
  double end = (double(start) + newDuration) / scale;
  for (TrackRecord& t : tracks->tracks)
    if (!t.disposed && t.seconds * scale >= double(start) + oldDuration - 0.5) t.seconds = std::max(t.seconds, end);
  SetMovieClockDuration(movie, MovieSeconds(*tracks));
}

int16_t CountMediaDataRefs(MovieTrack track) {
  MovieTracks* tracks = FindTracks(track >> kTrackBits);
  // A valid track of a movie with a path has exactly one reference, the movie's file.
  return FindTrack(track) && tracks && !tracks->path.empty() ? 1 : 0;
}

OSErr GetMediaDataRefFile(MovieTrack track, int16_t index, FSSpec* file, OSType* type) {
  if (index != 1 || CountMediaDataRefs(track) != 1) return paramErr;
  *type = kAliasDataRefType;
  // CountMediaDataRefs returned 1, so the movie's entry exists here.
  return PathToSpec(FindTracks(track >> kTrackBits)->path, file);
}

OSErr GetMediaUserDataWords(MovieTrack track, OSType type, uint32_t words[2]) {
  TrackRecord* t = FindTrack(track);
  if (!t) return kInvalidTrackErr;
  // Items live in the track's record and go when the movie is closed.
  auto it = t->userData.find(type);
  if (it == t->userData.end()) return kUserDataItemNotFoundErr;
  words[0] = it->second[0], words[1] = it->second[1];
  return noErr;
}

OSErr SetMediaUserDataWords(MovieTrack track, OSType type, const uint32_t words[2]) {
  TrackRecord* t = FindTrack(track);
  if (!t) return kInvalidTrackErr;
  // A second set of the same type overwrites the first.
  t->userData[type] = {words[0], words[1]};
  return noErr;
}

OSErr GetMediaSampleDescription(MovieTrack track, int32_t index, Handle description) {
  const TrackRecord* t = FindTrack(track);
  if (!t) return kInvalidTrackErr;
  // Only index 1 of a sound track is described.
  if (index != 1 || t->mediaType != kSoundMediaType || !description) return paramErr;
  Movie movie = track >> kTrackBits;
  int16_t compressionID = 0;
  OSType format = GetMovieSoundFormat(movie, &compressionID);
  // The sound format, channels and sample size come from the movie, and the rate is the track's
  // media scale.
  return FillSoundDescription(description, format, compressionID, GetMovieSoundChannels(movie),
                              GetMovieSoundSampleSize(movie), t->mediaScale);
}
