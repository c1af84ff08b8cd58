// Archive writer: builds RAR 2.x archive images (marker, main header, file headers of
// unpack version 20) and scrambles them into the form the show reads.
//
// Headers carry proper CRCs (CRC-32 of the header from its type byte on, cut to 16
// bits) and every member its CRC-32, so standard RAR readers accept the archive before
// scrambling. Members are encoded by EncodeMember (encode.h): packed with the member
// compressor (packer.h) unless that saves too little, or stored on request.
//
// The Append* calls write single records and let tests build odd archives by hand
// (comment blocks, sub-blocks, extra header bytes, wrong versions).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/format.h"

using Bytes = std::vector<unsigned char>;

// Used when no seed is given: its bytes are neither "RE~^" (the old-format lead-in)
// nor "Rar!" (which would make a scrambled archive look plain).
constexpr uint32_t kDefaultSeed = 0x5EED0DA7;

constexpr uint16_t kDefaultFileFlags = kLongBlock | kFileWindow1M;  // data follows; 1 MB window
constexpr uint32_t kDefaultFileTime =
    0x28210000;  // 2000-01-01 00:00 in DOS form: archives are reproducible

struct PackInput {
  std::string name;  // member name, backslash separators
  Bytes data;
};

struct PackOptions {
  bool scramble = true;  // false: plain RAR ("--plain")
  uint32_t seed = kDefaultSeed;
  bool solid = false;  // solid archive: packed members continue each other's state
  bool store = false;  // store every member, even once a compressor is present
  int level = 5;       // packer level, 1 (fastest) .. 9 (smallest)
};

// One file header and its data, field by field; defaults give a well-formed member.
struct MemberRecord {
  std::string name;
  Bytes packed;  // the member data as it follows the header
  uint32_t unpSize = 0;
  uint32_t fileCrc = 0;
  uint8_t unpVer = kPackVersion;
  uint8_t method = kMethodStore;
  uint16_t flags = kDefaultFileFlags;
  uint8_t hostOs = 0;        // MS-DOS: backslash separators, DOS attributes
  uint32_t fileAttr = 0x20;  // archive bit
  uint32_t fileTime = kDefaultFileTime;
  Bytes extra;  // bytes between the name and the data (counted in headSize)
};

// True when `seed` can be used: its bytes spell neither "RE~^" nor "Rar!".
bool SeedAllowed(uint32_t seed);

void AppendMarker(Bytes& out);                                 // "Rar!" 0x1A 0x07 0x00
void AppendMainHeader(Bytes& out, uint16_t flags);             // 13-byte main header
void AppendFileBlock(Bytes& out, const MemberRecord& member);  // header, name, extra, data
// Any other block: 7 common bytes, `body` (counted in headSize) and, when `data` is not
// empty, the long-block size field and the data.
void AppendBlock(Bytes& out, uint8_t type, uint16_t flags, const Bytes& body, const Bytes& data);

// The whole archive, scrambled unless options.scramble is false. Names longer than 259
// bytes, duplicate names (whatever the case of letters) and members of 4 GiB or more
// are refused: `error` says why and the result is empty.
Bytes BuildArchive(const std::vector<PackInput>& members, const PackOptions& options,
                   std::string& error);

// Scrambles a plain archive image in place: the seed replaces "Rar!" and the keystream
// goes over everything from offset 7 on. Descrambling is ScrambleImage itself.
void ScrambleArchive(Bytes& image, uint32_t seed);
