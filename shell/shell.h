// The program shell: the startup dialog with the choice of video mode, the display
// window with its GL context, and the entry point with its message and frame loops.
//
// Order of a run: ShowIntroDialog and the dialog loop until the dialog is gone; with a
// mode chosen, OpenDisplayWindow (which also loads the whole show and starts the music
// and the clock); then the frame loop: messages first, otherwise one frame and a swap;
// the end by Escape, by the end of the timeline or by closing the window.
//
// How it fails: only while the display window is made or released, each failure in a
// message box with a fixed text and caption (see display.cpp); the program then ends
// with status 0, having released what it made. A missing archive is reported by the
// archive's FatalError, which the program shows in a box too (status 1).
//
// Main thread only. The globals below are the shell's own state, read by the loops.
#pragma once

#include "platform/win.h"

// Chosen in the startup dialog.
extern bool quitRequested;  // true until a video-mode button is pressed
extern bool fullscreen;     // fullscreen (true) or windowed; cleared on the fallback to windowed
extern int screenWidth;     // display width in pixels, 0 until chosen
extern int screenHeight;    // display height in pixels
extern int screenBits;      // colour depth in bits per pixel; 0 for windowed mode
extern HWND introDialog;    // the startup dialog

// The display window.
extern HINSTANCE appInstance;    // the program's own module
extern HWND mainWindow;          // the display window
extern HDC deviceContext;        // its device context
extern HGLRC renderContext;      // its GL context
extern bool windowActive;        // false while minimised: no frames are drawn
extern unsigned char keys[256];  // 1 while the key of that virtual-key code is down

// The "www" button's page: set by the entry point to the file:// address of the page
// about the program; null (the button then opens nothing) when there is none.
extern const char* homePageUrl;

extern const char* const kShowTitle;    // the display window's title
extern const char* const kWindowClass;  // the display window's class name

// Dialog procedures, exported from the executable under these names.
extern "C" INT_PTR IntroProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
extern "C" INT_PTR AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Creates and shows the modeless startup dialog; false when it cannot be made.
bool ShowIntroDialog();

// Makes the display window and its GL context in the given mode, then loads and starts
// the show. False after a failure that was reported and cleaned up already.
bool OpenDisplayWindow(const char* title, int width, int height, int bits, bool fullscreenFlag);

// Restores the display mode and releases context, device context, window and class;
// each failure gets its box and the later steps still run.
void CloseDisplayWindow();

// Viewport and default projection for a client size in pixels (height 0 taken as 1).
void ResizeViewport(int width, int height);

LRESULT MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The whole program after the platform is set up: the exit status.
int RunProgram();

// The frame loop alone, from an open display window to its release; `msg` is the
// record the loop reads into. Returns the exit status.
int RunFrameLoop(MSG* msg);

// Shows a fatal report in a box, after putting the desktop's display mode back.
void ShowFatalError(const char* text);
