// Frames of the generated show for the content tests: the built party.dat
// loaded by the show's own start-up into an offscreen 640 x 480 context, and
// what a viewer would notice in a frame, measured.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/offscreen/offscreen.h"
#include "scenes/scenes.h"
#include "timeline/startup.h"
#include "timeline/timeline.h"

namespace show_frames {

constexpr int kWidth = 640, kHeight = 480;
constexpr double kBytesPerTick = kBytesPerSecond * 0.014;  // the clock polls every 14 ms

using Frame = std::vector<unsigned char>;  // RGBA, as read back

// Once per process: the context, the render state and the five scenes.
inline void StartShow() {
  static bool started = false;
  if (started) return;
  started = true;
  ASSERT_EQ(chdir(VEX_BINARY_DIR), 0);  // the show reads party.dat from its folder
  ASSERT_TRUE(OffscreenOpen(kWidth, kHeight));
  SetupRenderState();
  LoadScenes();
}

inline Frame ReadFrame() {
  Frame f(static_cast<size_t>(kWidth) * kHeight * 4);
  OffscreenReadPixels(f.data());
  return f;
}

// Mean of the colour channels, 0..255.
inline double Brightness(const Frame& f) {
  double sum = 0;
  for (size_t i = 0; i < f.size(); i += 4) sum += f[i] + f[i + 1] + f[i + 2];
  return sum / (f.size() / 4 * 3);
}

// Mean absolute difference of the colour channels, 0..255.
inline double Motion(const Frame& a, const Frame& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); i += 4)
    for (int c = 0; c < 3; ++c) sum += std::abs(a[i + c] - b[i + c]);
  return sum / (a.size() / 4 * 3);
}

}  // namespace show_frames
