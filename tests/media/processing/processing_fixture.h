// Shared set-up of the processing tests: a fresh song with an undo ring, audio files imported
// onto tracks as the user imports them (a ramp the test writes, alsa-utils' own WAVE file
// converted by the import), the time selection set in frames, and the track's samples read
// back through its regions.
#pragma once

#include <gtest/gtest.h>

#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

#include "media/import/media_file_names.h"
#include "platform/memory/mac_types.h"
#include "tests/song/undo/undo_fixture.h"
#include "tests/test_support.h"

class ProcessingFixture : public UndoFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A 16-bit AIFF of frames frames at 48000 Hz: channel 0 the rising ramp (frame x step) mod
  // 65536 as a signed value, channel 1 (stereo) the falling one.
  std::string WriteRamp(const std::string& name, int16_t channels, int64_t frames, int32_t step);
  // A 16-bit AIFF of the given samples (interleaved).
  std::string WriteSamples(const std::string& name, int16_t channels, const std::vector<int16_t>& samples,
                           double rate = 48000.0);
  // Imports the file onto a new track (the first import takes the empty first track), which
  // becomes current and the only selected one.
  void Import(const std::string& path);
  // The time selection over the frames [a, b) of the current track's audio at its rate.
  void SelectFrames(int64_t a, int64_t b);
  // The current track's selection in frames as the program converts it.
  void SelectionFrames(int64_t* a, int64_t* b);
  // The current track's samples (interleaved, 16-bit) from frame a on.
  std::vector<int16_t> Samples(int64_t a, int64_t frames);
  // The bytes of the current track's region list, and the files in the test's folder.
  std::vector<uint8_t> RegionBytes();
  std::vector<std::string> FolderFiles();
  int16_t Channels();

  zarin_test::TempFolder folder_;
  int32_t errorsShown_ = 0;
};

// The samples libsndfile reads from a file, as 16-bit values.
std::vector<int16_t> ReadWithSndfile(const std::string& path, SF_INFO* info);
