/*
 * Runs the dialog that lists the song's movie and audio file references, shows the selected one's
 * location, size, dates and format, and lets the user reveal a file or relink an audio reference
 * to another AIFF or CAF file. The list is a user item drawn by hand from GetListedRef and
 * GetMovieRef and scrolled through the shared gDialogList state; module globals hold its
 * rectangle, the selected row and whether anything was relinked. The modal filter keeps the last
 * mouse-down so that a click on the list item can be mapped to a row and checked for a double
 * click. Unused media files are purged before the dialog opens and, after a relink, again on
 * close, when the song is also marked modified.
 */
#include "song_dialogs/file_references_dialog.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "base/app_strings.h"
#include "base/error_report.h"
#include "media/file_locations.h"
#include "media/import/file_reference_list.h"
#include "media/import/media_file_paths.h"
#include "media/import/movie_references.h"
#include "media/import/unused_media.h"
#include "media/track_audio/track_audio.h"
#include "platform/controls/controls.h"
#include "platform/dialogs/dialogs.h"
#include "platform/events/classic_events.h"
#include "platform/files/catalog.h"
#include "platform/files/file_locations.h"
#include "platform/memory/byte_order.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/pens.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text.h"
#include "platform/quicktime/movie_tracks.h"
#include "platform/text/pascal_strings.h"
#include "platform/windows/appearance.h"
#include "platform/windows/windows.h"
#include "sequencer/clock/sequencer_clock.h"
#include "sequencer/transport/transport_engine.h"
#include "song/documents/document_dialog_hooks.h"
#include "song/model/song_context.h"
#include "song/model/songs.h"
#include "toolkit/dialogs/dialog_controls.h"
#include "toolkit/dialogs/dialog_list.h"
#include "toolkit/dialogs/dialog_state.h"
#include "toolkit/dialogs/dialog_toolkit.h"
#include "toolkit/drawing/bitmap_resources.h"
#include "toolkit/drawing/scratch_rect.h"
#include "toolkit/windows/context_help.h"

