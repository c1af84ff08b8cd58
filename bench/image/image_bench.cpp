// Picture loading speed: the TGA reader (MB/s of pixel words written), the
// JPEG path (megapixels/s, beside libjpeg-turbo decoding on its own), and
// loading every texture slot of the show through the real loaders onto an
// offscreen GL context.
//
// The arena cursor is rewound between iterations so that the figures are
// the decoders' own and not the kernel's zeroing of fresh pages (the show
// decodes into fresh arena pages once; that costs the same for any reader).
// Each benchmark checks a few pixels of its result before it is timed.
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "image/image.h"
#include "image/texture.h"
#include "platform/offscreen/offscreen.h"
#include "tests/support/picture_fixtures.h"
#include "timeline/arena.h"

using picture_test::EncodeJpeg;
using picture_test::MakeTga;

namespace {

void Require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "image_bench: check failed: %s\n", what);
    std::exit(1);
  }
}

// Google Benchmark calls each benchmark function several times; each call
// starts on an arena of its own.
void FreshArena() { ArenaInit(64000000); }

// A 1024 x 1024 TGA of the given depth; pixel bytes are a cheap pattern.
Bytes PatternTga(int depth) {
  const int side = 1024;
  Bytes pixels(static_cast<size_t>(side) * side * depth / 8);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 31 + (i >> 9));
  return MakeTga(side, side, depth, pixels);
}

void BM_TgaDecode(benchmark::State& state) {
  int depth = static_cast<int>(state.range(0));
  Bytes file = PatternTga(depth);
  FreshArena();
  unsigned char* mark = arenaCursor;
  ImageData image = {};
  Require(DecodeTgaImage(file.data(), file.size(), file.size(), &image), "TGA decodes");
  unsigned int first = GetPixel(&image, 0);
  Require(depth != 24 || (first >> 24 == 255 && (first & 0xFF) == file[18 + 2]), "24-bit layout");
  for (auto _ : state) {
    arenaCursor = mark;
    DecodeTgaImage(file.data(), file.size(), file.size(), &image);
    benchmark::DoNotOptimize(image.pixels);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t(image.width) * image.height * 4);
}
BENCHMARK(BM_TgaDecode)->Arg(8)->Arg(24)->Arg(32)->Unit(benchmark::kMicrosecond);

// A 1024 x 768 colour JPEG, 4:2:0, quality 85: a photo-like gradient with texture.
Bytes PhotoJpeg() {
  const int width = 1024, height = 768;
  Bytes rgb(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      p[0] = static_cast<unsigned char>(x / 4 + ((x * y) & 15));
      p[1] = static_cast<unsigned char>(y / 3 + ((x ^ y) & 31));
      p[2] = static_cast<unsigned char>((x + y) / 7);
    }
  return EncodeJpeg(width, height, 3, rgb, 85);
}

