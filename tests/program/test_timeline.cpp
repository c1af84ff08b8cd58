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

// The clock's position query: counts its calls and answers 1000 times the count.
static std::atomic<int> positionQueries{0};
unsigned int BASS_ChannelGetPosition(HSTREAM) {
  return static_cast<unsigned int>(1000 * ++positionQueries);
}

static void ResetTimeline() {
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
  StartClock();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  clockRunning = 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  const int polls = positionQueries.load();
  // 14 ms per poll: about 21 in 300 ms; a clock that does not sleep would make thousands.
  EXPECT_GE(polls, 5);
  EXPECT_LE(polls, 23);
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
  // One 14 ms sleep, plus room for a busy machine.
  EXPECT_LT(waited.count(), kClockPollMs + 50);
}
