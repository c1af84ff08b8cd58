// A plain, slow decoder of 2.0-method streams for the packer's tests: the stream read as one bit
// string (no input buffer), the tables built and searched the way the show's reader does, and
// every read and write bounds-checked. It reports how far into the packed bytes decoding went,
// so tests can tell that a stream ends where its last symbol ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct RefTable {
  uint32_t count = 0;
  uint32_t limit[16] = {};
  uint32_t start[16] = {};
  uint32_t symbols[1028] = {};
};

struct RefAudio {
  int weight[5], delta[4], prevDelta;
  uint32_t err[11], samples;
  int prevByte;
};

struct RefDecoder {
  std::vector<uint8_t> window = std::vector<uint8_t>(1 << 20);
  uint32_t winPos = 0;
  uint32_t recent[4] = {};
  uint32_t recentCount = 0, lastLen = 0, lastDist = 0;
  RefAudio audio[4] = {};
  int crossDelta = 0;
  bool audioMode = false;
  int channels = 1, channel = 0;
  RefTable literal, distance, repeat, lengthCode, audioTables[4];
  uint8_t prevLengths[1028] = {};
  uint8_t lengths[1028] = {};
  // Per member.
  const uint8_t* in = nullptr;
  size_t inSize = 0;
  uint64_t bitPos = 0;
  bool overrun = false;    // a read went past the packed bytes
  int tableReads = 0;      // definitions read in the last member
  bool audioSeen = false;  // the last member had an audio block
};

// Decodes one member; false when its stream reads past its packed bytes.
bool RefUnpack(RefDecoder& d, const uint8_t* packed, size_t packSize, size_t unpSize,
               bool solidContinuation, std::vector<uint8_t>* out);
