// Real files added to the jukebox as the folder walk hands them over: the Debian sound theme's
// Ogg Vorbis files, Ogg and MP3 files made and tagged by other programs (oggenc, lame, id3v2),
// AIFF and WAVE files made by sox, MIDI files of a Debian package. Durations and tags are
// compared with what ffprobe and id3v2 read; tags written back are read by id3v2.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "media/jukebox/id3_tags.h"
#include "media/jukebox/jukebox_files.h"
#include "media/jukebox/jukebox_hooks.h"
#include "media/jukebox/jukebox_info.h"
#include "media/jukebox/jukebox_list.h"
#include "platform/files/catalog.h"
#include "platform/files/file_locations.h"
#include "tests/media/ogg_files.h"
#include "tests/test_support.h"

using namespace zarin_test;

namespace {

std::string Output(const std::string& command) {
  std::string text;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return text;
  char buffer[512];
  while (fgets(buffer, sizeof(buffer), pipe)) text += buffer;
  pclose(pipe);
  return text;
}

// Whole seconds of the file's duration as ffprobe reads it.
int ProbeSeconds(const std::string& path) {
  std::string text = Output("ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 '" + path + "'");
  return int(std::floor(std::atof(text.c_str())));
}

// A tag as ffprobe reads it ("" when absent).
std::string ProbeTag(const std::string& path, const std::string& key) {
  std::string text = Output("ffprobe -v error -show_entries format_tags=" + key + ":stream_tags=" + key +
                            " -of default=nw=1:nk=1 '" + path + "' | head -1");
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

std::string Text(const unsigned char* field) { return std::string(reinterpret_cast<const char*>(field) + 1, field[0]); }

int32_t gShownTotal = -1;

class JukeboxFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    DisposeJukeboxList();
    gJukeboxWindowHooks = JukeboxWindowHooks();
    gJukeboxWindowHooks.showTotalSeconds = [](uint32_t s) { gShownTotal = int32_t(s); };
    gShownTotal = -1;
  }
  void TearDown() override {
    DisposeJukeboxList();
    gJukeboxWindowHooks = JukeboxWindowHooks();
  }
  // Hands one file to the jukebox as the walk does; the walk's result.
  int16_t Add(const std::string& path) {
    FSSpec spec = SpecFor(path);
    JukeboxFileIteration it;
    EXPECT_EQ(MakeJukeboxFileIteration(&spec, &settings_, &it), noErr) << path;
    AddJukeboxFile(&it);
    return it.result;
  }
  // The entry of a file, checked against ffprobe's duration.
  JukeboxEntryView Listed(const std::string& path) {
    FSSpec spec = SpecFor(path);
    int32_t entry = FindJukeboxEntryBySpec(&spec);
    EXPECT_GE(entry, 0) << path;
    JukeboxEntryView view = JukeboxEntryAt(entry);
    if (view) { EXPECT_EQ(int(view.DurationSeconds()), ProbeSeconds(path)) << path; }
    return view;
  }
  JukeboxAddSettings settings_;
  TempFolder tmp_;
};

TEST_F(JukeboxFiles, TheSoundThemesOggFilesListWithTheirDurationsAndFileNames) {
  for (const char* name : {"alarm-clock-elapsed.oga", "phone-outgoing-busy.oga", "service-login.oga"}) {
    std::string path = ThemeSound(name);
    ASSERT_EQ(Add(path), noErr);
    JukeboxEntryView view = Listed(path);
    ASSERT_TRUE(view);
    EXPECT_EQ(view.Kind(), kJukeboxKindOgg);
    EXPECT_EQ(view.Format(), FourCC("OggV"));
    EXPECT_EQ(Text(view.Title()), name);  // no comments: the file's name
    EXPECT_EQ(Text(view.Album()), "stereo");
    EXPECT_EQ(Text(view.Artist()), "freedesktop");
    EXPECT_GT(view.BitRate(), 0u);
    EXPECT_NE(view.Modified(), 0u);
    EXPECT_GT(view.Size(), 0u);
  }
  EXPECT_EQ(gJukeboxRowCount, 3);
  EXPECT_EQ(int(settings_.totalSeconds), gShownTotal);
  EXPECT_GE(settings_.totalSeconds, 6u + 2 + 2);
}

