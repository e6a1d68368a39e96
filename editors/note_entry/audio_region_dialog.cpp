/*
 * Shows one audio region of the current track in a modal nib dialog and applies its edits.
 * AudioRegionDialog finds the region under a tick, copies its record, fills the views through
 * ShowRegion and ShowFile, and installs the frame arrows and colour swatch before running the
 * modal loop. gShownRegionDialog points at the dialog's state only while that loop runs, so the
 * swatch procedures can reach it. Field edits pass through ApplyField and StepFrames, which both
 * clamp with LimitRegionFrames and redraw every range view with ShowRange. On OK the values are
 * read into a RegionChange before the window is disposed and then applied as one undoable edit;
 * Format and Show File run their action only after disposal.
 */
#include "editors/note_entry/audio_region_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "audio/engine/region_lookup.h"
#include "audio/regions/region_lists.h"
#include "base/app_strings.h"
#include "base/event_records.h"
#include "base/error_report.h"
#include "base/modifier_keys.h"
#include "editing/position_fields.h"
#include "editors/timeline/timeline_axis.h"
#include "media/import/media_file_paths.h"
#include "media/import/movie_references.h"
#include "media/processing/region_trim.h"
#include "media/track_audio/track_audio.h"
#include "platform/controls/controls.h"
#include "platform/dialogs/color_picker.h"
#include "platform/memory/byte_order.h"
#include "platform/quickdraw/colors.h"
#include "platform/events/carbon_events.h"
#include "platform/events/key_codes.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/pens.h"
#include "platform/text/pascal_strings.h"
#include "song/conductor/sample_position.h"
#include "song/events/time_selection.h"
#include "song/model/audio_region.h"
#include "song/model/song_context.h"
#include "song/model/window_redraw.h"
#include "song/undo/undo_ring.h"
#include "song/undo/undo_steps.h"
#include "song_dialogs/file_references_dialog.h"
#include "song_dialogs/track_audio_format_dialog.h"
#include "toolkit/dialogs/nib_dialog.h"
#include "toolkit/dialogs/nib_dialog_arrows.h"
#include "toolkit/dialogs/nib_dialog_events.h"
#include "toolkit/dialogs/nib_dialog_text.h"
#include "toolkit/dialogs/nib_dialog_views.h"
#include "toolkit/windows/stored_pane_procedures.h"

