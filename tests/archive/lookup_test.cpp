// Member lookup: name matching, the block walk over odd and damaged chains, stored
// copies, capacity, versions and solid archives. Images are built field by field
// with the archive writer; each case names what it guards.
#include <gtest/gtest.h>

#include <cstring>

#include "archive_test_util.h"

namespace {

const Bytes kHello = BytesOf("hello, world");
const Bytes kOther = BytesOf("other member bytes");

MemberRecord WithVersion(MemberRecord m, uint8_t version, uint8_t method = 0x30) {
  m.unpVer = version;
  m.method = method;
  return m;
}

Bytes CommentBlock() { return Bytes{'n', 'o', 't', 'e'}; }

struct LookupCase {
  const char* label;
  Bytes image;
  std::string request;
  unsigned int capacity;
  Bytes expected;  // the result's bytes; empty: result 0 and the buffer untouched
};

std::vector<LookupCase> LookupCases() {
  std::vector<LookupCase> cases;
  auto add = [&](const char* label, Bytes image, std::string request, unsigned int capacity,
                 Bytes expected) {
    cases.push_back({label, std::move(image), request, capacity, std::move(expected)});
  };
  Bytes two = PlainImage({Stored("xxx\\velmasto.mp3", kHello), Stored("demo.3ds", kOther)});

  // -- names
  add("exact name", two, "xxx\\velmasto.mp3", 100, kHello);
  add("capitals fold to the stored name", two, "XXX\\VELMASTO.MP3", 100, kHello);
  add("stored capitals match too", PlainImage({Stored("XXX\\Bomba0.TGA", kHello)}),
      "xxx\\bomba0.tga", 100, kHello);
  add("second member", two, "DEMO.3DS", 100, kOther);
  add("prefix of a stored name", two, "xxx\\velmasto", 100, {});
  add("longer than a stored name", two, "demo.3ds.bak", 100, {});
  add("absent", two, "nothing.tga", 100, {});
  add("empty request", two, "", 100, {});
  // Punctuation is not folded: these names are findable (they never were when the
  // fold moved 0x3A..0x60).
  add("underscore", PlainImage({Stored("xxx\\mask_a.tga", kHello)}), "xxx\\mask_a.tga", 100,
      kHello);
  add("brackets caret grave", PlainImage({Stored("[a]^`.bin", kHello)}), "[A]^`.BIN", 100, kHello);
  add("colon to at-sign", PlainImage({Stored(":;<=>?@.x", kHello)}), ":;<=>?@.X", 100, kHello);
  add("underscore is not a capital", PlainImage({Stored("a\x7f.bin", kHello)}), "a_.bin", 100, {});
  {
    std::string longName(300, 'n');
    MemberRecord m = Stored(longName, kHello);
    add("300-byte name compared on its first 259", PlainImage({m}), std::string(259, 'N'), 100,
        kHello);
  }

  // -- stored copies and capacity
  {
    MemberRecord shortData = Stored("a", kHello);
    shortData.unpSize = 5;  // smaller than the data: only unpSize bytes
    add("unpSize below packSize", PlainImage({shortData}), "a", 100, BytesOf("hello"));
    MemberRecord longClaim = Stored("a", kHello);
    longClaim.unpSize = 50;  // larger than the data: only the data
    add("packSize below unpSize", PlainImage({longClaim}), "a", 100, kHello);
  }
  add("capacity exactly the size", two, "demo.3ds", static_cast<unsigned>(kOther.size()), kOther);
  add("capacity one short", two, "demo.3ds", static_cast<unsigned>(kOther.size() - 1), {});
  add("null destination", two, "demo.3ds", 0, {});
  {
    Bytes cut = two;
    cut.resize(cut.size() - 4);  // the last member's data runs past the image
    add("data cut by the end of the image", cut, "demo.3ds", 100,
        Bytes(kOther.begin(), kOther.end() - 4));
  }
  add("empty member", PlainImage({Stored("empty", {})}), "empty", 100, {});

  // -- versions
  add("version 29 refused", PlainImage({WithVersion(Stored("a", kHello), 29)}), "a", 100, {});
  add("version 12 refused", PlainImage({WithVersion(Stored("a", kHello), 12)}), "a", 100, {});
  add("stored version 13 read", PlainImage({WithVersion(Stored("a", kHello), 13)}), "a", 100,
      kHello);
  add("packed version 15 is not the 2.0 method",
      PlainImage({WithVersion(Stored("a", kHello), 15, 0x33)}), "a", 100, {});

  // -- walk
  {
    Bytes image;
    AppendMarker(image);
    AppendMainHeader(image, 0);
    AppendFileBlock(image, Stored("first", kOther));
    AppendBlock(image, 0x75, 0, CommentBlock(), {});         // comment: skipped by its size
    AppendBlock(image, 0x7A, 0, {}, BytesOf("extra data"));  // unknown block with data
    AppendFileBlock(image, Stored("second", kHello));
    add("comment and unknown blocks skipped", image, "second", 100, kHello);
  }
  {
    Bytes image;
    AppendMarker(image);
    AppendMainHeader(image, 0);
    AppendFileBlock(image, Stored("first", kOther));
    AppendBlock(image, 0x77, 0, {}, BytesOf("sub-block data"));
    AppendFileBlock(image, Stored("second", kHello));
    add("sub-block ends the walk", image, "second", 100, {});
    add("member before a sub-block", image, "first", 100, kOther);
  }
  {
    MemberRecord m = Stored("x", kHello);
    m.extra = BytesOf("COMMENT-AND-TIMES");  // fields after the name, inside headSize
    add("data starts where the header ends", PlainImage({m}), "x", 100, kHello);
  }
  {
    Bytes image = PlainImage({Stored("a", kHello), Stored("b", kOther)});
    image[7 + 5] = 12;  // main header headSize 12: below its own fixed fields
    add("main header too small", image, "a", 100, {});
    Bytes big = PlainImage({Stored("a", kHello), Stored("b", kOther)});
    big[7 + 5] = 13 + 4;  // main header claims 4 more bytes: the first block moves
    add("main header size moves the first block", big, "a", 100, {});
  }
  {
    Bytes image = PlainImage({Stored("a", kHello), Stored("b", kOther)});
    image[20 + 5] = 6;  // first file header: headSize below 7
    image[20 + 6] = 0;
    add("block size below 7", image, "b", 100, {});
    Bytes tiny = PlainImage({Stored("abcdef", kHello)});
    tiny[20 + 5] = 32 + 2;  // headSize smaller than 32 + nameSize
    add("header too small for its name", tiny, "abcdef", 100, {});
  }
  {
    MemberRecord huge = Stored("a", kHello);
    Bytes image = PlainImage({huge, Stored("b", kOther)});
    const uint32_t packSize = 0xFFFFFFF0u;  // would wrap the chain back to its start
    std::memcpy(&image[20 + 7], &packSize, 4);
    add("size that would wrap the chain", image, "b", 100, {});
    add("member with a huge packSize still gives unpSize bytes", image, "a", 100, kHello);
    Bytes far = PlainImage({huge, Stored("b", kOther)});
    const uint32_t pastTwoGiB = 0x80000000u;  // next block at a negative 32-bit offset
    std::memcpy(&far[20 + 7], &pastTwoGiB, 4);
    add("next block at 2 GiB or more: the chain does not advance", far, "a", 100, {});
  }
  {
    Bytes image = PlainImage({Stored("a", kHello)});
    image.resize(20 + 31);  // a header cut short by the end of the image
    add("header cut short", image, "a", 100, {});
    Bytes marker(image.begin(), image.begin() + 6);
    add("image shorter than the marker", marker, "a", 100, {});
    Bytes noMain(image.begin(), image.begin() + 7 + 12);
    add("main header cut short", noMain, "a", 100, {});
    Bytes old = PlainImage({Stored("a", kHello)});
    std::memcpy(old.data(), "RE~^", 4);
    add("old-format lead-in", old, "a", 100, {});
  }

  // -- solid archives: stored members are skipped on the way
  {
    Bytes solid = PlainImage(
        {Stored("one", kOther), Stored("two", kHello), Stored("three", BytesOf("3"))}, 0x0008);
    add("solid: third member alone", solid, "three", 100, BytesOf("3"));
    Bytes badFirst =
        PlainImage({WithVersion(Stored("one", kOther), 29), Stored("two", kHello)}, 0x0008);
    add("solid: an unsupported member before ends the walk", badFirst, "two", 100, {});
    Bytes plainBadFirst =
        PlainImage({WithVersion(Stored("one", kOther), 29), Stored("two", kHello)});
    add("not solid: an unsupported member before is skipped", plainBadFirst, "two", 100, kHello);
  }
  return cases;
}

}  // namespace

