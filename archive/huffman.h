// Huffman tables of the member decoder: canonical codes built from code lengths, the
// symbol lookup, and the code-length definitions a packed stream carries at its start
// and at every table change.
//
// What it reads: bits through archive/bitinput.h. Nothing is rejected: lengths are
// taken modulo 16, a code set that is incomplete or over-full still decodes (a code
// beyond the last one assigned gives the table's first sorted symbol), and a run that
// would pass the end of a definition is cut there.
//
// Canonical order: codes are assigned by increasing length, equal lengths by
// increasing symbol number, so that the lengths alone define the code.
//
// The tables, prevLengths and the audio settings persist between members and between
// extractions; in a solid archive they carry over to the next member.
#pragma once

#include <cstdint>

#include "archive/bitinput.h"
#include "archive/format.h"

constexpr unsigned int kMaxSymbols = kLiteralSymbols;

// Codes of up to kFastBits bits are decoded by one read of fastEntry, indexed by the next
// kFastBits bits of the stream; longer codes fall back to the search over lengthLimit.
// Measured on the benchmark members (bench/unpack): 9 to 12 bits decode at the same rate
// within the noise, and nearly twice the rate of the search alone on LZ data; 10 bits
// keep each table's fastEntry at 4 KB.
constexpr unsigned int kFastBits = 10;

// One alphabet's decoding table. lengthLimit, lengthStart and sortedSymbols are the
// canonical description; fastEntry is a cache of the symbol lookup over them, built
// by evaluating that same lookup, so both give the same symbol for every bit pattern.
struct HuffmanTable {
  uint32_t symbolCount;      // symbols of the alphabet
  uint32_t lengthLimit[16];  // [b]: exclusive upper limit, left-justified in 16 bits, of
                             // codes of length <= b; [0] = 0; 0xFFFF once the space is full
  uint32_t lengthStart[16];  // [b]: index in sortedSymbols of the first code of length b
  uint32_t sortedSymbols[kMaxSymbols];  // symbols by code length, equal lengths by number
  uint8_t symbolExtra[kMaxSymbols];     // extra bits that follow each symbol (LZ tables)
  // fastEntry[next kFastBits bits]: symbol in bits 0..15, code length in bits 16..19,
  // the symbol's extra bits in bits 20..24; a code length of 0 means the code is longer
  // than kFastBits (search lengthLimit). Having the count of extra bits in the entry
  // lets the decoder read them without first looking the symbol up in a slot table.
  uint32_t fastEntry[1u << kFastBits];
};
constexpr unsigned int EntryLength(uint32_t entry) { return (entry >> 16) & 15; }
constexpr unsigned int EntryExtraBits(uint32_t entry) { return entry >> 20; }
static_assert(sizeof(HuffmanTable::fastEntry) == 4u << kFastBits,
              "one 32-bit entry per kFastBits pattern");

extern HuffmanTable codeLengthTable;                 // alphabet of the code-length definitions
extern HuffmanTable literalTable;                    // literals, controls and match codes
extern HuffmanTable distanceTable;                   // distance slots of long matches
extern HuffmanTable repeatTable;                     // length slots at a repeated distance
extern HuffmanTable audioTables[kMaxAudioChannels];  // one per audio channel
extern unsigned char prevLengths[kLengthsSize];      // the previous definition (base of deltas)
extern bool audioMode;                               // the current block is audio-coded
extern unsigned int audioChannelCount;               // channels of the audio block, 1..4
extern unsigned int audioChannel;                    // channel of the next audio byte, 0..3

// Builds `table` for `count` symbols from their code lengths (0: absent; taken mod 16).
// `extraBits`, when given, holds the count of extra bits after each symbol.
void BuildHuffmanTable(const unsigned char* lengths, HuffmanTable* table, unsigned int count,
                       const uint8_t* extraBits = nullptr);

// The search for codes longer than kFastBits: symbol and code length, packed as in
// fastEntry, of the code at the front of the 16 peeked bits `peek`.
uint32_t SearchLongCode(const HuffmanTable& table, unsigned int peek);

// Symbol, code length and extra bits (packed as in fastEntry) of the code at the front of `peek`,
// the next 16 bits of the stream. Consumes nothing.
static inline uint32_t LookupSymbol(const HuffmanTable& table, unsigned int peek) {
  uint32_t entry = table.fastEntry[peek >> (16 - kFastBits)];
  if (EntryLength(entry)) return entry;
  return SearchLongCode(table, peek);
}

// Decodes and consumes one symbol at the global bit cursor.
static inline unsigned int DecodeSymbol(const HuffmanTable& table) {
  uint32_t entry = LookupSymbol(table, PeekBits());
  SkipBits(EntryLength(entry));
  return entry & 0xFFFF;
}

// Reads one table definition at the bit cursor: block mode (LZ or audio with its
// channel count), the code-length code, the lengths as values or as deltas against
// prevLengths, and builds the tables of the new mode. prevLengths takes the result.
void ReadCodeTables();
