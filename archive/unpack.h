// Member decoder: turns the packed data of one archive member (the 2.0 method) into
// its bytes.
//
// What it reads: the member's packed data through ReadPackedData, set up by the lookup
// (archive/archive_internal.h: fileHeader, packedLeft, bytesLeft, memberFound,
// destBuffer, destCount, destCapacity). The stream holds Huffman-coded blocks of one of
// two kinds: LZ (literals and matches into a 1 MB window: long distances, the four
// latest distances again, short distances, the previous match again) and audio (per
// channel, a byte predicted from the channel's recent deltas with adaptive weights,
// corrected by the coded delta). Table definitions start the member and may change the
// block kind at any point.
//
// Where the bytes go: into the window, a ring of kUnpackWindowSize bytes, then in
// chunks of nearly the whole window into destBuffer. Output is only written when the
// member is the requested one (memberFound); a member decoded only for its state (the
// ones before the requested member of a solid archive) is discarded chunk by chunk.
//
// What it trusts: nothing in the packed data. Whatever the bytes say, no read leaves
// the input buffer or the window and no write leaves the window or destBuffer: every
// window position is a mask, and a chunk that would take destCount past the member's
// size (or the caller's capacity) is dropped whole and ends the decoding, so the
// result is then the bytes flushed before it. A stream that runs out of data goes on
// decoding the stale bytes of the input buffer until the member's size is reached, or
// until its cursor stands kPackOverrunSlack bytes past the data (archive/bitinput.h):
// then the member ends there, with what was decoded so far, and packedOverrun is set.
// Every step consumes at least one bit, so no stream decodes for longer than its
// packed size allows, whatever size its header claims.
//
// State: the window, its pointers, the match history, the audio predictors and the
// tables persist between members and extractions. A member with the solid flag
// (kFileSolidMember) continues them; any other member clears them first.
//
// Main thread only; one member at a time.
#pragma once

#include <cstdint>

#include "archive/format.h"  // AudioChannel

extern unsigned int winPos;            // next window position to write (masked each step)
extern unsigned int flushPos;          // window position up to which bytes left the window
extern unsigned int recentDist[4];     // ring of the last four match distances
extern unsigned int recentDistCount;   // matches so far; its low two bits pick the next slot
extern unsigned int prevMatchDist;     // distance of the latest match (symbol 256 repeats it)
extern unsigned int prevMatchLen;      // length of the latest match
extern AudioChannel audioChannels[4];  // predictors of the audio channels
extern int crossDelta;                 // latest delta of any channel, shared by all
extern bool packedOverrun;  // the last member decoded ended because its packed data ran out

// Decodes the current member into `window` (kUnpackWindowSize bytes, the lookup's
// unpackWindow) and, when memberFound, into destBuffer; destCount is the bytes
// written. On return flushPos = winPos.
void UnpackMember(unsigned char* window);
