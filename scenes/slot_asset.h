// One picture of a texture slot, as the show loads it at start-up.
//
// The scenes' tables (scenes/scene1_data.h to scene5_data.h) list their slot
// pictures in the order they are loaded; the loaders, the content generators
// and the tests all read those tables, so a picture's name, size and kind are
// written down once. Plain data only: no GL, no platform layer, so that the
// generators can include it.
//
// Members a slot reads (texture slots, image/texture.h): the picture
// "xxx\" + name and its mask "xxx\mask-" + name.
#pragma once

// Which upload call fills the slot.
enum class SlotLoad {
  kTexture,       // LoadTexture: the picture, with its mask's alpha when mask == 1
  kPlainTexture,  // LoadPlainTexture: the picture with its own alpha
  kTintMask,      // LoadTintMask: only the mask, tinted; always mipmapped
};

struct SlotAsset {
  int slot;          // texture slot 0-59
  const char* name;  // member name without the folder prefix
  int width;         // the size the picture (and its mask) must have
  int height;
  SlotLoad load;         // which upload call fills the slot
  int mipmap;            // 1: mipmapped (kTexture, kPlainTexture)
  int mask;              // 1: alpha from the mask member (kTexture)
  int red, green, blue;  // the tint of a kTintMask slot, 0-255 each
};

// The three kinds of entry, written like the upload calls they stand for
// (same arguments, same order), so a table reads as the loader it drives.
constexpr SlotAsset Texture(int mipmap, int mask, const char* name, int width, int height,
                            int slot) {
  return {slot, name, width, height, SlotLoad::kTexture, mipmap, mask, 0, 0, 0};
}
constexpr SlotAsset PlainTexture(int mipmap, const char* name, int width, int height, int slot) {
  return {slot, name, width, height, SlotLoad::kPlainTexture, mipmap, 0, 0, 0, 0};
}
constexpr SlotAsset TintMask(int red, int green, int blue, const char* name, int width, int height,
                             int slot) {
  return {slot, name, width, height, SlotLoad::kTintMask, 1, 0, red, green, blue};
}

// Whether the slot reads the picture member "xxx\" + name.
constexpr bool ReadsPicture(const SlotAsset& a) { return a.load != SlotLoad::kTintMask; }
// Whether the slot reads the mask member "xxx\mask-" + name.
constexpr bool ReadsMask(const SlotAsset& a) {
  return a.load == SlotLoad::kTintMask || (a.load == SlotLoad::kTexture && a.mask == 1);
}

// A scene's start-up data: its slot pictures in load order and its model.
struct SceneAssets {
  const SlotAsset* slots;
  int slotCount;
  const char* model;  // 3DS member, requested by its bare name
};

template <typename T, int N>
constexpr int CountOf(const T (&)[N]) {
  return N;
}
