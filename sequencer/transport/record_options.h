// The record-pass options: how a pass records (gRecordOptions), the remembered pass count of
// cycle recording and the option byte of recording with input quantize. The record-pass
// dialog ("rpset", editing/) edits them; the preferences keep them between runs; the record
// pass and the recorder read them.
//
// Main thread only.
#pragma once

#include <cstdint>

// Record option bits (gRecordOptions). Bits 0-2 are the record mode of the dialog's three
// radio buttons: 0 merge, kRecordOptionReplace, or kRecordOptionClick (merge with the click).
constexpr uint8_t kRecordOptionReplace = 0x01;       // recorded events replace those of the range
constexpr uint8_t kRecordOptionClick = 0x02;         // the click is switched on for recording
constexpr uint8_t kRecordOptionNoSnapshot = 0x10;    // no play-start snapshot is kept
constexpr uint8_t kRecordOptionCycle = 0x20;         // cycle-record mode
constexpr uint8_t kRecordOptionCycleReplace = 0x21;  // each pass replaces the cycle range
constexpr uint8_t kRecordOptionNoPlay = 0x40;        // the pass does not start playback
constexpr uint8_t kRecordOptionWaitForNote = 0x80;   // recording starts with the first note played
// The bits the dialog's mode radios, its snapshot radios and its cycle box store.
constexpr uint8_t kRecordOptionModeBits = 0x07;
constexpr uint8_t kRecordOptionDialogBits = 0x37;
extern uint8_t gRecordOptions;

// The pass count of cycle recording, at least 1 (the dialog shows it limited to the tracks a
// song still has room for).
extern uint8_t gRecordPassCount;
constexpr uint8_t kDefaultRecordPassCount = 1;

// The option byte of recording with input quantize: bit 2, the recorded notes are quantized
// with the input-quantize settings.
extern uint8_t gRecordQuantizeOptions;
constexpr uint8_t kRecordQuantizeInput = 0x04;

// The largest count-in the dialog takes, in bars (gCountInBars, gRecordCountInBars).
constexpr int32_t kMaxCountInBars = 15;
