// Pictures on a real (software) GL: the offscreen context itself, the three
// upload routines as GL sees the textures, and the sprite routines' pixels
// and the GL state they leave, at 640 x 480 and 800 x 600.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "image/image.h"
#include "image/sprite.h"
#include "image/texture.h"
#include "platform/offscreen/offscreen.h"
#include "tests/support/picture_fixtures.h"
#include "timeline/arena.h"

using picture_test::MakeTga;
using picture_test::SolidTga24;
using picture_test::UseTestArchive;

namespace {

struct Rgba {
  int r, g, b, a;
};

// The frame as it is on screen: top row first.
class Frame {
 public:
  Frame() : width_(offscreenWidth), height_(offscreenHeight), rgba_(width_ * height_ * 4) {
    OffscreenReadPixels(rgba_.data());
  }
  Rgba At(int x, int y) const {
    const unsigned char* p = &rgba_[(static_cast<size_t>(y) * width_ + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  // Bounding box of the pixels whose red is above 127: {left, top, right, bottom}, exclusive.
  std::vector<int> LitBox() const {
    int left = width_, top = height_, right = 0, bottom = 0;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        if (At(x, y).r > 127) {
          left = std::min(left, x);
          top = std::min(top, y);
          right = std::max(right, x + 1);
          bottom = std::max(bottom, y + 1);
        }
    return {left, top, right, bottom};
  }

 private:
  int width_, height_;
  std::vector<unsigned char> rgba_;
};

// The render state the show establishes at start-up before any sprite.
void StartupState() {
  glClearColor(0, 0, 0, 1);
  glShadeModel(GL_SMOOTH);
  glGenTextures(kTextureSlots, textureIds);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void StartupProjection() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-1, 1, -1, 1, 1, 1500);
  glScalef(1, 1.33f, 1);
}

void IdentityProjection() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

class GlTest : public ::testing::Test {
 protected:
  void OpenAt(int width, int height) {
    ASSERT_TRUE(OffscreenOpen(width, height));
    ArenaInit(16000000);
    archiveWarnings = false;
    StartupState();
  }
  void SetUp() override { OpenAt(64, 64); }
  void TearDown() override { OffscreenClose(); }
};

// ---- The offscreen context ----

TEST_F(GlTest, ContextHasSixteenDepthBitsAndReadsBackTopRowFirst) {
  for (auto size : {std::pair<int, int>{640, 480}, {800, 600}, {37, 5}}) {
    SCOPED_TRACE(size.first);
    OpenAt(size.first, size.second);
    EXPECT_EQ(offscreenWidth, size.first);
    EXPECT_EQ(offscreenHeight, size.second);
    GLint depthBits = 0, viewport[4] = {};
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(depthBits, 16);
    EXPECT_EQ(viewport[2], size.first);
    EXPECT_EQ(viewport[3], size.second);
    // Red in the top half of the screen (positive y in device coordinates).
    glDisable(GL_TEXTURE_2D);
    IdentityProjection();
    glColor4f(1, 0, 0, 1);
    glRectf(-1, 0, 1, 1);
    Frame frame;
    EXPECT_EQ(frame.At(0, 0).r, 255);
    EXPECT_EQ(frame.At(0, size.second - 1).r, 0);
  }
}

// ---- Uploads ----

// Level-0 texels of the slot as GL holds them (red in byte 0), and its size.
struct SlotContents {
  int width = 0, height = 0;
  std::vector<unsigned int> texels;
  GLint minFilter = 0, magFilter = 0;
  int level1Width = 0;  // 0 when no mipmaps were built
};

SlotContents ReadSlot(int slot) {
  SlotContents s;
  glBindTexture(GL_TEXTURE_2D, textureIds[slot]);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &s.width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &s.height);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &s.level1Width);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &s.minFilter);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &s.magFilter);
  s.texels.resize(static_cast<size_t>(s.width) * s.height);
  if (!s.texels.empty()) glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, s.texels.data());
  return s;
}

