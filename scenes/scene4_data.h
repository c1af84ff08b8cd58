// Scene 4's data: what it loads, its beat windows and the positions where
// its layers come and go. Read by the scene itself, the content generators
// and the tests.
#pragma once

#include "scenes/slot_asset.h"
#include "timeline/show.h"

// Slot pictures in load order.
// One slot per line, like the upload calls they stand for.
// clang-format off
inline constexpr SlotAsset kScene4Slots[] = {
    Texture(0, 0, "4state.tga", 512, 256, 21),
    Texture(0, 1, "kiki.tga", 512, 64, 22),
    Texture(0, 1, "kiki1.tga", 128, 64, 23),
    Texture(0, 0, "superblack.tga", 4, 4, 24),
    Texture(0, 0, "ganja0.tga", 64, 64, 25),
    Texture(0, 0, "ganja1.tga", 64, 64, 26),
    Texture(0, 0, "ganja2.tga", 64, 64, 27),
    Texture(0, 0, "ganja3.tga", 64, 64, 28),
    Texture(0, 0, "ganja4.tga", 64, 64, 29),
    TintMask(255, 255, 255, "blured-1ghz.tga", 256, 32, 30),
    TintMask(255, 255, 255, "blured-prod.tga", 256, 32, 31),
    TintMask(255, 255, 255, "blured-vodka.tga", 256, 32, 32),
    TintMask(255, 255, 255, "blured-beer.tga", 256, 32, 33),
    TintMask(255, 255, 255, "blured-orgos.tga", 256, 32, 34),
    Texture(0, 1, "supergirl.tga", 128, 128, 35),
    PlainTexture(0, "tears.tga", 256, 256, 36),
    PlainTexture(0, "tears2.tga", 256, 256, 37),
    PlainTexture(0, "tears3.tga", 256, 256, 38),
    PlainTexture(1, "prizes.tga", 128, 32, 39),
    PlainTexture(1, "q.tga", 64, 64, 40),
    PlainTexture(1, "oblom.tga", 256, 32, 41),
    TintMask(0, 0, 0, "r0.tga", 32, 32, 42),
    TintMask(0, 0, 0, "r1.tga", 32, 32, 43),
    TintMask(0, 0, 0, "r2.tga", 32, 32, 44),
    TintMask(0, 0, 0, "r3.tga", 32, 32, 45),
    TintMask(0, 0, 0, "r4.tga", 32, 32, 46),
    TintMask(0, 0, 0, "r5.tga", 32, 32, 47),
    PlainTexture(1, "textfile.tga", 1024, 16, 48),
};
// clang-format on
inline constexpr char kScene4ModelName[] = "smile.3ds";
inline constexpr SceneAssets kScene4Assets = {kScene4Slots, CountOf(kScene4Slots),
                                              kScene4ModelName};

// Beat windows (10,000 positions from each start). A flash makes the strips
// fully opaque; a model beat (index = its flag) advances beatCount once.
constexpr int kScene4Beats = 17;
struct Scene4Beat {
  int start;
  bool flash;
  int modelBeat;  // -1: no model beat
};
inline constexpr Scene4Beat kBeats[] = {
    {9626384, true, 0},   {9714160, true, 1},   {9790676, true, 2},   {9838048, true, 3},
    {9890824, true, 4},   {9980896, false, 5},  {10070884, true, 6},  {10144028, true, 7},
    {10180136, true, 8},  {10242840, true, 9},  {10336292, true, 10}, {10425040, true, 11},
    {10480404, true, 12}, {10537340, true, 13}, {10591136, true, 14}, {10684964, true, 15},
    {10777560, true, 16}, {10842388, true, -1}, {10890432, true, -1}, {10939556, true, -1},
    {11046560, true, -1}, {16134948, true, -1},
};

// Positions where layers come and go.
inline constexpr int kSupergirlFrom = 10777560;  // picture at the left from here on
inline constexpr int kModelBelow = 10840332;     // the model is drawn only before this
inline constexpr int kPrizesFrom = kSupergirlFrom, kPrizesBelow = 11777560;
inline constexpr int kQFrom = 11277560, kQBelow = 12277560;
inline constexpr int kOblomFrom = kPrizesBelow, kOblomBelow = 12453380;
inline constexpr int kTearsFrom = kOblomBelow;
inline constexpr int kCrawlFrom = 15274352;
inline constexpr int kWipeFrom = 17626944, kWipeBelow = kSceneEnds[3];  // to the scene's end
