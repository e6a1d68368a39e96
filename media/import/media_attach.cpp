/*
 * Attaching an audio file to the current song runs in a fixed order. The file's referenced-file
 * entry is found or made, and its data fork is opened. When asked, a track is prepared. The main
 * or alternate slot of the current track gets an audio record, and the file's header is read. When
 * the engine can stream the format, the record takes it and a region and instrument are set up.
 * Otherwise the user is asked to convert the file to AIFF through a movie exporter, and the
 * converted file is attached by calling AttachMediaFile again. AttachState records what each step
 * opened or made, so a failure releases the new record, the new entry's fork, alias and table
 * slot, and the added track. The entry itself is written only after every step has succeeded.
 */
#include "media/import/media_attach.h"

#include "media/track_audio/sample_access.h"

#include <algorithm>
#include <cstring>

#include "audio/recording/audio_file_header.h"
#include "media/import/import_hooks.h"
#include "media/import/source_movies.h"
#include "media/import/import_tracks.h"
#include "media/import/movie_references.h"
#include "media/track_audio/track_audio.h"
#include "song/model/audio_region.h"
#include "media/instruments/track_instruments.h"
#include "platform/files/aliases.h"
#include "platform/files/catalog.h"
#include "platform/files/forks.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/quicktime/movie_export.h"
#include "song/conductor/conductor_map.h"
#include "song/documents/document_input.h"
#include "song/instruments/instrument_table.h"
#include "song/instruments/plugin_records.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/track_length.h"
#include "song/model/track_entries.h"
#include "song/model/track_numbers.h"
#include "song/model/utility_track_access.h"

