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
// show costs little more than one at its start. A video is rendered in
// consecutive parts at the same time, one run of this program each (--jobs;
// see "Video in parts"), and the parts are joined without encoding again.
//
// Bad values give one line on standard error and exit status 2, a wrong
// option the usage too; a failure while working gives one line and status 1.
// A video that fails or is interrupted (SIGINT, SIGTERM, SIGHUP) leaves neither
// its output nor its temporary files behind; an interrupted run then ends by
// the same signal.
#include <fcntl.h>
#include <poll.h>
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
    "               [--crf N] [--preset NAME] [--jobs N]\n"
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
    "  --jobs N       render the video in N parts at once (default: one per processor)\n"
    "  --size WxH     other shapes than 4:3 get black bars around the picture\n"
    "  --stretch      stretch the picture over WxH instead\n";

// The shape of the screen the show is made for (its virtual screen is 640 x 480).
constexpr int kShowAspectW = 4, kShowAspectH = 3;

const char* const kPresets[] = {"ultrafast", "superfast", "veryfast", "faster",  "fast",
                                "medium",    "slow",      "slower",   "veryslow"};

// ---- Failing ----

// Files of a video in progress: removed however the program ends, the output
// too until it is complete. Written before the signal handlers are installed,
// only read by them. A run that renders one part of a video for another run
// (see "Video in parts") keeps its picture and sound once they are complete.
std::string outputPath, picturePath, soundPath;
std::vector<std::string> partFiles;  // the other parts' files and their list
volatile sig_atomic_t outputComplete = 0;
volatile sig_atomic_t partComplete = 0;
volatile pid_t ffmpegChild = 0;  // the ffmpeg being waited for, 0 when none

constexpr int kMaxJobs = 16;
volatile pid_t partRuns[kMaxJobs];  // the runs rendering the other parts, 0 when none

// Only async-signal-safe calls: this runs in the signal handler too.
void RemoveVideoFiles() {
  if (!partComplete) {
    if (!picturePath.empty()) unlink(picturePath.c_str());
    if (!soundPath.empty()) unlink(soundPath.c_str());
  }
  for (const std::string& file : partFiles) unlink(file.c_str());
  if (!outputPath.empty() && !outputComplete) unlink(outputPath.c_str());
}

