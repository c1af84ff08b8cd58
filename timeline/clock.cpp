// The clock thread: the playback position and the tick count, every kClockPollMs.
#include <chrono>
#include <thread>

#include "timeline/timeline.h"

unsigned long ClockThread(void* /*parameter*/) {
  while (clockRunning.load(std::memory_order_relaxed) != 0) {
    musicBytePos.store(static_cast<int>(BASS_ChannelGetPosition(musicChannel)),
                       std::memory_order_relaxed);
    // One writer: a load and a store are enough, no read-modify-write is needed.
    tickCount.store(tickCount.load(std::memory_order_relaxed) + 1.0f, std::memory_order_relaxed);
    std::this_thread::sleep_for(std::chrono::milliseconds(kClockPollMs));
  }
  return 0;
}

void StartClock() { std::thread(ClockThread, nullptr).detach(); }
