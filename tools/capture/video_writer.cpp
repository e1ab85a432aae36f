#include "tools/capture/video_writer.h"

#ifndef _WIN32
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
extern char** environ;
#endif

namespace {

// A file name that starts with '-' would read as an option.
[[maybe_unused]] std::string AsFileArgument(const std::string& path) {
  return !path.empty() && path[0] == '-' ? "./" + path : path;
}

bool EndsWith(const std::string& s, const char* suffix) {
  size_t n = std::strlen(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

uint8_t Clamp(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Full-range BT.601, 4:4:4.
bool WriteY4mFrame(VideoWriter* w, const uint32_t* pixels) {
  size_t count = static_cast<size_t>(w->width) * w->height;
  std::vector<uint8_t> planes(count * 3);
  for (int row = 0; row < w->height; ++row) {
    const uint32_t* src = pixels + static_cast<size_t>(w->height - 1 - row) * w->width;
    for (int x = 0; x < w->width; ++x) {
      int r = (src[x] >> 16) & 0xFF, g = (src[x] >> 8) & 0xFF, b = src[x] & 0xFF;
      size_t i = static_cast<size_t>(row) * w->width + x;
      planes[i] = Clamp((77 * r + 150 * g + 29 * b + 128) >> 8);
      planes[count + i] = Clamp(((-43 * r - 85 * g + 128 * b + 128) >> 8) + 128);
      planes[2 * count + i] = Clamp(((128 * r - 107 * g - 21 * b + 128) >> 8) + 128);
    }
  }
  return std::fputs("FRAME\n", w->stream) >= 0 &&
         std::fwrite(planes.data(), 1, planes.size(), w->stream) == planes.size();
}

}  // namespace

#ifdef _WIN32
// The Windows build writes .y4m only.
bool FfmpegAvailable() { return false; }
#else
bool FfmpegAvailable() {
  pid_t pid = 0;
  const char* argv[] = {"ffmpeg", "-hide_banner", "-loglevel", "quiet", "-version", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  int rc = posix_spawnp(&pid, "ffmpeg", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
#endif

bool OpenVideoWriter(VideoWriter* w, const std::string& path, const std::string& audioPath,
                     int width, int height, int framesPerSecond, std::string* error) {
  const bool toStandardOutput = path == "-";
  *w = VideoWriter{nullptr, 0, width, height, toStandardOutput || EndsWith(path, ".y4m"),
                   toStandardOutput};
  if (w->y4m) {
#ifdef _WIN32
    if (toStandardOutput) _setmode(_fileno(stdout), _O_BINARY);
#endif
    w->stream = toStandardOutput ? stdout : std::fopen(path.c_str(), "wb");
    if (w->stream == nullptr) {
      *error = "cannot write \"" + path + "\": " + std::strerror(errno);
      return false;
    }
    std::fprintf(w->stream, "YUV4MPEG2 W%d H%d F%d:1 Ip A1:1 C444 XCOLORRANGE=FULL\n", width,
                 height, framesPerSecond);
    return true;
  }
  if (!FfmpegAvailable()) {
    *error = "ffmpeg is not installed; write a .y4m file instead or install ffmpeg";
    return false;
  }
#ifdef _WIN32
  (void)audioPath;
  return false;
#else
  int fds[2];
  if (pipe(fds) != 0) {
    *error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  std::string size = std::to_string(width) + "x" + std::to_string(height);
  // The arguments go straight to ffmpeg, never through a shell.
  std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y",
                                   "-f", "rawvideo", "-pix_fmt", "bgr0", "-s", size,
                                   "-framerate", std::to_string(framesPerSecond), "-i",
                                   "pipe:0"};
  if (!audioPath.empty()) {
    args.emplace_back("-i");
    args.push_back(AsFileArgument(audioPath));
  }
  for (const char* a : {"-vf", "vflip", "-c:v", "libx264", "-preset", "medium", "-crf", "18",
                        "-pix_fmt", "yuv420p"}) {
    args.emplace_back(a);
  }
  if (!audioPath.empty()) {
    for (const char* a : {"-c:a", "aac", "-b:a", "192k", "-shortest"}) args.emplace_back(a);
  }
  args.push_back(AsFileArgument(path));
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  // The capture ignores SIGPIPE (an early end of ffmpeg is its error to
  // report); ffmpeg gets the default back.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, "ffmpeg", &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(fds[0]);
  if (rc != 0) {
    close(fds[1]);
    *error = std::string("cannot start ffmpeg: ") + std::strerror(rc);
    return false;
  }
  w->encoder = pid;
  w->stream = fdopen(fds[1], "wb");
  return w->stream != nullptr;
#endif
}

bool WriteVideoFrame(VideoWriter* w, const uint32_t* pixels) {
  if (w->stream == nullptr) return false;
  if (w->y4m) return WriteY4mFrame(w, pixels);
  size_t count = static_cast<size_t>(w->width) * w->height;
  return std::fwrite(pixels, 4, count, w->stream) == count;
}

bool CloseVideoWriter(VideoWriter* w, std::string* error) {
  bool ok = true;
  if (w->stream != nullptr) {
    errno = 0;
    bool earlier = std::ferror(w->stream) != 0;
    bool flushed = std::fflush(w->stream) == 0;
    int why = errno;
    bool closed = w->toStandardOutput || std::fclose(w->stream) == 0;
    ok = !earlier && flushed && closed;
    if (!ok) *error = std::string("writing the video failed: ") + std::strerror(why ? why : EIO);
  }
  w->stream = nullptr;
#ifndef _WIN32
  if (w->encoder != 0) {
    int status = 0;
    while (waitpid(w->encoder, &status, 0) < 0 && errno == EINTR) {
    }
    w->encoder = 0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      // Its own message, if any, went to stderr before this one.
      *error = WIFEXITED(status)
                   ? "ffmpeg stopped with exit status " + std::to_string(WEXITSTATUS(status))
                   : "ffmpeg was ended by signal " + std::to_string(WTERMSIG(status));
      return false;
    }
  }
#endif
  return ok;
}
