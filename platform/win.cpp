// The generic half of the window services: window records, the message queue, the
// dialog manager and message boxes. The device (device.h) does the native half.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/device.h"
#include "platform/resources.h"

struct PlatformModule {
  // HINSTANCE points to this. GetModuleHandleA(nullptr) returns programModule, and its resources
  // are whatever SetModuleResources handed over.
  const ModuleResources* resources;
};

struct RegisteredClass {
  // The class name is copied and truncated to 31 characters, because the stored WNDCLASSA's own
  // name pointer is cleared.
  char name[32];
  WNDCLASSA windowClass;
};

// State of the window services (main thread only).
static PlatformModule programModule = {nullptr};  // GetModuleHandleA(nullptr)
static std::vector<PlatformWindow*> liveWindows;  // every window not yet destroyed
static std::vector<RegisteredClass> classes;      // RegisterClassA, by name
static std::deque<MSG> messageQueue;              // posted messages, oldest first
static HWND foregroundWindow = nullptr;           // SetForegroundWindow
static HWND focusWindow = nullptr;                // SetFocus
// Starts at 0, which shows the cursor; see ShowCursor.
static int cursorCounter = 0;                     // ShowCursor's display counter

static const char kArrowCursorTag = 0;
// The address of a private byte, used only as a distinct non-null cursor handle; its value is
// never read.
const void* const kArrowCursor = &kArrowCursorTag;

// Each entry point that can fail asks the device first, by the call's name, so a device can make
// that call fail on demand.
static bool Refused(const char* call) { return platformDevice->Refuses(call); }

// A linear search. Handles that come from outside are checked this way before use, so a handle to
// a destroyed window is turned away rather than dereferenced.
static bool IsLive(HWND window) {
  return window && std::find(liveWindows.begin(), liveWindows.end(), window) != liveWindows.end();
}

// Case-blind, byte by byte. The strings match only when both end together, so "ab" does not match
// "abc". Both strings must be non-null.
static bool SameName(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    if (std::tolower(static_cast<unsigned char>(*a)) !=
        std::tolower(static_cast<unsigned char>(*b)))
      return false;
  }
  return *a == *b;
}

static void CopyText(char* dest, size_t capacity, const char* text) {
  // Always terminated, and truncated to capacity - 1 characters; null text gives an empty string.
  std::snprintf(dest, capacity, "%s", text ? text : "");
}

static PlatformWindow* NewWindow(WindowKind kind) {
  // Value-initialised, so every other field starts at zero. Windows start enabled, with no focused
  // or pressed item (-1).
  auto* window = new PlatformWindow();
  window->kind = kind;
  window->enabled = true;
  window->focusItem = -1;
  window->pressedItem = -1;
  return window;
}

// ---- Module and resources -------------------------------------------------------

void SetModuleResources(const ModuleResources* resources) { programModule.resources = resources; }

// Only the program's own module exists: a null name gives it, and any name gives null.
HINSTANCE GetModuleHandleA(const char* name) { return name ? nullptr : &programModule; }

const DialogTemplate* FindDialogTemplate(HINSTANCE instance, const char* name) {
  if (!instance || !instance->resources || !name) return nullptr;
  // Searched in table order, so the first case-blind match wins when two entries share a name.
  for (int i = 0; i < instance->resources->dialogCount; ++i) {
    if (SameName(instance->resources->dialogs[i].name, name))
      return &instance->resources->dialogs[i];
  }
  return nullptr;
}

const BitmapResource* FindBitmap(const char* name) {
  const ModuleResources* resources = programModule.resources;
  if (!resources || !name) return nullptr;
  for (int i = 0; i < resources->bitmapCount; ++i) {
    if (SameName(resources->bitmaps[i].name, name)) return &resources->bitmaps[i];
  }
  return nullptr;
}

HICON LoadIconA(HINSTANCE instance, const char* name) {
  if (!instance || !instance->resources || !name) return nullptr;
  for (int i = 0; i < instance->resources->iconCount; ++i) {
    if (SameName(instance->resources->icons[i].name, name)) return &instance->resources->icons[i];
  }
  return nullptr;
}

const void* LoadCursorA(HINSTANCE instance, int /*id*/) {
  // Only system cursors exist, and a null instance gets the arrow whatever id is asked for. The
  // program's module has no cursors, so it gets null.
  return instance ? nullptr : kArrowCursor;
}

// Painted pictures, made on first use and kept for the rest of the run.
struct PaintedPicture {
  // Keyed by the resource's address, so bitmaps and icons share one list. pixels comes from new[]
  // and is never freed.
  const void* resource;
  unsigned char* pixels;
};
// Never destroyed: the pictures stay reachable (and in use) until the process ends.
static std::vector<PaintedPicture>& paintedPictures = *new std::vector<PaintedPicture>;

