// The SDL2 device: native windows, dialog painting with SDL's software renderer and
// the built-in font, the GL window and context, fullscreen modes, the cursor, the
// browser, and native events turned into InputEvents.
#include <SDL.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/device.h"
#include "platform/font.h"
#include "platform/resources.h"

// environ is the process's own environment, which OpenUrl passes to posix_spawnp so that xdg-open
// sees the same variables (display, desktop session, PATH) as this program.
extern char** environ;

namespace {

// The device's native half of a PlatformWindow. Attach stores it in the window's native field and
// CloseWindow frees it. Dialog and message-box windows get a software renderer; GL windows leave
// the renderer null, which is how Paint tells them apart.
struct SdlWindow {
  SDL_Window* window;
  SDL_Renderer* renderer;                 // dialogs and boxes only
  // One slot per dialog item index. Paint fills a slot the first time it draws that bitmap item,
  // and CloseWindow destroys it. A null slot means the bitmap is not uploaded yet or its upload
  // failed.
  SDL_Texture* bitmaps[kMaxDialogItems];  // uploaded bitmap controls, by item
};

// State of the SDL2 device.
bool videoReady = false;                 // the video subsystem is up
SDL_DisplayMode fullscreenMode;          // the mode SetDisplayMode found
// Set by SetDisplayMode and cleared by RestoreDisplayMode. OpenGlWindow makes a popup window
// fullscreen only while this is set, so the mode has to be chosen before the GL window is opened.
bool fullscreenModeSet = false;          // a fullscreen mode waits for (or is on) the GL window
SDL_Window* fullscreenWindow = nullptr;  // the GL window shown in that mode

// Starts SDL video on first need and caches success in videoReady. Every device call that needs a
// display goes through here. A failure leaves videoReady false, so the next call tries again from
// the start.
bool EnsureVideo() {
  if (videoReady) return true;
  // Termination signals keep their default action: SDL would turn them into a quit
  // event, which nothing here reads.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "vex: no display: %s\n", SDL_GetError());
    return false;
  }
  // Without a desktop SDL may settle on a driver that shows nothing; nobody could then
  // answer the dialog. Such drivers count as no display unless asked for by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  // The driver can only be checked after SDL_InitSubSystem, because SDL picks it during
  // initialisation.
  const bool invisible =
      driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
                 std::strcmp(driver, "evdev") == 0);
  // When SDL_VIDEODRIVER is set, the driver was named on purpose, so even an invisible one is
  // accepted. Otherwise video is shut down again and videoReady stays false, so every caller falls
  // back to its no-display path.
  if (invisible && !SDL_getenv("SDL_VIDEODRIVER")) {
    std::fprintf(stderr, "vex: no display (only SDL's \"%s\" video driver)\n", driver);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  videoReady = true;
  SDL_DisableScreenSaver();  // also the monitor's power saving, while the show runs
  return true;
}

// Returns null for a null window or for one whose native half does not exist yet; a GL window has
// none before SetPixelFormat. Callers then pass null on to SDL.
SDL_Window* NativeOf(PlatformWindow* window) {
  return window && window->native ? static_cast<SdlWindow*>(window->native)->window : nullptr;
}

// The surface wraps IconPixels' RGBA buffer (width * 4 bytes per row) without copying it. That
// buffer lives until the process ends, so freeing the surface right after setting the icon leaves
// it untouched.
void SetIcon(SDL_Window* native, HICON icon) {
  if (!icon) return;
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<unsigned char*>(IconPixels(icon)), icon->width,
                                         icon->height, 32, icon->width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return;
  SDL_SetWindowIcon(native, surface);
  SDL_FreeSurface(surface);
}

// Links the two halves both ways. The "vex" window data lets WindowOf get from an SDL window ID to
// the PlatformWindow, and window->native lets NativeOf go back. The new SdlWindow is returned so
// the caller can add a renderer.
SdlWindow* Attach(PlatformWindow* window, SDL_Window* native) {
  auto* sdl = new SdlWindow();
  sdl->window = native;
  SDL_SetWindowData(native, "vex", window);
  SetIcon(native, window->icon);
  window->native = sdl;
  return sdl;
}

