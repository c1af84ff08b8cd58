// The plain transcription of the 2.0 method; see reference_decoder.h.
#include "tests/support/reference_decoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {
// The slot tables, made from the format's rules rather than copied from the system's
// tables: the extra bits of each slot as the format describes them, and each base the
// one before plus 2^(its extra bits).
struct Slots {
  uint32_t base[48];
  uint32_t bits[48];
};
// Entries past `count` stay zero. For lengths, slots 0..7 have no extra bits and bases 0..7; slot
// 8 has 1 bit and base 8, and slot 9 has base 10.
Slots MakeSlots(uint32_t (*bitsOf)(uint32_t), uint32_t count) {
  Slots s{};
  for (uint32_t t = 0; t < count; t++) {
    s.bits[t] = bitsOf(t);
    s.base[t] = t == 0 ? 0 : s.base[t - 1] + (1u << s.bits[t - 1]);
  }
  return s;
}
// Lengths: eight 0s, then four each of 1 to 5.
const Slots kLength = MakeSlots([](uint32_t t) { return t < 8 ? 0 : (t - 4) / 4; }, 28);
// Distances: four 0s, then two each of 1 to 15, then 16s.
const Slots kDist = MakeSlots([](uint32_t t) { return t < 4 ? 0 : t < 34 ? (t - 2) / 2 : 16; }, 48);
// Short distances: 2, 2, 3, 4, 5, then 6s.
const Slots kShort = MakeSlots([](uint32_t t) { return t < 2 ? 2 : t < 5 ? t + 1 : 6; }, 8);
}  // namespace

uint32_t ReferenceDecoder::ReadPacked(unsigned char* dst, uint32_t count) {
  uint32_t n = std::min(count, packedLeft);
  if (n == 0) return 0;
  std::memcpy(dst, packed, n);
  packed += n;
  packedLeft -= n;
  return n;
}

void ReferenceDecoder::Fill(bool first) {
  if (first) {
    packFill = ReadPacked(packBuf, 8192);
    packPos = 0;
    bufStart = 0;
    dataRead = packFill;
    return;
  }
  // Keeps the last 32 bytes at the front. Refills happen only when packPos is past 8160, a
  // multiple of 32, so the mask moves packPos with those bytes (8170 becomes 10). Since bufStart
  // also rises by 8160, bufStart + packPos is unchanged.
  std::memmove(packBuf, packBuf + 8160, 32);
  packPos &= 31;
  uint32_t n = ReadPacked(packBuf + 32, 8160);
  packFill = n > 0 ? n + 32 : packPos;
  bufStart += 8160;
  dataRead += n;
}

uint32_t ReferenceDecoder::Peek() const {
  // Reads three bytes big-endian from packPos and shifts them so the bit at packBitPos becomes bit
  // 15. packPos + 2 may fall in the buffer's 8 spare bytes.
  uint32_t v = packBuf[packPos] * 65536u + packBuf[packPos + 1] * 256u + packBuf[packPos + 2];
  return (v >> (8 - packBitPos)) & 0xFFFF;
}

void ReferenceDecoder::Skip(uint32_t n) {
  packPos += (packBitPos + n) >> 3;
  packBitPos = (packBitPos + n) & 7;
}

void ReferenceDecoder::Build(const unsigned char* len, Table& t, uint32_t count) {
  uint32_t lengthCounts[16] = {};
  for (uint32_t i = 0; i < count; i++) lengthCounts[len[i] & 15]++;
  lengthCounts[0] = 0;
  uint32_t next[16] = {};
  t.lengthLimit[0] = 0;
  t.lengthStart[0] = 0;
  int32_t n = 0;
  for (int b = 1; b <= 15; b++) {
    // lengthLimit[b] is the left-aligned 16-bit value just past every code of length b or less,
    // capped at 0xFFFF. For lengths {1, 2, 2}: limit[1] is 0x8000, limit[2] is 0xFFFF, start[1] is
    // 0 and start[2] is 1.
    n = (n + static_cast<int32_t>(lengthCounts[b])) * 2;
    int32_t m = n << (15 - b);
    if (m > 0xFFFF) m = 0xFFFF;
    t.lengthLimit[b] = static_cast<uint32_t>(m);
    t.lengthStart[b] = t.lengthStart[b - 1] + lengthCounts[b - 1];
    next[b] = t.lengthStart[b];
  }
  for (uint32_t i = 0; i < count; i++)
    if (len[i] & 15) t.sortedSymbols[next[len[i] & 15]++] = i;
  t.symbolCount = count;
}

