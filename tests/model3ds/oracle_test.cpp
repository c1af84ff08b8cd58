// The reader against an independent one: lib3ds reads every fixture (files made by
// real modelling programs) and every file our writer makes, and the two must agree
// on meshes, vertices, faces, texture coordinates, face materials, materials and
// map names, cameras, lights, the keyframe segment and the key counts.
//
// Where lib3ds evaluates a track the way the show does (camera position and target
// tracks: the Kochanek-Bartels spline, no ease, keys evenly spaced), the evaluated
// values agree too. Two differences are the show's own and deliberate: lib3ds
// scales each middle key's tangents by the spacing of its neighbours, the show
// uses the plain formula (so unevenly spaced keys differ); and the show's
// continuity enters the outgoing tangent where lib3ds has it in the incoming one
// and vice versa (so keys with continuity differ). Both agree with continuity 0.
// Mesh transforms are not compared: the show applies only the first scale key with
// its x and y exchanged, never the keyframer hierarchy, and its rotation segments
// are Bezier curves of slerps; lib3ds does none of these.
#include <gtest/gtest.h>
#include <lib3ds/camera.h>
#include <lib3ds/file.h>
#include <lib3ds/light.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>

#include "model_test_util.h"

namespace {

// The show's records keep this many characters of a name.
std::string Cut(const char* name, int fieldSize) {
  return std::string(name).substr(0, fieldSize - 1);
}

template <typename T>
int ListLength(T* p) {
  int n = 0;
  for (; p; p = p->next) n++;
  return n;
}

template <typename T>
int KeyCount(const T& track) {
  return ListLength(track.keyL);
}

void CollectNodes(Lib3dsNode* node, std::multimap<std::string, Lib3dsNode*>* out) {
  for (; node; node = node->next) {
    out->emplace(std::to_string(node->type) + ":" + node->name, node);
    CollectNodes(node->childs, out);
  }
}

// The one node of this type and name, or nullptr when there is none or several
// (instances: the show keeps the last one it meets in file order).
Lib3dsNode* OnlyNode(const std::multimap<std::string, Lib3dsNode*>& nodes, int type,
                     const char* name) {
  const std::string key = std::to_string(type) + ":" + name;
  return nodes.count(key) == 1 ? nodes.find(key)->second : nullptr;
}

template <typename Key>
bool HasEaseOrContinuity(Key* k) {
  for (; k; k = k->next)
    if (k->tcb.ease_to != 0 || k->tcb.ease_from != 0 || k->tcb.cont != 0) return true;
  return false;
}

template <typename Key>
bool EvenlySpaced(Key* k) {
  if (!k || !k->next) return true;
  const int step = k->next->tcb.frame - k->tcb.frame;
  for (; k->next; k = k->next)
    if (k->next->tcb.frame - k->tcb.frame != step) return false;
  return true;
}

template <typename Key>
void FrameRange(Key* k, int* first, int* last) {
  *first = k ? k->tcb.frame : 0;
  for (; k; k = k->next) *last = k->tcb.frame;
}

// Adds to *compared the number of cameras whose evaluation was compared.
void CompareWithLib3ds(const std::string& path, int* compared) {
  SCOPED_TRACE(path);
  Lib3dsFile* file = lib3ds_file_load(path.c_str());
  ASSERT_NE(nullptr, file) << "lib3ds cannot read it";
  auto model = LoadBytes(ReadWholeFile(path));
  std::multimap<std::string, Lib3dsNode*> nodes;
  CollectNodes(file->nodes, &nodes);

  EXPECT_EQ(file->segment_from, model->kfStart);
  EXPECT_EQ(file->segment_to, model->kfEnd);

  // Materials (lib3ds keeps them sorted by name; the show in file order).
  ASSERT_EQ(ListLength(file->materials), model->materialCount);
  for (Lib3dsMaterial* mat = file->materials; mat; mat = mat->next) {
    SCOPED_TRACE(mat->name);
    const MaterialData* ours = nullptr;
    for (int m = 0; m < model->materialCount && !ours; m++)
      if (Cut(mat->name, kMaterialNameSize) == model->materials[m]->name)
        ours = model->materials[m];
    ASSERT_NE(nullptr, ours);
    // Texture and bump maps both name the material's map; the later one wins.
    const std::string tex = Cut(mat->texture1_map.name, kMaterialNameSize);
    const std::string bump = Cut(mat->bump_map.name, kMaterialNameSize);
    if (bump.empty())
      EXPECT_EQ(tex, ours->mapName);
    else
      EXPECT_TRUE(ours->mapName == tex || ours->mapName == bump) << ours->mapName;
  }

  // Meshes. Objects are classified by name: a light or camera whose name does not
  // begin with Light or Camera is an (empty) mesh to the show.
  int lib3dsMeshes = 0;
  for (Lib3dsMesh* mesh = file->meshes; mesh; mesh = mesh->next) {
    SCOPED_TRACE(mesh->name);
    ++lib3dsMeshes;
    const MeshData* ours = nullptr;
    for (int m = 0; m < model->meshCount && !ours; m++)
      if (Cut(mesh->name, kMeshNameSize) == model->meshes[m]->name) ours = model->meshes[m];
    ASSERT_NE(nullptr, ours);
    ASSERT_EQ(static_cast<int>(mesh->points), ours->vertexCount);
    for (unsigned v = 0; v < mesh->points; v++)
      for (int c = 0; c < 3; c++) ASSERT_EQ(mesh->pointL[v].pos[c], ours->vertices[3 * v + c]);
    ASSERT_EQ(static_cast<int>(mesh->faces), ours->faceCount);
    for (unsigned f = 0; f < mesh->faces; f++) {
      for (int c = 0; c < 3; c++) ASSERT_EQ(mesh->faceL[f].points[c], ours->faces[3 * f + c]);
      // Face materials: the mesh's one material, or the per-face table. A stored
      // material name only has to be a prefix of the group's name.
      const MaterialData* mat =
          (ours->flags & kPerFaceMaterials) ? ours->faceMaterials[f] : ours->material;
      const std::string want = mesh->faceL[f].material;
      if (mat == nullptr)
        EXPECT_EQ("", want) << "face " << f;
      else
        EXPECT_EQ(0u, want.rfind(mat->name, 0)) << "face " << f << ": " << mat->name;
    }
    EXPECT_EQ(mesh->texels > 0, ours->texCoords != nullptr);
    for (unsigned t = 0; t < mesh->texels && t < mesh->points; t++)
      for (int c = 0; c < 2; c++) ASSERT_EQ(mesh->texelL[t][c], ours->texCoords[2 * t + c]);

    if (Lib3dsNode* node = OnlyNode(nodes, LIB3DS_OBJECT_NODE, mesh->name)) {
      ASSERT_NE(nullptr, ours->tracks);
      EXPECT_EQ(node->node_id, ours->nodeId);
      EXPECT_EQ(KeyCount(node->data.object.pos_track), ours->tracks->position.count);
      EXPECT_EQ(KeyCount(node->data.object.rot_track), ours->tracks->rotation.count);
      EXPECT_EQ(KeyCount(node->data.object.scl_track), ours->tracks->scale.count);
      for (int c = 0; c < 3; c++) EXPECT_EQ(node->data.object.pivot[c], ours->pivot[c]);
    }
  }
  int extraMeshes = 0;
  for (Lib3dsLight* l = file->lights; l; l = l->next)
    if (std::string(l->name).rfind("Light", 0) != 0) extraMeshes++;
  for (Lib3dsCamera* c = file->cameras; c; c = c->next)
    if (std::string(c->name).rfind("Camera", 0) != 0) extraMeshes++;
  EXPECT_EQ(lib3dsMeshes + extraMeshes, model->meshCount);

  // Lights named as lights.
  int i = 0;
  for (Lib3dsLight* l = file->lights; l; l = l->next) {
    if (std::string(l->name).rfind("Light", 0) != 0) continue;
    ASSERT_LT(i, model->lightCount);
    const LightData* ours = model->lights[i++];
    EXPECT_EQ(Cut(l->name, kLightNameSize), ours->name);
    for (int c = 0; c < 3; c++) EXPECT_EQ(l->position[c], ours->position[c]);
    if (l->spot_light) {
      EXPECT_EQ(l->fall_off, ours->spotAngle);
    }
  }
  EXPECT_EQ(i, model->lightCount);

  // Cameras, their tracks, and their evaluation where lib3ds evaluates the same way.
  i = 0;
  for (Lib3dsCamera* cam = file->cameras; cam; cam = cam->next) {
    if (std::string(cam->name).rfind("Camera", 0) != 0) continue;
    SCOPED_TRACE(cam->name);
    ASSERT_LT(i, model->cameraCount);
    CameraData* ours = model->cameras[i++];
    EXPECT_EQ(Cut(cam->name, kCameraNameSize), ours->name);
    for (int c = 0; c < 3; c++) {
      EXPECT_EQ(cam->position[c], ours->position[c]);
      EXPECT_EQ(cam->target[c], ours->target[c]);
    }
    EXPECT_EQ(cam->roll, ours->roll);
    EXPECT_NEAR(cam->fov, 2400.0f / ours->lens, 1e-3f);  // lib3ds keeps the lens as a view angle
    Lib3dsNode* node = OnlyNode(nodes, LIB3DS_CAMERA_NODE, cam->name);
    Lib3dsNode* target = OnlyNode(nodes, LIB3DS_TARGET_NODE, cam->name);
    if (!node || !target) continue;
    ASSERT_NE(nullptr, ours->tracks);
    const Lib3dsLin3Track& pos = node->data.camera.pos_track;
    const Lib3dsLin3Track& tgt = target->data.target.pos_track;
    EXPECT_EQ(KeyCount(pos), ours->tracks->position.count);
    EXPECT_EQ(KeyCount(tgt), ours->tracks->target.count);
    EXPECT_EQ(KeyCount(node->data.camera.roll_track), ours->tracks->roll.count);
    // Sample frames inside both tracks' keys (outside them the show holds the last
    // key, lib3ds the nearest one).
    if (HasEaseOrContinuity(pos.keyL) || HasEaseOrContinuity(tgt.keyL)) continue;
    if (!EvenlySpaced(pos.keyL) || !EvenlySpaced(tgt.keyL)) continue;
    ++*compared;
    int first = 0, last = 0, tFirst = 0, tLast = 0;
    FrameRange(pos.keyL, &first, &last);
    FrameRange(tgt.keyL, &tFirst, &tLast);
    first = std::max(first, tFirst);
    last = std::min(last, tLast);
    drawModel = model.get();
    for (int s = 0; s <= 16; s++) {
      const float t = first + (last - first) * s / 16.0f;
      lib3ds_file_eval(file, t);
      AnimateCamera(t, i - 1);
      const float scale =
          1 + std::fabs(node->data.camera.pos[0]) + std::fabs(target->data.target.pos[0]);
      for (int c = 0; c < 3; c++) {
        EXPECT_NEAR(node->data.camera.pos[c], ours->position[c], 2e-4f * scale) << "frame " << t;
        EXPECT_NEAR(target->data.target.pos[c], ours->target[c], 2e-4f * scale) << "frame " << t;
      }
    }
  }
  EXPECT_EQ(i, model->cameraCount);
  lib3ds_file_free(file);
}

TEST(Lib3dsOracle, EveryFixtureReadsAsLib3dsReadsIt) {
  int compared = 0;
  for (const std::string& path : FixtureFiles()) CompareWithLib3ds(path, &compared);
  EXPECT_GE(compared, 2);  // the camera animations of the assimp files at least
}

// Written files: several materials with maps, per-face groups, a camera whose
// position and target move on splines with tension, continuity and bias, nodes.
TEST(Lib3dsOracle, WrittenFilesReadAsLib3dsReadsThem) {
  using namespace modelwriter;
  ModelDesc d;
  d.kfStart = 0;
  d.kfEnd = 60;
  for (const char* name : {"Stone", "Wood", "Glass"}) {
    d.materials.emplace_back();
    d.materials.back().name = name;
    d.materials.back().mapName = std::string(name) + ".tga";
  }
  d.materials[2].bumpName = "ripple.tga";
  for (int m = 0; m < 5; m++) {
    MeshDesc mesh = Square(("Part" + std::to_string(m)).c_str(), m * 2.0f, 0);
    if (m % 2 == 0) {
      SetMeshMaterial(&mesh, d.materials[m % 3].name);
    } else {
      mesh.groups = {FaceGroupDesc{"Wood", {1}}, FaceGroupDesc{"Glass", {0}}};
    }
    if (m == 3) mesh.texCoords.clear();
    mesh.node = true;
    mesh.pivot[0] = 0.5f * m;
    mesh.positionTrack.keys = {Key(0, 0, 0, 0), Key(30, 1, 2, 3), Key(60, 0, 5, 0)};
    mesh.rotationTrack.keys = {Key(0, 0, 0, 0, 1), Key(60, 3, 0, 1, 0)};
    mesh.scaleTrack.keys = {Key(0, 1, 1, 1)};
    d.meshes.push_back(mesh);
  }
  CameraDesc cam;
  cam.name = "Camera01";
  cam.position[1] = -30;
  cam.lens = 43;
  cam.roll = 12;
  cam.node = true;
  cam.positionTrack.keys = {Key(0, 0, -30, 5), Key(20, 10, -25, 5), Key(40, 20, -10, 8),
                            Key(60, 0, -30, 5)};
  cam.positionTrack.keys[1].tension = 0.3f;
  cam.positionTrack.keys[1].bias = -0.4f;
  cam.positionTrack.keys[2].bias = 0.6f;
  cam.positionTrack.keys[2].tension = -0.5f;
  cam.targetTrack.keys = {Key(0, 0, 0, 0), Key(30, 4, 0, 1), Key(60, 0, 0, 0)};
  cam.rollTrack.keys = {Key(0, 0), Key(60, 45)};
  d.cameras.push_back(cam);
  // A second camera keeps its own tracks.
  CameraDesc second = cam;
  second.name = "Camera02";
  second.nodeId = 90;
  second.targetNodeId = 91;
  second.positionTrack.keys = {Key(0, 5, 5, 5), Key(30, 6, 7, 8), Key(60, 1, 2, 3)};
  second.targetTrack.keys = {Key(0, 1, 1, 1), Key(60, 2, 2, 2)};
  second.rollTrack.keys = {Key(0, 3)};
  d.cameras.push_back(second);
  LightDesc light;
  light.name = "Light01";
  light.position[2] = 40;
  light.spot = true;
  d.lights.push_back(light);
  ASSERT_EQ("", CheckModelDesc(d));
  const std::string path =
      testing::TempDir() + "/model3ds_oracle_" + std::to_string(getpid()) + ".3ds";
  ASSERT_TRUE(Save3dsFile(d, path));
  int compared = 0;
  CompareWithLib3ds(path, &compared);

  // And one written from the text format.
  ModelDesc t;
  std::string error;
  ASSERT_TRUE(ParseModelText(
      "segment 0 20\n"
      "material Red\n  colour 255 0 0\nmaterial Blue\n  map blue.tga\n"
      "mesh Tri\n  vertex 0 0 0 0 0\n  vertex 1 0 0 1 0\n  vertex 0 1 0 0 1\n  vertex 1 1 0 1 1\n"
      "  face 0 1 2 Red\n  face 1 3 2 Blue\n  node 3\n  rotkey 0 0 0 0 1\n  scalekey 0 1 1 1\n"
      "camera Camera01\n  position 0 0 10\n  poskey 0 0 0 10\n  poskey 20 0 5 10 tension=0.5\n"
      "  poskey 40 0 0 10\n  targetkey 0 0 0 0\n  targetkey 20 1 0 0\n",
      &t, &error))
      << error;
  ASSERT_TRUE(Save3dsFile(t, path));
  CompareWithLib3ds(path, &compared);
  EXPECT_EQ(3, compared);
  std::remove(path.c_str());
}

// The show's own models, as the content generator wrote them into the build tree
// (skipped until they have been built).
TEST(Lib3dsOracle, TheShowsModelsReadAsLib3dsReadsThem) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(VEX_BINARY_DIR) / "content";
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir, error))
    if (entry.path().extension() == ".3ds") files.push_back(entry.path().string());
  if (files.empty()) GTEST_SKIP() << "no models under " << dir;
  int compared = 0;
  for (const std::string& path : files) CompareWithLib3ds(path, &compared);
}

}  // namespace
