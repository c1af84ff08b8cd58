// Raster toolkit (see raster.h).
#include "content/pictures/raster.h"

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace raster {

namespace {

float Clamp01(float x) { return x < 0 ? 0 : (x > 1 ? 1 : x); }

// Hermite ease between e0 and e1: with e0=0.3, e1=0.7, x=0.4 gives t=0.25 and 0.0625*2.5=0.15625,
// while anything at or past either end gives 0 or 1.
float SmoothStep(float e0, float e1, float x) {
  float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

// Coverage of the pixel [px, px+1) x [py, py+1) by a shape given as a signed
// distance (negative inside): a one-pixel ramp across the edge.
float EdgeCoverage(float signedDistance) { return Clamp01(0.5f - signedDistance); }

}  // namespace

// Plain linear blend that does not clamp t, so t=0 returns a, t=1 returns b and values outside
// [0,1] extrapolate; callers that need a bounded blend clamp t first.
Colour Mix(Colour a, Colour b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Takes 0xRRGGBB with the top byte ignored, e.g. 0xFF8000 gives r=1, g=128/255 (about 0.502), b=0.
Colour Hex(uint32_t rgb) {
  return {((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f};
}

float Mask::Sample(float x, float y) const {
  x = std::clamp(x, 0.0f, static_cast<float>(w - 1));
  y = std::clamp(y, 0.0f, static_cast<float>(h - 1));
  int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
  int x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
  float fx = x - x0, fy = y - y0;
  float top = At(x0, y0) * (1 - fx) + At(x1, y0) * fx;
  float bottom = At(x0, y1) * (1 - fx) + At(x1, y1) * fx;
  return top * (1 - fy) + bottom * fy;
}

// ---- Fills ----

void VerticalGradient(Image& img, Colour top, Colour bottom) {
  for (int y = 0; y < img.h; ++y) {
    // Row 0 gets top and row h-1 gets bottom; a one-row image would divide by zero, so it takes
    // top.
    Colour c = Mix(top, bottom, img.h > 1 ? static_cast<float>(y) / (img.h - 1) : 0.0f);
    for (int x = 0; x < img.w; ++x) img.At(x, y) = c;
  }
}

void RadialGlow(Image& img, float cx, float cy, float radius, Colour c, float strength) {
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x) {
      // Distance from the pixel centre, measured in units of radius.
      float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / radius;
      // Gaussian-like falloff: at d=1 the gain is exp(-2.5), about 0.082 of strength. The glow is
      // added without clamping, so channels can exceed 1 until ToByte clamps them on output.
      float k = strength * std::exp(-d * d * 2.5f);
      Colour& p = img.At(x, y);
      p.r += c.r * k;
      p.g += c.g * k;
      p.b += c.b * k;
    }
}

void Paint(Image& img, const Mask& m, Colour c, float opacity) {
  // Indexes image and mask with the same flat index, so both must have the same size; coverage
  // times opacity is clamped so Mix never overshoots the target colour.
  for (size_t i = 0; i < img.px.size(); ++i) img.px[i] = Mix(img.px[i], c, Clamp01(m.v[i] * opacity));
}

void PaintGradient(Image& img, const Mask& m, Colour top, Colour bottom, float y0, float y1,
                   float opacity) {
  for (int y = 0; y < img.h; ++y) {
    // The colour is top at row y0 and bottom at row y1, held constant above and below that band,
    // and computed once per row.
    Colour c = Mix(top, bottom, Clamp01((y - y0) / (y1 - y0)));
    for (int x = 0; x < img.w; ++x) {
      Colour& p = img.At(x, y);
      p = Mix(p, c, Clamp01(m.At(x, y) * opacity));
    }
  }
}

void AddLight(Image& img, const Mask& m, Colour c, float gain) {
  for (size_t i = 0; i < img.px.size(); ++i) {
    // Additive like RadialGlow but shaped by the mask, and likewise unclamped.
    float k = m.v[i] * gain;
    img.px[i].r += c.r * k;
    img.px[i].g += c.g * k;
    img.px[i].b += c.b * k;
  }
}

// ---- Noise ----

float Hash(int x, int y, uint32_t seed) {
  // Mixes seed and cell coordinates by multiplication and xor-shifts into 32 bits.
  uint32_t h = seed * 0x9E3779B1u ^ static_cast<uint32_t>(x) * 0x85EBCA77u ^
               static_cast<uint32_t>(y) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  // Keeps the top 24 bits and divides by 2^24, so the result lies in [0,1) and is exactly
  // representable as a float.
  return (h >> 8) * (1.0f / 16777216.0f);
}

float ValueNoise(float x, float y, uint32_t seed) {
  // floor rather than truncation, so x=-0.3 lands in cell -1 with fx=0.7 instead of cell 0.
  int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
  float fx = x - xi, fy = y - yi;
  // Fade curve so the interpolated surface has no slope jump at cell borders.
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  float a = Hash(xi, yi, seed), b = Hash(xi + 1, yi, seed);
  float c = Hash(xi, yi + 1, seed), d = Hash(xi + 1, yi + 1, seed);
  return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}

float Fbm(float x, float y, int octaves, uint32_t seed) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    // Each octave uses its own seed, and its coordinates are scaled by 2.03 and shifted so lattice
    // points of successive octaves do not line up.
    sum += amp * ValueNoise(x, y, seed + i * 101u);
    norm += amp;
    x = x * 2.03f + 17.1f;
    y = y * 2.03f + 3.7f;
    amp *= 0.5f;
  }
  // Dividing by the summed amplitudes keeps the result in [0,1): for three octaves norm is
  // 0.5+0.25+0.125=0.875.
  return sum / norm;
}

// ---- Shapes ----

void FillCircle(Mask& m, float cx, float cy, float r, float value) { FillEllipse(m, cx, cy, r, r, value); }

void FillEllipse(Mask& m, float cx, float cy, float rx, float ry, float value) {
  // The box is padded by two pixels so the one-pixel edge ramp is not cut off, then clipped to the
  // mask.
  int x0 = std::max(0, static_cast<int>(cx - rx - 2)), x1 = std::min(m.w, static_cast<int>(cx + rx + 2));
  int y0 = std::max(0, static_cast<int>(cy - ry - 2)), y1 = std::min(m.h, static_cast<int>(cy + ry + 2));
  float rmin = std::min(rx, ry);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      float dx = (x + 0.5f - cx) / rx, dy = (y + 0.5f - cy) / ry;
      // Exact signed distance for a circle, approximate for an ellipse: with r=10 a pixel centre
      // 10.5 away gives d=0.5 and coverage 0.
      float d = (std::sqrt(dx * dx + dy * dy) - 1.0f) * rmin;  // approximate distance
      float& p = m.At(x, y);
      // Max compositing, so overlapping shapes form a union and never exceed value.
      p = std::max(p, EdgeCoverage(d) * value);
    }
}

void FillRoundRect(Mask& m, float x0, float y0, float x1, float y1, float radius, float value) {
  float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
  // Half extents of the inner box whose corners are the centres of the corner arcs.
  float hx = (x1 - x0) * 0.5f - radius, hy = (y1 - y0) * 0.5f - radius;
  int ix0 = std::max(0, static_cast<int>(x0 - 1)), ix1 = std::min(m.w, static_cast<int>(x1 + 2));
  int iy0 = std::max(0, static_cast<int>(y0 - 1)), iy1 = std::min(m.h, static_cast<int>(y1 + 2));
  for (int y = iy0; y < iy1; ++y)
    for (int x = ix0; x < ix1; ++x) {
      float qx = std::fabs(x + 0.5f - cx) - hx, qy = std::fabs(y + 0.5f - cy) - hy;
      float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
      // qx and qy are distances past the inner box; outside is the length of their positive parts,
      // inside the larger of them when both are negative. For a 0..20 box with radius 4, hx=6 and
      // the pixel at x=0, y=10 has qx=3.5, qy=-5.5, d=-0.5, so coverage is 1.
      float inside = std::min(std::max(qx, qy), 0.0f);
      float& p = m.At(x, y);
      p = std::max(p, EdgeCoverage(outside + inside - radius) * value);
    }
}

void FillPolygon(Mask& m, const std::vector<float>& xy, float value) {
  // 4x4 supersampled even-odd fill.
  int n = static_cast<int>(xy.size() / 2);
  // Bounding box of the vertices; xy holds x,y pairs, so an odd trailing value is ignored.
  float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
  for (int i = 0; i < n; ++i) {
    minX = std::min(minX, xy[2 * i]);
    maxX = std::max(maxX, xy[2 * i]);
    minY = std::min(minY, xy[2 * i + 1]);
    maxY = std::max(maxY, xy[2 * i + 1]);
  }
  int x0 = std::max(0, static_cast<int>(minX) - 1), x1 = std::min(m.w, static_cast<int>(maxX) + 2);
  int y0 = std::max(0, static_cast<int>(minY) - 1), y1 = std::min(m.h, static_cast<int>(maxY) + 2);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      int inside = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
          // Sixteen sample points per pixel, each at the centre of a quarter-pixel cell.
          float px = x + (sx + 0.5f) / 4, py = y + (sy + 0.5f) / 4;
          bool in = false;
          // j trails i, so the closing edge from the last vertex back to the first is included.
          for (int i = 0, j = n - 1; i < n; j = i++) {
            float xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
            // The straddle test runs first, so the division only happens when yj differs from yi;
            // each crossing to the right of the sample flips the parity.
            if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) in = !in;
          }
          inside += in;
        }
      float& p = m.At(x, y);
      // Coverage comes in sixteenths of value.
      p = std::max(p, inside / 16.0f * value);
    }
}

