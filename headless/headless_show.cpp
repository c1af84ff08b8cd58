/*
 * Starts the show without a window and advances it on a virtual clock. StartShowHeadless runs
 * setup, opens the soundtrack and reads its sample format from the MP3 data, keeping the default
 * format when the stream's byte rate disagrees. HeadlessClock turns frame numbers into byte
 * positions and ticks and stores them in the shared atomics before each RenderFrame. It then hands
 * out the soundtrack bytes between consecutive frame positions, so RenderNextFrame must run before
 * TakeFrameSound.
 */
#include "headless/headless_show.h"

#include <GL/gl.h>
#include <mpg123.h>

#include <algorithm>

#include "archive/archive.h"
#include "platform/bass.h"
#include "platform/offscreen/offscreen.h"
#include "scenes/scenes.h"
#include "timeline/arena.h"
#include "timeline/frame.h"
#include "timeline/startup.h"
#include "timeline/timeline.h"

namespace {

// Only the stream's byte rate is exposed by the audio layer; the rate and
// channel count for the encoder come from the MP3's first frame.
SoundFormat ProbeFormat(const unsigned char* data, unsigned int size) {
  SoundFormat f;
  if (size == 0 || mpg123_init() != MPG123_OK) return f;
  int error = 0;
  mpg123_handle* mh = mpg123_new(nullptr, &error);
  if (!mh) return f;
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  long rate = 0;
  int channels = 0, encoding = 0;
  if (mpg123_open_feed(mh) == MPG123_OK && mpg123_feed(mh, data, size) == MPG123_OK) {
    unsigned char scratch[8192];
    size_t done = 0;
    // At most 64 reads of 8 KB; any result other than a new format or MPG123_OK stops the loop
    // with rate still 0, so the default format is returned.
    for (int i = 0; i < 64; ++i) {
      const int r = mpg123_read(mh, scratch, sizeof scratch, &done);
      if (r == MPG123_NEW_FORMAT) {
        mpg123_getformat(mh, &rate, &channels, &encoding);
        break;
      }
      if (r != MPG123_OK) break;
    }
  }
  mpg123_delete(mh);
  if (rate > 0 && (channels == 1 || channels == 2)) {
    f.rate = static_cast<int>(rate);
    f.channels = channels;
  }
  return f;
}

}  // namespace

SoundFormat StartShowHeadless() {
  SetupRenderState();
  LoadScenes();
  const unsigned int size = OpenSoundtrack();
  SoundFormat format = ProbeFormat(musicBuffer, size);
  // The stream's own byte rate is the one its positions count in.
  if (musicChannel && StreamBytesPerSecond(musicChannel) !=
                          static_cast<unsigned int>(format.rate * format.FrameBytes()))
    format = SoundFormat();
  return format;
}

HeadlessClock::HeadlessClock(int fps, SoundFormat format) : fps_(fps), format_(format) {}

int HeadlessClock::PositionOf(long long k) const {
  // Integer division floors the sample-frame count: at 44,100 Hz and 30 fps, frame 1 gives 1470
  // frames, which is 5880 bytes past kMusicStartPos in stereo.
  const long long frames = k * format_.rate / fps_;
  const long long pos = kMusicStartPos + frames * format_.FrameBytes();
  // Clamped so that very late frames still fit an int.
  return static_cast<int>(std::min<long long>(pos, 0x7FFFFFFF));
}

float HeadlessClock::TicksOf(long long k) const {
  return static_cast<float>(static_cast<double>(k) / fps_ / (kClockPollMs / 1000.0));
}

int HeadlessClock::FrameCount() const { return FirstFrameReaching(kShowEndPos); }

int HeadlessClock::FrameAt(long long position) const {
  // A position at or past the show's end maps to its last drawn frame.
  return std::min(FirstFrameReaching(position), FrameCount() - 1);
}

int HeadlessClock::FirstFrameReaching(long long position) const {
  long long lo = 0, hi = 1;
  while (PositionOf(hi) < position) hi *= 2;
  while (lo < hi) {
    const long long mid = (lo + hi) / 2;
    if (PositionOf(mid) < position)
      lo = mid + 1;
    else
      hi = mid;
  }
  return static_cast<int>(lo);
}

// The scenes never set the viewport or the scissor, so switching them here
// leaves every other piece of GL state as the show made it.
static void SetDrawing(bool draw) {
  headlessDrawing = draw;
  if (draw) {
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, pictureWidth, pictureHeight);
  } else {
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    glViewport(0, 0, 1, 1);
  }
}

bool HeadlessClock::RenderNextFrame(bool draw) {
  // GL viewport and scissor are only touched when the mode flips.
  if (draw != drawing_) SetDrawing(draw);
  drawing_ = draw;
  position_ = PositionOf(frame_);
  musicBytePos.store(position_, std::memory_order_relaxed);
  tickCount.store(TicksOf(frame_), std::memory_order_relaxed);
  // frame_ stays put when the show has ended, so frame() counts only frames drawn.
  if (!RenderFrame()) return false;
  ++frame_;
  return true;
}

void HeadlessClock::TakeFrameSound(std::vector<unsigned char>& out) {
  // Sound ends at the next frame's position or at the show's end; once past the end the size is
  // clamped to zero and nothing is mixed.
  const int below = std::min(PositionOf(frame_), kShowEndPos);
  out.resize(static_cast<size_t>(std::max(0, below - position_)));
  if (!out.empty()) MixStream(musicChannel, out.data(), static_cast<int>(out.size()));
}
