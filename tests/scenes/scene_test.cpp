// The five scenes drawn over a test archive whose pictures are flat colours
// (scene_archive.h), frame by frame, against probe pixels at 640 x 480, where
// one virtual pixel is one pixel.
//
// Scene state is process-wide and never reset, as in the show, so the suites
// run in show order and each table walks forward through its scene: a case
// is one frame (position, frameTicks) and what given pixels must show after
// it. Edge cases: the first and last position of picture spans, blink
// windows, fades that start at opacity 0, one-shot jumps and beats (twice in
// one window, and a window no frame hits), strip positions, the wipe's last
// step, the greetings picture's first frame, and the volume steps.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "platform/bass.h"
#include "platform/offscreen/offscreen.h"
#include "scenes/scenes.h"
#include "tests/support/scene_archive.h"
#include "timeline/arena.h"
#include "timeline/startup.h"
#include "timeline/timeline.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kTolerance = 3;  // per channel: blending rounds on the way

std::vector<unsigned char> pixels(kWidth* kHeight * 4);
int fullVolumePeak = 0;  // loudest sample of 50 ms of the test tone at volume 100

// Loudest sample of the soundtrack's next 50 ms, as the audio layer hands it
// to the device (volume applied).
int NextPeak() {
  std::vector<unsigned char> pcm(44100 * 4 / 20);
  MixStream(musicChannel, pcm.data(), static_cast<int>(pcm.size()));
  int peak = 0;
  for (size_t i = 0; i + 1 < pcm.size(); i += 2)
    peak = std::max(peak, std::abs(static_cast<int>(static_cast<short>(pcm[i] | pcm[i + 1] << 8))));
  return peak;
}

// The volume (0..100) the soundtrack is heard at now.
int VolumeHeard() { return (NextPeak() * 100 + fullVolumePeak / 2) / fullVolumePeak; }

// Opens the GL context and runs the show's start-up over a fresh test
// archive, once for the whole program.
void StartShow() {
  static bool started = false;
  if (started) return;
  started = true;
  char dir[] = "/tmp/vex-scene-test-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  ASSERT_EQ(chdir(dir), 0);
  const std::string error = WriteSceneArchive("party.dat");
  ASSERT_EQ(error, "");
  ASSERT_TRUE(OffscreenOpen(kWidth, kHeight));
  archiveWarnings = false;  // the test archive has no models
  SetupRenderState();
  LoadScenes();
  // The soundtrack stream as the show makes it, one second into the tone;
  // its volume is what scene 5 sets.
  musicBuffer = ArenaAlloc(kStagingBufferSize);
  char name[sizeof kSoundtrackMember];  // folded in place by the lookup
  std::memcpy(name, kSoundtrackMember, sizeof name);
  const unsigned int size = ExtractFile(name, musicBuffer, kStagingBufferSize);
  musicChannel = BASS_StreamCreateFile(true, musicBuffer, 0, size, kStreamFromMemoryFlag);
  ASSERT_NE(musicChannel, 0u);
  ASSERT_TRUE(BASS_ChannelSetPosition(musicChannel, 44100 * 4));
  fullVolumePeak = NextPeak();
  ASSERT_GT(fullVolumePeak, 1000);
  std::remove("party.dat");
  rmdir(dir);
}

void (*const kDrawScene[])() = {DrawScene1, DrawScene2, DrawScene3, DrawScene4, DrawScene5};

// One frame of `scene` at position pos with ticks since the last frame.
void DrawFrame(int scene, int pos, float ticks) {
  frameMusicPos = pos;
  frameTicks = ticks;
  kDrawScene[scene - 1]();
  OffscreenReadPixels(pixels.data());
}

Rgb PixelAt(int x, int y) {
  const unsigned char* p = &pixels[(static_cast<size_t>(y) * kWidth + x) * 4];
  return {p[0], p[1], p[2]};
}

const Rgb kBlack = {0, 0, 0};
const Rgb kWhite = {255, 255, 255};
Rgb Slot(int s) { return SlotColor(s); }
// `top` at opacity a over `under`.
Rgb Mix(Rgb top, double a, Rgb under) {
  auto m = [a](int t, int u) { return static_cast<int>(t * a + u * (1 - a) + 0.5); };
  return {m(top.r, under.r), m(top.g, under.g), m(top.b, under.b)};
}

struct Probe {
  int x, y;
  Rgb want;
};

