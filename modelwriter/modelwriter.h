// Model writer: builds 3DS files from a plain description, for the show's own
// models and for exact test files.
//
// Two ways in:
//   - C++: fill a ModelDesc and call Write3ds (bytes) or Save3dsFile (a file).
//   - Text: ParseModelText reads the small line format below into a ModelDesc; the
//     command-line front end `modelwriter IN.txt OUT.3ds` does both steps.
//
// What it writes: a main chunk (0x4D4D) with the editor data (materials first, then
// meshes, cameras and lights as named objects) and the keyframer data (segment,
// then one node per mesh with node id, header, pivot and position/rotation/scale
// tracks, and for each camera a camera node and a target node). Files open in other
// 3DS readers (lib3ds, assimp). Names are written as given; the show's reader keeps
// 19 characters of mesh and material names, 23 of camera names.
//
// Units are the file's: positions as given, rotation keys as (angle in radians,
// axis x, y, z) relative to the previous key, roll in degrees, frames as integers.
// As the show draws them, a positive rotation angle turns the mesh clockwise seen
// from the tip of the axis looking towards the origin, about whichever axis (90
// degrees about +z takes +x to -y), and it turns about the node's pivot. A mesh
// moves only if it has rotation keys (position alone does not move it), and only
// its first scale key counts, with x and y exchanged. The camera looks from its
// position to its target with +z up; its roll turns the up vector towards +x.
// Write3ds writes whatever it is given; CheckModelDesc says what the show's reader
// would misread (a camera not named "Camera...", a face index past the vertices,
// a material group naming a material that does not exist, ...).
//
// ---------------------------------------------------------------------------
// Text format: one statement per line, '#' starts a comment, numbers in C syntax.
// A statement before any `material`/`mesh`/`camera`/`light` line belongs to the
// model; after one, to that object.
//
//   segment START END                 keyframe segment (default 0 100)
//   material NAME
//     map FILE                        texture map name (e.g. "stone.tga")
//     bump FILE                       bump map name (written after the texture map)
//     colour R G B                    diffuse colour, bytes 0..255
//   mesh NAME
//     vertex X Y Z [U V]              texture coordinates on all vertices or none
//     face A B C [MATERIAL]           vertex indices from 0; the face's material
//     meshmaterial MATERIAL           the material of every face without one
//     matrix XX XY XZ YX YY YZ ZX ZY ZZ OX OY OZ    mesh matrix (default identity)
//     node ID [PARENT]                node id (default: 1 + index among nodes),
//                                     parent node id (default none)
//     pivot X Y Z
//     poskey FRAME X Y Z [SPLINE]     position key
//     rotkey FRAME DEGREES AX AY AZ [SPLINE]   rotation by DEGREES about the axis,
//                                     relative to the previous key
//     scalekey FRAME X Y Z [SPLINE]   scale key
//   camera NAME                       name must begin with "Camera"
//     position X Y Z   target X Y Z   roll DEGREES   lens MM
//     node ID  targetnode ID
//     poskey FRAME X Y Z [SPLINE]     eye position key
//     targetkey FRAME X Y Z [SPLINE]  target position key
//     rollkey FRAME DEGREES [SPLINE]  roll key
//   light NAME                        name must begin with "Light"
//     position X Y Z
//     spot TX TY TZ HOTSPOT FALLOFF   makes it a spotlight
//
// SPLINE is any of tension=T continuity=C bias=B easeto=E easefrom=F (default 0).
// A mesh or camera gets a keyframer node when it has a node line or any key.
#pragma once

#include <string>
#include <vector>

namespace modelwriter {

struct KeyDesc {
  int frame = 0;
  // Position, target, scale: x, y, z in value[0..2]. Rotation: angle (radians),
  // axis x, y, z. Roll: degrees in value[0].
  float value[4] = {0, 0, 0, 0};
  float tension = 0, continuity = 0, bias = 0, easeTo = 0, easeFrom = 0;
};

struct TrackDesc {
  std::vector<KeyDesc> keys;
};

struct MaterialDesc {
  std::string name;
  std::string mapName;   // empty: no texture map
  std::string bumpName;  // empty: no bump map
  unsigned char colour[3] = {200, 200, 200};
};

struct FaceGroupDesc {
  std::string material;
  std::vector<int> faces;  // face indices; every face when it lists them all
};

struct MeshDesc {
  std::string name;
  std::vector<float> vertices;   // x, y, z per vertex
  std::vector<float> texCoords;  // u, v per vertex, or empty
  std::vector<int> faces;        // a, b, c per face
  std::vector<FaceGroupDesc> groups;
  // X axis, Y axis, Z axis, origin.
  float matrix[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  bool node = false;  // write a keyframer node (set by ParseModelText when it has one)
  int nodeId = -1;    // -1: 1 + the node's index
  int parent = -1;    // -1: none (0xFFFF)
  float pivot[3] = {0, 0, 0};
  TrackDesc positionTrack, rotationTrack, scaleTrack;
};

struct CameraDesc {
  std::string name;
  float position[3] = {0, 0, 0};
  float target[3] = {0, 0, 0};
  float roll = 0;  // degrees
  float lens = 50;
  bool node = false;  // write camera and target nodes
  int nodeId = -1;    // -1: automatic, as for meshes
  int targetNodeId = -1;
  TrackDesc positionTrack, targetTrack, rollTrack;
};

struct LightDesc {
  std::string name;
  float position[3] = {0, 0, 0};
  bool spot = false;
  float target[3] = {0, 0, 0};
  float hotspot = 30, falloff = 45;
};

struct ModelDesc {
  int kfStart = 0, kfEnd = 100;
  std::vector<MaterialDesc> materials;
  std::vector<MeshDesc> meshes;
  std::vector<CameraDesc> cameras;
  std::vector<LightDesc> lights;
};

// Conveniences for generators.
// One group naming `material` over every face.
void SetMeshMaterial(MeshDesc* mesh, const std::string& material);
// Keys with their values in place (spline parameters 0; set them on the result).
KeyDesc PositionKey(int frame, float x, float y, float z);  // also scale and target keys
KeyDesc RotationKeyDegrees(int frame, float degrees, float axisX, float axisY, float axisZ);
KeyDesc RollKey(int frame, float degrees);

// The 3DS bytes of `model`.
std::vector<unsigned char> Write3ds(const ModelDesc& model);
// Writes them to `path`; false (with errno set) when the file cannot be written.
bool Save3dsFile(const ModelDesc& model, const std::string& path);

// Empty when the show's reader reads `model` as meant; else one line per problem.
std::string CheckModelDesc(const ModelDesc& model);

// Parses the text format into `model` (which it resets first). False with
// "line N: what" in *error for a malformed statement.
bool ParseModelText(const std::string& text, ModelDesc* model, std::string* error);

// Low-level chunk builder, for files the description cannot express (tests of
// damaged or unusual files). Begin/End nest; End patches the chunk's length.
struct ChunkBuilder {
  std::vector<unsigned char> bytes;
  std::vector<size_t> open;  // offsets of chunks begun and not yet ended
  void Begin(unsigned short id);
  void End();
  void U8(unsigned v);
  void U16(unsigned v);
  void U32(unsigned v);
  void Float(float v);
  void Floats(const float* v, int n);
  void Name(const std::string& s);  // with its terminator
};

}  // namespace modelwriter
