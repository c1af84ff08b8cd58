// Internals of the member compressor shared by its three files: the bit writer, prefix codes
// and table definitions (packer_codes.cpp), the match finder and LZ parse (packer_lz.cpp), and
// the block and member logic with the audio predictor (packer.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "archive/format.h"

namespace packer {

// The format's alphabets and symbols (archive/format.h), as the signed ints the packer
// counts and indexes with.
constexpr int kLiteralSymbols = static_cast<int>(::kLiteralSymbols);
constexpr int kDistanceSymbols = static_cast<int>(::kDistanceSymbols);
constexpr int kRepeatSymbols = static_cast<int>(::kRepeatSymbols);
constexpr int kAudioSymbols = static_cast<int>(::kAudioSymbols);
constexpr int kLzTableSize = static_cast<int>(kLzDefinitionSize);
constexpr int kMaxTableSize = static_cast<int>(kLengthsSize);
constexpr int kCodeLengthSymbols = static_cast<int>(::kCodeLengthSymbols);
constexpr int kMaxCodeLength = static_cast<int>(kMaxCodeBits);

constexpr int kSymbolRepeatLast = static_cast<int>(kRepeatLastMatch);
constexpr int kSymbolRecentFirst = static_cast<int>(kFirstRepeatDist);
constexpr int kSymbolShortFirst = static_cast<int>(kFirstShortDist);
constexpr int kSymbolNewTables = static_cast<int>(kNewTables);
constexpr int kSymbolMatchFirst = static_cast<int>(kFirstLongMatch);
constexpr int kAudioNewTables = static_cast<int>(::kAudioNewTables);

constexpr uint32_t kWindowSize = kUnpackWindowSize;
// One byte short of the ring: a full-ring distance reads the slot being written, which every
// reader handles differently enough that the packer never relies on it.
constexpr uint32_t kMaxDistance = kWindowSize - 1;
constexpr int kMaxMatch = static_cast<int>(::kMaxMatch);

// Slot of a value in lengthBase / distBase / shortDistBase (the last base not above it).
int LengthSlot(uint32_t value);
int DistanceSlot(uint32_t value);
int ShortDistanceSlot(uint32_t value);

// Most significant bit first, as the reader takes them.
class BitWriter {
 public:
  void Put(uint32_t value, int bits);   // bits 0..24
  std::vector<unsigned char> Finish();  // pads the last byte with zero bits

 private:
  std::vector<unsigned char> bytes;
  uint32_t acc = 0;
  int accBits = 0;
};

// Optimal code lengths limited to 15 bits (package-merge). The code is always complete: an
// alphabet with fewer than two symbols in use gets two one-bit codes, since readers differ on
// codes that leave part of the code space unused.
void BuildCodeLengths(const uint32_t* freq, int count, uint8_t* lengths);

// Canonical codes: shorter codes first, equal lengths in increasing symbol order.
void BuildCodes(const uint8_t* lengths, int count, uint16_t* codes);

// A set of tables as one definition in the stream sends it.
struct TableSet {
  bool audio = false;
  int channels = 1;  // audio only
  int size = 0;      // kLzTableSize or channels * kAudioSymbols
  uint8_t lengths[kMaxTableSize] = {};
  uint16_t codes[kMaxTableSize] = {};
};

// What the reader holds as the base of length differences: only the first `known` entries
// are the same in every reader (past the size of the last definition they differ).
struct PrevLengths {
  uint8_t v[kMaxTableSize] = {};
  int known = kMaxTableSize;
};

// Bits that the definition of `set` takes after `prev` (the smaller of sending differences
// and sending afresh).
uint32_t TableDefinitionBits(const TableSet& set, const PrevLengths& prev);

// Writes the definition and makes it the reader's base for the next one.
void WriteTableDefinition(const TableSet& set, PrevLengths* prev, BitWriter* out);

// One LZ symbol with its extra bits: sym, extra A, the secondary symbol `sub` (distance slot
// for long matches, length slot for recent-distance matches), extra B. The widths of the
// extras follow from sym and sub.
struct Token {
  uint16_t sym;
  uint8_t sub;  // 0xFF: none
  uint8_t extraA;
  uint16_t extraB;
};
constexpr uint8_t kNoSub = 0xFF;

// Width of a token's extras.
int TokenExtraBitsA(const Token& t);
int TokenExtraBitsB(const Token& t);

// The reader's match history.
struct MatchHistory {
  uint32_t recent[4] = {0, 0, 0, 0};
  uint32_t count = 0;
  uint32_t lastLength = 0;
  uint32_t lastDistance = 0;
  void Push(uint32_t length, uint32_t distance) {
    recent[count & 3] = distance;
    lastDistance = distance;
    lastLength = length;
    count++;
  }
  uint32_t Recent(int k) const { return recent[(count - k) & 3]; }  // k = 1..4
};

// Symbol prices for the parse, in 1/16 bit.
struct LzPrices {
  uint16_t symbol[kLzTableSize];
};
void DefaultLzPrices(LzPrices* prices);
void LzPricesFromCounts(const uint32_t* counts, LzPrices* prices);

struct LevelParams {
  int chainDepth;  // hash chain links followed per position
  int niceLength;  // a match this long ends the search and the search inside it
  bool lazy;       // look one byte ahead before taking a match
  bool optimal;    // cheapest path through every way to code the block (lazy is then unused)
};
LevelParams ParamsForLevel(int level);

// Hash-chain match finder over one buffer (the window's history followed by the member).
// Searches run on demand as the parse asks, in increasing position order: positions are
// inserted into the chains up to the one searched, so the chains never hold a later position.
// Results are kept per position of the block, so the parse's look-ahead costs no second search.
class MatchFinder {
 public:
  void Reset(const uint8_t* buf, size_t size, const LevelParams& params);
  void BeginBlock(size_t from, size_t to);  // the block [from, to); matches end at `to`
  void EndBlock();                          // inserts the rest of the block
  struct Candidate {
    uint16_t length;
    uint32_t distance;
  };
  // Matches at pos, longer ones last (each the nearest of its length).
  const Candidate* CandidatesAt(size_t pos, int* count);
  uint32_t ShortDistanceAt(size_t pos) const;  // nearest two-byte repeat within 256, or 0

 private:
  static constexpr int kHashBits = 18;   // chains link positions of equal 4-byte hashes
  static constexpr int kHash3Bits = 16;  // the newest position of each 3-byte hash
  static constexpr int kMaxCandidates = 4;
  const uint8_t* buf = nullptr;
  size_t size = 0;
  LevelParams params{};
  size_t inserted = 0;  // positions below this are in the chains
  size_t blockFrom = 0, blockTo = 0;
  std::vector<int64_t> head;
  std::vector<int64_t> head3;
  // Link to the previous position of the same hash, as the distance to it (0: none); links
  // older than the window are never followed, so 32 bits hold every one in use.
  std::vector<uint32_t> chain;
  std::vector<int64_t> lastPair;
  std::vector<Candidate> cands;
  std::vector<uint8_t> candCount;  // 0xFF: not searched
  std::vector<uint16_t> shortDist;
  void Insert(size_t pos);
  int Search(size_t pos, Candidate* out);
};

// The parse of one block [from, to) of the buffer.
struct LzBlock {
  std::vector<Token> tokens;
  uint32_t counts[kLzTableSize] = {};
  uint64_t extraBits = 0;
  MatchHistory history;  // the reader's history after the block
};
void ParseLzBlock(const uint8_t* buf, size_t from, size_t to, MatchFinder& finder,
                  const MatchHistory& history, const LzPrices& prices, const LevelParams& params,
                  LzBlock* out);

}  // namespace packer
