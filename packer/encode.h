// How one member's bytes become the data stored in the archive. The one place that
// decides between storing and packing.
#pragma once

#include <cstdint>
#include <memory>

#include "packer/archive_writer.h"
#include "packer/packer.h"

struct PackerStateDeleter {
  void operator()(PackerState* s) const { FreePackerState(s); }
};

// State carried from member to member of one archive (a solid archive's packer
// continues where the previous packed member ended).
struct EncodeState {
  bool solid = false;             // the archive is solid
  bool store = false;             // store everything
  int packedMembers = 0;          // members packed so far in this archive
  int level = kPackLevelDefault;  // packer level, 1 (fastest) .. 9 (smallest)
  std::unique_ptr<PackerState, PackerStateDeleter> packer;  // made at the first member packed
};

struct EncodedMember {
  Bytes packed;                   // what follows the file header
  uint8_t method = kMethodStore;  // kMethodStore, or kMethodNormal packed
  bool solidContinuation =
      false;  // file flag 0x0010: decoding continues the previous packed member
};

// Encodes one member: packed unless the archive is stored, or (outside a solid archive) the
// member does not shrink by at least 1/64 of its size.
EncodedMember EncodeMember(const unsigned char* data, size_t size, EncodeState& state);
