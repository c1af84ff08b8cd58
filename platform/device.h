// The device behind platform/win.h: everything that touches a real screen, input,
// GL driver or desktop. Two exist: the SDL2 device of the program (sdl_device.cpp)
// and the scripted device of the tests (fake_device.h). The generic layer keeps the
// window records, the queue and the dialog manager, and calls these for the rest.
//
// Input goes the other way: the device's Pump turns native events into InputEvents
// and hands each to DeliverInput, which makes the messages of it.
#pragma once

#include "platform/win.h"

// A low-level input event of one window.
struct InputEvent {
  enum Kind {
    kMouseDown,     // left button pressed at (x, y) client pixels
    kMouseUp,       // left button released at (x, y)
    kKeyDown,       // key `key` (a virtual-key code) pressed; `alt` while Alt is held
    kKeyUp,         // key released
    kCloseRequest,  // the close box, or the desktop's close command
    kMinimized,
    kRestored,
    kFocusGained,
    kFocusLost,
    kResized,  // new client size (x, y) in pixels
  };
  HWND window;
  Kind kind;
  int x, y;
  int key;
  bool alt;
  bool shift;
};

struct PlatformDevice {
  // Every call of win.h that can fail names itself here first ("RegisterClassA",
  // "GetDC", "wglMakeCurrent(null)", ...); true makes it fail. The SDL2 device never
  // refuses; the test device records the names and refuses the one it is told to.
  bool (*Refuses)(const char* call);

  // Native window of a dialog or message box, made at the record's client size,
  // hidden. False when it cannot be made.
  bool (*OpenDialogWindow)(PlatformWindow* window);
  // Native window of a GL window, with the pixel format asked for (SetPixelFormat).
  bool (*OpenGlWindow)(PlatformWindow* window, const PIXELFORMATDESCRIPTOR* request);
  void (*CloseWindow)(PlatformWindow* window);
  void (*ShowWindow)(PlatformWindow* window, bool show);
  void (*RaiseWindow)(PlatformWindow* window);
  void (*Paint)(PlatformWindow* window);  // redraws a dialog from its record

  HGLRC (*CreateGlContext)(PlatformWindow* window);
  bool (*MakeCurrent)(PlatformWindow* window, HGLRC context);  // both null: release
  bool (*DeleteGlContext)(HGLRC context);
  void (*Swap)(PlatformWindow* window);
  // Buffer swaps of the current context wait for this many display refreshes (0: none;
  // -1: adaptive, a late frame is shown at once). False when the driver refuses it.
  bool (*SetSwapInterval)(int interval);

  // Fullscreen mode of this size and depth (0: any depth); false when the display
  // does not offer it. RestoreDisplayMode goes back to the desktop's mode.
  bool (*SetDisplayMode)(int width, int height, int bits);
  void (*RestoreDisplayMode)();
  void (*ShowCursor)(bool show);
  // The screen's place and size in pixels, for centring boxes on it.
  void (*ScreenBounds)(int* x, int* y, int* width, int* height);

  // A modal box; returns IDOK, IDYES or IDNO.
  int (*MessageBox)(const char* text, const char* caption, UINT type);
  bool (*OpenUrl)(const char* url);

  // Waits up to waitMs (0: not at all, -1: until something happens) for native
  // events and delivers what arrived with DeliverInput.
  void (*Pump)(int waitMs);
  void (*Shutdown)();
};

extern const PlatformDevice* platformDevice;  // the device in use; the SDL2 one by default
extern const PlatformDevice sdlDevice;

// Turns one input event into messages (dialog keys and clicks into WM_COMMAND, the
// display window's events into its messages).
void DeliverInput(const InputEvent& event);

// The generic modal box on dialog windows: text (lines split at '\n'), caption,
// buttons and icon from `type`. The SDL2 device shows its boxes with it.
int RunMessageBoxDialog(const char* text, const char* caption, UINT type);

// What a device needs to know of a window record.
enum class WindowKind { kPlain, kDialog, kMessageBox };

// One control of a dialog window, in client pixels.
struct DialogItem {
  enum Kind { kButton, kBitmap, kText, kIcon };
  Kind kind;
  int id;
  int x, y, width, height;
  const char* text;  // button caption or text line (not owned)
  const struct BitmapResource* bitmap;
  UINT iconType;  // kIcon: MB_ICON* value
  bool tabStop;
};

constexpr int kMaxDialogItems = 16;

struct PlatformWindow {
  WindowKind kind;
  char className[32];
  char title[128];
  UINT style, exStyle;
  int x, y;            // top-left corner on the screen
  int width, height;   // client size in pixels
  WNDPROC windowProc;  // plain windows
  DLGPROC dialogProc;  // dialogs and boxes
  HWND owner;
  HICON icon;
  bool visible;
  bool minimized;
  bool enabled;  // false while a modal dialog of it is open
  bool needsPaint;
  DialogItem items[kMaxDialogItems];
  int itemCount;
  int focusItem;    // -1: none
  int pressedItem;  // -1: none; the button under a held mouse button
  bool modalDone;   // EndDialog was called
  INT_PTR modalResult;
  char lineStore[512];  // message box text, split into lines in place
  void* native;         // the device's own data
};
