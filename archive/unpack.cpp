// Member decoder: the decoding loop, the window and its flushes, matches and the audio
// predictor.
//
// Why it is fast. The loops (DecodeLzBlock, DecodeAudioBlock) keep the bit cursor, the
// bits ahead of it, the window position and the byte count in locals and write them
// back only around the rare calls that need the globals (refill, flush, table
// definitions). A symbol is one read of the table's fastEntry for codes of up to
// kFastBits bits instead of the search over the length limits. Most steps skip the
// flush test: FastLimit gives a window position below which no flush can be due and no
// step can wrap the ring, and steps run in runs that provably stay below it and below
// the refill point, testing only the byte count. Matches that neither wrap nor overlap
// within 8 bytes copy 8 bytes at a time (CopyBytes). The audio loop keeps its predictors
// in locals and makes the error sums in one vector pass per 32 samples (AudioLanes).
// Each of these keeps the output, the bits consumed and the state identical to the
// plain step-by-step loop; the tests compare the two on real, random and damaged
// streams (tests/unpack/).
//
// Measured with bench/unpack (CPU time, best of 2 s, on this 2-core machine shared with
// other work, so figures move by 10% and more): LZ text member 620-650 MB/s, audio
// members 180-190. The plain step-by-step loop: 190-220 and 60. Without fastEntry (the
// search for every symbol): 275 and 57. With a masked byte-by-byte copy: 340-370 on LZ.
// With the flush test on every step: 445 on LZ. Loading the bits once per step instead
// of keeping them across steps: a few percent slower on LZ, and on audio (every symbol,
// without the test of the bits left) 155 against 133.
#include "archive/unpack.h"

#include <emmintrin.h>

#include <cstring>
#include <type_traits>

#include "archive/archive.h"
#include "archive/archive_internal.h"
#include "archive/bitinput.h"
#include "archive/format.h"
#include "archive/huffman.h"

unsigned int winPos;
unsigned int flushPos;
unsigned int recentDist[4];
unsigned int recentDistCount;
unsigned int prevMatchDist;
unsigned int prevMatchLen;
AudioChannel audioChannels[4];
int crossDelta;
bool packedOverrun;

static unsigned char* window;  // the window of the member being decoded

constexpr unsigned int kWindowMask = kUnpackWindowSize - 1;
static_assert((kUnpackWindowSize & kWindowMask) == 0, "the window is a power-of-two ring");

// A step never writes more than kMaxMatch bytes; a flush is made once fewer than
// kFlushMargin positions are free before flushPos, so the step after it cannot reach
// bytes that are still waiting to be flushed.
constexpr unsigned int kFlushMargin = 270;
static_assert(kMaxMatch < kFlushMargin, "one step must fit in the flush margin");

// Input refill before a decoding step: the cursor has passed byte 8162. A step reads at
// most kMaxStepBits bits, so it stays inside the buffer.
constexpr unsigned int kRefillBeforeStep = 8162;
constexpr unsigned int kMaxStepBits = kMaxCodeBits + 5 + kMaxCodeBits + 16;  // 51: a long match
constexpr unsigned int kRefillBitCursor = (kRefillBeforeStep + 1) * 8;
static_assert(kRefillBeforeStep + 7 + 3 < kPackBufSize + kPackBufSlack,
              "a step's peeks stay in packBuf");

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