// Asks the runs of the other parts to stop (each removes its own files) and
// waits for them. Async-signal-safe.
void StopPartRuns() {
  for (volatile pid_t& run : partRuns) {
    const pid_t pid = run;
    if (pid <= 0) continue;
    kill(pid, SIGTERM);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    run = 0;
  }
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
  StopPartRuns();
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
  StopPartRuns();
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
  int jobs = 0;  // parts of a video rendered at once; 0: one per processor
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
                       arg == "--preset" || arg == "--jobs";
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
    } else if (arg == "--jobs") {
      if (!ParseInt(value, n) || n < 1 || n > kMaxJobs)
        BadOption("bad --jobs \"%s\" (1 to %d)", value, kMaxJobs);
      o.jobs = static_cast<int>(n);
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
  int lastDone = 0;     // the count the line was last checked at

  void Update(int done, int frames, int pos) {
    if (done - lastDone < 30 && done != frames) return;  // counts may jump (video parts)
    lastDone = done;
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

// ---- Video in parts ----
//
// One run keeps about 1.6 of this machine's 2 cores busy: its main thread
// waits while llvmpipe's threads draw each frame, and x264 encodes in ffmpeg
// beside them (the whole show: 92 s wall for 146 s of CPU). So a video's frames
// are split into consecutive parts that render at the same time: this program
// runs itself again for every part but the first, each run encodes its own
// part, and the parts are joined without encoding them again. The run for
// part K of N, told so by VEX_CAPTURE_PART=K/N in its environment, runs the
// frames before its part undrawn, as a clip does, so its frames and sound are
// those of a single run; it writes FILE.partK.mkv and FILE.partK.raw and counts
// its written frames to the first run through file descriptor 3. Two parts on
// 2 cores: about 70 s instead of 92 s for the whole show; four were slower.

constexpr char kPartVariable[] = "VEX_CAPTURE_PART";
constexpr int kPartProgressFd = 3;
constexpr int kMaxDefaultJobs = 8;

// The frames [first, end) split into `parts` runs of nearly equal length:
// part k's first frame (part `parts` is the end).
int PartStart(int first, int end, int parts, int k) {
  return first + static_cast<int>(static_cast<long long>(end - first) * k / parts);
}

std::string PartFile(const std::string& video, int k, const char* extension) {
  return video + ".part" + std::to_string(k) + extension;
}

int DefaultJobs() {
  const long processors = sysconf(_SC_NPROCESSORS_ONLN);
  return static_cast<int>(std::clamp(processors, 1L, static_cast<long>(kMaxDefaultJobs)));
}

// Encodes frames [begin, end) into picturePath (through ffmpeg) and their sound
// into soundPath. The frames before `begin` run undrawn and their sound is
// dropped, so the sound starts at the first written frame's position.
// `written` is called after each written frame.
template <typename Written>
void EncodeFrames(const Options& o, HeadlessClock& clock, int begin, int end, Written written) {
  FILE* soundFile = std::fopen(soundPath.c_str(), "wbe");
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
  bool ok = true;
  while (ok && clock.frame() < end) {
    const bool drawn = clock.frame() >= begin || o.drawAll;
    if (!clock.RenderNextFrame(drawn)) break;
    clock.TakeFrameSound(pcm);
    if (clock.frame() <= begin) continue;  // before the part
    ok = WriteAll(pipe, OffscreenFrame(), frameBytes) &&
         std::fwrite(pcm.data(), 1, pcm.size(), soundFile) == pcm.size();
    written();
  }
  ffmpegInput = -1;
  close(pipe);
  const bool encoded = WaitForFfmpeg();
  const bool soundWritten = std::fclose(soundFile) == 0;
  if (!ok || !encoded) Fail("ffmpeg could not encode the frames");
  if (!soundWritten) Fail("cannot write %s", soundPath.c_str());
}

// Runs this program once for each part after the first; returns the reading
// end of the pipe their frame counts come through (non-blocking).
int StartPartRuns(char** argv, int parts) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) Fail("cannot make a pipe: %s", std::strerror(errno));
  if (ends[1] == kPartProgressFd) {  // a dup2 onto itself would keep close-on-exec
    const int moved = fcntl(ends[1], F_DUPFD_CLOEXEC, kPartProgressFd + 1);
    if (moved < 0) Fail("cannot move a pipe: %s", std::strerror(errno));
    close(ends[1]);
    ends[1] = moved;
  }
  std::vector<std::string> variables;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, kPartVariable, sizeof kPartVariable - 1) != 0) variables.push_back(*e);
  variables.emplace_back();  // this run's part, set below
  for (int k = 1; k < parts; ++k) {
    variables.back() = std::string(kPartVariable) + "=" + std::to_string(k) + "/" +
                       std::to_string(parts);
    std::vector<char*> env;
    for (std::string& v : variables) env.push_back(v.data());
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], kPartProgressFd);
    pid_t run = 0;
    const int error = posix_spawn(&run, "/proc/self/exe", &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) Fail("cannot run the part %d of the video: %s", k, std::strerror(error));
    partRuns[k - 1] = run;
  }
  close(ends[1]);
  fcntl(ends[0], F_SETFL, O_NONBLOCK);
  return ends[0];
}

// Frames the other parts have written since the last call; with `wait`, waits
// up to a quarter second for some, and returns -1 once every part has ended.
int TakePartProgress(int fd, bool wait) {
  if (fd < 0) return 0;
  if (wait) {
    pollfd ready = {fd, POLLIN, 0};
    poll(&ready, 1, 250);
  }
  char ticks[4096];
  const ssize_t n = read(fd, ticks, sizeof ticks);
  if (n > 0) return static_cast<int>(n);
  return n == 0 && wait ? -1 : 0;
}

// Waits for the runs of the other parts; fails when one did.
void WaitForPartRuns(int parts) {
  for (int k = 1; k < parts; ++k) {
    int status = 0;
    pid_t done;
    while ((done = waitpid(partRuns[k - 1], &status, 0)) < 0 && errno == EINTR) {
    }
    partRuns[k - 1] = 0;
    if (done <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      Fail("the run rendering part %d of %d of the video failed", k + 1, parts);
  }
}

// The sound of the other parts after the first part's, and the list of the
// pictures of all parts in order, as ffmpeg's concat reader takes it.
void JoinParts(const std::string& video, const std::string& list, int parts) {
  FILE* sound = std::fopen(soundPath.c_str(), "abe");
  FILE* names = std::fopen(list.c_str(), "we");
  if (!sound || !names) Fail("cannot write the parts of %s: %s", video.c_str(), std::strerror(errno));
  std::vector<char> buffer(1 << 20);
  for (int k = 0; k < parts; ++k) {
    std::string picture = k == 0 ? picturePath : PartFile(video, k, ".mkv");
    size_t quote;  // a ' inside '...' is written '\''
    for (size_t at = 0; (quote = picture.find('\'', at)) != std::string::npos; at = quote + 4)
      picture.replace(quote, 1, "'\\''");
    std::fprintf(names, "file '%s'\n", picture.c_str());
    if (k == 0) continue;
    const std::string raw = PartFile(video, k, ".raw");
    FILE* part = std::fopen(raw.c_str(), "rbe");
    if (!part) Fail("cannot read %s: %s", raw.c_str(), std::strerror(errno));
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), part)) > 0)
      if (std::fwrite(buffer.data(), 1, n, sound) != n) Fail("cannot write %s", soundPath.c_str());
    std::fclose(part);
  }
  if (std::fclose(sound) != 0 || std::fclose(names) != 0)
    Fail("cannot write the parts of %s", video.c_str());
}

