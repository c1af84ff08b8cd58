// The display window: its class, the display mode, the GL context, its messages, and
// the release of all of it.
#include <GL/gl.h>
#include <GL/glu.h>

#include "shell/shell.h"
#include "timeline/startup.h"
#include "timeline/timeline.h"

HINSTANCE appInstance = nullptr;
HWND mainWindow = nullptr;
HDC deviceContext = nullptr;
HGLRC renderContext = nullptr;
bool windowActive = true;
unsigned char keys[256] = {};

const char* const kShowTitle = "zuvaz, ivavuv, ariva...";
const char* const kWindowClass = "OpenGL";

// The pixel format asked for: RGBA, double buffered, 16-bit depth, colour bits from
// the chosen mode (0 for windowed mode: whatever the driver likes).
// clang-format off
static PIXELFORMATDESCRIPTOR pixelFormat = {
    sizeof(PIXELFORMATDESCRIPTOR),
    1,
    PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER,
    PFD_TYPE_RGBA,
    0,                    // colour bits, filled in by OpenDisplayWindow
    0, 0, 0, 0, 0, 0,     // red, green, blue bits and shifts
    0, 0,                 // alpha bits and shift
    0, 0, 0, 0, 0,        // accumulation bits
    16,                   // depth bits
    0,                    // stencil bits
    0,                    // auxiliary buffers
    PFD_MAIN_PLANE,
    0, 0, 0, 0,
};
// clang-format on

static void ErrorBox(const char* text, UINT icon = MB_ICONEXCLAMATION) {
  MessageBoxA(nullptr, text, "ERROR", MB_OK | icon);
}

static void ShutdownBox(const char* text) {
  MessageBoxA(nullptr, text, "SHUTDOWN ERROR", MB_OK | MB_ICONINFORMATION);
}

// A failure once the window exists: release everything made so far, then report.
static bool FailOpen(const char* text) {
  CloseDisplayWindow();
  ErrorBox(text);
  return false;
}

static bool RegisterDisplayClass() {
  WNDCLASSA windowClass = {};
  windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
  windowClass.windowProc = MainWindowProc;
  windowClass.instance = appInstance;
  windowClass.icon = LoadIconA(appInstance, "vex");
  windowClass.cursor = LoadCursorA(nullptr, 32512);
  windowClass.className = kWindowClass;
  return RegisterClassA(&windowClass);
}

// Switches to the fullscreen mode, or asks whether windowed mode will do. False when
// the user declines (reported already).
static bool EnterFullscreen(int width, int height, int bits) {
  DEVMODEA mode = {};
  mode.size = sizeof mode;
  mode.pelsWidth = static_cast<UINT>(width);
  mode.pelsHeight = static_cast<UINT>(height);
  mode.bitsPerPel = static_cast<UINT>(bits);
  mode.fields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
  if (ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL) return true;
  if (MessageBoxA(nullptr,
                  "The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use "
                  "Windowed Mode Instead?",
                  "morvane by ketrilo", MB_YESNO | MB_ICONEXCLAMATION) == IDYES) {
    fullscreen = false;
    return true;
  }
  ErrorBox("Program Will Now Close.", MB_ICONSTOP);
  return false;
}

