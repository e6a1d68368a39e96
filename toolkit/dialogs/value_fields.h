// The one active number field: a number drawn in a window that the user types into or
// drags with the mouse (value_drag.h). Code that takes new input first commits it.
#pragma once

#include <cstdint>

#include "platform/quickdraw/quickdraw_types.h"

enum : uint32_t {
  kValueFieldDecimal = 1u << 31,       // takes a decimal point (tenths)
  kValueFieldDashAtMinimum = 1u << 30, // shows "--" at or below the minimum
  kValueFieldWarped = 1u << 29,        // the cursor must be put back after the drag
  kValueFieldDragWaits = 1u << 28,     // the mouse left the start: no wait between steps
  kValueFieldArrowEnded = 1u << 27,    // the arrow-cursor mode ended
  kValueFieldHalves = 1u << 26,        // clicks on the upper and lower halves step by one
  kValueFieldFreshText = 1u << 25,     // the first typed character replaces the text
  kValueFieldTabBit = 1u << 16,        // cleared when Tab commits
  kValueFieldReturnBit = 1u << 17,     // cleared when Return or Enter commits
  kValueFieldAllDragBits = (1u << 30) - 1,
};

using ValueChangeProc = void (*)(int32_t value);
using ValueDrawProc = void (*)(int32_t value);
using ValueAfterProc = void (*)();
using ValueKeyProc = void (*)(uint8_t ch);

// In memory only.
struct ValueFieldState {
  int32_t nested = 0;   // non-zero while another owner borrowed the field
  uint32_t flags = 0;   // 0: no field active
  Rect rect{};          // the field, inset by 1
  ValueChangeProc changeProc = nullptr;
  ValueDrawProc drawProc = nullptr;
  int32_t value = 0;
  int32_t minimum = 0;
  int32_t maximum = 0;
  GrafPtr port = nullptr;
  int32_t maxTextLength = 0;
  uint8_t limitCheck = 0;
  RGBColor savedBack{};
  RGBColor savedFore{};
  int16_t fontId = 0;
  int16_t fontSize = 0;
  ValueAfterProc afterProc = nullptr;
  ValueKeyProc keyProc = nullptr;
  // A limit-checked field's owner sees each key the field refuses; true drops the typed text:
  // the field closes without a change and the key is taken. Cleared when the field closes.
  bool (*refusedKeyProc)(uint8_t ch) = nullptr;
  // Set by an owner that leaves the field open on the value it went to: until something is
  // typed, cut or pasted into it, the keys it does not take as typing and the Edit menu's text
  // items close it as it is and go on as if no field were open. Cleared when the field closes.
  bool untouchedPassesKeys = false;
  // The track the field belongs to, when its owner opted in (SetValueFieldTrackOwner): the
  // song, and the track's number in it. Cleared when the field opens and when it closes.
  Handle ownerSong = nullptr;
  int32_t ownerTrack = 0;
  unsigned char text[256] = {};  // the typed text, length-prefixed
};

extern ValueFieldState gValueField;

bool IsValueFieldActive();
// True while the active field is drawn in port.
bool IsValueFieldIn(GrafPtr port);
// True when the open field lets ch go on to the window (see untouchedPassesKeys): the key
// closes the field as it is first.
bool ValueFieldPassesKey(uint8_t ch);
// True when the open field lets the Edit menu's text items act as if no field were open.
bool ValueFieldPassesTextItems();
// Makes the field of gScratchRect active for typing and dragging without tracking the
// mouse: the bounds and procedures are stored, the value drawn and the text marked fresh.
void ActivateValueField(ValueChangeProc changeProc, int32_t minimum, int32_t maximum,
                        int32_t value, ValueDrawProc drawProc);
// The open field belongs to the current track (by song and number): its commit, which may
// come after a redraw or a press in another pane made another track current, calls the
// change procedure with that track current and leaves the track current then as it was;
// nothing when that track or its song is gone. For fields that write the current track; a
// field that chooses the current track never sets it. Nothing without a real current track.
void SetValueFieldTrackOwner();
// The same for a track other than the current one (its song and number).
void SetValueFieldOwner(Handle song, int32_t track);
// Stores the value, sets the text ("--" for a dash field at its minimum; tenths with a
// point in a decimal field) and redraws.
void SetValueFieldNumber(int32_t value);
// The number the typed text stands for (not clamped).
int32_t ReadValueFieldText();
// A typed character; answers true when the field took it. A character it does not take
// commits the field and is left to the caller.
bool HandleValueFieldKey(uint8_t ch);
bool HandleValueFieldKeyIfActive(uint8_t ch);
// The Edit menu's text commands on the open field's text; the field stays open. Select All
// marks the text so that the next character typed replaces it; Copy puts the text on the
// clipboard, Cut as well and empties it; Paste types the clipboard's text into the field
// (only the characters a limit-checked field takes, up to its length).
enum ValueFieldTextCommand { kValueFieldSelectAll, kValueFieldCut, kValueFieldCopy, kValueFieldPaste };
void RunValueFieldTextCommand(ValueFieldTextCommand command);
// Reads the typed number, clamps it (beeping for an out-of-range number with limit
// checking), stores it and calls changeProc (with the field's own track current, see
// SetValueFieldTrackOwner), then ends the field; the port and gScratchRect current when it
// began are current again. While the field is borrowed (nested) nothing is read, stored or
// ended.
void CommitValueFieldEdit();
// Draws the text right-aligned in the field.
void RedrawValueField();
// Forgets the field without committing (tests, and a window that closes).
void ResetValueField();
