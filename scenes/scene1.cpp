// Scene 1, the opening: a dimmed background, the model drawn twice at two
// speeds with additive blending, a black cut-out overlay, two sequences of
// pictures cut to the music (the second with a black blink at every cut) and
// a fade to black. Also uploads two pictures that only scene 5 draws.
#include <GL/gl.h>

#include "scenes/scene1_data.h"
#include "scenes/scene_draw.h"
#include "scenes/scene_load.h"
#include "scenes/scenes.h"
#include "timeline/timeline.h"

ModelData scene1Model;  // the scene's model
float scene1Fade;       // opacity of the closing black wash

namespace {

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

void LoadScene1() { LoadSceneAssets(kScene1Assets, &scene1Model); }

void DrawScene1() {
  const int pos = frameMusicPos;

  SetScreenProjection();
  LoadIdentityOf(GL_MODELVIEW);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  PutSprite(0, 66, 640, 320, 0.7, 2);

  // The same model twice on one clock at two speeds, added to the picture;
  // the faster copy runs out of keyframes (and vanishes) first.
  BeginModelPass(GL_ONE);
  LookThroughModelCamera();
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

  if (pos >= kScene1FadeStart) {
    DrawColorRect(scene1Fade, 0);
    scene1Fade = static_cast<float>(scene1Fade + frameTicks * 0.02);
  }

  glFlush();
  modelTime = static_cast<float>(modelTime + frameTicks * 1.0);
}
