/*
 * Routes each key typed in the main windows to a command. HandleKeyCommand gives the key first to
 * a modal hook or an open number field, then to the on-screen keyboard, then picks a route from
 * the front window's kind in RouteByKind, which hands it to that window's own hook or to
 * HandleEditorKey with a mask. HandleEditorKey builds a KeyContext, tries the main editor's view
 * letters, then the HandleTableKey table, whose leftover codes go to the option-character table.
 * Commands outside this code go through gKeyCommandHooks, and Call skips any entry left null, so
 * such a key is still counted as used.
 */
#include "editors/key_commands.h"

#include "editors/follow/play_cursor.h"
#include "editors/follow/step_input.h"
#include "editors/key_command_hooks.h"
#include "editors/step_to_note.h"
#include "editors/transport_keys.h"
#include "platform/events/key_codes.h"
#include "platform/windows/windows.h"
#include "toolkit/dialogs/value_fields.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/editor_panes.h"
#include "toolkit/windows/track_view_modes.h"
#include "editors/song_list_scroll.h"
#include "editors/tracklist/track_list_keys.h"
#include "song/events/time_selection.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/songs.h"
#include "song/model/utility_track_access.h"
#include "song/model/window_redraw.h"

// Every entry starts null until its owner fills it.
KeyCommandHooks gKeyCommandHooks;
ModalKeyHook gModalKeyHook;
// The index is the mode given to selectViewMode: 'k' in the main editor upper-cases to 'K' at
// index 3, so selectViewMode(3); index 7 holds kNoViewLetter and is skipped.
const uint8_t gViewLetterTable[9] = {'N', 'D', 'P', 'K', 'V', 'A', 'G', kNoViewLetter, 'T'};
// Up arrow passes -(-1) * 3 = 3 to changeSelectedVelocities, down arrow -3.
uint8_t gVelocityStep = 3;

