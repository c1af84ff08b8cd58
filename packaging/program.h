// What every shipped program (the show and its tools) shares: the answers to --help
// and --version, the shape of a usage error, and where an installed copy keeps the
// show's data and its home page.
//
// Options: --help prints the usage on standard output and ends with status 0;
// --version prints "NAME (vex) VERSION" and ends with status 0; a wrong option or a
// missing operand prints the usage on standard error and ends with status 2. The
// usage text names the program as it was started (a tool built as "capture" is
// installed as "vex-capture").
//
// Places: an installed program finds its data and documents from its own location
// (the executable's folder, then the installed layout's relative paths), so a staged
// or relocated tree works as well as the installed one. Nothing here writes a file.
#pragma once

#include <string>

// Remembers `usage` (its first line "usage: NAME ...", continuation lines indented
// to line up under NAME) and answers --help and --version wherever they stand before
// a "--". Returns when neither is given. Call first in main.
void AnswerStandardOptions(int argc, char** argv, const char* usage);

// The name the program was started under (argv[0]'s last part, "vex-datpack" when
// installed), for its own error lines; valid after AnswerStandardOptions.
const char* ProgramName();

// A wrong option or a missing operand: "NAME: <reason>" when a reason is given (a
// printf format, or null), then the usage, on standard error; exit status 2.
[[noreturn]] void UsageError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Makes the folder that holds the show's archive "party.dat" the current one: the
// current folder when it holds one, else the installed data folder when that does.
// Returns false, leaving the current folder as it is, when neither does.
bool EnterShowFolder();

// The "file://" address of the home page: the installed page when the program runs
// from an installed tree, else the page built beside the build tree's programs.
// Empty when neither exists.
std::string HomePageAddress();
