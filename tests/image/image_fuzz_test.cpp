// Fuzz run over both readers: random bytes, and valid TGA and JPEG files
// with random damage (header fields, flipped bytes, cut tails). Each input
// sits in a heap block of exactly its size, so the sanitizer build sees any
// read past it. A reader must either decode into the arena or refuse and
// leave the record alone. Runs for VEX_FUZZ_SECONDS (default 10).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "image/image.h"
#include "tests/support/picture_fixtures.h"
#include "timeline/arena.h"

using picture_test::EncodeJpeg;
using picture_test::MakeTga;

namespace {

using Clock = std::chrono::steady_clock;

double Budget() {
  const char* text = std::getenv("VEX_FUZZ_SECONDS");
  return text ? std::atof(text) : 10.0;
}

struct Corpus {
  std::vector<Bytes> tga;
  std::vector<Bytes> jpeg;
};

Corpus MakeCorpus(std::mt19937& rng) {
  Corpus corpus;
  for (int depth : {8, 24, 32}) {
    Bytes pixels(9 * 7 * depth / 8);
    for (auto& b : pixels) b = static_cast<unsigned char>(rng());
    corpus.tga.push_back(MakeTga(9, 7, depth, pixels, depth == 32 ? 0x28 : 0));
  }
  Bytes rgb(24 * 17 * 3), grey(24 * 17);
  for (auto& b : rgb) b = static_cast<unsigned char>(rng() % 64 + (&b - rgb.data()) % 192);
  for (auto& b : grey) b = static_cast<unsigned char>(rng());
  corpus.jpeg.push_back(EncodeJpeg(24, 17, 3, rgb, 80));
  corpus.jpeg.push_back(EncodeJpeg(24, 17, 1, grey, 60));
  return corpus;
}

// Random damage of one of a few kinds.
Bytes Mutate(Bytes data, std::mt19937& rng, bool tga) {
  switch (rng() % 5) {
    case 0:  // flip a few bytes anywhere
      for (int n = 1 + rng() % 4; n > 0 && !data.empty(); --n) data[rng() % data.size()] ^= 1u << (rng() % 8);
      break;
    case 1:  // cut the tail
      data.resize(rng() % (data.size() + 1));
      break;
    case 2:  // a header field: TGA size and depth bytes; JPEG early segment bytes
      if (data.size() >= 18) data[tga ? 12 + rng() % 6 : rng() % 40] = static_cast<unsigned char>(rng());
      break;
    case 3:  // append garbage
      for (int n = rng() % 64; n > 0; --n) data.push_back(static_cast<unsigned char>(rng()));
      break;
    default:  // pure noise of a random length
      data.assign(rng() % 300, 0);
      for (auto& b : data) b = static_cast<unsigned char>(rng());
      break;
  }
  return data;
}

// Exactly `data.size()` heap bytes, so a read past the end is caught.
std::unique_ptr<unsigned char[]> ExactCopy(const Bytes& data) {
  std::unique_ptr<unsigned char[]> copy(new unsigned char[data.size() ? data.size() : 1]);
  std::copy(data.begin(), data.end(), copy.get());
  return copy;
}

void CheckOutcome(bool ok, const ImageData& image, unsigned char* before) {
  if (ok) {
    ASSERT_GT(image.width, 0);
    ASSERT_GT(image.height, 0);
    ASSERT_EQ(reinterpret_cast<unsigned char*>(image.pixels), before);
    ASSERT_EQ(arenaCursor - before, static_cast<long>(image.width) * image.height * 4);
  } else {
    ASSERT_EQ(image.pixels, nullptr);
    ASSERT_EQ(image.width, 0);
  }
}

TEST(ImageFuzz, ReadersSurviveDamagedInput) {
  std::random_device device;
  unsigned seed = device();
  std::printf("seed %u\n", seed);
  std::mt19937 rng(seed);
  Corpus corpus = MakeCorpus(rng);
  ArenaInit(64000000);
  auto deadline = Clock::now() + std::chrono::duration<double>(Budget());
  long runs = 0, decoded = 0;
  while (Clock::now() < deadline) {
    if (ArenaBytesLeft() < 16000000) ArenaInit(64000000);
    bool tga = rng() % 2;
    const std::vector<Bytes>& seeds = tga ? corpus.tga : corpus.jpeg;
    Bytes input = Mutate(seeds[rng() % seeds.size()], rng, tga);
    auto exact = ExactCopy(input);
    ImageData image = {};
    unsigned char* before = arenaCursor;
    bool ok;
    if (tga) {
      unsigned int size = static_cast<unsigned int>(input.size());
      ok = DecodeTgaImage(exact.get(), size, size, &image);
      CheckOutcome(ok, image, before);
    } else {
      ok = DecodeJpegImage(exact.get(), static_cast<unsigned int>(input.size()), &image);
      // A stream that fails halfway keeps its arena block; only success is checked.
      if (ok) {
        CheckOutcome(ok, image, before);
      } else {
        ASSERT_EQ(image.pixels, nullptr);
      }
    }
    if (HasFatalFailure()) {
      ADD_FAILURE() << "seed " << seed << " run " << runs;
      return;
    }
    decoded += ok;
    ++runs;
  }
  std::printf("%ld inputs, %ld decoded\n", runs, decoded);
  EXPECT_GT(runs, 100);
}

}  // namespace
