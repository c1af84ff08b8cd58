// Frames of the generated show, judged as a viewer would: the built
// party.dat loaded by the show's own start-up, and single scenes drawn at
// chosen positions offscreen at 640 x 480. A frame is reached directly: the
// scene's first frame, then one frame whose ticks cover the time up to the
// wanted position, so the tick-driven motion lands where continuous play
// puts it without drawing every frame before.
//
// What is checked is what the content decides: that scene 5's picture does
// not collapse when its caption starts (the model's meshes are drawn in the
// colour the previous frame left, unless the opaque node-187 mesh comes
// first), and that scene 4 keeps moving after its model has gone, as much
// as the other scenes do.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "platform/offscreen/offscreen.h"
#include "scenes/scenes.h"
#include "scenes/show_data.h"
#include "timeline/timeline.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr double kBytesPerTick = kBytesPerSecond * 0.014;  // the clock polls every 14 ms
constexpr int kFrameBytes = kBytesPerSecond / 60;          // one frame at 60 frames per second
constexpr float kFrameTicks = static_cast<float>(kFrameBytes / kBytesPerTick);

using Frame = std::vector<unsigned char>;  // RGBA, as read back

void StartShow() {
  static bool started = false;
  if (started) return;
  started = true;
  ASSERT_EQ(chdir(VEX_BINARY_DIR), 0);  // the show reads party.dat from its folder
  ASSERT_TRUE(OffscreenOpen(kWidth, kHeight));
  SetupRenderState();
  LoadScenes();
}

Frame Draw(void (*scene)(), int pos, float ticks) {
  frameMusicPos = pos;
  frameTicks = ticks;
  scene();
  Frame f(static_cast<size_t>(kWidth) * kHeight * 4);
  OffscreenReadPixels(f.data());
  return f;
}

// Mean of the colour channels, 0..255.
double Brightness(const Frame& f) {
  double sum = 0;
  for (size_t i = 0; i < f.size(); i += 4) sum += f[i] + f[i + 1] + f[i + 2];
  return sum / (f.size() / 4 * 3);
}

// Mean absolute difference of the colour channels, 0..255.
double Motion(const Frame& a, const Frame& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); i += 4)
    for (int c = 0; c < 3; ++c) sum += std::abs(a[i + c] - b[i + c]);
  return sum / (a.size() / 4 * 3);
}

float TicksBetween(int from, int to) { return static_cast<float>((to - from) / kBytesPerTick); }

// Scene 4 from its first frame to position `pos` and a quarter second on:
// the motion between the two frames.
double Scene4MotionAt(int& at, int pos) {
  const Frame before = Draw(DrawScene4, pos, TicksBetween(at, pos));
  const int later = pos + kBytesPerSecond / 4;
  const Frame after = Draw(DrawScene4, later, TicksBetween(pos, later));
  at = later;
  return Motion(before, after);
}

TEST(ShowFrames, Scene4KeepsMovingAfterItsModel) {
  StartShow();
  int at = SceneStartPos(4);
  Draw(DrawScene4, at, 0);
  // Every two seconds from the model's end to the wipe: the strips, the
  // growing pictures, the tears and the crawl carry the scene.
  double total = 0, least = 1e9;
  int samples = 0;
  for (int pos = kModelBelow + kBytesPerSecond; pos + kBytesPerSecond / 4 < kWipeFrom;
       pos += 2 * kBytesPerSecond) {
    const double motion = Scene4MotionAt(at, pos);
    std::printf("scene 4 at %d: motion %.1f\n", pos, motion);
    total += motion;
    least = std::min(least, motion);
    ++samples;
  }
  ASSERT_GT(samples, 10);
  // The other scenes measure 14 to 29 between frames a quarter second apart.
  EXPECT_GE(total / samples, 12.0);
  EXPECT_GE(least, 6.0) << "a stretch that stands nearly still";
}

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
