// The frame dispatcher and the clock thread, alone: the scenes and the position query
// are stand-ins that record their calls.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <thread>

#include "platform/bass.h"
#include "scenes/scene_calls.h"
#include "timeline/frame.h"
#include "timeline/timeline.h"

static int sceneDrawn = 0;  // the scene the last RenderFrame drew, 0 for none
static int drawCount = 0;   // scenes drawn so far

void DrawScene1() { sceneDrawn = 1, ++drawCount; }
void DrawScene2() { sceneDrawn = 2, ++drawCount; }
void DrawScene3() { sceneDrawn = 3, ++drawCount; }
void DrawScene4() { sceneDrawn = 4, ++drawCount; }
void DrawScene5() { sceneDrawn = 5, ++drawCount; }

// The clock's stream: its position query counts its calls and answers 1000 times the
// count, or stands at streamStandsAt when that is set; its length is streamLength.
static std::atomic<int> positionQueries{0};
static std::atomic<long long> streamStandsAt{-1};
static std::atomic<unsigned int> streamLength{0xFFFFFFF0u};
unsigned int BASS_ChannelGetPosition(HSTREAM) {
  const int count = ++positionQueries;
  const long long stands = streamStandsAt.load();
  return stands >= 0 ? static_cast<unsigned int>(stands) : static_cast<unsigned int>(1000 * count);
}
unsigned int StreamLength(HSTREAM) { return streamLength.load(); }

static void ResetTimeline() {
  musicChannel = 1;
  streamStandsAt = -1;
  streamLength = 0xFFFFFFF0u;
  musicBytePos = 0;
  tickCount = 0.0f;
  prevTickCount = 0.0f;
  demoFinished = 0;
  sceneDrawn = 0;
  drawCount = 0;
}

static int FrameAt(int position) {
  musicBytePos = position;
  sceneDrawn = 0;
  return RenderFrame();
}

TEST(Dispatcher, SpansAndBounds) {
  struct Case {
    int position;
    int scene;  // 0: none
    int result;
  };
  const Case cases[] = {
      // scene 1 takes everything below its end, negative included
      {INT_MIN, 1, 1},
      {-1, 1, 1},
      {0, 1, 1},  // before the clock's first poll
      {kMusicStartPos, 1, 1},
      {5386499, 1, 1},
      // each bound belongs to the span above it
      {5386500, 2, 1},
      {6807175, 2, 1},
      {6807176, 3, 1},
      {9599311, 3, 1},
      {9599312, 4, 1},
      {18126943, 4, 1},
      {18126944, 5, 1},
      {30259395, 5, 1},
      // the end draws nothing
      {30259396, 0, 0},
      {INT_MAX, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    ResetTimeline();
    EXPECT_EQ(FrameAt(c.position), c.result);
    EXPECT_EQ(sceneDrawn, c.scene);
    EXPECT_EQ(drawCount, c.scene ? 1 : 0);
    EXPECT_EQ(frameMusicPos, c.position);
    EXPECT_EQ(demoFinished, c.result ? 0 : 1);
  }
}

TEST(Dispatcher, JumpSkipsScenesAndTheEndIsFinal) {
  ResetTimeline();
  EXPECT_EQ(FrameAt(5000000), 1);
  EXPECT_EQ(FrameAt(10000000), 1);  // a slow frame jumps over scenes 2 and 3
  EXPECT_EQ(sceneDrawn, 4);
  EXPECT_EQ(drawCount, 2);
  EXPECT_EQ(FrameAt(kShowEndPos), 0);
  // A later frame at an earlier position still draws its scene, but the show stays over.
  EXPECT_EQ(FrameAt(20000000), 0);
  EXPECT_EQ(sceneDrawn, 5);
  EXPECT_EQ(demoFinished, 1);
}

TEST(Dispatcher, FrameTicksOnFirstAndStillFrames) {
  ResetTimeline();
  tickCount = 37.0f;
  FrameAt(kMusicStartPos);
  EXPECT_EQ(frameTicks, 37.0f) << "the first frame counts from 0";
  FrameAt(kMusicStartPos);
  EXPECT_EQ(frameTicks, 0.0f) << "no poll since the last frame: animation stands still";
  tickCount = 40.0f;
  FrameAt(kMusicStartPos + 4000);
  EXPECT_EQ(frameTicks, 3.0f);
  EXPECT_EQ(prevTickCount, 40.0f);
}

TEST(Clock, CountsPollsExactlyAndStopsWithinOnePoll) {
  ResetTimeline();
  positionQueries = 0;
  clockRunning = 1;
  const auto start = std::chrono::steady_clock::now();
  StartClock();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  clockRunning = 0;
  // A busy machine may wake this thread well after 300 ms: the bound below follows
  // the time the clock really had.
  const double ranMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  // A busy machine may keep the thread from its last check for a while: wait until the
  // count stands still for 100 ms (at most 2 s) rather than a fixed time.
  int polls = positionQueries.load();
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (positionQueries.load() == polls) break;
    polls = positionQueries.load();
  }
  // 14 ms per poll: about 21 in 300 ms; a clock that does not sleep would make thousands.
  EXPECT_GE(polls, 5);
  EXPECT_LE(polls, ranMs / kClockPollMs + 2);
  EXPECT_EQ(tickCount.load(), static_cast<float>(polls));
  EXPECT_EQ(musicBytePos.load(), 1000 * polls) << "the last poll's position";
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(positionQueries.load(), polls) << "the thread has ended";
  EXPECT_EQ(tickCount.load(), static_cast<float>(polls)) << "the last values stay";
}

