// MIDI name documents: the documents other programs ship read as a plain XML reader reads
// them, small cases of each rule, and documents that are damaged or not name documents.
#include "sequencer/midi/midi_name_documents.h"

#include <glob.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "patch_names_fixture.h"
#include "platform/files/file_locations.h"
#include "song/events/seq_event.h"
#include "tests/test_support.h"

namespace {

using namespace patch_names_test;

// Collects every MIDI name document installed under the ardour data folders. glob sorts its
// matches, so the list and its first entry are the same on each run. A failed or empty match
// leaves the list empty.
std::vector<std::string> ShippedDocuments() {
  std::vector<std::string> paths;
  glob_t found;
  if (glob("/usr/share/ardour*/patchfiles/*.midnam", 0, nullptr, &found) == 0)
    for (size_t i = 0; i < found.gl_pathc; ++i) paths.push_back(found.gl_pathv[i]);
  globfree(&found);
  return paths;
}

class MidiNameDocumentsTest : public PatchNamesTest {
 protected:
  OSErr Read(const std::string& text) {
    // Hands the string's bytes to the document reader as they are, so a case can feed text with
    // embedded NULs or any other bytes. The reader fills the assignment table for port_.
    return ReadMidiNameDocumentText(reinterpret_cast<const uint8_t*>(text.data()), text.size(), port_);
  }
};

TEST_F(MidiNameDocumentsTest, ShippedDocumentsGiveTheBanksAPlainXmlReaderFinds) {
  std::vector<std::string> paths = ShippedDocuments();
  ASSERT_FALSE(paths.empty()) << "the MIDI name documents of the ardour-data package are a test dependency";
  std::map<std::string, ExpectedFile> expected = ReadWithScript(paths);
  // The script must report each shipped path exactly once, or documents it skipped would go
  // uncompared without notice.
  ASSERT_EQ(paths.size(), expected.size());
  size_t banks = 0, names = 0;
  for (const std::string& path : paths) {
    // Empties the assignment table before each document, so banks left by one document can't meet
    // the expectations of another.
    SetUp();
    FSSpec fileSpec;
    ASSERT_EQ(noErr, PathToSpec(path, &fileSpec)) << path;
    ASSERT_EQ(noErr, ReadMidiNameDocument(&fileSpec, port_)) << path;
    auto lists = ListsOf(port_);
    const ExpectedFile& want = expected[path];
    EXPECT_EQ(want.size(), lists.size()) << path;
    for (const auto& [name, bank] : want) {
      auto got = lists.find(name);
      if (got == lists.end()) {
        ADD_FAILURE() << path << ": no bank " << name;
        continue;
      }
      EXPECT_EQ(bank.names, got->second.names) << path << ": " << name;
      // Builds a Pascal string by putting the name's length byte in front of it, which holds only
      // for names under 256 bytes. That string finds the bank's slot and then its bank-select
      // messages.
      Handle messages = AssignmentHandle(FindAssignmentByName(port_, reinterpret_cast<ConstStr255Param>(
                                                                            (char(name.size()) + name).c_str())),
                                         kAssignmentBankMessages);
      // A bank without bank-select messages compares as -1, the value the script gives a bank that
      // has no number.
      EXPECT_EQ(bank.bank, messages ? ReadBankNumber(messages) : -1) << path << ": " << name;
      EXPECT_EQ(kListPatchBank, got->second.kind);
      ++banks;
      names += bank.names.size();
    }
  }
  EXPECT_GT(names, banks);  // the documents hold names, and they were compared
}

// Wraps a body in the declaration, the root, the device and the channel-set elements, so each case
// varies only its banks and patches.
std::string Document(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MIDINameDocument><MasterDeviceNames><ChannelNameSet Name=\"S\">" +
         body + "</ChannelNameSet></MasterDeviceNames></MIDINameDocument>\n";
}

TEST_F(MidiNameDocumentsTest, NamesBanksAndReplacedListsFollowTheDocument) {
  ASSERT_EQ(noErr, Read(Document(
                       "<Patch Name=\"No List\" ProgramChange=\"3\"/>"
                       "<PatchBank Name=\"Rock &amp; Roll Bank\"><MIDICommands>"
                       "<ControlChange Control=\"0\" Value=\"1\"/><ControlChange Control=\"32\" Value=\"5\"/>"
                       "</MIDICommands><PatchNameList>"
                       "<Patch Number=\"1\" Name=\"Salt &amp; Pepper &lt;1&gt; &apos;a&apos; &quot;b&quot;\" ProgramChange=\"0\"/>"
                       "<Patch Number=\"2\" Name=\"Caf\xC3\xA9 \xE2\x82\xAC \xE2\x86\x92\" ProgramChange=\" 7 \"/>"
                       "<Patch Name=\"Too High\" ProgramChange=\"128\"/>"
                       "<Patch Name=\"Huge\" ProgramChange=\"99999999999999999999\"/>"
                       "<Patch Name=\"Negative\" ProgramChange=\"-1\"/>"
                       "<Patch Name=\"By Command\"><PatchMIDICommands><ProgramChange Number=\"9\"/></PatchMIDICommands></Patch>"
                       "</PatchNameList></PatchBank>")));
  auto lists = ListsOf(port_);
  // Only the named bank becomes a list; the lone patch outside any bank adds none.
  ASSERT_EQ(1u, lists.size());
  const ListView& bank = lists["Rock & Roll Bank"];
  // Entities are decoded, and each multi-byte UTF-8 character becomes one byte, the last one
  // becoming '?'. The spaces around 7 are ignored, and 128, the overflowing value and -1 are
  // dropped. The patch with no ProgramChange attribute takes 9 from its ProgramChange command.
  EXPECT_EQ((std::map<int32_t, std::string>{{0, "Salt & Pepper <1> 'a' \"b\""}, {7, "Caf\x8E \xDB ?"}, {9, "By Command"}}),
            bank.names);
  // Bank select MSB 1 and LSB 5 give 1 × 128 + 5 = 133, read from slot 0, the only list.
  EXPECT_EQ(133, ReadBankNumber(AssignmentHandle(0, kAssignmentBankMessages)));
  // The bank label holds the first five characters of the bank's name.
  EXPECT_EQ("Rock ", bank.bankLabel);
  uint16_t listId = bank.listId;

  // The same bank again replaces the list, keeping its id, and a list used by name fills a
  // bank wherever it stands in the document.
  ASSERT_EQ(noErr, Read(Document("<PatchBank Name=\"Rock &amp; Roll Bank\"><UsesPatchNameList Name=\"Shared\"/></PatchBank>"
                                 "<PatchNameList Name=\"Shared\"><Patch Name=\"One\" ProgramChange=\"1\"/></PatchNameList>")));
  lists = ListsOf(port_);
  ASSERT_EQ(1u, lists.size());
  EXPECT_EQ((std::map<int32_t, std::string>{{1, "One"}}), lists["Rock & Roll Bank"].names);
  EXPECT_EQ(listId, lists["Rock & Roll Bank"].listId);
  // The replacing bank has no MIDICommands, so the first read's bank-select bytes are gone rather
  // than kept.
  EXPECT_EQ("", lists["Rock & Roll Bank"].bankMessages);
}

// Entities each ten times the one before: a name of 10^9 characters if they were expanded.
std::string Laughs() {
  std::string text = "<?xml version=\"1.0\"?><!DOCTYPE MIDINameDocument [<!ENTITY l0 \"lol\">";
  for (int i = 1; i <= 9; ++i) {
    text += "<!ENTITY l" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) text += "&l" + std::to_string(i - 1) + ";";
    text += "\">";
  }
  return text + "]><MIDINameDocument><PatchBank Name=\"&l9;\"/></MIDINameDocument>";
}

