/*
 * Decides which files a folder walk adds to the jukebox list and fills in each new entry.
 * AddJukeboxFile first filters a file by its type, a leading dot, the since date and names already
 * listed. It then routes the file by type and name to a direct AIFF or CAF read, an Ogg entry, an
 * MPEG frame scan or a movie open, and each of these ends in AddJukeboxEntry. That call grows the
 * list by one record, fills in the record from the file, and drops it again on failure. On success
 * it stores the duration, reads tags, inserts the row and lets the caller advance its insert row.
 */
#include "media/jukebox/jukebox_files.h"

#include <cmath>
#include <cstring>
#include <string>

#include "audio/recording/aiff_header.h"
#include "audio/recording/audio_file_header.h"
#include "audio/recording/caf_header.h"
#include "base/progress_hooks.h"
#include "base/untitled_name.h"
#include "media/jukebox/id3_tags.h"
#include "media/jukebox/jukebox_hooks.h"
#include "media/jukebox/jukebox_list.h"
#include "media/jukebox/mp3_frames.h"
#include "media/ogg_comments.h"
#include "platform/files/aliases.h"
#include "platform/files/catalog.h"
#include "platform/files/file_locations.h"
#include "platform/files/forks.h"
#include "platform/files/host_files.h"
#include "platform/files/sidecars.h"
#include "platform/memory/memory.h"
#include "platform/quicktime/movie_metadata.h"
#include "platform/text/cf_base.h"
#include "platform/text/cf_string.h"
#include "platform/text/pascal_strings.h"
#include "platform/text/text_case.h"