TEST_F(JukeboxFiles, AnOggFilesCommentsGiveItsTags) {
  std::string wav = tmp_.File("sweep.wav"), ogg = tmp_.File("tagged.ogg");
  ASSERT_TRUE(RunCommand("sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth 3.6 sine 300-2000"));
  ASSERT_TRUE(RunCommand("oggenc -Q -t 'Night Train' -a 'The Rails' -l 'Stations' -c 'YEAR=1987' -o '" + ogg + "' '" + wav + "'"));
  ASSERT_EQ(Add(ogg), noErr);
  JukeboxEntryView view = Listed(ogg);
  ASSERT_TRUE(view);
  EXPECT_EQ(Text(view.Title()), ProbeTag(ogg, "title"));
  EXPECT_EQ(Text(view.Artist()), ProbeTag(ogg, "artist"));
  EXPECT_EQ(Text(view.Album()), ProbeTag(ogg, "album"));
  EXPECT_EQ(view.Year(), 1987);
}

TEST_F(JukeboxFiles, MP3FilesOfConstantAndVariableRateListWithTheirID3Tags) {
  std::string wav = tmp_.File("tone.wav");
  ASSERT_TRUE(RunCommand("sox -n -r 44100 -c 2 '" + wav + "' synth 7.5 sine 220-880"));
  struct Case {
    const char* name;
    const char* lameOptions;
    bool variable;
  } cases[] = {{"cbr.mp3", "-b 128 --cbr", false}, {"vbr.mp3", "-V 4", true}, {"low.mp3", "-V 6 --resample 22.05", true}};
  for (const Case& c : cases) {
    std::string mp3 = tmp_.File(c.name);
    ASSERT_TRUE(RunCommand(std::string("lame --quiet ") + c.lameOptions + " '" + wav + "' '" + mp3 + "'"));
    ASSERT_TRUE(RunCommand("id3v2 -t 'Slow Tone' -a 'Sine Band' -A 'Test Tones' -y 2003 '" + mp3 + "'"));
    ASSERT_EQ(Add(mp3), noErr);
    JukeboxEntryView view = Listed(mp3);
    ASSERT_TRUE(view);
    EXPECT_EQ(view.Kind(), kJukeboxKindMovie) << c.name;
    EXPECT_EQ(view.Format(), FourCC("MPG3")) << c.name;
    EXPECT_EQ(Text(view.Title()), ProbeTag(mp3, "title")) << c.name;
    EXPECT_EQ(Text(view.Artist()), ProbeTag(mp3, "artist")) << c.name;
    EXPECT_EQ(Text(view.Album()), ProbeTag(mp3, "album")) << c.name;
    EXPECT_EQ(view.Year(), 2003) << c.name;
    if (!c.variable) { EXPECT_EQ(view.BitRate(), 128u); }
    std::string probed = Output("ffprobe -v error -show_entries format=bit_rate -of default=nw=1:nk=1 '" + mp3 + "'");
    EXPECT_NEAR(double(view.BitRate()), std::atof(probed.c_str()) / 1000, 12) << c.name;
  }
}

