/*
 * The scripted test device: each device call records its name or action in fake.calls and updates
 * the shared FakeScript, so a test reads back what the window code did; Refuses lets a test make
 * one named call fail. Pump hands out one scripted input event per call. Once the script and queue
 * are both empty, a waiting pump posts WM_QUIT with kScriptExhausted. UseFakeDevice must run
 * before any of it: it installs the table and clears both the window services and the script.
 */
#include "platform/fake_device.h"

#include "platform/win.h"

FakeScript fake;

namespace {

// The name is recorded before the check, so a refused call still appears in fake.calls; only an
// exact match with failCall fails.
bool Refuses(const char* call) {
  fake.calls.push_back(call);
  return fake.failCall == call;
}

void Note(const std::string& what) { fake.calls.push_back(what); }

int nativeCount = 0;  // stands in for native handles

bool OpenDialogWindow(PlatformWindow* window) {
  Note(std::string("OpenDialogWindow:") + window->title);
  // Every window gets the same dummy address; CloseWindow sets it back to null.
  window->native = &nativeCount;
  fake.lastDialog = window;
  fake.dialogPlaces.push_back({window->x, window->y, window->width, window->height});
  return true;
}

bool OpenGlWindow(PlatformWindow* window, const PIXELFORMATDESCRIPTOR* request) {
  Note("OpenGlWindow:" + std::to_string(request->colorBits));
  window->native = &nativeCount;
  return true;
}

void CloseWindow(PlatformWindow* window) {
  Note(std::string("CloseWindow:") + window->title);
  window->native = nullptr;
}

void ShowWindow(PlatformWindow*, bool show) { Note(show ? "Show" : "Hide"); }
void RaiseWindow(PlatformWindow*) { Note("Raise"); }
void Paint(PlatformWindow*) {}

int contextTag = 0;
HGLRC CreateGlContext(PlatformWindow*) {
  Note("CreateGlContext");
  return reinterpret_cast<HGLRC>(&contextTag);
}
bool MakeCurrent(PlatformWindow* window, HGLRC context) {
  Note(window ? "MakeCurrent" : "MakeCurrent(null)");
  (void)context;
  return true;
}
bool DeleteGlContext(HGLRC) {
  Note("DeleteGlContext");
  return true;
}
void Swap(PlatformWindow*) {
  Note("Swap");
  ++fake.swaps;
}
bool SetSwapInterval(int interval) {
  // The interval is part of the name, so a test can refuse "SwapInterval:-1" while 0 is still
  // accepted.
  if (Refuses(("SwapInterval:" + std::to_string(interval)).c_str())) return false;
  fake.swapInterval = interval;
  return true;
}

bool SetDisplayMode(int width, int height, int bits) {
  Note("SetDisplayMode:" + std::to_string(width) + "x" + std::to_string(height) + "x" +
       std::to_string(bits));
  fake.displayModeChanged = true;
  return true;
}
void RestoreDisplayMode() {
  Note("RestoreDisplayMode");
  fake.displayModeChanged = false;
}
void ShowCursor(bool show) {
  Note(show ? "ShowCursor:1" : "ShowCursor:0");
  fake.cursorShown = show;
}
void ScreenBounds(int* x, int* y, int* width, int* height) {
  *x = fake.screen.x, *y = fake.screen.y, *width = fake.screen.width, *height = fake.screen.height;
}

int MessageBox(const char* text, const char* caption, UINT type) {
  Note(std::string("MessageBox:") + text);
  const size_t index = fake.boxes.size();
  fake.boxes.push_back({text, caption, type});
  // Answers go by position, so the third box shown gets boxAnswers[2]. Past the list, a box whose
  // low four type bits are MB_YESNO gets IDYES, and any other gets IDOK.
  if (index < fake.boxAnswers.size()) return fake.boxAnswers[index];
  return (type & 0x0F) == MB_YESNO ? IDYES : IDOK;
}

bool OpenUrl(const char* url) {
  Note(std::string("OpenUrl:") + url);
  fake.urls.push_back(url);
  return true;
}

void Pump(int waitMs) {
  ++fake.pumps;
  if (!fake.input.empty()) {
    InputEvent event = fake.input.front();
    fake.input.pop_front();
    // An event scripted without a window goes to the dialog or box opened last.
    if (!event.window) event.window = fake.lastDialog;
    DeliverInput(event);
    return;
  }
  // A pump that does not wait, waitMs 0, never ends the run. A waiting one with nothing queued
  // posts WM_QUIT, so a script that runs out cannot hang the test.
  if (waitMs != 0 && PendingMessageCount() == 0) PostQuitMessage(kScriptExhausted);
}

void Shutdown() { Note("Shutdown"); }

// clang-format off
const PlatformDevice fakeDevice = {
    Refuses,       OpenDialogWindow, OpenGlWindow,       CloseWindow, ShowWindow,
    RaiseWindow,   Paint,            CreateGlContext,    MakeCurrent, DeleteGlContext,
    Swap,          SetSwapInterval,  SetDisplayMode,     RestoreDisplayMode, ShowCursor,
    ScreenBounds,  MessageBox,       OpenUrl,            Pump,        Shutdown,
};
// clang-format on

}  // namespace

void UseFakeDevice() {
  platformDevice = &fakeDevice;
  ResetWindowServices();
  // The script is cleared last, so anything recorded while the window services are reset is
  // dropped.
  fake = FakeScript();
}
