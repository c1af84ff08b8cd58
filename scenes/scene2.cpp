// Scene 2: between two picture bands, the model drawn solid and again as
// black lines over itself; ten black blinks on the beat, and on nine of them
// the model's animation jumps ahead so that it lurches with the music.
#include <GL/gl.h>

#include "scenes/scene2_data.h"
#include "scenes/scene_draw.h"
#include "scenes/scene_load.h"
#include "scenes/scenes.h"
#include "timeline/timeline.h"

ModelData scene2Model;           // the scene's model
float scene2ModelTime;           // animation clock of the model
bool scene2FirstFrame = true;    // true until the scene's first frame ran
bool jumpPending[kScene2Jumps];  // armed by the first frame, one per jump

namespace {

constexpr double kJumpTicks = 20;        // model ticks added by a jump, per frame tick
constexpr double kModelTimeScale = 6.5;  // model ticks per keyframe (divided in double)

void FirstFrame() {
  modelTime = 0;
  scene2FirstFrame = false;
  for (bool& pending : jumpPending) pending = true;
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glShadeModel(GL_SMOOTH);
}

// The model solid with depth, then its triangle lists again as black line
// pairs without depth, so the lines show over every face.
void DrawModelPasses() {
  LoadIdentityOf(GL_PROJECTION);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  LookThroughModelCamera();

  glEnable(GL_DEPTH_TEST);
  DrawModel(&scene2Model, static_cast<float>(scene2ModelTime / kModelTimeScale));

  modelLineMode = 1;
  glDisable(GL_DEPTH_TEST);
  glColor3f(0, 0, 0);
  glLoadIdentity();  // the camera again, not on top of itself: lines over the solid
  DrawModel(&scene2Model, static_cast<float>(scene2ModelTime / kModelTimeScale));

  modelLineMode = 0;
  glDisable(GL_DEPTH_TEST);
}

void MakeJumps(int pos, float ticks) {
  for (int i = 0; i < kScene2Jumps; ++i) {
    if (InBeatWindow(pos, kJumpStarts[i]) && jumpPending[i]) {
      scene2ModelTime = static_cast<float>(scene2ModelTime + ticks * kJumpTicks);
      jumpPending[i] = false;
    }
  }
}

}  // namespace

void LoadScene2() { LoadSceneAssets(kScene2Assets, &scene2Model); }

void DrawScene2() {
  const int pos = frameMusicPos;
  const float ticks = frameTicks;

  if (scene2FirstFrame) FirstFrame();

  SetScreenProjection();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  PutSprite(0, 68, 640, 320, 1.0, 14);
  glClear(GL_DEPTH_BUFFER_BIT);

  DrawModelPasses();

  for (int start : kBlinkStarts) {
    if (InBeatWindow(pos, start)) DrawColorRect(1.0f, 0);
  }

  PutSprite(0, 0, 640, 80, 1.0, 13);
  PutSprite(0, 320, 640, 160, 1.0, 15);
  glFlush();

  const double d = ticks * 1.0;
  modelTime = static_cast<float>(modelTime + d);
  scene2ModelTime = static_cast<float>(scene2ModelTime + d);
  MakeJumps(pos, ticks);
}
