// Window, dialog, message, display and GL-binding services: every platform call the
// program shell and the start-up make, in one place.
//
// The show was laid out around a message-driven window system: a thread-wide queue of
// messages, window procedures that receive them, dialogs built from templates, modal
// boxes, a display-mode switch and a GL context bound to a window. This layer gives
// exactly those calls with the semantics the shell relies on, and no more:
//   - one message queue for the main thread; GetMessageA blocks, PeekMessageA does
//     not; WM_QUIT comes out after the messages posted before it;
//   - DispatchMessageA calls the window's procedure (for a dialog, its dialog
//     procedure); a message whose window is already destroyed is dropped;
//   - DefWindowProcA destroys a window on WM_CLOSE and turns SC_CLOSE into WM_CLOSE;
//     everything else it answers with 0;
//   - dialogs come from the templates of the module's resources (resources.h); their
//     buttons are clicked with the mouse or reached with Tab and pressed with Space or
//     Enter, each press posting WM_COMMAND (control id in the low word) to the dialog;
//     the close box posts WM_CLOSE;
//   - window events of the display window arrive as WM_ACTIVATE (minimised flag in the
//     high word of wParam), WM_SIZE (client width and height in lParam), WM_KEYDOWN and
//     WM_KEYUP (virtual-key codes, kVkEscape = 27), WM_SYSKEYDOWN/UP while Alt is held,
//     and WM_CLOSE.
//
// Who does the work: the calls here hold the generic part (window records, the queue,
// the dialog manager, message boxes); what touches a real screen goes through the
// device of platform/device.h: SDL2 in the program, a scripted test device in tests.
//
// How it fails: as the callers expect, with a null or zero result and nothing
// printed. Every call that can fail reports itself to the device first, so a test
// device can make any one of them fail on purpose.
//
// Main thread only.
#pragma once

#include <cstdint>

struct PlatformWindow;  // a window record of this layer
struct PlatformModule;  // the program's module: its resources
struct PlatformIcon;    // an icon resource
struct PlatformGlContext;

using HWND = PlatformWindow*;
using HDC = PlatformWindow*;  // a window's one device context is the window itself
using HGLRC = PlatformGlContext*;
using HINSTANCE = PlatformModule*;
using HICON = const PlatformIcon*;
using UINT = unsigned int;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using INT_PTR = std::intptr_t;

