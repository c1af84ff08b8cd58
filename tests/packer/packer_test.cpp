// Round trips of the member compressor through the tests' independent decoder (reference_decoder):
// every kind of member, every level band, solid chains, and the stream's own properties
// (it ends where its last symbol ends, so no reader finds trailing tables in the padding).
#include "packer/packer.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "tests/support/packer_corpus.h"
#include "tests/support/reference_decoder.h"

namespace {

struct Packed {
  PackedMember member;
  size_t size;
};

// Packs and decodes one member with a continuing decoder; checks bytes and stream end.
void ExpectRoundTrip(PackerState* packer, ReferenceDecoder& dec, const CorpusBytes& data,
                     PackedMember* packedOut = nullptr) {
  PackedMember p = PackMember(packer, data.data(), data.size());
  const uint32_t size = static_cast<uint32_t>(data.size());
  dec.Unpack(p.bytes, size, p.solidContinuation, true, size);
  EXPECT_LE(dec.endBits, p.bytes.size() * 8) << "stream read past its end";
  ASSERT_EQ(dec.out.size(), data.size());
  EXPECT_TRUE(dec.out == data) << "decoded bytes differ";
  // The stream ends a little after its last symbol, but short of the 5 bytes past the cursor
  // at which a reader takes the rest for a trailing table definition.
  if (!p.bytes.empty()) {
    EXPECT_LT(p.bytes.size(), dec.endBits / 8 + 5);
    EXPECT_GE(p.bytes.size(), (dec.endBits + 7) / 8 + 2);
  }
  if (packedOut) *packedOut = std::move(p);
}

struct Kind {
  const char* name;
  std::function<CorpusBytes()> make;
  bool audioExpected;  // pictures and sound should code as audio blocks
};

std::vector<Kind> Kinds() {
  return {
      {"empty", [] { return CorpusBytes(); }, false},
      {"one_byte", [] { return CorpusBytes{0x41}; }, false},
      {"two_bytes",
       [] {
         return CorpusBytes{0x00, 0xFF};
       },
       false},
      {"zeros_200k", [] { return CorpusBytes(200000, 0); }, false},
      {"text_120k", [] { return GenerateText(120000, 1); }, false},
      {"random_100k", [] { return GenerateRandom(100000, 2); }, false},
      {"tga24_160x120", [] { return GenerateTga(160, 120, 24, 3); }, true},
      {"tga32_128x128", [] { return GenerateTga(128, 128, 32, 4); }, true},
      {"model_3ds_like", [] { return Generate3dsLike(8, 5); }, false},
      {"wav_1s", [] { return GenerateWav(1.0, 6); }, true},
      // Text then random then text: the packer must switch tables inside the member.
      {"mixed",
       [] {
         CorpusBytes a = GenerateText(60000, 7), b = GenerateRandom(40000, 8);
         a.insert(a.end(), b.begin(), b.end());
         CorpusBytes c = GenerateText(60000, 9);
         a.insert(a.end(), c.begin(), c.end());
         return a;
       },
       false},
  };
}

class PackerRoundTrip : public ::testing::TestWithParam<int> {};

TEST_P(PackerRoundTrip, EveryKindOfMember) {
  for (const Kind& k : Kinds()) {
    SCOPED_TRACE(k.name);
    CorpusBytes data = k.make();
    PackerState* packer = CreatePackerState(GetParam(), false);
    ReferenceDecoder dec;
    PackedMember p;
    ExpectRoundTrip(packer, dec, data, &p);
    EXPECT_FALSE(p.solidContinuation);
    std::string name = k.name;
    if (k.audioExpected) {
      EXPECT_TRUE(dec.audioSeen) << "no audio block";
    }
    if (name == "text_120k") {
      EXPECT_FALSE(dec.audioSeen);
    }
    if (name == "zeros_200k") {
      EXPECT_LT(p.bytes.size(), 1000u);
    }
    if (name == "mixed") {
      EXPECT_GE(dec.tableReads, 3);
    }
    FreePackerState(packer);
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, PackerRoundTrip, ::testing::Values(1, 5, 9),
                         [](const auto& info) { return "level" + std::to_string(info.param); });

// A member larger than the window, with repeats at distances near the window's end.
TEST(Packer, FarMatchesInAMemberLargerThanTheWindow) {
  CorpusBytes block = GenerateRandom(700000, 11);
  CorpusBytes data = block;
  data.insert(data.end(), block.begin(), block.end());           // distance 700,000
  data.insert(data.end(), block.begin(), block.begin() + 1000);  // distance 700,000 again
  PackerState* packer = CreatePackerState(kPackLevelDefault, false);
  ReferenceDecoder dec;
  PackedMember p;
  ExpectRoundTrip(packer, dec, data, &p);
  EXPECT_LT(p.bytes.size(), 720000u);
  FreePackerState(packer);
}

// Solid chains: the first member starts afresh, the others continue; matches reach back into
// earlier members, and empty members anywhere in the chain keep the stream in step.
TEST(Packer, SolidChainContinuesWindowHistoryAndTables) {
  std::vector<CorpusBytes> members = {CorpusBytes(),
                                      GenerateText(50000, 21),
                                      GenerateTga(96, 64, 24, 22),
                                      CorpusBytes(),
                                      GenerateText(50000, 21),
                                      GenerateRandom(20000, 23),
                                      Generate3dsLike(3, 24),
                                      GenerateWav(0.5, 25),
                                      CorpusBytes{1, 2, 3},
                                      GenerateText(1050000, 26),
                                      GenerateTga(64, 64, 32, 27)};
  for (int level : {1, 5}) {
    SCOPED_TRACE(level);
    PackerState* packer = CreatePackerState(level, true);
    ReferenceDecoder dec;
    for (size_t i = 0; i < members.size(); i++) {
      SCOPED_TRACE(i);
      PackedMember p;
      ExpectRoundTrip(packer, dec, members[i], &p);
      EXPECT_EQ(p.solidContinuation, i > 0);
      if (i == 0) {
        EXPECT_GT(p.bytes.size(), 0u);  // the reader reads tables even for nothing
      }
      if (i == 3) {
        EXPECT_EQ(p.bytes.size(), 0u);
      }
      if (i == 4 && level == kPackLevelDefault) {
        EXPECT_LT(p.bytes.size(), 200u);  // a repeat of member 1
      }
    }
    FreePackerState(packer);
  }
}

// Packing twice from fresh states gives the same bytes: archives are reproducible.
TEST(Packer, Deterministic) {
  CorpusBytes data = GenerateTga(100, 80, 24, 31);
  PackerState* a = CreatePackerState(kPackLevelDefault, false);
  PackerState* b = CreatePackerState(kPackLevelDefault, false);
  EXPECT_EQ(PackMember(a, data.data(), data.size()).bytes,
            PackMember(b, data.data(), data.size()).bytes);
  FreePackerState(a);
  FreePackerState(b);
}

// Real files nobody here wrote, one by one and as one solid chain.
void CollectFiles(const std::string& dir, std::vector<std::string>* out) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string path = dir + "/" + name;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode))
      CollectFiles(path, out);
    else
      out->push_back(path);
  }
  closedir(d);
}

