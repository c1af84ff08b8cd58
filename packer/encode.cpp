#include "packer/encode.h"

// A packed member must save at least 1/kMinPackGain of its size.
static constexpr size_t kMinPackGain = 64;

EncodedMember EncodeMember(const unsigned char* data, size_t size, EncodeState& state) {
  EncodedMember result;
  if (!state.store) {
    if (!state.packer) state.packer.reset(CreatePackerState(state.level, state.solid));
    PackedMember packed = PackMember(state.packer.get(), data, size);
    // In a solid archive every member stays in the packed stream, since a stored member
    // would not enter the decoder's window that later members refer to. Elsewhere a member
    // is packed only when it shrinks by at least 1/64: already compressed data (an MP3, a
    // JPEG) saves a percent or so, which is not worth decoding it at every load.
    if (state.solid || packed.bytes.size() + size / kMinPackGain < size) {
      result.packed = std::move(packed.bytes);
      result.method = kMethodNormal;
      result.solidContinuation = packed.solidContinuation;
      state.packedMembers++;
      return result;
    }
  }
  result.packed.assign(data, data + size);
  result.method = kMethodStore;
  // A stored member never enters the decoder's state, so it never continues one.
  result.solidContinuation = false;
  return result;
}
