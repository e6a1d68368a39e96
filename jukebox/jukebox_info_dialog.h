// The information dialog of one jukebox entry (DLOG 568): the file's path, compression,
// sample rate, bits and channels, until OK.
#pragma once

#include <cstdint>

// Shows the dialog for the entry; an error met before it is reported with the error alert.
void ShowJukeboxEntryInfo(int32_t entry);
