// Drawing through the headless GL context: models loaded from an archive with
// Load3dsFile and LoadModelTextures, drawn with DrawModel through their own camera,
// checked pixel by pixel where gluProject says each point lands.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "archive/archive.h"
#include "model_test_util.h"
#include "platform/offscreen/offscreen.h"
#include "tools/datpack/archive_writer.h"

namespace {

using namespace modelwriter;

constexpr int kSize = 96;

// A 2 x 2 24-bit TGA of one colour (the file stores blue, green, red).
Bytes SolidTga(unsigned char r, unsigned char g, unsigned char b) {
  Bytes t = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0};
  for (int i = 0; i < 4; i++) {
    t.push_back(b);
    t.push_back(g);
    t.push_back(r);
  }
  return t;
}

// A square in the x-z plane (facing a camera on the -y side) centred on (cx, cz).
MeshDesc Facing(const char* name, float cx, float cz, float half = 1) {
  MeshDesc m;
  m.name = name;
  m.vertices = {cx - half, 0, cz - half, cx + half, 0, cz - half,
                cx + half, 0, cz + half, cx - half, 0, cz + half};
  m.texCoords = {0, 0, 1, 0, 1, 1, 0, 1};
  m.faces = {0, 1, 2, 0, 2, 3};
  return m;
}

// A camera on the -y axis looking at the origin: +x is right, +z up on screen.
CameraDesc FrontCamera() {
  CameraDesc c;
  c.name = "Camera01";
  c.position[1] = -10;
  c.node = true;
  c.positionTrack.keys = {Key(0, 0, -10, 0)};
  c.targetTrack.keys = {Key(0, 0, 0, 0)};
  c.rollTrack.keys = {Key(0, 0)};
  return c;
}

class ModelRender : public testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureArena(); }

  void SetUp() override {
    ASSERT_TRUE(OffscreenOpen(kSize, kSize));
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45, 1, 1, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glColor3f(1, 0, 0);
    modelLineMode = 0;
  }

  void TearDown() override { OffscreenClose(); }

  // Loads `desc` (and pictures) through the archive, as a scene does.
  ModelData* Load(const ModelDesc& desc, std::vector<PackInput> pictures = {}) {
    pictures.push_back({"model.3ds", Write3ds(desc)});
    PackOptions options;
    options.scramble = false;
    std::string error;
    archive = BuildArchive(pictures, options, error);
    EXPECT_FALSE(archive.empty()) << error;
    UseArchiveImage(archive.data(), static_cast<unsigned int>(archive.size()));
    model.reset(new ModelData());
    char name[] = "MODEL.3DS";
    Load3dsFile(name, model.get());
    LoadModelTextures(model.get());
    return model.get();
  }

  // The pixel (red, green, blue) where the world point lands with the model-view
  // matrix DrawModel left (the camera's view).
  void PixelAt(float x, float y, float z, unsigned char* rgb) {
    GLdouble mv[16], proj[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, proj);
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLdouble wx, wy, wz;
    ASSERT_TRUE(gluProject(x, y, z, mv, proj, viewport, &wx, &wy, &wz));
    std::vector<unsigned char> pixels(kSize * kSize * 4);
    OffscreenReadPixels(pixels.data());
    const int px = static_cast<int>(wx), row = kSize - 1 - static_cast<int>(wy);  // top row first
    ASSERT_TRUE(px >= 0 && px < kSize && row >= 0 && row < kSize) << px << "," << row;
    for (int c = 0; c < 3; c++) rgb[c] = pixels[(row * kSize + px) * 4 + c];
  }

  void ExpectColour(float x, float y, float z, int r, int g, int b, const char* what) {
    unsigned char rgb[3];
    PixelAt(x, y, z, rgb);
    EXPECT_EQ(r, rgb[0]) << what;
    EXPECT_EQ(g, rgb[1]) << what;
    EXPECT_EQ(b, rgb[2]) << what;
  }

  Bytes archive;
  std::unique_ptr<ModelData> model;
};

