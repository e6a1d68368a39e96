// The three buttons in the track window overview's corner (left of the marker band, above the
// position readout), 18 pixels apart: the event-index resolution (a pop-up of 'STR#' 134: the
// resolution becomes 9 - the item, the indexes are built again), the snap mode (a pop-up of
// 'STR#' 133: the mode becomes the item - 1) and "select every track". The pressed button is
// drawn highlighted while its pop-up is up.
#pragma once

#include <cstdint>

#include "platform/quickdraw/quickdraw_types.h"

struct OverviewFrame;

constexpr int16_t kOverviewButtonCount = 3;
constexpr int16_t kOverviewButtonSpacing = 18;
constexpr int16_t kOverviewButtonSize = 16;
constexpr int16_t kOverviewResolutionTexts = 134;
constexpr int16_t kOverviewSnapTexts = 133;

Rect GetOverviewButtonRect(const OverviewFrame& f, int16_t n);
// The button under the point, -1 for none.
int16_t FindOverviewButton(Point local, const OverviewFrame& f);
// The buttons, pressed (0..2, -1 none) highlighted.
void DrawOverviewButtons(const OverviewFrame& f, int16_t pressed);
// The choices of the two pop-ups (items from 1): what the resolution and the snap mode become.
int16_t OverviewResolutionForItem(int32_t item);
int32_t OverviewItemForResolution(int16_t resolution);
// Runs button n as clicked (the track window's port current).
void RunOverviewButton(int16_t n, const OverviewFrame& f);
// The position readout's box in the ruler's corner and its text: the snapped tick under the
// mouse as bar and beat.
Rect GetOverviewReadoutRect(const OverviewFrame& f);
void DrawOverviewReadout(const OverviewFrame& f, int32_t tick);
// The idle step while the track window is in front: the readout follows the mouse over the
// strips (drawn only when the snapped tick changed).
void UpdateOverviewReadout();
