// The one main() of every test program. Each program runs with its own standard
// folders under a temporary folder, so no test touches the user's settings. Unless the caller
// says otherwise, a program loads the small General MIDI sound font (the large one takes a
// second in every process that starts the built-in synth) and searches no installed LV2
// collection (reading their descriptions takes another second); tests that open installed
// LV2 plug-ins set LV2_PATH themselves.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/test_support.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  zarin_test::TempFolder home;
  setenv("XDG_CONFIG_HOME", (home.path() + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home.path() + "/data").c_str(), 1);
  setenv("LV2_PATH", (home.path() + "/lv2").c_str(), 0);
  const char* smallFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  if (access(smallFont, R_OK) == 0) setenv("ZARIN_GM_SOUNDFONT", smallFont, 0);
  // MIDI stays in the process (virtual endpoints and the built-in synth) unless a test names
  // the JACK or ALSA driver: opening their clients takes a tenth of a second in every program.
  setenv("ZARIN_MIDI_DRIVERS", "virtual,synth", 0);
  return RUN_ALL_TESTS();
}
