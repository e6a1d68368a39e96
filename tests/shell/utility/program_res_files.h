// Fixtures' reset of the program's resource files: none open, as at start.
#pragma once

#include "platform/resources/resource_manager.h"
#include "base/resource_files.h"

namespace zarin_test {

// No resource file open, whatever a case that ran the program left open: the program's
// resources would put up alerts that wait for an answer or hide a case's own, and the
// program's file numbers are forgotten with them so that its next run opens them again.
inline void CloseProgramResFiles() {
  CloseAllResFiles();
  gAppResFile = -1;
  gPrefsResFile = -1;
}

}  // namespace zarin_test
