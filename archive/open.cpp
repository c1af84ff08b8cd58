// Loading the archive file into the arena and removing its scrambling layer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "archive/archive.h"
#include "archive/archive_internal.h"
#include "timeline/arena.h"
#include "timeline/fatal.h"

unsigned char* archiveData = nullptr;
unsigned int archiveSize = 0;
unsigned char* unpackWindow = nullptr;

static unsigned int scrambleState;  // the generator's state, private to the descrambler
static unsigned int scrambleKey;    // current key word of the keystream

// The generator is fixed by the file format: a platform rand() may give another
// sequence, so it is written out here.
void ScrambleSeed(unsigned int seed) { scrambleState = seed; }

int ScrambleRand() {
  scrambleState = scrambleState * 1103515245u + 12345u;  // wraps modulo 2^32
  return static_cast<int>((scrambleState >> 16) & 0x7FFF);
}

unsigned int NextScrambleKey() {
  unsigned int high = static_cast<unsigned int>(ScrambleRand());  // bits 16..30
  unsigned int low = static_cast<unsigned int>(ScrambleRand());   // bits 0..14
  scrambleKey = (high << 16) + low;
  return scrambleKey;
}

// Byte p takes byte (p mod 4) of the current key word, and a new word is drawn after
// every byte whose position is a multiple of 4. So byte 7 takes the top byte of the
// first word and byte 8 its low byte before the second word is drawn; the odd start
// is part of the format.
void ScrambleImage(unsigned char* image, unsigned int size) {
  unsigned int seed = 0;
  for (unsigned int i = 0; i < 4 && i < size; i++)
    seed |= static_cast<unsigned int>(image[i]) << (8 * i);
  ScrambleSeed(seed);
  NextScrambleKey();
  for (unsigned int i = kMarkerSize; i < size; i++) {
    unsigned int j = i % 4;
    image[i] ^= static_cast<unsigned char>(scrambleKey >> (8 * j));
    if (j == 0) NextScrambleKey();
  }
}

// Names the file and the folder it was looked for in: the archive is opened relative
// to the working directory, which is the usual reason it is not found.
[[noreturn]] static void ArchiveFileError(const char* fileName, const char* problem) {
  char folder[PATH_MAX];
  if (!getcwd(folder, sizeof folder)) std::snprintf(folder, sizeof folder, "(unknown folder)");
  FatalError("cannot read archive \"%s\" in %s: %s", fileName, folder, problem);
}

// Reads the whole file into a fresh arena block; archiveData/archiveSize describe it.
// The file is opened without blocking: opening a named pipe for reading waits for a
// writer, which would freeze start-up before anything is on the screen. Only a regular
// file is read.
static void ReadArchiveFile(const char* fileName) {
  int fd = open(fileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) ArchiveFileError(fileName, std::strerror(errno));
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    ArchiveFileError(fileName, "not a regular file");
  }
  if (info.st_size > INT_MAX) {
    close(fd);
    ArchiveFileError(fileName, "larger than 2 GiB");
  }
  if (info.st_size == 0) {
    close(fd);
    ArchiveFileError(fileName, "the file is empty");
  }
  archiveSize = static_cast<unsigned int>(info.st_size);
  archiveData = ArenaAlloc(static_cast<int>(archiveSize));
  unsigned int got = 0;
  while (got < archiveSize) {
    ssize_t n = read(fd, archiveData + got, archiveSize - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<unsigned int>(n);
  }
  close(fd);
  if (got != archiveSize) ArchiveFileError(fileName, "read error");
}

// A file that is not an archive would only give a warning for every member and a
// black show: it is refused like a missing one.
static void CheckIsArchive(const char* fileName) {
  if (!IsArchiveImage()) ArchiveFileError(fileName, "not an archive");
}

// The window comes first in the arena, before the image. One window serves every
// archive opened from the same arena (tests open many); a new arena needs a new one.
// The arena is told apart by its ArenaInit count, not its address: the allocator
// often hands a new block of the same size back at the old address, and a window
// kept from the old arena would then overlap whatever the new one gives out first.
static void AllocWindowOnce() {
  static unsigned int windowArenaInit = 0;  // arenaInitCount when the window was taken
  if (unpackWindow && windowArenaInit == arenaInitCount) return;
  unpackWindow = ArenaAlloc(static_cast<int>(kUnpackWindowSize));
  windowArenaInit = arenaInitCount;
}

void OpenArchive(const char* fileName) {
  AllocWindowOnce();
  ReadArchiveFile(fileName);
  ScrambleImage(archiveData, archiveSize);
  CheckIsArchive(fileName);
}

void OpenPlainArchive(const char* fileName) {
  AllocWindowOnce();
  ReadArchiveFile(fileName);
  CheckIsArchive(fileName);
}

void UseArchiveImage(unsigned char* image, unsigned int size) {
  AllocWindowOnce();
  archiveData = image;
  archiveSize = size;
}
