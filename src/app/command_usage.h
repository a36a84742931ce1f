#pragma once
// "pigmora --help": the command-line usage, printed before anything needs a
// window system, so that it answers at once on any terminal.
namespace pg {

// True when an argument after the program name is "--help".
bool asksForUsage(int argc, const char* const* argv);

// The usage text: the switches, the batch modes and their exit statuses.
const char* commandLineUsage();

}  // namespace pg
