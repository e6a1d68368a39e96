// The record options dialogs of the Options menu: "rfilter" chooses which kinds of incoming
// MIDI data a recording keeps (bits 0-8, 10 and 16 of gMidiInputFlags), "rpset" the
// record-pass options (sequencer/transport/record_options.h), the count-ins and the pass
// count, and opens the input-quantize settings. Both change their settings only on OK.
//
// Main thread only.
#pragma once

#include <cstdint>

// View ids of "rfilter": boxes 3..11 show bits 0..8, box 12 bit 10, box 13 bit 16.
enum : int32_t {
  kRfilterFirstClassBox = 3,
  kRfilterClassBoxes = 9,
  kRfilterPunchOptionBox = 12,
  kRfilterSpareOptionBox = 13,
};

// View ids of "rpset".
enum : int32_t {
  kRpsetMergeRadio = 3,
  kRpsetReplaceRadio = 4,
  kRpsetClickRadio = 5,
  kRpsetCountInField = 6,
  kRpsetRecordCountInField = 7,
  kRpsetCountInArrows = 8,
  kRpsetPassCountField = 14,
  kRpsetPassCountArrows = 15,
  kRpsetStartAtOnceRadio = 16,
  kRpsetWaitForNoteRadio = 17,
  kRpsetSnapshotRadio = 21,
  kRpsetNoSnapshotRadio = 22,
  kRpsetQuantizeBox = 23,
  kRpsetQuantizeCommand = 24,
  kRpsetCycleBox = 25,
};

// The most passes a song's tracks leave room for: 48 minus its tracks, at least 1.
int32_t RecordPassCountLimit();
// The new word of the filter dialog: the boxes' bits over the bits it does not edit.
uint32_t MergeInputFilterBits(uint32_t old, uint32_t chosen);

// Options items 1 and 2 (declared with the editing commands): RunRfilterDialog, RunRpsetDialog.
