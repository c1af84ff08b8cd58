// Model writer: a ModelDesc into 3DS chunks, and the text format into a ModelDesc.
#include "modelwriter/modelwriter.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace modelwriter {

// Chunk ids written (the format's customary names).
enum : unsigned short {
  kColor24 = 0x0011,
  kIntPercentage = 0x0030,
  kM3dVersion = 0x0002,
  kMasterScale = 0x0100,
  // kMain is the outermost chunk Write3ds opens; its children are the version chunk, kEditor and
  // kKeyframer, in that order.
  kMain = 0x4D4D,
  kEditor = 0x3D3D,
  kMeshVersion = 0x3D3E,
  kNamedObject = 0x4000,
  kTriObject = 0x4100,
  kPointArray = 0x4110,
  kFaceArray = 0x4120,
  kMeshMatGroup = 0x4130,
  kTexVerts = 0x4140,
  kMeshMatrix = 0x4160,
  kDirectLight = 0x4600,
  kSpotlight = 0x4610,
  kCamera = 0x4700,
  kMatEntry = 0xAFFF,
  kMatName = 0xA000,
  kMatDiffuse = 0xA020,
  kMatTexMap = 0xA200,
  kMatBumpMap = 0xA230,
  kMatMapName = 0xA300,
  kKeyframer = 0xB000,
  kObjectNode = 0xB002,
  kCameraNode = 0xB003,
  kTargetNode = 0xB004,
  kKfHeader = 0xB00A,
  kKfSegment = 0xB008,
  kKfCurTime = 0xB009,
  kNodeHeader = 0xB010,
  kPivot = 0xB013,
  kPosTrack = 0xB020,
  kRotTrack = 0xB021,
  kScaleTrack = 0xB022,
  kFovTrack = 0xB023,
  kRollTrack = 0xB024,
  kLightNode = 0xB005,
  kNodeId = 0xB030,
};

// ---------------------------------------------------------------------------
// Chunk builder

void ChunkBuilder::Begin(unsigned short id) {
  // Records where this chunk's 6-byte header (2-byte id, 4-byte length) starts. Chunks nest, so
  // the offsets form a stack and each End closes the most recent Begin.
  open.push_back(bytes.size());
  U16(id);
  U32(0);  // length, patched by End
}

// The length counts from the chunk's own id to the current end, header included: a chunk whose
// body is one U16 has length 6 + 2 = 8. The four bytes go least significant first into the slot
// just after the id.
void ChunkBuilder::End() {
  const size_t start = open.back();
  open.pop_back();
  const size_t length = bytes.size() - start;
  for (int i = 0; i < 4; i++) bytes[start + 2 + i] = static_cast<unsigned char>(length >> (8 * i));
}

void ChunkBuilder::U8(unsigned v) { bytes.push_back(static_cast<unsigned char>(v)); }

// Little-endian: 0x3D3E is written as 0x3E, 0x3D. Bits above 16 are dropped, so a count of 65536
// is written as 0; CheckModelDesc reports counts that large.
void ChunkBuilder::U16(unsigned v) {
  U8(v & 0xFF);
  U8((v >> 8) & 0xFF);
}

// Low 16 bits first, so the whole value is little-endian.
void ChunkBuilder::U32(unsigned v) {
  U16(v & 0xFFFF);
  U16(v >> 16);
}

// The float's bit pattern is written, not a converted number: 1.0f goes out as 0x3F800000, that is
// the bytes 00 00 80 3F.
void ChunkBuilder::Float(float v) {
  unsigned bits;
  std::memcpy(&bits, &v, sizeof bits);
  U32(bits);
}

void ChunkBuilder::Floats(const float* v, int n) {
  for (int i = 0; i < n; i++) Float(v[i]);
}

// Null-terminated with no length limit here; CheckModelDesc reports names longer than the reader's
// limits.
void ChunkBuilder::Name(const std::string& s) {
  for (char c : s) U8(static_cast<unsigned char>(c));
  U8(0);
}

// ---------------------------------------------------------------------------
// Writing

void SetMeshMaterial(MeshDesc* mesh, const std::string& material) {
  // Replaces any existing groups with one group holding every face index. The face count is
  // faces.size() / 3, so with 7 indices the group lists faces 0 and 1 and the seventh index is
  // ignored.
  FaceGroupDesc group;
  group.material = material;
  for (size_t f = 0; f < mesh->faces.size() / 3; f++) group.faces.push_back(static_cast<int>(f));
  mesh->groups.assign(1, group);
}