struct Chunk16 {
  uint64_t lo, hi;
};
// 16 bytes read at kFirstBytesMask + 16 - n: n bytes of 0xFF, then zeros.
alignas(32) static constexpr unsigned char kFirstBytesMask[32] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
template <typename Word>
static inline Word Load(const unsigned char* p) {
  Word v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <typename Word>
static inline void Store(unsigned char* p, Word v) {
  std::memcpy(p, &v, sizeof v);
}

// Copies exactly `length` bytes from s to d, where every byte read is either final
// before the copy or not written by it: s is at least 8 bytes behind d, or at least 8
// ahead of it. Whole words, the last one ending exactly at `length` (overlapping the
// one before), so nothing beyond the match is written.
static inline void CopyWords(unsigned char* d, const unsigned char* s, unsigned int length) {
  if (length >= 8) {
    for (unsigned int i = 0; i + 8 < length; i += 8) Store(d + i, Load<uint64_t>(s + i));
    Store(d + length - 8, Load<uint64_t>(s + length - 8));
  } else if (length >= 4) {
    uint32_t head = Load<uint32_t>(s), tail = Load<uint32_t>(s + length - 4);
    Store(d, head);
    Store(d + length - 4, tail);
  } else if (length >= 2) {
    uint16_t head = Load<uint16_t>(s), tail = Load<uint16_t>(s + length - 2);
    Store(d, head);
    Store(d + length - 2, tail);
  } else if (length == 1) {
    d[0] = s[0];
  }
}

// Copies `length` bytes from `distance` back to `pos`, byte after byte in effect: a
// distance below the length repeats the bytes just written, and a distance beyond the
// bytes decoded reads the cleared (or, solid, the previous member's) window.
//
// Fast path, when neither range wraps the ring: whole words (CopyWords) for distances
// of 8 or more, a fill for distance 1. The bytes ahead of winPos are still history for
// a match of nearly the window's length, so any byte written beyond the match is put
// back before the copy returns. Measured on the LZ benchmark member: 490 MB/s against
// 340-370 for byte-by-byte copying with a mask per byte. Writing whole 8-byte words past
// the end and putting the 8 bytes after the match back ran at the same rate within the
// noise. What did pay: matches of up to 16 bytes as one unconditional 16-byte copy,
// which drops CopyWords' branches on the length, unpredictable on text: 535-550 MB/s
// against 490-500 in the same runs, when the 16 bytes after the match were put back by a
// second store. Merging the match into the 16 bytes at d with a mask and storing once
// instead, 570-590 against 547-570 in alternating runs (the put-back load straddled the
// previous step's store, which the CPU cannot forward from). The same for up to 32
// bytes: no further gain. An 8-byte copy for matches of up to 8: slower (490-510).
static inline void CopyBytes(unsigned char* win, unsigned int pos, unsigned int length,
                             unsigned int distance) {
  unsigned int src = (pos - distance) & kWindowMask;
  if (pos + length <= kUnpackWindowSize && src + length <= kUnpackWindowSize) {
    unsigned char* d = win + pos;
    const unsigned char* s = win + src;
    // Short match whose source bytes are all final (distance >= length) and whose 16
    // source bytes do not wrap: the 16 source bytes and the 16 at d are read, merged
    // (the match's bytes from the source, the rest as they were) and stored once. No
    // branch on the length, and no byte beyond the match changes.
    if (length <= 16 && distance >= length && distance <= kUnpackWindowSize - 16 &&
        pos + 16 <= kUnpackWindowSize && src + 16 <= kUnpackWindowSize) {
      Chunk16 head = Load<Chunk16>(s), keep = Load<Chunk16>(d);
      Chunk16 mask = Load<Chunk16>(kFirstBytesMask + 16 - length);
      Chunk16 out = {(head.lo & mask.lo) | (keep.lo & ~mask.lo),
                     (head.hi & mask.hi) | (keep.hi & ~mask.hi)};
      Store(d, out);
      return;
    }
    // distance in 8..window-8: s is 8 or more behind d, or (wrapped) 8 or more ahead.
    if (distance - 8 <= kUnpackWindowSize - 16) {
      CopyWords(d, s, length);
      return;
    }
    if (distance == 1) {
      std::memset(d, d[-1], length);
      return;
    }
  }
  for (unsigned int i = 0; i < length; i++) {
    win[pos] = win[(pos - distance) & kWindowMask];
    pos = (pos + 1) & kWindowMask;
  }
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

// CopyBytes for a step inside a run, which starts below FastLimit: the match and the 16
// bytes at pos neither pass the ring's end nor need the tests of that, so a short match
// whose source does not wrap goes straight to the merge.
static inline void CopyBytesInRun(unsigned char* win, unsigned int pos, unsigned int length,
                                  unsigned int distance) {
  unsigned int src = (pos - distance) & kWindowMask;
  if (length <= 16 && distance >= length && distance <= kUnpackWindowSize - 16 &&
      src <= kUnpackWindowSize - 16) {
    unsigned char* d = win + pos;
    Chunk16 head = Load<Chunk16>(win + src), keep = Load<Chunk16>(d);
    Chunk16 mask = Load<Chunk16>(kFirstBytesMask + 16 - length);
    Chunk16 out = {(head.lo & mask.lo) | (keep.lo & ~mask.lo),
                   (head.hi & mask.hi) | (keep.hi & ~mask.hi)};
    Store(d, out);
    return;
  }
  CopyBytes(win, pos, length, distance);
}

// The bit cursor of the decoding loops with the bits ahead of it in a register: a load
// gives at least 57 valid bits, the top 16 are the peek, and consuming shifts them out.
// A step makes sure of the bits it may need before it reads them (Need), so a run of
// literals loads about once every three symbols. Anything that moves packBuf's bytes
// (a refill) or the cursor (a table definition) must be followed by Drop.
struct StepBits {
  uint64_t bits = 0;
  unsigned int avail = 0;   // valid bits in `bits`
  unsigned int cursor = 0;  // packPos * 8 + packBitPos

  void Load() {
    uint64_t word;
    std::memcpy(&word, packBuf + (cursor >> 3), 8);
    bits = __builtin_bswap64(word) << (cursor & 7);
    avail = 64 - (cursor & 7);
  }
  void Need(unsigned int n) {
    if (avail < n) Load();
  }
  void Drop() { avail = 0; }
  unsigned int Peek() const { return static_cast<unsigned int>(bits >> 48); }
  void Skip(unsigned int n) {
    bits <<= n;
    avail -= n;
    cursor += n;
  }
  // The extra bits of a length or distance slot: the next `n` (0..16) bits.
  unsigned int Extra(unsigned int n) {
    unsigned int value = Peek() >> (16 - n);
    Skip(n);
    return value;
  }
  // The fast table is indexed straight from the top bits: one shift less on the chain
  // from one symbol to the next than going through Peek.
  // The whole entry of the next code (symbol, length, extra bits), consumed.
  uint32_t Entry(const HuffmanTable& table) {
    uint32_t entry = table.fastEntry[bits >> (64 - kFastBits)];
    if (!EntryLength(entry)) entry = SearchLongCode(table, Peek());
    Skip(EntryLength(entry));
    return entry;
  }
  unsigned int Symbol(const HuffmanTable& table) { return Entry(table) & 0xFFFF; }
};
static_assert(kRefillBeforeStep + 8 < kPackBufSize + kPackBufSlack,
              "a step's load stays in packBuf");

// The bit cursor at which the next step has to stop before it decodes: the refill
// point, or the point where the member's data has run out (PackedDataOverrun),
// whichever comes first. Recomputed whenever the globals may have moved.
static unsigned int CheckCursor() {
  uint64_t stop = packDataRead + kPackOverrunSlack + 1;  // first offset that has run out
  if (stop <= packBufOffset) return 0;
  stop = (stop - packBufOffset) * 8;
  return stop < kRefillBitCursor ? static_cast<unsigned int>(stop) : kRefillBitCursor;
}

// Before a step, with the globals saved: ends the member (false) when its data has run
// out, else refills the input when the cursor has passed kRefillBeforeStep. Every step
// consumes at least one bit, so this bounds a member's steps by its packed size.
static bool RefillBeforeStep() {
  if (PackedDataOverrun(packPos)) {
    packedOverrun = true;
    return false;
  }
  if (packPos > kRefillBeforeStep) FillInputBuffer(false);
  return true;
}

// Decodes LZ steps until the member's bytes are done or a table definition switches
// to audio. The locals are the globals of the same names while the loop runs.
static void DecodeLzBlock() {
  unsigned char* const win = window;
  StepBits in;
  in.cursor = packPos * 8 + packBitPos;
  unsigned int pos = winPos;
  int left = bytesLeft;
  unsigned int fastLimit = 0;  // the first step takes the careful path

  auto save = [&] {
    packPos = in.cursor >> 3;
    packBitPos = in.cursor & 7;
    winPos = pos;
    bytesLeft = left;
  };
  unsigned int checkCursor;  // the next step at or beyond it refills, or ends the member
  auto load = [&] {
    in.cursor = packPos * 8 + packBitPos;
    in.Drop();
    pos = winPos;
    left = bytesLeft;
    checkCursor = CheckCursor();
  };
  load();

  // The match history, local for the block: the window stores go through a byte
  // pointer that may alias any global, so global history would be reloaded after each.
  unsigned int recent[4] = {recentDist[0], recentDist[1], recentDist[2], recentDist[3]};
  unsigned int recentCount = recentDistCount, lastDist = prevMatchDist, lastLen = prevMatchLen;

  while (left >= 0) {
    pos &= kWindowMask;
    if (in.cursor >= checkCursor) {
      save();
      if (!RefillBeforeStep()) {
        left = -1;
        break;
      }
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
    // A run of steps none of which needs the checks above: each starts below fastLimit
    // (so needs no flush and does not wrap) and below checkCursor, as a step writes at
    // most kMaxMatch bytes and reads at most kMaxStepBits bits. Only the byte count is
    // tested per step. Measured on the LZ member: 555-560 MB/s with every check in every
    // step, 570-600 with runs (and 620-650 once the runs' copies skipped the ring tests
    // and the extra-bit counts came with the table entries). Branches instead of the
    // sums of comparisons in LongMatchExtra: 400-490, as far distances are unpredictable.
    unsigned int run = 1;
    const bool inRun = pos < fastLimit;
    if (inRun) {
      run = 1 + (fastLimit - 1 - pos) / kMaxMatch;
      unsigned int byCursor = 1 + (checkCursor - 1 - in.cursor) / kMaxStepBits;
      if (byCursor < run) run = byCursor;
    }
    bool newTables = false;
    for (; run > 0 && left >= 0; run--) {
      in.Need(16);
      uint32_t entry = in.Entry(literalTable);
      unsigned int s = entry & 0xFFFF;
      if (s < 256) {
        win[pos++] = static_cast<unsigned char>(s);
        left--;
        continue;
      }
      in.Need(36);  // the most the rest of a step takes: 5 + 15 + 16
      unsigned int length, distance;
      if (s >= kFirstLongMatch) {
        // The order is part of the format: length extra bits, distance symbol, distance
        // extra bits, then the length adjustments for far distances.
        // The counts of extra bits come with the entries (EntryExtraBits), so the bit
        // cursor does not wait for the slot tables.
        length = lengthBase[s - kFirstLongMatch] + 3 + in.Extra(EntryExtraBits(entry));
        uint32_t dist = in.Entry(distanceTable);
        distance = distBase[dist & 0xFFFF] + 1 + in.Extra(EntryExtraBits(dist));
        length += LongMatchExtra(distance);
      } else if (s == kNewTables) {
        newTables = true;
        break;
      } else if (s == kRepeatLastMatch) {
        length = lastLen;
        distance = lastDist;
      } else if (s < kFirstShortDist) {
        distance = recent[(recentCount - (s - kRepeatLastMatch)) & 3];
        uint32_t slot = in.Entry(repeatTable);
        length = lengthBase[slot & 0xFFFF] + 2 + in.Extra(EntryExtraBits(slot));
        length += RepeatMatchExtra(distance);
      } else {
        distance = shortDistBase[s - kFirstShortDist] + 1 + in.Extra(EntryExtraBits(entry));
        length = 2;
      }
      recent[recentCount & 3] = distance;
      recentCount++;
      lastDist = distance;
      lastLen = length;
      left -= static_cast<int>(length);
      // Only a run's steps may skip CopyBytes' tests; a step on the careful path may
      // stand right at the ring's end.
      if (inRun)
        CopyBytesInRun(win, pos, length, distance);
      else
        CopyBytes(win, pos, length, distance);
      pos = (pos + length) & kWindowMask;
    }
    if (newTables) {
      save();
      ReadCodeTables();
      load();
      if (audioMode) break;
    }
  }
  std::memcpy(recentDist, recent, sizeof recent);
  recentDistCount = recentCount;
  prevMatchDist = lastDist;
  prevMatchLen = lastLen;
  save();
}

// ---- audio ----

// The audio loop keeps each channel's predictor in a local copy (the window stores go
// through a byte pointer, which may alias any global, so a global predictor would be
// reloaded after every byte) and takes the eleven error sums out of the byte step: a
// step only records what its sums need in the channel's AudioLanes (the delta as 8 x
// signed byte, crossDelta, and the channel's own new delta), and the sums of a
// channel's 32-sample window are made in one vector pass when the window closes, right
// before the weights adapt (AdaptAudioWeights). delta1..4 are the latest of the
// channel's own deltas and differences of them, so a step reads them from the lanes'
// history instead of shifting four fields; the fields are made again when the block
// ends. The result equals the per-byte steps of archive/format.h, which the
// differential test checks state by state. Measured on the audio members: 90 MB/s with
// the predictors global and the sums made per byte, 130-135 with locals and the vector
// pass, 150-160 once the deltas came from the history.
//
// Every term fits 16 bits: the delta term is -1024..1016, the deltas -255..255, so a
// difference or sum is at most 1279 in size, and one 16-bit lane adds four of them.
constexpr unsigned int kAudioWindow = 32;  // samples between weight moves
constexpr unsigned int kHistoryLead = 5;   // deltas kept from before the window

struct AudioLanes {
  alignas(16) int16_t delta[kAudioWindow];  // 8 x the coded delta as a signed byte
  alignas(16) int16_t cross[kAudioWindow];  // crossDelta as the sample used it
  // The channel's delta (prevDelta) after sample j at [j + 5]; [0..4]: the five
  // samples before the window. delta1 of sample j is at [j + 4].
  alignas(16) int16_t history[kAudioWindow + 8];
  unsigned int start;  // first sample of the open window not yet in errorSum
};

// Sets up a channel's lanes for the open window of `v`: its samples so far are in
// errorSum, and its delta history is rebuilt from the deltas.
static void StartLanes(const AudioChannel& v, AudioLanes& lanes) {
  unsigned int j = v.sampleCount & (kAudioWindow - 1);
  lanes.start = j;
  int16_t* h = lanes.history + j;
  h[4] = static_cast<int16_t>(v.prevDelta);
  h[3] = static_cast<int16_t>(v.delta1);
  h[2] = static_cast<int16_t>(h[3] - v.delta2);
  h[1] = static_cast<int16_t>(h[2] - v.delta3);
  h[0] = static_cast<int16_t>(h[1] - v.delta4);
}

// The reverse, when the block ends: the delta fields of `v` from the history.
static void EndLanes(const AudioLanes& lanes, AudioChannel& v) {
  const int16_t* h = lanes.history + (v.sampleCount & (kAudioWindow - 1));
  v.prevDelta = h[4];
  v.delta1 = h[3];
  v.delta2 = h[3] - h[2];
  v.delta3 = h[2] - h[1];
  v.delta4 = h[1] - h[0];
}

// Adds the error sums of samples [first, end) of the lanes to errorSum, in one vector
// pass: the terms of samples outside the range are masked to 0, which adds nothing.
static inline void AddLaneSums(const AudioLanes& lanes, unsigned int first, unsigned int end,
                               uint32_t* errorSum) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i ones = _mm_set1_epi16(1);
  auto absolute = [&](__m128i x) { return _mm_max_epi16(x, _mm_sub_epi16(zero, x)); };
  auto load = [](const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  const __m128i below = _mm_set1_epi16(static_cast<int16_t>(first));
  const __m128i limit = _mm_set1_epi16(static_cast<int16_t>(end));
  __m128i acc[11];
  for (__m128i& a : acc) a = zero;
  for (int i = 0; i < 4; i++) {
    __m128i index = _mm_add_epi16(_mm_set_epi16(7, 6, 5, 4, 3, 2, 1, 0), _mm_set1_epi16(8 * i));
    __m128i keep = _mm_and_si128(_mm_cmpgt_epi16(_mm_add_epi16(index, ones), below),  // >= first
                                 _mm_cmplt_epi16(index, limit));                      // < end
    const int16_t* d1 = lanes.history + 4 + 8 * i;
    __m128i p1 = load(d1 - 1), p2 = load(d1 - 2);
    __m128i terms[5] = {load(d1), _mm_sub_epi16(load(d1), p1), _mm_sub_epi16(p1, p2),
                        _mm_sub_epi16(p2, load(d1 - 3)), load(lanes.cross + 8 * i)};
    __m128i d = _mm_and_si128(load(lanes.delta + 8 * i), keep);
    acc[0] = _mm_add_epi16(acc[0], absolute(d));
    for (int k = 0; k < 5; k++) {
      __m128i t = _mm_and_si128(terms[k], keep);
      acc[2 * k + 1] = _mm_add_epi16(acc[2 * k + 1], absolute(_mm_sub_epi16(d, t)));
      acc[2 * k + 2] = _mm_add_epi16(acc[2 * k + 2], absolute(_mm_add_epi16(d, t)));
    }
  }
  for (int k = 0; k < 11; k++) {
    __m128i s = _mm_madd_epi16(acc[k], ones);  // eight 16-bit partial sums to four 32-bit
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, _MM_SHUFFLE(1, 0, 3, 2)));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, _MM_SHUFFLE(2, 3, 0, 1)));
    errorSum[k] += static_cast<uint32_t>(_mm_cvtsi128_si32(s));
  }
}