void FillCapsule(Mask& m, float x0, float y0, float x1, float y1, float r, float value) {
  int ix0 = std::max(0, static_cast<int>(std::min(x0, x1) - r - 2));
  int ix1 = std::min(m.w, static_cast<int>(std::max(x0, x1) + r + 2));
  int iy0 = std::max(0, static_cast<int>(std::min(y0, y1) - r - 2));
  int iy1 = std::min(m.h, static_cast<int>(std::max(y0, y1) + r + 2));
  float dx = x1 - x0, dy = y1 - y0;
  float len2 = dx * dx + dy * dy;
  for (int y = iy0; y < iy1; ++y)
    for (int x = ix0; x < ix1; ++x) {
      float px = x + 0.5f - x0, py = y + 0.5f - y0;
      // Projects the pixel centre onto the segment and clamps it to the ends; a zero-length
      // segment falls back to a circle around (x0,y0).
      float t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0f, 1.0f) : 0.0f;
      float d = std::hypot(px - t * dx, py - t * dy) - r;
      float& p = m.At(x, y);
      p = std::max(p, EdgeCoverage(d) * value);
    }
}

void Subtract(Mask& m, const Mask& hole) {
  // Hole 1 clears a pixel and 0.5 halves it; both masks must be the same size.
  for (size_t i = 0; i < m.v.size(); ++i) m.v[i] *= 1 - Clamp01(hole.v[i]);
}