TEST_F(MidiNameDocumentsTest, DocumentsThatAreDamagedOrOfAnotherKindChangeNothing) {
  ASSERT_EQ(noErr, Read(Document("<PatchBank Name=\"Kept\"><PatchNameList><Patch Name=\"A\" ProgramChange=\"0\"/>"
                                 "</PatchNameList></PatchBank>")));
  // The table after one good read; every refused document below must leave it byte for byte as it
  // is.
  std::string before = TableSnapshot();
  std::string deep;
  // 100,000 unclosed PatchBank elements nest far deeper than any real document.
  for (int i = 0; i < 100000; ++i) deep += "<PatchBank Name=\"D\">";
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"no declaration", "<MIDINameDocument><PatchBank Name=\"Kept\"/></MIDINameDocument>"},
      {"another root", "<?xml version=\"1.0\"?><plist><PatchBank Name=\"Kept\"/></plist>"},
      {"cut short", Document("<PatchBank Name=\"Kept\"><PatchNameList><Patch Name=\"B\"").substr(0, 150)},
      {"unclosed elements", Document("<PatchBank Name=\"Kept\"><PatchNameList>")},
      {"nested too deep", "<?xml version=\"1.0\"?><MIDINameDocument>" + deep},
      {"external entity", "<?xml version=\"1.0\"?><!DOCTYPE MIDINameDocument [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                          "<MIDINameDocument><PatchBank Name=\"&x;\"/></MIDINameDocument>"},
      {"entities that grow without end", Laughs()},
      {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
      {"empty", ""},
  };
  // Each case, whatever its flaw, must be reported as not a name document rather than as some
  // other error.
  for (const Case& c : cases) {
    OSErr err = Read(c.text);
    EXPECT_EQ(kNotMidiNameDocumentErr, err) << c.what;
    EXPECT_EQ(before, TableSnapshot()) << c.what;
  }
}

TEST_F(MidiNameDocumentsTest, AShippedDocumentCutAnywhereNeverBreaksTheTable) {
  std::vector<std::string> paths = ShippedDocuments();
  ASSERT_FALSE(paths.empty());
  // glob sorts the paths, so each run cuts the same document.
  std::string text = zarin_test::ReadWholeFile(paths.front());
  ASSERT_FALSE(text.empty());
  // Steps of 131 bytes land the cuts at many different points in the markup. Odd cuts splice in
  // stray bytes, among them a NUL, and keep the rest of the text; even cuts only truncate. The cut
  // at 0 reads an empty text.
  for (size_t cut = 0; cut < text.size(); cut += 131) {
    SetUp();
    // Each cut starts from a table holding one list, so a table that got emptied would show at
    // once.
    ASSERT_EQ(noErr, Read(Document("<PatchBank Name=\"Kept\"/>")));
    std::string before = TableSnapshot();
    std::string damaged = text.substr(0, cut);
    if (cut % 2) damaged += std::string("\xFF\xFE<\0>", 5) + text.substr(cut);
    OSErr err = Read(damaged);
    // A cut that still reads may change the table; only a refused one must leave it untouched.
    if (err != noErr) { EXPECT_EQ(before, TableSnapshot()) << cut; }
    // Whether the read succeeds or fails, port_ keeps at least one list.
    EXPECT_FALSE(ListsOf(port_).empty()) << cut;
  }
}

}  // namespace
