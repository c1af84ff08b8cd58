/*
 * Hands out memory from one zero-filled block by moving arenaCursor forward, with a fixed staging
 * buffer kept beside it. ArenaInit must run first, and ArenaAlloc checks each request against
 * ArenaBytesLeft (the gap from cursor to arenaEnd) before it bumps the cursor.
 */
#include "timeline/arena.h"

#include <cstdlib>

#include "timeline/fatal.h"

unsigned char* arenaCursor = nullptr;
int lastAllocSize = 0;
unsigned char* stagingBuffer = nullptr;
unsigned char* arenaBlock = nullptr;
unsigned char* arenaEnd = nullptr;
unsigned int arenaInitCount = 0;

// calloc hands back zeroed pages lazily, so a 64 MB arena costs nothing until used.
static unsigned char* ObtainZeroedBlock(int size, const char* what) {
  // The floor of one byte keeps a zero-byte arena from looking like out of memory, since calloc of
  // zero bytes may return null.
  unsigned char* block = static_cast<unsigned char*>(std::calloc(size > 0 ? size : 1, 1));
  if (!block) FatalError("out of memory: cannot obtain the %s of %d bytes", what, size);
  return block;
}

void ArenaInit(int size) {
  if (size < 0) FatalError("arena size %d is negative", size);
  // free of null does nothing, so the first call needs no check.
  std::free(arenaBlock);
  std::free(stagingBuffer);
  arenaBlock = ObtainZeroedBlock(size, "scratch arena");
  stagingBuffer = ObtainZeroedBlock(kStagingBufferSize, "staging buffer");
  arenaCursor = arenaBlock;
  arenaEnd = arenaBlock + size;
  lastAllocSize = 0;
  arenaInitCount++;
}

long long ArenaBytesLeft() { return arenaBlock ? arenaEnd - arenaCursor : 0; }

unsigned char* ArenaAlloc(int size) {
  long long left = ArenaBytesLeft();
  if (size < 0 || size > left)
    FatalError("scratch arena exhausted: request of %d bytes, %lld bytes left", size, left);
  lastAllocSize = size;
  unsigned char* result = arenaCursor;
  arenaCursor += size;
  return result;
}
