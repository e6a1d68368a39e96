// The built-in synth's instruments a song plays, told to the synth when the song is opened or
// becomes current, so that it reads their samples in the background before Play rather than
// at their first notes (which would then sound late). Main thread.
#pragma once

#include <vector>

#include "platform/coremidi/builtin_synth.h"

// The instruments the current song's tracks select on the built-in synth (through the
// QuickTime Music output or a port of the synth's destination, their own or their
// instrument's): every program change, with the bank selected before it on its track and
// channel (channel 10 a drum kit), and, when any track plays the synth, the piano and the
// standard kit that a channel opens with and every reset selects. Each once.
std::vector<BuiltInSynthInstrument> SongSynthInstruments();
// Asks the synth to read the samples of SongSynthInstruments.
void PreloadSongSynthInstruments();
// The same from the idle pass once a song was edited (a program changed, say) since it last
// asked, while the song does not play; true when it asked.
bool PreloadEditedSongSynthInstruments();
