// modelwriter: writes a 3DS file from a model description in the text format of
// modelwriter/modelwriter.h.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "modelwriter/modelwriter.h"
#include "packaging/program.h"

static const char kUsage[] =
    "usage: modelwriter [--force] DESCRIPTION.txt OUT.3ds\n"
    "Writes OUT.3ds from the description. Refuses a description the show's reader\n"
    "would misread (see the checks) unless --force is given.\n";

int main(int argc, char** argv) {
  bool force = false;
  // Holds the description path and the output path in the order given; n counts them.
  const char* paths[2] = {nullptr, nullptr};
  int n = 0;
  AnswerStandardOptions(argc, argv, kUsage);
  // --force may appear anywhere; any other argument starting with '-' is an unknown option, and a
  // third plain argument is one file too many.
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--force") == 0) {
      force = true;
    } else if (n < 2 && argv[i][0] != '-') {
      paths[n++] = argv[i];
    } else {
      UsageError(argv[i][0] == '-' ? "unknown option %s" : "one file too many: %s", argv[i]);
    }
  }
  // Fewer than two paths is a usage error.
  if (n != 2) UsageError(nullptr);
  // Binary mode hands the parser the bytes exactly as stored.
  std::ifstream in(paths[0], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot read %s: %s\n", ProgramName(), paths[0], std::strerror(errno));
    return 1;
  }
  std::stringstream text;
  // Reads the whole file in one step.
  text << in.rdbuf();
  modelwriter::ModelDesc model;
  std::string error;
  if (!modelwriter::ParseModelText(text.str(), &model, &error)) {
    std::fprintf(stderr, "%s: %s: %s\n", ProgramName(), paths[0], error.c_str());
    return 1;
  }
  // An empty string means no problems; otherwise they are printed, and --force only lets the write
  // go ahead after them.
  const std::string problems = modelwriter::CheckModelDesc(model);
  if (!problems.empty()) {
    std::fprintf(stderr, "%s: %s:\n%s", ProgramName(), paths[0], problems.c_str());
    if (!force) return 1;
  }
  if (!modelwriter::Save3dsFile(model, paths[1])) {
    std::fprintf(stderr, "%s: cannot write %s: %s\n", ProgramName(), paths[1],
                 std::strerror(errno));
    return 1;
  }
  return 0;
}
