// Scratch arena: the one block every loader takes its memory from.
//
// ArenaInit obtains the arena block and, beside it, the fixed staging buffer into
// which archive members are extracted before they are decoded. Both are filled with
// zero bytes once. ArenaAlloc is a pointer bump: allocations are contiguous, in call
// order and deliberately unaligned (each one starts exactly where the previous one
// ended); nothing is ever given back, so every allocation is still zero.
//
// Failure: a block that cannot be obtained, a negative request, or a request that does
// not fit in what is left of the arena ends the program through FatalError, naming
// the request and what was left. Main thread only.
#pragma once

extern unsigned char* arenaCursor;    // next free byte of the arena block
extern int lastAllocSize;             // size passed to the most recent ArenaAlloc
extern unsigned char* stagingBuffer;  // kStagingBufferSize bytes for one extracted member
extern unsigned char* arenaBlock;     // first byte of the arena block (never moves)
extern unsigned char* arenaEnd;       // one past the arena block's last byte
extern unsigned int arenaInitCount;   // ArenaInit calls so far (a new arena may reuse the old address)

constexpr int kStagingBufferSize = 3000000;  // largest member any loader extracts

// Obtains the zero-filled arena of `size` bytes and the staging buffer. Called once
// at start-up; a second call (tests only) releases the previous blocks first, which
// invalidates every pointer taken from them.
void ArenaInit(int size);

// Returns the arena's next `size` bytes (zero-filled) and advances the cursor.
// ArenaAlloc(0) returns the cursor and leaves it where it is.
unsigned char* ArenaAlloc(int size);

// Bytes still free in the arena (0 before ArenaInit).
long long ArenaBytesLeft();