// Only the first three values are set; frame and values aside, the key keeps KeyDesc's defaults.
KeyDesc PositionKey(int frame, float x, float y, float z) {
  KeyDesc k;
  k.frame = frame;
  k.value[0] = x;
  k.value[1] = y;
  k.value[2] = z;
  return k;
}

// The angle is stored in radians (90 degrees becomes about 1.5708) and the axis exactly as given,
// without normalising.
KeyDesc RotationKeyDegrees(int frame, float degrees, float axisX, float axisY, float axisZ) {
  KeyDesc k;
  k.frame = frame;
  k.value[0] = degrees * static_cast<float>(M_PI / 180.0);
  k.value[1] = axisX;
  k.value[2] = axisY;
  k.value[3] = axisZ;
  return k;
}

// Unlike rotation keys, roll keys keep their angle in degrees.
KeyDesc RollKey(int frame, float degrees) {
  KeyDesc k;
  k.frame = frame;
  k.value[0] = degrees;
  return k;
}

// Nesting: entry { name, diffuse { colour24 }, texture map, bump map }. A map chunk holds a
// strength and the file name, and a map with an empty name is left out entirely.
static void WriteMaterial(ChunkBuilder& b, const MaterialDesc& m) {
  b.Begin(kMatEntry);
  b.Begin(kMatName);
  b.Name(m.name);
  b.End();
  b.Begin(kMatDiffuse);
  b.Begin(kColor24);
  for (unsigned char c : m.colour) b.U8(c);
  b.End();
  b.End();
  // Pairs each map chunk id with a reference to its name in `m`, so both maps go through one
  // writer; the references live only as long as this call.
  const struct {
    unsigned short id;
    const std::string& name;
  } maps[] = {{kMatTexMap, m.mapName}, {kMatBumpMap, m.bumpName}};
  for (const auto& map : maps) {
    if (map.name.empty()) continue;
    b.Begin(map.id);
    b.Begin(kIntPercentage);
    // Map strength written as the 16-bit integer 100.
    b.U16(100);
    b.End();
    b.Begin(kMatMapName);
    b.Name(map.name);
    b.End();
    b.End();
  }
  b.End();
}

// Counts come from integer division, so trailing values short of a whole vertex or face are
// dropped, and both are written as 16-bit. Order: points, texture coordinates (only if any),
// matrix, then the face array with the material groups nested inside it, which is why the face
// array closes only after the groups.
static void WriteMesh(ChunkBuilder& b, const MeshDesc& m) {
  const int vertexCount = static_cast<int>(m.vertices.size() / 3);
  const int faceCount = static_cast<int>(m.faces.size() / 3);
  b.Begin(kNamedObject);
  b.Name(m.name);
  b.Begin(kTriObject);
  b.Begin(kPointArray);
  b.U16(vertexCount);
  b.Floats(m.vertices.data(), vertexCount * 3);
  b.End();
  if (!m.texCoords.empty()) {
    const int n = static_cast<int>(m.texCoords.size() / 2);
    b.Begin(kTexVerts);
    b.U16(n);
    b.Floats(m.texCoords.data(), n * 2);
    b.End();
  }
  b.Begin(kMeshMatrix);
  // The mesh matrix is written as its 12 floats in stored order.
  b.Floats(m.matrix, 12);
  b.End();
  b.Begin(kFaceArray);
  b.U16(faceCount);
  for (int f = 0; f < faceCount; f++) {
    for (int c = 0; c < 3; c++) b.U16(m.faces[3 * f + c]);
    b.U16(0x0007);  // all three edges visible
  }
  for (const FaceGroupDesc& g : m.groups) {
    b.Begin(kMeshMatGroup);
    b.Name(g.material);
    // Each group lists its face indices as 16-bit values after the material name.
    b.U16(static_cast<unsigned>(g.faces.size()));
    for (int f : g.faces) b.U16(f);
    b.End();
  }
  b.End();  // face array
  b.End();  // triangle object
  b.End();  // named object
}

// Body: position, target, roll and lens as plain floats in that order; the roll is written as
// given, which from the text format is degrees.
static void WriteCamera(ChunkBuilder& b, const CameraDesc& c) {
  b.Begin(kNamedObject);
  b.Name(c.name);
  b.Begin(kCamera);
  b.Floats(c.position, 3);
  b.Floats(c.target, 3);
  b.Float(c.roll);
  b.Float(c.lens);
  b.End();
  b.End();
}

// The spotlight chunk, when present, is a child of the light chunk and follows its position.
static void WriteLight(ChunkBuilder& b, const LightDesc& l) {
  b.Begin(kNamedObject);
  b.Name(l.name);
  b.Begin(kDirectLight);
  b.Floats(l.position, 3);
  if (l.spot) {
    b.Begin(kSpotlight);
    b.Floats(l.target, 3);
    b.Float(l.hotspot);
    b.Float(l.falloff);
    b.End();
  }
  b.End();
  b.End();
}

