// 3DS reader: a recursive chunk walk over the file image, driven by a fixed table of
// chunk ids. A row with a handler reads the chunk's data into the model; a row
// without one is a container the walk descends into; any other id is skipped by its
// length.
//
// Every length, count and offset from the file is checked against the image's end
// before it is used (Fits). A read that would leave the image ends the whole walk
// quietly: what was read before it stays in the model. A read that runs past the end
// of its own chunk but not past the image reads on into what follows, and the walk
// then goes on at the chunk's end, as it does after every chunk: a chunk whose
// length is a little short costs its own data, not the rest of the file.
#include "model3ds/reader.h"

#include <cstdint>
#include <cstring>

#include "archive/archive.h"
#include "timeline/arena.h"

const unsigned char* readerData;   // start of the file image
int readerPos;                     // next byte to read
int readerSize;                    // bytes in the image
bool readerStopped;                // the walk has been cut short by a read that did not fit
char nameBuffer[kNameBufferSize];  // last name read
ModelData* curModel;               // model being filled
MeshData* curMesh;                 // last mesh created or found
CameraData* curCamera;             // last camera created or found
LightData* curLight;               // last light created or found
MaterialData* curMaterial;         // last material created
MeshTracks* curMeshTracks;         // curTracks when it is a mesh's set
CameraTracks* curCameraTracks;     // curTracks when it is a camera's set
LightTracks* curLightTracks;       // curTracks when it is a light's set
int curNodeId;                     // last node id read
int trackKind;                     // kind of the next track to read
TrackKey* trackKeys;               // keys of the track just read
int trackKeyCount;                 // their count

static int walkDepth;          // nesting of WalkChunks calls, bounded by kMaxChunkDepth
static CameraData* tagCamera;  // the camera current when the enclosing camera/target tag began

struct ChunkHeader {  // as stored: little-endian, length counts the header itself
  uint16_t id;
  uint32_t length;
} __attribute__((packed));
static_assert(sizeof(ChunkHeader) == kChunkHeaderSize, "3DS chunk header is 6 bytes");

// ---------------------------------------------------------------------------
// Byte reader

void ChunkReaderInit(const unsigned char* data, int size) {
  readerData = data;
  readerPos = 0;
  readerSize = data != nullptr && size > 0 ? size : 0;
  readerStopped = false;
}

// The one bounds check of the reader: n more bytes lie inside the image.
static bool Fits(long long n) { return n >= 0 && readerPos + n <= readerSize; }

bool ReadBytes(void* dst, int n) {
  if (!Fits(n)) {
    std::memset(dst, 0, n > 0 ? n : 0);
    readerStopped = true;
    return false;
  }
  std::memcpy(dst, readerData + readerPos, n);
  readerPos += n;
  return true;
}

unsigned char ReadByte() {
  unsigned char b = 0;
  ReadBytes(&b, 1);
  return b;
}

void SeekReader(int value, int mode) { readerPos = mode == 0 ? value : readerPos + value; }

int ReaderPos() { return readerPos; }

bool ReaderAtEnd() { return readerStopped || readerSize < readerPos; }

static uint16_t ReadU16() {
  unsigned char b[2];
  ReadBytes(b, 2);
  return static_cast<uint16_t>(b[0] | b[1] << 8);
}

static uint32_t ReadU32() {
  unsigned char b[4];
  ReadBytes(b, 4);
  return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
}

