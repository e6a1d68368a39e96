// An installed VST effect (lsp's compensation delay) in a track's insert rack, its
// parameters set to values of its own: the song file, a copy of the channel applied to
// another track, Copy and Paste of the track with their undo and redo, and the undo and redo
// of the track's deletion all give the plug-in back with the same parameters, bit for bit.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/file_locations.h"
#include "platform/files/folders.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/screen.h"
#include "plugins/host/insert_chains.h"
#include "plugins/host/insert_rack_states.h"
#include "plugins/host/insert_racks.h"
#include "plugins/host/plugin_instance.h"
#include "plugins/host/plugin_instances.h"
#include "plugins/host/plugin_parameters.h"
#include "plugins/host/plugin_preset_lists.h"
#include "plugins/host/plugin_programs.h"
#include "plugins/host/plugin_settings.h"
#include "plugins/library/plugin_discovery.h"
#include "plugins/library/plugin_examination.h"
#include "plugins/library/plugin_info_file.h"
#include "plugins/library/plugin_loading.h"
#include "plugins/library/plugin_table.h"
#include "mixer/presets/program_lists.h"
#include "base/preferences_file.h"
#include "base/progress_hooks.h"
#include "song/documents/document_open.h"
#include "song/instruments/insert_rack_state.h"
#include "song/instruments/rack_automation_fields.h"
#include "song/instruments/rack_sharing.h"
#include "editing/edit_context.h"
#include "editing/clipboard/event_clipboard.h"
#include "editing/clipboard/paste.h"
#include "editing/track_commands.h"
#include "song/events/time_selection.h"
#include "song/model/song_context.h"
#include "song/model/track_selection.h"
#include "song/undo/undo_copies.h"
#include "song/model/song_layout.h"
#include "song/model/utility_track_access.h"
#include "song/undo/undo_exchange.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"
#include "tests/plugins/library/plugin_test_folders.h"
#include "tests/song/documents/document_fixture.h"
#include "tests/plugins/racks/rack_plugin_fixture.h"

namespace {

using namespace rack_test;


// The plug-in is given a sound bank: a file of the test's own folder.
FSSpec ChooseSoundBank(PluginInstance* p, const std::string& path) {
  std::ofstream(path) << "bank";
  FSSpec file;
  EXPECT_EQ(noErr, PathToSpec(path, &file));
  uint8_t image[kSoundBankSpecBytes];
  FileToSoundBankImage(&file, image);
  EXPECT_EQ(noErr, AccessSoundBank(p, 0, image));
  return file;
}

void ExpectSoundBank(PluginInstance* p, const FSSpec& wanted) {
  FSSpec now;
  SoundBankImageToFile(p->soundBank, &now);
  EXPECT_EQ(wanted.vRefNum, now.vRefNum);
  EXPECT_EQ(wanted.parID, now.parID);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(wanted.name + 1), wanted.name[0]),
            std::string(reinterpret_cast<const char*>(now.name + 1), now.name[0]));
}

// The progress lines shown while a document's plug-ins are opened.
std::vector<std::string> gProgressLines;

void RecordProgressLine(const unsigned char* text) {
  gProgressLines.emplace_back(reinterpret_cast<const char*>(text + 1), text[0]);
}

// Opening the song opens the plug-in again, naming its file in the progress dialog, with the
// sound bank it was given.
TEST_F(RackStatePluginTest, TheSongFileGivesThePluginBackWithItsParameters) {
  PluginInstance* p = MakeRackWithEffect();
  ASSERT_NE(nullptr, p);
  std::vector<float> set = Parameters(p);
  FSSpec bank = ChooseSoundBank(p, home_.File("strings.bank"));
  ASSERT_EQ(noErr, Save("delay.bysq"));
  CloseSongDocument();
  ProgressHooks kept = gProgressHooks;
  gProgressHooks.setText = RecordProgressLine;
  gProgressLines.clear();
  OSErr opened = Open("delay.bysq");
  gProgressHooks = kept;
  ASSERT_EQ(noErr, opened);
  EXPECT_EQ(std::vector<std::string>{"comp-delay-mono.so"}, gProgressLines);
  PluginInstance* back = RackPlugin(TrackRack(0));
  ASSERT_NE(nullptr, back);
  EXPECT_EQ(PluginInfoAt(index_)->uniqueId, PluginInfoAt(int32_t(back->tableIndex))->uniqueId);
  EXPECT_TRUE(SameBits(set, Parameters(back)));
  ExpectSoundBank(back, bank);
  EXPECT_EQ(nullptr, RackPlugin(TrackRack(1))) << "the empty rack stays empty";
}

