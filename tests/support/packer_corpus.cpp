/*
 * Builds deterministic test inputs for the packer. Every generator seeds its own std::mt19937 from
 * `seed` and draws its values in a fixed order, so equal arguments always give equal bytes.
 * Multi-byte fields are written little-endian through Put16, Put32 and PutFloat. Generate3dsLike
 * nests chunks by calling BeginChunk, writing the body and any inner chunks, and then calling
 * EndChunk, which patches in the length; an inner chunk must be ended before the chunk that holds
 * it.
 */
#include "tests/support/packer_corpus.h"

#include <cmath>
#include <cstring>
#include <random>
#include <string>

namespace {

// Writes the low 16 bits of v, low byte first; any higher bits are dropped.
void Put16(CorpusBytes& out, uint32_t v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}
void Put32(CorpusBytes& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
// Writes the float's bit pattern unchanged, as four little-endian bytes.
void PutFloat(CorpusBytes& out, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  Put32(out, v);
}

// Chunk with a 6-byte header whose length is patched when the chunk ends.
size_t BeginChunk(CorpusBytes& out, uint16_t id) {
  // Returns where the chunk starts, which EndChunk needs; the 4-byte length stays zero until then.
  size_t at = out.size();
  Put16(out, id);
  Put32(out, 0);
  return at;
}
void EndChunk(CorpusBytes& out, size_t at) {
  // The length runs from the chunk's first header byte to the current end, so it counts the 6-byte
  // header and every nested chunk: a chunk with a 4-byte body gets 10.
  uint32_t len = uint32_t(out.size() - at);
  for (int i = 0; i < 4; i++) out[at + 2 + i] = (len >> (8 * i)) & 0xFF;
}

}  // namespace

CorpusBytes GenerateText(size_t size, uint32_t seed) {
  static const char* kWords[] = {
      "the",   "archive", "window", "of",     "and",    "a",       "picture", "light",
      "scene", "camera",  "moves",  "slowly", "across", "bright",  "water",   "under",
      "is",    "to",      "music",  "frame",  "every",  "texture", "quiet",   "tower",
      "city",  "night",   "with",   "in",     "blue",   "red",     "green",   "shadow",
      "falls", "over",    "model",  "time",   "stars",  "between", "two",     "hands",
      "sound", "turns",   "at",     "last",   "first",  "small",   "great",   "old",
      "river", "engine",  "glass",  "wind",   "road",   "from",    "their",   "was",
      "that",  "it",      "when",   "then",   "some",   "would",   "there",   "each"};
  const int nWords = sizeof kWords / sizeof kWords[0];
  std::mt19937 rng(seed);
  // Zipf-like choice: low indexes are common.
  std::uniform_real_distribution<double> u(0, 1);
  std::string s;
  bool capital = true;
  while (s.size() < size) {
    // Raising a uniform value to a power favours low indexes: u = 0.5 gives 0.5^2.2 ≈ 0.22, which
    // is index 13 of 64. Because u stays below 1, the index stays below nWords.
    int w = int(std::pow(u(rng), 2.2) * nWords);
    std::string word = kWords[w];
    // Subtracting 32 upper-cases the ASCII first letter of the text and of each sentence.
    if (capital) word[0] = char(word[0] - 32);
    capital = false;
    s += word;
    double r = u(rng);
    // About 8% of words end a sentence, and 15% of those also end a paragraph; 6% take a comma.
    if (r < 0.08) {
      s += ". ";
      capital = true;
      if (u(rng) < 0.15) s += "\n\n";
    } else if (r < 0.14) {
      s += ", ";
    } else {
      s += ' ';
    }
  }
  // Cuts the last word or separator so the result is exactly `size` bytes; a size of 0 gives an
  // empty result.
  s.resize(size);
  return CorpusBytes(s.begin(), s.end());
}

CorpusBytes GenerateRandom(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  CorpusBytes out(size);
  for (auto& b : out) b = rng() & 0xFF;
  return out;
}

CorpusBytes GenerateTga(int width, int height, int bitsPerPixel, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 1);
  CorpusBytes out;
  out.push_back(0);                              // id length
  out.push_back(0);                              // no colour map
  out.push_back(2);                              // uncompressed true colour
  for (int i = 0; i < 5; i++) out.push_back(0);  // colour map fields
  Put16(out, 0);
  Put16(out, 0);  // origin
  Put16(out, width);
  Put16(out, height);
  out.push_back(uint8_t(bitsPerPixel));
  out.push_back(bitsPerPixel == 32 ? 8 : 0);  // alpha bits, bottom-up
  struct Disc {
    double x, y, r, cr, cg, cb;
  };
  std::vector<Disc> discs;
  for (int i = 0; i < 12; i++)
    discs.push_back({u(rng) * width, u(rng) * height, 10 + u(rng) * width / 4, u(rng) * 255,
                     u(rng) * 255, u(rng) * 255});
  double phase = u(rng) * 6.28;
  std::normal_distribution<double> noise(0, 2.0);
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      // Base colour: red rises with x, green rises with y, and blue follows a diagonal sine
      // between 28 and 228.
      double r = 255.0 * x / width, g = 255.0 * y / height,
             b = 128 + 100 * std::sin(0.05 * x + 0.03 * y + phase);
      for (const Disc& d : discs) {
        double dx = x - d.x, dy = y - d.y, dist = std::sqrt(dx * dx + dy * dy);
        if (dist < d.r) {
          // k is 1 at a disc's centre and 0 at its edge: a pixel 5 from the centre of a disc of
          // radius 20 moves 75% of the way to the disc's colour. Later discs blend over earlier
          // ones.
          double k = 1 - dist / d.r;
          r = r * (1 - k) + d.cr * k;
          g = g * (1 - k) + d.cg * k;
          b = b * (1 - k) + d.cb * k;
        }
      }
      // Tiles are 32 by 48 pixels; the tile at index 0 holds pixel (0, 0), so that corner is
      // always dark.
      if ((x / 32 + y / 48) % 7 == 0) r = g = b = 20;  // flat dark tiles
      auto px = [&](double v) {
        v += noise(rng);
        // Noise with standard deviation 2 is drawn per channel, blue first, and the result is
        // clamped to 0..255.
        return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
      };
      // Row 0 is written first, which the clear origin bits make the bottom row.
      out.push_back(px(b));
      out.push_back(px(g));
      out.push_back(px(r));
      if (bitsPerPixel == 32) out.push_back(uint8_t(255 - (x + y) % 64));
    }
  }
  return out;
}

