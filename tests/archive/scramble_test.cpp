// The descrambler: the generator and keystream must match the archive files to the
// bit, since any drift turns the whole archive into noise.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "archive_test_util.h"
#include "timeline/arena.h"

// Known answers: the generator is the sample rand() of the C standard (multiplier
// 1103515245, increment 12345, bits 16..30), whose first outputs after seed 1 are
// the widely published 16838, 5758, 10113, 17515.
struct RandCase {
  const char* label;
  unsigned int seed;
  std::vector<int> outputs;
};

TEST(Scramble, GeneratorKnownAnswers) {
  const RandCase cases[] = {
      {"seed 1 (C standard sample)", 1, {16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419}},
      {"seed 0", 0, {0, 0x53dc, 0x2704, 0x5665}},
      {"seed 0xFFFFFFFF wraps modulo 2^32", 0xFFFFFFFFu, {15929, 4409, 9862, 26718}},
  };
  for (const RandCase& c : cases) {
    SCOPED_TRACE(c.label);
    ScrambleSeed(c.seed);
    for (int expected : c.outputs) EXPECT_EQ(ScrambleRand(), expected);
  }
}

TEST(Scramble, GeneratorStaysWithin15Bits) {
  ScrambleSeed(0xDEADBEEF);
  for (int i = 0; i < 100000; i++) {
    int r = ScrambleRand();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, 32767);
  }
}

TEST(Scramble, KeyWordIsFirstDrawHighSecondDrawLow) {
  ScrambleSeed(1);
  EXPECT_EQ(NextScrambleKey(), (16838u << 16) + 5758u);
  EXPECT_EQ(NextScrambleKey(), (10113u << 16) + 17515u);
}

// Keystream over a zero image: byte 7 takes the top byte of the first key word
// (0x0B716F47 for this seed), byte 8 its low byte; then each word covers the four
// bytes 4n+1..4n+4 (second word 0x2E1D1994).
TEST(Scramble, KeystreamLayout) {
  struct Case {
    const char* label;
    unsigned int seed;
    std::vector<unsigned char> stream;  // the descrambled zero image, from offset 0
  };
  const Case cases[] = {
      {"seed 0x12345678", 0x12345678, {0x78, 0x56, 0x34, 0x12, 0,    0,    0,    0x0b,
                                       0x47, 0x19, 0x1d, 0x2e, 0x94, 0x77, 0xec, 0x25,
                                       0x89, 0x6a, 0x93, 0x20, 0xc7, 0x13, 0x44, 0x26}},
      {"seed 0: first key word 0x000053DC",
       0,
       {0, 0, 0, 0, 0, 0, 0, 0x00, 0xdc, 0x56, 0x04, 0x27, 0x65, 0x42, 0xaa, 0x0d}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<unsigned char> image(c.stream.size(), 0);
    for (int i = 0; i < 4; i++) image[i] = static_cast<unsigned char>(c.seed >> (8 * i));
    ScrambleImage(image.data(), static_cast<unsigned int>(image.size()));
    EXPECT_EQ(image, c.stream);
  }
}

TEST(Scramble, ShortImagesAndLeadInAreUntouched) {
  for (unsigned int size = 0; size <= 7; size++) {
    SCOPED_TRACE(size);
    std::vector<unsigned char> image = {0x78, 0x56, 0x34, 0x12, 0xAA, 0xBB, 0xCC};
    image.resize(size);
    std::vector<unsigned char> before = image;
    ScrambleImage(image.data(), size);
    EXPECT_EQ(image, before);
  }
  // Seven bytes still draw the first key word: the generator has moved two steps.
  std::vector<unsigned char> seven = {1, 0, 0, 0, 0, 0, 0};
  ScrambleImage(seven.data(), 7);
  EXPECT_EQ(ScrambleRand(), 10113);
}

TEST(Scramble, PropertiesOverRandomImages) {
  std::vector<unsigned char> image(4099), other(4099);
  unsigned int x = 12345;
  for (auto& b : image) b = static_cast<unsigned char>((x = x * 69069 + 1) >> 24);
  for (auto& b : other) b = static_cast<unsigned char>((x = x * 69069 + 1) >> 24);
  for (int i = 0; i < 4; i++) other[i] = image[i];  // same seed
  std::vector<unsigned char> original = image, otherOriginal = other;
  ScrambleImage(image.data(), image.size());
  ScrambleImage(other.data(), other.size());
  for (size_t p = 0; p < image.size(); p++) {
    if (p < 7) {
      ASSERT_EQ(image[p], original[p]) << p;
    }
    // Bits 15 and 31 of every key word are zero.
    if (p % 4 == 1 || p % 4 == 3) {
      ASSERT_EQ(image[p] & 0x80, original[p] & 0x80) << p;
    }
    // The same seed gives the same keystream whatever the content.
    ASSERT_EQ(image[p] ^ original[p], other[p] ^ otherOriginal[p]) << p;
  }
  ScrambleImage(image.data(), image.size());
  EXPECT_EQ(image, original);  // its own inverse
}

// OpenArchive reads the file whole after the decoder's window and descrambles it.
TEST(OpenArchive, ReadsAndDescramblesAfterTheWindow) {
  std::vector<PackInput> members = {{"xxx\\one.txt", BytesOf("first member")},
                                    {"two.bin", Bytes(3000, 0x5A)}};
  std::string error;
  PackOptions options;
  options.seed = 0xCAFEF00D;
  Bytes scrambled = BuildArchive(members, options, error);
  ASSERT_FALSE(scrambled.empty()) << error;
  options.scramble = false;
  Bytes plain = BuildArchive(members, options, error);
  std::string path = std::string(VEX_BINARY_DIR) + "/scramble_test_open.dat";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  std::fwrite(scrambled.data(), 1, scrambled.size(), f);
  std::fclose(f);

  ArenaInit(4 << 20);
  unsigned char* start = arenaCursor;
  OpenArchive(path.c_str());
  EXPECT_EQ(unpackWindow, start);
  EXPECT_EQ(archiveData, start + kUnpackWindowSize);
  ASSERT_EQ(archiveSize, scrambled.size());
  EXPECT_TRUE(std::equal(plain.begin() + 7, plain.end(), archiveData + 7));
  EXPECT_TRUE(std::equal(scrambled.begin(), scrambled.begin() + 7, archiveData));

  char name[] = "XXX\\ONE.TXT";
  unsigned char out[64] = {};
  EXPECT_EQ(ExtractFile(name, out, sizeof out), 12u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 12), "first member");
  unlink(path.c_str());
}

