// The info panel where a first start places it, as the recording tests read it: its counter
// shows the song position and moves while the song does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/acceptance/user_session.h"

namespace acceptance {

// The counter, in the program's window.
constexpr int kCounterLeft = 106, kCounterTop = 534, kCounterRight = 224, kCounterBottom = 556;

// The button row (stop, play, the Click indicator) and the sync source's label, whose press
// opens the pop-up of the sync sources, its top left corner at the point pressed.
constexpr int kPanelButtonRow = 591;
constexpr int kPanelRewindX = 115, kPanelStopX = 155, kPanelPlayX = 175, kPanelClickX = 408;
constexpr int kSyncLabelX = 294, kSyncLabelY = 577, kSyncLabelWidth = 120, kSyncLabelHeight = 14;
// The locator memory buttons under the time read-out: Store, then memories 1 to 4.
constexpr int kLocatorButtonRow = 560, kLocatorStoreX = 251, kLocatorMemoryX = 278, kLocatorMemoryStep = 18;
constexpr int kLocatorMemoryWidth = 16, kLocatorButtonHeight = 11;

// Memory n's button (1..4) as the X server shows it now.
inline std::vector<uint32_t> LocatorMemoryButton(UserSession& session, int n) {
  const int x = kLocatorMemoryX + kLocatorMemoryStep * (n - 1);
  return session.x().Grab(x - kLocatorMemoryWidth / 2, kLocatorButtonRow - kLocatorButtonHeight / 2,
                          x + kLocatorMemoryWidth / 2, kLocatorButtonRow + kLocatorButtonHeight / 2);
}

// The rows of a pop-up menu.
constexpr int kPopUpMenuRow = 21;

inline void PressPanelButton(UserSession& session, int x) { session.x().Drag(x, kPanelButtonRow, x, kPanelButtonRow); }

// The sync source's label as the X server shows it now.
inline std::vector<uint32_t> SyncSourceLabel(UserSession& session) {
  return session.x().Grab(kSyncLabelX - kSyncLabelWidth / 2, kSyncLabelY - kSyncLabelHeight / 2,
                          kSyncLabelX + kSyncLabelWidth / 2, kSyncLabelY + kSyncLabelHeight / 2);
}

// The sync source of the pop-up's row (1 internal, 2 internal with the audio clock, 4 MIDI
// clock) chosen from the sync label; "" or what went wrong.
inline std::string ChooseSyncSourceRow(UserSession& session, int row) {
  const std::vector<uint32_t> before = SyncSourceLabel(session);
  // The pop-up opens below and right of the point pressed, one source a row.
  if (!session.x().PopUpDrag(kSyncLabelX, kSyncLabelY, kSyncLabelX + 60, kSyncLabelY + kPopUpMenuRow * (2 * row - 1) / 2))
    return "no sync pop-up\n" + session.Errors();
  if (!session.WaitUntilSettled()) return "the program did not settle after the pop-up";
  return before != SyncSourceLabel(session) ? "" : "the sync source did not change";
}

// The counter's pixels as the X server shows them now.
inline std::vector<uint32_t> InfoPanelCounter(UserSession& session) {
  return session.x().Grab(kCounterLeft, kCounterTop, kCounterRight, kCounterBottom);
}

// The counter's bar field: a click opens it for typing.
constexpr int kBarFieldX = 112, kBarFieldY = (kCounterTop + kCounterBottom) / 2;

// The counter's bar field clicked open and the number typed into it; false when the field
// did not show the typing. The typing stays open (Return ends it).
inline bool TypeIntoBarField(UserSession& session, const std::string& number) {
  const std::vector<uint32_t> shown = InfoPanelCounter(session);
  session.x().Click(kBarFieldX, kBarFieldY);
  if (!session.WaitUntilSettled()) return false;
  session.Type(number);
  return WaitUntil([&] { return InfoPanelCounter(session) != shown; }) && session.WaitUntilSettled();
}

// Waits (up to the time) until the counter shows other than `shown`: the song moved on from
// where it stood then (a count-in, which leaves the position where it is, is over).
inline bool WaitUntilCounterMoves(UserSession& session, const std::vector<uint32_t>& shown,
                                  double seconds = kStepWait) {
  return WaitUntil([&] { return InfoPanelCounter(session) != shown; }, seconds);
}

}  // namespace acceptance
