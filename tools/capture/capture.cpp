// capture: renders the show without a screen or a sound card, frame-exact.
//
// The show is a function of its timeline, so this program runs the real
// start-up and scene code against an offscreen GL context with a virtual
// clock in place of the clock thread and the audio device: at F frames per
// second, frame k sees the soundtrack position 1,360,000 plus the decoded
// bytes of k/F seconds (whole sample frames) and a tick count of k/F seconds
// over 14 ms, so frameTicks is steady. It stops when the frame dispatcher
// reports the end of the show. It reads "party.dat" from the current folder,
// like the show, or else the installed show's.
//
//   capture --at P[,P...] --out DIR [--size WxH] [--fps F]
//       writes DIR/P.png for the first frame whose position reaches P
//   capture --video FILE.mp4 [--size WxH] [--fps F]
//       the whole show with its sound, through ffmpeg
//
// Bad input gives one line on standard error and exit status 1; a wrong option,
// the usage and status 2.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "packaging/program.h"
#include "platform/offscreen/offscreen.h"
#include "timeline/timeline.h"
#include "tools/capture/headless_show.h"

namespace {

const char kUsage[] =
    "usage: capture --at P[,P...] --out DIR [--size WxH] [--fps F]\n"
    "       capture --video FILE.mp4 [--size WxH] [--fps F]\n"
    "Renders the show in party.dat (the current folder's, else the installed show's)\n"
    "headless at F frames per second (default 60), at WxH pixels (default 640x480).\n"
    "  --at P,...   soundtrack positions (bytes of decoded audio); DIR/P.png is\n"
    "               the first frame whose position reaches P\n"
    "  --video F    the whole show with its soundtrack, encoded by ffmpeg\n";

// Files of a video capture in progress; removed however the program ends.
std::vector<std::string> tempFiles;
void RemoveTempFiles() {
  for (const std::string& path : tempFiles) std::remove(path.c_str());
}

[[noreturn]] void Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Fail(const char* format, ...) {
  std::fprintf(stderr, "capture: ");
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  std::exit(1);
}

struct Options {
  std::vector<std::string> atText;  // positions as given, for the file names
  std::vector<long long> at;        // the same, parsed
  std::string outDir;
  std::string videoFile;
  int width = 640, height = 480;
  int fps = 60;
};

bool ParseInt(const char* text, long long& value) {
  if (*text == '\0') return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtoll(text, &end, 10);
  return errno == 0 && *end == '\0';
}

void ParsePositions(const char* list, Options& o) {
  std::string all(list);
  size_t start = 0;
  while (true) {
    const size_t comma = all.find(',', start);
    const std::string item =
        all.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    long long value;
    if (!ParseInt(item.c_str(), value)) Fail("bad position \"%s\" in --at", item.c_str());
    if (value >= kShowEndPos)
      Fail("position %lld is past the end of the show (%d)", value, kShowEndPos);
    o.atText.push_back(item);
    o.at.push_back(value);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
}

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) UsageError("%s: unknown, or its value is missing", arg.c_str());
    const char* value = argv[++i];
    if (arg == "--at") {
      ParsePositions(value, o);
    } else if (arg == "--out") {
      o.outDir = value;
    } else if (arg == "--video") {
      o.videoFile = value;
    } else if (arg == "--size") {
      if (std::sscanf(value, "%dx%d", &o.width, &o.height) != 2 || o.width < 1 || o.height < 1 ||
          o.width > 8192 || o.height > 8192)
        Fail("bad size \"%s\" (expected WxH, at most 8192x8192)", value);
    } else if (arg == "--fps") {
      long long f;
      if (!ParseInt(value, f) || f < 1 || f > 1000)
        Fail("bad frame rate \"%s\" (1 to 1000)", value);
      o.fps = static_cast<int>(f);
    } else {
      UsageError("unknown option %s", arg.c_str());
    }
  }
  const bool still = !o.at.empty() || !o.outDir.empty();
  if (still == !o.videoFile.empty()) Fail("give either --at with --out, or --video (see --help)");
  if (still && (o.at.empty() || o.outDir.empty())) Fail("--at and --out go together (see --help)");
  return o;
}

// `path` from the root, for use after changing folder; empty stays empty.
std::string AbsolutePath(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char here[4096];
  if (!getcwd(here, sizeof here)) Fail("cannot tell the current folder: %s", std::strerror(errno));
  return std::string(here) + "/" + path;
}

// Makes sure DIR exists (creating one level) and takes files.
void PrepareOutDir(const std::string& dir) {
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) {
    if (mkdir(dir.c_str(), 0777) != 0)
      Fail("cannot create folder %s: %s", dir.c_str(), std::strerror(errno));
  } else if (!S_ISDIR(st.st_mode)) {
    Fail("%s is not a folder", dir.c_str());
  }
  if (access(dir.c_str(), W_OK) != 0)
    Fail("cannot write into %s: %s", dir.c_str(), std::strerror(errno));
}