// Members of the upload cases. Pictures are 2 x 2; file pixel i of "pic" is
// (blue 10+i, green 20+i, red 30+i).
std::vector<PackInput> UploadMembers() {
  Bytes pic;
  for (int i = 0; i < 4; ++i)
    pic.insert(pic.end(), {static_cast<unsigned char>(10 + i), static_cast<unsigned char>(20 + i),
                           static_cast<unsigned char>(30 + i)});
  Bytes greyMask = {0, 85, 170, 255};
  Bytes rgbMask;  // red 40+i, green and blue 1
  for (int i = 0; i < 4; ++i) rgbMask.insert(rgbMask.end(), {1, 1, static_cast<unsigned char>(40 + i)});
  return {
      {"xxx\\pic.tga", MakeTga(2, 2, 24, pic)},
      {"xxx\\mask-pic.tga", MakeTga(2, 2, 8, greyMask)},
      {"xxx\\rgbm.tga", MakeTga(2, 2, 24, pic)},
      {"xxx\\mask-rgbm.tga", MakeTga(2, 2, 24, rgbMask)},
      {"xxx\\big.tga", SolidTga24(4, 4, 9, 9, 9)},
      {"xxx\\small.tga", SolidTga24(4, 4, 9, 9, 9)},
      {"xxx\\mask-small.tga", MakeTga(2, 2, 8, greyMask)},  // fewer pixels than its picture
      {"xxx\\nomask.tga", SolidTga24(2, 2, 9, 9, 9)},
      {"xxx\\bad.tga", MakeTga(2, 2, 16, Bytes(8, 0))},
  };
}

unsigned int PicColour(int i) { return (30u + i) | (20u + i) << 8 | (10u + i) << 16; }

enum Upload { kTexture, kPlain, kTint };

struct UploadCase {
  const char* label;
  Upload routine;
  int mipmapFlag;  // LoadTexture and LoadPlainTexture
  int maskFlag;    // LoadTexture
  int tint[3];     // LoadTintMask
  const char* name;
  int width, height;
  // Expected: 0 x 0 when nothing is uploaded.
  int texWidth, texHeight;
  bool mipmapped;
  std::vector<unsigned int> texels;  // empty: not checked
};

class UploadTest : public GlTest, public ::testing::WithParamInterface<UploadCase> {};

