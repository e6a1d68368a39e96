/*
 * Holds the one hooks table; each entry starts null until filled.
 */
#include "editors/tracklist/track_list_hooks.h"

TrackListHooks gTrackListHooks;
