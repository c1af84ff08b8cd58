#include "tests/scenes/scene_archive.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "packer/archive_writer.h"
#include "tools/modelwriter/modelwriter.h"

namespace {

// What each slot holds in the test archive.
enum class Kind {
  kPlain,   // picture with its own (opaque) alpha
  kMasked,  // picture plus "mask-" member
  kTint,    // only the "mask-" member is read
};
struct SlotPicture {
  int slot;
  const char* name;
  int w, h;
  Kind kind;
};
const SlotPicture kPictures[] = {
    {0, "loading0.tga", 512, 256, Kind::kPlain},
    {1, "oru.tga", 256, 32, Kind::kPlain},
    {2, "bakkii.tga", 512, 256, Kind::kPlain},
    {3, "upbeat.tga", 512, 256, Kind::kTint},
    {4, "orushad.tga", 256, 32, Kind::kTint},
    {5, "bomba0.tga", 512, 128, Kind::kMasked},
    {6, "bomba1.tga", 512, 128, Kind::kMasked},
    {7, "bomba2.tga", 512, 128, Kind::kMasked},
    {8, "bomba3.tga", 512, 128, Kind::kMasked},
    {9, "bomba4.tga", 512, 128, Kind::kMasked},
    {10, "pres1.tga", 512, 128, Kind::kMasked},
    {11, "pres2.tga", 512, 128, Kind::kMasked},
    {12, "pres3.tga", 512, 128, Kind::kMasked},
    {13, "antimoney.tga", 512, 64, Kind::kPlain},
    {14, "killb.tga", 512, 256, Kind::kPlain},
    {15, "antidown.tga", 512, 128, Kind::kMasked},
    {16, "aka3s0.tga", 512, 256, Kind::kPlain},
    {17, "greets.tga", 256, 256, Kind::kPlain},
    {18, "plane-body.tga", 512, 256, Kind::kMasked},
    {19, "plane-vint.tga", 256, 256, Kind::kMasked},
    {20, "plane-toper.tga", 64, 64, Kind::kMasked},
    {21, "4state.tga", 512, 256, Kind::kPlain},
    {22, "kiki.tga", 512, 64, Kind::kMasked},
    {23, "kiki1.tga", 128, 64, Kind::kMasked},
    {24, "superblack.tga", 4, 4, Kind::kPlain},
    {25, "ganja0.tga", 64, 64, Kind::kPlain},
    {26, "ganja1.tga", 64, 64, Kind::kPlain},
    {27, "ganja2.tga", 64, 64, Kind::kPlain},
    {28, "ganja3.tga", 64, 64, Kind::kPlain},
    {29, "ganja4.tga", 64, 64, Kind::kPlain},
    {30, "blured-1ghz.tga", 256, 32, Kind::kTint},
    {31, "blured-prod.tga", 256, 32, Kind::kTint},
    {32, "blured-vodka.tga", 256, 32, Kind::kTint},
    {33, "blured-beer.tga", 256, 32, Kind::kTint},
    {34, "blured-orgos.tga", 256, 32, Kind::kTint},
    {35, "supergirl.tga", 128, 128, Kind::kMasked},
    {36, "tears.tga", 256, 256, Kind::kPlain},
    {37, "tears2.tga", 256, 256, Kind::kPlain},
    {38, "tears3.tga", 256, 256, Kind::kPlain},
    {39, "prizes.tga", 128, 32, Kind::kPlain},
    {40, "q.tga", 64, 64, Kind::kPlain},
    {41, "oblom.tga", 256, 32, Kind::kPlain},
    {42, "r0.tga", 32, 32, Kind::kTint},
    {43, "r1.tga", 32, 32, Kind::kTint},
    {44, "r2.tga", 32, 32, Kind::kTint},
    {45, "r3.tga", 32, 32, Kind::kTint},
    {46, "r4.tga", 32, 32, Kind::kTint},
    {47, "r5.tga", 32, 32, Kind::kTint},
    {48, "textfile.tga", 1024, 16, Kind::kPlain},
    {49, "pelko.tga", 256, 64, Kind::kPlain},
    {50, "velmasto.tga", 256, 128, Kind::kPlain},
    {51, "pelkobl.tga", 256, 64, Kind::kTint},
    {52, "velmastobl.tga", 256, 128, Kind::kTint},
    {53, "end.tga", 128, 32, Kind::kPlain},
    // Slot 54 is the black shadow through greets' mask; the mask member is
    // 128 x 128 although the picture in slot 17 is 256 x 256.
    {54, "greets.tga", 128, 128, Kind::kTint},
};

// 18-byte TGA header: uncompressed true-colour (type 2) or grey (type 3),
// lower-left origin.
constexpr int kTgaHeaderSize = 18;

Bytes TgaHeader(int w, int h, int depth) {
  Bytes b(kTgaHeaderSize, 0);
  b[2] = depth == 8 ? 3 : 2;  // image type
  b[12] = w & 255;            // width, little-endian
  b[13] = w >> 8;
  b[14] = h & 255;  // height
  b[15] = h >> 8;
  b[16] = static_cast<unsigned char>(depth);  // bits per pixel
  return b;
}

// A flat 24-bit picture (bytes blue, green, red).
Bytes FlatPicture(int w, int h, Rgb c) {
  Bytes b = TgaHeader(w, h, 24);
  for (int i = 0; i < w * h; ++i) {
    b.push_back(static_cast<unsigned char>(c.b));
    b.push_back(static_cast<unsigned char>(c.g));
    b.push_back(static_cast<unsigned char>(c.r));
  }
  return b;
}

// Alpha of the mask of `name` at column x, row y (row 0 at the bottom).
int MaskShape(const SlotPicture& p, int x, int y) {
  const std::string name = p.name;
  if (p.kind == Kind::kMasked) return x < p.w * 3 / 4 ? 255 : 0;
  if (name == "upbeat.tga") return (y < p.h / 4 || y >= p.h - p.h / 4) ? 255 : 0;
  if (name.rfind("blured-", 0) == 0) return x < p.w / 8 ? 255 : 0;
  if (name.size() == 6 && name[0] == 'r' && name[1] >= '0' && name[1] <= '5') {
    const int k = name[1] - '0';
    return k < 5 && x < 5 * (k + 1) ? 255 : 0;
  }
  return 255;
}

Bytes Mask(const SlotPicture& p) {
  Bytes b = TgaHeader(p.w, p.h, 8);
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) b.push_back(static_cast<unsigned char>(MaskShape(p, x, y)));
  return b;
}