uint32_t ReferenceDecoder::Decode(const Table& t) {
  // The low bit is dropped. The code length is the first b whose limit exceeds the value, or 15 if
  // none does.
  uint32_t v = Peek() & 0xFFFE;
  uint32_t b = 15;
  for (uint32_t i = 1; i <= 14; i++) {
    if (v < t.lengthLimit[i]) {
      b = i;
      break;
    }
  }
  Skip(b);
  // With the {1, 2, 2} table, v = 0xC000 gives b = 2 and k = 1 + (0x4000 >> 14) = 2, which is
  // symbol 2. An index past the table's symbols yields sortedSymbols[0].
  uint32_t k = t.lengthStart[b] + ((v - t.lengthLimit[b - 1]) >> (16 - b));
  if (k >= t.symbolCount) k = 0;
  return t.sortedSymbols[k];
}

void ReferenceDecoder::ReadTables() {
  tableReads++;
  if (packPos > 8167) Fill(false);
  uint32_t w = Peek();
  // The top bit chooses audio mode. If the next bit is clear, the previous lengths are zeroed, so
  // the new lengths are not deltas of the old ones.
  audioMode = (w & 0x8000) != 0;
  if (!(w & 0x4000)) std::memset(prevLengths, 0, sizeof prevLengths);
  Skip(2);
  uint32_t size;
  if (audioMode) {
    // Two more bits give 1 to 4 channels of 257 symbols each. Otherwise 374 lengths cover the 298
    // literal, 48 distance and 28 repeat symbols.
    audioChannelCount = ((w >> 12) & 3) + 1;
    if (audioChannel >= audioChannelCount) audioChannel = 0;
    Skip(2);
    size = audioChannelCount * 257;
    audioSeen = true;
  } else {
    size = 374;
  }
  unsigned char bitLength[19];
  for (int i = 0; i < 19; i++) {
    bitLength[i] = static_cast<unsigned char>(Peek() >> 12);
    Skip(4);
  }
  Build(bitLength, codeLength, 19);
  uint32_t i = 0;
  while (i < size) {
    if (packPos > 8187) Fill(false);
    uint32_t s = Decode(codeLength);
    if (s < 16) {
      lengths[i] = (s + prevLengths[i]) & 15;
      i++;
    } else if (s == 16) {
      // 16 repeats the last length 3 to 6 times; 17 writes 3 to 10 zeros and 18 writes 11 to 138.
      // Every run is cut at `size`, and symbols 0..15 add to the previous table's length modulo
      // 16.
      uint32_t n = (Peek() >> 14) + 3;
      Skip(2);
      while (n-- > 0 && i < size) {
        lengths[i] = i > 0 ? lengths[i - 1] : 0;
        i++;
      }
    } else {
      uint32_t n;
      if (s == 17) {
        n = (Peek() >> 13) + 3;
        Skip(3);
      } else {
        n = (Peek() >> 9) + 11;
        Skip(7);
      }
      while (n-- > 0 && i < size) lengths[i++] = 0;
    }
  }
  if (audioMode) {
    for (uint32_t c = 0; c < audioChannelCount; c++) Build(lengths + 257 * c, audio[c], 257);
  } else {
    Build(lengths, literal, 298);
    Build(lengths + 298, distance, 48);
    Build(lengths + 346, repeat, 28);
  }
  std::memcpy(prevLengths, lengths, 1028);
}

void ReferenceDecoder::CopyMatch(uint32_t length, uint32_t dist) {
  // Distances enter a four-entry ring that symbols 257 to 260 read; the last length and distance
  // serve symbol 256.
  recentDist[recentDistCount & 3] = dist;
  prevMatchDist = dist;
  prevMatchLen = length;
  recentDistCount++;
  bytesLeft -= static_cast<int32_t>(length);
  // Copies byte by byte so that overlapping copies repeat: distance 1 with length 5 writes the
  // previous byte five times. bytesLeft may go negative, which ends the member.
  for (uint32_t i = 0; i < length; i++) {
    window[winPos] = window[(winPos - dist) & 0xFFFFF];
    winPos = (winPos + 1) & 0xFFFFF;
  }
}