void MaxInto(Mask& m, const Mask& other, float gain) {
  for (size_t i = 0; i < m.v.size(); ++i) m.v[i] = std::max(m.v[i], other.v[i] * gain);
}

// ---- Filters ----

namespace {

// One box pass along rows (stride 1) or columns (stride w), edges clamped.
void BoxPass(std::vector<float>& data, int w, int h, int radius, bool horizontal) {
  // len is the length of one line, lines the number of lines to filter.
  int len = horizontal ? w : h, lines = horizontal ? h : w;
  std::vector<float> line(len), out(len);
  float norm = 1.0f / (2 * radius + 1);
  for (int l = 0; l < lines; ++l) {
    for (int i = 0; i < len; ++i) line[i] = horizontal ? data[l * w + i] : data[i * w + l];
    float acc = 0;
    // Window sum for out[0], with indices before the start clamped so the edge value is repeated.
    for (int i = -radius; i <= radius; ++i) acc += line[std::clamp(i, 0, len - 1)];
    for (int i = 0; i < len; ++i) {
      out[i] = acc * norm;
      // Slides the window by adding the sample that enters and dropping the one that leaves, so
      // the cost does not grow with radius. With radius 1, [1,2,3] becomes [4/3, 2, 8/3].
      acc += line[std::min(i + radius + 1, len - 1)] - line[std::max(i - radius, 0)];
    }
    // Written back only after the whole line is done, so in-place filtering never reads its own
    // output.
    for (int i = 0; i < len; ++i) (horizontal ? data[l * w + i] : data[i * w + l]) = out[i];
  }
}

int BoxRadius(float sigma) {
  // Each box of width w adds variance (w²-1)/12, so three passes match sigma when w = sqrt(4σ²+1);
  // sigma=2 gives 4.12, radius lround(1.56)=2, width 5.
  float width = std::sqrt(4 * sigma * sigma + 1);
  return std::max(1, static_cast<int>(std::lround((width - 1) * 0.5f)));
}

}  // namespace