namespace {

constexpr int16_t kDialogId = 552;
constexpr int16_t kOkItem = 1, kCancelItem = 2, kListClickItem = 3, kScrollItem = 4, kRelinkItem = 5;
constexpr int16_t kListItem = 6, kLocationItem = 8, kSizeItem = 9, kCreatedItem = 10, kModifiedItem = 11;
constexpr int16_t kFormatItem = 12, kRevealItem = 18;
constexpr int16_t kRowHeight = 16;
constexpr int16_t kRowTextLeft = 14;   // right of the padlock
constexpr int16_t kKeptFileMark = 336;  // 'BYBM': the padlock of the user's own files
// Texts of the audio messages (STR# 154).
constexpr int16_t kNotFoundText = 8, kHertzText = 9, kBitsText = 10, kMonoText = 11, kStereoText = 12;
constexpr int16_t kMovieText = 15;

Rect gListRect{};
// -1 means no row is selected.
int16_t gSelectedRow = -1;
// Set by a successful relink; it turns off Cancel and decides what happens on close.
bool gChanged = false;
// ModalDialog answers only an item number, so the filter keeps the click's position and time here.
EventRecord gLastClick{};

// Two pixels go to the frame: a list 162 pixels high shows (162 - 2) / 16 = 10 rows.
int16_t VisibleRows() { return int16_t((gListRect.bottom - gListRect.top - 2) / kRowHeight); }

void Append(Str255 s, const char* text) {
  Str255 p;
  c2pstrcpy(p, text);
  AppendPString(s, p);
}

void AppendMessage(Str255 s, int16_t item) {
  AppendPString(s, GetMessageString(item));
}

// The row's text: its number in three places, the file's name and its use count.
void RowText(int32_t row, Str255 text) {
  text[0] = 0;
  Handle alias;
  // Maps the list row to an index among the movie references and gives its alias, which may be
  // null.
  const int32_t index = GetListedRef(row, &alias);
  const uint8_t* entry = GetMovieRef(index);
  char head[16];
  // Row numbers are shown 1-based and padded to three places, so row 0 starts with "  1 ".
  std::snprintf(head, sizeof head, "%3d ", int(row + 1));
  Append(text, head);
  Str255 name;
  if (alias && GetReferencedFileName(alias, name, 63) == noErr)
    AppendPString(text, name);
  else
    Append(text, " Unknown Movie Reference");
  char uses[24];
  // A missing entry shows a use count of 0.
  std::snprintf(uses, sizeof uses, "  [%u]", unsigned(entry ? ReadU32BE(entry + kMovieRefUseCount) : 0));
  Append(text, uses);
}

// A file the program made for the song and deletes once nothing uses it has no mark; the
// others (the user's own files) carry the padlock.
bool IsKeptFile(int32_t row) {
  const uint8_t* entry = GetMovieRef(GetListedRef(row, nullptr));
  // A missing entry gets no padlock.
  return entry && !(GetMovieRefFlags(entry) & kMovieRefProgramMade);
}

// The selected row on the theme's highlight in its text colour, the others on the list's
// background.
void DrawRow(int32_t row, const Rect& frame) {
  const bool selected = row == gSelectedRow;
  SetThemeBackground(selected ? kThemeBrushPrimaryHighlightColor : kThemeBrushListViewBackground, 32, true);
  SetThemeTextColor(selected ? kThemeTextColorWhite : kThemeTextColorListView, 32, true);
  EraseRect(&frame);
  if (IsKeptFile(row)) DrawBitmapResourceInRow(kKeptFileMark, frame, int16_t(frame.left + 2));
  Str255 text;
  RowText(row, text);
  // The baseline sits 4 pixels above the row's bottom, and the text starts right of the padlock
  // column.
  MoveTo(int16_t(frame.left + kRowTextLeft), int16_t(frame.top + kRowHeight - 4));
  DrawString(text);
}

void DrawFileReferenceList(DialogRef, DialogItemIndex) {
  SetThemeBackground(kThemeBrushListViewBackground, 32, true);
  EraseRect(&gListRect);
  FrameRect(&gListRect);
  const int32_t first = GetListScrollValue(), count = CountAllListedRefs();
  // Draws only the rows that fit and that remain after the scroll value.
  for (int16_t k = 0; k < VisibleRows() && first + k < count; ++k) {
    const int16_t top = int16_t(gListRect.top + 1 + k * kRowHeight);
    DrawRow(first + k, Rect{top, int16_t(gListRect.left + 1), int16_t(top + kRowHeight), int16_t(gListRect.right - 1)});
  }
  // The dialog's active colours are put back so the other items draw normally after the list.
  SetThemeTextColor(kThemeTextColorDialogActive, 32, true);
  SetThemeBackground(kThemeBrushDialogBackgroundActive, 32, true);
}

void RedrawList() {
  GrafPtr saved = nullptr;
  GetPort(&saved);
  // The list is drawn into the dialog's port even when called from the scroll action or a click,
  // and the caller's port is restored.
  SetPort(GetDialogPort(gCurrentDialog));
  DrawFileReferenceList(gCurrentDialog, kListItem);
  if (saved) SetPort(saved);
}

void ScrollAction(ControlRef, ControlPartCode part) {
  // Installed as the scroll bar's action, so the list follows the thumb while the bar is being
  // tracked.
  HandleListScrollPart(part, VisibleRows());
  RedrawList();
}

void AppendDate(Str255 s, const UTCDateTime& date) {
  constexpr int64_t kSecondsBefore1970 = 2082844800;
  // UTCDateTime counts seconds since 1904 in 48 bits; subtracting the 1904 to 1970 gap gives the
  // Unix time that localtime_r expects.
  const std::time_t t = std::time_t((int64_t(date.highSeconds) << 32 | date.lowSeconds) - kSecondsBefore1970);
  std::tm local{};
  char text[40];
  // If conversion or formatting fails nothing is appended and the item stays empty.
  if (localtime_r(&t, &local) && std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local) > 0) Append(s, text);
}

// The size of the pictures of an open movie: width " x " height.
void AppendMovieBox(const uint8_t* entry, Str255 s) {
  // A reference kept by movie id has no Movie at hand and shows no size; otherwise the stored
  // field is read as the Movie.
  const Movie movie = (GetMovieRefFlags(entry) & kMovieRefByMovieId) ? 0 : ReadU32BE(entry + kMovieRefMovie);
  int16_t width = 0, height = 0;
  if (!movie || !GetMovieNaturalSize(movie, &width, &height)) return;
  char box[32];
  std::snprintf(box, sizeof box, "%d x %d", int(width), int(height));
  Append(s, box);
}