static unsigned char* FindPainted(const void* resource) {
  for (const PaintedPicture& p : paintedPictures) {
    if (p.resource == resource) return p.pixels;
  }
  return nullptr;
}

const unsigned char* BitmapPixels(const BitmapResource* bitmap) {
  if (unsigned char* done = FindPainted(bitmap)) return done;
  // Zeroed before painting, so pixels the paint procedure leaves alone come out black. The size is
  // computed in size_t, so a large picture does not overflow int.
  auto* rgb = new unsigned char[static_cast<size_t>(bitmap->width) * bitmap->height * 3]();
  bitmap->paint(rgb);
  paintedPictures.push_back({bitmap, rgb});
  return rgb;
}

const unsigned char* IconPixels(const PlatformIcon* icon) {
  if (unsigned char* done = FindPainted(icon)) return done;
  const size_t count = static_cast<size_t>(icon->width) * icon->height;
  // The palette starts zeroed, so entries that paint leaves unset are black. Worked: index 5 reads
  // palette bytes 15 to 17 and gets alpha 255; index 0 gets alpha 0 whatever colour it holds.
  std::vector<unsigned char> indices(count), palette(256 * 3);
  icon->paint(indices.data(), palette.data());
  auto* rgba = new unsigned char[count * 4];
  for (size_t i = 0; i < count; ++i) {
    const unsigned char* colour = &palette[indices[i] * 3];
    rgba[i * 4 + 0] = colour[0];
    rgba[i * 4 + 1] = colour[1];
    rgba[i * 4 + 2] = colour[2];
    rgba[i * 4 + 3] = indices[i] == 0 ? 0 : 255;  // index 0 is the transparent one
  }
  paintedPictures.push_back({icon, rgba});
  return rgba;
}

// ---- Windows ------------------------------------------------------------------------

bool RegisterClassA(const WNDCLASSA* windowClass) {
  if (Refused("RegisterClassA") || !windowClass || !windowClass->className) return false;
  // A name already registered, compared case-blind, is refused.
  for (const RegisteredClass& c : classes) {
    if (SameName(c.name, windowClass->className)) return false;
  }
  RegisteredClass added;
  CopyText(added.name, sizeof added.name, windowClass->className);
  added.windowClass = *windowClass;
  added.windowClass.className = nullptr;  // the caller's text need not outlive the call
  classes.push_back(added);
  return true;
}

bool UnregisterClassA(const char* className, HINSTANCE /*instance*/) {
  if (Refused("UnregisterClassA") || !className) return false;
  for (auto it = classes.begin(); it != classes.end(); ++it) {
    if (SameName(it->name, className)) {
      classes.erase(it);
      return true;
    }
  }
  return false;
}

// The desktop draws the frame around a native window outside its client area, so a
// window's outer rectangle is its client rectangle.
bool AdjustWindowRectEx(RECT* rect, UINT /*style*/, bool /*menu*/, UINT /*exStyle*/) {
  // The rectangle is left as it is; only a null rectangle fails.
  return rect != nullptr;
}

HWND CreateWindowExA(UINT exStyle, const char* className, const char* title, UINT style, int x,
                     int y, int width, int height, HWND /*parent*/, void* /*menu*/,
                     HINSTANCE /*instance*/, void* /*param*/) {
  // Only the record is made here. No native window exists until SetPixelFormat, and the window
  // stays hidden until ShowWindow. A zero or negative size is refused.
  if (Refused("CreateWindowExA") || !className) return nullptr;
  const RegisteredClass* found = nullptr;
  for (const RegisteredClass& c : classes) {
    if (SameName(c.name, className)) found = &c;
  }
  if (!found || width <= 0 || height <= 0) return nullptr;
  PlatformWindow* window = NewWindow(WindowKind::kPlain);
  CopyText(window->className, sizeof window->className, found->name);
  CopyText(window->title, sizeof window->title, title);
  window->style = style;
  window->exStyle = exStyle;
  window->x = x;
  window->y = y;
  window->width = width;
  window->height = height;
  window->windowProc = found->windowClass.windowProc;
  window->icon = found->windowClass.icon;
  liveWindows.push_back(window);
  return window;
}

static LRESULT CallProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // A dialog procedure takes precedence over a window procedure, and its answer is returned as it
  // is, with no default handling when it returns 0. Only a window with neither procedure gets
  // DefWindowProcA.
  if (window->dialogProc) return window->dialogProc(window, message, wParam, lParam);
  if (window->windowProc) return window->windowProc(window, message, wParam, lParam);
  return DefWindowProcA(window, message, wParam, lParam);
}