Mask Blur(const Mask& m, float sigma) {
  Mask out = m;
  // Very small sigmas return an unchanged copy rather than use a radius-1 box.
  if (sigma < 0.4f) return out;
  int r = BoxRadius(sigma);
  // Three horizontal-then-vertical pairs of box passes approximate a Gaussian.
  for (int pass = 0; pass < 3; ++pass) {
    BoxPass(out.v, out.w, out.h, r, true);
    BoxPass(out.v, out.w, out.h, r, false);
  }
  return out;
}

Image Blur(const Image& img, float sigma) {
  Image out = img;
  Mask ch(img.w, img.h);
  for (int c = 0; c < 3; ++c) {
    // Copies one channel into the scratch mask, blurs it and writes it back into the copy.
    for (size_t i = 0; i < img.px.size(); ++i) ch.v[i] = c == 0 ? img.px[i].r : c == 1 ? img.px[i].g : img.px[i].b;
    Mask b = Blur(ch, sigma);
    for (size_t i = 0; i < img.px.size(); ++i) (c == 0 ? out.px[i].r : c == 1 ? out.px[i].g : out.px[i].b) = b.v[i];
  }
  return out;
}

Mask Grow(const Mask& m, float radius) {
  Mask b = Blur(m, radius * 0.6f);
  // Tripling then clamping turns anything blurred to a third or more into full coverage, so the
  // shape spreads outward; a pixel blurred to 0.2 becomes 0.6.
  for (float& x : b.v) x = Clamp01(x * 3.0f);
  return b;
}

Mask Downsample(const Mask& m, int factor) {
  // Integer division drops leftover edge pixels: 101x50 with factor 2 gives 50x25 and ignores
  // column 100.
  Mask out(m.w / factor, m.h / factor);
  for (int y = 0; y < out.h; ++y)
    for (int x = 0; x < out.w; ++x) {
      float s = 0;
      for (int j = 0; j < factor; ++j)
        for (int i = 0; i < factor; ++i) s += m.At(x * factor + i, y * factor + j);
      out.At(x, y) = s / (factor * factor);
    }
  return out;
}

Mask Threshold(const Mask& m, float level, float softness) {
  Mask out = m;
  // Soft step centred on level; values beyond level±softness become 0 or 1.
  for (float& x : out.v) x = SmoothStep(level - softness, level + softness, x);
  return out;
}

// ---- Font ----

