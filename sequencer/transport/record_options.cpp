/*
 * Defines the three record-pass option bytes, all zero except the pass count, which starts at its
 * default.
 */
#include "sequencer/transport/record_options.h"

uint8_t gRecordOptions = 0;
uint8_t gRecordPassCount = kDefaultRecordPassCount;
uint8_t gRecordQuantizeOptions = 0;