namespace {

// The engine streams the file as it stands when the sample access reads its format (big-endian
// integer or float of at most 32 bits).
bool IsStreamableAsItStands(const uint8_t* description) {
  // A zero or negative bit count is refused before the format word is looked at.
  int16_t bits = int16_t(ReadU16BE(description + kSoundDescBits));
  return bits > 0 && IsBigEndianReadable(ReadU32BE(description + kSoundDescFormat), bits);
}

// The extension passed to MakeUniqueFileSpec for the converted file.
constexpr uint8_t kImportExtension[] = "\x04.AIF";
constexpr OSType kProgramCreator = FourCC("V|ov");
// Passed as both the flags and the mask of the exporter lookup, so the chosen component must have
// these bits set.
constexpr uint32_t kExporterFlags = 0x10;
// A loop tempo above this is halved once; 240 becomes 120.
constexpr double kLoopTempoLimit = 200.0;
// The track audio record holds the file's 28-byte sound description from its engine flags on
// (encoding, channels, bits, 16.16 rate).
constexpr int32_t kTrackAudioFormatAt = kTrackAudioEngineFlagsAt;
// A region whose loop tempo (+40) is valid: the same bit as the fixed available length.
constexpr uint16_t kRegionFlagLoopTempo = kRegionFlagLengthFixed;

// What one attach opened or made, for undoing it on failure.
struct AttachState {
  // Stays -1 until an entry is found or made. UndoAttach trims the table only for an index of 0 or
  // more.
  int32_t index = -1;
  bool found = false;       // the file already had an entry
  bool appended = false;    // the entry was added at the end of the table
  // 0 means no fork is open.
  FSIORefNum fork = 0;
  // Owned here until StoreEntry hands it to the entry and clears it, so UndoAttach disposes it
  // only when the attach failed first.
  Handle alias;
  uint8_t* slot = nullptr;  // the track audio slot (main or alternate)
  // Set only when this attach allocated the slot's record. Only then is the format copied in, and
  // only then is the record released on failure.
  bool newRecord = false;
  bool newTrack = false;
  int32_t tracksBefore = -1;  // the song's tracks before one was added for the file
  uint8_t description[kSoundDescSize] = {};
  uint64_t frames = 0;
  uint32_t dataOffset = 0;
  float rate = 0.0f;
};

uint8_t* RecordBytes(Handle record) { return reinterpret_cast<uint8_t*>(HandleData(record)); }
Handle SlotRecord(const uint8_t* slot) { return Handle(ReadU32BE(slot)); }

// FindMovieReference clears notFound when the file already has an entry. That entry's open fork is
// reused and rewound to offset 0, so the header read starts at the top of the file.
OSErr OpenOrReuseEntry(const FSSpec* file, AttachState* s) {
  int16_t notFound = 1;
  int32_t i = FindMovieReference(file, &notFound, 0);
  if (!notFound) {
    s->found = true;
    s->index = i;
    s->fork = GetMovieRefFork(GetMovieRef(i));
    // An existing entry without an open fork cannot be read.
    if (s->fork == 0) return fnOpnErr;
    return FSSetForkPosition(s->fork, fsFromStart, 0);
  }
  // The fork, then the alias, then the entry are made in turn. Whatever succeeded before a failure
  // stays in s for UndoAttach.
  if (OSErr err = FSpOpenDF(file, fsRdPerm, &s->fork)) return err;
  if (OSErr err = NewAlias(nullptr, file, &s->alias)) return err;
  int32_t before = CountMovieRefs();
  s->index = NewMovieRefEntry();
  if (s->index < 0) return memFullErr;
  // An index below the old count means a free entry was reused rather than the table grown. Only
  // an appended entry is cut off again on undo.
  s->appended = s->index >= before;
  return noErr;
}

void UndoAttach(const FSSpec* file, uint16_t flags, AttachState* s) {
  // A reused entry's fork and alias belong to the song, so only a new entry's are released.
  if (!s->found) {
    if (s->fork) FSClose(s->fork);
    if (s->alias) DisposeHandle(s->alias);
    // The table shrinks only while the new entry is still the last one. With index 5 in a 6-entry
    // table, the table is cut to 5 entries.
    if (s->index >= 0 && s->appended && s->index == CountMovieRefs() - 1)
      SetHandleSize(GetReferencedFileTable(), Size(s->index) * kReferencedFileSize);
  }
  // A file the program made is deleted whenever its attach fails.
  if (flags & kMovieRefProgramMade) FSpDelete(file);
}

OSErr ReadHeaderInto(AttachState* s) {
  return ReadAudioFileHeader(s->fork, s->description, &s->frames, &s->dataOffset, &s->rate);
}

// The track's audio record takes the file's format when it is new, and its rate always.
void TakeFormat(Handle record, AttachState* s) {
  // The full sound description is copied only into a new record. An existing record keeps its own
  // format but always takes the float and 16.16 rate.
  uint8_t* p = RecordBytes(record);
  if (s->newRecord) std::memcpy(p + kTrackAudioFormatAt, s->description, kSoundDescSize);
  WriteF32BE(p + kTrackAudioRateAt, s->rate);
  WriteU32BE(p + kTrackAudioFixedRateAt, RateToFixed(s->rate));
}

OSErr EnsureRegionList(Handle record) {
  // An existing region list is kept. Otherwise a zeroed list of one region is made.
  if (ReadU32BE(RecordBytes(record) + kTrackAudioRegionsAt)) return noErr;
  Handle list = NewHandleClear(kRegionSize);
  if (!list) return memFullErr;
  WriteU32BE(RecordBytes(record) + kTrackAudioRegionsAt, list.id);
  return noErr;
}

void NameRegion(uint8_t* region, const FSSpec* file) {
  // A region that already has a name keeps it. The file name is cut to 31 characters.
  if (region[kRegionNameAt] != 0) return;
  int32_t n = std::min<int32_t>(file->name[0], 31);
  region[kRegionNameAt] = uint8_t(n);
  std::memcpy(region + kRegionNameAt + 1, file->name + 1, size_t(n));
}

// A loop imported into a song of one track sets the song's tempo (halved once above 200).
void AdoptLoopTempo(const uint8_t* region) {
  // The tempo is set only when the song has one track and the region's loop tempo is flagged
  // valid.
  if (GetSongTrackCount() != 1 || !(ReadU16BE(region + kRegionFlagsAt) & kRegionFlagLoopTempo)) return;
  // 0.05 is added before the tempo, times ten, is truncated. 119.97 gives 1200. 240.0 is over the
  // limit and halves to 120.025, which also gives 1200.
  double tempo = ReadF32BE(region + kRegionLoopTempoAt) + 0.05;
  if (tempo > kLoopTempoLimit) tempo /= 2;
  SetTempoAt(int32_t(tempo * 10), 1);
}

void FillRegion(Handle record, const FSSpec* file, AttachState* s, bool alternate, bool adoptTempo) {
  Handle list(ReadU32BE(RecordBytes(record) + kTrackAudioRegionsAt));
  if (!alternate) SetCurrentTrackNameFromFile(file);
  // The first region of the list is filled. Its existing flags are kept and it is marked selected.
  uint8_t* region = reinterpret_cast<uint8_t*>(HandleData(list));
  uint16_t flags = uint16_t(ReadU16BE(region + kRegionFlagsAt) | kRegionFlagSelected);
  InitAudioRegion(RecordBytes(record), region, s->frames, s->index, flags);
  // Set after InitAudioRegion, so the region reads its frames from the header's data offset.
  WriteU32BE(region + kRegionFileOffsetAt, s->dataOffset);
  NameRegion(region, file);
  // An alternate slot neither renames the track nor sets the tempo.
  if (alternate) return;
  if (adoptTempo) AdoptLoopTempo(region);
}

void SetUpImportInstrument(bool alternate) {
  uint8_t kind = 0, port = 0;
  GetImportDeviceKind(&kind, &port);
  SetUpTrackInstrument(gCurrentTrack, kind, port, alternate);
}

void StoreEntry(const FSSpec*, uint16_t flags, AttachState* s) {
  uint8_t* entry = GetMovieRef(s->index);
  // The fork, data offset, frame count (clamped to 32 bits), kind and a raised use count are
  // written for found and new entries alike.
  WriteU32BE(entry + kRefFork, uint32_t(uint16_t(s->fork)));
  WriteU32BE(entry + kMovieRefDataOffset, s->dataOffset);
  WriteU32BE(entry + kMovieRefFrames, uint32_t(std::min<uint64_t>(s->frames, 0xFFFFFFFFu)));
  entry[kRefKind] = kRefKindAudio;
  WriteU32BE(entry + kMovieRefUseCount, ReadU32BE(entry + kMovieRefUseCount) + 1);
  // The alias, flags, rate and layout are written only for an entry this attach made.
  if (s->found) return;
  WriteU32BE(entry + kRefAlias, s->alias.id);
  // The entry now owns the alias, so it is cleared here to keep UndoAttach from disposing it.
  s->alias = Handle();
  OSType format = ReadU32BE(s->description + kSoundDescFormat);
  int16_t bits = int16_t(ReadU16BE(s->description + kSoundDescBits));
  // 'raw ' samples of 8 bits or fewer are flagged as unsigned 8-bit.
  if (format == FourCC("raw ") && bits <= 8) flags |= kMovieRefUnsigned8;
  SetMovieRefFlags(entry, flags);
  WriteF32BE(entry + kMovieRefRate, s->rate);
  entry[kMovieRefSampleSize] = uint8_t(bits);
  entry[kMovieRefChannels] = uint8_t(ReadU16BE(s->description + kSoundDescChannels));
}

// The track audio record of the slot, made when there is none.
OSErr TakeTrackAudio(AttachState* s, bool alternate) {
  s->slot = gCurrentTrack + (alternate ? kTrackRegionList2 : kTrackRegionList);
  // A slot that already holds a record is reused as it stands.
  if (SlotRecord(s->slot)) return noErr;
  s->newRecord = true;
  return AllocTrackAudio(s->slot);
}

// A new track (or a new record) goes again when the attach fails.
void ReleaseNewMedia(AttachState* s) {
  // Only a record this attach made is released. The slot is then cleared so it names no disposed
  // handle.
  if (!s->newRecord || !s->slot) return;
  if (Handle record = SlotRecord(s->slot)) DisposePluginRecord(record);
  WriteU32BE(s->slot, 0);
}

// A track added for the file goes again when the attach fails.
void RemoveAddedTrack(AttachState* s) {
  // The current track is removed only when a count was taken before the prepare and the song has
  // more tracks now. tracksBefore is reset so a second call does nothing.
  if (s->tracksBefore < 0 || GetSongTrackCount() <= s->tracksBefore || !HasValidCurrentTrack()) return;
  DisposeTrackContents(nullptr);
  RemoveCurrentTrack();
  RebuildTrackNumberMap();
  s->tracksBefore = -1;
}

OSErr ConvertAndAttach(const FSSpec* file, int32_t* index, bool newTrack, uint16_t flags, bool makeRegion,
                       bool alternate, bool adoptTempo, AttachState* s) {
  // Any answer but convert ends the attach with kUnplayableNotConvertedErr.
  if (AskToConvertFile(file->name) != kConvertAnswer) return kUnplayableNotConvertedErr;
  NewFileRecord converted;
  OSErr err = ConvertToPlayableAiff(file, &converted, s->description);
  if (err != noErr) return err;
  // A new entry's fork and alias are released before the converted file is attached. A found
  // entry's fork is left open.
  if (!s->found) {
    FSClose(s->fork);
    s->fork = 0;
    DisposeHandle(s->alias);
    s->alias = Handle();
  }
  ReleaseNewMedia(s);
  // The converted file is flagged program-made, so the inner attach deletes it if it fails.
  err = AttachMediaFile(&converted.file, index, newTrack && s->newTrack, uint16_t(flags | kMovieRefProgramMade),
                        makeRegion, alternate, adoptTempo);
  // A source that was itself program-made is deleted whatever the inner attach returned.
  if (flags & kMovieRefProgramMade) FSpDelete(file);
  return err;
}

// The exporter writes the source's channels, sample size (at most 32) and rate; its settings
// dialog may cancel.
OSErr ExportSourceSound(MovieExporter exporter, const FSSpec* file, Movie movie, const uint8_t* description) {
  Handle sound = NewHandleClear(kSoundDescriptionSize);
  if (!sound) return memFullErr;
  uint8_t* p = reinterpret_cast<uint8_t*>(HandleData(sound));
  // The description's first word is its own size.
  WriteU32BE(p, kSoundDescriptionSize);
  WriteU16BE(p + kSoundDescriptionChannels, ReadU16BE(description + kSoundDescChannels));
  // The sample size is capped at 32, so a 64-bit source is exported at 32 bits.
  WriteU16BE(p + kSoundDescriptionSampleSize, uint16_t(std::min<int>(ReadU16BE(description + kSoundDescBits), 32)));
  // The rate is copied as the header's raw 32-bit word.
  WriteU32BE(p + kSoundDescriptionRate, ReadU32BE(description + kSoundDescRate));
  OSErr err = MovieExportSetSampleDescription(exporter, sound, kSoundMediaType);
  DisposeHandle(sound);
  Boolean canceled = false;
  int32_t duration = GetMovieDuration(movie);
  if (err == noErr) err = MovieExportDoUserDialog(exporter, movie, 0, 0, duration, &canceled);
  if (err == noErr && canceled) err = userCanceledErr;
  if (err == noErr) err = MovieExportToFile(exporter, file, movie, 0, 0, duration);
  // Even after the export call succeeds, the Movie Toolbox's pending error is taken as the result.
  if (err == noErr) err = GetMoviesError();
  return err;
}

}  // namespace

