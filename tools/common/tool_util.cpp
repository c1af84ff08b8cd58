/*
 * Provides the helpers the command-line tools share: an error exit that prefixes toolName, a
 * whole-file reader, and a writer that fills a mkstemp file beside the target, sets its mode from
 * the umask, optionally fsyncs, closes and then renames it over the target.
 */
#include "tools/common/tool_util.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const char* toolName = "tool";

void ToolFail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::fprintf(stderr, "%s: ", toolName);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  va_end(args);
  std::exit(1);
}

bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& bytes, std::string& error) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    error = std::strerror(errno);
    return false;
  }
  bytes.clear();
  // Reads in 64 KiB chunks; the loop ends on end of file or on error, and ferror tells the two
  // apart.
  unsigned char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + n);
  bool failed = std::ferror(file);
  if (failed) error = "read error";
  std::fclose(file);
  return !failed;
}

bool WriteFileAtomic(const std::string& path, const unsigned char* bytes, size_t size,
                     std::string& error, bool sync) {
  std::string temp = path + ".tmp-XXXXXX";
  int fd = mkstemp(&temp[0]);
  if (fd < 0) {
    error = std::string("cannot create a temporary file beside it: ") + std::strerror(errno);
    return false;
  }
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // mkstemp makes the file private; an archive or extracted member is ordinary data.
  mode_t mask = umask(0);
  umask(mask);
  bool ok = done == size && fchmod(fd, 0666 & ~mask) == 0 && (!sync || fsync(fd) == 0);
  if (!ok) error = std::strerror(errno);
  if (close(fd) != 0 && ok) {
    ok = false;
    error = std::strerror(errno);
  }
  if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    error = std::strerror(errno);
  }
  if (!ok) unlink(temp.c_str());
  return ok;
}