TEST_F(ModelRender, TexturedModelLandsWhereItsCameraSeesIt) {
  ModelDesc d;
  d.kfEnd = 10;
  d.materials.resize(2);
  d.materials[0].name = "Green";
  d.materials[0].mapName = "green.tga";
  d.materials[1].name = "Blue";
  d.materials[1].mapName = "Blue.TGA";  // map names are looked up whatever their case
  MeshDesc left = Facing("Left", -2, 0);
  SetMeshMaterial(&left, "Green");
  MeshDesc right = Facing("Right", 2.5f, 1.5f, 0.5f);
  SetMeshMaterial(&right, "Blue");
  d.meshes = {left, right};
  // A second camera behind the scene would show it mirrored; only the first one is
  // looked through, though both are evaluated.
  CameraDesc behind = FrontCamera();
  behind.name = "Camera02";
  behind.positionTrack.keys = {Key(0, 0, 10, 0)};
  d.cameras = {FrontCamera(), behind};
  ModelData* m = Load(d, {{"green.tga", SolidTga(0, 255, 0)}, {"blue.tga", SolidTga(0, 0, 255)}});
  ASSERT_EQ(2, m->meshCount);
  ASSERT_EQ(2, m->materials[1]->image.width);
  EXPECT_NE(0u, m->materials[0]->textureId);
  EXPECT_NE(m->materials[0]->textureId, m->materials[1]->textureId);

  glEnable(GL_TEXTURE_2D);
  glColor3f(1, 1, 1);
  m->cameras[1]->position[1] = 0;
  EXPECT_EQ(0, DrawModel(m, 0));
  EXPECT_EQ(10.0f, m->cameras[1]->position[1]);
  std::vector<unsigned char> pixels(kSize * kSize * 4);
  OffscreenReadPixels(pixels.data());
  const unsigned char* leftOfCentre = &pixels[(kSize / 2 * kSize + kSize / 4) * 4];
  EXPECT_EQ(255, leftOfCentre[1]) << "green on the left: seen from the front camera";
  ExpectColour(-2, 0, 0, 0, 255, 0, "left square, green");
  ExpectColour(2.5f, 0, 1.5f, 0, 0, 255, "right square, blue, up and right");
  ExpectColour(0.5f, 0, 0, 0, 0, 0, "between them");
  ExpectColour(2.5f, 0, -1.5f, 0, 0, 0, "below the right square");
}

TEST_F(ModelRender, NodeTracksMoveTheMeshAndTheCameraFollowsItsTracks) {
  ModelDesc d;
  d.kfEnd = 10;
  MeshDesc box = Facing("Box", 0, 0, 0.5f);
  box.node = true;
  box.positionTrack.keys = {PositionKey(0, 0, 0, 0), PositionKey(10, 3, 0, 0)};
  box.rotationTrack.keys = {RotationKeyDegrees(0, 0, 0, 0, 1)};
  box.scaleTrack.keys = {PositionKey(0, 1, 1, 1)};
  d.meshes = {box};
  d.cameras = {FrontCamera()};
  ModelData* m = Load(d);
  EXPECT_EQ(0, DrawModel(m, 10));
  ExpectColour(3, 0, 0, 255, 0, 0, "moved to x = 3 at frame 10");
  ExpectColour(0, 0, 0, 0, 0, 0, "not at the origin any more");

  // A camera roll of 90 degrees turns the up vector to +x: what was right is up.
  d.cameras[0].rollTrack.keys = {RollKey(0, 90)};
  m = Load(d);
  glClear(GL_COLOR_BUFFER_BIT);
  glLoadIdentity();
  EXPECT_EQ(0, DrawModel(m, 10));
  GLdouble mv[16], proj[16];
  GLint viewport[4];
  glGetDoublev(GL_MODELVIEW_MATRIX, mv);
  glGetDoublev(GL_PROJECTION_MATRIX, proj);
  glGetIntegerv(GL_VIEWPORT, viewport);
  GLdouble wx, wy, wz;
  gluProject(3, 0, 0, mv, proj, viewport, &wx, &wy, &wz);
  EXPECT_NEAR(kSize / 2.0, wx, 1.0);
  EXPECT_GT(wy, kSize / 2.0 + 10);
  ExpectColour(3, 0, 0, 255, 0, 0, "drawn up the screen");
}

