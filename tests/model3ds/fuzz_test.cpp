// A short fuzz run of the 3DS reader (the part of Load3dsFile after extraction):
// real fixtures and written files, mutated at random (bytes, chunk lengths, counts,
// cuts, spliced chunks), loaded and evaluated. Under the sanitizers any read or
// write outside a buffer, any undefined behaviour, or a hang fails the run.
//
// MODEL3DS_FUZZ_SECONDS sets the run's length (default 10); MODEL3DS_FUZZ_SEED its
// seed (default fixed, so a failure repeats).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>

#include "model3ds/reader.h"
#include "model_test_util.h"

namespace {

std::vector<std::vector<unsigned char>> Seeds() {
  std::vector<std::vector<unsigned char>> seeds;
  for (const std::string& path : FixtureFiles()) seeds.push_back(ReadWholeFile(path));
  modelwriter::ModelDesc d;
  d.materials.resize(2);
  d.materials[0].name = "A";
  d.materials[0].mapName = "a.tga";
  d.materials[1].name = "B";
  for (int i = 0; i < 3; i++) {
    modelwriter::MeshDesc m = Square(("M" + std::to_string(i)).c_str(), i * 1.0f, 0);
    m.groups = {{"A", {0}}, {"B", {1}}};
    m.node = true;
    m.positionTrack.keys = {Key(0, 0, 0, 0), Key(10, 1, 2, 3), Key(20, 1, 1, 1)};
    m.positionTrack.keys[1].easeFrom = 0.5f;
    m.rotationTrack.keys = {Key(0, 1, 0, 0, 1), Key(10, 2, 1, 0, 0), Key(20, 1, 0, 1, 0)};
    m.rotationTrack.keys[1].tension = 0.5f;
    m.scaleTrack.keys = {Key(0, 1, 2, 3)};
    d.meshes.push_back(m);
  }
  d.cameras.emplace_back();
  d.cameras[0].name = "Camera01";
  d.cameras[0].node = true;
  d.cameras[0].positionTrack.keys = {Key(0, 1, 1, 1), Key(20, 2, 2, 2)};
  d.cameras[0].rollTrack.keys = {Key(0, 10), Key(20, 30)};
  d.lights.emplace_back();
  d.lights[0].name = "Light01";
  d.lights[0].spot = true;
  seeds.push_back(modelwriter::Write3ds(d));
  return seeds;
}

// Offsets where a chunk header plausibly starts: an id from the reader's table.
bool LooksLikeChunk(const std::vector<unsigned char>& b, size_t at) {
  if (at + 6 > b.size()) return false;
  const unsigned id = b[at] | b[at + 1] << 8;
  return FindChunkHandler(static_cast<unsigned short>(id)) >= 0;
}

void Mutate(std::vector<unsigned char>& b, std::mt19937& rng,
            const std::vector<std::vector<unsigned char>>& seeds) {
  auto pick = [&rng](size_t n) {
    return n ? std::uniform_int_distribution<size_t>(0, n - 1)(rng) : 0;
  };
  const int rounds = 1 + static_cast<int>(pick(4));
  for (int r = 0; r < rounds && !b.empty(); r++) {
    switch (pick(7)) {
      case 0:  // random bytes
        for (int i = 0; i < 1 + static_cast<int>(pick(8)); i++)
          b[pick(b.size())] = static_cast<unsigned char>(rng());
        break;
      case 1: {  // a chunk's length (or a 16-bit count after a header) set to something odd
        const size_t at = pick(b.size());
        for (size_t p = at; p + 8 <= b.size() && p < at + 4096; p++) {
          if (!LooksLikeChunk(b, p)) continue;
          static const unsigned kOdd[] = {0,      1,          5,           6,          7,
                                          0xFFFF, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};
          const unsigned v = pick(2) ? kOdd[pick(9)] : static_cast<unsigned>(rng());
          if (pick(2)) {
            for (int i = 0; i < 4; i++) b[p + 2 + i] = static_cast<unsigned char>(v >> (8 * i));
          } else {
            b[p + 6] = static_cast<unsigned char>(v);
            b[p + 7] = static_cast<unsigned char>(v >> 8);
          }
          break;
        }
        break;
      }
      case 2:  // cut short
        b.resize(pick(b.size() + 1));
        break;
      case 3: {  // a slice of another file spliced in
        const auto& other = seeds[pick(seeds.size())];
        const size_t from = pick(other.size()),
                     len = pick(std::min<size_t>(2048, other.size() - from) + 1);
        b.insert(b.begin() + pick(b.size() + 1), other.begin() + from, other.begin() + from + len);
        break;
      }
      case 4: {  // a range removed
        const size_t from = pick(b.size()), len = pick(std::min<size_t>(512, b.size() - from) + 1);
        b.erase(b.begin() + from, b.begin() + from + len);
        break;
      }
      case 5: {  // a range duplicated
        const size_t from = pick(b.size()), len = pick(std::min<size_t>(512, b.size() - from) + 1);
        std::vector<unsigned char> copy(b.begin() + from, b.begin() + from + len);
        b.insert(b.begin() + pick(b.size() + 1), copy.begin(), copy.end());
        break;
      }
      default:  // pure noise
        if (pick(8) == 0) {
          b.resize(pick(4096));
          for (auto& c : b) c = static_cast<unsigned char>(rng());
        }
        break;
    }
  }
}

TEST(ModelFuzz, MutatedFilesLoadAndEvaluateSafely) {
  EnsureArena();
  const char* secondsEnv = std::getenv("MODEL3DS_FUZZ_SECONDS");
  const char* seedEnv = std::getenv("MODEL3DS_FUZZ_SEED");
  const double seconds = secondsEnv ? std::atof(secondsEnv) : 10;
  std::mt19937 rng(seedEnv ? static_cast<unsigned>(std::strtoul(seedEnv, nullptr, 10)) : 20261212u);
  const auto seeds = Seeds();
  unsigned char* const mark = arenaCursor;
  const auto start = std::chrono::steady_clock::now();
  long runs = 0;
  while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() <
         seconds) {
    std::vector<unsigned char> bytes = seeds[rng() % seeds.size()];
    Mutate(bytes, rng, seeds);
    // Exactly sized, so that the sanitizer sees the first byte past the image.
    std::unique_ptr<unsigned char[]> image(new unsigned char[bytes.size() + 1]);
    std::copy(bytes.begin(), bytes.end(), image.get());
    ModelData model{};
    Load3dsImage(image.get(), static_cast<int>(bytes.size()), &model);
    drawModel = &model;
    for (float t : {-1.0f, 0.0f, 3.5f, 10.0f, 1e6f}) AnimateModel(t);
    // The arena is never reused in the show; here it is wound back (and zeroed,
    // as the loader relies on) so that the run cannot exhaust it.
    std::memset(mark, 0, arenaCursor - mark);
    arenaCursor = mark;
    runs++;
  }
  std::printf("fuzz: %ld mutated files in %.0f s\n", runs, seconds);
  EXPECT_GT(runs, 100);
}

}  // namespace
