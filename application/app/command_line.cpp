/*
 * Sorts the program's arguments into document paths and the help option, printing the usage or an
 * error as needed.
 */
#include "application/app/command_line.h"

#include <cstdio>

namespace {

constexpr const char* kUsage =
    "Usage: zarin [OPTION]... [FILE]...\n"
    "Starts Zarin and opens the song documents and MIDI files given.\n"
    "\n"
    "  -h, --help   show this help and exit\n"
    "  --           every argument after it is a file, even one that starts with '-'\n"
    "\n"
    "Environment:\n"
    "  DISPLAY          the X display the program's window opens on (or WAYLAND_DISPLAY)\n"
    "  ZARIN_HEADLESS   1: run without a window, for scripts (no display needed)\n"
    "  ZARIN_SCREEN     WIDTHxHEIGHT: the size of the program's screen in pixels\n";

}  // namespace

CommandLineAction ReadCommandLine(const std::vector<std::string>& args, std::vector<std::string>* documents) {
  bool onlyFiles = false;
  for (const std::string& arg : args) {
    // A lone "-" or an empty argument is shorter than 2, so it counts as a document; after "--"
    // every argument does.
    if (onlyFiles || arg.size() < 2 || arg[0] != '-') {
      documents->push_back(arg);
    } else if (arg == "--") {
      onlyFiles = true;
    } else if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      // Reading stops here; documents collected before the option stay in *documents.
      return kExitSucceeded;
    } else {
      std::fprintf(stderr, "zarin: unknown option '%s'\nTry 'zarin --help' for the options.\n", arg.c_str());
      // Any unknown option ends reading at once.
      return kExitFailed;
    }
  }
  return kRunProgram;
}
