// make_models: writes the show's five 3DS models.
//
//   make_models OUTDIR
//
// Writes each scene's model under the name its scene loads it by
// (scenes/show_data.h), in scene order, and OUTDIR/models.list ("member=path" per model). Every model has one camera
// with position, target and roll tracks, and every mesh rotation and scale
// tracks (the show places a mesh by its position keys only when it also has
// rotation keys). Each model's keyframe range covers the span of the show its
// scene plays it over; the frame numbers below say which part is seen when.
// Texture maps are the bare member names written by make_pictures.
// Exit status 0, or 1 with a message.
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "content/models/shapes.h"
#include "scenes/show_data.h"
#include "modelwriter/modelwriter.h"

using namespace shapes;
using modelwriter::MaterialDesc;
using modelwriter::MeshDesc;
using modelwriter::ModelDesc;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDeg = kPi / 180.0f;

std::string outDir;
std::vector<std::string> manifest;
bool failed = false;

MaterialDesc Material(const std::string& name, const std::string& map) {
  MaterialDesc m;
  m.name = name;
  m.mapName = map;
  return m;
}

void Save(const std::string& name, const ModelDesc& model) {
  std::string problems = modelwriter::CheckModelDesc(model);
  if (!problems.empty()) {
    std::fprintf(stderr, "make_models: %s: %s\n", name.c_str(), problems.c_str());
    failed = true;
    return;
  }
  std::string path = outDir + "/" + name;
  if (!modelwriter::Save3dsFile(model, path)) {
    std::fprintf(stderr, "make_models: cannot write %s\n", path.c_str());
    failed = true;
    return;
  }
  manifest.push_back(name + "=" + path);
}

// A mesh that stays where it is built but has the tracks the show needs.
void StandStill(MeshDesc& m, Vec3 at = {}) {
  AngleKeys(m, {0, 0, 1}, {{0, 0}});
  PositionKeys(m, {{0, at}});
  UnitScale(m);
}

void SwapYZ(Geometry& g, int firstVertex) {
  for (size_t i = static_cast<size_t>(firstVertex) * 3; i < g.v.size(); i += 3) std::swap(g.v[i + 1], g.v[i + 2]);
}

// ---- scene 1 (proxium) ------------------------------------------------------
// Drawn additively twice, at modelTime/7 and modelTime*0.25, while modelTime
// runs to about 1,630 ticks: the slow copy reaches frame ~235, the fast one
// ends at frame 300 (tick 1,200, about 17 s into the scene).
ModelDesc MakeProxium() {
  const int last = 300;
  ModelDesc model;
  model.kfEnd = last;
  model.materials.push_back(Material("glow", "proxtex.jpg"));

  Geometry core;
  AddTorus(core, {}, 45, 16, 32, 16);
  MeshDesc coreMesh = MakeMesh("core", core, "glow");
  Spin(coreMesh, {1, 0.3f, 0}, 1.5f, 20, last);
  PositionKeys(coreMesh, {{0, {}}});
  UnitScale(coreMesh);
  model.meshes.push_back(coreMesh);

  for (int r = 0; r < 2; ++r) {
    Geometry ring;
    AddTorus(ring, {}, r ? 150.0f : 110.0f, r ? 2.5f : 3.5f, 64, 6);
    MeshDesc m = MakeMesh(r ? "outer ring" : "inner ring", ring, "glow");
    Spin(m, r ? Vec3{1, 0, 0.2f} : Vec3{0, 0.2f, 1}, r ? -0.7f : 0.9f, 20, last);
    PositionKeys(m, {{0, {}}});
    UnitScale(m);
    model.meshes.push_back(m);
  }

  Geometry blades;
  for (int i = 0; i < 16; ++i) {
    float a = i * 2 * kPi / 16;
    Geometry b;
    AddBox(b, {80 * std::cos(a), 80 * std::sin(a), 0}, {6, 6, 46});
    int base = blades.Count();
    blades.v.insert(blades.v.end(), b.v.begin(), b.v.end());
    blades.uv.insert(blades.uv.end(), b.uv.begin(), b.uv.end());
    for (int idx : b.f) blades.f.push_back(base + idx);
  }
  MeshDesc bladeMesh = MakeMesh("blades", blades, "glow");
  Spin(bladeMesh, {0, 0, 1}, -1.2f, 20, last);
  PositionKeys(bladeMesh, {{0, {}}});
  UnitScale(bladeMesh);
  model.meshes.push_back(bladeMesh);

  for (int i = 0; i < 8; ++i) {
    Geometry g;
    AddOctahedron(g, {}, 14);
    MeshDesc m = MakeMesh("shard" + std::to_string(i), g, "glow");
    std::vector<std::pair<int, Vec3>> path;
    for (int f = 0; f <= last; f += 10) {
      float a = (i * 45 + f * 1.2f) * kDeg;
      float r = 175 + 25 * std::sin((f * 3 + i * 40) * kDeg);
      path.push_back({f, {r * std::cos(a), r * std::sin(a), 35 * std::sin((f * 2.5f + i * 70) * kDeg)}});
    }
    PositionKeys(m, path);
    Spin(m, {0.2f * i, 1, 1}, 4.0f + i * 0.3f, 15, last, i * 20.0f);
    UnitScale(m);
    model.meshes.push_back(m);
  }

  std::vector<std::pair<int, Vec3>> eye, target;
  std::vector<std::pair<int, float>> roll;
  for (int f = 0; f <= last; f += 15) {
    float a = (-90 + f * 0.6f) * kDeg;
    float r = 360 - f * 0.2f;
    eye.push_back({f, {r * std::cos(a), r * std::sin(a), 90 * std::sin(f * 1.2f * kDeg) + 40}});
    target.push_back({f, {0, 0, 0}});
    roll.push_back({f, 12 * std::sin(f * 2.0f * kDeg)});
  }
  model.cameras.push_back(MakeCamera(eye, target, roll));
  return model;
}

