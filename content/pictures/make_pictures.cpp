// make_pictures: draws every picture the show loads and writes them as files.
//
//   make_pictures OUTDIR
//
// Slot pictures go to OUTDIR/xxx/NAME (masks OUTDIR/xxx/mask-NAME), model
// textures to OUTDIR/NAME. Which slot pictures there are, their names and
// their sizes come from the show's tables (scenes/show_data.h): a picture
// drawn at another size than its slot's, a member its slot does not read, or
// a slot left without its members fails the run.
// OUTDIR/pictures.list receives one "member=path" line per file, in the order
// the show loads them. Exit status 0, or 1 with a message when a file cannot
// be written.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "content/pictures/raster.h"
#include "scenes/show_data.h"

using namespace raster;

namespace {

std::string outDir;                 // where files go
std::vector<std::string> manifest;  // "member=path", in load order
bool failed = false;                // a write failed

void Check(bool ok, const std::string& path) {
  if (!ok) {
    std::fprintf(stderr, "make_pictures: cannot write %s\n", path.c_str());
    failed = true;
  }
}

std::set<std::string> written;  // members written so far

void Record(const std::string& member, const std::string& relative) {
  manifest.push_back(member + "=" + outDir + "/" + relative);
  written.insert(member);
}

// The table entry of a slot, and whether a member drawn at w x h fits it
// (the `reads` flag: whether the slot reads that member at all).
const SlotAsset& Slot(int slot) {
  const SlotAsset* asset = FindSlotAsset(slot);
  if (!asset) {
    std::fprintf(stderr, "make_pictures: no slot %d in the show's tables\n", slot);
    std::exit(1);
  }
  return *asset;
}
bool Fits(const SlotAsset& a, bool reads, const char* what, int w, int h) {
  if (!reads) {
    std::fprintf(stderr, "make_pictures: slot %d (%s) reads no %s\n", a.slot, a.name, what);
  } else if (w != a.width || h != a.height) {
    std::fprintf(stderr, "make_pictures: %s of slot %d (%s) drawn at %d x %d, loaded at %d x %d\n",
                 what, a.slot, a.name, w, h, a.width, a.height);
  } else {
    return true;
  }
  failed = true;
  return false;
}

// The picture "xxx\NAME" of a slot: 24-bit, or 32-bit when it carries its own alpha.
void SavePicture(int slot, const Image& img) {
  const SlotAsset& a = Slot(slot);
  if (!Fits(a, ReadsPicture(a), "picture", img.w, img.h)) return;
  std::string rel = std::string("xxx/") + a.name;
  Check(WriteTga24(outDir + "/" + rel, img), rel);
  Record(std::string("xxx\\") + a.name, rel);
}
void SavePicture(int slot, const Image& img, const Mask& alpha) {
  const SlotAsset& a = Slot(slot);
  if (!Fits(a, ReadsPicture(a), "picture", img.w, img.h)) return;
  std::string rel = std::string("xxx/") + a.name;
  Check(WriteTga32(outDir + "/" + rel, img, alpha), rel);
  Record(std::string("xxx\\") + a.name, rel);
}
// The mask "xxx\mask-NAME" of a slot, 8-bit grey.
void SaveMask(int slot, const Mask& m) {
  const SlotAsset& a = Slot(slot);
  if (!Fits(a, ReadsMask(a), "mask", m.w, m.h)) return;
  std::string rel = std::string("xxx/mask-") + a.name;
  Check(WriteTga8(outDir + "/" + rel, m), rel);
  Record(std::string("xxx\\mask-") + a.name, rel);
}

// Every member a slot of the tables reads was written.
bool EverySlotDrawn() {
  bool ok = true;
  auto check = [&](const SlotAsset& a) {
    const std::string picture = std::string("xxx\\") + a.name,
                      mask = std::string("xxx\\mask-") + a.name;
    if (ReadsPicture(a) && !written.count(picture)) {
      std::fprintf(stderr, "make_pictures: nothing drawn for %s (slot %d)\n", picture.c_str(),
                   a.slot);
      ok = false;
    }
    if (ReadsMask(a) && !written.count(mask)) {
      std::fprintf(stderr, "make_pictures: nothing drawn for %s (slot %d)\n", mask.c_str(), a.slot);
      ok = false;
    }
  };
  check(kLoadingPicture);
  for (const SceneAssets& scene : kSceneAssets)
    for (int i = 0; i < scene.slotCount; ++i) check(scene.slots[i]);
  return ok;
}
// Model textures go by bare names.
void SaveModelTexture(const std::string& name, const Image& img) {
  bool jpeg = name.size() > 4 && name.substr(name.size() - 4) == ".jpg";
  Check(jpeg ? WriteJpeg(outDir + "/" + name, img, 90) : WriteTga24(outDir + "/" + name, img),
        name);
  Record(name, name);
}

// ---- Shared looks ----------------------------------------------------------

const Colour kBlack = Hex(0x000000);
const Colour kWhite = Hex(0xFFFFFF);

void AddStars(Image& img, int count, uint32_t seed, float maxY) {
  for (int i = 0; i < count; ++i) {
    float x = Hash(i, 1, seed) * img.w, y = Hash(i, 2, seed) * maxY;
    float b = 0.3f + 0.7f * Hash(i, 3, seed) * Hash(i, 4, seed);
    Mask dot(img.w, img.h);
    FillCircle(dot, x, y, 0.6f + Hash(i, 5, seed));
    AddLight(img, dot, Mix(kWhite, Hex(0x9FC8FF), Hash(i, 6, seed)), b);
  }
}

void AddGrain(Image& img, float amount, uint32_t seed) {
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x) {
      float n = (Hash(x, y, seed) - 0.5f) * amount;
      Colour& p = img.At(x, y);
      p.r += n;
      p.g += n;
      p.b += n;
    }
}

// A word or line drawn as a layer: a gradient fill, a dark outline and an
// optional glow. The alpha is the outline shape plus the glow's falloff.
struct Layer {
  Image img;
  Mask alpha;
};

struct TextStyle {
  Colour top, bottom;  // fill gradient over the letters' height
  Colour outline;      // edge colour
  float outlineWidth;  // pixels
  Colour glow;         // colour of the halo
  float glowSigma;     // 0: none
  float glowStrength;
};

Layer StyledText(int w, int h, const std::vector<std::string>& lines,
                 const std::vector<float>& scales, const std::vector<float>& centresY,
                 const TextStyle& s) {
  Layer out{Image(w, h, s.outline), Mask(w, h)};
  Mask text(w, h);
  for (size_t i = 0; i < lines.size(); ++i)
    DrawTextCentred(text, lines[i], w * 0.5f, centresY[i], scales[i]);
  Mask outline = s.outlineWidth > 0 ? Grow(text, s.outlineWidth) : text;
  float y0 = centresY.front() - 3.5f * scales.front(), y1 = centresY.back() + 3.5f * scales.back();
  if (s.glowSigma > 0) {
    Mask glow = Blur(text, s.glowSigma);
    for (float& g : glow.v) g = std::min(1.0f, g * s.glowStrength);
    for (size_t i = 0; i < out.img.px.size(); ++i) out.img.px[i] = s.glow;
    MaxInto(out.alpha, glow);
  }
  Paint(out.img, outline, s.outline);
  PaintGradient(out.img, text, s.top, s.bottom, y0, y1);
  MaxInto(out.alpha, outline);
  return out;
}