// `seconds` of a steady tone, encoded by lame in a temporary folder.
std::string MakeSoundtrack(int seconds, Bytes& mp3) {
  char dir[] = "/tmp/vex-scene-mp3-XXXXXX";
  if (!mkdtemp(dir)) return "cannot make a temporary folder";
  const std::string wav = std::string(dir) + "/tone.wav", out = std::string(dir) + "/tone.mp3";
  const int rate = 44100, frames = rate * seconds;
  std::vector<short> pcm(frames * 2);
  for (int i = 0; i < frames; ++i)
    pcm[2 * i] = pcm[2 * i + 1] = static_cast<short>(8000 * std::sin(i * 2 * M_PI * 440 / rate));
  auto le32 = [](std::ofstream& f, uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto le16 = [](std::ofstream& f, uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  {
    std::ofstream f(wav, std::ios::binary);
    const uint32_t dataSize = frames * 4;
    f.write("RIFF", 4);
    le32(f, 36 + dataSize);
    f.write("WAVEfmt ", 8);
    le32(f, 16);
    le16(f, 1);
    le16(f, 2);
    le32(f, rate);
    le32(f, rate * 4);
    le16(f, 4);
    le16(f, 16);
    f.write("data", 4);
    le32(f, dataSize);
    f.write(reinterpret_cast<const char*>(pcm.data()), dataSize);
  }
  const std::string cmd = "lame --quiet -b 96 --resample 44.1 " + wav + " " + out;
  const int status = std::system(cmd.c_str());
  std::ifstream in(out, std::ios::binary);
  mp3.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::remove(wav.c_str());
  std::remove(out.c_str());
  rmdir(dir);
  if (status != 0 || mp3.empty()) return "lame could not make the soundtrack";
  return "";
}

// The one test model, under each scene's name: a 2 x 2 square facing the
// camera, textured with the flat picture "mdl.tga", keyframes 0 to
// kModelLastFrame. The camera looks along +y from 10 units away, so the
// square is centred on the screen, about 152 pixels across at 640 x 480.
Bytes TestModel() {
  using namespace modelwriter;
  ModelDesc m;
  m.kfStart = 0;
  m.kfEnd = kModelLastFrame;
  MaterialDesc mat;
  mat.name = "flat";
  mat.mapName = "mdl.tga";
  m.materials.push_back(mat);
  MeshDesc mesh;
  mesh.name = "square";
  mesh.vertices = {-1, 0, -1, 1, 0, -1, 1, 0, 1, -1, 0, 1};
  mesh.texCoords = {0, 0, 1, 0, 1, 1, 0, 1};
  mesh.faces = {0, 1, 2, 0, 2, 3};
  SetMeshMaterial(&mesh, "flat");
  mesh.node = true;
  KeyDesc still;
  mesh.positionTrack.keys.push_back(still);
  m.meshes.push_back(mesh);
  CameraDesc cam;
  cam.name = "Camera01";
  cam.position[1] = -10;
  cam.node = true;
  KeyDesc eye;
  eye.value[1] = -10;
  cam.positionTrack.keys.push_back(eye);
  cam.targetTrack.keys.push_back(KeyDesc());
  m.cameras.push_back(cam);
  return Write3ds(m);
}

}  // namespace

Rgb SlotColor(int slot) {
  // Dark enough (20..120) that a blend with white or black shows clearly;
  // 37 is prime to 101, so the red channels differ.
  return {20 + slot * 37 % 101, 20 + slot * 71 % 101, 20 + slot * 113 % 101};
}

std::string WriteSceneArchive(const std::string& path, int soundSeconds) {
  std::vector<PackInput> members;
  for (const SlotPicture& p : kPictures) {
    const std::string name = p.name;
    if (p.kind != Kind::kTint)
      members.push_back({"xxx\\" + name, FlatPicture(p.w, p.h, SlotColor(p.slot))});
    if (p.kind != Kind::kPlain) members.push_back({"xxx\\mask-" + name, Mask(p)});
  }
  const Bytes model = TestModel();
  for (const char* name : {"proxium.3ds", "drugs.3ds", "spirt.3ds", "smile.3ds", "demo.3ds"})
    members.push_back({name, model});
  members.push_back({"mdl.tga", FlatPicture(16, 16, kModelColor)});

  Bytes mp3;
  std::string error = MakeSoundtrack(soundSeconds, mp3);
  if (!error.empty()) return error;
  members.push_back({"xxx\\velmasto.mp3", mp3});

  const Bytes image = BuildArchive(members, PackOptions(), error);
  if (image.empty()) return error;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(image.data()),
            static_cast<std::streamsize>(image.size()));
  return out ? "" : "cannot write " + path;
}
