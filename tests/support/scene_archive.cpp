#include "tests/support/scene_archive.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "scenes/show_data.h"
#include "timeline/show.h"
#include "tools/datpack/archive_writer.h"
#include "modelwriter/modelwriter.h"

namespace {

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

// Alpha of the mask of slot picture p at column x, row y (row 0 at the bottom).
int MaskShape(const SlotAsset& p, int x, int y) {
  const std::string name = p.name;
  if (p.load == SlotLoad::kTexture) return x < p.width * 3 / 4 ? 255 : 0;
  if (name == "upbeat.tga") return (y < p.height / 4 || y >= p.height - p.height / 4) ? 255 : 0;
  if (name.rfind("blured-", 0) == 0) return x < p.width / 8 ? 255 : 0;
  if (name.size() == 6 && name[0] == 'r' && name[1] >= '0' && name[1] <= '5') {
    const int k = name[1] - '0';
    return k < 5 && x < 5 * (k + 1) ? 255 : 0;
  }
  return 255;
}

Bytes Mask(const SlotAsset& p) {
  Bytes b = TgaHeader(p.width, p.height, 8);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) b.push_back(static_cast<unsigned char>(MaskShape(p, x, y)));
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
  // Every slot picture the show loads, in load order, each with the members
  // its upload call reads.
  std::vector<PackInput> members;
  auto addSlot = [&](const SlotAsset& p) {
    const std::string name = p.name;
    if (ReadsPicture(p))
      members.push_back({"xxx\\" + name, FlatPicture(p.width, p.height, SlotColor(p.slot))});
    if (ReadsMask(p)) members.push_back({"xxx\\mask-" + name, Mask(p)});
  };
  addSlot(kLoadingPicture);
  for (const SceneAssets& scene : kSceneAssets)
    for (int i = 0; i < scene.slotCount; ++i) addSlot(scene.slots[i]);
  const Bytes model = TestModel();
  for (const SceneAssets& scene : kSceneAssets) members.push_back({scene.model, model});
  members.push_back({"mdl.tga", FlatPicture(16, 16, kModelColor)});

  Bytes mp3;
  std::string error = MakeSoundtrack(soundSeconds, mp3);
  if (!error.empty()) return error;
  members.push_back({kSoundtrackMember, mp3});

  const Bytes image = BuildArchive(members, PackOptions(), error);
  if (image.empty()) return error;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(image.data()),
            static_cast<std::streamsize>(image.size()));
  return out ? "" : "cannot write " + path;
}
