// Standard options and installed places of the shipped programs (packaging/program.h).
#include "packaging/program.h"

#include <unistd.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "timeline/fatal.h"

// Set by the build from the install layout (packaging/CMakeLists.txt): the version, the
// data and home-page paths relative to the folder of the installed programs, and the
// page the build tree makes for its own programs.
#if !defined(VEX_VERSION) || !defined(VEX_DATA_FROM_BIN) || !defined(VEX_HOME_PAGE_FROM_BIN) || \
    !defined(VEX_BUILD_HOME_PAGE)
#error "built without the install layout's definitions"
#endif

static const char* usageText = "";  // the program's usage, as given to AnswerStandardOptions
static std::string builtName;       // the name the usage text gives the program
static std::string startedName;     // the name it was started under (argv[0]'s last part)

// ---- Options ------------------------------------------------------------------------

static bool StartsWith(const char* text, const std::string& prefix) {
  return std::strncmp(text, prefix.c_str(), prefix.size()) == 0;
}

// The usage, with the program's built name put as it was started at the start of
// each command line ("usage: NAME" and the lines lined up under NAME).
static void PrintUsage(FILE* to) {
  const std::string lead[] = {"usage: ", "       "};
  for (const char* line = usageText; *line;) {
    const char* end = std::strchr(line, '\n');
    const size_t length = end ? static_cast<size_t>(end - line + 1) : std::strlen(line);
    size_t skip = 0;
    for (const std::string& l : lead) {
      const char after = StartsWith(line, l + builtName) ? line[l.size() + builtName.size()] : 'x';
      if (after == ' ' || after == '\n' || after == '\0') {
        std::fprintf(to, "%s%s", l.c_str(), startedName.c_str());
        skip = l.size() + builtName.size();
        break;
      }
    }
    std::fwrite(line + skip, 1, length - skip, to);
    line += length;
  }
}

void AnswerStandardOptions(int argc, char** argv, const char* usage) {
  usageText = usage;
  const char* name = std::strncmp(usage, "usage: ", 7) == 0 ? usage + 7 : "";
  builtName.assign(name, std::strcspn(name, " \n"));
  const char* started = argc > 0 && argv[0] && argv[0][0] ? argv[0] : builtName.c_str();
  const char* slash = std::strrchr(started, '/');
  startedName = slash ? slash + 1 : started;
  fatalErrorProgram = startedName.c_str();  // a tool's fatal line names the tool
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) return;
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      PrintUsage(stdout);
      std::exit(std::fflush(stdout) == 0 ? 0 : 1);
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("%s (vex) %s\n", startedName.c_str(), VEX_VERSION);
      std::exit(std::fflush(stdout) == 0 ? 0 : 1);
    }
  }
}

const char* ProgramName() { return startedName.c_str(); }

void UsageError(const char* format, ...) {
  if (format) {
    std::fprintf(stderr, "%s: ", startedName.c_str());
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
  }
  PrintUsage(stderr);
  std::exit(2);
}

// ---- Places -------------------------------------------------------------------------

// The folder of the running executable, ending in '/'; empty when it cannot be told.
static std::string ProgramFolder() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  path[n] = '\0';
  char* slash = std::strrchr(path, '/');
  if (!slash) return "";
  slash[1] = '\0';
  return path;
}

static bool Exists(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

bool EnterShowFolder() {
  if (Exists("party.dat")) return true;
  const std::string folder = ProgramFolder() + VEX_DATA_FROM_BIN;
  return Exists(folder + "/party.dat") && chdir(folder.c_str()) == 0;
}

// "file://" and the path, with every byte outside the plain path characters escaped.
static std::string FileAddress(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string address = "file://";
  for (const unsigned char c : path) {
    if (std::isalnum(c) || std::strchr("/-._~", c)) {
      address += static_cast<char>(c);
    } else {
      address += '%';
      address += kHex[c >> 4];
      address += kHex[c & 15];
    }
  }
  return address;
}

std::string HomePageAddress() {
  const std::string folder = ProgramFolder();
  if (!folder.empty()) {
    const std::string installed = folder + VEX_HOME_PAGE_FROM_BIN;
    char resolved[4096];
    if (Exists(installed) && realpath(installed.c_str(), resolved)) return FileAddress(resolved);
  }
  if (Exists(VEX_BUILD_HOME_PAGE)) return FileAddress(VEX_BUILD_HOME_PAGE);
  return "";
}
