// Sprite and overlay drawing in immediate mode.
//
// Sprites sit at eye depth -1 under an identity modelview (translated by -1
// in z), so under an identity projection they land at window depth 0 and
// fill exactly their rectangle of the viewport.
#include "image/sprite.h"

#include <GL/gl.h>

SpriteRect spriteRect;  // set by the scenes before each sprite call; fields persist between calls

// The start-up projection stretches y by this factor; the rotated sprite
// divides its y position and height by it so that it keeps its proportions
// there (and comes out 1/1.33 as high under an identity projection).
constexpr float kAspectFactor = 1.33f;

void DrawSprite(SpriteRect rect, unsigned int texture) {
  float left = 2.0f * rect.x / kVirtualWidth - 1.0f;
  float right = 2.0f * (rect.x + rect.w) / kVirtualWidth - 1.0f;
  float top = 1.0f - 2.0f * rect.y / kVirtualHeight;
  float bottom = 1.0f - 2.0f * (rect.y + rect.h) / kVirtualHeight;

  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glTranslatef(0.0f, 0.0f, -1.0f);

  glBindTexture(GL_TEXTURE_2D, texture);
  glColor4f(1.0f, 1.0f, 1.0f, rect.alpha);
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, 0.0f);
  glVertex3f(left, bottom, 0.0f);
  glTexCoord2f(1.0f, 0.0f);
  glVertex3f(right, bottom, 0.0f);
  glTexCoord2f(1.0f, 1.0f);
  glVertex3f(right, top, 0.0f);
  glTexCoord2f(0.0f, 1.0f);
  glVertex3f(left, top, 0.0f);
  glEnd();

  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

void DrawSpriteRotated(SpriteRect rect, unsigned int texture, float angle) {
  float cx = 2.0f * rect.x / kVirtualWidth - 1.0f;
  float cy = 1.0f - 2.0f * rect.y / (kVirtualHeight * kAspectFactor);
  float hw = rect.w / kVirtualWidth;
  float hh = rect.h / (kVirtualHeight * kAspectFactor);

  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glTranslatef(0.0f, 0.0f, -1.0f);
  glTranslatef(cx, cy, 0.0f);
  glRotatef(angle, 0.0f, 0.0f, 1.0f);

  glBindTexture(GL_TEXTURE_2D, texture);
  glColor4f(1.0f, 1.0f, 1.0f, rect.alpha);
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, 0.0f);
  glVertex3f(-hw, -hh, 0.0f);
  glTexCoord2f(1.0f, 0.0f);
  glVertex3f(hw, -hh, 0.0f);
  glTexCoord2f(1.0f, 1.0f);
  glVertex3f(hw, hh, 0.0f);
  glTexCoord2f(0.0f, 1.0f);
  glVertex3f(-hw, hh, 0.0f);
  glEnd();

  glPopMatrix();
}

void DrawColorRect(float alpha, int colorCode) {
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glTranslatef(0.0f, 0.0f, -1.0f);
  glDisable(GL_TEXTURE_2D);

  // Colour codes as the scenes use them; any other code keeps the current colour.
  switch (colorCode) {
    case 1:  // white
      glColor4f(1.0f, 1.0f, 1.0f, alpha);
      break;
    case 0:  // black
      glColor4f(0.0f, 0.0f, 0.0f, alpha);
      break;
    case 2:  // orange-red
      glColor4f(0.73f, 0.15f, 0.0f, alpha);
      break;
    default:
      break;
  }
  glBegin(GL_QUADS);
  glVertex3f(-1.0f, -1.0f, 0.0f);
  glVertex3f(1.0f, -1.0f, 0.0f);
  glVertex3f(1.0f, 1.0f, 0.0f);
  glVertex3f(-1.0f, 1.0f, 0.0f);
  glEnd();

  glPopMatrix();
  glEnable(GL_TEXTURE_2D);
}

int IntMax(int a, int b) { return a >= b ? a : b; }
