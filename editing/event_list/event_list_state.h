// The event list window's state (window kind 7): the column edges, the row being drawn, the
// song-position marker's row, the cached top row, the open field edit's rectangle and lock,
// the scroll scale, and which kinds and controllers are listed. One static record, in memory
// only; every position is in the window's local pixels.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"
#include "platform/quickdraw/quickdraw_types.h"

// Columns, left to right.
enum : int16_t {
  kEventListMarkColumn = 0,
  kEventListBarColumn = 1,
  kEventListBeatColumn = 2,
  kEventListTickColumn = 3,
  // In time-code mode the time takes columns 1..5; in bar mode 4 and 5 have no width.
  kEventListHoursColumn = 1,
  kEventListSubframesColumn = 5,
  kEventListKindColumn = 6,
  kEventListChannelColumn = 7,
  kEventListData1Column = 8,
  kEventListData2Column = 9,
  kEventListData3Column = 10,
  kEventListLengthColumn = 11,
  kEventListColumnCount = 12,
};

// 'STR#' 141: the kinds' labels, the column titles and the menus' texts.
constexpr int16_t kEventListTextsId = 141;
// Items of 'STR#' 141.
enum : int16_t {
  kEventListNoteText = 1,
  kEventListDataEventText = 7,   // also the widest kind label
  kEventListLongEventMenuText = 8,
  kEventListMutedNoteText = 9,
  kEventListPolyText = 10,
  kEventListControllerText = 11,
  kEventListProgramText = 12,
  kEventListPressureText = 13,
  kEventListBendText = 14,
  kEventListLongEventText = 15,
  kEventListOtherText = 16,
  kEventListEndText = 17,
  kEventListTrackText = 22,
  kEventListSetUpText = 24,
  kEventListKindTitle = 28,
  kEventListHoursTitle = 33,  // 33..37: the time-code columns' titles
  kEventListControllerFilterText = 39,
  kEventListPositionTitle = 40,
};

struct EventListState {
  int16_t columnLeft[kEventListColumnCount] = {};
  int16_t columnRight[kEventListColumnCount] = {};
  int16_t idealWidth = 0;
  uint8_t timeCode = 0;       // the columns are laid out for time code (hours to subframes)
  int32_t rowCounter = 0;     // visible row drawn or hit (0: the top row)
  int32_t playMarkerRow = -1; // visible row carrying the song-position marker, -1 none
  uint32_t topRowOffset = 0;  // byte offset of the top row's event in the track's list
  uint32_t topRowTrack = 0;   // track number the offset belongs to
  int32_t topRowIndex = 0;    // the listed row the offset shows
  uint32_t topRowListSize = 0;   // the list's size and the song's edit count when it was
  uint32_t topRowEditCount = 0;  // taken: any change of either takes it again
  uint8_t rebuild = 1;        // the top row is taken again from the scroll position
  uint8_t rowDrawn = 0;
  uint8_t editLock = 0;       // set while an edit's next field opens (no re-entry)
  Rect editRect{};            // the row whose field is being edited; empty: no edit
  int32_t scrollScale = 1;    // rows per scroll-bar step
  // The top row a scroll asked for, exact where the bar's steps are coarser than a row: it
  // holds while the bar shows its step (-1: the bar's row).
  int32_t wantedTopRow = -1;
  int32_t lastTopRow = 0;     // the top row that shows the end row last
  uint16_t displayMask = 0xFFFF;  // bit per listed kind (EventListMaskBit)
  uint8_t controllerMask[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
};
extern EventListState gEventListState;

// Item n of 'STR#' 141 (empty when missing), in a buffer of its own.
ConstStringPtr GetEventListText(int16_t n);
