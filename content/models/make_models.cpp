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
#include "modelwriter/modelwriter.h"
#include "scenes/show_data.h"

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
// about frame 190 when the scene starts and 570 when it ends. A biplane
// carries the scene's motion in seven passes, most of them close to the
// camera, each joined to the next out of view: it crosses climbing and
// banking, comes at the camera in a dive and fills the view as it passes,
// climbs away through a roll, sweeps back banked, crosses low and rolling,
// dives past the camera again, and climbs away through a last roll. Faint
// clouds stream past behind it, so the sprite aeroplane in front flies.
//
// The plane is built of flat cards, not closed solids: drawn additively
// without depth, every face adds its light, so a closed box lights each
// pixel twice and a wing over the fuselage four times, which burns to white
// however dark the texture. Cards add once; the fuselage is its side
// profile only, and the parts that lie behind or across others in most views
// (lower wing, tail, propeller, struts, undercarriage) take the darker half
// of the livery, so even where three cards cross, plane and sky stay below
// white.

// A flat quad through centre, spanning +-u and +-v, textured once.
void AddCard(Geometry& g, Vec3 centre, Vec3 u, Vec3 v) {
  AddSurface(g, 1, 1, [&](float s, float t) { return centre + u * (2 * s - 1) + v * (2 * t - 1); });
}

// Squeezes the texture coordinates of the vertices from `first` on into one
// half of the livery: the bright left half or the dark right half.
void UseLiveryHalf(Geometry& g, int first, bool dark) {
  for (size_t i = static_cast<size_t>(first) * 2; i < g.uv.size(); i += 2)
    g.uv[i] = (dark ? 0.5f : 0.0f) + 0.5f * g.uv[i];
}

Geometry Biplane() {
  Geometry g;
  // The bright parts: fuselage profile tapering to the tail, upper wing.
  const float nose = 62, tail = -62;
  AddSurface(g, 12, 1, [&](float u, float t) {
    float x = tail + (nose - tail) * u;
    float depth = 10 + 18 * std::sqrt(u);
    return Vec3{x, 0, (t - 0.5f) * depth + 2 * u};
  });
  AddCard(g, {14, 0, 28}, {17, 0, 0}, {0, 105, 0});  // upper wing
  UseLiveryHalf(g, 0, false);
  // The dark parts.
  const int dark = g.Count();
  AddCard(g, {10, 0, -10}, {15, 0, 0}, {0, 92, 0});  // lower wing
  AddCard(g, {-54, 0, 3}, {8, 0, 0}, {0, 34, 0});    // tailplane
  AddCard(g, {-56, 0, 17}, {8, 0, 0}, {0, 0, 14});   // fin
  AddCard(g, {64, 0, 2}, {0, 3, 0}, {0, 0, 34});     // propeller blades
  AddCard(g, {64, 0, 2}, {0, 34, 0}, {0, 0, 3});
  for (float y : {-62.0f, 62.0f}) AddCard(g, {12, y, 9}, {1.5f, 0, 0}, {0, 0, 19});  // struts
  for (float y : {-18.0f, 18.0f}) {
    AddCard(g, {16, y * 0.6f, -20}, {1.5f, 0, 0}, {0, y * 0.4f, 10});  // undercarriage
    AddDisc(g, {16, y, -31}, 9, 9, 0, 12);                             // wheel
  }
  UseLiveryHalf(g, dark, true);
  return g;
}

// The model's camera looks along +y from y = -460, slightly down, with a
// 35-degree vertical field of view: at depth d (from the eye) the view is
// about 0.84 d wide and 0.63 d high. A place on screen, from -1 (left,
// bottom) to +1 (right, top), at depth d:
Vec3 InView(float sx, float sy, float d) {
  return {sx * 0.419f * d, d - 460, 70 - 0.038f * d + sy * 0.315f * d};
}