// The window is created hidden; the window services show it after WM_INITDIALOG has run. If no
// renderer can be made, the SDL window is destroyed again, so a failure leaves nothing attached.
bool OpenDialogWindow(PlatformWindow* window) {
  if (!EnsureVideo()) return false;
  SDL_Window* native = SDL_CreateWindow(window->title, window->x, window->y, window->width,
                                        window->height, SDL_WINDOW_HIDDEN);
  if (!native) return false;
  SDL_Renderer* renderer = SDL_CreateRenderer(native, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) {
    SDL_DestroyWindow(native);
    return false;
  }
  Attach(window, native)->renderer = renderer;
  return true;
}

// Colour sizes for a requested depth: 16 bits is 5-6-5; 24 and 32 are 8 per channel;
// 0 leaves the choice to the driver. Sizes are minimums, so a deeper visual serves.
void RequestColourBits(int bits) {
  // Worked: 16 bits gives red 5, green 6, blue 5; 15 gives 5-5-5; 24 or 32 gives 8-8-8; anything
  // below 15 gives 0 for all three. Blue reuses red's size because only green differs in 5-6-5.
  const int red = bits >= 24 ? 8 : bits >= 15 ? 5 : 0;
  const int green = bits >= 24 ? 8 : bits >= 16 ? 6 : bits >= 15 ? 5 : 0;
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, red);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, green);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, red);
}

bool OpenGlWindow(PlatformWindow* window, const PIXELFORMATDESCRIPTOR* request) {
  if (!EnsureVideo()) return false;
  // The attributes are reset first so that values set for an earlier GL window do not carry over.
  // They must all be set before SDL_CreateWindow, because the visual is fixed when the window is
  // made.
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, (request->flags & PFD_DOUBLEBUFFER) ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, request->depthBits);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, request->stencilBits);
  RequestColourBits(request->colorBits);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
  const bool popup = (window->style & WS_POPUP) != 0;
  // A popup window is borderless. It goes fullscreen only when SetDisplayMode has picked a mode;
  // otherwise it stays a borderless window of the requested size and position.
  if (popup && fullscreenModeSet) flags |= SDL_WINDOW_FULLSCREEN;
  if (window->style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
  if (popup) flags |= SDL_WINDOW_BORDERLESS;
  SDL_Window* native =
      SDL_CreateWindow(window->title, window->x, window->y, window->width, window->height, flags);
  if (!native) return false;
  // The chosen mode is applied to the new window. The window is remembered so that
  // RestoreDisplayMode can take it out of fullscreen.
  if (flags & SDL_WINDOW_FULLSCREEN) {
    SDL_SetWindowDisplayMode(native, &fullscreenMode);
    fullscreenWindow = native;
  }
  Attach(window, native);
  return true;
}

void CloseWindow(PlatformWindow* window) {
  auto* sdl = static_cast<SdlWindow*>(window->native);
  // Textures go before the renderer that made them, and the renderer before its window.
  // fullscreenWindow is cleared so that RestoreDisplayMode never touches a destroyed window.
  for (SDL_Texture* texture : sdl->bitmaps) {
    if (texture) SDL_DestroyTexture(texture);
  }
  if (sdl->renderer) SDL_DestroyRenderer(sdl->renderer);
  if (sdl->window == fullscreenWindow) fullscreenWindow = nullptr;
  SDL_DestroyWindow(sdl->window);
  delete sdl;
  window->native = nullptr;
}

void ShowNativeWindow(PlatformWindow* window, bool show) {
  if (show) {
    SDL_ShowWindow(NativeOf(window));
  } else {
    SDL_HideWindow(NativeOf(window));
  }
}

void RaiseWindow(PlatformWindow* window) { SDL_RaiseWindow(NativeOf(window)); }

// ---- Dialog painting ------------------------------------------------------------------

