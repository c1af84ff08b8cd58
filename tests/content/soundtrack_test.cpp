// The soundtrack in the built party.dat: extracted with the show's reader,
// decoded with libmpg123 the way the show's audio layer does (gapless, so
// byte 0 is the first sample), then measured: length, format, level, and
// whether an independent onset detector (aubioonset) hears a hit on the
// picture cues of every scene.
#include <gtest/gtest.h>
#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "content/music/cue_lists.h"
#include "timeline/arena.h"

namespace {

const std::string kArchive = std::string(VEX_BINARY_DIR) + "/party.dat";

struct Decoded {
  long rate = 0;
  int channels = 0;
  int encoding = 0;
  std::vector<short> pcm;  // interleaved
};

// Decoded once for all tests of this file: it takes a second or two.
const Decoded& Soundtrack() {
  static Decoded decoded;
  static bool done = false;
  if (done) return decoded;
  done = true;
  ArenaInit(16000000);
  OpenArchive(kArchive.c_str());
  static unsigned char mp3[kStagingBufferSize];
  char name[sizeof kSoundtrackMember];
  std::memcpy(name, kSoundtrackMember, sizeof name);
  unsigned size = ExtractFile(name, mp3, kStagingBufferSize);
  if (size == 0) return decoded;
  mpg123_init();
  int err = 0;
  mpg123_handle* h = mpg123_new(nullptr, &err);
  mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  mpg123_open_feed(h);
  std::vector<unsigned char> out(1 << 16);
  size_t got = 0;
  int r = mpg123_decode(h, mp3, size, out.data(), out.size(), &got);
  for (;;) {
    if (r == MPG123_NEW_FORMAT) mpg123_getformat(h, &decoded.rate, &decoded.channels, &decoded.encoding);
    const short* s = reinterpret_cast<const short*>(out.data());
    decoded.pcm.insert(decoded.pcm.end(), s, s + got / 2);
    if (r == MPG123_ERR || r == MPG123_NEED_MORE || r == MPG123_DONE) break;
    r = mpg123_decode(h, nullptr, 0, out.data(), out.size(), &got);
  }
  mpg123_delete(h);
  return decoded;
}

TEST(ContentSoundtrack, DecodesToStereo44kPastTheEndOfTheShow) {
  const Decoded& d = Soundtrack();
  EXPECT_EQ(d.rate, 44100);
  EXPECT_EQ(d.channels, 2);
  EXPECT_EQ(d.encoding, MPG123_ENC_SIGNED_16);
  long long bytes = static_cast<long long>(d.pcm.size()) * 2;
  EXPECT_GE(bytes, kShowEndPos);
  EXPECT_LE(bytes, kShowEndPos + 10LL * kBytesPerSecond) << "more than a few seconds of tail";
}

double RmsDb(const std::vector<short>& pcm, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += static_cast<double>(pcm[i]) * pcm[i];
  return 10 * std::log10(sum / (to - from) / (32768.0 * 32768.0));
}

TEST(ContentSoundtrack, NoClippingAndEveryScenePlayedAtASteadyLevel) {
  const Decoded& d = Soundtrack();
  ASSERT_FALSE(d.pcm.empty());
  int clipped = 0;
  for (short s : d.pcm) clipped += s == 32767 || s == -32768;
  EXPECT_EQ(clipped, 0);
  // Each scene's loudness within a few dB of a normal master: none is silent
  // or far louder than the rest.
  for (int scene = 0; scene < 5; ++scene) {
    size_t from = static_cast<size_t>(std::max(SceneStartPos(scene + 1), kMusicStartPos)) / 2;
    size_t to = static_cast<size_t>(kSceneEnds[scene]) / 2;
    double db = RmsDb(d.pcm, from, std::min(to, d.pcm.size()));
    SCOPED_TRACE("scene " + std::to_string(scene + 1));
    std::printf("scene %d: %.1f dBFS RMS\n", scene + 1, db);
    EXPECT_GT(db, -24.0);
    EXPECT_LT(db, -8.0);
  }
}

void WriteWav(const std::string& path, const std::vector<short>& pcm) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  auto u32 = [&](unsigned v) { std::fwrite(&v, 4, 1, f); };
  auto u16 = [&](unsigned short v) { std::fwrite(&v, 2, 1, f); };
  unsigned data = static_cast<unsigned>(pcm.size() * 2);
  std::fwrite("RIFF", 1, 4, f);
  u32(36 + data);
  std::fwrite("WAVEfmt ", 1, 8, f);
  u32(16);
  u16(1);
  u16(2);
  u32(44100);
  u32(44100 * 4);
  u16(4);
  u16(16);
  std::fwrite("data", 1, 4, f);
  u32(data);
  std::fwrite(pcm.data(), 2, pcm.size(), f);
  std::fclose(f);
}

TEST(ContentSoundtrack, OnsetDetectorHearsAHitOnTheCues) {
  if (std::system("command -v aubioonset > /dev/null 2>&1") != 0) GTEST_SKIP() << "aubioonset not installed";
  const Decoded& d = Soundtrack();
  ASSERT_FALSE(d.pcm.empty());
  std::string wav = testing::TempDir() + "content_soundtrack.wav";
  std::string onsets = testing::TempDir() + "content_onsets.txt";
  WriteWav(wav, d.pcm);
  // Spectral difference with a 128-frame hop: its reported times sit closest
  // to the attacks here; the default (hfc, hop 256) smears stabs that follow
  // a short silence up to 40 ms early.
  std::string command = "aubioonset -O specdiff -H 128 -i '" + wav + "' > '" + onsets + "' 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::vector<double> times;
  FILE* f = std::fopen(onsets.c_str(), "r");
  ASSERT_NE(f, nullptr);
  double t;
  while (std::fscanf(f, "%lf", &t) == 1) times.push_back(t);
  std::fclose(f);
  std::remove(wav.c_str());
  std::remove(onsets.c_str());

  std::vector<int> cues;
  for (const std::vector<int>& list : {cues::Scene1TitleCues(), cues::Scene1PhraseCues(), cues::Scene2BlinkCues(),
                                      cues::Scene4BeatCues(), cues::Scene5Cues()})
    cues.insert(cues.end(), list.begin(), list.end());
  int hit = 0;
  std::string missed;
  for (int cue : cues) {
    double at = static_cast<double>(cue) / kBytesPerSecond;
    auto it = std::lower_bound(times.begin(), times.end(), at - 0.025);
    if (it != times.end() && *it <= at + 0.025)
      ++hit;
    else
      missed += " " + std::to_string(cue);
  }
  EXPECT_GE(hit * 10, static_cast<int>(cues.size()) * 9) << "missed:" << missed;
  std::printf("hits on %d of %zu cues; missed:%s\n", hit, cues.size(), missed.c_str());
}

}  // namespace
