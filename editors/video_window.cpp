#include "editors/video_window.h"

#include <algorithm>

#include "media/movie/movie_time.h"
#include "media/movie/song_movie.h"
#include "platform/quickdraw/colors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/ports.h"
#include "platform/windows/windows.h"
#include "sequencer/clock/sequencer_clock.h"
#include "sequencer/clock/transport_clock.h"
#include "toolkit/windows/app_windows.h"

namespace {

constexpr int16_t kDefaultWidth = 320;
constexpr int16_t kDefaultHeight = 240;
constexpr int16_t kWindowLeft = 420;
constexpr int16_t kWindowTop = 80;
constexpr int16_t kLargestSide = 720;

Movie gShownMovie = 0;        // the movie the window was last opened for
int32_t gDrawnTime = -1;      // the movie time last drawn
// A locate made while a stop was on its way (a wind while playing): the movie goes there once
// the song has stopped. 0: none.
uint32_t gLocateAfterStop = 0;

WindowRef VideoWindow() {
  AppWindow* w = GetWindowForKind(kMovieWindowKind);
  return w ? w->window : nullptr;
}

// The window's size: the movie's pictures, the longer side at most kLargestSide.
void PictureSize(int16_t* width, int16_t* height) {
  *width = kDefaultWidth;
  *height = kDefaultHeight;
  if (!gCurrentMovie || !GetMovieNaturalSize(gCurrentMovie, width, height)) return;
  int16_t longest = std::max(*width, *height);
  if (longest <= kLargestSide) return;
  *width = int16_t(*width * kLargestSide / longest);
  *height = int16_t(*height * kLargestSide / longest);
}

void MakeVideoWindow() {
  int16_t width = 0, height = 0;
  PictureSize(&width, &height);
  Rect bounds{kWindowTop, kWindowLeft, int16_t(kWindowTop + height), int16_t(kWindowLeft + width)};
  CreatePlaceholderAppWindow(GetWindowSlot(kMovieWindowKind), &gMovieWindowRecord, kMovieWindowKind, "Movie", bounds);
}

void ShowVideoWindow() {
  if (!VideoWindow()) MakeVideoWindow();
  else {
    int16_t width = 0, height = 0;
    PictureSize(&width, &height);
    SizeWindow(VideoWindow(), width, height, true);
  }
  if (WindowRef window = VideoWindow()) {
    ShowWindow(window);
    SelectWindow(window);
    gDrawnTime = -1;
  }
}

// The playing clock was told to stop (its ticks are halted) and has not stopped yet.
bool IsStopComing() { return IsClockTaskPlaying() && (gTransportClock.flags.load() & kClockFlagHalted); }

// The frame at the movie's time, drawn into the window now.
void DrawFrameNow() {
  WindowRef window = VideoWindow();
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPortWindowPort(window);
  DrawVideoWindow();
  if (saved) SetPort(saved);
}

}  // namespace

void ToggleVideoWindow() {
  if (IsVideoWindowShown()) HideWindow(VideoWindow());
  else ShowVideoWindow();
}

bool IsVideoWindowShown() { return VideoWindow() && IsWindowVisible(VideoWindow()); }

void DrawVideoWindow() {
  WindowRef window = VideoWindow();
  if (!window) return;
  Rect box;
  GetWindowPortBounds(window, &box);
  RGBColor black{0, 0, 0};
  RGBForeColor(&black);
  PaintRect(&box);
  gDrawnTime = gCurrentMovie ? GetMovieTime(gCurrentMovie) : -1;
  if (gCurrentMovie) UpdateMovie(gCurrentMovie, &box);
}

void VideoWindowIdle() {
  if (gCurrentMovie != gShownMovie) {
    gShownMovie = gCurrentMovie;
    int16_t width = 0, height = 0;
    if (gCurrentMovie && GetMovieNaturalSize(gCurrentMovie, &width, &height)) ShowVideoWindow();
    else if (WindowRef window = VideoWindow()) {
      Rect box;
      InvalWindowRect(window, GetWindowPortBounds(window, &box));
    }
  }
  if (gLocateAfterStop != 0 && !IsStopComing()) {
    const uint32_t tick = gLocateAfterStop;
    gLocateAfterStop = 0;
    if (!IsClockTaskPlaying()) FollowLocateInVideoWindow(tick);  // else a new pass took over
  }
  if (gCurrentMovie && IsVideoWindowShown() && GetMovieTime(gCurrentMovie) != gDrawnTime) DrawFrameNow();
}

void FollowLocateInVideoWindow(uint32_t tick) {
  if (!gCurrentMovie) return;
  if (IsClockTaskPlaying()) {
    if (IsStopComing()) gLocateAfterStop = tick == 0 ? 1 : tick;
    return;
  }
  SeekMovieToPosition(tick);
  if (IsVideoWindowShown()) DrawFrameNow();
}