Layer StyledLine(int w, int h, const std::string& line, float scale, const TextStyle& s) {
  return StyledText(w, h, {line}, {scale}, {h * 0.5f}, s);
}

const TextStyle kIce{Hex(0xFFFFFF), Hex(0x59D8FF), Hex(0x061A40), 2.0f, Hex(0x2F8CFF), 5.0f, 1.6f};
const TextStyle kGold{Hex(0xFFF6C8), Hex(0xE0A020), Hex(0x2A1500), 1.5f, Hex(0xFFB030), 3.0f, 1.2f};
const TextStyle kPlain{Hex(0xFFFFFF), Hex(0xD8E4FF), Hex(0x0A0A20), 1.2f, Hex(0x000000), 0, 0};

// The shadow of a layer: its alpha softened.
Mask Shadow(const Mask& alpha) { return Blur(alpha, 1.5f); }

// ---- Loading picture ---------------------------------------------------------

void MakeLoading() {
  Image img(512, 256);
  VerticalGradient(img, Hex(0x0B0824), Hex(0x000000));
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 512; ++x) {
      float n = Fbm(x / 90.0f, y / 60.0f, 5, 11);
      float k = std::max(0.0f, n - 0.45f) * 1.2f;
      Colour& p = img.At(x, y);
      p = Mix(p, Hex(0x5A2A8A), k);
    }
  AddStars(img, 140, 21, 256);
  Layer title = StyledLine(512, 256, "LOADING", 7.0f, kIce);
  for (size_t i = 0; i < img.px.size(); ++i)
    img.px[i] = Mix(img.px[i], title.img.px[i], title.alpha.v[i]);
  // A progress bar under the word, two thirds full.
  Mask bar(512, 256), fill(512, 256);
  FillRoundRect(bar, 136, 178, 376, 194, 8);
  Mask inner(512, 256);
  FillRoundRect(inner, 138, 180, 374, 192, 6);
  Subtract(bar, inner);
  Paint(img, bar, Hex(0x59D8FF), 0.9f);
  FillRoundRect(fill, 141, 183, 300, 189, 3);
  PaintGradient(img, fill, Hex(0xFFFFFF), Hex(0x59D8FF), 183, 189);
  Mask small(512, 256);
  DrawTextCentred(small, "VELMASTO", 256, 225, 2.0f);
  Paint(img, small, Hex(0x8A7CC0));
  SavePicture(kLoadingPicture.slot, img);
}

// ---- Scene 1 -----------------------------------------------------------------

// A credit picture at its slot's size, and its black shadow's mask in
// shadowSlot (-1: none).
void MakeCredit(int slot, int shadowSlot, const std::vector<std::string>& lines,
                const std::vector<float>& scales, const std::vector<float>& ys,
                const TextStyle& style) {
  Layer l = StyledText(Slot(slot).width, Slot(slot).height, lines, scales, ys, style);
  SavePicture(slot, l.img, l.alpha);
  if (shadowSlot >= 0) SaveMask(shadowSlot, Shadow(l.alpha));
}

void MakeBakkii() {
  Image img(512, 256);
  VerticalGradient(img, Hex(0x050418), Hex(0x3A1450));
  RadialGlow(img, 380, 60, 120, Hex(0x6A3AA0), 0.5f);
  AddStars(img, 220, 31, 170);
  Mask moon(512, 256);
  FillCircle(moon, 380, 60, 22);
  Mask bite(512, 256);
  FillCircle(bite, 370, 54, 20);
  Subtract(moon, bite);
  AddLight(img, Blur(moon, 6), Hex(0xFFE6B0), 0.6f);
  Paint(img, moon, Hex(0xFFF2D0));
  // Skyline: a far row of buildings, then a near row with lit windows.
  for (int row = 0; row < 2; ++row) {
    Mask city(512, 256), windows(512, 256);
    uint32_t seed = 41 + row;
    float x = -10;
    for (int i = 0; x < 520; ++i) {
      float bw = 18 + Hash(i, 0, seed) * 34;
      float bh = row == 0 ? 50 + Hash(i, 1, seed) * 70 : 30 + Hash(i, 1, seed) * 60;
      float top = 256 - bh - (row == 0 ? 20 : 0);
      FillRoundRect(city, x, top, x + bw, 257, 1.0f);
      if (row == 1)
        for (int wy = static_cast<int>(top + 6); wy < 250; wy += 7)
          for (int wx = static_cast<int>(x + 4); wx < x + bw - 4; wx += 6)
            if (Hash(wx, wy, seed + 7) > 0.62f)
              FillRoundRect(windows, wx, wy, wx + 3, wy + 4, 0.5f);
      x += bw + 2 + Hash(i, 2, seed) * 6;
    }
    Paint(img, city, row == 0 ? Hex(0x1A0C30) : Hex(0x0A0614));
    AddLight(img, Blur(windows, 2), Hex(0xFFB050), 0.4f);
    Paint(img, windows, Hex(0xFFD080), 0.9f);
  }
  AddGrain(img, 0.03f, 5);
  SavePicture(2, img);
}

void MakeUpbeatFrame() {
  // The frame around scene 1's picture: black bands above and below the
  // background's strip and a soft rounded window between them.
  Mask hole(512, 256);
  FillRoundRect(hole, 10, 37, 502, 204, 14);
  Mask soft = Blur(hole, 6);
  Mask frame(512, 256, 1.0f);
  for (size_t i = 0; i < frame.v.size(); ++i)
    frame.v[i] = 1.0f - std::min(hole.v[i], soft.v[i] * 1.1f);
  // Thin bright rules are not possible in a black tint, so cut two slits of
  // transparency into the bands: they read as a printed border.
  Mask slit(512, 256);
  FillRoundRect(slit, 24, 27, 488, 29, 1);
  FillRoundRect(slit, 24, 212, 488, 214, 1);
  for (size_t i = 0; i < frame.v.size(); ++i)
    frame.v[i] = std::max(0.0f, frame.v[i] - slit.v[i] * 0.7f);
  SaveMask(3, frame);
}

