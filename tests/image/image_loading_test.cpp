// Picture decoding without GL: the TGA reader's byte layout and its
// refusals, the extension dispatch through the archive, the pixel
// operations, and the JPEG layer's row order and failure statuses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "image/image.h"
#include "platform/jpeg/jpeg.h"
#include "tests/support/picture_fixtures.h"
#include "timeline/arena.h"

using picture_test::EncodeJpeg;
using picture_test::MakeTga;
using picture_test::SolidTga24;
using picture_test::UseTestArchive;

namespace {

constexpr int kTestArena = 16000000;

std::vector<unsigned int> Words(const ImageData& image) {
  std::vector<unsigned int> words;
  for (size_t i = 0; i < static_cast<size_t>(image.width) * image.height; ++i)
    words.push_back(GetPixel(&image, i));
  return words;
}

// A record that a refused load must leave exactly as it was.
const ImageData kSentinel = {-7, -9, reinterpret_cast<unsigned int*>(0x10)};

void ExpectUntouched(const ImageData& image) {
  EXPECT_EQ(image.width, kSentinel.width);
  EXPECT_EQ(image.height, kSentinel.height);
  EXPECT_EQ(image.pixels, kSentinel.pixels);
}

class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ArenaInit(kTestArena);
    archiveWarnings = false;
  }
};

// ---- TGA layout ----

struct TgaCase {
  const char* label;
  int width, height, depth;
  Bytes pixelBytes;                  // as stored in the file
  Bytes trailing;                    // bytes after the pixel data, readable but not part of `size`
  std::vector<unsigned int> words;   // expected pixel words
  unsigned char descriptor;
};

class TgaLayoutTest : public PictureTest, public ::testing::WithParamInterface<TgaCase> {};

TEST_P(TgaLayoutTest, DecodesWordsInFileOrder) {
  const TgaCase& c = GetParam();
  Bytes file = MakeTga(c.width, c.height, c.depth, c.pixelBytes, c.descriptor);
  unsigned int size = static_cast<unsigned int>(file.size());
  file.insert(file.end(), c.trailing.begin(), c.trailing.end());
  ImageData image = {};
  ASSERT_TRUE(DecodeTgaImage(file.data(), size, static_cast<unsigned int>(file.size()), &image))
      << imageError;
  EXPECT_EQ(image.width, c.width);
  EXPECT_EQ(image.height, c.height);
  EXPECT_EQ(Words(image), c.words);
}

INSTANTIATE_TEST_SUITE_P(
    Depths, TgaLayoutTest,
    ::testing::Values(
        // 24-bit: red (the file's third byte) lands in byte 0, alpha is 255.
        TgaCase{"rgb24", 2, 1, 24, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60}, {0xAA, 0xBB},
                {0xFF102030u, 0xFF405060u}, 0},
        // 32-bit: the file's alpha stays, red and blue change places.
        TgaCase{"rgba32", 2, 1, 32, {1, 2, 3, 4, 5, 6, 7, 8}, {}, {0x04010203u, 0x08050607u}, 0},
        // 8-bit: whole-word reads; the upper bytes are the next pixels' bytes,
        // and past the pixel data whatever the buffer holds there.
        TgaCase{"grey8", 4, 1, 8, {10, 20, 30, 40}, {0xA1, 0xA2, 0xA3},
                {0x281E140Au, 0xA1281E14u, 0xA2A1281Eu, 0xA3A2A128u}, 0},
        // Rows stay in file order: row 0 is the first stored row.
        TgaCase{"rows", 1, 2, 32, {1, 1, 1, 1, 2, 2, 2, 2}, {}, {0x01010101u, 0x02020202u}, 0},
        // A top-left origin is not honoured: still file order (shows upside down).
        TgaCase{"topLeftOrigin", 1, 2, 32, {1, 1, 1, 1, 2, 2, 2, 2}, {},
                {0x01010101u, 0x02020202u}, 0x20}),
    [](const ::testing::TestParamInfo<TgaCase>& info) { return std::string(info.param.label); });

