/*
 * Builds archive images in memory. BuildArchive checks every member first, then writes the marker
 * and main header, encodes each member through one shared EncodeState, appends its file block, and
 * scrambles the finished image last. Each Append* writer puts a zero placeholder where the header
 * CRC goes, writes the fields little-endian through Put16/Put32, and patches the CRC once the
 * header's last byte is written. So the patch must come after the last header field and before any
 * member data.
 */
#include "packer/archive_writer.h"

#include <cctype>
#include <cstring>
#include <set>

#include "archive/archive.h"
#include "archive/format.h"
#include "packer/crc32.h"
#include "packer/encode.h"

// Writes the low byte first and drops anything above 16 bits. For example, 0x1234 becomes 34 12.
static void Put16(Bytes& out, uint32_t v) {
  out.push_back(static_cast<unsigned char>(v));
  out.push_back(static_cast<unsigned char>(v >> 8));
}
static void Put32(Bytes& out, uint32_t v) {
  // Writes the low half first, so 0x11223344 becomes 44 33 22 11.
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// The header CRC covers the header from its type byte (offset 2) to its end.
static void FillHeaderCrc(Bytes& out, size_t headerStart, size_t headerEnd) {
  // The two CRC bytes at offsets 0 and 1 are skipped, since they hold the result. Only the low 16
  // bits of the CRC-32 are stored. headerEnd must be taken before the member data is appended.
  uint32_t crc = Crc32(out.data() + headerStart + 2, headerEnd - headerStart - 2);
  out[headerStart] = static_cast<unsigned char>(crc);
  out[headerStart + 1] = static_cast<unsigned char>(crc >> 8);
}

bool SeedAllowed(uint32_t seed) {
  // The bytes are in the same low-first order ScrambleArchive writes them at offset 0. The
  // comparison is therefore against what would become the file's first four bytes.
  unsigned char b[4] = {static_cast<unsigned char>(seed), static_cast<unsigned char>(seed >> 8),
                        static_cast<unsigned char>(seed >> 16),
                        static_cast<unsigned char>(seed >> 24)};
  return std::memcmp(b, "RE~^", 4) != 0 && std::memcmp(b, "Rar!", 4) != 0;
}

void AppendMarker(Bytes& out) {
  static const unsigned char marker[kMarkerSize] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x00};
  out.insert(out.end(), marker, marker + kMarkerSize);
}

void AppendMainHeader(Bytes& out, uint16_t flags) {
  size_t start = out.size();
  Put16(out, 0);                // headCrc, filled below
  out.push_back(kMainBlock);    // headType
  Put16(out, flags);            // headFlags
  Put16(out, kMainHeaderSize);  // headSize
  Put16(out, 0);                // reserved1
  Put32(out, 0);                // reserved2
  FillHeaderCrc(out, start, out.size());
}

void AppendFileBlock(Bytes& out, const MemberRecord& m) {
  size_t start = out.size();
  Put16(out, 0);                                                 // headCrc, filled below
  out.push_back(kFileBlock);                                     // headType
  Put16(out, m.flags);                                           // headFlags
  // Counts the fixed header, the name and the extra bytes, but not the packed data, whose length
  // goes in packSize. Put16 keeps only the low 16 bits of the sum.
  Put16(out, kFileHeaderSize + m.name.size() + m.extra.size());  // headSize
  Put32(out, static_cast<uint32_t>(m.packed.size()));            // packSize
  Put32(out, m.unpSize);                                         // unpSize
  out.push_back(m.hostOs);                                       // hostOs
  Put32(out, m.fileCrc);                                         // fileCrc
  Put32(out, m.fileTime);                                        // fileTime
  out.push_back(m.unpVer);                                       // unpVer
  out.push_back(m.method);                                       // method
  Put16(out, static_cast<uint32_t>(m.name.size()));              // nameSize
  Put32(out, m.fileAttr);                                        // fileAttr
  out.insert(out.end(), m.name.begin(), m.name.end());           // name, no terminator
  out.insert(out.end(), m.extra.begin(), m.extra.end());
  FillHeaderCrc(out, start, out.size());
  out.insert(out.end(), m.packed.begin(), m.packed.end());
}

