// The system decoder against the plain transcription of the format (reference_decoder)
// on packed data nobody would write: random bytes, well-formed streams with bits
// flipped, bytes replaced or cut off, wrong sizes, small buffers, and sequences of
// members with the solid flag set at random. The well-formed streams are our packer's
// (LZ and audio blocks, plain and solid), in every clone, and in a test of their own
// the real archives' of the fixture folder. Both run the same members in the same order, so their
// state must stay equal: output, window, pointers, history, predictors and tables.
// Under the sanitizers this is also the proof that no packed data makes the decoder read
// or write outside its buffers.
//
// Built twice: a fixed set of cases in both build flavours, and (VEX_FUZZ_SECONDS) a
// timed run with a fresh seed, labelled fuzz.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "archive/bitinput.h"
#include "archive/huffman.h"
#include "packer/packer.h"
#include "tests/support/input_time_limit.h"
#include "tests/support/packer_corpus.h"
#include "tests/support/reference_decoder.h"
#include "tools/common/tool_util.h"
#include "unpack_harness.h"

namespace {

// Packed data of the real version-20 members, with their sizes.
struct RealStream {
  Bytes packed;
  uint32_t unpSize;
  bool solid;
};

std::vector<RealStream> LoadRealStreams() {
  const std::string dir = std::string(VEX_FIXTURES_DIR) + "/rar/";
  std::vector<RealStream> streams;
  std::ifstream manifest(dir + "MANIFEST.tsv");
  std::string line;
  while (std::getline(manifest, line)) {
    std::istringstream f(line);
    std::string archive, name, flags, crc, method;
    unsigned long packSize, unpSize, version, offset;
    std::getline(f, archive, '\t');
    std::getline(f, name, '\t');
    f >> packSize >> unpSize >> version >> method >> flags >> crc >> offset;
    if (version != 20 || method == "0x30") continue;
    Bytes image;
    std::string error;
    if (!ReadWholeFile(dir + archive, image, error) || offset + packSize > image.size()) continue;
    streams.push_back({Bytes(image.begin() + offset, image.begin() + offset + packSize),
                       static_cast<uint32_t>(unpSize),
                       (std::stoul(flags, nullptr, 16) & 0x10) != 0});
  }
  return streams;
}

// Streams of our packer: prose, a picture, 3DS-like data and a waveform (audio blocks),
// each packed alone, and the same again as one solid chain.
std::vector<RealStream> PackerStreams() {
  const std::vector<CorpusBytes> inputs = {GenerateText(30000, 1), GenerateTga(96, 64, 24, 2),
                                           Generate3dsLike(3, 3), GenerateWav(0.25, 4)};
  std::vector<RealStream> streams;
  for (const bool solid : {false, true}) {
    PackerState* chain = CreatePackerState(kPackLevelDefault, true);
    for (const CorpusBytes& data : inputs) {
      PackerState* alone = solid ? chain : CreatePackerState(kPackLevelDefault, false);
      PackedMember member = PackMember(alone, data.data(), data.size());
      if (!solid) FreePackerState(alone);
      streams.push_back(
          {member.bytes, static_cast<uint32_t>(data.size()), member.solidContinuation});
    }
    FreePackerState(chain);
  }
  return streams;
}

// One member of a case: its packed data and the hand-over values.
struct Member {
  Bytes packed;
  uint32_t unpSize;
  bool solid;
  bool wanted;
  uint32_t capacity;
};

class Generator {
 public:
  Generator(uint64_t seed, const std::vector<RealStream>& real) : rng_(seed), real_(real) {}

  std::vector<Member> Sequence() {
    std::vector<Member> members(1 + Below(4));
    for (size_t i = 0; i < members.size(); i++) members[i] = One(i > 0 && Below(2));
    return members;
  }

 private:
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(rng_() % n); }

  uint32_t RandomSize() {
    switch (Below(10)) {
      case 0:
        return 0;
      case 1:
        return Below(16);
      case 2:
        return 1000000 + Below(200000);  // past the window: flushes and the wrap
      default:
        return Below(70000);
    }
  }

  Member One(bool solid) {
    Member m;
    m.solid = solid;
    if (real_.empty() || Below(3) == 0) {
      m.packed.resize(Below(4) == 0 ? Below(64) : Below(20000));
      for (unsigned char& b : m.packed) b = static_cast<unsigned char>(rng_());
      m.unpSize = RandomSize();
    } else {
      const RealStream& r = real_[Below(static_cast<uint32_t>(real_.size()))];
      m.packed = r.packed;
      m.solid = Below(4) == 0 ? r.solid : solid;
      m.unpSize = Below(3) == 0 ? RandomSize() : r.unpSize;
      for (uint32_t n = Below(6); n > 0 && !m.packed.empty(); n--) Mutate(m.packed);
    }
    m.wanted = Below(5) != 0;
    m.capacity = Below(10) == 0 ? Below(m.unpSize + 1) : m.unpSize;
    return m;
  }

  void Mutate(Bytes& b) {
    size_t at = Below(static_cast<uint32_t>(b.size()));
    switch (Below(4)) {
      case 0:
        b[at] ^= static_cast<unsigned char>(1 << Below(8));
        break;
      case 1:
        b[at] = static_cast<unsigned char>(rng_());
        break;
      case 2:
        b.resize(at);
        break;  // the stream runs out early
      default:
        b.insert(b.begin() + at, static_cast<unsigned char>(rng_()));
        break;
    }
  }

  std::mt19937_64 rng_;
  const std::vector<RealStream>& real_;
};

