// Offscreen OpenGL: a headless Mesa (OSMesa) context for tests, benchmarks and
// frame captures, with no display and no GPU.
//
// One context at a time, process-wide: OffscreenOpen makes an RGBA frame of any
// size with a 16-bit depth buffer (as the show's window asks for) and makes the
// context current on the calling thread. GL draws into a picture rectangle
// centred in the frame, the whole frame unless OffscreenOpenFramed asks for a
// smaller one (the rest stays black: bars around a picture of another shape);
// the viewport is set to the whole picture. OpenGL 1.1 fixed-function calls and
// GLU work as on a window. Opening again replaces the previous context.
//
// How it fails: OffscreenOpen returns false (and prints one line to standard
// error) when Mesa cannot make the context; WritePng returns false when the
// file cannot be written; nothing else is reported.
#pragma once

extern int offscreenWidth;   // width of the current frame in pixels, 0 if none
extern int offscreenHeight;  // its height in pixels, 0 if none
extern int pictureWidth;     // width of the rectangle GL draws into, 0 if none
extern int pictureHeight;    // its height, 0 if none

// Creates the context and its buffers, width x height, all of it drawn by GL,
// and makes it current.
bool OffscreenOpen(int width, int height);

// The same with GL drawing only into a picture of pictureW x pictureH centred in
// the frame (at most the frame's size); the bars around it are opaque black.
bool OffscreenOpenFramed(int width, int height, int pictureW, int pictureH);

// Destroys the context and frees its buffers; harmless when none is open.
void OffscreenClose();

// Finishes drawing and returns the frame: offscreenWidth * offscreenHeight * 4
// bytes, top row first, bytes red, green, blue, alpha (the alpha GL left, 0 in
// the bars). Valid until the next GL call or OffscreenClose; null when no
// context is open.
const unsigned char* OffscreenFrame();

// Finishes drawing and copies the frame into `rgba` (see OffscreenFrame).
void OffscreenReadPixels(unsigned char* rgba);

// Writes `rgba` (width * height * 4 bytes, top row first) as an opaque 8-bit
// RGB PNG file: the alpha bytes are left out, so the picture looks like the
// screen did whatever the blends left in the alpha channel. Returns false if
// the file cannot be written.
bool WritePng(const char* path, const unsigned char* rgba, int width, int height);
