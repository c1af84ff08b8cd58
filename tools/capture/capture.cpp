// capture: renders the show without a screen or a sound card, frame-exact.
//
// The show is a function of its timeline, so this program runs the real
// start-up and scene code against an offscreen GL context with a virtual
// clock in place of the clock thread and the audio device: at F frames per
// second, frame k sees the soundtrack position 1,360,000 plus the decoded
// bytes of k/F seconds (whole sample frames) and a tick count of k/F seconds
// over 14 ms, so frameTicks is steady. It reads "party.dat" from the current
// folder, like the show, or else the installed show's.
//
//   capture --at P[,P...] --out DIR [options]
//       writes DIR/P.png: the first frame whose position reaches P
//   capture --video FILE.mp4 [--from P] [--to P] [options]
//       the show (or a clip of it) with its sound, through ffmpeg
//
// Every frame's logic runs in order from the start, since the state of the
// show at a position depends on all the frames before it; only the frames that
// are written are drawn (see headless/headless_show.h), so a still late in the
// show costs little more than one at its start.
//
// Bad values give one line on standard error and exit status 2, a wrong
// option the usage too; a failure while working gives one line and status 1.
// A video that fails or is interrupted (SIGINT, SIGTERM, SIGHUP) leaves neither
// its output nor its temporary files behind; an interrupted run then ends by
// the same signal.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "headless/headless_show.h"
#include "packaging/program.h"
#include "platform/offscreen/offscreen.h"
#include "timeline/timeline.h"

extern char** environ;

namespace {

// The show's first and last positions are filled in from the timeline (%d, %d).
const char kUsageFormat[] =
    "usage: capture --at P[,P...] --out DIR [--size WxH] [--stretch] [--fps F] [--draw-all]\n"
    "       capture --video FILE.mp4 [--from P] [--to P] [--size WxH] [--stretch] [--fps F]\n"
    "               [--crf N] [--preset NAME]\n"
    "Renders the show in party.dat (the current folder's, else the installed show's)\n"
    "headless at F frames per second (default 60), at WxH pixels (default 640x480).\n"
    "A position P is a soundtrack position in bytes of decoded audio (the show runs\n"
    "from %d to %d), or seconds from its start with an \"s\" suffix (95.5s).\n"
    "  --at P,...     DIR/P.png is the first frame whose position reaches P\n"
    "  --draw-all     draw every frame up to the last still (slower, same pictures)\n"
    "  --video FILE   the show with its soundtrack, H.264 and AAC, by ffmpeg\n"
    "  --from, --to   a clip: from the frame that reaches the first position up to\n"
    "                 the one before the frame that reaches the second\n"
    "  --crf N        x264 quality, 0 (lossless) to 51 (default 26)\n"
    "  --preset NAME  x264 preset, ultrafast to veryslow (default superfast)\n"
    "  --size WxH     other shapes than 4:3 get black bars around the picture\n"
    "  --stretch      stretch the picture over WxH instead\n";

// The shape of the screen the show is made for (its virtual screen is 640 x 480).
constexpr int kShowAspectW = 4, kShowAspectH = 3;

const char* const kPresets[] = {"ultrafast", "superfast", "veryfast", "faster",  "fast",
                                "medium",    "slow",      "slower",   "veryslow"};

// ---- Failing ----

// Files of a video in progress: removed however the program ends, the output
// too until it is complete. Written before the signal handlers are installed,
// only read by them.
std::string outputPath, picturePath, soundPath;
volatile sig_atomic_t outputComplete = 0;
volatile pid_t ffmpegChild = 0;  // the ffmpeg being waited for, 0 when none

// Only async-signal-safe calls: this runs in the signal handler too.
void RemoveVideoFiles() {
  if (!picturePath.empty()) unlink(picturePath.c_str());
  if (!soundPath.empty()) unlink(soundPath.c_str());
  if (!outputPath.empty() && !outputComplete) unlink(outputPath.c_str());
}

volatile int ffmpegInput = -1;  // the pipe to that ffmpeg, -1 when none

// Its output is thrown away, so it is killed outright: on SIGTERM ffmpeg would
// first wait for the rest of its input.
void StopFfmpeg() {
  const pid_t child = ffmpegChild;
  if (child <= 0) return;
  if (ffmpegInput >= 0) close(ffmpegInput);
  ffmpegInput = -1;
  kill(child, SIGKILL);
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  ffmpegChild = 0;
}

// Stops ffmpeg so that it writes no more, removes the files, and ends by the
// same signal, so that the caller (a shell loop, make) sees the interruption.
void OnStopSignal(int sig) {
  StopFfmpeg();
  RemoveVideoFiles();
  signal(sig, SIG_DFL);
  raise(sig);
}

void Say(const char* format, va_list args) {
  std::fprintf(stderr, "%s: ", ProgramName());  // vex-capture when installed
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
}

// A failure while working: status 1.
[[noreturn]] void Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Fail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Say(format, args);
  va_end(args);
  StopFfmpeg();
  std::exit(1);
}