void MakeTitleSteps() {
  // "VEX" in five steps from dark to burning: heavy letters, a thick black
  // outline that holds them against the bright model, and a hot rim around
  // the dark steps so they stand out from the purple background too.
  for (int step = 0; step < 5; ++step) {
    float scale = 11.0f + step;
    Mask text(512, 128);
    DrawTextCentred(text, "VEX", 256, 64, scale);
    text = Grow(text, 1.5f);
    Mask rim = Grow(text, 2.5f), edge = Grow(text, 6.0f);
    Image img(512, 128, Hex(0x0A0000));
    Mask alpha = edge;
    Paint(img, rim, step <= 1 ? Hex(0xFFA040) : Hex(0xFFE0A0));
    const Colour tops[5] = {Hex(0x6A1A10), Hex(0xC03A1A), Hex(0xFFF0A0), Hex(0xFFF0A0), kWhite};
    const Colour bottoms[5] = {Hex(0x3A0A08), Hex(0x701408), Hex(0xFF4010), Hex(0xFF4010),
                               Hex(0xFF6020)};
    PaintGradient(img, text, tops[step], bottoms[step], 64 - 3.5f * scale, 64 + 3.5f * scale);
    if (step >= 3) {
      Mask glow = Blur(text, step == 3 ? 6.0f : 12.0f);
      for (float& g : glow.v) g = std::min(1.0f, g * 1.8f);
      Mask halo = glow;
      Subtract(halo, edge);
      Paint(img, halo, Hex(0xFF7020));
      MaxInto(alpha, glow, 0.9f);
    }
    if (step == 4) {
      // A horizontal flare through the middle.
      Mask flare(512, 128);
      FillEllipse(flare, 256, 64, 250, 3.5f);
      Mask flareGlow = Blur(flare, 3);
      AddLight(img, flareGlow, Hex(0xFFE0A0), 1.0f);
      MaxInto(alpha, flareGlow);
    }
    SavePicture(5 + step, img);  // slots 5-9
    SaveMask(5 + step, alpha);
  }
}

// The phrases cut in an order of their own and some stand a quarter of a
// second, so each is one short word that reads alone: heavy warm letters in
// a black outline, no cold colours over the white model. Each is drawn left
// of the picture's centre: one of its rectangles is 600 wide from x 104 and
// loses the picture's last 64 columns past the screen's edge.
void MakePhrases() {
  const char* words[3] = {"VELMASTO", "PRESENTS", "NEW SHOW"};
  const float centreX = 228, widest = 400;  // fits in x 28..428 of 512
  for (int i = 0; i < 3; ++i) {
    float scale = std::min(9.0f, widest / TextUnits(words[i]));
    Mask text(512, 128);
    DrawTextCentred(text, words[i], centreX, 64, scale);
    text = Grow(text, 1.5f);
    Mask edge = Grow(text, 5.0f);
    Mask shadow(512, 128);
    for (int y = 4; y < 128; ++y)
      for (int x = 4; x < 512; ++x) shadow.At(x, y) = edge.At(x - 4, y - 4);
    Image img(512, 128, Hex(0x000000));
    PaintGradient(img, text, kWhite, Hex(0xFFC030), 64 - 3.5f * scale, 64 + 3.5f * scale);
    Mask alpha = edge;
    MaxInto(alpha, shadow, 0.7f);
    SavePicture(10 + i, img);  // slots 10-12
    SaveMask(10 + i, alpha);
  }
}

// ---- Scene 2 -----------------------------------------------------------------

void MakeAntimoney() {
  Image img(512, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 512; ++x) {
      bool stripe = ((x + y) / 10) % 2 == 0;
      img.At(x, y) = stripe ? Hex(0x3A0610) : Hex(0x12020A);
    }
  Mask edges(512, 64);
  FillRoundRect(edges, -5, 58, 517, 64, 0);
  Paint(img, edges, Hex(0xFF3050));
  Layer l = StyledLine(512, 64, "ANTI MONEY", 5.0f,
                       TextStyle{Hex(0xFFFFFF), Hex(0xFFB0C0), Hex(0x000000), 2.0f, Hex(0), 0, 0});
  for (size_t i = 0; i < img.px.size(); ++i) img.px[i] = Mix(img.px[i], l.img.px[i], l.alpha.v[i]);
  Mask stars(512, 64);
  DrawTextCentred(stars, "*", 70, 30, 4);
  DrawTextCentred(stars, "*", 442, 30, 4);
  Paint(img, stars, Hex(0xFFD040));
  SavePicture(13, img);
}

void MakeKillb() {
  Image img(512, 256);
  const float cx = 256, cy = 128;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 512; ++x) {
      float a = std::atan2(y - cy, x - cx);
      float d = std::hypot(x - cx, (y - cy) * 2.0f) / 300.0f;
      bool ray = static_cast<int>(std::floor((a + 3.14159265f) / (2 * 3.14159265f) * 24)) % 2 == 0;
      Colour c = ray ? Hex(0xC81E32) : Hex(0x7A0A20);
      c = Mix(c, Hex(0x100008), std::min(1.0f, d));
      // Halftone dots that grow towards the edges.
      float gx = std::fmod(x, 8.0f) - 4, gy = std::fmod(y, 8.0f) - 4;
      float r = 3.2f * std::min(1.0f, d * 1.2f);
      if (std::hypot(gx, gy) < r) c = Mix(c, kBlack, 0.35f);
      img.At(x, y) = c;
    }
  RadialGlow(img, cx, cy, 90, Hex(0xFFB040), 0.5f);
  SavePicture(14, img);
}

void MakeAntidown() {
  Image img(512, 128);
  VerticalGradient(img, Hex(0x3A1060), Hex(0x0C0418));
  Mask band(512, 128);
  std::vector<float> poly;
  for (int x = 0; x <= 512; x += 8) {
    poly.push_back(static_cast<float>(x));
    poly.push_back(22 + 8 * std::sin(x * 0.045f) + 4 * std::sin(x * 0.13f));
  }
  poly.insert(poly.end(), {512, 130, 0, 130});
  FillPolygon(band, poly);
  // A bright lip along the wavy edge.
  Mask lip = Grow(band, 2);
  Subtract(lip, band);
  Layer l = StyledLine(512, 128, "GOING DOWN", 6.0f,
                       TextStyle{Hex(0xFFFFFF), Hex(0xFF9AE0), Hex(0x1A0020), 2, Hex(0), 0, 0});
  Mask textShape = l.alpha;
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 512; ++x) {
      float k = l.alpha.At(x, y);
      img.At(x, y) = Mix(img.At(x, y), l.img.At(x, y), k);
    }
  Mask arrows(512, 128);
  for (float ax : {46.0f, 466.0f}) FillPolygon(arrows, {ax - 16, 58, ax + 16, 58, ax, 86});
  Paint(img, arrows, Hex(0xFFD040));
  Paint(img, lip, Hex(0xFF60C0));
  Mask alpha = band;
  MaxInto(alpha, lip);
  MaxInto(alpha, textShape);
  SavePicture(15, img);
  SaveMask(15, alpha);
}

// ---- Scene 3 -----------------------------------------------------------------

