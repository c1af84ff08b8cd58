// The built party.dat against what the show loads from it: every picture at
// its slot's size with its mask, and every model with a camera and keys over
// the span of the show its scene plays it in. Reads the archive with the
// show's own reader and decoders, so what passes here is what the show sees.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "content/cues.h"
#include "image/image.h"
#include "model3ds/model3ds.h"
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

enum Kind {
  kPicture,        // xxx\NAME
  kMasked,         // xxx\NAME and xxx\mask-NAME, same size
  kMaskOnly,       // xxx\mask-NAME (tint masks)
};

struct SlotPicture {
  const char* name;
  int width, height;
  Kind kind;
};

// What the scene loaders upload, in their order.
const SlotPicture kSlotPictures[] = {
    // start-up
    {"loading0.tga", 512, 256, kPicture},
    // scene 1
    {"oru.tga", 256, 32, kPicture}, {"bakkii.tga", 512, 256, kPicture}, {"upbeat.tga", 512, 256, kMaskOnly},
    {"orushad.tga", 256, 32, kMaskOnly}, {"bomba0.tga", 512, 128, kMasked}, {"bomba1.tga", 512, 128, kMasked},
    {"bomba2.tga", 512, 128, kMasked}, {"bomba3.tga", 512, 128, kMasked}, {"bomba4.tga", 512, 128, kMasked},
    {"pres1.tga", 512, 128, kMasked}, {"pres2.tga", 512, 128, kMasked}, {"pres3.tga", 512, 128, kMasked},
    // scene 2
    {"antimoney.tga", 512, 64, kPicture}, {"killb.tga", 512, 256, kPicture}, {"antidown.tga", 512, 128, kMasked},
    // scene 3
    {"aka3s0.tga", 512, 256, kPicture}, {"greets.tga", 256, 256, kPicture}, {"plane-body.tga", 512, 256, kMasked},
    {"plane-vint.tga", 256, 256, kMasked}, {"plane-toper.tga", 64, 64, kMasked},
    // scene 4
    {"4state.tga", 512, 256, kPicture}, {"kiki.tga", 512, 64, kMasked}, {"kiki1.tga", 128, 64, kMasked},
    {"superblack.tga", 4, 4, kPicture}, {"ganja0.tga", 64, 64, kPicture}, {"ganja1.tga", 64, 64, kPicture},
    {"ganja2.tga", 64, 64, kPicture}, {"ganja3.tga", 64, 64, kPicture}, {"ganja4.tga", 64, 64, kPicture},
    {"blured-1ghz.tga", 256, 32, kMaskOnly}, {"blured-prod.tga", 256, 32, kMaskOnly},
    {"blured-vodka.tga", 256, 32, kMaskOnly}, {"blured-beer.tga", 256, 32, kMaskOnly},
    {"blured-orgos.tga", 256, 32, kMaskOnly}, {"supergirl.tga", 128, 128, kMasked},
    {"tears.tga", 256, 256, kPicture}, {"tears2.tga", 256, 256, kPicture}, {"tears3.tga", 256, 256, kPicture},
    {"prizes.tga", 128, 32, kPicture}, {"q.tga", 64, 64, kPicture}, {"oblom.tga", 256, 32, kPicture},
    {"r0.tga", 32, 32, kMaskOnly}, {"r1.tga", 32, 32, kMaskOnly}, {"r2.tga", 32, 32, kMaskOnly},
    {"r3.tga", 32, 32, kMaskOnly}, {"r4.tga", 32, 32, kMaskOnly}, {"r5.tga", 32, 32, kMaskOnly},
    {"textfile.tga", 1024, 16, kPicture},
    // scene 5 (greets' shadow is a tint mask of its own size)
    {"pelko.tga", 256, 64, kPicture}, {"velmasto.tga", 256, 128, kPicture}, {"pelkobl.tga", 256, 64, kMaskOnly},
    {"velmastobl.tga", 256, 128, kMaskOnly}, {"end.tga", 128, 32, kPicture}, {"greets.tga", 128, 128, kMaskOnly},
};

TEST_F(ContentMembers, EveryPictureDecodesAtItsSlotSize) {
  for (const SlotPicture& p : kSlotPictures) {
    SCOPED_TRACE(p.name);
    if (p.kind != kMaskOnly) {
      ImageData picture = Load(std::string("xxx\\") + p.name);
      EXPECT_EQ(picture.width, p.width);
      EXPECT_EQ(picture.height, p.height);
    }
    if (p.kind != kPicture) {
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
  for (int i = 0; i < 6; ++i) {
    ImageData tile = Load("xxx\\mask-r" + std::to_string(i) + ".tga");
    ASSERT_NE(tile.pixels, nullptr);
    double c = Coverage(tile);
    EXPECT_GT(c, previous) << "r" << i;
    previous = c;
  }
  EXPECT_EQ(previous, 1.0) << "the last step covers its tile";
}

// Frames each scene asks of its model, from the timeline: the show starts at
// byte 1,360,000 and the clock gives one tick per 14 ms.
double Ticks(int fromByte, int toByte) {
  return (toByte - fromByte) / static_cast<double>(content::kBytesPerSecond) / 0.014;
}

struct ModelSpan {
  const char* name;
  double firstFrame;  // the earliest frame the scene shows
  double lastFrame;   // the latest frame the scene shows
  double mustEndBefore;  // kfEnd below this (0: no bound)
};

std::vector<ModelSpan> ModelSpans() {
  using content::kSceneStarts;
  double scene1 = Ticks(content::kPlaybackStart, kSceneStarts[1]);
  double scene2 = Ticks(kSceneStarts[1], kSceneStarts[2]);
  double scene3 = Ticks(kSceneStarts[2], kSceneStarts[3]);
  double scene5 = Ticks(kSceneStarts[4], kSceneStarts[5]);
  return {
      // Slow copy at modelTime / 7 stays all scene; the fast one at x 0.25 leaves.
      {"proxium.3ds", 0, scene1 / 7, scene1 * 0.25},
      // scene2ModelTime / 6.5 with nine jumps of 20 ticks of a 60 Hz frame.
      {"drugs.3ds", 0, (scene2 + 9 * 20 * (1000.0 / 60 / 14)) / 6.5, 0},
      // modelTime / 3, carried on from scene 2.
      {"spirt.3ds", scene2 / 3, (scene2 + scene3) / 3, 0},
      // One frame per beat.
      {"smile.3ds", 0, 17, 0},
      {"demo.3ds", 0, scene5 * 0.1111, 0},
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
    if (std::string(span.name) == "demo.3ds") {
      bool found = false;
      for (int i = 0; i < model->meshCount; ++i) found |= model->meshes[i]->nodeId == 187;
      EXPECT_TRUE(found) << "no mesh with node id 187";
    }
  }
}

TEST_F(ContentMembers, SoundtrackFitsTheMusicBuffer) {
  static unsigned char buffer[kStagingBufferSize];
  char name[] = "xxx\\velmasto.mp3";
  unsigned size = ExtractFile(name, buffer, kStagingBufferSize);
  EXPECT_GT(size, 1000000u);
  EXPECT_LE(size, static_cast<unsigned>(kStagingBufferSize));
}

}  // namespace
