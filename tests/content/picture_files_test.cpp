// The generator's picture writers against the show's own decoders: a TGA or
// JPEG that the show reads upside down or with red and blue exchanged would
// still have the right size, so these check orientation, channel order and
// alpha pixel by pixel on small pictures.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "content/pictures/raster.h"
#include "image/image.h"
#include "timeline/arena.h"

namespace {

void EnsureArena() {
  static bool ready = false;
  if (!ready) {
    ArenaInit(8000000);
    ready = true;
  }
}

std::string TempPath(const std::string& name) {
  return testing::TempDir() + "content_" + name;
}

std::vector<unsigned char> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ImageData DecodeTga(const std::string& path) {
  std::vector<unsigned char> bytes = ReadAll(path);
  bytes.resize(bytes.size() + 4, 0);  // the word-wide pixel reads run past the end
  ImageData image{};
  EXPECT_TRUE(DecodeTgaImage(bytes.data(), static_cast<unsigned>(bytes.size() - 4),
                             static_cast<unsigned>(bytes.size()), &image))
      << path;
  return image;
}

// Red, green, blue bytes of pixel word i.
struct Rgb {
  int r, g, b, a;
};
Rgb PixelAt(const ImageData& image, int x, int yFromBottom) {
  unsigned word = GetPixel(&image, static_cast<size_t>(yFromBottom) * image.width + x);
  return {static_cast<int>(word & 255), static_cast<int>((word >> 8) & 255),
          static_cast<int>((word >> 16) & 255), static_cast<int>(word >> 24)};
}

// A 3 x 2 picture drawn top row first: red, green, blue over white, grey, black.
raster::Image Sample() {
  raster::Image img(3, 2);
  img.At(0, 0) = raster::Hex(0xFF0000);
  img.At(1, 0) = raster::Hex(0x00FF00);
  img.At(2, 0) = raster::Hex(0x0000FF);
  img.At(0, 1) = raster::Hex(0xFFFFFF);
  img.At(1, 1) = raster::Hex(0x808080);
  img.At(2, 1) = raster::Hex(0x000000);
  return img;
}

TEST(ContentPictureFiles, Tga24ReadsUprightWithRedFirstAndOpaque) {
  EnsureArena();
  std::string path = TempPath("rgb24.tga");
  ASSERT_TRUE(raster::WriteTga24(path, Sample()));
  ImageData image = DecodeTga(path);
  ASSERT_EQ(image.width, 3);
  ASSERT_EQ(image.height, 2);
  // Row 0 of the decoded words is the picture's bottom row.
  Rgb bottomLeft = PixelAt(image, 0, 0), topLeft = PixelAt(image, 0, 1), topRight = PixelAt(image, 2, 1);
  EXPECT_EQ(bottomLeft.r, 255);
  EXPECT_EQ(bottomLeft.g, 255);
  EXPECT_EQ(topLeft.r, 255);
  EXPECT_EQ(topLeft.g, 0);
  EXPECT_EQ(topLeft.b, 0);
  EXPECT_EQ(topRight.b, 255);
  EXPECT_EQ(topRight.r, 0);
  EXPECT_EQ(PixelAt(image, 1, 0).g, 128);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(PixelAt(image, x, y).a, 255);
}

TEST(ContentPictureFiles, Tga32CarriesTheMaskAsAlpha) {
  EnsureArena();
  raster::Mask alpha(3, 2);
  alpha.At(0, 0) = 1.0f;  // top left opaque
  alpha.At(2, 1) = 0.5f;  // bottom right half
  std::string path = TempPath("rgba32.tga");
  ASSERT_TRUE(raster::WriteTga32(path, Sample(), alpha));
  ImageData image = DecodeTga(path);
  ASSERT_EQ(image.width, 3);
  EXPECT_EQ(PixelAt(image, 0, 1).a, 255);
  EXPECT_EQ(PixelAt(image, 0, 1).r, 255);
  EXPECT_EQ(PixelAt(image, 2, 0).a, 128);
  EXPECT_EQ(PixelAt(image, 1, 1).a, 0);
}

TEST(ContentPictureFiles, Tga8MaskKeepsGreyInTheFirstByte) {
  EnsureArena();
  raster::Mask grey(4, 2);
  grey.At(3, 0) = 1.0f;   // top right white
  grey.At(0, 1) = 0.25f;  // bottom left dark grey
  std::string path = TempPath("grey8.tga");
  ASSERT_TRUE(raster::WriteTga8(path, grey));
  ImageData image = DecodeTga(path);
  ASSERT_EQ(image.width, 4);
  ASSERT_EQ(image.height, 2);
  EXPECT_EQ(PixelAt(image, 0, 0).r, 64);
  EXPECT_EQ(PixelAt(image, 3, 1).r, 255);
  EXPECT_EQ(PixelAt(image, 3, 0).r, 0);
}

TEST(ContentPictureFiles, JpegComesOutTheSameWayUpAsTga) {
  EnsureArena();
  raster::Image img(16, 16, raster::Hex(0x000000));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) img.At(x, y) = raster::Hex(0xFF2020);  // top half red
  std::string path = TempPath("halves.jpg");
  ASSERT_TRUE(raster::WriteJpeg(path, img, 95));
  std::vector<unsigned char> bytes = ReadAll(path);
  ImageData image{};
  ASSERT_TRUE(DecodeJpegImage(bytes.data(), static_cast<unsigned>(bytes.size()), &image));
  ASSERT_EQ(image.width, 16);
  ASSERT_EQ(image.height, 16);
  Rgb top = PixelAt(image, 8, 13), bottom = PixelAt(image, 8, 2);
  EXPECT_GT(top.r, 200);
  EXPECT_LT(top.b, 80);
  EXPECT_LT(bottom.r, 40);
}

}  // namespace
