/*
 * Keeps the single active number field in gValueField and handles its editing. ActivateValueField
 * stores the bounds, procedures, port, font and colours. Keys, arrow steps and clipboard commands
 * edit the length-prefixed text, and each edit redraws it right-aligned in the field's port.
 * CommitValueFieldEdit reads the text back as a number, clamps it, and passes it to the change
 * procedure, with the owner track current when one was set. It then zeroes the flags and runs the
 * one-shot afterProc. Non-zero flags are the only test for an active field, so ending the field
 * means clearing them.
 */
#include "toolkit/dialogs/value_fields.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/events/key_codes.h"
#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/regions.h"
#include "platform/quickdraw/text.h"
#include "platform/system/sys_beep.h"
#include "platform/text/pascal_strings.h"
#include "platform/windows/scrap.h"
#include "base/app_state.h"
#include "base/position_formats.h"
#include "toolkit/dialogs/dialog_text.h"
#include "toolkit/drawing/color_helpers.h"
#include "toolkit/drawing/scratch_rect.h"
#include "song/model/song_context.h"
#include "song/model/song_layout.h"
#include "song/model/track_numbers.h"
#include "song/model/utility_track_access.h"
#include "song/undo/undo_copies.h"

ValueFieldState gValueField;

namespace {

constexpr uint8_t kCommitKey14 = 14;
constexpr uint8_t kBlankFiller = 202;  // the non-breaking blank some fields pad with
constexpr int32_t kArrowSmallStep = 1, kArrowLargeStep = 10;

void SetText(const char* s) {
  // Truncated to 255 characters so the length fits the prefix byte.
  size_t n = std::min<size_t>(std::strlen(s), 255);
  gValueField.text[0] = uint8_t(n);
  std::memcpy(gValueField.text + 1, s, n);
}

// A minus is accepted when the field can show "--" or when the range reaches below zero.
bool MinusAccepted() { return (gValueField.flags & kValueFieldDashAtMinimum) || gValueField.minimum < 0; }

bool CharacterAccepted(uint8_t ch) {
  if (ch >= '0' && ch <= '9') return true;
  if (ch == '-') return MinusAccepted();
  if (ch == '.') return (gValueField.flags & kValueFieldDecimal) != 0;
  return false;
}

void AppendCharacter(uint8_t ch) {
  gValueField.untouchedPassesKeys = false;
  // After Select All or a fresh activation, the first character replaces the whole text.
  if (gValueField.flags & kValueFieldFreshText) {
    gValueField.flags &= ~kValueFieldFreshText;
    gValueField.text[0] = 0;
  }
  // A maxTextLength of 0 or less still allows one character. Characters past the limit are
  // dropped, but the field is still redrawn.
  int32_t limit = std::clamp<int32_t>(gValueField.maxTextLength, 1, 255);
  if (gValueField.text[0] < limit) gValueField.text[++gValueField.text[0]] = ch;
  RedrawValueField();
}

void StepTypedNumber(int32_t delta) {
  // 64-bit so the sum cannot overflow. Example: text "95", maximum 100, Up adds 10 to give 105,
  // which is stored as 100.
  int64_t stepped = int64_t(ReadValueFieldText()) + delta;
  stepped = std::clamp<int64_t>(stepped, gValueField.minimum, gValueField.maximum);
  SetValueFieldNumber(int32_t(stepped));
}

void UseFieldPortAndColours() {
  // Restores the port and colours saved at activation so that the commit's drawing uses them.
  if (gValueField.port && IsValidPort(gValueField.port)) SetPort(gValueField.port);
  if (IsColorDrawingOn()) {
    RGBBackColor(&gValueField.savedBack);
    RGBForeColor(&gValueField.savedFore);
  }
}

OSErr PutTextOnClipboard() {
  ScrapRef scrap = nullptr;
  OSErr err = OSErr(ClearCurrentScrap());
  if (err == noErr) err = OSErr(GetCurrentScrap(&scrap));
  // Only the text bytes are written, without the length prefix. Copy ignores the result; Cut
  // checks it.
  if (err == noErr) err = OSErr(PutScrapFlavor(scrap, kScrapFlavorTypeUTF8, 0, Size(gValueField.text[0]), gValueField.text + 1));
  return err;
}

void PasteClipboardText() {
  ScrapRef scrap = nullptr;
  Size size = 0;
  if (GetCurrentScrap(&scrap) != noErr || GetScrapFlavorSize(scrap, kScrapFlavorTypeUTF8, &size) != noErr) return;
  // A negative flavour size is treated as empty, and the buffer is trimmed to the size actually
  // read.
  std::string text(size_t(std::max<Size>(size, 0)), '\0');
  if (GetScrapFlavorData(scrap, kScrapFlavorTypeUTF8, &size, text.data()) != noErr) return;
  text.resize(size_t(size));
  for (char c : text) {
    uint8_t ch = uint8_t(c);
    // Each pasted character passes the same filter as typing and goes through AppendCharacter, so
    // the length limit and fresh-text replacement apply.
    if (gValueField.limitCheck ? CharacterAccepted(ch) : (ch >= ' ' && ch < 0x7F)) AppendCharacter(ch);
  }
}

// The change procedure with the field's own track current, when it has one.
void CallChangeProc(int32_t value) {
  const Handle song = gValueField.ownerSong;
  if (!song) {
    gValueField.changeProc(value);
    return;
  }
  // The owner is cleared before the call. If the song is no longer current or its context cannot
  // be pushed, the change procedure is not called at all.
  gValueField.ownerSong = nullptr;
  if (song != gCurrentSongHandle || PushSongContext() != noErr) return;
  const int32_t number = gCurrentTrackNumber;
  // The change procedure runs only if the owner track is still found and current. The previous
  // track number is put back after the pop.
  if (SelectTrackWithNumber(gValueField.ownerTrack) && IsSongTrackCurrent()) gValueField.changeProc(value);
  PopSongContext();
  gCurrentTrackNumber = number;
}

}  // namespace

