// Image loading: extension dispatch, the TGA reader, the JPEG reader on the
// ijl layer, and the two in-place pixel operations.
#include "image/image.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "archive/archive.h"
#include "platform/jpeg/jpeg.h"
#include "timeline/arena.h"

JPEG_CORE_PROPERTIES jpegProps;  // the one JPEG record (zero-initialised static storage)
const char* imageError = "";     // reason of the last refusal, for warnings and tests
static bool jpegReady = false;   // JpegInit has run

// ---- TGA ----
// The 18-byte header; only these three fields are read. Pixel data follows it
// directly: files with an image ID or a colour map are not supported.
constexpr unsigned int kTgaHeaderSize = 18;
constexpr unsigned int kTgaWidthAt = 12;   // 16-bit little-endian, signed
constexpr unsigned int kTgaHeightAt = 14;  // 16-bit little-endian, signed
constexpr unsigned int kTgaDepthAt = 16;   // bits per pixel
static_assert(kTgaDepthAt < kTgaHeaderSize, "the depth byte lies inside the header");

static bool Refuse(const char* reason) {
  imageError = reason;
  return false;
}

static int TgaBytesPerPixel(int depth) {
  switch (depth) {
    case 8:  // grey
      return 1;
    case 24:  // blue, green, red
      return 3;
    case 32:  // blue, green, red, alpha
      return 4;
    default:
      return 0;
  }
}

// The one size check of both readers: positive, and within what the arena has left
// for width * height pixel words, which is where a picture is decoded to. (A TGA's
// own pixel data is bounded by its member, and so by the staging buffer, before this.)
static bool PictureFits(long long width, long long height) {
  if (width <= 0 || height <= 0) return Refuse("empty picture");
  if (width * height * 4 > ArenaBytesLeft()) return Refuse("picture does not fit the arena");
  return true;
}

// Little-endian word at `at`; bytes at or past `readable` count as zero. Only
// the last pixel or three of a picture ever take this path.
static unsigned int LoadWordCareful(const unsigned char* data, size_t at, size_t readable) {
  unsigned int word = 0;
  for (size_t k = 0; k < 4 && at + k < readable; ++k) word |= unsigned(data[at + k]) << (8 * k);
  return word;
}

static inline unsigned int LoadWord(const unsigned char* p) {
  unsigned int word;
  std::memcpy(&word, p, 4);  // little-endian host; one unaligned load
  return word;
}

static inline void StoreWord(unsigned char* p, unsigned int word) { std::memcpy(p, &word, 4); }

// File word (blue, green, red, alpha) to pixel word (red, green, blue, alpha).
static inline unsigned int SwapWord(unsigned int w) {
  return (w & 0xFF00FF00u) | ((w >> 16) & 0xFFu) | ((w & 0xFFu) << 16);
}

// The reader's one pass. Every pixel is one whole little-endian word read at
// its first byte, whatever the depth, then (24-bit) given alpha 255 and
// (24/32-bit) turned from BGR(A) to RGB(A). Doing the alpha and swap steps in
// the same pass as the copy gives the same words as three separate passes
// over the picture and touches the memory once instead of three times.
static void ConvertTgaPixels(const unsigned char* src, size_t readable, int bytesPerPixel,
                             unsigned char* out, size_t count) {
  // Pixels whose whole word lies inside `readable` take the fast loop.
  size_t fast = readable >= 4 ? (readable - 4) / bytesPerPixel + 1 : 0;
  if (fast > count) fast = count;
  switch (bytesPerPixel) {
    case 4:
      for (size_t i = 0; i < fast; ++i) StoreWord(out + i * 4, SwapWord(LoadWord(src + i * 4)));
      break;
    case 3:
      for (size_t i = 0; i < fast; ++i)
        StoreWord(out + i * 4, SwapWord(LoadWord(src + i * 3) | 0xFF000000u));
      break;
    default:  // 8-bit: the upper three bytes are the next three pixels' bytes
      for (size_t i = 0; i < fast; ++i) StoreWord(out + i * 4, LoadWord(src + i));
      break;
  }
  for (size_t i = fast; i < count; ++i) {
    unsigned int w = LoadWordCareful(src, i * bytesPerPixel, readable);
    if (bytesPerPixel == 3) w |= 0xFF000000u;
    StoreWord(out + i * 4, bytesPerPixel == 1 ? w : SwapWord(w));
  }
}

