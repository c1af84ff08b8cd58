// Offscreen OpenGL: a headless Mesa (OSMesa) context for tests, benchmarks and
// frame captures, with no display and no GPU.
//
// One context at a time, process-wide: OffscreenOpen makes an RGBA colour
// buffer of any size with a 16-bit depth buffer (as the show's window asks
// for) and makes it current on the calling thread, with the viewport set to
// the whole buffer. OpenGL 1.1 fixed-function calls and GLU work as on a
// window. Opening again replaces the previous context.
//
// How it fails: OffscreenOpen returns false (and prints one line to standard
// error) when Mesa cannot make the context; nothing else is reported.
#pragma once

extern int offscreenWidth;   // width of the current context's buffer in pixels, 0 if none
extern int offscreenHeight;  // its height in pixels, 0 if none

// Creates the context and its buffers, width x height, and makes it current.
bool OffscreenOpen(int width, int height);

// Destroys the context and frees its buffers; harmless when none is open.
void OffscreenClose();

// Finishes drawing and copies the colour buffer into `rgba`
// (offscreenWidth * offscreenHeight * 4 bytes), top row first, bytes red,
// green, blue, alpha.
void OffscreenReadPixels(unsigned char* rgba);

// Writes `rgba` (width * height * 4 bytes, top row first) as an 8-bit RGBA
// PNG file. Returns false if the file cannot be written.
bool WritePng(const char* path, const unsigned char* rgba, int width, int height);

// Reads back the current buffer and writes it with WritePng.
bool OffscreenWritePng(const char* path);