// Tests and tools make new arenas; each gets its own window, also when the allocator
// hands the new arena the old one's address (it does for blocks of the show's size).
TEST(OpenArchive, NewArenaGetsItsOwnWindow) {
  Bytes image = PlainImage({Stored("a", BytesOf("x"))});
  for (int round = 0; round < 3; round++) {
    SCOPED_TRACE(round);
    ArenaInit(64000000);
    unsigned char* start = arenaCursor;
    UseArchiveImage(image.data(), static_cast<unsigned int>(image.size()));
    EXPECT_EQ(unpackWindow, start);
    EXPECT_EQ(arenaCursor, start + kUnpackWindowSize) << "the window is taken from this arena";
  }
}

TEST(OpenArchiveDeathTest, MissingFileNamesFileAndFolder) {
  char folder[4096];
  ASSERT_TRUE(getcwd(folder, sizeof folder));
  EXPECT_EXIT(
      {
        ArenaInit(2 << 20);
        OpenArchive("no-such-party.dat");
      },
      testing::ExitedWithCode(1),
      "no-such-party.dat.* in " + std::string(folder) + ": No such file or directory");
  EXPECT_EXIT(
      {
        ArenaInit(2 << 20);
        OpenArchive(folder);
      },
      testing::ExitedWithCode(1), "cannot read archive");
}

// What is not an archive is refused like a missing file: one line naming the file and
// the reason, status 1. A named pipe once blocked start-up in the open itself (with no
// writer it never returns), and an empty file or any other file gave a black show and
// a warning for every member.
TEST(OpenArchiveDeathTest, PipeEmptyFileAndNonArchiveAreRefused) {
  const std::string dir = std::string(VEX_BINARY_DIR) + "/";
  const std::string pipe = dir + "open_test_pipe.dat";
  const std::string empty = dir + "open_test_empty.dat";
  const std::string text = dir + "open_test_text.dat";
  unlink(pipe.c_str());
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  FILE* f = std::fopen(empty.c_str(), "wb");
  ASSERT_TRUE(f);
  std::fclose(f);
  f = std::fopen(text.c_str(), "wb");
  ASSERT_TRUE(f);
  std::fputs("This is a text file and no archive at all, but long enough for a header.\n", f);
  std::fclose(f);

  struct Case {
    const std::string& path;
    bool plain;  // OpenPlainArchive, as the tools read plain RAR files
    const char* reason;
  } cases[] = {
      {pipe, false, "not a regular file"},
      {empty, false, "the file is empty"},
      {text, false, "not an archive"},
      {text, true, "not an archive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EXIT(
        {
          ArenaInit(4 << 20);
          if (c.plain)
            OpenPlainArchive(c.path.c_str());
          else
            OpenArchive(c.path.c_str());
        },
        testing::ExitedWithCode(1), "cannot read archive \".*\" in .*: " + std::string(c.reason));
  }
  unlink(pipe.c_str());
  unlink(empty.c_str());
  unlink(text.c_str());
}
