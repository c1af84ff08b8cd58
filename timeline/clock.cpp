// The clock thread: the playback position and the tick count, every kClockPollMs.
//
// The position is the stream's while the stream plays. With no stream (missing or
// undecodable soundtrack), or once the stream has played to its end before the show's
// end, the position runs on silently at the soundtrack's real-time byte rate from where
// it stood (kMusicStartPos without a stream): the silent clock that also serves a
// machine without a sound device. So the show always reaches its end; a stopped
// position would hold one scene on the screen until Escape.
#include <chrono>
#include <thread>

#include "timeline/timeline.h"

namespace {

// The silent clock moves in whole sample frames of 16-bit stereo, at kBytesPerSecond.
constexpr long long kSilentFrameBytes = 4;

// Where the silent clock started, once it has.
struct SilentClock {
  bool running;
  int from;                                     // position at its start
  std::chrono::steady_clock::time_point since;  // its start
};

int SilentPosition(const SilentClock& silent) {
  const long long ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::steady_clock::now() - silent.since)
                           .count();
  long long bytes = ns * kBytesPerSecond / 1000000000;
  bytes -= bytes % kSilentFrameBytes;
  const long long position = silent.from + bytes;
  return position > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(position);
}

// This poll's position: the stream's, or the silent clock's once the stream is
// missing or has ended short of the show's end.
int PollPosition(SilentClock* silent) {
  if (silent->running) return SilentPosition(*silent);
  const unsigned int position = BASS_ChannelGetPosition(musicChannel);
  const bool noStream = musicChannel == 0 || position == 0xFFFFFFFFu;
  const bool endedShort = !noStream && position >= StreamLength(musicChannel) &&
                          position < static_cast<unsigned int>(kShowEndPos);
  if (!noStream && !endedShort) return static_cast<int>(position);
  silent->running = true;
  silent->from = noStream ? kMusicStartPos : static_cast<int>(position);
  silent->since = std::chrono::steady_clock::now();
  return silent->from;
}

}  // namespace

unsigned long ClockThread(void* /*parameter*/) {
  SilentClock silent = {};
  while (clockRunning.load(std::memory_order_relaxed) != 0) {
    musicBytePos.store(PollPosition(&silent), std::memory_order_relaxed);
    // One writer: a load and a store are enough, no read-modify-write is needed.
    tickCount.store(tickCount.load(std::memory_order_relaxed) + 1.0f, std::memory_order_relaxed);
    std::this_thread::sleep_for(std::chrono::milliseconds(kClockPollMs));
  }
  return 0;
}

void StartClock() { std::thread(ClockThread, nullptr).detach(); }
