// 3DS models: the scenes' animated objects, read from 3DS files in the archive,
// evaluated at a keyframe number every frame and drawn from the model's own camera.
//
// What it reads: one 3DS file at a time, extracted into the staging buffer
// (timeline/arena.h) and walked chunk by chunk through a fixed table of 45 chunk
// ids (model3ds/reader.cpp). It keeps meshes (points, faces, texture coordinates,
// the mesh matrix, material groups), materials (name, one colour, one map name),
// cameras, lights, the keyframe segment and the keyframer's node tracks (position,
// rotation, scale, camera target and roll). Every other chunk is skipped whole.
//
// What it produces: a ModelData whose records and arrays all live in the scratch
// arena for the rest of the run; nothing points into the staging buffer. Tracks
// are prepared at load time (absolute rotation quaternions with Bezier control
// points, Kochanek-Bartels tangents), so a frame's evaluation touches only the two
// keys around it and allocates nothing.
//
// What it refuses, quietly (loaders report nothing): a read that would leave the
// file image ends the walk; a read past the end of its own chunk reads on into what
// follows, and the walk goes on at the chunk's end; a chunk whose length cannot
// hold its own header ends its level; nesting deeper than kMaxChunkDepth is skipped.
// Capacities (kMaxMeshes, kMaxCameras, kMaxLights, kMaxMaterials) and name fields
// are never overrun: records beyond them are ignored and names are cut to fit.
// Face indices beyond a mesh's vertex count are turned into degenerate faces, and a
// mesh without points is not drawn, so nothing is ever drawn from outside the
// vertex arrays. A singular mesh matrix is
// replaced by the identity, so no NaN reaches GL.
//
// What the show's models rely on, kept as it is: the kind of a named object
// follows its name ("Camera...", "Light...", else a mesh); a material is found by
// the first stored name that is a prefix of the wanted one; the last colour chunk
// and the last map name within a material win; a mesh whose faces use several
// materials is drawn with texture name 1; a mesh with node id 187 turns the
// current colour white for itself and every later mesh.
//
// Drawing: DrawModel evaluates the model at a frame and draws every mesh with
// client-side vertex arrays (no lighting; texture modulated by the current colour)
// through the model's first camera. Only meshes with rotation keys move; the
// first scale key counts, its x and y exchanged. The keyframer's hierarchy is not
// applied: each mesh is placed by its own tracks alone.
//
// Main thread only. The reader's state is process-wide and not re-entrant.
#pragma once

#include "image/image.h"

// ---------------------------------------------------------------------------
// Records (model data). All floats are single precision; matrices are 16 floats in
// OpenGL column order (element i is column i / 4, row i % 4); quaternions are
// (w, x, y, z).

constexpr int kMaxMeshes = 500;
constexpr int kMaxCameras = 10;
constexpr int kMaxLights = 10;
constexpr int kMaxMaterials = 100;
constexpr int kMeshNameSize = 20;                   // MeshData::name, terminator included
constexpr int kMaterialNameSize = 20;               // MaterialData::name and ::mapName
constexpr int kCameraNameSize = 24;                 // CameraData::name
constexpr int kLightNameSize = 40;                  // LightData::name
constexpr unsigned int kPerFaceMaterials = 0x8000;  // MeshData::flags: material is a per-face table
constexpr int kWhiteNodeId = 187;  // a mesh with this node id turns the current colour white

// One key of any track. Position, target and scale keys keep x, y, z in
// value[1..3] (value[0] stays 0); roll keys keep degrees in value[0]; rotation keys
// are read as (angle in radians, axis x, y, z) and hold the absolute quaternion
// after preparation.
struct TrackKey {
  float value[4];
  // Position, target, scale, roll: for channel j, tangents[2j] is the outgoing and
  // tangents[2j+1] the incoming tangent. Rotation: tangents[0..3] the incoming and
  // tangents[4..7] the outgoing control quaternion.
  float tangents[8];
  float tension, continuity, bias, easeTo, easeFrom;  // spline parameters, 0 when absent
  int frame;                                          // keyframe number, 0..65535
};

// A track: keys in file order (ascending frames in real data; never sorted).
// An absent track has keys == nullptr and count 0.
struct Track {
  TrackKey* keys;
  int count;
};

struct MeshTracks {
  Track position;
  Track rotation;
  Track scale;
};

struct CameraTracks {
  Track position;
  Track target;
  Track roll;
};

struct LightTracks {
  Track position;
  Track target;
};

struct MaterialData {
  char name[kMaterialNameSize];
  char mapName[kMaterialNameSize];  // texture map (archive member name); empty without a map
  ImageData image;                  // the decoded map; all zero without one
  unsigned int textureId;           // GL texture name given by LoadModelTextures
  float colour[4];                  // r, g, b as byte/256 and alpha 1; from the last colour chunk
};

struct MeshData {
  char name[kMeshNameSize];
  unsigned int flags;     // kPerFaceMaterials when `faceMaterials` is in use
  int faceCount;          // triangles
  int vertexCount;        // vertices
  float* vertices;        // vertexCount * (x, y, z), the file's world coordinates
  unsigned short* faces;  // faceCount * 3 vertex indices, packed
  float* texCoords;       // vertexCount * (u, v), or nullptr
  float* normals;         // never filled by the reader: always nullptr
  union {
    MaterialData* material;        // the mesh's one material, or nullptr
    MaterialData** faceMaterials;  // with kPerFaceMaterials: faceCount entries, by face
  };
  MeshTracks* tracks;       // created by the mesh's node header, or nullptr
  int parent;               // node header parent id in the low 16 bits, high 16 bits all ones
  int nodeId;               // keyframer node id
  float pivot[3];           // node pivot point
  float invMeshMatrix[16];  // inverse of the mesh's local matrix (identity without one)
  float transform[16];      // this frame's model-view contribution (AnimateMesh)
};

