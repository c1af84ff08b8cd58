// Member decoder: the decoding loop, the window and its flushes, matches and the audio
// predictor.
//
// Why it is fast. The LZ loop (DecodeLzBlock) keeps the bit cursor, the window
// position and the byte count in locals and writes them back only around the rare
// calls that need the globals (refill, flush, table definitions). A symbol is one
// read of the table's fastEntry for codes of up to kFastBits bits instead of the
// search over the length limits. Most steps skip the flush test: FastLimit gives a
// window position below which no flush can be due and no step can wrap the ring, and
// only steps that start beyond it take the careful path, which tests the flush exactly
// as every step would. Matches that neither wrap nor overlap within 8 bytes copy 8
// bytes at a time (CopyBytes). Each of these keeps the output and the bits consumed
// identical to the plain byte-by-byte loop, which the tests check against real archives
// and against a direct transcription of the format (tests/unpack/).
#include "archive/unpack.h"

#include <cstring>

#include "archive/archive.h"
#include "archive/archive_internal.h"
#include "archive/bitinput.h"
#include "archive/huffman.h"

unsigned int winPos;
unsigned int flushPos;
unsigned int recentDist[4];
unsigned int recentDistCount;
unsigned int prevMatchDist;
unsigned int prevMatchLen;
AudioChannel audioChannels[4];
int crossDelta;

static unsigned char* window;  // the window of the member being decoded

constexpr unsigned int kWindowMask = kUnpackWindowSize - 1;
static_assert((kUnpackWindowSize & kWindowMask) == 0, "the window is a power-of-two ring");

// A step never writes more than kMaxMatch bytes; a flush is made once fewer than
// kFlushMargin positions are free before flushPos, so the step after it cannot reach
// bytes that are still waiting to be flushed.
constexpr unsigned int kMaxMatch = 260;  // 224 + 31 + 3 + 2 (long) or 224 + 31 + 2 + 3 (repeated)
constexpr unsigned int kFlushMargin = 270;
static_assert(kMaxMatch < kFlushMargin, "one step must fit in the flush margin");

// Input refill before a decoding step: the cursor has passed byte 8162. A step reads at
// most 51 bits (15 + 5 + 15 + 16), so it stays inside the buffer.
constexpr unsigned int kRefillBeforeStep = 8162;
constexpr unsigned int kRefillBitCursor = (kRefillBeforeStep + 1) * 8;
static_assert(kRefillBeforeStep + 7 + 3 < kPackBufSize + kPackBufSlack, "a step's peeks stay in packBuf");

// Match lengths and distances: a slot symbol gives a base and a count of extra bits
// that follow it in the stream.
static constexpr uint8_t lengthBase[28] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  10,  12,  14,  16,  20,
                                       24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224};