// A bad command line: status 2.
[[noreturn]] void BadOption(const char* format, ...) __attribute__((format(printf, 1, 2)));
void BadOption(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Say(format, args);
  va_end(args);
  std::exit(2);
}

// ---- Options ----

// A position as given: bytes of the timeline, or seconds from the show's start.
struct Position {
  std::string text;  // as given, for the file name
  bool seconds = false;
  double value = 0;  // bytes or seconds
};

struct Options {
  std::vector<Position> at;
  std::string outDir;
  std::string videoFile;
  bool hasFrom = false, hasTo = false;
  Position from, to;
  int width = 640, height = 480;
  bool stretch = false;
  bool drawAll = false;
  int fps = 60;
  // The fastest x264 settings that keep the whole show within 80 MB (58 MB of
  // picture): ultrafast needs 123 MB at CRF 26; veryfast at CRF 23 gives 54 MB
  // a little cleaner but takes 19 s more CPU over the show, while rendering it
  // takes about 1 CPU second per second of show.
  int crf = 26;
  std::string preset = "superfast";
};

bool ParseInt(const char* text, long long& value) {
  if (*text == '\0') return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtoll(text, &end, 10);
  return errno == 0 && *end == '\0';
}

// "P" (a whole number of bytes) or "Ns" (seconds, a decimal number).
bool ParsePosition(const std::string& text, Position& p) {
  p.text = text;
  if (!text.empty() && text.back() == 's') {
    const std::string number = text.substr(0, text.size() - 1);
    if (number.empty() || number.find_first_not_of("0123456789.") != std::string::npos)
      return false;
    char* end = nullptr;
    p.seconds = true;
    p.value = std::strtod(number.c_str(), &end);
    return *end == '\0' && std::isfinite(p.value);
  }
  long long bytes;
  if (!ParseInt(text.c_str(), bytes) || bytes < 0) return false;
  p.value = static_cast<double>(bytes);
  return true;
}

// Positions in bytes must lie inside the show; seconds are checked once the
// soundtrack's byte rate is known (ResolvePosition).
Position PositionOption(const char* option, const std::string& text) {
  Position p;
  if (!ParsePosition(text, p))
    BadOption("bad position \"%s\" in %s (bytes, or seconds with an \"s\" suffix)", text.c_str(),
              option);
  if (!p.seconds && p.value >= kShowEndPos)
    BadOption("position %s in %s is past the end of the show (%d)", text.c_str(), option,
              kShowEndPos);
  return p;
}