static float ReadFloat() {
  uint32_t bits = ReadU32();
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

static void ReadFloats(float* dst, int n) {
  for (int i = 0; i < n; i++) dst[i] = ReadFloat();
}

// Model records and arrays come from the arena, which does not align its blocks;
// every block of ours starts on an 8-byte boundary so that pointers and floats in
// it are accessed aligned. The padding is a few bytes per block.
static void* AllocModelBlock(long long size) {
  const int pad = static_cast<int>(-reinterpret_cast<uintptr_t>(arenaCursor) & 7);
  if (pad != 0) ArenaAlloc(pad);
  return ArenaAlloc(static_cast<int>(size));
}

template <typename T>
static T* AllocRecords(long long count) {
  return static_cast<T*>(AllocModelBlock(count * static_cast<long long>(sizeof(T))));
}

// ---------------------------------------------------------------------------
// Names

bool ReadName() {
  int length = 0;
  for (;;) {
    if (!Fits(1)) {
      nameBuffer[length] = 0;
      readerStopped = true;
      return false;
    }
    const char c = static_cast<char>(readerData[readerPos++]);
    if (c == 0) break;
    // Longer names are read to their end, so that the data after them is found,
    // and cut to what the buffer holds.
    if (length < kNameBufferSize - 1) nameBuffer[length++] = c;
  }
  nameBuffer[length] = 0;
  return true;
}

int ClassifyObjectName() {
  if (std::strncmp(nameBuffer, "Camera", 6) == 0) return 0;
  if (std::strncmp(nameBuffer, "Light", 5) == 0) return 1;
  return 2;
}

// Copies nameBuffer into a record's name field, cut to leave room for the
// terminator (which the zero-filled record provides).
static void CopyName(char* field, int fieldSize) {
  const size_t length = std::strlen(nameBuffer);
  std::memcpy(field, nameBuffer, length < size_t(fieldSize) ? length : fieldSize - 1);
}

// A record's name equals nameBuffer cut to the same field width, so that a name cut
// when its record was made still finds that record.
static bool NameMatches(const char* field, int fieldSize) {
  return std::strncmp(field, nameBuffer, fieldSize - 1) == 0;
}

// The stored name only has to be a prefix of the wanted one: a material Gold
// serves a face group naming Gold2 if it comes first.
int FindMaterial() {
  for (int i = 0; i < curModel->materialCount; i++) {
    const char* stored = curModel->materials[i]->name;
    if (std::strncmp(stored, nameBuffer, std::strlen(stored)) == 0) return i;
  }
  return -1;
}

int FindMesh() {
  for (int i = 0; i < curModel->meshCount; i++)
    if (NameMatches(curModel->meshes[i]->name, kMeshNameSize)) return i;
  return -1;
}

int FindCamera() {
  for (int i = 0; i < curModel->cameraCount; i++)
    if (NameMatches(curModel->cameras[i]->name, kCameraNameSize)) return i;
  return -1;
}

int FindLight() {
  for (int i = 0; i < curModel->lightCount; i++)
    if (NameMatches(curModel->lights[i]->name, kLightNameSize)) return i;
  return -1;
}

int FindNode() {
  int i = FindMesh();
  if (i >= 0) return i | kNodeMesh;
  i = FindCamera();
  if (i >= 0) return i | kNodeCamera;
  i = FindLight();
  if (i >= 0) return i | kNodeLight;
  return -1;
}

static void SetCurTracks(MeshTracks* mesh, CameraTracks* camera, LightTracks* light) {
  curMeshTracks = mesh;
  curCameraTracks = camera;
  curLightTracks = light;
}

// ---------------------------------------------------------------------------
// Tracks

// Floats a key carries after its header, by track kind (0: kinds not read).
static int ValueCount(int kind) {
  switch (kind) {
    case 1:
    case 2:
      return 3;
    case 3:
      return 1;
    case 4:
      return 4;
    default:
      return 0;
  }
}

static bool ReadKey(TrackKey* key, int valueCount) {
  unsigned char header[6];  // frame (32 bits, upper half dropped), spline flags
  if (!ReadBytes(header, sizeof header)) return false;
  key->frame = header[0] | header[1] << 8;
  const unsigned flags = header[4] | header[5] << 8;
  float* params[5] = {&key->tension, &key->continuity, &key->bias, &key->easeTo, &key->easeFrom};
  for (int bit = 0; bit < 16; bit++) {
    if (!(flags & (1u << bit))) continue;
    float p;
    if (!ReadBytes(&p, 4)) return false;
    if (bit < 5) *params[bit] = p;  // higher bits have no parameter: read past
  }
  float values[4];
  if (!ReadBytes(values, valueCount * 4)) return false;
  const int first = valueCount == 3 ? 1 : 0;
  std::memcpy(key->value + first, values, valueCount * 4);
  return true;
}

// Reads one track chunk's body into new keys (trackKeys, trackKeyCount) and
// prepares them. False, with the walk stopped, when the image cannot hold them.
static bool ReadTrack() {
  trackKeys = nullptr;
  trackKeyCount = 0;
  unsigned char header[14];  // flags word, 8 further bytes, 32-bit key count
  if (!ReadBytes(header, sizeof header)) return false;
  const int n = header[10] | header[11] << 8;
  const int valueCount = ValueCount(trackKind);
  // The smallest a key can be; checked before allocating so that a count that
  // the image cannot hold takes no memory.
  if (!Fits(static_cast<long long>(n) * (6 + 4 * valueCount))) {
    readerStopped = true;
    return false;
  }
  TrackKey* keys = AllocRecords<TrackKey>(n);
  if (valueCount > 0) {
    for (int i = 0; i < n; i++)
      if (!ReadKey(&keys[i], valueCount)) return false;
    if (trackKind == 4) {
      PrepareRotationTrack(keys, n);
      PrepareRotationControls(keys, n);
    } else {
      PrepareTrackTangents(keys, n);
    }
  }
  trackKeys = keys;
  trackKeyCount = n;
  return true;
}

static Track TrackJustRead() { return Track{trackKeys, trackKeyCount}; }

// ---------------------------------------------------------------------------
// Chunk handlers. Each gets the end offset of its chunk; only those that walk the
// chunk's body need it, since reads are bounded by the image alone.

static void OnColor24(int) {
  unsigned char rgb[3];
  if (!ReadBytes(rgb, 3) || curMaterial == nullptr) return;
  for (int i = 0; i < 3; i++) curMaterial->colour[i] = rgb[i] * 0.00390625f;
  curMaterial->colour[3] = 1.0f;
}

static void OnNamedObject(int end) {
  if (!ReadName()) return;
  switch (ClassifyObjectName()) {
    case 0:
      curCamera = nullptr;
      if (curModel->cameraCount < kMaxCameras) {
        curCamera = AllocRecords<CameraData>(1);
        curModel->cameras[curModel->cameraCount++] = curCamera;
        CopyName(curCamera->name, kCameraNameSize);
      }
      break;
    case 1:
      curLight = nullptr;
      if (curModel->lightCount < kMaxLights) {
        curLight = AllocRecords<LightData>(1);
        curModel->lights[curModel->lightCount++] = curLight;
        CopyName(curLight->name, kLightNameSize);
      }
      break;
    default:
      curMesh = nullptr;
      if (curModel->meshCount < kMaxMeshes) {
        curMesh = AllocRecords<MeshData>(1);
        curModel->meshes[curModel->meshCount++] = curMesh;
        CopyName(curMesh->name, kMeshNameSize);
        // A mesh without a matrix chunk is already in its own frame.
        MatIdentity(curMesh->invMeshMatrix);
        MatIdentity(curMesh->transform);
      }
      break;
  }
  WalkChunks(end);
}

// A 16-bit element count at the start of a chunk's data; false (walk stopped) when
// the image ends first.
static bool ReadCount(int* n) {
  unsigned char count[2];
  if (!ReadBytes(count, 2)) return false;
  *n = count[0] | count[1] << 8;
  return true;
}

static void OnPointArray(int) {
  int n;
  if (!ReadCount(&n)) return;
  if (!Fits(n * 12LL)) {
    readerStopped = true;
    return;
  }
  if (curMesh == nullptr) return;
  curMesh->vertexCount = n;
  curMesh->vertices = AllocRecords<float>(n * 3LL);
  ReadFloats(curMesh->vertices, n * 3);
  // Texture coordinates read earlier were sized for another vertex count.
  curMesh->texCoords = nullptr;
}

static void OnFaceArray(int end) {
  int n;
  if (!ReadCount(&n)) return;
  if (!Fits(n * 8LL)) {
    readerStopped = true;
    return;
  }
  if (curMesh != nullptr) {
    curMesh->faceCount = n;
    curMesh->faces = AllocRecords<unsigned short>(n * 3LL);
    for (int i = 0; i < n; i++) {
      for (int c = 0; c < 3; c++) curMesh->faces[3 * i + c] = ReadU16();
      ReadU16();  // edge and visibility flags: not kept
    }
    // A per-face table made for an earlier face array has the wrong size.
    if (curMesh->flags & kPerFaceMaterials) {
      curMesh->flags &= ~kPerFaceMaterials;
      curMesh->material = nullptr;
    }
  } else {
    // A mesh beyond capacity: its faces are passed over, not walked as chunks.
    SeekReader(n * 8, 1);
  }
  WalkChunks(end);
}

static void OnMeshMatGroup(int) {
  if (!ReadName()) return;
  const int m = FindMaterial();
  if (m < 0) return;
  int n;
  if (!ReadCount(&n) || curMesh == nullptr) return;
  MaterialData* material = curModel->materials[m];
  const bool hasTable = (curMesh->flags & kPerFaceMaterials) != 0;
  if (n == curMesh->faceCount && !hasTable) {
    curMesh->material = material;
    return;
  }
  // A partial group after one that covered every face would write a table into
  // the material record itself; the mesh keeps its one material.
  if (!hasTable && curMesh->material != nullptr) return;
  if (!hasTable) {
    curMesh->faceMaterials = AllocRecords<MaterialData*>(curMesh->faceCount);
    curMesh->flags |= kPerFaceMaterials;
  }
  if (!Fits(n * 2LL)) {
    readerStopped = true;
    return;
  }
  for (int i = 0; i < n; i++) {
    const int face = ReadU16();
    if (face < curMesh->faceCount) curMesh->faceMaterials[face] = material;
  }
}

// The chunk's own count is not used: the array is sized and read by the point
// array's vertex count (reading on past the chunk like any read), and what the
// image does not hold stays zero.
static void OnTexVerts(int) {
  int fileCount;
  if (!ReadCount(&fileCount) || curMesh == nullptr) return;
  int n = curMesh->vertexCount;
  const int room = readerSize - readerPos;
  if (n > room / 8) n = room / 8;
  // A second chunk overwrites the first one's array (sized for the same vertex
  // count), so that repeated chunks cannot claim the arena over and over.
  if (curMesh->texCoords == nullptr)
    curMesh->texCoords = AllocRecords<float>(curMesh->vertexCount * 2LL);
  ReadFloats(curMesh->texCoords, n * 2);
}

static void OnSmoothGroup(int) {}

static void OnMeshMatrix(int) {
  float axes[12];  // X axis, Y axis, Z axis, origin
  if (!ReadBytes(axes, sizeof axes) || curMesh == nullptr) return;
  float* m = curMesh->invMeshMatrix;
  std::memset(m, 0, 16 * sizeof(float));
  for (int col = 0; col < 4; col++)
    for (int row = 0; row < 3; row++) m[4 * col + row] = axes[3 * col + row];
  m[15] = 1.0f;
  MatInvertAffine(m);
}

static void OnDirectLight(int end) {
  float position[3];
  if (!ReadBytes(position, sizeof position)) return;
  if (curLight != nullptr) std::memcpy(curLight->position, position, sizeof position);
  WalkChunks(end);
}

// Hotspot then falloff land in the one angle field: the falloff is kept.
static void OnSpotlight(int) {
  float data[5];  // target x, y, z, hotspot, falloff
  if (!ReadBytes(data, sizeof data) || curLight == nullptr) return;
  std::memcpy(curLight->target, data, 3 * sizeof(float));
  curLight->spotAngle = data[4];
}

static void OnCamera(int) {
  float data[8];  // position, target, roll (degrees), lens
  if (!ReadBytes(data, sizeof data) || curCamera == nullptr) return;
  std::memcpy(curCamera->position, data, 3 * sizeof(float));
  std::memcpy(curCamera->target, data + 3, 3 * sizeof(float));
  curCamera->roll = data[6];
  curCamera->baseRoll = data[6];
  curCamera->lens = data[7];
}

static void OnMatName(int) {
  if (!ReadName()) return;
  curMaterial = nullptr;
  if (curModel->materialCount >= kMaxMaterials) return;
  curMaterial = AllocRecords<MaterialData>(1);
  curModel->materials[curModel->materialCount++] = curMaterial;
  CopyName(curMaterial->name, kMaterialNameSize);
}

static void OnMatMapName(int) {
  if (!ReadName() || curMaterial == nullptr) return;
  std::memset(curMaterial->mapName, 0, kMaterialNameSize);
  CopyName(curMaterial->mapName, kMaterialNameSize);
}

static void OnKfSegment(int) {
  int32_t segment[2];  // first and last frame
  if (!ReadBytes(segment, sizeof segment)) return;
  curModel->kfStart = segment[0];
  curModel->kfEnd = segment[1];
}

static void OnNodeId(int) {
  unsigned char id[2];
  if (ReadBytes(id, 2)) curNodeId = id[0] | id[1] << 8;
}

// Camera and target node tags attach their tracks to the camera current when the
// tag begins; with one camera per model that is the model's camera. With several,
// the node header inside the tag names the camera the tracks really belong to, so
// the binding waits for it: the tag's camera gets a track set only if a track
// arrives with no header having named one (BindTagCamera).
static void BindCameraTracks(CameraData* camera) {
  if (camera->tracks == nullptr) camera->tracks = AllocRecords<CameraTracks>(1);
  SetCurTracks(nullptr, camera->tracks, nullptr);
}

static void BindTagCamera() {
  if (tagCamera != nullptr && !curMeshTracks && !curCameraTracks && !curLightTracks)
    BindCameraTracks(tagCamera);
}

static void WalkCameraTag(int end) {
  CameraData* outer = tagCamera;
  tagCamera = curCamera;
  SetCurTracks(nullptr, nullptr, nullptr);
  WalkChunks(end);
  tagCamera = outer;
}

static void OnCameraNodeTag(int end) { WalkCameraTag(end); }

// The target kind holds for the first position track inside the tag only; a tag
// without one must not turn the next node's (or the next file's) position track
// into a target track.
static void OnTargetNodeTag(int end) {
  trackKind = 2;
  WalkCameraTag(end);
  trackKind = 1;
}

static void OnNodeHeader(int) {
  if (!ReadName()) return;
  const int node = FindNode();
  if (node < 0) return;
  unsigned char data[6];  // two flag words (ignored), parent id
  if (!ReadBytes(data, sizeof data)) return;
  const int parent = static_cast<int>(0xFFFF0000u | data[4] | data[5] << 8);
  const int index = node & 0xFFFF;
  if (node & kNodeMesh) {
    curMesh = curModel->meshes[index];
    curMesh->parent = parent;
    curMesh->nodeId = curNodeId;
    curMesh->tracks = AllocRecords<MeshTracks>(1);
    SetCurTracks(curMesh->tracks, nullptr, nullptr);
  } else if (node & kNodeCamera) {
    curCamera = curModel->cameras[index];
    curCamera->parent = parent;
    curCamera->nodeId = curNodeId;
    BindCameraTracks(curCamera);
  } else {
    curLight = curModel->lights[index];
    curLight->parent = parent;
    curLight->nodeId = curNodeId;
    curLight->tracks = AllocRecords<LightTracks>(1);
    SetCurTracks(nullptr, nullptr, curLight->tracks);
  }
}

static void OnPivot(int) {
  float pivot[3];
  if (ReadBytes(pivot, sizeof pivot) && curMesh != nullptr)
    std::memcpy(curMesh->pivot, pivot, sizeof pivot);
}

// A target track belongs to a camera or light set. A mesh set has no target slot:
// a target tag whose header names a mesh gives that mesh a position track.
static void OnPosTrack(int) {
  const int kind = trackKind;
  trackKind = 1;
  if (!ReadTrack()) return;
  BindTagCamera();
  const bool target = kind == 2;
  if (curMeshTracks) curMeshTracks->position = TrackJustRead();
  if (curCameraTracks)
    (target ? curCameraTracks->target : curCameraTracks->position) = TrackJustRead();
  if (curLightTracks)
    (target ? curLightTracks->target : curLightTracks->position) = TrackJustRead();
}

// Rotation and scale exist for meshes only; in other sets they are read and dropped.
static void OnRotTrack(int) {
  trackKind = 4;
  if (ReadTrack() && curMeshTracks) curMeshTracks->rotation = TrackJustRead();
}

static void OnScaleTrack(int) {
  trackKind = 1;
  if (ReadTrack() && curMeshTracks) curMeshTracks->scale = TrackJustRead();
}

static void OnRollTrack(int) {
  trackKind = 3;
  if (!ReadTrack() || curCamera == nullptr) return;
  if (curCamera == tagCamera) BindTagCamera();
  if (curCamera->tracks != nullptr) curCamera->tracks->roll = TrackJustRead();
}

// ---------------------------------------------------------------------------
// The chunk table, searched linearly in this order. A row without a handler is a
// container; FOV tracks are walked as if their data held chunks, which ends at
// their first zero word.

struct ChunkRow {
  unsigned short id;
  void (*handler)(int end);
};

static const ChunkRow chunkTable[] = {
    {0x0011, OnColor24},        // COLOR_24: colour of the current material
    {0xC23D, nullptr},          // CMAGIC
    {0x3DAA, nullptr},          // MLIBMAGIC
    {0x4D4D, nullptr},          // M3DMAGIC: the main chunk
    {0x3D3D, nullptr},          // MDATA: the editor's data
    {0x1200, nullptr},          // SOLID_BGND
    {0x2100, nullptr},          // AMBIENT_LIGHT
    {0x4000, OnNamedObject},    // NAMED_OBJECT: mesh, camera or light by its name
    {0x4100, nullptr},          // N_TRI_OBJECT
    {0x4110, OnPointArray},     // POINT_ARRAY
    {0x4120, OnFaceArray},      // FACE_ARRAY, with material and smoothing groups inside
    {0x4130, OnMeshMatGroup},   // MSH_MAT_GROUP
    {0x4140, OnTexVerts},       // TEX_VERTS
    {0x4150, OnSmoothGroup},    // SMOOTH_GROUP: skipped, not walked
    {0x4160, OnMeshMatrix},     // MESH_MATRIX: kept inverted
    {0x4600, OnDirectLight},    // N_DIRECT_LIGHT
    {0x4610, OnSpotlight},      // DL_SPOTLIGHT
    {0x4700, OnCamera},         // N_CAMERA
    {0x4F00, nullptr},          //
    {0x7001, nullptr},          // VIEWPORT_LAYOUT
    {0xAFFF, nullptr},          // MAT_ENTRY
    {0xA000, OnMatName},        // MAT_NAME: creates a material
    {0xA010, nullptr},          // MAT_AMBIENT
    {0xA020, nullptr},          // MAT_DIFFUSE
    {0xA030, nullptr},          // MAT_SPECULAR
    {0xA200, nullptr},          // MAT_TEXMAP
    {0xA230, nullptr},          // MAT_BUMPMAP
    {0xA300, OnMatMapName},     // MAT_MAPNAME: the last map named in a material wins
    {0xB000, nullptr},          // KFDATA
    {0xB001, nullptr},          // AMBIENT_NODE_TAG
    {0xB002, nullptr},          // OBJECT_NODE_TAG
    {0xB008, OnKfSegment},      // KFSEG
    {0xB010, OnNodeHeader},     // NODE_HDR: binds the node to its object
    {0xB013, OnPivot},          // PIVOT
    {0xB020, OnPosTrack},       // POS_TRACK_TAG (or the target's position)
    {0xB021, OnRotTrack},       // ROT_TRACK_TAG
    {0xB022, OnScaleTrack},     // SCL_TRACK_TAG
    {0xB030, OnNodeId},         // NODE_ID
    {0xB003, OnCameraNodeTag},  // CAMERA_NODE_TAG
    {0xB004, OnTargetNodeTag},  // TARGET_NODE_TAG
    {0xB005, nullptr},          // LIGHT_NODE_TAG
    {0xB006, nullptr},          // L_TARGET_NODE_TAG
    {0xB007, nullptr},          // SPOTLIGHT_NODE_TAG
    {0xB023, nullptr},          // FOV_TRACK_TAG
    {0xB024, OnRollTrack},      // ROLL_TRACK_TAG
};
static_assert(sizeof chunkTable / sizeof chunkTable[0] == 45, "the chunk table has 45 rows");

int FindChunkHandler(unsigned short id) {
  for (int i = 0; i < static_cast<int>(sizeof chunkTable / sizeof chunkTable[0]); i++)
    if (chunkTable[i].id == id) return i;
  return -1;
}

// ---------------------------------------------------------------------------
// The walk

// A zero length ends the level, as does a length that cannot hold the chunk's own
// header (it would step backwards or stand still). A chunk longer than its parent
// or the image is cut to them. Nesting deeper than kMaxChunkDepth is skipped, so a
// file of nested containers cannot exhaust the stack.
void WalkChunks(int end) {
  if (walkDepth >= kMaxChunkDepth) return;
  walkDepth++;
  while (!readerStopped && readerPos < end) {
    const int start = readerPos;
    unsigned char raw[kChunkHeaderSize];
    if (!ReadBytes(raw, kChunkHeaderSize)) break;
    const unsigned short id = static_cast<unsigned short>(raw[0] | raw[1] << 8);
    const uint32_t length =
        raw[2] | raw[3] << 8 | raw[4] << 16 | static_cast<uint32_t>(raw[5]) << 24;
    if (length < kChunkHeaderSize) break;
    long long chunkEnd = start + static_cast<long long>(length);
    if (chunkEnd > end) chunkEnd = end;
    if (chunkEnd > readerSize) chunkEnd = readerSize;
    const int row = FindChunkHandler(id);
    if (row >= 0) {
      if (chunkTable[row].handler)
        chunkTable[row].handler(static_cast<int>(chunkEnd));
      else
        WalkChunks(static_cast<int>(chunkEnd));
    }
    readerPos = static_cast<int>(chunkEnd);
    if (ReaderAtEnd()) break;
  }
  walkDepth--;
}

// Faces that name a vertex the mesh does not have become degenerate (all corners
// on vertex 0), so drawing never reads outside the vertex array. A mesh without
// vertices is not drawn at all (DrawMeshes).
static void ClampFaceIndices(MeshData* mesh) {
  for (int f = 0; f < mesh->faceCount; f++) {
    unsigned short* face = mesh->faces + 3 * f;
    if (face[0] >= mesh->vertexCount || face[1] >= mesh->vertexCount ||
        face[2] >= mesh->vertexCount)
      face[0] = face[1] = face[2] = 0;
  }
}

void Load3dsImage(const unsigned char* data, int size, ModelData* model) {
  curModel = model;
  // Records of an earlier model are not this file's: a chunk that arrives before
  // its own record must not write into another model.
  curMesh = nullptr;
  curCamera = nullptr;
  curLight = nullptr;
  curMaterial = nullptr;
  SetCurTracks(nullptr, nullptr, nullptr);
  tagCamera = nullptr;
  trackKind = 1;
  walkDepth = 0;
  ChunkReaderInit(data, size);
  WalkChunks(readerSize);
  for (int i = 0; i < model->meshCount; i++) ClampFaceIndices(model->meshes[i]);
}

void Load3dsFile(char* name, ModelData* model) {
  const unsigned int size = ExtractFile(name, stagingBuffer, kStagingBufferSize);
  Load3dsImage(stagingBuffer, static_cast<int>(size), model);
}
