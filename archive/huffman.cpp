// Huffman tables of the member decoder: building them from code lengths, the lookup of
// long codes, and the code-length definitions.
#include "archive/huffman.h"

#include <cstring>

HuffmanTable codeLengthTable;
HuffmanTable literalTable;
HuffmanTable distanceTable;
HuffmanTable repeatTable;
HuffmanTable audioTables[kMaxAudioChannels];
unsigned char prevLengths[kLengthsSize];
bool audioMode;
unsigned int audioChannelCount = 1;
unsigned int audioChannel;

// The working array of a definition. It is kept between definitions: prevLengths takes
// all 1,028 entries, so those past the end of a short definition are the values of an
// earlier, longer one.
static unsigned char workLengths[kLengthsSize];

// Refill thresholds: the cursor may pass them by at most the bits one step consumes
// (a definition header 80 bits, one length symbol with its run count 22 bits), so a
// step never reads past the buffer's 8,192 bytes.
constexpr unsigned int kRefillBeforeDefinition = 8167;
constexpr unsigned int kRefillBeforeLength = 8187;

// Index into sortedSymbols of the code of length `bits` that starts `peek` (the bits
// 16-bits..15 of peek are the code). Out of range (a code past the last one assigned
// in an incomplete set) falls back to entry 0.
static uint32_t CodeEntry(const HuffmanTable& table, unsigned int peek, unsigned int bits) {
  uint32_t k = table.lengthStart[bits] + ((peek - table.lengthLimit[bits - 1]) >> (16 - bits));
  if (k >= table.symbolCount) k = 0;
  uint32_t symbol = table.sortedSymbols[k];
  // A set without codes leaves sortedSymbols[0] as it was: never trusted as an index.
  uint32_t extra = symbol < kMaxSymbols ? table.symbolExtra[symbol] : 0;
  return symbol | bits << 16 | extra << 20;
}

uint32_t SearchLongCode(const HuffmanTable& table, unsigned int peek) {
  // The lowest bit never decides a code of 15 bits or less.
  peek &= 0xFFFE;
  unsigned int bits = kFastBits + 1;
  while (bits < kMaxCodeBits && peek >= table.lengthLimit[bits]) bits++;
  return CodeEntry(table, peek, bits);
}

// Fills fastEntry by running the lookup for each kFastBits-bit prefix. The limits of
// lengths up to kFastBits are multiples of 2^(16 - kFastBits) (or 0xFFFF, above every
// masked peek), so every peek that shares a prefix gets the same code length, and the
// same symbol, as the lowest one does.
static void BuildFastEntries(HuffmanTable* table) {
  unsigned int bits = 1;
  for (unsigned int prefix = 0; prefix < (1u << kFastBits); prefix++) {
    unsigned int peek = prefix << (16 - kFastBits);
    while (bits <= kFastBits && peek >= table->lengthLimit[bits]) bits++;
    if (bits > kFastBits) {
      // Limits never decrease: every later prefix is a longer code too.
      std::memset(table->fastEntry + prefix, 0, ((1u << kFastBits) - prefix) * sizeof(uint32_t));
      return;
    }
    table->fastEntry[prefix] = CodeEntry(*table, peek, bits);
  }
}

void BuildHuffmanTable(const unsigned char* lengths, HuffmanTable* table, unsigned int count,
                       const uint8_t* extraBits) {
  if (extraBits)
    std::memcpy(table->symbolExtra, extraBits, count);
  else
    std::memset(table->symbolExtra, 0, sizeof table->symbolExtra);
  unsigned int lengthCounts[16] = {};
  for (unsigned int i = 0; i < count; i++) lengthCounts[lengths[i] & 15]++;
  lengthCounts[0] = 0;

  unsigned int next[16];
  table->lengthLimit[0] = 0;
  table->lengthStart[0] = 0;
  next[0] = 0;
  int n = 0;  // codes of the lengths so far, scaled to the current length plus one bit
  for (unsigned int b = 1; b < 16; b++) {
    n = (n + static_cast<int>(lengthCounts[b])) * 2;
    // At most 298 * 2^15: the shift cannot overflow.
    int m = n << (15 - b);
    table->lengthLimit[b] = m > 0xFFFF ? 0xFFFF : static_cast<uint32_t>(m);
    table->lengthStart[b] = table->lengthStart[b - 1] + lengthCounts[b - 1];
    next[b] = table->lengthStart[b];
  }
  for (unsigned int i = 0; i < count; i++) {
    unsigned int len = lengths[i] & 15;
    if (len != 0) table->sortedSymbols[next[len]++] = i;
  }
  table->symbolCount = count;
  BuildFastEntries(table);
}

