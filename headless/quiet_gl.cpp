// The GL calls that programs drawing headless make quiet: glFlush always
// (unless asked to flush), and glDrawElements while a frame runs undrawn.
//
// Flushing: the show flushes after every mesh and at the end of every scene,
// and the program keeps that: it draws to a screen. Headless, every frame is
// read back after glFinish, so a flush adds nothing but a wait: on Mesa's
// llvmpipe it makes the drawing thread wait until the rasterizer threads have
// drawn everything so far and then copies the whole picture into the frame,
// once per mesh, for the same pixels.
//
// Undrawn frames: their pixels are never looked at, but their GL state is, so
// every call still reaches GL except the models' glDrawElements, which only
// draws: it changes no state (the current texture coordinate and normal are
// not taken from the arrays) and was most of the cost of an undrawn frame
// (vertex processing on the CPU, even through a one-pixel viewport).
//
// These definitions take the place of the GL library's for every caller in the
// program (an executable's own definition comes first), so neither the scenes
// nor the model renderer change. They are compiled into each program that
// links vex_headless (an interface source): an object of a static library
// would not be linked in for symbols that the GL library already provides.
#include <GL/gl.h>
#include <dlfcn.h>

#include "headless/headless_show.h"

bool headlessFlushes = false;
bool headlessDrawing = true;

// The GL library's own definition of `name`.
template <typename Function>
static Function GlLibrary(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

extern "C" void GLAPIENTRY glFlush(void) {
  if (!headlessFlushes) return;
  static const auto flush = GlLibrary<void (*)(void)>("glFlush");
  if (flush != nullptr) flush();
}

extern "C" void GLAPIENTRY glDrawElements(GLenum mode, GLsizei count, GLenum type,
                                          const GLvoid* indices) {
  if (!headlessDrawing) return;
  static const auto draw =
      GlLibrary<void (*)(GLenum, GLsizei, GLenum, const GLvoid*)>("glDrawElements");
  if (draw != nullptr) draw(mode, count, type, indices);
}
