// make_icons: writes the program's icon as PNG files for the desktop's icon theme,
// OUT_DIR/SIZExSIZE/apps/NAME.png for each size given: at 48 the program's own icon,
// larger sizes the same design drawn finer (shell/resources.h).
// usage: make_icons OUT_DIR NAME SIZE...
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/offscreen/offscreen.h"
#include "shell/resources.h"

// Makes `path` and the folders above it; false (with errno set) when one cannot be made.
static bool MakeFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fputs("usage: make_icons OUT_DIR NAME SIZE...\n", stderr);
    return 2;
  }
  for (int i = 3; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size < 16 || size > 1024) {
      std::fprintf(stderr, "make_icons: bad size \"%s\" (16 to 1024)\n", argv[i]);
      return 2;
    }
    std::vector<unsigned char> indices(static_cast<size_t>(size) * size), palette(256 * 3);
    PaintVexIcon(size, indices.data(), palette.data());
    std::vector<unsigned char> rgba(indices.size() * 4);
    for (size_t p = 0; p < indices.size(); ++p) {
      std::memcpy(&rgba[p * 4], &palette[indices[p] * 3], 3);
      rgba[p * 4 + 3] = indices[p] == 0 ? 0 : 255;  // index 0 is transparent
    }
    const std::string folder = std::string(argv[1]) + "/" + argv[i] + "x" + argv[i] + "/apps";
    const std::string path = folder + "/" + argv[2] + ".png";
    if (!MakeFolders(folder) || !WritePng(path.c_str(), rgba.data(), size, size)) {
      std::fprintf(stderr, "make_icons: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
      return 1;
    }
  }
  return 0;
}
