// Helpers for the decoder tests: running one member through UnpackMember with the
// lookup's hand-over set up by hand, and a bit writer for building exact streams.
#pragma once

#include <cstdint>
#include <vector>

#include "archive/archive.h"
#include "archive/archive_internal.h"
#include "archive/unpack.h"

using Bytes = std::vector<unsigned char>;

// The decoder's window, exactly kUnpackWindowSize bytes on the heap, so that the
// sanitizers see any access beyond it.
inline unsigned char* TestWindow() {
  static std::vector<unsigned char> window(kUnpackWindowSize);
  return window.data();
}

// Decodes `packed` as one member of `unpSize` bytes the way the lookup hands it over;
// the output goes to `dest` (its size is the capacity; empty: no buffer). Returns
// destCount.
inline unsigned int RunMember(const Bytes& packed, uint32_t unpSize, bool solid, bool wanted,
                              Bytes& dest) {
  archiveData = const_cast<unsigned char*>(packed.data());
  archiveSize = static_cast<unsigned int>(packed.size());
  archivePos = 0;
  packedLeft = archiveSize;
  fileHeader = FileHeader();
  fileHeader.headType = kFileBlock;
  fileHeader.headFlags = kLongBlock | (solid ? kFileSolidMember : 0);
  fileHeader.unpSize = unpSize;
  fileHeader.unpVer = 20;
  fileHeader.method = 0x33;
  bytesLeft = static_cast<int>(unpSize);
  memberFound = wanted;
  destBuffer = dest.empty() ? nullptr : dest.data();
  destCapacity = static_cast<unsigned int>(dest.size());
  destCount = 0;
  UnpackMember(TestWindow());
  return destCount;
}

// Writes bit fields most significant bit first, as the decoder reads them.
struct BitWriter {
  Bytes bytes;
  unsigned int bits = 0;  // bits written

  void Put(uint32_t value, unsigned int count) {
    for (unsigned int i = count; i-- > 0;) {
      if (bits % 8 == 0) bytes.push_back(0);
      if ((value >> i) & 1) bytes.back() |= static_cast<unsigned char>(0x80 >> (bits % 8));
      bits++;
    }
  }
  // The stream with `pad` zero bytes after it (zero bits decode as literal 0 with the
  // simple tables below, never as a table change).
  Bytes Done(unsigned int pad = 8) const {
    Bytes out = bytes;
    out.insert(out.end(), pad, 0);
    return out;
  }
};