namespace {

// Character codes the control keys bring in ch, compared in HandleTableKey with the upper-cased
// character.
constexpr uint8_t kHelpChar = 5, kHomeChar = 1, kEndChar = 4, kEnterChar = 3, kDeleteChar = 8,
                  kTabChar = 9, kPageUpChar = 11, kPageDownChar = 12, kReturnChar = 13,
                  kEscapeChar = 27, kLeftChar = 28, kRightChar = 29, kUpChar = 30, kDownChar = 31;
// Shift turns PageUp and PageDown from the page parts into the line parts.
constexpr int16_t kScrollLineLeft = 20, kScrollLineRight = 21, kScrollPageLeft = 22,
                  kScrollPageRight = 23;

struct KeyContext {
  uint8_t ch;
  uint8_t keyCode;
  // Bit kAllowDelete and bit kAllowTab: -1 allows both, -2 only Tab, -3 only Delete, 0 neither.
  int16_t mask;
  uint16_t modifiers;
  int16_t kind;  // the front window's
};

// 0 when no non-floating window is in front or it is not an application window; RouteByKind then
// falls to its default.
int16_t FrontKind() {
  const AppWindow* front = FindAppWindow(FrontNonFloatingWindow());
  return front ? front->kind : int16_t(0);
}

bool Has(const KeyContext& k, uint16_t modifier) { return (k.modifiers & modifier) != 0; }

// Runs a hook only when it is non-null, so an unfilled entry does nothing.
template <typename Proc, typename... Args>
void Call(Proc proc, Args... args) {
  if (proc) proc(args...);
}

// The end must lie strictly after the start; equal ticks count as no selection.
bool HasTimeSelection() { return gTimeSelection.end.tick > gTimeSelection.start.tick; }

bool IsMovieAttached() { return gCurrentSong && SongHeaderView(gCurrentSong).MovieTrack() != 0; }

void ShowContextHelp() { Call(gKeyCommandHooks.showContextHelp); }

void ScrollCommand(const KeyContext& k, int16_t part) {
  if (k.kind == kSongListKind) HandleSongListKey(part);
  else if (k.kind == kTrackWindowKind) ScrollTrackListByPart(part);
  else if (k.kind == kEventListKind) Call(gKeyCommandHooks.scrollEventList, part);
  else if (k.kind == kInstrumentWindowKindId) Call(gKeyCommandHooks.scrollInstrumentWindow, part);
  else Call(gKeyCommandHooks.scrollEditor, part);
}

// In the listed list windows Delete always runs edit item 8; elsewhere only with a time selection,
// and without one the main editor undoes its last step while other windows do nothing.
void DeleteKey(const KeyContext& k) {
  switch (k.kind) {
    case kMarkerListKind: case kInstrumentWindowKindId: case kRemoteControlKind:
    case kSongListKind: case kConductorListKind: case kMixerKind:
      Call(gKeyCommandHooks.doEditMenuItem, int16_t(8));
      return;
    default: break;
  }
  if (HasTimeSelection()) Call(gKeyCommandHooks.doEditMenuItem, int16_t(8));
  else if (k.kind == kMainEditorWindowKind) UndoLastStep();
}

// The current track becomes the previous or next one of the song (never past either end).
void MoveCurrentTrack(int16_t direction) {
  int32_t count = GetSongTrackCount();
  int32_t index = GetCurrentTrackIndex() + direction;
  if (count <= 0 || index < 0 || index >= count) return;
  SetCurrentTrackIndex(index);
  // The track window is redrawn only after the index really changed.
  InvalidateTrackWindow();
}

// Checks run in order: movie window, or main editor with a movie and no time selection, shows the
// locate position; then command changes durations; then the editor or track window gets transform
// 0; any other window ignores the arrow.
void HorizontalArrow(const KeyContext& k, int16_t direction) {
  bool editor = k.kind == kMainEditorWindowKind;
  if (k.kind == kMovieWindowKind || (editor && IsMovieAttached() && !HasTimeSelection())) {
    ShowLocatePosition();
  } else if (Has(k, cmdKey)) {
    Call(gKeyCommandHooks.changeSelectedDurations, direction);
  } else if (editor || k.kind == kTrackWindowKind) {
    Call(gKeyCommandHooks.doTransformShortcut, int16_t(0), direction);
  }
}

// Option moves the current track in any window, before the command, movie-window and per-window
// cases are tried.
void VerticalArrow(const KeyContext& k, int16_t direction) {
  bool editor = k.kind == kMainEditorWindowKind;
  if (Has(k, optionKey)) MoveCurrentTrack(direction);
  else if (Has(k, cmdKey) && (k.kind == kTrackWindowKind || (editor && IsNoteDrumOrAudioView(gCurrentViewMode))))
    Call(gKeyCommandHooks.doTransformShortcut, int16_t(12), direction);
  else if (k.kind == kMovieWindowKind) return;
  else if (editor) Call(gKeyCommandHooks.changeSelectedVelocities, int16_t(-direction * gVelocityStep));
  else if (k.kind == kSongListKind) Call(gKeyCommandHooks.moveSongListSelection, direction);
  else if (k.kind == kTrackWindowKind) MoveTrackSelection(direction, Has(k, shiftKey));
  else MoveCurrentTrack(direction);
}

void CounterAtLocateBar() { Call(gKeyCommandHooks.showCounterAtLocateBar); }

// Outside the note, drum and audio views the digit is still taken but does nothing. '6' stands for
// 16; 3, 5 and 7 reach toggleTuplet with their own value, command choosing the grid.
bool NoteValueKey(const KeyContext& k, uint8_t ch) {
  if (!IsNoteDrumOrAudioView(gCurrentViewMode)) return true;
  switch (ch) {
    case '1': Call(gKeyCommandHooks.setNoteValue, int16_t(1), Has(k, shiftKey)); break;
    case '2': Call(gKeyCommandHooks.setNoteValue, int16_t(2), Has(k, shiftKey)); break;
    case '4': Call(gKeyCommandHooks.setNoteValue, int16_t(4), Has(k, shiftKey)); break;
    case '8': Call(gKeyCommandHooks.setNoteValue, int16_t(8), Has(k, shiftKey)); break;
    case '6': Call(gKeyCommandHooks.setNoteValue, int16_t(16), Has(k, shiftKey)); break;
    default: Call(gKeyCommandHooks.toggleTuplet, int16_t(ch - '0'), Has(k, cmdKey)); break;
  }
  return true;
}

void CKey() {
  // The stop is followed at once: handled in one pass with the cycle request, it would end it.
  if (IsTransportPlaying()) {
    TogglePlayStop();
    Call(gKeyCommandHooks.followTransportState);
  }
  // Set whether or not the transport was playing.
  SetTransportRequest(4);
}

// Locates and shows the position in every window of the editor kinds mask.
void LocateKey(uint32_t tick) { LocateAndShowInWindows(tick, kEditorWindowKindsMask); }

uint32_t SongPosition() { return GetPanePlayPosition(); }

// The option characters of a Mac Roman layout; false when the code is not one of them.
bool HandleOptionCharKey(const KeyContext& k) {
  bool shift = Has(k, shiftKey);
  switch (k.ch) {
    case 0x8D: SetTransportRequest(4); return true;
    case 0xA7: case 0xEA: Call(gKeyCommandHooks.trackColumnKey, uint8_t('S'), shift); return true;
    case 0xA8: SetTransportRequest(2); return true;
    case 0xA9: CounterAtLocateBar(); return true;
    case 0xB5: case 0xE5: {
      // With any soloed track the key acts on the S column, otherwise on M.
      bool soloed = gCurrentSong && SongHeaderView(gCurrentSong).SoloCount() != 0;
      Call(gKeyCommandHooks.trackColumnKey, uint8_t(soloed ? 'S' : 'M'), shift);
      return true;
    }
    case 0xB6: Call(gKeyCommandHooks.doEditMenuItem, int16_t(6)); return true;
    // Taken with no action, so it does not reach the system.
    case 0xB9: return true;
    case 0xBD: ReturnKeyAction(); return true;
    case 0xC3: Call(gKeyCommandHooks.doEditMenuItem, int16_t(7)); return true;
    case 0xC5: Call(gKeyCommandHooks.doEditMenuItem, int16_t(4)); return true;
    case 0xCA: TogglePlayStop(); return true;
    // The key stays unused and HandleEditorKey answers 0.
    default: return false;
  }
}

// The digit a main-row or keypad digit key stands for, 0 for any other key. Shift makes a
// main-row digit type its symbol ('$' for the 4), yet the note-value keys go by the key: shift
// with a digit adds its length.
uint8_t DigitOfKey(const KeyContext& k) {
  if (k.ch < 0x20 || k.ch >= 0x7F) return 0;  // control characters keep their own meaning
  // Modifiers 0 give the key's unshifted character, so shift-4 typing '$' still gives '4' and
  // HandleTableKey calls setNoteValue(4, true); '0' and '9' give 0 and keep their character.
  const UInt8 c = CharCodeForKeyCode(k.keyCode, 0);
  return c >= '1' && c <= '8' ? c : 0;
}

// The table of the editor keys; false when the character is not in it.
bool HandleTableKey(const KeyContext& k, uint8_t upper) {
  // A digit key replaces the character, keypad digits included.
  if (uint8_t digit = DigitOfKey(k)) upper = digit;
  switch (upper) {
    case kHomeChar: LocateKey(1); return true;
    case kEndChar: {
      // The last tick before the song end: an end of 1920 locates to 1919; no song or an end of 1
      // or less locates to 1.
      uint32_t end = gCurrentSong ? SongHeaderView(gCurrentSong).EndTick() : 1;
      LocateKey(end > 1 ? end - 1 : 1);
      return true;
    }
    case kEnterChar: case ' ': case '`': TogglePlayStop(); return true;
    case kHelpChar: ShowContextHelp(); return true;
    case kDeleteChar:
      // Without the mask bit the key stays unused and goes on.
      if (!(k.mask & kAllowDelete)) return false;
      DeleteKey(k);
      return true;
    case kTabChar:
      if (!(k.mask & kAllowTab)) return false;
      Call(gKeyCommandHooks.goToAdjacentMarker, Has(k, shiftKey));
      return true;
    case kPageUpChar: ScrollCommand(k, Has(k, shiftKey) ? kScrollLineLeft : kScrollPageLeft); return true;
    case kPageDownChar: ScrollCommand(k, Has(k, shiftKey) ? kScrollLineRight : kScrollPageRight); return true;
    case '<': ScrollCommand(k, kScrollLineLeft); return true;
    case '>': ScrollCommand(k, kScrollLineRight); return true;
    case kReturnChar: ReturnKeyAction(); return true;
    case kEscapeChar: Call(gKeyCommandHooks.cancelPaneAction); return true;
    case kLeftChar: HorizontalArrow(k, -1); return true;
    case kRightChar: HorizontalArrow(k, 1); return true;
    case kUpChar: VerticalArrow(k, -1); return true;
    case kDownChar: VerticalArrow(k, 1); return true;
    // Both start from the pane's play position.
    case '+': LocateKey(NextBarLineTick(SongPosition())); return true;
    case '-': LocateKey(PreviousBarLineTick(SongPosition())); return true;
    case '.':
      // The keypad decimal shows the counter, the main-row '.' toggles dotted in the note views;
      // either way the key is taken.
      if (k.keyCode == kKeypadDecimalKeyCode) CounterAtLocateBar();
      else if (IsNoteDrumOrAudioView(gCurrentViewMode)) Call(gKeyCommandHooks.toggleDotted, Has(k, cmdKey));
      return true;
    case '/':
      // '/' is taken even without command and shift.
      if (Has(k, cmdKey) && Has(k, shiftKey)) ShowContextHelp();
      return true;
    case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8':
      return NoteValueKey(k, upper);
    case 'C': CKey(); return true;
    case 'E': Call(gKeyCommandHooks.selectEditTool, int16_t(4)); return true;
    case 'Q': Call(gKeyCommandHooks.selectEditTool, int16_t(0)); return true;
    case 'W': Call(gKeyCommandHooks.selectEditTool, int16_t(1)); return true;
    case 'M':  // not taken while there is no marker dialog to open
      if (!gKeyCommandHooks.openMarkerDialog) return false;
      gKeyCommandHooks.openMarkerDialog(SongPosition(), IsTransportPlaying());
      return true;
    case 'R': Call(gKeyCommandHooks.resetEventTemplate); return true;
    case '[': case '{': StepToNote(-1, Has(k, shiftKey)); return true;
    case ']': case '}': StepToNote(1, Has(k, shiftKey)); return true;
    // Codes outside this table go on to the option characters.
    default: return HandleOptionCharKey(k);
  }
}

// Help char, or '/' with command and shift, which needs an event.
bool IsHelpKey(uint8_t ch, const EventRecord* event) {
  if (ch == kHelpChar) return true;
  return ch == '/' && event && (event->modifiers & cmdKey) && (event->modifiers & shiftKey);
}

// Each kind group reaches HandleEditorKey with its mask; what HandleEditorKey answers is ignored
// and the key counts as used.
OSStatus RouteByKind(int16_t kind, uint8_t ch, uint8_t keyCode, EventRecord* event) {
  switch (kind) {
    case 2: case 4: case 5: case 6: case 9: case 11: case 14: case 15: case 20: case 23: case 25:
      HandleEditorKey(ch, keyCode, -1, event);
      return noErr;
    case 3: case 12: HandleEditorKey(ch, keyCode, -2, event); return noErr;
    case 8:
      // Any conductor-list answer other than kKeyNotUsed ends the key there.
      if (gKeyCommandHooks.conductorListKey && gKeyCommandHooks.conductorListKey(ch, event) != kKeyNotUsed) return noErr;
      HandleEditorKey(ch, keyCode, -3, event);
      return noErr;
    case 7: HandleEditorKey(ch, keyCode, -3, event); return noErr;
    case 10: Call(gKeyCommandHooks.notepadKey, ch, event); return noErr;
    case 13: {
      OSStatus answer = gKeyCommandHooks.pluginChooserKey ? gKeyCommandHooks.pluginChooserKey(ch, event) : noErr;
      // The chooser's kKeyNotUsed is passed on; noErr goes on to the editor keys; any other answer
      // ends the key as used.
      if (answer == kKeyNotUsed) return answer;
      if (answer == noErr) HandleEditorKey(ch, keyCode, -2, event);
      return noErr;
    }
    case 16: return noErr;
    case 22:
      if (gKeyCommandHooks.jukeboxKey)
        gKeyCommandHooks.jukeboxKey(ch, keyCode, event ? uint16_t(event->modifiers) : 0, event ? event->when : 0);
      return noErr;
    default: break;
  }
  // Any other kind passes the key to a plug-in window only when IsPluginWindowKey accepts it and
  // the hook takes it.
  if (gKeyCommandHooks.passKeyToPluginWindow && IsPluginWindowKey(ch, keyCode, event) &&
      gKeyCommandHooks.passKeyToPluginWindow(ch, event))
    return noErr;
  return kKeyNotUsed;
}

}  // namespace