void BM_JpegDecode(benchmark::State& state) {
  Bytes jpeg = PhotoJpeg();
  FreshArena();
  unsigned char* mark = arenaCursor;
  ImageData image = {};
  if (!DecodeJpegImage(jpeg.data(), jpeg.size(), &image)) std::fprintf(stderr, "%s\n", imageError);
  Require(image.pixels != nullptr, "JPEG decodes");
  Require(GetPixel(&image, 0) >> 24 == 255, "JPEG alpha");
  for (auto _ : state) {
    arenaCursor = mark;
    DecodeJpegImage(jpeg.data(), jpeg.size(), &image);
    benchmark::DoNotOptimize(image.pixels);
  }
  state.counters["Mpixel/s"] = benchmark::Counter(
      double(image.width) * image.height * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_JpegDecode)->Unit(benchmark::kMillisecond);

// libjpeg-turbo alone, top row first into one RGBA buffer: what our layer
// should cost, give or take the row order.
void BM_LibjpegAlone(benchmark::State& state) {
  Bytes jpeg = PhotoJpeg();
  std::vector<unsigned char> out(1024 * 768 * 4);
  for (auto _ : state) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, jpeg.data(), jpeg.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = out.data() + static_cast<size_t>(cinfo.output_scanline) * 1024 * 4;
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["Mpixel/s"] =
      benchmark::Counter(1024.0 * 768 * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LibjpegAlone)->Unit(benchmark::kMillisecond);

// The show's texture slots: routine, size, mipmaps. Pictures are 24-bit TGA,
// masks 8-bit.
enum Routine { kOwn, kMasked, kPlain, kTint };
struct SlotLoad {
  int slot;
  Routine routine;
  int width, height;
  int mipmap;
};

std::vector<SlotLoad> ShowSlots() {
  std::vector<SlotLoad> slots = {
      {0, kOwn, 512, 256, 0},     {1, kOwn, 256, 32, 0},      {2, kOwn, 512, 256, 0},
      {3, kTint, 512, 256, 1},    {4, kTint, 256, 32, 1},     {13, kOwn, 512, 64, 0},
      {14, kOwn, 512, 256, 0},    {15, kMasked, 512, 128, 0}, {16, kOwn, 512, 256, 0},
      {17, kPlain, 256, 256, 0},  {18, kMasked, 512, 256, 0}, {19, kMasked, 256, 256, 0},
      {20, kMasked, 64, 64, 0},   {21, kOwn, 512, 256, 0},    {22, kMasked, 512, 64, 0},
      {23, kMasked, 128, 64, 0},  {24, kOwn, 4, 4, 0},        {35, kMasked, 128, 128, 0},
      {39, kPlain, 128, 32, 1},   {40, kPlain, 64, 64, 1},    {41, kPlain, 256, 32, 1},
      {48, kPlain, 1024, 16, 1},  {49, kPlain, 256, 64, 0},   {50, kPlain, 256, 128, 0},
      {51, kTint, 256, 64, 1},    {52, kTint, 256, 128, 1},   {53, kPlain, 128, 32, 0},
      {54, kTint, 128, 128, 1},
  };
  for (int s = 5; s <= 9; ++s) slots.push_back({s, kMasked, 512, 128, 0});
  for (int s = 10; s <= 12; ++s) slots.push_back({s, kMasked, 512, 128, 1});
  for (int s = 25; s <= 29; ++s) slots.push_back({s, kOwn, 64, 64, 0});
  for (int s = 30; s <= 34; ++s) slots.push_back({s, kTint, 256, 32, 1});
  for (int s = 36; s <= 38; ++s) slots.push_back({s, kPlain, 256, 256, 0});
  for (int s = 42; s <= 47; ++s) slots.push_back({s, kTint, 32, 32, 1});
  return slots;
}

std::string SlotName(int slot) { return "slot" + std::to_string(slot) + ".tga"; }

void BM_LoadAllSlots(benchmark::State& state) {
  Require(OffscreenOpen(640, 480), "offscreen context");
  FreshArena();
  glGenTextures(kTextureSlots, textureIds);
  std::vector<SlotLoad> slots = ShowSlots();
  std::vector<PackInput> members;
  int64_t texels = 0;
  for (const SlotLoad& s : slots) {
    Bytes picture(static_cast<size_t>(s.width) * s.height * 3), mask(static_cast<size_t>(s.width) * s.height);
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<unsigned char>(i * 13);
    for (size_t i = 0; i < mask.size(); ++i) mask[i] = static_cast<unsigned char>(i);
    members.push_back({"xxx\\" + SlotName(s.slot), MakeTga(s.width, s.height, 24, picture)});
    members.push_back({"xxx\\mask-" + SlotName(s.slot), MakeTga(s.width, s.height, 8, mask)});
    texels += int64_t(s.width) * s.height;
  }
  picture_test::UseTestArchive(members);
  unsigned char* mark = arenaCursor;
  for (auto _ : state) {
    arenaCursor = mark;
    for (const SlotLoad& s : slots) {
      std::string name = SlotName(s.slot);
      switch (s.routine) {
        case kOwn: LoadTexture(s.mipmap, 0, name.c_str(), s.width, s.height, s.slot); break;
        case kMasked: LoadTexture(s.mipmap, 1, name.c_str(), s.width, s.height, s.slot); break;
        case kPlain: LoadPlainTexture(s.mipmap, name.c_str(), s.width, s.height, s.slot); break;
        case kTint: LoadTintMask(0, 0, 0, name.c_str(), s.width, s.height, s.slot); break;
      }
    }
    glFinish();
  }
  GLint width = 0;
  glBindTexture(GL_TEXTURE_2D, textureIds[48]);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  Require(width == 1024, "slot 48 uploaded");
  state.counters["slots"] = static_cast<double>(slots.size());
  state.counters["Mtexel/s"] =
      benchmark::Counter(double(texels) * state.iterations() / 1e6, benchmark::Counter::kIsRate);
  OffscreenClose();
}
BENCHMARK(BM_LoadAllSlots)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
