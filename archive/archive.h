// Data archive: every picture, model and the soundtrack come out of here.
//
// What it reads: one archive file ("party.dat"), read whole into the scratch arena
// at start-up. The file is a RAR 2.x archive under a scrambling layer: its first four
// bytes hold a 32-bit seed (little-endian, stored plain) that drives a fixed linear
// congruential generator; its keystream is XORed over every byte from offset 7 on.
// Offsets 4..6 are the plain remainder of the RAR marker. Descrambling is in place
// and is its own inverse, so the same step scrambles a plain archive.
//
// What it extracts: members by name, walking the block chain from the start of the
// image on every call (there is no index). Letters match whatever their case; the
// folder separator is the backslash ("xxx\bomba0.tga"). Stored members are copied,
// members packed with the 2.0 method go through the decoder (archive/unpack.h), solid
// archives are decoded from their first member on every call.
//
// What it refuses (ExtractFile returns 0 and writes nothing): an absent member, a
// member larger than the caller's capacity, a member of an unsupported version, a
// sub-block or a malformed or cut-short header met before the member, an image too
// short for its 7-byte lead-in and main header or beginning with "RE~^" (the format
// before 1.5, which has no main header). The lead-in is otherwise not examined. No read ever leaves
// the image and no write ever leaves the caller's buffer. Header and data CRCs are not verified.
//
// How it fails: an archive file that is missing, unreadable, not a regular file (a
// named pipe is refused without blocking), empty or not an archive at all ends the
// program through FatalError, naming the file and the working directory. Everything
// else is quiet apart from a one-line warning on standard error for a requested member
// that cannot be given whole: absent, too large, unsupported, or damaged so that it
// could not be decoded (see archiveWarnings and extractProblem). A packed member
// never decodes for longer than its packed data allows (archive/unpack.h).
//
// Main thread only; extractions never overlap (all state is global).
#pragma once

#include <cstdint>

#include "archive/format.h"

extern unsigned char* archiveData;   // the archive image in the arena, descrambled
extern unsigned int archiveSize;     // bytes in archiveData (the file's size)
extern unsigned char* unpackWindow;  // kUnpackWindowSize-byte arena block, the decoder's window
extern bool archiveWarnings;  // warn on stderr about members that cannot be given (default true)
// Why the last ExtractFile call did not give its member whole ("no such member", "could
// not be decoded (...)", ...); "" when it did, an empty member included. A static string.
extern const char* extractProblem;

// Reads the archive file whole into the arena (after the decoder's window) and
// removes the scrambling. Needs ArenaInit first. FatalError when the file is missing,
// not a regular file, unreadable, larger than the arena can hold, or when what it
// holds is not an archive (IsArchiveImage).
void OpenArchive(const char* fileName);

// The same for an archive that was never scrambled (a plain RAR file): the tools and
// tests read those with the same lookup the show runs.
void OpenPlainArchive(const char* fileName);

// True when the current image starts with a lead-in and a whole main header (type
// 0x73): the least an archive has, members or not. Leaves the cursor at 0.
bool IsArchiveImage();

// Makes `image` (not copied; the caller keeps it alive) the archive image, as read
// and descrambled already. Allocates the decoder's window on first use. For tests,
// the fuzz target and tools that build archives in memory.
void UseArchiveImage(unsigned char* image, unsigned int size);

// Extracts the member called `name` into `dest` and returns its size in bytes; 0 when
// it is absent, larger than `destCapacity`, or cannot be extracted. `name` is folded
// to lower case in place (letters A..Z only). Bytes of `dest` beyond the result are
// left as they were. Every caller in the show passes kStagingBufferSize.
unsigned int ExtractFile(char* name, unsigned char* dest, unsigned int destCapacity);

// One member as a walk over the image finds it.
struct ArchiveMember {
  char name[kMaxNameSize + 1];  // cut to 259 bytes, NUL-terminated; backslash separators
  uint32_t packSize;            // bytes of member data in the image
  uint32_t unpSize;             // size of the extracted member
  uint16_t flags;               // file-header flags (kFileSolidMember, kFileDictionaryBits)
  uint8_t unpVer;               // unpack version
  uint8_t method;               // kMethodStore, or packed
};

// Walks the members of the current image in archive order, as the lookup walks them:
// start with *walk = 0; each call fills `member` with the next one and returns true,
// and false at the end of the chain (or at a sub-block, where the lookup stops too).
// ExtractFile calls may come in between.
bool NextArchiveMember(unsigned int* walk, ArchiveMember* member);

// True when two member names are equal whatever the case of their letters (A..Z only):
// the lookup's own comparison.
bool NamesEqual(const char* requested, const char* stored);

// True when the current image is a solid archive: its packed members continue each
// other, so each is decoded from the first on.
bool ArchiveIsSolid();

// The scrambling layer, exposed for the archive tool, which writes "party.dat" with
// exactly these steps.
void ScrambleSeed(unsigned int seed);  // restarts the generator at `seed`
int ScrambleRand();                    // next value 0..32767 (bits 16..30 of the state)
unsigned int NextScrambleKey();        // next key word: two draws, bits 15 and 31 zero
// XORs the keystream seeded from image[0..3] over image[7..size-1]; no-op below 7 bytes.
void ScrambleImage(unsigned char* image, unsigned int size);

// Read cursor over the image (used by the lookup and the decoder's input).
unsigned int ArchiveRead(unsigned char* dst,
                         unsigned int count);  // copies what is left, up to count
void ArchiveSeek(
    unsigned int offset,
    int whence);             // whence 0: absolute; 1: relative (offset may wrap as a negative step)
unsigned int ArchiveTell();  // the cursor, archivePos

// The current member's packed data: at most `count` bytes, never more than are left
// of the member (packedLeft) or of the image; 0 once they are used up.
unsigned int ReadPackedData(unsigned char* dst, unsigned int count);