TEST_F(PictureTest, WholeWordReadsStopAtTheReadableEnd) {
  // The buffer ends right after the pixel data: the last words of an 8-bit
  // picture and the last of a 24-bit one must not read past it (the sanitizer
  // build catches any such read); missing bytes count as zero.
  Bytes grey = MakeTga(3, 1, 8, {7, 8, 9});
  std::vector<unsigned char> exact(grey.begin(), grey.end());
  ImageData image = {};
  ASSERT_TRUE(DecodeTgaImage(exact.data(), exact.size(), exact.size(), &image));
  EXPECT_EQ(Words(image), (std::vector<unsigned int>{0x00090807u, 0x00000908u, 0x00000009u}));

  Bytes rgb = MakeTga(1, 1, 24, {0x33, 0x22, 0x11});
  std::vector<unsigned char> exactRgb(rgb.begin(), rgb.end());
  ASSERT_TRUE(DecodeTgaImage(exactRgb.data(), exactRgb.size(), exactRgb.size(), &image));
  EXPECT_EQ(Words(image), (std::vector<unsigned int>{0xFF332211u}));
}

TEST_F(PictureTest, OnePixelTakesExactlyFourArenaBytesAtAnyAlignment) {
  ArenaAlloc(1);  // arena allocations are unaligned: the pixel words start at an odd address
  unsigned char* before = arenaCursor;
  Bytes file = MakeTga(1, 1, 32, {1, 2, 3, 4});
  ImageData image = {};
  ASSERT_TRUE(DecodeTgaImage(file.data(), file.size(), file.size(), &image));
  EXPECT_EQ(arenaCursor - before, 4);
  EXPECT_EQ(reinterpret_cast<unsigned char*>(image.pixels), before);
  EXPECT_EQ(GetPixel(&image, 0), 0x04010203u);
}

struct RefusalCase {
  const char* label;
  Bytes file;
  int arenaSize;  // 0: the usual test arena
};

class TgaRefusalTest : public PictureTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(TgaRefusalTest, LeavesRecordAndArenaAlone) {
  const RefusalCase& c = GetParam();
  if (c.arenaSize) ArenaInit(c.arenaSize);
  unsigned char* before = arenaCursor;
  ImageData image = kSentinel;
  EXPECT_FALSE(DecodeTgaImage(c.file.data(), c.file.size(), c.file.size(), &image));
  ExpectUntouched(image);
  EXPECT_EQ(arenaCursor, before);
  EXPECT_STRNE(imageError, "");
}

Bytes Header(int width, int height, int depth) { return MakeTga(width, height, depth, {}); }

INSTANTIATE_TEST_SUITE_P(
    Faults, TgaRefusalTest,
    ::testing::Values(
        RefusalCase{"empty", {}, 0},
        RefusalCase{"shortHeader", Bytes(17, 0), 0},
        RefusalCase{"depth16", MakeTga(1, 1, 16, {0, 0}), 0},
        RefusalCase{"depth0", MakeTga(1, 1, 0, {0, 0, 0, 0}), 0},
        RefusalCase{"zeroWidth", Header(0, 4, 32), 0},
        RefusalCase{"negativeHeight", MakeTga(1, -1, 8, {0, 0, 0, 0}), 0},
        // The header promises more pixels than the member holds.
        RefusalCase{"pixelsCutShort", MakeTga(2, 2, 24, Bytes(11, 0)), 0},
        RefusalCase{"hugeHeader", Header(32767, 32767, 32), 0},
        // 20 x 20 pixel words (1,600 bytes) do not fit a 1,000-byte arena.
        RefusalCase{"arenaTooSmall", SolidTga24(20, 20, 1, 2, 3), 1000}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.label); });

// ---- Pixel operations ----

TEST_F(PictureTest, PixelOperationsWorkInPlace) {
  Bytes file = MakeTga(2, 1, 32, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88});
  ImageData image = {};
  ASSERT_TRUE(DecodeTgaImage(file.data(), file.size(), file.size(), &image));
  ASSERT_EQ(Words(image), (std::vector<unsigned int>{0x44112233u, 0x88556677u}));
  SetImageAlpha(&image, 0x5A);
  EXPECT_EQ(Words(image), (std::vector<unsigned int>{0x5A112233u, 0x5A556677u}));
  SwapRedBlue(&image);
  EXPECT_EQ(Words(image), (std::vector<unsigned int>{0x5A332211u, 0x5A776655u}));
  ImageData empty = {};
  SetImageAlpha(&empty, 1);  // nothing to walk, nothing touched
  SwapRedBlue(&empty);
}

