// A time limit per fuzz input, so that an input that makes the reader or the decoder
// hang is found as a failure naming that input, instead of a run that never ends (or
// ends only at CTest's limit for the whole program, saying nothing of the input).
//
// LimitInputTime arms an alarm before an input; EndInputTimeLimit disarms it after.
// When the alarm goes off the program writes the input's label to standard error and
// exits with status 1. One limit at a time, for single-threaded test programs.
#pragma once

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

inline char timedInputLabel[256];  // the input being run, as the failure line names it

inline void OnInputTimeLimit(int) {
  static const char kLead[] = "fuzz input over its time limit (a hang): ";
  ssize_t ignored = write(2, kLead, sizeof kLead - 1);
  ignored = write(2, timedInputLabel, std::strlen(timedInputLabel));
  ignored = write(2, "\n", 1);
  (void)ignored;
  _exit(1);
}

// Arms a limit of `seconds` for the input described by `label`.
inline void LimitInputTime(unsigned int seconds, const char* label) {
  std::snprintf(timedInputLabel, sizeof timedInputLabel, "%s", label);
  std::signal(SIGALRM, OnInputTimeLimit);
  alarm(seconds);
}

inline void EndInputTimeLimit() { alarm(0); }
