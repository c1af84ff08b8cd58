// Scene 5, the ending: the model through its own camera, credits laid over
// it as the music reaches their positions, a greetings picture that pulses
// with the music by switching size at fixed positions, then a caption that
// fades in, a blackout, and the music's volume stepping down to silence.
#include <GL/gl.h>

#include <algorithm>

#include "image/sprite.h"
#include "platform/bass.h"
#include "scenes/scene_draw.h"
#include "scenes/scenes.h"
#include "timeline/timeline.h"

ModelData demoModel;        // the scene's model
bool scene5Started = true;  // true until the scene's first frame ran
float greetsSize[2];        // width, height of the greetings picture
float endCaptionFade;       // opacity of the closing caption
float blackoutFade;         // opacity of the final blackout

namespace {

// A credit: a half-transparent black shadow, then the picture, both shown on
// every frame after the music has passed the threshold.
struct Credit {
  int above;
  float shadowX, shadowY, x, y, w, h;
  int shadowSlot, slot;
};
const Credit kCredits[] = {
    {19890936, 386, 2, 384, 0, 256, 64, 51, 49},   // upper right
    {19514176, 2, 352, 0, 354, 256, 128, 52, 50},  // lower left
    {20225184, 162, 2, 161, 0, 256, 32, 4, 1},     // top centre
};

// Sizes of the greetings picture by position (from inclusive, below
// exclusive). Outside every entry the picture keeps its last size.
struct GreetsPulse {
  int from, below;
  float w, h;
};
const GreetsPulse kGreetsPulses[] = {
    {26664244, 26736388, 200, 200}, {26736388, 26796288, 256, 256}, {26796288, 26898956, 156, 156},
    {26898956, 27005520, 226, 226}, {27005520, 27083156, 256, 256}, {27083156, 27115804, 106, 106},
    {27115804, 27193084, 226, 226}, {27193084, 27278576, 126, 126}, {27278576, 27366816, 246, 246},
    {27366816, 27439944, 186, 106}, {27439944, 27471748, 106, 196}, {27471748, 27633708, 226, 226},
    {27633708, 27707816, 206, 126}, {27707816, 27790132, 126, 206}, {27790132, 27822672, 126, 126},
    {27822672, 27888896, 200, 200}, {27888896, 27981728, 226, 226}, {27981728, 28075788, 106, 106},
    {28075788, 28118916, 156, 156}, {28118916, 28208916, 176, 176}, {28208916, 28324976, 246, 246},
    {28324976, 28420280, 136, 136}, {28420280, 28462832, 166, 166}, {28462832, 28571348, 186, 186},
    {28571348, 28690372, 246, 246}, {28690372, 28770352, 106, 56},  {28770352, 28855272, 116, 226},
    {28855272, 28885420, 246, 246}, {28885420, 28947908, 216, 216},
};

constexpr int kGreetsAbove = 26555488;   // greetings shown after this position
constexpr int kCaptionFrom = 29310988;   // caption and its veil from here
constexpr int kBlackoutFrom = 29911772;  // blackout and volume steps from here
constexpr double kFadeRate = 0.05;       // both fades, opacity per tick
constexpr double kModelRate = 0.1111;    // keyframes per tick

void FirstFrame() {
  modelTime = 0;
  greetsSize[0] = 256;
  greetsSize[1] = 256;
  scene5Started = false;
}

// The model without depth: its meshes blend over each other in file order,
// in whatever colour the previous frame left current.
void DrawModelPass() {
  LoadIdentityOf(GL_PROJECTION);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  MultModelPerspective();
  LoadIdentityOf(GL_MODELVIEW);
  DrawModel(&demoModel, modelTime);
}

void DrawCredits(int pos) {
  for (const Credit& c : kCredits) {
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

void LoadScene5() {
  LoadPlainTexture(0, "pelko.tga", 256, 64, 49);
  LoadPlainTexture(0, "velmasto.tga", 256, 128, 50);
  LoadTintMask(0, 0, 0, "pelkobl.tga", 256, 64, 51);
  LoadTintMask(0, 0, 0, "velmastobl.tga", 256, 128, 52);
  LoadPlainTexture(0, "end.tga", 128, 32, 53);
  LoadTintMask(0, 0, 0, "greets.tga", 128, 128, 54);
  glClearColor(0, 0, 0, 1);
  char modelName[] = "demo.3ds";  // the reader folds the name in place
  Load3dsFile(modelName, &demoModel);
  LoadModelTextures(&demoModel);
}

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
