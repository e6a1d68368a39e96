/*
 * Builds the dump lines about playing: the front window's kind, the MIDI port table and sources,
 * the late and note-off counters, each track's output, the synth instruments the song uses, the
 * main editor's axis, tool bar and play cursors, the time selection, punch, step input and the
 * click program. AppendPlayStateDump writes them in a fixed order and only reads state. Most lines
 * go through Line. Names come from Pascal strings, whose first byte gives the length of the bytes
 * that follow.
 */
#include "application/state_dump/transport_state_dump.h"

#include "audio/render/output_render.h"
#include "editors/follow/play_cursor.h"
#include "editors/follow/step_input.h"
#include "editors/note_entry/editor_clicks.h"
#include "editors/note_entry/note_values.h"
#include "editors/timeline/timeline_axis.h"
#include "editors/toolbar/toolbar_fields.h"
#include "editors/toolbar/toolbar_layout.h"
#include "platform/coremidi/midi_drivers.h"
#include "platform/coremidi/midi_services.h"
#include "platform/memory/byte_order.h"
#include "platform/memory/memory.h"
#include "plugins/library/click_plugin.h"
#include "sequencer/clock/note_off_queue.h"
#include "sequencer/clock/transport_clock.h"
#include "sequencer/midi/coremidi_driver.h"
#include "sequencer/midi/mmc_sender.h"
#include "sequencer/midi/synth_preload.h"
#include "platform/quickdraw/ports.h"
#include "platform/windows/windows.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/editor_panes.h"
#include "song/events/seq_event.h"
#include "song/events/time_selection.h"
#include "song/instruments/midi_port_table.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/song_punch.h"
#include "song/model/songs.h"
#include "song/model/utility_track_access.h"

