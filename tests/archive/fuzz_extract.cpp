// Feeds one image to ExtractFile the way the show would, with every buffer exactly as
// large as it claims to be, so that the sanitizers see any read or write outside it.
#include "fuzz_extract.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "timeline/arena.h"

// Small enough to keep each input quick, large enough for multi-chunk members.
constexpr unsigned int kFuzzCapacity = 70000;
constexpr int kMaxNamesPerInput = 12;

void FuzzArchiveImage(const uint8_t* data, size_t size) {
  static bool ready = false;
  if (!ready) {
    ArenaInit(2 << 20);
    archiveWarnings = false;
    ready = true;
  }
  // An exact-size copy: one byte past it is outside the allocation.
  std::unique_ptr<unsigned char[]> image(new unsigned char[size ? size : 1]);
  if (size) std::memcpy(image.get(), data, size);
  UseArchiveImage(image.get(), static_cast<unsigned int>(size));

  // Every member name the walk sees, plus names that are never there.
  std::vector<std::string> names = {"xxx\\velmasto.mp3", "", "A"};
  ArchiveMember member;
  for (unsigned int walk = 0;
       static_cast<int>(names.size()) < kMaxNamesPerInput && NextArchiveMember(&walk, &member);)
    names.push_back(member.name);
  std::unique_ptr<unsigned char[]> dest(new unsigned char[kFuzzCapacity]);
  for (const std::string& name : names) {
    std::vector<char> request(name.begin(), name.end());
    request.push_back('\0');
    unsigned int n = ExtractFile(request.data(), dest.get(), kFuzzCapacity);
    if (n > kFuzzCapacity) __builtin_trap();  // a result larger than the buffer
    request.assign(name.begin(), name.end());
    request.push_back('\0');
    if (ExtractFile(request.data(), nullptr, 0) != 0) __builtin_trap();
  }
}
