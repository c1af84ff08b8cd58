// A short, reproducible mutation run over archive images: well-formed archives (stored,
// solid, with comment and sub-blocks, packed by our packer, and the real packed archives
// of the fixture folder in a test of their own) damaged at random - bytes
// flipped, header fields set to boundary values, cut short, bytes inserted - then
// extracted by every name they hold. Run under the sanitizers, it shows any read or
// write outside the image, the window or the destination. Argument: iteration count.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

#include "archive_test_util.h"
#include "fuzz_extract.h"
#include "tests/support/input_time_limit.h"

namespace {

int iterations = 4000;

// Every input takes milliseconds; one that takes this long is taken for a hang.
constexpr unsigned int kSecondsPerInput = 10;

void RunTimed(const Bytes& image, const char* test, int i) {
  char label[96];
  std::snprintf(label, sizeof label, "%s, input %d", test, i);
  LimitInputTime(kSecondsPerInput, label);
  FuzzArchiveImage(image.data(), image.size());
  EndInputTimeLimit();
}

// Archives made here: stored members, a solid flag, a comment and sub-blocks, and
// members packed by our own packer (text and a waveform, plain and solid), so that
// mutations reach the decoder's tables without any file from outside.
std::vector<Bytes> MadeSeeds() {
  std::vector<Bytes> seeds;
  Bytes text = BytesOf("some text for the member, repeated, repeated, repeated");
  seeds.push_back(PlainImage({Stored("xxx\\velmasto.mp3", text), Stored("A", Bytes(300, 7))}));
  seeds.push_back(
      PlainImage({Stored("one", text), Stored("two", text), Stored("A", text)}, 0x0008));
  {
    Bytes image;
    AppendMarker(image);
    AppendMainHeader(image, 0);
    AppendBlock(image, 0x75, 0, BytesOf("comment"), {});
    AppendFileBlock(image, Stored("A", text));
    AppendBlock(image, 0x77, 0, {}, BytesOf("sub"));
    AppendFileBlock(image, Stored("B", text));
    seeds.push_back(image);
  }
  Bytes prose, wave(4000);
  for (int i = 0; i < 40; i++) prose.insert(prose.end(), text.begin(), text.end());
  for (size_t i = 0; i < wave.size(); i++)
    wave[i] = static_cast<unsigned char>(128 + 100 * std::sin(static_cast<double>(i) / 9));
  for (const bool solid : {false, true}) {
    PackOptions options;
    options.scramble = false;
    options.solid = solid;
    std::string error;
    Bytes image = BuildArchive({{"prose", prose}, {"wave", wave}, {"A", text}}, options, error);
    EXPECT_FALSE(image.empty()) << error;
    seeds.push_back(image);
  }
  return seeds;
}

// Packed members of other programs: the real archives of the fixture folder.
std::vector<Bytes> RealSeeds() {
  std::vector<Bytes> seeds;
  for (const char* name :
       {"r20_lz.rar", "r20_solid.rar", "r20_methods.rar", "r20_comment_stored.rar"}) {
    std::ifstream in(std::string(VEX_FIXTURES_DIR) + "/rar/" + name, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!bytes.empty()) seeds.push_back(bytes);
  }
  return seeds;
}

// Values that sit on the edges the lookup tests: sizes around 7, 13 and 32, versions
// around 13..20, the store method, the flags, and sizes that wrap.
const uint32_t kBoundaries[] = {0,    1,    6,      7,      12,     13,         20,        29,
                                31,   32,   0x30,   0x33,   0x73,   0x74,       0x77,      0x7F,
                                0x80, 0xFF, 0x8000, 0x8010, 0xFFFF, 0x7FFFFFFF, 0xFFFFFFFF};

void Mutate(Bytes& image, std::mt19937& rng) {
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % (n ? n : 1)); };
  int steps = 1 + static_cast<int>(rng() % 4);
  for (int s = 0; s < steps && !image.empty(); s++) {
    switch (rng() % 6) {
      case 0:  // flip one bit
        image[pick(image.size())] ^= static_cast<unsigned char>(1u << (rng() % 8));
        break;
      case 1:  // any byte value
        image[pick(image.size())] = static_cast<unsigned char>(rng());
        break;
      case 2: {  // a boundary value as a 1, 2 or 4-byte field
        uint32_t v = kBoundaries[pick(std::size(kBoundaries))];
        size_t at = pick(image.size());
        size_t width = size_t{1} << (rng() % 3);
        for (size_t i = 0; i < width && at + i < image.size(); i++)
          image[at + i] = static_cast<unsigned char>(v >> (8 * i));
        break;
      }
      case 3:  // cut short
        image.resize(pick(image.size() + 1));
        break;
      case 4: {  // insert a few bytes
        size_t at = pick(image.size() + 1);
        Bytes extra(1 + rng() % 8);
        for (auto& b : extra) b = static_cast<unsigned char>(rng());
        image.insert(image.begin() + static_cast<long>(at), extra.begin(), extra.end());
        break;
      }
      default:  // remove a few bytes
        if (image.size() > 8) {
          size_t at = pick(image.size() - 8);
          image.erase(image.begin() + static_cast<long>(at),
                      image.begin() + static_cast<long>(at + 1 + rng() % 8));
        }
        break;
    }
  }
}

void RunMutations(const std::vector<Bytes>& seeds, const char* test) {
  for (size_t i = 0; i < seeds.size(); i++) RunTimed(seeds[i], "seed", static_cast<int>(i));
  std::mt19937 rng(20261212);
  for (int i = 0; i < iterations; i++) {
    Bytes image = seeds[rng() % seeds.size()];
    Mutate(image, rng);
    RunTimed(image, test, i);
  }
}

}  // namespace

TEST(ArchiveFuzz, MutatedImagesStayInsideTheirBuffers) {
  RunMutations(MadeSeeds(), "mutated image");
}

TEST(ArchiveFuzz, MutatedRealArchivesStayInsideTheirBuffers) {
  std::vector<Bytes> seeds = RealSeeds();
  ASSERT_EQ(seeds.size(), 4u) << "the fixture folder's RAR files";
  RunMutations(seeds, "mutated real archive");
}

TEST(ArchiveFuzz, ArbitraryBytes) {
  std::mt19937 rng(7);
  for (int i = 0; i < iterations / 4; i++) {
    Bytes image(rng() % 200);
    for (auto& b : image) b = static_cast<unsigned char>(rng());
    if (image.size() >= 7 && rng() % 2) std::memcpy(image.data(), "Rar!\x1a\x07\x00", 7);
    RunTimed(image, "arbitrary bytes", i);
  }
}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc > 1) iterations = std::atoi(argv[1]);
  return RUN_ALL_TESTS();
}
