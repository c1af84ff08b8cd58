// Offscreen OpenGL on OSMesa, and a small PNG writer for captures.
//
// OSMesa renders into a colour buffer we own; we still read back through
// glReadPixels so that the result is whatever GL finished drawing, whichever
// Mesa driver backs the context.
#include "platform/offscreen/offscreen.h"

#include <GL/gl.h>
#include <GL/osmesa.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

// Mesa keeps a few driver allocations of a destroyed context until the process
// ends. Under LeakSanitizer (the sanitizer build) they would fail every
// program that draws offscreen, so they are not counted. Weak, so that a
// program with its own suppressions keeps them.
#if defined(__SANITIZE_ADDRESS__)
#define VEX_OFFSCREEN_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEX_OFFSCREEN_LSAN 1
#endif
#endif
#ifdef VEX_OFFSCREEN_LSAN
extern "C" __attribute__((weak, used)) const char* __lsan_default_suppressions() {
  return "leak:libOSMesa.so\nleak:libLLVM\nleak:libgallium\n";
}
#endif

int offscreenWidth = 0;   // width of the current buffer, 0 when none
int offscreenHeight = 0;  // height of the current buffer, 0 when none

static OSMesaContext offscreenContext = nullptr;  // the one context, or null
static std::vector<unsigned char> colorBuffer;    // its RGBA colour buffer, bottom row first

bool OffscreenOpen(int width, int height) {
  OffscreenClose();
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
    std::fprintf(stderr, "offscreen: bad size %d x %d\n", width, height);
    return false;
  }
  // 16 depth bits, no stencil, no accumulation buffer, no shared context.
  offscreenContext = OSMesaCreateContextExt(OSMESA_RGBA, 16, 0, 0, nullptr);
  if (offscreenContext == nullptr) {
    std::fprintf(stderr, "offscreen: OSMesa could not create a context\n");
    return false;
  }
  colorBuffer.assign(static_cast<size_t>(width) * height * 4, 0);
  if (!OSMesaMakeCurrent(offscreenContext, colorBuffer.data(), GL_UNSIGNED_BYTE, width, height)) {
    std::fprintf(stderr, "offscreen: OSMesa could not make the context current\n");
    OffscreenClose();
    return false;
  }
  // An executable that lists the system libGL before libOSMesa sends every gl
  // call to a dispatcher that has no context and silently does nothing; say so
  // plainly instead of handing out black pictures.
  if (glGetString(GL_RENDERER) == nullptr) {
    std::fprintf(stderr,
                 "offscreen: GL calls do not reach OSMesa (libGL linked before libOSMesa?)\n");
    OffscreenClose();
    return false;
  }
  offscreenWidth = width;
  offscreenHeight = height;
  glViewport(0, 0, width, height);
  return true;
}

void OffscreenClose() {
  if (offscreenContext != nullptr) {
    OSMesaMakeCurrent(nullptr, nullptr, GL_UNSIGNED_BYTE, 0, 0);
    OSMesaDestroyContext(offscreenContext);
  }
  offscreenContext = nullptr;
  offscreenWidth = 0;
  offscreenHeight = 0;
  std::vector<unsigned char>().swap(colorBuffer);
}

void OffscreenReadPixels(unsigned char* rgba) {
  if (offscreenContext == nullptr) return;
  size_t rowBytes = static_cast<size_t>(offscreenWidth) * 4;
  glFinish();
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, offscreenWidth, offscreenHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  // GL hands rows bottom first; callers and image files want the top row first.
  std::vector<unsigned char> swap(rowBytes);
  for (int top = 0, bottom = offscreenHeight - 1; top < bottom; ++top, --bottom) {
    unsigned char* a = rgba + top * rowBytes;
    unsigned char* b = rgba + bottom * rowBytes;
    std::memcpy(swap.data(), a, rowBytes);
    std::memcpy(a, b, rowBytes);
    std::memcpy(b, swap.data(), rowBytes);
  }
}

// ---- PNG writing ----
// An uncompressed PNG: the image data is a zlib stream of stored deflate
// blocks. Captures are written rarely and read by other programs, so size
// does not matter and we need no compression library.

static uint32_t crcTable[256];  // CRC-32 (polynomial 0xEDB88320) of every byte value

static void BuildCrcTable() {
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    crcTable[n] = c;
  }
}

static uint32_t Crc32(uint32_t crc, const unsigned char* data, size_t length) {
  crc = ~crc;
  for (size_t i = 0; i < length; ++i) crc = crcTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

static void PutBigEndian(std::vector<unsigned char>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<unsigned char>(value >> shift));
}

// One chunk: length, type, data, CRC of type and data.
static void PutChunk(std::vector<unsigned char>& out, const char* type,
                     const std::vector<unsigned char>& data) {
  PutBigEndian(out, static_cast<uint32_t>(data.size()));
  size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutBigEndian(out, Crc32(0, out.data() + typeAt, 4 + data.size()));
}

// zlib stream of stored blocks (at most 65535 bytes each) with its Adler-32.
static std::vector<unsigned char> StoredZlib(const std::vector<unsigned char>& raw) {
  std::vector<unsigned char> out = {0x78, 0x01};
  size_t at = 0;
  do {
    size_t n = raw.size() - at < 65535 ? raw.size() - at : 65535;
    bool last = at + n == raw.size();
    out.push_back(last ? 1 : 0);
    out.push_back(static_cast<unsigned char>(n));
    out.push_back(static_cast<unsigned char>(n >> 8));
    out.push_back(static_cast<unsigned char>(~n));
    out.push_back(static_cast<unsigned char>(~n >> 8));
    out.insert(out.end(), raw.begin() + at, raw.begin() + at + n);
    at += n;
  } while (at < raw.size());
  uint32_t a = 1, b = 0;
  for (unsigned char byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  PutBigEndian(out, (b << 16) | a);
  return out;
}

bool WritePng(const char* path, const unsigned char* rgba, int width, int height) {
  if (width <= 0 || height <= 0) return false;
  if (crcTable[1] == 0) BuildCrcTable();
  size_t rowBytes = static_cast<size_t>(width) * 4;
  std::vector<unsigned char> raw;  // each row behind its filter byte (0: none)
  raw.reserve((rowBytes + 1) * height);
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), rgba + y * rowBytes, rgba + (y + 1) * rowBytes);
  }
  std::vector<unsigned char> header;
  PutBigEndian(header, static_cast<uint32_t>(width));
  PutBigEndian(header, static_cast<uint32_t>(height));
  // bit depth 8, colour type 6 (RGBA), deflate, adaptive filtering, no interlace
  header.insert(header.end(), {8, 6, 0, 0, 0});

  std::vector<unsigned char> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PutChunk(file, "IHDR", header);
  PutChunk(file, "IDAT", StoredZlib(raw));
  PutChunk(file, "IEND", {});

  std::FILE* out = std::fopen(path, "wb");
  if (out == nullptr) return false;
  bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  return std::fclose(out) == 0 && written;
}

bool OffscreenWritePng(const char* path) {
  if (offscreenContext == nullptr) return false;
  std::vector<unsigned char> rgba(static_cast<size_t>(offscreenWidth) * offscreenHeight * 4);
  OffscreenReadPixels(rgba.data());
  return WritePng(path, rgba.data(), offscreenWidth, offscreenHeight);
}
