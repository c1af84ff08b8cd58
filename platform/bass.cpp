// Soundtrack playback on libmpg123 and SDL2 audio (contract in bass.h).
//
// Decoding is done ahead of the device, in its callback: a stream keeps one decoder
// reading the MP3 from memory and hands out the next bytes on each call. Exact
// positioning restarts that decoder at the beginning and throws away everything up to
// the asked byte; the show positions once, 7.7 seconds in, which costs a few
// milliseconds, and a seek inside the MP3 would be exact only as far as the decoder's
// frame index goes.
#include "platform/bass.h"

#include <SDL.h>
#include <mpg123.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>

namespace {

constexpr int kMaxStreams = 4;
constexpr int kDeviceFrames = 1024;  // sample frames per device buffer: 23 ms at 44.1 kHz

struct Stream {
  bool used;
  const unsigned char* data;  // the MP3 bytes (the caller's)
  size_t size;
  size_t readPos;  // the decoder's read cursor in data
  mpg123_handle* decoder;
  long rate;
  int channels;
  unsigned int frameBytes;  // bytes per sample frame: 2 per channel
  unsigned int bytesPerSecond;
  unsigned int length;      // decoded bytes of the whole stream
  std::atomic<int> volume;  // 0..100

  std::mutex decodeLock;    // decoder, decodedPos
  unsigned int decodedPos;  // next byte the decoder gives

  std::mutex clockLock;  // everything below
  bool playing;
  bool silent;  // no device: the position follows the real-time clock
  SDL_AudioDeviceID device;
  unsigned int chunkStart;   // position of the first byte of the last chunk handed out
  unsigned int chunkLength;  // its length
  std::int64_t chunkTime;    // when it was handed out (ns, steady clock)
};

// State of the audio layer.
Stream streams[kMaxStreams];  // handle h is streams[h - 1]
bool audioReady = false;      // BASS_Init found a working audio subsystem

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

Stream* StreamOf(HSTREAM handle) {
  if (handle < 1 || handle > kMaxStreams || !streams[handle - 1].used) return nullptr;
  return &streams[handle - 1];
}

// The decoder reads the MP3 straight from the caller's memory.
mpg123_ssize_t ReadMemory(void* handle, void* buffer, size_t count) {
  auto* s = static_cast<Stream*>(handle);
  const size_t n = std::min(count, s->size - s->readPos);
  std::memcpy(buffer, s->data + s->readPos, n);
  s->readPos += n;
  return static_cast<mpg123_ssize_t>(n);
}

off_t SeekMemory(void* handle, off_t offset, int whence) {
  auto* s = static_cast<Stream*>(handle);
  off_t base = whence == SEEK_SET   ? 0
               : whence == SEEK_CUR ? static_cast<off_t>(s->readPos)
                                    : static_cast<off_t>(s->size);
  const off_t target = base + offset;
  if (target < 0 || target > static_cast<off_t>(s->size)) return -1;
  s->readPos = static_cast<size_t>(target);
  return target;
}

bool OpenDecoder(Stream* s) {
  s->readPos = 0;
  s->decodedPos = 0;
  return mpg123_open_handle(s->decoder, s) == MPG123_OK;
}

// Decodes up to `count` bytes into out; fewer only at the end of the stream.
int Decode(Stream* s, unsigned char* out, int count) {
  int got = 0;
  while (got < count) {
    size_t done = 0;
    const int result = mpg123_read(s->decoder, out + got, static_cast<size_t>(count - got), &done);
    got += static_cast<int>(done);
    if (result == MPG123_NEW_FORMAT || (result == MPG123_OK && done > 0)) continue;
    if (result != MPG123_OK || done == 0) break;
  }
  s->decodedPos += static_cast<unsigned int>(got);
  return got;
}

void ApplyVolume(unsigned char* bytes, int length, int volume) {
  if (volume >= 100) return;
  for (int i = 0; i + 1 < length; i += 2) {
    Sint16 sample;
    std::memcpy(&sample, bytes + i, 2);
    sample = static_cast<Sint16>(sample * volume / 100);
    std::memcpy(bytes + i, &sample, 2);
  }
}

// The next `length` bytes for the device; returns where they start in the stream.
unsigned int Mix(Stream* s, unsigned char* out, int length) {
  std::lock_guard<std::mutex> hold(s->decodeLock);
  const unsigned int start = s->decodedPos;
  const int got = Decode(s, out, length);
  if (got < length)
    std::memset(out + got, 0, static_cast<size_t>(length) - static_cast<size_t>(got));
  ApplyVolume(out, got, s->volume.load(std::memory_order_relaxed));
  return start;
}

void DeviceCallback(void* userdata, Uint8* out, int length) {
  auto* s = static_cast<Stream*>(userdata);
  const unsigned int start = Mix(s, out, length);
  std::lock_guard<std::mutex> hold(s->clockLock);
  s->chunkStart = start;
  s->chunkLength = static_cast<unsigned int>(length);
  s->chunkTime = NowNs();
}

unsigned int AlignDown(const Stream* s, std::uint64_t position) {
  position -= position % s->frameBytes;
  return static_cast<unsigned int>(std::min<std::uint64_t>(position, s->length));
}

void ResetClock(Stream* s, unsigned int position) {
  std::lock_guard<std::mutex> hold(s->clockLock);
  s->chunkStart = position;
  s->chunkLength = 0;
  s->chunkTime = NowNs();
}

}  // namespace

