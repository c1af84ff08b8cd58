// Real archives made by real archivers (fixtures/rar): every stored member and every
// member packed with the 2.0 method (version 20) must extract byte-exact, with the
// CRC-32 the archive itself records; members packed with the older 1.5 method must
// give 0, since the 2.0 decoder would turn them into wrong bytes of the right size.
// The expected bytes were extracted by an independent reader.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "packer/crc32.h"
#include "timeline/arena.h"
#include "tools/common/tool_util.h"

namespace {

const std::string kRarDir = std::string(VEX_FIXTURES_DIR) + "/rar/";

// One line of MANIFEST.tsv.
struct ManifestMember {
  std::string archive;
  std::string name;  // as stored, backslash separators
  unsigned int packSize, unpSize, version, method;
  uint32_t crc;
};

std::vector<ManifestMember> ReadManifest() {
  std::vector<ManifestMember> members;
  std::ifstream in(kRarDir + "MANIFEST.tsv");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    ManifestMember m;
    std::string packSize, unpSize, version, method, flags, crc;
    std::getline(fields, m.archive, '\t');
    std::getline(fields, m.name, '\t');
    fields >> packSize >> unpSize >> version >> method >> flags >> crc;
    m.packSize = std::stoul(packSize);
    m.unpSize = std::stoul(unpSize);
    m.version = std::stoul(version);
    m.method = std::stoul(method, nullptr, 16);
    m.crc = static_cast<uint32_t>(std::stoul(crc, nullptr, 16));
    members.push_back(m);
  }
  return members;
}

// Where the independent reader put a member: "/" for "\", and the one name stored with
// its Unicode form beside a placeholder in the plain name field.
std::string ExpectedPath(const ManifestMember& m) {
  std::string archive = m.archive.substr(0, m.archive.size() - 4);
  std::string path = m.name;
  for (char& c : path)
    if (c == '\\') c = '/';
  if (path == "????.txt") path = "\xD1\x82\xD0\xB5\xD1\x81\xD1\x82.txt";
  return kRarDir + "expected/" + archive + "/" + path;
}

TEST(UnpackFixtures, EveryMemberOfTheRealArchives) {
  std::vector<ManifestMember> members = ReadManifest();
  ASSERT_GE(members.size(), 20u);
  ArenaInit(4 << 20);
  archiveWarnings = false;
  std::map<std::string, std::vector<unsigned char>> images;  // kept alive while in use
  std::vector<unsigned char> out(kStagingBufferSize);
  int packed20 = 0;
  for (const ManifestMember& m : members) {
    SCOPED_TRACE(m.archive + " " + m.name);
    std::vector<unsigned char>& image = images[m.archive];
    std::string error;
    if (image.empty()) {
      ASSERT_TRUE(ReadWholeFile(kRarDir + m.archive, image, error)) << error;
    }
    UseArchiveImage(image.data(), static_cast<unsigned int>(image.size()));
    std::vector<char> name(m.name.begin(), m.name.end());
    name.push_back('\0');
    unsigned int got = ExtractFile(name.data(), out.data(), kStagingBufferSize);

    if (m.method != 0x30 && m.version != 20) {
      EXPECT_EQ(got, 0u) << "older packed method must not decode";
      continue;
    }
    if (m.method != 0x30) packed20++;
    ASSERT_EQ(got, m.unpSize);
    EXPECT_EQ(Crc32(out.data(), got), m.crc);
    std::vector<unsigned char> expected;
    ASSERT_TRUE(ReadWholeFile(ExpectedPath(m), expected, error)) << error;
    EXPECT_TRUE(expected == std::vector<unsigned char>(out.begin(), out.begin() + got));
  }
  EXPECT_GE(packed20, 12);
}

// The second member of a solid archive reaches back into the first one's window; asked
// for alone (after another archive's members left their state behind), it must still
// come out right, and asking twice gives the same bytes.
TEST(UnpackFixtures, SolidMemberAloneAndAgain) {
  ArenaInit(4 << 20);
  archiveWarnings = false;
  std::vector<unsigned char> solid, other, out(kStagingBufferSize);
  std::string error;
  ASSERT_TRUE(ReadWholeFile(kRarDir + "r20_solid.rar", solid, error)) << error;
  ASSERT_TRUE(ReadWholeFile(kRarDir + "r20_methods.rar", other, error)) << error;
  for (int round = 0; round < 2; round++) {
    UseArchiveImage(other.data(), static_cast<unsigned int>(other.size()));
    char mm[] = "pMM.bin";
    ASSERT_EQ(ExtractFile(mm, out.data(), kStagingBufferSize), 16384u);
    UseArchiveImage(solid.data(), static_cast<unsigned int>(solid.size()));
    char second[] = "repeat.txt";
    ASSERT_EQ(ExtractFile(second, out.data(), kStagingBufferSize), 128200u);
    EXPECT_EQ(Crc32(out.data(), 128200), 0x8b717527u);
  }
}

}  // namespace