void MakeSky() {
  // An evening sky: the plane model is drawn over it additively, so the
  // sky stays below about half brightness and the plane's light adds up to
  // colour, not to a white blob.
  Image img(512, 256);
  VerticalGradient(img, Hex(0x081030), Hex(0x503848));
  RadialGlow(img, 380, 215, 170, Hex(0x804830), 0.5f);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 512; ++x) {
      float n = Fbm(x / 70.0f, y / 28.0f, 5, 77);
      float k = std::max(0.0f, (n - 0.5f) * 3.0f) * (1.0f - y / 400.0f);
      Colour& p = img.At(x, y);
      p = Mix(p, Mix(Hex(0x6A5870), Hex(0x3A3450), n), std::min(1.0f, k));
    }
  AddStars(img, 60, 78, 90);
  Mask hills(512, 256);
  std::vector<float> poly;
  for (int x = 0; x <= 512; x += 4) {
    poly.push_back(static_cast<float>(x));
    poly.push_back(220 - 18 * Fbm(x / 60.0f, 0.5f, 3, 5) * 2);
  }
  poly.insert(poly.end(), {512, 257, 0, 257});
  FillPolygon(hills, poly);
  PaintGradient(img, hills, Hex(0x1A3A24), Hex(0x0A1A10), 190, 256);
  SavePicture(16, img);
}

void MakeGreets() {
  // Scene 5 pulses this picture down to 106 x 56 over the pink core: three
  // short lines of heavy letters on a dark plate with a bright border, so
  // they still read at that size and against that background.
  const char* lines[3] = {"GREETS", "TO ALL", "CREWS!"};
  Mask plate(256, 256), border(256, 256), text(256, 256);
  FillRoundRect(plate, 6, 20, 250, 236, 26);
  border = Grow(plate, 4.0f);
  for (int i = 0; i < 3; ++i) DrawTextCentred(text, lines[i], 128, 62 + i * 66.0f, 6.0f);
  text = Grow(text, 1.5f);
  Image img(256, 256, Hex(0x100820));
  Paint(img, border, Hex(0xFFD040));
  PaintGradient(img, plate, Hex(0x281040), Hex(0x100818), 20, 236);
  Mask title(256, 256);
  DrawTextCentred(title, lines[0], 128, 62, 6.0f);
  title = Grow(title, 1.5f);
  PaintGradient(img, text, kWhite, Hex(0xA0E8FF), 30, 236);
  PaintGradient(img, title, Hex(0xFFF0A0), Hex(0xFF9020), 38, 86);
  SavePicture(17, img, border);
  // The shadow scene 5 draws under it, at half the resolution.
  SaveMask(54, Blur(Downsample(border, 2), 1.0f));
}

void MakePlane() {
  // Side view of a biplane flying left; its nose (where the propeller turns)
  // sits at (74, 193) of the picture, where scene 3 puts the propeller.
  const float noseX = 74, noseY = 193;
  Mask body(512, 256), wings(512, 256), dark(512, 256), stripe(512, 256);
  FillEllipse(body, noseX + 26, noseY, 30, 24);
  FillPolygon(body, {noseX + 20, noseY - 24, 300, noseY - 22, 430, noseY - 14, 452, noseY - 8, 452,
                     noseY + 2, 430, noseY + 6, 300, noseY + 22, noseX + 20, noseY + 24});
  FillPolygon(body, {395, noseY - 14, 425, noseY - 72, 452, noseY - 76, 456, noseY - 8});  // fin
  FillEllipse(wings, 430, noseY - 2, 42, 6);                  // tailplane
  FillRoundRect(wings, 112, noseY - 62, 290, noseY - 48, 7);  // upper wing
  FillRoundRect(wings, 120, noseY + 10, 280, noseY + 22, 6);  // lower wing
  for (float sx : {150.0f, 250.0f}) FillCapsule(dark, sx, noseY - 50, sx - 6, noseY + 12, 2.5f);
  // The wheel sits above the picture's bottom row (the scene puts that row
  // on the screen's bottom edge).
  FillCapsule(dark, 150, noseY + 20, 158, noseY + 36, 3);
  FillCircle(dark, 158, noseY + 40, 11);      // wheel
  FillEllipse(dark, 250, noseY - 25, 26, 8);  // cockpit opening
  FillRoundRect(stripe, 320, noseY - 20, 334, noseY + 20, 2);
  FillRoundRect(stripe, 342, noseY - 18, 350, noseY + 17, 2);
  Mask pilot(512, 256), goggles(512, 256), scarf(512, 256);
  FillCircle(pilot, 248, noseY - 40, 11);
  FillRoundRect(goggles, 236, noseY - 45, 258, noseY - 39, 3);
  FillPolygon(scarf, {255, noseY - 32, 300, noseY - 40, 310, noseY - 30, 258, noseY - 27});

  Mask all = body;
  MaxInto(all, wings);
  MaxInto(all, dark);
  MaxInto(all, pilot);
  MaxInto(all, scarf);
  Mask outline = Grow(all, 2.0f);
  Image img(512, 256, Hex(0x1A0A08));
  PaintGradient(img, body, Hex(0xFF5A4A), Hex(0x8A1010), noseY - 26, noseY + 26);
  PaintGradient(img, wings, Hex(0xFFE070), Hex(0xC08010), noseY - 62, noseY + 22);
  Paint(img, stripe, Hex(0xFFFFFF));
  Paint(img, dark, Hex(0x2A1A18));
  Paint(img, pilot, Hex(0xF0C090));
  Paint(img, goggles, Hex(0x3060A0));
  Paint(img, scarf, Hex(0xFFFFFF));
  // A highlight along the fuselage's top.
  Mask shine(512, 256);
  FillCapsule(shine, noseX + 30, noseY - 14, 300, noseY - 14, 3);
  Subtract(shine, dark);
  AddLight(img, Blur(shine, 2), Hex(0xFFFFFF), 0.35f);
  SavePicture(18, img);
  SaveMask(18, outline);
}

void MakePropeller() {
  Mask blades(256, 256), blur(256, 256);
  for (int b = 0; b < 2; ++b) {
    float a = b * 3.14159265f;
    float ca = std::cos(a), sa = std::sin(a);
    // A blade: a long leaf from the centre out to radius 118.
    std::vector<float> poly;
    for (int i = 0; i <= 20; ++i) {
      float t = i / 20.0f, r = 14 + 104 * t,
            wdt = 15 * std::sin(3.14159265f * (0.15f + 0.85f * t)) + 3;
      poly.push_back(128 + ca * r - sa * wdt);
      poly.push_back(128 + sa * r + ca * wdt);
    }
    for (int i = 20; i >= 0; --i) {
      float t = i / 20.0f, r = 14 + 104 * t,
            wdt = 7 * std::sin(3.14159265f * (0.15f + 0.85f * t)) + 2;
      poly.push_back(128 + ca * r + sa * wdt);
      poly.push_back(128 + sa * r - ca * wdt);
    }
    FillPolygon(blades, poly);
  }
  // A faint disc of motion around the blades.
  FillCircle(blur, 128, 128, 120);
  Mask ringHole(256, 256);
  FillCircle(ringHole, 128, 128, 117);
  Mask ring = blur;
  Subtract(ring, ringHole);
  Image img(256, 256, Hex(0xC8D0DC));
  Mask bladeEdge = Grow(blades, 1.5f);
  Paint(img, bladeEdge, Hex(0x201810));
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      float r = std::hypot(x - 128.0f, y - 128.0f) / 120.0f;
      Colour wood = Mix(Hex(0xB07038), Hex(0x6A3A18), r);
      if (r > 0.86f && r < 0.98f) wood = Hex(0xE0E0E0);  // metal tips
      img.At(x, y) = Mix(img.At(x, y), wood, blades.At(x, y));
    }
  Mask alpha = bladeEdge;
  for (size_t i = 0; i < alpha.v.size(); ++i)
    alpha.v[i] = std::max({alpha.v[i], blur.v[i] * 0.12f, ring.v[i] * 0.35f});
  SavePicture(19, img);
  SaveMask(19, alpha);
}