namespace {

// Joins a word and integers with single spaces and ends the line. For example, Line("step", {3, 0,
// 480}) gives "step 3 0 480\n". Values are widened to int64_t, so unsigned 32-bit ticks and
// negative numbers both print as plain numbers.
std::string Line(const char* word, std::initializer_list<int64_t> values) {
  std::string line = word;
  for (int64_t v : values) line.append(" ").append(std::to_string(v));
  return line + "\n";
}

void AppendPorts(std::string* out) {
  for (int32_t i = 0; i < gPortCount; ++i) {
    Str255 name;
    GetPortEntryName(i, name);
    uint16_t id = 0, state = 0;
    GetPortEntry(i, &id, &state);
    // An entry counts as present only with a nonzero id, a state other than absent, and a name
    // that does not start with '['. An empty name passes that last test.
    bool present = id != 0 && state != kPortStateAbsentValue && !(name[0] > 0 && name[1] == '[');
    *out += "port " + std::to_string(i) + (present ? " 1 " : " 0 ") +
            std::string(reinterpret_cast<const char*>(name + 1), name[0]) + "\n";
  }
}

// The MIDI sources: unique ID, whether one of the chosen inputs takes it, name.
void AppendSources(std::string* out) {
  for (ItemCount i = 0; i < MIDIGetNumberOfSources(); ++i) {
    MIDIEndpointRef source = MIDIGetSource(i);
    uint8_t name[kMidiNameSize] = {};
    GetEndpointDisplayName(source, name, kMidiNameSize);
    bool input = false;
    // Marked 1 when any chosen input holds this endpoint; a zero endpoint never counts.
    for (const MidiEndpointEntry& in : gMidiDriver.inputs) input |= in.endpoint == source && source != 0;
    *out += "source " + std::to_string(GetEndpointUniqueID(source)) + (input ? " 1 " : " 0 ") +
            std::string(reinterpret_cast<const char*>(name + 1), name[0]) + "\n";
  }
}

// Where each track of the current song plays: its output kind and port.
void AppendTrackOutputs(std::string* out) {
  // Without a song there are no "output" lines. Tracks print 1-based (i+1), while GetTrackEntryAt
  // takes the 0-based index, and tracks without an entry are skipped.
  int32_t tracks = gCurrentSong ? GetSongTrackCount() : 0;
  for (int32_t i = 0; i < tracks; ++i)
    if (const uint8_t* t = GetTrackEntryAt(i))
      *out += Line("output", {i + 1, t[kTrackType], t[kTrackMidiOutput], ReadU32BE(t + kTrackSetting208), t[kTrackFlags]});
}

// The built-in synth's instruments the current song plays, and whether their samples are read.
void AppendSynthInstruments(std::string* out) {
  // Without a current song there are no "synthinstrument" lines.
  if (!gCurrentSong) return;
  for (const BuiltInSynthInstrument& i : SongSynthInstruments())
    *out += Line("synthinstrument", {i.bankMsb, i.bankLsb, i.program, i.drum ? 1 : 0, BuiltInSynthInstrumentLoaded(i) ? 1 : 0});
}

void AppendEditorAxis(std::string* out) {
  WindowRef editor = GetAppWindowRef(&gMainEditorRecord);
  // Without the main editor window, none of the playaxis, toolbarscreen, toolbarprogram or cursor
  // lines appear.
  if (!editor) return;
  *out += Line("playaxis", {gTimelineLeftTick, gZoomLevel, gTimelineFrame.originX});
  // QuickDraw Point order: v (top) first, then h (left).
  Point topLeft{gEditorToolbarTop, gEditorToolbarLeft};
  QDLocalToGlobalPoint(GetWindowPort(editor), &topLeft);
  *out += Line("toolbarscreen", {topLeft.h, topLeft.v});
  // The program field on the screen, then the patch field's text (the rest of the line).
  Rect field = GetToolbarFieldRect(kProgramField);
  Point fieldTopLeft{field.top, field.left}, fieldBottomRight{field.bottom, field.right};
  QDLocalToGlobalPoint(GetWindowPort(editor), &fieldTopLeft);
  QDLocalToGlobalPoint(GetWindowPort(editor), &fieldBottomRight);
  std::string program = Line("toolbarprogram", {fieldTopLeft.h, fieldTopLeft.v, fieldBottomRight.h, fieldBottomRight.v});
  Str255 patch;
  GetPatchFieldText(patch);
  // Drops Line's trailing newline so the patch text can join the same line after one space.
  program.pop_back();
  *out += program + " " + std::string(reinterpret_cast<const char*>(patch + 1), patch[0]) + "\n";
  // One line per pane, with 0-based pane indexes.
  for (int16_t k = 0; k < gEditorPaneCount; ++k) *out += Line("cursor", {k, GetPaneCursorX(k)});
}


}  // namespace

void AppendPlayStateDump(std::string* out) {
  // A front window that is not one of the program's gives kind 0.
  const AppWindow* front = FindAppWindow(FrontNonFloatingWindow());
  *out += Line("front", {front ? front->kind : 0});
  AppendPorts(out);
  AppendSources(out);
  // JACK MIDI messages that came after their frame had gone by (the clock thread was late).
  *out += Line("midilate", {int64_t(JackMidiLateCount())});
  // Output cycles that found the engine's block not mixed yet (the sound slips a cycle), and
  // passes whose clock began after the tick the output's start named.
  *out += Line("latemix", {int64_t(gLateMixHandOffs.load())});
  *out += Line("latestarts", {int64_t(gTransportClock.lateStarts.load())});
  *out += Line("noteoffs", {int64_t(HasPendingNoteOffs() ? 1 : 0)});
  AppendTrackOutputs(out);
  AppendSynthInstruments(out);
  AppendEditorAxis(out);
  *out += Line("selection", {gTimeSelection.start.tick, gTimeSelection.end.tick});
  uint32_t songIn = 0, songOut = 0;
  bool songEnabled = GetSongPunchCopy(gCurrentSong, &songIn, &songOut);
  *out += Line("punch", {gPunchInTick, gPunchOutTick, gPunchEnabled, songIn, songOut, songEnabled ? 1 : 0});
  *out += Line("step", {gStepCounter, gStepChordPending, StepNoteValueTicks()});
  *out += Line("clickprogram", {GetClickProgramPort(), GetClickProgramBank(), GetClickProgramProgram()});
}
