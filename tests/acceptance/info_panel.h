// The info panel where a first start places it, as the recording tests read it: its counter
// shows the song position and moves while the song does.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/acceptance/user_session.h"

namespace acceptance {

// The counter, in the program's window.
constexpr int kCounterLeft = 106, kCounterTop = 534, kCounterRight = 224, kCounterBottom = 556;

// The counter's pixels as the X server shows them now.
inline std::vector<uint32_t> InfoPanelCounter(UserSession& session) {
  return session.x().Grab(kCounterLeft, kCounterTop, kCounterRight, kCounterBottom);
}

// Waits (up to the time) until the counter shows other than `shown`: the song moved on from
// where it stood then (a count-in, which leaves the position where it is, is over).
inline bool WaitUntilCounterMoves(UserSession& session, const std::vector<uint32_t>& shown,
                                  double seconds = kStepWait) {
  return WaitUntil([&] { return InfoPanelCounter(session) != shown; }, seconds);
}

}  // namespace acceptance