bool IsValueFieldActive() { return gValueField.flags != 0; }

bool IsValueFieldIn(GrafPtr port) { return IsValueFieldActive() && gValueField.port == port; }

bool ValueFieldPassesTextItems() { return IsValueFieldActive() && gValueField.untouchedPassesKeys; }

bool ValueFieldPassesKey(uint8_t ch) {
  if (!ValueFieldPassesTextItems()) return false;
  // The commit keys, Tab and Backspace never pass; any other key passes only when the field would
  // not take it as typing.
  switch (ch) {
    case kReturnCharCode:
    case kCommitKey14:
    case kTabCharCode:
    case kBackspaceCharCode:
      return false;
    default:
      return !(gValueField.limitCheck ? CharacterAccepted(ch) : (ch >= ' ' && ch < 0x7F));
  }
}

void ActivateValueField(ValueChangeProc changeProc, int32_t minimum, int32_t maximum,
                        int32_t value, ValueDrawProc drawProc) {
  gValueField.rect = gScratchRect;
  InsetRect(&gValueField.rect, 1, 1);
  gValueField.changeProc = changeProc;
  gValueField.refusedKeyProc = nullptr;
  gValueField.untouchedPassesKeys = false;
  gValueField.ownerSong = nullptr;
  gValueField.drawProc = drawProc ? drawProc : SetValueFieldNumber;
  // A reversed range is swapped, so minimum <= maximum always holds.
  gValueField.minimum = std::min(minimum, maximum);
  gValueField.maximum = std::max(minimum, maximum);
  gValueField.value = value;
  GetPort(&gValueField.port);
  if (IsColorDrawingOn()) {
    GetBackColor(&gValueField.savedBack);
    GetForeColor(&gValueField.savedFore);
    const RGBColor& b = gValueField.savedBack;
    // A background with every channel above 0xABE0 is stored as pure white.
    if (b.red > 0xABE0 && b.green > 0xABE0 && b.blue > 0xABE0) gValueField.savedBack = RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
  }
  if (gValueField.port) {
    gValueField.fontId = GetPortTextFont(gValueField.port);
    gValueField.fontSize = GetPortTextSize(gValueField.port);
  }
  // Sets bits 0 to 29, which include FreshText, the halves and drag bits, and the Tab and Return
  // bits. An active field therefore always has non-zero flags.
  gValueField.flags = (gValueField.flags & (kValueFieldDecimal | kValueFieldDashAtMinimum)) |
                      kValueFieldAllDragBits;
}

