// Geometry and keyframe helpers (see shapes.h).
#include "content/models/shapes.h"

#include <cmath>

namespace shapes {

namespace {
constexpr float kPi = 3.14159265358979f;
// Multiplying by this converts degrees to radians; AngleKeys uses it to turn its degree angles
// into the radians its keys hold.
constexpr float kDeg = kPi / 180.0f;
}  // namespace

Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(Vec3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }

// Count() is v.size() / 3, so once the three coordinates are appended the new vertex is the last
// one; on an empty Geometry the first call returns 0. The u and t pairs in uv stay in step with v,
// one pair per vertex.
int Geometry::Vertex(Vec3 p, float u, float t) {
  v.insert(v.end(), {p.x, p.y, p.z});
  uv.insert(uv.end(), {u, t});
  return Count() - 1;
}

void Geometry::Quad(int a, int b, int c, int d) { f.insert(f.end(), {a, b, c, a, c, d}); }

void AddBox(Geometry& g, Vec3 c, Vec3 s) {
  Vec3 h = s * 0.5f;
  // Each face: its normal axis and two in-plane axes.
  const int faces[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  for (int i = 0; i < 6; ++i) {
    float sign = i % 2 ? -1.0f : 1.0f;
    int n = faces[i][0], a = faces[i][1], b = faces[i][2];
    // Each face makes its own four vertices, 24 in all, so every face gets the whole texture and
    // its corners are not shared with the next face.
    int idx[4];
    for (int k = 0; k < 4; ++k) {
      float p[3];
      float hv[3] = {h.x, h.y, h.z};
      p[n] = sign * hv[n];
      // Corners k = 0..3 go (-,-), (+,-), (+,+), (-,+) on the two in-plane axes, so their texture
      // coordinates are (0,0), (1,0), (1,1), (0,1).
      p[a] = (k == 1 || k == 2 ? 1 : -1) * hv[a];
      p[b] = (k >= 2 ? 1 : -1) * hv[b];
      idx[k] = g.Vertex({c.x + p[0], c.y + p[1], c.z + p[2]}, k == 1 || k == 2 ? 1.0f : 0.0f, k >= 2 ? 1.0f : 0.0f);
    }
    g.Quad(idx[0], idx[1], idx[2], idx[3]);
  }
}

void AddSphere(Geometry& g, Vec3 c, Vec3 r, int segs, int rings) {
  AddSurface(g, segs, rings, [&](float u, float t) {
    // a is the longitude and b the latitude, from -90 to +90 degrees. At t = 0 every vertex of the
    // row sits at the pole z = c.z - r.z.
    float a = u * 2 * kPi, b = (t - 0.5f) * kPi;
    return Vec3{c.x + r.x * std::cos(b) * std::cos(a), c.y + r.y * std::cos(b) * std::sin(a), c.z + r.z * std::sin(b)};
  });
}

void AddTorus(Geometry& g, Vec3 c, float major, float minor, int segs, int sides) {
  AddSurface(g, segs, sides, [&](float u, float t) {
    float a = u * 2 * kPi, b = t * 2 * kPi;
    float rr = major + minor * std::cos(b);
    return Vec3{c.x + rr * std::cos(a), c.y + rr * std::sin(a), c.z + minor * std::sin(b)};
  }, 4, 1);
}

void AddCapsule(Geometry& g, float radius, float length, int segs) {
  // Profile from one pole to the other: a hemisphere, the body, a hemisphere;
  // u runs along the length so a texture splits it into two coloured halves.
  int rings = segs;
  AddSurface(g, segs, rings, [&](float u, float t) {
    float ang = u * 2 * kPi;
    float x, r;
    if (t < 0.25f) {
      // Each quarter of t meets the next one. At t = 0, b = -90 degrees gives the pole x =
      // -length/2 - radius with r = 0. At t = 0.25, b = 0 gives x = -length/2 and r = radius,
      // which is where the body starts.
      float b = (t / 0.25f - 1) * kPi * 0.5f;  // -90..0 degrees
      x = -length * 0.5f + radius * std::sin(b);
      r = radius * std::cos(b);
    } else if (t < 0.75f) {
      x = -length * 0.5f + length * (t - 0.25f) / 0.5f;
      r = radius;
    } else {
      float b = (t - 0.75f) / 0.25f * kPi * 0.5f;  // 0..90 degrees
      x = length * 0.5f + radius * std::sin(b);
      r = radius * std::cos(b);
    }
    return Vec3{x, r * std::cos(ang), r * std::sin(ang)};
  });
  // AddSurface maps t to the texture's v; swap to u along the length.
  size_t first = g.uv.size() - static_cast<size_t>((segs + 1) * (rings + 1)) * 2;
  for (size_t i = first; i < g.uv.size(); i += 2) std::swap(g.uv[i], g.uv[i + 1]);
}

void AddOctahedron(Geometry& g, Vec3 c, float s) {
  // The two z directions are scaled by 1.4, so the shape is stretched along z. Each of the eight
  // triangles gets three vertices of its own.
  const Vec3 dirs[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1.4f}, {0, 0, -1.4f}};
  const int tris[8][3] = {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4}, {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}};
  for (const auto& t : tris) {
    int a = g.Vertex(c + dirs[t[0]] * s, 0, 0);
    int b = g.Vertex(c + dirs[t[1]] * s, 1, 0);
    int d = g.Vertex(c + dirs[t[2]] * s, 0.5f, 1);
    g.f.insert(g.f.end(), {a, b, d});
  }
}

