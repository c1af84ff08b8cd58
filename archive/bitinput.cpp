// Bit input of the member decoder: the 8 KB buffer and its refill.
#include "archive/bitinput.h"

#include "archive/archive.h"

unsigned char packBuf[kPackBufSize + kPackBufSlack];
unsigned int packPos;
unsigned int packBitPos;
unsigned int packFill;
unsigned int peekWord;
uint64_t packBufOffset;
uint64_t packDataRead;

static_assert(kPackBufSize % kPackBufCarry == 0,
              "the carried bytes keep the cursor's offset mod 32");

void FillInputBuffer(bool first) {
  if (first) {
    packFill = ReadPackedData(packBuf, kPackBufSize);
    packPos = 0;
    packBufOffset = 0;
    packDataRead = packFill;
    return;
  }
  // The cursor stands in the last 32 bytes: they move to the front and, because the
  // buffer size is a multiple of 32, the cursor's offset modulo 32 is its new place.
  std::memmove(packBuf, packBuf + kPackBufSize - kPackBufCarry, kPackBufCarry);
  packPos &= kPackBufCarry - 1;
  unsigned int n = ReadPackedData(packBuf + kPackBufCarry, kPackBufSize - kPackBufCarry);
  packFill = n > 0 ? n + kPackBufCarry : packPos;
  packBufOffset += kPackBufSize - kPackBufCarry;
  packDataRead += n;
}