TEST(Clock, ThreadEndsWithinOnePollOfBeingStopped) {
  clockRunning = 1;
  unsigned long result = 99;
  std::thread clock([&result] { result = ClockThread(nullptr); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto stop = std::chrono::steady_clock::now();
  clockRunning = 0;
  clock.join();
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - stop);
  EXPECT_EQ(result, 0u);
  // One 14 ms sleep, plus room for a busy machine; a thread that did not look at the
  // flag between polls, or slept for longer, would take far more.
  EXPECT_LT(waited.count(), kClockPollMs + 250);
}

// Without a stream, or once the stream has ended short of the show's end, the position
// runs on at 176,400 bytes a second from where it stood, so the show reaches its end.
// A stream that plays, or that ended at the show's end, is followed as it reports.
TEST(Clock, RunsOnSilentlyWithoutAStreamOrPastItsEnd) {
  struct Case {
    const char* name;
    HSTREAM channel;
    long long standsAt;  // the stream's position (-1: no answer from an unknown stream)
    unsigned int length;
    int from;            // the first position the clock reports
    bool runsOn;
  };
  const Case cases[] = {
      {"no stream", 0, 2000000, 3000000, kMusicStartPos, true},
      {"unknown stream", 3, 0xFFFFFFFFll, 3000000, kMusicStartPos, true},
      {"ended before the show's end", 1, 2000000, 2000000, 2000000, true},
      {"paused inside the stream", 1, 2000000, 3000000, 2000000, false},
      {"ended at the show's end", 1, kShowEndPos, kShowEndPos, kShowEndPos, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetTimeline();
    musicChannel = c.channel;
    streamStandsAt = c.standsAt;
    streamLength = c.length;
    clockRunning = 1;
    std::thread clock([] { ClockThread(nullptr); });
    // The first poll's position (0 until the thread has made it; a busy machine may
    // start the thread late).
    for (int i = 0; i < 400 && musicBytePos.load() == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const int first = musicBytePos.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto t0 = std::chrono::steady_clock::now();
    const int p0 = musicBytePos.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const int p1 = musicBytePos.load();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    clockRunning = 0;
    clock.join();
    EXPECT_GE(first, c.from);
    EXPECT_LT(first, c.from + 176400 / 10);
    EXPECT_EQ(p1 % 4, 0) << "whole sample frames";
    if (c.runsOn) {
      // Real time, within 100 ms over the half second: each reading is up to one
      // 14 ms poll old, and a busy machine can hold the clock thread back.
      EXPECT_NEAR(p1 - p0, 176400 * seconds, 176400 * 0.1);
    } else {
      EXPECT_EQ(p1, c.from);
    }
  }
  musicChannel = 0;
}
