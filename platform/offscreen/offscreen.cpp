// Offscreen OpenGL on OSMesa, and a small PNG writer for captures.
//
// OSMesa draws into a frame we own: Mesa renders into its own buffer and
// copies it into ours, top row first, when GL finishes (glFinish), so reading a
// frame back is glFinish and nothing more, and ffmpeg or the PNG writer take
// the rows where they are. The picture can be a rectangle of a larger frame
// (OSMESA_ROW_LENGTH): bars around it then cost nothing per frame.
#include "platform/offscreen/offscreen.h"

#include <GL/gl.h>
#include <GL/osmesa.h>
#include <zlib.h>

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
// Nor is their count printed: a program's one line of error stays one line.
extern "C" __attribute__((weak, used)) const char* __lsan_default_options() {
  return "print_suppressions=0";
}
#endif

int offscreenWidth = 0;   // width of the current frame, 0 when none
int offscreenHeight = 0;  // height of the current frame, 0 when none
int pictureWidth = 0;     // width of the rectangle GL draws into, 0 when none
int pictureHeight = 0;    // its height, 0 when none

static OSMesaContext offscreenContext = nullptr;  // the one context, or null
static std::vector<unsigned char> colorBuffer;    // the RGBA frame, top row first

bool OffscreenOpen(int width, int height) {
  return OffscreenOpenFramed(width, height, width, height);
}

bool OffscreenOpenFramed(int width, int height, int pictureW, int pictureH) {
  OffscreenClose();
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || pictureW <= 0 ||
      pictureH <= 0 || pictureW > width || pictureH > height) {
    std::fprintf(stderr, "offscreen: bad size %d x %d (picture %d x %d)\n", width, height, pictureW,
                 pictureH);
    return false;
  }
  // 16 depth bits, no stencil, no accumulation buffer, no shared context.
  offscreenContext = OSMesaCreateContextExt(OSMESA_RGBA, 16, 0, 0, nullptr);
  if (offscreenContext == nullptr) {
    std::fprintf(stderr, "offscreen: OSMesa could not create a context\n");
    return false;
  }
  colorBuffer.assign(static_cast<size_t>(width) * height * 4, 0);
  const size_t pictureAt = (static_cast<size_t>((height - pictureH) / 2) * width +
                            static_cast<size_t>((width - pictureW) / 2)) *
                           4;
  if (!OSMesaMakeCurrent(offscreenContext, colorBuffer.data() + pictureAt, GL_UNSIGNED_BYTE,
                         pictureW, pictureH)) {
    std::fprintf(stderr, "offscreen: OSMesa could not make the context current\n");
    OffscreenClose();
    return false;
  }
  OSMesaPixelStore(OSMESA_ROW_LENGTH, width);
  OSMesaPixelStore(OSMESA_Y_UP, 0);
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
  pictureWidth = pictureW;
  pictureHeight = pictureH;
  glViewport(0, 0, pictureW, pictureH);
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
  pictureWidth = 0;
  pictureHeight = 0;
  std::vector<unsigned char>().swap(colorBuffer);
}

const unsigned char* OffscreenFrame() {
  if (offscreenContext == nullptr) return nullptr;
  // Mesa copies its buffer into ours when it finishes. glReadPixels would read
  // the same pixels from Mesa's buffer a second time, and bottom row first.
  glFinish();
  return colorBuffer.data();
}

void OffscreenReadPixels(unsigned char* rgba) {
  const unsigned char* frame = OffscreenFrame();
  if (frame != nullptr) std::memcpy(rgba, frame, colorBuffer.size());
}

// ---- PNG writing ----
// Stills are written rarely and read by other programs: zlib's default level,
// each row unfiltered.

static void PutBigEndian(std::vector<unsigned char>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<unsigned char>(value >> shift));
}

// One chunk: length, type, data, CRC-32 of type and data.
static void PutChunk(std::vector<unsigned char>& out, const char* type,
                     const std::vector<unsigned char>& data) {
  PutBigEndian(out, static_cast<uint32_t>(data.size()));
  size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutBigEndian(out, static_cast<uint32_t>(
                        crc32(0, out.data() + typeAt, static_cast<uInt>(4 + data.size()))));
}

bool WritePng(const char* path, const unsigned char* rgba, int width, int height) {
  if (width <= 0 || height <= 0) return false;
  std::vector<unsigned char> raw;  // each row of RGB behind its filter byte (0: none)
  raw.reserve((static_cast<size_t>(width) * 3 + 1) * height);
  for (const unsigned char* p = rgba; p < rgba + static_cast<size_t>(width) * height * 4;) {
    raw.push_back(0);
    for (int x = 0; x < width; ++x, p += 4) raw.insert(raw.end(), p, p + 3);
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<unsigned char> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK)
    return false;
  packed.resize(packedSize);

  std::vector<unsigned char> header;
  PutBigEndian(header, static_cast<uint32_t>(width));
  PutBigEndian(header, static_cast<uint32_t>(height));
  // bit depth 8, colour type 2 (RGB), deflate, adaptive filtering, no interlace
  header.insert(header.end(), {8, 2, 0, 0, 0});

  std::vector<unsigned char> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PutChunk(file, "IHDR", header);
  PutChunk(file, "IDAT", packed);
  PutChunk(file, "IEND", {});

  std::FILE* out = std::fopen(path, "wb");
  if (out == nullptr) return false;
  bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  return std::fclose(out) == 0 && written;
}