// This run renders one part of a video for the run that started it.
int CapturePart(const Options& o, HeadlessClock& clock, int first, int end, const char* part) {
  int k = 0, parts = 0;
  char tail;
  if (std::sscanf(part, "%d/%d%c", &k, &parts, &tail) != 2 || parts < 2 || parts > kMaxJobs ||
      k < 1 || k >= parts)
    Fail("bad %s \"%s\"", kPartVariable, part);
  picturePath = PartFile(o.videoFile, k, ".mkv");
  soundPath = PartFile(o.videoFile, k, ".raw");
  CatchStopSignals();
  std::atexit(RemoveVideoFiles);
  const bool report = fcntl(kPartProgressFd, F_GETFD) != -1;
  EncodeFrames(o, clock, PartStart(first, end, parts, k), PartStart(first, end, parts, k + 1), [&] {
    const char tick = 1;
    if (report && write(kPartProgressFd, &tick, 1) < 0) {
      // The first run is gone; it stops this one too.
    }
  });
  partComplete = 1;
  return 0;
}

// The show or a clip of it: frames go to ffmpeg as they are drawn (picture
// only, into a temporary file) and each frame's sound, with the volume the show
// has set by then, into another; then both are put together. The sound cannot
// go into the same ffmpeg run without a second pipe that it would read at its
// own pace. The frames before a clip run undrawn, and their sound is taken and
// dropped so that the clip's sound starts at its first frame's position.
int CaptureVideo(const Options& o, HeadlessClock& clock, const SoundFormat& sound, char** argv) {
  const int first = o.hasFrom ? clock.FrameAt(ResolvePosition(o.from, "--from", sound)) : 0;
  const int end =
      o.hasTo ? clock.FrameAt(ResolvePosition(o.to, "--to", sound)) : clock.FrameCount();
  if (end <= first) BadOption("the clip has no frame (--to must come after --from)");
  if (const char* part = std::getenv(kPartVariable)) return CapturePart(o, clock, first, end, part);

  const int parts = std::min(o.jobs > 0 ? o.jobs : DefaultJobs(), end - first);
  outputPath = o.videoFile;
  picturePath = o.videoFile + ".picture.mkv";
  soundPath = o.videoFile + ".sound.raw";
  const std::string list = o.videoFile + ".parts.txt";
  for (int k = 1; k < parts; ++k) {
    partFiles.push_back(PartFile(o.videoFile, k, ".mkv"));
    partFiles.push_back(PartFile(o.videoFile, k, ".raw"));
  }
  if (parts > 1) partFiles.push_back(list);
  CatchStopSignals();
  std::atexit(RemoveVideoFiles);
  const int partProgress = parts > 1 ? StartPartRuns(argv, parts) : -1;

  Progress progress;
  progress.always = true;
  int done = 0;  // frames written by every part
  auto show = [&] { progress.Update(done, end - first, clock.PositionOf(first + done)); };
  EncodeFrames(o, clock, first, PartStart(first, end, parts, 1), [&] {
    done += 1 + TakePartProgress(partProgress, false);
    show();
  });
  if (parts > 1) {
    for (int n; (n = TakePartProgress(partProgress, true)) >= 0;) {
      done += n;
      show();
    }
    close(partProgress);
    WaitForPartRuns(parts);
    JoinParts(o.videoFile, list, parts);
  }
  progress.End();

  std::vector<std::string> picture = {"-i", picturePath};
  if (parts > 1) picture = {"-f", "concat", "-safe", "0", "-i", list};
  std::vector<std::string> args = {"ffmpeg", "-nostdin", "-y", "-loglevel", "error"};
  args.insert(args.end(), picture.begin(), picture.end());
  for (const std::string& a :
       {std::string("-f"), std::string("s16le"), std::string("-ar"), std::to_string(sound.rate),
        std::string("-ac"), std::to_string(sound.channels), std::string("-i"), soundPath,
        std::string("-map"), std::string("0:v"), std::string("-map"), std::string("1:a"),
        std::string("-c:v"), std::string("copy"), std::string("-c:a"), std::string("aac"),
        std::string("-b:a"), std::string("192k"), std::string("-movflags"),
        std::string("+faststart"), std::string("-f"), std::string("mp4"), outputPath})
    args.push_back(a);
  StartFfmpeg(args, nullptr);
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
  return o.videoFile.empty() ? CaptureStills(o, clock, sound)
                             : CaptureVideo(o, clock, sound, argv);
}