bool BASS_Init(int /*device*/, unsigned int /*frequency*/, unsigned int /*flags*/,
               HWND /*window*/) {
  mpg123_init();
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // as for video: signals keep their default action
  if (!audioReady) audioReady = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  return audioReady;
}

bool BASS_Start() { return audioReady; }

// Releases every stream and the sound device (tests start over with it).
void BASS_Free() {
  for (Stream& s : streams) {
    if (!s.used) continue;
    if (s.device) SDL_CloseAudioDevice(s.device);
    mpg123_delete(s.decoder);
    s.used = false;
  }
  if (audioReady) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audioReady = false;
}

HSTREAM BASS_StreamCreateFile(bool memory, const void* file, unsigned int offset,
                              unsigned int length, unsigned int /*flags*/) {
  if (!memory || !file || length == 0) return 0;
  mpg123_init();
  int slot = 0;
  while (slot < kMaxStreams && streams[slot].used) ++slot;
  if (slot == kMaxStreams) return 0;
  Stream* s = &streams[slot];
  s->data = static_cast<const unsigned char*>(file) + offset;
  s->size = length;
  int error = 0;
  s->decoder = mpg123_new(nullptr, &error);
  if (!s->decoder) return 0;
  mpg123_param(s->decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  // 16-bit samples at the file's own rate and channels: the units of every position.
  mpg123_format_none(s->decoder);
  const long* rates = nullptr;
  size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  for (size_t i = 0; i < rateCount; ++i)
    mpg123_format(s->decoder, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  int encoding = 0;
  off_t samples = 0;
  if (mpg123_replace_reader_handle(s->decoder, ReadMemory, SeekMemory, nullptr) != MPG123_OK ||
      !OpenDecoder(s) ||
      mpg123_getformat(s->decoder, &s->rate, &s->channels, &encoding) != MPG123_OK ||
      mpg123_scan(s->decoder) != MPG123_OK || (samples = mpg123_length(s->decoder)) <= 0) {
    mpg123_delete(s->decoder);
    return 0;
  }
  s->frameBytes = static_cast<unsigned int>(2 * s->channels);
  s->bytesPerSecond = static_cast<unsigned int>(s->rate) * s->frameBytes;
  s->length = static_cast<unsigned int>(
      std::min<std::uint64_t>(static_cast<std::uint64_t>(samples) * s->frameBytes, 0xFFFFFFF0u));
  // The scan moved the decoder; start it over so the first byte handed out is byte 0.
  mpg123_close(s->decoder);
  if (!OpenDecoder(s)) {
    mpg123_delete(s->decoder);
    return 0;
  }
  s->volume.store(100, std::memory_order_relaxed);
  s->playing = false;
  s->silent = false;
  s->device = 0;
  s->chunkStart = 0;
  s->chunkLength = 0;
  s->used = true;
  return static_cast<HSTREAM>(slot + 1);
}

bool BASS_ChannelSetPosition(HSTREAM handle, unsigned int position) {
  Stream* s = StreamOf(handle);
  if (!s || position > s->length) return false;
  position = AlignDown(s, position);
  {
    std::lock_guard<std::mutex> hold(s->decodeLock);
    if (position < s->decodedPos) {
      mpg123_close(s->decoder);
      if (!OpenDecoder(s)) return false;
    }
    static unsigned char scratch[65536];  // main thread only: decoded bytes thrown away
    while (s->decodedPos < position) {
      const int want =
          static_cast<int>(std::min<unsigned int>(position - s->decodedPos, sizeof scratch));
      if (Decode(s, scratch, want) == 0) break;
    }
  }
  ResetClock(s, position);
  return true;
}

bool BASS_StreamPlay(HSTREAM handle, bool flush, unsigned int /*flags*/) {
  Stream* s = StreamOf(handle);
  if (!s) return false;
  if (flush) BASS_ChannelSetPosition(handle, 0);
  if (s->playing) return true;
  ResetClock(s, s->decodedPos);
  if (audioReady) {
    SDL_AudioSpec want = {};
    want.freq = static_cast<int>(s->rate);
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(s->channels);
    want.samples = kDeviceFrames;
    want.callback = DeviceCallback;
    want.userdata = s;
    SDL_AudioSpec have;
    s->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);  // SDL converts if need be
  }
  {
    std::lock_guard<std::mutex> hold(s->clockLock);
    s->silent = s->device == 0;
    s->playing = true;
  }
  // Outside the clock lock: the device's callback takes that lock while SDL holds its
  // own device lock, so calling into SDL with it held would take the two in the
  // opposite order.
  if (s->device) SDL_PauseAudioDevice(s->device, 0);
  return true;
}

unsigned int BASS_ChannelGetPosition(HSTREAM handle) {
  Stream* s = StreamOf(handle);
  if (!s) return 0xFFFFFFFFu;
  std::lock_guard<std::mutex> hold(s->clockLock);
  if (!s->playing) return s->chunkStart;
  const std::int64_t elapsed = std::max<std::int64_t>(0, NowNs() - s->chunkTime);
  std::uint64_t played = static_cast<std::uint64_t>(elapsed) * s->bytesPerSecond / 1000000000u;
  // With a device, time runs on only through the chunk last handed over; silently it
  // runs on to the end of the stream.
  if (!s->silent) played = std::min<std::uint64_t>(played, s->chunkLength);
  return AlignDown(s, s->chunkStart + played);
}

bool BASS_ChannelSetAttributes(HSTREAM handle, int /*frequency*/, int volume, int /*pan*/) {
  Stream* s = StreamOf(handle);
  if (!s) return false;
  if (volume >= 0) s->volume.store(std::min(volume, 100), std::memory_order_relaxed);
  return true;
}

void MixStream(HSTREAM handle, unsigned char* out, int length) {
  Stream* s = StreamOf(handle);
  if (!s) {
    std::memset(out, 0, static_cast<size_t>(length));
    return;
  }
  Mix(s, out, length);
}

unsigned int StreamBytesPerSecond(HSTREAM handle) {
  Stream* s = StreamOf(handle);
  return s ? s->bytesPerSecond : 0;
}

unsigned int StreamLength(HSTREAM handle) {
  Stream* s = StreamOf(handle);
  return s ? s->length : 0;
}

bool StreamHasDevice(HSTREAM handle) {
  Stream* s = StreamOf(handle);
  if (!s) return false;
  std::lock_guard<std::mutex> hold(s->clockLock);
  return s->playing && !s->silent;
}
