// The soundtrack in the built party.dat: extracted with the show's reader,
// decoded with libmpg123 the way the show's audio layer does (gapless, so
// byte 0 is the first sample), then measured: length, format, level, the
// loudness range of what is heard (ffmpeg's EBU R128 meter), the cost of the
// part before playback starts, whether an independent onset detector
// (aubioonset) hears a hit on the picture cues of every scene, and whether a
// beat tracker (aubiotrack) hears one steady pulse through them.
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
  std::vector<unsigned char> mp3;  // the member as stored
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
  decoded.mp3.assign(mp3, mp3 + size);
  mpg123_init();
  int err = 0;
  mpg123_handle* h = mpg123_new(nullptr, &err);
  mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  mpg123_open_feed(h);
  std::vector<unsigned char> out(1 << 16);
  size_t got = 0;
  int r = mpg123_decode(h, mp3, size, out.data(), out.size(), &got);
  for (;;) {
    if (r == MPG123_NEW_FORMAT)
      mpg123_getformat(h, &decoded.rate, &decoded.channels, &decoded.encoding);
    const short* s = reinterpret_cast<const short*>(out.data());
    decoded.pcm.insert(decoded.pcm.end(), s, s + got / 2);
    if (r == MPG123_ERR || r == MPG123_NEED_MORE || r == MPG123_DONE) break;
    r = mpg123_decode(h, nullptr, 0, out.data(), out.size(), &got);
  }
  mpg123_delete(h);
  return decoded;
}