// Only ever raised; nothing here lowers it.
uint32_t gLongestImportSeconds = 0;

void RaiseLongestImportSeconds(uint32_t seconds) {
  if (seconds > gLongestImportSeconds) gLongestImportSeconds = seconds;
}

float RegionLoopTempo(uint64_t frames, float rate) {
  if (frames == 0 || !(rate > 0.0f)) return 0.0f;
  return float(8.0 / (double(frames) / (double(rate) * 60.0)));
}

void InitAudioRegion(const uint8_t* trackAudio, uint8_t* region, uint64_t frames, int32_t refIndex, uint16_t flags) {
  // The format comes from the record's own description, which TakeFormat copied in for a new
  // record.
  const uint8_t* format = trackAudio + kTrackAudioFormatAt;
  int16_t bits = int16_t(ReadU16BE(format + kSoundDescBits));
  int16_t channels = int16_t(ReadU16BE(format + kSoundDescChannels));
  float rate = ReadF32BE(trackAudio + kTrackAudioRateAt);
  // Bits are rounded up to whole bytes and at least one channel is counted. 24-bit stereo gives 3
  // × 2 = 6.
  uint32_t bytesPerFrame = uint32_t((bits + 7) / 8) * uint32_t(std::max<int16_t>(channels, 1));
  uint32_t frames32 = uint32_t(std::min<uint64_t>(frames, 0xFFFFFFFFu));
  region[kRegionSampleSizeAt] = uint8_t(bits);
  region[kRegionBytesPerFrameAt] = uint8_t(bytesPerFrame);
  WriteF32BE(region + kRegionRateAt, rate);
  WriteU32BE(region + kRegionByteLengthAt, uint32_t(std::min<uint64_t>(frames * bytesPerFrame, 0xFFFFFFFFu)));
  WriteU16BE(region + kRegionChannelsAt, uint16_t(channels));
  // The length is held one frame short of kOpenRegionEnd at most.
  SetRegionLength(region, int64_t(std::min<uint64_t>(frames, uint64_t(kOpenRegionEnd) - 1)));
  WriteU32BE(region, 0);
  WriteI32BE(region + kRegionStepAt, 1);
  WriteU32BE(region + kRegionStateAt, 1);
  WriteU16BE(region + kRegionFileIndexAt, uint16_t(refIndex));
  WriteU32BE(region + kRegionShortLengthAt, frames32);
  WriteU32BE(region + kRegionAvailableAt, frames32);
  float tempo = RegionLoopTempo(frames, rate);
  WriteF32BE(region + kRegionLoopTempoAt, tempo);
  // The loop-tempo flag is set only for a tempo within kLoopTempoMin..kLoopTempoMax; the tempo is
  // stored either way.
  if (tempo >= kLoopTempoMin && tempo <= kLoopTempoMax) flags |= kRegionFlagLoopTempo;
  WriteU16BE(region + kRegionFlagsAt, flags);
}

