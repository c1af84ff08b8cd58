// The headless show's clock over the scene tests' archive: which frame a still
// or a clip takes for a position, and that the sound of a clip run after
// undrawn frames starts at its first frame's position, to the sample.
//
// The show starts once per process (its state is never reset), so the cases
// run in order and walk forward through the timeline.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "headless/headless_show.h"
#include "platform/bass.h"
#include "platform/offscreen/offscreen.h"
#include "tests/support/scene_archive.h"
#include "timeline/timeline.h"

namespace {

constexpr int kFps = 10;  // a frame is 17,640 bytes of 44.1 kHz stereo

class HeadlessTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char dir[] = "/tmp/vex-headless-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    folder = dir;
    ASSERT_EQ(chdir(dir), 0);
    ASSERT_EQ(WriteSceneArchive("party.dat", 180), "");
    ASSERT_TRUE(OffscreenOpen(64, 48));
    format = StartShowHeadless();
  }
  static void TearDownTestSuite() {
    OffscreenClose();
    if (chdir("/") == 0) std::system(("rm -rf " + folder).c_str());
  }
  static SoundFormat format;
  static std::string folder;  // the test's own folder in /tmp, holding its party.dat
};
SoundFormat HeadlessTest::format;
std::string HeadlessTest::folder;

TEST_F(HeadlessTest, FrameForEachPosition) {
  const HeadlessClock clock(kFps, format);
  ASSERT_EQ(format.rate * format.FrameBytes(), 176400);
  const int last = clock.FrameCount() - 1;  // 1638, at 30,254,320
  ASSERT_EQ(clock.PositionOf(last), 30254320);
  struct Case {
    const char* what;
    long long position;
    int frame;
  } cases[] = {
      {"before the soundtrack's start", 0, 0},
      {"the first frame", kMusicStartPos, 0},
      {"just after a frame: the next one", kMusicStartPos + 1, 1},
      {"a frame's own position", kMusicStartPos + 17640 * 300, 300},
      {"the last frame's position", 30254320, last},
      // No frame reaches it before the end: the last one at or before the end.
      {"between the last frame and the end", 30259000, last},
      {"the end itself", kShowEndPos, last},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(clock.FrameAt(c.position), c.frame);
  }
}

// A clip's sound is what the show's own stream gives from its first frame's
// position: the frames before it were run undrawn and their sound dropped.
TEST_F(HeadlessTest, ClipSoundStartsAtItsFirstFrame) {
  HeadlessClock clock(kFps, format);
  const int first = 37, end = 61;  // 0.65 s to 4.75 s into the show
  std::vector<unsigned char> pcm, clip;
  while (clock.frame() < end) {
    ASSERT_TRUE(clock.RenderNextFrame(clock.frame() >= first));
    clock.TakeFrameSound(pcm);
    if (clock.frame() > first) clip.insert(clip.end(), pcm.begin(), pcm.end());
  }
  const int from = clock.PositionOf(first), to = clock.PositionOf(end);
  ASSERT_EQ(clip.size(), static_cast<size_t>(to - from));

  std::vector<unsigned char> heard(clip.size());
  ASSERT_TRUE(BASS_ChannelSetPosition(musicChannel, static_cast<unsigned int>(from)));
  MixStream(musicChannel, heard.data(), static_cast<int>(heard.size()));
  EXPECT_EQ(clip, heard);
  // And it is sound, not silence standing in for it.
  EXPECT_NE(std::vector<unsigned char>(clip.size()), clip);
}

}  // namespace
