// The archive format, defined once: the RAR 2.x container as the show reads and the
// archive writer writes it, and the stream of the 2.0 method that the decoder reads
// and the packer writes. Constants, code tables and the audio predictor live here and
// nowhere else; the reader (archive/), the writer and the packer (packer/) and the
// tests include this header. It depends on nothing.
#pragma once

#include <cstdint>

// ---- the container ----

// On-disk record sizes: the part of each header the lookup reads.
constexpr unsigned int kMarkerSize = 7;       // "Rar!" 0x1A 0x07 0x00, or seed + 3 bytes
constexpr unsigned int kMainHeaderSize = 13;  // the main header's fixed fields
constexpr unsigned int kFileHeaderSize = 32;  // a file header's fixed fields, before the name
constexpr unsigned int kBlockHeaderSize = 7;  // fields every block has: crc, type, flags, size
constexpr unsigned int kMaxNameSize = 259;    // longer names are cut for comparison

// Block types (headType).
constexpr uint8_t kMainBlock = 0x73;
constexpr uint8_t kFileBlock = 0x74;
constexpr uint8_t kSubBlock = 0x77;  // ends the walk

// Header flags (headFlags).
constexpr uint16_t kMainSolid = 0x0008;        // main header: solid archive
constexpr uint16_t kFileSolidMember = 0x0010;  // file header: continues the previous member's state
constexpr uint16_t kFileDictionaryBits = 0x00E0;  // file header: window size, 0x00E0 a folder
constexpr uint16_t kFileWindow1M = 0x0080;        // file header: a 1 MB window, as ours are
constexpr uint16_t kLongBlock = 0x8000;           // a 4-byte data size follows at offset 7

constexpr uint8_t kMethodStore = 0x30;   // member stored as is; anything else is packed
constexpr uint8_t kMethodNormal = 0x33;  // the method byte our packed members carry
constexpr uint8_t kPackVersion = 20;     // the only packed format the decoder reads
constexpr uint8_t kMinVersion = 13;      // oldest unpack version accepted for stored members
constexpr uint8_t kMaxVersion = 20;

// ---- the stream of the 2.0 method ----

constexpr unsigned int kUnpackWindowSize = 1048576;  // the sliding window, a ring

// Alphabets, in the order a table definition lists their code lengths.
constexpr unsigned int kLiteralSymbols = 298;  // literals 0..255, controls and match codes 256..297
constexpr unsigned int kDistanceSymbols = 48;  // distance slots of long matches
constexpr unsigned int kRepeatSymbols = 28;    // length slots of matches at a repeated distance
constexpr unsigned int kCodeLengthSymbols = 19;  // 0..15 lengths, 16..18 runs
constexpr unsigned int kAudioSymbols = 257;      // deltas 0..255, 256 = new tables
constexpr unsigned int kMaxAudioChannels = 4;
constexpr unsigned int kLzDefinitionSize = kLiteralSymbols + kDistanceSymbols + kRepeatSymbols;
constexpr unsigned int kLengthsSize = kMaxAudioChannels * kAudioSymbols;  // 1,028 lengths
static_assert(kLzDefinitionSize == 374, "an LZ table definition is 374 lengths");
static_assert(kLengthsSize == 1028, "an audio definition of four channels is 1,028 lengths");
constexpr unsigned int kMaxCodeBits = 15;

// Literal-table symbols that are not literals, and the audio tables' one control.
constexpr unsigned int kRepeatLastMatch = 256;  // the previous match again
constexpr unsigned int kFirstRepeatDist = 257;  // 257..260: the 1st..4th latest distance
constexpr unsigned int kFirstShortDist = 261;   // 261..268: short distances, length 2
constexpr unsigned int kNewTables = 269;        // a table definition follows
constexpr unsigned int kFirstLongMatch = 270;   // 270..297: length slot, then a distance symbol
constexpr unsigned int kAudioNewTables = 256;   // in an audio table

// Match lengths and distances: a slot symbol gives a base and a count of extra bits
// that follow it in the stream. Each base is the one before plus 2^(its extra bits).
// Lengths: eight single lengths, then four slots each of 2, 4, 8, 16 and 32.
inline constexpr uint8_t lengthBase[28] = {0,  1,  2,  3,   4,   5,   6,   7,  8,  10,
                                           12, 14, 16, 20,  24,  28,  32,  40, 48, 56,
                                           64, 80, 96, 112, 128, 160, 192, 224};
