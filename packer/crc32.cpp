/*
 * Computes CRC-32 one byte at a time through a 256-entry table that the first call builds and
 * every later call reuses.
 */
#include "packer/crc32.h"

// One table of the 256 byte steps, built on first use.
static const uint32_t* CrcTable() {
  static uint32_t table[256];
  static bool built = false;
  if (!built) {
    for (uint32_t i = 0; i < 256; i++) {
      uint32_t c = i;
      for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    built = true;
  }
  return table;
}

uint32_t Crc32(const unsigned char* data, size_t size, uint32_t crc) {
  const uint32_t* table = CrcTable();
  // Inverting on entry and on exit lets a returned value be passed back as crc to continue over
  // further bytes.
  crc = ~crc;
  for (size_t i = 0; i < size; i++) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}