void SetColour(SDL_Renderer* r, int red, int green, int blue) {
  SDL_SetRenderDrawColor(r, static_cast<Uint8>(red), static_cast<Uint8>(green),
                         static_cast<Uint8>(blue), 255);
}

void FillRect(SDL_Renderer* r, int x, int y, int w, int h) {
  SDL_Rect rect = {x, y, w, h};
  SDL_RenderFillRect(r, &rect);
}

void DrawText(SDL_Renderer* r, const char* text, int x, int y) {
  // Draws the built-in font at scale 1, one point at a time in the renderer's current colour, so
  // the caller sets the colour first.
  DrawFontText(text, x, y, 1, [r](int px, int py) { SDL_RenderDrawPoint(r, px, py); });
}

// The bevel is four nested fills, each leaving the previous fill's right and bottom edge showing.
// Worked for a 75 x 23 button: black 75x23, then white (grey if pressed) 74x22 from the corner,
// grey 73x21 from (1,1), and the light-grey face 72x20 from (1,1).
void DrawButton(SDL_Renderer* r, const DialogItem& item, bool pressed, bool focused) {
  const int x = item.x, y = item.y, w = item.width, h = item.height;
  SetColour(r, 0, 0, 0);
  FillRect(r, x, y, w, h);
  SetColour(r, pressed ? 128 : 255, pressed ? 128 : 255, pressed ? 128 : 255);
  FillRect(r, x, y, w - 1, h - 1);
  SetColour(r, 128, 128, 128);
  FillRect(r, x + 1, y + 1, w - 2, h - 2);
  SetColour(r, 192, 192, 192);
  FillRect(r, x + 1, y + 1, w - 3, h - 3);
  // A pressed caption moves one pixel right and down, so the button looks pushed in.
  const int shift = pressed ? 1 : 0;
  SetColour(r, 0, 0, 0);
  DrawText(r, item.text ? item.text : "",
           x + (w - FontTextWidth(item.text ? item.text : "", 1)) / 2 + shift,
           y + (h - kFontCellHeight) / 2 + shift + 1);
  // The focus mark is a dotted rectangle three pixels inside the edge, using every other pixel.
  if (focused) {
    for (int px = x + 3; px < x + w - 3; px += 2) {
      SDL_RenderDrawPoint(r, px, y + 3);
      SDL_RenderDrawPoint(r, px, y + h - 4);
    }
    for (int py = y + 3; py < y + h - 3; py += 2) {
      SDL_RenderDrawPoint(r, x + 3, py);
      SDL_RenderDrawPoint(r, x + w - 4, py);
    }
  }
}

// The box icons as simple shapes: stop a red disc with a white cross, exclamation a
// yellow triangle with a mark, information a white disc with a blue "i".
void DrawIcon(SDL_Renderer* r, const DialogItem& item) {
  // The icon fills a 32-pixel square; cx, cy is its centre, and the shapes reach 15 pixels either
  // way.
  const int cx = item.x + 16, cy = item.y + 16;
  for (int dy = -15; dy <= 15; ++dy) {
    for (int dx = -15; dx <= 15; ++dx) {
      bool inside;
      if (item.iconType == MB_ICONEXCLAMATION) {
        // Apex-up triangle: the half-width grows one pixel every two rows, from 0 at dy = -14 to
        // 14 at dy = 14, by integer division of dy + 14.
        inside = dy >= -14 && dy <= 14 && (dx < 0 ? -dx : dx) <= (dy + 14) / 2;
        SetColour(r, 240, 200, 0);
      } else {
        // A disc of radius 15 (225 is 15 squared). Any type other than stop or exclamation gets
        // the white disc with the blue "i".
        inside = dx * dx + dy * dy <= 225;
        if (item.iconType == MB_ICONSTOP) {
          SetColour(r, 200, 0, 0);
        } else {
          SetColour(r, 255, 255, 255);
        }
      }
      if (inside) SDL_RenderDrawPoint(r, cx + dx, cy + dy);
    }
  }
  if (item.iconType == MB_ICONSTOP) {
    SetColour(r, 255, 255, 255);
    // Two diagonals of 3x3 squares running from -7 to +7 around the centre make the cross.
    for (int d = -7; d <= 7; ++d) {
      FillRect(r, cx + d - 1, cy + d - 1, 3, 3);
      FillRect(r, cx + d - 1, cy - d - 1, 3, 3);
    }
  } else if (item.iconType == MB_ICONEXCLAMATION) {
    SetColour(r, 0, 0, 0);
    FillRect(r, cx - 1, cy - 6, 3, 12);
    FillRect(r, cx - 1, cy + 9, 3, 3);
  } else {
    SetColour(r, 0, 0, 160);
    FillRect(r, cx - 2, cy - 10, 4, 4);
    FillRect(r, cx - 2, cy - 3, 4, 13);
  }
}