void ReferenceDecoder::Flush() {
  if (!memberFound) {
    flushPos = winPos;
    return;
  }
  std::vector<unsigned char> range;
  if (winPos >= flushPos) {
    range.assign(window.begin() + flushPos, window.begin() + winPos);
  } else {
    range.assign(window.begin() + flushPos, window.end());
    range.insert(range.end(), window.begin(), window.begin() + winPos);
  }
  // Output past the smaller of the member size and the capacity stops decoding, and that range is
  // dropped whole; an unwanted member's bytes are always discarded.
  if (out.size() + range.size() > std::min(unpSize, capacity)) {
    bytesLeft = -1;
    flushPos = winPos;
    return;
  }
  out.insert(out.end(), range.begin(), range.end());
  flushPos = winPos;
}

unsigned char ReferenceDecoder::Predict(uint32_t delta) {
  Channel& v = channels[audioChannel];
  v.sampleCount++;
  v.delta[3] = v.delta[2];
  v.delta[2] = v.delta[1];
  v.delta[1] = v.prevDelta - v.delta[0];
  v.delta[0] = v.prevDelta;
  // The prediction is the previous byte plus weighted deltas, in eighths, kept to 8 bits; the
  // coded value is subtracted from it.
  int32_t p = ((8 * v.prevByte + v.weight[0] * v.delta[0] + v.weight[1] * v.delta[1] +
                v.weight[2] * v.delta[2] + v.weight[3] * v.delta[3] + v.weight[4] * crossDelta) >>
               3) &
              0xFF;
  int32_t ch = p - static_cast<int32_t>(delta);
  int32_t d = 8 * static_cast<int8_t>(delta);
  int32_t terms[5] = {v.delta[0], v.delta[1], v.delta[2], v.delta[3], crossDelta};
  // errorSum[0] scores keeping the weights as they are; errorSum[1 + 2j] and errorSum[2 + 2j]
  // score lowering and raising weight j.
  v.errorSum[0] += std::abs(d);
  for (int j = 0; j < 5; j++) {
    v.errorSum[1 + 2 * j] += std::abs(d - terms[j]);
    v.errorSum[2 + 2 * j] += std::abs(d + terms[j]);
  }
  // crossDelta is shared, so a channel's fifth term is the last delta of the channel decoded
  // before it.
  v.prevDelta = crossDelta = static_cast<int8_t>(ch - v.prevByte);
  v.prevByte = ch;
  // Every 32 samples the lowest score wins, with ties going to the lower index, and the sums
  // restart. For example, m = 3 lowers weight[1] and m = 4 raises it; weights stay within -17..16.
  if (v.sampleCount % 32 == 0) {
    uint32_t m = 0;
    for (uint32_t i = 1; i < 11; i++)
      if (v.errorSum[i] < v.errorSum[m]) m = i;
    std::memset(v.errorSum, 0, sizeof v.errorSum);
    if (m > 0) {
      int32_t& w = v.weight[(m - 1) / 2];
      if (m % 2 == 1 && w >= -16) w--;
      if (m % 2 == 0 && w < 16) w++;
    }
  }
  return static_cast<unsigned char>(ch);
}

