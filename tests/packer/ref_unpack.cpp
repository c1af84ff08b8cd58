/*
 * Decodes one member into the caller's vector. Window, recent distances, audio predictors and code
 * tables live in RefDecoder, so a solid continuation picks up where the previous member stopped.
 * Peek, Skip and Bits read the packed bytes as one most-significant-bit-first string and flag an
 * overrun. ReadTables reads a definition and Build turns its lengths into canonical tables that
 * Decode searches. RefUnpack's loop dispatches literals, matches, repeats, audio deltas and new
 * definitions until the output size is reached or the input runs out.
 */
#include "tests/packer/ref_unpack.h"

#include <cstring>

namespace {

const uint32_t kLengthBase[28] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  10,  12,  14,  16,  20,
                                  24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224};
const uint32_t kLengthBits[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                  2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
const uint32_t kShortBase[8] = {0, 4, 8, 16, 32, 64, 128, 192};
const uint32_t kShortBits[8] = {2, 2, 3, 4, 5, 6, 6, 6};

// Slots below 4 are their own base. Slots 4..35 double every two slots; for example t=5 gives
// (2+1)<<1 = 6, with 1 extra bit. Later slots step by 65536 above 262144, with 16 extra bits.
uint32_t DistBase(int t) {
  if (t < 4) return t;
  if (t < 36) return (2u + (t & 1)) << ((t >> 1) - 1);
  return 262144 + 65536u * (t - 36);
}
uint32_t DistBits(int t) { return t < 4 ? 0 : t < 36 ? (t >> 1) - 1 : 16; }

// Returns the next 16 bits at bitPos from three bytes. Bytes past inSize read as zero, so peeking
// at the end stays in bounds.
uint32_t Peek(RefDecoder& d) {
  uint64_t at = d.bitPos / 8;
  uint32_t v = 0;
  for (uint64_t k = 0; k < 3; k++) v = v << 8 | (at + k < d.inSize ? d.in[at + k] : 0);
  return (v >> (8 - d.bitPos % 8)) & 0xFFFF;
}
// The position still advances after an overrun, so callers test overrun rather than the values
// read.
void Skip(RefDecoder& d, int n) {
  d.bitPos += n;
  if ((d.bitPos + 7) / 8 > d.inSize) d.overrun = true;
}
// n can be at most 16, the width of one peek.
uint32_t Bits(RefDecoder& d, int n) {
  if (n == 0) return 0;
  uint32_t v = Peek(d) >> (16 - n);
  Skip(d, n);
  return v;
}

// limit[b] is the left-justified code just past the last code of length b. start[b] indexes the
// first symbol of that length in symbols, which is ordered by length, then index. Only the low 4
// bits of each length count, and 0 means absent.
void Build(const uint8_t* lengths, RefTable& t, uint32_t count) {
  uint32_t counts[16] = {};
  for (uint32_t i = 0; i < count; i++) counts[lengths[i] & 15]++;
  counts[0] = 0;
  t.limit[0] = 0;
  t.start[0] = 0;
  uint32_t next[16] = {};
  uint32_t n = 0;
  for (int b = 1; b < 16; b++) {
    // Capping at 0xFFFF keeps an over-full set of lengths inside the 16-bit peek range.
    n = (n + counts[b]) * 2;
    uint32_t m = n << (15 - b);
    t.limit[b] = m > 0xFFFF ? 0xFFFF : m;
    t.start[b] = t.start[b - 1] + counts[b - 1];
    next[b] = t.start[b];
  }
  for (uint32_t i = 0; i < count; i++)
    if (lengths[i] & 15) t.symbols[next[lengths[i] & 15]++] = i;
  t.count = count;
}

// Picks the shortest length whose limit exceeds the peeked bits, consumes that many bits, and
// indexes by the offset from the previous limit. An index past count falls back to slot 0.
uint32_t Decode(RefDecoder& d, const RefTable& t) {
  uint32_t v = Peek(d) & 0xFFFE;
  int b = 1;
  while (b < 15 && v >= t.limit[b]) b++;
  Skip(d, b);
  uint32_t k = t.start[b] + ((v - t.limit[b - 1]) >> (16 - b));
  if (k >= t.count) k = 0;
  return t.symbols[k];
}

// The top header bit selects audio mode; a clear second bit starts lengths from zero instead of
// adding to the previous definition. Audio headers carry two more bits, channels minus one, for
// 257 symbols per channel. Otherwise 374 lengths are split 298/48/28.
void ReadTables(RefDecoder& d) {
  d.tableReads++;
  uint32_t head = Peek(d);
  d.audioMode = head & 0x8000;
  if (!(head & 0x4000)) std::memset(d.prevLengths, 0, sizeof d.prevLengths);
  Skip(d, 2);
  uint32_t size = 374;
  if (d.audioMode) {
    d.audioSeen = true;
    d.channels = ((head >> 12) & 3) + 1;
    // Keeps the current channel valid when the count shrinks.
    if (d.channel >= d.channels) d.channel = 0;
    Skip(d, 2);
    size = d.channels * 257;
  }
  uint8_t bitLength[19];
  for (int i = 0; i < 19; i++) bitLength[i] = Bits(d, 4);
  Build(bitLength, d.lengthCode, 19);
  uint32_t i = 0;
  while (i < size) {
    uint32_t s = Decode(d, d.lengthCode);
    // Adds to the previous length modulo 16: previous 14 plus 3 gives 1.
    if (s < 16) {
      d.lengths[i] = (s + d.prevLengths[i]) & 15;
      i++;
    } else {
      // 16 repeats the previous length 3..6 times, 17 writes 3..10 zeros and 18 writes 11..138.
      // Runs are clipped at size, and a 16 at position 0 writes zero.
      uint32_t n = s == 16 ? Bits(d, 2) + 3 : s == 17 ? Bits(d, 3) + 3 : Bits(d, 7) + 11;
      for (; n > 0 && i < size; n--, i++) d.lengths[i] = s == 16 && i > 0 ? d.lengths[i - 1] : 0;
    }
  }
  if (d.audioMode) {
    for (int c = 0; c < d.channels; c++) Build(d.lengths + 257 * c, d.audioTables[c], 257);
  } else {
    Build(d.lengths, d.literal, 298);
    Build(d.lengths + 298, d.distance, 48);
    Build(d.lengths + 346, d.repeat, 28);
  }
  std::memcpy(d.prevLengths, d.lengths, sizeof d.prevLengths);
}

// Predicts from the previous byte and weighted deltas, including crossDelta shared by all
// channels, then subtracts the coded delta. Every 32 samples the smallest of eleven error sums
// picks one weight to move by one, within -17..16.
uint8_t PredictAudio(RefDecoder& d, uint32_t delta) {
  RefAudio& v = d.audio[d.channel];
  v.samples++;
  v.delta[3] = v.delta[2];
  v.delta[2] = v.delta[1];
  v.delta[1] = v.prevDelta - v.delta[0];
  v.delta[0] = v.prevDelta;
  int p = ((8 * v.prevByte + v.weight[0] * v.delta[0] + v.weight[1] * v.delta[1] +
            v.weight[2] * v.delta[2] + v.weight[3] * v.delta[3] + v.weight[4] * d.crossDelta) >>
           3) &
          0xFF;
  int ch = p - int(delta);
  int D = 8 * int(int8_t(uint8_t(delta)));
  int ds[5] = {v.delta[0], v.delta[1], v.delta[2], v.delta[3], d.crossDelta};
  v.err[0] += D < 0 ? -D : D;
  for (int k = 0; k < 5; k++) {
    int a = D - ds[k], b = D + ds[k];
    v.err[1 + 2 * k] += a < 0 ? -a : a;
    v.err[2 + 2 * k] += b < 0 ? -b : b;
  }
  v.prevDelta = d.crossDelta = int8_t(uint8_t(ch - v.prevByte));
  v.prevByte = ch;
  if ((v.samples & 31) == 0) {
    int m = 0;
    for (int k = 1; k < 11; k++)
      if (v.err[k] < v.err[m]) m = k;
    std::memset(v.err, 0, sizeof v.err);
    if (m > 0) {
      int& w = v.weight[(m - 1) / 2];
      if (m & 1) {
        if (w >= -16) w--;
      } else if (w < 16) {
        w++;
      }
    }
  }
  return uint8_t(ch);
}

}  // namespace