TEST(ContentSoundtrack, DecodesToStereo44kEndingWithTheShow) {
  const Decoded& d = Soundtrack();
  EXPECT_EQ(d.rate, 44100);
  EXPECT_EQ(d.channels, 2);
  EXPECT_EQ(d.encoding, MPG123_ENC_SIGNED_16);
  long long bytes = static_cast<long long>(d.pcm.size()) * 2;
  // The music ends with the show: no tail past it, nothing missing before it.
  EXPECT_EQ(bytes, kShowEndPos);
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

// The MPEG-1 layer III frames of an MP3 file: byte offset and bit rate of
// each, in order, up to the first byte that is not a frame header.
struct Mp3Frame {
  size_t offset;
  int kbps;
};
std::vector<Mp3Frame> WalkFrames(const std::vector<unsigned char>& mp3) {
  static const int kKbps[16] = {0,   32,  40,  48,  56,  64,  80,  96,
                                112, 128, 160, 192, 224, 256, 320, 0};
  std::vector<Mp3Frame> frames;
  size_t at = 0;
  while (at + 4 <= mp3.size() && mp3[at] == 0xFF && (mp3[at + 1] & 0xFE) == 0xFA) {
    const int kbps = kKbps[mp3[at + 2] >> 4];
    if (kbps == 0 || ((mp3[at + 2] >> 2) & 3) != 0) break;  // free format, or not 44.1 kHz
    frames.push_back({at, kbps});
    at += 144000 * kbps / 44100 + ((mp3[at + 2] >> 1) & 1);
  }
  return frames;
}

TEST(ContentSoundtrack, UnheardStartIsSilenceInTheSmallestFrames) {
  const Decoded& d = Soundtrack();
  ASSERT_FALSE(d.pcm.empty());
  // Playback starts at kMusicStartPos: what comes before is digital silence
  // (allow the last frame before it for the codec's overlap).
  const size_t silentSamples = static_cast<size_t>(kMusicStartPos) / 2 - 2 * 1152;
  size_t loud = 0;
  for (size_t i = 0; i < silentSamples; ++i) loud += d.pcm[i] != 0;
  EXPECT_EQ(loud, 0u) << "samples that are not silence before playback starts";
  // And silence costs the format's smallest frames: every frame that only
  // holds samples from before the start (after the info frame) is 32 kbit/s.
  // Frame k (from 1, after the info frame) holds samples from (k - 1) x 1152
  // minus the encoder's delay of 576 + 529.
  const std::vector<Mp3Frame> frames = WalkFrames(d.mp3);
  ASSERT_GT(frames.size(), 300u);
  const size_t lastSilent = (silentSamples / 2 + 1105) / 1152;
  ASSERT_LT(lastSilent, frames.size());
  int bigger = 0;
  for (size_t k = 1; k < lastSilent; ++k) bigger += frames[k].kbps != 32;
  EXPECT_EQ(bigger, 0) << "of " << lastSilent - 1 << " silent frames";
  std::printf("the unheard start: %zu bytes in %zu frames\n", frames[lastSilent].offset,
              lastSilent);
}

// EBU R128 loudness range (LRA) of the heard part, from ffmpeg's meter.
TEST(ContentSoundtrack, HeardPartHasALoudnessRangeOfSevenLu) {
  if (std::system("command -v ffmpeg > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "ffmpeg not installed";
  const Decoded& d = Soundtrack();
  ASSERT_GE(d.pcm.size(), static_cast<size_t>(kShowEndPos) / 2);
  const std::string wav = testing::TempDir() + "content_heard.wav";
  const std::string report = testing::TempDir() + "content_ebur128.txt";
  WriteWav(wav,
           std::vector<short>(d.pcm.begin() + kMusicStartPos / 2, d.pcm.begin() + kShowEndPos / 2));
  const std::string command =
      "ffmpeg -hide_banner -nostats -i '" + wav + "' -af ebur128 -f null - 2> '" + report + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  double lra = -1, integrated = 0;
  FILE* f = std::fopen(report.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char line[512];
  while (std::fgets(line, sizeof line, f)) {  // the summary comes last, so the last values win
    std::sscanf(line, " LRA: %lf LU", &lra);
    std::sscanf(line, " I: %lf LUFS", &integrated);
  }
  std::fclose(f);
  std::remove(wav.c_str());
  std::remove(report.c_str());
  std::printf("heard part: %.1f LUFS, loudness range %.1f LU\n", integrated, lra);
  EXPECT_GE(lra, 7.0) << "quiet verses and breakdowns against the drops";
}

TEST(ContentSoundtrack, OnsetDetectorHearsAHitOnTheCues) {
  if (std::system("command -v aubioonset > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "aubioonset not installed";
  const Decoded& d = Soundtrack();
  ASSERT_FALSE(d.pcm.empty());
  std::string wav = testing::TempDir() + "content_soundtrack.wav";
  std::string onsets = testing::TempDir() + "content_onsets.txt";
  WriteWav(wav, d.pcm);
  // Spectral difference with a 128-frame hop: its reported times sit closest
  // to the attacks here; the default (hfc, hop 256) smears stabs that follow
  // a short silence up to 40 ms early.
  std::string command =
      "aubioonset -O specdiff -H 128 -i '" + wav + "' > '" + onsets + "' 2>/dev/null";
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
  for (const std::vector<int>& list :
       {cues::Scene1TitleCues(), cues::Scene1PhraseCues(), cues::Scene2BlinkCues(),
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
  // A hit or two may drown in what sounds just before it; three is the most.
  EXPECT_GE(hit, static_cast<int>(cues.size()) - 3) << "missed:" << missed;
  std::printf("hits on %d of %zu cues; missed:%s\n", hit, cues.size(), missed.c_str());
}

// A beat tracker (aubiotrack, default settings) follows one steady pulse
// from the first heard bar to the end: in every 15 s of the track the
// intervals between its beats spread by at most 35 ms (a skipped or doubled
// beat alone spreads a window by 50 ms and more). A cue stab that pulls the
// groove off its grid, or a tempo that walks the beat across the tracker's
// analysis windows, shows up here as a window that jumps.
TEST(ContentSoundtrack, BeatTrackerHearsASteadyPulse) {
  if (std::system("command -v aubiotrack > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "aubiotrack not installed";
  const Decoded& d = Soundtrack();
  ASSERT_FALSE(d.pcm.empty());
  const std::string wav = testing::TempDir() + "content_pulse.wav";
  const std::string beatsFile = testing::TempDir() + "content_beats.txt";
  WriteWav(wav, d.pcm);
  const std::string command = "aubiotrack -i '" + wav + "' > '" + beatsFile + "' 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::vector<double> beats;
  FILE* f = std::fopen(beatsFile.c_str(), "r");
  ASSERT_NE(f, nullptr);
  double t;
  while (std::fscanf(f, "%lf", &t) == 1) beats.push_back(t);
  std::fclose(f);
  std::remove(wav.c_str());
  std::remove(beatsFile.c_str());

  const double window = 15.0;
  const double trackEnd = static_cast<double>(kShowEndPos) / kBytesPerSecond;
  std::string figures;
  for (double from = 0; from < trackEnd; from += window) {
    // The intervals between beats that both fall inside the window.
    std::vector<double> intervals;
    for (size_t i = 0; i + 1 < beats.size(); ++i)
      if (beats[i] >= from && beats[i + 1] < from + window)
        intervals.push_back(beats[i + 1] - beats[i]);
    if (intervals.size() < 4) continue;  // the unheard start, a short last window
    double mean = 0, spread = 0;
    for (double v : intervals) mean += v / intervals.size();
    for (double v : intervals) spread += (v - mean) * (v - mean) / intervals.size();
    spread = std::sqrt(spread);
    SCOPED_TRACE("window from " + std::to_string(static_cast<int>(from)) + " s");
    EXPECT_LE(spread, 0.035) << intervals.size() << " intervals, mean " << mean << " s";
    figures += " " + std::to_string(static_cast<int>(from)) + ":" +
               std::to_string(static_cast<int>(std::lround(spread * 1000)));
  }
  std::printf("beat interval spread per 15 s window (ms):%s\n", figures.c_str());
}

}  // namespace
