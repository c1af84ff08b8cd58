// Frames per second of each scene on this machine's software renderer,
// against a baseline of the same size that only clears and draws one
// full-screen textured quad, so that the ratio holds across machines.
//
//   scene_bench [--here] [WxH ...]      (default 640x480 800x600)
//
// Draws the scene tests' archive (flat pictures, no models), made afresh in a
// temporary folder, or with --here the party.dat of the current folder. Each
// scene is timed over kFrames frames
// spread evenly through its span of the timeline, drawn by the show's own
// dispatcher at 60 frames per second of virtual clock, each finished
// (glFinish) as a capture reads it back. Prints one line per scene and size.
#include <GL/gl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "image/sprite.h"
#include "image/texture.h"
#include "platform/offscreen/offscreen.h"
#include "tests/scenes/scene_archive.h"
#include "timeline/timeline.h"
#include "tools/capture/headless_show.h"

namespace {

constexpr int kFrames = 300;
constexpr double kTicksPerFrame = 1000.0 / 60 / kClockPollMs;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The baseline: what any frame costs at least.
double BaselineFps() {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kFrames; ++i) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    spriteRect = {0, 0, 640, 480, 1.0f};
    DrawSprite(spriteRect, textureIds[2]);
    glFinish();
  }
  return kFrames / Seconds(start);
}

double SceneFps(int scene, float& ticks) {
  const int from = scene == 0 ? kMusicStartPos : kSceneEnds[scene - 1];
  const int below = kSceneEnds[scene];
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kFrames; ++i) {
    musicBytePos.store(from + static_cast<int>(static_cast<long long>(below - from) * i / kFrames));
    ticks += static_cast<float>(kTicksPerFrame);
    tickCount.store(ticks);
    RenderFrame();
    glFinish();
  }
  return kFrames / Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::pair<int, int>> sizes;
  bool here = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--here") {
      here = true;
      continue;
    }
    int w = 0, h = 0;
    if (std::sscanf(argv[i], "%dx%d", &w, &h) != 2 || w < 1 || h < 1) {
      std::fprintf(stderr, "scene_bench: bad size %s\n", argv[i]);
      return 1;
    }
    sizes.push_back({w, h});
  }
  if (sizes.empty()) sizes = {{640, 480}, {800, 600}};

  if (!here) {
    static char dir[] = "/tmp/vex-scene-bench-XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) return 1;
    const std::string error = WriteSceneArchive("party.dat");
    if (!error.empty()) {
      std::fprintf(stderr, "scene_bench: %s\n", error.c_str());
      return 1;
    }
  }
  // The show starts once per process (arena, archive, textures), so each size
  // runs in a process of its own, in the folder chosen above.
  if (sizes.size() > 1) {
    for (const auto& s : sizes) {
      char command[1024];
      std::snprintf(command, sizeof command, "%s --here %dx%d", argv[0], s.first, s.second);
      if (std::system(command) != 0) return 1;
    }
    return 0;
  }
  const int w = sizes[0].first, h = sizes[0].second;
  if (!OffscreenOpen(w, h)) return 1;
  StartShowHeadless();
  const double base = BaselineFps();
  std::printf("%dx%d baseline (clear + one textured quad): %.0f fps\n", w, h, base);
  float ticks = 0;
  for (int scene = 0; scene < kSceneCount; ++scene) {
    const double fps = SceneFps(scene, ticks);
    std::printf("%dx%d scene %d: %.0f fps (%.2f of baseline)\n", w, h, scene + 1, fps, fps / base);
    std::fflush(stdout);
  }
  return 0;
}