void MakeHub() {
  Mask cap(64, 64), edge(64, 64);
  FillCircle(cap, 32, 32, 26);
  edge = Grow(cap, 2.0f);
  Image img(64, 64, Hex(0x201008));
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      float d = std::hypot(x - 24.0f, y - 22.0f) / 36.0f;
      img.At(x, y) =
          Mix(img.At(x, y), Mix(Hex(0xFFF0E0), Hex(0xA01818), std::min(1.0f, d)), cap.At(x, y));
    }
  Mask bolt(64, 64);
  FillCircle(bolt, 32, 32, 5);
  Paint(img, bolt, Hex(0xE0C060));
  SavePicture(20, img);
  SaveMask(20, edge);
}

// ---- Scene 4 -----------------------------------------------------------------

void MakeSynthwave() {
  // Drawn at 1.25 times from y 30: the strips scroll over picture rows
  // 144-222, so the ground there is dark and its grid dim, and white
  // letters stand out on it.
  Image img(512, 256);
  const float horizon = 132;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 512; ++x) {
      Colour c;
      if (y < horizon)
        c = Mix(Hex(0x0E0326), Hex(0xC02870), std::pow(y / horizon, 1.8f));
      else
        c = Mix(Hex(0x12042A), Hex(0x05010C), std::min(1.0f, (y - horizon) / 40.0f));
      img.At(x, y) = c;
    }
  AddStars(img, 90, 61, 100);
  // The sun, cut by widening gaps towards its bottom.
  Mask sun(512, 256);
  FillCircle(sun, 256, 96, 62);
  for (int i = 0; i < 6; ++i) {
    Mask gap(512, 256);
    float gy = 96 + 6 + i * 7.0f;
    FillRoundRect(gap, 150, gy, 362, gy + 1.5f + i * 0.9f, 0);
    Subtract(sun, gap);
  }
  Mask below(512, 256);
  FillRoundRect(below, 0, horizon, 512, 256, 0);
  Subtract(sun, below);
  AddLight(img, Blur(sun, 10), Hex(0xFF4080), 0.5f);
  PaintGradient(img, sun, Hex(0xFFF060), Hex(0xFF3080), 34, 132);
  // Mountains at the horizon.
  Mask hills(512, 256);
  std::vector<float> poly;
  for (int x = 0; x <= 512; x += 4) {
    float hgt = 30 * Fbm(x / 50.0f, 3.3f, 4, 9) * (0.4f + 0.6f * std::fabs(x - 256.0f) / 256.0f);
    poly.push_back(static_cast<float>(x));
    poly.push_back(horizon - hgt);
  }
  poly.insert(poly.end(), {512, horizon + 1, 0, horizon + 1});
  FillPolygon(hills, poly);
  Paint(img, hills, Hex(0x200A3A));
  // Perspective grid on the ground.
  Mask grid(512, 256);
  for (int i = 1; i < 14; ++i) {
    float z = i * i * 0.7f;
    float y = horizon + z;
    if (y < 256) FillRoundRect(grid, 0, y, 512, y + 0.6f + i * 0.08f, 0);
  }
  for (int i = -16; i <= 16; ++i)
    FillCapsule(grid, 256 + i * 6.0f, horizon, 256 + i * 60.0f, 256, 0.6f);
  AddLight(img, Blur(grid, 1.5f), Hex(0x40E0FF), 0.25f);
  Paint(img, grid, Hex(0x3A90C0), 0.45f);
  SavePicture(21, img);
}

void MakeBottomBand() {
  Image img(512, 64, Hex(0x140820));
  Mask pill(512, 64);
  FillRoundRect(pill, 6, 10, 506, 56, 22);
  PaintGradient(img, pill, Hex(0xB02A9A), Hex(0x3A0A60), 10, 56);
  Mask rim = Grow(pill, 1.5f);
  Subtract(rim, pill);
  Paint(img, rim, Hex(0xFF80E0));
  Layer l = StyledLine(512, 64, "MADE WITH LOVE", 4.0f, kPlain);
  for (size_t i = 0; i < img.px.size(); ++i) img.px[i] = Mix(img.px[i], l.img.px[i], l.alpha.v[i]);
  Mask alpha = pill;
  MaxInto(alpha, rim);
  SavePicture(22, img);
  SaveMask(22, alpha);

  Image heart(128, 64, Hex(0x300010));
  Mask shape(128, 64);
  DrawTextCentred(shape, "@", 64, 34, 8.0f);
  Mask edge = Grow(shape, 2.0f);
  Paint(heart, edge, Hex(0x300010));
  PaintGradient(heart, shape, Hex(0xFF8AA0), Hex(0xD01040), 6, 60);
  Mask glint(128, 64);
  FillEllipse(glint, 52, 18, 6, 4);
  AddLight(heart, Blur(glint, 1.5f), kWhite, 0.8f);
  SavePicture(23, heart);
  SaveMask(23, edge);

  SavePicture(24, Image(4, 4, Hex(0x06040E)));
}

void MakeSpinner() {
  // A seven-petalled flower that turns by two fifths of its symmetry per
  // frame (a frame lasts about a quarter second), so frames 0..4 loop
  // seamlessly and the turn shows, and that runs through five colours, one
  // a frame, so the corner keeps blinking while the rest holds still.
  const uint32_t tips[5] = {0xD8FF70, 0xFFE060, 0xFF9A50, 0xFF70C0, 0x90A0FF};
  const uint32_t bases[5] = {0x20A030, 0xC08010, 0xC03010, 0xA01070, 0x3030C0};
  for (int f = 0; f < 5; ++f) {
    Mask petals(64, 64);
    for (int p = 0; p < 7; ++p) {
      float a = (p + 2 * f / 5.0f) * 2 * 3.14159265f / 7;
      std::vector<float> poly;
      for (int i = 0; i <= 24; ++i) {
        float t = i / 24.0f * 2 * 3.14159265f;
        float lx = 15 + 13 * std::cos(t), ly = 5.5f * std::sin(t);
        poly.push_back(32 + lx * std::cos(a) - ly * std::sin(a));
        poly.push_back(32 + lx * std::sin(a) + ly * std::cos(a));
      }
      FillPolygon(petals, poly);
    }
    Mask centre(64, 64);
    FillCircle(centre, 32, 32, 7);
    Mask edge = Grow(petals, 1.5f);
    Image img(64, 64, Hex(0x0A2008));
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        float r = std::hypot(x - 32.0f, y - 32.0f) / 30.0f;
        img.At(x, y) = Mix(img.At(x, y), Mix(Hex(tips[f]), Hex(bases[f]), r), petals.At(x, y));
      }
    Paint(img, centre, Hex(0xFFE040));
    Mask glow = Blur(petals, 3);
    Mask alpha = edge;
    MaxInto(alpha, glow, 0.6f);
    SavePicture(25 + f, img, alpha);  // slots 25-29
  }
}