TEST_P(UploadTest, SlotHoldsWhatTheRoutineMade) {
  UseTestArchive(UploadMembers());
  const UploadCase& c = GetParam();
  const int slot = 7;
  switch (c.routine) {
    case kTexture: LoadTexture(c.mipmapFlag, c.maskFlag, c.name, c.width, c.height, slot); break;
    case kPlain: LoadPlainTexture(c.mipmapFlag, c.name, c.width, c.height, slot); break;
    case kTint: LoadTintMask(c.tint[0], c.tint[1], c.tint[2], c.name, c.width, c.height, slot); break;
  }
  SlotContents s = ReadSlot(slot);
  EXPECT_EQ(s.width, c.texWidth);
  EXPECT_EQ(s.height, c.texHeight);
  if (c.texWidth == 0) return;
  EXPECT_EQ(s.minFilter, c.mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  EXPECT_EQ(s.magFilter, GL_LINEAR);
  EXPECT_EQ(s.level1Width, c.mipmapped ? c.texWidth / 2 : 0);
  if (!c.texels.empty()) {
    EXPECT_EQ(s.texels, c.texels);
  }
}

const unsigned int kOpaque = 0xFF000000u;

INSTANTIATE_TEST_SUITE_P(
    Routines, UploadTest,
    ::testing::Values(
        // Own alpha: 255 for a 24-bit picture, so the sprite is opaque.
        UploadCase{"ownAlpha", kTexture, 0, 0, {}, "pic.tga", 2, 2, 2, 2, false,
                   {PicColour(0) | kOpaque, PicColour(1) | kOpaque, PicColour(2) | kOpaque,
                    PicColour(3) | kOpaque}},
        UploadCase{"greyMask", kTexture, 0, 1, {}, "pic.tga", 2, 2, 2, 2, false,
                   {PicColour(0), PicColour(1) | 85u << 24, PicColour(2) | 170u << 24,
                    PicColour(3) | kOpaque}},
        // A 24-bit mask gives its red value.
        UploadCase{"rgbMask", kTexture, 0, 1, {}, "rgbm.tga", 2, 2, 2, 2, false,
                   {PicColour(0) | 40u << 24, PicColour(1) | 41u << 24, PicColour(2) | 42u << 24,
                    PicColour(3) | 43u << 24}},
        UploadCase{"mipmapped", kTexture, 1, 0, {}, "big.tga", 4, 4, 4, 4, true, {}},
        // Only the value 1 means yes.
        UploadCase{"mipmapFlag2", kTexture, 2, 0, {}, "big.tga", 4, 4, 4, 4, false, {}},
        UploadCase{"maskFlag2", kTexture, 0, 2, {}, "pic.tga", 2, 2, 2, 2, false,
                   {PicColour(0) | kOpaque, PicColour(1) | kOpaque, PicColour(2) | kOpaque,
                    PicColour(3) | kOpaque}},
        UploadCase{"plain", kPlain, 0, 0, {}, "pic.tga", 2, 2, 2, 2, false,
                   {PicColour(0) | kOpaque, PicColour(1) | kOpaque, PicColour(2) | kOpaque,
                    PicColour(3) | kOpaque}},
        UploadCase{"plainMipmapped", kPlain, 1, 0, {}, "big.tga", 4, 4, 4, 4, true, {}},
        // Tint masks: the colour everywhere, the mask's grey as alpha, always mipmapped.
        UploadCase{"tintBlack", kTint, 0, 0, {0, 0, 0}, "pic.tga", 2, 2, 2, 2, true,
                   {0u, 85u << 24, 170u << 24, kOpaque}},
        UploadCase{"tintColour", kTint, 0, 0, {255, 128, 1}, "pic.tga", 2, 2, 2, 2, true,
                   {0x000180FFu, 0x550180FFu, 0xAA0180FFu, 0xFF0180FFu}},
        // Sound behaviour where nothing sensible can be uploaded.
        UploadCase{"missingPicture", kTexture, 0, 0, {}, "absent.tga", 2, 2, 0, 0, false, {}},
        UploadCase{"missingMask", kTexture, 0, 1, {}, "nomask.tga", 2, 2, 0, 0, false, {}},
        UploadCase{"maskTooSmall", kTexture, 0, 1, {}, "small.tga", 4, 4, 0, 0, false, {}},
        UploadCase{"undecodable", kPlain, 0, 0, {}, "bad.tga", 2, 2, 0, 0, false, {}},
        UploadCase{"missingTintMask", kTint, 0, 0, {0, 0, 0}, "big.tga", 4, 4, 0, 0, false, {}},
        // A caller's size that differs from the picture's: the picture's own is uploaded.
        UploadCase{"sizeMismatch", kPlain, 0, 0, {}, "big.tga", 8, 8, 4, 4, false, {}}),
    [](const ::testing::TestParamInfo<UploadCase>& info) { return std::string(info.param.label); });

TEST_F(GlTest, UploadRefusesLongNamesAndBadSlots) {
  UseTestArchive(UploadMembers());
  std::string longest(79 - 4, 'a');  // "xxx\" + 75 letters + ".tga" = 83 characters
  LoadPlainTexture(0, (longest + ".tga").c_str(), 2, 2, 3);  // absent, but composed
  LoadPlainTexture(0, (longest + "a.tga").c_str(), 2, 2, 3);
  LoadPlainTexture(0, "pic.tga", 2, 2, 60);
  LoadPlainTexture(0, "pic.tga", 2, 2, -1);
  LoadTintMask(0, 0, 0, "pic.tga", 2, 2, 60);
  EXPECT_EQ(ReadSlot(3).width, 0);
}

// ---- Sprites ----

// One texture of width x 4 texels: rows 0-1 red, rows 2-3 blue, opaque unless
// `alpha` is given. Row 0 is the bottom edge of a sprite.
unsigned int RedBelowBlueTexture(unsigned char alpha = 255) {
  std::vector<unsigned int> texels(4 * 4);
  for (int i = 0; i < 16; ++i) texels[i] = (i < 8 ? 0x0000FFu : 0xFF0000u) | unsigned(alpha) << 24;
  glBindTexture(GL_TEXTURE_2D, textureIds[1]);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, 4, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  return textureIds[1];
}

unsigned int WhiteTexture(unsigned char alpha = 255) {
  std::vector<unsigned int> texels(4 * 4, 0x00FFFFFFu | unsigned(alpha) << 24);
  glBindTexture(GL_TEXTURE_2D, textureIds[2]);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, 4, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  return textureIds[2];
}

struct ScreenSize {
  int width, height;
};

class SpriteTest : public GlTest, public ::testing::WithParamInterface<ScreenSize> {
 protected:
  void SetUp() override { OpenAt(GetParam().width, GetParam().height); }
  int W() const { return GetParam().width; }
  int H() const { return GetParam().height; }
  // Virtual 640 x 480 coordinates to screen pixels.
  int Sx(double x) const { return static_cast<int>(std::lround(x * W() / 640.0)); }
  int Sy(double y) const { return static_cast<int>(std::lround(y * H() / 480.0)); }
  void ExpectBox(const std::vector<int>& box, double left, double top, double right, double bottom) {
    EXPECT_NEAR(box[0], left, 1);
    EXPECT_NEAR(box[1], top, 1);
    EXPECT_NEAR(box[2], right, 1);
    EXPECT_NEAR(box[3], bottom, 1);
  }
};

TEST_P(SpriteTest, FullScreenSpriteCoversTheViewportWithRowZeroAtTheBottom) {
  StartupProjection();  // any projection: sprites ignore it
  DrawSprite({0, 0, 640, 480, 1.0f}, RedBelowBlueTexture());
  Frame frame;
  EXPECT_EQ(frame.LitBox(), (std::vector<int>{0, H() / 2, W(), H()}));
  for (int x : {0, W() / 2, W() - 1}) {
    SCOPED_TRACE(x);
    Rgba bottom = frame.At(x, H() - H() / 4), top = frame.At(x, H() / 4);
    EXPECT_EQ(bottom.r, 255);
    EXPECT_EQ(bottom.b, 0);
    EXPECT_EQ(top.r, 0);
    EXPECT_EQ(top.b, 255);
  }
  // Window depth 0: with the depth test on, the sprite writes depth 0.
  glEnable(GL_DEPTH_TEST);
  glClear(GL_DEPTH_BUFFER_BIT);
  DrawSprite({0, 0, 640, 480, 1.0f}, WhiteTexture());
  float depth = 1;
  glReadPixels(W() / 2, H() / 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
  EXPECT_NEAR(depth, 0.0f, 1e-4);
}

TEST_P(SpriteTest, SpritesArePlacedAndClippedOnTheVirtualScreen) {
  struct Case {
    const char* label;
    SpriteRect rect;
    double left, top, right, bottom;  // expected lit box in virtual pixels; empty when right <= left
  };
  const Case cases[] = {
      {"centre", {160, 120, 320, 240, 1}, 160, 120, 480, 360},
      {"negativeX", {-320, 0, 640, 480, 1}, 0, 0, 320, 480},
      {"belowScreen", {0, 480, 640, 200, 1}, 0, 0, 0, 0},
      {"partlyBelow", {0, 400, 640, 200, 1}, 0, 400, 640, 480},
  };
  unsigned int white = WhiteTexture();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    glClear(GL_COLOR_BUFFER_BIT);
    DrawSprite(c.rect, white);
    std::vector<int> box = Frame().LitBox();
    if (c.right <= c.left) {
      EXPECT_EQ(box, (std::vector<int>{W(), H(), 0, 0}));  // nothing lit
    } else {
      ExpectBox(box, Sx(c.left), Sy(c.top), Sx(c.right), Sy(c.bottom));
    }
  }
}

TEST_P(SpriteTest, RotatedSpriteCentreAndSizeFollowTheProjection) {
  unsigned int white = WhiteTexture();
  // Identity projection: y centre and height shrink by 1.33; x=320, y=319.2 is
  // the centre of the viewport.
  IdentityProjection();
  DrawSpriteRotated({320, 319.2f, 320, 319.2f, 1}, white, 0);
  ExpectBox(Frame().LitBox(), W() / 4.0, H() / 4.0, 3 * W() / 4.0, 3 * H() / 4.0);

  // A quarter turn swaps the half sizes in device units.
  glClear(GL_COLOR_BUFFER_BIT);
  DrawSpriteRotated({320, 319.2f, 320, 159.6f, 1}, white, 90);
  ExpectBox(Frame().LitBox(), 3 * W() / 8.0, H() / 4.0, 5 * W() / 8.0, 3 * H() / 4.0);
  // Counter-clockwise: the bottom edge (texture row 0, red) turns to the right.
  glClear(GL_COLOR_BUFFER_BIT);
  DrawSpriteRotated({320, 319.2f, 320, 159.6f, 1}, RedBelowBlueTexture(), 90);
  Frame turned;
  EXPECT_EQ(turned.At(W() / 2 + W() / 16, H() / 2).r, 255);
  EXPECT_EQ(turned.At(W() / 2 - W() / 16, H() / 2).b, 255);

  // Start-up projection: at eye depth -1 the y scale of 1.33 cancels the
  // division, so the size is w x h virtual pixels; the centre's device y is
  // 1.33 - 2y/480, i.e. 79.2 virtual pixels above y.
  StartupProjection();
  glMatrixMode(GL_MODELVIEW);
  glClear(GL_COLOR_BUFFER_BIT);
  DrawSpriteRotated({320, 300, 200, 100, 1}, white, 0);
  double centreY = 300 - 0.33 * 240;
  ExpectBox(Frame().LitBox(), Sx(220), Sy(centreY - 50), Sx(420), Sy(centreY + 50));
}

TEST_P(SpriteTest, ColorRectWashesTheWholeScreen) {
  struct Case {
    const char* label;
    int code;
    Rgba expected;
  };
  const Case cases[] = {
      {"white", 1, {255, 255, 255, 255}},
      {"black", 0, {0, 0, 0, 255}},
      {"orangeRed", 2, {186, 38, 0, 255}},
      {"keepsCurrentColour", 3, {0, 255, 0, 255}},
  };
  for (bool startup : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.label) + (startup ? " startup projection" : " identity"));
      if (startup) StartupProjection(); else IdentityProjection();
      glClearColor(0.2f, 0.4f, 0.6f, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      glColor4f(0, 1, 0, 1);
      DrawColorRect(1.0f, c.code);
      Frame frame;
      for (auto p : {std::pair<int, int>{0, 0}, {W() - 1, H() - 1}, {W() / 2, H() / 2}}) {
        Rgba got = frame.At(p.first, p.second);
        EXPECT_NEAR(got.r, c.expected.r, 1);
        EXPECT_NEAR(got.g, c.expected.g, 1);
        EXPECT_NEAR(got.b, c.expected.b, 1);
      }
    }
  }
}

