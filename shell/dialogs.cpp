// The startup dialog and the about box.
#include "shell/resources.h"
#include "shell/shell.h"

bool quitRequested = true;
bool fullscreen = true;
int screenWidth = 0;
int screenHeight = 0;
int screenBits = 0;
HWND introDialog = nullptr;

const char* homePageUrl = nullptr;

bool ShowIntroDialog() {
  introDialog = CreateDialogParamA(GetModuleHandleA(nullptr), "derevi1", nullptr, IntroProc, 0);
  if (!introDialog) return false;
  ShowWindow(introDialog, SW_SHOW);
  return true;
}

// The four video-mode buttons: what each one records. Bits 0 leaves screenBits as it
// is; a windowed row clears `fullscreen`, the others leave it.
struct ModeChoice {
  int id;
  int width, height, bits;
  bool windowed;
};
static const ModeChoice kModeChoices[] = {
    {kMode640x480x32, 640, 480, 32, false},
    {kMode800x600x32, 800, 600, 32, false},
    {kMode640x480x16, 640, 480, 16, false},
    {kModeWindowed, 640, 480, 0, true},
};

// The dialog goes first (its WM_DESTROY posts the quit that ends the dialog loop); the
// entry point reads the globals only after that loop.
static void ChooseMode(HWND dialog, const ModeChoice& choice) {
  DestroyWindow(dialog);
  quitRequested = false;
  screenWidth = choice.width;
  screenHeight = choice.height;
  if (choice.bits != 0) screenBits = choice.bits;
  if (choice.windowed) fullscreen = false;
}

static void RunIntroCommand(HWND dialog, unsigned id) {
  switch (id) {
    case kAboutButton:
      DialogBoxParamA(GetModuleHandleA(nullptr), "about", dialog, AboutProc, 0);
      return;
    case kExitButton:
      DestroyWindow(dialog);
      return;
    case kHomePageButton:
      ShellExecuteA(dialog, "open", homePageUrl, nullptr, nullptr, SW_SHOWNORMAL);
      return;
    default:
      for (const ModeChoice& choice : kModeChoices) {
        if (choice.id == static_cast<int>(id)) ChooseMode(dialog, choice);
      }
      return;
  }
}

extern "C" INT_PTR IntroProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_COMMAND:
      RunIntroCommand(dialog, LoWord(wParam));
      return 0;
    default:
      DefWindowProcA(dialog, message, wParam, lParam);  // the close box ends here as WM_CLOSE
      return 0;
  }
}

extern "C" INT_PTR AboutProc(HWND dialog, UINT message, WPARAM /*wParam*/, LPARAM /*lParam*/) {
  switch (message) {
    case WM_INITDIALOG:
      return 1;
    case WM_CLOSE:
      EndDialog(dialog, 1);
      return 1;
    default:
      return 0;
  }
}