// Slots 30-34, tinted white and scrolled across the middle in nine strips
// of their own speeds and sizes. Strips 1, 7 and 9 draw slot 30 at 1, 1.17
// and 2 times its height from y 250, 270 and 210, so a phrase in its top 20
// rows shows three times in three bands that never cross (210-250, 250-270,
// 270-293): one big and fast, two small and slow. The other slots put their
// shapes into rows that land beside those bands, so no word is written over
// by another.
void MakeStrips() {
  {
    Mask m(256, 32);
    DrawTextCentred(m, "FEEL THE BEAT", 128, 10.0f, 2.75f);
    SaveMask(30, Grow(m, 1.6f));
  }
  {
    // Strips 2 (y 220) and 8 (y 250, 1.25 times): speed streaks in rows
    // 22-29, under the big phrase and under the small one.
    Mask m(256, 32);
    const float lengths[] = {46, 14, 30, 10, 38, 14, 22, 12};
    float x = 4;
    for (float len : lengths) {
      FillCapsule(m, x, 26.0f, x + len, 26.0f, 3.6f);
      x += len + 9;
    }
    SaveMask(31, m);
  }
  {
    // Strip 3 (y 235): a row of diamonds in rows 3-17, between the big
    // phrase's letters and the small phrase.
    Mask m(256, 32);
    // Spaced unevenly: a regular row would look the same a moment later.
    for (float cx = 9; cx < 248; cx += 15 + 14 * Hash(static_cast<int>(cx), 0, 172)) {
      FillPolygon(m, {cx, 3, cx + 7.5f, 10, cx, 17, cx - 7.5f, 10});
    }
    SaveMask(32, m);
  }
  {
    // Strips 4 (y 260) and 5 (y 270): bars of a level meter standing on
    // row 31, below every phrase.
    Mask m(256, 32);
    int i = 0;
    for (float x = 2; x < 248; x += 9 + 6 * Hash(i, 1, 171), ++i) {
      const float h = 5 + 7 * Hash(i, 0, 171);
      FillRoundRect(m, x, 31 - h, x + 7, 31, 1);
    }
    SaveMask(33, m);
  }
  {
    // Strip 6 (y 240, 1.17 times, the second fastest): chevrons in rows
    // 0-8, under the big phrase's letters.
    Mask m(256, 32);
    int i = 0;
    for (float x = 6; x < 236; x += 19 + 14 * Hash(i, 0, 173), ++i) {
      FillPolygon(m, {x, 0, x + 9, 0, x + 16, 4, x + 9, 8, x, 8, x + 7, 4});
    }
    SaveMask(34, m);
  }
}

void MakeSupergirl() {
  Mask hair(128, 128), face(128, 128), eyes(128, 128), pupils(128, 128), mouth(128, 128),
      cheeks(128, 128), star(128, 128);
  FillCircle(hair, 64, 58, 46);
  FillRoundRect(hair, 20, 58, 108, 122, 18);
  FillEllipse(face, 64, 66, 34, 38);
  Mask fringe(128, 128);
  FillEllipse(fringe, 64, 34, 38, 16);
  FillEllipse(eyes, 50, 66, 8, 10);
  FillEllipse(eyes, 78, 66, 8, 10);
  FillCircle(pupils, 51, 68, 5);
  FillCircle(pupils, 79, 68, 5);
  for (int i = 0; i <= 10; ++i) {
    float t = (i - 5) / 5.0f;
    FillCircle(mouth, 64 + t * 12, 88 + (1 - t * t) * 6, 2.2f);
  }
  FillEllipse(cheeks, 42, 82, 6, 4);
  FillEllipse(cheeks, 86, 82, 6, 4);
  std::vector<float> poly;
  for (int i = 0; i < 10; ++i) {
    float a = i * 3.14159265f / 5 - 3.14159265f / 2, r = i % 2 ? 5.0f : 12.0f;
    poly.push_back(96 + r * std::cos(a));
    poly.push_back(26 + r * std::sin(a));
  }
  FillPolygon(star, poly);
  Mask all = hair;
  MaxInto(all, face);
  MaxInto(all, star);
  Mask edge = Grow(all, 2.0f);
  Image img(128, 128, Hex(0x100818));
  PaintGradient(img, hair, Hex(0x6A2AC0), Hex(0x2A0850), 10, 120);
  PaintGradient(img, face, Hex(0xFFE0C8), Hex(0xF0B89A), 30, 104);
  PaintGradient(img, fringe, Hex(0x7A3AD0), Hex(0x4A1890), 20, 50);
  Paint(img, eyes, kWhite);
  Paint(img, pupils, Hex(0x1A3A80));
  Mask shine(128, 128);
  FillCircle(shine, 53, 65, 1.6f);
  FillCircle(shine, 81, 65, 1.6f);
  Paint(img, shine, kWhite);
  Paint(img, mouth, Hex(0xC02040));
  Paint(img, cheeks, Hex(0xFF8090), 0.6f);
  Paint(img, star, Hex(0xFFE040));
  SavePicture(35, img);
  SaveMask(35, edge);
}