struct CameraData {
  char name[kCameraNameSize];
  float position[3];  // eye; overwritten every frame by the position track
  float target[3];    // look-at point; overwritten by the target track
  float roll;         // degrees as read; radians after each evaluation
  float lens;         // focal length as read; not used
  CameraTracks* tracks;
  int parent, nodeId;
  float baseRoll;  // degrees as read; the roll used when there are no roll keys
};

struct LightData {
  char name[kLightNameSize];
  float position[3];
  float target[3];
  float spotAngle;  // the falloff angle of a spotlight
  LightTracks* tracks;
  int parent, nodeId;
};

// One loaded model. Scenes keep a static, all-zero record per model.
struct ModelData {
  MeshData* meshes[kMaxMeshes];      // in creation order
  CameraData* cameras[kMaxCameras];  // camera 0 is the view camera
  LightData* lights[kMaxLights];     // loaded, never drawn
  MaterialData* materials[kMaxMaterials];
  int meshCount, cameraCount, lightCount, materialCount;
  int kfStart, kfEnd;  // keyframe segment; DrawModel draws nothing past kfEnd
};

// ---------------------------------------------------------------------------
// Loading (model3ds/reader.cpp)

constexpr int kChunkHeaderSize = 6;  // 16-bit id + 32-bit length (header included)
constexpr int kMaxChunkDepth = 64;   // deeper nesting is skipped (real files use < 10)

// Extracts the archive member `name` (folded to lower case in place by the lookup)
// into the staging buffer and reads it into `model`, which must be all zero before
// its first load. An absent member leaves the model empty. Nothing is reported.
// It carries its plain (unmangled) name so that a program can export it under that
// name, like LoadImageFile.
extern "C" void Load3dsFile(char* name, ModelData* model);

// The part of Load3dsFile after the extraction: reads the 3DS image of `size` bytes
// at `data` into `model`. Nothing in the model points into `data` afterwards.
// For tools, tests and the fuzz target.
void Load3dsImage(const unsigned char* data, int size, ModelData* model);

// ---------------------------------------------------------------------------
// Track preparation, run once per track while loading (model3ds/tracks.cpp)

// Rotation keys, relative angle-axis in the file, become absolute quaternions
// (axis x and y negated first); then each key gets Bezier control quaternions.
void PrepareRotationTrack(TrackKey* keys, int n);
void PrepareRotationControls(TrackKey* keys, int n);
// Kochanek-Bartels tangents for all four value channels of every key.
void PrepareTrackTangents(TrackKey* keys, int n);

// ---------------------------------------------------------------------------
// Evaluation, every drawn frame (model3ds/tracks.cpp). Nothing here allocates.

extern ModelData* drawModel;  // the model DrawModel is drawing; read by AnimateCamera/Mesh
extern int modelLineMode;     // 1: meshes are drawn as GL_LINES over their index lists

// Writes the track's value at `time` into out (comps 1: out[0] from value[0];
// comps 3: out[0..2] from value[1..3]). Before the first key and after the last
// the result is the last key's value. Returns 1, or 0 for an empty track (out
// untouched).
int InterpolateTrack(const TrackKey* keys, int n, float time, float* out, int comps);
// The rotation track's quaternion at `time` into out[4]. Returns 1, or 0 when empty.
int InterpolateRotation(const TrackKey* keys, int n, float time, float* out);
// Eases the segment parameter t with the first key's ease-from (a) and ease-to (b).
float EaseParam(float t, float easeFrom, float easeTo);
void AnimateCamera(float time, int index);
void AnimateMesh(float time, int index);
void AnimateModel(float time);  // all cameras, then all meshes, of drawModel

// ---------------------------------------------------------------------------
// Textures and drawing (model3ds/render.cpp). GL context current.

// Decodes every material's map with LoadImageFile and gives every material a GL
// texture of its own (mipmaps built, linear filtering). Once per model, after
// Load3dsFile.
void LoadModelTextures(ModelData* model);

// Evaluates `model` at `frame` and draws it through its first camera. Returns 1
// when frame is past kfEnd (nothing done at all), else 0. A model without a
// camera draws nothing. Changes only the model-view matrix (gluLookAt; push/pop
// per mesh), the bound texture, the client array state and, for a mesh with node
// id kWhiteNodeId, the current colour (white for the rest of the frame).
int DrawModel(ModelData* model, float frame);
void DrawMeshes();  // the meshes of drawModel, each under its own transform

// ---------------------------------------------------------------------------
// Matrix and quaternion maths (model3ds/modelmath.cpp). Caller-owned storage.

void MatCopy(const float* src, float* dst);
void MatIdentity(float* m);
// out := the product that applies a first and b second to a point (b * a as GL
// matrices). out may be a or b.
void MatMultiply(const float* a, const float* b, float* out);
// Inverts an affine m in place (3x3 block inverted, translation -inverse * old
// translation; elements 3, 7, 11, 15 kept). A singular or non-finite block turns
// m into the identity and returns false.
bool MatInvertAffine(float* m);
void QuatToMatrix(const float* q, float* m);  // writes the nine rotation elements only
void AngleAxisToQuat(float* k);               // (angle, x, y, z) in place; axis not normalised
void QuatMultiply(const float* a, const float* b, float* out);        // Hamilton product a * b
void QuatSlerp(const float* p, const float* q, float* out, float t);  // shorter arc; t unbounded
