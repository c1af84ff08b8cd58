// Decode rate of the member decoder: bytes of output per second for an LZ-heavy text
// member, an uncompressed picture and a block of 16-bit audio, each packed by the
// archive tool's packer into its own plain archive. In the same run, for the same
// archives: the plain step-by-step transcription of the format used by the tests (the
// decoder as it would be without its fast paths) and the independent reader `unar`.
//
// Rates are per CPU second (see CpuSeconds). unar runs as a process per extraction; its rate is
// given both as measured and net of its start-up cost, taken from an archive holding one stored
// byte. Every output is checked against the input before a rate is printed.
//
// Usage: bench_unpack [seconds per measurement, default 1.5] [--no-unar]
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/archive_internal.h"
#include "packer/archive_writer.h"
#include "packer/crc32.h"
#include "packer/packer.h"
#include "tests/support/reference_decoder.h"
#include "timeline/arena.h"
#include "tools/common/tool_util.h"

namespace {

using Clock = std::chrono::steady_clock;

// Times are CPU seconds (this thread's, plus those of finished child processes for
// unar), so that other work on a shared machine does not count against either side.
double CpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  rusage children;
  getrusage(RUSAGE_CHILDREN, &children);
  return t.tv_sec + t.tv_nsec * 1e-9 + children.ru_utime.tv_sec + children.ru_utime.tv_usec * 1e-6 +
         children.ru_stime.tv_sec + children.ru_stime.tv_usec * 1e-6;
}

// ---- corpus ----

// Text from a fixed vocabulary with a skewed word frequency: matches of every length
// and distance, few literals.
Bytes MakeText(size_t size) {
  std::mt19937 rng(1);
  std::vector<std::string> words;
  const char* syllables[] = {"ka", "lo", "mi", "ter", "sun", "va",
                             "de", "ri", "on", "bel", "st",  "ur"};
  for (int i = 0; i < 600; i++) {
    std::string w;
    for (int n = 1 + rng() % 3; n > 0; n--) w += syllables[rng() % 12];
    words.push_back(w);
  }
  Bytes out;
  while (out.size() < size) {
    for (int n = 4 + rng() % 12; n > 0; n--) {
      // Squaring a uniform value favours the first words.
      double u = std::uniform_real_distribution<double>(0, 1)(rng);
      const std::string& w = words[static_cast<size_t>(u * u * words.size())];
      out.insert(out.end(), w.begin(), w.end());
      out.push_back(' ');
    }
    out.back() = '.';
    out.push_back(rng() % 5 == 0 ? '\n' : ' ');
  }
  out.resize(size);
  return out;
}

// An uncompressed 24-bit TGA: gradients, rings and a little noise.
Bytes MakePicture(int width, int height) {
  Bytes out(18, 0);
  out[2] = 2;  // uncompressed true colour
  out[12] = static_cast<unsigned char>(width), out[13] = static_cast<unsigned char>(width >> 8);
  out[14] = static_cast<unsigned char>(height), out[15] = static_cast<unsigned char>(height >> 8);
  out[16] = 24;
  std::mt19937 rng(2);
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      double r = std::hypot(x - width / 2.0, y - height / 3.0);
      int noise = static_cast<int>(rng() % 7) - 3;
      out.push_back(static_cast<unsigned char>(x * 255 / width + noise));
      out.push_back(static_cast<unsigned char>(128 + 100 * std::sin(r / 23.0) + noise));
      out.push_back(static_cast<unsigned char>(y * 255 / height + noise));
    }
  }
  return out;
}

// 16-bit stereo samples: two drifting tones and noise.
Bytes MakeAudio(size_t frames) {
  Bytes out;
  std::mt19937 rng(3);
  double phaseA = 0, phaseB = 0;
  for (size_t i = 0; i < frames; i++) {
    phaseA += 0.031 + 0.01 * std::sin(i / 40000.0);
    phaseB += 0.0071;
    for (int c = 0; c < 2; c++) {
      double v = 9000 * std::sin(phaseA + c) + 5000 * std::sin(phaseB) + (rng() % 400) - 200.0;
      int s = static_cast<int>(v);
      out.push_back(static_cast<unsigned char>(s));
      out.push_back(static_cast<unsigned char>(s >> 8));
    }
  }
  return out;
}

// ---- archives ----

struct Sample {
  const char* label;
  std::string name;  // member name
  Bytes data;
  Bytes image;       // plain archive holding it
  Bytes packed;      // the member's packed data
  std::string path;  // the archive on disk, for unar
};

void BuildArchiveOf(Sample& s, const std::string& dir) {
  PackerState* packer = CreatePackerState(kPackLevelDefault, false);
  PackedMember pm = PackMember(packer, s.data.data(), s.data.size());
  FreePackerState(packer);
  MemberRecord m;
  m.name = s.name;
  m.packed = pm.bytes;
  m.unpSize = static_cast<uint32_t>(s.data.size());
  m.fileCrc = Crc32(s.data.data(), s.data.size());
  m.method = kMethodNormal;
  m.flags = kDefaultFileFlags;
  s.packed = pm.bytes;
  AppendMarker(s.image);
  AppendMainHeader(s.image, 0);
  AppendFileBlock(s.image, m);
  s.path = dir + "/" + s.name + ".rar";
  std::string error;
  if (!WriteFileAtomic(s.path, s.image.data(), s.image.size(), error)) {
    std::fprintf(stderr, "bench_unpack: %s\n", error.c_str());
    std::exit(1);
  }
}

