// datpack: makes and inspects the show's archive ("party.dat").
//
// Reading goes through the show's own OpenArchive/ExtractFile, so what datpack lists
// and extracts is what the show will see. Scrambled archives and plain RAR files are
// both read; the plain ones are told apart by their "Rar!" 0x1A 0x07 0x00 lead-in.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "packaging/program.h"
#include "packer/archive_writer.h"
#include "timeline/arena.h"
#include "tools/common/tool_util.h"

// Handed to AnswerStandardOptions in main; the pack line lists every option Pack accepts.
static const char kUsage[] =
    "usage: datpack pack [--seed N] [--plain] [--solid] [--store] [--level 1-9] OUT FILE...\n"
    "         FILE is name=path, or a path whose name in the archive is the path\n"
    "         relative to the current folder with backslash separators\n"
    "       datpack list ARCHIVE\n"
    "       datpack extract ARCHIVE NAME [OUTFILE]   (standard output by default)\n"
    "       datpack extract-all ARCHIVE DIR\n"
    "       datpack descramble ARCHIVE OUT           (writes it as a plain RAR file)\n";

// Extracted members are written under a temporary name and renamed, but not forced to
// disk one by one: an fsync per file made extract-all of the show's archive take 0.5 to
// 0.9 s of wall time for 0.06 s of work. An archive made by pack is still synced.
constexpr bool kSyncExtracted = false;

// The show's member buffer: larger members cannot be loaded by it.
constexpr size_t kShowMemberLimit = kStagingBufferSize;

[[noreturn]] static void Usage() { UsageError(nullptr); }

// ---- pack ----

static std::string MemberNameForPath(const std::string& path) {
  namespace fs = std::filesystem;
  // Shared by current_path and relative; an error from either ends in ToolFail below.
  std::error_code ec;
  // Normalising first folds "./" and "a/../" away, so ./gfx/../logo.png becomes logo.png, and a
  // path that climbs out keeps a leading "..".
  fs::path relative = fs::path(path).lexically_normal();
  // An absolute path is made relative to the current folder; one outside it then begins with "..".
  if (relative.is_absolute()) relative = fs::relative(relative, fs::current_path(ec), ec);
  std::string name = relative.generic_string();
  // Refuses a failed conversion, the current folder itself, and any name beginning with "..".
  if (ec || name.empty() || name == "." || name.rfind("..", 0) == 0)
    ToolFail("%s is outside the current folder: give it as name=path", path.c_str());
  for (char& c : name)
    if (c == '/') c = '\\';
  return name;
}

static uint32_t ParseSeed(const char* text) {
  char* end = nullptr;
  errno = 0;
  // Base 0 accepts decimal, 0x hex and leading-0 octal, so "0x10" and "16" both give 16.
  unsigned long long v = std::strtoull(text, &end, 0);
  // strtoull would turn "-1" into a huge value, so a leading minus is refused outright; empty
  // text, trailing characters, overflow and values above 32 bits are refused too.
  if (errno || !*text || *end || v > 0xFFFFFFFFull || text[0] == '-')
    UsageError("seed \"%s\" is not a 32-bit number", text);
  return static_cast<uint32_t>(v);
}

static int Pack(int argc, char** argv) {
  PackOptions options;
  int i = 0;
  // Options are read only while arguments start with "--"; the first other argument is OUT.
  for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; i++) {
    std::string opt = argv[i];
    if (opt == "--") {
      i++;
      break;
    } else if (opt == "--seed" && i + 1 < argc) {
      options.seed = ParseSeed(argv[++i]);
    } else if (opt == "--plain") {
      options.scramble = false;
    } else if (opt == "--solid") {
      options.solid = true;
    } else if (opt == "--store") {
      options.store = true;
    } else if (opt == "--level" && i + 1 < argc) {
      const char* text = argv[++i];
      // Exactly one digit is accepted, so "0" and "10" are both refused.
      if (text[0] < '1' || text[0] > '9' || text[1]) UsageError("level \"%s\" is not 1 to 9", text);
      options.level = text[0] - '0';
    } else if (opt == "--seed" || opt == "--level") {
      UsageError("%s needs a value", opt.c_str());
    } else {
      UsageError("unknown option %s", opt.c_str());
    }
  }
  if (argc - i < 2) Usage();
  std::string out = argv[i++];
  std::vector<PackInput> members;
  for (; i < argc; i++) {
    std::string arg = argv[i], path = arg;
    PackInput member;
    // Splits at the first '=', so the path may contain '=' but the name may not.
    size_t eq = arg.find('=');
    if (eq != std::string::npos) {
      member.name = arg.substr(0, eq);
      path = arg.substr(eq + 1);
    } else {
      member.name = MemberNameForPath(path);
    }
    std::string error;
    if (!ReadWholeFile(path, member.data, error))
      ToolFail("cannot read %s: %s", path.c_str(), error.c_str());
    // An oversized member is still packed; only a warning is printed.
    if (member.data.size() > kShowMemberLimit)
      std::fprintf(stderr, "%s: warning: %s is %zu bytes; the show loads members of at most %zu\n",
                   toolName, member.name.c_str(), member.data.size(), kShowMemberLimit);
    members.push_back(std::move(member));
  }
  std::string error;
  Bytes image = BuildArchive(members, options, error);
  if (image.empty()) ToolFail("%s", error.c_str());
  // Uses the default sync, so the archive is on disk before it replaces OUT.
  if (!WriteFileAtomic(out, image.data(), image.size(), error))
    ToolFail("cannot write %s: %s", out.c_str(), error.c_str());
  return 0;
}

