#include "editors/tracklist/track_menus.h"

int16_t RunRegionContextMenu(int16_t) { return 0; }
void RunTrackInstrumentPopUp(int16_t, const Rect*) {}
void RunTrackDeviceChannelMenu(int16_t, const Rect*) {}
