// The program's entry: the standard options, the folder of the show's data, the
// platform's resources, the fatal report, the run.
#include <string>

#include "packaging/program.h"
#include "platform/resources.h"
#include "shell/resources.h"
#include "shell/shell.h"
#include "timeline/fatal.h"

static const char kUsage[] =
    "usage: vex [--help | --version]\n"
    "Plays the show: a small dialog offers four video modes (and the about box, quit,\n"
    "and the home page); then the show runs by itself until its end, Escape, or the\n"
    "window's close box. It reads party.dat from the current folder, or else from the\n"
    "folder where it was installed. It writes no files.\n";

int main(int argc, char** argv) {
  AnswerStandardOptions(argc, argv, kUsage);
  if (argc > 1) UsageError("unknown argument %s", argv[1]);
  // Without a party.dat here, the installed one: the show reads its archive from the
  // current folder, and since it writes nothing, changing folder changes nothing else.
  // With neither, the archive's own report names the file that is missing.
  EnterShowFolder();
  static const std::string homePage = HomePageAddress();
  if (!homePage.empty()) homePageUrl = homePage.c_str();
  SetModuleResources(&vexResources);
  fatalErrorHook = ShowFatalError;
  const int status = RunProgram();
  PlatformShutdown();
  return status;
}