// ---- Extension dispatch through the archive ----

struct DispatchCase {
  const char* label;
  const char* request;
  int width;  // expected width; 0: the record stays as it was
};

class DispatchTest : public PictureTest, public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(DispatchTest, LetterAfterFirstFullStopPicksTheReader) {
  // Each member is a valid picture of the kind its name claims; the widths tell
  // which reader ran. "pic.png" holds a TGA so that reading it would show.
  Bytes grey(5 * 4, 128);
  UseTestArchive({{"xxx\\pic.TGA", SolidTga24(3, 1, 1, 2, 3)},
                  {"xxx\\short.t", SolidTga24(4, 1, 1, 2, 3)},
                  {"xxx\\photo.Jpg", EncodeJpeg(5, 4, 1, grey)},
                  {"xxx\\pic.png", SolidTga24(6, 1, 1, 2, 3)},
                  {"xxx\\noext", SolidTga24(7, 1, 1, 2, 3)},
                  {"xxx\\jpeg.tga", EncodeJpeg(5, 4, 1, grey)},
                  {"xxx\\two.tx.jpg", SolidTga24(8, 1, 1, 2, 3)}});
  const DispatchCase& c = GetParam();
  char name[84];
  std::strcpy(name, c.request);
  ImageData image = kSentinel;
  LoadImageFile(name, &image);
  if (c.width == 0) {
    ExpectUntouched(image);
  } else {
    EXPECT_EQ(image.width, c.width);
    EXPECT_NE(image.pixels, nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, DispatchTest,
    ::testing::Values(DispatchCase{"upperTga", "xxx\\PIC.TGA", 3},
                      DispatchCase{"lowerTga", "xxx\\pic.tga", 3},
                      DispatchCase{"letterT", "xxx\\short.t", 4},
                      DispatchCase{"mixedJpg", "xxx\\photo.Jpg", 5},
                      DispatchCase{"png", "xxx\\pic.png", 0},
                      DispatchCase{"noFullStop", "xxx\\noext", 0},
                      DispatchCase{"missingMember", "xxx\\absent.tga", 0},
                      // The reader follows the name, not the content: a JPEG
                      // stored as .tga does not decode as a TGA and is refused.
                      DispatchCase{"jpegNamedTga", "xxx\\jpeg.tga", 0},
                      // Only the first full stop counts: ".tx.jpg" is TGA.
                      DispatchCase{"firstFullStop", "xxx\\two.tx.jpg", 8}),
    [](const ::testing::TestParamInfo<DispatchCase>& info) {
      return std::string(info.param.label);
    });

TEST_F(PictureTest, LoaderDecodesFromTheStagingBufferAfterAnEarlierMember) {
  // A larger member extracted first leaves its bytes in the staging buffer; the
  // last grey pixel's word then reaches into them, as the whole-word read allows.
  Bytes big(64, 0xEE);
  UseTestArchive({{"xxx\\big.bin", big}, {"xxx\\g.tga", MakeTga(2, 1, 8, {5, 6})}});
  char first[] = "xxx\\big.bin";
  ASSERT_EQ(ExtractFile(first, stagingBuffer, kStagingBufferSize), 64u);
  char name[] = "xxx\\G.TGA";
  ImageData image = {};
  LoadImageFile(name, &image);
  EXPECT_STREQ(name, "xxx\\g.tga");  // the archive lookup folds the caller's name
  ASSERT_EQ(image.width, 2);
  EXPECT_EQ(Words(image), (std::vector<unsigned int>{0xEEEE0605u, 0xEEEEEE06u}));
}

// ---- JPEG layer ----

// 8 x 8 picture: top four rows white, bottom four rows black.
Bytes TopWhiteJpeg() {
  Bytes rgb(8 * 8 * 3, 0);
  std::fill(rgb.begin(), rgb.begin() + 8 * 4 * 3, 255);
  return EncodeJpeg(8, 8, 3, rgb, 100);
}

TEST(JpegLayerTest, ReadsParamsThenRowsInEitherOrder) {
  Bytes jpeg = TopWhiteJpeg();
  JPEG_CORE_PROPERTIES props;
  ASSERT_EQ(ijlInit(&props), IJL_OK);
  props.JPGBytes = jpeg.data();
  props.JPGSizeBytes = static_cast<int>(jpeg.size());
  ASSERT_EQ(ijlRead(&props, IJL_JBUFF_READPARAMS), IJL_OK);
  EXPECT_EQ(props.JPGWidth, 8);
  EXPECT_EQ(props.JPGHeight, 8);
  EXPECT_EQ(props.JPGChannels, 3);

  // Positive height, with two pad bytes per row: row 0 is the bottom (black) row,
  // the pad bytes are not written.
  const int stride = 8 * 4 + 2;
  std::vector<unsigned char> out(stride * 8, 0x77);
  props.DIBWidth = 8;
  props.DIBHeight = 8;
  props.DIBPadBytes = 2;
  props.DIBChannels = 4;
  props.DIBColor = IJL_RGBA_FPX;
  props.DIBBytes = out.data();
  ASSERT_EQ(ijlRead(&props, IJL_JBUFF_READWHOLEIMAGE), IJL_OK);
  for (int row = 0; row < 8; ++row) {
    SCOPED_TRACE(row);
    const unsigned char* p = out.data() + row * stride;
    int expected = row < 4 ? 0 : 255;
    EXPECT_NEAR(p[0], expected, 3);
    EXPECT_NEAR(p[4 * 7 + 2], expected, 3);
    EXPECT_EQ(p[3], 255);  // alpha
    EXPECT_EQ(p[32], 0x77);
    EXPECT_EQ(p[33], 0x77);
  }

  // Negative height: top row first.
  props.DIBHeight = -8;
  props.DIBPadBytes = 0;
  ASSERT_EQ(ijlRead(&props, IJL_JBUFF_READWHOLEIMAGE), IJL_OK);
  EXPECT_NEAR(out[0], 255, 3);
  EXPECT_NEAR(out[7 * 32], 0, 3);
}

TEST(JpegLayerTest, RefusesBadRecordsAndStreams) {
  Bytes jpeg = TopWhiteJpeg();
  std::vector<unsigned char> out(8 * 8 * 4);
  auto ready = [&](JPEG_CORE_PROPERTIES& p) {
    ijlInit(&p);
    p.JPGBytes = jpeg.data();
    p.JPGSizeBytes = static_cast<int>(jpeg.size());
    p.DIBWidth = 8;
    p.DIBHeight = 8;
    p.DIBBytes = out.data();
  };
  struct Case {
    const char* label;
    void (*spoil)(JPEG_CORE_PROPERTIES&);
    int status;
  };
  const Case cases[] = {
      {"widthMismatch", [](JPEG_CORE_PROPERTIES& p) { p.DIBWidth = 4; }, IJL_ERR_ARGUMENTS},
      {"heightMismatch", [](JPEG_CORE_PROPERTIES& p) { p.DIBHeight = 16; }, IJL_ERR_ARGUMENTS},
      {"threeChannels", [](JPEG_CORE_PROPERTIES& p) { p.DIBChannels = 3; }, IJL_ERR_ARGUMENTS},
      {"otherColour", [](JPEG_CORE_PROPERTIES& p) { p.DIBColor = 1; }, IJL_ERR_ARGUMENTS},
      {"noOutput", [](JPEG_CORE_PROPERTIES& p) { p.DIBBytes = nullptr; }, IJL_ERR_ARGUMENTS},
      {"noInput", [](JPEG_CORE_PROPERTIES& p) { p.JPGBytes = nullptr; }, IJL_ERR_DATA},
      {"notJpeg", [](JPEG_CORE_PROPERTIES& p) { p.JPGBytes = reinterpret_cast<const unsigned char*>("GIF89a.."); p.JPGSizeBytes = 8; }, IJL_ERR_DATA},
      {"truncated", [](JPEG_CORE_PROPERTIES& p) { p.JPGSizeBytes /= 2; }, IJL_ERR_DATA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    JPEG_CORE_PROPERTIES props;
    ready(props);
    c.spoil(props);
    EXPECT_EQ(ijlRead(&props, IJL_JBUFF_READWHOLEIMAGE), c.status);
  }
  JPEG_CORE_PROPERTIES props;
  ready(props);
  EXPECT_EQ(ijlRead(&props, 2), IJL_ERR_ARGUMENTS);  // not a mode we serve
  EXPECT_EQ(ijlRead(nullptr, IJL_JBUFF_READPARAMS), IJL_ERR_ARGUMENTS);
  EXPECT_EQ(ijlInit(nullptr), IJL_ERR_ARGUMENTS);
}

TEST_F(PictureTest, JpegLoaderGivesBottomRowFirstAndOpaqueGrey) {
  // Grey JPEG, 16 x 2: top row 200, bottom row 50.
  Bytes grey(16 * 2, 200);
  std::fill(grey.begin() + 16, grey.end(), 50);
  UseTestArchive({{"xxx\\g.jpg", EncodeJpeg(16, 2, 1, grey, 100)}});
  char name[] = "xxx\\g.jpg";
  ImageData image = {};
  LoadImageFile(name, &image);
  ASSERT_EQ(image.width, 16);
  ASSERT_EQ(image.height, 2);
  unsigned int bottom = GetPixel(&image, 0), top = GetPixel(&image, 16);
  EXPECT_NEAR(static_cast<int>(bottom & 0xFF), 50, 2);
  EXPECT_NEAR(static_cast<int>(top & 0xFF), 200, 2);
  EXPECT_EQ(bottom >> 24, 255u);
  EXPECT_EQ((top >> 8) & 0xFF, top & 0xFF);  // grey: red = green
}

TEST_F(PictureTest, CorruptJpegLeavesTheRecordUntouched) {
  Bytes jpeg = TopWhiteJpeg();
  Bytes truncated(jpeg.begin(), jpeg.begin() + jpeg.size() / 2);
  Bytes badHeader = jpeg;
  badHeader[3] ^= 0xFF;  // the first marker segment is no longer one
  for (const Bytes& data : {truncated, badHeader}) {
    ImageData image = kSentinel;
    EXPECT_FALSE(DecodeJpegImage(data.data(), data.size(), &image));
    ExpectUntouched(image);
  }
  // A picture whose pixel words do not fit what is left of the arena takes none of it.
  Bytes wide = EncodeJpeg(320, 1, 3, Bytes(320 * 3, 9));  // needs 1,280 bytes
  ArenaInit(100000);
  ArenaAlloc(100000 - 1000);
  unsigned char* before = arenaCursor;
  ImageData image = kSentinel;
  EXPECT_FALSE(DecodeJpegImage(wide.data(), wide.size(), &image));
  ExpectUntouched(image);
  EXPECT_EQ(arenaCursor, before);
}

// A picture is refused only where it does not fit the arena it is decoded into: a
// 2048 x 1536 model texture (over 3,000,000 pixels, 12.6 MB of pixel words) loads.
// It used to be dropped by a fixed limit of 3,000,000 pixels.
TEST_F(PictureTest, LargeJpegLoadsWhenItFitsTheArena) {
  Bytes flat = EncodeJpeg(2048, 1536, 3, Bytes(2048 * 1536 * 3, 90));
  ImageData image = {};
  ASSERT_TRUE(DecodeJpegImage(flat.data(), flat.size(), &image)) << imageError;
  EXPECT_EQ(image.width, 2048);
  EXPECT_EQ(image.height, 1536);
  EXPECT_NEAR(static_cast<int>(GetPixel(&image, 2048 * 1536 - 1) & 0xFF), 90, 2);
}

// A CMYK JPEG says what it is, and takes nothing from the arena. (It was refused as
// "corrupt JPEG data".)
TEST_F(PictureTest, CmykJpegIsAnUnsupportedColourSpace) {
  Bytes cmyk = EncodeJpeg(8, 8, 4, Bytes(8 * 8 * 4, 40));
  unsigned char* before = arenaCursor;
  ImageData image = kSentinel;
  EXPECT_FALSE(DecodeJpegImage(cmyk.data(), cmyk.size(), &image));
  EXPECT_STREQ(imageError, "unsupported colour space");
  ExpectUntouched(image);
  EXPECT_EQ(arenaCursor, before);
}

}  // namespace
