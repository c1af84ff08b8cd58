// Scene 5's data: what it loads, and the soundtrack positions of its
// credits, greetings pulse, caption and blackout. Read by the scene itself,
// the content generators and the tests.
#pragma once

#include "scenes/scene3_data.h"
#include "scenes/slot_asset.h"

// Slot pictures in load order. Scene 5 also draws slots 1 and 4 (scene 1's)
// and 17 (scene 3's).
// One slot per line, like the upload calls they stand for.
// clang-format off
inline constexpr SlotAsset kScene5Slots[] = {
    PlainTexture(0, "pelko.tga", 256, 64, 49),
    PlainTexture(0, "velmasto.tga", 256, 128, 50),
    TintMask(0, 0, 0, "pelkobl.tga", 256, 64, 51),
    TintMask(0, 0, 0, "velmastobl.tga", 256, 128, 52),
    PlainTexture(0, "end.tga", 128, 32, 53),
    // The greetings' shadow: the mask of scene 3's greetings picture (slot
    // 17), at a size of its own.
    TintMask(0, 0, 0, kGreetsPicture, 128, 128, 54),
};
// clang-format on
inline constexpr char kScene5ModelName[] = "demo.3ds";
inline constexpr SceneAssets kScene5Assets = {kScene5Slots, CountOf(kScene5Slots),
                                              kScene5ModelName};

// A credit: a half-transparent black shadow, then the picture, both shown on
// every frame after the music has passed the threshold.
struct Scene5Credit {
  int above;
  float shadowX, shadowY, x, y, w, h;
  int shadowSlot, slot;
};
inline constexpr Scene5Credit kCredits[] = {
    {19890936, 386, 2, 384, 0, 256, 64, 51, 49},   // upper right
    {19514176, 2, 352, 0, 354, 256, 128, 52, 50},  // lower left
    {20225184, 162, 2, 161, 0, 256, 32, 4, 1},     // top centre
};

// Sizes of the greetings picture by position (from inclusive, below
// exclusive). Outside every entry the picture keeps its last size.
struct GreetsPulse {
  int from, below;
  float w, h;
};
inline constexpr GreetsPulse kGreetsPulses[] = {
    {26664244, 26736388, 200, 200}, {26736388, 26796288, 256, 256}, {26796288, 26898956, 156, 156},
    {26898956, 27005520, 226, 226}, {27005520, 27083156, 256, 256}, {27083156, 27115804, 106, 106},
    {27115804, 27193084, 226, 226}, {27193084, 27278576, 126, 126}, {27278576, 27366816, 246, 246},
    {27366816, 27439944, 186, 106}, {27439944, 27471748, 106, 196}, {27471748, 27633708, 226, 226},
    {27633708, 27707816, 206, 126}, {27707816, 27790132, 126, 206}, {27790132, 27822672, 126, 126},
    {27822672, 27888896, 200, 200}, {27888896, 27981728, 226, 226}, {27981728, 28075788, 106, 106},
    {28075788, 28118916, 156, 156}, {28118916, 28208916, 176, 176}, {28208916, 28324976, 246, 246},
    {28324976, 28420280, 136, 136}, {28420280, 28462832, 166, 166}, {28462832, 28571348, 186, 186},
    {28571348, 28690372, 246, 246}, {28690372, 28770352, 106, 56},  {28770352, 28855272, 116, 226},
    {28855272, 28885420, 246, 246}, {28885420, 28947908, 216, 216},
};

inline constexpr int kGreetsAbove = 26555488;   // greetings shown after this position
inline constexpr int kCaptionFrom = 29310988;   // caption and its veil from here
inline constexpr int kBlackoutFrom = 29911772;  // blackout and volume steps from here