inline constexpr uint8_t lengthBits[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                           2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
// Distances less one: doubling every two slots up to 256 K, then 64 K steps.
inline constexpr uint32_t distBase[48] = {
    0,      1,      2,      3,      4,      6,      8,      12,     16,     24,     32,     48,
    64,     96,     128,    192,    256,    384,    512,    768,    1024,   1536,   2048,   3072,
    4096,   6144,   8192,   12288,  16384,  24576,  32768,  49152,  65536,  98304,  131072, 196608,
    262144, 327680, 393216, 458752, 524288, 589824, 655360, 720896, 786432, 851968, 917504, 983040};
inline constexpr uint8_t distBits[48] = {
    0,  0,  0,  0,  1,  1,  2,  2,  3,  3,  4,  4,  5,  5,  6,  6,  7,  7,  8,  8,  9,  9,  10, 10,
    11, 11, 12, 12, 13, 13, 14, 14, 15, 15, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16};
// Short distances (symbols 261..268) less one.
inline constexpr uint8_t shortDistBase[8] = {0, 4, 8, 16, 32, 64, 128, 192};
inline constexpr uint8_t shortDistBits[8] = {2, 2, 3, 4, 5, 6, 6, 6};
static_assert(distBase[47] + 1 + 0xFFFF == kUnpackWindowSize,
              "the farthest distance is the whole window");

// Far distances lengthen a match: a long match by one from 0x2000 and by two from
// 0x40000; a match at a repeated distance by one more from 0x101.
constexpr unsigned int LongMatchExtra(unsigned int distance) {
  return (distance >= 0x2000) + (distance >= 0x40000);
}
constexpr unsigned int RepeatMatchExtra(unsigned int distance) {
  return (distance >= 0x101) + LongMatchExtra(distance);
}

// A step never writes more than this: 224 + 31 + 3 + 2 (long) or 224 + 31 + 2 + 3 (repeated).
constexpr unsigned int kMaxMatch = 260;
static_assert(lengthBase[27] + (1u << lengthBits[27]) - 1 + 3 + LongMatchExtra(0x40000) ==
                  kMaxMatch,
              "the longest long match");

// ---- the audio predictor ----

// One audio channel's predictor: the coded delta corrects a prediction made from the
// channel's previous byte and its last four deltas (and the latest delta of any
// channel, crossDelta), with weights that move towards whichever term would have erred
// least. The decoder runs it to make bytes; the packer runs the same to choose deltas.
struct AudioChannel {
  int32_t weight1, weight2, weight3, weight4, weight5;  // prediction weights, -17..16
  int32_t delta1, delta2, delta3, delta4;  // recent deltas of this channel (delta2..4: differences)
  int32_t prevDelta;                       // the channel's latest delta, -128..127
  uint32_t errorSum[11];  // error of each candidate weight move since the last move
  uint32_t sampleCount;   // bytes predicted; weights move every 32
  int32_t prevByte;       // the previous output (only its low byte matters)
};

// The prediction itself: the byte 0..255 that channel `v` expects next, from its previous
// byte and weights and the deltas d1..d4 of this step (crossDelta last, so that the
// term that changes with every byte of any channel is added last).
inline int AudioPrediction(const AudioChannel& v, int d1, int d2, int d3, int d4, int crossDelta) {
  return ((8 * v.prevByte + v.weight1 * d1 + v.weight2 * d2 + v.weight3 * d3 + v.weight4 * d4 +
           v.weight5 * crossDelta) >>
          3) &
         0xFF;
}

// First half of a step: counts the byte, shifts the channel's deltas and returns the
// predicted byte 0..255.
inline int PredictAudio(AudioChannel& v, int crossDelta) {
  v.sampleCount++;
  v.delta4 = v.delta3;
  v.delta3 = v.delta2;
  v.delta2 = v.prevDelta - v.delta1;
  v.delta1 = v.prevDelta;
  return AudioPrediction(v, v.delta1, v.delta2, v.delta3, v.delta4, crossDelta);
}

// Moves the weight the error sums favour by one step: entry 2k-1 means weight k was too
// high, entry 2k too low, entry 0 (or a tie with it) leaves them. Weights stay in -17..16.
inline void AdaptAudioWeights(AudioChannel& v) {
  unsigned int best = 0;
  for (unsigned int i = 1; i < 11; i++)
    if (v.errorSum[i] < v.errorSum[best]) best = i;
  for (uint32_t& sum : v.errorSum) sum = 0;
  if (best == 0) return;
  int32_t* weights[5] = {&v.weight1, &v.weight2, &v.weight3, &v.weight4, &v.weight5};
  int32_t& w = *weights[(best - 1) / 2];
  if (best & 1) {
    if (w >= -16) w--;
  } else {
    if (w < 16) w++;
  }
}

// Second half: the byte that `delta` (0..255) makes of the prediction, and the
// predictor's update with it. Returns the byte.
inline unsigned char CorrectAudio(AudioChannel& v, int& crossDelta, int predicted,
                                  unsigned int delta) {
  auto absolute = [](int a) { return static_cast<uint32_t>(a < 0 ? -a : a); };
  int ch = predicted - static_cast<int>(delta);
  int d = 8 * static_cast<int8_t>(delta);
  // How far each candidate weight move would have been off, summed over 32 bytes.
  v.errorSum[0] += absolute(d);
  v.errorSum[1] += absolute(d - v.delta1);
  v.errorSum[2] += absolute(d + v.delta1);
  v.errorSum[3] += absolute(d - v.delta2);
  v.errorSum[4] += absolute(d + v.delta2);
  v.errorSum[5] += absolute(d - v.delta3);
  v.errorSum[6] += absolute(d + v.delta3);
  v.errorSum[7] += absolute(d - v.delta4);
  v.errorSum[8] += absolute(d + v.delta4);
  v.errorSum[9] += absolute(d - crossDelta);
  v.errorSum[10] += absolute(d + crossDelta);
  v.prevDelta = crossDelta = static_cast<int8_t>(ch - v.prevByte);
  v.prevByte = ch;
  if ((v.sampleCount & 31) == 0) AdaptAudioWeights(v);
  return static_cast<unsigned char>(ch);
}

// One whole step: the byte of channel `v` for the coded delta 0..255.
inline unsigned char AudioStep(AudioChannel& v, int& crossDelta, unsigned int delta) {
  return CorrectAudio(v, crossDelta, PredictAudio(v, crossDelta), delta);
}
