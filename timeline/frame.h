// The frame dispatcher, as the frame loop calls it (library vex_dispatch).
//
// A seam: the shell's tests link their own stand-in instead of vex_dispatch. The
// dispatcher itself draws through scenes/scene_calls.h.
#pragma once

// One frame: reads the clock once, draws the scene of this position. Returns 1 while
// the show goes on, 0 once the position reached kShowEndPos (nothing is drawn then).
int RenderFrame();
