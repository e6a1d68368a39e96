/*
 * Keyboard audition holds pitches while the button is down on a note pane's keyboard column or on
 * a drum view's row names. TrackKeyboardAudition routes the press to one of these: the plug-in
 * parameter lane, the drum list menus, a single drum row, or otherwise FollowPitchesWhileDown.
 * That loop polls the mouse and keeps an Audition record of the sounding pitch, its velocity and
 * its start position. MoveToPitch uses the record to release the old note before holding the next,
 * and ReleaseHeldPitch ends the last one.
 */
#include "editors/note_entry/keyboard_audition.h"

#include "base/arithmetic.h"
#include "editors/automation/focused_plugin.h"
#include "editors/note_drawing/note_boxes.h"
#include "editors/panes/drum_list_names.h"
#include "editors/note_entry/drum_list_clicks.h"
#include "editors/note_entry/note_audition.h"
#include "editors/note_entry/note_painting.h"
#include "editors/note_entry/note_pencil.h"
#include "editors/note_entry/note_readout.h"
#include "editors/timeline/lane_values.h"
#include "editors/timeline/timeline_axis.h"
#include "performance/scales/scale_walker.h"
#include "plugins/host/plugin_editor_windows.h"
#include "plugins/host/plugin_instance.h"
#include "platform/events/classic_events.h"
#include "platform/events/key_codes.h"
#include "platform/windows/mouse_tracking.h"
#include "platform/windows/windows.h"
#include "sequencer/midi/realtime_processors.h"
#include "sequencer/transport/transport_engine.h"
#include "sequencer/transport/transport_position.h"
#include "song/conductor/timebase.h"
#include "toolkit/drawing/row_metrics.h"
#include "toolkit/dialogs/poll_events.h"
#include "toolkit/drawing/screen_bounds.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/editor_panes.h"
#include "toolkit/windows/track_view_modes.h"

namespace {

// A held pitch polls this often (in seconds) for the mouse; every 128th poll keeps the
// program going while the button stays down: the idle task runs, waiting updates and
// activations are served, and the readout is redrawn.
constexpr EventTimeout kAuditionPoll = 0.01;
constexpr int32_t kPollsPerReadout = 128;

// The view mode of the plug-in parameter lane, as compared with gCurrentViewMode.
constexpr int16_t kPluginParameterViewMode = kLanePluginParameter + kLaneViewModeOffset;


// The state of one press. A pitch of -1 means nothing is held, so no note-off is sent for it.
// startPitch anchors the scale-step mode chosen with option.
struct Audition {
  int16_t pitch = -1;  // the note sounding, -1 none
  uint8_t velocity = 0;
  uint32_t startTick = 0;  // the song position when it sounded
  int16_t startPitch = -1;
  bool scaleSteps = false;
};

// Without scale steps, this answers the pitch at y. With them, the distance in pitches from the
// first pitch counts as scale steps from it, and the result is folded into the MIDI range.
int16_t PitchUnderMouse(const Audition& a, int16_t y) {
  int16_t pitch = PitchAtY(y);
  if (!a.scaleSteps || a.startPitch < 0) return pitch;
  return int16_t(FoldIntoMidiRange(TransposeByScaleSteps(a.startPitch, pitch - a.startPitch)));
}

void ShowPitch(int16_t pitch, int32_t velocity) {
  DrawNoteReadout(int32_t(ReadSongPositionTick()), pitch, kNoReadoutEnd, velocity);
}

// A drum row's press sounds its note once: a quarter note at the note-entry velocity.
void SoundDrumRow(uint8_t note) {
  PlayTrackNote(note, gNoteEntryVelocity, uint32_t(gTicksPerQuarter));
  ShowPitch(note, gNoteEntryVelocity);
}

// This keeps the program served during a long hold on one pitch. The readout's velocity follows
// the mouse x even though the sounding note keeps its velocity.
void ServeHeldPitch(int16_t pitch, int16_t mouseX) {
  RunIdleTask(true);
  PollEvents(updateMask | activMask);
  ShowPitch(pitch, AuditionVelocity(mouseX));
}

// A hold that failed left pitch at -1, so no note-off is sent for it.
void ReleaseHeldPitch(const Audition& a) {
  if (a.pitch >= 0) ReleaseAuditionNote(uint8_t(a.pitch), a.velocity, a.startTick);
}

// The note under the mouse replaces the one sounding: the old one's note-off goes first.
void MoveToPitch(Audition* a, int16_t pitch, int16_t mouseX) {
  if (pitch == a->pitch) return;
  int32_t velocity = AuditionVelocity(mouseX);
  ReleaseHeldPitch(*a);
  // When HoldTrackNote fails, the pitch becomes -1. The loop then sees a different pitch on each
  // poll and tries again.
  a->pitch = HoldTrackNote(uint8_t(pitch), uint8_t(velocity)) ? pitch : int16_t(-1);
  a->velocity = uint8_t(velocity);
  // The start position lets ReleaseAuditionNote report the note's span to the realtime processors.
  a->startTick = GetCurrentSongPosition();
  ShowPitch(pitch, velocity);
}

}  // namespace