OSStatus HandleKeyCommand(uint8_t ch, EventRecord* event) {
  // A modal hook takes every key, and the key is always reported used.
  if (gModalKeyHook.active != 0) {
    if (gModalKeyHook.proc) gModalKeyHook.proc(ch, event);
    else HandleValueFieldKeyIfActive(ch);
    return noErr;
  }
  // A key typed while a number field is open is the field's alone: one it refuses commits the
  // field and goes no further (a Backspace or Return after it must not reach the song). A field
  // left open on its value with nothing typed yet lets the keys it would not type go on (Space
  // still plays) once it has closed as it is.
  if (IsValueFieldActive()) {
    if (!ValueFieldPassesKey(ch)) {
      HandleValueFieldKey(ch);
      return noErr;
    }
    // A key the field lets through first closes it on its current value, then goes on.
    CommitValueFieldEdit();
  }
  // The on-screen keyboard sees the key before any window route.
  if (gKeyCommandHooks.keyboardWindowKey && gKeyCommandHooks.keyboardWindowKey(ch, event) != kKeyNotUsed)
    return noErr;
  // The key code sits in bits 8..15 of the message; 0 without an event.
  uint8_t keyCode = event ? uint8_t((event->message & keyCodeMask) >> 8) : 0;
  int16_t kind = FrontKind();
  if (IsHelpKey(ch, event)) kind = kRhythmToolKind;
  // Set after the help key, so the keypad decimal wins; both overrides choose only the route, as
  // HandleEditorKey reads the front window again.
  if (keyCode == kKeypadDecimalKeyCode) kind = kMainEditorWindowKind;
  return RouteByKind(kind, ch, keyCode, event);
}