namespace {

// Dialog view ids. The bar fields starting at kStartBar and kEndBar each span three consecutive
// ids (10..12 and 26..28), which ApplyField and the command handler test as ranges.
enum : int32_t {
  kStartFrame = 3,
  kLength = 4,
  kFrameArrows = 5,
  kFormatButton = 9,
  kStartBar = 10,
  kColourSwatch = 18,
  kFirstFrameText = 19,
  kFileFramesText = 20,
  kShowFileButton = 23,
  kLoopBox = 24,
  kNameField = 25,
  kEndBar = 26,
  kNumberText = 40,
  kFormatText = 41,
  kRateText = 42,
  kFileText = 43,
};
constexpr int16_t kRegionDialogHelp = 0;
constexpr int16_t kSilenceMessage = 5;
constexpr int16_t kMissingMessage = 6;
// Upper bound for a start frame, the largest signed 32-bit value.
constexpr int64_t kMaxStartFrame = 0x7fffffff;

// The dialog's state, which lives on AudioRegionDialog's stack for the whole dialog. base must
// stay the first member, because InstallControls passes &d->base as the arrows' reference and
// StepFrames reads that reference back as the whole RegionDialog.
struct RegionDialog {
  NibDialog base;
  Handle record;
  int32_t index = -1;
  float rate = kDefaultSampleRate;
  // fileFrames starts at 0, so lengths have no file bound until ShowFile learns the file's span.
  RegionFrameLimits limits;
  int64_t start = 0, length = 1;  // as the dialog shows them
  int32_t focus = kStartFrame;    // the frame field the arrows step
  RGBColor colour{};
  FSSpec file{};
  // Set only when ShowFile resolved a path; Show File ends the dialog only in that case.
  bool fileKnown = false;
  int32_t after = 0;              // what ends the dialog besides OK and Cancel (Format, Show File)
};

// Non-null only around the modal loop; the swatch's draw and click procedures take it from here
// and do nothing while it is null.
RegionDialog* gShownRegionDialog = nullptr;

// Turns a C string into a Pascal string, cut at 255 bytes, the most a length byte can count.
void SetText(WindowRef w, const char* text, int32_t id) {
  Str255 s;
  size_t n = std::min<size_t>(std::strlen(text), 255);
  s[0] = uint8_t(n);
  std::memcpy(s + 1, text, n);
  SetDialogText(w, s, id);
}

// Shows start and length as frames, and start and start+length as song ticks. For example, start
// 44100 and length 22050 at 44100 Hz put the end bar field at the tick of sample 66150.
void ShowRange(RegionDialog* d) {
  SetDialogFieldNumber64(&d->base, d->start, kStartFrame);
  SetDialogFieldNumber64(&d->base, d->length, kLength);
  SetDialogPosition(&d->base, int32_t(SamplePositionToTick(d->start, d->rate)), kStartBar);
  SetDialogPosition(&d->base, int32_t(SamplePositionToTick(d->start + d->length, d->rate)), kEndBar);
}

// The region's file: its path, or why there is none; the frame texts when it is known.
void ShowFile(RegionDialog* d, const uint8_t* region) {
  WindowRef w = d->base.window;
  // The region's file index is stored big-endian in the record.
  const uint8_t* entry = GetMovieRef(ReadU16BE(region + kRegionFileIndexAt));
  // A silent region shows the silence message, and a missing flag or no movie reference shows the
  // missing message; in each of these cases fileKnown and limits stay unset.
  if (IsSilentRegion(region) || (RegionFlags(region) & kRegionFlagMissing) || !entry) {
    SetDialogText(w, GetMessageString(IsSilentRegion(region) ? kSilenceMessage : kMissingMessage), kFileText);
    return;
  }
  Str255 path;
  // An alias that fails, or that resolves to an empty path, also counts as missing; the resolved
  // spec is kept in d->file for Show File.
  if (GetAliasPath(GetMovieRefAlias(entry), path, &d->file) != noErr || path[0] == 0) {
    SetDialogText(w, GetMessageString(kMissingMessage), kFileText);
    return;
  }
  SetDialogText(w, path, kFileText);
  d->fileKnown = true;
  int64_t before = 0, frames = 0;
  GetRegionFileSpan(region, &before, &frames);
  // From here on, lengths are bounded by the file's frames after the region's first frame in it.
  d->limits = RegionFrameLimits{before, frames};
  SetDialogNumber64(w, before, kFirstFrameText);
  SetDialogNumber64(w, frames, kFileFramesText);
}

// Fills every view from the copied region record; the shown number is the index plus one, so index
// 0 reads Region 1.
void ShowRegion(RegionDialog* d, const uint8_t* region) {
  WindowRef w = d->base.window;
  TrackAudioView v = ViewTrackAudio(d->record);
  char text[64];
  std::snprintf(text, sizeof text, "Region %d", int(d->index + 1));
  SetText(w, text, kNumberText);
  // Float encodings get an f before the bit depth, as in f 32 bit.
  if (v.Encoding() == FourCC("fl32")) std::snprintf(text, sizeof text, "f %d bit", int(v.BitsPerSample()));
  else std::snprintf(text, sizeof text, "%d bit", int(v.BitsPerSample()));
  SetText(w, text, kFormatText);
  std::snprintf(text, sizeof text, "%.0f Hz", double(d->rate));
  SetText(w, text, kRateText);
  ShowFile(d, region);
  Str255 name;
  // The length byte is capped at kRegionNameMax, so a larger count never copies past the name
  // field.
  name[0] = std::min<uint8_t>(region[kRegionNameAt], kRegionNameMax);
  std::memcpy(name + 1, region + kRegionNameAt + 1, name[0]);
  SetDialogFieldText(&d->base, name, kNameField);
  // The loop box mirrors the region's length-fixed flag.
  SetDialogCheckBox(w, kLoopBox, (RegionFlags(region) & kRegionFlagLengthFixed) ? 1 : 0);
  ShowRange(d);
}

// A field's edit: the others follow it.
void ApplyField(RegionDialog* d, int32_t field) {
  WindowRef w = d->base.window;
  int64_t start = d->start, length = d->length;
  // Bar fields are read as ticks, raised to at least 1, and turned into samples. An end bar gives
  // the length as its sample minus the start: a start of 1000 and an end at sample 5000 give a
  // length of 4000. Any other field returns before clamping, with nothing changed.
  if (field == kStartFrame) start = GetDialogNumber64(w, kStartFrame);
  else if (field == kLength) length = GetDialogNumber64(w, kLength);
  else if (field >= kStartBar && field < kStartBar + 3)
    start = TickToSamplePosition(std::max(GetDialogPosition(w, kStartBar), 1), d->rate);
  else if (field >= kEndBar && field < kEndBar + 3)
    length = TickToSamplePosition(std::max(GetDialogPosition(w, kEndBar), 1), d->rate) - start;
  else return;
  // Clamping and then redrawing every range view keeps frames and bars in step, even when the
  // typed value was out of range.
  LimitRegionFrames(d->limits, &start, &length);
  d->start = start, d->length = length;
  ShowRange(d);
}

// Arrow action: each arrow part's delta moves only the focused frame field. With a bar field
// focused, neither value changes, but the clamp and redraw still run.
void StepFrames(ControlRef control, ControlPartCode part) {
  auto* d = reinterpret_cast<RegionDialog*>(GetControlReference(control));
  int32_t delta = ArrowPartToDelta(part);
  if (!d || delta == 0) return;
  int64_t start = d->start + (d->focus == kStartFrame ? delta : 0);
  int64_t length = d->length + (d->focus == kLength ? delta : 0);
  LimitRegionFrames(d->limits, &start, &length);
  d->start = start, d->length = length;
  ShowRange(d);
}

// Fills the pane with the chosen colour, then frames it with the pen set back to black.
void DrawSwatch(ControlRef control, SInt16) {
  RegionDialog* d = gShownRegionDialog;
  if (!d) return;
  Rect r;
  GetControlBounds(control, &r);
  RGBForeColor(&d->colour);
  PaintRect(&r);
  ForeColor(blackColor);
  FrameRect(&r);
}

// Any point within the bounds counts as the button part, so a click inside the pane reaches
// PickColour.
ControlPartCode HitSwatch(ControlRef control, Point where) {
  Rect r;
  GetControlBounds(control, &r);
  return PtInRect(where, &r) ? kControlButtonPart : kControlNoPart;
}

// Runs the colour picker seeded with the current colour. Only a confirmed choice replaces the
// colour and redraws the swatch; the colour reaches the track only through OK.
ControlPartCode PickColour(ControlRef control, Point, ControlActionUPP) {
  RegionDialog* d = gShownRegionDialog;
  if (!d) return kControlNoPart;
  RGBColor chosen;
  static const unsigned char kPrompt[] = "\017Waveform colour";
  Point at{0, 0};
  if (GetColor(at, kPrompt, &d->colour, &chosen)) {
    d->colour = chosen;
    RedrawDialogView(d->base.window, kColourSwatch);
  }
  (void)control;
  return kControlButtonPart;
}

// Either view may be absent. Without the arrows the swatch is still set up; without the swatch the
// function just returns.
void InstallControls(RegionDialog* d) {
  ControlRef arrows = nullptr;
  if (FindDialogView(d->base.window, kFrameArrows, &arrows) == noErr) {
    SetDialogControlAction(&d->base, arrows, StepFrames);  // d is its reference (base comes first)
  }
  ControlRef swatch = nullptr;
  if (FindDialogView(d->base.window, kColourSwatch, &swatch) != noErr) return;
  SetUserPaneProcs(swatch, DrawSwatch, HitSwatch, PickColour);
}

// The nib dialog's handler goes first. Its paramErr is passed on as not handled, and any event it
// handled, or any event that is not a command, stops here.
OSStatus HandleRegionDialogEvent(EventHandlerCallRef callRef, EventRef event, void* data) {
  auto* d = static_cast<RegionDialog*>(data);
  OSStatus result = HandleNibDialogEvent(callRef, event, &d->base, 1);
  if (result == paramErr) return eventNotHandledErr;
  if (result != eventNotHandledErr || GetEventClass(event) != kEventClassCommand) return result;
  UInt32 command = d->base.command.commandID;
  // OK takes the focused field's typed value, then returns not handled so the standard OK handling
  // ends the loop.
  if (command == FourCC("ok  ")) {
    ApplyField(d, d->focus);
    return eventNotHandledErr;
  }
  if (command == FourCC("not!")) return eventNotHandledErr;
  // Option-click on Format, and Show File (with a file to show), end the dialog as Cancel.
  if ((command == UInt32(kFormatButton) && IsOptionModifierDown()) ||
      (command == UInt32(kShowFileButton) && d->fileKnown)) {
    // after tells AudioRegionDialog which action to run once the window is disposed.
    d->after = int32_t(command);
    d->base.endCommand = command;
    QuitAppModalLoopForWindow(d->base.window);
    return noErr;
  }
  // Any other command first applies the field being left. It then moves the focus if the command
  // is a frame or bar field, so the arrows step that field next.
  ApplyField(d, d->focus);
  if (command == UInt32(kStartFrame) || command == UInt32(kLength) ||
      (command >= UInt32(kStartBar) && command < UInt32(kStartBar + 3)) ||
      (command >= UInt32(kEndBar) && command < UInt32(kEndBar + 3)))
    d->focus = int32_t(command);
  return noErr;
}

// What OK changes, kept for the undoable step.
struct RegionChange {
  int32_t index = -1;
  // oldStart and oldEnd are the region's bounds before the dialog; newStart and newLength are what
  // the dialog ended with.
  int64_t oldStart = 0, oldEnd = 0, newStart = 0, newLength = 0;
  RGBColor colour{};
  Str255 name{};
  bool loop = false;
};

// Body of the undo step. It fetches the track's region list again and does nothing when the index
// is out of range. Otherwise it writes colour, loop flag and name, and trims the data only when
// the start or end moved.
int32_t ApplyRegionChange(void* arg) {
  const RegionChange* c = static_cast<const RegionChange*>(arg);
  SetCurrentUndoKind(kUndoKindEdit);
  Handle record = GetTrackAudio();
  Handle list = ViewTrackAudio(record).Regions();
  if (!list || c->index >= CountAudioRegions(list)) return 0;
  SetTrackAudioColor(record, c->colour);
  uint8_t* region = RegionRecord(list, c->index);
  // Only the length-fixed bit is cleared and then set from loop; the other flags are kept.
  uint16_t flags = uint16_t(RegionFlags(region) & ~kRegionFlagLengthFixed);
  WriteU16BE(region + kRegionFlagsAt, uint16_t(flags | (c->loop ? kRegionFlagLengthFixed : 0)));
  // The whole name field is zeroed first, so no bytes of a longer old name remain after the new
  // one.
  std::memset(region + kRegionNameAt, 0, kRegionNameMax + 1);
  region[kRegionNameAt] = std::min<uint8_t>(c->name[0], kRegionNameMax);
  std::memcpy(region + kRegionNameAt + 1, c->name + 1, region[kRegionNameAt]);
  // Example: old bounds 1000..5000 with a new start of 1000 and length of 4000 still end at 5000,
  // so no trim happens.
  if (c->newStart != c->oldStart || c->newStart + c->newLength != c->oldEnd) {
    uint32_t dataOffset = ReadU32BE(RegionRecord(list, c->index) + kRegionFileOffsetAt);
    OSErr err = ReplaceWithTrimmedRegion(c->index, list, dataOffset, c->oldStart, c->oldEnd, c->newStart, c->newLength);
    // A failed trim is reported, but the colour, flag and name changes stay, and the song is still
    // marked modified.
    if (err != noErr) ReportError(err);
  }
  SetSongModified();
  return 0;
}

// What the dialog shows when OK ends it (read while its window is there).
RegionChange ReadDialog(RegionDialog* d, int64_t oldStart, int64_t oldEnd) {
  RegionChange change;
  change.index = d->index;
  change.oldStart = oldStart, change.oldEnd = oldEnd;
  change.newStart = d->start, change.newLength = d->length;
  change.colour = d->colour;
  change.loop = GetDialogViewValue(d->base.window, kLoopBox) != 0;
  // The name arrives in the shared gStringBuffer as a Pascal string; if the read fails,
  // change.name stays zeroed, which is an empty name.
  if (GetDialogText(d->base.window, kNameField) == noErr) {
    size_t n = std::min<size_t>(gStringBuffer[0], kRegionNameMax);
    change.name[0] = uint8_t(n);
    std::memcpy(change.name + 1, gStringBuffer + 1, n);
  }
  return change;
}

// Runs the change as one undoable edit, then selects the region's new range as time and redraws
// the track and editor windows.
void ApplyDialog(RegionChange* change, float rate) {
  RunUndoableEdit(ApplyRegionChange, change);
  SetTimeRangeFromSamples(uint64_t(change->newStart), uint64_t(change->newStart + change->newLength), rate);
  ApplyStoredCallback();
  InvalidateTrackWindow();
  InvalidateEditorWindow();
}

}  // namespace

