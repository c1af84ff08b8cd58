// Frames per second of each scene on this machine's software renderer,
// against a baseline of the same size that only clears and draws one
// full-screen textured quad, so that the ratio holds across machines.
//
//   scene_bench [--here] [--flush] [WxH ...]      (default 640x480 800x600)
//
// Draws the scene tests' archive (flat pictures, no models), made afresh in a
// temporary folder, or with --here the party.dat of the current folder. Each
// scene is timed over kFrames frames
// spread evenly through its span of the timeline, drawn by the show's own
// dispatcher at 60 frames per second of virtual clock, each finished
// (glFinish) as a capture reads it back. Prints one line per scene and size.
// As in the capture tool, glFlush does nothing (headless/flush.cpp); with
// --flush it flushes and waits as in the program, for comparison.
#include <GL/gl.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "headless/headless_show.h"
#include "image/sprite.h"
#include "image/texture.h"
#include "platform/offscreen/offscreen.h"
#include "tests/support/scene_archive.h"
#include "timeline/frame.h"
#include "timeline/timeline.h"

namespace {

constexpr int kFrames = 300;
constexpr double kTicksPerFrame = 1000.0 / 60 / kClockPollMs;

// Wall time and the process's CPU time (all threads, the renderer's
// included). On a shared machine the wall rate follows the load; the rate per
// CPU second is the steadier figure.
struct Timer {
  std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
  std::clock_t cpu = std::clock();
};
struct Rate {
  double wallFps, cpuFps;
};
Rate RateSince(const Timer& t, int frames) {
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t.wall).count();
  const double cpu = static_cast<double>(std::clock() - t.cpu) / CLOCKS_PER_SEC;
  return {frames / wall, cpu > 0 ? frames / cpu : 0};
}

// The baseline: what any frame costs at least.
Rate BaselineFps() {
  const Timer start;
  for (int i = 0; i < kFrames; ++i) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    spriteRect = {0, 0, 640, 480, 1.0f};
    DrawSprite(spriteRect, textureIds[2]);
    glFinish();
  }
  return RateSince(start, kFrames);
}

Rate SceneFps(int scene, float& ticks) {
  const int from = scene == 0 ? kMusicStartPos : kSceneEnds[scene - 1];
  const int below = kSceneEnds[scene];
  const Timer start;
  for (int i = 0; i < kFrames; ++i) {
    musicBytePos.store(from + static_cast<int>(static_cast<long long>(below - from) * i / kFrames));
    ticks += static_cast<float>(kTicksPerFrame);
    tickCount.store(ticks);
    RenderFrame();
    glFinish();
  }
  return RateSince(start, kFrames);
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
    if (std::string(argv[i]) == "--flush") {
      headlessFlushes = true;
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

  // argv[0] may be relative to the folder left below, so take our own path first.
  static char self[4096];
  const ssize_t selfLength = readlink("/proc/self/exe", self, sizeof self - 1);
  if (selfLength <= 0) return 1;
  self[selfLength] = 0;
  if (!here) {
    static char dir[] = "/tmp/vex-scene-bench-XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) return 1;
    std::atexit([] {  // the scene archive and its folder go with this process
      std::remove((std::string(dir) + "/party.dat").c_str());
      rmdir(dir);
    });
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
      char command[sizeof self + 64];
      std::snprintf(command, sizeof command, "%s --here%s %dx%d", self,
                    headlessFlushes ? " --flush" : "", s.first, s.second);
      if (std::system(command) != 0) return 1;
    }
    return 0;
  }
  const int w = sizes[0].first, h = sizes[0].second;
  if (!OffscreenOpen(w, h)) return 1;
  StartShowHeadless();
  const Rate base = BaselineFps();
  std::printf("%dx%d baseline (clear + one textured quad): %.0f fps wall, %.0f per CPU second%s\n",
              w, h, base.wallFps, base.cpuFps, headlessFlushes ? " (glFlush flushes)" : "");
  float ticks = 0;
  for (int scene = 0; scene < kSceneCount; ++scene) {
    const Rate r = SceneFps(scene, ticks);
    std::printf("%dx%d scene %d: %.0f fps wall (%.2f of baseline), %.0f per CPU second (%.2f)\n", w,
                h, scene + 1, r.wallFps, r.wallFps / base.wallFps, r.cpuFps, r.cpuFps / base.cpuFps);
    std::fflush(stdout);
  }
  return 0;
}