// Faces (a, b, c), (d, e, f) in line mode draw a-b, c-d, e-f, and none of the
// triangles' other edges.
TEST_F(ModelRender, LineModeDrawsConsecutiveIndexPairs) {
  ModelDesc d;
  MeshDesc lines;
  lines.name = "Wire";
  lines.vertices = {-3,   0, 2,  3,    0, 2,   // a-b: along the top
                    -3,   0, -2, 3,    0, -2,  // c-d: along the bottom
                    2.5f, 0, -1, 2.5f, 0, 1};  // e-f: upright on the right
  lines.faces = {0, 1, 2, 3, 4, 5};
  d.meshes = {lines};
  d.cameras = {FrontCamera()};
  ModelData* m = Load(d);
  glColor3f(1, 1, 1);
  modelLineMode = 1;
  EXPECT_EQ(0, DrawModel(m, 0));
  ExpectColour(0, 0, 2, 255, 255, 255, "a-b");
  ExpectColour(0, 0, -2, 255, 255, 255, "c-d");
  ExpectColour(2.5f, 0, 0, 255, 255, 255, "e-f");
  ExpectColour(0, 0, 0, 0, 0, 0, "b-c (a triangle edge) and the triangles' insides");
  ExpectColour(-3, 0, 0, 0, 0, 0, "a-c (a triangle edge)");

  modelLineMode = 0;
  glClear(GL_COLOR_BUFFER_BIT);
  glLoadIdentity();
  DrawModel(m, 0);
  ExpectColour(-1, 0, 0.5f, 255, 255, 255, "inside triangle a-b-c when filled");
}

// Node 187 turns the current colour white for itself and every later mesh; the
// colour is not restored.
TEST_F(ModelRender, NodeId187TurnsTheColourWhiteFromThereOn) {
  ModelDesc d;
  MeshDesc before = Facing("Before", -3, 0, 0.5f), white = Facing("White", 0, 0, 0.5f),
           after = Facing("After", 3, 0, 0.5f);
  before.node = white.node = after.node = true;
  before.nodeId = 5;
  white.nodeId = 187;
  after.nodeId = 6;
  d.meshes = {before, white, after};
  d.cameras = {FrontCamera()};
  d.cameras[0].nodeId = 20;
  ModelData* m = Load(d);
  ASSERT_EQ(187, m->meshes[1]->nodeId);
  glColor3f(1, 0, 0);
  DrawModel(m, 0);
  ExpectColour(-3, 0, 0, 255, 0, 0, "before: the caller's red");
  ExpectColour(0, 0, 0, 255, 255, 255, "node 187");
  ExpectColour(3, 0, 0, 255, 255, 255, "after: still white");
  GLfloat colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_EQ(1.0f, colour[1]);
}

// Past kfEnd nothing at all is done: matrices, texture binding, colour and pixels
// stay as they were. At kfEnd the model is drawn.
TEST_F(ModelRender, PastTheLastFrameDrawModelDoesNothing) {
  ModelDesc d;
  d.kfEnd = 30;
  MeshDesc box = Facing("Box", 0, 0);
  box.node = true;
  box.nodeId = 187;
  d.meshes = {box};
  d.materials.resize(1);
  d.materials[0].name = "M";
  SetMeshMaterial(&d.meshes[0], "M");
  d.cameras = {FrontCamera()};
  ModelData* m = Load(d);
  GLuint other;
  glGenTextures(1, &other);
  glBindTexture(GL_TEXTURE_2D, other);
  glColor3f(0, 0, 1);
  glTranslatef(1, 2, 3);
  GLfloat mvBefore[16], mvAfter[16], colour[4];
  glGetFloatv(GL_MODELVIEW_MATRIX, mvBefore);
  EXPECT_EQ(1, DrawModel(m, 30.001f));
  glGetFloatv(GL_MODELVIEW_MATRIX, mvAfter);
  for (int i = 0; i < 16; i++) EXPECT_EQ(mvBefore[i], mvAfter[i]);
  GLint bound;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(static_cast<GLint>(other), bound);
  glGetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_EQ(0.0f, colour[0]);
  EXPECT_EQ(1.0f, colour[2]);
  std::vector<unsigned char> pixels(kSize * kSize * 4);
  OffscreenReadPixels(pixels.data());
  for (size_t i = 0; i < pixels.size(); i += 4)
    ASSERT_EQ(0, pixels[i] + pixels[i + 1] + pixels[i + 2]);

  glLoadIdentity();
  EXPECT_EQ(0, DrawModel(m, 30));
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(static_cast<GLint>(m->materials[0]->textureId), bound);
  ExpectColour(0, 0, 0, 255, 255, 255, "drawn at kfEnd");
}

