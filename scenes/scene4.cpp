// Scene 4, the longest: over a background, a corner animation, nine white
// strips scrolling across the middle that flash on the beats, a model that
// steps one keyframe per counted beat, a bottom band, three pictures that
// grow and fade in, a crawl from the right, a tears animation, and a tiled
// wipe to black at the end.
//
// Every sum and product below is formed in double precision and stored as a
// 32-bit float, so the counters take the same values on every build.
#include <GL/gl.h>

#include <algorithm>

#include "scenes/scene4_data.h"
#include "scenes/scene_draw.h"
#include "scenes/scene_load.h"
#include "scenes/scenes.h"
#include "timeline/timeline.h"

ModelData smileModel;           // the scene's model
bool scene4Started;             // set by the scene's first frame
bool beatFlags[kScene4Beats];   // one-shot flag per model beat
float beatCount;                // model beats counted: the model's time
float beatAlpha;                // strip opacity of this frame
float stripScroll;              // strip scroll
float cornerFrame;              // corner animation frame
float tearsFrame;               // tears animation frame
float crawlScroll;              // crawl offset
float prizesGrow, prizesAlpha;  // first growing picture
float qGrow, qAlpha;            // second growing picture
float oblomGrow, oblomAlpha;    // third growing picture
float wipeStep;                 // tiled wipe step

namespace {

constexpr double kStripAlpha = 0.7, kFlashAlpha = 1.0;

// One strip: x = (trunc(speed * stripScroll + offset) mod wrap) - back, so it
// moves right and wraps from x 639 back to x -back.
struct Strip {
  double speed, offset;
  int wrap, back;
  float y, w, h;
  int slot;
};
const Strip kStrips[] = {
    {1.0, 450, 940, 300, 250, 256, 32, 30},    {1.7, 550, 940, 300, 220, 256, 32, 31},
    {2.0, 400, 940, 300, 235, 256, 32, 32},    {1.5, 400, 940, 300, 260, 256, 32, 33},
    {2.5, 500, 940, 300, 270, 256, 32, 33},    {3.5, 300, 940, 300, 240, 300, 37.5f, 34},
    {1.0, 300, 940, 300, 270, 300, 37.5f, 30}, {1.5, 300, 940, 300, 250, 320, 40, 31},
    {4.0, 0, 1152, 512, 210, 512, 64, 30},
};

// The tiled wipe: 20 x 15 tiles of 32 x 32 over the whole screen, one tile
// picture per step; from step 5 on the screen is simply black, so the sixth
// tile picture is never drawn.
constexpr int kWipeColumns = 20, kWipeRows = 15, kWipeTile = 32, kWipeSteps = 5;

// Adds rate x ticks to a counter, in double, stored as float.
void Advance(float& counter, double rate, float ticks) {
  counter = static_cast<float>(counter + rate * ticks);
}

void FirstFrame() {
  for (bool& flag : beatFlags) flag = true;
  scene4Started = true;
}

void DrawStrips(int pos) {
  beatAlpha = static_cast<float>(kStripAlpha);
  for (const Scene4Beat& b : kBeats) {
    if (b.flash && InBeatWindow(pos, b.start)) beatAlpha = static_cast<float>(kFlashAlpha);
  }
  spriteRect.alpha = beatAlpha;
  for (const Strip& s : kStrips) {
    const int x = TruncToInt(s.speed * stripScroll + s.offset) % s.wrap - s.back;
    PutSprite(x, s.y, s.w, s.h, beatAlpha, s.slot);
  }
  spriteRect.alpha = 1.0f;
}

// Additive blend and no depth for whatever follows; the model itself is
// blended normally, and only until its last beat has gone by.
void DrawModelPass(int pos) {
  BeginModelPass(GL_ONE);
  if (pos < kModelBelow) {
    LookThroughModelCamera();
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    DrawModel(&smileModel, beatCount);
    LoadIdentityOf(GL_PROJECTION);
  }
  LoadIdentityOf(GL_MODELVIEW);
}

void CountBeats(int pos) {
  for (const Scene4Beat& b : kBeats) {
    if (b.modelBeat < 0 || !InBeatWindow(pos, b.start) || !beatFlags[b.modelBeat]) continue;
    beatCount = static_cast<float>(beatCount + 1.0);
    beatFlags[b.modelBeat] = false;
  }
}

void DrawGrowingPictures(int pos, float ticks) {
  if (pos >= kPrizesFrom && pos < kPrizesBelow) {
    const double g = prizesGrow;
    PutSprite(350 - g, 140 - g / 2, 2 * g + 128, g / 2 + 32, prizesAlpha, 39);
    Advance(prizesAlpha, 0.005, ticks);
    Advance(prizesGrow, 0.1, ticks);
  }
  if (pos >= kQFrom && pos < kQBelow) {
    const double g = qGrow;
    PutSprite(500 - g, 110 - g, 2 * g + 32, 2 * g + 32, qAlpha, 40);
    Advance(qAlpha, 0.007, ticks);
    Advance(qGrow, 0.15, ticks);
  }
  if (pos >= kOblomFrom && pos < kOblomBelow) {
    const double g = oblomGrow;
    PutSprite(300 - g, 200 - g / 4, 2 * g + 256, g / 4 + 32, oblomAlpha, 41);
    Advance(oblomAlpha, 0.01, ticks);
    Advance(oblomGrow, 0.2, ticks);
  }
}

void DrawWipe(float ticks) {
  spriteRect.w = kWipeTile;
  spriteRect.h = kWipeTile;
  spriteRect.alpha = 1.0f;
  const int k =
      std::max(0, TruncToInt(wipeStep));  // never below 0; the clamp only guards the slot table
  if (k >= kWipeSteps) {
    DrawColorRect(1.0f, 0);
  } else {
    for (int r = 0; r < kWipeRows; ++r) {
      for (int c = 0; c < kWipeColumns; ++c) {
        PutSprite(kWipeTile * c, kWipeTile * r, kWipeTile, kWipeTile, 1.0, 42 + k);
      }
    }
  }
  Advance(wipeStep, 0.3, ticks);
}

}  // namespace