// One frame and what it must show.
struct FrameCase {
  const char* what;
  int pos;
  float ticks;
  std::vector<Probe> probes;
};

void ExpectProbes(const std::vector<Probe>& probes) {
  for (const Probe& p : probes) {
    const Rgb got = PixelAt(p.x, p.y);
    EXPECT_TRUE(std::abs(got.r - p.want.r) <= kTolerance &&
                std::abs(got.g - p.want.g) <= kTolerance &&
                std::abs(got.b - p.want.b) <= kTolerance)
        << "at (" << p.x << ", " << p.y << ") got " << got.r << "," << got.g << "," << got.b
        << " want " << p.want.r << "," << p.want.g << "," << p.want.b;
  }
}

void RunFrames(int scene, const std::vector<FrameCase>& cases) {
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.what);
    DrawFrame(scene, c.pos, c.ticks);
    ExpectProbes(c.probes);
  }
}

// Two frames with frameTicks 0 at the same position draw the same picture:
// nothing moves without the clock.
void ExpectStillWithoutTicks(int scene, int pos) {
  DrawFrame(scene, pos, 0);
  const std::vector<unsigned char> first = pixels;
  DrawFrame(scene, pos, 0);
  EXPECT_TRUE(first == pixels) << "scene " << scene << " moved without ticks at " << pos;
}

class Scenes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartShow(); }
};

// ---- Scene 1 ----
// Background at 0.7 over black between the overlay's black bands (top and
// bottom quarters); sequence pictures are opaque in their left three
// quarters.
TEST_F(Scenes, Scene1PictureSpansBlinksAndFade) {
  const Rgb bg = Mix(Slot(2), 0.7, kBlack);
  const Probe band{320, 100, kBlack}, middle{100, 300, bg};
  const float startTime = modelTime;
  RunFrames(
      1,
      {
          // First sequence: (64, 128, 512, 128); x 500 is in the masked quarter.
          {"before the first picture", 2591515, 1, {band, middle, {100, 192, bg}, {500, 192, bg}}},
          {"first picture's first position", 2591516, 1, {{100, 192, Slot(5)}, {500, 192, bg}}},
          {"a later span", 3496040, 1, {{100, 192, Slot(9)}}},
          {"last position of the last span", 3894119, 1, {{100, 192, Slot(5)}}},
          {"gap between the sequences", 3894120, 1, {{100, 192, bg}}},
          // Second sequence, with a blink over everything at each cut.
          {"blink's first position",
           3988164,
           1,
           {{100, 192, kBlack}, {320, 300, kBlack}, {5, 470, kBlack}}},
          {"blink's last position", 3998163, 1, {{100, 192, kBlack}, {320, 300, kBlack}}},
          {"after the blink", 3998164, 1, {{100, 192, Slot(10)}, middle}},
          {"second cut, own rectangle", 4162088, 1, {{200, 170, Slot(11)}, {100, 192, bg}}},
          {"after the last span", 5090092, 1, {{200, 170, bg}, {100, 192, bg}}},
          // Closing fade, 0.02 per tick from 0.
          {"before the fade", 5099999, 25, {middle}},
          {"fade starts at opacity 0", 5100000, 25, {middle}},
          {"fade at 0.5", 5100001, 25, {{100, 300, Mix(kBlack, 0.5, bg)}}},
          {"fade at 1.0", 5200000, 25, {{100, 300, kBlack}, {320, 240, kBlack}}},
      });
  EXPECT_FLOAT_EQ(scene1Fade, 1.5f);
  EXPECT_FLOAT_EQ(modelTime - startTime, 10 * 1 + 4 * 25);
}

// The same model twice on one clock, at modelTime / 7 and modelTime x 0.25,
// each added at the background's 0.7 (the colour the last sprite left).
TEST_F(Scenes, Scene1ModelTwiceAtTwoSpeeds) {
  const Rgb bg = Mix(Slot(2), 0.7, kBlack);
  auto plus = [&bg](double copies) {
    auto add = [copies](int under, int m) {
      return std::min(255, static_cast<int>(under + copies * 0.7 * m + 0.5));
    };
    return Rgb{add(bg.r, kModelColor.r), add(bg.g, kModelColor.g), add(bg.b, kModelColor.b)};
  };
  const float saved = modelTime;
  const struct {
    float time;
    double copies;
  } cases[] = {{21, 2}, {40, 2}, {40.5f, 1}, {70, 1}, {70.5f, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time);
    modelTime = c.time;
    DrawFrame(1, 2000000, 0);
    ExpectProbes({{320, 240, plus(c.copies)}, {100, 300, bg}});
  }
  modelTime = 21;
  ExpectStillWithoutTicks(1, 2000000);
  modelTime = saved;
}