// Still frames: render from the start and write each requested position's
// frame as it is reached; stop after the last one.
int CaptureStills(const Options& o, HeadlessClock& clock) {
  std::vector<bool> done(o.at.size(), false);
  size_t left = o.at.size();
  std::vector<unsigned char> rgba(static_cast<size_t>(o.width) * o.height * 4);
  while (left > 0) {
    if (!clock.RenderNextFrame()) Fail("the show ended before every position was reached");
    bool read = false;
    for (size_t i = 0; i < o.at.size(); ++i) {
      if (done[i] || clock.position() < o.at[i]) continue;
      if (!read) OffscreenReadPixels(rgba.data());
      read = true;
      const std::string path = o.outDir + "/" + o.atText[i] + ".png";
      if (!WritePng(path.c_str(), rgba.data(), o.width, o.height))
        Fail("cannot write %s", path.c_str());
      done[i] = true;
      --left;
    }
  }
  return 0;
}

// One line of progress on standard error, redrawn in place.
void ShowProgress(int frame, int frames, int pos, double seconds) {
  const double rate = seconds > 0 ? frame / seconds : 0;
  const double left = rate > 0 ? (frames - frame) / rate : 0;
  const int width = 30;
  const int filled =
      frames > 0 ? static_cast<int>(static_cast<long long>(width) * frame / frames) : width;
  std::fprintf(stderr, "\r[%.*s%.*s] %d/%d frames  pos %d  %.1f fps  %d:%02d left ", filled,
               "##############################", width - filled, "..............................",
               frame, frames, pos, rate, static_cast<int>(left) / 60, static_cast<int>(left) % 60);
}

std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The whole show: frames go to ffmpeg as they are drawn (picture only, into a
// temporary file) and each frame's sound, with the volume the show has set by
// then, into another; then both are put together. The sound cannot go into
// the same ffmpeg run without a second pipe that it would read at its own pace.
int CaptureVideo(const Options& o, HeadlessClock& clock, const SoundFormat& sound) {
  const std::string picturePath = o.videoFile + ".picture.mkv",
                    soundPath = o.videoFile + ".sound.raw";
  tempFiles = {picturePath, soundPath};
  std::atexit(RemoveTempFiles);
  FILE* soundFile = std::fopen(soundPath.c_str(), "wb");
  if (!soundFile) Fail("cannot write %s: %s", soundPath.c_str(), std::strerror(errno));
  // The fastest x264 preset: encoding runs beside the renderer on the other
  // core, and with "veryfast" it took as much CPU time as the rendering.
  char command[4096];
  std::snprintf(command, sizeof command,
                "ffmpeg -nostdin -y -loglevel error -f rawvideo -pix_fmt rgba -s %dx%d -r %d -i - "
                "-c:v libx264 -preset ultrafast -crf 18 -pix_fmt yuv420p %s",
                o.width, o.height, o.fps, Quoted(picturePath).c_str());
  FILE* ffmpeg = popen(command, "w");
  if (!ffmpeg) Fail("cannot start ffmpeg");

  std::vector<unsigned char> rgba(static_cast<size_t>(o.width) * o.height * 4);
  std::vector<unsigned char> pcm;
  const int frames = clock.FrameCount();
  const auto start = std::chrono::steady_clock::now();
  bool ok = true;
  while (ok && clock.RenderNextFrame()) {
    OffscreenReadPixels(rgba.data());
    clock.TakeFrameSound(pcm);
    ok = std::fwrite(rgba.data(), 1, rgba.size(), ffmpeg) == rgba.size() &&
         std::fwrite(pcm.data(), 1, pcm.size(), soundFile) == pcm.size();
    const int done = clock.frame();
    if (done % 30 == 0 || done == frames) {
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      ShowProgress(done, frames, clock.position(), seconds);
    }
  }
  std::fputc('\n', stderr);
  const bool encoded = pclose(ffmpeg) == 0;
  const bool soundWritten = std::fclose(soundFile) == 0;
  if (!ok || !encoded) Fail("ffmpeg could not encode the frames");
  if (!soundWritten) Fail("cannot write %s", soundPath.c_str());

  std::snprintf(command, sizeof command,
                "ffmpeg -nostdin -y -loglevel error -i %s -f s16le -ar %d -ac %d -i %s "
                "-map 0:v -map 1:a -c:v copy -c:a aac -b:a 192k -movflags +faststart -f mp4 %s",
                Quoted(picturePath).c_str(), sound.rate, sound.channels, Quoted(soundPath).c_str(),
                Quoted(o.videoFile).c_str());
  if (std::system(command) != 0)
    Fail("ffmpeg could not put the sound into %s", o.videoFile.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  AnswerStandardOptions(argc, argv, kUsage);
  Options o = ParseOptions(argc, argv);
  // Without a party.dat here, the installed show's: the files asked for stay where
  // they were named from.
  o.outDir = AbsolutePath(o.outDir);
  o.videoFile = AbsolutePath(o.videoFile);
  // Everything that can be refused is refused before the minutes of work.
  if (!EnterShowFolder()) Fail("cannot read party.dat in the current folder, nor an installed one");
  if (o.videoFile.empty()) {
    PrepareOutDir(o.outDir);
  } else {
    FILE* probe = std::fopen(o.videoFile.c_str(), "wb");
    if (!probe) Fail("cannot write %s: %s", o.videoFile.c_str(), std::strerror(errno));
    std::fclose(probe);
  }
  if (!OffscreenOpen(o.width, o.height))
    Fail("cannot make an offscreen GL context of %dx%d", o.width, o.height);

  const SoundFormat sound = StartShowHeadless();
  HeadlessClock clock(o.fps, sound);
  return o.videoFile.empty() ? CaptureStills(o, clock) : CaptureVideo(o, clock, sound);
}
