// The lookup's state, shared with the member decoder (archive/unpack.cpp), and with
// the tests and the decoder benchmark that drive the decoder directly; the tools walk
// members through archive.h. Everything here belongs to one extraction at a time.
//
// Hand-over to UnpackMember: before each call the lookup has set
//   fileHeader     - the member's header (fileHeader.headFlags & kFileSolidMember: the
//                    member continues the decoder state left by the previous one),
//   packedLeft     - fileHeader.packSize; ReadPackedData draws the member's data from
//                    the cursor, which stands at the member's first data byte,
//   bytesLeft      - fileHeader.unpSize (the decoder subtracts the one itself),
//   memberFound    - true when the output is wanted, false when a member before the
//                    requested one of a solid archive is only decoded for its state,
//   destBuffer, destCount (0), destCapacity - where the output goes; the lookup has
//                    checked fileHeader.unpSize <= destCapacity, so a decoder that never
//                    lets destCount pass fileHeader.unpSize stays inside the buffer.
// UnpackMember leaves the number of bytes written in destCount when memberFound.
#pragma once

#include <cstdint>

#include "archive/format.h"

struct MainHeader {
  uint16_t headCrc;    // not verified
  uint8_t headType;    // 0x73 in a well-formed archive
  uint16_t headFlags;  // kMainSolid
  uint16_t headSize;   // the whole main header; the first block follows it
  uint16_t reserved1;  // ignored
  uint32_t reserved2;  // ignored
};

// Receives the first 32 bytes of every block examined, whatever its type.
struct FileHeader {
  uint16_t headCrc;    // not verified
  uint8_t headType;    // kFileBlock for a member
  uint16_t headFlags;  // kLongBlock, kFileSolidMember
  uint16_t headSize;   // the whole header; the member's data starts right after it
  uint32_t packSize;   // bytes of member data (for other blocks: their data size)
  uint32_t unpSize;    // size of the extracted member
  uint8_t hostOs;      // ignored
  uint32_t fileCrc;    // CRC-32 of the member; not verified
  uint32_t fileTime;   // ignored
  uint8_t unpVer;      // unpack version, 13..20
  uint8_t method;      // kMethodStore, or 0x31..0x35 packed
  uint16_t nameSize;   // bytes of name after the fixed fields
  uint32_t fileAttr;   // ignored
};

extern MainHeader mainHeader;              // main header of the archive being walked
extern FileHeader fileHeader;              // header of the block the walk stands on
extern char memberName[kMaxNameSize + 1];  // that member's name, cut to 259 bytes, NUL-terminated
extern unsigned int archivePos;            // read cursor, offset into archiveData
extern const char* requestedName;          // the name being looked up (already folded)
extern unsigned char* destBuffer;          // where the requested member goes; may be null
extern unsigned int destCapacity;          // bytes destBuffer can take
extern unsigned int destCount;             // bytes written to destBuffer; ExtractFile's result
extern bool memberFound;                   // the current member is the requested one
extern unsigned int packedLeft;            // member data bytes not yet read by ReadPackedData
extern int bytesLeft;              // bytes the decoder still has to produce (less one once it runs)
extern unsigned int blockPos;      // offset of the block the walk stands on
extern unsigned int nextBlockPos;  // offset of the block after it

// The walk's steps (NextArchiveMember is the public walk over them).
bool CheckArchiveStart();  // reads marker and main header, leaves the cursor at the first block;
                           // false: no archive
int FindNextFileBlock();   // kFileBlock or kSubBlock when found, 0 at the end of the chain