namespace {

// 5x7 glyphs, one row per byte from the top, bit 4 the leftmost column.
struct Glyph {
  char ch;
  // Seven rows, the low five bits of each used.
  unsigned char rows[7];
};

// clang-format off
const Glyph kFont[] = {
  {'A', {0x0E,0x11,0x11,0x1F,0x11,0x11,0x11}}, {'B', {0x1E,0x11,0x11,0x1E,0x11,0x11,0x1E}},
  {'C', {0x0E,0x11,0x10,0x10,0x10,0x11,0x0E}}, {'D', {0x1E,0x11,0x11,0x11,0x11,0x11,0x1E}},
  {'E', {0x1F,0x10,0x10,0x1E,0x10,0x10,0x1F}}, {'F', {0x1F,0x10,0x10,0x1E,0x10,0x10,0x10}},
  {'G', {0x0E,0x11,0x10,0x17,0x11,0x11,0x0F}}, {'H', {0x11,0x11,0x11,0x1F,0x11,0x11,0x11}},
  {'I', {0x0E,0x04,0x04,0x04,0x04,0x04,0x0E}}, {'J', {0x07,0x02,0x02,0x02,0x02,0x12,0x0C}},
  {'K', {0x11,0x12,0x14,0x18,0x14,0x12,0x11}}, {'L', {0x10,0x10,0x10,0x10,0x10,0x10,0x1F}},
  {'M', {0x11,0x1B,0x15,0x15,0x11,0x11,0x11}}, {'N', {0x11,0x11,0x19,0x15,0x13,0x11,0x11}},
  {'O', {0x0E,0x11,0x11,0x11,0x11,0x11,0x0E}}, {'P', {0x1E,0x11,0x11,0x1E,0x10,0x10,0x10}},
  {'Q', {0x0E,0x11,0x11,0x11,0x15,0x12,0x0D}}, {'R', {0x1E,0x11,0x11,0x1E,0x14,0x12,0x11}},
  {'S', {0x0F,0x10,0x10,0x0E,0x01,0x01,0x1E}}, {'T', {0x1F,0x04,0x04,0x04,0x04,0x04,0x04}},
  {'U', {0x11,0x11,0x11,0x11,0x11,0x11,0x0E}}, {'V', {0x11,0x11,0x11,0x11,0x11,0x0A,0x04}},
  {'W', {0x11,0x11,0x11,0x15,0x15,0x15,0x0A}}, {'X', {0x11,0x11,0x0A,0x04,0x0A,0x11,0x11}},
  {'Y', {0x11,0x11,0x0A,0x04,0x04,0x04,0x04}}, {'Z', {0x1F,0x01,0x02,0x04,0x08,0x10,0x1F}},
  {'0', {0x0E,0x11,0x13,0x15,0x19,0x11,0x0E}}, {'1', {0x04,0x0C,0x04,0x04,0x04,0x04,0x0E}},
  {'2', {0x0E,0x11,0x01,0x02,0x04,0x08,0x1F}}, {'3', {0x1F,0x02,0x04,0x02,0x01,0x11,0x0E}},
  {'4', {0x02,0x06,0x0A,0x12,0x1F,0x02,0x02}}, {'5', {0x1F,0x10,0x1E,0x01,0x01,0x11,0x0E}},
  {'6', {0x06,0x08,0x10,0x1E,0x11,0x11,0x0E}}, {'7', {0x1F,0x01,0x02,0x04,0x08,0x08,0x08}},
  {'8', {0x0E,0x11,0x11,0x0E,0x11,0x11,0x0E}}, {'9', {0x0E,0x11,0x11,0x0F,0x01,0x02,0x0C}},
  {'.', {0x00,0x00,0x00,0x00,0x00,0x0C,0x0C}}, {',', {0x00,0x00,0x00,0x00,0x0C,0x04,0x08}},
  {'!', {0x04,0x04,0x04,0x04,0x04,0x00,0x04}}, {'?', {0x0E,0x11,0x01,0x02,0x04,0x00,0x04}},
  {':', {0x00,0x0C,0x0C,0x00,0x0C,0x0C,0x00}}, {'-', {0x00,0x00,0x00,0x1F,0x00,0x00,0x00}},
  {'\'',{0x04,0x04,0x08,0x00,0x00,0x00,0x00}}, {'/', {0x00,0x01,0x02,0x04,0x08,0x10,0x00}},
  {'&', {0x0C,0x12,0x14,0x08,0x15,0x12,0x0D}}, {'(', {0x02,0x04,0x08,0x08,0x08,0x04,0x02}},
  {')', {0x08,0x04,0x02,0x02,0x02,0x04,0x08}}, {'+', {0x00,0x04,0x04,0x1F,0x04,0x04,0x00}},
  {'=', {0x00,0x00,0x1F,0x00,0x1F,0x00,0x00}}, {'"', {0x0A,0x0A,0x00,0x00,0x00,0x00,0x00}},
  {'*', {0x00,0x15,0x0E,0x1F,0x0E,0x15,0x00}}, {'#', {0x0A,0x0A,0x1F,0x0A,0x1F,0x0A,0x0A}},
  {'@', {0x0A,0x1F,0x1F,0x1F,0x0E,0x04,0x00}},  // a heart
};
// clang-format on

const Glyph* FindGlyph(char c) {
  // Lowercase letters are folded to uppercase, the case the table holds.
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const Glyph& g : kFont)
    if (g.ch == c) return &g;
  return nullptr;  // space and anything unknown
}