CorpusBytes Generate3dsLike(int meshes, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 1);
  CorpusBytes out;
  size_t main = BeginChunk(out, 0x4D4D);
  size_t version = BeginChunk(out, 0x0002);
  Put32(out, 3);
  EndChunk(out, version);
  size_t editor = BeginChunk(out, 0x3D3D);
  for (int m = 0; m < 3; m++) {
    size_t mat = BeginChunk(out, 0xAFFF);
    size_t name = BeginChunk(out, 0xA000);
    std::string n = "Material #" + std::to_string(m);
    out.insert(out.end(), n.begin(), n.end());
    out.push_back(0);
    EndChunk(out, name);
    size_t map = BeginChunk(out, 0xA200);
    size_t file = BeginChunk(out, 0xA300);
    std::string f = "TEX" + std::to_string(m) + ".TGA";
    out.insert(out.end(), f.begin(), f.end());
    out.push_back(0);
    EndChunk(out, file);
    EndChunk(out, map);
    EndChunk(out, mat);
  }
  for (int m = 0; m < meshes; m++) {
    size_t obj = BeginChunk(out, 0x4000);
    std::string n = "Object" + std::to_string(m);
    out.insert(out.end(), n.begin(), n.end());
    out.push_back(0);
    size_t mesh = BeginChunk(out, 0x4100);
    // A torus of rings x segments vertices.
    int rings = 24 + int(u(rng) * 16), segs = 16;
    double R = 10 + u(rng) * 50, r = 2 + u(rng) * 8, ox = u(rng) * 100, oy = u(rng) * 100;
    size_t verts = BeginChunk(out, 0x4110);
    Put16(out, rings * segs);
    for (int i = 0; i < rings; i++)
      for (int j = 0; j < segs; j++) {
        double a = 6.2831853 * i / rings, b = 6.2831853 * j / segs;
        PutFloat(out, float(ox + (R + r * std::cos(b)) * std::cos(a)));
        PutFloat(out, float(oy + (R + r * std::cos(b)) * std::sin(a)));
        PutFloat(out, float(r * std::sin(b)));
      }
    EndChunk(out, verts);
    size_t uv = BeginChunk(out, 0x4140);
    Put16(out, rings * segs);
    for (int i = 0; i < rings; i++)
      for (int j = 0; j < segs; j++) {
        PutFloat(out, float(i) / rings);
        PutFloat(out, float(j) / segs);
      }
    EndChunk(out, uv);
    size_t faces = BeginChunk(out, 0x4120);
    Put16(out, rings * segs * 2);
    for (int i = 0; i < rings; i++)
      for (int j = 0; j < segs; j++) {
        // Corners of grid cell (i, j), with the last ring and segment wrapping to 0 so the torus
        // closes. Each cell becomes the triangles a-b-c and a-c-d, each followed by the value 7.
        int a = i * segs + j, b = ((i + 1) % rings) * segs + j,
            c = ((i + 1) % rings) * segs + (j + 1) % segs, d = i * segs + (j + 1) % segs;
        Put16(out, a), Put16(out, b), Put16(out, c), Put16(out, 7);
        Put16(out, a), Put16(out, c), Put16(out, d), Put16(out, 7);
      }
    // Opened before the faces chunk ends, so it nests inside that chunk and counts in its length.
    // It assigns every face to material m % 3.
    size_t group = BeginChunk(out, 0x4130);
    std::string g = "Material #" + std::to_string(m % 3);
    out.insert(out.end(), g.begin(), g.end());
    out.push_back(0);
    Put16(out, rings * segs * 2);
    for (int k = 0; k < rings * segs * 2; k++) Put16(out, k);
    EndChunk(out, group);
    EndChunk(out, faces);
    size_t matrix = BeginChunk(out, 0x4160);
    for (int k = 0; k < 12; k++) PutFloat(out, k % 4 == 0 ? 1.0f : float(u(rng) * 0.01));
    EndChunk(out, matrix);
    EndChunk(out, mesh);
    EndChunk(out, obj);
  }
  EndChunk(out, editor);
  size_t keyf = BeginChunk(out, 0xB000);
  for (int m = 0; m < meshes; m++) {
    size_t node = BeginChunk(out, 0xB002);
    size_t pos = BeginChunk(out, 0xB020);
    int keys = 20 + int(u(rng) * 40);
    Put16(out, 0);
    for (int k = 0; k < 4; k++) Put16(out, 0);
    Put32(out, keys);
    for (int k = 0; k < keys; k++) {
      // Each key holds a 32-bit frame number stepping by 5, a zero 16-bit word, and a position on
      // a circle of radius 30 that rises 0.5 per key.
      Put32(out, k * 5);
      Put16(out, 0);
      PutFloat(out, float(std::sin(k * 0.1) * 30));
      PutFloat(out, float(std::cos(k * 0.1) * 30));
      PutFloat(out, float(k * 0.5));
    }
    EndChunk(out, pos);
    EndChunk(out, node);
  }
  EndChunk(out, keyf);
  EndChunk(out, main);
  return out;
}