// ---- Scene 2 ----
// Background (0, 68, 640, 320); bands on top: (0, 0, 640, 80) and
// (0, 320, 640, 160), the lower one transparent from x 480.
// The model (a square in the middle) is drawn solid, then its triangles'
// index lists again as black line pairs: the diagonal crosses row 240.
TEST_F(Scenes, Scene2BlinksAndOneShotJumps) {
  modelTime = 123;  // whatever scene 1 left: the first frame restarts it
  const Probe top{320, 40, Slot(13)}, bottom{100, 400, Slot(15)};
  RunFrames(2, {{"first frame",
                 5386500,
                 1,
                 {top,
                  {100, 200, Slot(14)},
                  bottom,
                  {600, 350, Slot(14)},
                  {600, 450, kBlack},
                  {300, 200, kModelColor},
                  {340, 280, kModelColor}}}});
  EXPECT_FLOAT_EQ(modelTime, 1);
  EXPECT_FLOAT_EQ(scene2ModelTime, 1);
  int lines = 0, solid = 0;
  for (int x = 250; x < 390; ++x) {
    const Rgb c = PixelAt(x, 240);
    lines += c.r + c.g + c.b < 20;
    solid +=
        std::abs(c.r - kModelColor.r) <= kTolerance && std::abs(c.g - kModelColor.g) <= kTolerance;
  }
  EXPECT_GE(lines, 1) << "black line pass over the solid model";
  EXPECT_LE(lines, 6);
  EXPECT_GE(solid, 120);

  RunFrames(2, {{"blink with a jump: black under the bands",
                 5404880,
                 2,
                 {top, {320, 200, kBlack}, {100, 200, kBlack}, bottom}}});
  EXPECT_FLOAT_EQ(scene2ModelTime, 1 + 2 + 2 * 20) << "normal advance plus the jump";

  RunFrames(2, {{"same window again: black, no second jump", 5404890, 2, {{320, 200, kBlack}}}});
  EXPECT_FLOAT_EQ(scene2ModelTime, 45);

  RunFrames(2, {{"a window no frame hit", 5503100, 3, {{100, 200, Slot(14)}}}});
  EXPECT_FLOAT_EQ(scene2ModelTime, 48) << "the missed jump is lost";
  EXPECT_TRUE(jumpPending[1]);

  RunFrames(2, {{"jump tested last", 6142580, 1, {{320, 200, kBlack}}}});
  EXPECT_FLOAT_EQ(scene2ModelTime, 48 + 1 + 20);
  EXPECT_FALSE(jumpPending[8]);

  RunFrames(2, {{"blink without a jump", 6245584, 1, {{320, 200, kBlack}}},
                {"window's end; the model is past its last keyframe",
                 6255584,
                 1,
                 {{100, 200, Slot(14)}, {300, 200, Slot(14)}}}});
  EXPECT_FLOAT_EQ(scene2ModelTime, 69 + 2);
  EXPECT_FLOAT_EQ(modelTime, 1 + 2 + 2 + 3 + 1 + 1 + 1);
}

// ---- Scene 3 ----
// The propeller (slot 19, opaque where its texture s < 0.75) turns about
// (74, 416.5) over the body (slot 18); at x 0 its texture s is about 0.21 at
// 0 degrees and 0.79 upside down.
TEST_F(Scenes, Scene3PropellerTurnsWithTicks) {
  const float enteringTime = modelTime;
  const Probe bg{600, 100, Slot(16)}, hub{60, 420, Slot(20)};
  RunFrames(3, {
                   {"0 degrees", 6807176, 0, {bg, hub, {0, 340, Slot(19)}, {300, 300, Slot(18)}}},
                   {"drawn before it turns", 6900000, 18, {{0, 340, Slot(19)}}},
                   {"180 degrees", 6910000, 0, {hub, {0, 340, Slot(18)}}},
                   {"no ticks, no motion", 6920000, 0, {{0, 340, Slot(18)}}},
                   {"a full turn after 36 ticks", 6930000, 18, {{0, 340, Slot(18)}}},
                   {"back at the start", 6940000, 0, {{0, 340, Slot(19)}}},
               });
  EXPECT_FLOAT_EQ(propellerAngle, -360);
  EXPECT_FLOAT_EQ(modelTime, enteringTime + 36) << "scene 3 goes on from scene 2's clock";

  // The model at modelTime / 3, added over the background: 30 is its last
  // keyframe exactly, 30.01 is past it.
  auto added = [](int under, int m) { return std::min(255, under + m); };
  const Rgb both = {added(Slot(16).r, kModelColor.r), added(Slot(16).g, kModelColor.g),
                    added(Slot(16).b, kModelColor.b)};
  modelTime = 30;
  RunFrames(3, {{"model at its last keyframe", 6950000, 0, {{320, 200, both}}}});
  modelTime = 30.01f;
  RunFrames(3, {{"model past it", 6950000, 0, {{320, 200, Slot(16)}}}});
}

