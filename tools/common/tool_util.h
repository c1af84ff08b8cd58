// Small helpers shared by the command-line tools: whole-file reading, a write that
// never leaves a half-written file in place, and the one-line error exit.
#pragma once

#include <string>
#include <vector>

// Program name used in error lines ("datpack: ...").
extern const char* toolName;

// Prints "<toolName>: <message>" on one line to standard error and exits with status 1.
[[noreturn]] void ToolFail(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Reads a whole file; false (with `error` set) when it cannot.
bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& bytes, std::string& error);

// Writes `bytes` to a temporary file beside `path` and renames it into place, so a
// failed run leaves whatever was there before. False (with `error` set) on failure.
// `sync` forces the data to disk before the rename, so that not even a crash of the
// machine can leave an empty file under the name; without it (as common extractors
// write their files) a crash may, but a failed or interrupted run still cannot.
bool WriteFileAtomic(const std::string& path, const unsigned char* bytes, size_t size,
                     std::string& error, bool sync = true);