void FormatText(const uint8_t* entry, Str255 s) {
  s[0] = 0;
  char number[32];
  if (entry[kRefKind] == kRefKindMovie) {
    AppendMessage(s, kMovieText);
    AppendMovieBox(entry, s);
    return;
  }
  // The sample rate is rounded to a whole number, 44100.0 giving "44100", then the sample size,
  // then mono for 0 or 1 channels and stereo above.
  std::snprintf(number, sizeof number, "%.0f", double(ReadF32BE(entry + kMovieRefRate)));
  Append(s, number);
  AppendMessage(s, kHertzText);
  std::snprintf(number, sizeof number, "%u", unsigned(entry[kMovieRefSampleSize]));
  Append(s, number);
  AppendMessage(s, kBitsText);
  AppendMessage(s, entry[kMovieRefChannels] <= 1 ? kMonoText : kStereoText);
}

void ClearDetails() {
  const unsigned char kEmpty[] = {0};
  // Clears items 8 to 12 so details of the previous row do not linger.
  for (int16_t item = kLocationItem; item <= kFormatItem; ++item) SetDialogItemString(kEmpty, item);
}

// Not while sections play. While the song plays a relink stops it first (see Relink).
bool CanRelink() { return !gSectionMode; }

// The selected row's details; reveal and relink follow whether it holds a reference.
void ShowDetails() {
  Handle alias;
  const int32_t index = GetListedRef(gSelectedRow, &alias);
  const uint8_t* entry = GetMovieRef(index);
  ClearDetails();
  // A highlight of 255 dims the button: Reveal needs an entry with an alias, Relink an entry while
  // sections are not playing.
  HiliteControl(GetCurrentDialogControl(kRevealItem), entry && alias ? 0 : 255);
  HiliteControl(GetCurrentDialogControl(kRelinkItem), entry && CanRelink() ? 0 : 255);
  if (!entry) return;
  Str255 text;
  FSSpec file{};
  // An unresolved reference, a missing alias or a failed path shows only the not-found text,
  // leaving size, dates and format empty.
  if ((GetMovieRefFlags(entry) & kMovieRefUnresolved) || !alias || GetAliasPath(alias, text, &file) != noErr) {
    text[0] = 0;
    AppendMessage(text, kNotFoundText);
    SetDialogItemString(text, kLocationItem);
    return;
  }
  SetDialogItemString(text, kLocationItem);
  FormatText(entry, text);
  SetDialogItemString(text, kFormatItem);
  FSRef ref{};
  FSCatalogInfo info;
  // Without catalog information the size and dates stay empty while location and format are shown.
  if (FSpMakeFSRef(&file, &ref) != noErr ||
      FSGetCatalogInfo(&ref, kFSCatInfoCreateDate | kFSCatInfoContentMod | kFSCatInfoDataSizes, &info, nullptr,
                       nullptr, nullptr) != noErr)
    return;
  text[0] = 0;
  AppendByteSize(info.dataLogicalSize, text);
  SetDialogItemString(text, kSizeItem);
  text[0] = 0;
  AppendDate(text, info.createDate);
  SetDialogItemString(text, kCreatedItem);
  text[0] = 0;
  AppendDate(text, info.contentModDate);
  SetDialogItemString(text, kModifiedItem);
}

bool Filter() {
  if (gFilterEvent && gFilterEvent->what == mouseDown) gLastClick = *gFilterEvent;
  return SharedModalFilter();
}

// Declared ahead because ClickList relinks on a double click.
void Relink();

// A click on a row selects it; a second click on the selected row within the double-click
// time relinks it.
void ClickList() {
  // Keeps the time of the previous list click across calls.
  static uint32_t previousWhen = 0;
  Point local = gLastClick.where;
  QDGlobalToLocalPoint(GetWindowPort(GetDialogWindow(gCurrentDialog)), &local);
  // Clicks on the frame lines are ignored.
  if (local.v <= gListRect.top || local.v >= gListRect.bottom - 1 || local.h >= gListRect.right - 1) return;
  // With scroll value 4 and a click 35 pixels below the top, the row is 4 + 34 / 16 = 6.
  const int32_t row = GetListScrollValue() + (local.v - gListRect.top - 1) / kRowHeight;
  // A double click needs the same row within the double-click time; previousWhen is updated on
  // every list click.
  const bool twice = row == gSelectedRow && gLastClick.when - previousWhen <= GetDblTime();
  previousWhen = gLastClick.when;
  // A click below the last row clears the selection.
  gSelectedRow = int16_t(row < CountAllListedRefs() ? row : -1);
  ShowDetails();
  RedrawList();
  // The relink comes after the redraw so the selected row shows while the file dialog is up.
  if (twice && gSelectedRow >= 0) Relink();
}