// A file far longer than its tags: the version 2 tag is read from its start and the version 1
// tag from its end, each alone, as id3v2 wrote them.
TEST_F(JukeboxFiles, TheTagsOfALongFileAreReadFromItsStartAndItsEnd) {
  std::string mp3 = tmp_.File("long.mp3");
  ASSERT_TRUE(RunCommand("sox -n -r 44100 -c 2 -t wav - synth 12 sine 220-880 | lame --quiet -b 128 - '" + mp3 + "'"));
  const std::string untagged = ReadWholeFile(mp3);
  ASSERT_GT(untagged.size(), 150000u);
  for (const char* version : {"-1", "-2"}) {
    ASSERT_TRUE(WriteWholeFile(mp3, untagged));
    ASSERT_TRUE(RunCommand(std::string("id3v2 ") + version + " -t 'Rising Tone' -a 'Sine Band' -A 'Test Tones' -y 1999 '" +
                           mp3 + "'"));
    char title[64], artist[64], album[64], year[64];
    ASSERT_EQ(ReadID3Tags(mp3.c_str(), title, artist, album, year, 64), noErr) << version;
    EXPECT_EQ(std::string(title), "Rising Tone") << version;
    EXPECT_EQ(std::string(artist), "Sine Band") << version;
    EXPECT_EQ(std::string(album), "Test Tones") << version;
    EXPECT_EQ(std::string(year), "1999") << version;
  }
}

TEST_F(JukeboxFiles, AFileWithoutTagsTakesItsNamesFromItsFolders) {
  std::string folder = tmp_.File("Band/Record");
  ASSERT_TRUE(RunCommand("mkdir -p '" + folder + "'"));
  std::string mp3 = folder + "/Song.mp3";
  ASSERT_TRUE(RunCommand("sox -n -r 44100 -c 1 -t wav - synth 2.5 sine 440 | lame --quiet -b 64 - '" + mp3 + "'"));
  ASSERT_EQ(Add(mp3), noErr);
  JukeboxEntryView view = Listed(mp3);
  ASSERT_TRUE(view);
  EXPECT_EQ(Text(view.Title()), "Song.mp3");
  EXPECT_EQ(Text(view.Album()), "Record");
  EXPECT_EQ(Text(view.Artist()), "Band");
}

TEST_F(JukeboxFiles, AiffFilesAreReadDirectlyAndWaveFilesThroughTheMovieReader) {
  std::string aiff = tmp_.File("ramp.aif"), wave = tmp_.File("ramp.wav");
  ASSERT_TRUE(RunCommand("sox -n -r 48000 -c 2 -b 24 '" + aiff + "' synth 3.3 sine 100-900"));
  ASSERT_TRUE(RunCommand("sox -n -r 22050 -c 1 -b 16 '" + wave + "' synth 4.7 sine 100-900"));
  ASSERT_EQ(Add(aiff), noErr);
  ASSERT_EQ(Add(wave), noErr);
  JukeboxEntryView direct = Listed(aiff);
  ASSERT_TRUE(direct);
  EXPECT_EQ(direct.Kind(), kJukeboxKindDirect);
  EXPECT_EQ(direct.Format(), FourCC("in24"));
  EXPECT_EQ(direct.BitRate(), 48000u * 2 * 24 / 1000);
  JukeboxEntryView movie = Listed(wave);
  ASSERT_TRUE(movie);
  EXPECT_EQ(movie.Kind(), kJukeboxKindMovie);
  EXPECT_EQ(movie.Format(), FourCC("WAVE"));
  EXPECT_NEAR(double(movie.BitRate()), 22050.0 * 16 / 1000, 4);
  EXPECT_EQ(Text(movie.Title()), "ramp.wav");
}

TEST_F(JukeboxFiles, MidiTextAndDotFilesAreNeverAdded) {
  std::string midi = "/usr/share/planetblupi/music/music001.mid";
  std::string text = tmp_.File("notes.txt"), dot = tmp_.File(".hidden.mp3");
  ASSERT_TRUE(WriteWholeFile(text, "not audio"));
  ASSERT_TRUE(RunCommand("sox -n -r 44100 -c 1 -t wav - synth 1.5 sine 440 | lame --quiet -b 64 - '" + dot + "'"));
  for (const std::string& path : {midi, text, dot}) EXPECT_EQ(Add(path), noErr) << path;
  EXPECT_EQ(gJukeboxEntryCount, 0);
  // A file that is no audio at all, under a name that says MP3, is left out too.
  std::string fake = tmp_.File("fake.mp3");
  ASSERT_TRUE(WriteWholeFile(fake, std::string(3000, 'x')));
  EXPECT_EQ(Add(fake), noErr);
  EXPECT_EQ(gJukeboxEntryCount, 0);
}

