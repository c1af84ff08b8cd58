// Member lookup: the read cursor over the image, the block walk and the copy of
// stored members. Every extraction walks the chain again from offset 0.
#include <cstdio>
#include <cstring>

#include "archive/archive.h"
#include "archive/archive_internal.h"
#include "archive/unpack.h"

bool archiveWarnings = true;

MainHeader mainHeader;
FileHeader fileHeader;
char memberName[kMaxNameSize + 1];
unsigned int archivePos;
const char* requestedName;
unsigned char* destBuffer;
unsigned int destCapacity;
unsigned int destCount;
bool memberFound;
unsigned int packedLeft;
int bytesLeft;
unsigned int blockPos;
unsigned int nextBlockPos;

// ---- read cursor ----

// The one bounds check of this reader: how many of `count` bytes the image still
// holds at the cursor. A cursor moved past the end (by a size field) has none left.
static unsigned int BytesAvailable(unsigned int count) {
  if (archivePos >= archiveSize) return 0;
  unsigned int left = archiveSize - archivePos;
  return count < left ? count : left;
}

unsigned int ArchiveRead(unsigned char* dst, unsigned int count) {
  unsigned int n = BytesAvailable(count);
  if (n > 0) std::memcpy(dst, archiveData + archivePos, n);
  archivePos += n;
  return n;
}

void ArchiveSeek(unsigned int offset, int whence) {
  if (whence == 0)
    archivePos = offset;
  else
    archivePos += offset;
}

unsigned int ArchiveTell() { return archivePos; }

unsigned int ReadPackedData(unsigned char* dst, unsigned int count) {
  unsigned int n = count < packedLeft ? count : packedLeft;
  n = ArchiveRead(dst, n);
  packedLeft -= n;
  return n;
}

// ---- headers ----

static uint16_t Get16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
static uint32_t Get32(const unsigned char* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Reads the main header's fixed fields; false when the image ends inside them.
static bool ReadMainHeader() {
  static_assert(kMainHeaderSize == 9 + 4, "reserved2 is the main header's last fixed field");
  unsigned char raw[kMainHeaderSize];
  if (ArchiveRead(raw, kMainHeaderSize) != kMainHeaderSize) return false;
  mainHeader.headCrc = Get16(raw + 0);
  mainHeader.headType = raw[2];
  mainHeader.headFlags = Get16(raw + 3);
  mainHeader.headSize = Get16(raw + 5);
  mainHeader.reserved1 = Get16(raw + 7);
  mainHeader.reserved2 = Get32(raw + 9);
  return true;
}

// Reads the 32-byte file-header form at the cursor, whatever the block's type. A
// header cut short by the end of the image is the end of the archive: the fields
// past the last byte would be undefined, and no whole member can follow anyway.
static bool ReadBlockHeader() {
  static_assert(kFileHeaderSize == 28 + 4, "fileAttr is the file header's last fixed field");
  unsigned char raw[kFileHeaderSize];
  if (ArchiveRead(raw, kFileHeaderSize) != kFileHeaderSize) return false;
  fileHeader.headCrc = Get16(raw + 0);
  fileHeader.headType = raw[2];
  fileHeader.headFlags = Get16(raw + 3);
  fileHeader.headSize = Get16(raw + 5);
  fileHeader.packSize = Get32(raw + 7);
  fileHeader.unpSize = Get32(raw + 11);
  fileHeader.hostOs = raw[15];
  fileHeader.fileCrc = Get32(raw + 16);
  fileHeader.fileTime = Get32(raw + 20);
  fileHeader.unpVer = raw[24];
  fileHeader.method = raw[25];
  fileHeader.nameSize = Get16(raw + 26);
  fileHeader.fileAttr = Get32(raw + 28);
  return true;
}

bool CheckArchiveStart() {
  unsigned char marker[kMarkerSize];
  if (ArchiveRead(marker, kMarkerSize) != kMarkerSize) return false;
  // "RE~^" marks the format before 1.5, which has no main header to read; the chain
  // cannot be walked from a size that was never read, so such an image holds nothing.
  if (std::memcmp(marker, "RE~^", 4) == 0) return false;
  if (!ReadMainHeader()) return false;
  if (mainHeader.headSize < kMainHeaderSize) return false;
  ArchiveSeek(kMarkerSize + mainHeader.headSize, 0);
  return true;
}

int FindNextFileBlock() {
  for (;;) {
    blockPos = ArchiveTell();
    if (!ReadBlockHeader()) return 0;
    if (fileHeader.headSize < 7) return 0;
    unsigned long long next = static_cast<unsigned long long>(blockPos) + fileHeader.headSize;
    if (fileHeader.headFlags & kLongBlock) next += fileHeader.packSize;
    // Offsets are signed 32-bit in this format: a next block that is not beyond this one
    // as such (2 GiB or more) means the chain does not advance, and the walk ends here.
    if (static_cast<int32_t>(static_cast<uint32_t>(next)) <= static_cast<int32_t>(blockPos))
      return 0;
    // A sum that wrapped past 4 GiB would land back inside this very header; like a
    // chain that points past the image, it simply ends after this block.
    nextBlockPos = next < archiveSize ? static_cast<unsigned int>(next) : archiveSize;
    if (fileHeader.headType == kFileBlock) {
      // A header too small for its own name is malformed: its data would overlap it.
      if (fileHeader.headSize < kFileHeaderSize + fileHeader.nameSize) return 0;
      unsigned int n = fileHeader.nameSize < kMaxNameSize ? fileHeader.nameSize : kMaxNameSize;
      n = ArchiveRead(reinterpret_cast<unsigned char*>(memberName), n);
      memberName[n] = '\0';
      return kFileBlock;
    }
    if (fileHeader.headType == kSubBlock) return kSubBlock;
    ArchiveSeek(nextBlockPos, 0);
  }
}

// ---- names ----

static char UpperLetter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c; }