// ---- Scene 4 ----
// Background slot 21 at (0, 30, 640, 320). Strips are white at 0.7 (1.0 on a
// flash) and opaque only in their left eighth: strip 1 is a bar 32 wide from
// its x on rows 250..282, strip 9 one 64 wide on rows 210..274.
TEST_F(Scenes, Scene4StripsFlashesAndBeats) {
  const Rgb bg = Slot(21), strip = Mix(kWhite, 0.7, bg);
  RunFrames(4, {
                   // stripScroll 0: strip 1 at x 150, strip 9 off the screen at x -512.
                   {"first frame",
                    9599312,
                    0,
                    {{10, 10, Slot(25)}, {153, 255, strip}, {147, 255, bg}, {2, 212, bg}}},
                   // The model takes the opacity the last strip left in the current colour.
                   {"before the first flash",
                    9626383,
                    0,
                    {{153, 255, strip}, {320, 190, Mix(kModelColor, 0.7, bg)}}},
               });
  EXPECT_FLOAT_EQ(beatCount, 0);

  RunFrames(4, {{"flash and beat", 9626384, 0, {{153, 255, kWhite}, {320, 190, kModelColor}}}});
  EXPECT_FLOAT_EQ(beatCount, 1);
  RunFrames(4, {{"same window", 9626390, 0, {{153, 255, kWhite}}}});
  EXPECT_FLOAT_EQ(beatCount, 1) << "a beat counts once";

  // No frame in beat 1's window (9,714,160): it is lost.
  RunFrames(4, {{"beat 2", 9790676, 0, {}}});
  EXPECT_FLOAT_EQ(beatCount, 2);
  EXPECT_TRUE(beatFlags[1]);

  RunFrames(4, {{"beat without a flash", 9980896, 0, {{153, 255, strip}}}});
  EXPECT_FLOAT_EQ(beatCount, 3);

  // beatCount is the model's time: past the last keyframe it is not drawn.
  beatCount = kModelLastFrame + 1;
  RunFrames(4, {{"model past its last keyframe", 10000000, 0, {{320, 190, bg}}}});
  beatCount = 3;

  // stripScroll 200: strip 1 at x 350, strip 9 at x 288 (800 mod 1152 - 512).
  stripScroll = 200;
  RunFrames(
      4,
      {{"strips at scroll 200 (model no longer drawn)",
        11000000,
        0,
        {{353, 278, strip}, {347, 278, bg}, {291, 212, strip}, {285, 212, bg}, {153, 255, bg}}}});
}

TEST_F(Scenes, Scene4LayersAndWipe) {
  const Rgb bg = Slot(21);
  // The first growing picture (350 - g, 140 - g/2, 2g + 128, g/2 + 32)
  // starts at opacity 0; the picture at the left (opaque x < 96) appears.
  RunFrames(4,
            {{"growing picture at opacity 0", 10777560, 60, {{400, 150, bg}, {20, 250, Slot(35)}}},
             {"opacity 0.3", 10777561, 0, {{400, 150, Mix(Slot(39), 0.3, bg)}}}});
  EXPECT_FLOAT_EQ(prizesGrow, 6);

  RunFrames(4, {{"flash after the model's last beat", 10842388, 0, {}}});
  EXPECT_FLOAT_EQ(beatAlpha, 1.0f);

  // The crawl enters from the right edge, 4 pixels per tick.
  RunFrames(4, {{"crawl at the right edge", 15274352, 10, {{630, 140, bg}}},
                {"crawl moved in", 15280000, 0, {{630, 140, Slot(48)}, {590, 140, bg}}}});

  // Tears: (50, 254, 256, 256), frame trunc(tearsFrame) mod 3.
  const struct {
    float frame;
    int slot;
  } tears[] = {{0, 36}, {1, 37}, {2.99f, 38}, {3, 36}};
  for (const auto& t : tears) {
    tearsFrame = t.frame;
    DrawFrame(4, 16000000, 0);
    SCOPED_TRACE(t.frame);
    ExpectProbes({{100, 300, Slot(t.slot)}});
  }

  // The wipe: tile k opaque for x < 5 (k + 1) within each 32 x 32 tile; from
  // step 5 on the whole screen is black (tile 5 would be transparent).
  cornerFrame = 0;
  RunFrames(4, {{"before the wipe", 17626943, 0, {{10, 10, Slot(25)}, {29, 10, Slot(25)}}}});
  wipeStep = 4.9f;
  RunFrames(
      4,
      {{"wipe step 4.9", 17626944, 0, {{10, 10, kBlack}, {29, 10, Slot(25)}, {45, 10, kBlack}}}});
  wipeStep = 5.0f;
  RunFrames(
      4,
      {{"wipe step 5.0", 17626945, 0, {{10, 10, kBlack}, {29, 10, kBlack}, {320, 300, kBlack}}}});
}

