// The show's start-up on a small archive made by datpack (a loading picture and a
// LAME-encoded soundtrack), drawn into an OSMesa buffer: the loading picture, the GL
// defaults, the soundtrack started at byte 1,360,000 and the clock; a show without its
// soundtrack or a sound device; and the report of a missing archive.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "image/texture.h"
#include "platform/offscreen/offscreen.h"
#include "scenes/show_data.h"
#include "timeline/fatal.h"
#include "timeline/startup.h"
#include "timeline/timeline.h"

static std::string workDir;  // holds party.dat; the tests run in it

// A 512 x 256 24-bit TGA, rows stored bottom first: the upper half red, the lower blue.
static void WriteLoadingPicture(const std::string& path) {
  std::vector<unsigned char> tga(18, 0);
  tga[2] = 2;                                // uncompressed true colour
  tga[12] = 512 & 0xFF, tga[13] = 512 >> 8;  // width
  tga[14] = 256 & 0xFF, tga[15] = 256 >> 8;  // height
  tga[16] = 24;                              // bits per pixel; descriptor 0: bottom row first
  for (int row = 0; row < 256; ++row) {
    const bool upper = row >= 128;
    for (int x = 0; x < 512; ++x) {
      tga.push_back(upper ? 0 : 255);  // blue
      tga.push_back(0);                // green
      tga.push_back(upper ? 255 : 0);  // red
    }
  }
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(tga.data()), static_cast<std::streamsize>(tga.size()));
}

class Startup : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/vex-startup-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    workDir = pattern;
    WriteLoadingPicture(workDir + "/loading.tga");
    const std::string loading = std::string("'xxx\\") + kLoadingPicture.name + "=loading.tga'";
    const std::string make =
        "cd " + workDir +
        " && ffmpeg -loglevel error -f lavfi -i \"sine=frequency=330:duration=12\" -ac 2 "
        "-ar 44100 tone.wav && lame --quiet -b 128 tone.wav soundtrack.mp3 && " VEX_BINARY_DIR
        "/tools/datpack/datpack pack party.dat " +
        loading + " '" + kSoundtrackMember +
        "=soundtrack.mp3' >/dev/null && mkdir silent && " VEX_BINARY_DIR
        "/tools/datpack/datpack pack silent/party.dat " +
        loading + " >/dev/null";
    // Removed at exit rather than in TearDownTestSuite: the death test's child runs
    // this set-up too and ends by exit(1), which skips the tear-down.
    std::atexit([] { std::system(("rm -rf " + workDir).c_str()); });
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
  }
  void TearDown() override {
    // The clock thread is detached: wait until its count stands still for 100 ms (at
    // most 2 s), so that it never runs on into the next test on a busy machine.
    clockRunning = 0;
    float ticks = tickCount.load();
    for (int i = 0; i < 20; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (tickCount.load() == ticks) break;
      ticks = tickCount.load();
    }
    clockRunning = 1;
    BASS_Free();
  }
};

using Clock = std::chrono::steady_clock;