CorpusBytes GenerateWav(double seconds, uint32_t seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0, 60.0);
  // The frame count is truncated: 0.5 s gives 22050 frames, 88200 data bytes and a RIFF size of
  // 88236.
  int frames = int(seconds * 44100);
  CorpusBytes out;
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  Put32(out, 36 + frames * 4);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(out, 16);
  Put16(out, 1);
  Put16(out, 2);
  Put32(out, 44100);
  Put32(out, 44100 * 4);
  Put16(out, 4);
  Put16(out, 16);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  Put32(out, frames * 4);
  for (int i = 0; i < frames; i++) {
    double t = i / 44100.0;
    double env = 0.5 + 0.5 * std::sin(t * 1.3);
    // Tones of 220 Hz with 5 Hz vibrato, 330 Hz under a slow envelope, and 55 Hz, peaking at
    // 10500. With noise of deviation 60 the samples stay far inside the 16-bit range; the right
    // channel is 0.8 of the left, with its own noise.
    double v = 6000 * std::sin(2 * M_PI * 220 * t + 3 * std::sin(2 * M_PI * 5 * t)) +
               3000 * env * std::sin(2 * M_PI * 330 * t) + 1500 * std::sin(2 * M_PI * 55 * t);
    int l = int(v + noise(rng)), r = int(v * 0.8 + noise(rng));
    Put16(out, uint16_t(int16_t(l)));
    Put16(out, uint16_t(int16_t(r)));
  }
  return out;
}
