// Geometry and keyframe helpers for the show's models.
//
// Shapes are built around their own origin (each mesh has the identity mesh
// matrix and a zero pivot), with texture coordinates, and turned into meshes
// of the model writer. Keyframe helpers write the tracks the show's reader
// needs on every mesh: rotation keys (relative, angle in radians), one scale
// key, and position keys.
#pragma once

#include <string>
#include <vector>

#include "modelwriter/modelwriter.h"

namespace shapes {

struct Vec3 {
  float x = 0, y = 0, z = 0;
};
Vec3 operator+(Vec3 a, Vec3 b);
Vec3 operator-(Vec3 a, Vec3 b);
Vec3 operator*(Vec3 a, float k);

// Triangles with per-vertex texture coordinates.
struct Geometry {
  std::vector<float> v;   // x, y, z
  std::vector<float> uv;  // u, v
  std::vector<int> f;     // a, b, c
  int Vertex(Vec3 p, float u, float t);
  void Quad(int a, int b, int c, int d);  // two triangles a-b-c, a-c-d
  int Count() const { return static_cast<int>(v.size() / 3); }
};

// A grid of (segs + 1) x (rings + 1) vertices from point(u, t) with u, t in
// 0..1; the base of spheres, tori, tubes and ribbons.
template <typename F>
void AddSurface(Geometry& g, int segs, int rings, F point, float uRepeat = 1, float tRepeat = 1) {
  int base = g.Count();
  for (int j = 0; j <= rings; ++j)
    for (int i = 0; i <= segs; ++i) {
      float u = static_cast<float>(i) / segs, t = static_cast<float>(j) / rings;
      g.Vertex(point(u, t), u * uRepeat, t * tRepeat);
    }
  for (int j = 0; j < rings; ++j)
    for (int i = 0; i < segs; ++i) {
      int a = base + j * (segs + 1) + i;
      g.Quad(a, a + 1, a + segs + 2, a + segs + 1);
    }
}

void AddBox(Geometry& g, Vec3 centre, Vec3 size);
void AddSphere(Geometry& g, Vec3 centre, Vec3 radii, int segs, int rings);
void AddTorus(Geometry& g, Vec3 centre, float major, float minor, int segs, int sides);  // around z
void AddCapsule(Geometry& g, float radius, float length, int segs);                      // along x
void AddOctahedron(Geometry& g, Vec3 centre, float size);
// Flat disc facing -y (towards a camera on the -y side), optionally a ring.
void AddDisc(Geometry& g, Vec3 centre, float rx, float rz, float inner, int segs);
// An arc of a flat ring facing -y, from angle a0 to a1 (radians, 0 = +x, counter-clockwise in x-z).
void AddArc(Geometry& g, Vec3 centre, float radius, float width, float a0, float a1, int segs);

modelwriter::MeshDesc MakeMesh(const std::string& name, const Geometry& g, const std::string& material);

// ---- Tracks ----
// Rotation about `axis` by `degreesPerFrame`, keys every `step` frames up to
// `lastFrame`, starting at `startDegrees`.
void Spin(modelwriter::MeshDesc& m, Vec3 axis, float degreesPerFrame, int step, int lastFrame,
          float startDegrees = 0);
// A rotation track of explicit absolute angles about one axis.
void AngleKeys(modelwriter::MeshDesc& m, Vec3 axis, const std::vector<std::pair<int, float>>& degrees);
void PositionKeys(modelwriter::MeshDesc& m, const std::vector<std::pair<int, Vec3>>& keys);
void UnitScale(modelwriter::MeshDesc& m);

modelwriter::CameraDesc MakeCamera(const std::vector<std::pair<int, Vec3>>& eye,
                                   const std::vector<std::pair<int, Vec3>>& target,
                                   const std::vector<std::pair<int, float>>& roll);

}  // namespace shapes
