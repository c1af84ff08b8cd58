#include "timeline/fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

const char* fatalErrorProgram = "vex";
void (*fatalErrorHook)(const char* text) = nullptr;

void FatalError(const char* format, ...) {
  // A hook that fails fatally itself must not loop back into the hook.
  static bool reporting = false;
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::fprintf(stderr, "%s: %s\n", fatalErrorProgram, text);
  std::fflush(stderr);
  if (fatalErrorHook && !reporting) {
    reporting = true;
    fatalErrorHook(text);
  }
  std::exit(1);
}