void ParsePositions(const char* list, Options& o) {
  const std::string all(list);
  size_t start = 0;
  while (true) {
    const size_t comma = all.find(',', start);
    o.at.push_back(PositionOption(
        "--at", all.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
}

bool KnownPreset(const std::string& name) {
  for (const char* p : kPresets)
    if (name == p) return true;
  return false;
}

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--stretch") {
      o.stretch = true;
      continue;
    }
    if (arg == "--draw-all") {
      o.drawAll = true;
      continue;
    }
    const bool known = arg == "--at" || arg == "--out" || arg == "--video" || arg == "--size" ||
                       arg == "--fps" || arg == "--from" || arg == "--to" || arg == "--crf" ||
                       arg == "--preset";
    if (!known) UsageError("unknown option %s", arg.c_str());
    if (i + 1 >= argc) UsageError("%s needs a value", arg.c_str());
    const char* value = argv[++i];
    long long n;
    if (arg == "--at") {
      ParsePositions(value, o);
    } else if (arg == "--out") {
      o.outDir = value;
    } else if (arg == "--video") {
      o.videoFile = value;
    } else if (arg == "--from") {
      o.from = PositionOption("--from", value);
      o.hasFrom = true;
    } else if (arg == "--to") {
      o.to = PositionOption("--to", value);
      o.hasTo = true;
    } else if (arg == "--size") {
      char tail;
      if (std::sscanf(value, "%dx%d%c", &o.width, &o.height, &tail) != 2 || o.width < 1 ||
          o.height < 1 || o.width > 8192 || o.height > 8192)
        BadOption("bad size \"%s\" (expected WxH, at most 8192x8192)", value);
    } else if (arg == "--fps") {
      if (!ParseInt(value, n) || n < 1 || n > 1000)
        BadOption("bad frame rate \"%s\" (1 to 1000)", value);
      o.fps = static_cast<int>(n);
    } else if (arg == "--crf") {
      if (!ParseInt(value, n) || n < 0 || n > 51) BadOption("bad --crf \"%s\" (0 to 51)", value);
      o.crf = static_cast<int>(n);
    } else if (arg == "--preset") {
      if (!KnownPreset(value))
        BadOption(
            "unknown --preset \"%s\" (ultrafast, superfast, veryfast, faster, fast, "
            "medium, slow, slower or veryslow)",
            value);
      o.preset = value;
    }
  }
  const bool still = !o.at.empty() || !o.outDir.empty();
  if (still == !o.videoFile.empty())
    BadOption("give either --at with --out, or --video (see --help)");
  if (still && (o.at.empty() || o.outDir.empty()))
    BadOption("--at and --out go together (see --help)");
  if (still && (o.hasFrom || o.hasTo)) BadOption("--from and --to are for --video");
  if (!still && (o.width % 2 != 0 || o.height % 2 != 0))
    BadOption("a video's size must be even (%dx%d): H.264 halves the colour resolution", o.width,
              o.height);
  return o;
}

// ---- Where and how big ----

// The picture's size inside a WxH frame: the whole frame when stretched or
// already 4:3, else the largest 4:3 rectangle (bars left and right, or above
// and below).
void PictureSize(const Options& o, int& w, int& h) {
  w = o.width;
  h = o.height;
  if (o.stretch) return;
  const long long wide = static_cast<long long>(o.width) * kShowAspectH,
                  tall = static_cast<long long>(o.height) * kShowAspectW;
  if (wide > tall)
    w = static_cast<int>((tall + kShowAspectH / 2) / kShowAspectH);
  else if (tall > wide)
    h = static_cast<int>((wide + kShowAspectW / 2) / kShowAspectW);
}

// A position in bytes of the timeline; seconds count from the show's start.
long long ResolvePosition(const Position& p, const char* option, const SoundFormat& sound) {
  if (!p.seconds) return static_cast<long long>(p.value);
  const double frames = std::floor(p.value * sound.rate);
  const double bytes = kMusicStartPos + frames * sound.FrameBytes();
  if (bytes >= kShowEndPos)
    BadOption("%s in %s is past the end of the show (%.2fs)", p.text.c_str(), option,
              static_cast<double>(kShowEndPos - kMusicStartPos) / sound.FrameBytes() / sound.rate);
  return static_cast<long long>(bytes);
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

// ---- Progress ----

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

// Shows progress every 30 frames once a second has passed (short runs stay quiet).
struct Progress {
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  bool shown = false;
  bool always = false;  // from the first frame on

  void Update(int done, int frames, int pos) {
    if (done % 30 != 0 && done != frames) return;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!always && seconds < 1.0) return;
    ShowProgress(done, frames, pos, seconds);
    shown = true;
  }
  void End() {
    if (shown) std::fputc('\n', stderr);
  }
};

// ---- Stills ----

