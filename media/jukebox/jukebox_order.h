// The jukebox's play order: built, repaired after a load, shuffled, reversed and sorted by a
// column. Shuffle, reverse and sort move only the shown rows (the first gJukeboxRowCount
// positions); the hidden entries stay behind them.
#pragma once

#include <cstdint>

#include "platform/memory/mac_types.h"

// Sort columns of gJukeboxSortColumn.
enum : int32_t {
  kJukeboxSortNone = 0,      // list order
  kJukeboxSortTitle = 1,
  kJukeboxSortArtist = 2,
  kJukeboxSortDuration = 3,
  kJukeboxSortAlbum = 4,
  kJukeboxSortCreated = 5,   // newest first
  kJukeboxSortModified = 6,  // newest first
  kJukeboxSortYear = 7,      // newest first
  kJukeboxSortSize = 8,
  kJukeboxSortBitRate = 9,
  kJukeboxSortFormat = 10,
  kJukeboxSortColumns = 11,
};

// A new order: the shown entries in list order, then the hidden ones. -108 (order left empty)
// when the memory reserve refuses it.
OSErr BuildJukeboxOrder();
// Mends an order read from a file: every shown position names a distinct entry inside the
// list and the hidden ones follow. 1 when it was sound (or there is none), 0 when mended.
int32_t RepairJukeboxOrder();
// A new order with the shown rows shuffled (rowCount × 4 swaps of random positions).
OSErr ShuffleJukeboxOrder();
// Reverses the shown rows; the current entry keeps being current.
void ReverseJukeboxOrder();
// Sorts by gJukeboxSortColumn (or shuffles when the window's shuffle is on); the current
// entry stays current.
void ReorderJukeboxList();
// Copies the order into gJukeboxSavedOrder.
void SaveJukeboxOrder();
// The play order made again from the saved one: its shown entries in their saved order (at
// most n of them), then the hidden ones; gJukeboxRowCount becomes the number of shown rows.
// 1 (nothing changed) when there is no saved order, or it does not name every entry once.
int32_t RestoreJukeboxOrder(int32_t n);

// SortArray's callbacks over the order's values.
int32_t CompareJukeboxEntries(void* order, int32_t i, int32_t j);
void SwapJukeboxOrder(void* order, int32_t i, int32_t j);
