// The frame dispatcher: which scene a frame shows follows from the soundtrack position
// alone, so picture and music stay in step at any frame rate.
#include "timeline/frame.h"

#include "scenes/scene_calls.h"
#include "timeline/timeline.h"

static void (*const kSceneDraws[kSceneCount])() = {DrawScene1, DrawScene2, DrawScene3, DrawScene4,
                                                   DrawScene5};

int RenderFrame() {
  // Each clock value is read once, so every scene of the frame sees the same ones.
  frameMusicPos = musicBytePos.load(std::memory_order_relaxed);
  const float ticks = tickCount.load(std::memory_order_relaxed);
  frameTicks = ticks - prevTickCount;
  prevTickCount = ticks;

  for (int scene = 0; scene < kSceneCount; ++scene) {
    if (frameMusicPos < kSceneEnds[scene]) {
      kSceneDraws[scene]();
      break;
    }
  }
  if (frameMusicPos >= kShowEndPos) {
    demoFinished = 1;
    return 0;
  }
  return demoFinished ? 0 : 1;
}