OSErr AttachMediaFile(const FSSpec* file, int32_t* index, bool newTrack, uint16_t flags, bool makeRegion,
                      bool alternate, bool adoptTempo) {
  AttachState s;
  s.newTrack = newTrack;
  OSErr err = OpenOrReuseEntry(file, &s);
  // The track count is taken before PrepareImportTrack, so RemoveAddedTrack can tell whether a
  // track was added.
  if (err == noErr && newTrack) {
    uint8_t kind = 0, port = 0;
    GetImportDeviceKind(&kind, &port);
    s.tracksBefore = GetSongTrackCount();
    err = PrepareImportTrack(kind);
  }
  if (err == noErr) err = TakeTrackAudio(&s, alternate);
  if (err == noErr) {
    err = ReadHeaderInto(&s);
  }
  // An unsupported-format error, or a readable header whose format the engine cannot stream, takes
  // the conversion path. That path returns its own result and undoes this attempt when it fails.
  bool unplayable = err == kAudioFormatUnsupportedErr ||
                    (err == noErr && !IsStreamableAsItStands(s.description));
  if (unplayable) {
    err = ConvertAndAttach(file, index, newTrack, flags, makeRegion, alternate, adoptTempo, &s);
    if (err != noErr) {
      ReleaseNewMedia(&s);
      UndoAttach(file, flags, &s);
      RemoveAddedTrack(&s);
    }
    return err;
  }
  if (err == noErr) {
    Handle record = SlotRecord(s.slot);
    // A file only registered for regions pasted from elsewhere leaves the format of a track
    // audio record that has one: its regions' positions count at its own rate.
    if (makeRegion || s.newRecord) TakeFormat(record, &s);
    if (makeRegion) err = EnsureRegionList(record);
    if (err == noErr && makeRegion) FillRegion(SlotRecord(s.slot), file, &s, alternate, adoptTempo);
    // An instrument is set up only for an alternate slot or a new track.
    if (err == noErr && (alternate || newTrack)) SetUpImportInstrument(alternate);
    if (err == noErr && !alternate) ComputeTrackEnd();
  }
  if (err != noErr) {
    ReleaseNewMedia(&s);
    UndoAttach(file, flags, &s);
    RemoveAddedTrack(&s);
    return err;
  }
  // The entry is filled only once every earlier step has succeeded, so a failure never leaves a
  // half-written entry.
  StoreEntry(file, flags, &s);
  *index = s.index;
  SetSongModified();
  // Whole seconds are frames divided by rate: 441000 frames at 44100 give 10.
  if (s.rate > 0.0f) RaiseLongestImportSeconds(uint32_t(double(s.frames) / s.rate));
  UpdateImportSyncMode();
  return noErr;
}

