// CRC-32 as RAR archives carry it: of each member's bytes, and cut to 16 bits, of each
// header from its type byte on. The show never verifies it; the writer fills it in so
// that standard readers accept our archives, and the tests check real ones with it.
#pragma once

#include <cstddef>
#include <cstdint>

// CRC-32 (polynomial 0xEDB88320, reflected, initial and final XOR 0xFFFFFFFF) of
// `size` bytes; `crc` continues a running value.
uint32_t Crc32(const unsigned char* data, size_t size, uint32_t crc = 0);