void LoadScene4() { LoadSceneAssets(kScene4Assets, &smileModel); }

void DrawScene4() {
  const int pos = frameMusicPos;
  const float ticks = frameTicks;

  if (!scene4Started) FirstFrame();

  SetScreenProjection();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  PutSprite(0, 30, 640, 320, 1.0, 21);
  PutSprite(0, 0, 64, 64, 1.0, 25 + CycleFrame(cornerFrame, 5));

  DrawStrips(pos);

  if (pos >= kCrawlFrom) {
    PutSprite(crawlScroll + 640.0, 134, 2048, 32, 1.0, 48);
    Advance(crawlScroll, -4, ticks);
  }
  if (pos >= kSupergirlFrom) PutSprite(0, 222, 128, 128, 1.0, 35);

  DrawModelPass(pos);

  // The bottom band: a stretched black 4 x 4 with two pictures over it.
  PutSprite(0, 360, 640, 120, 1.0, 24);
  PutSprite(0, 344, 512, 64, 1.0, 22);
  PutSprite(512, 344, 128, 64, 1.0, 23);
  glFlush();

  // The layers after the flush still belong to this frame; the loop swaps.
  CountBeats(pos);
  DrawGrowingPictures(pos, ticks);
  if (pos >= kTearsFrom) PutSprite(50, 254, 256, 256, 1.0, 36 + CycleFrame(tearsFrame, 3));
  if (pos >= kWipeFrom && pos < kWipeBelow) DrawWipe(ticks);

  Advance(cornerFrame, 0.05, ticks);
  Advance(tearsFrame, 0.1, ticks);
  Advance(stripScroll, 0.8, ticks);
}
