// Scene 1's data: what it loads, and the soundtrack positions it cuts on.
// Read by the scene itself, the content generators and the tests.
#pragma once

#include "scenes/slot_asset.h"

// Slot pictures in load order. Slots 1 and 4 (the music credit and its
// shadow) are drawn by scene 5.
// One slot per line, like the upload calls they stand for.
// clang-format off
inline constexpr SlotAsset kScene1Slots[] = {
    Texture(0, 0, "oru.tga", 256, 32, 1),
    Texture(0, 0, "bakkii.tga", 512, 256, 2),
    TintMask(0, 0, 0, "upbeat.tga", 512, 256, 3),
    TintMask(0, 0, 0, "orushad.tga", 256, 32, 4),
    Texture(0, 1, "bomba0.tga", 512, 128, 5),
    Texture(0, 1, "bomba1.tga", 512, 128, 6),
    Texture(0, 1, "bomba2.tga", 512, 128, 7),
    Texture(0, 1, "bomba3.tga", 512, 128, 8),
    Texture(0, 1, "bomba4.tga", 512, 128, 9),
    Texture(1, 1, "pres1.tga", 512, 128, 10),
    Texture(1, 1, "pres2.tga", 512, 128, 11),
    Texture(1, 1, "pres3.tga", 512, 128, 12),
};
// clang-format on
inline constexpr char kScene1ModelName[] = "proxium.3ds";
inline constexpr SceneAssets kScene1Assets = {kScene1Slots, CountOf(kScene1Slots),
                                              kScene1ModelName};

// The title sequence: one span per picture, each at the fixed rectangle
// (64, 128, 512, 128) while from <= position < below. The spans follow each
// other without a gap.
struct BombaSpan {
  int from, below, slot;
};
inline constexpr BombaSpan kBombaSpans[] = {
    {2591516, 2666036, 5}, {2666036, 2789496, 6}, {2789496, 2845880, 7}, {2845880, 2933428, 8},
    {2933428, 3014828, 7}, {3014828, 3134248, 6}, {3134248, 3195128, 5}, {3195128, 3287704, 6},
    {3287704, 3367964, 7}, {3367964, 3496040, 8}, {3496040, 3543444, 9}, {3543444, 3637216, 8},
    {3637216, 3718356, 7}, {3718356, 3834748, 6}, {3834748, 3894120, 5},
};

// The phrases: each cut has its own rectangle, and its first 10,000
// positions are blacked out by a blink. The spans follow each other.
struct PresSpan {
  int from, below, slot;
  float x, y, w, h;
};
inline constexpr PresSpan kPresSpans[] = {
    {3988164, 4152088, 10, 64, 128, 512, 128},  {4152088, 4211768, 11, 192, 160, 256, 64},
    {4211768, 4350172, 12, 128, 138, 400, 100}, {4350172, 4510692, 11, 104, 138, 600, 150},
    {4510692, 4558304, 12, 192, 160, 256, 64},  {4558304, 4698580, 10, 128, 138, 400, 100},
    {4698580, 4870680, 12, 64, 128, 512, 128},  {4870680, 4910152, 10, 192, 160, 256, 64},
    {4910152, 5090092, 11, 128, 138, 400, 100},
};

inline constexpr int kScene1FadeStart = 5100000;  // the closing black wash starts here
