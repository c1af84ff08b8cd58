// Texture slots: decode picture (and mask), combine alpha, bind, upload.
#include "image/texture.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdio>
#include <cstring>

#include "image/image.h"

unsigned int textureIds[kTextureSlots];  // GL texture names by slot, from glGenTextures at start-up

// Paths are composed in a fixed buffer of this size, terminator included.
constexpr size_t kPathBufferSize = 84;
static const char kPictureDir[] = "xxx\\";    // archive folder of the slot pictures
static const char kMaskDir[] = "xxx\\mask-";  // the same folder, mask members

// path := prefix + name; false (with a warning) if it would not fit.
static bool ComposePath(char (&path)[kPathBufferSize], const char* prefix, const char* name) {
  size_t prefixLength = std::strlen(prefix);
  size_t nameLength = std::strlen(name);
  if (prefixLength + nameLength >= kPathBufferSize) {
    std::fprintf(stderr, "texture: name too long for the archive path: %s\n", name);
    return false;
  }
  std::memcpy(path, prefix, prefixLength);
  std::memcpy(path + prefixLength, name, nameLength + 1);
  return true;
}

// Decodes prefix + name into `image` (which starts all zero); false if nothing came out.
static bool DecodeMember(const char* prefix, const char* name, ImageData* image) {
  char path[kPathBufferSize];
  if (!ComposePath(path, prefix, name)) return false;
  LoadImageFile(path, image);  // warns itself when the member does not decode
  return image->pixels != nullptr;
}

static bool ValidSlot(int slot, const char* name) {
  if (slot >= 0 && slot < kTextureSlots) return true;
  std::fprintf(stderr, "texture: slot %d out of range for %s\n", slot, name);
  return false;
}

static size_t PixelCount(const ImageData& image) {
  return static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
}

// Alpha of every picture pixel := byte 0 (grey, or red) of the mask pixel at
// the same index; the picture's colour bytes stay.
static void ApplyMask(ImageData* picture, const ImageData& mask) {
  size_t count = PixelCount(*picture);
  for (size_t i = 0; i < count; ++i) {
    unsigned int alpha = GetPixel(&mask, i) & 0xFFu;
    PutPixel(picture, i, (GetPixel(picture, i) & 0x00FFFFFFu) | alpha << 24);
  }
}

// Binds the slot and uploads the picture. Only mipmapFlag 1 builds mipmaps.
// The picture's own size is what gets uploaded: the caller's width and height
// are what the picture is expected to be, and a mismatch is worth a warning.
static void UploadSlot(int mipmapFlag, const ImageData& picture, int width, int height, int slot,
                       const char* name) {
  if (picture.width != width || picture.height != height)
    std::fprintf(stderr, "texture: %s is %d x %d, expected %d x %d; uploading its own size\n", name,
                 picture.width, picture.height, width, height);
  glBindTexture(GL_TEXTURE_2D, textureIds[slot]);
  if (mipmapFlag == 1) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gluBuild2DMipmaps(GL_TEXTURE_2D, 4, picture.width, picture.height, GL_RGBA, GL_UNSIGNED_BYTE,
                      picture.pixels);
  } else {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, 4, picture.width, picture.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 picture.pixels);
  }
}

void LoadTexture(int mipmapFlag, int maskFlag, const char* name, int width, int height, int slot) {
  if (!ValidSlot(slot, name)) return;
  ImageData picture = {};
  if (!DecodeMember(kPictureDir, name, &picture)) return;
  if (maskFlag == 1) {
    ImageData mask = {};
    if (!DecodeMember(kMaskDir, name, &mask)) return;
    if (PixelCount(mask) < PixelCount(picture)) {
      std::fprintf(stderr, "texture: mask of %s has fewer pixels than the picture\n", name);
      return;
    }
    ApplyMask(&picture, mask);
  }
  UploadSlot(mipmapFlag, picture, width, height, slot, name);
}

void LoadPlainTexture(int mipmapFlag, const char* name, int width, int height, int slot) {
  if (!ValidSlot(slot, name)) return;
  ImageData picture = {};
  if (!DecodeMember(kPictureDir, name, &picture)) return;
  UploadSlot(mipmapFlag, picture, width, height, slot, name);
}

void LoadTintMask(int red, int green, int blue, const char* name, int width, int height, int slot) {
  if (!ValidSlot(slot, name)) return;
  ImageData mask = {};
  if (!DecodeMember(kMaskDir, name, &mask)) return;
  unsigned int colour = (red & 0xFFu) | (green & 0xFFu) << 8 | (blue & 0xFFu) << 16;
  size_t count = PixelCount(mask);
  for (size_t i = 0; i < count; ++i)
    PutPixel(&mask, i, colour | (GetPixel(&mask, i) & 0xFFu) << 24);
  UploadSlot(1, mask, width, height, slot, name);
}