// A mesh whose point array holds no points has nothing to draw its faces from: it is
// not drawn (its faces named vertex 0 of an empty array). GL's feedback mode counts
// what reaches the rasteriser: only the other mesh's two triangles.
TEST_F(ModelRender, MeshWithoutPointsIsNotDrawn) {
  ModelDesc d;
  MeshDesc empty;
  empty.name = "Empty";
  empty.faces = {0, 1, 2, 2, 1, 0};
  d.meshes = {empty, Facing("Box", 0, 0)};
  d.cameras = {FrontCamera()};
  ModelData* m = Load(d);
  ASSERT_EQ(2, m->meshCount);
  ASSERT_EQ(0, m->meshes[0]->vertexCount);
  ASSERT_EQ(2, m->meshes[0]->faceCount);
  std::vector<GLfloat> feedback(4096);
  glFeedbackBuffer(static_cast<GLsizei>(feedback.size()), GL_2D, feedback.data());
  glRenderMode(GL_FEEDBACK);
  DrawModel(m, 0);
  const GLint values = glRenderMode(GL_RENDER);
  ASSERT_GT(values, 0);
  int polygons = 0;
  for (GLint i = 0; i < values;) {
    ASSERT_EQ(GL_POLYGON_TOKEN, static_cast<GLint>(feedback[i])) << i;
    const int corners = static_cast<int>(feedback[i + 1]);
    i += 2 + 2 * corners;
    ++polygons;
  }
  EXPECT_EQ(2, polygons);
}

// A per-face mesh is drawn in one call with the fixed texture name 1; a model
// without a camera draws nothing.
TEST_F(ModelRender, PerFaceMeshesBindTextureOneAndCameralessModelsDrawNothing) {
  ModelDesc d;
  d.materials.resize(2);
  d.materials[0].name = "A";
  d.materials[1].name = "B";
  MeshDesc box = Facing("Box", 0, 0);
  box.groups = {FaceGroupDesc{"A", {0}}, FaceGroupDesc{"B", {1}}};
  d.meshes = {box};
  d.cameras = {FrontCamera()};
  ModelData* m = Load(d);
  ASSERT_TRUE(m->meshes[0]->flags & kPerFaceMaterials);
  // Materials without a map still get texture names of their own, without images.
  EXPECT_NE(0u, m->materials[0]->textureId);
  EXPECT_NE(m->materials[0]->textureId, m->materials[1]->textureId);
  glBindTexture(GL_TEXTURE_2D, m->materials[1]->textureId);
  GLint width = -1;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  EXPECT_EQ(0, width);
  DrawModel(m, 0);
  GLint bound;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(1, bound);

  // An absent member leaves the model empty.
  ModelData absent{};
  char name[] = "absent.3ds";
  Load3dsFile(name, &absent);
  EXPECT_EQ(0, absent.meshCount + absent.cameraCount + absent.materialCount);

  d.cameras.clear();
  m = Load(d);
  glClear(GL_COLOR_BUFFER_BIT);
  glLoadIdentity();
  EXPECT_EQ(0, DrawModel(m, 0));
  std::vector<unsigned char> pixels(kSize * kSize * 4);
  OffscreenReadPixels(pixels.data());
  for (size_t i = 0; i < pixels.size(); i += 4)
    ASSERT_EQ(0, pixels[i] + pixels[i + 1] + pixels[i + 2]);
}

}  // namespace
