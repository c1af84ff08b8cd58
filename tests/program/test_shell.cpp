// The program shell on the scripted device: the dialogs' message tables, the display
// window's failure and shutdown tables, its window procedure, and the frame loop.
// The show itself is replaced by the stubs below, which record what was called.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fake_device.h"
#include "platform/offscreen/offscreen.h"
#include "shell/resources.h"
#include "shell/shell.h"
#include "timeline/frame.h"
#include "timeline/startup.h"
#include "timeline/timeline.h"

// ---- Stand-ins for the show ---------------------------------------------------------

static std::vector<int> renderAnswers;  // RenderFrame's answers in turn; 1 once they run out
// Counts RenderFrame calls since the last ResetShell and also indexes renderAnswers, so tests can
// compare it with the number of frames they expect the loop to draw.
static int renderCalls = 0;

// Each of these only appends its own name to fake.calls, so a test can order it against platform
// entries such as "Swap" with IndexOf.
void SetupRenderState() { fake.calls.push_back("SetupRenderState"); }
void StartDemo() { fake.calls.push_back("StartDemo"); }
// Returns the scripted answer for this call, or 1 once the list is used up. With renderAnswers =
// {1, 1, 0}, calls 0 and 1 answer 1 and call 2 answers 0. The frame-loop tests show that 0 ends
// the loop without a swap for that frame.
int RenderFrame() {
  fake.calls.push_back("RenderFrame");
  const int answer =
      renderCalls < static_cast<int>(renderAnswers.size()) ? renderAnswers[renderCalls] : 1;
  // The increment comes after the read, so the answer used is the one at the index equal to the
  // number of earlier calls.
  ++renderCalls;
  return answer;
}

// ---- Helpers ------------------------------------------------------------------------

static const char* const kIntroCaption = "vazudadirurov (hehehe) to fest9";

// Puts every shell global these tests read back to one fixed start. SetUp calls it, and so does
// each table case, because cases inside one TEST_F share the globals. quitRequested and fullscreen
// start true, which is what the command table expects after commands that pick no mode.
// clockRunning starts at 1 so a test can see whether the loop stopped it.
static void ResetShell() {
  UseFakeDevice();
  // The startup dialog "derevi1" and the about box are looked up by the null module handle in the
  // tests below, so this table must be registered before any dialog is shown.
  SetModuleResources(&vexResources);
  quitRequested = true;
  fullscreen = true;
  screenWidth = screenHeight = screenBits = 0;
  introDialog = nullptr;
  homePageUrl = "file:///usr/share/doc/vex/index.html";
  appInstance = nullptr;
  mainWindow = nullptr;
  deviceContext = nullptr;
  renderContext = nullptr;
  windowActive = true;
  // Clears every key so that an Escape left down by one case cannot end the next case's frame loop
  // at once.
  std::memset(keys, 0, sizeof keys);
  clockRunning.store(1);
  // With no answers, every RenderFrame returns 1, and the loop runs until input or Escape ends it.
  renderAnswers.clear();
  renderCalls = 0;
}

// Matches whole entries exactly, so "wglMakeCurrent" and "wglMakeCurrent(null)" are counted apart.
static int Count(const std::string& call) {
  return static_cast<int>(std::count(fake.calls.begin(), fake.calls.end(), call));
}

// Position of the first `call` in the log, -1 if absent.
static int IndexOf(const std::string& call) {
  auto it = std::find(fake.calls.begin(), fake.calls.end(), call);
  // An absent call gives -1, which sorts before every real index. An order check with EXPECT_LT
  // therefore also needs proof that the first call is present, as the fatal-error test gives with
  // EXPECT_GE(..., 0).
  return it == fake.calls.end() ? -1 : static_cast<int>(it - fake.calls.begin());
}

// Removes messages until the first WM_QUIT and discards, without dispatching, everything before
// it. Each call drains the queue, so a second call is true only if another quit was posted in
// between.
static bool QuitPosted() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) return true;
  }
  return false;
}

// Starts from a zeroed event, so fields not passed, such as shift, are false or zero.
static InputEvent Event(HWND window, InputEvent::Kind kind, int x = 0, int y = 0, int key = 0) {
  InputEvent e = {};
  e.window = window;
  e.kind = kind;
  e.x = x;
  e.y = y;
  e.key = key;
  return e;
}

// A click in the middle of the startup dialog's control `id` (template in dialog units).
static void ScriptClick(int id) {
  // Finds the startup dialog's template so that clicks follow the template's coordinates rather
  // than fixed pixels.
  const DialogTemplate* intro = FindDialogTemplate(GetModuleHandleA(nullptr), "derevi1");
  ASSERT_NE(intro, nullptr);
  // Every control with a matching id gets a click. If no control matches, nothing is queued and
  // the test is not failed here.
  for (int i = 0; i < intro->controlCount; ++i) {
    const DialogControl& c = intro->controls[i];
    if (c.id != id) continue;
    // The left edge and the width are converted separately and half the converted width is added,
    // so the point lies inside the control in pixels.
    const int x = DialogUnitsToPixelsX(c.x) + DialogUnitsToPixelsX(c.width) / 2;
    const int y = DialogUnitsToPixelsY(c.y) + DialogUnitsToPixelsY(c.height) / 2;
    // Press and release go to the same point, because a click counts only when both land on the
    // same button.
    fake.input.push_back(Event(introDialog, InputEvent::kMouseDown, x, y));
    fake.input.push_back(Event(introDialog, InputEvent::kMouseUp, x, y));
  }
}