// Tears a window down without asking the device whether it may: used for dialogs
// and boxes the layer itself made.
static void ReleaseWindow(HWND window) {
  // WM_DESTROY is sent while the window is still live, so its procedure can still use it. The
  // procedure may destroy the window itself through DestroyWindow, and the next check catches
  // that.
  CallProc(window, WM_DESTROY, 0, 0);
  if (!IsLive(window)) return;  // the procedure destroyed it already
  liveWindows.erase(std::find(liveWindows.begin(), liveWindows.end(), window));
  // A message for the gone window must not reach a later window at the same address.
  messageQueue.erase(std::remove_if(messageQueue.begin(), messageQueue.end(),
                                    [window](const MSG& m) { return m.window == window; }),
                     messageQueue.end());
  if (foregroundWindow == window) foregroundWindow = nullptr;
  if (focusWindow == window) focusWindow = nullptr;
  // Only a window whose native half was opened is closed on the device; a plain window that never
  // reached SetPixelFormat has none.
  if (window->native) platformDevice->CloseWindow(window);
  delete window;
}

bool DestroyWindow(HWND window) {
  if (Refused("DestroyWindow") || !IsLive(window)) return false;
  ReleaseWindow(window);
  return true;
}

bool ShowWindow(HWND window, int command) {
  if (!IsLive(window)) return false;
  const bool wasVisible = window->visible;
  // Any command other than SW_HIDE shows the window. needsPaint lets the next wait for messages
  // repaint a dialog. A GL window with no native half yet keeps only the flag, and SetPixelFormat
  // applies it later.
  window->visible = command != SW_HIDE;
  window->needsPaint = true;
  if (window->native) platformDevice->ShowWindow(window, window->visible);
  // Like Win32, returns whether the window was visible before the call.
  return wasVisible;
}

bool SetForegroundWindow(HWND window) {
  if (!IsLive(window)) return false;
  foregroundWindow = window;
  if (window->native) platformDevice->RaiseWindow(window);
  return true;
}

HWND GetForegroundWindow() { return foregroundWindow; }

HWND SetFocus(HWND window) {
  HWND previous = focusWindow;
  // A handle that is not live changes nothing and returns null. A null window clears the focus and
  // returns the previous one.
  if (window && !IsLive(window)) return nullptr;
  focusWindow = window;
  return previous;
}

// ---- Messages -----------------------------------------------------------------------

static void PaintDialogs() {
  for (PlatformWindow* window : liveWindows) {
    // Only dialogs and message boxes are painted here; plain windows draw themselves with GL.
    // needsPaint is cleared before painting, so a request made during the paint is kept for the
    // next round.
    if (window->kind != WindowKind::kPlain && window->visible && window->needsPaint) {
      window->needsPaint = false;
      platformDevice->Paint(window);
    }
  }
}

bool GetMessageA(MSG* msg, HWND /*window*/, UINT /*first*/, UINT /*last*/) {
  // Repaints and pumps the device, each round waiting up to 100 ms, until input or a post fills
  // the queue. The filters are ignored: every window's messages come out in posting order.
  while (messageQueue.empty()) {
    PaintDialogs();
    platformDevice->Pump(-1);
  }
  *msg = messageQueue.front();
  messageQueue.pop_front();
  // WM_QUIT is removed from the queue like any message; it is the only one that gives false.
  return msg->message != WM_QUIT;
}

bool PeekMessageA(MSG* msg, HWND /*window*/, UINT /*first*/, UINT /*last*/, UINT remove) {
  if (messageQueue.empty()) {
    PaintDialogs();
    platformDevice->Pump(0);
  }
  if (messageQueue.empty()) return false;
  *msg = messageQueue.front();
  // Without PM_REMOVE the message stays at the front, so the next Peek or Get returns it again.
  if (remove & PM_REMOVE) messageQueue.pop_front();
  return true;
}

// Nothing here reads character messages, so there is nothing to translate into.
bool TranslateMessage(const MSG* msg) {
  // Answers true for key-down messages and posts nothing.
  return msg && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN);
}

LRESULT DispatchMessageA(const MSG* msg) {
  // Thread messages (null window, WM_QUIT among them) and messages for windows destroyed since
  // posting are not dispatched, and give 0.
  if (!msg || !IsLive(msg->window)) return 0;
  return CallProc(msg->window, msg->message, msg->wParam, msg->lParam);
}

bool PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // A null window posts a thread message, which GetMessageA returns but DispatchMessageA never
  // delivers.
  if (window && !IsLive(window)) return false;
  messageQueue.push_back({window, message, wParam, lParam});
  return true;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!IsLive(window)) return 0;
  // Runs the procedure at once, without the queue.
  return CallProc(window, message, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
  messageQueue.push_back({nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0});
}