uint8_t HandleEditorKey(uint8_t ch, uint8_t keyCode, int16_t keyMask, EventRecord* event) {
  // Only ASCII lower-case letters are upper-cased.
  uint8_t upper = (ch >= 'a' && ch <= 'z') ? uint8_t(ch - 'a' + 'A') : ch;
  KeyContext k{ch, keyCode, keyMask, event ? uint16_t(event->modifiers) : uint16_t(0), FrontKind()};
  // View letters apply only while the main editor is in front; a match returns ch as used.
  if (k.kind == kMainEditorWindowKind) {
    for (int16_t mode = 0; mode < 9; ++mode) {
      if (gViewLetterTable[mode] == kNoViewLetter || gViewLetterTable[mode] != upper) continue;
      Call(gKeyCommandHooks.selectViewMode, mode);
      return ch;
    }
  }
  return HandleTableKey(k, upper) ? ch : uint8_t(0);
}

void RunEditorRCommand() {
  // Mask -1, no modifiers and the main editor's kind, whatever window is in front; the view
  // letters are skipped.
  KeyContext k{'r', 0, -1, 0, kMainEditorWindowKind};
  HandleTableKey(k, 'R');
}

void RunEditorBackspaceCommand() {
  // kDeleteChar is below 0x20, so DigitOfKey leaves it, and the main editor's kind makes DeleteKey
  // undo when there is no time selection.
  KeyContext k{kDeleteChar, 0, -1, 0, kMainEditorWindowKind};
  HandleTableKey(k, kDeleteChar);
}

// A key the editor keys use is run by them here and so not passed; with mask 0, Tab comes back
// unused and is passed on.
bool IsPluginWindowKey(uint8_t ch, uint8_t keyCode, EventRecord* event) {
  if ((ch >= '0' && ch <= '9') || ch == kDeleteChar || ch == '.' || ch == kEnterChar) return true;
  if ((ch >= kLeftChar && ch <= kDownChar) || ch == '[' || ch == ']') return true;
  return HandleEditorKey(ch, keyCode, 0, event) == 0;
}