void SetValueFieldOwner(Handle song, int32_t track) {
  // Ignored while no field is active.
  if (!IsValueFieldActive()) return;
  gValueField.ownerSong = song;
  gValueField.ownerTrack = track;
}

void SetValueFieldTrackOwner() {
  if (IsSongTrackCurrent()) SetValueFieldOwner(gCurrentSongHandle, gCurrentTrack[kTrackNumber]);
}

void SetValueFieldNumber(int32_t value) {
  gValueField.value = value;
  // Example: with the dash flag and minimum 0, a value of 0 or -3 shows "--".
  if ((gValueField.flags & kValueFieldDashAtMinimum) && value <= gValueField.minimum)
    SetText("--");
  else if (gValueField.flags & kValueFieldDecimal)
    FormatTenths(value, gValueField.text);
  else
    NumToString(value, gValueField.text);
  RedrawValueField();
}

int32_t ReadValueFieldText() {
  const unsigned char* text = gValueField.text;
  size_t start = 1;
  while (start <= text[0] && text[start] == ' ') ++start;
  while (start <= text[0] && text[start] == kBlankFiller) ++start;
  // A lone "-" or a leading "--" reads as the minimum.
  if ((gValueField.flags & kValueFieldDashAtMinimum) && start <= text[0] && text[start] == '-' &&
      (start == text[0] || text[start + 1] == '-'))
    return gValueField.minimum;
  Str255 rest;
  // When everything was skipped, start is text[0] + 1 and the copy is empty.
  rest[0] = uint8_t(text[0] + 1 - start);
  std::memcpy(rest + 1, text + start, rest[0]);
  return (gValueField.flags & kValueFieldDecimal) ? ParseTenths(rest) : ParseLeadingNumber(rest);
}

bool HandleValueFieldKey(uint8_t ch) {
  switch (ch) {
    case kEnterCharCode:
    case kReturnCharCode:
    case kCommitKey14:
      // The commit keys clear their own bit before committing so that the change procedure can
      // tell which key ended the field.
      gValueField.flags &= ~kValueFieldReturnBit;
      CommitValueFieldEdit();
      return true;
    case kTabCharCode:
      gValueField.flags &= ~kValueFieldTabBit;
      CommitValueFieldEdit();
      return true;
    // The text is typed at its end and has no caret to move: these keys leave the field as it
    // is, still open, so that a Backspace after them still edits it.
    case kHomeCharCode:
    case kEndCharCode:
    case kPageUpCharCode:
    case kPageDownCharCode:
      return true;
    case kBackspaceCharCode:
      gValueField.untouchedPassesKeys = false;
      if (gValueField.flags & kValueFieldFreshText) {
        gValueField.flags &= ~kValueFieldFreshText;
        gValueField.text[0] = 0;
      } else if (gValueField.text[0] > 0) {
        --gValueField.text[0];
      }
      RedrawValueField();
      return true;
    default:
      break;
  }
  // A field without limit checking appends every other character, arrows included, and then shows
  // it to keyProc.
  if (!gValueField.limitCheck) {
    AppendCharacter(ch);
    if (gValueField.keyProc) gValueField.keyProc(ch);
    return true;
  }
  // Up raises the number as dragging upwards does.
  switch (ch) {
    case kLeftArrowCharCode: StepTypedNumber(-kArrowSmallStep); return true;
    case kRightArrowCharCode: StepTypedNumber(kArrowSmallStep); return true;
    case kUpArrowCharCode: StepTypedNumber(kArrowLargeStep); return true;
    case kDownArrowCharCode: StepTypedNumber(-kArrowLargeStep); return true;
    default: break;
  }
  // If refusedKeyProc answers true, changeProc is cleared so the commit changes nothing, and the
  // key counts as taken. Otherwise the key is left to the caller.
  if (!CharacterAccepted(ch)) {
    bool dropped = gValueField.refusedKeyProc && gValueField.refusedKeyProc(ch);
    if (dropped) gValueField.changeProc = nullptr;
    CommitValueFieldEdit();
    return dropped;
  }
  AppendCharacter(ch);
  return true;
}

