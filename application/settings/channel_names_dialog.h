// The user's names of the host audio driver's input channels and output pairs (dialog 571,
// "Channel Names…" of the device settings): one name per channel, chosen from a pop-up and
// typed. OK writes both lists to the preferences file ('aIsN', 'aOsN', their ids kept in the
// device's 'mAdP' record, a fresh id for a list that has none), saves the record and takes the
// names in use, so that the channel pop-ups and the record inputs show them. Main thread.
#pragma once

#include <cstdint>

// Runs the dialog over the current one; 1 when OK stored the names, 0 otherwise.
int32_t RunChannelNamesDialog();
