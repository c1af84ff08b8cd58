// The program's resources: the startup dialog "DEREVI1", the about box "ABOUT", the
// bitmaps "MAINVEX" (256 x 64) and "VEXYABOUT" (299 x 398) and the icon "VEX" (48 x 48,
// 256 colours). The pictures are painted by code on first use.
#pragma once

#include "platform/resources.h"

extern const ModuleResources vexResources;

// Paints the program's icon at `size` x `size` pixels (palette indices, top row first,
// index 0 transparent, and the 256-colour palette): at 48 the icon "VEX" itself, at
// larger sizes the same design drawn finer, for the desktop's icon theme.
void PaintVexIcon(int size, unsigned char* indices, unsigned char* palette);
