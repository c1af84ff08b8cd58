// Scene 4 on its own, frame by frame over the flat-colour test archive
// (scene_archive.h), at 640 x 480 where one virtual pixel is one pixel: the
// last position of the beat windows, the first frame landing inside a beat,
// the boundaries of every layer's span, the growing pictures' rectangles,
// the strips' wrap, the band's layering, every wipe step, and counters formed
// in double precision.
//
// Scene state is process-wide and never reset, so the cases run in show
// order; this program starts its own show so that the scene's first frame is
// one of its cases.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "platform/offscreen/offscreen.h"
#include "scenes/scenes.h"
#include "tests/support/scene_archive.h"
#include "timeline/startup.h"
#include "timeline/timeline.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kTolerance = 3;  // per channel: blending rounds on the way

std::vector<unsigned char> pixels(kWidth* kHeight * 4);

const Rgb kBlack = {0, 0, 0};
const Rgb kWhite = {255, 255, 255};
Rgb Slot(int s) { return SlotColor(s); }
const Rgb kBg = SlotColor(21);  // the background, (0, 30, 640, 320)

// `top` at opacity a over `under`.
Rgb Mix(Rgb top, double a, Rgb under) {
  auto m = [a](int t, int u) { return static_cast<int>(t * a + u * (1 - a) + 0.5); };
  return {m(top.r, under.r), m(top.g, under.g), m(top.b, under.b)};
}
// A strip (white, opaque in its left eighth) over the background.
const Rgb kStripDim = Mix(kWhite, 0.7, kBg);

void StartScene4() {
  static bool started = false;
  if (started) return;
  started = true;
  char dir[] = "/tmp/vex-scene4-test-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  ASSERT_EQ(chdir(dir), 0);
  ASSERT_EQ(WriteSceneArchive("party.dat", 1), "");
  ASSERT_TRUE(OffscreenOpen(kWidth, kHeight));
  archiveWarnings = false;
  SetupRenderState();
  LoadScene4();
  std::remove("party.dat");
  rmdir(dir);
}

struct Probe {
  int x, y;
  Rgb want;
};

void Frame(int pos, float ticks) {
  frameMusicPos = pos;
  frameTicks = ticks;
  DrawScene4();
  OffscreenReadPixels(pixels.data());
}

void ExpectProbes(const std::vector<Probe>& probes) {
  for (const Probe& p : probes) {
    const unsigned char* px = &pixels[(static_cast<size_t>(p.y) * kWidth + p.x) * 4];
    const Rgb got = {px[0], px[1], px[2]};
    EXPECT_TRUE(std::abs(got.r - p.want.r) <= kTolerance &&
                std::abs(got.g - p.want.g) <= kTolerance &&
                std::abs(got.b - p.want.b) <= kTolerance)
        << "at (" << p.x << ", " << p.y << ") got " << got.r << "," << got.g << "," << got.b
        << " want " << p.want.r << "," << p.want.g << "," << p.want.b;
  }
}

class Scene4 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartScene4(); }
};