// Opens the display window in windowed mode with every platform call succeeding.
static void OpenWindowed() {
  // These are the values the windowed choice in the startup dialog leaves (640, 480), and they
  // match the size passed on the next line.
  screenWidth = 640;
  screenHeight = 480;
  ASSERT_TRUE(OpenDisplayWindow(kShowTitle, 640, 480, 0, false));
  // Clears the log and the swap count, so later Count and IndexOf see only what the test itself
  // causes and not the opening sequence.
  fake.calls.clear();
  fake.swaps = 0;
}

class Shell : public ::testing::Test {
 protected:
  void SetUp() override { ResetShell(); }
};

// ---- The startup dialog -------------------------------------------------------------

TEST_F(Shell, IntroDialogLayoutFollowsTheTemplateAndTheBitmapSize) {
  ASSERT_TRUE(ShowIntroDialog());
  ASSERT_NE(introDialog, nullptr);
  EXPECT_STREQ(introDialog->title, kIntroCaption);
  EXPECT_EQ(introDialog->width, 260);   // 173 units at 6/4 pixels
  EXPECT_EQ(introDialog->height, 179);  // 110 units at 13/8 pixels
  EXPECT_TRUE(introDialog->visible);
  EXPECT_EQ(introDialog->focusItem, -1) << "IntroProc answers 0: the focus is not set";
  // Item 0 is the picture, and its size is the bitmap's 256 x 64 rather than a size taken from the
  // template.
  const DialogItem& picture = introDialog->items[0];
  EXPECT_EQ(picture.kind, DialogItem::kBitmap);
  EXPECT_EQ(picture.width, 256);
  EXPECT_EQ(picture.height, 64);
  // The mode buttons stand below the picture, the small buttons below them.
  const int pictureBottom = picture.y + picture.height;
  // Every item after the picture must start at or below the picture's bottom edge and end within
  // the dialog's height.
  for (int i = 1; i < introDialog->itemCount; ++i) {
    EXPECT_GE(introDialog->items[i].y, pictureBottom) << introDialog->items[i].text;
    EXPECT_LE(introDialog->items[i].y + introDialog->items[i].height, introDialog->height);
  }
}

// One row for each WM_COMMAND id sent to IntroProc: whether the dialog closes, and the globals
// expected afterwards.
struct CommandCase {
  const char* name;
  unsigned id;
  bool dialogCloses;
  bool quitRequestedAfter;
  int width, height, bits;
  bool fullscreenAfter;
};

TEST_F(Shell, IntroCommandsSetTheGlobalsAfterClosingTheDialog) {
  // clang-format off
  const CommandCase cases[] = {
      // name         id               closes quit   w    h    bits fullscreen
      {"about box",   kAboutButton,    false, true,  0,   0,   0,   true},
      {"xxx",         kExitButton,     true,  true,  0,   0,   0,   true},
      {"www",         kHomePageButton, false, true,  0,   0,   0,   true},
      {"640x480x32",  kMode640x480x32, true,  false, 640, 480, 32,  true},
      {"800x600x32",  kMode800x600x32, true,  false, 800, 600, 32,  true},
      {"640x480x16",  kMode640x480x16, true,  false, 640, 480, 16,  true},
      {"windowed",    kModeWindowed,   true,  false, 640, 480, 0,   false},
      {"unknown id",  999,             false, true,  0,   0,   0,   true},
  };
  // clang-format on
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts fresh, because a mode command changes the globals and the closing commands
    // destroy the dialog.
    ResetShell();
    ASSERT_TRUE(ShowIntroDialog());
    // The about button runs a modal box that reads fake.input, and the queued close request is
    // what ends that box.
    if (c.id == kAboutButton) fake.input.push_back(Event(nullptr, InputEvent::kCloseRequest));
    // MakeLong puts the control id in the low word and notification code 0 in the high word.
    EXPECT_EQ(IntroProc(introDialog, WM_COMMAND, MakeLong(c.id, 0), 0), 0);
    // The dialog counts as closed only if the log holds exactly one CloseWindow entry for its
    // caption.
    const bool closed = Count(std::string("CloseWindow:") + kIntroCaption) == 1;
    EXPECT_EQ(closed, c.dialogCloses);
    EXPECT_EQ(QuitPosted(), c.dialogCloses) << "WM_DESTROY posts the quit";
    EXPECT_EQ(quitRequested, c.quitRequestedAfter);
    EXPECT_EQ(screenWidth, c.width);
    EXPECT_EQ(screenHeight, c.height);
    EXPECT_EQ(screenBits, c.bits);
    EXPECT_EQ(fullscreen, c.fullscreenAfter);
    if (closed) {
      // The dialog goes before the globals change: its window is gone by the time
      // anything reads them, and nothing else happened in between.
      EXPECT_LT(IndexOf("DestroyWindow"), IndexOf(std::string("CloseWindow:") + kIntroCaption));
    }
    // The about box must have been opened and closed exactly once each.
    if (c.id == kAboutButton) {
      EXPECT_EQ(Count("OpenDialogWindow:online help for everybody ::"), 1);
      EXPECT_EQ(Count("CloseWindow:online help for everybody ::"), 1);
    }
    // The home-page command hands homePageUrl to the platform, which records each URL in
    // fake.urls.
    if (c.id == kHomePageButton) {
      ASSERT_EQ(fake.urls.size(), 1u);
      EXPECT_EQ(fake.urls[0], homePageUrl);
    }
  }
}

