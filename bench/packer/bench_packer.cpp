// Packer benchmark: archive size against gzip -9 and xz -9 on the kind of content the show
// ships (uncompressed TGA pictures, 3DS-like model files, an MP3 soundtrack made with lame),
// and packing speed on a corpus of 10 MB. Every archive is read back through ExtractFile and
// compared, so a fast but wrong packer cannot pass.
//
// usage: bench_packer [LEVEL]   (default: the packer's default level)
// Needs lame, gzip and xz on the PATH. Prints one line per figure; exits 1 when a round trip
// fails or a tool is missing.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "packer/archive_writer.h"
#include "packer/packer.h"
#include "tests/support/packer_corpus.h"
#include "timeline/arena.h"

namespace {

std::string workDir;

bool WriteFile(const std::string& path, const Bytes& data) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  return std::fclose(f) == 0 && ok;
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

size_t FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? size_t(st.st_size) : 0;
}

// An MP3 soundtrack: generated audio through lame at 128 kbit/s, as a demo would ship it.
Bytes MakeMp3(double seconds, uint32_t seed) {
  std::string wav = workDir + "/tune.wav", mp3 = workDir + "/tune.mp3";
  if (!WriteFile(wav, GenerateWav(seconds, seed))) return {};
  if (!Run("lame --quiet -b 128 '" + wav + "' '" + mp3 + "'")) return {};
  return ReadFile(mp3);
}

std::vector<PackInput> ShowCorpus(int copies) {
  std::vector<PackInput> files;
  for (int k = 0; k < copies; k++) {
    std::string p = "xxx\\s" + std::to_string(k) + "_";
    uint32_t s = 100 * k;
    files.push_back({p + "back.tga", GenerateTga(640, 480, 24, s + 1)});
    files.push_back({p + "title0.tga", GenerateTga(256, 256, 32, s + 2)});
    files.push_back({p + "logo.tga", GenerateTga(512, 128, 24, s + 3)});
    files.push_back({p + "mask-logo.tga", GenerateTga(256, 64, 32, s + 4)});
    files.push_back({p + "town.3ds", Generate3dsLike(12, s + 5)});
    files.push_back({p + "city.3ds", Generate3dsLike(30, s + 6)});
    files.push_back({p + "tune.mp3", MakeMp3(45, s + 7)});
  }
  return files;
}

size_t Total(const std::vector<PackInput>& files) {
  size_t n = 0;
  for (const PackInput& f : files) n += f.data.size();
  return n;
}

// Sum of each file compressed alone, and the files concatenated then compressed.
void External(const std::vector<PackInput>& files, const char* tool, size_t* each, size_t* whole) {
  *each = 0;
  std::string all = workDir + "/all.bin";
  FILE* cat = std::fopen(all.c_str(), "wb");
  for (size_t i = 0; i < files.size(); i++) {
    std::string path = workDir + "/f" + std::to_string(i);
    WriteFile(path, files[i].data);
    std::fwrite(files[i].data.data(), 1, files[i].data.size(), cat);
    Run(std::string(tool) + " -9 -c '" + path + "' > '" + path + ".z'");
    *each += FileSize(path + ".z");
  }
  std::fclose(cat);
  Run(std::string(tool) + " -9 -c '" + all + "' > '" + all + ".z'");
  *whole = FileSize(all + ".z");
}

bool Verify(Bytes& image, const std::vector<PackInput>& files) {
  UseArchiveImage(image.data(), static_cast<unsigned int>(image.size()));
  for (const PackInput& f : files) {
    Bytes dest(f.data.size() + 1);
    std::string name = f.name;
    unsigned int n = ExtractFile(&name[0], dest.data(), static_cast<unsigned int>(dest.size()));
    if (n != f.data.size() || !std::equal(f.data.begin(), f.data.end(), dest.begin())) {
      std::fprintf(stderr, "round trip failed for %s\n", f.name.c_str());
      return false;
    }
  }
  return true;
}

// Packs the files; returns the archive and the seconds taken (wall clock, and processor time,
// which is the fairer figure on a machine shared with other jobs).
Bytes Pack(const std::vector<PackInput>& files, bool solid, int level, double* seconds,
           double* cpuSeconds) {
  PackOptions options;
  options.scramble = false;
  options.solid = solid;
  options.level = level;
  std::string error;
  auto t0 = std::chrono::steady_clock::now();
  std::clock_t c0 = std::clock();
  Bytes image = BuildArchive(files, options, error);
  *cpuSeconds = double(std::clock() - c0) / CLOCKS_PER_SEC;
  *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  int level = argc > 1 ? std::atoi(argv[1]) : kPackLevelDefault;
  char pattern[] = "/tmp/bench_packer_XXXXXX";
  workDir = mkdtemp(pattern);
  ArenaInit(4 << 20);
  archiveWarnings = false;
  bool ok = true;

  std::vector<PackInput> corpus = ShowCorpus(1);
  for (const PackInput& f : corpus)
    if (f.data.empty()) {
      std::fprintf(stderr, "could not make %s (is lame installed?)\n", f.name.c_str());
      return 1;
    }
  size_t raw = Total(corpus), gzEach, gzWhole, xzEach, xzWhole;
  External(corpus, "gzip", &gzEach, &gzWhole);
  External(corpus, "xz", &xzEach, &xzWhole);
  std::printf("corpus: %zu files, %zu bytes (TGA pictures, 3DS-like models, one MP3)\n",
              corpus.size(), raw);
  std::printf("gzip -9: %zu bytes per file, %zu concatenated\n", gzEach, gzWhole);
  std::printf("xz -9:   %zu bytes per file, %zu concatenated\n", xzEach, xzWhole);
  for (bool solid : {false, true}) {
    double s, cpu;
    Bytes image = Pack(corpus, solid, level, &s, &cpu);
    ok &= Verify(image, corpus);
    std::printf(
        "archive level %d %s: %zu bytes = %.1f%% of raw, %.3f x gzip -9, %.3f x xz -9"
        " (per file), %.2f s (%.2f s processor)\n",
        level, solid ? "solid" : "plain", image.size(), 100.0 * image.size() / raw,
        double(image.size()) / gzEach, double(image.size()) / xzEach, s, cpu);
    if (image.size() >= gzEach) {
      std::printf("  NOT smaller than gzip -9\n");
      ok = false;
    }
  }

  // Speed: the same kinds of content, twice over with other seeds, plus prose, to 10 MB.
  std::vector<PackInput> big = ShowCorpus(2);
  size_t n = Total(big);
  for (int k = 0; n < 10u * 1000 * 1000; k++) {
    size_t part = std::min<size_t>(1000000, 10u * 1000 * 1000 - n);
    big.push_back({"text" + std::to_string(k) + ".txt", GenerateText(part, 900 + k)});
    n += part;
  }
  for (bool solid : {false, true}) {
    double s, cpu;
    Bytes image = Pack(big, solid, level, &s, &cpu);
    ok &= Verify(image, big);
    std::printf(
        "speed level %d %s: %zu bytes in %.2f s (%.2f s processor) = %.2f MB/s"
        " (%.2f MB/s processor), archive %zu bytes (%.1f%%)\n",
        level, solid ? "solid" : "plain", n, s, cpu, n / s / 1e6, n / cpu / 1e6, image.size(),
        100.0 * image.size() / n);
  }
  Run("rm -rf '" + workDir + "'");
  std::printf(ok ? "all round trips verified\n" : "FAILED\n");
  return ok ? 0 : 1;
}
