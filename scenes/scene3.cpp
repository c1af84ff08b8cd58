// Scene 3: a full-screen background, the model added over it, and in front a
// small aeroplane of three masked sprites whose propeller spins. Motion
// follows frameTicks alone; the scene reads no cue of the soundtrack.
#include <GL/gl.h>

#include "scenes/scene3_data.h"
#include "scenes/scene_draw.h"
#include "scenes/scene_load.h"
#include "scenes/scenes.h"
#include "timeline/timeline.h"

ModelData spiritModel;  // the scene's model
float propellerAngle;   // degrees

namespace {

constexpr float kModelTimeScale = 3;    // model ticks per keyframe
constexpr double kPropellerRate = -10;  // degrees per tick, clockwise on screen

}  // namespace

void LoadScene3() { LoadSceneAssets(kScene3Assets, &spiritModel); }

void DrawScene3() {
  const float ticks = frameTicks;

  SetScreenProjection();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  PutSprite(0, 0, 640, 480, 1.0, 16);

  // The model continues on the clock that scene 2 restarted.
  BeginModelPass(GL_ONE);
  LookThroughModelCamera();
  DrawModel(&spiritModel, modelTime / kModelTimeScale);

  // The rotated propeller takes the caller's projection; under identity its
  // centre lands at about (74, 416.5) and it turns in device units, so the
  // spinning quad is stretched 4:3.
  LoadIdentityOf(GL_PROJECTION);
  LoadIdentityOf(GL_MODELVIEW);
  PutSprite(0, 224, 512, 256, 1.0, 18);
  spriteRect.x = 74;
  spriteRect.y = 554;
  spriteRect.w = 256;
  spriteRect.h = 256;
  DrawSpriteRotated(spriteRect, textureIds[19], propellerAngle);
  PutSprite(42, 386, 64, 64, 1.0, 20);
  glFlush();

  modelTime = static_cast<float>(modelTime + ticks);
  propellerAngle = static_cast<float>(propellerAngle + kPropellerRate * ticks);
}