// The copy of a channel that the clipboard keeps is applied to a track without plug-ins:
// the plug-in is opened afresh there with the same parameters, rack faders, MIDI filter,
// colour, flags and channel map, and the copy names its file. The locked rack it goes to is
// unlocked.
TEST_F(RackStatePluginTest, ACopyOfTheChannelOpensThePluginElsewhereWithItsParameters) {
  PluginInstance* p = MakeRackWithEffect();
  ASSERT_NE(nullptr, p);
  std::vector<float> set = Parameters(p);
  SetPluginGains(p, 2.5e-5f, 1000.0f, 100, 0);
  p->midiChannelMask = 0x0005;
  p->controllerMask[3] = 0x12;
  p->colourIndex = 9;
  p->mixerFlags = kPluginFlagDisplayOption;
  AccessPluginChannelMap(2, p, 1, nullptr, 7);
  Handle state = SaveInsertRackState(TrackRack(0));
  ASSERT_TRUE(state);
  ASSERT_EQ(1, CountRackStateRecords(state));
  int32_t record = GetRackStateRecord(state, 0);
  EXPECT_NE(0u, ReadU32BE(reinterpret_cast<uint8_t*>(*state) + record + kRackPluginAlias));
  Str255 name;
  EXPECT_EQ(noErr, FindPluginForRackRecord(reinterpret_cast<uint8_t*>(*state) + record, name));
  SetCurrentTrackIndex(1);
  OSErr err = noErr;
  Handle other = EnsureInsertRack(gCurrentTrack + kTrackInsertRack, kRate, true, &err);
  // A rack without plug-ins saves as the bare header and applies as an empty chain.
  Handle empty = SaveInsertRackState(other);
  ASSERT_TRUE(empty);
  EXPECT_EQ(kRackStateHeaderBytes, GetHandleSize(empty));
  EXPECT_EQ(noErr, ApplyInsertRackState(other, empty));
  EXPECT_EQ(nullptr, RackPlugin(other));
  DisposeInsertRackState(&empty);
  SetRackFlags(other, uint8_t(GetRackFlags(other) | kRackFlagInsertsOff));
  ASSERT_EQ(noErr, ApplyInsertRackState(other, state));
  EXPECT_EQ(0, GetRackFlags(other) & kRackFlagInsertsOff);
  DisposeInsertRackState(&state);
  PluginInstance* copy = RackPlugin(other);
  ASSERT_NE(nullptr, copy);
  EXPECT_NE(p, copy);
  EXPECT_TRUE(SameBits(set, Parameters(copy)));
  float inputScale = 0, outputScale = 0;
  uint16_t rackFormat = 0;
  GetPluginGains(copy, &inputScale, &outputScale, &rackFormat);
  EXPECT_EQ(2.5e-5f, inputScale);
  EXPECT_EQ(1000.0f, outputScale);
  EXPECT_EQ(100, rackFormat);
  EXPECT_EQ(0x0005, copy->midiChannelMask);
  EXPECT_EQ(0x12, copy->controllerMask[3]);
  EXPECT_EQ(9, copy->colourIndex) << "the row keeps its category colour";
  EXPECT_EQ(kPluginFlagDisplayOption, copy->mixerFlags);
  EXPECT_EQ(7, AccessPluginChannelMap(2, copy, 0, nullptr, 0));
}

// The editor window's frame goes with the copy: its place (one beyond the screen's far edges
// comes back at 0, 0), its size and page; a plug-in without a kept frame leaves none.
TEST_F(RackStatePluginTest, TheEditorFrameGoesWithTheCopy) {
  PluginInstance* p = MakeRackWithEffect();
  ASSERT_NE(nullptr, p);
  Rect screen{};
  GetAvailableWindowPositioningBounds(GetMainDevice(), &screen);
  struct Case {
    Point position, size;
    int16_t page;
    Point wanted;
  } cases[] = {
      {{120, 300}, {400, 640}, 2, {120, 300}},
      {{-20, 5}, {200, 100}, 0, {-20, 5}},
      {{40, int16_t(screen.right + 1)}, {200, 100}, 1, {0, 0}},
      {{int16_t(screen.bottom + 1), 40}, {200, 100}, 1, {0, 0}},
      {{0, 0}, {0, 0}, 0, {0, 0}},
  };
  SetCurrentTrackIndex(1);
  OSErr err = noErr;
  Handle other = EnsureInsertRack(gCurrentTrack + kTrackInsertRack, kRate, true, &err);
  int32_t n = 0;
  for (const Case& c : cases) {
    p->editorPosition = c.position;
    p->editorSize = c.size;
    p->editorPage = c.page;
    Handle state = SaveInsertRackState(TrackRack(0));
    ASSERT_TRUE(state);
    ASSERT_EQ(noErr, ApplyInsertRackState(other, state));
    DisposeInsertRackState(&state);
    PluginInstance* copy = GetChainPlugin(GetRackChainHead(other), n++);  // each copy joins the chain
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(c.wanted.v, copy->editorPosition.v) << c.position.v << "," << c.position.h;
    EXPECT_EQ(c.wanted.h, copy->editorPosition.h) << c.position.v << "," << c.position.h;
    EXPECT_EQ(c.size.v, copy->editorSize.v);
    EXPECT_EQ(c.size.h, copy->editorSize.h);
    EXPECT_EQ(c.page, copy->editorPage);
  }
  ShutdownScreen();  // the screen started for the bounds; its blocks go before the leak count
}

