// Small raster toolkit for the show's pictures: float images, shapes with
// anti-aliased edges, gradients, noise, blur, a bitmap font of our own, and
// writers for uncompressed TGA and JPEG.
//
// Images are stored top row first (as one draws them); the TGA writer flips
// them into the bottom-left origin the show's reader expects. Everything is
// deterministic: noise is a hash of integer coordinates and a seed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace raster {

struct Colour {
  float r = 0, g = 0, b = 0;
};
Colour Mix(Colour a, Colour b, float t);
Colour Hex(uint32_t rgb);  // 0xRRGGBB

// One channel of coverage or grey, 0..1.
struct Mask {
  int w = 0, h = 0;
  std::vector<float> v;
  Mask() = default;
  Mask(int width, int height, float fill = 0.0f) : w(width), h(height), v(width * height, fill) {}
  float& At(int x, int y) { return v[y * w + x]; }
  float At(int x, int y) const { return v[y * w + x]; }
  float Sample(float x, float y) const;  // bilinear, clamped at the edges
};

struct Image {
  int w = 0, h = 0;
  std::vector<Colour> px;
  Image() = default;
  Image(int width, int height, Colour fill = {}) : w(width), h(height), px(width * height, fill) {}
  Colour& At(int x, int y) { return px[y * w + x]; }
  const Colour& At(int x, int y) const { return px[y * w + x]; }
};

// ---- Fills ----
void VerticalGradient(Image& img, Colour top, Colour bottom);
void RadialGlow(Image& img, float cx, float cy, float radius, Colour c, float strength);
// Paints `c` over img with coverage m × opacity.
void Paint(Image& img, const Mask& m, Colour c, float opacity = 1.0f);
// Paints with a vertical gradient from `top` to `bottom` between rows y0 and y1.
void PaintGradient(Image& img, const Mask& m, Colour top, Colour bottom, float y0, float y1,
                   float opacity = 1.0f);
// Adds c × coverage (light).
void AddLight(Image& img, const Mask& m, Colour c, float gain);

// ---- Noise ----
float Hash(int x, int y, uint32_t seed);                 // 0..1
float ValueNoise(float x, float y, uint32_t seed);       // smooth, 0..1
float Fbm(float x, float y, int octaves, uint32_t seed); // 0..1 roughly

// ---- Shapes, drawn into a mask with max() so overlaps stay at 1 ----
void FillCircle(Mask& m, float cx, float cy, float r, float value = 1.0f);
void FillEllipse(Mask& m, float cx, float cy, float rx, float ry, float value = 1.0f);
void FillRoundRect(Mask& m, float x0, float y0, float x1, float y1, float radius, float value = 1.0f);
void FillPolygon(Mask& m, const std::vector<float>& xy, float value = 1.0f);  // x, y pairs
void FillCapsule(Mask& m, float x0, float y0, float x1, float y1, float r, float value = 1.0f);
void Subtract(Mask& m, const Mask& hole);  // m × (1 - hole)
void MaxInto(Mask& m, const Mask& other, float gain = 1.0f);

// ---- Filters ----
Mask Blur(const Mask& m, float sigma);  // three box passes ≈ gaussian
Image Blur(const Image& img, float sigma);
Mask Grow(const Mask& m, float radius);  // soft dilation: blur then stretch
Mask Downsample(const Mask& m, int factor);
Mask Threshold(const Mask& m, float level, float softness);

// ---- Text: a 5×7 bitmap font drawn smooth at any size ----
// Width in font units (6 per character, 1 between characters) of `text`.
int TextUnits(const std::string& text);
// Draws text with its top-left corner at (x, y); one font unit is `scale`
// pixels. The cells are rounded so that big letters do not look blocky.
void DrawText(Mask& m, const std::string& text, float x, float y, float scale);
// Centred on (cx, cy).
void DrawTextCentred(Mask& m, const std::string& text, float cx, float cy, float scale);
// Crisp one-pixel-per-unit text (small sizes, the crawl).
void DrawTextPixels(Mask& m, const std::string& text, int x, int y);

// ---- Output ----
// 24-bit, 32-bit (colour + alpha mask) and 8-bit grey TGA, bottom-left origin.
bool WriteTga24(const std::string& path, const Image& img);
bool WriteTga32(const std::string& path, const Image& img, const Mask& alpha);
bool WriteTga8(const std::string& path, const Mask& grey);
bool WriteJpeg(const std::string& path, const Image& img, int quality);

}  // namespace raster