OSErr ConvertToPlayableAiff(const FSSpec* source, NewFileRecord* out, const uint8_t* description) {
  // The target file is created before the source is opened. Every later failure deletes it and
  // marks the record invalid.
  MakeUniqueFileSpec(out, kImportExtension, source->name);
  if (!out->valid) return UniqueNameError();
  OSErr err = FSpCreate(&out->file, kProgramCreator, kAiffFileType, -1);
  if (err != noErr) return err;
  Movie movie = 0;
  err = OpenSourceMovie(source, &movie);
  MovieExporter exporter = 0;
  if (err == noErr) {
    InstallImportProgress(movie, kProgressConvertingUnplayable);
    MovieExporterDescription look{kMovieExportType, kAiffFileType, kSoundMediaType, kExporterFlags, kExporterFlags};
    MovieExporterComponent component = FindNextMovieExporter(0, &look);
    // Only the first exporter component that matches is tried. When there is none, the result is
    // kNoExportComponentErr.
    exporter = component ? OpenMovieExporter(component) : 0;
    if (!exporter) err = kNoExportComponentErr;
  }
  if (err == noErr) err = ExportSourceSound(exporter, &out->file, movie, description);
  if (exporter) CloseMovieExporter(exporter);
  if (movie) DisposeMovie(movie);
  if (err != noErr) {
    FSpDelete(&out->file);
    out->valid = 0;
  }
  return err;
}
