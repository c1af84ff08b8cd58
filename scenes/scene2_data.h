// Scene 2's data: what it loads, and the soundtrack positions of its blinks
// and jumps. Read by the scene itself, the content generators and the tests.
#pragma once

#include "scenes/slot_asset.h"

// Slot pictures in load order.
// One slot per line, like the upload calls they stand for.
// clang-format off
inline constexpr SlotAsset kScene2Slots[] = {
    Texture(0, 0, "antimoney.tga", 512, 64, 13),
    Texture(0, 0, "killb.tga", 512, 256, 14),
    Texture(0, 1, "antidown.tga", 512, 128, 15),
};
// clang-format on
inline constexpr char kScene2ModelName[] = "drugs.3ds";
inline constexpr SceneAssets kScene2Assets = {kScene2Slots, CountOf(kScene2Slots),
                                              kScene2ModelName};

// Window starts (10,000 positions each) that black out the frame, tested in
// this order.
inline constexpr int kBlinkStarts[] = {5404880, 5493100, 5566668, 5758560, 5877904,
                                       5920524, 6142580, 6245584, 6311288, 6353028};

// Window starts of the jumps, in the order they are tested; entry i uses
// jumpPending[i]. The blink at 6,245,584 has no jump. The jump at 6,142,580
// is tested last although it falls earlier; the windows don't overlap, so a
// frame makes at most one jump whatever the order.
constexpr int kScene2Jumps = 9;
inline constexpr int kJumpStarts[kScene2Jumps] = {
    kBlinkStarts[0], kBlinkStarts[1], kBlinkStarts[2], kBlinkStarts[3], kBlinkStarts[4],
    kBlinkStarts[5], kBlinkStarts[8], kBlinkStarts[9], kBlinkStarts[6]};
