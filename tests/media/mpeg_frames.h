// Damaged MPEG audio for the tests of lossy streams: the frames of an MPEG-1 Layer III stream
// walked by their headers, and the side information of the middle one overwritten, so that a
// decoder refuses that frame alone (its header stays, the stream stays in step).
#pragma once

#include <cstddef>
#include <string>

namespace zarin_test {

// The middle frame of the MPEG-1 Layer III frames that follow one another from `from` on in
// `bytes` damaged; false when fewer than 20 frames follow there.
bool DamageMiddleMpegFrame(std::string* bytes, size_t from);

}  // namespace zarin_test