// ---- reading ----

// Opens ARCHIVE with the show's reader (scrambled or plain) and lists its members.
static std::vector<ArchiveMember> OpenAndList(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0)
    ToolFail("cannot open %s: %s", path.c_str(), std::strerror(errno));
  if (!S_ISREG(info.st_mode)) ToolFail("%s is not a regular file", path.c_str());
  // Keeps the file size plus the unpack window and 64 bytes within int, since that sum is passed
  // to ArenaInit as an int.
  if (info.st_size > 0x7FFFFFFF - static_cast<long long>(kUnpackWindowSize) - 64)
    ToolFail("%s is too large", path.c_str());
  unsigned char lead[7] = {};
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) ToolFail("cannot open %s: %s", path.c_str(), std::strerror(errno));
  size_t got = std::fread(lead, 1, sizeof lead, file);
  std::fclose(file);
  ArenaInit(static_cast<int>(info.st_size + kUnpackWindowSize + 64));
  // A file shorter than 7 bytes fails the got check and goes to OpenArchive.
  if (got == 7 && std::memcmp(lead, "Rar!\x1a\x07\x00", 7) == 0)
    OpenPlainArchive(path.c_str());
  else
    OpenArchive(path.c_str());

  // OpenArchive has refused what is not an archive.
  std::vector<ArchiveMember> members;
  ArchiveMember member;
  // walk is the cursor NextArchiveMember advances from 0; the loop stops when it returns false.
  for (unsigned int walk = 0; NextArchiveMember(&walk, &member);) members.push_back(member);
  return members;
}

static bool IsDirectoryEntry(const ArchiveMember& m) {
  // Every bit of kFileDictionaryBits must be set, not just one of them.
  return (m.flags & kFileDictionaryBits) == kFileDictionaryBits;
}

static int List(int argc, char** argv) {
  if (argc != 1) Usage();
  std::vector<ArchiveMember> members = OpenAndList(argv[0]);
  std::printf("%10s %10s %4s %6s %6s  %s\n", "packed", "size", "ver", "method", "flags", "name");
  for (const ArchiveMember& m : members)
    std::printf("%10u %10u %4u   0x%02x 0x%04x  %s\n", m.packSize, m.unpSize, m.unpVer, m.method,
                m.flags, m.name);
  std::printf("%zu member%s%s\n", members.size(), members.size() == 1 ? "" : "s",
              ArchiveIsSolid() ? ", solid" : "");
  return 0;
}

// Extracts one member by the show's lookup; false (and a message) when it cannot.
static bool ExtractMember(const ArchiveMember& m, Bytes& out) {
  char name[sizeof m.name];
  std::memcpy(name, m.name, sizeof name);
  // Zero-filled to the stated size so ExtractFile can write the whole member into it.
  out.assign(m.unpSize, 0);
  archiveWarnings = false;  // the tool words its own errors
  unsigned int n = ExtractFile(name, out.data(), m.unpSize);
  // A problem at the full size is a damaged member before it in a solid archive.
  if (n == m.unpSize && !*extractProblem) return true;
  // A short count with no problem text is reported as "cannot be extracted".
  std::fprintf(stderr, "%s: %s: %s\n", toolName, m.name,
               *extractProblem ? extractProblem : "cannot be extracted");
  return false;
}

static const ArchiveMember* FindMember(const std::vector<ArchiveMember>& members,
                                       const std::string& name) {
  // The first member NamesEqual accepts wins; the pointer is valid only while members lives.
  for (const ArchiveMember& m : members)
    if (NamesEqual(name.c_str(), m.name)) return &m;
  return nullptr;
}

