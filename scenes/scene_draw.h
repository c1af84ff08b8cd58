// Small drawing steps shared by the scene files: the projections every scene
// sets up and the "sprite (x, y, w, h, alpha, slot)" shorthand.
//
// Internal to scenes/; the show itself only sees scenes/scenes.h.
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>

#include <climits>

#include "image/sprite.h"
#include "image/texture.h"

// The screen-space projection every scene starts its frame with: a frustum
// one unit deep with y stretched by 1.33, so that eye units at depth -1 come
// out as nearly square pixels on a 4:3 screen. Leaves the matrix mode at
// projection.
inline void SetScreenProjection() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-1, 1, -1, 1, 1, 1500);
  glScalef(1, 1.33f, 1);
}

// The model camera's lens, set on an identity projection: 35 degrees of
// vertical field, 4:3, with the far plane well behind every model.
inline void MultModelPerspective() { gluPerspective(35.0, 1.33, 1.0, 5000.0); }

// Selects and resets one matrix stack; the mode is left at that stack.
inline void LoadIdentityOf(GLenum matrixMode) {
  glMatrixMode(matrixMode);
  glLoadIdentity();
}

// How a model pass starts after the 2D layers: an identity projection, the
// blend (GL_SRC_ALPHA, blendDst) and no depth test.
inline void BeginModelPass(GLenum blendDst) {
  LoadIdentityOf(GL_PROJECTION);
  glBlendFunc(GL_SRC_ALPHA, blendDst);
  glDisable(GL_DEPTH_TEST);
}

// The model camera's lens on the current (identity) projection and a fresh
// model-view matrix, onto which DrawModel puts the model's own camera.
inline void LookThroughModelCamera() {
  MultModelPerspective();
  LoadIdentityOf(GL_MODELVIEW);
}

// Fills every field of the shared sprite rectangle and draws the texture of
// a slot into it. The arguments are taken as double so that callers can form
// their sums in double precision; each field is stored as a 32-bit float.
inline void PutSprite(double x, double y, double w, double h, double alpha, int slot) {
  spriteRect.x = static_cast<float>(x);
  spriteRect.y = static_cast<float>(y);
  spriteRect.w = static_cast<float>(w);
  spriteRect.h = static_cast<float>(h);
  spriteRect.alpha = static_cast<float>(alpha);
  DrawSprite(spriteRect, textureIds[slot]);
}

// Same, but leaves alpha at whatever the previous layer set: several layers
// inherit the opacity of the one before them.
inline void PutSpriteKeepAlpha(double x, double y, double w, double h, int slot) {
  spriteRect.x = static_cast<float>(x);
  spriteRect.y = static_cast<float>(y);
  spriteRect.w = static_cast<float>(w);
  spriteRect.h = static_cast<float>(h);
  DrawSprite(spriteRect, textureIds[slot]);
}

// Rounds toward zero. The animation counters only grow from 0 and stay far
// below the int range during their scene; the clamp keeps a pathological
// clock (hours of stalled frames) from turning into an undefined conversion.
inline int TruncToInt(double v) {
  if (!(v > static_cast<double>(INT_MIN))) return INT_MIN;
  if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(v);
}

// Frame trunc(counter) mod n of an n-frame animation. The counters never go
// negative; the fold keeps even a broken clock inside the slot table.
inline int CycleFrame(double counter, int n) {
  const int k = TruncToInt(counter) % n;
  return k < 0 ? k + n : k;
}

// True while pos lies in the 10,000-byte window that starts at start: the
// length of every beat, blink and flash of the soundtrack.
constexpr int kBeatWindow = 10000;
inline bool InBeatWindow(int pos, int start) { return pos >= start && pos - start < kBeatWindow; }