bool NamesEqual(const char* requested, const char* stored) {
  for (; *requested && *stored; requested++, stored++)
    if (UpperLetter(*requested) != UpperLetter(*stored)) return false;
  return *requested == *stored;
}

// Only the letters are folded: punctuation such as '_' or '[' must stay itself, or a
// member whose name holds one could never be found.
static void FoldName(char* name) {
  for (; *name; name++)
    if (*name >= 'A' && *name <= 'Z') *name = static_cast<char>(*name + 0x20);
}

// ---- extraction ----

const char* extractProblem = "";

// Records why the requested member cannot be given whole and, unless the caller words
// its own errors, says so on standard error.
static void Problem(const char* what) {
  extractProblem = what;
  if (archiveWarnings)
    std::fprintf(stderr, "vex: archive member \"%s\": %s\n", requestedName, what);
}

static bool VersionSupported() {
  if (fileHeader.unpVer < kMinVersion || fileHeader.unpVer > kMaxVersion) return false;
  // Older packed formats (1.3, 1.5) are not the 2.0 method: decoding them with it would
  // give wrong bytes under the right size. Stored data is the same in every version.
  return fileHeader.method == kMethodStore || fileHeader.unpVer == kPackVersion;
}

// A stored member passed on the way through a solid archive is skipped: stored data
// never enters the decoder's state.
static void CopyStoredMember() {
  if (!memberFound) return;
  destCount = ReadPackedData(destBuffer, fileHeader.unpSize);
}

// A member of a solid archive, decoded only for its state, whose data ran out: the
// members after it start from a state their packer never saw. The requested member is
// still given (the show goes on with what it has), with a warning naming this one.
static void NoteDamagedPredecessor() {
  static char text[kMaxNameSize + 96];
  std::snprintf(text, sizeof text,
                "may be damaged: \"%s\" before it in the solid archive could not be decoded",
                memberName);
  Problem(text);
}

// Says what went wrong when the requested member came out shorter than its size.
static void CheckRequestedResult() {
  if (packedOverrun)
    Problem("could not be decoded (its packed data ran out)");
  else if (destCount == fileHeader.unpSize)
    return;
  else if (fileHeader.method == kMethodStore)
    Problem("cut short (its stored data ends early)");
  else
    Problem("could not be decoded (it decodes to more than its stated size)");
}

// Decodes or copies the member the walk stands on; false ends the walk.
static bool ExtractCurrentMember() {
  if (!VersionSupported()) {
    Problem(memberFound ? "unsupported version"
                        : "not readable: a member before it in the solid archive has an "
                          "unsupported version");
    return false;
  }
  // The data starts where the header ends: real archives may carry a comment or time
  // fields between the name and the data.
  ArchiveSeek(blockPos + fileHeader.headSize, 0);
  packedLeft = fileHeader.packSize;
  bytesLeft = static_cast<int>(fileHeader.unpSize);
  packedOverrun = false;
  if (fileHeader.method == kMethodStore)
    CopyStoredMember();
  else
    UnpackMember(unpackWindow);
  if (memberFound)
    CheckRequestedResult();
  else if (packedOverrun)
    NoteDamagedPredecessor();
  return true;
}

static void FindAndExtract() {
  memberFound = false;
  if (!CheckArchiveStart()) {
    Problem("not readable: the image is not an archive");
    return;
  }
  for (;;) {
    int type = FindNextFileBlock();
    if (type != kFileBlock) break;
    memberFound = NamesEqual(requestedName, memberName);
    if (memberFound) {
      destCount = 0;
      if (!destBuffer) return;
      if (fileHeader.unpSize > destCapacity) {
        Problem("larger than the buffer given for it");
        return;
      }
    }
    if ((mainHeader.headFlags & kMainSolid) || memberFound) {
      if (!ExtractCurrentMember()) return;
    }
    ArchiveSeek(nextBlockPos, 0);
    if (memberFound) return;
  }
  Problem("no such member");
}

bool NextArchiveMember(unsigned int* walk, ArchiveMember* member) {
  archivePos = 0;
  if (!CheckArchiveStart()) return false;
  if (*walk != 0) ArchiveSeek(*walk, 0);
  if (FindNextFileBlock() != kFileBlock) return false;
  std::memcpy(member->name, memberName, sizeof member->name);
  member->packSize = fileHeader.packSize;
  member->unpSize = fileHeader.unpSize;
  member->flags = fileHeader.headFlags;
  member->unpVer = fileHeader.unpVer;
  member->method = fileHeader.method;
  *walk = nextBlockPos;  // beyond the main header, so never 0
  return true;
}

bool ArchiveIsSolid() {
  archivePos = 0;
  return CheckArchiveStart() && (mainHeader.headFlags & kMainSolid);
}

bool IsArchiveImage() {
  archivePos = 0;
  bool archive = CheckArchiveStart() && mainHeader.headType == kMainBlock;
  archivePos = 0;
  return archive;
}

unsigned int ExtractFile(char* name, unsigned char* dest, unsigned int capacity) {
  extractProblem = "";
  if (!name) return 0;
  FoldName(name);
  archivePos = 0;
  destCount = 0;
  requestedName = name;
  destBuffer = dest;
  destCapacity = capacity;
  FindAndExtract();
  return destCount;
}
