// The frame loop's own cost per pass: message peek (with the device's event pump),
// the tests, and the swap call, with a frame that draws nothing.
//
//   bench_program_loop [sdl]
//
// Without an argument the window services run on the scripted device (the generic
// layer alone). With "sdl" they run on SDL2 with a real 640 x 480 GL window (needs a
// display, e.g. under xvfb-run), so the figure includes SDL's event polling and the
// driver's buffer swap.
#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/device.h"
#include "platform/fake_device.h"
#include "shell/resources.h"
#include "shell/shell.h"
#include "timeline/frame.h"
#include "timeline/startup.h"
#include "timeline/timeline.h"

constexpr int kFrames = 20000;
constexpr int kSdlFrames = 2000;
static int framesLeft = 0;

void SetupRenderState() {}
void StartDemo() {}
int RenderFrame() { return --framesLeft > 0 ? 1 : 0; }

int main(int argc, char** argv) {
  const bool sdl = argc > 1 && std::strcmp(argv[1], "sdl") == 0;
  if (!sdl) UseFakeDevice();
  SetModuleResources(&vexResources);
  if (!OpenDisplayWindow(kShowTitle, 640, 480, 0, false)) return 1;
  framesLeft = sdl ? kSdlFrames : kFrames;
  const int frames = framesLeft;
  MSG msg = {};
  const auto start = std::chrono::steady_clock::now();
  RunFrameLoop(&msg);
  const double ns =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s device: %d passes, %.0f ns per pass (%.0f passes per second)\n",
              sdl ? "SDL2" : "scripted", frames, ns / frames, frames * 1e9 / ns);
  if (sdl) PlatformShutdown();
  return 0;
}