void AppendBlock(Bytes& out, uint8_t type, uint16_t flags, const Bytes& body, const Bytes& data) {
  size_t start = out.size();
  // When data is given, kLongBlock is set and headSize grows by the 4-byte size field. The data
  // itself follows the CRC'd header and is not counted in headSize.
  bool longBlock = !data.empty();
  if (longBlock) flags |= kLongBlock;
  Put16(out, 0);  // headCrc, filled below
  out.push_back(type);
  Put16(out, flags);
  Put16(out, kBlockHeaderSize + (longBlock ? 4 : 0) + body.size());
  if (longBlock) Put32(out, static_cast<uint32_t>(data.size()));
  out.insert(out.end(), body.begin(), body.end());
  FillHeaderCrc(out, start, out.size());
  out.insert(out.end(), data.begin(), data.end());
}

void ScrambleArchive(Bytes& image, uint32_t seed) {
  // Images under four bytes are returned unchanged. Otherwise the seed overwrites the "Rar!"
  // lead-in before ScrambleImage runs over the image.
  if (image.size() < 4) return;
  for (int i = 0; i < 4; i++) image[i] = static_cast<unsigned char>(seed >> (8 * i));
  ScrambleImage(image.data(), static_cast<unsigned int>(image.size()));
}

// The lookup compares names with letters folded, so two names that differ only in
// case would hide one member behind the other.
static std::string FoldedName(const std::string& name) {
  std::string folded = name;
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
  return folded;
}

Bytes BuildArchive(const std::vector<PackInput>& members, const PackOptions& options,
                   std::string& error) {
  // Holds folded names, so "A.TXT" after "a.txt" fails the insert and the archive is refused.
  std::set<std::string> seen;
  for (const PackInput& m : members) {
    if (m.name.empty() || m.name.size() > kMaxNameSize || m.name.find('\0') != std::string::npos) {
      error = "member name \"" + m.name + "\" must be 1 to 259 bytes without NUL";
      return {};
    }
    if (!seen.insert(FoldedName(m.name)).second) {
      error = "member name \"" + m.name + "\" given twice (names match whatever the case)";
      return {};
    }
    // Bounds the size so the later uint32_t casts of unpSize and the CRC length lose nothing.
    if (m.data.size() > 0xFFFFFFFFu) {
      error = "member \"" + m.name + "\" is 4 GiB or more";
      return {};
    }
  }
  // All checks run before any byte is written, so a refusal returns an empty image with only
  // `error` set.
  if (options.scramble && !SeedAllowed(options.seed)) {
    error = "seed bytes must not spell \"RE~^\" or \"Rar!\"";
    return {};
  }
  Bytes out;
  AppendMarker(out);
  AppendMainHeader(out, options.solid ? kMainSolid : 0);
  // One state serves every member in turn, so in a solid archive a member's encoding depends on
  // those before it, and member order matters.
  EncodeState state;
  state.solid = options.solid;
  state.store = options.store;
  state.level = options.level;
  for (const PackInput& m : members) {
    EncodedMember encoded = EncodeMember(m.data.data(), m.data.size(), state);
    MemberRecord record;
    record.name = m.name;
    record.packed = std::move(encoded.packed);
    record.unpSize = static_cast<uint32_t>(m.data.size());
    record.fileCrc = Crc32(m.data.data(), m.data.size());
    record.method = encoded.method;
    if (encoded.solidContinuation) record.flags |= kFileSolidMember;
    AppendFileBlock(out, record);
  }
  // This check comes after every member is encoded, so an oversized archive is refused only after
  // all the encoding work is done.
  if (out.size() > 0x7FFFFFFFu) {
    error = "the archive would be 2 GiB or more";
    return {};
  }
  if (options.scramble) ScrambleArchive(out, options.seed);
  return out;
}
