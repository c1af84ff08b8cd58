// Scene 1, the opening: a dimmed background, the model drawn twice at two
// speeds with additive blending, a black cut-out overlay, two sequences of
// pictures cut to the music (the second with a black blink at every cut) and
// a fade to black. Also uploads two pictures that only scene 5 draws.
#include <GL/gl.h>

#include "scenes/scene_draw.h"
#include "scenes/scenes.h"
#include "timeline/timeline.h"

ModelData scene1Model;  // the scene's model
float scene1Fade;       // opacity of the closing black wash

namespace {

// One span of the first sequence: a picture at the fixed rectangle
// (64, 128, 512, 128) while from <= P < below.
struct BombaSpan {
  int from, below, slot;
};
const BombaSpan kBombaSpans[] = {
    {2591516, 2666036, 5}, {2666036, 2789496, 6}, {2789496, 2845880, 7}, {2845880, 2933428, 8},
    {2933428, 3014828, 7}, {3014828, 3134248, 6}, {3134248, 3195128, 5}, {3195128, 3287704, 6},
    {3287704, 3367964, 7}, {3367964, 3496040, 8}, {3496040, 3543444, 9}, {3543444, 3637216, 8},
    {3637216, 3718356, 7}, {3718356, 3834748, 6}, {3834748, 3894120, 5},
};

// One span of the second sequence: each cut has its own rectangle, and its
// first 10,000 positions are blacked out by a blink.
struct PresSpan {
  int from, below, slot;
  float x, y, w, h;
};
const PresSpan kPresSpans[] = {
    {3988164, 4152088, 10, 64, 128, 512, 128},  {4152088, 4211768, 11, 192, 160, 256, 64},
    {4211768, 4350172, 12, 128, 138, 400, 100}, {4350172, 4510692, 11, 104, 138, 600, 150},
    {4510692, 4558304, 12, 192, 160, 256, 64},  {4558304, 4698580, 10, 128, 138, 400, 100},
    {4698580, 4870680, 12, 64, 128, 512, 128},  {4870680, 4910152, 10, 192, 160, 256, 64},
    {4910152, 5090092, 11, 128, 138, 400, 100},
};

constexpr int kFadeStart = 5100000;  // the closing wash starts here

void DrawBombaSequence(int pos) {
  for (const BombaSpan& s : kBombaSpans) {
    if (pos >= s.from && pos < s.below) PutSpriteKeepAlpha(64, 128, 512, 128, s.slot);
  }
}

void DrawPresSequence(int pos) {
  for (const PresSpan& s : kPresSpans) {
    if (pos >= s.from && pos < s.below) PutSpriteKeepAlpha(s.x, s.y, s.w, s.h, s.slot);
  }
}

void DrawBlinks(int pos) {
  for (const PresSpan& s : kPresSpans) {
    if (InBeatWindow(pos, s.from)) DrawColorRect(1.0f, 0);
  }
}

}  // namespace

void LoadScene1() {
  LoadTexture(0, 0, "oru.tga", 256, 32, 1);
  LoadTexture(0, 0, "bakkii.tga", 512, 256, 2);
  LoadTintMask(0, 0, 0, "upbeat.tga", 512, 256, 3);
  LoadTintMask(0, 0, 0, "orushad.tga", 256, 32, 4);
  LoadTexture(0, 1, "bomba0.tga", 512, 128, 5);
  LoadTexture(0, 1, "bomba1.tga", 512, 128, 6);
  LoadTexture(0, 1, "bomba2.tga", 512, 128, 7);
  LoadTexture(0, 1, "bomba3.tga", 512, 128, 8);
  LoadTexture(0, 1, "bomba4.tga", 512, 128, 9);
  LoadTexture(1, 1, "pres1.tga", 512, 128, 10);
  LoadTexture(1, 1, "pres2.tga", 512, 128, 11);
  LoadTexture(1, 1, "pres3.tga", 512, 128, 12);
  glClearColor(0, 0, 0, 1);
  char modelName[] = "proxium.3ds";  // the reader folds the name in place
  Load3dsFile(modelName, &scene1Model);
  LoadModelTextures(&scene1Model);
}

void DrawScene1() {
  const int pos = frameMusicPos;

  SetScreenProjection();
  LoadIdentityOf(GL_MODELVIEW);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  PutSprite(0, 66, 640, 320, 0.7, 2);

  // The same model twice on one clock at two speeds, added to the picture;
  // the faster copy runs out of keyframes (and vanishes) first.
  LoadIdentityOf(GL_PROJECTION);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glDisable(GL_DEPTH_TEST);
  MultModelPerspective();
  LoadIdentityOf(GL_MODELVIEW);
  DrawModel(&scene1Model, modelTime / 7);
  // DrawModel multiplies its camera onto the model-view matrix; without the
  // reset the second copy would be seen through the camera twice and land
  // far from the first instead of on it.
  glLoadIdentity();
  DrawModel(&scene1Model, static_cast<float>(modelTime * 0.25));

  PutSprite(0, 0, 640, 480, 1.0, 3);
  DrawBombaSequence(pos);
  DrawPresSequence(pos);
  DrawBlinks(pos);

  if (pos >= kFadeStart) {
    DrawColorRect(scene1Fade, 0);
    scene1Fade = static_cast<float>(scene1Fade + frameTicks * 0.02);
  }

  glFlush();
  modelTime = static_cast<float>(modelTime + frameTicks * 1.0);
}
