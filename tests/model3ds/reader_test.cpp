// The 3DS reader on files written here: what each chunk does to the model, the
// quirks the show's data depends on, and files that are cut short or lie about
// their sizes.
#include "model3ds/reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "model_test_util.h"

namespace {

using modelwriter::ChunkBuilder;
using modelwriter::MaterialDesc;
using modelwriter::MeshDesc;
using modelwriter::ModelDesc;

// The main and editor chunks around whatever `body` adds.
template <typename F>
std::vector<unsigned char> EditorFile(F body) {
  ChunkBuilder b;
  b.Begin(0x4D4D);
  b.Begin(0x3D3D);
  body(b);
  b.End();
  b.End();
  return b.bytes;
}

void Material(ChunkBuilder& b, const char* name) {
  b.Begin(0xAFFF);
  b.Begin(0xA000);
  b.Name(name);
  b.End();
  b.End();
}

// A named object holding a triangle object with `vertices` points and the faces
// given, and whatever `inFaces` adds inside the face array.
template <typename F>
void TriObject(ChunkBuilder& b, const char* name, int vertices, std::vector<int> faces, F inFaces) {
  b.Begin(0x4000);
  b.Name(name);
  b.Begin(0x4100);
  b.Begin(0x4110);
  b.U16(vertices);
  for (int i = 0; i < vertices * 3; i++) b.Float(static_cast<float>(i));
  b.End();
  b.Begin(0x4120);
  b.U16(static_cast<unsigned>(faces.size() / 3));
  for (size_t i = 0; i < faces.size(); i += 3) {
    b.U16(faces[i]), b.U16(faces[i + 1]), b.U16(faces[i + 2]), b.U16(7);
  }
  inFaces(b);
  b.End();
  b.End();
  b.End();
}

void MatGroup(ChunkBuilder& b, const char* name, std::vector<int> faces) {
  b.Begin(0x4130);
  b.Name(name);
  b.U16(static_cast<unsigned>(faces.size()));
  for (int f : faces) b.U16(f);
  b.End();
}

const auto kNothing = [](ChunkBuilder&) {};

// --- what the chunks make ---------------------------------------------------

TEST(Reader, MainChunkOfLengthSixIsAnEmptyModel) {
  ChunkBuilder b;
  b.Begin(0x4D4D);
  b.End();
  auto m = LoadBytes(b.bytes);
  EXPECT_EQ(0, m->meshCount + m->cameraCount + m->lightCount + m->materialCount);
  EXPECT_EQ(0, LoadBytes({})->meshCount);  // an absent member: size 0
}

TEST(Reader, WrittenModelReadsBackWhole) {
  ModelDesc d;
  d.kfStart = 5;
  d.kfEnd = 77;
  MaterialDesc gold;
  gold.name = "Gold";
  gold.mapName = "gold.tga";
  gold.colour[0] = 255;
  gold.colour[1] = 128;
  d.materials.push_back(gold);
  MeshDesc sq = Square("Plate", 1, 2);
  sq.matrix[9] = 4;  // origin x: the stored inverse moves back by 4
  modelwriter::SetMeshMaterial(&sq, "Gold");
  sq.node = true;
  sq.nodeId = 187;
  sq.pivot[2] = 3;
  sq.positionTrack.keys = {Key(0, 1, 2, 3), Key(10, 4, 5, 6)};
  sq.rotationTrack.keys = {Key(0, 0, 0, 0, 1)};
  sq.scaleTrack.keys = {Key(0, 1, 1, 1)};
  d.meshes.push_back(sq);
  modelwriter::CameraDesc cam;
  cam.name = "Camera01";
  cam.position[2] = 9;
  cam.roll = 30;
  cam.lens = 35;
  cam.node = true;
  cam.positionTrack.keys = {Key(0, 1, 1, 1), Key(5, 2, 2, 2), Key(9, 3, 3, 3)};
  cam.targetTrack.keys = {Key(0, 0, 0, 0)};
  cam.rollTrack.keys = {Key(0, 10), Key(9, 20)};
  d.cameras.push_back(cam);
  modelwriter::LightDesc light;
  light.name = "Light01";
  light.spot = true;
  light.hotspot = 20;
  light.falloff = 40;
  d.lights.push_back(light);
  modelwriter::CameraDesc still;  // no keyframer data: its tracks stay null
  still.name = "Camera02";
  d.cameras.push_back(still);
  ASSERT_EQ("", modelwriter::CheckModelDesc(d));

  auto m = LoadDesc(d);
  EXPECT_EQ(5, m->kfStart);
  EXPECT_EQ(77, m->kfEnd);
  ASSERT_EQ(1, m->materialCount);
  EXPECT_STREQ("gold.tga", m->materials[0]->mapName);
  EXPECT_EQ(0.99609375f, m->materials[0]->colour[0]);  // byte / 256
  EXPECT_EQ(0.5f, m->materials[0]->colour[1]);
  EXPECT_EQ(1.0f, m->materials[0]->colour[3]);
  ASSERT_EQ(1, m->meshCount);
  const MeshData* mesh = m->meshes[0];
  EXPECT_STREQ("Plate", mesh->name);
  EXPECT_EQ(4, mesh->vertexCount);
  EXPECT_EQ(2, mesh->faceCount);
  EXPECT_EQ(3.0f, mesh->vertices[10]);  // vertex 3, y
  EXPECT_EQ(3, mesh->faces[5]);
  ASSERT_NE(nullptr, mesh->texCoords);
  EXPECT_EQ(1.0f, mesh->texCoords[5]);
  EXPECT_EQ(nullptr, mesh->normals);
  EXPECT_EQ(m->materials[0], mesh->material);
  EXPECT_EQ(0u, mesh->flags & kPerFaceMaterials);
  EXPECT_EQ(187, mesh->nodeId);
  EXPECT_EQ(-1, mesh->parent);  // 0xFFFF with the high half all ones
  EXPECT_EQ(3.0f, mesh->pivot[2]);
  EXPECT_EQ(-4.0f, mesh->invMeshMatrix[12]);
  ASSERT_NE(nullptr, mesh->tracks);
  EXPECT_EQ(2, mesh->tracks->position.count);
  EXPECT_EQ(6.0f, mesh->tracks->position.keys[1].value[3]);
  EXPECT_EQ(10, mesh->tracks->position.keys[1].frame);
  EXPECT_EQ(1, mesh->tracks->rotation.count);
  EXPECT_EQ(1, mesh->tracks->scale.count);
  ASSERT_EQ(2, m->cameraCount);
  EXPECT_EQ(nullptr, m->cameras[1]->tracks);
  const CameraData* c = m->cameras[0];
  EXPECT_EQ(9.0f, c->position[2]);
  EXPECT_EQ(30.0f, c->roll);
  EXPECT_EQ(35.0f, c->lens);
  ASSERT_NE(nullptr, c->tracks);
  EXPECT_EQ(3, c->tracks->position.count);
  EXPECT_EQ(1, c->tracks->target.count);
  EXPECT_EQ(2, c->tracks->roll.count);
  EXPECT_EQ(20.0f, c->tracks->roll.keys[1].value[0]);
  ASSERT_EQ(1, m->lightCount);
  EXPECT_EQ(40.0f, m->lights[0]->spotAngle);  // the falloff
}

struct NameCase {
  const char* name;
  int meshes, cameras, lights;
};

class ObjectKind : public testing::TestWithParam<NameCase> {};

// The kind follows the name alone.
TEST_P(ObjectKind, FollowsTheNamesPrefix) {
  auto bytes = EditorFile([](ChunkBuilder& b) {
    b.Begin(0x4000);
    b.Name(GetParam().name);
    b.End();
  });
  auto m = LoadBytes(bytes);
  EXPECT_EQ(GetParam().meshes, m->meshCount);
  EXPECT_EQ(GetParam().cameras, m->cameraCount);
  EXPECT_EQ(GetParam().lights, m->lightCount);
}

INSTANTIATE_TEST_SUITE_P(Reader, ObjectKind,
                         testing::Values(NameCase{"Camera01", 0, 1, 0},
                                         NameCase{"Light01", 0, 0, 1}, NameCase{"Cam01", 1, 0, 0},
                                         NameCase{"Omni01", 1, 0, 0}, NameCase{"camera", 1, 0, 0}),
                         [](const testing::TestParamInfo<NameCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(Reader, MaterialLookupAcceptsAStoredNameThatIsAPrefix) {
  auto bytes = EditorFile([](ChunkBuilder& b) {
    Material(b, "Gold");
    Material(b, "Gold2");
    TriObject(b, "Box", 3, {0, 1, 2}, [](ChunkBuilder& b) { MatGroup(b, "Gold2", {0}); });
    TriObject(b, "Box2", 3, {0, 1, 2}, [](ChunkBuilder& b) { MatGroup(b, "Silver", {0}); });
  });
  auto m = LoadBytes(bytes);
  EXPECT_EQ(m->materials[0], m->meshes[0]->material);  // Gold serves Gold2
  EXPECT_EQ(nullptr, m->meshes[1]->material);          // no such material: group ignored
}

TEST(Reader, PartialGroupsBuildAPerFaceTable) {
  auto bytes = EditorFile([](ChunkBuilder& b) {
    Material(b, "Red");
    Material(b, "Blue");
    TriObject(b, "One", 4, {0, 1, 2, 0, 2, 3}, [](ChunkBuilder& b) { MatGroup(b, "Red", {0, 1}); });
    TriObject(b, "Two", 4, {0, 1, 2, 0, 2, 3, 1, 2, 3}, [](ChunkBuilder& b) {
      MatGroup(b, "Red", {2});
      MatGroup(b, "Blue", {0, 9});  // face 9 does not exist
    });
    // A full group, then a partial one: the mesh keeps its one material.
    TriObject(b, "Three", 3, {0, 1, 2, 0, 1, 2}, [](ChunkBuilder& b) {
      MatGroup(b, "Red", {0, 1});
      MatGroup(b, "Blue", {1});
    });
  });
  auto m = LoadBytes(bytes);
  EXPECT_EQ(0u, m->meshes[0]->flags & kPerFaceMaterials);
  EXPECT_EQ(m->materials[0], m->meshes[0]->material);
  const MeshData* two = m->meshes[1];
  ASSERT_EQ(kPerFaceMaterials, two->flags & kPerFaceMaterials);
  EXPECT_EQ(m->materials[1], two->faceMaterials[0]);
  EXPECT_EQ(nullptr, two->faceMaterials[1]);
  EXPECT_EQ(m->materials[0], two->faceMaterials[2]);
  EXPECT_EQ(0u, m->meshes[2]->flags & kPerFaceMaterials);
  EXPECT_EQ(m->materials[0], m->meshes[2]->material);
}

TEST(Reader, UnknownChunksAndSmoothingGroupsAreSkippedWhole) {
  auto bytes = EditorFile([](ChunkBuilder& b) {
    Material(b, "M");
    b.Begin(0x0010);  // colour as floats: not in the table
    b.Float(1), b.Float(1), b.Float(1);
    b.End();
    TriObject(b, "Box", 3, {0, 1, 2}, [](ChunkBuilder& b) {
      b.Begin(0x4150);  // smoothing groups, whose bytes here look like a material chunk
      b.Begin(0xA000);
      b.Name("Ghost");
      b.End();
      b.End();
      b.Begin(0x0030);  // a percentage holding what looks like a material name chunk
      b.Begin(0xA000);
      b.Name("Ghost2");
      b.End();
      b.End();
    });
  });
  auto m = LoadBytes(bytes);
  EXPECT_EQ(1, m->materialCount);
  EXPECT_EQ(1, m->meshCount);
  EXPECT_EQ(3, m->meshes[0]->vertexCount);
}

TEST(Reader, LastMapNameInAMaterialWins) {
  ModelDesc d;
  MaterialDesc mat;
  mat.name = "Wall";
  mat.mapName = "wall.tga";
  mat.bumpName = "bump.tga";
  d.materials.push_back(mat);
  EXPECT_STREQ("bump.tga", LoadDesc(d)->materials[0]->mapName);
}

// A node header naming an object that does not exist leaves the track set as it
// was: its tracks go into the previous node's set.
TEST(Reader, TracksOfAnUnknownNodeGoToThePreviousSet) {
  ModelDesc d;
  MeshDesc a = Square("A", 0, 0);
  a.node = true;
  a.positionTrack.keys = {Key(0, 1, 1, 1)};
  d.meshes.push_back(a);
  MeshDesc ghost = Square("Ghost", 0, 0);
  ghost.node = true;
  ghost.positionTrack.keys = {Key(0, 7, 7, 7), Key(3, 8, 8, 8)};
  d.meshes.push_back(ghost);
  auto bytes = modelwriter::Write3ds(d);
  // Rename the second mesh's object (not its node) so that the node finds nothing.
  auto at = std::search(bytes.begin(), bytes.end(), std::begin("Ghost"), std::end("Ghost"));
  ASSERT_NE(bytes.end(), at);
  *at = 'H';
  auto m = LoadBytes(bytes);
  ASSERT_EQ(2, m->meshCount);
  EXPECT_EQ(nullptr, m->meshes[1]->tracks);
  EXPECT_EQ(2, m->meshes[0]->tracks->position.count);
}

// Camera tags bind to the camera current when the tag begins, unless their node
// header names another: with two cameras each keeps its own tracks, and a header
// naming nothing leaves the tracks with the tag's camera.
TEST(Reader, CameraTagsBindToTheirCamera) {
  ModelDesc d;
  for (const char* name : {"Camera01", "Camera02"}) {
    d.cameras.emplace_back();
    d.cameras.back().name = name;
  }
  d.cameras[0].node = true;
  d.cameras[0].positionTrack.keys = {Key(0, 1, 1, 1)};
  d.cameras[0].rollTrack.keys = {Key(0, 10), Key(5, 20)};
  auto m = LoadDesc(d);
  ASSERT_EQ(2, m->cameraCount);
  ASSERT_NE(nullptr, m->cameras[0]->tracks);
  EXPECT_EQ(1, m->cameras[0]->tracks->position.count);
  EXPECT_EQ(2, m->cameras[0]->tracks->roll.count);
  EXPECT_EQ(nullptr, m->cameras[1]->tracks);

  d.cameras.pop_back();
  auto bytes = modelwriter::Write3ds(d);
  // Rename the camera in both node headers (the object's name comes first).
  auto first =
      std::search(bytes.begin(), bytes.end(), std::begin("Camera01"), std::end("Camera01"));
  for (auto at = first + 1; (at = std::search(at, bytes.end(), std::begin("Camera01"),
                                              std::end("Camera01"))) != bytes.end();)
    *at++ = 'K';
  m = LoadBytes(bytes);
  ASSERT_EQ(1, m->cameraCount);
  ASSERT_NE(nullptr, m->cameras[0]->tracks);
  EXPECT_EQ(1, m->cameras[0]->tracks->position.count);
  EXPECT_EQ(2, m->cameras[0]->tracks->roll.count);
}

TEST(Reader, SplineParametersAreReadByTheirFlagsAndHigherFlagsAreSkipped) {
  auto bytes = EditorFile([](ChunkBuilder& b) { TriObject(b, "Box", 3, {0, 1, 2}, kNothing); });
  // A keyframer node with one position key carrying flags 0x0015 and 0x0120.
  ChunkBuilder k;
  k.Begin(0xB000);
  k.Begin(0xB002);
  k.Begin(0xB030);
  k.U16(4);
  k.End();
  k.Begin(0xB010);
  k.Name("Box");
  k.U16(0), k.U16(0), k.U16(0xFFFF);
  k.End();
  k.Begin(0xB020);
  k.U16(0), k.U32(0), k.U32(0), k.U32(2);
  k.U32(3), k.U16(0x0015), k.Float(0.25f), k.Float(0.5f), k.Float(0.75f);  // tension, bias, ease to
  k.Float(1), k.Float(2), k.Float(3);
  k.U32(9), k.U16(0x0120), k.Float(99), k.Float(98);  // bit 5 and bit 8: no parameter
  k.Float(4), k.Float(5), k.Float(6);
  k.End();
  k.End();
  k.End();
  // Put the keyframer inside the main chunk, after the editor data.
  bytes.insert(bytes.end(), k.bytes.begin(), k.bytes.end());
  const unsigned size = static_cast<unsigned>(bytes.size());
  for (int i = 0; i < 4; i++) bytes[2 + i] = static_cast<unsigned char>(size >> (8 * i));
  auto m = LoadBytes(bytes);
  const MeshData* mesh = m->meshes[0];
  EXPECT_EQ(4, mesh->nodeId);
  ASSERT_NE(nullptr, mesh->tracks);
  ASSERT_EQ(2, mesh->tracks->position.count);
  const TrackKey* keys = mesh->tracks->position.keys;
  EXPECT_EQ(3, keys[0].frame);
  EXPECT_EQ(0.25f, keys[0].tension);
  EXPECT_EQ(0.0f, keys[0].continuity);
  EXPECT_EQ(0.5f, keys[0].bias);
  EXPECT_EQ(0.75f, keys[0].easeFrom);  // bit 4
  EXPECT_EQ(0.0f, keys[0].easeTo);
  EXPECT_EQ(3.0f, keys[0].value[3]);
  EXPECT_EQ(9, keys[1].frame);
  EXPECT_EQ(4.0f, keys[1].value[1]);
  EXPECT_EQ(0.0f, keys[1].tension);
}

// --- capacities, names and indices ------------------------------------------

TEST(Reader, CapacitiesAreNeverOverrun) {
  ModelDesc d;
  for (int i = 0; i < kMaxMeshes + 3; i++)
    d.meshes.push_back(Square(("M" + std::to_string(i)).c_str(), 0, 0));
  for (int i = 0; i < kMaxCameras + 2; i++) {
    d.cameras.emplace_back();
    d.cameras.back().name = "Camera" + std::to_string(i);
    d.cameras.back().position[0] = static_cast<float>(i);
  }
  for (int i = 0; i < kMaxLights + 2; i++) {
    d.lights.emplace_back();
    d.lights.back().name = "Light" + std::to_string(i);
  }
  for (int i = 0; i < kMaxMaterials + 2; i++) {
    d.materials.emplace_back();
    d.materials.back().name = "Mat" + std::to_string(i);
    d.materials.back().colour[0] = static_cast<unsigned char>(i);
  }
  auto m = LoadDesc(d);
  EXPECT_EQ(kMaxMeshes, m->meshCount);
  EXPECT_EQ(kMaxCameras, m->cameraCount);
  EXPECT_EQ(kMaxLights, m->lightCount);
  EXPECT_EQ(kMaxMaterials, m->materialCount);
  // Data of the records beyond capacity went nowhere.
  EXPECT_EQ(9.0f, m->cameras[9]->position[0]);
  EXPECT_EQ(99 / 256.0f, m->materials[99]->colour[0]);
}

// The faces of a mesh beyond capacity are skipped, not walked as chunks: these
// two faces read as a MAT_NAME chunk (id 0xA000, length 10) if they are.
TEST(Reader, FacesOfAMeshBeyondCapacityAreNotReadAsChunks) {
  ModelDesc d;
  for (int i = 0; i < kMaxMeshes; i++)
    d.meshes.push_back(Square(("M" + std::to_string(i)).c_str(), 0, 0));
  MeshDesc extra = Square("Extra", 0, 0);
  extra.faces = {0xA000, 10, 0, 0, 0, 0};
  d.meshes.push_back(extra);
  auto m = LoadDesc(d);
  EXPECT_EQ(kMaxMeshes, m->meshCount);
  EXPECT_EQ(0, m->materialCount);
}

TEST(Reader, LongNamesAreCutToTheirFieldsAndStillFindTheirNodes) {
  ModelDesc d;
  const std::string longName(300, 'x');
  MeshDesc mesh = Square(longName.c_str(), 0, 0);
  mesh.node = true;
  mesh.nodeId = 42;
  d.meshes.push_back(mesh);
  d.cameras.emplace_back();
  d.cameras.back().name = "Camera" + std::string(60, 'c');
  d.lights.emplace_back();
  d.lights.back().name = "Light" + std::string(60, 'l');
  d.materials.emplace_back();
  d.materials.back().name = std::string(40, 'm');
  d.materials.back().mapName = std::string(40, 'p') + ".tga";
  auto m = LoadDesc(d);
  EXPECT_EQ(std::string(19, 'x'), m->meshes[0]->name);
  EXPECT_EQ(42, m->meshes[0]->nodeId);
  EXPECT_EQ(23u, std::strlen(m->cameras[0]->name));
  EXPECT_EQ(39u, std::strlen(m->lights[0]->name));
  EXPECT_EQ(std::string(19, 'm'), m->materials[0]->name);
  EXPECT_EQ(std::string(19, 'p'), m->materials[0]->mapName);
  EXPECT_EQ(1, m->meshCount);  // the mesh after the long name was found
}

TEST(Reader, FacesNamingMissingVerticesBecomeDegenerate) {
  auto bytes = EditorFile([](ChunkBuilder& b) {
    TriObject(b, "Box", 3, {0, 1, 2, 0, 1, 3, 2, 1, 0}, kNothing);
  });
  auto m = LoadBytes(bytes);
  const unsigned short* f = m->meshes[0]->faces;
  EXPECT_EQ(2, f[2]);
  EXPECT_EQ(0, f[3] + f[4] + f[5]);
  EXPECT_EQ(2, f[6]);
}

TEST(Reader, SingularMeshMatrixGivesTheIdentity) {
  ModelDesc d;
  MeshDesc mesh = Square("Flat", 0, 0);
  for (float& v : mesh.matrix) v = 0;
  d.meshes.push_back(mesh);
  auto m = LoadDesc(d);
  for (int i = 0; i < 16; i++) EXPECT_EQ(i % 5 == 0 ? 1.0f : 0.0f, m->meshes[0]->invMeshMatrix[i]);
}

// Texture coordinates are read by the vertex count, not the chunk's own count, as
// far as the image holds them. Before the points they were sized for no vertices;
// a point array after them drops them rather than leave a short array to draw from.
TEST(Reader, TexCoordsAreSizedByTheVertexCount) {
  auto bytes = EditorFile([](ChunkBuilder& b) {
    b.Begin(0x4000);
    b.Name("Short");
    b.Begin(0x4100);
    b.Begin(0x4110);
    b.U16(3);
    for (int i = 0; i < 9; i++) b.Float(1);
    b.End();
    b.Begin(0x4140);  // only two of three coordinates
    b.U16(2);
    for (int i = 0; i < 4; i++) b.Float(0.5f);
    b.End();
    b.End();
    b.End();
    b.Begin(0x4000);
    b.Name("Miscounted");
    b.Begin(0x4100);
    b.Begin(0x4110);
    b.U16(3);
    for (int i = 0; i < 9; i++) b.Float(1);
    b.End();
    b.Begin(0x4140);  // its count says one, the chunk holds all three
    b.U16(1);
    for (int i = 0; i < 6; i++) b.Float(0.25f * i);
    b.End();
    b.End();
    b.End();
    b.Begin(0x4000);
    b.Name("Early");
    b.Begin(0x4100);
    b.Begin(0x4140);
    b.U16(1);
    b.Float(1), b.Float(1);
    b.End();
    b.Begin(0x4110);
    b.U16(1);
    b.Float(0), b.Float(0), b.Float(0);
    b.End();
    b.End();
    b.End();
  });
  auto m = LoadBytes(bytes);
  ASSERT_NE(nullptr, m->meshes[0]->texCoords);
  EXPECT_EQ(0.5f, m->meshes[0]->texCoords[3]);
  // The third pair is read on from the next chunk's header, like any read past its
  // chunk, and the walk goes on from the chunk's end.
  const std::string next = "Miscounted";
  const size_t nextChunk =
      std::search(bytes.begin(), bytes.end(), next.begin(), next.end()) - bytes.begin() - 6;
  EXPECT_EQ(0, std::memcmp(&m->meshes[0]->texCoords[4], &bytes[nextChunk], 8));
  ASSERT_NE(nullptr, m->meshes[1]->texCoords);
  EXPECT_EQ(1.25f, m->meshes[1]->texCoords[5]);  // read by the vertex count
  EXPECT_EQ(nullptr, m->meshes[2]->texCoords);
}

// Reader state does not carry over: a colour chunk before this file's first
// material must not recolour the previous model's material.
TEST(Reader, ChunksBeforeTheirRecordDoNotTouchAnotherModel) {
  ModelDesc d;
  d.materials.emplace_back();
  d.materials.back().name = "First";
  auto first = LoadDesc(d);
  const float before = first->materials[0]->colour[0];
  auto bytes = EditorFile([](ChunkBuilder& b) {
    b.Begin(0x0011);
    b.U8(1), b.U8(2), b.U8(3);
    b.End();
    b.Begin(0xB003);  // a camera node without a camera
    b.End();
  });
  LoadBytes(bytes);
  EXPECT_EQ(before, first->materials[0]->colour[0]);
}

// --- damaged files ------------------------------------------------------------

TEST(Reader, ChunkLengthsThatCannotBeTrustedEndTheWalkQuietly) {
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
  };
  auto header = [](unsigned id, unsigned length) {
    std::vector<unsigned char> h = {static_cast<unsigned char>(id),
                                    static_cast<unsigned char>(id >> 8)};
    for (int i = 0; i < 4; i++) h.push_back(static_cast<unsigned char>(length >> (8 * i)));
    return h;
  };
  std::vector<Case> cases = {
      {"ZeroLength", header(0x4D4D, 0)},
      {"LengthBelowHeader", header(0x4D4D, 3)},
      {"NegativeLength", header(0x4D4D, 0xFFFFFFF0u)},
      {"LongerThanFile", header(0x4D4D, 1000)},
      {"HalfAHeader", {0x4D, 0x4D, 0x20}},
  };
  // Nested containers far deeper than any real file.
  ChunkBuilder deep;
  for (int i = 0; i < 5000; i++) deep.Begin(0x4D4D);
  for (int i = 0; i < 5000; i++) deep.End();
  cases.push_back({"DeepNesting", deep.bytes});
  // A point array claiming more points than its chunk holds.
  cases.push_back({"CountPastChunk", EditorFile([](ChunkBuilder& b) {
                     b.Begin(0x4000);
                     b.Name("Box");
                     b.Begin(0x4110);
                     b.U16(60000);
                     b.End();
                     b.End();
                   })});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = LoadBytes(c.bytes);
    EXPECT_LE(m->meshCount, 1);
    if (m->meshCount == 1) {
      EXPECT_EQ(0, m->meshes[0]->vertexCount);
    }
  }
}

// A point array whose length falls 12 bytes short of its three points: the third
// point is read on from the bytes after the chunk, which the walk then reads as the
// next chunk (an unknown one, skipped), and the rest of the file is kept: the faces
// and the keyframe segment. (The walk used to stop there: a mesh without points or
// faces, and kfEnd 0.)
TEST(Reader, ReadPastItsChunkReadsOnAndTheWalkGoesOnAtTheChunksEnd) {
  ChunkBuilder b;
  b.Begin(0x4D4D);
  b.Begin(0x3D3D);
  b.Begin(0x4000);
  b.Name("Box");
  b.Begin(0x4100);
  const size_t points = b.bytes.size();
  b.Begin(0x4110);
  b.U16(3);
  for (int i = 0; i < 6; i++) b.Float(static_cast<float>(i + 1));
  // The third point's 12 bytes, which also make a chunk of an unknown id (0x0001)
  // and length 12.
  b.U16(0x0001), b.U32(12), b.U16(0), b.U32(0);
  b.End();
  const unsigned shortLength = 6 + 2 + 2 * 12;
  for (int i = 0; i < 4; i++) b.bytes[points + 2 + i] = static_cast<unsigned char>(shortLength >> (8 * i));
  b.Begin(0x4120);
  b.U16(1);
  b.U16(0), b.U16(1), b.U16(2), b.U16(0);
  b.End();
  b.End();
  b.End();
  b.End();
  b.Begin(0xB000);
  b.Begin(0xB008);
  b.U32(0), b.U32(50);
  b.End();
  b.End();
  b.End();

  auto m = LoadBytes(b.bytes);
  ASSERT_EQ(1, m->meshCount);
  const MeshData* mesh = m->meshes[0];
  ASSERT_EQ(3, mesh->vertexCount);
  EXPECT_EQ(6.0f, mesh->vertices[5]);
  uint32_t third;
  std::memcpy(&third, &mesh->vertices[6], 4);
  EXPECT_EQ(0x000C0001u, third) << "read on from the bytes after the chunk";
  EXPECT_EQ(0.0f, mesh->vertices[8]);
  ASSERT_EQ(1, mesh->faceCount);
  EXPECT_EQ(2, mesh->faces[2]);
  EXPECT_EQ(50, m->kfEnd);
}

// Every prefix of a complete file reads without leaving the image, and keeps what
// the prefix holds whole.
TEST(Reader, EveryTruncationOfAWrittenFileIsSafe) {
  ModelDesc d;
  d.materials.emplace_back();
  d.materials.back().name = "M";
  MeshDesc mesh = Square("Box", 0, 0);
  modelwriter::SetMeshMaterial(&mesh, "M");
  mesh.node = true;
  mesh.rotationTrack.keys = {Key(0, 1, 0, 0, 1), Key(5, 1, 0, 0, 1)};
  mesh.scaleTrack.keys = {Key(0, 1, 1, 1)};
  d.meshes.push_back(mesh);
  d.cameras.emplace_back();
  d.cameras.back().name = "Camera01";
  d.cameras.back().node = true;
  d.cameras.back().rollTrack.keys = {Key(0, 5)};
  const auto bytes = modelwriter::Write3ds(d);
  for (size_t n = 0; n <= bytes.size(); n++) {
    // Copy into a buffer of exactly n bytes so that the sanitizer sees any overrun.
    std::vector<unsigned char> cut(bytes.begin(), bytes.begin() + n);
    auto m = LoadBytes(cut);
    drawModel = m.get();
    AnimateModel(2.5f);
    if (m->meshCount == 1) {
      for (int i = 0; i < 16; i++) ASSERT_FALSE(std::isnan(m->meshes[0]->transform[i])) << n;
    }
  }
}

}  // namespace