TEST_F(Shell, IntroOtherMessagesAnswerZero) {
  ASSERT_TRUE(ShowIntroDialog());
  EXPECT_EQ(IntroProc(introDialog, WM_INITDIALOG, 0, 0), 0);
  EXPECT_EQ(IntroProc(introDialog, WM_SIZE, 0, 0), 0);
  // This is checked before WM_CLOSE, because QuitPosted drains the queue and would otherwise
  // swallow the quit that WM_CLOSE posts.
  EXPECT_FALSE(QuitPosted());
  // The close box: WM_CLOSE goes to DefWindowProcA, which destroys the dialog.
  EXPECT_EQ(IntroProc(introDialog, WM_CLOSE, 0, 0), 0);
  EXPECT_TRUE(QuitPosted());
  // Closing picks no mode, so quitRequested keeps its starting value of true.
  EXPECT_TRUE(quitRequested);
}

TEST_F(Shell, AboutProcTable) {
  ASSERT_TRUE(ShowIntroDialog());
  // WM_INITDIALOG answers 1 (focus set by the dialog manager); WM_CLOSE ends the modal
  // loop with 1; anything else answers 0.
  fake.input.push_back(
      Event(nullptr, InputEvent::kKeyDown, 0, 0, kVkSpace));  // no buttons: nothing
  // The keypress before this reaches a box with no buttons and does nothing; this close request
  // then ends the modal loop, which answers 1.
  fake.input.push_back(Event(nullptr, InputEvent::kCloseRequest));
  EXPECT_EQ(DialogBoxParamA(GetModuleHandleA(nullptr), "about", introDialog, AboutProc, 0), 1);
  // AboutProc is called directly with the startup dialog's handle, because these answers do not
  // depend on the box's own window.
  EXPECT_EQ(AboutProc(introDialog, WM_INITDIALOG, 0, 0), 1);
  EXPECT_EQ(AboutProc(introDialog, WM_COMMAND, 1, 0), 0);
  EXPECT_EQ(AboutProc(introDialog, WM_SIZE, 0, 0), 0);
}

TEST_F(Shell, AboutBoxTakesItsBitmapsSize) {
  ASSERT_TRUE(ShowIntroDialog());
  fake.input.push_back(Event(nullptr, InputEvent::kCloseRequest));
  // A lambda without captures converts to a DLGPROC. It checks the sizes at WM_INITDIALOG and then
  // passes every message to AboutProc, so the box answers as it would without the check.
  DLGPROC spy = [](HWND dialog, UINT message, WPARAM w, LPARAM l) -> INT_PTR {
    if (message == WM_INITDIALOG) {
      EXPECT_EQ(dialog->width, 300);
      EXPECT_EQ(dialog->height, 398);
      EXPECT_EQ(dialog->items[0].width, 299);
      EXPECT_EQ(dialog->items[0].height, 398);
      EXPECT_FALSE(dialog->owner->enabled) << "the startup dialog waits while the box is open";
    }
    return AboutProc(dialog, message, w, l);
  };
  // The upper-case name reaches the same template as "about" above, so the name lookup ignores
  // case.
  EXPECT_EQ(DialogBoxParamA(GetModuleHandleA(nullptr), "ABOUT", introDialog, spy, 0), 1);
  // Once the modal loop returns, the owner is enabled again.
  EXPECT_TRUE(introDialog->enabled);
}

TEST_F(Shell, ButtonsAnswerTabSpaceAndEnter) {
  ASSERT_TRUE(ShowIntroDialog());
  // Tab reaches "???" first (template order), then "xxx"; Enter presses "xxx".
  fake.input.push_back(Event(introDialog, InputEvent::kKeyDown, 0, 0, kVkTab));
  fake.input.push_back(Event(introDialog, InputEvent::kKeyDown, 0, 0, kVkTab));
  fake.input.push_back(Event(introDialog, InputEvent::kKeyDown, 0, 0, kVkReturn));
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0)) DispatchMessageA(&msg);
  EXPECT_EQ(msg.wParam, 0u) << "the dialog's own quit, not the end of the script";
  EXPECT_TRUE(quitRequested);

  // The second half starts from the reset state, because "xxx" has already destroyed the first
  // dialog.
  ResetShell();
  ASSERT_TRUE(ShowIntroDialog());
  // Shift+Tab from nothing goes to the last button, "windowed mode"; Space presses it.
  InputEvent back = Event(introDialog, InputEvent::kKeyDown, 0, 0, kVkTab);
  back.shift = true;
  fake.input.push_back(back);
  fake.input.push_back(Event(introDialog, InputEvent::kKeyDown, 0, 0, kVkSpace));
  while (GetMessageA(&msg, nullptr, 0, 0)) DispatchMessageA(&msg);
  // Pressing "windowed mode" clears both flags, as the "windowed" row of the command table
  // expects.
  EXPECT_FALSE(quitRequested);
  EXPECT_FALSE(fullscreen);
}

TEST_F(Shell, ClickNeedsPressAndReleaseOnTheSameButton) {
  ASSERT_TRUE(ShowIntroDialog());
  fake.input.push_back(Event(introDialog, InputEvent::kMouseDown, 20, 75));  // on 601
  fake.input.push_back(Event(introDialog, InputEvent::kMouseUp, 20, 165));   // off it, on "???"
  fake.input.push_back(Event(introDialog, InputEvent::kMouseDown, 250, 5));  // on the picture
  fake.input.push_back(Event(introDialog, InputEvent::kMouseUp, 250, 5));
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0)) DispatchMessageA(&msg);
  // Once the scripted input runs out, the loop ends with kScriptExhausted as wParam, unlike the
  // dialog's own quit, which carries 0.
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>(kScriptExhausted)) << "no command was sent";
  // The width is still the reset value of 0, so no mode command ran.
  EXPECT_EQ(screenWidth, 0);
}