void Relink() {
  const int32_t index = GetListedRef(gSelectedRow, nullptr);
  const uint8_t* entry = GetMovieRef(index);
  // Only audio references can be relinked.
  if (!entry || entry[kRefKind] != kRefKindAudio || !CanRelink()) return;
  const OSType types[] = {FourCC("AIFF"), FourCC("caff")};
  FSSpec file{};
  // Cancelling the file dialog leaves everything as it was.
  if (RunNavGetFileDialog(2, types, &file, kFindFileDialogKind, 0) != noErr) return;
  // The engine's streams read the entry's file while the song plays: it changes only once they stopped.
  if (IsClockTaskPlaying() || gTransportRunning) StopTransport(false);
  if (OSErr err = RelinkAudioReference(index, &file); err != noErr) {
    ReportError(err);
    return;
  }
  gChanged = true;
  HiliteControl(GetCurrentDialogControl(kCancelItem), 255);  // a relink cannot be taken back
  ShowDetails();
  RedrawList();
}

// Answers true when the dialog is to end as by Cancel.
bool Reveal() {
  Handle alias;
  GetListedRef(gSelectedRow, &alias);
  FSSpec file{};
  Boolean changed = false;
  // A reference that cannot be resolved silently does nothing.
  if (!alias || ResolveAliasNoUI(alias, &file, &changed) != noErr) return false;
  if (OSErr err = RevealInFinder(&file); err != noErr) {
    ReportError(err);
    return false;
  }
  return !gChanged;
}

void SetUpItems() {
  LoadDialogItemRect(kListItem);
  gListRect = gScratchRect;
  // itemDisable keeps ModalDialog from answering clicks on the drawn item; clicks reach the list
  // through kListClickItem.
  SetDialogItem(gCurrentDialog, int16_t(kListItem + gDialogIdBase), userItem + itemDisable,
                UserItemHandle(DrawFileReferenceList), &gListRect);
  // Starts the shared list state fresh for this dialog.
  gDialogList = DialogListState();
  gDialogList.scrollBar = GetCurrentDialogControl(kScrollItem);
  gDialogList.listItem = kListClickItem;
  gDialogList.rowHeight = kRowHeight;
  // Rows beyond the visible ones set the scroll range: 15 references with 10 visible give a
  // maximum of 5, and when all fit the bar is dimmed.
  const int32_t hidden = CountAllListedRefs() - VisibleRows();
  if (gDialogList.scrollBar) {
    SetControlMinimum(gDialogList.scrollBar, 0);
    SetControlMaximum(gDialogList.scrollBar, int16_t(hidden > 0 ? hidden : 0));
    SetControlAction(gDialogList.scrollBar, ScrollAction);
    HiliteControl(gDialogList.scrollBar, hidden > 0 ? 0 : 255);
  }
  SetListScrollValue(0);
}

}  // namespace

// Opens the folder holding the file: the path is cut at its last slash, and a file at the root
// keeps "/" itself.
OSErr RevealInFinder(const FSSpec* file) {
  std::string path = SpecToPath(file);
  const size_t slash = path.find_last_of('/');
  if (slash != std::string::npos) path.erase(slash == 0 ? 1 : slash);
  return OSErr(OpenWithDesktop(path.c_str()));
}

void RunFileReferencesDialog() {
  // Purged first so files deleted by the purge are not listed; with no references left no dialog
  // opens.
  DeleteUnusedMediaFile();
  if (CountAllListedRefs() == 0 || !OpenDialogById(kDialogId)) return;
  gSelectedRow = 0;
  gChanged = false;
  SetUpItems();
  ShowDetails();
  ShowCurrentDialog();
  int16_t item = 0;
  do {
    // The filter hook is set again before every ModalDialogKeepResFile call.
    gDialogFilterHook = Filter;
    item = ModalDialogKeepResFile();
    if (item == kListClickItem) ClickList();
    if (item == kRelinkItem) Relink();
    if (item == kRevealItem && Reveal()) item = kCancelItem;
  } while (item != kOkItem && item != kCancelItem && item != 0);
  CloseCurrentDialog();
  // Clears the shared list state so its scroll bar is not used after the dialog has closed.
  gDialogList = DialogListState();
  // A relink cannot be taken back (Cancel is off from then on): the song has changed.
  if (!gChanged) return;
  // After a relink the song is marked modified, unused media are purged again and the cached
  // overviews are discarded.
  SetSongModified();
  DeleteUnusedMediaFile();
  DiscardAllOverviews();
}