// Redraws the whole dialog every time: it clears to the face colour, draws the items in order
// (later items cover earlier ones), then presents. GL windows have no renderer and are skipped.
void Paint(PlatformWindow* window) {
  auto* sdl = static_cast<SdlWindow*>(window->native);
  if (!sdl || !sdl->renderer) return;
  SDL_Renderer* r = sdl->renderer;
  SetColour(r, 192, 192, 192);
  SDL_RenderClear(r);
  for (int i = 0; i < window->itemCount; ++i) {
    const DialogItem& item = window->items[i];
    switch (item.kind) {
      case DialogItem::kBitmap:
        // Each item is uploaded once. The texture is stretched into the item rectangle, which
        // MakeDialog sizes to the bitmap's own size, so it normally lands one to one.
        if (item.bitmap && !sdl->bitmaps[i]) {
          sdl->bitmaps[i] = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STATIC,
                                              item.bitmap->width, item.bitmap->height);
          if (sdl->bitmaps[i])
            SDL_UpdateTexture(sdl->bitmaps[i], nullptr, BitmapPixels(item.bitmap),
                              item.bitmap->width * 3);
        }
        if (sdl->bitmaps[i]) {
          SDL_Rect place = {item.x, item.y, item.width, item.height};
          SDL_RenderCopy(r, sdl->bitmaps[i], nullptr, &place);
        }
        break;
      case DialogItem::kButton:
        DrawButton(r, item, i == window->pressedItem, i == window->focusItem);
        break;
      case DialogItem::kText:
        SetColour(r, 0, 0, 0);
        DrawText(r, item.text ? item.text : "", item.x, item.y);
        break;
      case DialogItem::kIcon:
        DrawIcon(r, item);
        break;
    }
  }
  SDL_RenderPresent(r);
}

// ---- GL -------------------------------------------------------------------------------

HGLRC CreateGlContext(PlatformWindow* window) {
  SDL_GLContext context = SDL_GL_CreateContext(NativeOf(window));
  // The handle is the SDL context pointer; MakeCurrent and DeleteGlContext cast it back.
  return static_cast<HGLRC>(context);
}

bool MakeCurrent(PlatformWindow* window, HGLRC context) {
  // A null context releases whatever context is current on the calling thread, whatever window is
  // passed.
  if (!context) return SDL_GL_MakeCurrent(nullptr, nullptr) == 0;
  return SDL_GL_MakeCurrent(NativeOf(window), static_cast<SDL_GLContext>(context)) == 0;
}

// SDL returns 0 on success. An interval of -1 (adaptive vsync) may be refused, and
// RequestSwapInterval then falls back to 1.
bool SetSwapInterval(int interval) { return SDL_GL_SetSwapInterval(interval) == 0; }

bool DeleteGlContext(HGLRC context) {
  // SDL_GL_DeleteContext reports nothing, so success is always returned.
  SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
  return true;
}

void Swap(PlatformWindow* window) { SDL_GL_SwapWindow(NativeOf(window)); }

// ---- Display mode, cursor, boxes, browser ---------------------------------------------

