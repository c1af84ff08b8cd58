// Bit input of the member decoder: the packed data of one member, read as a stream of
// bits, most significant bit of each byte first.
//
// What it reads: ReadPackedData (the lookup's), in one 8 KB buffer. The buffer is
// refilled in place: its last 32 bytes move to the front and the cursor moves with
// them, so a cursor that stands within 32 bytes of the end keeps reading the same
// bytes. When the member's data is used up nothing new arrives and the cursor goes on
// over the stale bytes already in the buffer: a member normally ends by its byte
// count, not by the end of its data. A well-formed stream never needs a bit beyond its
// data, so the decoder stops a member whose cursor has gone more than
// kPackOverrunSlack bytes past it (PackedDataOverrun): without that, a stream that
// produces nothing (table changes only, matches of length 0) would cycle through the
// stale buffer for ever, and one whose header claims a huge size would run for minutes.
//
// What it trusts: nothing. The buffer has a tail of kPackBufSlack bytes beyond its
// 8 KB so that a peek at any cursor inside the buffer stays inside the array, whatever
// the stream does; the refill thresholds of the decoder normally keep the cursor far
// from the end anyway.
//
// Main thread only; the state below is global and restarts with every member.
#pragma once

#include <cstdint>
#include <cstring>

constexpr unsigned int kPackBufSize = 8192;  // bytes of packed data per fill
constexpr unsigned int kPackBufCarry = 32;   // bytes moved to the front by a refill
constexpr unsigned int kPackBufSlack = 8;    // readable tail, so that peeks never leave the array
// How far past the member's data a decoding step may still start. Streams of real
// archivers and of our packer end inside their data (the packer even adds two zero
// bytes); the margin only spares a stream whose writer cut its last bytes close.
constexpr unsigned int kPackOverrunSlack = 32;

extern unsigned char packBuf[kPackBufSize + kPackBufSlack];  // packed data of the current member
extern unsigned int packPos;     // byte index of the bit cursor in packBuf
extern unsigned int packBitPos;  // bits of packBuf[packPos] already consumed, 0..7
extern unsigned int packFill;    // valid bytes in packBuf after the last refill
extern unsigned int peekWord;    // the last 16 bits peeked, 0..65535
extern uint64_t packBufOffset;   // offset in the member's data of packBuf[0] (+8160 per refill)
extern uint64_t packDataRead;    // bytes of the member's data read into packBuf so far

// first: packFill := up to 8192 new bytes at the front and packPos := 0.
// Otherwise (the cursor is near the end): the last 32 bytes move to the front, the
// cursor with them, and up to 8160 new bytes follow them.
void FillInputBuffer(bool first);

// True when a cursor at byte `pos` of packBuf stands more than kPackOverrunSlack bytes
// beyond the member's data: the stream has run out, and the member ends there.
static inline bool PackedDataOverrun(unsigned int pos) {
  return packBufOffset + pos > packDataRead + kPackOverrunSlack;
}

// The 16 bits at a bit cursor given as packPos * 8 + packBitPos. Reads the bytes at
// the cursor and the next two (a fourth one is loaded but does not reach the result).
// The cursor must stay below kPackBufSize * 8; the decoder's own loops keep it far
// below, and the callers that cannot know it clamp it first (see PeekBits).
static inline unsigned int PeekBitsAt(unsigned int bitCursor) {
  const unsigned char* p = packBuf + (bitCursor >> 3);
  uint32_t word;
  std::memcpy(&word, p, 4);
  word = __builtin_bswap32(word);
  return ((word << (bitCursor & 7)) >> 16) & 0xFFFF;
}

// The next 16 bits without consuming them (also left in peekWord). A field of n <= 16
// bits is PeekBits() >> (16 - n).
static inline unsigned int PeekBits() {
  // packPos never passes the buffer on any path of the decoder; the clamp is only the
  // guarantee that a cursor gone wrong reads stale bytes rather than outside the array.
  unsigned int pos = packPos < kPackBufSize ? packPos : kPackBufSize - 1;
  peekWord = PeekBitsAt(pos * 8 + packBitPos);
  return peekWord;
}

// Consumes n bits.
static inline void SkipBits(unsigned int n) {
  packPos += (packBitPos + n) >> 3;
  packBitPos = (packBitPos + n) & 7;
}
