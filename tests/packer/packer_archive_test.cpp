// Archives written with packed members (the archive writer with the packer behind it), read
// back two ways: by unar, an independent reader that checks every member's CRC-32, and by the
// show's own lookup and decoder (ExtractFile). Solid and not, every level band, LZ and audio
// members, empty members and members larger than the window.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "archive/archive.h"
#include "packer/archive_writer.h"
#include "tests/support/packer_corpus.h"
#include "timeline/arena.h"

namespace {

std::string TempDir() {
  static std::string dir;
  if (dir.empty()) {
    char pattern[] = "/tmp/packer_archive_XXXXXX";
    dir = mkdtemp(pattern);
  }
  return dir;
}

// Removes the scratch folder when the program ends.
class TempDirCleanup : public ::testing::Environment {
 public:
  void TearDown() override {
    if (!TempDir().empty()) std::system(("rm -rf '" + TempDir() + "'").c_str());
  }
};
const auto* const kCleanup = ::testing::AddGlobalTestEnvironment(new TempDirCleanup);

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

struct Config {
  const char* name;
  bool solid;
  int level;
};

std::vector<PackInput> SmallMembers() {
  return {
      {"empty.bin", Bytes()},
      {"prose.txt", GenerateText(60000, 41)},
      {"noise.bin", GenerateRandom(20000, 42)},
      {"bomba0.tga", GenerateTga(96, 64, 24, 43)},
      {"mask.tga", GenerateTga(64, 48, 32, 44)},
      {"demo.3ds", Generate3dsLike(4, 45)},
      {"tune.wav", GenerateWav(0.4, 46)},
      {"again.txt", GenerateText(60000, 41)},  // a repeat: solid archives code it as matches
      {"tail.bin", Bytes{7}},
      {"empty2.bin", Bytes()},
  };
}

// Writes the archive, has unar extract it, and extracts every member through ExtractFile.
void CheckArchive(const std::string& tag, const std::vector<PackInput>& members,
                  const PackOptions& options) {
  std::string error;
  Bytes image = BuildArchive(members, options, error);
  ASSERT_FALSE(image.empty()) << error;
  std::string dir = TempDir() + "/" + tag;
  std::string archive = dir + ".rar";
  ASSERT_TRUE(WriteFile(archive, image));

  std::string command = "unar -q -f -o '" + dir + "' -D '" + archive + "' > '" + dir + ".log' 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << "unar failed on " << archive;
  for (const PackInput& m : members) {
    SCOPED_TRACE(m.name);
    EXPECT_TRUE(ReadFile(dir + "/" + m.name) == m.data) << "unar gave other bytes";
  }

  static bool arenaReady = false;
  if (!arenaReady) {
    ArenaInit(4 << 20);
    arenaReady = true;
  }
  archiveWarnings = false;
  UseArchiveImage(image.data(), static_cast<unsigned int>(image.size()));
  for (const PackInput& m : members) {
    SCOPED_TRACE(m.name);
    Bytes dest(m.data.size() + 16, 0xEE);
    std::string name = m.name;
    unsigned int n = ExtractFile(&name[0], dest.data(), static_cast<unsigned int>(dest.size()));
    ASSERT_EQ(n, m.data.size());
    EXPECT_TRUE(std::equal(m.data.begin(), m.data.end(), dest.begin()));
  }
}

class PackedArchive : public ::testing::TestWithParam<Config> {};

TEST_P(PackedArchive, UnarAndExtractFileGiveEveryMember) {
  PackOptions options;
  options.scramble = false;
  options.solid = GetParam().solid;
  options.level = GetParam().level;
  CheckArchive(GetParam().name, SmallMembers(), options);
}

INSTANTIATE_TEST_SUITE_P(Configs, PackedArchive,
                         ::testing::Values(Config{"plain_level5", false, 5},
                                           Config{"solid_level5", true, 5},
                                           Config{"plain_level1", false, 1},
                                           Config{"solid_level1", true, 1},
                                           Config{"solid_level9", true, 9}),
                         [](const auto& info) { return std::string(info.param.name); });

// Members larger than the window, solid and not: the window wraps inside a member and, in the
// solid archive, between members.
TEST(PackedArchiveLarge, MembersLargerThanTheWindow) {
  std::vector<PackInput> members = {
      {"big1.txt", GenerateText(1300000, 51)},
      {"pic.tga", GenerateTga(400, 300, 24, 52)},
      {"big2.txt", GenerateText(1100000, 53)},
  };
  for (bool solid : {false, true}) {
    SCOPED_TRACE(solid);
    PackOptions options;
    options.scramble = false;
    options.solid = solid;
    CheckArchive(solid ? "large_solid" : "large_plain", members, options);
  }
}

// Every file of the real fixtures in one solid archive.
void CollectFiles(const std::string& dir, const std::string& prefix, std::vector<PackInput>* out) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) names.push_back(e->d_name);
  closedir(d);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (name == "." || name == "..") continue;
    std::string path = dir + "/" + name;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      CollectFiles(path, prefix + name + "_", out);
    } else {
      bool plainName = true;
      for (char c : name) plainName &= c > ' ' && c < 0x7F && c != '\\';
      if (plainName) out->push_back({prefix + name, ReadFile(path)});
    }
  }
}

TEST(PackedArchiveLarge, FixtureFilesInOneSolidArchive) {
  std::vector<PackInput> members;
  CollectFiles(VEX_FIXTURES_DIR, "", &members);
  ASSERT_GT(members.size(), 20u);
  PackOptions options;
  options.scramble = false;
  options.solid = true;
  CheckArchive("fixtures_solid", members, options);
}

}  // namespace
