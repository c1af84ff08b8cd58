// Scene 3's data: what it loads. The scene reads no cue of the soundtrack.
#pragma once

#include "scenes/slot_asset.h"

// The greetings picture; scene 5 loads its mask as the greetings' shadow.
inline constexpr char kGreetsPicture[] = "greets.tga";

// Slot pictures in load order. Slot 17 (the greetings) is drawn by scene 5.
// One slot per line, like the upload calls they stand for.
// clang-format off
inline constexpr SlotAsset kScene3Slots[] = {
    Texture(0, 0, "aka3s0.tga", 512, 256, 16),
    PlainTexture(0, kGreetsPicture, 256, 256, 17),
    Texture(0, 1, "plane-body.tga", 512, 256, 18),
    Texture(0, 1, "plane-vint.tga", 256, 256, 19),
    Texture(0, 1, "plane-toper.tga", 64, 64, 20),
};
// clang-format on
inline constexpr char kScene3ModelName[] = "spirt.3ds";
inline constexpr SceneAssets kScene3Assets = {kScene3Slots, CountOf(kScene3Slots),
                                              kScene3ModelName};