// ---- scene 2 (drugs) ----------------------------------------------------------
// Played at scene2ModelTime/6.5 with nine jumps of 20 frame-ticks: frames 0
// to about 125 over the scene at 60 frames per second. The jumps grow with
// the frame time, so the keys go on to 170: at 30 frames per second the
// model still lasts the whole scene. Drawn solid, then as black lines.
ModelDesc MakeDrugs() {
  const int last = 170;
  ModelDesc model;
  model.kfEnd = last;
  model.materials.push_back(Material("pill", "pilltex.tga"));

  Geometry big;
  AddCapsule(big, 32, 80, 20);
  MeshDesc bigPill = MakeMesh("big pill", big, "pill");
  Spin(bigPill, {0.3f, 0.2f, 1}, 3.0f, 10, last);
  PositionKeys(bigPill, {{0, {0, 0, 0}}, {70, {0, 0, 18}}, {140, {0, 0, -10}}, {170, {0, 0, 0}}});
  UnitScale(bigPill);
  model.meshes.push_back(bigPill);

  for (int i = 0; i < 6; ++i) {
    Geometry g;
    AddCapsule(g, 12, 26, 14);
    MeshDesc m = MakeMesh("pill" + std::to_string(i), g, "pill");
    std::vector<std::pair<int, Vec3>> path;
    for (int f = 0; f <= last; f += 10) {
      float a = (i * 60 + f * 2.2f) * kDeg;
      float r = 120 + 30 * std::sin((f * 4 + i * 50) * kDeg);
      path.push_back({f, {r * std::cos(a), r * std::sin(a) * 0.7f, 50 * std::sin((f * 3 + i * 90) * kDeg)}});
    }
    PositionKeys(m, path);
    Spin(m, {std::cos(i * 1.1f), std::sin(i * 1.1f), 0.5f}, (i % 2 ? 6.0f : -5.0f), 10, last, i * 30.0f);
    UnitScale(m);
    model.meshes.push_back(m);
  }

  model.cameras.push_back(MakeCamera({{0, {0, -430, 140}}, {70, {90, -320, 40}}, {140, {-60, -270, -30}},
                                      {170, {-80, -300, 10}}},
                                     {{0, {0, 0, 0}}, {70, {0, 0, 10}}, {140, {0, 0, 0}}, {170, {0, 0, 0}}},
                                     {{0, -10}, {70, 8}, {140, -6}, {170, 0}}));
  return model;
}

