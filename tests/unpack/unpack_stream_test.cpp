// The member decoder on streams built bit by bit: code tables and their lookup, the
// input buffer's refill, the code-length definitions, every kind of LZ symbol with its
// length rules, audio blocks, window flushes and wrap-around, the output bound, and the
// state a solid member continues. Each case names the rule it pins down.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "archive/bitinput.h"
#include "archive/format.h"
#include "archive/huffman.h"
#include "unpack_harness.h"

namespace {

// The code-length code of every definition written here: all 19 symbols 5 bits long,
// so symbol s is the 5-bit code s.
void PutCodeLengthCode(BitWriter& w) {
  for (int i = 0; i < 19; i++) w.Put(5, 4);
}

// An LZ writer over the simplest tables: every literal-table symbol 9 bits (code =
// symbol), distance slots 6 bits, repeat length slots 5 bits.
struct LzStream : BitWriter {
  explicit LzStream(bool withTables = true) {
    if (withTables) Tables(false);
  }
  void Tables(bool announce = true) {
    if (announce) Sym(269);
    Put(0, 2);  // LZ, absolute lengths
    PutCodeLengthCode(*this);
    for (int i = 0; i < 298; i++) Put(9, 5);
    for (int i = 0; i < 48; i++) Put(6, 5);
    for (int i = 0; i < 28; i++) Put(5, 5);
  }
  void Sym(unsigned int s) { Put(s, 9); }
  void Text(const std::string& s) {
    for (unsigned char c : s) Sym(c);
  }
  // A long match; `length` is the coded length (3..258), before the decoder adds one
  // or two for far distances.
  void Long(unsigned int length, unsigned int distance) {
    unsigned int n = 27;
    while (lengthBase[n] + 3u > length) n--;
    Sym(270 + n);
    Put(length - lengthBase[n] - 3, lengthBits[n]);
    unsigned int t = 47;
    while (distBase[t] + 1 > distance) t--;
    Put(t, 6);
    Put(distance - distBase[t] - 1, distBits[t]);
  }
  // The which-th latest distance (1..4) again; `length` coded (2..257).
  void Repeat(unsigned int which, unsigned int length) {
    Sym(256 + which);
    unsigned int t = 27;
    while (lengthBase[t] + 2u > length) t--;
    Put(t, 5);
    Put(length - lengthBase[t] - 2, lengthBits[t]);
  }
  void Short(unsigned int distance) {
    unsigned int n = 7;
    while (shortDistBase[n] + 1u > distance) n--;
    Sym(261 + n);
    Put(distance - shortDistBase[n] - 1, shortDistBits[n]);
  }
};

// An audio definition of `channels` channels, every delta 9 bits (code = delta).
void PutAudioTables(BitWriter& w, unsigned int channels) {
  w.Put(1, 1);  // audio
  w.Put(0, 1);  // absolute lengths
  w.Put(channels - 1, 2);
  PutCodeLengthCode(w);
  for (unsigned int i = 0; i < 257 * channels; i++) w.Put(9, 5);
}

std::string Decode(const Bytes& packed, uint32_t size, bool solid = false) {
  Bytes dest(size);
  unsigned int n = RunMember(packed, size, solid, true, dest);
  return std::string(dest.begin(), dest.begin() + n);
}

// ---- tables and their lookup ----

struct LookupCase {
  const char* name;
  std::vector<unsigned char> lengths;
  const char* bits;  // the stream, '0'/'1'
  unsigned int symbol;
  unsigned int consumed;
};

class LookupTest : public testing::TestWithParam<LookupCase> {};

TEST_P(LookupTest, DecodesCanonicalCode) {
  const LookupCase& c = GetParam();
  HuffmanTable table;
  std::memset(&table, 0, sizeof table);
  BuildHuffmanTable(c.lengths.data(), &table, static_cast<unsigned int>(c.lengths.size()));
  BitWriter w;
  for (const char* b = c.bits; *b; b++) w.Put(*b == '1', 1);
  Bytes stream = w.Done();
  std::memcpy(packBuf, stream.data(), stream.size());
  packPos = 0;
  packBitPos = 0;
  EXPECT_EQ(DecodeSymbol(table), c.symbol);
  EXPECT_EQ(packPos * 8 + packBitPos, c.consumed);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, LookupTest,
    testing::Values(
        // Two one-bit codes: the limit of length 1 is 0x10000, clamped to 0xFFFF.
        LookupCase{"OneBitZero", {1, 1}, "0", 0, 1}, LookupCase{"OneBitOne", {1, 1}, "1", 1, 1},
        // Shorter codes come first whatever the symbol number.
        LookupCase{"ShortestFirst", {2, 2, 1}, "0", 2, 1},
        LookupCase{"TwoBitTen", {2, 2, 1}, "10", 0, 2},
        LookupCase{"TwoBitEleven", {2, 2, 1}, "11", 1, 2},
        // Lengths are taken modulo 16: 17 is 1.
        LookupCase{"LengthMod16", {17, 2, 2}, "0", 0, 1},
        // Codes longer than the direct-lookup width are searched; both must agree.
        LookupCase{"TenBits",
                   {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15},
                   "1111111110",
                   9,
                   10},
        LookupCase{"ElevenBits",
                   {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15},
                   "11111111110",
                   10,
                   11},
        LookupCase{"FifteenBitsLast",
                   {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15},
                   "111111111111111",
                   15,
                   15},
        // An incomplete set: a code past the last one assigned reads 15 bits and gives
        // the first sorted symbol.
        LookupCase{"IncompleteAssigned", {0, 2}, "00", 1, 2},
        LookupCase{"IncompleteBeyond", {0, 2}, "1111", 1, 15},
        // An over-full set still decodes: three one-bit codes share two patterns.
        LookupCase{"OverFull", {1, 1, 1}, "1", 1, 1}),
    [](const testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

// A refill moves the last 32 bytes to the front; the cursor keeps reading the same bits.
// With the member's data used up, the bytes after them are the stale ones.
TEST(BitInput, RefillKeepsTheCursorOnTheSameBytes) {
  Bytes source(9000);
  for (size_t i = 0; i < source.size(); i++) source[i] = static_cast<unsigned char>(i * 37 + 11);
  archiveData = source.data();
  archiveSize = static_cast<unsigned int>(source.size());
  archivePos = 0;
  packedLeft = archiveSize;
  FillInputBuffer(true);
  EXPECT_EQ(packFill, 8192u);
  packPos = 8170;
  packBitPos = 5;
  unsigned int before = PeekBits();
  FillInputBuffer(false);
  EXPECT_EQ(packPos, 10u);
  EXPECT_EQ(packBitPos, 5u);
  EXPECT_EQ(PeekBits(), before);
  EXPECT_EQ(packFill, 32u + 808u);  // what was left of the member
  EXPECT_EQ(packBuf[32], source[8192]);

  // Data exhausted: nothing arrives, packFill is the cursor, stale bytes stay.
  unsigned char stale = packBuf[100];
  packPos = 8180;
  FillInputBuffer(false);
  EXPECT_EQ(packPos, 20u);
  EXPECT_EQ(packFill, 20u);
  EXPECT_EQ(packBuf[100], stale);
}

// ---- code-length definitions ----

// Loads a definition into the input buffer and reads it.
void ReadDefinition(const BitWriter& w) {
  Bytes stream = w.Done(64);
  ASSERT_LT(stream.size(), 8000u);
  std::memcpy(packBuf, stream.data(), stream.size());
  packFill = static_cast<unsigned int>(stream.size());
  packPos = 0;
  packBitPos = 0;
  ReadCodeTables();
}

TEST(CodeLengths, ZeroRunsAreCutAtTheEndOfTheDefinition) {
  BitWriter w;
  w.Put(0, 2);
  PutCodeLengthCode(w);
  w.Put(9, 5);                  // literal 0: 9 bits
  w.Put(18, 5), w.Put(127, 7);  // 138 zeros
  w.Put(18, 5), w.Put(127, 7);  // 138 zeros
  w.Put(18, 5), w.Put(127, 7);  // 138 more would pass 374: cut at 97
  ReadDefinition(w);
  EXPECT_FALSE(audioMode);
  EXPECT_EQ(prevLengths[0], 9);
  for (int i = 1; i < 374; i++) ASSERT_EQ(prevLengths[i], 0) << i;
  EXPECT_EQ(packPos * 8 + packBitPos, 2u + 76 + 5 + 3 * 12) << "nothing read past the definition";
}

TEST(CodeLengths, AbsoluteOrDeltaAgainstThePreviousLengths) {
  auto definition = [](bool delta, unsigned int symbol) {
    BitWriter w;
    w.Put(0, 1);
    w.Put(delta, 1);
    PutCodeLengthCode(w);
    for (int i = 0; i < 374; i++) w.Put(symbol, 5);
    return w;
  };
  ReadDefinition(definition(false, 9));
  EXPECT_EQ(prevLengths[0], 9);
  ReadDefinition(definition(true, 9));  // (9 + 9) mod 16
  EXPECT_EQ(prevLengths[0], 2);
  EXPECT_EQ(prevLengths[373], 2);
  ReadDefinition(definition(false, 9));  // bit 14 clear: the previous lengths count as 0
  EXPECT_EQ(prevLengths[0], 9);
}

TEST(CodeLengths, RepeatAsFirstLengthRepeatsZero) {
  BitWriter w;
  w.Put(0, 2);
  PutCodeLengthCode(w);
  w.Put(16, 5), w.Put(3, 2);  // six times the length before the first
  for (int i = 6; i < 374; i++) w.Put(7, 5);
  ReadDefinition(w);
  for (int i = 0; i < 6; i++) EXPECT_EQ(prevLengths[i], 0);
  EXPECT_EQ(prevLengths[6], 7);
}

TEST(CodeLengths, AudioChannelCountResetsAChannelBeyondIt) {
  BitWriter two;
  PutAudioTables(two, 2);
  audioChannel = 3;
  ReadDefinition(two);
  EXPECT_TRUE(audioMode);
  EXPECT_EQ(audioChannelCount, 2u);
  EXPECT_EQ(audioChannel, 0u);
  audioChannel = 1;
  ReadDefinition(two);
  EXPECT_EQ(audioChannel, 1u) << "a channel within the count is kept";
}

// ---- the LZ loop ----

struct LzCase {
  const char* name;
  std::function<void(LzStream&)> write;
  uint32_t size;
  std::string expected;
};

class LzTest : public testing::TestWithParam<LzCase> {};

TEST_P(LzTest, Output) {
  LzStream s;
  GetParam().write(s);
  EXPECT_EQ(Decode(s.Done(), GetParam().size), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Symbols, LzTest,
    testing::Values(
        LzCase{"TenLiterals", [](LzStream& s) { s.Text("0123456789"); }, 10, "0123456789"},
        LzCase{"DistanceOneRepeatsTheByte", [](LzStream& s) { s.Text("A"), s.Long(5, 1); }, 6,
               "AAAAAA"},
        LzCase{"OverlappingCopy", [](LzStream& s) { s.Text("abc"), s.Long(7, 3); }, 10,
               "abcabcabca"},
        // 256 repeats the previous match and pushes its distance again, so afterwards the
        // second latest distance is that same one.
        LzCase{"RepeatLastMatch",
               [](LzStream& s) {
                 s.Text("abcd"), s.Long(3, 4), s.Short(2), s.Sym(256), s.Repeat(2, 2);
               },
               13, "abcdabcbcbcbc"},
        // 257 is the latest distance, 260 the fourth latest.
        LzCase{"RepeatLatestAndFourth",
               [](LzStream& s) {
                 s.Text("abcdefgh");
                 s.Short(8), s.Short(7), s.Short(6), s.Short(5);
                 s.Repeat(1, 2), s.Repeat(4, 3);
               },
               21, "abcdefghabdeghbdegegh"},
        // Far distances lengthen a match: long ones by 1 from 0x2000 and by 2 from
        // 0x40000; repeated ones also by 1 from 0x101. The window beyond what was
        // decoded is cleared, so these copies give zeros.
        LzCase{"LongAt0x1FFF", [](LzStream& s) { s.Text("x"), s.Long(3, 0x1FFF), s.Text("y"); }, 5,
               "x" + std::string(3, '\0') + "y"},
        LzCase{"LongAt0x2000", [](LzStream& s) { s.Text("x"), s.Long(3, 0x2000), s.Text("y"); }, 6,
               "x" + std::string(4, '\0') + "y"},
        LzCase{"LongAt0x40000", [](LzStream& s) { s.Text("x"), s.Long(3, 0x40000), s.Text("y"); },
               7, "x" + std::string(5, '\0') + "y"},
        LzCase{"RepeatAt0x100",
               [](LzStream& s) { s.Text("x"), s.Long(3, 0x100), s.Repeat(1, 2), s.Text("y"); }, 7,
               "x" + std::string(5, '\0') + "y"},
        LzCase{"RepeatAt0x101",
               [](LzStream& s) { s.Text("x"), s.Long(3, 0x101), s.Repeat(1, 2), s.Text("y"); }, 8,
               "x" + std::string(6, '\0') + "y"},
        LzCase{"RepeatAt0x2000",
               [](LzStream& s) { s.Text("x"), s.Long(3, 0x2000), s.Repeat(1, 2), s.Text("y"); }, 10,
               "x" + std::string(8, '\0') + "y"},
        LzCase{"RepeatAt0x40000",
               [](LzStream& s) { s.Text("x"), s.Long(3, 0x40000), s.Repeat(1, 2), s.Text("y"); },
               12, "x" + std::string(10, '\0') + "y"},
        LzCase{"LongestMatch", [](LzStream& s) { s.Text("z"), s.Long(258, 0x40000); }, 261,
               "z" + std::string(260, '\0')},
        // New tables in the middle of a member.
        LzCase{"TableChange", [](LzStream& s) { s.Text("ab"), s.Tables(), s.Text("cd"); }, 4,
               "abcd"},
        // The last match would pass the member's size: the final chunk is dropped whole.
        LzCase{"OvershootDropsTheChunk", [](LzStream& s) { s.Text("a"), s.Long(5, 1); }, 4, ""}),
    [](const testing::TestParamInfo<LzCase>& info) { return std::string(info.param.name); });

// A member larger than the window: flushed when the ring is nearly full, again after
// the pointers wrapped, and the output is the decoded bytes in order.
TEST(Window, MemberLargerThanTheWindowWraps) {
  const unsigned int period = 300, size = period + 258 * 5038;  // ends with a whole match
  std::string expected;
  for (unsigned int i = 0; expected.size() < size; i++)
    expected.push_back(static_cast<char>((i % period) * 7 + 1));
  LzStream s;
  s.Text(expected.substr(0, period));
  unsigned int done = period;
  while (size - done >= 258) s.Long(258, period), done += 258;
  s.Text(expected.substr(done));
  Bytes packed = s.Done();
  EXPECT_TRUE(Decode(packed, size) == expected);

  // Cut 10 bytes short, inside the last match: the last chunk overshoots and is dropped; the first
  // one, flushed when fewer than 270 positions were left before the ring's end, stays.
  Bytes dest(size - 10);
  unsigned int n = RunMember(packed, size - 10, false, true, dest);
  EXPECT_GT(n, kUnpackWindowSize - 270);
  EXPECT_LE(n, kUnpackWindowSize);
  EXPECT_EQ(0, std::memcmp(dest.data(), expected.data(), n));
}

// ---- solid members ----

TEST(Solid, ContinuationReachesThePreviousMember) {
  LzStream first;
  first.Text("solid state");
  EXPECT_EQ(Decode(first.Done(0), 11), "solid state");
  LzStream cont(false);  // a continuation reads no tables at its start
  cont.Long(5, 11);      // back to the first member's "solid"
  cont.Text("!");
  EXPECT_EQ(Decode(cont.Done(), 6, true), "solid!");

  // A member that is not a continuation starts from a cleared window.
  LzStream fresh;
  fresh.Long(3, 11);
  EXPECT_EQ(Decode(fresh.Done(), 3), std::string(3, '\0'));
}

// A member of size 0 still reads its tables, and a table definition after the last
// byte is in force for the next member of a solid archive.
TEST(Solid, TablesOfAnEmptyMemberAndTrailingTablesCarryOver) {
  LzStream empty;
  EXPECT_EQ(Decode(empty.Done(0), 0), "");
  LzStream cont(false);
  cont.Text("ok");
  EXPECT_EQ(Decode(cont.Done(), 2, true), "ok");

  // The trailing definition switches to audio: the next member is audio-coded.
  LzStream withTables;
  withTables.Text("L");
  withTables.Sym(269);
  PutAudioTables(withTables, 1);
  EXPECT_EQ(Decode(withTables.Done(0), 1), "L");
  EXPECT_TRUE(audioMode);
  BitWriter audio;
  audio.Put(5, 9);  // one channel, previous byte 0: 0 - 5
  EXPECT_EQ(Decode(audio.Done(), 1, true), "\xFB");
}

// ---- audio blocks ----

TEST(Audio, OneChannelPredictsThePreviousByte) {
  BitWriter w;
  PutAudioTables(w, 1);
  w.Put(5, 9), w.Put(0, 9), w.Put(0, 9);
  EXPECT_EQ(Decode(w.Done(), 3), "\xFB\xFB\xFB");
}

TEST(Audio, TwoChannelsAlternateAndWeightsMoveOneStep) {
  BitWriter w;
  PutAudioTables(w, 2);
  // Channel 0 falls by 3 per byte, channel 1 rises by 1: each is predicted from its own
  // previous byte, so the output interleaves two ramps.
  std::string expected;
  for (int i = 0; i < 64; i++) {
    w.Put(i % 2 == 0 ? 3 : 0xFF, 9);
    expected.push_back(static_cast<char>(i % 2 == 0 ? -3 * (i / 2 + 1) : i / 2 + 1));
  }
  w.Put(256, 9);  // new tables (the same), announced in the audio table
  PutAudioTables(w, 2);
  EXPECT_EQ(Decode(w.Done(), 64), expected);
  for (int c = 0; c < 2; c++) {
    EXPECT_EQ(audioChannels[c].sampleCount, 32u);
    int moved = 0;
    const AudioChannel& v = audioChannels[c];
    for (int weight : {v.weight1, v.weight2, v.weight3, v.weight4, v.weight5})
      moved += std::abs(weight);
    EXPECT_LE(moved, 1) << "channel " << c;
  }
  EXPECT_EQ(audioChannel, 0u);
}

// ---- packed data that runs out ----

// Streams whose bits produce nothing, or far less than their member claims. Each once
// cycled through the stale input buffer for ever: a member ends by its size, and these
// never reach it. A member now ends once its cursor stands more than
// kPackOverrunSlack bytes past its data, with what it decoded so far.
struct RunOutCase {
  const char* name;
  std::function<Bytes()> stream;
  std::string decoded;  // the output starts so; what the stale bytes give after it varies
};

class RunOutTest : public testing::TestWithParam<RunOutCase> {};

TEST_P(RunOutTest, EndsOnceTheDataIsUsedUp) {
  std::memset(packBuf, 0, sizeof packBuf);  // stale bytes: zeros, literal 0 in these tables
  Bytes packed = GetParam().stream();
  const uint32_t claimed = 100000000;
  Bytes dest(1 << 20);  // far more than the slack can produce
  unsigned int n = RunMember(packed, claimed, false, true, dest);
  EXPECT_TRUE(packedOverrun);
  EXPECT_LE(n, GetParam().decoded.size() + 8 * kPackOverrunSlack);
  std::string out(dest.begin(), dest.begin() + n);
  EXPECT_EQ(out.substr(0, GetParam().decoded.size()), GetParam().decoded);
  EXPECT_LE(packBufOffset + packPos, packed.size() + kPackOverrunSlack + 8);
}

INSTANTIATE_TEST_SUITE_P(HostileShapes, RunOutTest,
                         testing::Values(
                             // Symbol 256 repeats the previous match, of length 0 before any match.
                             RunOutCase{"ZeroLengthMatches",
                                        [] {
                                          LzStream s;
                                          s.Text("ab");
                                          for (int i = 0; i < 80; i++) s.Sym(256);
                                          return s.Done(0);
                                        },
                                        "ab"},
                             // Nothing but new tables, about 8 KB of them.
                             RunOutCase{"TableChangesOnly",
                                        [] {
                                          LzStream s;
                                          while (s.bytes.size() < 8192) s.Tables();
                                          return s.Done(0);
                                        },
                                        ""},
                             RunOutCase{"AudioTableChangesOnly",
                                        [] {
                                          BitWriter w;
                                          PutAudioTables(w, 1);
                                          while (w.bytes.size() < 8192)
                                            w.Put(256, 9), PutAudioTables(w, 1);
                                          return w.Done(0);
                                        },
                                        ""},
                             // A well-formed stream whose header claims more than it holds.
                             RunOutCase{"SizeClaimsMore",
                                        [] {
                                          LzStream s;
                                          s.Text("short"), s.Long(200, 5);
                                          return s.Done(2);
                                        },
                                        [] {
                                          std::string text = "short";
                                          while (text.size() < 205) text += "short";
                                          return text;
                                        }()}),
                         [](const testing::TestParamInfo<RunOutCase>& info) {
                           return std::string(info.param.name);
                         });

// The data's own end is no reason to stop: a stream that uses every bit of it, with
// nothing after it, decodes whole and is not flagged.
TEST(RunOut, StreamThatEndsExactlyAtItsDataIsWhole) {
  LzStream s;
  s.Text("exact");
  EXPECT_EQ(Decode(s.Done(0), 5), "exact");
  EXPECT_FALSE(packedOverrun);
}

// ---- bounds ----

// The decoder never writes past the buffer the caller gave, even when the buffer is
// smaller than the member claims (the lookup refuses such members; this is the second
// line of defence).
TEST(Bounds, OutputNeverPassesTheCapacity) {
  LzStream s;
  s.Text("abcdefgh");
  Bytes dest(4);
  EXPECT_EQ(RunMember(s.Done(), 8, false, true, dest), 0u);
  Bytes none;
  EXPECT_EQ(RunMember(s.Done(), 8, false, true, none), 0u);
  EXPECT_EQ(RunMember(s.Done(), 8, false, false, dest), 0u) << "not wanted: nothing written";
}

}  // namespace
