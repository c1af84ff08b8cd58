// scenes: the five parts of the show.
//
// Each scene has a loader, called once during start-up in order 1..5, that
// pulls its pictures and models out of the archive into texture slots and
// model globals, and a drawer, called by the frame dispatcher once per frame
// while the music position lies inside the scene's range. Drawers read the
// frame's clock globals (frameMusicPos, frameTicks, modelTime) and keep their
// own animation state in process-wide globals that are never reset: the show
// runs once, forwards.
//
// Loaders trust the archive: a missing asset leaves an empty texture or model
// behind and the scene draws what it has.
#pragma once

void LoadScene1();  // pictures of the opening
void LoadScene2();
void LoadScene3();
void LoadScene4();
void LoadScene5();  // credits, greetings and the ending

void DrawScene1();  // one frame of each scene, into the current GL context
void DrawScene2();
void DrawScene3();
void DrawScene4();
void DrawScene5();