// ---- scene 3 (spirit) ----------------------------------------------------------
// Played additively at modelTime/3 with modelTime carried on from scene 2:
// about frame 190 when the scene starts and 570 when it ends.
ModelDesc MakeSpirit() {
  const int last = 620;
  ModelDesc model;
  model.kfEnd = last;
  model.materials.push_back(Material("fire", "spirtex.jpg"));

  Geometry orb;
  AddSphere(orb, {}, {28, 28, 28}, 24, 16);
  MeshDesc orbMesh = MakeMesh("orb", orb, "fire");
  Spin(orbMesh, {0, 0, 1}, 2.0f, 20, last);
  std::vector<std::pair<int, Vec3>> bob;
  for (int f = 0; f <= last; f += 20) bob.push_back({f, {0, 0, 60 + 20 * std::sin(f * 4.0f * kDeg)}});
  PositionKeys(orbMesh, bob);
  UnitScale(orbMesh);
  model.meshes.push_back(orbMesh);

  for (int i = 0; i < 6; ++i) {
    Geometry ribbon;
    float phase = i * 60 * kDeg;
    AddSurface(ribbon, 48, 1, [&](float u, float t) {
      float a = u * 2 * kPi * 1.5f + phase;
      float r = 18 + 80 * u;
      float z = -30 + 250 * u + (t - 0.5f) * (10 + 20 * u);
      return Vec3{r * std::cos(a), r * std::sin(a), z};
    });
    MeshDesc m = MakeMesh("flame" + std::to_string(i), ribbon, "fire");
    Spin(m, {0, 0, 1}, (i % 2 ? 1.0f : -1.0f) * (1.4f + 0.25f * i), 30, last);
    PositionKeys(m, {{0, {}}});
    UnitScale(m);
    model.meshes.push_back(m);
  }

  // Sparks rise from the orb and start again from below; two keys one frame
  // apart make the jump back instant.
  for (int i = 0; i < 10; ++i) {
    Geometry g;
    AddOctahedron(g, {}, 5 + (i % 3) * 2.0f);
    MeshDesc m = MakeMesh("spark" + std::to_string(i), g, "fire");
    const int period = 90 + (i % 4) * 15;
    int offset = (i * 37) % period;
    float a = i * 1.7f, r = 50 + (i % 5) * 18.0f;
    std::vector<std::pair<int, Vec3>> path;
    auto at = [&](int f) {
      float phase = static_cast<float>((f + offset) % period) / period;
      float ang = a + phase * 2.0f;
      return Vec3{r * std::cos(ang), r * std::sin(ang), -40 + 320 * phase};
    };
    int f = 0;
    path.push_back({0, at(0)});
    while (f < last) {
      int toWrap = period - (f + offset) % period;
      int next = f + toWrap;  // the frame where the spark jumps back down
      if (next - 1 > f && next - 1 <= last) {
        int mid = f + (next - 1 - f) / 2;
        if (mid > f) path.push_back({mid, at(mid)});
        path.push_back({next - 1, at(next - 1)});
      }
      if (next > last) {
        if (path.back().first < last) path.push_back({last, at(last)});
        break;
      }
      path.push_back({next, at(next)});
      f = next;
    }
    PositionKeys(m, path);
    Spin(m, {1, 1, 0}, 6.0f, 15, last, i * 10.0f);
    UnitScale(m);
    model.meshes.push_back(m);
  }

  std::vector<std::pair<int, Vec3>> eye, target;
  std::vector<std::pair<int, float>> roll;
  for (int f = 0; f <= last; f += 20) {
    float a = (-90 + f * 0.3f) * kDeg;
    float r = 420 - f * 0.15f;
    eye.push_back({f, {r * std::cos(a), r * std::sin(a), 40 + f * 0.2f}});
    target.push_back({f, {0, 0, 90}});
    roll.push_back({f, 6 * std::sin(f * 1.5f * kDeg)});
  }
  model.cameras.push_back(MakeCamera(eye, target, roll));
  return model;
}

