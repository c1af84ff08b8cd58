// scenes: the five parts of the show.
//
// Each scene has a loader and a drawer.
//
// Loaders run once during start-up, in order 1..5, on the main thread with
// the GL context current and the archive open. They fill the scene's fixed
// texture slots (1-12 scene 1, 13-15 scene 2, 16-20 scene 3, 21-48 scene 4,
// 49-54 scene 5; scene 5 also draws slots 1, 4 and 17 that scenes 1 and 3
// upload) and load the scene's 3DS model. They trust the archive and report
// nothing: a missing member leaves an empty texture or model behind and the
// scene draws what it has.
//
// Drawers run once per frame while frameMusicPos lies in the scene's span
// (the dispatcher in timeline/ decides). Each draws one whole frame: clears,
// sets its projections, draws its layers and model, and flushes; the caller
// swaps. Cues are fixed byte positions of the decoded soundtrack compared
// with frameMusicPos; motion is frameTicks times fixed rates, so the picture
// moves at the same pace at any frame rate. A cue window that no frame falls
// into is simply missed.
//
// Scene state is process-wide, starts at fixed values and is never reset: the
// show runs once, forwards. The globals are listed here so that tools and
// tests can look at (and set up) a scene's state.
#pragma once

#include "model3ds/model3ds.h"
#include "scenes/scene2_data.h"
#include "scenes/scene4_data.h"
#include "scenes/scene_calls.h"

// The loaders and drawers are in scenes/scene_calls.h.

// Scene 1
extern ModelData scene1Model;  // the scene's model
extern float scene1Fade;  // opacity of the closing black wash, +0.02 per tick from kScene1FadeStart

// Scene 2
extern ModelData scene2Model;           // the scene's model
extern float scene2ModelTime;           // model clock: ticks, plus 20 x the frame's ticks per jump
extern bool scene2FirstFrame;           // true until the scene's first frame ran
extern bool jumpPending[kScene2Jumps];  // one per beat jump; cleared when the jump is made

// Scene 3
extern ModelData spiritModel;  // the scene's model
extern float propellerAngle;   // degrees, -10 per tick (clockwise on screen)

// Scene 4 (all floats grow from 0 by frameTicks times fixed rates)
extern ModelData smileModel;           // the scene's model
extern bool scene4Started;             // set by the scene's first frame
extern bool beatFlags[kScene4Beats];   // one-shot flag per model beat
extern float beatCount;                // model beats counted so far: the model's time
extern float beatAlpha;                // strip opacity of this frame: 0.7, or 1.0 on a flash
extern float stripScroll;              // strip scroll, 0.8 per tick
extern float cornerFrame;              // corner animation frame, 0.05 per tick (5 frames)
extern float tearsFrame;               // tears animation frame, 0.1 per tick (3 frames)
extern float crawlScroll;              // crawl offset, -4 per tick while shown
extern float prizesGrow, prizesAlpha;  // first growing picture: +0.1 size, +0.005 opacity per tick
extern float qGrow, qAlpha;            // second: +0.15, +0.007
extern float oblomGrow, oblomAlpha;    // third: +0.2, +0.01
extern float wipeStep;                 // tiled wipe step, 0.3 per tick; 5 or more is full black

// Scene 5
extern ModelData demoModel;   // the scene's model
extern bool scene5Started;    // true until the scene's first frame ran
extern float greetsSize[2];   // width, height of the greetings picture
extern float endCaptionFade;  // opacity of the closing caption, 0.05 per tick
extern float blackoutFade;    // opacity of the final blackout, 0.05 per tick; drives the volume
