/*
 * Appends a count of seconds to a Pascal string as m:ss, or hh:mm:ss with hours, and hands back
 * the minutes and seconds it shows. The frames form divides by the jukebox's rate first. Both
 * pieces of text go through AppendText, which stops the text at 255 characters instead of writing
 * past that.
 */
#include "media/jukebox/jukebox_time_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "media/jukebox/jukebox_player.h"

namespace {

void AppendText(Str255 text, const char* more) {
  size_t n = std::min<size_t>(std::strlen(more), size_t(255 - text[0]));
  std::memcpy(text + 1 + text[0], more, n);
  text[0] = uint8_t(text[0] + n);
}

}  // namespace

void FormatJukeboxTime(double s, Str255 text, int32_t* minutesOut, int32_t* secondsOut, bool showHours, bool round) {
  bool above = s > 0.5;
  if (round) s += 0.5;
  char buffer[32];
  if (showHours) {
    int32_t h = int32_t(s / 3600);
    std::snprintf(buffer, sizeof buffer, "%02d:", h);
    AppendText(text, buffer);
    // E.g. 3725 s: h = 1 leaves 125, which gives 2 minutes 5 seconds and the text "01:02:05".
    if (h != 0) s -= h * 3600.0;
  }
  int32_t minutes = int32_t(s / 60);
  int32_t seconds = int32_t(s - minutes * 60.0);
  if (round && above && minutes == 0 && seconds == 0) seconds = 1;
  std::snprintf(buffer, sizeof buffer, showHours ? "%02d:%02d" : "%d:%02d", minutes, seconds);
  AppendText(text, buffer);
  if (minutesOut) *minutesOut = minutes;
  if (secondsOut) *secondsOut = seconds;
}

bool FormatJukeboxFrames(double frames, Str255 text, int32_t* minutes, int32_t* secs, bool showHours, bool round) {
  float rate = GetJukeboxRate();
  if (rate <= 0.0f) return false;
  FormatJukeboxTime(frames / rate, text, minutes, secs, showHours, round);
  return true;
}