TEST(Lookup, Cases) {
  for (LookupCase& c : LookupCases()) {
    SCOPED_TRACE(c.label);
    Extraction e = ExtractFrom(c.image, c.request, c.capacity);
    EXPECT_EQ(e.result, c.expected.size());
    Bytes head(e.buffer.begin(), e.buffer.begin() + std::min<size_t>(e.result, e.buffer.size()));
    EXPECT_EQ(head, c.expected);
    for (size_t i = e.result; i < e.buffer.size(); i++)
      ASSERT_EQ(e.buffer[i], 0xEE) << "byte " << i << " beyond the result";
  }
}

TEST(Lookup, RequestIsFoldedInPlaceLettersOnly) {
  Bytes image = PlainImage({Stored("xxx\\velmasto.mp3", kHello)});
  Extraction e = ExtractFrom(image, "XXX\\VELMASTO.MP3", 100);
  EXPECT_EQ(e.foldedName, "xxx\\velmasto.mp3");
  e = ExtractFrom(image, "A_[B]^`@:Z", 100);
  EXPECT_EQ(e.foldedName, "a_[b]^`@:z");
}

TEST(Lookup, NamesEqualIgnoresOnlyTheCaseOfLetters) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"abc", "ABC", true},
      {"ab", "abc", false},
      {"abc", "ab", false},
      {"", "", true},
      {"a_b", "a_b", true},
      {"a_b",
       "a\x7f"
       "b",
       false},
      {"[", "{", false},
      {"@", "`", false},
      {"x\\y", "X\\Y", true},
      {"\xe9", "\xc9", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(NamesEqual(c.a, c.b), c.equal);
  }
}

