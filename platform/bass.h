// Soundtrack playback: an MP3 stream decoded from memory (libmpg123) and played on the
// sound device (SDL2 audio).
//
// Positions are bytes of decoded audio in the stream's own format, 16-bit samples with
// the MP3's channels and rate: 176,400 bytes per second for 44.1 kHz stereo. A position
// can be set to any byte before or during playback and is exact (rounded down to a
// whole sample frame): the stream is decoded from its start up to that byte.
//
// What is reported as the position is what is being heard, within one device buffer.
// With no usable sound device the stream "plays" silently against the real-time clock,
// so its position still grows at the stream's byte rate and whatever follows it moves
// on as with sound.
//
// How it fails: a call on an unknown handle returns false (or -1 as a position);
// BASS_StreamCreateFile returns 0 for data that is not MP3. Nothing is printed.
//
// Threads: the position may be read from any thread; the other calls are the main
// thread's. The device's own thread decodes while it plays.
#pragma once

// The window handle is only passed through; the window layer (platform/win.h) stays
// out of every file that plays sound.
struct PlatformWindow;
using HWND = PlatformWindow*;

using HSTREAM = unsigned int;

constexpr unsigned int kStreamFromMemoryFlag = 0x20000;  // accepted; every stream is decoded ahead

// Makes the sound device ready (device -1: the default one, `frequency` a hint; the
// device takes each stream's own rate). False when no device works; streams then play
// silently against the clock.
bool BASS_Init(int device, unsigned int frequency, unsigned int flags, HWND window);
bool BASS_Start();

// A stream on `length` bytes of MP3 at file + offset (memory true; the bytes must stay
// where they are). 0 when they do not decode.
HSTREAM BASS_StreamCreateFile(bool memory, const void* file, unsigned int offset,
                              unsigned int length, unsigned int flags);

// Moves to byte `position` of the decoded audio. False past the end of the stream.
bool BASS_ChannelSetPosition(HSTREAM stream, unsigned int position);

// Starts playback from the current position (flush true: from its start).
bool BASS_StreamPlay(HSTREAM stream, bool flush, unsigned int flags);

// The byte being heard now; (unsigned) -1 for an unknown stream.
unsigned int BASS_ChannelGetPosition(HSTREAM stream);

// Volume 0..100 (-1: unchanged); frequency -1 and pan -101 mean unchanged, and other
// values of them are not supported and ignored.
bool BASS_ChannelSetAttributes(HSTREAM stream, int frequency, int volume, int pan);

// Closes the device and releases every stream (a later BASS_Init starts over).
void BASS_Free();

// For tests and benchmarks: fills `out` with the next `length` bytes the device would
// be given (decoded, volume applied, silence past the end) and advances the stream.
void MixStream(HSTREAM stream, unsigned char* out, int length);

// Bytes per second of decoded audio of a stream (0 for an unknown one), and its length.
unsigned int StreamBytesPerSecond(HSTREAM stream);
unsigned int StreamLength(HSTREAM stream);

// True when the stream is played by a device; false when it runs on the silent clock.
bool StreamHasDevice(HSTREAM stream);
