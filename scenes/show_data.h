// Everything the show loads at start-up, as tables: the loading picture and
// each scene's slot pictures and model, in load order. The scenes' loaders
// walk these tables; the content generators draw and the tests check exactly
// what they list. Plain data, no GL.
#pragma once

#include "scenes/scene1_data.h"
#include "scenes/scene2_data.h"
#include "scenes/scene3_data.h"
#include "scenes/scene4_data.h"
#include "scenes/scene5_data.h"
#include "scenes/slot_asset.h"
#include "timeline/show.h"

// Slot 0: the picture start-up shows while the scenes load.
inline constexpr SlotAsset kLoadingPicture = Texture(0, 0, "loading0.tga", 512, 256, 0);

// Scenes 1 to 5, in the order they load.
inline constexpr SceneAssets kSceneAssets[kSceneCount] = {
    kScene1Assets, kScene2Assets, kScene3Assets, kScene4Assets, kScene5Assets};

// The picture of a slot, nullptr for a slot nothing loads.
constexpr const SlotAsset* FindSlotAsset(int slot) {
  if (slot == kLoadingPicture.slot) return &kLoadingPicture;
  for (const SceneAssets& scene : kSceneAssets)
    for (int i = 0; i < scene.slotCount; ++i)
      if (scene.slots[i].slot == slot) return &scene.slots[i];
  return nullptr;
}