// Bits per pixel as a mode is asked for: 32 means 8 bits per channel in 4 bytes, which
// SDL counts as 24 significant bits.
int ModeBits(Uint32 format) {
  // Worked: a mode with 4 bytes per pixel, which SDL counts as 24 bits, reports 32, so a request
  // for 32 bits matches it. Two-byte modes keep SDL's own count, such as 15 or 16.
  const int bytes = SDL_BYTESPERPIXEL(format);
  return bytes == 4 ? 32 : static_cast<int>(SDL_BITSPERPIXEL(format));
}

// Only display 0 is searched, and the first mode matching width and height (and depth, when bits
// is non-zero) wins. The mode is only remembered here; it takes effect when OpenGlWindow opens a
// popup GL window.
bool SetDisplayMode(int width, int height, int bits) {
  if (!EnsureVideo()) return false;
  const int count = SDL_GetNumDisplayModes(0);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode mode;
    if (SDL_GetDisplayMode(0, i, &mode) != 0) continue;
    if (mode.w == width && mode.h == height && (bits == 0 || ModeBits(mode.format) == bits)) {
      fullscreenMode = mode;
      fullscreenModeSet = true;
      return true;
    }
  }
  return false;
}

void RestoreDisplayMode() {
  // Takes the window that holds the mode out of fullscreen and forgets the mode, so the next GL
  // window opens windowed.
  if (fullscreenWindow) SDL_SetWindowFullscreen(fullscreenWindow, 0);
  fullscreenWindow = nullptr;
  fullscreenModeSet = false;
}

void ShowNativeCursor(bool show) {
  // Before video is up there is no cursor to change, and the request is dropped rather than kept
  // for later.
  if (videoReady) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

// The first display as it is now (a fullscreen mode of the show included).
void ScreenBounds(int* x, int* y, int* width, int* height) {
  // Callers get 640 x 480 at the origin when video cannot be started.
  SDL_Rect bounds = {0, 0, 640, 480};
  if (EnsureVideo()) SDL_GetDisplayBounds(0, &bounds);
  *x = bounds.x, *y = bounds.y, *width = bounds.w, *height = bounds.h;
}

int ShowMessageBox(const char* text, const char* caption, UINT type) {
  if (!EnsureVideo()) {
    std::fprintf(stderr, "vex: %s: %s\n", caption, text);
    // Without a display the message goes to standard error and the box answers at once: No for a
    // yes/no box, OK otherwise, the same answers its close box gives.
    return (type & 0x0F) == MB_YESNO ? IDNO : IDOK;
  }
  return RunMessageBoxDialog(text, caption, type);
}

bool OpenUrl(const char* url) {
  pid_t pid;
  char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(url), nullptr};
  // posix_spawnp looks xdg-open up on PATH. Only a failure to start it gives false; xdg-open's own
  // exit status is never looked at.
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
  // The opener may wait for the browser; reap it whenever it ends.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return true;
}

// ---- Events ---------------------------------------------------------------------------

// clang-format off
int VirtualKey(SDL_Keycode key) {
  // Letters map to the uppercase ASCII codes and digits to their own codes, as virtual-key codes
  // do. F1 to F12 map to 0x70 to 0x7B, so SDLK_F4 gives 0x73. Keys not listed give 0, which
  // PlainInput drops.
  if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
  if (key >= SDLK_F1 && key <= SDLK_F12) return 0x70 + (key - SDLK_F1);
  switch (key) {
    case SDLK_ESCAPE: return kVkEscape;
    case SDLK_RETURN: case SDLK_KP_ENTER: return kVkReturn;
    case SDLK_SPACE: return kVkSpace;
    case SDLK_TAB: return kVkTab;
    case SDLK_BACKSPACE: return 0x08;
    case SDLK_LEFT: return 0x25;
    case SDLK_UP: return 0x26;
    case SDLK_RIGHT: return 0x27;
    case SDLK_DOWN: return 0x28;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return 0x10;
    case SDLK_LCTRL: case SDLK_RCTRL: return 0x11;
    case SDLK_LALT: case SDLK_RALT: return 0x12;
    default: return 0;
  }
}
// clang-format on

