// A small archive with everything the five scenes load, made so that a probe
// pixel tells which layer is on top.
//
// Every slot's picture is one flat colour of its own (SlotColor), 24-bit, so
// an opaque sprite comes out in exactly that colour. Masks have simple known
// shapes (see MaskShape in the .cpp):
//   - picture masks (LoadTexture with a mask): opaque except the right
//     quarter of the picture, which is transparent;
//   - "upbeat" (scene 1's black overlay): opaque bands in the top and bottom
//     quarters, transparent between;
//   - wipe tiles r0..r4: opaque in the columns x < 5 (k + 1) of each 32 x 32
//     tile; r5 wholly transparent (so a drawn r5 tile would show);
//   - strips "blured-*": opaque in the left eighth only, so each strip is a
//     narrow bar at its left end;
//   - every other tint mask: wholly opaque.
// Every scene's model is the same square facing its camera in the middle of
// the screen, about 152 pixels across at 640 x 480, in the flat colour
// kModelColor, with keyframes 0 to kModelLastFrame. The soundtrack is a steady
// 440 Hz tone at 44,100 Hz stereo made with lame.
#pragma once

#include <string>

struct Rgb {
  int r, g, b;
};

constexpr Rgb kModelColor = {90, 40, 70};
constexpr int kModelLastFrame = 10;

// The flat colour of a slot's picture; the red channels of slots 0..59 are
// all different and every channel lies in 20..120.
Rgb SlotColor(int slot);

// Writes the archive to `path` (scrambled, as the show reads it) with a
// soundtrack of `soundSeconds`. Returns an empty string, or what went wrong.
std::string WriteSceneArchive(const std::string& path, int soundSeconds = 4);