// Adds the exact area of each lit cell over each pixel (box coverage).
void DrawCells(Mask& m, const std::string& text, float x, float y, float scale) {
  for (size_t i = 0; i < text.size(); ++i) {
    const Glyph* g = FindGlyph(text[i]);
    if (!g) continue;
    // Each character slot, drawn or blank, advances six cells (five columns plus a gap) times
    // scale.
    float gx = x + i * 6 * scale;
    for (int row = 0; row < 7; ++row)
      for (int col = 0; col < 5; ++col) {
        // 0x10>>col selects bit 4 for column 0 and bit 0 for column 4.
        if (!(g->rows[row] & (0x10 >> col))) continue;
        float cx0 = gx + col * scale, cx1 = cx0 + scale;
        float cy0 = y + row * scale, cy1 = cy0 + scale;
        for (int py = std::max(0, static_cast<int>(cy0)); py < std::min(m.h, static_cast<int>(std::ceil(cy1))); ++py)
          for (int px = std::max(0, static_cast<int>(cx0)); px < std::min(m.w, static_cast<int>(std::ceil(cx1))); ++px) {
            // Exact overlap of the cell with this pixel: with scale 1.5 a cell spanning 1.5..3.0
            // gives pixel 1 half coverage and pixel 2 full.
            float ox = std::min(cx1, px + 1.0f) - std::max(cx0, static_cast<float>(px));
            float oy = std::min(cy1, py + 1.0f) - std::max(cy0, static_cast<float>(py));
            // Sums partial areas from neighbouring cells, capped at 1.
            if (ox > 0 && oy > 0) m.At(px, py) = std::min(1.0f, m.At(px, py) + ox * oy);
          }
      }
  }
}

}  // namespace

// Width in cell units without a trailing gap: "AB" is 11.
int TextUnits(const std::string& text) { return text.empty() ? 0 : static_cast<int>(text.size()) * 6 - 1; }

void DrawText(Mask& m, const std::string& text, float x, float y, float scale) {
  // Drawn into a scratch mask first, so the rounding blur touches only this text before it is
  // max-merged into m.
  Mask cells(m.w, m.h);
  DrawCells(cells, text, x, y, scale);
  if (scale >= 2.5f) {
    // Rounding: blur the blocky cells and cut at half height; corners round
    // off and diagonal steps join into strokes.
    float sigma = scale * 0.3f;
    Mask soft = Blur(cells, sigma);
    // Softness shrinks as sigma grows, capped at 0.45: scale 4 gives sigma 1.2 and softness about
    // 0.208.
    cells = Threshold(soft, 0.5f, std::min(0.45f, 0.25f / sigma));
  }
  MaxInto(m, cells);
}

void DrawTextCentred(Mask& m, const std::string& text, float cx, float cy, float scale) {
  // "HI" at scale 2 is 22 pixels wide and 14 high, so it starts at cx-11, cy-7.
  DrawText(m, text, cx - TextUnits(text) * scale * 0.5f, cy - 7 * scale * 0.5f, scale);
}

// Scale 1 at whole-pixel positions lines each lit cell up with one pixel, and the rounding step is
// skipped.
void DrawTextPixels(Mask& m, const std::string& text, int x, int y) { DrawCells(m, text, static_cast<float>(x), static_cast<float>(y), 1.0f); }