TEST_F(JukeboxFiles, ReAddingWithADateTakesOnlyNewerFilesNotListedYet) {
  std::string a = tmp_.File("a.oga"), b = tmp_.File("b.oga");
  ASSERT_TRUE(RunCommand("cp '" + ThemeSound("bell.oga") + "' '" + a + "'"));
  ASSERT_TRUE(RunCommand("cp '" + ThemeSound("message.oga") + "' '" + b + "'"));
  ASSERT_TRUE(RunCommand("touch -d '2001-01-01' '" + a + "'"));
  ASSERT_EQ(Add(b), noErr);
  FSSpec spec = SpecFor(b);
  FSCatalogInfo info;
  ASSERT_EQ(FSpGetCatInfo(&spec, kFSCatInfoContentMod, &info), noErr);
  InitJukeboxAddSettings(&settings_, 0, -1, 0, info.contentModDate.lowSeconds - 60);
  EXPECT_EQ(Add(a), noErr);  // older than the date
  EXPECT_EQ(Add(b), noErr);  // already listed
  EXPECT_EQ(gJukeboxEntryCount, 1);
  std::string c = tmp_.File("c.oga");
  ASSERT_TRUE(RunCommand("cp '" + ThemeSound("complete.oga") + "' '" + c + "'"));
  EXPECT_EQ(Add(c), noErr);
  EXPECT_EQ(gJukeboxEntryCount, 2);
  // A newer file of a listed name in another folder counts as listed.
  std::string again = tmp_.File("again");
  ASSERT_TRUE(RunCommand("mkdir -p '" + again + "' && cp '" + ThemeSound("bell.oga") + "' '" + again + "/b.oga'"));
  EXPECT_EQ(Add(again + "/b.oga"), noErr);
  EXPECT_EQ(gJukeboxEntryCount, 2);
}

TEST_F(JukeboxFiles, FilesOfOneWalkAddedAtARowStayInWalkOrder) {
  for (const char* name : {"bell.oga", "message.oga"}) ASSERT_EQ(Add(ThemeSound(name)), noErr);
  InitJukeboxAddSettings(&settings_, 0, 1, 0, 0);
  for (const char* name : {"complete.oga", "dialog-error.oga", "camera-shutter.oga"}) ASSERT_EQ(Add(ThemeSound(name)), noErr);
  std::vector<std::string> titles;
  for (int32_t row = 0; row < gJukeboxRowCount; ++row) titles.push_back(Text(JukeboxEntryAt(GetJukeboxRowEntry(row)).Title()));
  EXPECT_EQ(titles, (std::vector<std::string>{"bell.oga", "complete.oga", "dialog-error.oga", "camera-shutter.oga",
                                              "message.oga"}));
}