namespace {

// Size of each tag text buffer, terminator included, shared by ReadID3Tags, FieldToTagText and the
// year text.
constexpr int32_t kTagBufferBytes = 64;

// Files of these types are passed over before any examination.
constexpr OSType kSkippedTypes[] = {FourCC("icon"), FourCC("TEXT"), FourCC("M4P "), FourCC("MDAV"),
                                    FourCC("BYSQ"), FourCC("Midi"), FourCC("Mbun"), FourCC("BSEQ")};
constexpr OSType kDirectFormats[] = {FourCC("AIFF"), FourCC("AIFC"), FourCC("in24"),
                                     FourCC("in32"), FourCC("fl32"), FourCC("CAF ")};
// Formats whose files carry no ID3 tag.
constexpr OSType kUntaggedFormats[] = {FourCC("raw "), FourCC("WAV "), FourCC("WAVE"), FourCC("sowt")};

template <size_t N>
bool IsOneOf(OSType code, const OSType (&codes)[N]) {
  for (OSType c : codes)
    if (c == code) return true;
  return false;
}

// An Ogg Vorbis file's type: 'OggV', 'UNKN' (a file that may be one) or, on this system, the
// type of a name ending in ".ogg".
bool IsOggFormat(OSType format) {
  return format == FourCC("OggV") || format == FourCC("OggS") || format == FourCC("UNKN");
}

// Matches without regard to case by upper-casing a copy of the name, so text must be given in
// upper case (".AIF") to match.
bool NameContains(const FSSpec& spec, const char* text) {
  Str63 upper;
  std::memcpy(upper, spec.name, sizeof(Str63));
  for (int i = 1; i <= upper[0]; ++i) upper[i] = uint8_t(std::toupper(upper[i]));
  std::string name(reinterpret_cast<const char*>(upper + 1), upper[0]);
  return name.find(text) != std::string::npos;
}

// Adds the file when it plays as a movie; the file type is its format.
OSErr AddMovieFile(JukeboxFileIteration* it, int32_t insertRow) {
  float seconds = 0;
  Movie movie = OpenJukeboxMovie(&it->spec, &seconds);
  if (!movie) return noErr;
  // An untyped file is recorded as a movie ('MooV').
  OSType format = it->fileType ? it->fileType : FourCC("MooV");
  OSErr err = AddJukeboxEntry(&it->spec, format, false, it->settings, insertRow, seconds,
                              GetSoundBitRate(&it->spec, movie), movie);
  DisposeMovie(movie);
  return err;
}

// The way in of an untyped or unknown file: its name, then the type's first character.
OSErr AddByNameOrType(JukeboxFileIteration* it, int32_t insertRow) {
  // Direct files get format 0 and a header read, so ExamineEntryFile fills in their format from
  // the header.
  if (IsDirectAudioFormat(it->fileType) || NameContains(it->spec, ".AIF"))
    return AddJukeboxEntry(&it->spec, 0, true, it->settings, insertRow, 0, 0, 0);
  if (NameContains(it->spec, ".WAV")) return AddMovieFile(it, insertRow);
  // Types starting with 'M', '?' or a zero byte (an untyped file) are scanned as MPEG audio first.
  uint8_t first = uint8_t(std::toupper(int(it->fileType >> 24)));
  if (first == 'M' || first == '?' || first == 0) {
    uint32_t bitRate = 0;
    float seconds = ReadMp3Duration(&it->spec, &bitRate);
    // No MPEG duration found: the file is tried as a movie instead.
    if (seconds <= 0) return AddMovieFile(it, insertRow);
    OSType format = first == 'M' ? it->fileType : FourCC("MPG3");
    return AddJukeboxEntry(&it->spec, format, false, it->settings, insertRow, seconds, bitRate, 0);
  }
  // Types starting with 'W' are tried as movies; any other type is left out with noErr.
  if (first == 'W') return AddMovieFile(it, insertRow);
  return noErr;
}

bool IsSkipped(const JukeboxFileIteration* it) {
  // Names starting with '.' are skipped.
  if (IsOneOf(it->fileType, kSkippedTypes) || (it->spec.name[0] > 0 && it->spec.name[1] == '.')) return true;
  uint64_t since = it->settings ? it->settings->sinceDate : 0;
  // A since date of 0 never skips by date; a nonzero one skips files last modified before it.
  if (since > it->modified) return true;
  // Re-adding with a date: a file whose name is listed already (wherever it lies).
  return since != 0 && FindJukeboxEntryByName(it->spec.name) >= 0;
}

// AIFF is read directly, and every Ogg type is stored as 'OggV'. Files go the movie way when
// untyped trying is off, or when they are a movie or 'caff'. Anything else is judged by name and
// type.
OSErr ExamineAndAdd(JukeboxFileIteration* it, int32_t insertRow) {
  OSType type = it->fileType;
  if (type == FourCC("AIFF")) return AddJukeboxEntry(&it->spec, 0, true, it->settings, insertRow, 0, 0, 0);
  if (IsOggFormat(type)) return AddJukeboxEntry(&it->spec, FourCC("OggV"), false, it->settings, insertRow, 0, 0, 0);
  if (!it->tryUntypedFiles || type == FourCC("MooV") || type == FourCC("caff")) return AddMovieFile(it, insertRow);
  return AddByNameOrType(it, insertRow);
}

// Latin-1 text of a tag into a Mac Roman field, cut to 63 bytes.
void TagTextToField(const char* text, unsigned char* field) {
  field[0] = 0;
  CFStringRef string = CFStringCreateWithCString(nullptr, text, kCFStringEncodingISOLatin1);
  Str255 converted;
  if (string && CFStringGetPascalString(string, converted, sizeof(converted), kCFStringEncodingMacRoman)) {
    SetJukeboxText(field, converted);
  } else {
    size_t length = std::strlen(text);
    field[0] = uint8_t(length > 63 ? 63 : length);
    std::memcpy(field + 1, text, field[0]);
  }
  CFRelease(string);
}

// A Mac Roman field as Latin-1 text (buffer of kTagBufferBytes).
void FieldToTagText(const unsigned char* field, char* text) {
  text[0] = 0;
  CFStringRef string = CFStringCreateWithPascalString(nullptr, field, kCFStringEncodingMacRoman);
  if (!string || !CFStringGetCString(string, text, kTagBufferBytes, kCFStringEncodingISOLatin1))
    CopyPascalStringToC(field, text);
  CFRelease(string);
}

// Tag texts arrive as title, artist, album and year. A year is stored only when its text starts
// with a digit, and it is parsed through a Pascal string.
void ReadID3IntoEntry(const std::string& path, JukeboxEntryView view) {
  char texts[4][kTagBufferBytes];
  if (ReadID3Tags(path.c_str(), texts[0], texts[1], texts[2], texts[3], kTagBufferBytes) != noErr) return;
  TagTextToField(texts[0], view.Title());
  TagTextToField(texts[1], view.Artist());
  TagTextToField(texts[2], view.Album());
  if (texts[3][0] >= '0' && texts[3][0] <= '9') {
    Str255 digits;
    TagTextToField(texts[3], digits);
    long year = 0;
    StringToNum(digits, &year);
    view.SetYear(int32_t(year));
  }
}

// A metadata text in a Mac Roman field, cut to 63 bytes.
void MetadataToField(Movie movie, OSType key, unsigned char* field) {
  std::string text;
  if (!GetMovieMetadataText(movie, key, &text)) return;
  CFStringRef string = CFStringCreateWithUTF8(text);
  Str255 converted;
  if (string && CFStringGetPascalString(string, converted, sizeof(converted), kCFStringEncodingMacRoman))
    SetJukeboxText(field, converted);
  CFRelease(string);
}

// True for a title a program gives a document it was not told to name.
bool IsDefaultTitle(const unsigned char* title) {
  // Matches the program's own untitled name regardless of case, or any title containing
  // "untitled".
  if (EqualString(title, GetUntitledName(), false, true)) return true;
  std::string text(reinterpret_cast<const char*>(title + 1), title[0]);
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text.find("untitled") != std::string::npos;
}

// The movie's title, album and artist, when the tags gave no title.
void ReadMovieMetadata(Movie movie, JukeboxEntryView view) {
  // Runs only when the tags left the title empty; album and artist found in the metadata then
  // replace what the tags gave.
  if (!movie || view.Title()[0] != 0) return;
  MetadataToField(movie, kMovieMetadataName, view.Title());
  MetadataToField(movie, kMovieMetadataAlbum, view.Album());
  MetadataToField(movie, kMovieMetadataArtist, view.Artist());
  // A default title is cleared so that NamesFromFolders can name the entry after its file.
  if (IsDefaultTitle(view.Title())) view.Title()[0] = 0;
}

// The empty names taken from the path: the file's name, its folder, the folder above.
void NamesFromFolders(const std::string& path, JukeboxEntryView view) {
  unsigned char* fields[] = {view.Title(), view.Album(), view.Artist()};
  std::string at = path;
  for (unsigned char* field : fields) {
    std::string name = HostLastComponent(at);
    if (field[0] == 0 && !name.empty()) DiskNameToMacName(name, field, 63);
    at = HostParentPath(at);
  }
}

void ReadCatalogDates(const FSSpec* spec, JukeboxEntryView view) {
  FSCatalogInfo info;
  if (FSpGetCatInfo(spec, kFSCatInfoCreateDate | kFSCatInfoContentMod | kFSCatInfoDataSizes, &info) != noErr) return;
  view.SetCreated(info.createDate.lowSeconds);
  view.SetModified(info.contentModDate.lowSeconds);
  // The size field is 32 bits, so larger files are stored as 0xFFFFFFFF; the dates keep the low 32
  // bits of the catalog seconds.
  view.SetSize(info.dataLogicalSize > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(info.dataLogicalSize));
}

// Fills the entry's fields from the file's header or Ogg comments (steps that can fail).
OSErr ExamineEntryFile(JukeboxEntryView view, bool readHeader, float* seconds) {
  if (readHeader) {
    uint8_t description[kSoundDescSize] = {0};
    uint64_t frames = 0;
    float rate = 0;
    view.SetKind(kJukeboxKindDirect);
    if (OSErr err = ReadJukeboxFileHeader(view, description, &frames, &rate); err != noErr) return err;
    int16_t channels = ReadI16BE(description + kSoundDescChannels);
    int16_t bits = ReadI16BE(description + kSoundDescBits);
    if (view.Format() == 0) view.SetFormat(bits == 24 ? FourCC("in24") : ReadU32BE(description + kSoundDescFormat));
    if (rate > 0) *seconds = float(double(frames) / rate);
    view.SetBitRate(uint32_t(double(rate) * channels * bits / 1000));
  }
  if (IsOggFormat(view.Format())) {
    view.SetKind(kJukeboxKindOgg);
    FSSpec spec;
    view.GetSpec(&spec);
    OggEntryTags tags;
    *seconds = ReadOggComments(&spec, &tags);
    if (*seconds <= 0) return kAudioFormatUnsupportedErr;
    SetJukeboxText(view.Title(), tags.title);
    SetJukeboxText(view.Artist(), tags.artist);
    SetJukeboxText(view.Album(), tags.album);
    view.SetYear(tags.year);
    view.SetBitRate(uint32_t(tags.bitRate));
  }
  return noErr;
}

// Record n starts n × 298 bytes into the list: entry 3 at byte 894.
JukeboxEntryView NewEntryView(int32_t entry) { return JukeboxEntryView(*gJukeboxList + Size(entry) * kJukeboxEntryBytes); }

}  // namespace