bool RefUnpack(RefDecoder& d, const uint8_t* packed, size_t packSize, size_t unpSize,
               bool solidContinuation, std::vector<uint8_t>* out) {
  d.in = packed;
  d.inSize = packSize;
  d.bitPos = 0;
  d.overrun = false;
  d.tableReads = 0;
  d.audioSeen = false;
  // Without continuation everything resets and a definition is read; with it, the previous tables
  // stay in force.
  if (!solidContinuation) {
    std::fill(d.window.begin(), d.window.end(), 0);
    d.winPos = 0;
    std::memset(d.recent, 0, sizeof d.recent);
    d.recentCount = d.lastLen = d.lastDist = 0;
    std::memset(d.audio, 0, sizeof d.audio);
    d.crossDelta = 0;
    d.channel = 0;
    std::memset(d.prevLengths, 0, sizeof d.prevLengths);
    ReadTables(d);
  }
  out->clear();
  auto put = [&](uint8_t b) {
    d.window[d.winPos] = b;
    // The 1 MiB window wraps, so distances reach into earlier members of a solid chain.
    d.winPos = (d.winPos + 1) & 0xFFFFF;
    out->push_back(b);
  };
  auto copy = [&](uint32_t len, uint32_t dist) {
    d.recent[d.recentCount & 3] = dist;
    d.recentCount++;
    d.lastDist = dist;
    d.lastLen = len;
    // Copies byte by byte so overlapping copies repeat: dist 1, len 5 writes the last byte five
    // times.
    for (uint32_t k = 0; k < len; k++) put(d.window[(d.winPos - dist) & 0xFFFFF]);
  };
  while (out->size() < unpSize && !d.overrun) {
    if (d.audioMode) {
      uint32_t s = Decode(d, d.audioTables[d.channel]);
      if (s == 256) {
        ReadTables(d);
        continue;
      }
      put(PredictAudio(d, s));
      d.channel = (d.channel + 1) % d.channels;
      continue;
    }
    uint32_t s = Decode(d, d.literal);
    if (s < 256) {
      put(uint8_t(s));
    } else if (s >= 270) {
      uint32_t n = s - 270;
      uint32_t len = kLengthBase[n] + 3 + Bits(d, kLengthBits[n]);
      uint32_t t = Decode(d, d.distance);
      uint32_t dist = DistBase(t) + 1 + Bits(d, DistBits(t));
      // Far distances lengthen the match: slot 0 (len 3) at dist 0x3000 copies 4 bytes.
      if (dist >= 0x40000) len++;
      if (dist >= 0x2000) len++;
      copy(len, dist);
    } else if (s == 269) {
      ReadTables(d);
    } else if (s == 256) {
      copy(d.lastLen, d.lastDist);
    } else if (s < 261) {
      // s=257 takes recent[(recentCount-1)&3], the newest distance; 260 takes the fourth newest.
      uint32_t dist = d.recent[(d.recentCount - (s - 256)) & 3];
      uint32_t t = Decode(d, d.repeat);
      uint32_t len = kLengthBase[t] + 2 + Bits(d, kLengthBits[t]);
      if (dist >= 0x40000) len++;
      if (dist >= 0x2000) len++;
      if (dist >= 0x101) len++;
      copy(len, dist);
    } else {
      uint32_t n = s - 261;
      copy(2, kShortBase[n] + 1 + Bits(d, kShortBits[n]));
    }
  }
  return !d.overrun && out->size() == unpSize;
}