ModelDesc MakeSpirit() {
  const int last = 620;
  ModelDesc model;
  model.kfEnd = last;
  model.materials.push_back(Material("livery", "spirtex.jpg"));
  model.materials.push_back(Material("fog", "spirfog.jpg"));

  // Waypoints of the flight: frame, place, attitude (heading, pitch, bank).
  // Heading 0 flies right, 180 left, 90 away from the camera and 270
  // towards it; nose up is a negative pitch. The passes join out of view.
  struct Waypoint {
    int frame;
    Vec3 at;
    Attitude attitude;
  };
  const Waypoint path[] = {
      // Crossing close, climbing and banking.
      {0, InView(-2.4f, -0.3f, 260), {0, -5, 0}},
      {175, InView(-2.4f, -0.3f, 260), {0, -5, 0}},
      {190, InView(-1.5f, -0.15f, 240), {0, -10, -15}},
      {215, InView(0.0f, 0.2f, 220), {8, -20, -35}},
      {240, InView(1.6f, 0.6f, 240), {20, -25, -50}},
      // Back at the camera in a dive, past its left.
      {248, InView(1.6f, 1.3f, 420), {200, 10, 20}},
      {262, InView(0.8f, 0.7f, 380), {235, 15, 25}},
      {282, InView(0.0f, 0.35f, 240), {248, 18, 30}},
      {298, InView(-0.7f, 0.1f, 140), {255, 15, 35}},
      {306, InView(-1.7f, -0.1f, 110), {260, 10, 35}},
      // From below, climbing away through a roll.
      {312, InView(-0.3f, -1.5f, 150), {70, -35, 0}},
      {324, InView(-0.2f, -0.4f, 190), {80, -30, 90}},
      {342, InView(0.0f, 0.25f, 260), {85, -28, 250}},
      {356, InView(0.15f, 0.8f, 330), {90, -25, 360}},
      {362, InView(0.2f, 1.5f, 360), {95, -25, 360}},
      // A banked sweep back across, showing its top.
      {368, InView(1.7f, 0.6f, 260), {185, -5, 300}},
      {392, InView(0.2f, 0.4f, 200), {180, -8, 300}},
      {414, InView(-1.6f, 0.2f, 220), {175, -10, 305}},
      // Low and close the other way, rolling as it crosses.
      {420, InView(-1.7f, -0.3f, 190), {0, -10, 0}},
      {442, InView(0.0f, 0.1f, 160), {5, -15, 180}},
      {462, InView(1.7f, 0.4f, 200), {10, -20, 360}},
      // At the camera again from the upper left, past its right.
      {470, InView(-1.2f, 1.3f, 420), {300, 15, -20}},
      {485, InView(-0.6f, 0.7f, 340), {295, 18, -25}},
      {502, InView(0.1f, 0.2f, 220), {290, 20, -30}},
      {516, InView(0.8f, -0.3f, 130), {285, 15, -35}},
      {524, InView(1.8f, -0.5f, 100), {280, 10, -35}},
      // And away across the sky, climbing through a last roll.
      {530, InView(1.8f, -0.2f, 260), {180, -5, 0}},
      {550, InView(0.3f, 0.3f, 230), {175, -20, -180}},
      {570, InView(-1.2f, 0.6f, 250), {170, -25, -360}},
      {585, InView(-2.2f, 0.9f, 270), {170, -25, -360}},
      {620, InView(-3.5f, 1.2f, 300), {170, -25, -360}},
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

  // Clouds streaming past to the right, the way the sprite aeroplane in
  // front flies from: near ones fast, far ones slow, a few in view at once.
  struct Cloud {
    int from;     // frame it enters at the left
    float depth;  // from the camera
    float sy;     // height on screen
    float width;  // of the card
  };
  const Cloud clouds[] = {
      {150, 700, 0.55f, 520}, {175, 320, 0.15f, 300}, {215, 900, 0.8f, 640}, {240, 450, 0.35f, 380},
      {285, 260, 0.6f, 260},  {300, 800, 0.1f, 560},  {340, 380, 0.7f, 340}, {380, 600, 0.3f, 460},
      {405, 280, 0.0f, 280},  {450, 850, 0.6f, 600},  {470, 420, 0.5f, 360}, {520, 300, 0.25f, 300},
  };
  Geometry card;
  AddCard(card, {}, {0.5f, 0, 0}, {0, 0, 0.18f});  // unit width, 2.8 : 1 like the wisps
  for (const Cloud& c : clouds) {
    const std::string name =
        "cloud " + std::to_string(&c - clouds + 1);  // tracks find meshes by name
    Geometry g = card;
    for (size_t i = 0; i < g.v.size(); ++i) g.v[i] *= c.width;
    const float offScreen = 1.1f + 0.5f * c.width / (0.419f * c.depth);
    const int crossing = static_cast<int>(c.depth * 0.35f);  // frames: parallax
    MeshDesc m = MakeMesh(name, g, "fog");
    AngleKeys(m, {0, 0, 1}, {{0, 0}});
    const Vec3 left = InView(-offScreen, c.sy, c.depth), right = InView(offScreen, c.sy, c.depth);
    PositionKeys(m, {{0, left}, {c.from, left}, {c.from + crossing, right}, {last, right}});
    UnitScale(m);
    model.meshes.push_back(m);
  }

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