void MakeTears() {
  // Drops of different sizes falling at scattered places (no columns); each
  // frame moves every drop a third of its own fall, so the three frames loop
  // and consecutive frames differ clearly.
  //
  // The scene draws the drops from y 254 over the bottom band, whose pill
  // ("MADE WITH LOVE", rows 10-56 of the band drawn from y 344) covers rows
  // 98-148 of this picture with its rim. Those rows stay transparent, so the
  // drops fall behind the band and come out below it, and its words stay
  // readable; light drops, and many, keep the scene's motion all the same.
  const float behindBandFrom = 98, behindBandTo = 149;
  const int drops = 40;
  for (int f = 0; f < 3; ++f) {
    Mask shapes(256, 256), shine(256, 256);
    for (int d = 0; d < drops; ++d) {
      float x = 14 + Hash(d, 0, 91) * 228;
      float r = 8 + 9 * Hash(d, 1, 92);
      float fall = 96 + 64 * Hash(d, 2, 93);  // the drop's loop length
      float phase = Hash(d, 3, 94) * fall;
      for (int k = -1; k <= 256 / 96 + 1; ++k) {
        float y = std::fmod(phase + f * fall / 3.0f, fall) + k * fall - 20;
        FillCircle(shapes, x, y + r, r);
        FillPolygon(shapes,
                    {x - r * 0.92f, y + r * 0.7f, x, y - r * 1.6f, x + r * 0.92f, y + r * 0.7f});
        FillCircle(shine, x - r * 0.35f, y + r * 0.7f, r * 0.25f);
      }
    }
    Image img(256, 256);
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) img.At(x, y) = Mix(Hex(0xE4FAFF), Hex(0x58B0FF), y / 255.0f);
    Mask rim = Grow(shapes, 1.5f);
    Subtract(rim, shapes);
    Paint(img, shine, kWhite);
    Mask alpha = shapes;
    for (float& a : alpha.v) a *= 0.9f;
    MaxInto(alpha, rim, 0.5f);
    for (int y = static_cast<int>(behindBandFrom); y < behindBandTo; ++y)
      for (int x = 0; x < 256; ++x) alpha.At(x, y) = 0;
    Image edged = img;
    Paint(edged, rim, Hex(0x082050));
    SavePicture(36 + f, edged, alpha);  // slots 36-38
  }
}

// A word on a badge: an opaque plate with a bright rim, so the growing
// pictures read over the strips and the sky and fade in as a whole.
void SaveBadge(int slot, int w, int h, const std::string& word, float scale, Colour plateTop,
               Colour plateBottom, Colour rimColour, const TextStyle& style) {
  Mask plate(w, h);
  const float r = std::min(w, h) * 0.45f;
  FillRoundRect(plate, 1, 1, w - 1.0f, h - 1.0f, r);
  Mask inner(w, h);
  FillRoundRect(inner, 3, 3, w - 3.0f, h - 3.0f, r - 2);
  Image img(w, h);
  PaintGradient(img, plate, rimColour, rimColour, 0, static_cast<float>(h));
  PaintGradient(img, inner, plateTop, plateBottom, 0, static_cast<float>(h));
  Layer l = StyledLine(w, h, word, scale, style);
  for (size_t i = 0; i < img.px.size(); ++i)
    img.px[i] = Mix(img.px[i], l.img.px[i], std::min(l.alpha.v[i], plate.v[i]));
  SavePicture(slot, img, plate);
}

void MakeGrowingWords() {
  const TextStyle ink{Hex(0xFFFFFF), Hex(0xFFE070), Hex(0x200800), 1.2f, Hex(0x000000), 0, 0};
  SaveBadge(39, 128, 32, "PRIZES", 2.9f, Hex(0xE04020), Hex(0x801040), Hex(0xFFD060), ink);
  SaveBadge(40, 64, 64, "?", 6.5f, Hex(0x20C060), Hex(0x0A5030), Hex(0xC0FFC0),
            TextStyle{Hex(0xFFFFFF), Hex(0xE0FFE0), Hex(0x002010), 1.5f, Hex(0x000000), 0, 0});
  SaveBadge(41, 256, 32, "OBLOM!", 3.2f, Hex(0xD01030), Hex(0x600018), Hex(0xFFA0A0),
            TextStyle{Hex(0xFFFFFF), Hex(0xFFD0D0), Hex(0x300000), 1.2f, Hex(0x000000), 0, 0});
}

void MakeWipeTiles() {
  // Diamonds growing from the tile's centre until the tile is covered.
  const float radii[6] = {4, 9, 14, 19, 25, 40};
  for (int i = 0; i < 6; ++i) {
    Mask m(32, 32);
    float r = radii[i];
    FillPolygon(m, {16, 16 - r, 16 + r, 16, 16, 16 + r, 16 - r, 16});
    SaveMask(42 + i, m);  // slots 42-47
  }
}

void MakeCrawl() {
  // Drawn twice its size and moving 4 pixels a tick (about 285 a second), so
  // its letters are the font at two pixels a unit: 28 pixels tall on screen.
  // An opaque band behind them, and colours that run from warm to cold along
  // the message, so the crawl changes as it passes.
  const std::string message =
      "VEX BY VELMASTO * ALL OUR OWN CODE * HELLO PARTY PEOPLE * KEEP THE SCENE ALIVE!";
  const float scale = 2.0f;
  Mask text(1024, 16);
  const float width = TextUnits(message) * scale;
  const float x0 = std::max(0.0f, (1024 - width) / 2);
  DrawText(text, message, x0, 1, scale);
  Mask band(1024, 16);
  FillRoundRect(band, 0, 0, 1024, 16, 0);
  Image img(1024, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 1024; ++x) {
      const float t = std::clamp((x - x0) / width, 0.0f, 1.0f);
      const Colour warm = Mix(Hex(0xFFE040), Hex(0xFF4090), std::min(1.0f, t * 2));
      const Colour ink = Mix(warm, Hex(0x40E8FF), std::max(0.0f, t * 2 - 1));
      const Colour paper = Mix(Hex(0x12041E), Hex(0x2A0A40), y / 15.0f);
      img.At(x, y) = Mix(paper, ink, text.At(x, y));
    }
  // The band fades in over its first and last 64 columns, so it does not
  // start and end as a hard edge.
  Mask alpha(1024, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 1024; ++x) {
      const float edge = std::min(1.0f, std::min(x, 1023 - x) / 64.0f);
      alpha.At(x, y) = std::max(text.At(x, y), 0.85f * edge);
    }
  SavePicture(48, img, alpha);
}

// ---- Scene 5 -----------------------------------------------------------------

void MakeCredits() {
  MakeCredit(49, 51, {"CODE", "PELKO"}, {2.0f, 5.0f}, {12, 42}, kGold);
  MakeCredit(50, 52, {"A SHOW BY", "VELMASTO", "2026"}, {2.0f, 5.0f, 3.0f}, {20, 60, 100}, kIce);
  MakeCredit(53, -1, {"THE END"}, {2.6f}, {16}, kPlain);
}

// ---- Model textures ------------------------------------------------------------

