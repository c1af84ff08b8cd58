#include "tools/datpack/encode.h"

EncodedMember EncodeMember(const unsigned char* data, size_t size, EncodeState& state) {
  (void)state;
  EncodedMember result;
  result.packed.assign(data, data + size);
  result.method = 0x30;
  // A stored member never enters the decoder's state, so it never continues one.
  result.solidContinuation = false;
  return result;
}