// Velocity falls as the mouse moves right. For example, take origin 100, desktop width 1000 and
// velocity 100. At x 400, d is 300 and room is 600, so MulDivRound gives 200, held to 127. At x
// 700, d is 600 and room is 300, giving 50. At or left of the origin, the entry velocity is used
// unchanged.
int32_t AuditionVelocity(int16_t mouseX) {
  int32_t d = mouseX - gTimelineFrame.originX;
  if (d <= 0) return gNoteEntryVelocity;
  int32_t room = (gDesktopBounds.right - gDesktopBounds.left) - gTimelineFrame.originX - d;
  return ClampMidiByte(MulDivRound(gNoteEntryVelocity, room, d));
}

bool OpenFocusedPluginEditor() {
  PluginInstance* plugin = GetFocusedPluginObject();
  // The call answers false with no focused plug-in, or when either state flag is set.
  if (!plugin || (plugin->stateFlags & (kPluginStateHasEditor | kPluginStateEditorOpen))) return false;
  return OpenPluginEditorWindow(plugin) == noErr;
}

void TrackKeyboardAudition(int16_t y) {
  if (gCurrentViewMode == kPluginParameterViewMode) {
    OpenFocusedPluginEditor();
    return;
  }
  if (!IsNoteDrumOrAudioView(gCurrentViewMode) || !gMainEditorRecord.window) return;
  // The modifiers of the last event are combined with the keys held now.
  uint32_t modifiers = gLastEvent.modifiers | GetCurrentKeyModifiers();
  // The drum list menus get the press first; when they take it, nothing sounds.
  if (ClickDrumListMenus(Point{y, gLastMousePoint.h}, modifiers)) return;
  if (IsDrumViewMode(gCurrentViewMode)) {
    // Row 0 counts as no row, so the press falls through to following pitches.
    if (int16_t row = int16_t(DrumRowAtY(y))) {
      uint8_t note = PressDrumRow(row, modifiers);
      // With option, a drum row's press is selected but does not sound once; it falls through to
      // following pitches instead.
      if (!(modifiers & optionKey)) {
        SoundDrumRow(note);
        DragDrumRow(y);
        return;
      }
    }
  }
  FollowPitchesWhileDown(y);
}

void FollowPitchesWhileDown(int16_t y) {
  Audition a;
  // Whether option is held at the press decides scale steps for the whole hold.
  a.scaleSteps = (GetCurrentKeyModifiers() & optionKey) != 0;
  a.startPitch = PitchAtY(y);
  CGrafPtr port = GetWindowPort(gMainEditorRecord.window);
  Point pt{y, gLastMousePoint.h};
  MoveToPitch(&a, PitchUnderMouse(a, pt.v), pt.h);
  for (int32_t polls = 1;; ++polls) {
    MouseTrackingResult result = kMouseTrackingMouseUp;
    // This waits up to kAuditionPoll for the mouse to move or the button to come up.
    TrackMouseLocationWithOptions(port, 0, kAuditionPoll, &pt, nullptr, &result);
    if (result == kMouseTrackingMouseUp || result == kMouseTrackingUserCancelled) break;
    int16_t pitch = PitchUnderMouse(a, pt.v);
    if (pitch != a.pitch) MoveToPitch(&a, pitch, pt.h);
    else if (polls % kPollsPerReadout == 0) ServeHeldPitch(pitch, pt.h);
  }
  // The last held pitch ends with the button.
  ReleaseHeldPitch(a);
}

bool ClickInDrumKeys(Point where, EventRecord*) {
  if (!IsDrumViewMode(gCurrentViewMode)) return false;
  // Presses at or right of two pixels before the timeline's origin are left to the pane.
  if (where.h >= gTimelineFrame.originX - 2) return false;
  gLastMousePoint = where;  // the list's boxes, menus and the velocity read the press's x
  TrackKeyboardAudition(where.v);
  return true;
}
