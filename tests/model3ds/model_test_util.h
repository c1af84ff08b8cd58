// Helpers shared by the model tests: the arena, loading bytes into a fresh model,
// and small written models.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "model3ds/model3ds.h"
#include "timeline/arena.h"
#include "modelwriter/modelwriter.h"

// The arena once per test program; models take a few KB each.
inline void EnsureArena() {
  if (arenaBlock == nullptr) ArenaInit(64000000);
}

// A fresh all-zero model (as the scenes' static records are) loaded from bytes.
inline std::unique_ptr<ModelData> LoadBytes(const std::vector<unsigned char>& bytes) {
  EnsureArena();
  std::unique_ptr<ModelData> model(new ModelData());
  Load3dsImage(bytes.data(), static_cast<int>(bytes.size()), model.get());
  return model;
}

inline std::unique_ptr<ModelData> LoadDesc(const modelwriter::ModelDesc& desc) {
  return LoadBytes(modelwriter::Write3ds(desc));
}

inline std::vector<unsigned char> ReadWholeFile(const std::string& path) {
  std::vector<unsigned char> bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
  }
  return bytes;
}

inline modelwriter::KeyDesc Key(int frame, float a, float b = 0, float c = 0, float d = 0) {
  modelwriter::KeyDesc k;
  k.frame = frame;
  k.value[0] = a;
  k.value[1] = b;
  k.value[2] = c;
  k.value[3] = d;
  return k;
}

// A unit square in the x-y plane (z = 0) centred on (cx, cy), two faces.
inline modelwriter::MeshDesc Square(const char* name, float cx, float cy, float half = 1) {
  modelwriter::MeshDesc m;
  m.name = name;
  m.vertices = {cx - half, cy - half, 0, cx + half, cy - half, 0,
                cx + half, cy + half, 0, cx - half, cy + half, 0};
  m.texCoords = {0, 0, 1, 0, 1, 1, 0, 1};
  m.faces = {0, 1, 2, 0, 2, 3};
  return m;
}

// The fixtures: every 3DS file under the fixture folder.
inline std::vector<std::string> FixtureFiles() {
  const char* dir = VEX_FIXTURES_DIR "/3ds/";
  return {std::string(dir) + "assimp_CameraRollAnim/CameraRollAnim.3ds",
          std::string(dir) + "assimp_RotatingCube/RotatingCube.3DS",
          std::string(dir) + "assimp_TargetCameraAnim/TargetCameraAnim.3ds",
          std::string(dir) + "assimp_test1/test1.3ds",
          std::string(dir) + "jml_d4r_shot2/shot2.3ds",
          std::string(dir) + "jml_final_solutions_4/4.3ds",
          std::string(dir) + "l3mv_RubixCube/RubixCube.3ds"};
}