bool OpenDisplayWindow(const char* title, int width, int height, int bits, bool fullscreenFlag) {
  fullscreen = fullscreenFlag;
  appInstance = GetModuleHandleA(nullptr);
  if (!RegisterDisplayClass()) {
    ErrorBox("Failed To Register The Window Class.");
    return false;
  }
  if (fullscreen && !EnterFullscreen(width, height, bits)) return false;

  UINT exStyle, style;
  if (fullscreen) {
    exStyle = WS_EX_APPWINDOW;
    style = WS_POPUP;
    ShowCursor(false);
  } else {
    exStyle = WS_EX_APPWINDOW | WS_EX_WINDOWEDGE;
    style = WS_OVERLAPPEDWINDOW;
  }
  style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  RECT outer = {0, 0, width, height};
  AdjustWindowRectEx(&outer, style, false, exStyle);
  mainWindow = CreateWindowExA(exStyle, kWindowClass, title, style, 0, 0, outer.right - outer.left,
                               outer.bottom - outer.top, nullptr, nullptr, appInstance, nullptr);
  if (!mainWindow) return FailOpen("Window Creation Error.");

  pixelFormat.colorBits = static_cast<unsigned char>(bits);
  deviceContext = GetDC(mainWindow);
  if (!deviceContext) return FailOpen("Can't Create A GL Device Context.");
  const int format = ChoosePixelFormat(deviceContext, &pixelFormat);
  if (!format) return FailOpen("Can't Find A Suitable PixelFormat.");
  if (!SetPixelFormat(deviceContext, format, &pixelFormat))
    return FailOpen("Can't Set The PixelFormat.");
  renderContext = wglCreateContext(deviceContext);
  if (!renderContext) return FailOpen("Can't Create A GL Rendering Context.");
  if (!wglMakeCurrent(deviceContext, renderContext))
    return FailOpen("Can't Activate The GL Rendering Context.");

  ShowWindow(mainWindow, SW_SHOW);
  SetForegroundWindow(mainWindow);
  SetFocus(mainWindow);
  ResizeViewport(width, height);
  SetupRenderState();
  SwapBuffers(deviceContext);  // the loading picture stays up while everything loads
  StartDemo();
  return true;
}

void CloseDisplayWindow() {
  if (fullscreen) {
    ChangeDisplaySettingsA(nullptr, 0);
    ShowCursor(true);
  }
  if (renderContext) {
    if (!wglMakeCurrent(nullptr, nullptr)) ShutdownBox("Release Of DC And RC Failed.");
    if (!wglDeleteContext(renderContext)) ShutdownBox("Release Rendering Context Failed.");
    renderContext = nullptr;
  }
  if (deviceContext && !ReleaseDC(mainWindow, deviceContext)) {
    ShutdownBox("Release Device Context Failed.");
    deviceContext = nullptr;
  }
  if (mainWindow && !DestroyWindow(mainWindow)) {
    ShutdownBox("Could Not Release hWnd.");
    mainWindow = nullptr;
  }
  if (!UnregisterClassA(kWindowClass, appInstance)) {
    ShutdownBox("Could Not Unregister Class.");
    appInstance = nullptr;
  }
}

void ResizeViewport(int width, int height) {
  if (height == 0) height = 1;
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(45.0, static_cast<double>(width) / static_cast<double>(height), 0.1, 100.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

LRESULT MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ACTIVATE:
      windowActive = HiWord(wParam) == 0;
      if (fullscreen) ResizeViewport(screenWidth, screenHeight);
      return 0;
    case WM_SYSCOMMAND:
      if (wParam == SC_SCREENSAVE || wParam == SC_MONITORPOWER) return 0;
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_CLOSE:
      PostQuitMessage(0);
      return 0;
    // A code past the table is ignored rather than folded onto another key (0x11B
    // would otherwise read as Escape).
    case WM_KEYDOWN:
      if (wParam < sizeof keys) keys[wParam] = 1;
      return 0;
    case WM_KEYUP:
      if (wParam < sizeof keys) keys[wParam] = 0;
      return 0;
    case WM_SIZE:
      ResizeViewport(static_cast<int>(LoWord(static_cast<WPARAM>(lParam))),
                     static_cast<int>(HiWord(static_cast<WPARAM>(lParam))));
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

// The desktop's display mode comes back first, or a fullscreen window in a foreign
// mode would cover the box; and the pointer that fullscreen hid, so the box can be
// answered with the mouse.
void ShowFatalError(const char* text) {
  if (fullscreen && mainWindow) {
    ChangeDisplaySettingsA(nullptr, 0);
    ShowCursor(true);
  }
  MessageBoxA(nullptr, text, "ERROR", MB_OK | MB_ICONSTOP);
}