using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
using DLGPROC = INT_PTR (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Messages (the numeric values the shell's tables are written against).
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;

constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_RESTORE = 0xF120;
constexpr WPARAM SC_SCREENSAVE = 0xF140;
constexpr WPARAM SC_MONITORPOWER = 0xF170;

constexpr WPARAM WA_INACTIVE = 0;
constexpr WPARAM WA_ACTIVE = 1;

constexpr int kVkTab = 0x09;
constexpr int kVkReturn = 0x0D;
constexpr int kVkEscape = 0x1B;
constexpr int kVkSpace = 0x20;
constexpr int kVkF4 = 0x73;

constexpr UINT PM_REMOVE = 0x0001;
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;

// Window styles.
constexpr UINT WS_POPUP = 0x80000000u;
constexpr UINT WS_CHILD = 0x40000000u;
constexpr UINT WS_VISIBLE = 0x10000000u;
constexpr UINT WS_CLIPSIBLINGS = 0x04000000u;
constexpr UINT WS_CLIPCHILDREN = 0x02000000u;
constexpr UINT WS_CAPTION = 0x00C00000u;
constexpr UINT WS_SYSMENU = 0x00080000u;
constexpr UINT WS_THICKFRAME = 0x00040000u;
constexpr UINT WS_TABSTOP = 0x00010000u;
constexpr UINT WS_MINIMIZEBOX = 0x00020000u;
constexpr UINT WS_MAXIMIZEBOX = 0x00010000u;
constexpr UINT WS_OVERLAPPEDWINDOW =
    WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr UINT WS_EX_WINDOWEDGE = 0x00000100u;
constexpr UINT WS_EX_APPWINDOW = 0x00040000u;
constexpr UINT DS_SETFONT = 0x40;
constexpr UINT DS_MODALFRAME = 0x80;
constexpr UINT DS_3DLOOK = 0x04;
constexpr UINT SS_BITMAP = 0x0E;
constexpr UINT SS_REALSIZEIMAGE = 0x800;
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_OWNDC = 0x0020;

// Message boxes: buttons, icons, answers.
constexpr UINT MB_OK = 0x00;
constexpr UINT MB_YESNO = 0x04;
constexpr UINT MB_ICONSTOP = 0x10;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Display modes.
constexpr UINT DM_BITSPERPEL = 0x00040000u;
constexpr UINT DM_PELSWIDTH = 0x00080000u;
constexpr UINT DM_PELSHEIGHT = 0x00100000u;
constexpr UINT CDS_FULLSCREEN = 0x00000004u;
constexpr long DISP_CHANGE_SUCCESSFUL = 0;
constexpr long DISP_CHANGE_BADMODE = -2;

// Pixel format request flags.
constexpr UINT PFD_DOUBLEBUFFER = 0x01;
constexpr UINT PFD_DRAW_TO_WINDOW = 0x04;
constexpr UINT PFD_SUPPORT_OPENGL = 0x20;
constexpr unsigned char PFD_TYPE_RGBA = 0;
constexpr unsigned char PFD_MAIN_PLANE = 0;

inline unsigned LoWord(std::uintptr_t v) { return static_cast<unsigned>(v & 0xFFFF); }
inline unsigned HiWord(std::uintptr_t v) { return static_cast<unsigned>((v >> 16) & 0xFFFF); }
inline std::uintptr_t MakeLong(unsigned low, unsigned high) {
  return (low & 0xFFFF) | (static_cast<std::uintptr_t>(high & 0xFFFF) << 16);
}

struct MSG {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

struct RECT {
  int left, top, right, bottom;
};

struct WNDCLASSA {
  UINT style;
  WNDPROC windowProc;
  int classExtra;   // extra class bytes (none are kept)
  int windowExtra;  // extra window bytes (none are kept)
  HINSTANCE instance;
  HICON icon;
  const void* cursor;  // null or kArrowCursor
  const void* background;
  const char* menuName;
  const char* className;
};

// The requested display mode; only the fields named by `fields` are looked at.
struct DEVMODEA {
  unsigned short size;  // sizeof(DEVMODEA)
  UINT fields;          // DM_* bits
  UINT bitsPerPel;
  UINT pelsWidth;
  UINT pelsHeight;
};

// The pixel format request: 40 bytes, field by field as the GL binding reads it.
struct PIXELFORMATDESCRIPTOR {
  unsigned short size;
  unsigned short version;
  UINT flags;
  unsigned char pixelType;
  unsigned char colorBits;
  unsigned char redBits, redShift, greenBits, greenShift, blueBits, blueShift;
  unsigned char alphaBits, alphaShift;
  unsigned char accumBits, accumRedBits, accumGreenBits, accumBlueBits, accumAlphaBits;
  unsigned char depthBits;
  unsigned char stencilBits;
  unsigned char auxBuffers;
  unsigned char layerType;
  unsigned char reserved;
  UINT layerMask;
  UINT visibleMask;
  UINT damageMask;
};
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40, "pixel format request is a 40-byte record");

extern const void* const kArrowCursor;  // the standard arrow, from LoadCursorA

// Module and resources.
HINSTANCE GetModuleHandleA(const char* name);  // null name: the program's own module
HICON LoadIconA(HINSTANCE instance, const char* name);
const void* LoadCursorA(HINSTANCE instance, int id);  // instance null: a standard cursor

// Window classes and windows.
bool RegisterClassA(const WNDCLASSA* windowClass);
bool UnregisterClassA(const char* className, HINSTANCE instance);
bool AdjustWindowRectEx(RECT* rect, UINT style, bool menu, UINT exStyle);
HWND CreateWindowExA(UINT exStyle, const char* className, const char* title, UINT style, int x,
                     int y, int width, int height, HWND parent, void* menu, HINSTANCE instance,
                     void* param);
bool DestroyWindow(HWND window);
bool ShowWindow(HWND window, int command);
bool SetForegroundWindow(HWND window);
HWND GetForegroundWindow();
HWND SetFocus(HWND window);

// Messages.
bool GetMessageA(MSG* msg, HWND window, UINT first, UINT last);  // false for WM_QUIT
bool PeekMessageA(MSG* msg, HWND window, UINT first, UINT last, UINT remove);
bool TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
bool PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Dialogs and message boxes.
HWND CreateDialogParamA(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC proc,
                        LPARAM param);
INT_PTR DialogBoxParamA(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC proc,
                        LPARAM param);  // -1 when the dialog cannot be made
bool EndDialog(HWND dialog, INT_PTR result);
int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);

// Display mode and cursor.
long ChangeDisplaySettingsA(const DEVMODEA* mode, UINT flags);  // null mode: back to the desktop's
int ShowCursor(bool show);  // the display counter after the call

// GL binding.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);                                   // 1 when released
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* request);  // 0 on failure
bool SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* request);
HGLRC wglCreateContext(HDC dc);
bool wglMakeCurrent(HDC dc, HGLRC context);  // both null: release the current one
bool wglDeleteContext(HGLRC context);
bool SwapBuffers(HDC dc);

// Shell: opens a web address in the desktop's browser (a value above 32 means started).
INT_PTR ShellExecuteA(HWND owner, const char* verb, const char* file, const char* parameters,
                      const char* directory, int show);

// Releases every native resource (windows, contexts, the device); called once at exit.

// Test support, for a scripted backend (platform/fake_device.h): forgets every window,
// class and message, so that each test starts from an empty window layer.
void ResetWindowServices();
void PlatformShutdown();