TEST_F(JukeboxFiles, EditedTagsAreWrittenToTheFileAndALongTitleGetsAVersion2Tag) {
  std::string mp3 = tmp_.File("edit.mp3");
  ASSERT_TRUE(RunCommand("sox -n -r 44100 -c 1 -t wav - synth 2.2 sine 330 | lame --quiet -b 96 - '" + mp3 + "'"));
  ASSERT_TRUE(RunCommand("id3v2 -1 -t 'Old' -a 'Old Band' '" + mp3 + "'"));
  ASSERT_EQ(Output("id3v2 -l '" + mp3 + "'").find("id3v2 tag info"), std::string::npos);
  ASSERT_EQ(Add(mp3), noErr);
  FSSpec spec = SpecFor(mp3);
  int32_t entry = FindJukeboxEntryBySpec(&spec);
  ASSERT_GE(entry, 0);
  JukeboxEntryView view = JukeboxEntryAt(entry);
  EXPECT_EQ(Text(view.Title()), "Old");
  const std::string title = "A Title Of Thirty-One Letters!!";  // 31 characters
  ASSERT_EQ(title.size(), 31u);
  SetJukeboxText(view.Title(), reinterpret_cast<const unsigned char*>((std::string(1, char(title.size())) + title).c_str()));
  view.SetYear(1999);
  ASSERT_EQ(WriteJukeboxEntryTags(entry), noErr);
  std::string listed = Output("id3v2 -l '" + mp3 + "'");
  EXPECT_NE(listed.find("id3v2 tag info"), std::string::npos) << listed;
  EXPECT_NE(listed.find("TIT2 (Title/songname/content description): " + title), std::string::npos) << listed;
  EXPECT_NE(listed.find("Old Band"), std::string::npos) << listed;
  EXPECT_EQ(ProbeTag(mp3, "title"), title);
  // The version 1 tag is rewritten too: it no longer says "Old".
  EXPECT_EQ(listed.find("Title  : Old "), std::string::npos) << listed;
  EXPECT_EQ(ProbeSeconds(mp3), 2);
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZARIN_TEST_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(ZARIN_TEST_ADDRESS_SANITIZER)
#include <sanitizer/allocator_interface.h>
// The sanitizer keeps its own address space, so a child cannot be held to 1 GB: it stops at a
// request for more instead.
void LimitBlocksTo1GB() {
  __sanitizer_install_malloc_and_free_hooks(
      [](const volatile void*, size_t size) {
        if (size > (size_t(1) << 30)) _exit(4);
      },
      nullptr);
}
#else
void LimitBlocksTo1GB() {
  struct rlimit limit{1u << 30, 1u << 30};
  setrlimit(RLIMIT_AS, &limit);
}
#endif

// An ID3v2 frame marked compressed whose inflated size claims gigabytes: the tag library would
// make a block of that size (and the program stop when it cannot). The tag is passed over and
// the file's ID3v1 texts are read; reading runs in a child held to blocks of 1 GB. The frame is one a walk of the tag
// finds, or one the library finds only in a tag with an extended header and unsynchronisation:
// with the tag's bytes resynchronised (0x00 after 0xFF dropped), or past the end of a tag too
// short for that header (damaged tags the fuzz target found).
TEST_F(JukeboxFiles, ACompressedTagFrameClaimingGigabytesIsPassedOver) {
  std::string tone = tmp_.File("tone.mp3");
  ASSERT_TRUE(RunCommand("sox -n -r 44100 -c 1 -t wav - synth 1.2 sine 330 | lame --quiet -b 64 - '" + tone + "'"));
  const std::string untagged = ReadWholeFile(tone);
  // Frame "\x09\0\0\0" of size 0 after a 10-byte extended header; its flags (0xFF 0xFF) and
  // inflated size (0xFFFFFF00) read through the unsynchronisation.
  const std::string unsynchronised("ID3\x03\x00\xfe\x3f\x00\x00\x00\x00\x00\x00\x32\x00\x00\x00\x00\x00\xff"
                                   "\x09\x00\x00\x00\x00\x00\x00\x00\xff\xff\xff\xff\xff\x00\x00\xcb\x29\x01\x42\x4c\x1f\x00",
                                   42);
  // A tag of size 0 with an extended header: the library reads on past it, to frame "*\0\0\0"
  // claiming 4.2 GB.
  const std::string tooShort(
      "ID3\x03\x00\xfe\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x2a\x00\x00\x00\x00\x00"
      "\x00\x08\xb1\xe1\xf9\x70\x20\x21\xa0\x1f\x7e\x8f\x82\xc9\x1d\xb1\xaa\x91\x2f\x44\xcb\x5d\x56\xdd"
      "\xfa\xf7\x89\xba\x10\xd5\x0b\xe3\x55\x48\xfd\x55\x20\x19\x42\x4c\x1f\x00",
      68);
  struct Case {
    const char* name;
    const std::string* damaged;  // a damaged tag followed by the ID3v1 tag; none: TIT2 of the tag id3v2 wrote
  } cases[] = {{"claims.mp3", nullptr}, {"unsynchronised.mp3", &unsynchronised}, {"too_short.mp3", &tooShort}};
  for (const Case& c : cases) {
    std::string mp3 = tmp_.File(c.name);
    ASSERT_TRUE(WriteWholeFile(mp3, untagged));
    ASSERT_TRUE(RunCommand(std::string("id3v2 ") + (c.damaged ? "-1 " : "") + "-t 'Long Title In Version Two' -a 'Band' '" +
                           mp3 + "'"));
    std::string bytes = ReadWholeFile(mp3);
    if (!c.damaged) {
      size_t frame = bytes.find("TIT2");
      ASSERT_NE(frame, std::string::npos);
      ASSERT_GT(uint8_t(bytes[frame + 7]), 4) << "room for the inflated size";
      bytes[frame + 9] = char(uint8_t(bytes[frame + 9]) | 0x80);  // compressed
      bytes.replace(frame + 10, 4, "\xE5\x49\x50\x62");       // to 3.8 GB
    } else {
      bytes = *c.damaged + bytes.substr(bytes.size() - 128);
    }
    ASSERT_TRUE(WriteWholeFile(mp3, bytes));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      LimitBlocksTo1GB();
      char title[64], artist[64], album[64], year[64];
      int16_t err = ReadID3Tags(mp3.c_str(), title, artist, album, year, 64);
      _exit(err == 0 && std::string(title) == "Long Title In Version Two" && std::string(artist) == "Band" ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name << ": status " << status;
  }
}

}  // namespace

namespace {

TEST_F(JukeboxFiles, TheInformationOfEachKindOfEntryMatchesWhatFfprobeReads) {
  std::string aiff = tmp_.File("info.aif"), wave = tmp_.File("info.wav"), mp3 = tmp_.File("info.mp3");
  ASSERT_TRUE(RunCommand("sox -n -r 48000 -c 2 -b 24 '" + aiff + "' synth 1.3 sine 100-900"));
  ASSERT_TRUE(RunCommand("sox -n -r 22050 -c 1 -b 16 '" + wave + "' synth 1.7 sine 100-900"));
  ASSERT_TRUE(RunCommand("sox -n -r 32000 -c 2 -b 16 -t wav - synth 2.1 sine 300 | lame --quiet -b 96 - '" + mp3 + "'"));
  std::string ogg = ThemeSound("complete.oga");
  struct Case {
    std::string path;
    const char* compression;
    int bits;
  } cases[] = {{aiff, "Uncompressed", 24}, {wave, "Uncompressed", 16}, {mp3, "MPEG Layer 3", 16},
               {ogg, "Ogg Vorbis Audio File", 16}};
  for (const Case& c : cases) {
    ASSERT_EQ(Add(c.path), noErr) << c.path;
    FSSpec spec = SpecFor(c.path);
    JukeboxEntryInfo info;
    ASSERT_EQ(GetJukeboxEntryInfo(FindJukeboxEntryBySpec(&spec), &info), noErr) << c.path;
    EXPECT_EQ(Text(info.compression), c.compression) << c.path;
    std::string probe = "ffprobe -v error -select_streams a:0 -show_entries stream=";
    EXPECT_EQ(int(info.rate), std::atoi(Output(probe + "sample_rate -of default=nw=1:nk=1 '" + c.path + "'").c_str()))
        << c.path;
    EXPECT_EQ(info.channels, std::atoi(Output(probe + "channels -of default=nw=1:nk=1 '" + c.path + "'").c_str()))
        << c.path;
    EXPECT_EQ(info.bits, c.bits) << c.path;
    EXPECT_EQ(Text(info.path), SpecToHFSPath(&spec)) << c.path;
  }
  JukeboxEntryInfo info;
  EXPECT_EQ(GetJukeboxEntryInfo(99, &info), paramErr);
}

}  // namespace

namespace {

TEST_F(JukeboxFiles, AMovieFilesMetadataNamesItUnlessItsTitleIsADefaultName) {
  std::string plain = tmp_.File("plain.wav"), named = tmp_.File("named.wav"), untitled = tmp_.File("untitled.wav");
  ASSERT_TRUE(RunCommand("sox -n -r 44100 -c 2 -b 16 '" + plain + "' synth 2.4 sine 200-600"));
  std::string ffmpeg = "ffmpeg -v error -y -i '" + plain + "' -c copy ";
  ASSERT_TRUE(RunCommand(ffmpeg + "-metadata title='Evening Song' -metadata artist='The Quartet' -metadata album='Live' '" +
                         named + "'"));
  ASSERT_TRUE(RunCommand(ffmpeg + "-metadata title='My Untitled Take' -metadata artist='Someone' '" + untitled + "'"));
  ASSERT_EQ(Add(named), noErr);
  ASSERT_EQ(Add(untitled), noErr);
  JukeboxEntryView view = Listed(named);
  ASSERT_TRUE(view);
  EXPECT_EQ(Text(view.Title()), ProbeTag(named, "title"));
  EXPECT_EQ(Text(view.Artist()), ProbeTag(named, "artist"));
  EXPECT_EQ(Text(view.Album()), ProbeTag(named, "album"));
  JukeboxEntryView other = Listed(untitled);
  ASSERT_TRUE(other);
  EXPECT_EQ(Text(other.Title()), "untitled.wav");
  EXPECT_EQ(Text(other.Artist()), "Someone");
}

}  // namespace

namespace {

TEST_F(JukeboxFiles, ANewTitleIsWrittenIntoAMovieFileAndTheRestOfItIsKept) {
  std::string plain = tmp_.File("plain.wav"), wave = tmp_.File("take.wav");
  ASSERT_TRUE(RunCommand("sox -n -r 44100 -c 2 -b 16 '" + plain + "' synth 3.2 sine 200-600"));
  ASSERT_TRUE(RunCommand("ffmpeg -v error -y -i '" + plain + "' -c copy -metadata title='First' -metadata artist='Duo' '" +
                         wave + "'"));
  DecodedAudio before = DecodeWithSndfile(wave);
  FSSpec spec = SpecFor(wave);
  const unsigned char title[] = "\x0BSecond Take";
  ASSERT_EQ(WriteMovieTitle(&spec, title), noErr);
  EXPECT_EQ(ProbeTag(wave, "title"), "Second Take");
  EXPECT_EQ(ProbeTag(wave, "artist"), "Duo");
  DecodedAudio after = DecodeWithSndfile(wave);
  EXPECT_EQ(after.samples, before.samples);
  EXPECT_EQ(Output("ls -a '" + tmp_.path() + "' | grep -c zarin-tmp"), "0\n");
  // A file that is no movie is left as it was.
  std::string text = tmp_.File("notes.wav");
  ASSERT_TRUE(WriteWholeFile(text, "not a sound"));
  FSSpec textSpec = SpecFor(text);
  EXPECT_NE(WriteMovieTitle(&textSpec, title), noErr);
  EXPECT_EQ(ReadWholeFile(text), "not a sound");
  FSSpec missing = SpecFor(tmp_.File("missing.wav"));
  EXPECT_EQ(WriteMovieTitle(&missing, title), fnfErr);
}

}  // namespace