void ReferenceDecoder::Unpack(const std::vector<unsigned char>& packedData, uint32_t size,
                              bool solid, bool wanted, uint32_t destCapacity) {
  packed = packedData.data();
  packedLeft = static_cast<uint32_t>(packedData.size());
  memberFound = wanted;
  out.clear();
  unpSize = size;
  capacity = destCapacity;
  bytesLeft = static_cast<int32_t>(size);

  packPos = 0;
  packBitPos = 0;
  overrun = false;
  tableReads = 0;
  audioSeen = false;
  // A solid member continues the previous member's window, match history, predictor state and
  // lengths, and reads no tables at its start.
  if (!solid) {
    audioChannel = 0;
    crossDelta = 0;
    for (Channel& c : channels) c = Channel();
    std::memset(recentDist, 0, sizeof recentDist);
    recentDistCount = prevMatchLen = prevMatchDist = 0;
    std::fill(window.begin(), window.end(), 0);
    std::memset(prevLengths, 0, sizeof prevLengths);
    flushPos = winPos = 0;
  }
  Fill(true);
  if (!solid) ReadTables();
  // The loop then runs until bytesLeft reaches -1: a 10-byte member stops after ten bytes, and a
  // 0-byte member stops at once.
  if (bytesLeft >= 0) bytesLeft--;
  while (bytesLeft >= 0) {
    winPos &= 0xFFFFF;
    // A step may not start more than 32 bytes beyond the member's data.
    if (bufStart + packPos > dataRead + 32) {
      overrun = true;
      bytesLeft = -1;
      break;
    }
    if (packPos > 8162) Fill(false);
    // Flushes when the write position comes within 270 bytes behind flushPos in the ring: flushPos
    // 100 and winPos 1048500 give 176.
    if (((flushPos - winPos) & 0xFFFFF) < 270 && flushPos != winPos) Flush();
    if (audioMode) {
      uint32_t s = Decode(audio[audioChannel]);
      if (s == 256) {
        ReadTables();
        continue;
      }
      window[winPos++] = Predict(s);
      if (++audioChannel == audioChannelCount) audioChannel = 0;
      bytesLeft--;
      continue;
    }
    uint32_t s = Decode(literal);
    if (s < 256) {
      window[winPos++] = static_cast<unsigned char>(s);
      bytesLeft--;
    } else if (s >= 270) {
      uint32_t n = s - 270;
      // Length is the slot base + 3 plus extra bits: symbol 278 is slot 8, giving length 11 or 12.
      // Distances from 0x2000 add one byte and from 0x40000 two.
      uint32_t length = kLength.base[n] + 3;
      if (kLength.bits[n]) {
        length += Peek() >> (16 - kLength.bits[n]);
        Skip(kLength.bits[n]);
      }
      uint32_t t = Decode(distance);
      uint32_t dist = kDist.base[t] + 1;
      if (kDist.bits[t]) {
        dist += Peek() >> (16 - kDist.bits[t]);
        Skip(kDist.bits[t]);
      }
      if (dist >= 0x40000) length++;
      if (dist >= 0x2000) length++;
      CopyMatch(length, dist);
    } else if (s == 269) {
      ReadTables();
    } else if (s == 256) {
      CopyMatch(prevMatchLen, prevMatchDist);
    } else if (s <= 260) {
      // 257 takes the latest distance in the ring, 258 the one before, and so on up to 260. Their
      // lengths start at base + 2 and also gain a byte from 0x101.
      uint32_t dist = recentDist[(recentDistCount - (s - 256)) & 3];
      uint32_t t = Decode(repeat);
      uint32_t length = kLength.base[t] + 2;
      if (kLength.bits[t]) {
        length += Peek() >> (16 - kLength.bits[t]);
        Skip(kLength.bits[t]);
      }
      if (dist >= 0x40000) length++;
      if (dist >= 0x2000) length++;
      if (dist >= 0x101) length++;
      CopyMatch(length, dist);
    } else {
      // 261 to 268 are two-byte matches at short distances; 261 gives distance 1 to 4.
      uint32_t n = s - 261;
      uint32_t dist = kShort.base[n] + 1;
      dist += Peek() >> (16 - kShort.bits[n]);
      Skip(kShort.bits[n]);
      CopyMatch(2, dist);
    }
  }
  winPos &= 0xFFFFF;
  endBits = (bufStart + packPos) * 8 + packBitPos;
  // With 5 or more bytes buffered, one more symbol is decoded. If it starts new tables, they are
  // read now, ready for a solid member that follows; its bits are not counted in endBits.
  if (packPos + 5 <= packFill) {
    if (audioMode) {
      if (Decode(audio[audioChannel]) == 256) ReadTables();
    } else {
      if (Decode(literal) == 269) ReadTables();
    }
  }
  Flush();
}
