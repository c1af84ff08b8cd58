// Scene 3: a full-screen background, the model added over it, and in front a
// small aeroplane of three masked sprites whose propeller spins. Motion
// follows frameTicks alone; the scene reads no cue of the soundtrack.
#include <GL/gl.h>

#include "scenes/scene_draw.h"
#include "scenes/scenes.h"
#include "timeline/timeline.h"

ModelData spiritModel;  // the scene's model
float propellerAngle;   // degrees

namespace {

constexpr float kModelTimeScale = 3;    // model ticks per keyframe
constexpr double kPropellerRate = -10;  // degrees per tick, clockwise on screen

}  // namespace

void LoadScene3() {
  LoadTexture(0, 0, "aka3s0.tga", 512, 256, 16);
  LoadPlainTexture(0, "greets.tga", 256, 256, 17);  // drawn by scene 5
  LoadTexture(0, 1, "plane-body.tga", 512, 256, 18);
  LoadTexture(0, 1, "plane-vint.tga", 256, 256, 19);
  LoadTexture(0, 1, "plane-toper.tga", 64, 64, 20);
  glClearColor(0, 0, 0, 1);
  char modelName[] = "spirt.3ds";  // the reader folds the name in place
  Load3dsFile(modelName, &spiritModel);
  LoadModelTextures(&spiritModel);
}

void DrawScene3() {
  const float ticks = frameTicks;

  SetScreenProjection();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  PutSprite(0, 0, 640, 480, 1.0, 16);

  // The model continues on the clock that scene 2 restarted.
  LoadIdentityOf(GL_PROJECTION);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glDisable(GL_DEPTH_TEST);
  MultModelPerspective();
  LoadIdentityOf(GL_MODELVIEW);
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