bool IsDirectAudioFormat(OSType format) { return IsOneOf(format, kDirectFormats); }

// The movie file is closed as soon as the movie is made. A movie without a positive time scale or
// without sound channels is disposed and 0 returned, with seconds left unchanged.
Movie OpenJukeboxMovie(const FSSpec* file, float* seconds) {
  int16_t refNum = 0;
  if (OpenMovieFile(file, &refNum, fsRdPerm) != noErr) return 0;
  Movie movie = 0;
  OSErr err = NewMovieFromFile(&movie, refNum, nullptr, nullptr, 0, nullptr);
  CloseMovieFile(refNum);
  if (err != noErr || !movie) return 0;
  int32_t scale = GetMovieTimeScale(movie);
  if (scale <= 0 || GetMovieSoundChannels(movie) <= 0) {
    DisposeMovie(movie);
    return 0;
  }
  *seconds = float(double(GetMovieDuration(movie)) / scale);
  return movie;
}

// Resets every field first. The since date joins its two 32-bit halves, high half first.
void InitJukeboxAddSettings(JukeboxAddSettings* settings, uint32_t total, int32_t insertRow, uint32_t sinceHigh,
                            uint32_t sinceLow) {
  *settings = JukeboxAddSettings();
  settings->totalSeconds = total;
  settings->insertRow = insertRow;
  settings->sinceDate = (uint64_t(sinceHigh) << 32) | sinceLow;
}

