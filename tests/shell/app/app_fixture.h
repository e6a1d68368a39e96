// Runs the program's start-up headless with the application's own resource file, drives the
// event loop with a bound, and runs the shutdown.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/events/carbon_events.h"
#include "tests/test_support.h"

namespace app_test {

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Runs the event loop as the program does, until the quit flag ends it; false when it
  // had to be ended after `limitSeconds` instead. A raised quit flag is served by the idle
  // timer at once rather than at its next firing.
  bool RunUntilQuit(double limitSeconds = 20);
  // Posts a raw key-down with the character, key code and modifiers.
  void PostKey(char ch, UInt32 keyCode, UInt32 modifiers);
  // Runs `action` once from an event-loop timer, at its first firing from `seconds` on at which
  // the events posted before have been handled, so that it sees what an earlier action's
  // events did.
  void After(double seconds, void (*action)());

  std::unique_ptr<zarin_test::ScopedEnv> headless_;
  std::unique_ptr<zarin_test::ScopedEnv> resources_;
  // Each case starts with no preferences, as a first run does: what an earlier case chose and
  // kept (an audio device, its buffer size) does not reach it.
  std::unique_ptr<zarin_test::TempFolder> preferences_;
  std::unique_ptr<zarin_test::ScopedEnv> preferencesFolder_;
};

}  // namespace app_test
