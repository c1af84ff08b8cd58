// The show without a window, a sound device or a clock thread: its real
// start-up and frame dispatcher, driven by a virtual clock.
//
// StartShowHeadless runs what the show runs once its GL context is current:
// the render state (arena, archive "party.dat" from the current folder, GL
// defaults, texture names, loading picture), the five scene loaders, and the
// soundtrack stream set to kMusicStartPos, but neither the sound device nor
// playback nor the clock thread. The stream is only read through MixStream,
// so the sound of each frame comes out with the volume the scenes set.
//
// HeadlessClock stands in for the clock thread. At F frames per second,
// frame k (from 0) sees
//   musicBytePos = kMusicStartPos + floor(k x rate / F) x frameBytes
//   tickCount    = (k / F seconds) / 14 ms, fractional, so frameTicks is steady
// and is drawn by RenderFrame. A missing or undecodable archive FatalErrors
// (one line, status 1); a missing soundtrack leaves silence at 44,100 Hz
// stereo, so the timeline still runs at the show's byte rate.
//
// Frames that nobody looks at (the ones before a still, or before a clip) are
// run undrawn: RenderNextFrame(false) runs the frame's logic exactly as a drawn
// frame does (every state change, every counter) through a one-pixel viewport
// and scissor, with the models' glDrawElements left out (quiet_gl.cpp), so
// the renderer has next to nothing to do. Every scene clears the whole picture
// at the start of its frame and reads nothing back, so a drawn frame after
// undrawn ones has the same pixels as in a render that drew them all.
//
// A program that links this library has a glFlush that does nothing (see
// quiet_gl.cpp; headlessFlushes turns it back on for comparisons): it reads
// each frame after glFinish, and the flushes only made it wait.
#pragma once

#include <vector>

// Sample format of the soundtrack (the byte units of every position).
struct SoundFormat {
  int rate = 44100;  // sample frames per second
  int channels = 2;  // 16-bit samples per frame
  int FrameBytes() const { return channels * 2; }
};

extern bool headlessFlushes;  // true: glFlush flushes (and waits) as in the program
extern bool headlessDrawing;  // false while a frame runs undrawn (set by RenderNextFrame)

// The start-up; returns the soundtrack's format.
SoundFormat StartShowHeadless();

class HeadlessClock {
 public:
  HeadlessClock(int fps, SoundFormat format);

  // Sets the clock for the next frame and runs it, drawn or undrawn (see above).
  // False once the show has ended (that frame draws nothing).
  bool RenderNextFrame(bool draw = true);

  // The sound of the frame drawn last, from its position up to the next
  // frame's (or to the end of the show): bytes of the soundtrack with the
  // volume the scenes have set, silence past its end.
  void TakeFrameSound(std::vector<unsigned char>& out);

  int frame() const { return frame_; }        // frames drawn so far
  int position() const { return position_; }  // position of the last frame drawn
  int PositionOf(long long k) const;          // what frame k sees
  float TicksOf(long long k) const;
  int FrameCount() const;  // frames drawn before the show ends
  // The first frame whose position reaches `position`; the last frame of the
  // show when none does before the end.
  int FrameAt(long long position) const;

 private:
  int fps_;
  SoundFormat format_;
  int frame_ = 0;
  int position_ = 0;
  bool drawing_ = true;  // the viewport is the whole picture (not one pixel)

  int FirstFrameReaching(long long position) const;
};
