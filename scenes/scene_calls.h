// The scenes as start-up and the frame dispatcher call them (library vex_scenes):
// the five loaders, run once at start-up, and the five drawers, one per frame.
//
// A seam: the dispatcher's own test links stand-in drawers instead of vex_scenes,
// so the dispatcher is tested without GL. scenes/scenes.h has the rest of the
// scenes' contract (what loaders and drawers do, and the scenes' state).
#pragma once

// Each loader walks its scene's table (scenes/sceneN_data.h): the slot
// pictures in table order, then the model.
void LoadScene1();  // slots 1-12
void LoadScene2();  // slots 13-15
void LoadScene3();  // slots 16-20
void LoadScene4();  // slots 21-48
void LoadScene5();  // slots 49-54
void LoadScenes();  // LoadScene1 to LoadScene5, in that order

void DrawScene1();  // opening: doubled model, two picture sequences, fade
void DrawScene2();  // solid-and-line model that lurches on ten blinks
void DrawScene3();  // additive model behind a plane with a spinning propeller
void DrawScene4();  // strips, beat-driven model, crawl, tears, tiled wipe
void DrawScene5();  // credits, greetings pulse, caption, blackout, volume fade