// Adds the error sums of the window's samples from lanes.start on to errorSum, and
// starts the next window.
static inline void CloseWindow(AudioLanes& lanes, uint32_t* errorSum) {
  AddLaneSums(lanes, lanes.start, kAudioWindow, errorSum);
  // The last five deltas lead the next window.
  std::memcpy(lanes.history, lanes.history + kAudioWindow, kHistoryLead * sizeof(int16_t));
  lanes.start = 0;
}

// Decodes audio steps until the member's bytes are done or a table definition switches
// to LZ: one byte per step, in the same shape as the LZ loop (locals, one load per step,
// the flush test only beyond FastLimit).
static void DecodeAudioBlock() {
  unsigned char* const win = window;
  StepBits in;
  unsigned int pos, channel, channels, checkCursor;
  int left;
  unsigned int fastLimit = 0;

  auto save = [&] {
    packPos = in.cursor >> 3;
    packBitPos = in.cursor & 7;
    winPos = pos;
    bytesLeft = left;
    audioChannel = channel;
  };
  auto load = [&] {
    in.cursor = packPos * 8 + packBitPos;
    in.Drop();
    pos = winPos;
    left = bytesLeft;
    channel = audioChannel & 3;
    channels = audioChannelCount;
    checkCursor = CheckCursor();
  };
  load();

  // The predictors, local for the whole block. A channel's open window may be part way
  // through: its sums so far are in errorSum already, and the lanes' start skips them.
  AudioChannel local[kMaxAudioChannels];
  AudioLanes lanes[kMaxAudioChannels];
  int cross = crossDelta;
  std::memcpy(local, audioChannels, sizeof local);
  for (unsigned int c = 0; c < kMaxAudioChannels; c++) StartLanes(local[c], lanes[c]);

  while (left >= 0) {
    pos &= kWindowMask;
    if (in.cursor >= checkCursor) {
      save();
      if (!RefillBeforeStep()) {
        left = -1;
        break;
      }
      load();
    }
    if (pos >= fastLimit) {
      if (FlushDue(pos)) {
        save();
        FlushWindow();
        load();
      }
      fastLimit = FastLimit(pos);
    }
    // A run of steps none of which needs the checks above: each writes one byte and
    // consumes at most kMaxCodeBits bits, so the run stays below fastLimit and
    // checkCursor. Its few live values stay in registers (with the checks in the same
    // loop the bit buffer went to memory, and every symbol waited for it: 135 MB/s
    // against 155; unrolling the rounds of channels then gave 185-190).
    unsigned int run = 1;
    if (pos < fastLimit) {
      unsigned int byCursor = (checkCursor - in.cursor) / kMaxCodeBits;
      run = fastLimit - pos;
      if (byCursor < run) run = byCursor;
      if (static_cast<unsigned int>(left) + 1 < run) run = static_cast<unsigned int>(left) + 1;
      if (run == 0) run = 1;
    }
    // One step of channel c; false when the symbol asks for new tables (consumed, the
    // channel stays). Called with constant channels below, so that each channel's
    // predictor, lanes and table are at fixed places.
    auto step = [&](unsigned int c) -> bool {
      in.Need(16);
      unsigned int s = in.Symbol(audioTables[c]);
      if (s == kAudioNewTables) return false;
      AudioChannel& v = local[c];
      AudioLanes& lane = lanes[c];
      unsigned int j = v.sampleCount++ & (kAudioWindow - 1);
      const int16_t* h = lane.history + j;
      int e1 = h[4], e2 = h[3], e3 = h[2], e4 = h[1];
      int predicted = AudioPrediction(v, e1, e1 - e2, e2 - e3, e3 - e4, cross);
      int ch = predicted - static_cast<int>(s);
      lane.delta[j] = static_cast<int16_t>(8 * static_cast<int8_t>(s));
      lane.cross[j] = static_cast<int16_t>(cross);
      cross = static_cast<int8_t>(ch - v.prevByte);
      lane.history[j + kHistoryLead] = static_cast<int16_t>(cross);
      v.prevByte = ch;
      if (j == kAudioWindow - 1) {
        CloseWindow(lane, v.errorSum);
        AdaptAudioWeights(v);
      }
      win[pos++] = static_cast<unsigned char>(ch);
      return true;
    };
    const unsigned int runStart = pos;
    bool newTables = false;
    // Up to the first channel, one step at a time; then whole rounds of every channel
    // with the channel rotation unrolled; then the rest one at a time.
    auto single = [&](unsigned int end) {
      while (pos != end && !newTables) {
        if (!step(channel)) {
          newTables = true;
          break;
        }
        if (++channel >= channels) channel = 0;
      }
    };
    unsigned int runEnd = runStart + run;
    unsigned int lead = channel == 0 ? 0 : channels - channel;
    single(runStart + (lead < run ? lead : run));
    if (!newTables && channel == 0) {
      unsigned int rounds = (runEnd - pos) / channels;
      auto roundsOf = [&](auto count) {
        constexpr unsigned int n = decltype(count)::value;
        for (; rounds > 0; rounds--) {
#pragma GCC unroll 4
          for (unsigned int c = 0; c < n; c++) {
            if (!step(c)) {
              channel = c;
              newTables = true;
              return;
            }
          }
        }
      };
      switch (channels) {
        case 1:
          roundsOf(std::integral_constant<unsigned int, 1>());
          break;
        case 2:
          roundsOf(std::integral_constant<unsigned int, 2>());
          break;
        case 3:
          roundsOf(std::integral_constant<unsigned int, 3>());
          break;
        default:
          roundsOf(std::integral_constant<unsigned int, 4>());
          break;
      }
    }
    single(runEnd);
    left -= static_cast<int>(pos - runStart);
    if (newTables) {
      save();
      ReadCodeTables();
      load();
      if (!audioMode) break;
    }
  }
  save();
  for (unsigned int c = 0; c < kMaxAudioChannels; c++) {
    AddLaneSums(lanes[c], lanes[c].start, local[c].sampleCount & (kAudioWindow - 1),
                local[c].errorSum);
    EndLanes(lanes[c], local[c]);
  }
  std::memcpy(audioChannels, local, sizeof local);
  crossDelta = cross;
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
  packedOverrun = false;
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
