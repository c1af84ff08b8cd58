// Member compressor for the archive tool: turns a member's bytes into a packed stream of the
// 2.0 method (unpack version 20), the method that the archive reader of the show decodes and
// that every standard reader of RAR 2.x archives decodes too.
//
// What it writes:
//   - LZ blocks over the whole 1 MB window: literals, long matches (distances up to 1 MB - 1),
//     matches at one of the four latest distances, the repeat of the previous match, and short
//     two-byte matches at distances up to 256, each chosen where it codes smaller.
//   - Audio blocks: per-channel delta coding (1..4 channels) through the same adaptive
//     predictor the reader runs; pictures stored uncompressed are byte-interleaved channels too.
//     For every 64 KB block the packer codes LZ and audio with 1..4 channels and keeps the
//     smallest; neighbouring blocks share one set of tables when that is smaller than a switch.
//   - Canonical prefix codes limited to 15 bits, always complete; table definitions with the
//     run codes and the difference against the previous lengths where that is smaller.
//   - Two zero bytes after the last symbol: some readers fetch input ahead of their bit cursor,
//     and fewer than five bytes past it never pass for a trailing table definition.
//
// Solid archives: a `PackerState` made with solid = true carries the window, the match history,
// the audio predictors and the tables from one member to the next, exactly as the reader does.
// The first member it packs starts afresh (its header must not carry the solid-continuation flag
// 0x0010), every later one continues (its header must carry 0x0010); `PackedMember` says which.
// Every member of a solid archive must then go through the same state, in archive order, and
// none may be stored: a stored member never enters the reader's window.
//
// Members packed without solid mode are independent. When `bytes` comes out no smaller than the
// input, the caller should store the member instead (method 0x30); in a solid archive it must not.
//
// Failure: none; any input, including an empty one, packs. Memory: about 15 MB per state, plus
// twice the member's size while it packs. Output is the same for the same input and level.
#pragma once

#include <cstddef>
#include <vector>

// Levels: 1..5 choose each match with one byte of look-ahead (1 and 2 without), searching
// deeper as the level rises; 6..9 take the cheapest path through every way to code a block,
// 2.6% (6) to 7% (9) smaller than level 5 at 1.7 to 7 times its time.
constexpr int kPackLevelFastest = 1;
constexpr int kPackLevelDefault = 5;  // the size/speed point datpack uses unless told otherwise
constexpr int kPackLevelBest = 9;

struct PackerState;  // window, match history, predictors and tables of one archive's stream

// Result of packing one member.
struct PackedMember {
  std::vector<unsigned char> bytes;  // the member's packed data (its packSize bytes)
  bool solidContinuation = false;    // the file header must carry kFileSolidMember
};

// Makes the state for one archive. level is clamped to 1..9; solid chains every member packed
// with this state onto the previous one.
PackerState* CreatePackerState(int level, bool solid);

// Releases a state made by CreatePackerState (null is fine).
void FreePackerState(PackerState* state);

// Packs one member of size bytes (data may be null when size is 0).
PackedMember PackMember(PackerState* state, const unsigned char* data, size_t size);