// The receives-MIDI byte and the editor frame of a record come back only as the caller asks:
// without asking, a copy keeps what the plug-in announced when it opened and its own frame.
TEST_F(RackStatePluginTest, TheReceivesMidiByteAndTheEditorFrameFollowTheOptions) {
  PluginInstance* p = MakeRackWithEffect();
  ASSERT_NE(nullptr, p);
  const uint8_t announced = p->receivesMidi;
  p->receivesMidi = announced ? 0 : 1;
  p->editorPosition = Point{120, 300};
  p->editorSize = Point{200, 100};
  Handle state = SaveInsertRackState(TrackRack(0));
  ASSERT_TRUE(state);
  SetCurrentTrackIndex(1);
  OSErr err = noErr;
  Handle other = EnsureInsertRack(gCurrentTrack + kTrackInsertRack, kRate, true, &err);
  struct Case {
    int32_t options;
    uint8_t receivesMidi;
    int16_t left;
  } cases[] = {
      {0, announced, 300},
      {kRackApplyReceivesMidi, p->receivesMidi, 300},
      {kRackApplyKeepEditorFrame, announced, 0},
  };
  int32_t n = 0;
  for (const Case& c : cases) {
    ASSERT_EQ(noErr, ApplyInsertRackState(other, state, c.options));
    PluginInstance* copy = GetChainPlugin(GetRackChainHead(other), n++);
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(c.receivesMidi, copy->receivesMidi) << c.options;
    EXPECT_EQ(c.left, copy->editorPosition.h) << c.options;
  }
  DisposeInsertRackState(&state);
  ShutdownScreen();
}

// Deleting the track keeps its channel in the undo step: Undo gives the track back with the
// plug-in and its parameters, Redo takes it again, and a second Undo gives it back again.
TEST_F(RackStatePluginTest, UndoAndRedoOfATrackDeletionKeepTheParameters) {
  PluginInstance* p = MakeRackWithEffect();
  ASSERT_NE(nullptr, p);
  std::vector<float> set = Parameters(p);
  uint8_t scope[kTrackSelectionSize] = {};
  scope[kSelectionMask] = 1;  // track 0, first and last
  RestoreTrackSelection(scope);
  SelectTrackWithNumber(0);
  DeleteSelectedTracks();
  ASSERT_FALSE(SelectTrackWithNumber(0));
  for (int32_t round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(noErr, UndoLastEdit());
    ASSERT_TRUE(SelectTrackWithNumber(0));
    PluginInstance* back = RackPlugin(Handle(ReadU32BE(gCurrentTrack + kTrackInsertRack)));
    ASSERT_NE(nullptr, back);
    EXPECT_TRUE(SameBits(set, Parameters(back)));
    if (round == 0) {
      ASSERT_EQ(noErr, RedoEdit());
      EXPECT_FALSE(SelectTrackWithNumber(0));
    }
  }
}

// Copy and Paste of a track in the track window, into a range of the other track and over
// the whole of it.
struct RackPasteCase {
  const char* name;
  uint32_t start, end;  // the copied range; the paste goes to its start
};

void PrintTo(const RackPasteCase& c, std::ostream* out) { *out << c.name; }

class RackClipboardTest : public RackStatePluginTest, public ::testing::WithParamInterface<RackPasteCase> {
 protected:
  PluginInstance* PluginOfTrack(int32_t n) {
    if (!SelectTrackWithNumber(n)) return nullptr;
    return RackPlugin(Handle(ReadU32BE(gCurrentTrack + kTrackInsertRack)));
  }
};