// ---- Scene 5 ----
TEST_F(Scenes, Scene5CreditsGreetingsCaptionAndVolume) {
  modelTime = 500;
  RunFrames(5, {{"first frame", 18126944, 1, {}}});
  EXPECT_FLOAT_EQ(modelTime, 0.1111f);

  RunFrames(5, {{"model in the colour the last frame left: white",
                 19600000,
                 1,
                 {{320, 240, kModelColor}, {100, 420, Slot(50)}, {500, 30, kBlack}}}});
  modelTime = kModelLastFrame + 1;  // out of the way of the pictures below
  RunFrames(
      5, {
             {"lower-left credit only",
              19600000,
              1,
              {{100, 420, Slot(50)}, {500, 30, kBlack}, {320, 240, kBlack}}},
             {"upper-right threshold is exclusive", 19890936, 1, {{500, 30, kBlack}}},
             {"upper-right credit joins", 19900000, 1, {{500, 30, Slot(49)}, {100, 420, Slot(50)}}},
             {"top credit", 20225185, 1, {{300, 10, Slot(1)}}},
             {"no greetings at the threshold", 26555488, 1, {{320, 240, kBlack}}},
             {"greetings 256 x 256",
              26555489,
              1,
              {{320, 240, Slot(17)}, {195, 240, Slot(17)}, {189, 240, kBlack}}},
             {"greetings pulse 200 x 200", 26664244, 1, {{225, 240, Slot(17)}, {215, 240, kBlack}}},
             {"last pulse, 216 x 216", 28900000, 1, {{214, 240, Slot(17)}, {210, 240, kBlack}}},
             {"after the last pulse it keeps its size",
              28947908,
              1,
              {{214, 240, Slot(17)}, {210, 240, kBlack}}},
         });

  // The caption's veil starts at opacity 0 and the caption at 0.05 per tick.
  RunFrames(
      5,
      {{"caption", 29310988, 4, {{520, 450, Mix(Slot(53), 0.2, kBlack)}, {320, 240, Slot(17)}}}});
  EXPECT_FLOAT_EQ(endCaptionFade, 0.2f);

  // Volume: 100 - 25 per whole step of blackoutFade (after this frame's
  // increment), as the audio layer applies it.
  EXPECT_NEAR(VolumeHeard(), 100, 2) << "no volume set before the blackout";
  const struct {
    float fade;
    float ticks;
    int volume;
  } steps[] = {{0.0f, 0, 100}, {0.99f, 0, 100}, {0.96f, 1, 75},
               {3.99f, 0, 25}, {4.0f, 0, 0},    {9.0f, 0, 0}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.fade);
    blackoutFade = s.fade;
    DrawFrame(5, 29911772, s.ticks);
    EXPECT_NEAR(VolumeHeard(), s.volume, 2);
  }
  ExpectProbes({{320, 240, kBlack}, {520, 450, kBlack}});

  // Caption, blackout and model pose stand still without ticks.
  modelTime = 5;
  endCaptionFade = 0.3f;
  blackoutFade = 0.3f;
  ExpectStillWithoutTicks(5, 29911772);
  EXPECT_FLOAT_EQ(modelTime, 5);
  EXPECT_FLOAT_EQ(endCaptionFade, 0.3f);
  EXPECT_FLOAT_EQ(blackoutFade, 0.3f);
}

}  // namespace
