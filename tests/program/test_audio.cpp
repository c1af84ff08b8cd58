// The soundtrack layer on a known MP3: a stereo chirp made with ffmpeg and encoded
// with LAME at test time. Checks exact positioning, the volume, the length, and the
// position's pace with a device (SDL's disk driver) and without one (silent clock).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/bass.h"

static std::string workDir;             // temp folder of this run
static std::vector<unsigned char> mp3;  // the encoded chirp
constexpr int kSeconds = 12;
constexpr int kRate = 44100;
constexpr unsigned int kBytesPerSecond = 176400;

// Left channel of the chirp before encoding: its frequency rises, so every stretch of
// it is unlike every other and a misplaced start shows as a lag.
static double Chirp(double t) { return 0.5 * std::sin(2 * M_PI * (200 + 40 * t) * t); }

class Audio : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/vex-audio-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    workDir = pattern;
    const std::string wav = workDir + "/chirp.wav", out = workDir + "/chirp.mp3";
    const std::string make =
        "ffmpeg -loglevel error -f lavfi -i \"aevalsrc=0.5*sin(2*PI*(200+40*t)*t)|"
        "0.5*sin(2*PI*(300+20*t)*t):s=44100:d=" +
        std::to_string(kSeconds) + "\" -c:a pcm_s16le " + wav + " && lame --quiet -b 192 " + wav +
        " " + out;
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    std::ifstream in(out, std::ios::binary);
    mp3.assign(std::istreambuf_iterator<char>(in), {});
    ASSERT_GT(mp3.size(), 10000u);
  }
  static void TearDownTestSuite() { std::system(("rm -rf " + workDir).c_str()); }
  void TearDown() override { BASS_Free(); }

  static HSTREAM Open() {
    return BASS_StreamCreateFile(true, mp3.data(), 0, static_cast<unsigned int>(mp3.size()),
                                 kStreamFromMemoryFlag);
  }
  static std::vector<unsigned char> Take(HSTREAM stream, int bytes) {
    std::vector<unsigned char> out(static_cast<size_t>(bytes));
    MixStream(stream, out.data(), bytes);
    return out;
  }
  static short Sample(const std::vector<unsigned char>& pcm, size_t index) {
    return static_cast<short>(pcm[index * 2] | (pcm[index * 2 + 1] << 8));
  }
};

TEST_F(Audio, StreamFormatAndLength) {
  const HSTREAM stream = Open();
  ASSERT_NE(stream, 0u);
  EXPECT_EQ(StreamBytesPerSecond(stream), kBytesPerSecond);
  // LAME's header records its padding, so the decoded length is the source's.
  EXPECT_EQ(StreamLength(stream), kSeconds * kBytesPerSecond);
  EXPECT_EQ(BASS_ChannelGetPosition(stream), 0u);
  const unsigned char junk[4096] = {1, 2, 3};
  EXPECT_EQ(BASS_StreamCreateFile(true, junk, 0, sizeof junk, 0), 0u);
  EXPECT_EQ(BASS_ChannelGetPosition(77), 0xFFFFFFFFu);
}

TEST_F(Audio, PositioningGivesTheSamplesOfThatByte) {
  constexpr int kStart = 1360000, kTake = 4 * 4096;
  // Reference: decoded from the start, straight through to the byte.
  const HSTREAM straight = Open();
  Take(straight, kStart);
  const std::vector<unsigned char> expected = Take(straight, kTake);

  const HSTREAM placed = Open();
  ASSERT_TRUE(BASS_ChannelSetPosition(placed, kStart));
  EXPECT_EQ(BASS_ChannelGetPosition(placed), static_cast<unsigned int>(kStart));
  EXPECT_EQ(Take(placed, kTake), expected);
  // Backwards, and to a byte inside a sample frame (rounded down to the frame).
  ASSERT_TRUE(BASS_ChannelSetPosition(placed, kStart + 3));
  EXPECT_EQ(BASS_ChannelGetPosition(placed), static_cast<unsigned int>(kStart));
  EXPECT_EQ(Take(placed, kTake), expected);
  EXPECT_FALSE(BASS_ChannelSetPosition(placed, StreamLength(placed) + 4));

  // And the samples are the chirp's at that time: the best match with the source lies
  // at lag 0 (a lag of one sample already costs more than the coding error).
  const int frames = kTake / 4, first = kStart / 4;
  int bestLag = 99;
  double bestError = 1e30;
  for (int lag = -20; lag <= 20; ++lag) {
    double error = 0;
    for (int i = 0; i < frames; ++i) {
      const double want = Chirp(static_cast<double>(first + i + lag) / kRate) * 32767;
      const double got = Sample(expected, static_cast<size_t>(i) * 2);
      error += (want - got) * (want - got);
    }
    if (error < bestError) bestError = error, bestLag = lag;
  }
  EXPECT_EQ(bestLag, 0);
}

