// Sprite and overlay drawing: every 2D layer of the show.
//
// Layers are placed on a virtual 640 x 480 screen (origin top-left, y down)
// that always covers the whole viewport, whatever the display mode: the
// routines work in normalised device coordinates. Texture row 0 (t = 0) is
// the bottom edge of a sprite.
//
// Preconditions (set once by the start-up render state): GL_TEXTURE_2D and
// GL_BLEND enabled, GL's default modulate texture environment, so the drawn
// opacity is the texture's alpha times rect.alpha (GL clamps alpha to 0..1).
// Depth test and depth mask are the caller's business.
//
// State left behind by all three: blend function (GL_SRC_ALPHA,
// GL_ONE_MINUS_SRC_ALPHA), matrix mode GL_MODELVIEW, both matrix stacks as
// they were, the current colour the one last set. DrawColorRect also leaves
// GL_BLEND enabled (and GL_TEXTURE_2D enabled).
#pragma once

constexpr float kVirtualWidth = 640.0f;   // virtual screen width in pixels
constexpr float kVirtualHeight = 480.0f;  // virtual screen height in pixels

// Five floats in this order; passed by value.
struct SpriteRect {
  float x;      // DrawSprite: left edge; DrawSpriteRotated: centre (virtual pixels)
  float y;      // DrawSprite: top edge; DrawSpriteRotated: centre (virtual pixels)
  float w;      // width in virtual pixels
  float h;      // height in virtual pixels
  float alpha;  // opacity 0..1, the alpha of the vertex colour
};

extern SpriteRect spriteRect;  // the one rectangle scenes fill before sprite calls; fields persist

// Texture `texture` (a GL name, i.e. textureIds[slot]) on the axis-aligned
// rectangle rect, at window depth 0, whatever the caller's projection.
void DrawSprite(SpriteRect rect, unsigned int texture);

// Texture on a rectangle centred at (rect.x, rect.y), rotated by `angle`
// degrees counter-clockwise in eye space, at eye depth -1 under the caller's
// projection (not reset). The y centre and the height are divided by 1.33 to
// cancel the y scale of the start-up projection.
void DrawSpriteRotated(SpriteRect rect, unsigned int texture, float angle);

// Washes the whole screen, untextured, with colour code 1 white, 0 black,
// 2 orange-red (0.73, 0.15, 0) at opacity `alpha`; any other code keeps the
// current colour.
void DrawColorRect(float alpha, int colorCode);

// The larger of two signed integers (a when a >= b).
int IntMax(int a, int b);
