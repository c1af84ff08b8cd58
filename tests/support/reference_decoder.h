// The one independent decoder of the 2.0 method in the tests: a plain, step-by-step
// transcription of the format with none of the system decoder's speed-ups (no bit
// cursor in locals, a search for every symbol, one masked byte per copy, the flush test
// on every step), sharing no code or table with it (its slot tables are made from the
// format's rules). It has its own state, so the two can be run side by side on the
// same input and compared byte for byte, state included; the packer's tests decode
// their streams with it and check where each stream ends. Slow; only for tests.
#pragma once

#include <cstdint>
#include <vector>

struct ReferenceDecoder {
  struct Table {
    uint32_t symbolCount = 0;
    uint32_t lengthLimit[16] = {};
    uint32_t lengthStart[16] = {};
    uint32_t sortedSymbols[298] = {};
  };
  struct Channel {
    int32_t weight[5] = {};
    int32_t delta[4] = {};
    int32_t prevDelta = 0;
    uint32_t errorSum[11] = {};
    uint32_t sampleCount = 0;
    int32_t prevByte = 0;
  };

  // Input: the member's packed data, drawn like ReadPackedData.
  const unsigned char* packed = nullptr;
  uint32_t packedLeft = 0;
  unsigned char packBuf[8192 + 8] = {};
  uint32_t packPos = 0, packBitPos = 0, packFill = 0;
  uint64_t bufStart = 0;   // offset in the member's data of packBuf[0]
  uint64_t dataRead = 0;   // bytes of the member's data read so far
  bool overrun = false;    // the member ended because its data ran out
  uint64_t endBits = 0;    // bits of the member's data consumed when its last byte was made
  int tableReads = 0;      // table definitions read in the member
  bool audioSeen = false;  // the member had an audio block

  Table codeLength, literal, distance, repeat, audio[4];
  unsigned char prevLengths[1028] = {};
  unsigned char lengths[1028] = {};
  bool audioMode = false;
  uint32_t audioChannelCount = 1, audioChannel = 0;

  std::vector<unsigned char> window = std::vector<unsigned char>(1 << 20);
  uint32_t winPos = 0, flushPos = 0;
  int32_t bytesLeft = 0;
  uint32_t recentDist[4] = {}, recentDistCount = 0, prevMatchDist = 0, prevMatchLen = 0;
  Channel channels[4];
  int32_t crossDelta = 0;

  // Output of the current member.
  bool memberFound = true;
  std::vector<unsigned char> out;  // what was written, in order
  uint32_t unpSize = 0;
  uint32_t capacity = 0;

  // Decodes one member: `solid` is the file header's continuation flag.
  void Unpack(const std::vector<unsigned char>& packedData, uint32_t size, bool solid, bool wanted,
              uint32_t destCapacity);

 private:
  uint32_t ReadPacked(unsigned char* dst, uint32_t count);
  void Fill(bool first);
  uint32_t Peek() const;
  void Skip(uint32_t n);
  void Build(const unsigned char* len, Table& t, uint32_t count);
  uint32_t Decode(const Table& t);
  void ReadTables();
  void CopyMatch(uint32_t length, uint32_t dist);
  void Flush();
  unsigned char Predict(uint32_t delta);
};
