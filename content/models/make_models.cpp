// make_models: writes the show's five 3DS models.
//
//   make_models OUTDIR
//
// Writes each scene's model under the name its scene loads it by
// (scenes/show_data.h), in scene order, and OUTDIR/models.list ("member=path" per model). Every
// model has one camera with position, target and roll tracks, and every mesh rotation and scale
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
  for (size_t i = static_cast<size_t>(firstVertex) * 3; i < g.v.size(); i += 3)
    std::swap(g.v[i + 1], g.v[i + 2]);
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
      path.push_back(
          {f, {r * std::cos(a), r * std::sin(a), 35 * std::sin((f * 2.5f + i * 70) * kDeg)}});
    }
    PositionKeys(m, path);
    Spin(m, {0.2f * i, 1, 1}, 4.0f + i * 0.3f, 15, last, i * 20.0f);
    UnitScale(m);
    model.meshes.push_back(m);
  }

  // The camera circles in; the copy at modelTime * 0.25 then leaves on the
  // first phrase's blink: between frames kLeaveFrom and kGone the camera
  // backs out past the far plane, so the copy is gone on that hit instead of
  // vanishing at its last key mid-phrase. The slow copy (modelTime / 7) ends
  // the scene near frame 233 and never gets there.
  const int kLeaveFrom = 265, kGone = 267;  // the blink at 3,988,164 is frame 266
  std::vector<std::pair<int, Vec3>> eye, target;
  std::vector<std::pair<int, float>> roll;
  auto circle = [](int f) {
    float a = (-90 + f * 0.6f) * kDeg;
    float r = 360 - f * 0.2f;
    return Vec3{r * std::cos(a), r * std::sin(a), 90 * std::sin(f * 1.2f * kDeg) + 40};
  };
  for (int f = 0; f <= last; f += 15) {
    if (f > kLeaveFrom - 15 && f < kLeaveFrom) continue;
    int frame = f > kLeaveFrom ? kLeaveFrom : f;
    eye.push_back({frame, circle(frame)});
    target.push_back({frame, {0, 0, 0}});
    roll.push_back({frame, 12 * std::sin(frame * 2.0f * kDeg)});
    if (frame == kLeaveFrom) break;
  }
  for (int f : {kGone, last}) {
    eye.push_back({f, circle(kLeaveFrom) * 40.0f});  // far past the far plane of 5000
    target.push_back({f, {0, 0, 0}});
    roll.push_back({f, 12 * std::sin(kLeaveFrom * 2.0f * kDeg)});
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
      path.push_back(
          {f, {r * std::cos(a), r * std::sin(a) * 0.7f, 50 * std::sin((f * 3 + i * 90) * kDeg)}});
    }
    PositionKeys(m, path);
    Spin(m, {std::cos(i * 1.1f), std::sin(i * 1.1f), 0.5f}, (i % 2 ? 6.0f : -5.0f), 10, last,
         i * 30.0f);
    UnitScale(m);
    model.meshes.push_back(m);
  }

  model.cameras.push_back(MakeCamera(
      {{0, {0, -430, 140}}, {70, {90, -320, 40}}, {140, {-60, -270, -30}}, {170, {-80, -300, 10}}},
      {{0, {0, 0, 0}}, {70, {0, 0, 10}}, {140, {0, 0, 0}}, {170, {0, 0, 0}}},
      {{0, -10}, {70, 8}, {140, -6}, {170, 0}}));
  return model;
}

// ---- scene 3 (spirit) ----------------------------------------------------------
// Played additively at modelTime/3 with modelTime carried on from scene 2:
// about frame 190 when the scene starts and 570 when it ends. A biplane makes
// three passes over the sky picture: it crosses climbing and banking, comes
// back towards the camera in a dive, and climbs away through a roll. Its
// texture is dark enough that sky plus plane stays below white.
Geometry Biplane() {
  Geometry g;
  AddCapsule(g, 9, 56, 16);                                              // fuselage along +x
  AddBox(g, {8, 0, 20}, {24, 150, 3});                                   // upper wing
  AddBox(g, {6, 0, -7}, {22, 130, 3});                                   // lower wing
  AddBox(g, {-40, 0, 2}, {12, 46, 2});                                   // tailplane
  AddBox(g, {-41, 0, 12}, {12, 2, 20});                                  // fin
  for (float y : {-45.0f, 45.0f}) AddBox(g, {8, y, 6}, {3, 3, 26});      // struts
  AddBox(g, {12, 0, -18}, {3, 30, 3});                                   // undercarriage
  for (float y : {-14.0f, 14.0f}) AddBox(g, {12, y, -22}, {10, 4, 10});  // wheels
  AddBox(g, {40, 0, 0}, {2, 4, 44});                                     // propeller blades
  return g;
}