static int Extract(int argc, char** argv) {
  if (argc != 2 && argc != 3) Usage();
  std::vector<ArchiveMember> members = OpenAndList(argv[0]);
  const ArchiveMember* m = FindMember(members, argv[1]);
  if (!m) ToolFail("%s: no member \"%s\"", argv[0], argv[1]);
  // Caps the buffer at 1 << 30 = 1073741824 bytes before allocating it.
  if (m->unpSize > (1u << 30)) ToolFail("%s: member too large (%u bytes)", argv[1], m->unpSize);
  Bytes data;
  if (!ExtractMember(*m, data)) return 1;
  if (argc == 2) {
    // Checks both the byte count and the flush, so a short or failed write to standard output is
    // reported.
    if (std::fwrite(data.data(), 1, data.size(), stdout) != data.size() || std::fflush(stdout) != 0)
      ToolFail("cannot write to standard output");
    return 0;
  }
  std::string error;
  if (!WriteFileAtomic(argv[2], data.data(), data.size(), error, kSyncExtracted))
    ToolFail("cannot write %s: %s", argv[2], error.c_str());
  return 0;
}

// Maps a member name to a path below the output folder; false for a name that would
// leave it (absolute, "..", empty parts).
static bool SafeRelativePath(const std::string& name, std::string& path) {
  path.clear();
  std::string part;
  // Runs one step past the end with a '\' sentinel so the last part is checked like the others.
  for (size_t i = 0; i <= name.size(); i++) {
    char c = i < name.size() ? name[i] : '\\';
    if (c != '\\' && c != '/') {
      part += c;
      continue;
    }
    if (part.empty() || part == "." || part == "..") return false;
    path += (path.empty() ? "" : "/") + part;
    part.clear();
  }
  return !path.empty();
}

static int ExtractAll(int argc, char** argv) {
  namespace fs = std::filesystem;
  if (argc != 2) Usage();
  std::vector<ArchiveMember> members = OpenAndList(argv[0]);
  fs::path dir = argv[1];
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) ToolFail("cannot create %s: %s", argv[1], ec.message().c_str());
  int failures = 0;
  for (const ArchiveMember& m : members) {
    std::string rel;
    // A member with an unsafe name is skipped and counted, and the rest are still extracted.
    if (!SafeRelativePath(m.name, rel)) {
      std::fprintf(stderr, "%s: %s: name leaves the output folder, skipped\n", toolName, m.name);
      failures++;
      continue;
    }
    fs::path target = dir / rel;
    // Directory entries only create their folder; no data is extracted for them.
    if (IsDirectoryEntry(m)) {
      fs::create_directories(target, ec);
      if (ec)
        std::fprintf(stderr, "%s: cannot create %s: %s\n", toolName, target.c_str(),
                     ec.message().c_str());
      failures += ec ? 1 : 0;
      continue;
    }
    Bytes data;
    // The same 1 GiB cap as extract, but here the member is skipped instead of ending the run.
    if (m.unpSize > (1u << 30)) {
      std::fprintf(stderr, "%s: %s: member too large (%u bytes)\n", toolName, m.name, m.unpSize);
      failures++;
      continue;
    }
    if (!ExtractMember(m, data)) {
      failures++;
      continue;
    }
    // Creates the parent folders, since a member's folder may have no entry of its own or come
    // later in the archive.
    fs::create_directories(target.parent_path(), ec);
    std::string error;
    if (ec || !WriteFileAtomic(target.string(), data.data(), data.size(), error, kSyncExtracted)) {
      std::fprintf(stderr, "%s: cannot write %s: %s\n", toolName, target.c_str(),
                   ec ? ec.message().c_str() : error.c_str());
      failures++;
    }
  }
  // Exit status 1 if any member failed, after all have been tried.
  return failures ? 1 : 0;
}

static int Descramble(int argc, char** argv) {
  if (argc != 2) Usage();
  // Opened only for its side effect: archiveData and archiveSize then hold the image that is
  // copied.
  OpenAndList(argv[0]);
  Bytes image(archiveData, archiveData + archiveSize);
  // Writes "Rar!" over the first four bytes, so the copy starts with the lead-in OpenAndList uses
  // to choose OpenPlainArchive.
  std::memcpy(image.data(), "Rar!", 4);
  std::string error;
  if (!WriteFileAtomic(argv[1], image.data(), image.size(), error))
    ToolFail("cannot write %s: %s", argv[1], error.c_str());
  return 0;
}

int main(int argc, char** argv) {
  AnswerStandardOptions(argc, argv, kUsage);
  // From here on ToolFail and the warnings print the program's name instead of "tool".
  toolName = ProgramName();
  if (argc < 2) Usage();
  std::string command = argv[1];
  // Each command gets the arguments after its own name, so its argv[0] is its first operand.
  if (command == "pack") return Pack(argc - 2, argv + 2);
  if (command == "list") return List(argc - 2, argv + 2);
  if (command == "extract") return Extract(argc - 2, argv + 2);
  if (command == "extract-all") return ExtractAll(argc - 2, argv + 2);
  if (command == "descramble") return Descramble(argc - 2, argv + 2);
  UsageError("unknown command %s", command.c_str());
}
