// Content generation time, archive size against general-purpose compressors,
// and how fast the show can take every member out of the archive.
//
//   bench_content
//
// 1. Runs the three generators into a fresh temporary folder and times each.
// 2. Packs the members three ways with datpack (non-solid, solid, all stored)
//    and compares the sizes with gzip -9 and xz -9 of the same members, each
//    member alone (what a non-solid archive can do) and all in one stream
//    (what a solid one can do).
// 3. For each archive, extracts every member in archive order with the show's
//    ExtractFile (best of 5 rounds): the time the scene loaders and the
//    soundtrack spend in the archive at start-up. In a solid archive each
//    member decodes all packed members before it again.
// Paths of the tools come from the build (compile definitions).
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "timeline/arena.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

long FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

long CompressedSize(const std::string& command) {
  FILE* p = popen(command.c_str(), "r");
  if (!p) return -1;
  long total = 0;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) total += static_cast<long>(n);
  return pclose(p) == 0 ? total : -1;
}

struct Member {
  std::string name, path;
};

std::vector<Member> ReadList(const std::string& path) {
  std::vector<Member> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    size_t eq = line.find('=');
    if (eq != std::string::npos) out.push_back({line.substr(0, eq), line.substr(eq + 1)});
  }
  return out;
}

// Best time of five rounds of extracting every member, in archive order.
double ExtractAll(const std::string& archive, const std::vector<Member>& members, long* bytes) {
  OpenArchive(archive.c_str());
  double best = 1e9;
  for (int round = 0; round < 5; ++round) {
    long total = 0;
    Clock::time_point start = Clock::now();
    for (const Member& m : members) {
      std::vector<char> name(m.name.begin(), m.name.end());
      name.push_back('\0');
      total += ExtractFile(name.data(), stagingBuffer, kStagingBufferSize);
    }
    best = std::min(best, Seconds(start));
    *bytes = total;
  }
  return best;
}

}  // namespace

int main() {
  char dirTemplate[] = "/tmp/bench_content_XXXXXX";
  if (!mkdtemp(dirTemplate)) return 1;
  std::string dir = dirTemplate;

  std::printf("generation (wall time):\n");
  struct Step {
    const char* label;
    std::string command;
  } steps[] = {{"pictures", std::string(MAKE_PICTURES) + " " + dir},
               {"models", std::string(MAKE_MODELS) + " " + dir},
               {"soundtrack", std::string(MAKE_MUSIC) + " " + dir}};
  double totalGen = 0;
  for (const Step& s : steps) {
    Clock::time_point start = Clock::now();
    if (!Run(s.command)) {
      std::fprintf(stderr, "bench_content: %s failed\n", s.label);
      return 1;
    }
    double t = Seconds(start);
    totalGen += t;
    std::printf("  %-11s %6.2f s\n", s.label, t);
  }
  std::printf("  %-11s %6.2f s\n", "all", totalGen);

  std::vector<Member> members = ReadList(dir + "/pictures.list");
  for (const Member& m : ReadList(dir + "/models.list")) members.push_back(m);
  for (const Member& m : ReadList(dir + "/music.list")) members.push_back(m);
  long raw = 0;
  std::string all;
  for (const Member& m : members) {
    raw += FileSize(m.path);
    all += " '" + m.path + "'";
  }

  struct Variant {
    const char* label;
    const char* options;
    std::string path;
  } variants[] = {{"non-solid", "", dir + "/nonsolid.dat"},
                  {"solid", "--solid", dir + "/solid.dat"},
                  {"stored", "--store", dir + "/stored.dat"}};
  for (Variant& v : variants) {
    std::string command = std::string(DATPACK) + " pack " + v.options + " " + v.path;
    for (const Member& m : members) command += " '" + m.name + "=" + m.path + "'";
    if (!Run(command)) {
      std::fprintf(stderr, "bench_content: datpack %s failed\n", v.label);
      return 1;
    }
  }

  long gzipEach = 0, xzEach = 0, gzipOne, xzOne;
  for (const Member& m : members) {
    gzipEach += CompressedSize("gzip -9 -c '" + m.path + "'");
    xzEach += CompressedSize("xz -9 -c '" + m.path + "'");
  }
  gzipOne = CompressedSize("cat" + all + " | gzip -9 -c");
  xzOne = CompressedSize("cat" + all + " | xz -9 -c");

  std::printf("\nsizes (%zu members, %ld bytes raw):\n", members.size(), raw);
  for (const Variant& v : variants) std::printf("  party.dat %-10s %9ld\n", v.label, FileSize(v.path));
  std::printf("  gzip -9 each member %9ld   all in one stream %9ld\n", gzipEach, gzipOne);
  std::printf("  xz -9 each member   %9ld   all in one stream %9ld\n", xzEach, xzOne);

  std::printf("\nextracting every member in archive order (best of 5):\n");
  ArenaInit(64000000);
  for (const Variant& v : variants) {
    long bytes = 0;
    double t = ExtractAll(v.path, members, &bytes);
    std::printf("  %-10s %7.1f ms  %6.1f MB/s\n", v.label, t * 1000, bytes / t / 1e6);
  }
  // The soundtrack alone: barely compressible, so packing it buys little room
  // and costs a full decode at start-up.
  std::vector<Member> soundtrack(members.end() - 1, members.end());
  for (const Variant& v : variants) {
    if (std::string(v.label) == "solid") continue;
    long bytes = 0;
    double t = ExtractAll(v.path, soundtrack, &bytes);
    std::printf("  soundtrack alone, %-10s %7.1f ms\n", v.label, t * 1000);
  }
  Run("rm -rf '" + dir + "'");
  return 0;
}