// ---- The whole program ----------------------------------------------------------------

TEST_F(Shell, ProgramEndsWithoutWindowOnQuitOrCloseBox) {
  for (const bool useCloseBox : {false, true}) {
    SCOPED_TRACE(useCloseBox ? "close box" : "xxx");
    ResetShell();
    // The dialog exists only once RunProgram made it; an event without a window goes
    // to the dialog opened last.
    if (useCloseBox) {
      fake.input.push_back(Event(nullptr, InputEvent::kCloseRequest));
    } else {
      fake.input.push_back(Event(nullptr, InputEvent::kKeyDown, 0, 0, kVkTab));
      fake.input.push_back(Event(nullptr, InputEvent::kKeyDown, 0, 0, kVkTab));
      fake.input.push_back(Event(nullptr, InputEvent::kKeyDown, 0, 0, kVkSpace));
    }
    // RunProgram returns 0 both when the dialog is quit and when it is closed with the close box.
    EXPECT_EQ(RunProgram(), 0);
    // No class was registered, so the display window was never opened.
    EXPECT_EQ(Count("RegisterClassA"), 0);
    EXPECT_EQ(Count("SetupRenderState"), 0);
  }
}

TEST_F(Shell, ProgramEndsWithStatusZeroWhenTheDisplayWindowFails) {
  // Shift+Tab from nothing reaches "windowed mode"; Space presses it.
  InputEvent back = Event(nullptr, InputEvent::kKeyDown, 0, 0, kVkTab);
  back.shift = true;
  fake.input.push_back(back);
  fake.input.push_back(Event(nullptr, InputEvent::kKeyDown, 0, 0, kVkSpace));
  // The fake device makes the platform call with this name fail, which here stops
  // OpenDisplayWindow at the device-context step.
  fake.failCall = "GetDC";
  EXPECT_EQ(RunProgram(), 0);
  // Exactly one box is shown: the GetDC row of the failure table.
  ASSERT_EQ(fake.boxes.size(), 1u);
  EXPECT_EQ(fake.boxes[0].text, "Can't Create A GL Device Context.");
  EXPECT_EQ(Count("SetupRenderState"), 0);
  EXPECT_EQ(renderCalls, 0) << "the frame loop never runs";
  EXPECT_EQ(fake.swaps, 0);
}