void RunValueFieldTextCommand(ValueFieldTextCommand command) {
  if (!IsValueFieldActive()) return;
  switch (command) {
    case kValueFieldSelectAll:
      gValueField.flags |= kValueFieldFreshText;
      break;
    case kValueFieldCopy:
      PutTextOnClipboard();
      break;
    case kValueFieldCut:
      // The text leaves the field only once it is on the clipboard.
      if (PutTextOnClipboard() != noErr) break;
      gValueField.untouchedPassesKeys = false;
      gValueField.flags &= ~kValueFieldFreshText;
      gValueField.text[0] = 0;
      break;
    case kValueFieldPaste:
      gValueField.untouchedPassesKeys = false;
      PasteClipboardText();
      break;
  }
  // Every command, including a failed Cut, redraws the field.
  RedrawValueField();
}

bool HandleValueFieldKeyIfActive(uint8_t ch) {
  if (!IsValueFieldActive()) return false;
  return HandleValueFieldKey(ch);
}

void CommitValueFieldEdit() {
  // The guard stops a change procedure or afterProc from re-entering the commit while it runs.
  static bool committing = false;
  if (!IsValueFieldActive() || committing) return;
  // A borrowed field keeps everything: the owner that lent it commits it later.
  if (gValueField.nested != 0) return;
  committing = true;
  // The commit gives back the port and gScratchRect it found: a caller that set the rectangle
  // of a new field before the commit of the old one keeps it.
  GrafPtr savedPort = nullptr;
  GetPort(&savedPort);
  const Rect savedScratchRect = gScratchRect;
  UseFieldPortAndColours();
  int32_t number = ReadValueFieldText();
  bool outside = number < gValueField.minimum || number > gValueField.maximum;
  // Only limit-checked fields beep; the value is clamped either way.
  if (gValueField.limitCheck && outside) SysBeep(5);
  gValueField.value = std::clamp(number, gValueField.minimum, gValueField.maximum);
  TextMode(srcCopy);
  // The change procedure still sees the flags (a Tab commit has bit 16 clear, a Return or Enter
  // commit bit 17).
  if (gValueField.changeProc) CallChangeProc(gValueField.value);
  // The field ends before the port is restored and the guard is released, so the afterProc read
  // below may open or commit a new field.
  gValueField.flags = 0;
  gValueField.ownerSong = nullptr;
  gValueField.refusedKeyProc = nullptr;
  gValueField.untouchedPassesKeys = false;
  if (savedPort) SetPort(savedPort);
  gScratchRect = savedScratchRect;
  committing = false;
  // One-shot: set by the change procedure for what follows this commit (Tab to the next field).
  ValueAfterProc after = gValueField.afterProc;
  gValueField.afterProc = nullptr;
  if (after) after();
}

void RedrawValueField() {
  // Nothing is drawn while the app-state screen-drawing bit is set or the port is gone. The port's
  // clip, font and size are restored afterwards.
  if (!IsValueFieldActive() || (gAppState[0] & kAppWord0ScreenDrawing)) return;
  if (!gValueField.port || !IsValidPort(gValueField.port)) return;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPort(gValueField.port);
  RgnHandle clip = NewRgn();
  GetClip(clip);
  ClipRect(&gValueField.rect);
  short font = GetPortTextFont(gValueField.port), size = GetPortTextSize(gValueField.port);
  TextFont(gValueField.fontId);
  TextSize(gValueField.fontSize);
  EraseRect(&gValueField.rect);
  FontInfo info{};
  GetFontInfo(&info);
  short width = StringWidth(gValueField.text);
  // The text ends one pixel inside the right edge, and its baseline sits descent + 1 above the
  // bottom.
  MoveTo(short(gValueField.rect.right - width - 1), short(gValueField.rect.bottom - info.descent - 1));
  DrawString(gValueField.text);
  TextFont(font);
  TextSize(size);
  SetClip(clip);
  DisposeRgn(clip);
  if (saved) SetPort(saved);
}

// Everything returns to its defaults, including nested and flags, without calling changeProc.
void ResetValueField() { gValueField = ValueFieldState(); }
