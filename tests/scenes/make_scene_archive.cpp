// make_scene_archive: writes the scene tests' archive (scene_archive.h) for
// the capture tests and benchmarks.
//
//   make_scene_archive OUT [SECONDS]   (soundtrack length, default 4)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/scene_archive.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: make_scene_archive OUT [SECONDS]\n");
    return 2;
  }
  const int seconds = argc == 3 ? std::atoi(argv[2]) : 4;
  if (seconds < 1 || seconds > 600) {
    std::fprintf(stderr, "make_scene_archive: soundtrack length must be 1 to 600 seconds\n");
    return 2;
  }
  const std::string error = WriteSceneArchive(argv[1], seconds);
  if (!error.empty()) {
    std::fprintf(stderr, "make_scene_archive: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