TEST_P(SpriteTest, AlphaModulatesAndIsClamped) {
  struct Case {
    const char* label;
    unsigned char textureAlpha;
    float alpha;
    int expectedRed;  // white sprite over black
  };
  const Case cases[] = {
      {"opaque", 255, 1.0f, 255},
      {"invisible", 255, 0.0f, 0},
      {"half", 255, 0.5f, 128},
      {"textureTimesRect", 128, 0.5f, 64},
      // The colour's alpha is clamped to 1 before it meets the texture.
      {"clampedAboveOne", 128, 2.0f, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    glClear(GL_COLOR_BUFFER_BIT);
    DrawSprite({0, 0, 640, 480, c.alpha}, WhiteTexture(c.textureAlpha));
    EXPECT_NEAR(Frame().At(W() / 2, H() / 2).r, c.expectedRed, 2);
  }
  // A colour wash above 1 is fully opaque.
  glClear(GL_COLOR_BUFFER_BIT);
  DrawColorRect(3.0f, 1);
  EXPECT_EQ(Frame().At(0, 0).r, 255);
}

INSTANTIATE_TEST_SUITE_P(Modes, SpriteTest, ::testing::Values(ScreenSize{640, 480}, ScreenSize{800, 600}),
                         [](const ::testing::TestParamInfo<ScreenSize>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// ---- State left behind ----

struct GlState {
  GLint blendSrc, blendDst, matrixMode, modelviewDepth, projectionDepth;
  GLfloat modelview[16], projection[16], colour[4];
  GLboolean blend, texture;
};

GlState Snapshot() {
  GlState s;
  glGetIntegerv(GL_BLEND_SRC, &s.blendSrc);
  glGetIntegerv(GL_BLEND_DST, &s.blendDst);
  glGetIntegerv(GL_MATRIX_MODE, &s.matrixMode);
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &s.modelviewDepth);
  glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &s.projectionDepth);
  glGetFloatv(GL_MODELVIEW_MATRIX, s.modelview);
  glGetFloatv(GL_PROJECTION_MATRIX, s.projection);
  glGetFloatv(GL_CURRENT_COLOR, s.colour);
  s.blend = glIsEnabled(GL_BLEND);
  s.texture = glIsEnabled(GL_TEXTURE_2D);
  return s;
}

TEST_F(GlTest, RoutinesLeaveTheDocumentedState) {
  struct Case {
    const char* label;
    void (*draw)();
    float colourAlpha;  // alpha of the current colour afterwards
  };
  const Case cases[] = {
      {"DrawSprite", [] { DrawSprite({10, 20, 30, 40, 0.25f}, textureIds[1]); }, 0.25f},
      {"DrawSpriteRotated", [] { DrawSpriteRotated({10, 20, 30, 40, 0.5f}, textureIds[1], 30); }, 0.5f},
      {"DrawColorRect", [] { DrawColorRect(0.75f, 2); }, 0.75f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The start-up leaves the projection selected and additive blending, with a
    // non-trivial matrix on each stack.
    StartupProjection();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(10, 1, 0, 0);
    glMatrixMode(GL_PROJECTION);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDisable(GL_BLEND);
    glEnable(GL_BLEND);
    GlState before = Snapshot();
    c.draw();
    GlState after = Snapshot();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(after.blendSrc, GL_SRC_ALPHA);
    EXPECT_EQ(after.blendDst, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(after.matrixMode, GL_MODELVIEW);
    EXPECT_EQ(after.modelviewDepth, before.modelviewDepth);
    EXPECT_EQ(after.projectionDepth, before.projectionDepth);
    EXPECT_TRUE(std::equal(after.modelview, after.modelview + 16, before.modelview));
    EXPECT_TRUE(std::equal(after.projection, after.projection + 16, before.projection));
    EXPECT_FLOAT_EQ(after.colour[3], c.colourAlpha);
    EXPECT_TRUE(after.blend);
    EXPECT_TRUE(after.texture);
  }
  // DrawColorRect switches blending on if it was off.
  glDisable(GL_BLEND);
  DrawColorRect(0.5f, 0);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

TEST(IntMaxTest, LargerOfTwo) {
  EXPECT_EQ(IntMax(0, 100), 100);
  EXPECT_EQ(IntMax(0, -25), 0);
  EXPECT_EQ(IntMax(-3, -7), -3);
  EXPECT_EQ(IntMax(INT32_MIN, INT32_MAX), INT32_MAX);
}

}  // namespace
