/*
 * Defines the menu hooks table; both entries start null until installed.
 */
#include "editors/tracklist/track_menu_hooks.h"

TrackMenuHooks gTrackMenuHooks;