// Runs the frames in order, drawing only those that are written (every frame
// with --draw-all), and writes each position's frame when it comes.
int CaptureStills(const Options& o, HeadlessClock& clock, const SoundFormat& sound) {
  std::vector<int> frameOf;  // the frame written for each position
  int last = 0;
  for (const Position& p : o.at) {
    frameOf.push_back(clock.FrameAt(ResolvePosition(p, "--at", sound)));
    last = std::max(last, frameOf.back());
  }
  PrepareOutDir(o.outDir);
  Progress progress;
  while (clock.frame() <= last) {
    const int k = clock.frame();
    bool wanted = o.drawAll;
    for (int f : frameOf) wanted = wanted || f == k;
    if (!clock.RenderNextFrame(wanted)) Fail("the show ended before frame %d", k);
    progress.Update(clock.frame(), last + 1, clock.position());
    for (size_t i = 0; i < o.at.size(); ++i) {
      if (frameOf[i] != k) continue;
      const std::string path = o.outDir + "/" + o.at[i].text + ".png";
      if (!WritePng(path.c_str(), OffscreenFrame(), offscreenWidth, offscreenHeight))
        Fail("cannot write %s", path.c_str());
    }
  }
  progress.End();
  return 0;
}

// ---- Video ----

// Starts ffmpeg with `args`. With `input` non-null, ffmpeg reads its standard
// input from a pipe whose writing end is put there.
pid_t StartFfmpeg(const std::vector<std::string>& args, int* input) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int ends[2] = {-1, -1};
  if (input != nullptr) {
    if (pipe2(ends, O_CLOEXEC) != 0) Fail("cannot make a pipe: %s", std::strerror(errno));
    // A frame is over a megabyte: through the default 64 KB the two programs
    // would take turns some twenty times a frame. The limit for a user is 1 MB
    // unless raised; a smaller pipe still works.
    fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);
    posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
  }
  // This program ignores SIGPIPE (a dead ffmpeg is an error it reports); ffmpeg
  // gets the default.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t child = 0;
  const int error = posix_spawnp(&child, "ffmpeg", &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (input != nullptr) {
    close(ends[0]);
    *input = ffmpegInput = ends[1];
  }
  if (error != 0) Fail("cannot start ffmpeg: %s", std::strerror(error));
  ffmpegChild = child;
  return child;
}