// Alt+F4 becomes a chain: WM_SYSKEYDOWN with F4 sends WM_SYSCOMMAND SC_CLOSE, which sends
// WM_CLOSE, which destroys the window. The low four bits of a system command are masked off before
// comparing. All other messages give 0.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_CLOSE) SendMessageA(window, WM_CLOSE, 0, 0);
      return 0;
    case WM_SYSKEYDOWN:
      if (wParam == kVkF4) SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    default:
      return 0;
  }
}

// ---- Dialogs ------------------------------------------------------------------------

static void AddItem(PlatformWindow* window, const DialogItem& item) {
  // Controls past kMaxDialogItems are dropped without notice.
  if (window->itemCount < kMaxDialogItems) window->items[window->itemCount++] = item;
}

// When no item is a tab stop, focusItem stays as it was (-1 for a new window).
static void FocusFirstTabStop(PlatformWindow* window) {
  for (int i = 0; i < window->itemCount; ++i) {
    if (window->items[i].tabStop) {
      window->focusItem = i;
      return;
    }
  }
}

// Builds a dialog window from its template: dialog units become pixels, a bitmap
// control takes its bitmap's size. Sends WM_INITDIALOG; a non-zero answer asks the
// dialog manager to put the focus on the first control that takes it.
static HWND MakeDialog(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC proc,
                       LPARAM param) {
  const DialogTemplate* dialog = FindDialogTemplate(instance, templateName);
  if (!dialog) return nullptr;
  PlatformWindow* window = NewWindow(WindowKind::kDialog);
  CopyText(window->className, sizeof window->className, "#dialog");
  CopyText(window->title, sizeof window->title, dialog->caption);
  window->style = dialog->style;
  window->exStyle = dialog->exStyle;
  // Worked: a dialog 200 units wide becomes (200 * 12 + 4) / 8 = 300 pixels, and 100 units high
  // becomes (100 * 26 + 8) / 16 = 163 pixels.
  window->x = DialogUnitsToPixelsX(dialog->x);
  window->y = DialogUnitsToPixelsY(dialog->y);
  window->width = DialogUnitsToPixelsX(dialog->width);
  window->height = DialogUnitsToPixelsY(dialog->height);
  window->dialogProc = proc;
  window->owner = owner;
  window->icon = LoadIconA(instance, "vex");
  for (int i = 0; i < dialog->controlCount; ++i) {
    const DialogControl& control = dialog->controls[i];
    DialogItem item = {};
    item.id = control.id;
    item.x = DialogUnitsToPixelsX(control.x);
    item.y = DialogUnitsToPixelsY(control.y);
    item.width = DialogUnitsToPixelsX(control.width);
    item.height = DialogUnitsToPixelsY(control.height);
    item.text = control.text;
    // The low five bits of a static's style hold its type. Only SS_BITMAP statics become pictures;
    // other statics and unknown kinds become text. A picture whose bitmap is not found keeps its
    // template size and draws nothing.
    if (SameName(control.kind, "STATIC") && (control.style & 0x1F) == SS_BITMAP) {
      item.kind = DialogItem::kBitmap;
      item.bitmap = FindBitmap(control.text);
      if (item.bitmap) {
        item.width = item.bitmap->width;
        item.height = item.bitmap->height;
      }
    } else if (SameName(control.kind, "BUTTON")) {
      item.kind = DialogItem::kButton;
      item.tabStop = (control.style & WS_TABSTOP) != 0;
    } else {
      item.kind = DialogItem::kText;
    }
    AddItem(window, item);
  }
  // The native window is opened before the record joins liveWindows or WM_INITDIALOG is sent, so
  // the procedure sees a live window with a native half. On failure nothing else has seen the
  // record, so deleting it is enough.
  if (!platformDevice->OpenDialogWindow(window)) {
    delete window;
    return nullptr;
  }
  liveWindows.push_back(window);
  // The procedure may destroy the dialog during WM_INITDIALOG. Each later step checks again, and
  // null is returned in that case.
  if (CallProc(window, WM_INITDIALOG, 0, param) != 0 && IsLive(window)) FocusFirstTabStop(window);
  // A modeless dialog is shown only when its template has WS_VISIBLE; DialogBoxParamA shows its
  // own in any case.
  if (IsLive(window) && (dialog->style & WS_VISIBLE)) ShowWindow(window, SW_SHOW);
  return IsLive(window) ? window : nullptr;
}

HWND CreateDialogParamA(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC proc,
                        LPARAM param) {
  if (Refused("CreateDialogParamA")) return nullptr;
  return MakeDialog(instance, templateName, owner, proc, param);
}

