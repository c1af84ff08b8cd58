// The archive writer's checksums: standard readers refuse a header whose CRC is wrong,
// so the rule (CRC-32 of the header from its type byte on, low 16 bits) is checked
// against headers written by real archivers, and the CRC-32 itself against the
// published check value.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "archive_test_util.h"

namespace {

uint16_t Stored16(const Bytes& b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// Walks the headers of a plain archive and checks each stored CRC against the rule.
void ExpectHeaderCrcsFollowTheRule(const Bytes& image) {
  size_t pos = 7;
  int headers = 0;
  while (pos + 7 <= image.size()) {
    uint16_t flags = Stored16(image, pos + 3);
    uint16_t size = Stored16(image, pos + 5);
    ASSERT_GE(size, 7);
    ASSERT_LE(pos + size, image.size());
    uint16_t crc = static_cast<uint16_t>(Crc32(image.data() + pos + 2, size - 2));
    EXPECT_EQ(crc, Stored16(image, pos)) << "header at " << pos;
    size_t next = pos + size;
    if (flags & 0x8000)
      next += image[pos + 7] | image[pos + 8] << 8 | image[pos + 9] << 16 |
              static_cast<size_t>(image[pos + 10]) << 24;
    pos = next;
    headers++;
  }
  EXPECT_GE(headers, 2);
}

}  // namespace

TEST(Writer, Crc32CheckValue) {
  Bytes check = BytesOf("123456789");
  EXPECT_EQ(Crc32(check.data(), check.size()), 0xCBF43926u);
  EXPECT_EQ(Crc32(check.data() + 4, 5, Crc32(check.data(), 4)), 0xCBF43926u);  // running value
  EXPECT_EQ(Crc32(nullptr, 0), 0u);
}

// Archives with comments are left out: there the CRC stops before the comment.
TEST(Writer, HeaderCrcRuleHoldsForRealArchives) {
  for (const char* name :
       {"r20_lz.rar", "r20_methods.rar", "r20_boat.rar", "r3_stored_libarchive.rar"}) {
    SCOPED_TRACE(name);
    std::ifstream in(std::string(VEX_FIXTURES_DIR) + "/rar/" + name, std::ios::binary);
    Bytes image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(image.empty());
    ExpectHeaderCrcsFollowTheRule(image);
  }
}

TEST(Writer, OwnArchivesFollowTheRuleAndCarryMemberCrcs) {
  std::vector<PackInput> members = {{"xxx\\a.tga", BytesOf("picture bytes")}, {"b", {}}};
  PackOptions options;
  options.scramble = false;
  options.store = true;
  std::string error;
  Bytes image = BuildArchive(members, options, error);
  ASSERT_FALSE(image.empty()) << error;
  ExpectHeaderCrcsFollowTheRule(image);
  EXPECT_EQ(Bytes(image.begin(), image.begin() + 7), Bytes({'R', 'a', 'r', '!', 0x1A, 0x07, 0x00}));
  uint32_t crc = Crc32(members[0].data.data(), members[0].data.size());
  EXPECT_EQ(Bytes(image.begin() + 20 + 16, image.begin() + 20 + 20),
            Bytes({static_cast<unsigned char>(crc), static_cast<unsigned char>(crc >> 8),
                   static_cast<unsigned char>(crc >> 16), static_cast<unsigned char>(crc >> 24)}));
}

TEST(Writer, RefusesWhatTheShowCouldNotFind) {
  struct Case {
    const char* label;
    std::vector<PackInput> members;
    uint32_t seed;
  } cases[] = {
      {"names equal but for case", {{"A.tga", {}}, {"a.TGA", {}}}, kDefaultSeed},
      {"name over 259 bytes", {{std::string(260, 'n'), {}}}, kDefaultSeed},
      {"empty name", {{"", {}}}, kDefaultSeed},
      {"seed spelling RE~^", {{"a", {}}}, 0x5E7E4552},
      {"seed spelling Rar!", {{"a", {}}}, 0x21726152},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    PackOptions options;
    options.seed = c.seed;
    std::string error;
    EXPECT_TRUE(BuildArchive(c.members, options, error).empty());
    EXPECT_FALSE(error.empty());
  }
}
