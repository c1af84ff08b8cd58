// Small builders shared by the picture tests: TGA files field by field, JPEG
// streams from libjpeg-turbo's encoder, and an in-memory archive for the
// loaders to extract from.
#pragma once

// clang-format off
#include <cstdio>  // before jpeglib.h, which needs FILE and size_t
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>
// clang-format on

#include "archive/archive.h"
#include "tools/datpack/archive_writer.h"

namespace picture_test {

// An uncompressed TGA: the 18 header bytes, then `pixelBytes` as given.
inline Bytes MakeTga(int width, int height, int depth, const Bytes& pixelBytes,
                     unsigned char descriptor = 0) {
  // clang-format off
  const unsigned char header[18] = {
      0,                                               // image ID length: none
      0,                                               // colour map type: none
      static_cast<unsigned char>(depth == 8 ? 3 : 2),  // image type: grey or true colour
      0, 0, 0, 0, 0,                                   // colour map: first entry, length, entry size
      0, 0, 0, 0,                                      // x and y origin
      static_cast<unsigned char>(width), static_cast<unsigned char>(width >> 8),
      static_cast<unsigned char>(height), static_cast<unsigned char>(height >> 8),
      static_cast<unsigned char>(depth),               // bits per pixel
      descriptor,                                      // 0x20: top-left origin; low bits: alpha bits
  };
  // clang-format on

  Bytes file(header, header + sizeof header);
  file.reserve(file.size() + pixelBytes.size());
  for (unsigned char byte : pixelBytes) file.push_back(byte);
  return file;
}

// A solid-colour 24-bit TGA (file byte order blue, green, red).
inline Bytes SolidTga24(int width, int height, unsigned char red, unsigned char green,
                        unsigned char blue) {
  Bytes pixels;
  for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), {blue, green, red});
  return MakeTga(width, height, 24, pixels);
}

// A JPEG of `rgb` (width * height * 3 bytes, top row first), or of grey bytes
// when components is 1, or of CMYK bytes (as print files are) when it is 4.
inline Bytes EncodeJpeg(int width, int height, int components, const Bytes& samples,
                        int quality = 95) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  jpeg_mem_dest(&cinfo, &out, &outSize);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = components;
  cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<unsigned char*>(samples.data()) +
                   static_cast<size_t>(cinfo.next_scanline) * width * components;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes result(out, out + outSize);
  std::free(out);
  return result;
}

// Makes an archive of stored members the current one. The image must outlive
// the extractions, so it is kept here until the next call.
inline void UseTestArchive(const std::vector<PackInput>& members) {
  static Bytes image;
  PackOptions options;
  options.scramble = false;
  options.store = true;  // the loaders are under test here, not the decompressor
  std::string error;
  image = BuildArchive(members, options, error);
  if (image.empty()) {
    std::fprintf(stderr, "test archive: %s\n", error.c_str());
    std::abort();
  }
  UseArchiveImage(image.data(), static_cast<unsigned int>(image.size()));
}

}  // namespace picture_test