// Serves every window's messages until the modal `dialog` is ended; a WM_QUIT met on
// the way is put back for the loop outside.
static INT_PTR RunModal(HWND dialog) {
  MSG msg;
  // The loop ends when EndDialog marks the dialog done, or when it is destroyed some other way,
  // which makes the result 0.
  while (IsLive(dialog) && !dialog->modalDone) {
    if (!GetMessageA(&msg, nullptr, 0, 0)) {
      // GetMessageA has already removed WM_QUIT. Posting it again with the same exit code lets the
      // outer loop see it once the dialog is gone.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  if (!IsLive(dialog)) return 0;
  const INT_PTR result = dialog->modalResult;
  // The ended dialog is torn down here without asking the device, which DestroyWindow would do.
  ReleaseWindow(dialog);
  return result;
}

INT_PTR DialogBoxParamA(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC proc,
                        LPARAM param) {
  if (Refused("DialogBoxParamA")) return -1;
  // The owner is disabled while the dialog runs, so DialogInput ignores it. It is enabled and
  // repainted afterwards only if it outlived the dialog. The result is -1 when the dialog cannot
  // be made, otherwise EndDialog's value.
  const bool ownerLive = IsLive(owner);
  if (ownerLive) owner->enabled = false;
  HWND dialog = MakeDialog(instance, templateName, owner, proc, param);
  INT_PTR result = -1;
  if (dialog) {
    ShowWindow(dialog, SW_SHOW);
    result = RunModal(dialog);
  }
  if (ownerLive && IsLive(owner)) {
    owner->enabled = true;
    owner->needsPaint = true;
  }
  return result;
}

// Only marks the dialog; it stays on screen until RunModal's loop checks again after the current
// message returns.
bool EndDialog(HWND dialog, INT_PTR result) {
  if (!IsLive(dialog)) return false;
  dialog->modalDone = true;
  dialog->modalResult = result;
  return true;
}

// ---- Message boxes ------------------------------------------------------------------

static INT_PTR BoxProc(HWND box, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  if (message == WM_COMMAND) {
    // The low word of WM_COMMAND is the pressed button's id, IDYES, IDNO or IDOK, which becomes
    // the box's answer.
    EndDialog(box, LoWord(wParam));
    return 1;
  }
  if (message == WM_CLOSE) {
    // The close box answers as the last button would: No, or OK.
    EndDialog(box, (box->style & MB_YESNO) ? IDNO : IDOK);
    return 1;
  }
  return 0;
}

constexpr int kBoxMargin = 12;    // pixels around the contents
constexpr int kBoxIconSize = 32;  // the icon's square
constexpr int kBoxButtonWidth = 75;
constexpr int kBoxButtonHeight = 23;
constexpr int kBoxLineHeight = kDialogBaseY;

// Layout: the icon at the top left, text lines to its right, and buttons centred in a row below
// the taller of text and icon. Worked, one 20-character line with an icon: textLeft 56, widest
// 120, width max(176, 75) + 12 = 188; textBottom 12 + max(13, 32) = 44; height 91; OK button at
// (56, 56).
int RunMessageBoxDialog(const char* text, const char* caption, UINT type) {
  PlatformWindow* box = NewWindow(WindowKind::kMessageBox);
  CopyText(box->className, sizeof box->className, "#box");
  CopyText(box->title, sizeof box->title, caption);
  // The text is copied into the box's own store and split there: each '\n' becomes a terminator,
  // and the text items point into lineStore, so they last as long as the box. Text longer than the
  // store is truncated.
  CopyText(box->lineStore, sizeof box->lineStore, text);
  // Only the yes/no bits are kept, so that BoxProc can give the close box the right answer.
  box->style = type & MB_YESNO;
  box->dialogProc = BoxProc;
  box->icon = LoadIconA(&programModule, "vex");

  // The icon type's bits; zero means no icon, and the text then starts at the margin.
  const UINT iconType = type & 0xF0;
  const int textLeft = kBoxMargin + (iconType ? kBoxIconSize + kBoxMargin : 0);
  int lines = 0, widest = 0;
  // Empty text still gives one empty line, and a trailing '\n' gives an empty last line. Width is
  // estimated at kDialogBaseX pixels per character.
  for (char* line = box->lineStore; line;) {
    char* next = std::strchr(line, '\n');
    if (next) *next++ = 0;
    widest = std::max(widest, static_cast<int>(std::strlen(line)) * kDialogBaseX);
    AddItem(box, {DialogItem::kText, 0, textLeft, kBoxMargin + lines * kBoxLineHeight,
                  static_cast<int>(std::strlen(line)) * kDialogBaseX, kBoxLineHeight, line, nullptr,
                  0, false});
    ++lines;
    line = next;
  }
  if (iconType) {
    AddItem(box, {DialogItem::kIcon, 0, kBoxMargin, kBoxMargin, kBoxIconSize, kBoxIconSize, nullptr,
                  nullptr, iconType, false});
  }
  const bool yesNo = (type & 0x0F) == MB_YESNO;
  const int buttons = yesNo ? 2 : 1;
  const int textBottom = kBoxMargin + std::max(lines * kBoxLineHeight, iconType ? kBoxIconSize : 0);
  const int buttonsWidth = buttons * kBoxButtonWidth + (buttons - 1) * 8;
  box->width = std::max(textLeft + widest, buttonsWidth) + kBoxMargin;
  // A box is never narrower than 160 pixels, however short its text.
  box->width = std::max(box->width, 160);
  box->height = textBottom + kBoxMargin + kBoxButtonHeight + kBoxMargin;
  const int buttonsLeft = (box->width - buttonsWidth) / 2;
  const int buttonsTop = textBottom + kBoxMargin;
  if (yesNo) {
    AddItem(box, {DialogItem::kButton, IDYES, buttonsLeft, buttonsTop, kBoxButtonWidth,
                  kBoxButtonHeight, "Yes", nullptr, 0, true});
    AddItem(box, {DialogItem::kButton, IDNO, buttonsLeft + kBoxButtonWidth + 8, buttonsTop,
                  kBoxButtonWidth, kBoxButtonHeight, "No", nullptr, 0, true});
  } else {
    AddItem(box, {DialogItem::kButton, IDOK, buttonsLeft, buttonsTop, kBoxButtonWidth,
                  kBoxButtonHeight, "OK", nullptr, 0, true});
  }
  // The first button, Yes or OK, starts with the focus, so Return or Space answers with it.
  FocusFirstTabStop(box);
  // Centred on the screen (the show's boxes have no owner), and never off its top-left
  // corner, so that a box wider than a small screen still shows its text's start.
  int left, top, width, height;
  platformDevice->ScreenBounds(&left, &top, &width, &height);
  box->x = left + std::max(0, (width - box->width) / 2);
  box->y = top + std::max(0, (height - box->height) / 2);
  // Without a native window, the box answers as its close box would.
  if (!platformDevice->OpenDialogWindow(box)) {
    delete box;
    return yesNo ? IDNO : IDOK;
  }
  liveWindows.push_back(box);
  ShowWindow(box, SW_SHOW);
  SetForegroundWindow(box);
  return static_cast<int>(RunModal(box));
}

int MessageBoxA(HWND /*owner*/, const char* text, const char* caption, UINT type) {
  return platformDevice->MessageBox(text ? text : "", caption ? caption : "", type);
}

// ---- Input --------------------------------------------------------------------------

static int ButtonAt(const PlatformWindow* window, int x, int y) {
  // Only buttons can be hit. Right and bottom edges are outside, and on overlap the first item in
  // order wins.
  for (int i = 0; i < window->itemCount; ++i) {
    const DialogItem& item = window->items[i];
    if (item.kind == DialogItem::kButton && x >= item.x && x < item.x + item.width && y >= item.y &&
        y < item.y + item.height)
      return i;
  }
  return -1;
}

// Worked: three items, only 0 and 2 tab stops, focus on 0. Step +1 tries 1 (skipped), then 2,
// which takes the focus. Step -1 from 0 gives (0 - 1 + 3) % 3 = 2. With no tab stop at all, the
// focus is unchanged after one full round.
static void MoveFocus(PlatformWindow* window, int step) {
  if (window->itemCount == 0) return;
  // From no focus, forwards starts at the first control and backwards at the last.
  int i = window->focusItem >= 0 ? window->focusItem : (step > 0 ? -1 : window->itemCount);
  for (int tries = 0; tries < window->itemCount; ++tries) {
    i = (i + step + window->itemCount) % window->itemCount;
    if (window->items[i].tabStop) {
      window->focusItem = i;
      return;
    }
  }
}

static void PressButton(PlatformWindow* window, int item) {
  // Posted rather than sent, so the procedure runs from the message loop after this input is
  // handled. The control id goes in the low word and 0 in the high word.
  PostMessageA(window, WM_COMMAND, MakeLong(static_cast<unsigned>(window->items[item].id), 0), 0);
}

// A click counts only when press and release land on the same button; releasing elsewhere cancels
// it. Every event asks for a repaint, so the pressed and focus looks follow at once.
static void DialogInput(PlatformWindow* window, const InputEvent& event) {
  if (!window->enabled) return;  // a modal dialog of this one is open
  window->needsPaint = true;
  switch (event.kind) {
    case InputEvent::kMouseDown:
      window->pressedItem = ButtonAt(window, event.x, event.y);
      if (window->pressedItem >= 0) window->focusItem = window->pressedItem;
      break;
    case InputEvent::kMouseUp:
      if (window->pressedItem >= 0 && ButtonAt(window, event.x, event.y) == window->pressedItem)
        PressButton(window, window->pressedItem);
      window->pressedItem = -1;
      break;
    case InputEvent::kKeyDown:
      if (event.key == kVkTab) {
        MoveFocus(window, event.shift ? -1 : 1);
      } else if ((event.key == kVkSpace || event.key == kVkReturn) && window->focusItem >= 0 &&
                 window->items[window->focusItem].kind == DialogItem::kButton) {
        PressButton(window, window->focusItem);
      } else if ((event.key == kVkF4 && event.alt) ||
                 (event.key == kVkEscape && window->kind == WindowKind::kMessageBox)) {
        PostMessageA(window, WM_CLOSE, 0, 0);
      }
      break;
    case InputEvent::kCloseRequest:
      PostMessageA(window, WM_CLOSE, 0, 0);
      break;
    case InputEvent::kMinimized:
      window->minimized = true;
      break;
    case InputEvent::kRestored:
      window->minimized = false;
      break;
    default:
      break;
  }
}

// Keys outside 1 to 255, including the unmapped 0, are dropped. With Alt held, keys become system
// messages, so Alt+F4 reaches DefWindowProcA's WM_SYSKEYDOWN case.
static void PlainInput(PlatformWindow* window, const InputEvent& event) {
  switch (event.kind) {
    case InputEvent::kKeyDown:
      if (event.key > 0 && event.key < 256)
        PostMessageA(window, event.alt ? WM_SYSKEYDOWN : WM_KEYDOWN, event.key, 0);
      break;
    case InputEvent::kKeyUp:
      if (event.key > 0 && event.key < 256)
        PostMessageA(window, event.alt ? WM_SYSKEYUP : WM_KEYUP, event.key, 0);
      break;
    case InputEvent::kCloseRequest:
      PostMessageA(window, WM_CLOSE, 0, 0);
      break;
    case InputEvent::kMinimized:
      window->minimized = true;
      // WM_ACTIVATE carries the state in the low word and the minimized flag in the high word.
      PostMessageA(window, WM_ACTIVATE, MakeLong(WA_INACTIVE, 1), 0);
      break;
    case InputEvent::kRestored:
      window->minimized = false;
      PostMessageA(window, WM_ACTIVATE, MakeLong(WA_ACTIVE, 0), 0);
      break;
    case InputEvent::kFocusGained:
    case InputEvent::kFocusLost:
      PostMessageA(window, WM_ACTIVATE,
                   MakeLong(event.kind == InputEvent::kFocusGained ? WA_ACTIVE : WA_INACTIVE,
                            window->minimized ? 1 : 0),
                   0);
      break;
    case InputEvent::kResized:
      // The size is stored before the message is posted, so a handler that reads the window's size
      // sees the new one. lParam holds the width in the low word and the height in the high word.
      window->width = event.x;
      window->height = event.y;
      PostMessageA(window, WM_SIZE, 0,
                   static_cast<LPARAM>(
                       MakeLong(static_cast<unsigned>(event.x), static_cast<unsigned>(event.y))));
      break;
    default:
      break;
  }
}

void DeliverInput(const InputEvent& event) {
  // Events for windows destroyed after the device produced them are dropped.
  if (!IsLive(event.window)) return;
  if (event.window->kind == WindowKind::kPlain) {
    PlainInput(event.window, event);
  } else {
    DialogInput(event.window, event);
  }
}

// ---- Display mode, cursor, GL binding, shell ----------------------------------------

long ChangeDisplaySettingsA(const DEVMODEA* mode, UINT /*flags*/) {
  if (!mode) {
    if (Refused("ChangeDisplaySettingsA(null)")) return DISP_CHANGE_BADMODE;
    // A null mode goes back to the desktop's mode.
    platformDevice->RestoreDisplayMode();
    return DISP_CHANGE_SUCCESSFUL;
  }
  if (Refused("ChangeDisplaySettingsA")) return DISP_CHANGE_BADMODE;
  // Fields not flagged count as 0. A missing width or height is refused, and missing bits accept
  // any depth.
  const int width = (mode->fields & DM_PELSWIDTH) ? static_cast<int>(mode->pelsWidth) : 0;
  const int height = (mode->fields & DM_PELSHEIGHT) ? static_cast<int>(mode->pelsHeight) : 0;
  const int bits = (mode->fields & DM_BITSPERPEL) ? static_cast<int>(mode->bitsPerPel) : 0;
  if (width <= 0 || height <= 0) return DISP_CHANGE_BADMODE;
  return platformDevice->SetDisplayMode(width, height, bits) ? DISP_CHANGE_SUCCESSFUL
                                                             : DISP_CHANGE_BADMODE;
}

int ShowCursor(bool show) {
  cursorCounter += show ? 1 : -1;
  // The cursor shows while the counter is at least 0. Worked from the start: false gives -1
  // (hidden), false gives -2, true gives -1 (still hidden), and one more true gives 0 (shown).
  platformDevice->ShowCursor(cursorCounter >= 0);
  return cursorCounter;
}

HDC GetDC(HWND window) {
  if (Refused("GetDC") || !IsLive(window)) return nullptr;
  // The window itself serves as its device context, so ReleaseDC accepts only that same handle.
  return window;
}

int ReleaseDC(HWND window, HDC dc) {
  if (Refused("ReleaseDC") || !IsLive(window) || dc != window) return 0;
  return 1;
}

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* request) {
  if (Refused("ChoosePixelFormat") || !IsLive(dc) || !request) return 0;
  // Only RGBA requests that support OpenGL get the single format 1.
  if (!(request->flags & PFD_SUPPORT_OPENGL) || request->pixelType != PFD_TYPE_RGBA) return 0;
  return 1;  // one format: the device picks the closest visual when the window is made
}

// The native window is made here rather than in CreateWindowExA: its visual (colour and
// depth sizes, double buffering) cannot change once it exists.
bool SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* request) {
  // A window that already has a native half is refused, so the format is set once per window. A
  // window shown before this point is shown now that the native window exists.
  if (Refused("SetPixelFormat") || !IsLive(dc) || format != 1 || !request || dc->native)
    return false;
  if (!platformDevice->OpenGlWindow(dc, request)) return false;
  if (dc->visible) platformDevice->ShowWindow(dc, true);
  return true;
}