TEST_F(Audio, VolumeStepsScaleTheSamples) {
  const HSTREAM reference = Open(), scaled = Open();
  BASS_ChannelSetPosition(reference, 400000);
  BASS_ChannelSetPosition(scaled, 400000);
  for (const int volume : {100, 50, 7, 0}) {
    SCOPED_TRACE(volume);
    ASSERT_TRUE(BASS_ChannelSetAttributes(scaled, -1, volume, -101));
    const std::vector<unsigned char> want = Take(reference, 8192), got = Take(scaled, 8192);
    for (size_t i = 0; i < want.size() / 2; ++i)
      ASSERT_EQ(Sample(got, i), Sample(want, i) * volume / 100) << i;
  }
  EXPECT_TRUE(BASS_ChannelSetAttributes(scaled, -1, -1, -101)) << "-1 leaves the volume";
}

TEST_F(Audio, PastTheEndIsSilence) {
  const HSTREAM stream = Open();
  ASSERT_TRUE(BASS_ChannelSetPosition(stream, StreamLength(stream) - 400));
  const std::vector<unsigned char> tail = Take(stream, 4096);
  for (size_t i = 400; i < tail.size(); ++i) ASSERT_EQ(tail[i], 0) << i;
}

// The position's pace over about a second of playback from byte 1,360,000, as the
// slowest and the fastest rate the two readings allow: each reading is bracketed by
// clock readings, so a busy machine that holds this thread between a position and
// its time stamp widens the range instead of failing the test.
struct RateRange {
  double low, high;  // bytes per second
};
static RateRange MeasureRate(HSTREAM stream, unsigned int* first) {
  using Clock = std::chrono::steady_clock;
  *first = BASS_ChannelGetPosition(stream);
  const auto before0 = Clock::now();
  const unsigned int p0 = BASS_ChannelGetPosition(stream);
  const auto after0 = Clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  const auto before1 = Clock::now();
  const unsigned int p1 = BASS_ChannelGetPosition(stream);
  const auto after1 = Clock::now();
  const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
  return {(p1 - p0) / seconds(after1 - before0), (p1 - p0) / seconds(before1 - after0)};
}

TEST_F(Audio, PositionFollowsPlaybackOnADevice) {
  const std::string raw = workDir + "/device.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  ASSERT_TRUE(BASS_Init(-1, 44100, 0x10, nullptr));
  EXPECT_TRUE(BASS_Start());
  const HSTREAM stream = Open();
  ASSERT_TRUE(BASS_ChannelSetPosition(stream, 1360000));
  ASSERT_TRUE(BASS_StreamPlay(stream, false, 0));
  EXPECT_TRUE(StreamHasDevice(stream));
  unsigned int first;
  const RateRange rate = MeasureRate(stream, &first);
  EXPECT_GE(first, 1360000u);
  // The disk device paces itself on the wall clock, so it never runs ahead of real
  // time; on a busy machine its thread wakes late and falls behind, which is no fault
  // of the stream. What matters is that the position moves with what the device took.
  EXPECT_GT(rate.high, kBytesPerSecond * 0.2);
  EXPECT_LT(rate.low, kBytesPerSecond * 1.25);
  // What the device was given and what is reported agree within a few buffers.
  const unsigned int position = BASS_ChannelGetPosition(stream);
  std::ifstream written(raw, std::ios::binary | std::ios::ate);
  const long long given = written.tellg();
  EXPECT_NEAR(static_cast<double>(position - 1360000), static_cast<double>(given), 3 * 4096.0);
}

TEST_F(Audio, WithoutADeviceTheStreamPlaysOnTheSilentClock) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  EXPECT_FALSE(BASS_Init(-1, 44100, 0x10, nullptr));
  const HSTREAM stream = Open();
  ASSERT_TRUE(BASS_ChannelSetPosition(stream, 1360000));
  ASSERT_TRUE(BASS_StreamPlay(stream, false, 0));
  EXPECT_FALSE(StreamHasDevice(stream));
  unsigned int first;
  const RateRange rate = MeasureRate(stream, &first);
  EXPECT_GE(first, 1360000u);
  EXPECT_LT(first, 1360000u + kBytesPerSecond / 10);
  // Real time within 2 %: the silent clock is the wall clock itself.
  EXPECT_LE(rate.low, kBytesPerSecond * 1.02);
  EXPECT_GE(rate.high, kBytesPerSecond * 0.98);
  EXPECT_EQ(BASS_ChannelGetPosition(stream) % 4, 0u) << "whole sample frames";
  // Running out: the position stops at the end of the stream.
  ASSERT_TRUE(BASS_ChannelSetPosition(stream, StreamLength(stream) - 4));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(BASS_ChannelGetPosition(stream), StreamLength(stream));
}