// ---- Output ----

namespace {

// Clamps first, so out-of-range values saturate; 0.5 rounds to 128.
unsigned char ToByte(float x) { return static_cast<unsigned char>(std::lround(Clamp01(x) * 255.0f)); }

bool WriteTga(const std::string& path, int w, int h, int depth, const std::vector<unsigned char>& pixels) {
  unsigned char header[18] = {};
  header[2] = depth == 8 ? 3 : 2;  // uncompressed grey / true colour
  // Width and height are stored little-endian in two bytes each.
  header[12] = static_cast<unsigned char>(w & 255);
  header[13] = static_cast<unsigned char>(w >> 8);
  header[14] = static_cast<unsigned char>(h & 255);
  header[15] = static_cast<unsigned char>(h >> 8);
  header[16] = static_cast<unsigned char>(depth);
  // With bits 4 and 5 clear the origin is bottom-left, which is why the writers emit rows from
  // y=h-1 upward.
  header[17] = depth == 32 ? 8 : 0;  // alpha bits; origin bottom-left
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(header, 1, 18, f) == 18 &&
            std::fwrite(pixels.data(), 1, pixels.size(), f) == pixels.size();
  // The file is closed even when a write fails; success needs both the writes and the close.
  return std::fclose(f) == 0 && ok;
}

}  // namespace

bool WriteTga24(const std::string& path, const Image& img) {
  std::vector<unsigned char> out;
  out.reserve(img.px.size() * 3);
  for (int y = img.h - 1; y >= 0; --y)
    for (int x = 0; x < img.w; ++x) {
      const Colour& c = img.At(x, y);
      // TGA stores colour as blue, green, red.
      out.push_back(ToByte(c.b));
      out.push_back(ToByte(c.g));
      out.push_back(ToByte(c.r));
    }
  return WriteTga(path, img.w, img.h, 24, out);
}

bool WriteTga32(const std::string& path, const Image& img, const Mask& alpha) {
  std::vector<unsigned char> out;
  out.reserve(img.px.size() * 4);
  for (int y = img.h - 1; y >= 0; --y)
    for (int x = 0; x < img.w; ++x) {
      const Colour& c = img.At(x, y);
      out.push_back(ToByte(c.b));
      out.push_back(ToByte(c.g));
      out.push_back(ToByte(c.r));
      // The alpha mask is read with the image's coordinates, so it must be at least as large.
      out.push_back(ToByte(alpha.At(x, y)));
    }
  return WriteTga(path, img.w, img.h, 32, out);
}

bool WriteTga8(const std::string& path, const Mask& grey) {
  std::vector<unsigned char> out;
  out.reserve(grey.v.size());
  for (int y = grey.h - 1; y >= 0; --y)
    for (int x = 0; x < grey.w; ++x) out.push_back(ToByte(grey.At(x, y)));
  return WriteTga(path, grey.w, grey.h, 8, out);
}

bool WriteJpeg(const std::string& path, const Image& img, int quality) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, f);
  cinfo.image_width = static_cast<JDIMENSION>(img.w);
  cinfo.image_height = static_cast<JDIMENSION>(img.h);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  // TRUE forces baseline-compatible quantisation tables.
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<unsigned char> row(img.w * 3);
  // JPEG rows run top to bottom; the show's decoder hands them over bottom
  // row first, which puts this picture the same way up as a TGA of it.
  while (cinfo.next_scanline < cinfo.image_height) {
    // libjpeg counts the rows it has taken, so rows are fed top first.
    int y = static_cast<int>(cinfo.next_scanline);
    for (int x = 0; x < img.w; ++x) {
      const Colour& c = img.At(x, y);
      row[3 * x] = ToByte(c.r);
      row[3 * x + 1] = ToByte(c.g);
      row[3 * x + 2] = ToByte(c.b);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  // Compression is finished before the FILE is closed, since the stdio destination writes to it
  // but does not close it.
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return std::fclose(f) == 0;
}

}  // namespace raster
