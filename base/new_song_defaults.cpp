/*
 * This is the one shared instance, and every field starts at zero.
 */
#include "base/new_song_defaults.h"

NewSongDefaults gNewSongDefaults;