ModelDesc MakeSpirit() {
  const int last = 620;
  ModelDesc model;
  model.kfEnd = last;
  model.materials.push_back(Material("livery", "spirtex.jpg"));

  // Waypoints of the flight: frame, place, attitude (heading, pitch, bank).
  // Nose up is a negative pitch; the passes join out of view.
  struct Waypoint {
    int frame;
    Vec3 at;
    Attitude attitude;
  };
  const Waypoint path[] = {
      {0, {-420, 120, 0}, {0, 0, 0}},        {180, {-330, 100, 20}, {0, 0, 0}},
      {220, {-150, 40, 40}, {5, -10, -20}},  {260, {10, 0, 90}, {15, -20, -35}},
      {300, {170, 40, 130}, {35, -10, -45}}, {335, {330, 160, 130}, {45, 0, -20}},
      {345, {360, 320, 40}, {180, 0, 0}},    {380, {160, 200, 40}, {185, 10, 25}},
      {420, {-20, 60, -10}, {200, 15, 40}},  {455, {-200, -40, -40}, {215, 5, 20}},
      {475, {-330, -60, -50}, {220, 0, 0}},  {485, {-340, 80, -150}, {0, -30, 0}},
      {515, {-120, 60, -40}, {0, -30, 90}},  {545, {80, 50, 60}, {5, -30, 270}},
      {575, {260, 40, 150}, {10, -25, 360}}, {620, {480, 40, 260}, {10, -25, 360}},
  };
  const int count = static_cast<int>(sizeof path / sizeof path[0]);
  // Sampled every 5 frames between the waypoints (smooth in place, linear in
  // attitude), so no key turns by half a revolution or more.
  std::vector<std::pair<int, Vec3>> places;
  std::vector<std::pair<int, Attitude>> attitudes;
  for (int i = 0; i + 1 < count; ++i) {
    const Waypoint &a = path[i], &b = path[i + 1];
    const Waypoint &before = path[i > 0 ? i - 1 : i], &after = path[i + 2 < count ? i + 2 : i + 1];
    for (int f = a.frame; f < b.frame; f += 5) {
      float t = static_cast<float>(f - a.frame) / (b.frame - a.frame);
      // Catmull-Rom through the neighbouring waypoints.
      auto spline = [t](float p0, float p1, float p2, float p3) {
        return 0.5f * (2 * p1 + (p2 - p0) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t * t +
                       (3 * p1 - p0 - 3 * p2 + p3) * t * t * t);
      };
      places.push_back({f,
                        {spline(before.at.x, a.at.x, b.at.x, after.at.x),
                         spline(before.at.y, a.at.y, b.at.y, after.at.y),
                         spline(before.at.z, a.at.z, b.at.z, after.at.z)}});
      attitudes.push_back({f,
                           {a.attitude.heading + (b.attitude.heading - a.attitude.heading) * t,
                            a.attitude.pitch + (b.attitude.pitch - a.attitude.pitch) * t,
                            a.attitude.bank + (b.attitude.bank - a.attitude.bank) * t}});
    }
  }
  places.push_back({path[count - 1].frame, path[count - 1].at});
  attitudes.push_back({path[count - 1].frame, path[count - 1].attitude});

  MeshDesc plane = MakeMesh("biplane", Biplane(), "livery");
  AttitudeKeys(plane, attitudes);
  PositionKeys(plane, places);
  UnitScale(plane);
  model.meshes.push_back(plane);

  // The camera drifts a little, so the sky seems to move with the plane.
  std::vector<std::pair<int, Vec3>> eye, target;
  std::vector<std::pair<int, float>> roll;
  for (int f = 0; f <= last; f += 40) {
    eye.push_back({f, {40 * std::sin(f * 0.8f * kDeg), -460, 70 + 20 * std::sin(f * 1.3f * kDeg)}});
    target.push_back({f, {0, 60, 50}});
    roll.push_back({f, 3 * std::sin(f * 1.1f * kDeg)});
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
  model.materials.push_back(Material("shout", "smileopen.tga"));

  // The two faces share one set of rotation and position keys; the one not
  // worn at a beat is parked far below the view.
  struct Pose {
    float angle;  // relative turn from the previous pose, degrees
    Vec3 axis;
    Vec3 at;    // face centre
    bool open;  // round mouth instead of the smile
  };
  const Pose poses[last + 1] = {
      {0, {0, 0, 1}, {0, 0, 0}, false},      {30, {0, 0, 1}, {-40, 0, 10}, false},
      {-60, {0, 0, 1}, {40, 0, 10}, false},  {30, {0, 1, 0}, {0, 0, 30}, true},
      {-50, {0, 1, 0}, {0, 0, -20}, false},  {20, {0, 1, 0}, {-50, 0, 0}, false},
      {35, {1, 0, 0}, {50, 0, 20}, true},    {-35, {1, 0, 0}, {0, 0, 0}, false},
      {90, {0, 1, 0}, {0, -30, 0}, false},   {-90, {0, 1, 0}, {0, 40, 0}, true},
      {25, {0, 0, 1}, {-60, 0, -30}, false}, {-50, {0, 0, 1}, {60, 0, 30}, false},
      {25, {1, 0, 1}, {0, 0, 0}, true},      {-25, {1, 0, 1}, {0, -30, 0}, false},
      {40, {0, 1, 0}, {30, 0, -30}, false},  {-80, {0, 1, 0}, {-30, 0, 30}, true},
      {40, {0, 1, 0}, {0, 0, 0}, false},     {0, {0, 0, 1}, {0, -40, 0}, false}};

  // One flat disc per expression, its features painted into its texture:
  // nothing overlaps, so the face reads the same at 70 % opacity between the
  // beats as at full opacity on them (stacked pieces would show through each
  // other and darken where they overlap).
  Geometry face;
  AddDisc(face, {0, 0, 0}, 70, 70, 0, 48);
  MeshDesc meshes[2] = {MakeMesh("smile", face, "face"), MakeMesh("open mouth", face, "shout")};
  for (int k = 0; k < 2; ++k) {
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
      bool hidden = (k == 0 && poses[f].open) || (k == 1 && !poses[f].open);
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
//
// The core (node 187) comes first of all: the show draws it in opaque white
// and leaves that colour set, so every mesh after it is drawn opaque too. A
// mesh before it would take the colour the previous frame left, which from
// the closing caption on is nearly transparent.
//
// The tunnel has four sections, each with a look of its own, so the flight
// changes every few seconds: blue rings with fins, a narrow run of broken
// amber segments, wide violet square frames, and a last stretch of close,
// bright rings before the opening to the core.
struct TunnelSection {
  const char* material;
  int rings;      // rings in the section
  float spacing;  // between rings
  float radius;   // of the ring's centre line
  int kind;       // 0 ring with fins, 1 broken ring, 2 square frame
};
const TunnelSection kTunnel[] = {
    {"panel", 6, 130, 110, 0},
    {"amber", 6, 95, 80, 1},
    {"violet", 5, 150, 150, 2},
    {"bright", 7, 80, 105, 0},
};

Geometry TunnelRing(const TunnelSection& s, int i) {
  Geometry g;
  switch (s.kind) {
    case 0:
      AddTorus(g, {}, s.radius, 7, 40, 8);
      SwapYZ(g, 0);                  // the ring stands across the tunnel
      for (int k = 0; k < 4; ++k) {  // fins make its turning visible
        float a = (k * 90 + i * 13) * kDeg;
        AddBox(g, {(s.radius - 15) * std::cos(a), 0, (s.radius - 15) * std::sin(a)}, {22, 8, 22});
      }
      break;
    case 1:
      for (int k = 0; k < 5; ++k) {  // five segments with gaps: openings to the dark
        float a0 = (k * 72 + i * 20) * kDeg, a1 = a0 + 46 * kDeg;
        Geometry arc;
        AddArc(arc, {}, s.radius, 18, a0, a1, 10);
        int base = g.Count();
        g.v.insert(g.v.end(), arc.v.begin(), arc.v.end());
        g.uv.insert(g.uv.end(), arc.uv.begin(), arc.uv.end());
        for (int idx : arc.f) g.f.push_back(base + idx);
      }
      break;
    default: {
      const float r = s.radius, t = 12;
      AddBox(g, {0, 0, r}, {2 * r + t, 10, t});
      AddBox(g, {0, 0, -r}, {2 * r + t, 10, t});
      AddBox(g, {r, 0, 0}, {t, 10, 2 * r});
      AddBox(g, {-r, 0, 0}, {t, 10, 2 * r});
      break;
    }
  }
  return g;
}

ModelDesc MakeDemo() {
  const int last = 600;
  float length = 0;
  for (const TunnelSection& s : kTunnel) length += s.rings * s.spacing;
  const Vec3 corePos{0, length + 300, 0};
  ModelDesc model;
  model.kfEnd = last;
  model.materials.push_back(Material("core", "democore.tga"));
  model.materials.push_back(Material("panel", "demotex.jpg"));
  model.materials.push_back(Material("amber", "demoamber.jpg"));
  model.materials.push_back(Material("violet", "demoviolet.jpg"));
  model.materials.push_back(Material("bright", "demobright.jpg"));

  Geometry core;
  AddSphere(core, {}, {70, 70, 70}, 32, 20);
  MeshDesc coreMesh = MakeMesh("core", core, "core");
  coreMesh.nodeId = 187;  // the show draws this node in full white
  Spin(coreMesh, {0, 0, 1}, 1.5f, 30, last);
  PositionKeys(coreMesh, {{0, corePos}});
  UnitScale(coreMesh);
  model.meshes.push_back(coreMesh);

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
    MeshDesc m = MakeMesh("satellite" + std::to_string(i), g, i % 2 ? "amber" : "panel");
    std::vector<std::pair<int, Vec3>> path;
    for (int f = 0; f <= last; f += 20) {
      float a = (i * 36 + f * 0.9f) * kDeg;
      float r = 360 + 50 * std::sin((i * 70 + f * 2.0f) * kDeg);
      path.push_back({f, corePos + Vec3{r * std::cos(a), r * std::sin(a),
                                        120 * std::sin((i * 50 + f * 1.5f) * kDeg)}});
    }
    PositionKeys(m, path);
    Spin(m, {1, 0.5f, 0.2f}, 3.0f, 20, last, i * 25.0f);
    UnitScale(m);
    model.meshes.push_back(m);
  }

  Geometry beams;
  for (int i = 0; i < 4; ++i) {
    float a = (45 + i * 90) * kDeg;
    AddBox(beams, {170 * std::cos(a), length * 0.5f, 170 * std::sin(a)}, {10, length + 200, 10});
  }
  MeshDesc beamMesh = MakeMesh("beams", beams, "panel");
  StandStill(beamMesh);
  model.meshes.push_back(beamMesh);

  // The rings, far to near: the last section first.
  struct Placed {
    const TunnelSection* section;
    int index;
    float y;
  };
  std::vector<Placed> placed;
  float y = 0;
  int index = 0;
  for (const TunnelSection& s : kTunnel)
    for (int r = 0; r < s.rings; ++r, ++index, y += s.spacing) placed.push_back({&s, index, y});
  for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
    char name[16];
    std::snprintf(name, sizeof name, "ring%02d", it->index);
    MeshDesc m = MakeMesh(name, TunnelRing(*it->section, it->index), it->section->material);
    float speed = it->section->kind == 2 ? 1.6f : 0.8f;
    Spin(m, {0, 1, 0}, (it->index % 2 ? speed : -speed), 30, last, it->index * 20.0f);
    PositionKeys(m, {{0, {0, it->y, 0}}});
    UnitScale(m);
    model.meshes.push_back(m);
  }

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
