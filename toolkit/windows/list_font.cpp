#include "toolkit/windows/list_font.h"

#include <algorithm>
#include <cstring>

#include "media/jukebox/jukebox_hooks.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text.h"
#include "platform/windows/windows.h"
#include "toolkit/drawing/row_metrics.h"
#include "toolkit/drawing/text_drawing.h"
#include "toolkit/drawing/track_row_font.h"
#include "toolkit/windows/app_windows.h"
#include "toolkit/windows/editor_panes.h"
#include "toolkit/windows/window_sizing.h"
#include "song/model/window_redraw.h"

unsigned char gListFontName[kMaxListFontName + 1] = {0};

namespace {

// The extra pixels of a track row over the font's line height.
constexpr int16_t kTrackRowExtra = 3;
// The windows that draw their rows in the list font, and the info panel's largest size.
constexpr int16_t kListFontKinds[] = {kEventListKind,        kConductorListKind, kTrackWindowKind,
                                      kMainEditorWindowKind, kSongListKind,      kMarkerListKind};
constexpr int16_t kInfoPanelMaxFontSize = 11;
// Below the track window's rows and the song list's rows: their headers.
constexpr int16_t kTrackWindowHeader = 47;

void SetWindowFont(int16_t kind, int16_t size) {
  WindowRef window = GetAppWindowRef(GetWindowForKind(kind));
  if (!window) return;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPortWindowPort(window);
  TextFont(gDefaultFontId);
  TextSize(size);
  if (saved) SetPort(saved);
}

// The list windows, the performance windows' remote control, the info panel (at most 11
// points), and the jukebox unless it has a font of its own.
void GiveWindowsTheListFont() {
  for (int16_t kind : kListFontKinds) SetWindowFont(kind, gDefaultFontSize);
  SetWindowFont(kRemoteControlKind, gDefaultFontSize);
  SetWindowFont(kInfoPanelWindowKind, std::min(gDefaultFontSize, kInfoPanelMaxFontSize));
  JukeboxListFontChanged(gDefaultFontId, gDefaultFontSize);
}

// The song list and the track window keep the rows they showed, at the new row heights.
void ResizeListWindows(int16_t songRows, int16_t trackRows) {
  if (AppWindow* songs = GetWindowForKind(kSongListKind); songs && songRows > 0)
    SetAppWindowHeight(songs, int16_t(songRows * gSongListRowHeight + kSongListHeaderHeight));
  if (AppWindow* tracks = GetWindowForKind(kTrackWindowKind); tracks && trackRows > 0)
    SetAppWindowHeight(tracks, int16_t(trackRows * gTrackRowHeight + kTrackWindowHeader));
  RecordWindowLayoutFromWindows(false);
}

}  // namespace

int16_t ListFontSize(int16_t size) {
  if (size <= 0) return kListFontDefaultSize;
  return std::min(size, kListFontMaxSize);
}

void SetListFont(int16_t fontId, int16_t size, bool relayout) {
  if (fontId == 0) {
    fontId = 1;
    size = kListFontDefaultSize;
  }
  const int16_t songRows = GetSongListVisibleRows(), trackRows = GetTrackWindowVisibleRows();
  const int16_t songRowHeight = gSongListRowHeight, trackRowHeight = gTrackRowHeight;
  gDefaultFontId = fontId;
  gDefaultFontSize = ListFontSize(size);
  UpdateDefaultFontInfo();
  SetTrackRowFont(kTrackRowExtra);
  SetTrackRowHeight(std::max(gTrackRowHeight, gStandardLineHeight));
  GiveWindowsTheListFont();
  if (!relayout) return;
  // Only a window whose rows changed height is sized anew: the same font again (a song that
  // names the font in use) leaves every window as large as it is, part of a row included.
  ResizeListWindows(gSongListRowHeight != songRowHeight ? songRows : 0,
                    gTrackRowHeight != trackRowHeight ? trackRows : 0);
  LayoutEditorPanes();
  RedrawAll(1);
}

void SetListFontByName(ConstStr255Param name, int16_t size, bool relayout) {
  uint8_t length = name ? std::min<uint8_t>(name[0], kMaxListFontName) : 0;
  gListFontName[0] = length;
  if (length) std::memcpy(gListFontName + 1, name + 1, length);
  short font = 0;
  if (length) GetFNum(gListFontName, &font);
  SetListFont(font == 0 ? 1 : font, size, relayout);
}