// ---- scene 4 (smile) ----------------------------------------------------------
// Advanced one frame per beat, frames 0 to 17; the frames in between are never
// shown, so every frame is a pose of its own.
ModelDesc MakeSmile() {
  const int last = 17;
  ModelDesc model;
  model.kfEnd = last;
  model.materials.push_back(Material("face", "smiletex.tga"));
  model.materials.push_back(Material("ink", "smiledark.tga"));

  // The face's pieces share one set of rotation and position keys, so they
  // move as one; the mouth not worn at a beat is parked far below the view.
  struct Pose {
    float angle;   // relative turn from the previous pose, degrees
    Vec3 axis;
    Vec3 at;       // face centre
    bool open;     // round mouth instead of the smile
  };
  const Pose poses[last + 1] = {
      {0, {0, 0, 1}, {0, 0, 0}, false},         {30, {0, 0, 1}, {-40, 0, 10}, false},
      {-60, {0, 0, 1}, {40, 0, 10}, false},     {30, {0, 1, 0}, {0, 0, 30}, true},
      {-50, {0, 1, 0}, {0, 0, -20}, false},     {20, {0, 1, 0}, {-50, 0, 0}, false},
      {35, {1, 0, 0}, {50, 0, 20}, true},       {-35, {1, 0, 0}, {0, 0, 0}, false},
      {90, {0, 1, 0}, {0, -30, 0}, false},      {-90, {0, 1, 0}, {0, 40, 0}, true},
      {25, {0, 0, 1}, {-60, 0, -30}, false},    {-50, {0, 0, 1}, {60, 0, 30}, false},
      {25, {1, 0, 1}, {0, 0, 0}, true},         {-25, {1, 0, 1}, {0, -30, 0}, false},
      {40, {0, 1, 0}, {30, 0, -30}, false},     {-80, {0, 1, 0}, {-30, 0, 30}, true},
      {40, {0, 1, 0}, {0, 0, 0}, false},        {0, {0, 0, 1}, {0, -40, 0}, false}};

  Geometry face, eyes, smile, open;
  AddDisc(face, {0, 0, 0}, 64, 64, 0, 48);
  AddDisc(eyes, {-22, -2, 18}, 7, 12, 0, 20);
  AddDisc(eyes, {22, -2, 18}, 7, 12, 0, 20);
  AddArc(smile, {0, -3, 2}, 36, 9, 200 * kDeg, 340 * kDeg, 24);
  AddDisc(open, {0, -3, -26}, 13, 15, 0.45f, 24);
  MeshDesc meshes[4] = {MakeMesh("face", face, "face"), MakeMesh("eyes", eyes, "ink"),
                        MakeMesh("smile", smile, "ink"), MakeMesh("open mouth", open, "ink")};
  for (int k = 0; k < 4; ++k) {
    MeshDesc& m = meshes[k];
    m.rotationTrack.keys.clear();
    std::vector<std::pair<int, Vec3>> path;
    for (int f = 0; f <= last; ++f) {
      modelwriter::KeyDesc key;
      key.frame = f;
      key.value[0] = poses[f].angle * kDeg;
      key.value[1] = poses[f].axis.x;
      key.value[2] = poses[f].axis.y;
      key.value[3] = poses[f].axis.z;
      m.rotationTrack.keys.push_back(key);
      Vec3 at = poses[f].at;
      bool hidden = (k == 2 && poses[f].open) || (k == 3 && !poses[f].open);
      if (hidden) at.z -= 5000;
      path.push_back({f, at});
    }
    PositionKeys(m, path);
    UnitScale(m);
    model.meshes.push_back(m);
  }

  std::vector<std::pair<int, Vec3>> eye, target;
  std::vector<std::pair<int, float>> roll;
  for (int f = 0; f <= last; ++f) {
    float dist = 360 - 45 * (f % 3);
    eye.push_back({f, {(f % 2 ? 30.0f : -30.0f), -dist, 20}});
    target.push_back({f, {0, 0, 0}});
    roll.push_back({f, (f % 4 - 1.5f) * 8.0f});
  }
  model.cameras.push_back(MakeCamera(eye, target, roll));
  return model;
}