// A track chunk body: flags, 8 unused bytes, 32-bit key count, then per key the
// 32-bit frame, the spline flags, the parameters whose flag is set, the values.
static void WriteTrack(ChunkBuilder& b, unsigned short id, const TrackDesc& t, int valueCount) {
  b.Begin(id);
  // These three writes are the track's 16-bit flags and the 8 unused bytes.
  b.U16(0);
  b.U32(0);
  b.U32(0);
  b.U32(static_cast<unsigned>(t.keys.size()));
  for (const KeyDesc& k : t.keys) {
    b.U32(static_cast<unsigned>(k.frame));
    // Parameter i sets flag bit i, in the order tension, continuity, bias, easeTo, easeFrom, and
    // only non-zero parameters are written: tension 0.5 with bias -1 gives flags 5 followed by the
    // two floats 0.5 and -1.
    const float params[5] = {k.tension, k.continuity, k.bias, k.easeTo, k.easeFrom};
    unsigned flags = 0;
    for (int i = 0; i < 5; i++)
      if (params[i] != 0) flags |= 1u << i;
    b.U16(flags);
    for (int i = 0; i < 5; i++)
      if (params[i] != 0) b.Float(params[i]);
    b.Floats(k.value, valueCount);
  }
  b.End();
}

// Opens the node chunk and leaves it open: the caller writes the node's tracks and then calls End.
// A negative parent is written as 0xFFFF.
static void WriteNodeStart(ChunkBuilder& b, unsigned short tag, int nodeId, const std::string& name,
                           int parent) {
  b.Begin(tag);
  b.Begin(kNodeId);
  b.U16(static_cast<unsigned>(nodeId));
  b.End();
  b.Begin(kNodeHeader);
  b.Name(name);
  b.U16(0);
  b.U16(0);
  b.U16(parent < 0 ? 0xFFFF : static_cast<unsigned>(parent));
  b.End();
}

static void WriteKeyframer(ChunkBuilder& b, const ModelDesc& model) {
  b.Begin(kKeyframer);
  b.Begin(kKfHeader);
  // Keyframer header: the value 5, the scene name, then the end frame.
  b.U16(5);
  b.Name("MAXSCENE");
  b.U32(static_cast<unsigned>(model.kfEnd));
  b.End();
  b.Begin(kKfSegment);
  b.U32(static_cast<unsigned>(model.kfStart));
  b.U32(static_cast<unsigned>(model.kfEnd));
  b.End();
  b.Begin(kKfCurTime);
  b.U32(static_cast<unsigned>(model.kfStart));
  b.End();
  int nextId = 1;
  // An explicit id (zero or more) is used as given; otherwise the counter's value. After each node
  // the counter becomes id + 1, so a mesh with id 10 followed by one without an id gives 10 and
  // 11.
  auto pickId = [&nextId](int wanted) { return wanted >= 0 ? wanted : nextId; };
  for (const MeshDesc& m : model.meshes) {
    // Only objects marked as nodes (the text format sets this with node statements or keys) get a
    // keyframer node.
    if (!m.node) continue;
    const int id = pickId(m.nodeId);
    nextId = id + 1;
    WriteNodeStart(b, kObjectNode, id, m.name, m.parent);
    b.Begin(kPivot);
    b.Floats(m.pivot, 3);
    b.End();
    // Each track as the file stores it: positions and scales as x, y, z; rotations
    // as angle and axis.
    const struct {
      unsigned short id;
      const TrackDesc& track;
      int values;
    } tracks[] = {{kPosTrack, m.positionTrack, 3},
                  {kRotTrack, m.rotationTrack, 4},
                  {kScaleTrack, m.scaleTrack, 3}};
    // Empty tracks are not written at all.
    for (const auto& t : tracks)
      if (!t.track.keys.empty()) WriteTrack(b, t.id, t.track, t.values);
    b.End();
  }
  for (const CameraDesc& c : model.cameras) {
    if (!c.node) continue;
    const int id = pickId(c.nodeId);
    nextId = id + 1;
    WriteNodeStart(b, kCameraNode, id, c.name, -1);
    if (!c.positionTrack.keys.empty()) WriteTrack(b, kPosTrack, c.positionTrack, 3);
    // A field-of-view track from the lens, as modelling programs write one.
    TrackDesc fov;
    fov.keys.resize(1);
    fov.keys[0].frame = model.kfStart;
    // With a lens of 50 the key's value is 2400 / 50 = 48; a lens of zero or less gives 45.
    fov.keys[0].value[0] = c.lens > 0 ? 2400.0f / c.lens : 45.0f;
    WriteTrack(b, kFovTrack, fov, 1);
    if (!c.rollTrack.keys.empty()) WriteTrack(b, kRollTrack, c.rollTrack, 1);
    b.End();
    // The target node follows its camera's node, shares the camera's name, and takes its id from
    // targetNodeId or the counter.
    const int targetId = c.targetNodeId >= 0 ? c.targetNodeId : nextId;
    nextId = targetId + 1;
    WriteNodeStart(b, kTargetNode, targetId, c.name, -1);
    if (!c.targetTrack.keys.empty()) WriteTrack(b, kPosTrack, c.targetTrack, 3);
    b.End();
  }
  // Lights stand still: a node with their one position, which other readers expect.
  for (const LightDesc& l : model.lights) {
    // Light node ids always come from the counter; lights have no explicit id.
    WriteNodeStart(b, kLightNode, nextId++, l.name, -1);
    TrackDesc position;
    position.keys.resize(1);
    position.keys[0].frame = model.kfStart;
    std::memcpy(position.keys[0].value, l.position, sizeof l.position);
    WriteTrack(b, kPosTrack, position, 3);
    b.End();
  }
  b.End();
}

