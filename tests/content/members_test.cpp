// The built party.dat against what the show loads from it: every picture at
// its slot's size with its mask, and every model with a camera and keys over
// the span of the show its scene plays it in. Reads the archive with the
// show's own reader and decoders, so what passes here is what the show sees.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "image/image.h"
#include "model3ds/model3ds.h"
#include "scenes/show_data.h"
#include "timeline/arena.h"

namespace {

const std::string kArchive = std::string(VEX_BINARY_DIR) + "/party.dat";

class ContentMembers : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ArenaInit(64000000);
    OpenArchive(kArchive.c_str());
  }
};

ImageData Load(const std::string& member) {
  std::vector<char> name(member.begin(), member.end());
  name.push_back('\0');
  ImageData image{};
  LoadImageFile(name.data(), &image);
  return image;
}

// Fraction of pixels whose first byte (grey, or red) is above half.
double Coverage(const ImageData& image) {
  long lit = 0;
  for (long i = 0; i < static_cast<long>(image.width) * image.height; ++i) lit += (GetPixel(&image, i) & 255) > 127;
  return static_cast<double>(lit) / (static_cast<double>(image.width) * image.height);
}

// What the show uploads into its slots, in load order.
std::vector<SlotAsset> SlotPictures() {
  std::vector<SlotAsset> pictures = {kLoadingPicture};
  for (const SceneAssets& scene : kSceneAssets) pictures.insert(pictures.end(), scene.slots, scene.slots + scene.slotCount);
  return pictures;
}

TEST_F(ContentMembers, EveryPictureDecodesAtItsSlotSize) {
  for (const SlotAsset& p : SlotPictures()) {
    SCOPED_TRACE(p.name);
    if (ReadsPicture(p)) {
      ImageData picture = Load(std::string("xxx\\") + p.name);
      EXPECT_EQ(picture.width, p.width);
      EXPECT_EQ(picture.height, p.height);
    }
    if (ReadsMask(p)) {
      ImageData mask = Load(std::string("xxx\\mask-") + p.name);
      EXPECT_EQ(mask.width, p.width);
      EXPECT_EQ(mask.height, p.height);
      if (mask.pixels) {
        EXPECT_GT(Coverage(mask), 0.0) << "an empty mask shows nothing";
      }
    }
  }
}

TEST_F(ContentMembers, WipeTilesCoverMoreAtEveryStep) {
  double previous = 0;
  // The wipe's tile pictures: slots 42 to 47.
  for (int slot = 42; slot <= 47; ++slot) {
    const SlotAsset* asset = FindSlotAsset(slot);
    ASSERT_NE(asset, nullptr);
    ImageData tile = Load(std::string("xxx\\mask-") + asset->name);
    ASSERT_NE(tile.pixels, nullptr);
    double c = Coverage(tile);
    EXPECT_GT(c, previous) << asset->name;
    previous = c;
  }
  EXPECT_EQ(previous, 1.0) << "the last step covers its tile";
}

// Frames each scene asks of its model, from the timeline: the show starts at
// byte 1,360,000 and the clock gives one tick per 14 ms.
double Ticks(int fromByte, int toByte) {
  return (toByte - fromByte) / static_cast<double>(kBytesPerSecond) / 0.014;
}

struct ModelSpan {
  const char* name;
  double firstFrame;  // the earliest frame the scene shows
  double lastFrame;   // the latest frame the scene shows
  double mustEndBefore;  // kfEnd below this (0: no bound)
};

std::vector<ModelSpan> ModelSpans() {
  double scene1 = Ticks(kMusicStartPos, SceneStartPos(2));
  double scene2 = Ticks(SceneStartPos(2), SceneStartPos(3));
  double scene3 = Ticks(SceneStartPos(3), SceneStartPos(4));
  double scene5 = Ticks(SceneStartPos(5), kShowEndPos);
  return {
      // Slow copy at modelTime / 7 stays all scene; the fast one at x 0.25 leaves.
      {kScene1ModelName, 0, scene1 / 7, scene1 * 0.25},
      // scene2ModelTime / 6.5 with nine jumps of 20 ticks of a 60 Hz frame.
      {kScene2ModelName, 0, (scene2 + 9 * 20 * (1000.0 / 60 / 14)) / 6.5, 0},
      // modelTime / 3, carried on from scene 2.
      {kScene3ModelName, scene2 / 3, (scene2 + scene3) / 3, 0},
      // One frame per beat.
      {kScene4ModelName, 0, kScene4Beats, 0},
      {kScene5ModelName, 0, scene5 * 0.1111, 0},
  };
}

int LastKey(const Track& t) { return t.count ? t.keys[t.count - 1].frame : -1; }
int FirstKey(const Track& t) { return t.count ? t.keys[0].frame : 1 << 30; }

TEST_F(ContentMembers, EveryModelCoversItsScenesSpan) {
  for (const ModelSpan& span : ModelSpans()) {
    SCOPED_TRACE(span.name);
    static ModelData models[5];
    static int used = 0;
    ModelData* model = &models[used++];
    std::vector<char> name(span.name, span.name + std::strlen(span.name) + 1);
    Load3dsFile(name.data(), model);
    ASSERT_GT(model->meshCount, 0);
    ASSERT_GE(model->cameraCount, 1);
    EXPECT_LE(model->kfStart, span.firstFrame);
    EXPECT_GE(model->kfEnd, span.lastFrame);
    if (span.mustEndBefore > 0) {
      EXPECT_LT(model->kfEnd, span.mustEndBefore);
    }

    const CameraData* camera = model->cameras[0];
    ASSERT_NE(camera->tracks, nullptr);
    EXPECT_GE(camera->tracks->position.count, 1);
    EXPECT_GE(camera->tracks->target.count, 1);
    EXPECT_GE(camera->tracks->roll.count, 1);
    EXPECT_LE(FirstKey(camera->tracks->position), span.firstFrame);
    EXPECT_GE(LastKey(camera->tracks->position), span.lastFrame) << "the camera stops moving early";

    for (int i = 0; i < model->meshCount; ++i) {
      const MeshData* mesh = model->meshes[i];
      SCOPED_TRACE(mesh->name);
      ASSERT_NE(mesh->tracks, nullptr);
      EXPECT_GE(mesh->tracks->rotation.count, 1);
      EXPECT_GE(mesh->tracks->scale.count, 1);
      EXPECT_NE(mesh->texCoords, nullptr);
      ASSERT_NE(mesh->material, nullptr);
    }
    for (int i = 0; i < model->materialCount; ++i) {
      MaterialData* material = model->materials[i];
      SCOPED_TRACE(material->name);
      ASSERT_NE(material->mapName[0], '\0');
      ImageData map = Load(material->mapName);
      EXPECT_GT(map.width, 0) << "texture map missing from the archive";
    }
    if (std::string(span.name) == kScene5ModelName) {
      bool found = false;
      for (int i = 0; i < model->meshCount; ++i) found |= model->meshes[i]->nodeId == 187;
      EXPECT_TRUE(found) << "no mesh with node id 187";
    }
  }
}

TEST_F(ContentMembers, SoundtrackFitsTheMusicBuffer) {
  static unsigned char buffer[kStagingBufferSize];
  char name[sizeof kSoundtrackMember];
  std::memcpy(name, kSoundtrackMember, sizeof name);
  unsigned size = ExtractFile(name, buffer, kStagingBufferSize);
  EXPECT_GT(size, 1000000u);
  EXPECT_LE(size, static_cast<unsigned>(kStagingBufferSize));
}

}  // namespace