void MakeModelTextures() {
  // proxium: glowing swirls for an additive model.
  Image prox(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      float n = Fbm(x / 40.0f, y / 40.0f, 4, 301);
      float bands = 0.5f + 0.5f * std::sin(n * 18.0f);
      prox.At(x, y) = Mix(Hex(0x080020), Mix(Hex(0x20C0FF), Hex(0xFF40C0), n), bands * bands);
    }
  SaveModelTexture("proxtex.jpg", prox);

  // drugs: candy-striped capsules, two halves.
  Image pill(128, 128);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      Colour c = x < 64 ? Hex(0xF03050) : Hex(0xF8F0E8);
      if ((y / 16) % 2) c = Mix(c, Hex(0xFFD040), 0.35f);
      float shade = 0.75f + 0.25f * std::sin(y / 128.0f * 3.14159265f);
      pill.At(x, y) = {c.r * shade, c.g * shade, c.b * shade};
    }
  SaveModelTexture("pilltex.tga", pill);

  // spirt: the biplane's livery, drawn additively over the evening sky. The
  // plane is flat cards, each adding its light once: the left half, for the
  // parts in front, at about a third of full brightness, the right half, for
  // the lower wing and the undercarriage behind them, at half that, so plane
  // and sky stay below white where cards cross.
  Image livery(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      bool band = (x / 16 + y / 32) % 2 == 0;
      Colour c = band ? Hex(0x402414) : Hex(0x3A3A18);
      if (y % 64 < 6) c = Hex(0x403C34);  // light seams
      float n = Fbm(x / 24.0f, y / 24.0f, 3, 401);
      c = Mix(c, Hex(0x100606), 0.3f * n);
      if (x >= 128) c = Mix(c, Hex(0x000000), 0.5f);
      livery.At(x, y) = c;
    }
  SaveModelTexture("spirtex.jpg", livery);

  // spirt's clouds: soft wisps that stream past the aeroplane, added over
  // the sky as faintly as the plane's darker half and fading to black (which
  // adds nothing) at every edge, so no card's outline shows.
  Image fog(256, 128);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 256; ++x) {
      float dx = (x - 127.5f) / 128.0f, dy = (y - 63.5f) / 64.0f;
      float edge = std::max(0.0f, 1.0f - dx * dx - dy * dy);
      float n = Fbm(x / 36.0f, y / 18.0f, 4, 409);
      float wisp = std::clamp((n - 0.35f) * 2.2f, 0.0f, 1.0f) * edge * edge;
      fog.At(x, y) = Mix(kBlack, Hex(0x383E48), wisp);
    }
  SaveModelTexture("spirfog.jpg", fog);

  // smile: two faces with their features painted in, a dark rim around each
  // so they hold their shape against the background at 70 % opacity too.
  for (int open = 0; open < 2; ++open) {
    Image face(128, 128);
    Mask disc(128, 128), rim(128, 128), eyes(128, 128), mouth(128, 128), shine(128, 128);
    FillCircle(disc, 64, 64, 58);
    FillCircle(rim, 64, 64, 64);
    FillEllipse(eyes, 44, 52, 8, 12);
    FillEllipse(eyes, 84, 52, 8, 12);
    if (open) {
      FillEllipse(mouth, 64, 90, 16, 18);
    } else {
      for (int i = 0; i <= 24; ++i) {
        float t = (i - 12) / 12.0f;
        FillCircle(mouth, 64 + t * 30, 86 + (1 - t * t) * 14, 5);
      }
    }
    FillEllipse(shine, 44, 32, 14, 8);
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 128; ++x) {
        float d = std::hypot(x - 50.0f, y - 44.0f) / 110.0f;
        face.At(x, y) =
            Mix(Hex(0x180800), Mix(Hex(0xFFE040), Hex(0xE08000), std::min(1.0f, d)), disc.At(x, y));
      }
    Paint(face, eyes, Hex(0x201000));
    Paint(face, mouth, Hex(0x201000));
    if (open) {
      Mask tongue(128, 128);
      FillEllipse(tongue, 64, 98, 9, 7);
      Paint(face, tongue, Hex(0xE03040));
    }
    AddLight(face, Blur(shine, 3), kWhite, 0.35f);
    SaveModelTexture(open ? "smileopen.tga" : "smiletex.tga", face);
  }

  // demo: panels with lit seams, one colour scheme per tunnel section.
  struct Scheme {
    const char* name;
    Colour dark, light, seam, lamp;
  };
  const Scheme schemes[] = {
      {"demotex.jpg", Hex(0x30384A), Hex(0x6A7488), Hex(0x70E0FF), Hex(0xFFC060)},
      {"demoamber.jpg", Hex(0x4A2A08), Hex(0xA06010), Hex(0xFFE070), Hex(0xFF4020)},
      {"demoviolet.jpg", Hex(0x2A0A4A), Hex(0x6A2AA0), Hex(0xFF70E0), Hex(0x80FFFF)},
      {"demobright.jpg", Hex(0x70A0B0), Hex(0xE0F0F8), Hex(0xFFFFFF), Hex(0xFF60A0)},
  };
  for (const Scheme& sc : schemes) {
    Image panel(256, 256);
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) {
        float n = Fbm(x / 20.0f, y / 20.0f, 3, 501);
        Colour c = Mix(sc.dark, sc.light, n);
        if (x % 64 < 2 || y % 64 < 2) c = sc.seam;
        if ((x / 64 + y / 64) % 3 == 0 && x % 64 > 24 && x % 64 < 40 && y % 64 > 24 && y % 64 < 40)
          c = sc.lamp;
        panel.At(x, y) = c;
      }
    SaveModelTexture(sc.name, panel);
  }
  Image core(128, 128);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      float d = std::hypot(x - 64.0f, y - 64.0f) / 64.0f;
      core.At(x, y) = Mix(kWhite, Hex(0xFF60A0), std::min(1.0f, d));
    }
  SaveModelTexture("democore.tga", core);
}

bool MakeDir(const std::string& path) { return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST; }

}  // namespace

int main(int argc, char** argv) {
  // An option is never a folder name: "--help" must not become one.
  if (argc != 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: make_pictures OUTDIR\n");
    return 1;
  }
  outDir = argv[1];
  if (!MakeDir(outDir) || !MakeDir(outDir + "/xxx")) {
    std::fprintf(stderr, "make_pictures: cannot create %s\n", outDir.c_str());
    return 1;
  }
  MakeLoading();
  // Scene 1 (oru and its shadow are drawn by scene 5, loaded here).
  // Drawn at the screen's top edge: the words sit in the lower part of the
  // picture, clear of that edge.
  MakeCredit(1, 4, {"MUSIC: ORU"}, {2.6f}, {19}, kGold);
  MakeBakkii();
  MakeUpbeatFrame();
  MakeTitleSteps();
  MakePhrases();
  // Scene 2.
  MakeAntimoney();
  MakeKillb();
  MakeAntidown();
  // Scene 3.
  MakeSky();
  MakeGreets();
  MakePlane();
  MakePropeller();
  MakeHub();
  // Scene 4.
  MakeSynthwave();
  MakeBottomBand();
  MakeSpinner();
  MakeStrips();
  MakeSupergirl();
  MakeTears();
  MakeGrowingWords();
  MakeWipeTiles();
  MakeCrawl();
  // Scene 5.
  MakeCredits();
  MakeModelTextures();
  if (!EverySlotDrawn()) failed = true;
  if (failed) return 1;
  std::string listPath = outDir + "/pictures.list";
  FILE* f = std::fopen(listPath.c_str(), "w");
  if (!f) {
    std::fprintf(stderr, "make_pictures: cannot write %s\n", listPath.c_str());
    return 1;
  }
  for (const std::string& line : manifest) std::fprintf(f, "%s\n", line.c_str());
  return std::fclose(f) == 0 ? 0 : 1;
}