void AddDisc(Geometry& g, Vec3 c, float rx, float rz, float inner, int segs) {
  // With one ring there are two rows of vertices: t = 0 at the fraction inner of the radii and t =
  // 1 on the rim. With inner = 0 the whole first row sits on the centre.
  AddSurface(g, segs, 1, [&](float u, float t) {
    float a = u * 2 * kPi;
    float k = inner + (1 - inner) * t;
    return Vec3{c.x + rx * k * std::cos(a), c.y, c.z + rz * k * std::sin(a)};
  });
  // Planar texture mapping, so a picture on the disc keeps its proportions.
  size_t n = static_cast<size_t>((segs + 1) * 2);
  size_t vFirst = g.v.size() - n * 3, uvFirst = g.uv.size() - n * 2;
  for (size_t i = 0; i < n; ++i) {
    // The rim point at c.x + rx maps to u = 1 and the one at c.x - rx maps to u = 0, and the same
    // holds for z with rz.
    g.uv[uvFirst + 2 * i] = 0.5f + (g.v[vFirst + 3 * i] - c.x) / (2 * rx);
    g.uv[uvFirst + 2 * i + 1] = 0.5f + (g.v[vFirst + 3 * i + 2] - c.z) / (2 * rz);
  }
}

void AddArc(Geometry& g, Vec3 c, float radius, float width, float a0, float a1, int segs) {
  AddSurface(g, segs, 1, [&](float u, float t) {
    float a = a0 + (a1 - a0) * u;
    // t runs across the ring's width, from radius - width/2 to radius + width/2.
    float r = radius - width * 0.5f + width * t;
    return Vec3{c.x + r * std::cos(a), c.y, c.z + r * std::sin(a)};
  });
}

modelwriter::MeshDesc MakeMesh(const std::string& name, const Geometry& g, const std::string& material) {
  modelwriter::MeshDesc m;
  m.name = name;
  m.vertices = g.v;
  m.texCoords = g.uv;
  m.faces = g.f;
  modelwriter::SetMeshMaterial(&m, material);
  m.node = true;
  return m;
}

void Spin(modelwriter::MeshDesc& m, Vec3 axis, float degreesPerFrame, int step, int lastFrame, float startDegrees) {
  std::vector<std::pair<int, float>> keys;
  // Keys fall every step frames and are clamped so the last key lands exactly on lastFrame. For
  // step = 10 and lastFrame = 25 the frames are 0, 10, 20 and 25.
  for (int f = 0;; f += step) {
    int frame = f > lastFrame ? lastFrame : f;
    keys.push_back({frame, startDegrees + degreesPerFrame * frame});
    if (frame == lastFrame) break;
  }
  AngleKeys(m, axis, keys);
}

void AngleKeys(modelwriter::MeshDesc& m, Vec3 axis, const std::vector<std::pair<int, float>>& degrees) {
  // Dividing the axis by its length lets the caller pass an axis of any length.
  float len = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
  float previous = 0;
  m.rotationTrack.keys.clear();
  for (const auto& [frame, angle] : degrees) {
    modelwriter::KeyDesc k;
    k.frame = frame;
    // For angles 0, 90 and 180 the values are 0, 90 and 90 degrees, that is 0, 1.5708 and 1.5708
    // radians. The first key is measured from 0.
    k.value[0] = (angle - previous) * kDeg;  // keys are relative to the one before
    k.value[1] = axis.x / len;
    k.value[2] = axis.y / len;
    k.value[3] = axis.z / len;
    previous = angle;
    m.rotationTrack.keys.push_back(k);
  }
  m.node = true;
}

void PositionKeys(modelwriter::MeshDesc& m, const std::vector<std::pair<int, Vec3>>& keys) {
  m.positionTrack.keys.clear();
  for (const auto& [frame, p] : keys) {
    modelwriter::KeyDesc k;
    k.frame = frame;
    k.value[0] = p.x;
    k.value[1] = p.y;
    k.value[2] = p.z;
    m.positionTrack.keys.push_back(k);
  }
  m.node = true;
}

void UnitScale(modelwriter::MeshDesc& m) {
  modelwriter::KeyDesc k;
  k.value[0] = k.value[1] = k.value[2] = 1;
  // This replaces any existing scale keys with a single key that scales by 1 on every axis.
  m.scaleTrack.keys = {k};
}

modelwriter::CameraDesc MakeCamera(const std::vector<std::pair<int, Vec3>>& eye,
                                   const std::vector<std::pair<int, Vec3>>& target,
                                   const std::vector<std::pair<int, float>>& roll) {
  modelwriter::CameraDesc c;
  c.name = "Camera01";
  c.node = true;
  c.lens = 35;
  auto track = [](const std::vector<std::pair<int, Vec3>>& keys) {
    modelwriter::TrackDesc t;
    for (const auto& [frame, p] : keys) {
      modelwriter::KeyDesc k;
      k.frame = frame;
      k.value[0] = p.x;
      k.value[1] = p.y;
      k.value[2] = p.z;
      t.keys.push_back(k);
    }
    return t;
  };
  c.positionTrack = track(eye);
  c.targetTrack = track(target);
  for (const auto& [frame, degrees] : roll) {
    modelwriter::KeyDesc k;
    k.frame = frame;
    k.value[0] = degrees;
    c.rollTrack.keys.push_back(k);
  }
  // Each list must hold at least one key, because the first key also sets the camera's static
  // position, target and roll. The roll stays in degrees here, unlike the radians of the mesh
  // rotation keys.
  Vec3 p = eye.front().second, t = target.front().second;
  c.position[0] = p.x;
  c.position[1] = p.y;
  c.position[2] = p.z;
  c.target[0] = t.x;
  c.target[1] = t.y;
  c.target[2] = t.z;
  c.roll = roll.front().second;
  return c;
}

}  // namespace shapes