bool DecodeTgaImage(const unsigned char* data, unsigned int size, unsigned int readable,
                    ImageData* image) {
  if (data == nullptr || size < kTgaHeaderSize) return Refuse("shorter than a TGA header");
  if (readable < size) readable = size;
  int width = static_cast<short>(data[kTgaWidthAt] | data[kTgaWidthAt + 1] << 8);
  int height = static_cast<short>(data[kTgaHeightAt] | data[kTgaHeightAt + 1] << 8);
  int bytesPerPixel = TgaBytesPerPixel(data[kTgaDepthAt]);
  if (bytesPerPixel == 0) return Refuse("pixel depth is not 8, 24 or 32");
  if (width <= 0 || height <= 0) return Refuse("empty picture");
  size_t count = static_cast<size_t>(width) * height;
  if (count * bytesPerPixel > size - kTgaHeaderSize) return Refuse("pixel data cut short");
  if (!PictureFits(width, height)) return false;

  unsigned char* pixels = ArenaAlloc(static_cast<int>(count * 4));
  ConvertTgaPixels(data + kTgaHeaderSize, readable - kTgaHeaderSize, bytesPerPixel, pixels, count);
  image->width = width;
  image->height = height;
  image->pixels = reinterpret_cast<unsigned int*>(pixels);
  return true;
}

// ---- JPEG ----

void JpegInit() {
  std::memset(&jpegProps, 0, sizeof jpegProps);
  ijlInit(&jpegProps);
  jpegReady = true;
}

bool DecodeJpegImage(const unsigned char* data, unsigned int size, ImageData* image) {
  if (!jpegReady) JpegInit();
  if (data == nullptr || size == 0) return Refuse("no JPEG data");
  jpegProps.JPGBytes = data;
  jpegProps.JPGSizeBytes = size > INT_MAX ? INT_MAX : static_cast<int>(size);
  const int params = ijlRead(&jpegProps, IJL_JBUFF_READPARAMS);
  if (params == IJL_ERR_COLOUR) return Refuse("unsupported colour space");
  if (params != IJL_OK) return Refuse("not a readable JPEG");
  int width = jpegProps.JPGWidth;
  int height = jpegProps.JPGHeight;
  if (!PictureFits(width, height)) return false;

  unsigned int* pixels = reinterpret_cast<unsigned int*>(ArenaAlloc(width * height * 4));
  jpegProps.DIBWidth = width;
  jpegProps.DIBHeight = height;  // positive: bottom row first, as textures expect
  jpegProps.DIBPadBytes = 0;
  jpegProps.DIBChannels = 4;
  jpegProps.DIBColor = IJL_RGBA_FPX;
  jpegProps.DIBBytes = reinterpret_cast<unsigned char*>(pixels);
  if (ijlRead(&jpegProps, IJL_JBUFF_READWHOLEIMAGE) != IJL_OK) return Refuse("corrupt JPEG data");
  image->width = width;
  image->height = height;
  image->pixels = pixels;
  return true;
}

// ---- Loaders ----

static void WarnNotDecoded(const char* name) {
  std::fprintf(stderr, "image: %s not loaded: %s\n", name, imageError);
}

void LoadTgaImage(char* name, ImageData* image) {
  unsigned int size = ExtractFile(name, stagingBuffer, kStagingBufferSize);
  if (size == 0) {
    imageError = "no such member";
    WarnNotDecoded(name);
    return;
  }
  // The whole-word reads may run up to three bytes past the pixel data, into
  // whatever the staging buffer holds there, never past its end.
  if (!DecodeTgaImage(stagingBuffer, size, kStagingBufferSize, image)) WarnNotDecoded(name);
}

void LoadJpegImage(char* name, ImageData* image) {
  unsigned int size = ExtractFile(name, stagingBuffer, kStagingBufferSize);
  if (size == 0) {
    imageError = "no such member";
    WarnNotDecoded(name);
    return;
  }
  if (!DecodeJpegImage(stagingBuffer, size, image)) WarnNotDecoded(name);
}

void LoadImageFile(char* name, ImageData* image) {
  // Only the first letter after the first full stop decides ("x.tx" is TGA).
  const char* dot = std::strchr(name, '.');
  if (dot == nullptr) return;
  switch (dot[1]) {
    case 'J':
    case 'j':
      LoadJpegImage(name, image);
      break;
    case 'T':
    case 't':
      LoadTgaImage(name, image);
      break;
    default:
      break;  // not a picture we read: the record stays as it was
  }
}

// ---- Pixel operations ----

static size_t PixelCount(const ImageData* image) {
  if (image->pixels == nullptr || image->width <= 0 || image->height <= 0) return 0;
  return static_cast<size_t>(image->width) * image->height;
}

void SetImageAlpha(ImageData* image, unsigned char alpha) {
  size_t count = PixelCount(image);
  unsigned int top = unsigned(alpha) << 24;
  for (size_t i = 0; i < count; ++i) PutPixel(image, i, (GetPixel(image, i) & 0x00FFFFFFu) | top);
}

void SwapRedBlue(ImageData* image) {
  size_t count = PixelCount(image);
  for (size_t i = 0; i < count; ++i) PutPixel(image, i, SwapWord(GetPixel(image, i)));
}
