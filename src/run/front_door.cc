/*
 * Answers the two informational options with a ready text and leaves every other command line to
 * the caller, signalled by nullopt. It prints nothing and opens nothing itself.
 */
#include "run/front_door.h"

#include <string_view>

namespace glem2 {
namespace {

// The default output name stands here as plain text, so a change to kDefaultOutputName has to be
// repeated in it.
constexpr std::string_view kHelp =
    "Usage: glem2 INPUT [OUTPUT] [MARGIN]\n"
    "       glem2 --help | --version\n"
    "\n"
    "Copies the text file INPUT to OUTPUT (default FILEOUT.TXT), each line\n"
    "without its leading and trailing spaces and with MARGIN spaces in front\n"
    "(default 0), while the screen shows every line as it is read. Lines end\n"
    "at CR LF, a lone CR or the end of the file; output lines end in CR LF.\n"
    "Names follow the 8.3 rules; drive C: is the root directory.\n"
    "\n"
    "Keys: Ctrl+C breaks the run, Ctrl+S pauses it until the next key,\n"
    "Ctrl+P echoes the screen to printer 1. SIGINT, SIGTERM and SIGHUP break.\n"
    "\n"
    "Devices: KYBD: (the keyboard, as input), SCRN: and CONS: (the screen),\n"
    "NUL, LPT1: to LPT3: (GLEM2_LPT1 to GLEM2_LPT3, default /dev/lp0 to\n"
    "/dev/lp2), COM1: and COM2: (GLEM2_COM1, GLEM2_COM2, default /dev/ttyS0,\n"
    "/dev/ttyS1). When standard output is not a terminal, the screens are\n"
    "written to it as bytes.\n"
    "\n"
    "Exit status: 0 for a run to its end, the usage screen or a break;\n"
    "otherwise the number of the error that ended the run, told on standard\n"
    "error, for instance 53 File not found, 61 Disk full, 64 Bad file name,\n"
    "75 Path/File access error, 76 Path not found.\n"
    "\n"
    "See glem2(1) for the screens, every error and the limits.\n";

}  // namespace

std::optional<std::string> front_door_answer(std::span<const char* const> arguments) {
  // The span must leave out the program name, or a lone --help would count as two words.
  if (arguments.size() != 1) return std::nullopt;
  std::string_view word = arguments[0];
  // The match is exact, with no trimming or case folding: "--HELP" gives nullopt.
  if (word == "--help") return std::string(kHelp);
  // Starting from a std::string makes each + append, since two string literals cannot be added.
  if (word == "--version") return std::string("glem2 ") + GLEM2_VERSION + "\n";
  return std::nullopt;
}

}  // namespace glem2
