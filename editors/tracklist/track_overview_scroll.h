// Scrolling the track window without drawing it whole: by whole rows (the track cells, meters
// and strips move together) or by pixel columns of the overview (the strips move; the marker
// band and ruler are drawn again). The pixels that stay in view are moved, the area they
// uncover is invalidated and drawn at once inside an update, through the device loop. A move
// the width or height of the area, or one that is not a whole number of pixels, draws the
// area whole.
#pragma once

#include <cstdint>

// Moves the first row shown by rows (held to the vertical bar's range) and the overview's left
// tick by columns pixels at the zoom (held to 1 and above), and shows the change; nothing
// when neither moved. The horizontal bar follows the left tick's bar.
void ScrollOverview(int32_t rows, int32_t columns);
// The overview's left tick becomes tick (at least 1), scrolled by the pixels between.
void ScrollOverviewToTick(int32_t tick);
