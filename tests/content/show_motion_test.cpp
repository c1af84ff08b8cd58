// The whole generated show as it plays, through its own frame dispatcher,
// and how much each scene moves: the mean absolute difference of the colour
// channels (0..255) between frames a quarter second apart. The longest
// scene must hold the eye as well as the others, measured in the same run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "scenes/show_data.h"
#include "tests/content/show_frames.h"
#include "timeline/frame.h"
#include "timeline/timeline.h"

namespace {

using namespace show_frames;

int SceneOf(int pos) {
  int scene = 1;
  while (scene < kSceneCount && pos >= kSceneEnds[scene - 1]) ++scene;
  return scene;
}

struct ShowMotion {
  double mean[kSceneCount] = {};
  double scene4Stillest = 1e9;  // the lowest two-second mean in scene 4's middle
  int scene4StillestAt = 0;
};

// 20 frames a second (8,820 bytes apart, so every 10,000-byte beat window
// gets a frame, as at any real frame rate) with ticks in step with the bytes.
// Every fifth frame is read back; the motion between two read frames counts
// for their scene when both lie in it.
ShowMotion MeasureShowMotion() {
  constexpr int kStep = kBytesPerSecond / 20;
  constexpr int kReadEvery = 5;
  double sum[kSceneCount] = {};
  int pairs[kSceneCount] = {};
  std::vector<std::pair<int, double>> middle;  // scene 4 from its model's end to its wipe
  Frame previous;
  int previousPos = 0;
  for (long long k = 0;; ++k) {
    const int pos = kMusicStartPos + static_cast<int>(k * kStep);
    musicBytePos.store(pos, std::memory_order_relaxed);
    tickCount.store(static_cast<float>(k * kStep / kBytesPerTick), std::memory_order_relaxed);
    if (!RenderFrame()) break;
    if (k % kReadEvery != 0) continue;
    Frame current = ReadFrame();
    const int scene = SceneOf(pos);
    if (!previous.empty() && SceneOf(previousPos) == scene) {
      const double m = Motion(previous, current);
      sum[scene - 1] += m;
      ++pairs[scene - 1];
      if (scene == 4 && previousPos >= kModelBelow && pos < kWipeFrom) middle.push_back({pos, m});
    }
    previous.swap(current);
    previousPos = pos;
  }
  ShowMotion motion;
  for (int s = 0; s < kSceneCount; ++s) motion.mean[s] = pairs[s] ? sum[s] / pairs[s] : 0;
  constexpr size_t kStretch = 8;  // pairs: two seconds
  for (size_t i = 0; i + kStretch <= middle.size(); ++i) {
    double stretch = 0;
    for (size_t j = i; j < i + kStretch; ++j) stretch += middle[j].second;
    if (stretch / kStretch < motion.scene4Stillest) {
      motion.scene4Stillest = stretch / kStretch;
      motion.scene4StillestAt = middle[i].first;
    }
  }
  return motion;
}

TEST(ShowMotion, Scene4MovesAsMuchAsTheOtherScenes) {
  StartShow();
  const ShowMotion m = MeasureShowMotion();
  std::vector<double> others;
  for (int s = 0; s < kSceneCount; ++s) {
    std::printf("scene %d: motion %.1f\n", s + 1, m.mean[s]);
    if (s != 3) others.push_back(m.mean[s]);
  }
  std::sort(others.begin(), others.end());
  const double median = (others[1] + others[2]) / 2;
  std::printf("scene 4, stillest two seconds after its model: %.1f from position %d\n",
              m.scene4Stillest, m.scene4StillestAt);
  ASSERT_GT(others.front(), 1.0) << "a scene drew nothing";
  // Scene 4 is the longest: on average it moves nearly as much as the
  // typical scene (the median leaves out the calmest and the busiest)...
  EXPECT_GE(m.mean[3], 0.75 * median);
  // ...and none of its stretches stands still: between its model's last beat
  // and the tears the scene draws only its strips, the corner flower and the
  // growing badges, and there its stillest two seconds still keep a third
  // of what the calmest other scene moves on average (the aeroplane of scene
  // 3, which flies past the camera all through its scene).
  EXPECT_GE(m.scene4Stillest, others.front() / 3)
      << "a stretch that stands nearly still from position " << m.scene4StillestAt;
}

}  // namespace