// Strip 1 at stripScroll 0 is a bar from x 150 on rows 250..282; (153, 255)
// lies on it alone. Windows hold for start <= P < start + 10,000.
TEST_F(Scene4, BeatWindowsAndTheFirstFrame) {
  const struct {
    const char* what;
    int pos;
    bool flash;
    float beats;  // beatCount after the frame
  } cases[] = {
      {"first frame, on beat 0's last position: flags are set before counting", 9636383, true, 1},
      {"one past beat 0's window", 9636384, false, 1},
      {"last position of beat 1", 9724159, true, 2},
      {"one past beat 1's window", 9724160, false, 2},
      {"beat 5 (no flash), windows 2-4 missed", 9990895, false, 3},
      {"one past beat 5's window", 9990896, false, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Frame(c.pos, 0);
    ExpectProbes({{153, 255, c.flash ? kWhite : kStripDim}});
    EXPECT_FLOAT_EQ(beatAlpha, c.flash ? 1.0f : 0.7f);
    EXPECT_FLOAT_EQ(beatCount, c.beats);
  }
  EXPECT_TRUE(beatFlags[2] && beatFlags[3] && beatFlags[4]) << "missed beats stay pending";
  EXPECT_FALSE(beatFlags[0] || beatFlags[1] || beatFlags[5]);
}

// The picture at the left (0, 222, 128, 128, opaque x < 96) from 10,777,560;
// the model (a square around the middle, 244..396 x 164..316) below
// 10,840,332; the band: slot 24 over (0, 360, 640, 120), then slot 22 over
// (0, 344, 512, 64) and slot 23 over (512, 344, 128, 64), both opaque in
// their left three quarters, and all of it over the picture at the left.
TEST_F(Scene4, LeftPictureModelAndBand) {
  const std::vector<Probe> band = {{100, 380, Slot(22)}, {450, 380, Slot(24)}, {520, 380, Slot(23)},
                                   {620, 380, Slot(24)}, {320, 460, Slot(24)}, {20, 346, Slot(22)}};
  const struct {
    const char* what;
    int pos;
    std::vector<Probe> probes;
  } cases[] = {
      {"before the picture at the left", 10777559, {{60, 230, kBg}, {20, 340, kBg}}},
      {"its first position", 10777560, {{60, 230, Slot(35)}, {20, 340, Slot(35)}}},
      {"model's last position", 10840331, {{320, 190, kModelColor}}},
      {"model gone", 10840332, {{320, 190, kBg}, {60, 230, Slot(35)}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Frame(c.pos, 0);
    ExpectProbes(c.probes);
    ExpectProbes(band);
  }
}

// With the flash at 10,890,432 every strip is pure white. Each row gives a
// probe just inside a strip's left end and one just outside, where no other
// strip lies.
TEST_F(Scene4, StripPositionsAndWrap) {
  const struct {
    float scroll;
    int strip;  // for the trace only
    int x, y;   // left end and a row only this strip covers
  } cases[] = {
      {100, 1, 250, 255},
      {100, 2, 420, 225},
      {100, 3, 300, 238},
      {100, 4, 250, 285},
      {100, 5, 450, 290},
      {100, 6, 350, 245},
      {100, 7, 100, 300},
      {100, 8, 150, 288},
      {150, 9, 88, 215},
      // Wrapped: trunc(900 + 450) mod 940 - 300 = 110; trunc(1350 + 400) mod 940 - 300 = 510.
      {900, 1, 110, 255},
      {900, 4, 510, 285},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "stripScroll " << c.scroll << " strip " << c.strip);
    stripScroll = c.scroll;
    Frame(10890432, 0);
    ExpectProbes({{c.x + 2, c.y, kWhite}, {c.x - 2, c.y, kBg}});
  }
  stripScroll = 150;  // strip 9's right end: 88 + 64
  Frame(10890433, 0);
  ExpectProbes({{150, 215, kWhite}, {154, 215, kBg}});
}

// Fully opaque and at fixed sizes, the growing pictures show their
// rectangles and spans: prizes (350 - g, 140 - g/2, 2g + 128, g/2 + 32) with
// g 20 is 330..498 x 130..172; q (500 - g, 110 - g, 2g + 32, 2g + 32) with
// g 20 is 480..552 x 90..162, drawn over prizes; oblom (300 - g, 200 - g/4,
// 2g + 256, g/4 + 32) with g 40 is 260..596 x 190..232. The tears
// (50, 254, 256, 256) replace oblom.
TEST_F(Scene4, GrowingPicturesAndTears) {
  prizesAlpha = qAlpha = oblomAlpha = 1;
  prizesGrow = 20;
  qGrow = 20;
  oblomGrow = 40;
  stripScroll = 0;
  tearsFrame = 0;
  const struct {
    int pos;
    bool prizes, q, oblom, tears;
  } cases[] = {
      {11277559, true, false, false, false}, {11277560, true, true, false, false},
      {11777559, true, true, false, false},  {11777560, false, true, true, false},
      {12277559, false, true, true, false},  {12277560, false, false, true, false},
      {12453379, false, false, true, false}, {12453380, false, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pos);
    Frame(c.pos, 0);
    ExpectProbes({
        {332, 132, c.prizes ? Slot(39) : kBg},
        {496, 128, c.q ? Slot(40) : kBg},
        {400, 170, c.prizes ? Slot(39) : kBg},
        {550, 92, c.q ? Slot(40) : kBg},
        {490, 150,
         c.q        ? Slot(40)
         : c.prizes ? Slot(39)
                    : kBg},
        {262, 192, c.oblom ? Slot(41) : kBg},
        {594, 230, c.oblom ? Slot(41) : kBg},
        {100, 300, c.tears ? Slot(36) : kBg},
    });
    // Just outside the rectangles.
    ExpectProbes({{328, 150, kBg},
                  {400, 174, kBg},
                  {554, 100, kBg},
                  {482, 88, kBg},
                  {258, 200, kBg},
                  {400, 188, kBg}});
  }
}

// Each counter takes rate x frameTicks added in double precision and stored
// as a 32-bit float, and only on the frames that draw its layer. The starting
// values are ones where adding in float arithmetic lands on another float.
TEST_F(Scene4, CountersAdvanceInDoubleOnlyWhileTheirLayerIsDrawn) {
  const float ticks = 2.3f;
  struct Counter {
    const char* name;
    float* value;
    float start;
    double rate;
  };
  const Counter corner = {"cornerFrame", &cornerFrame, 0.0411f, 0.05};
  const Counter tears = {"tearsFrame", &tearsFrame, 0.0411f, 0.1};
  const Counter strips = {"stripScroll", &stripScroll, 0.0137f, 0.8};
  const Counter prizesA = {"prizesAlpha", &prizesAlpha, 0.0137f, 0.005};
  const Counter prizesG = {"prizesGrow", &prizesGrow, 0.0411f, 0.1};
  const Counter qA = {"qAlpha", &qAlpha, 0.0137f, 0.007};
  const Counter qG = {"qGrow", &qGrow, 0.0685f, 0.15};
  const Counter oblomA = {"oblomAlpha", &oblomAlpha, 0.0274f, 0.01};
  const Counter oblomG = {"oblomGrow", &oblomGrow, 0.0137f, 0.2};
  const Counter crawl = {"crawlScroll", &crawlScroll, -0.0137f, -4};
  const Counter wipe = {"wipeStep", &wipeStep, 0.0411f, 0.3};
  const Counter all[] = {corner, tears,  strips, prizesA, prizesG, qA,
                         qG,     oblomA, oblomG, crawl,   wipe};
  const struct {
    int pos;
    std::vector<Counter> moving;
  } cases[] = {
      {11777559, {corner, tears, strips, prizesA, prizesG, qA, qG}},
      {12300000, {corner, tears, strips, oblomA, oblomG}},
      {17700000, {corner, tears, strips, crawl, wipe}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pos);
    for (const Counter& k : all) *k.value = k.start;
    Frame(c.pos, ticks);
    for (const Counter& k : all) {
      bool moves = false;
      for (const Counter& m : c.moving) moves = moves || m.value == k.value;
      const float want = moves ? static_cast<float>(k.start + k.rate * ticks) : k.start;
      EXPECT_EQ(*k.value, want) << k.name;
    }
  }
}

// The crawl (crawlScroll + 640, 134, 2048, 32) from 15,274,352, moving left
// 4 pixels per tick after it is drawn.
TEST_F(Scene4, CrawlSpan) {
  crawlScroll = -100;
  Frame(15274351, 2);
  ExpectProbes({{600, 150, kBg}});
  EXPECT_EQ(crawlScroll, -100);
  Frame(15274352, 2);
  ExpectProbes({{542, 150, Slot(48)}, {538, 150, kBg}});
  EXPECT_EQ(crawlScroll, -108);
  Frame(15274353, 0);
  ExpectProbes({{534, 150, Slot(48)}, {530, 150, kBg}});
}

// The last flash window, far from the others; strip 2 at stripScroll 100 lies
// clear of the tears.
TEST_F(Scene4, LateFlash) {
  stripScroll = 100;
  const struct {
    int pos;
    bool flash;
  } cases[] = {{16134947, false}, {16134948, true}, {16144947, true}, {16144948, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pos);
    Frame(c.pos, 0);
    ExpectProbes({{422, 225, c.flash ? kWhite : kStripDim}});
  }
}

// Every wipe step k < 5 covers the screen with tiles of slot 42 + k, opaque
// in the columns x < 5 (k + 1) of each 32 x 32 tile: the first tile and the
// last (608, 448) show it. Up to the scene's last position.
TEST_F(Scene4, WipeSteps) {
  cornerFrame = 0;
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    wipeStep = k + 0.5f;
    Frame(17700000, 0);
    const int edge = 5 * (k + 1);
    ExpectProbes({{edge - 2, 10, kBlack},
                  {edge + 2, 10, Slot(25)},
                  {608 + edge - 2, 470, kBlack},
                  {608 + edge + 2, 470, Slot(24)}});
  }
  wipeStep = 5;
  Frame(18126943, 0);
  ExpectProbes({{20, 10, kBlack}, {320, 240, kBlack}, {630, 470, kBlack}});
}

}  // namespace