// ---- timing ----

// Best time of repeated runs of `run` within `budget` seconds (at least three runs).
template <typename F>
double BestSeconds(double budget, F run) {
  double best = 1e30;
  auto start = Clock::now();
  for (int n = 0; n < 3 || std::chrono::duration<double>(Clock::now() - start).count() < budget;
       n++) {
    double t0 = CpuSeconds();
    run();
    best = std::min(best, CpuSeconds() - t0);
  }
  return best;
}

void Check(bool ok, const char* what, const Sample& s) {
  if (ok) return;
  std::fprintf(stderr, "bench_unpack: %s: wrong output for %s\n", what, s.label);
  std::exit(1);
}

double Mbps(size_t bytes, double seconds) { return bytes / seconds / 1e6; }

}  // namespace

int main(int argc, char** argv) {
  double budget = argc > 1 ? std::atof(argv[1]) : 1.5;
  bool withUnar = !(argc > 2 && std::strcmp(argv[2], "--no-unar") == 0);
  char dirTemplate[] = "/tmp/bench_unpack.XXXXXX";
  std::string dir = mkdtemp(dirTemplate);

  std::vector<Sample> samples(3);
  samples[0] = {"LZ text", "text.txt", MakeText(4000000), {}, {}, {}};
  samples[1] = {"picture", "picture.tga", MakePicture(1024, 1024), {}, {}, {}};
  samples[2] = {"audio", "audio.wav", MakeAudio(1000000), {}, {}, {}};
  for (Sample& s : samples) BuildArchiveOf(s, dir);

  // unar's start-up: an archive with one stored byte.
  Bytes tiny;
  AppendMarker(tiny);
  AppendMainHeader(tiny, 0);
  MemberRecord one;
  one.name = "one";
  one.packed = {'x'};
  one.unpSize = 1;
  one.fileCrc = Crc32(one.packed.data(), 1);
  AppendFileBlock(tiny, one);
  std::string error, tinyPath = dir + "/tiny.rar";
  WriteFileAtomic(tinyPath, tiny.data(), tiny.size(), error);
  auto unar = [&](const std::string& path) {
    std::string cmd = "unar -q -f -o " + dir + "/out " + path + " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) {
      std::fprintf(stderr, "bench_unpack: unar failed on %s\n", path.c_str());
      std::exit(1);
    }
  };
  double unarStart = withUnar ? BestSeconds(budget, [&] { unar(tinyPath); }) : 0;

  ArenaInit(4 << 20);
  archiveWarnings = false;
  std::printf("%-8s %6s %9s %9s %10s %10s %10s %10s %9s\n", "member", "starts", "bytes", "packed",
              "vex MB/s", "plain MB/s", "unar MB/s", "unar net", "vex/unar");
  for (Sample& s : samples) {
    // The system decoder, through the lookup as the show calls it.
    Bytes out(s.data.size());
    UseArchiveImage(s.image.data(), static_cast<unsigned int>(s.image.size()));
    unsigned int got = 0;
    double vex = BestSeconds(budget, [&] {
      std::string name = s.name;
      got = ExtractFile(&name[0], out.data(), static_cast<unsigned int>(out.size()));
    });
    Check(got == s.data.size() && out == s.data, "vex", s);

    // The plain transcription of the format.
    static ReferenceDecoder plain;
    double ref = BestSeconds(budget, [&] {
      plain.Unpack(s.packed, static_cast<uint32_t>(s.data.size()), false, true,
                   static_cast<uint32_t>(s.data.size()));
    });
    Check(plain.out == s.data, "plain transcription", s);

    double unarTime = 1e30;
    if (withUnar) {
      unarTime = BestSeconds(budget, [&] { unar(s.path); });
      Bytes extracted;
      Check(ReadWholeFile(dir + "/out/" + s.name, extracted, error) && extracted == s.data, "unar",
            s);
    }

    double unarNet = withUnar ? unarTime - unarStart : 0;
    // The first bit of a stream is the block kind of its first table definition.
    const char* starts = !s.packed.empty() && (s.packed[0] & 0x80) ? "audio" : "LZ";
    std::printf("%-8s %6s %9zu %9zu %10.1f %10.1f %10.1f %10.1f %9.1f\n", s.label, starts,
                s.data.size(), s.packed.size(), Mbps(s.data.size(), vex), Mbps(s.data.size(), ref),
                Mbps(s.data.size(), unarTime), unarNet > 0 ? Mbps(s.data.size(), unarNet) : 0.0,
                unarNet > 0 ? unarNet / vex : 0.0);
    std::fflush(stdout);
  }
  std::printf("unar start-up (one stored byte): %.1f ms; vex/unar = unar net time / vex time\n",
              unarStart * 1e3);
  std::string cleanup = "rm -rf " + dir;
  return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
