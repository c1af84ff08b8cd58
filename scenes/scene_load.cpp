// The scenes' loading: each loader walks its scene's table (scenes/sceneN_data.h)
// and makes one upload call per slot picture, in table order, then loads the
// scene's model. Drawing never waits for data: all of it happens here, once.
#include "scenes/scene_load.h"

#include <GL/gl.h>

#include <cstdio>

#include "image/texture.h"
#include "scenes/scenes.h"

void LoadSlotAsset(const SlotAsset& asset) {
  switch (asset.load) {
    case SlotLoad::kTexture:
      LoadTexture(asset.mipmap, asset.mask, asset.name, asset.width, asset.height, asset.slot);
      break;
    case SlotLoad::kPlainTexture:
      LoadPlainTexture(asset.mipmap, asset.name, asset.width, asset.height, asset.slot);
      break;
    case SlotLoad::kTintMask:
      LoadTintMask(asset.red, asset.green, asset.blue, asset.name, asset.width, asset.height,
                   asset.slot);
      break;
  }
}

void LoadSceneModel(const char* name, ModelData* model) {
  glClearColor(0, 0, 0, 1);
  // The reader folds the name in place, so it gets a copy; a model name never
  // comes near this size (the archive's member names are far shorter).
  char folded[256];
  std::snprintf(folded, sizeof folded, "%s", name);
  Load3dsFile(folded, model);
  LoadModelTextures(model);
}

void LoadSceneAssets(const SceneAssets& scene, ModelData* model) {
  for (int i = 0; i < scene.slotCount; ++i) LoadSlotAsset(scene.slots[i]);
  LoadSceneModel(scene.model, model);
}

void LoadScenes() {
  LoadScene1();
  LoadScene2();
  LoadScene3();
  LoadScene4();
  LoadScene5();
}
