// The scratch arena: contiguous unaligned bump allocation, zero-filled memory, and a
// loud end (not a silent overrun) when a request does not fit.
#include "timeline/arena.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "timeline/fatal.h"

// An arena of 1000 bytes takes 72 + 80 + 3 + 1 = 156 bytes here, leaving 844; b - a equal to 72
// shows no header or gap between blocks.
TEST(Arena, AllocationsAreContiguousUnalignedAndZero) {
  ArenaInit(1000);
  unsigned char* start = arenaCursor;
  EXPECT_EQ(ArenaAlloc(0), start);  // a zero request takes nothing
  EXPECT_EQ(arenaCursor, start);
  unsigned char* a = ArenaAlloc(72);
  unsigned char* b = ArenaAlloc(80);
  EXPECT_EQ(b - a, 72);
  // lastAllocSize holds only the most recent request, 80, not a running total.
  EXPECT_EQ(lastAllocSize, 80);
  unsigned char* odd = ArenaAlloc(3);
  EXPECT_EQ(ArenaAlloc(1), odd + 3);  // no alignment padding
  // Every byte from the start up to the cursor, across all four blocks, must read zero.
  for (unsigned char* p = start; p < arenaCursor; p++) ASSERT_EQ(*p, 0);
  EXPECT_EQ(ArenaBytesLeft(), 1000 - 72 - 80 - 3 - 1);
}

TEST(Arena, StagingBufferIsZeroAndOutsideTheArena) {
  ArenaInit(64);
  ASSERT_NE(stagingBuffer, nullptr);
  // Samples every 4096th byte and the last one rather than scanning the whole buffer.
  for (int i = 0; i < kStagingBufferSize; i += 4096) ASSERT_EQ(stagingBuffer[i], 0);
  EXPECT_EQ(stagingBuffer[kStagingBufferSize - 1], 0);
  unsigned char* block = ArenaAlloc(64);
  // The two ranges must not overlap: the staging buffer lies wholly before or wholly after this
  // block.
  EXPECT_TRUE(stagingBuffer + kStagingBufferSize <= block || block + 64 <= stagingBuffer);
}

TEST(Arena, ExactFitSucceeds) {
  ArenaInit(100);
  ArenaAlloc(60);
  ArenaAlloc(40);
  EXPECT_EQ(ArenaBytesLeft(), 0);
  // After an exact fit the cursor sits on arenaEnd, and a zero request still succeeds there.
  EXPECT_EQ(ArenaAlloc(0), arenaEnd);
}

TEST(ArenaDeathTest, ExhaustionNamesRequestAndWhatWasLeft) {
  // With 60 of 100 taken, 40 are left, so 41 is one byte over.
  EXPECT_EXIT(
      {
        ArenaInit(100);
        ArenaAlloc(60);
        ArenaAlloc(41);
      },
      testing::ExitedWithCode(1), "request of 41 bytes, 40 bytes left");
}

TEST(ArenaDeathTest, NegativeRequestAndUseBeforeInitAreFatal) {
  EXPECT_EXIT(
      {
        ArenaInit(100);
        ArenaAlloc(-1);
      },
      testing::ExitedWithCode(1), "request of -1 bytes");
  // An arena of size 0 has no room, so even one byte reports 0 bytes left.
  EXPECT_EXIT(
      {
        ArenaInit(0);
        ArenaAlloc(1);
      },
      testing::ExitedWithCode(1), "request of 1 bytes, 0 bytes left");
}

static void WriteHookText(const char* text) { std::fprintf(stderr, "hook saw [%s]\n", text); }

TEST(FatalErrorDeathTest, PrintsOneLineCallsHookAndExitsWithOne) {
  // The pattern is anchored at both ends: one line with the "vex: " prefix and nothing after its
  // newline.
  EXPECT_EXIT(FatalError("cannot do %s with %d", "this", 7), testing::ExitedWithCode(1),
              "^vex: cannot do this with 7\n$");
  EXPECT_EXIT(
      {
        fatalErrorHook = WriteHookText;
        FatalError("boom %d", 1);
      },
      testing::ExitedWithCode(1), "hook saw \\[boom 1\\]");
}

static void FailingHook(const char* text) { FatalError("hook failed on %s", text); }

TEST(FatalErrorDeathTest, HookThatFailsDoesNotLoop) {
  EXPECT_EXIT(
      {
        fatalErrorHook = FailingHook;
        FatalError("first");
      },
      testing::ExitedWithCode(1), "hook failed on first");
}