// The editor chunk holds, in order, the mesh version, every material, the master scale 1.0,
// meshes, cameras and lights; the keyframer follows it inside the main chunk. Each Begin here is
// matched by an End, so every length is patched before the bytes are returned.
std::vector<unsigned char> Write3ds(const ModelDesc& model) {
  ChunkBuilder b;
  b.Begin(kMain);
  b.Begin(kM3dVersion);
  b.U32(3);
  b.End();
  b.Begin(kEditor);
  b.Begin(kMeshVersion);
  b.U32(3);
  b.End();
  for (const MaterialDesc& m : model.materials) WriteMaterial(b, m);
  b.Begin(kMasterScale);
  b.Float(1.0f);
  b.End();
  for (const MeshDesc& m : model.meshes) WriteMesh(b, m);
  for (const CameraDesc& c : model.cameras) WriteCamera(b, c);
  for (const LightDesc& l : model.lights) WriteLight(b, l);
  b.End();
  WriteKeyframer(b, model);
  b.End();
  return b.bytes;
}

// Fails when the file cannot be opened, when fewer bytes are written than built, or when closing
// fails; fclose is evaluated first, so the file is closed even after a short write.
bool Save3dsFile(const ModelDesc& model, const std::string& path) {
  const std::vector<unsigned char> bytes = Write3ds(model);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// ---------------------------------------------------------------------------
// Checks against what the show's reader does with names, counts and indices

std::string CheckModelDesc(const ModelDesc& model) {
  // Reports every problem found, one per line, rather than stopping at the first; an empty result
  // means none of these checks fired.
  std::ostringstream out;
  // rfind from position 0 only matches at the start, so "MyCamera" does not begin with "Camera".
  auto startsWith = [](const std::string& s, const char* p) { return s.rfind(p, 0) == 0; };
  // An empty name and an over-long name are both reported; the limits passed in are 19 for
  // materials and meshes, 23 for cameras and 39 for lights.
  auto checkName = [&out](const std::string& kind, const std::string& name, size_t limit) {
    if (name.empty()) out << kind << " without a name\n";
    if (name.size() > limit)
      out << kind << " \"" << name << "\": longer than " << limit << " characters\n";
  };
  if (model.meshes.size() > 500) out << "more than 500 meshes\n";
  if (model.cameras.size() > 10) out << "more than 10 cameras\n";
  if (model.lights.size() > 10) out << "more than 10 lights\n";
  if (model.materials.size() > 100) out << "more than 100 materials\n";
  if (model.kfEnd < model.kfStart) out << "segment ends before it starts\n";
  for (const MaterialDesc& m : model.materials) {
    checkName("material", m.name, 19);
    if (m.mapName.size() > 19) out << "material \"" << m.name << "\": map name longer than 19\n";
  }
  for (const MeshDesc& m : model.meshes) {
    checkName("mesh", m.name, 19);
    if (startsWith(m.name, "Camera") || startsWith(m.name, "Light"))
      out << "mesh \"" << m.name << "\": a name beginning Camera or Light is not read as a mesh\n";
    const size_t vertexCount = m.vertices.size() / 3;
    // 65535 is the largest count the 16-bit fields WriteMesh uses can hold.
    if (vertexCount > 65535 || m.faces.size() / 3 > 65535)
      out << "mesh \"" << m.name << "\": more than 65535 vertices or faces\n";
    if (!m.texCoords.empty() && m.texCoords.size() / 2 != vertexCount)
      out << "mesh \"" << m.name << "\": texture coordinates not one per vertex\n";
    // Only the first out-of-range index of a mesh is reported.
    for (int index : m.faces)
      if (index < 0 || static_cast<size_t>(index) >= vertexCount) {
        out << "mesh \"" << m.name << "\": face index " << index << " past the vertices\n";
        break;
      }
    for (const FaceGroupDesc& g : m.groups) {
      bool found = false;
      // A group's material must match a material name exactly, case included.
      for (const MaterialDesc& mat : model.materials) found = found || mat.name == g.material;
      if (!found) out << "mesh \"" << m.name << "\": no material \"" << g.material << "\"\n";
    }
    if (!m.rotationTrack.keys.empty() && m.scaleTrack.keys.empty())
      out << "mesh \"" << m.name << "\": rotation keys without a scale key\n";
    if (!m.positionTrack.keys.empty() && m.rotationTrack.keys.empty())
      out << "mesh \"" << m.name << "\": position keys without rotation keys do not move it\n";
  }
  for (const CameraDesc& c : model.cameras) {
    checkName("camera", c.name, 23);
    if (!startsWith(c.name, "Camera"))
      out << "camera \"" << c.name << "\": the name must begin with Camera\n";
  }
  for (const LightDesc& l : model.lights) {
    checkName("light", l.name, 39);
    if (!startsWith(l.name, "Light"))
      out << "light \"" << l.name << "\": the name must begin with Light\n";
  }
  return out.str();
}

// ---------------------------------------------------------------------------
// Text format

namespace {

// State shared by every statement of one parse: the model being filled, where the error goes, the
// number of the current line, and the kind of object the last header opened, which decides which
// statements are allowed.
struct Parser {
  ModelDesc* model;
  std::string* error;
  int line = 0;
  enum { kNone, kMaterial, kMesh, kCamera, kLight } current = kNone;

  // Returns false so that parsers can end with `return Fail(...)`; the message is prefixed with
  // the line number.
  bool Fail(const std::string& what) {
    *error = "line " + std::to_string(line) + ": " + what;
    return false;
  }
};

// Stops at the first value that does not parse; values read before it are already stored.
bool ReadFloats(std::istringstream& in, float* out, int n) {
  for (int i = 0; i < n; i++)
    if (!(in >> out[i])) return false;
  return true;
}

// Reads a key's frame and values, then optional name=value spline parameters.
bool ReadKey(std::istringstream& in, int valueCount, KeyDesc* key, std::string* what) {
  // After the frame and values every remaining word must be name=value, and the number must use
  // everything after '=': "tension=0.5" is accepted, "tension=" and "tension=0.5x" are not. A
  // repeated name keeps its last value. All words are consumed, so nothing is left over for the
  // caller to find.
  if (!(in >> key->frame) || !ReadFloats(in, key->value, valueCount)) {
    *what = "expected a frame and " + std::to_string(valueCount) + " numbers";
    return false;
  }
  std::string token;
  while (in >> token) {
    const size_t eq = token.find('=');
    if (eq == std::string::npos) {
      *what = "unexpected \"" + token + "\"";
      return false;
    }
    const std::string name = token.substr(0, eq);
    char* endp = nullptr;
    const float v = std::strtof(token.c_str() + eq + 1, &endp);
    if (endp == token.c_str() + eq + 1 || *endp != 0) {
      *what = "bad number in \"" + token + "\"";
      return false;
    }
    if (name == "tension")
      key->tension = v;
    else if (name == "continuity")
      key->continuity = v;
    else if (name == "bias")
      key->bias = v;
    else if (name == "easeto")
      key->easeTo = v;
    else if (name == "easefrom")
      key->easeFrom = v;
    else {
      *what = "unknown spline parameter \"" + name + "\"";
      return false;
    }
  }
  return true;
}

// Builds the material groups of a mesh from its faces' materials (in order of first
// use) and the mesh-wide material for faces that name none.
void BuildGroups(MeshDesc* mesh, const std::vector<std::string>& faceMaterials,
                 const std::string& meshMaterial) {
  // Faces whose own and mesh-wide materials are both empty join no group. With face materials "",
  // "red", "" and mesh material "blue" the groups are blue {0, 2} then red {1}.
  std::vector<FaceGroupDesc> groups;
  for (size_t f = 0; f < faceMaterials.size(); f++) {
    const std::string& name = faceMaterials[f].empty() ? meshMaterial : faceMaterials[f];
    if (name.empty()) continue;
    FaceGroupDesc* group = nullptr;
    for (FaceGroupDesc& g : groups)
      if (g.material == name) group = &g;
    if (!group) {
      groups.push_back(FaceGroupDesc{name, {}});
      group = &groups.back();
    }
    group->faces.push_back(static_cast<int>(f));
  }
  mesh->groups = groups;
}

// ---- The text format's statements ----------------------------------------------------

// One line being parsed: the words after the statement's own, and the object the
// last header statement opened (the pointer of its kind is set, the others null).
struct Statement {
  // The references point at ParseModelText's locals; a Statement lives for one line only.
  Parser& p;
  std::istringstream& in;
  const std::string& word;
  MaterialDesc* mat;
  MeshDesc* mesh;
  CameraDesc* cam;
  LightDesc* light;
  std::vector<std::vector<std::string>>& faceMaterials;  // per mesh: each face's material
  std::vector<std::string>& meshMaterials;               // per mesh: the mesh-wide one
};

bool ParseSegment(Statement& s) {
  if (!(s.in >> s.p.model->kfStart >> s.p.model->kfEnd)) return s.p.Fail("segment START END");
  return true;
}

// The header statements: each opens a new object of its kind by name.
template <typename Desc>
bool OpenObject(Statement& s, std::vector<Desc>& objects, decltype(Parser::current) kind) {
  // The name is one whitespace-free word; duplicate names are not checked. The new object becomes
  // current, and the statements that follow apply to objects.back().
  std::string name;
  if (!(s.in >> name)) return s.p.Fail(s.word + " NAME");
  objects.emplace_back();
  objects.back().name = name;
  s.p.current = kind;
  return true;
}
bool ParseMaterial(Statement& s) { return OpenObject(s, s.p.model->materials, Parser::kMaterial); }
bool ParseMesh(Statement& s) {
  // The per-mesh entries are appended before the mesh itself, so index i of both lists belongs to
  // meshes[i].
  s.faceMaterials.emplace_back();
  s.meshMaterials.emplace_back();
  return OpenObject(s, s.p.model->meshes, Parser::kMesh);
}
bool ParseCamera(Statement& s) { return OpenObject(s, s.p.model->cameras, Parser::kCamera); }
bool ParseLight(Statement& s) { return OpenObject(s, s.p.model->lights, Parser::kLight); }

bool ParseMap(Statement& s) {
  std::string name;
  if (!(s.in >> name)) return s.p.Fail(s.word + " FILE");
  (s.word == "map" ? s.mat->mapName : s.mat->bumpName) = name;
  return true;
}

bool ParseColour(Statement& s) {
  int rgb[3];
  // Read as int so the range can be checked before narrowing; 256 would otherwise wrap to 0.
  if (!(s.in >> rgb[0] >> rgb[1] >> rgb[2])) return s.p.Fail("colour R G B");
  for (int i = 0; i < 3; i++) {
    if (rgb[i] < 0 || rgb[i] > 255) return s.p.Fail("colour components are 0..255");
    s.mat->colour[i] = static_cast<unsigned char>(rgb[i]);
  }
  return true;
}

bool ParseVertex(Statement& s) {
  float v[5];
  if (!ReadFloats(s.in, v, 3)) return s.p.Fail("vertex X Y Z [U V]");
  s.mesh->vertices.insert(s.mesh->vertices.end(), v, v + 3);
  // U V are optional. A vertex with only U consumes it but adds no coordinate, and a mesh where
  // some vertices have coordinates fails the check at the end of parsing.
  if (ReadFloats(s.in, v + 3, 2)) s.mesh->texCoords.insert(s.mesh->texCoords.end(), v + 3, v + 5);
  return true;
}

bool ParseFace(Statement& s) {
  int f[3];
  if (!(s.in >> f[0] >> f[1] >> f[2])) return s.p.Fail("face A B C [MATERIAL]");
  s.mesh->faces.insert(s.mesh->faces.end(), f, f + 3);
  std::string name;
  // An absent material leaves `name` empty, and it is still pushed, so the list has one entry per
  // face.
  s.in >> name;
  s.faceMaterials.back().push_back(name);
  return true;
}

bool ParseMeshMaterial(Statement& s) {
  // A later meshmaterial replaces an earlier one; it applies to all faces only when the groups are
  // built after the last line.
  if (!(s.in >> s.meshMaterials.back())) return s.p.Fail("meshmaterial NAME");
  return true;
}

bool ParseMatrix(Statement& s) {
  if (!ReadFloats(s.in, s.mesh->matrix, 12)) return s.p.Fail("matrix needs 12 numbers");
  return true;
}

// Allowed only inside a mesh or camera, so exactly one of `mesh` and `cam` is set. A parent is
// read only for meshes; after a camera node a further word is left unread and ignored, the
// statement being open.
bool ParseNode(Statement& s) {
  int id;
  if (!(s.in >> id)) return s.p.Fail("node ID [PARENT]");
  if (s.mesh) {
    s.mesh->node = true;
    s.mesh->nodeId = id;
    int parent;
    if (s.in >> parent) s.mesh->parent = parent;
  } else {
    s.cam->node = true;
    s.cam->nodeId = id;
  }
  return true;
}

bool ParseTargetNode(Statement& s) {
  if (!(s.in >> s.cam->targetNodeId)) return s.p.Fail("targetnode ID");
  s.cam->node = true;
  return true;
}

bool ParsePivot(Statement& s) {
  if (!ReadFloats(s.in, s.mesh->pivot, 3)) return s.p.Fail("pivot X Y Z");
  return true;
}

// poskey, scalekey and targetkey: three values per key on the track the word names.
bool ParseVectorKey(Statement& s) {
  TrackDesc* track = nullptr;
  if (s.word == "poskey") track = s.mesh ? &s.mesh->positionTrack : &s.cam->positionTrack;
  // A scale key inside a camera or a target key inside a mesh leaves `track` null and fails.
  if (s.word == "scalekey" && s.mesh) track = &s.mesh->scaleTrack;
  if (s.word == "targetkey" && s.cam) track = &s.cam->targetTrack;
  if (!track) return s.p.Fail(s.word + " does not belong to this object");
  KeyDesc key;
  std::string what;
  if (!ReadKey(s.in, 3, &key, &what)) return s.p.Fail(what);
  track->keys.push_back(key);
  (s.mesh ? s.mesh->node : s.cam->node) = true;
  return true;
}

bool ParseRotationKey(Statement& s) {
  KeyDesc key;
  std::string what;
  if (!ReadKey(s.in, 4, &key, &what)) return s.p.Fail(what);
  // Only the angle is converted from degrees to radians: "rotkey 0 90 0 0 1" stores about 1.5708
  // with axis 0 0 1.
  const KeyDesc turn = RotationKeyDegrees(key.frame, key.value[0], 0, 0, 0);
  key.value[0] = turn.value[0];
  s.mesh->rotationTrack.keys.push_back(key);
  s.mesh->node = true;
  return true;
}

bool ParseRollKey(Statement& s) {
  KeyDesc key;
  std::string what;
  if (!ReadKey(s.in, 1, &key, &what)) return s.p.Fail(what);
  // Roll keys stay in degrees.
  s.cam->rollTrack.keys.push_back(key);
  s.cam->node = true;
  return true;
}

bool ParsePosition(Statement& s) {
  // Allowed only in a camera or a light, so when `cam` is null `light` is set.
  if (!ReadFloats(s.in, s.cam ? s.cam->position : s.light->position, 3))
    return s.p.Fail("position X Y Z");
  return true;
}

bool ParseTarget(Statement& s) {
  if (!ReadFloats(s.in, s.cam->target, 3)) return s.p.Fail("target X Y Z");
  return true;
}

bool ParseRoll(Statement& s) {
  // The roll is stored as given, in degrees.
  if (!(s.in >> s.cam->roll)) return s.p.Fail("roll DEGREES");
  return true;
}

bool ParseLens(Statement& s) {
  if (!(s.in >> s.cam->lens)) return s.p.Fail("lens MM");
  return true;
}

bool ParseSpot(Statement& s) {
  float v[5];
  if (!ReadFloats(s.in, v, 5)) return s.p.Fail("spot TX TY TZ HOTSPOT FALLOFF");
  s.light->spot = true;
  // The first three of the five numbers are the target; hotspot and falloff follow.
  std::memcpy(s.light->target, v, sizeof s.light->target);
  s.light->hotspot = v[3];
  s.light->falloff = v[4];
  return true;
}

// Where a statement may stand: anywhere, or inside the objects whose bits are set.
enum : unsigned {
  // Zero means no bit, so FindStatement tests kAnywhere separately. kNone is 0, so the first
  // object bit is 1 << 1 and no statement is allowed only before any header.
  kAnywhere = 0,
  kInMaterial = 1u << Parser::kMaterial,
  kInMesh = 1u << Parser::kMesh,
  kInCamera = 1u << Parser::kCamera,
  kInLight = 1u << Parser::kLight,
};

// The statements of the format. A line whose first word has no entry for the
// current object is an unknown statement. Statements marked `open` may carry words
// their parser did not read (optional parts, key parameters); the others may not.
struct StatementKind {
  const char* word;
  // kAnywhere or an OR of the kIn bits for the object kinds where the word may stand.
  unsigned where;
  bool open;
  bool (*parse)(Statement& s);
};
const StatementKind kStatements[] = {
    // Header statements: the segment, and one per object.
    {"segment", kAnywhere, false, ParseSegment},
    {"material", kAnywhere, false, ParseMaterial},
    {"mesh", kAnywhere, false, ParseMesh},
    {"camera", kAnywhere, false, ParseCamera},
    {"light", kAnywhere, false, ParseLight},
    // Material.
    {"map", kInMaterial, false, ParseMap},
    {"bump", kInMaterial, false, ParseMap},
    {"colour", kInMaterial, false, ParseColour},
    // Mesh.
    {"vertex", kInMesh, true, ParseVertex},
    {"face", kInMesh, true, ParseFace},
    {"meshmaterial", kInMesh, false, ParseMeshMaterial},
    {"matrix", kInMesh, false, ParseMatrix},
    {"pivot", kInMesh, false, ParsePivot},
    {"rotkey", kInMesh, true, ParseRotationKey},
    // Mesh or camera node and keys.
    {"node", kInMesh | kInCamera, true, ParseNode},
    {"poskey", kInMesh | kInCamera, true, ParseVectorKey},
    {"scalekey", kInMesh | kInCamera, true, ParseVectorKey},
    {"targetkey", kInMesh | kInCamera, true, ParseVectorKey},
    // Camera.
    {"targetnode", kInCamera, false, ParseTargetNode},
    {"rollkey", kInCamera, true, ParseRollKey},
    {"target", kInCamera, false, ParseTarget},
    {"roll", kInCamera, false, ParseRoll},
    {"lens", kInCamera, false, ParseLens},
    // Camera or light.
    {"position", kInCamera | kInLight, false, ParsePosition},
    // Light.
    {"spot", kInLight, false, ParseSpot},
};

// Linear search returning the first entry whose word matches and whose mask allows the current
// kind. Before any header only the kAnywhere statements match.
const StatementKind* FindStatement(const std::string& word, decltype(Parser::current) current) {
  for (const StatementKind& k : kStatements)
    if (word == k.word && (k.where == kAnywhere || (k.where & (1u << current)) != 0)) return &k;
  return nullptr;
}

}  // namespace

// On failure `error` is set and false is returned, leaving `model` filled as far as the failing
// line.
bool ParseModelText(const std::string& text, ModelDesc* model, std::string* error) {
  *model = ModelDesc();
  Parser p{model, error};
  std::istringstream lines(text);
  std::string raw;
  // Per mesh: the material each face names, and the mesh-wide one.
  std::vector<std::vector<std::string>> faceMaterials;
  std::vector<std::string> meshMaterials;
  while (std::getline(lines, raw)) {
    p.line++;
    // '#' starts a comment running to the end of the line, even in the middle of a word.
    const size_t hash = raw.find('#');
    if (hash != std::string::npos) raw.resize(hash);
    std::istringstream in(raw);
    std::string word;
    // Blank and comment-only lines are skipped but still counted in `line`.
    if (!(in >> word)) continue;
    const StatementKind* kind = FindStatement(word, p.current);
    if (!kind) return p.Fail("unknown statement \"" + word + "\" here");
    // `current` names a kind only after OpenObject appended an object of it, so back() has an
    // element for the pointer that is set.
    Statement statement{p,
                        in,
                        word,
                        p.current == Parser::kMaterial ? &model->materials.back() : nullptr,
                        p.current == Parser::kMesh ? &model->meshes.back() : nullptr,
                        p.current == Parser::kCamera ? &model->cameras.back() : nullptr,
                        p.current == Parser::kLight ? &model->lights.back() : nullptr,
                        faceMaterials,
                        meshMaterials};
    if (!kind->parse(statement)) return false;
    std::string rest;
    // A statement not marked open must have consumed every word on its line.
    if (!kind->open && (in >> rest)) return p.Fail("unexpected \"" + rest + "\"");
  }
  // Checks and groups run after the last line, so a meshmaterial or face material affects all of
  // its mesh's faces whatever its position in the mesh.
  for (size_t i = 0; i < model->meshes.size(); i++) {
    MeshDesc& mesh = model->meshes[i];
    if (!mesh.texCoords.empty() && mesh.texCoords.size() / 2 != mesh.vertices.size() / 3)
      return p.Fail("mesh \"" + mesh.name + "\": texture coordinates on some vertices only");
    BuildGroups(&mesh, faceMaterials[i], meshMaterials[i]);
  }
  return true;
}

}  // namespace modelwriter
