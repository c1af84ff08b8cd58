// Image loading: the pictures of the show (overlays, masks, model textures).
//
// What it reads: one archive member at a time, extracted into the shared
// staging buffer (timeline/arena.h) and decoded from there.
//   - Uncompressed TGA, by our own small reader: 8-bit grey, 24-bit BGR and
//     32-bit BGRA, pixel data right after the 18-byte header (no image ID, no
//     colour map), rows copied in file order (lower-left origin assumed; a
//     top-left file shows upside down). Header fields other than width,
//     height and depth are not read.
//   - JPEG, through the small ijl layer of platform/jpeg/jpeg.h (libjpeg-turbo).
// The letter after the first full stop of the name picks the reader: J/j for
// JPEG, T/t for TGA; any other letter leaves the record as it was.
//
// What it produces: an ImageData whose pixel words live in the scratch arena
// for the rest of the run (width x height x 4 bytes per picture, masks
// included). Pixel words are stored so that the bytes in memory are red,
// green, blue, alpha (as GL_RGBA / GL_UNSIGNED_BYTE takes them); row 0 is the
// first row of the file, for pictures of the show the bottom row.
//
// What it refuses, and how it fails: a member that is missing, shorter than
// its header promises, of an unsupported depth, an unreadable JPEG or one in a
// colour space other than grey, YCbCr or RGB (CMYK), or a picture whose pixel
// words do not fit what is left of the arena is not decoded: the
// record is left untouched (callers start from an all-zero record, so they
// see pixels == nullptr), a one-line warning naming the member goes to
// standard error, and nothing outside the staging buffer, the member's bytes
// or the arena block is read or written. Nothing else is reported.
//
// Main thread only: the staging buffer and jpegProps are single instances.
#pragma once

#include <cstddef>
#include <cstring>

struct JPEG_CORE_PROPERTIES;  // platform/jpeg/jpeg.h, needed only by image.cpp

// One decoded picture. Owned by the caller (a local, or a field of a model
// material); only the pixel words live in the arena.
struct ImageData {
  int width;             // pixels per row
  int height;            // rows
  unsigned int* pixels;  // width * height words, row after row; nullptr if never loaded
};

// Pixel words start wherever the arena cursor stood, so they are not always
// 4-byte aligned: read and write single words through these two.
inline unsigned int GetPixel(const ImageData* image, size_t i) {
  unsigned int word;
  std::memcpy(&word, reinterpret_cast<const unsigned char*>(image->pixels) + i * 4, 4);
  return word;
}
inline void PutPixel(ImageData* image, size_t i, unsigned int word) {
  std::memcpy(reinterpret_cast<unsigned char*>(image->pixels) + i * 4, &word, 4);
}

extern JPEG_CORE_PROPERTIES jpegProps;  // the one JPEG record, reused by every JPEG read
extern const char* imageError;          // why the last decode refused its input (static text)

// Extracts the member `name` (zero-terminated, with its directory prefix) and
// decodes it into `image` by the reader its extension letter names. The name
// is folded to lower case in place by the archive lookup. It carries its
// plain (unmangled) name so that a program can export it under that name.
extern "C" void LoadImageFile(char* name, ImageData* image);

// The two readers behind LoadImageFile, same arguments.
void LoadTgaImage(char* name, ImageData* image);
void LoadJpegImage(char* name, ImageData* image);

// Sets bits 24-31 (alpha) of every pixel word to `alpha`; the low 24 bits stay.
void SetImageAlpha(ImageData* image, unsigned char alpha);

// Exchanges bytes 0 and 2 (red and blue) of every pixel word.
void SwapRedBlue(ImageData* image);

// Clears jpegProps and runs ijlInit on it. LoadJpegImage calls it on the first
// JPEG read; calling it earlier is harmless.
void JpegInit();

// The decoding cores, on bytes already in memory (the readers above are these
// plus the extraction). They are exposed for tools and tests.
//
// DecodeTgaImage: `data` holds a TGA file of `size` bytes; `readable` (>= size)
// is how many bytes from `data` may be read: the whole-word pixel reads take
// up to 3 bytes past the pixel data, which the readers allow inside the
// staging buffer. Bytes past `readable` read as zero. Returns false, leaving
// `image` untouched, for a short file, a depth other than 8, 24 or 32, or a
// non-positive size. The pixel words are taken with ArenaAlloc.
bool DecodeTgaImage(const unsigned char* data, unsigned int size, unsigned int readable,
                    ImageData* image);

// DecodeJpegImage: decodes `size` bytes of JPEG through jpegProps into arena
// pixel words, bottom row first, alpha 255. Returns false, leaving `image`
// untouched, for an unreadable stream or an unsupported colour space; a stream
// that fails halfway has already taken its pixel words from the arena (they stay
// unused).
//
// Both cores also refuse a picture whose pixel words would not fit in what
// is left of the arena, and set imageError whenever they refuse.
bool DecodeJpegImage(const unsigned char* data, unsigned int size, ImageData* image);