TEST(Packer, FixtureFiles) {
  std::vector<std::string> files;
  CollectFiles(VEX_FIXTURES_DIR, &files);
  ASSERT_GT(files.size(), 20u);
  PackerState* solid = CreatePackerState(kPackLevelDefault, true);
  ReferenceDecoder solidDec;
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    std::ifstream in(path, std::ios::binary);
    CorpusBytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PackerState* packer = CreatePackerState(kPackLevelDefault, false);
    ReferenceDecoder dec;
    ExpectRoundTrip(packer, dec, data);
    FreePackerState(packer);
    ExpectRoundTrip(solid, solidDec, data);
  }
  FreePackerState(solid);
}

}  // namespace

namespace {

// Random chains of members cut from every kind of content, packed solid at random levels: any
// difference between what the packer assumes of the reader's state (window, recent distances,
// predictors, audio channel, tables in force) and what the reader holds shows here.
CorpusBytes RandomMember(std::mt19937& rng) {
  static const CorpusBytes sources[] = {
      GenerateText(200000, 61),      GenerateRandom(100000, 62), GenerateTga(200, 150, 24, 63),
      GenerateTga(128, 100, 32, 64), Generate3dsLike(6, 65),     GenerateWav(1.0, 66),
      CorpusBytes(50000, 0x80)};
  CorpusBytes out;
  int pieces = rng() % 4;
  for (int p = 0; p < pieces; p++) {
    const CorpusBytes& src = sources[rng() % 7];
    size_t len = rng() % 40000, at = rng() % (src.size() - len);
    out.insert(out.end(), src.begin() + at, src.begin() + at + len);
  }
  return out;
}

TEST(Packer, RandomSolidChains) {
  int continuedWithoutTables = 0;
  for (uint32_t seed = 1; seed <= 12; seed++) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    PackerState* packer = CreatePackerState(1 + rng() % 9, true);
    ReferenceDecoder dec;
    int members = 2 + rng() % 5;
    for (int i = 0; i < members; i++) {
      CorpusBytes data = RandomMember(rng);
      PackedMember p;
      ExpectRoundTrip(packer, dec, data, &p);
      if (i > 0 && !data.empty() && dec.tableReads == 0) continuedWithoutTables++;
    }
    FreePackerState(packer);
  }
  EXPECT_GT(continuedWithoutTables, 0) << "no member went on with the tables in force";
}

}  // namespace