TEST_F(Shell, ProgramRunsAfterHomePageAndAboutBoxInTheChosenMode) {
  ASSERT_TRUE(ShowIntroDialog());
  // Two clicks on 203 give the two URLs checked below.
  ScriptClick(203);
  ScriptClick(203);
  // 201 brings up the about box, which runs its own loop on the input that follows its click.
  ScriptClick(201);
  // The about box comes up after the click's pump; close it.
  const size_t aboutAt = fake.input.size();
  ScriptClick(604);
  // The close request goes right after 201's press and release, so the about box consumes it
  // before 604's click is read.
  fake.input.insert(fake.input.begin() + static_cast<long>(aboutAt),
                    Event(nullptr, InputEvent::kCloseRequest));
  // The first two frames go on and the third ends the timeline.
  renderAnswers = {1, 1, 0};
  MSG msg;
  // This pumps like the program does, including TranslateMessage, until the dialog posts its quit
  // after the mode button.
  while (GetMessageA(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  ASSERT_FALSE(quitRequested);
  EXPECT_EQ(fake.urls.size(), 2u);
  // Opens the display window with exactly the mode the dialog left in the globals.
  ASSERT_TRUE(OpenDisplayWindow(kShowTitle, screenWidth, screenHeight, screenBits, fullscreen));
  EXPECT_EQ(RunFrameLoop(&msg), 0);
  EXPECT_EQ(Count("OpenGlWindow:0"), 1) << "windowed mode asks for colour bits 0";
  EXPECT_EQ(Count("SetDisplayMode:640x480x0"), 0);
  // Loading picture swap, then two frames swapped; the last frame is not.
  EXPECT_EQ(renderCalls, 3);
  EXPECT_EQ(fake.swaps, 3);
  // The order is setup first, then the loading picture's swap, and only then the start of the
  // show.
  EXPECT_LT(IndexOf("SetupRenderState"), IndexOf("Swap"));
  EXPECT_LT(IndexOf("Swap"), IndexOf("StartDemo"));
  // Reaching the end of the timeline stops the clock.
  EXPECT_EQ(clockRunning.load(), 0);
}

// ---- Opening the display window -----------------------------------------------------

struct OpenFailure {
  const char* failCall;
  const char* text;
  // Searched for in this order after the failing call; each step must appear before the box.
  std::vector<const char*> releasedFirst;  // calls made before the box, in this order
};

TEST_F(Shell, OpenDisplayWindowFailuresReportOnceAfterReleasing) {
  // Each row fails one step of opening and lists the releases of what had already succeeded,
  // newest first. When wglMakeCurrent fails, for example, the context already exists, so it is
  // made non-current and deleted before the device context, the window and the class are released.
  const OpenFailure cases[] = {
      {"RegisterClassA", "Failed To Register The Window Class.", {}},
      {"CreateWindowExA", "Window Creation Error.", {"UnregisterClassA"}},
      {"GetDC", "Can't Create A GL Device Context.", {"DestroyWindow", "UnregisterClassA"}},
      {"ChoosePixelFormat",
       "Can't Find A Suitable PixelFormat.",
       {"ReleaseDC", "DestroyWindow", "UnregisterClassA"}},
      {"SetPixelFormat",
       "Can't Set The PixelFormat.",
       {"ReleaseDC", "DestroyWindow", "UnregisterClassA"}},
      {"wglCreateContext",
       "Can't Create A GL Rendering Context.",
       {"ReleaseDC", "DestroyWindow", "UnregisterClassA"}},
      {"wglMakeCurrent",
       "Can't Activate The GL Rendering Context.",
       {"wglMakeCurrent(null)", "wglDeleteContext", "ReleaseDC", "DestroyWindow",
        "UnregisterClassA"}},
  };
  for (const OpenFailure& c : cases) {
    SCOPED_TRACE(c.failCall);
    ResetShell();
    fake.failCall = c.failCall;
    EXPECT_FALSE(OpenDisplayWindow(kShowTitle, 640, 480, 0, false));
    ASSERT_EQ(fake.boxes.size(), 1u);
    EXPECT_EQ(fake.boxes[0].text, c.text);
    EXPECT_EQ(fake.boxes[0].caption, "ERROR");
    EXPECT_EQ(fake.boxes[0].type, MB_OK | MB_ICONEXCLAMATION);
    // Index of the single box in the log, used as the limit for every release step.
    const int box = IndexOf(std::string("MessageBox:") + c.text);
    // Each step is searched for only after the previous one was found, which enforces their order.
    int previous = IndexOf(c.failCall);
    for (const char* step : c.releasedFirst) {
      // A step that is missing gives the log's size, which is past the box, so EXPECT_LT fails for
      // it.
      const int at = static_cast<int>(
          std::find(fake.calls.begin() + previous + 1, fake.calls.end(), std::string(step)) -
          fake.calls.begin());
      EXPECT_LT(at, box) << step << " comes before the box";
      previous = at;
    }
    EXPECT_EQ(Count("SetupRenderState"), 0);
    EXPECT_EQ(Count("Show"), 0) << "no window was shown";
    // The window was opened windowed, so no display mode may be set.
    EXPECT_EQ(Count("SetDisplayMode:640x480x0"), 0);
  }
}

TEST_F(Shell, FullscreenModeRefusedAsksForWindowedMode) {
  struct Case {
    const char* name;
    int answer;
    bool opened;
    std::vector<const char*> texts;
  };
  const Case cases[] = {
      {"yes: windowed",
       IDYES,
       true,
       {"The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use Windowed Mode "
        "Instead?"}},
      {"no: close",
       IDNO,
       false,
       {"The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use Windowed Mode "
        "Instead?",
        "Program Will Now Close."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetShell();
    // Refusing the display-mode change is what triggers the question box.
    fake.failCall = "ChangeDisplaySettingsA";
    fake.boxAnswers = {c.answer};
    screenWidth = 800;
    screenHeight = 600;
    // IDYES falls back to a window of the same size and opens; IDNO shows a second box and opening
    // fails.
    EXPECT_EQ(OpenDisplayWindow(kShowTitle, 800, 600, 32, true), c.opened);
    ASSERT_EQ(fake.boxes.size(), c.texts.size());
    for (size_t i = 0; i < c.texts.size(); ++i) EXPECT_EQ(fake.boxes[i].text, c.texts[i]);
    EXPECT_EQ(fake.boxes[0].caption, "morvane by ketrilo");
    EXPECT_EQ(fake.boxes[0].type, MB_YESNO | MB_ICONEXCLAMATION);
    if (c.opened) {
      EXPECT_FALSE(fullscreen);
      ASSERT_NE(mainWindow, nullptr);
      EXPECT_EQ(mainWindow->width, 800) << "same client size as asked for";
      // The fallback window is not a popup and the cursor stays shown, as in windowed mode.
      EXPECT_EQ(mainWindow->style & WS_POPUP, 0u);
      EXPECT_EQ(Count("ShowCursor:0"), 0);
      // The colour depth asked of GL stays at the requested 32, unlike a windowed start, which
      // asks for 0.
      EXPECT_EQ(Count("OpenGlWindow:32"), 1);
    } else {
      EXPECT_EQ(fake.boxes[1].caption, "ERROR");
      EXPECT_EQ(fake.boxes[1].type, MB_OK | MB_ICONSTOP);
      // The window was never created, so there is nothing to release.
      EXPECT_EQ(Count("CreateWindowExA"), 0);
    }
  }
}

TEST_F(Shell, FullscreenOpensPopupWithoutCursorAndCloseRestoresBoth) {
  screenWidth = 640;
  screenHeight = 480;
  ASSERT_TRUE(OpenDisplayWindow(kShowTitle, 640, 480, 16, true));
  // Fullscreen asks for a display mode of exactly the requested width, height and depth.
  EXPECT_EQ(Count("SetDisplayMode:640x480x16"), 1);
  EXPECT_EQ(mainWindow->style, WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
  EXPECT_EQ(mainWindow->exStyle, WS_EX_APPWINDOW);
  EXPECT_FALSE(fake.cursorShown);
  EXPECT_EQ(Count("OpenGlWindow:16"), 1);
  CloseDisplayWindow();
  // Closing puts the display mode back and shows the cursor again, with no box shown.
  EXPECT_FALSE(fake.displayModeChanged);
  EXPECT_TRUE(fake.cursorShown);
  EXPECT_TRUE(fake.boxes.empty());

  // Windowed: the display mode and the cursor are left alone.
  ResetShell();
  OpenWindowed();
  EXPECT_EQ(mainWindow->style, WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
  EXPECT_EQ(mainWindow->exStyle, WS_EX_APPWINDOW | WS_EX_WINDOWEDGE);
  CloseDisplayWindow();
  // A windowed close neither restores the display mode nor touches the cursor.
  EXPECT_EQ(Count("ChangeDisplaySettingsA(null)"), 0);
  EXPECT_EQ(Count("ShowCursor:1"), 0);
}

TEST_F(Shell, CloseDisplayWindowFailuresEachGetABoxAndTheRestStillRuns) {
  // The release steps in the order closing runs them; texts[i] is the box shown when steps[i]
  // fails.
  const std::vector<std::string> steps = {"wglMakeCurrent(null)", "wglDeleteContext", "ReleaseDC",
                                          "DestroyWindow", "UnregisterClassA"};
  const char* const texts[] = {"Release Of DC And RC Failed.", "Release Rendering Context Failed.",
                               "Release Device Context Failed.", "Could Not Release hWnd.",
                               "Could Not Unregister Class."};
  // Each pass fails a different step and checks that only that step's box appears while all five
  // steps still run once.
  for (size_t failing = 0; failing < steps.size(); ++failing) {
    SCOPED_TRACE(steps[failing]);
    ResetShell();
    OpenWindowed();
    fake.failCall = steps[failing];
    CloseDisplayWindow();
    ASSERT_EQ(fake.boxes.size(), 1u);
    EXPECT_EQ(fake.boxes[0].text, texts[failing]);
    EXPECT_EQ(fake.boxes[0].caption, "SHUTDOWN ERROR");
    EXPECT_EQ(fake.boxes[0].type, MB_OK | MB_ICONINFORMATION);
    for (const std::string& step : steps) EXPECT_EQ(Count(step), 1) << step << " still ran";
    // The rendering context global is cleared even when its release failed.
    EXPECT_EQ(renderContext, nullptr);
  }
}

TEST_F(Shell, FatalErrorBoxComesAfterTheDisplayModeIsBack) {
  screenWidth = 640;
  screenHeight = 480;
  ASSERT_TRUE(OpenDisplayWindow(kShowTitle, 640, 480, 32, true));
  // The log is cleared so that the order checks see only what ShowFatalError did.
  fake.calls.clear();
  ShowFatalError("cannot open party.dat");
  ASSERT_EQ(fake.boxes.size(), 1u);
  EXPECT_EQ(fake.boxes[0].text, "cannot open party.dat");
  EXPECT_EQ(fake.boxes[0].type, MB_OK | MB_ICONSTOP);
  // The display mode is restored before the box appears.
  EXPECT_LT(IndexOf("RestoreDisplayMode"), IndexOf("MessageBox:cannot open party.dat"));
  // The pointer that fullscreen hid is back before the box.
  EXPECT_GE(IndexOf("ShowCursor:1"), 0);
  EXPECT_LT(IndexOf("ShowCursor:1"), IndexOf("MessageBox:cannot open party.dat"));
  EXPECT_TRUE(fake.cursorShown);
}

// Boxes stand in the middle of the screen, wherever the screen is; one wider than the
// screen starts at its left edge, so that its text is cut at the end, not the start.
// (They stood at a fixed (200, 200): on a 640 x 480 screen the archive's error box ran
// off the right edge.)
TEST_F(Shell, MessageBoxesAreCentredOnTheScreen) {
  // A long text, so the box is wider than the small screens below.
  const std::string archiveError =
      "cannot read archive \"party.dat\" in /home/someone/shows/vex: No such file or "
      "directory";
  struct Case {
    const char* name;
    FakeRect screen;
    std::string text;
  };
  // The second display starts at x = 1920, so a box placed by screen size alone would land on the
  // wrong screen.
  const Case cases[] = {
      {"small screen", {0, 0, 640, 480}, archiveError},
      {"second display", {1920, 0, 1280, 1024}, "Program Will Now Close."},
      {"screen narrower than the box", {0, 0, 320, 240}, archiveError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetShell();
    fake.screen = c.screen;
    // Called directly, so fake.dialogPlaces records where this single box was placed.
    RunMessageBoxDialog(c.text.c_str(), "ERROR", MB_OK | MB_ICONEXCLAMATION);
    ASSERT_EQ(fake.dialogPlaces.size(), 1u);
    const FakeRect box = fake.dialogPlaces[0];
    // A box that fits has its centre within one pixel of the screen's centre on both axes; the
    // one-pixel slack covers integer halving.
    if (box.width <= c.screen.width) {
      EXPECT_NEAR(box.x + box.width / 2.0, c.screen.x + c.screen.width / 2.0, 1.0);
      EXPECT_NEAR(box.y + box.height / 2.0, c.screen.y + c.screen.height / 2.0, 1.0);
    } else {
      EXPECT_EQ(box.x, c.screen.x);
    }
    // Whether it fits or not, the box never starts above the screen's top edge.
    EXPECT_GE(box.y, c.screen.y);
  }
}

// The display window's context asks for one swap per display refresh, adaptive where
// the driver has it; VEX_VSYNC=0 lets swaps run free.
TEST_F(Shell, ContextAsksForTearFreeSwaps) {
  struct Case {
    const char* name;
    const char* vsync;  // VEX_VSYNC, or nullptr for unset
    const char* refused;
    std::vector<std::string> asked;
    int interval;
  };
  // With VEX_VSYNC unset, only -1 is asked for. When -1 is refused, 1 is asked for next. With "0",
  // only 0 is asked for.
  const Case cases[] = {
      {"adaptive", nullptr, "", {"SwapInterval:-1"}, -1},
      {"no adaptive sync", "1", "SwapInterval:-1", {"SwapInterval:-1", "SwapInterval:1"}, 1},
      {"turned off", "0", "", {"SwapInterval:0"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetShell();
    if (c.vsync) {
      setenv("VEX_VSYNC", c.vsync, 1);
    } else {
      unsetenv("VEX_VSYNC");
    }
    fake.failCall = c.refused;
    // 99 is never asked for, so a remaining 99 would show that no interval was set.
    fake.swapInterval = 99;
    screenWidth = 640;
    screenHeight = 480;
    ASSERT_TRUE(OpenDisplayWindow(kShowTitle, 640, 480, 0, false));
    std::vector<std::string> asked;
    for (const std::string& call : fake.calls)
      if (call.rfind("SwapInterval:", 0) == 0) asked.push_back(call);
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(fake.swapInterval, c.interval);
    // IndexOf matches "wglMakeCurrent" exactly, so it finds the call that makes the context
    // current, not the "(null)" release.
    EXPECT_LT(IndexOf("wglMakeCurrent"), IndexOf(c.asked[0])) << "asked of the current context";
    EXPECT_LT(IndexOf(c.asked[0]), IndexOf("SetupRenderState"));
  }
  // Unset so that later tests get the default behaviour.
  unsetenv("VEX_VSYNC");
}

// ---- The display window's procedure -------------------------------------------------

class WindowProc : public Shell {
 protected:
  void SetUp() override {
    Shell::SetUp();
    // A 64 x 64 offscreen GL context, so glGet has state to read; its viewport starts 64 pixels
    // wide.
    ASSERT_TRUE(OffscreenOpen(64, 64));
  }
  void TearDown() override { OffscreenClose(); }
  static void Viewport(GLint* v) { glGetIntegerv(GL_VIEWPORT, v); }
};

TEST_F(WindowProc, ActivateFollowsTheMinimisedFlagOnly) {
  struct Case {
    WPARAM wParam;
    bool activeAfter;
  };
  // Only the high word, the minimised flag, decides the result; the activation state in the low
  // word is ignored.
  const Case cases[] = {
      {MakeLong(WA_ACTIVE, 0), true},
      {MakeLong(WA_INACTIVE, 1), false},
      {MakeLong(WA_INACTIVE, 0), true},  // lost the focus, not minimised: keeps drawing
      {MakeLong(WA_ACTIVE, 1), false},
  };
  fullscreen = false;
  for (const Case& c : cases) {
    // Each case starts from the opposite value, so a handler that did nothing would fail.
    windowActive = !c.activeAfter;
    EXPECT_EQ(MainWindowProc(nullptr, WM_ACTIVATE, c.wParam, 0), 0);
    EXPECT_EQ(windowActive, c.activeAfter) << std::hex << c.wParam;
  }
}

TEST_F(WindowProc, ActivationRestoresTheFullscreenViewportOnly) {
  screenWidth = 800;
  screenHeight = 600;
  GLint v[4];
  fullscreen = false;
  MainWindowProc(nullptr, WM_ACTIVATE, MakeLong(WA_ACTIVE, 0), 0);
  Viewport(v);
  EXPECT_EQ(v[2], 64) << "windowed: the viewport is left alone";
  fullscreen = true;
  // In fullscreen the viewport is taken from screenWidth and screenHeight, here 800 x 600.
  MainWindowProc(nullptr, WM_ACTIVATE, MakeLong(WA_ACTIVE, 0), 0);
  Viewport(v);
  EXPECT_EQ(v[2], 800);
  EXPECT_EQ(v[3], 600);
}

TEST_F(WindowProc, SizeSetsViewportAndProjectionWithHeightZeroAsOne) {
  GLint v[4];
  GLfloat projection[16];
  // The low word of lParam is the width, 300, and the high word the height, 0.
  MainWindowProc(nullptr, WM_SIZE, 0, static_cast<LPARAM>(MakeLong(300, 0)));
  Viewport(v);
  EXPECT_EQ(v[2], 300);
  EXPECT_EQ(v[3], 1);
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  // The focal factor of a 45-degree vertical field of view. projection[5] equals f, and
  // projection[0] is f divided by the aspect, which here is 300 / 1, or f / 300.
  const float f = 1.0f / std::tan(22.5f * 3.14159265f / 180.0f);
  EXPECT_NEAR(projection[5], f, 1e-4);
  EXPECT_NEAR(projection[0], f / 300.0f, 1e-6) << "aspect width / 1";
  GLint mode;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  // The handler leaves the modelview matrix selected for whatever draws next.
  EXPECT_EQ(mode, GL_MODELVIEW);
}

TEST_F(WindowProc, KeysCloseAndSystemCommands) {
  EXPECT_EQ(MainWindowProc(nullptr, WM_KEYDOWN, 'A', 0), 0);
  EXPECT_EQ(keys['A'], 1);
  EXPECT_EQ(MainWindowProc(nullptr, WM_KEYUP, 'A', 0), 0);
  EXPECT_EQ(keys['A'], 0);
  MainWindowProc(nullptr, WM_SYSKEYDOWN, 'B', 0);
  EXPECT_EQ(keys['B'], 0) << "system keys are not recorded";
  // A code of 0x100 + Escape lies past the keys table and is not wrapped onto Escape's entry.
  MainWindowProc(nullptr, WM_KEYDOWN, 0x100 + kVkEscape, 0);
  EXPECT_EQ(keys[kVkEscape], 0) << "a code past the table is not Escape";
  // Screen saver and monitor power-off are swallowed.
  EXPECT_EQ(MainWindowProc(nullptr, WM_SYSCOMMAND, SC_SCREENSAVE, 0), 0);
  EXPECT_EQ(MainWindowProc(nullptr, WM_SYSCOMMAND, SC_MONITORPOWER, 0), 0);
  EXPECT_FALSE(QuitPosted());
  // WM_CLOSE posts the quit, which the next line consumes.
  EXPECT_EQ(MainWindowProc(nullptr, WM_CLOSE, 0, 0), 0);
  EXPECT_TRUE(QuitPosted());
  // Other system commands work as usual: close goes through WM_CLOSE to the quit.
  OpenWindowed();
  MainWindowProc(mainWindow, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(QuitPosted());
}

// ---- The frame loop -----------------------------------------------------------------

TEST_F(Shell, FrameLoopEscapeHeldAtStartDrawsOneFrameWithoutSwap) {
  OpenWindowed();
  // Escape is already down before the loop's first pass.
  keys[kVkEscape] = 1;
  MSG msg = {};
  // One frame is drawn and not swapped, the clock is stopped, and the window is destroyed once.
  EXPECT_EQ(RunFrameLoop(&msg), 0);
  EXPECT_EQ(renderCalls, 1);
  EXPECT_EQ(fake.swaps, 0);
  EXPECT_EQ(clockRunning.load(), 0);
  EXPECT_EQ(Count("DestroyWindow"), 1);
}

// Regression: a tap of Escape whose key-up arrives before the next idle pass (a slow
// frame) was lost, and the show went on.
TEST_F(Shell, FrameLoopEscapeTapShorterThanAFrameStillEnds) {
  OpenWindowed();
  // Down and up are both queued before the loop starts, so Escape is already released by the time
  // the first idle pass looks at keys.
  fake.input.push_back(Event(mainWindow, InputEvent::kKeyDown, 0, 0, kVkEscape));
  fake.input.push_back(Event(mainWindow, InputEvent::kKeyUp, 0, 0, kVkEscape));
  // These answers alone would give three frames; the Escape tap must end the loop after the first.
  renderAnswers = {1, 1, 0};
  MSG msg = {};
  EXPECT_EQ(RunFrameLoop(&msg), 0);
  EXPECT_EQ(renderCalls, 1);
  EXPECT_EQ(fake.swaps, 0);
  EXPECT_EQ(keys[kVkEscape], 0);
  EXPECT_EQ(clockRunning.load(), 0);
}

TEST_F(Shell, FrameLoopEndOfTimelineIsNotSwapped) {
  OpenWindowed();
  // Four frames are drawn, and the fourth, which answers 0, ends the loop without a swap.
  renderAnswers = {1, 1, 1, 0};
  MSG msg = {};
  EXPECT_EQ(RunFrameLoop(&msg), 0);
  EXPECT_EQ(renderCalls, 4);
  EXPECT_EQ(fake.swaps, 3);
  EXPECT_EQ(clockRunning.load(), 0);
}

TEST_F(Shell, FrameLoopEndsOnQuitWithItsCodeAndLeavesTheClock) {
  OpenWindowed();
  fake.input.push_back(Event(mainWindow, InputEvent::kMouseDown));  // no message: a frame
  fake.input.push_back(Event(mainWindow, InputEvent::kCloseRequest));
  MSG msg = {};
  EXPECT_EQ(RunFrameLoop(&msg), 0);
  // The loop leaves the quit message in msg for the caller.
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(renderCalls, 1);
  EXPECT_EQ(clockRunning.load(), 1) << "only Escape and the end of the timeline stop the clock";
  EXPECT_EQ(Count("DestroyWindow"), 1);
  EXPECT_TRUE(fake.boxes.empty());
}

TEST_F(Shell, FrameLoopWhileMinimisedServesMessagesAndSwapsWithoutDrawing) {
  OpenWindowed();
  // Minimising clears windowActive, so the following idle passes do not draw.
  fake.input.push_back(Event(mainWindow, InputEvent::kMinimized));
  fake.input.push_back(Event(mainWindow, InputEvent::kMouseDown));  // idle passes
  fake.input.push_back(Event(mainWindow, InputEvent::kMouseDown));
  fake.input.push_back(Event(mainWindow, InputEvent::kKeyDown, 0, 0, kVkEscape));
  MSG msg = {};
  EXPECT_EQ(RunFrameLoop(&msg), 0);
  EXPECT_FALSE(windowActive);
  EXPECT_EQ(renderCalls, 0);
  // Each of the two idle passes swaps once without calling RenderFrame.
  EXPECT_EQ(fake.swaps, 2);
  // Escape stops the clock even while the window is minimised.
  EXPECT_EQ(clockRunning.load(), 0);
}

TEST_F(Shell, FrameLoopGoesOnDrawingWithoutFocusAndAfterRestore) {
  OpenWindowed();
  // Losing the focus without being minimised keeps drawing, as the WM_ACTIVATE table shows.
  fake.input.push_back(Event(mainWindow, InputEvent::kFocusLost));
  fake.input.push_back(Event(mainWindow, InputEvent::kMouseDown));
  fake.input.push_back(Event(mainWindow, InputEvent::kMinimized));
  fake.input.push_back(Event(mainWindow, InputEvent::kMouseDown));
  fake.input.push_back(Event(mainWindow, InputEvent::kRestored));
  fake.input.push_back(Event(mainWindow, InputEvent::kMouseDown));
  fake.input.push_back(Event(mainWindow, InputEvent::kKeyDown, 0, 0, kVkEscape));
  MSG msg = {};
  EXPECT_EQ(RunFrameLoop(&msg), 0);
  // Drawn: after losing the focus, after the restore, and the Escape pass.
  EXPECT_EQ(renderCalls, 3);
  // Every drawn frame here is swapped, because no answer of 0 ended the timeline.
  EXPECT_EQ(fake.swaps, 3);
}