// Waits for the ffmpeg started last; true when it succeeded.
bool WaitForFfmpeg() {
  int status = 0;
  pid_t done;
  while ((done = waitpid(ffmpegChild, &status, 0)) < 0 && errno == EINTR) {
  }
  ffmpegChild = 0;
  return done > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool WriteAll(int fd, const unsigned char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

void CatchStopSignals() {
  signal(SIGPIPE, SIG_IGN);
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    // A signal that whoever started us ignores (nohup, a background job of a
    // script) stays ignored.
    struct sigaction before;
    if (sigaction(sig, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(sig, &action, nullptr);
  }
}

// The show or a clip of it: frames go to ffmpeg as they are drawn (picture
// only, into a temporary file) and each frame's sound, with the volume the show
// has set by then, into another; then both are put together. The sound cannot
// go into the same ffmpeg run without a second pipe that it would read at its
// own pace. The frames before a clip run undrawn, and their sound is taken and
// dropped so that the clip's sound starts at its first frame's position.
int CaptureVideo(const Options& o, HeadlessClock& clock, const SoundFormat& sound) {
  const int first = o.hasFrom ? clock.FrameAt(ResolvePosition(o.from, "--from", sound)) : 0;
  const int end =
      o.hasTo ? clock.FrameAt(ResolvePosition(o.to, "--to", sound)) : clock.FrameCount();
  if (end <= first) BadOption("the clip has no frame (--to must come after --from)");

  outputPath = o.videoFile;
  picturePath = o.videoFile + ".picture.mkv";
  soundPath = o.videoFile + ".sound.raw";
  CatchStopSignals();
  std::atexit(RemoveVideoFiles);

  FILE* soundFile = std::fopen(soundPath.c_str(), "wb");
  if (!soundFile) Fail("cannot write %s: %s", soundPath.c_str(), std::strerror(errno));
  int pipe = -1;
  StartFfmpeg({"ffmpeg",
               "-nostdin",
               "-y",
               "-loglevel",
               "error",
               "-f",
               "rawvideo",
               "-pix_fmt",
               "rgba",
               "-s",
               std::to_string(o.width) + "x" + std::to_string(o.height),
               "-r",
               std::to_string(o.fps),
               "-i",
               "-",
               "-c:v",
               "libx264",
               "-preset",
               o.preset,
               "-crf",
               std::to_string(o.crf),
               "-pix_fmt",
               "yuv420p",
               picturePath},
              &pipe);

  std::vector<unsigned char> pcm;
  const size_t frameBytes = static_cast<size_t>(offscreenWidth) * offscreenHeight * 4;
  Progress progress;
  progress.always = true;
  bool ok = true;
  while (ok && clock.frame() < end) {
    const bool drawn = clock.frame() >= first || o.drawAll;
    if (!clock.RenderNextFrame(drawn)) break;
    clock.TakeFrameSound(pcm);
    if (clock.frame() <= first) continue;  // before the clip
    ok = WriteAll(pipe, OffscreenFrame(), frameBytes) &&
         std::fwrite(pcm.data(), 1, pcm.size(), soundFile) == pcm.size();
    progress.Update(clock.frame() - first, end - first, clock.position());
  }
  progress.End();
  ffmpegInput = -1;
  close(pipe);
  const bool encoded = WaitForFfmpeg();
  const bool soundWritten = std::fclose(soundFile) == 0;
  if (!ok || !encoded) Fail("ffmpeg could not encode the frames");
  if (!soundWritten) Fail("cannot write %s", soundPath.c_str());

  StartFfmpeg({"ffmpeg",
               "-nostdin",
               "-y",
               "-loglevel",
               "error",
               "-i",
               picturePath,
               "-f",
               "s16le",
               "-ar",
               std::to_string(sound.rate),
               "-ac",
               std::to_string(sound.channels),
               "-i",
               soundPath,
               "-map",
               "0:v",
               "-map",
               "1:a",
               "-c:v",
               "copy",
               "-c:a",
               "aac",
               "-b:a",
               "192k",
               "-movflags",
               "+faststart",
               "-f",
               "mp4",
               outputPath},
              nullptr);
  if (!WaitForFfmpeg()) Fail("ffmpeg could not put the sound into %s", outputPath.c_str());
  outputComplete = 1;
  RemoveVideoFiles();
  return 0;
}

// `path` from the root, for use after changing folder; empty stays empty.
std::string AbsolutePath(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char here[4096];
  if (!getcwd(here, sizeof here)) Fail("cannot tell the current folder: %s", std::strerror(errno));
  return std::string(here) + "/" + path;
}

// Fails unless FILE can be written: an existing file is left as it is until
// the video is made.
void CheckWritable(const std::string& file) {
  const size_t slash = file.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : file.substr(0, slash + 1);
  if (access(file.c_str(), F_OK) == 0 ? access(file.c_str(), W_OK) != 0
                                      : access(dir.c_str(), W_OK) != 0)
    Fail("cannot write %s: %s", file.c_str(), std::strerror(errno));
}

}  // namespace

int main(int argc, char** argv) {
  static char usage[sizeof kUsageFormat + 16];
  std::snprintf(usage, sizeof usage, kUsageFormat, kMusicStartPos, kShowEndPos);
  AnswerStandardOptions(argc, argv, usage);
  Options o = ParseOptions(argc, argv);
  // Without a party.dat here, the installed show's: the files asked for stay where
  // they were named from.
  o.outDir = AbsolutePath(o.outDir);
  o.videoFile = AbsolutePath(o.videoFile);
  // Everything that can be refused is refused before the minutes of work.
  if (!EnterShowFolder()) Fail("cannot read party.dat in the current folder, nor an installed one");
  if (!o.videoFile.empty()) CheckWritable(o.videoFile);
  int pictureW, pictureH;
  PictureSize(o, pictureW, pictureH);
  if (!OffscreenOpenFramed(o.width, o.height, pictureW, pictureH))
    Fail("cannot make an offscreen GL context of %dx%d", o.width, o.height);

  const SoundFormat sound = StartShowHeadless();
  HeadlessClock clock(o.fps, sound);
  return o.videoFile.empty() ? CaptureStills(o, clock, sound) : CaptureVideo(o, clock, sound);
}
