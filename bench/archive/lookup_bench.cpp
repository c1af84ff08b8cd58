// How long a lookup takes: every ExtractFile walks the block chain from the start, so
// the cost grows with the members before the one asked for. The show's archive holds
// a few dozen; 60 small members and one of 1 MB are measured here, plus descrambling
// a 30 MB image (done once at start-up). Each run checks what it extracted.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "packer/archive_writer.h"
#include "timeline/arena.h"
#include "timeline/show.h"

namespace {

Bytes& SixtyMemberImage() {
  static Bytes image;
  if (image.empty()) {
    std::vector<PackInput> members;
    for (int i = 0; i < 60; i++) {
      Bytes data(4000 + 100 * i, static_cast<unsigned char>(i));
      members.push_back({"xxx\\picture" + std::to_string(i) + ".tga", data});
    }
    members.push_back({kSoundtrackMember, Bytes(1 << 20, 0x33)});
    PackOptions options;
    options.scramble = false;
    options.store = true;  // the walk and the copy are measured here, not the decoder
    std::string error;
    image = BuildArchive(members, options, error);
    ArenaInit(4 << 20);
  }
  return image;
}

void ExtractBench(benchmark::State& state, const char* requested, unsigned int expectedSize) {
  Bytes& image = SixtyMemberImage();
  UseArchiveImage(image.data(), static_cast<unsigned int>(image.size()));
  char name[64];
  for (auto _ : state) {
    std::strcpy(name, requested);
    unsigned int n = ExtractFile(name, stagingBuffer, kStagingBufferSize);
    if (n != expectedSize) state.SkipWithError("wrong size extracted");
    benchmark::DoNotOptimize(stagingBuffer[0]);
  }
}

void BM_LookupFirstMember(benchmark::State& state) {
  ExtractBench(state, "XXX\\PICTURE0.TGA", 4000);
}
void BM_LookupSixtiethMember(benchmark::State& state) {
  ExtractBench(state, "xxx\\picture59.tga", 9900);
}
void BM_LookupAbsentMember(benchmark::State& state) {
  archiveWarnings = false;
  ExtractBench(state, "xxx\\nothing.tga", 0);
}
void BM_ExtractStoredMegabyteAfterSixty(benchmark::State& state) {
  ExtractBench(state, kSoundtrackMember, 1 << 20);
  state.SetBytesProcessed(state.iterations() * (1 << 20));
}

void BM_DescrambleImage(benchmark::State& state) {
  std::vector<unsigned char> image(30 << 20, 0xA5);
  for (auto _ : state) {
    ScrambleImage(image.data(), static_cast<unsigned int>(image.size()));
    benchmark::DoNotOptimize(image[image.size() - 1]);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(image.size()));
}

}  // namespace

BENCHMARK(BM_LookupFirstMember);
BENCHMARK(BM_LookupSixtiethMember);
BENCHMARK(BM_LookupAbsentMember);
BENCHMARK(BM_ExtractStoredMegabyteAfterSixty);
BENCHMARK(BM_DescrambleImage)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