// The cursor never leaves the image, however far a size field moved it.
TEST(Lookup, CursorReadsStayInsideTheImage) {
  EnsureArena();
  Bytes image = BytesOf("0123456789");
  UseArchiveImage(image.data(), static_cast<unsigned int>(image.size()));
  unsigned char out[16];
  ArchiveSeek(4, 0);
  EXPECT_EQ(ArchiveRead(out, 16), 6u);
  EXPECT_EQ(ArchiveTell(), 10u);
  EXPECT_EQ(ArchiveRead(out, 16), 0u);
  ArchiveSeek(0xFFFFFFF0u, 0);
  EXPECT_EQ(ArchiveRead(out, 16), 0u);
  ArchiveSeek(2, 0);
  ArchiveSeek(static_cast<unsigned int>(-1), 1);  // a step back
  EXPECT_EQ(ArchiveTell(), 1u);

  ArchiveSeek(2, 0);
  packedLeft = 5;
  EXPECT_EQ(ReadPackedData(out, 3), 3u);
  EXPECT_EQ(ReadPackedData(out, 16), 2u);  // only what is left of the member
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 2), "56");
  EXPECT_EQ(ReadPackedData(out, 16), 0u);
  packedLeft = 100;
  EXPECT_EQ(ReadPackedData(out, 16), 3u);  // only what is left of the image
  EXPECT_EQ(packedLeft, 97u);
}

