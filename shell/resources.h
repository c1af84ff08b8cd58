// The program's resources: the startup dialog "DEREVI1", the about box "ABOUT", the
// bitmaps "MAINVEX" (256 x 64) and "VEXYABOUT" (299 x 398) and the icon "VEX" (48 x 48,
// 256 colours). The pictures are painted by code on first use.
#pragma once

#include "platform/resources.h"

// Control ids of the startup dialog and the about box, shared by the templates and
// the dialog procedures.
enum DialogControlId : int {
  kPictureControl = 100,  // the bitmap of either dialog
  kAboutButton = 201,     // "???": the about box
  kExitButton = 202,      // "xxx": ends the program
  kHomePageButton = 203,  // "www": the home page in the browser
  kMode640x480x32 = 601,  // "640x480 fullscreen 32bit(the best)"
  kMode800x600x32 = 602,  // "800x600 fullscreen 32bit"
  kMode640x480x16 = 603,  // "640x480 fullscreen 16bit"
  kModeWindowed = 604,    // "windowed mode"
};

extern const ModuleResources vexResources;

// Paints the program's icon at `size` x `size` pixels (palette indices, top row first,
// index 0 transparent, and the 256-colour palette): at 48 the icon "VEX" itself, at
// larger sizes the same design drawn finer, for the desktop's icon theme.
void PaintVexIcon(int size, unsigned char* indices, unsigned char* palette);