HGLRC wglCreateContext(HDC dc) {
  // Needs SetPixelFormat first, since the context belongs to the native window.
  if (Refused("wglCreateContext") || !IsLive(dc) || !dc->native) return nullptr;
  return platformDevice->CreateGlContext(dc);
}

// Tear-free playback: each buffer swap waits for the display's refresh, so the frame
// loop (which never waits by itself) shows one frame per refresh instead of spinning
// and tearing. Adaptive where the driver offers it: a frame that misses a refresh is
// shown at once rather than a whole refresh late. VEX_VSYNC=0 lets swaps run free,
// for measuring the frame rate. The result is not needed: without vsync the show
// still plays, only faster than the screen shows it.
static void RequestSwapInterval() {
  const char* vsync = std::getenv("VEX_VSYNC");
  if (vsync && std::strcmp(vsync, "0") == 0) {
    platformDevice->SetSwapInterval(0);
    return;
  }
  // Any value of VEX_VSYNC other than exactly "0", or none at all, asks for -1 first and falls
  // back to 1 if the driver refuses.
  if (!platformDevice->SetSwapInterval(-1)) platformDevice->SetSwapInterval(1);
}

bool wglMakeCurrent(HDC dc, HGLRC context) {
  if (!dc && !context) {
    if (Refused("wglMakeCurrent(null)")) return false;
    return platformDevice->MakeCurrent(nullptr, nullptr);
  }
  if (Refused("wglMakeCurrent") || !IsLive(dc) || !context) return false;
  if (!platformDevice->MakeCurrent(dc, context)) return false;
  // The interval applies to whichever context is current, so it is requested after each successful
  // MakeCurrent.
  RequestSwapInterval();
  return true;
}

