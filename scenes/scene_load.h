// The steps every scene loader is made of. Internal to scenes/; the show
// only sees LoadScene1..5 and LoadScenes in scenes/scenes.h.
#pragma once

#include "model3ds/model3ds.h"
#include "scenes/slot_asset.h"

// The upload call the entry stands for (LoadTexture, LoadPlainTexture or
// LoadTintMask), with the entry's arguments.
void LoadSlotAsset(const SlotAsset& asset);

// How every loader ends: black clear colour, then the model `name` into
// `model` and its texture maps.
void LoadSceneModel(const char* name, ModelData* model);

// A whole scene: its slot pictures in table order, then its model.
void LoadSceneAssets(const SceneAssets& scene, ModelData* model);
