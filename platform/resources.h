// Resources of the program's module: dialog templates, bitmaps and icons, found by
// name with letters compared whatever their case ("derevi1" finds "DEREVI1").
//
// The program describes its resources in tables (shell/resources.cpp) and hands them
// over once with SetModuleResources before the first dialog. Pictures are not stored
// as files: each has a procedure that paints it into a buffer the first time it is
// needed, and the buffer lives until the process ends.
#pragma once

#include "platform/win.h"

// One control of a dialog template; position and size in dialog units.
struct DialogControl {
  int id;
  const char* kind;  // "BUTTON" (push button) or "STATIC" (with SS_BITMAP: a picture)
  const char* text;  // button caption, or the bitmap's resource name
  UINT style;
  int x, y, width, height;
};

struct DialogTemplate {
  const char* name;
  UINT style;
  UINT exStyle;
  int x, y, width, height;  // dialog units
  const char* caption;
  const char* fontName;
  int fontPoints;
  const DialogControl* controls;
  int controlCount;
};

// A picture: `paint` fills width * height pixels, top row first, 3 bytes each (red,
// green, blue).
struct BitmapResource {
  const char* name;
  int width, height;
  void (*paint)(unsigned char* rgb);
};

// An icon: `paint` fills width * height palette indices, top row first, and the
// 256-entry palette (3 bytes each); index 0 is transparent.
struct PlatformIcon {
  const char* name;
  int width, height;
  void (*paint)(unsigned char* indices, unsigned char* palette);
};

struct ModuleResources {
  const DialogTemplate* dialogs;
  int dialogCount;
  const BitmapResource* bitmaps;
  int bitmapCount;
  const PlatformIcon* icons;
  int iconCount;
};

// Makes `resources` (not copied) the program module's resources.
void SetModuleResources(const ModuleResources* resources);

const DialogTemplate* FindDialogTemplate(HINSTANCE instance, const char* name);
const BitmapResource* FindBitmap(const char* name);

// The painted pixels of a bitmap (RGB, top row first) or of an icon (RGBA), made on
// first use.
const unsigned char* BitmapPixels(const BitmapResource* bitmap);
const unsigned char* IconPixels(const PlatformIcon* icon);

// Dialog units to pixels for the dialogs' font: 8-point "Helv" has an average
// character width of 6 and a height of 13 pixels; a horizontal unit is a quarter of
// the width and a vertical unit an eighth of the height, rounded to nearest.
constexpr int kDialogBaseX = 6;
constexpr int kDialogBaseY = 13;
inline int DialogUnitsToPixelsX(int units) { return (units * kDialogBaseX * 2 + 4) / 8; }
inline int DialogUnitsToPixelsY(int units) { return (units * kDialogBaseY * 2 + 8) / 16; }
