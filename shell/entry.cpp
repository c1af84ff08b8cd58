// The entry point's body: the dialog loop, the display window, the frame loop.
#include "shell/shell.h"
#include "timeline/frame.h"
#include "timeline/timeline.h"

int RunProgram() {
  if (!ShowIntroDialog()) return 0;
  MSG msg = {};
  while (GetMessageA(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  if (quitRequested) return 0;
  if (!OpenDisplayWindow(kShowTitle, screenWidth, screenHeight, screenBits, fullscreen)) return 0;
  return RunFrameLoop(&msg);
}

// Messages first; with none pending, a frame (unless minimised) and a swap on every
// pass. Escape is looked at whether or not a frame was drawn.
int RunFrameLoop(MSG* msg) {
  // Escape went down since the last idle pass. A tap shorter than a frame queues its
  // key-up behind its key-down, and both are served before the next idle pass: the
  // key's state alone would have forgotten the tap by then.
  bool escapePressed = false;
  for (;;) {
    if (PeekMessageA(msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg->message == WM_QUIT) {
        CloseDisplayWindow();
        return static_cast<int>(msg->wParam);
      }
      TranslateMessage(msg);
      DispatchMessageA(msg);
      if (keys[kVkEscape]) escapePressed = true;
      continue;
    }
    if (windowActive && RenderFrame() == 0) break;  // the end of the timeline: no swap
    if (keys[kVkEscape] || escapePressed) break;
    SwapBuffers(deviceContext);
  }
  clockRunning.store(0, std::memory_order_relaxed);
  CloseDisplayWindow();
  // Leaving by Escape or by the end of the show is a normal end. The message record
  // holds whatever was read last (the Escape key's own message, as likely as not),
  // which is no exit status.
  return 0;
}