// An error from either catalog call returns before *iteration is touched.
OSErr MakeJukeboxFileIteration(const FSSpec* file, JukeboxAddSettings* settings, JukeboxFileIteration* iteration) {
  FInfo finder;
  if (OSErr err = FSpGetFInfo(file, &finder); err != noErr) return err;
  FSCatalogInfo info;
  if (OSErr err = FSpGetCatInfo(file, kFSCatInfoContentMod, &info); err != noErr) return err;
  *iteration = JukeboxFileIteration();
  iteration->fileType = finder.fdType;
  iteration->modified = info.contentModDate.lowSeconds;
  iteration->spec = *file;
  iteration->settings = settings;
  return noErr;
}

// Result starts at noErr so a skipped file lets the walk go on. The insert row moves on only when
// the list really grew, keeping added files in walk order. A success while the program quits
// becomes userCanceledErr, which ends the walk.
void AddJukeboxFile(JukeboxFileIteration* it) {
  it->result = noErr;
  if (IsSkipped(it)) return;
  int32_t insertRow = it->settings ? it->settings->insertRow : -1;
  int32_t before = gJukeboxEntryCount;
  it->result = ExamineAndAdd(it, insertRow);
  if (it->settings && insertRow >= 0 && gJukeboxEntryCount > before) ++it->settings->insertRow;
  if (it->result == noErr && IsProgramQuitting()) it->result = userCanceledErr;
}

// GrowJukeboxList answers a negative error in place of a row. The kind starts as Movie, and
// ExamineEntryFile may change it to Direct or Ogg. On failure the alias is disposed and the record
// dropped. End-of-file, permission and unsupported-format errors answer noErr, so the walk goes
// on.
OSErr AddJukeboxEntry(const FSSpec* spec, OSType format, bool readHeader, JukeboxAddSettings* settings,
                      int32_t insertRow, float seconds, uint32_t bitRate, Movie movie) {
  int32_t entry = GrowJukeboxList();
  if (entry < 0) return OSErr(entry);
  JukeboxEntryView view = NewEntryView(entry);
  view.SetSpec(spec);
  AliasHandle alias;
  if (NewAlias(nullptr, spec, &alias) == noErr) view.SetAlias(alias);
  view.SetBitRate(bitRate);
  view.SetFormat(format);
  view.SetKind(kJukeboxKindMovie);
  OSErr err = ExamineEntryFile(view, readHeader, &seconds);
  if (err != noErr) {
    if (view.Alias()) DisposeHandle(view.Alias());
    DropLastJukeboxEntry();
    return (err == eofErr || err == permErr || err == kAudioFormatUnsupportedErr) ? OSErr(noErr) : err;
  }
  // The running total is shown unless the jukebox is playing, or whenever the time mode is 2.
  bool showTotal = gJukebox.playState != kJukeboxPlaying || gJukebox.timeMode == 2;
  SetJukeboxEntryDuration(view, settings ? &settings->totalSeconds : nullptr, showTotal, seconds);
  ReadJukeboxEntryTags(view, movie);
  InsertJukeboxRow(entry, insertRow);
  // Appended rows are scrolled into view as the last row.
  if (insertRow < 0) ScrollToJukeboxRow(gJukeboxRowCount - 1, true);
  return noErr;
}

