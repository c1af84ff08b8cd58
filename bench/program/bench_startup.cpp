// Start-up and clock costs of the show, measured in-process.
//
//   bench_program_startup [FOLDER]
//
// 1. From choosing a mode to the first frame: OpenDisplayWindow in windowed mode
//    (arena, archive, GL defaults, loading picture, the five scene loaders, the
//    soundtrack positioned to byte 1,360,000, the clock) and the first RenderFrame, on
//    FOLDER/party.dat, or on a small test archive (loading picture and a LAME
//    soundtrack) made with datpack when no folder is given. The window services run on
//    the scripted device and GL on OSMesa, so the native window and context creation
//    are not in the figure.
// 2. The clock thread's CPU use: its own CPU time over 3 seconds of polling the
//    playing soundtrack, as a share of one core.
// One start-up per process: the arena and the scenes' state are made once.
#include <GL/gl.h>
#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include "platform/fake_device.h"
#include "platform/offscreen/offscreen.h"
#include "scenes/show_data.h"
#include "shell/resources.h"
#include "shell/shell.h"
#include "timeline/frame.h"
#include "timeline/timeline.h"

static std::string MakeTestArchive() {
  char pattern[] = "/tmp/vex-bench-XXXXXX";
  if (!mkdtemp(pattern)) return "";
  const std::string dir = pattern;
  const std::string size =
      std::to_string(kLoadingPicture.width) + "x" + std::to_string(kLoadingPicture.height);
  const std::string make =
      "cd " + dir + " && convert -size " + size +
      " gradient:orange-navy -type TrueColor -depth 8 -compress none loading.tga && ffmpeg "
      "-loglevel error -f lavfi -i \"sine=frequency=440:duration=30\" -ac 2 -ar 44100 tone.wav "
      "&& lame --quiet -b 128 tone.wav soundtrack.mp3 && " VEX_DATPACK " pack party.dat 'xxx\\" +
      kLoadingPicture.name + "=loading.tga' '" + kSoundtrackMember + "=soundtrack.mp3' >/dev/null";
  return std::system(make.c_str()) == 0 ? dir : "";
}

static double ThreadSeconds(clockid_t clock) {
  timespec t;
  clock_gettime(clock, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : MakeTestArchive();
  if (folder.empty() || chdir(folder.c_str()) != 0) {
    std::fprintf(stderr, "bench_program_startup: no archive folder\n");
    return 1;
  }
  if (!getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
  UseFakeDevice();
  SetModuleResources(&vexResources);
  if (!OffscreenOpen(640, 480)) return 1;

  // 1. Mode chosen -> first frame.
  const auto chosen = std::chrono::steady_clock::now();
  if (!OpenDisplayWindow(kShowTitle, 640, 480, 0, false)) return 1;
  const auto opened = std::chrono::steady_clock::now();
  RenderFrame();
  glFinish();
  const auto firstFrame = std::chrono::steady_clock::now();
  auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
  std::printf("archive: %s/party.dat\n", folder.c_str());
  std::printf("mode chosen to display open (all loaded, music on): %8.1f ms\n", ms(chosen, opened));
  std::printf("mode chosen to first frame drawn:                   %8.1f ms\n",
              ms(chosen, firstFrame));

  // 2. The clock thread's CPU: a second clock thread on the same stream, measured by its
  // own CPU clock (the show's one is stopped first).
  clockRunning = 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  clockRunning = 1;
  const float ticksBefore = tickCount.load();
  std::thread clock(ClockThread, nullptr);
  clockid_t cpu;
  pthread_getcpuclockid(clock.native_handle(), &cpu);
  const double cpuBefore = ThreadSeconds(cpu);
  const auto wallBefore = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const double cpuUsed = ThreadSeconds(cpu) - cpuBefore;
  const double wall = ms(wallBefore, std::chrono::steady_clock::now()) / 1000.0;
  const float polls = tickCount.load() - ticksBefore;
  clockRunning = 0;
  clock.join();
  std::printf(
      "clock thread: %.0f polls in %.2f s (%.2f ms apart), %.3f ms CPU = %.4f%% of a core\n", polls,
      wall, wall * 1000 / polls, cpuUsed * 1000, 100.0 * cpuUsed / wall);
  if (argc <= 1) std::system(("rm -rf " + folder).c_str());
  return 0;
}
