// libFuzzer entry point (clang -fsanitize=fuzzer), for long runs by hand.
#include "fuzz_extract.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzArchiveImage(data, size);
  return 0;
}