// Example: firstFrameInFile 100 and fileFrames 1000 allow lengths 1..900, and with fileFrames 0 a
// length may reach kMaxStartFrame. The upper bound never drops below 1, even when the first frame
// lies past the file's end.
void LimitRegionFrames(const RegionFrameLimits& limits, int64_t* start, int64_t* length) {
  *start = std::clamp<int64_t>(*start, 0, kMaxStartFrame);
  int64_t most = limits.fileFrames > 0 ? std::max<int64_t>(limits.fileFrames - limits.firstFrameInFile, 1) : kMaxStartFrame;
  *length = std::clamp<int64_t>(*length, 1, most);
}

bool AudioRegionDialog(int32_t tick) {
  Handle record = GetTrackAudio();
  Handle list = ViewTrackAudio(record).Regions();
  if (!list) return false;
  RegionDialog d;
  d.record = record;
  d.rate = TrackAudioRate(record);
  int64_t start = 0, end = 0;
  // The tick is turned into a sample position at the track's rate; start and end receive the found
  // region's bounds.
  d.index = FindRegionAtPosition(TickToSamplePosition(tick, d.rate), &start, &end, list);
  if (d.index < 0 || d.index >= CountAudioRegions(list)) return false;
  d.start = start;
  // An empty or negative span is shown as one frame.
  d.length = std::max<int64_t>(end - start, 1);
  GetTrackAudioColor(record, &d.colour);
  uint8_t region[kRegionSize];
  // The views are filled from this copy of the region record.
  std::memcpy(region, RegionRecord(list, d.index), kRegionSize);
  OSStatus err = CreateNibDialog("audioregion", &d.base, HandleRegionDialogEvent, kRegionDialogHelp);
  // A creation error becomes the result, which is not 1, so nothing is applied.
  int32_t result = err;
  if (err == noErr) {
    NewNibDialogEventUPP(&d.base);
    // Set before ShowRegion and InstallControls, so the swatch can draw from the first update.
    gShownRegionDialog = &d;
    ShowRegion(&d, region);
    InstallControls(&d);
    result = RunNibDialogModal(&d.base, kStartFrame, TrackNibDialogCursor);
    gShownRegionDialog = nullptr;
  }
  RegionChange change;
  // After OK, the focused field is applied once more and every value is read while the window
  // still exists, since DisposeNibDialog removes the views.
  if (result == 1) {
    ApplyField(&d, d.focus);
    change = ReadDialog(&d, start, end);
  }
  DisposeNibDialog(&d.base);
  // The edit, Show File and format change each run only after the dialog is disposed.
  if (result == 1) ApplyDialog(&change, d.rate);
  else if (d.after == kShowFileButton) ReportError(RevealInFinder(&d.file));
  else if (d.after == kFormatButton) ChangeTrackAudioFormat();
  return result == 1;
}

// Needs Option and a click count of at least 2; the click's x is turned into a song tick to find
// the region.
bool HandleRegionDialogClick(Point where, const EventRecord* event) {
  if (!event || !(event->modifiers & optionKey)) return false;
  if (gLastClickCount < 2) return false;  // the second press of a double-click
  return AudioRegionDialog(XToTime(where.h));
}
