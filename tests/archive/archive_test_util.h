// Helpers for the archive tests: hand-built images and extraction by std::string.
#pragma once

#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/archive_internal.h"
#include "packer/archive_writer.h"
#include "packer/crc32.h"
#include "timeline/arena.h"

// One arena for the whole test program, large enough for every image the tests use.
inline void EnsureArena() {
  static bool ready = false;
  if (!ready) {
    ArenaInit(8 << 20);
    ready = true;
  }
}

inline Bytes BytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A well-formed stored member holding `data`.
inline MemberRecord Stored(const std::string& name, const Bytes& data) {
  MemberRecord m;
  m.name = name;
  m.packed = data;
  m.unpSize = static_cast<uint32_t>(data.size());
  m.fileCrc = Crc32(data.data(), data.size());
  return m;
}

// Marker, main header and the given members, plain.
inline Bytes PlainImage(const std::vector<MemberRecord>& members, uint16_t mainFlags = 0) {
  Bytes image;
  AppendMarker(image);
  AppendMainHeader(image, mainFlags);
  for (const MemberRecord& m : members) AppendFileBlock(image, m);
  return image;
}

// Makes `image` the archive (kept alive by the caller) and extracts `name` into a
// buffer of exactly `capacity` bytes pre-filled with 0xEE, so that a write past the
// result or past the buffer shows (the latter under the sanitizers).
struct Extraction {
  unsigned int result;
  Bytes buffer;
  std::string foldedName;
};

inline Extraction ExtractFrom(Bytes& image, const std::string& name, unsigned int capacity) {
  EnsureArena();
  UseArchiveImage(image.data(), static_cast<unsigned int>(image.size()));
  Extraction e;
  e.buffer.assign(capacity, 0xEE);
  std::vector<char> writable(name.begin(), name.end());
  writable.push_back('\0');
  archiveWarnings = false;
  e.result = ExtractFile(writable.data(), capacity ? e.buffer.data() : nullptr, capacity);
  e.foldedName = writable.data();
  return e;
}