static constexpr uint8_t lengthBits[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                       2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
static constexpr uint32_t distBase[48] = {
    0,      1,      2,      3,      4,      6,      8,      12,     16,     24,     32,     48,
    64,     96,     128,    192,    256,    384,    512,    768,    1024,   1536,   2048,   3072,
    4096,   6144,   8192,   12288,  16384,  24576,  32768,  49152,  65536,  98304,  131072, 196608,
    262144, 327680, 393216, 458752, 524288, 589824, 655360, 720896, 786432, 851968, 917504, 983040};
static constexpr uint8_t distBits[48] = {0,  0,  0,  0,  1,  1,  2,  2,  3,  3,  4,  4,  5,  5,  6,  6,
                                     7,  7,  8,  8,  9,  9,  10, 10, 11, 11, 12, 12, 13, 13, 14, 14,
                                     15, 15, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16};
static constexpr uint8_t shortDistBase[8] = {0, 4, 8, 16, 32, 64, 128, 192};
static constexpr uint8_t shortDistBits[8] = {2, 2, 3, 4, 5, 6, 6, 6};
static_assert(distBase[47] + 1 + 0xFFFF == kUnpackWindowSize, "the farthest distance is the whole window");

// Literal-table symbols that are not literals.
constexpr unsigned int kRepeatLastMatch = 256;  // the previous match again
constexpr unsigned int kFirstRepeatDist = 257;  // 257..260: the 1st..4th latest distance
constexpr unsigned int kFirstShortDist = 261;   // 261..268: short distances, length 2
constexpr unsigned int kNewTables = 269;        // a table definition follows
constexpr unsigned int kFirstLongMatch = 270;   // 270..297: length slot, then a distance symbol
constexpr unsigned int kAudioNewTables = 256;   // in an audio table

// ---- output ----

// Bytes written between flushPos and winPos go to the caller, or nowhere when the member
// is only decoded for its state. A chunk that would take the output past the member's
// size (or the buffer) is dropped whole and ends the decoding.
static void FlushWindow() {
  if (!memberFound || !destBuffer) {
    flushPos = winPos;
    return;
  }
  unsigned int first, second;  // bytes at flushPos up to the ring's end, then from 0
  if (winPos >= flushPos) {
    first = winPos - flushPos;
    second = 0;
  } else {
    first = kUnpackWindowSize - flushPos;
    second = winPos;
  }
  unsigned long long limit = fileHeader.unpSize < destCapacity ? fileHeader.unpSize : destCapacity;
  if (static_cast<unsigned long long>(destCount) + first + second > limit) {
    bytesLeft = -1;
    flushPos = winPos;
    return;
  }
  std::memcpy(destBuffer + destCount, window + flushPos, first);
  std::memcpy(destBuffer + destCount + first, window, second);
  destCount += first + second;
  flushPos = winPos;
}

// A flush is due once fewer than kFlushMargin positions are free before flushPos (and
// there is something to flush).
static bool FlushDue(unsigned int pos) {
  return ((flushPos - pos) & kWindowMask) < kFlushMargin && flushPos != pos;
}

// A window position below which no flush is due and a step cannot wrap the ring, for
// a step that starts at `pos` (0: the next step must take the careful path).
static unsigned int FastLimit(unsigned int pos) {
  constexpr unsigned int kWrapGuard = kUnpackWindowSize - kMaxMatch - 8;
  if (pos >= kWrapGuard) return 0;
  unsigned int limit;
  if (flushPos > pos) {
    if (flushPos - pos < kFlushMargin) return 0;
    limit = flushPos - (kFlushMargin - 1);
  } else {
    limit = kUnpackWindowSize - (kFlushMargin - 1) + flushPos;
  }
  return limit < kWrapGuard ? limit : kWrapGuard;
}

// ---- matches ----

static inline uint64_t Load8(const unsigned char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
static inline void Store8(unsigned char* p, uint64_t v) { std::memcpy(p, &v, 8); }

// Copies `length` bytes from `distance` back to `pos`, byte after byte in effect: a
// distance below the length repeats the bytes just written, and a distance beyond the
// bytes decoded reads the cleared (or, solid, the previous member's) window.
//
// Fast path, when neither range wraps: 8-byte chunks, which read only bytes that are
// final (at least 8 bytes back, or ahead of everything written), then the 8 bytes the
// last chunk wrote too far are put back: they are still history for a match of nearly
// the window's length. Measured on the LZ benchmark member: byte-by-byte copying with
// a mask per byte ran at about half the rate.
static inline void CopyBytes(unsigned char* win, unsigned int pos, unsigned int length,
                             unsigned int distance) {
  unsigned int src = (pos - distance) & kWindowMask;
  if (pos + length + 8 <= kUnpackWindowSize && src + length + 8 <= kUnpackWindowSize) {
    unsigned char* d = win + pos;
    const unsigned char* s = win + src;
    if (distance >= 8 || distance == 0) {
      uint64_t after = Load8(d + length);
      for (unsigned int i = 0; i < length; i += 8) Store8(d + i, Load8(s + i));
      Store8(d + length, after);
    } else if (distance == 1) {
      std::memset(d, d[-1], length);
    } else {
      for (unsigned int i = 0; i < length; i++) d[i] = s[i];
    }
    return;
  }
  for (unsigned int i = 0; i < length; i++) {
    win[pos] = win[(pos - distance) & kWindowMask];
    pos = (pos + 1) & kWindowMask;
  }
}

// ---- audio ----

static unsigned int AbsDiff(int a) { return static_cast<unsigned int>(a < 0 ? -a : a); }

unsigned char PredictAudioByte(unsigned int delta) {
  AudioChannel& v = audioChannels[audioChannel & 3];
  v.sampleCount++;
  v.delta4 = v.delta3;
  v.delta3 = v.delta2;
  v.delta2 = v.prevDelta - v.delta1;
  v.delta1 = v.prevDelta;
  int predicted = ((8 * v.prevByte + v.weight1 * v.delta1 + v.weight2 * v.delta2 +
                    v.weight3 * v.delta3 + v.weight4 * v.delta4 + v.weight5 * crossDelta) >>
                   3) &
                  0xFF;
  int ch = predicted - static_cast<int>(delta);
  int d = 8 * static_cast<int8_t>(delta);

  // How far each candidate weight move would have been off, summed over 32 bytes.
  v.errorSum[0] += AbsDiff(d);
  v.errorSum[1] += AbsDiff(d - v.delta1);
  v.errorSum[2] += AbsDiff(d + v.delta1);
  v.errorSum[3] += AbsDiff(d - v.delta2);
  v.errorSum[4] += AbsDiff(d + v.delta2);
  v.errorSum[5] += AbsDiff(d - v.delta3);
  v.errorSum[6] += AbsDiff(d + v.delta3);
  v.errorSum[7] += AbsDiff(d - v.delta4);
  v.errorSum[8] += AbsDiff(d + v.delta4);
  v.errorSum[9] += AbsDiff(d - crossDelta);
  v.errorSum[10] += AbsDiff(d + crossDelta);

  v.prevDelta = crossDelta = static_cast<int8_t>(ch - v.prevByte);
  v.prevByte = ch;

  if ((v.sampleCount & 31) == 0) {
    unsigned int best = 0;
    for (unsigned int i = 1; i < 11; i++)
      if (v.errorSum[i] < v.errorSum[best]) best = i;
    std::memset(v.errorSum, 0, sizeof v.errorSum);
    // Odd entries: the weight was too high; even ones: too low. Weights stay in -17..16.
    int32_t* weights[5] = {&v.weight1, &v.weight2, &v.weight3, &v.weight4, &v.weight5};
    if (best > 0) {
      int32_t& w = *weights[(best - 1) / 2];
      if (best & 1) {
        if (w >= -16) w--;
      } else {
        if (w < 16) w++;
      }
    }
  }
  return static_cast<unsigned char>(ch);
}

// ---- the loop ----

static void ResetUnpackState() {
  packPos = 0;
  packBitPos = 0;
  if (fileHeader.headFlags & kFileSolidMember) return;
  audioChannel = 0;
  crossDelta = 0;
  std::memset(audioChannels, 0, sizeof audioChannels);
  std::memset(recentDist, 0, sizeof recentDist);
  recentDistCount = 0;
  prevMatchLen = 0;
  prevMatchDist = 0;
  std::memset(window, 0, kUnpackWindowSize);
  std::memset(prevLengths, 0, sizeof prevLengths);
  flushPos = 0;
  winPos = 0;
}

// The extra bits of a length or distance slot: the next `bits` (0..16) bits.
static inline unsigned int ExtraBits(unsigned int& bitCursor, unsigned int bits) {
  unsigned int value = PeekBitsAt(bitCursor) >> (16 - bits);
  bitCursor += bits;
  return value;
}

static inline unsigned int DecodeAt(const HuffmanTable& table, unsigned int& bitCursor) {
  uint32_t entry = LookupSymbol(table, PeekBitsAt(bitCursor));
  bitCursor += entry >> 16;
  return entry & 0xFFFF;
}

// Decodes LZ steps until the member's bytes are done or a table definition switches
// to audio. The locals are the globals of the same names while the loop runs.
static void DecodeLzBlock() {
  unsigned char* const win = window;
  unsigned int bitCursor = packPos * 8 + packBitPos;
  unsigned int pos = winPos;
  int left = bytesLeft;
  unsigned int fastLimit = 0;  // the first step takes the careful path

  auto save = [&] {
    packPos = bitCursor >> 3;
    packBitPos = bitCursor & 7;
    winPos = pos;
    bytesLeft = left;
  };
  auto load = [&] {
    bitCursor = packPos * 8 + packBitPos;
    pos = winPos;
    left = bytesLeft;
  };

  while (left >= 0) {
    pos &= kWindowMask;
    if (bitCursor >= kRefillBitCursor) {
      save();
      FillInputBuffer(false);
      load();
    }
    if (pos >= fastLimit) {
      if (FlushDue(pos)) {
        save();
        FlushWindow();  // may end the decoding; this step still runs, as every step does
        load();
      }
      fastLimit = FastLimit(pos);
    }

    unsigned int s = DecodeAt(literalTable, bitCursor);
    if (s < 256) {
      win[pos++] = static_cast<unsigned char>(s);
      left--;
      continue;
    }
    unsigned int length, distance;
    if (s >= kFirstLongMatch) {
      // The order is part of the format: length extra bits, distance symbol, distance
      // extra bits, then the length adjustments for far distances.
      unsigned int n = s - kFirstLongMatch;
      length = lengthBase[n] + 3 + ExtraBits(bitCursor, lengthBits[n]);
      unsigned int t = DecodeAt(distanceTable, bitCursor);
      distance = distBase[t] + 1 + ExtraBits(bitCursor, distBits[t]);
      if (distance >= 0x40000) length++;
      if (distance >= 0x2000) length++;
    } else if (s == kNewTables) {
      save();
      ReadCodeTables();
      load();
      if (audioMode) break;
      continue;
    } else if (s == kRepeatLastMatch) {
      length = prevMatchLen;
      distance = prevMatchDist;
    } else if (s < kFirstShortDist) {
      distance = recentDist[(recentDistCount - (s - kRepeatLastMatch)) & 3];
      unsigned int t = DecodeAt(repeatTable, bitCursor);
      length = lengthBase[t] + 2 + ExtraBits(bitCursor, lengthBits[t]);
      if (distance >= 0x40000) length++;
      if (distance >= 0x2000) length++;
      if (distance >= 0x101) length++;
    } else {
      unsigned int n = s - kFirstShortDist;
      distance = shortDistBase[n] + 1 + ExtraBits(bitCursor, shortDistBits[n]);
      length = 2;
    }
    recentDist[recentDistCount & 3] = distance;
    recentDistCount++;
    prevMatchDist = distance;
    prevMatchLen = length;
    left -= static_cast<int>(length);
    CopyBytes(win, pos, length, distance);
    pos = (pos + length) & kWindowMask;
  }
  save();
}

// Decodes audio steps until the member's bytes are done or a table definition switches
// to LZ. One byte per step; the predictor dominates, so this loop stays plain.
static void DecodeAudioBlock() {
  while (bytesLeft >= 0) {
    winPos &= kWindowMask;
    if (packPos > kRefillBeforeStep) FillInputBuffer(false);
    if (FlushDue(winPos)) FlushWindow();
    unsigned int s = DecodeSymbol(audioTables[audioChannel & 3]);
    if (s == kAudioNewTables) {
      ReadCodeTables();
      if (!audioMode) return;
      continue;
    }
    window[winPos++] = PredictAudioByte(s);
    if (++audioChannel >= audioChannelCount) audioChannel = 0;
    bytesLeft--;
  }
}

// After the member's last byte the stream may hold one more symbol: a table
// definition there is in force for the next member of a solid archive.
static void ReadTrailingTables() {
  if (packPos + 5 > packFill) return;
  if (audioMode) {
    if (DecodeSymbol(audioTables[audioChannel & 3]) == kAudioNewTables) ReadCodeTables();
  } else {
    if (DecodeSymbol(literalTable) == kNewTables) ReadCodeTables();
  }
}

void UnpackMember(unsigned char* windowBlock) {
  if (!windowBlock) return;
  window = windowBlock;
  ResetUnpackState();
  FillInputBuffer(true);
  if (!(fileHeader.headFlags & kFileSolidMember)) ReadCodeTables();
  // The loop runs while bytesLeft >= 0, so it counts down from the size less one. A size
  // beyond the signed range is already negative and decodes nothing.
  if (bytesLeft >= 0) bytesLeft--;
  while (bytesLeft >= 0) {
    if (audioMode)
      DecodeAudioBlock();
    else
      DecodeLzBlock();
  }
  winPos &= kWindowMask;
  ReadTrailingTables();
  FlushWindow();
}
