// An independent oracle: ImageMagick writes TGA and JPEG files, and reads
// them (and our PNG captures) back as raw RGBA. Our decoders must give the
// same pixels, bottom row first; JPEG within decoder tolerance.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image/image.h"
#include "platform/offscreen/offscreen.h"
#include "timeline/arena.h"

namespace {

using Bytes = std::vector<unsigned char>;

std::string tempDir;  // made once for the whole program

std::string Path(const std::string& file) { return tempDir + "/" + file; }

bool RunShell(const std::string& command) { return std::system((command + " 2>&1").c_str()) == 0; }

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The picture as ImageMagick sees it, upright (orientation applied), top row
// first, `channels` bytes per pixel ("rgba" or "gray").
Bytes MagickPixels(const std::string& file, const char* format) {
  std::string raw = Path(file + "." + format);
  EXPECT_TRUE(RunShell("convert " + Path(file) + " -auto-orient -depth 8 " + format + ":" + raw));
  return ReadAll(raw);
}

class OracleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/vex-image-oracle-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    tempDir = pattern;
    // A source picture with detail everywhere and an uneven alpha channel.
    ASSERT_TRUE(RunShell("convert -seed 7 -size 61x37 plasma:fractal \\( -size 61x37 gradient:white-black "
                    "-rotate 0 \\) -alpha off -compose CopyOpacity -composite " + Path("source.png")));
  }
  static void TearDownTestSuite() { RunShell("rm -rf " + tempDir); }
  void SetUp() override { ArenaInit(16000000); }
};

struct TgaOracleCase {
  const char* label;
  const char* options;  // how convert writes the TGA
  bool grey;
};

class TgaOracleTest : public OracleTest, public ::testing::WithParamInterface<TgaOracleCase> {};

TEST_P(TgaOracleTest, DecodesAsImageMagickReadsIt) {
  const TgaOracleCase& c = GetParam();
  std::string file = std::string(c.label) + ".tga";
  // Bottom-left origin, uncompressed: the TGA form the show reads.
  ASSERT_TRUE(RunShell("convert " + Path("source.png") + " " + c.options +
                  " -orient bottomleft -compress none " + Path(file)));
  Bytes tga = ReadAll(Path(file));
  ImageData image = {};
  ASSERT_TRUE(DecodeTgaImage(tga.data(), tga.size(), tga.size(), &image)) << imageError;
  ASSERT_EQ(image.width, 61);
  ASSERT_EQ(image.height, 37);

  int channels = c.grey ? 1 : 4;
  Bytes expected = MagickPixels(file, c.grey ? "gray" : "rgba");
  ASSERT_EQ(expected.size(), 61u * 37u * channels);
  int mismatches = 0;
  for (int row = 0; row < 37; ++row)
    for (int x = 0; x < 61; ++x) {
      unsigned int word = GetPixel(&image, row * 61 + x);
      const unsigned char* want = &expected[((36 - row) * 61 + x) * channels];  // upright: top first
      for (int k = 0; k < channels; ++k)
        if (((word >> (8 * k)) & 0xFF) != want[k] && ++mismatches < 5)
          ADD_FAILURE() << "row " << row << " x " << x << " byte " << k;
    }
  EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Depths, TgaOracleTest,
    ::testing::Values(TgaOracleCase{"rgb24", "-alpha off -type TrueColor", false},
                      TgaOracleCase{"rgba32", "-type TrueColorAlpha", false},
                      TgaOracleCase{"grey8", "-alpha off -colorspace gray -type Grayscale -depth 8", true}),
    [](const ::testing::TestParamInfo<TgaOracleCase>& info) { return std::string(info.param.label); });

struct JpegOracleCase {
  const char* label;
  const char* options;
};

class JpegOracleTest : public OracleTest, public ::testing::WithParamInterface<JpegOracleCase> {};

TEST_P(JpegOracleTest, DecodesAsImageMagickReadsItBottomRowFirst) {
  const JpegOracleCase& c = GetParam();
  std::string file = std::string(c.label) + ".jpg";
  ASSERT_TRUE(RunShell("convert " + Path("source.png") + " -alpha off " + c.options + " " + Path(file)));
  Bytes jpeg = ReadAll(Path(file));
  ImageData image = {};
  ASSERT_TRUE(DecodeJpegImage(jpeg.data(), jpeg.size(), &image)) << imageError;
  ASSERT_EQ(image.width, 61);
  ASSERT_EQ(image.height, 37);
  Bytes expected = MagickPixels(file, "rgba");
  ASSERT_EQ(expected.size(), 61u * 37u * 4);
  int worst = 0;
  for (int row = 0; row < 37; ++row)
    for (int x = 0; x < 61; ++x) {
      unsigned int word = GetPixel(&image, row * 61 + x);
      const unsigned char* want = &expected[((36 - row) * 61 + x) * 4];
      for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(int((word >> (8 * k)) & 0xFF) - want[k]));
      EXPECT_EQ(word >> 24, 255u);
    }
  // Two IDCT implementations may differ by a step or two per channel.
  EXPECT_LE(worst, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, JpegOracleTest,
    ::testing::Values(JpegOracleCase{"baseline420", "-quality 85 -sampling-factor 2x2"},
                      JpegOracleCase{"baseline444", "-quality 95 -sampling-factor 1x1"},
                      JpegOracleCase{"progressive", "-quality 90 -interlace Plane"},
                      JpegOracleCase{"grey", "-colorspace gray -quality 90"}),
    [](const ::testing::TestParamInfo<JpegOracleCase>& info) { return std::string(info.param.label); });

TEST_F(OracleTest, PngCapturesReadBackExactly) {
  // An uneven size, with pixels that deflate poorly.
  const int width = 130, height = 141;
  Bytes rgba(width * height * 4);
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<unsigned char>(i * 7 + i / 13);
  ASSERT_TRUE(WritePng(Path("capture.png").c_str(), rgba.data(), width, height));
  // Written opaque: the alpha bytes are left out.
  Bytes rgb;
  for (size_t i = 0; i < rgba.size(); ++i)
    if (i % 4 != 3) rgb.push_back(rgba[i]);
  EXPECT_EQ(MagickPixels("capture.png", "rgb"), rgb);
  EXPECT_FALSE(WritePng(Path("missing/dir.png").c_str(), rgba.data(), width, height));
}

}  // namespace
