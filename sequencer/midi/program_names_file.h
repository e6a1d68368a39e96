// The program-names file: the instrument assignments kept between runs, "ZarinProgramNames"
// beside the preferences file (type 'MPN ', creator 'V|ov'). Data fork: u16 version (932),
// then the assignments section of the preferences form (song/prefs/preferences_assignments.h).
#pragma once

#include "platform/files/files.h"

constexpr uint16_t kProgramNamesVersion = 932;
constexpr OSErr kProgramNamesDamagedErr = -2097;

OSErr GetProgramNamesFileSpec(FSSpec* fileSpec);
// Reads the file and makes its assignments the program's. A missing file answers fnfErr; a
// damaged one (a block that does not fit, a list whose names or events do not fit their
// bytes) answers its error or kProgramNamesDamagedErr and leaves the assignments as they were.
OSErr ReadProgramNamesFile();
// Writes the assignments through a temporary file: a failure leaves the old file as it was.
OSErr WriteProgramNamesFile();
// At start-up: reads the file; a damaged one is set aside (the user is told) and the
// assignments of the preferences stay.
void LoadProgramNames();
