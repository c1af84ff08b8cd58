// The scripted test device: window services without a screen.
//
// UseFakeDevice() makes it the device and starts from nothing (no windows, classes or
// messages). Then a test
//   - makes one call fail: fake.failCall = "wglMakeCurrent" (names as in device.h);
//   - scripts input: fake.input holds events delivered one per pump, in order (a pump
//     happens whenever GetMessageA or PeekMessageA finds the queue empty); an event
//     without a window goes to the dialog or box opened last; when the
//     script is used up, a waiting GetMessageA gets WM_QUIT with kScriptExhausted;
//   - answers message boxes: fake.boxAnswers in order (IDOK, or IDYES for a question,
//     once they run out);
//   - reads what happened: fake.calls lists every failable call and every device
//     action in order ("RegisterClassA", "Swap", "MessageBox:Window Creation Error.",
//     "SwapInterval:-1"); fake.boxes the boxes with their captions and types;
//     fake.dialogPlaces where each dialog or box window was opened on fake.screen.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/device.h"

constexpr int kScriptExhausted = 99;  // WM_QUIT code when a GetMessageA outlives the script

struct FakeBox {
  std::string text;
  std::string caption;
  UINT type;
};

struct FakeRect {
  int x, y, width, height;  // pixels
};

struct FakeScript {
  std::string failCall;            // the one call that fails; empty: none
  std::vector<std::string> calls;  // failable calls and device actions, in order
  std::vector<FakeBox> boxes;      // message boxes shown
  std::vector<int> boxAnswers;     // answers to give, in order
  std::deque<InputEvent> input;    // one event per pump
  std::vector<std::string> urls;   // pages opened
  HWND lastDialog = nullptr;       // the dialog or box opened last
  int pumps = 0;                   // pumps so far
  int swaps = 0;                   // buffer swaps so far
  bool cursorShown = true;
  bool displayModeChanged = false;       // a fullscreen mode is set and not restored
  int swapInterval = 0;                  // the last swap interval the device accepted
  FakeRect screen = {0, 0, 1024, 768};   // what ScreenBounds answers
  std::vector<FakeRect> dialogPlaces;    // each dialog or box window as it was opened
};

extern FakeScript fake;

// Resets the window services and the script, and makes the fake the device.
void UseFakeDevice();

// Number of messages waiting in the queue (win.cpp).
size_t PendingMessageCount();