// 'CAF ' formats are read as CAF, all others as AIFF or AIFF-C; the fork is closed on either
// result.
OSErr ReadJukeboxFileHeader(JukeboxEntryView entry, uint8_t* description, uint64_t* frames, float* rate) {
  FSSpec spec;
  entry.GetSpec(&spec);
  FSIORefNum fork = 0;
  if (OSErr err = FSpOpenDF(&spec, fsRdPerm, &fork); err != noErr) return err;
  uint32_t dataOffset = 0;
  OSErr err = entry.Format() == FourCC("CAF ") ? ReadCafHeader(fork, description, frames, &dataOffset, rate, false)
                                               : ReadAiffHeader(fork, description, frames, &dataOffset, rate);
  FSClose(fork);
  return err;
}

void SetJukeboxEntryDuration(JukeboxEntryView entry, uint32_t* total, bool showTotal, float seconds) {
  if (!(seconds > 0)) return;
  StoreJukeboxDuration(entry, seconds);
  if (!total) return;
  *total = uint32_t(std::trunc(double(*total) + seconds));
  if (showTotal) ShowJukeboxTotalSeconds(*total);
}

OSErr ReadJukeboxEntryTags(JukeboxEntryView view, Movie movie) {
  FSSpec spec;
  view.GetSpec(&spec);
  std::string path = SpecToPath(&spec);
  if (path.empty()) return fnfErr;
  // ID3 tags are read only for movie-kind entries whose format is not one of the untagged ones.
  if (view.Kind() == kJukeboxKindMovie && !IsOneOf(view.Format(), kUntaggedFormats)) ReadID3IntoEntry(path, view);
  ReadMovieMetadata(movie, view);
  NamesFromFolders(path, view);
  // Dates and size are read only while the modification date is still 0.
  if (view.Modified() == 0) ReadCatalogDates(&spec, view);
  return noErr;
}

OSErr ReadJukeboxEntryTags(int32_t entry, Movie movie) {
  JukeboxEntryView view = JukeboxEntryAt(entry);
  if (!view) return paramErr;
  return ReadJukeboxEntryTags(view, movie);
}

OSErr WriteJukeboxEntryTags(int32_t entry) {
  JukeboxEntryView view = JukeboxEntryAt(entry);
  if (!view) return paramErr;
  FSSpec spec;
  view.GetSpec(&spec);
  // The alias is resolved first and the resolved spec stored back, so a moved file is still found.
  if (view.Alias()) {
    Boolean changed = false;
    if (OSErr err = ResolveAlias(nullptr, view.Alias(), &spec, &changed); err != noErr) return err;
    view.SetSpec(&spec);
  }
  std::string path = SpecToPath(&spec);
  if (path.empty()) return fnfErr;
  char title[kTagBufferBytes], artist[kTagBufferBytes], album[kTagBufferBytes], year[kTagBufferBytes] = {0};
  FieldToTagText(view.Title(), title);
  FieldToTagText(view.Artist(), artist);
  FieldToTagText(view.Album(), album);
  // A year of 0 is written as empty text.
  if (view.Year() != 0) std::snprintf(year, sizeof(year), "%d", int(view.Year()));
  WriteID3Tags(path.c_str(), title, artist, album, year);
  return noErr;
}

// Counts the whole data fork, not only the sound, rounded to the nearest kbit/s: 4,000,000 bytes
// over 200 s gives 160.
uint32_t GetSoundBitRate(const FSSpec* file, Movie movie) {
  int32_t scale = GetMovieTimeScale(movie);
  int32_t duration = GetMovieDuration(movie);
  FSCatalogInfo info;
  if (scale <= 0 || duration <= 0 || FSpGetCatInfo(file, kFSCatInfoDataSizes, &info) != noErr) return 0;
  double seconds = double(duration) / scale;
  return uint32_t(double(info.dataLogicalSize) * 8 / seconds / 1000 + 0.5);
}

OSErr WriteMovieTitle(const FSSpec* file, ConstStr255Param title) {
  // A title that does not convert is written as empty text.
  CFStringRef string = CFStringCreateWithPascalString(nullptr, title, kCFStringEncodingMacRoman);
  std::string text = string ? CFStringToUTF8(string) : std::string();
  CFRelease(string);
  return WriteMovieFileTitle(file, text);
}
