// Timeline and music: the start-up of the show, the clock thread and the frame
// dispatcher.
//
// The one timeline is the soundtrack's playback position in bytes of decoded audio.
// The clock thread polls it every kClockPollMs into musicBytePos and counts its polls
// in tickCount; RenderFrame copies both once per frame (frameMusicPos, frameTicks) and
// draws the scene whose span holds the position. Scenes compare frameMusicPos with
// fixed byte positions and scale their motion by frameTicks.
//
// This header is the clock and the shared state (library vex_timeline, below the
// scenes). Start-up (timeline/startup.h) and the frame dispatcher (timeline/frame.h)
// sit above the scenes, in vex_show and vex_dispatch.
//
// Start-up (inside the display window's opening, GL context current):
//   SetupRenderState: arena, archive "party.dat", GL defaults, the 60 texture names,
//     the loading picture drawn into the back buffer (the caller swaps);
//   StartDemo: the five scene loaders, the sound device, the soundtrack from the
//     archive played from byte kMusicStartPos, then the clock thread.
// Nothing of it is reported: a missing member or a failing sound device leaves the
// show running on what there is. A missing archive ends the program (FatalError).
//
// Threads: musicBytePos and tickCount have one writer, the clock thread; clockRunning
// has one, the main thread. They are atomics with relaxed order: no value depends on
// another. Everything else here is the main thread's.
#pragma once

#include <atomic>

#include "platform/bass.h"
#include "timeline/show.h"

// The start and end positions and the scene spans are in timeline/show.h.
constexpr int kArenaSize = 64000000;  // bytes of the scratch arena
constexpr int kClockPollMs = 14;      // the clock thread's poll period

// Shared with the clock thread.
extern std::atomic<int> musicBytePos;  // last polled position in bytes; 0 before the first poll
extern std::atomic<float> tickCount;   // clock polls so far, +1.0 per poll
extern std::atomic<int> clockRunning;  // 1 while the clock should run; the main thread clears it

// Main thread.
extern HSTREAM musicChannel;        // the soundtrack stream
extern unsigned char* musicBuffer;  // 3,000,000-byte arena block holding the MP3 file
extern int frameMusicPos;           // musicBytePos as read at the start of this frame
extern float frameTicks;            // ticks since the previous frame's reading
extern float prevTickCount;         // the previous frame's tickCount reading
extern int demoFinished;            // 1 once the end of the timeline was reached
extern float modelTime;             // the model clock the scenes share, 0.0 at start

// Starts ClockThread, detached: it is never joined, and ends at its next poll after
// clockRunning is cleared or with the process.
void StartClock();

// The clock thread's body: poll, count, sleep kClockPollMs, until clockRunning is 0.
// Its position query is BASS_ChannelGetPosition (platform/bass.h): the program links
// the audio layer for it (vex_platform, through vex_show), and the clock's own test
// links its scripted one instead.
// The parameter is ignored; the result is 0.
unsigned long ClockThread(void* parameter);