static double SecondsSince(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Waits until `done` holds, checking every 5 ms, for at most 5 s (a busy machine may
// start the clock thread late); false when it never did.
template <typename Condition>
static bool WaitFor(Condition done) {
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST_F(Startup, LoadingPictureAndDefaultsThenMusicAndClock) {
  ASSERT_EQ(chdir(workDir.c_str()), 0);
  ASSERT_TRUE(OffscreenOpen(640, 480));
  SetupRenderState();

  // The picture fills the screen, right way up.
  std::vector<unsigned char> rgba(640 * 480 * 4);
  OffscreenReadPixels(rgba.data());
  auto pixel = [&](int x, int y) { return &rgba[(static_cast<size_t>(y) * 640 + x) * 4]; };
  for (const int x : {2, 320, 637}) {
    EXPECT_GT(pixel(x, 5)[0], 200) << "top is red at x " << x;
    EXPECT_LT(pixel(x, 5)[2], 50);
    EXPECT_GT(pixel(x, 474)[2], 200) << "bottom is blue at x " << x;
    EXPECT_LT(pixel(x, 474)[0], 50);
  }

  GLfloat clear[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_EQ(clear[0] + clear[1] + clear[2], 0.0f);
  EXPECT_EQ(clear[3], 1.0f);
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  GLint shade;
  glGetIntegerv(GL_SHADE_MODEL, &shade);
  EXPECT_EQ(shade, GL_SMOOTH);
  GLfloat projection[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  EXPECT_FLOAT_EQ(projection[0], 1.0f);
  EXPECT_FLOAT_EQ(projection[5], 1.33f) << "frustum -1..1 at 1, y scaled by 1.33";
  EXPECT_NEAR(projection[10], -1501.0f / 1499.0f, 1e-5);
  std::set<unsigned int> names(textureIds, textureIds + kTextureSlots);
  EXPECT_EQ(names.size(), static_cast<size_t>(kTextureSlots));
  EXPECT_EQ(names.count(0u), 0u) << "all 60 names generated";

  setenv("SDL_AUDIODRIVER", "dummy", 1);
  tickCount = 0.0f;
  musicBytePos = 0;
  const Clock::time_point started = Clock::now();
  StartDemo();
  ASSERT_NE(musicChannel, 0u) << "the soundtrack came out of the archive and decodes";
  EXPECT_GE(BASS_ChannelGetPosition(musicChannel), static_cast<unsigned int>(kMusicStartPos));
  EXPECT_TRUE(WaitFor([] { return tickCount.load() > 0.0f; })) << "the clock thread runs";
  const int position = musicBytePos.load();
  // No faster than real time since the start (a quarter second for the device's buffers).
  const double limit = kMusicStartPos + kBytesPerSecond * (SecondsSince(started) + 0.25);
  EXPECT_GE(position, kMusicStartPos) << "scene 1 starts partway into the music";
  EXPECT_LT(position, limit);
  OffscreenClose();
}

// An archive without the soundtrack, on a machine without a sound device: one line for
// each, and the position runs on from byte 1,360,000 in real time, so the show will
// reach its end. (It stayed at -1, scene 1, until Escape.)
TEST_F(Startup, WithoutSoundtrackOrSoundDeviceTheShowRunsOnSilently) {
  ASSERT_EQ(chdir((workDir + "/silent").c_str()), 0);
  ASSERT_TRUE(OffscreenOpen(64, 48));
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  SetupRenderState();
  testing::internal::CaptureStderr();
  musicBytePos = 0;
  const Clock::time_point started = Clock::now();
  StartDemo();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(musicChannel, 0u);
  EXPECT_NE(said.find("vex: no sound device; the show runs silent\n"), std::string::npos) << said;
  EXPECT_NE(said.find(std::string("vex: soundtrack ") + kSoundtrackMember +
                      " missing; the show runs silent\n"),
            std::string::npos)
      << said;
  // The position moves on by a tenth of a second, and no faster than real time.
  EXPECT_TRUE(WaitFor([] { return musicBytePos.load() > kMusicStartPos + kBytesPerSecond / 10; }))
      << musicBytePos.load();
  const int position = musicBytePos.load();
  EXPECT_LE(position, kMusicStartPos + kBytesPerSecond * SecondsSince(started) + 4);
  OffscreenClose();
}

static void PrintBox(const char* text) { std::fprintf(stderr, "box: %s\n", text); }

TEST_F(Startup, MissingArchiveIsReportedAndEndsWithFailure) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string empty = workDir + "/empty";
  ASSERT_EQ(std::system(("mkdir -p " + empty).c_str()), 0);
  EXPECT_EXIT(
      {
        if (chdir(empty.c_str()) != 0) std::exit(3);
        fatalErrorHook = PrintBox;
        SetupRenderState();
      },
      ::testing::ExitedWithCode(1), "box: .*party\\.dat");
}