// The clipboard keeps the rack as it was copied: the source's later changes do not reach the
// paste, which opens a plug-in of its own with the copied values. Undo takes the pasted rack's
// plug-in away and Redo gives it back with the same values.
TEST_P(RackClipboardTest, PasteOpensItsOwnPluginWithTheCopiedParametersThroughUndoAndRedo) {
  const RackPasteCase& c = GetParam();
  PluginInstance* p = MakeRackWithEffect();
  ASSERT_NE(nullptr, p);
  std::vector<float> copied = Parameters(p);
  gEditContextKind = kContextTrackWindow;
  SelectOnlyTrack(0);
  SetTimeRange(c.start, c.end);
  CopySelection();
  ASSERT_NE(nullptr, GetClipboardRecord());
  for (uint32_t i = 0; i < p->parameterCount; ++i)
    SetPluginParameterChecked(p, int32_t(i), float(p->parameterCount - i) / float(p->parameterCount + 3), kSetParameterNormal);
  std::vector<float> changed = Parameters(p);
  ASSERT_FALSE(SameBits(copied, changed));
  SelectOnlyTrack(1);
  SetTimeRange(c.start, c.start);
  ASSERT_EQ(noErr, PasteFromClipboard(0, 0, kUndoKindPaste, nullptr));
  PluginInstance* pasted = PluginOfTrack(1);
  ASSERT_NE(nullptr, pasted);
  EXPECT_NE(p, pasted);
  EXPECT_TRUE(SameBits(copied, Parameters(pasted)));
  EXPECT_EQ(p, PluginOfTrack(0));
  EXPECT_TRUE(SameBits(changed, Parameters(p))) << "the source keeps its own values";
  ASSERT_EQ(noErr, UndoLastEdit());
  EXPECT_EQ(nullptr, PluginOfTrack(1));
  EXPECT_EQ(p, PluginOfTrack(0));
  ASSERT_EQ(noErr, RedoEdit());
  PluginInstance* again = PluginOfTrack(1);
  ASSERT_NE(nullptr, again);
  EXPECT_NE(p, again);
  EXPECT_TRUE(SameBits(copied, Parameters(again)));
  EXPECT_TRUE(SameBits(changed, Parameters(p)));
  ClipboardCommand(true, true);
}

INSTANTIATE_TEST_SUITE_P(Ranges, RackClipboardTest,
                         ::testing::Values(RackPasteCase{"IntoARange", 480, 1920},
                                           RackPasteCase{"OverTheWholeTrack", 0, 1000000}),
                         [](const ::testing::TestParamInfo<RackPasteCase>& info) { return std::string(info.param.name); });


// An effect whose factory program holds its values (MVerb's).
class RackStateProgramTest : public RackStatePluginTest {
 protected:
  const char* Effect() const override { return "/usr/lib/vst/MVerb-vst.so"; }
};

// The copy names the plug-in's program with values of its own: the plug-in opened elsewhere
// is on that program yet keeps the values, and the program's factory slot takes them with
// the program's name.
TEST_F(RackStateProgramTest, TheProgramOfTheCopyIsChosenAndItsSlotTakesTheValues) {
  PluginInstance* p = MakeRackWithEffect();
  ASSERT_NE(nullptr, p);
  int32_t program = p->programWord;
  ASSERT_GE(program, 0);
  ASSERT_LT(program, CountFactoryPresets(p));
  ASSERT_EQ(p->parameterCount, GetPresetCount(p->programList, program)) << "the slot holds values";
  std::vector<float> set = Parameters(p);
  Str31 programName;
  GetPresetName(p->programList, program, programName);
  Handle state = SaveInsertRackState(TrackRack(0));
  ASSERT_TRUE(state);
  SetCurrentTrackIndex(1);
  OSErr err = noErr;
  Handle other = EnsureInsertRack(gCurrentTrack + kTrackInsertRack, kRate, true, &err);
  ASSERT_EQ(noErr, ApplyInsertRackState(other, state));
  DisposeInsertRackState(&state);
  PluginInstance* copy = RackPlugin(other);
  ASSERT_NE(nullptr, copy);
  EXPECT_EQ(program, GetCurrentProgram(copy));
  EXPECT_TRUE(SameBits(set, Parameters(copy)));
  ASSERT_EQ(set.size(), GetPresetCount(copy->programList, program));
  for (size_t i = 0; i < set.size(); ++i)
    EXPECT_EQ(set[i], GetPresetValue(copy->programList, program, int32_t(i))) << "parameter " << i;
  Str31 slotName;
  GetPresetName(copy->programList, program, slotName);
  EXPECT_EQ(0, std::memcmp(programName, slotName, size_t(programName[0]) + 1));
}

}  // namespace