// The extra bits after each symbol of the LZ alphabets, from the format's slot tables.
struct LiteralExtraBits {
  uint8_t bits[kLiteralSymbols] = {};
  constexpr LiteralExtraBits() {
    for (unsigned int i = 0; i < 8; i++) bits[kFirstShortDist + i] = shortDistBits[i];
    for (unsigned int i = 0; i < 28; i++) bits[kFirstLongMatch + i] = lengthBits[i];
  }
};
static constexpr LiteralExtraBits kLiteralExtraBits;
static_assert(kFirstLongMatch + 28 == kLiteralSymbols && sizeof distBits == kDistanceSymbols &&
                  sizeof lengthBits == kRepeatSymbols,
              "every slot symbol has its extra bits");

// Refills when the cursor has passed `threshold`.
static void RefillAfter(unsigned int threshold) {
  if (packPos > threshold) FillInputBuffer(false);
}

// The header of a definition: block mode and, for audio, the channel count. Returns the
// number of lengths that follow.
static unsigned int ReadDefinitionHeader() {
  unsigned int header = PeekBits();
  audioMode = (header & 0x8000) != 0;
  // Bit 14 clear: the lengths are absolute (deltas against zero).
  if (!(header & 0x4000)) std::memset(prevLengths, 0, sizeof prevLengths);
  SkipBits(2);
  if (!audioMode) return kLzDefinitionSize;
  audioChannelCount = ((header >> 12) & 3) + 1;
  if (audioChannel >= audioChannelCount) audioChannel = 0;
  SkipBits(2);
  return audioChannelCount * kAudioSymbols;
}

// The lengths themselves, coded with the code-length alphabet: 0..15 a delta against
// prevLengths (mod 16), 16 repeats the previous length 3..6 times, 17 and 18 write
// 3..10 and 11..138 zeros.
static void ReadLengths(unsigned int size) {
  unsigned int i = 0;
  while (i < size) {
    RefillAfter(kRefillBeforeLength);
    unsigned int s = DecodeSymbol(codeLengthTable);
    if (s < 16) {
      workLengths[i] = static_cast<unsigned char>((s + prevLengths[i]) & 15);
      i++;
      continue;
    }
    unsigned int run;
    unsigned char value = 0;
    if (s == 16) {
      run = (PeekBits() >> 14) + 3;
      SkipBits(2);
      // A repeat as the very first length has nothing before it: it repeats 0.
      value = i > 0 ? workLengths[i - 1] : 0;
    } else if (s == 17) {
      run = (PeekBits() >> 13) + 3;
      SkipBits(3);
    } else {
      run = (PeekBits() >> 9) + 11;
      SkipBits(7);
    }
    for (; run > 0 && i < size; run--) workLengths[i++] = value;
  }
}

void ReadCodeTables() {
  RefillAfter(kRefillBeforeDefinition);
  unsigned int size = ReadDefinitionHeader();

  unsigned char bitLength[kCodeLengthSymbols];
  for (unsigned int i = 0; i < kCodeLengthSymbols; i++) {
    bitLength[i] = static_cast<unsigned char>(PeekBits() >> 12);
    SkipBits(4);
  }
  BuildHuffmanTable(bitLength, &codeLengthTable, kCodeLengthSymbols);

  ReadLengths(size);

  if (audioMode) {
    for (unsigned int c = 0; c < audioChannelCount; c++)
      BuildHuffmanTable(workLengths + kAudioSymbols * c, &audioTables[c], kAudioSymbols);
  } else {
    BuildHuffmanTable(workLengths, &literalTable, kLiteralSymbols, kLiteralExtraBits.bits);
    BuildHuffmanTable(workLengths + kLiteralSymbols, &distanceTable, kDistanceSymbols, distBits);
    BuildHuffmanTable(workLengths + kLiteralSymbols + kDistanceSymbols, &repeatTable,
                      kRepeatSymbols, lengthBits);
  }
  std::memcpy(prevLengths, workLengths, sizeof prevLengths);
}