// The decoder is handed the member positioned at its data, with its sizes set and
// with memberFound telling whether the output is wanted.
TEST(Lookup, HandOverToTheDecoder) {
  MemberRecord packed = Stored("p", kHello);
  packed.method = 0x33;
  packed.extra = BytesOf("##");
  Bytes image = PlainImage({Stored("s", kOther), packed}, 0x0008);
  Extraction e = ExtractFrom(image, "P", 100);
  EXPECT_TRUE(memberFound);
  EXPECT_EQ(fileHeader.unpSize, kHello.size());
  EXPECT_EQ(destCapacity, 100u);
  EXPECT_EQ(ArchiveTell(), image.size());  // the walk moved on to the next block
  EXPECT_EQ(std::string(memberName), "p");
}

// Every way a requested member cannot be given whole says why in extractProblem (and
// on standard error). A member that is there but cannot be decoded was once reported
// as absent.
TEST(Lookup, ProblemSaysWhy) {
  MemberRecord damaged = Stored("damaged", BytesOf("\x12\x34\x56"));
  damaged.method = 0x33;  // three bytes of "packed" data for a member of 5000
  damaged.unpSize = 5000;
  MemberRecord cut = Stored("cut", kHello);
  cut.unpSize = 100;  // stored data shorter than the member
  Bytes image = PlainImage({Stored("whole", kHello), Stored("empty", {}), damaged, cut,
                            WithVersion(Stored("new", kHello), 29)});
  struct Case {
    const char* request;
    const char* problem;
  } cases[] = {
      {"whole", ""},
      {"absent", "no such member"},
      {"empty", ""},
      {"damaged", "could not be decoded (its packed data ran out)"},
      {"cut", "cut short (its stored data ends early)"},
      {"new", "unsupported version"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    ExtractFrom(image, c.request, 5000);
    EXPECT_STREQ(extractProblem, c.problem);
  }
  Bytes notArchive = BytesOf("too short");  // for a lead-in and a main header
  ExtractFrom(notArchive, "whole", 100);
  EXPECT_STREQ(extractProblem, "not readable: the image is not an archive");
}

// A solid archive whose first member claims 256 MB but holds a few KB of packed data:
// every lookup of a later member once decoded (and threw away) the whole 256 MB from
// the stale input buffer. The first member now ends once its data has run out, and
// the later member's lookup says which member before it was damaged.
TEST(Lookup, SolidMemberClaimingMoreThanItsDataEndsEarly) {
  std::vector<PackInput> members = {{"first", Bytes(20000, 0)}, {"second", kHello}};
  for (size_t i = 0; i < members[0].data.size(); i++)
    members[0].data[i] = static_cast<unsigned char>("some text "[i % 10] + i / 997);
  PackOptions options;
  options.scramble = false;
  options.solid = true;
  std::string error;
  Bytes image = BuildArchive(members, options, error);
  ASSERT_FALSE(image.empty()) << error;
  const size_t firstHeader = kMarkerSize + kMainHeaderSize;
  ASSERT_EQ(image[firstHeader + 2], kFileBlock) << "the first member follows the main header";
  const size_t unpSizeAt = firstHeader + 11;
  Extraction whole = ExtractFrom(image, "second", 100);
  ASSERT_EQ(whole.result, kHello.size());
  EXPECT_STREQ(extractProblem, "");

  const uint32_t claimed = 256u << 20;
  for (int i = 0; i < 4; i++) image[unpSizeAt + i] = static_cast<unsigned char>(claimed >> (8 * i));
  ExtractFrom(image, "second", 100);
  EXPECT_STREQ(extractProblem,
               "may be damaged: \"first\" before it in the solid archive could not be decoded");
}