// ---- scene 5 (demo) -----------------------------------------------------------
// Played at modelTime with 0.1111 frames per tick: frames 0 to about 550. A
// flight through a tunnel of turning rings to a bright core, then around it.
// The show draws these meshes without a depth test, in file order, so they
// are written far to near along the flight: near rings cover far ones.
ModelDesc MakeDemo() {
  const int last = 600;
  const int rings = 20;
  const float spacing = 120;
  const float length = rings * spacing;
  const Vec3 corePos{0, length + 300, 0};
  ModelDesc model;
  model.kfEnd = last;
  model.materials.push_back(Material("panel", "demotex.jpg"));
  model.materials.push_back(Material("core", "democore.tga"));

  Geometry beams;
  for (int i = 0; i < 4; ++i) {
    float a = (45 + i * 90) * kDeg;
    AddBox(beams, {150 * std::cos(a), length * 0.5f, 150 * std::sin(a)}, {10, length + 200, 10});
  }
  MeshDesc beamMesh = MakeMesh("beams", beams, "panel");
  StandStill(beamMesh);
  model.meshes.push_back(beamMesh);

  for (int i = rings - 1; i >= 0; --i) {
    Geometry g;
    AddTorus(g, {}, 110, 7, 40, 8);
    SwapYZ(g, 0);  // the ring stands across the tunnel
    // Four fins on each ring make its turning visible.
    for (int k = 0; k < 4; ++k) {
      float a = (k * 90 + i * 13) * kDeg;
      AddBox(g, {95 * std::cos(a), 0, 95 * std::sin(a)}, {22, 8, 22});
    }
    char name[16];
    std::snprintf(name, sizeof name, "ring%02d", i);
    MeshDesc m = MakeMesh(name, g, "panel");
    Spin(m, {0, 1, 0}, (i % 2 ? 0.8f : -0.8f), 30, last, i * 20.0f);
    PositionKeys(m, {{0, {0, i * spacing, 0}}});
    UnitScale(m);
    model.meshes.push_back(m);
  }

  // Around the core: a tilted halo and boxes in orbit, for the turn after
  // the tunnel.
  Geometry halo;
  AddTorus(halo, {}, 260, 6, 64, 8);
  MeshDesc haloMesh = MakeMesh("halo", halo, "panel");
  Spin(haloMesh, {0.3f, 0, 1}, 0.6f, 30, last);
  PositionKeys(haloMesh, {{0, corePos}});
  UnitScale(haloMesh);
  model.meshes.push_back(haloMesh);
  for (int i = 0; i < 10; ++i) {
    Geometry g;
    AddBox(g, {}, {34, 34, 34});
    MeshDesc m = MakeMesh("satellite" + std::to_string(i), g, "panel");
    std::vector<std::pair<int, Vec3>> path;
    for (int f = 0; f <= last; f += 20) {
      float a = (i * 36 + f * 0.9f) * kDeg;
      float r = 360 + 50 * std::sin((i * 70 + f * 2.0f) * kDeg);
      path.push_back({f, corePos + Vec3{r * std::cos(a), r * std::sin(a), 120 * std::sin((i * 50 + f * 1.5f) * kDeg)}});
    }
    PositionKeys(m, path);
    Spin(m, {1, 0.5f, 0.2f}, 3.0f, 20, last, i * 25.0f);
    UnitScale(m);
    model.meshes.push_back(m);
  }

  Geometry core;
  AddSphere(core, {}, {70, 70, 70}, 32, 20);
  MeshDesc coreMesh = MakeMesh("core", core, "core");
  coreMesh.nodeId = 187;  // the show draws this node in full white
  Spin(coreMesh, {0, 0, 1}, 1.5f, 30, last);
  PositionKeys(coreMesh, {{0, corePos}});
  UnitScale(coreMesh);
  model.meshes.push_back(coreMesh);

  // Camera: approach from outside, through the tunnel with a slow barrel
  // roll, out past the core, then a wide turn around it and a pull back.
  std::vector<std::pair<int, Vec3>> eye, target;
  std::vector<std::pair<int, float>> roll;
  eye.push_back({0, {300, -900, 260}});
  target.push_back({0, {0, 0, 0}});
  roll.push_back({0, 0});
  eye.push_back({60, {80, -450, 80}});
  target.push_back({60, {0, 200, 0}});
  roll.push_back({60, -10});
  for (int f = 120; f <= 380; f += 20) {
    float t = (f - 120) / 260.0f;
    float y = -120 + t * (length + 100);
    eye.push_back({f, {30 * std::sin(f * 3 * kDeg), y, 25 * std::cos(f * 2 * kDeg)}});
    target.push_back({f, {0, y + 400, 0}});
    roll.push_back({f, -10 + t * 200});
  }
  for (int f = 400; f <= last; f += 25) {
    float t = (f - 400) / 200.0f;
    float a = (-90 + t * 220) * kDeg;
    float r = 650 + 600 * t * t;  // far enough that the greetings sit beside the core, not on it
    eye.push_back({f, {corePos.x + r * std::cos(a), corePos.y + r * std::sin(a), 60 + 300 * t}});
    target.push_back({f, corePos - Vec3{0, 400 * t, 0}});
    roll.push_back({f, 190 + t * 170});
  }
  model.cameras.push_back(MakeCamera(eye, target, roll));
  return model;
}

}  // namespace

int main(int argc, char** argv) {
  // An option is never a folder name: "--help" must not become one.
  if (argc != 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: make_models OUTDIR\n");
    return 1;
  }
  outDir = argv[1];
  if (mkdir(outDir.c_str(), 0755) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "make_models: cannot create %s\n", outDir.c_str());
    return 1;
  }
  Save(kScene1ModelName, MakeProxium());
  Save(kScene2ModelName, MakeDrugs());
  Save(kScene3ModelName, MakeSpirit());
  Save(kScene4ModelName, MakeSmile());
  Save(kScene5ModelName, MakeDemo());
  if (failed) return 1;
  std::string listPath = outDir + "/models.list";
  FILE* f = std::fopen(listPath.c_str(), "w");
  if (!f) {
    std::fprintf(stderr, "make_models: cannot write %s\n", listPath.c_str());
    return 1;
  }
  for (const std::string& line : manifest) std::fprintf(f, "%s\n", line.c_str());
  return std::fclose(f) == 0 ? 0 : 1;
}
