#include "tools/datpack/encode.h"

EncodedMember EncodeMember(const unsigned char* data, size_t size, EncodeState& state) {
  EncodedMember result;
  if (!state.store) {
    if (!state.packer) state.packer.reset(CreatePackerState(state.level, state.solid));
    PackedMember packed = PackMember(state.packer.get(), data, size);
    // In a solid archive every member stays in the packed stream, since a stored member
    // would not enter the decoder's window that later members refer to.
    if (state.solid || packed.bytes.size() < size) {
      result.packed = std::move(packed.bytes);
      result.method = kPackMethodNormal;
      result.solidContinuation = packed.solidContinuation;
      state.packedMembers++;
      return result;
    }
  }
  result.packed.assign(data, data + size);
  result.method = 0x30;
  // A stored member never enters the decoder's state, so it never continues one.
  result.solidContinuation = false;
  return result;
}