bool wglDeleteContext(HGLRC context) {
  if (Refused("wglDeleteContext") || !context) return false;
  return platformDevice->DeleteGlContext(context);
}

bool SwapBuffers(HDC dc) {
  if (!IsLive(dc)) return false;
  platformDevice->Swap(dc);
  return true;
}

INT_PTR ShellExecuteA(HWND /*owner*/, const char* verb, const char* file,
                      const char* /*parameters*/, const char* /*directory*/, int /*show*/) {
  constexpr INT_PTR kStarted = 42, kNotFound = 2;  // above 32 means success
  // Only the "open" verb or a null verb is accepted; parameters, directory and show are ignored.
  // Win32 callers read any value above 32 as success.
  if (Refused("ShellExecuteA") || !file || (verb && std::strcmp(verb, "open") != 0))
    return kNotFound;
  return platformDevice->OpenUrl(file) ? kStarted : kNotFound;
}

void PlatformShutdown() {
  while (!liveWindows.empty()) ReleaseWindow(liveWindows.back());
  messageQueue.clear();
  platformDevice->Shutdown();
}

// Test support: forget every window, class and message (platform/fake_device.h).
void ResetWindowServices() {
  // Records are deleted without WM_DESTROY or device calls. Painted pictures and the module's
  // resources are kept.
  for (PlatformWindow* window : liveWindows) delete window;
  liveWindows.clear();
  classes.clear();
  messageQueue.clear();
  foregroundWindow = nullptr;
  focusWindow = nullptr;
  cursorCounter = 0;
}

// The number of posted messages not yet taken from the queue.
size_t PendingMessageCount() { return messageQueue.size(); }
