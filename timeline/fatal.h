// Fatal error report: the one way the program gives up.
//
// FatalError formats one line (printf style), writes it to standard error, hands the
// text to fatalErrorHook when one is set (the display layer shows it in a message
// box), and ends the process with status 1. Used where going on would only crash
// later: an exhausted arena, a missing or unreadable archive.
#pragma once

// The name the line starts with ("vex: ..."); a tool names itself (AnswerStandardOptions).
extern const char* fatalErrorProgram;

// Called with the formatted text before the process ends; null by default.
extern void (*fatalErrorHook)(const char* text);

[[noreturn]] void FatalError(const char* format, ...) __attribute__((format(printf, 1, 2)));
