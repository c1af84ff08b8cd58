// Single scenes of the generated show drawn offscreen at chosen positions. A
// frame is reached directly: the scene's first frame, then one frame whose
// ticks cover the time up to the wanted position, so the tick-driven motion
// lands where continuous play puts it without drawing every frame before.
//
// What is checked is what the content decides: that scene 5's picture does
// not collapse when its caption starts (the model's meshes are drawn in the
// colour the previous frame left, unless the opaque node-187 mesh comes
// first).
#include "tests/content/show_frames.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>

#include "scenes/scenes.h"
#include "scenes/show_data.h"
#include "timeline/timeline.h"

namespace {

using namespace show_frames;

constexpr int kFrameBytes = kBytesPerSecond / 60;  // one frame at 60 frames per second
constexpr float kFrameTicks = static_cast<float>(kFrameBytes / kBytesPerTick);

Frame Draw(void (*scene)(), int pos, float ticks) {
  frameMusicPos = pos;
  frameTicks = ticks;
  scene();
  return ReadFrame();
}

float TicksBetween(int from, int to) { return static_cast<float>((to - from) / kBytesPerTick); }

TEST(ShowFrames, Scene5KeepsItsPictureWhenTheCaptionStarts) {
  StartShow();
  const int start = SceneStartPos(5);
  Draw(DrawScene5, start, 0);
  // The greetings' last size, then the frames around the caption's start
  // as 60 frames per second meet it: the last before, the first two after.
  const GreetsPulse& lastPulse = kGreetsPulses[std::size(kGreetsPulses) - 1];
  Draw(DrawScene5, lastPulse.from, TicksBetween(start, lastPulse.from));
  const int before = kCaptionFrom - kFrameBytes / 2;
  Draw(DrawScene5, before - kFrameBytes, TicksBetween(lastPulse.from, before - kFrameBytes));
  const double lit = Brightness(Draw(DrawScene5, before, kFrameTicks));
  const double first = Brightness(Draw(DrawScene5, before + kFrameBytes, kFrameTicks));
  const double second = Brightness(Draw(DrawScene5, before + 2 * kFrameBytes, kFrameTicks));
  std::printf("brightness %.1f before the caption, %.1f and %.1f after\n", lit, first, second);
  ASSERT_GT(lit, 5.0) << "the model is not in view before the caption";
  EXPECT_GE(first, 0.85 * lit);
  EXPECT_GE(second, 0.85 * lit);
}

}  // namespace