PlatformWindow* WindowOf(Uint32 id) {
  SDL_Window* native = SDL_GetWindowFromID(id);
  // An event still queued for a window already destroyed finds no SDL window, and the event is
  // then dropped.
  return native ? static_cast<PlatformWindow*>(SDL_GetWindowData(native, "vex")) : nullptr;
}

// Turns one SDL event into at most one InputEvent for DeliverInput. Events for windows that Attach
// never linked, and event kinds not handled below, are dropped.
void Translate(const SDL_Event& e) {
  InputEvent input = {};
  switch (e.type) {
    case SDL_WINDOWEVENT: {
      input.window = WindowOf(e.window.windowID);
      if (!input.window) return;
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          input.kind = InputEvent::kCloseRequest;
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          input.kind = InputEvent::kMinimized;
          break;
        case SDL_WINDOWEVENT_RESTORED:
          input.kind = InputEvent::kRestored;
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          input.kind = InputEvent::kFocusGained;
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          input.kind = InputEvent::kFocusLost;
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          input.kind = InputEvent::kResized;
          // Uses the drawable size in pixels, which can differ from the window size on dense
          // displays. Resizes of dialogs and message boxes are dropped here.
          SDL_GL_GetDrawableSize(NativeOf(input.window), &input.x, &input.y);
          if (input.window->kind != WindowKind::kPlain) return;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          // Exposure only marks the window. The window services repaint marked, visible dialogs
          // before they pump again.
          input.window->needsPaint = true;
          return;
        default:
          return;
      }
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      input.window = WindowOf(e.key.windowID);
      input.kind = e.type == SDL_KEYDOWN ? InputEvent::kKeyDown : InputEvent::kKeyUp;
      input.key = VirtualKey(e.key.keysym.sym);
      input.alt = (e.key.keysym.mod & KMOD_ALT) != 0;
      input.shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // Only the left button counts; other buttons are ignored entirely.
      if (e.button.button != SDL_BUTTON_LEFT) return;
      input.window = WindowOf(e.button.windowID);
      input.kind = e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::kMouseDown : InputEvent::kMouseUp;
      input.x = e.button.x;
      input.y = e.button.y;
      break;
    default:
      return;  // SDL_QUIT among them: each window's own close request is what counts
  }
  if (input.window) DeliverInput(input);
}

// waitMs 0 only polls. A negative value waits up to 100 ms for the first event, and a positive one
// waits that long. After the first event, the rest of the queue is drained without waiting.
// Without video, a waiting caller sleeps 10 ms so its loop does not spin.
void Pump(int waitMs) {
  if (!videoReady) {
    if (waitMs != 0) SDL_Delay(10);
    return;
  }
  SDL_Event e;
  int got = waitMs == 0 ? SDL_PollEvent(&e) : SDL_WaitEventTimeout(&e, waitMs < 0 ? 100 : waitMs);
  while (got) {
    Translate(e);
    got = SDL_PollEvent(&e);
  }
}

// This device refuses no call. The hook takes the call's name so that another device can make
// chosen calls fail.
bool NeverRefuses(const char*) { return false; }

void Shutdown() {
  // Fullscreen is left before SDL_Quit. Clearing videoReady lets a later call start video again.
  RestoreDisplayMode();
  SDL_Quit();
  videoReady = false;
}

}  // namespace

// clang-format off
const PlatformDevice sdlDevice = {
    NeverRefuses,    OpenDialogWindow, OpenGlWindow,   CloseWindow,  ShowNativeWindow,
    RaiseWindow,     Paint,            CreateGlContext, MakeCurrent,  DeleteGlContext,
    Swap,            SetSwapInterval,  SetDisplayMode, RestoreDisplayMode, ShowNativeCursor,
    ScreenBounds,    ShowMessageBox,   OpenUrl,         Pump,         Shutdown,
};
// clang-format on

const PlatformDevice* platformDevice = &sdlDevice;