bool TablesEqual(const HuffmanTable& a, const ReferenceDecoder::Table& b) {
  return a.symbolCount == b.symbolCount && !std::memcmp(a.lengthLimit, b.lengthLimit, 64) &&
         !std::memcmp(a.lengthStart, b.lengthStart, 64) &&
         !std::memcmp(a.sortedSymbols, b.sortedSymbols, 4 * a.symbolCount);
}

// Everything the next member may depend on, plus the output.
void ExpectSameState(const ReferenceDecoder& ref, const Bytes& out, unsigned int result) {
  ASSERT_EQ(result, ref.out.size());
  if (result > 0) {
    ASSERT_EQ(0, std::memcmp(out.data(), ref.out.data(), result)) << "output differs";
  }
  ASSERT_EQ(winPos, ref.winPos);
  ASSERT_EQ(flushPos, ref.flushPos);
  ASSERT_EQ(packPos, ref.packPos);
  ASSERT_EQ(packBitPos, ref.packBitPos);
  ASSERT_EQ(bytesLeft, ref.bytesLeft);
  ASSERT_EQ(packedOverrun, ref.overrun);
  ASSERT_EQ(0, std::memcmp(recentDist, ref.recentDist, sizeof recentDist));
  ASSERT_EQ(recentDistCount, ref.recentDistCount);
  ASSERT_EQ(prevMatchDist, ref.prevMatchDist);
  ASSERT_EQ(prevMatchLen, ref.prevMatchLen);
  ASSERT_EQ(audioMode, ref.audioMode);
  ASSERT_EQ(audioChannel, ref.audioChannel);
  ASSERT_EQ(audioChannelCount, ref.audioChannelCount);
  ASSERT_EQ(crossDelta, ref.crossDelta);
  for (int c = 0; c < 4; c++) {
    const AudioChannel& a = audioChannels[c];
    const ReferenceDecoder::Channel& b = ref.channels[c];
    int32_t aw[5] = {a.weight1, a.weight2, a.weight3, a.weight4, a.weight5};
    int32_t ad[4] = {a.delta1, a.delta2, a.delta3, a.delta4};
    ASSERT_EQ(0, std::memcmp(aw, b.weight, sizeof aw)) << "channel " << c;
    ASSERT_EQ(0, std::memcmp(ad, b.delta, sizeof ad)) << "channel " << c;
    ASSERT_EQ(a.prevDelta, b.prevDelta);
    ASSERT_EQ(0, std::memcmp(a.errorSum, b.errorSum, sizeof b.errorSum));
    ASSERT_EQ(a.sampleCount, b.sampleCount);
    ASSERT_EQ(a.prevByte, b.prevByte);
  }
  ASSERT_EQ(0, std::memcmp(prevLengths, ref.prevLengths, sizeof prevLengths));
  ASSERT_TRUE(TablesEqual(literalTable, ref.literal));
  ASSERT_TRUE(TablesEqual(distanceTable, ref.distance));
  ASSERT_TRUE(TablesEqual(repeatTable, ref.repeat));
  for (int c = 0; c < 4; c++) ASSERT_TRUE(TablesEqual(audioTables[c], ref.audio[c]));
  ASSERT_EQ(0, std::memcmp(TestWindow(), ref.window.data(), kUnpackWindowSize)) << "window differs";
}

void CompareWithThePlainTranscription(const std::vector<RealStream>& real) {
#ifdef VEX_FUZZ_SECONDS
  const uint64_t seed = std::random_device()();
  const double seconds = VEX_FUZZ_SECONDS;
  const int maxCases = 1 << 30;
#else
  const uint64_t seed = 20261212;
  const double seconds = 1e9;
#ifdef __SANITIZE_ADDRESS__
  const int maxCases = 40;  // the fuzz run covers more under the sanitizers
#else
  const int maxCases = 250;
#endif
#endif
  std::printf("seed %llu\n", static_cast<unsigned long long>(seed));
  ASSERT_FALSE(real.empty());
  Generator gen(seed, real);
  static ReferenceDecoder ref;  // 1 MB window: not on the stack
  auto start = std::chrono::steady_clock::now();
  int cases = 0;
  for (; cases < maxCases; cases++) {
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (elapsed.count() > seconds) break;
    std::vector<Member> sequence = gen.Sequence();
    char label[64];
    std::snprintf(label, sizeof label, "seed %llu case %d", static_cast<unsigned long long>(seed),
                  cases);
    // A case takes well under a second even under the sanitizers.
    LimitInputTime(30, label);
    for (size_t i = 0; i < sequence.size(); i++) {
      const Member& m = sequence[i];
      SCOPED_TRACE(testing::Message()
                   << "seed " << seed << " case " << cases << " member " << i << " packed "
                   << m.packed.size() << " size " << m.unpSize << (m.solid ? " solid" : ""));
      Bytes out(m.capacity);
      unsigned int result = RunMember(m.packed, m.unpSize, m.solid, m.wanted, out);
      ref.Unpack(m.packed, m.unpSize, m.solid, m.wanted && m.capacity > 0, m.capacity);
      ExpectSameState(ref, out, result);
      if (testing::Test::HasFatalFailure()) {
        EndInputTimeLimit();
        return;
      }
    }
    EndInputTimeLimit();
  }
  std::printf("%d cases\n", cases);
}

TEST(UnpackRandom, SameAsThePlainTranscription) {
  CompareWithThePlainTranscription(PackerStreams());
}

TEST(UnpackRandom, SameAsThePlainTranscriptionOnRealArchives) {
  CompareWithThePlainTranscription(LoadRealStreams());
}

}  // namespace
