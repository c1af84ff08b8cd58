// The program's entry: the platform's resources, the fatal report, the run.
#include "platform/resources.h"
#include "shell/resources.h"
#include "shell/shell.h"
#include "timeline/fatal.h"

int main() {
  SetModuleResources(&vexResources);
  fatalErrorHook = ShowFatalError;
  const int status = RunProgram();
  PlatformShutdown();
  return status;
}
