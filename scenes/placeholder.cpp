// Stand-in bodies until the scenes land: every scene clears the frame.
#include "scenes/scenes.h"

#include <GL/gl.h>

static void ClearFrame() {
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void LoadScene1() {}
void LoadScene2() {}
void LoadScene3() {}
void LoadScene4() {}
void LoadScene5() {}

void DrawScene1() { ClearFrame(); }
void DrawScene2() { ClearFrame(); }
void DrawScene3() { ClearFrame(); }
void DrawScene4() { ClearFrame(); }
void DrawScene5() { ClearFrame(); }
