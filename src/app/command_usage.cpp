/*
 * Answers the --help switch: it scans the arguments for it and holds the fixed usage text to
 * print. Neither needs a window system or keeps any state, so both can run before anything else
 * starts.
 */
#include "app/command_usage.h"

#include <string_view>

namespace pg {

bool asksForUsage(int argc, const char* const* argv) {
  // The scan starts at 1 to skip the program name and passes over a null entry. The switch may
  // stand anywhere, so "pigmora a.ke4 --help" asks for the usage too.
  for (int i = 1; i < argc; ++i)
    if (argv[i] != nullptr && std::string_view(argv[i]) == "--help") return true;
  return false;
}

const char* commandLineUsage() {
  // Adjacent literals join into one static string, so the pointer stays valid for the whole run
  // and the caller never frees it.
  return "Usage: pigmora [switches] [files...]\n"
         "\n"
         "Opens the files in the painting window; while one is running, a second start\n"
         "hands its files to it.\n"
         "\n"
         "Batch modes (no message box; the result is the exit status):\n"
         "  -render [-o<folder>] FILE   replay the recording of FILE at full speed and write\n"
         "                              <name>.bmp and the recording into the output folder\n"
         "  -viewer [-t<seconds>] FILE  replay FILE in a window of its own, keep the picture\n"
         "                              up for the seconds, then end\n"
         "\n"
         "Switches (a value is glued to its letter, after an optional \":\"):\n"
         "  -o<folder>     output folder of -render (default: the folder of FILE)\n"
         "  -t<seconds>    wait of -viewer before it ends (-t alone: 10 seconds)\n"
         "  -w<number>     receiver of the batch result (kept; Linux reports the\n"
         "                 result as the exit status)\n"
         "  --help         print this text and end\n"
         "\n"
         "FILE is an event file (.ke4, .ke3, .kes), a .kci that carries a recording or a\n"
         "version 1.1 recording (.lge).\n"
         "Exit status of a batch run: 8 written, 9 not written, 10 FILE did not replay,\n"
         "13 the viewer ran to its end, 143 (SIGTERM) or 130 (SIGINT) stopped by the\n"
         "signal, nothing written.\n";
}

}  // namespace pg
