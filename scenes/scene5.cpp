// Scene 5, the ending: the model through its own camera, credits laid over
// it as the music reaches their positions, a greetings picture that pulses
// with the music by switching size at fixed positions, then a caption that
// fades in, a blackout, and the music's volume stepping down to silence.
#include <GL/gl.h>

#include <algorithm>

#include "image/sprite.h"
#include "platform/bass.h"
#include "scenes/scene5_data.h"
#include "scenes/scene_draw.h"
#include "scenes/scene_load.h"
#include "scenes/scenes.h"
#include "timeline/timeline.h"

ModelData demoModel;        // the scene's model
bool scene5Started = true;  // true until the scene's first frame ran
float greetsSize[2];        // width, height of the greetings picture
float endCaptionFade;       // opacity of the closing caption
float blackoutFade;         // opacity of the final blackout

namespace {

constexpr double kFadeRate = 0.05;     // both fades, opacity per tick
constexpr double kModelRate = 0.1111;  // keyframes per tick

void FirstFrame() {
  modelTime = 0;
  greetsSize[0] = 256;
  greetsSize[1] = 256;
  scene5Started = false;
}

// The model without depth: its meshes blend over each other in file order,
// in whatever colour the previous frame left current.
void DrawModelPass() {
  BeginModelPass(GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  LookThroughModelCamera();
  DrawModel(&demoModel, modelTime);
}

void DrawCredits(int pos) {
  for (const Scene5Credit& c : kCredits) {
    if (pos <= c.above) continue;
    PutSprite(c.shadowX, c.shadowY, c.w, c.h, 0.5, c.shadowSlot);
    PutSprite(c.x, c.y, c.w, c.h, 1.0, c.slot);
  }
}

void DrawGreetings(int pos) {
  for (const GreetsPulse& p : kGreetsPulses) {
    if (pos >= p.from && pos < p.below) {
      greetsSize[0] = p.w;
      greetsSize[1] = p.h;
    }
  }
  const double w = greetsSize[0], h = greetsSize[1];
  PutSprite(320 - w * 0.5 + 2, 240 - h * 0.5 + 4, w, h, 0.5, 54);
  PutSprite(320 - w * 0.5, 240 - h * 0.5, w, h, 1.0, 17);
}

void DrawCaption(float ticks) {
  DrawColorRect(endCaptionFade, 0);
  endCaptionFade = static_cast<float>(endCaptionFade + ticks * kFadeRate);
  PutSprite(510, 446, 128, 32, endCaptionFade, 53);
}

// The volume falls by 25 each time the blackout's opacity passes a whole
// number: 100, 75, 50, 25, then 0 from opacity 4 on.
void DrawBlackout(float ticks) {
  DrawColorRect(blackoutFade, 0);
  blackoutFade = static_cast<float>(blackoutFade + ticks * kFadeRate);
  // Capped at 5 steps so that a long blackout cannot overflow the product.
  const int steps = std::min(TruncToInt(blackoutFade), 5);
  const int volume = IntMax(0, 100 - 25 * steps);
  BASS_ChannelSetAttributes(musicChannel, -1, volume, -101);
}

}  // namespace

void LoadScene5() { LoadSceneAssets(kScene5Assets, &demoModel); }

void DrawScene5() {
  const int pos = frameMusicPos;
  const float ticks = frameTicks;

  if (scene5Started) FirstFrame();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  DrawModelPass();

  LoadIdentityOf(GL_PROJECTION);
  LoadIdentityOf(GL_MODELVIEW);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  DrawCredits(pos);
  if (pos > kGreetsAbove) DrawGreetings(pos);

  glColor4f(1, 1, 1, 1);
  if (pos >= kCaptionFrom) DrawCaption(ticks);
  if (pos >= kBlackoutFrom) DrawBlackout(ticks);
  glFlush();

  modelTime = static_cast<float>(modelTime + ticks * kModelRate);
  glDepthMask(GL_TRUE);
}
