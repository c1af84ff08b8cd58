// Texture slots and uploads: the 60 OpenGL textures that hold every overlay
// picture of the show, addressed by slot number 0 to 59.
//
// Slot map (each slot is uploaded once, at start-up):
//   0       loading picture
//   1-12    scene 1        13-15  scene 2        16-20  scene 3
//   21-48   scene 4        49-54  scene 5        55-59  never uploaded
// Model textures have their own names and do not use the slots.
//
// What it reads: the member "xxx\" + name for the picture and "xxx\mask-" +
// name for its mask, through LoadImageFile (image/image.h). A composed path
// must fit 84 bytes with its terminator (79 name characters with the picture
// prefix, 74 with the mask prefix).
//
// How it fails: a longer name, a slot outside 0-59, a picture or mask that
// does not decode, or a mask with fewer pixels than its picture leaves the
// slot without an upload and prints one warning line. When the decoded
// picture's size differs from the width and height the caller gives, the
// picture's own size is uploaded (with a warning), so no upload reads past
// its pixels.
//
// Uploads: flag value 1 means mipmaps (min filter GL_LINEAR_MIPMAP_LINEAR,
// gluBuild2DMipmaps); any other value means a single level (GL_LINEAR,
// glTexImage2D). Mag filter is always GL_LINEAR, internal format 4. Wrap,
// unpack alignment and texture environment are left at GL's defaults.
//
// Main thread only, with the GL context current and textureIds generated
// (glGenTextures(60, textureIds) at start-up).
#pragma once

constexpr int kTextureSlots = 60;

extern unsigned int textureIds[kTextureSlots];  // GL texture names, indexed by slot

// Picture with its own alpha (maskFlag != 1) or with the alpha taken from
// byte 0 (grey, or red) of the mask member's pixels (maskFlag == 1).
void LoadTexture(int mipmapFlag, int maskFlag, const char* name, int width, int height, int slot);

// Picture with its own alpha.
void LoadPlainTexture(int mipmapFlag, const char* name, int width, int height, int slot);

// Only the mask member is read: every texel gets the colour (red, green,
// blue, each 0-255) and the mask's byte 0 as alpha. Always mipmapped.
void LoadTintMask(int red, int green, int blue, const char* name, int width, int height, int slot);
