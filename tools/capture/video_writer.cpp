#include "tools/capture/video_writer.h"

#ifndef _WIN32
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

#include <cctype>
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

// ffmpeg's reason in one line: the first thing it says, which names the
// cause (the lines after it repeat the consequences: "Could not write
// header ...", "Error initializing output stream 0:1 --"), without its
// "[muxer @ 0x...] " prefix or trailing dashes.
[[maybe_unused]] std::string OneLine(const std::string& text) {
  std::string line;
  size_t at = 0;
  while (at < text.size() && line.empty()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    line = text.substr(at, end - at);
    at = end + 1;
    if (line.size() > 1 && line[0] == '[') {
      size_t close = line.find("] ");
      if (close != std::string::npos && line.find(" @ ") < close) line.erase(0, close + 2);
    }
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '-' ||
                             line.back() == ':')) {
      line.pop_back();
    }
  }
  return line;
}

[[maybe_unused]] std::string ReadAll(FILE* file) {
  std::string text;
  if (file == nullptr) return text;
  std::rewind(file);
  char block[4096];
  size_t n = 0;
  while ((n = std::fread(block, 1, sizeof block, file)) > 0) text.append(block, n);
  return text;
}

// The file's extension with its dot, or "".
std::string ExtensionOf(const std::string& path) {
  // A dot before the last slash belongs to a folder, so out.d/video has no extension.
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? ""
                                                                                 : path.substr(dot);
}

// Needed at the ends of the range: pure blue gives a Cb of ((128 * 255 + 128) >> 8) + 128 = 256,
// which would wrap to 0 in a byte.
uint8_t Clamp(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Full-range BT.601, 4:4:4.
bool WriteY4mFrame(VideoWriter* w, const uint32_t* pixels) {
  size_t count = static_cast<size_t>(w->width) * w->height;
  // Three full planes one after the other, Y, Cb and Cr, each of count bytes.
  std::vector<uint8_t> planes(count * 3);
  for (int row = 0; row < w->height; ++row) {
    // Source rows run bottom-up and Y4M rows top-down: at a height of 480, output row 0 is read
    // from source row 479.
    const uint32_t* src = pixels + static_cast<size_t>(w->height - 1 - row) * w->width;
    for (int x = 0; x < w->width; ++x) {
      int r = (src[x] >> 16) & 0xFF, g = (src[x] >> 8) & 0xFF, b = src[x] & 0xFF;
      size_t i = static_cast<size_t>(row) * w->width + x;
      // The luma weights add up to 256, so white stays 255; the weights of each chroma line add up
      // to 0, so greys land on 128. Adding 128 before the shift rounds to the nearest value.
      planes[i] = Clamp((77 * r + 150 * g + 29 * b + 128) >> 8);
      planes[count + i] = Clamp(((-43 * r - 85 * g + 128 * b + 128) >> 8) + 128);
      planes[2 * count + i] = Clamp(((128 * r - 107 * g - 21 * b + 128) >> 8) + 128);
    }
  }
  return std::fputs("FRAME\n", w->stream) >= 0 &&
         std::fwrite(planes.data(), 1, planes.size(), w->stream) == planes.size();
}

}  // namespace

bool IsY4mOutput(const std::string& path) { return VideoKindOf(path) == VideoKind::kY4m; }

VideoKind VideoKindOf(const std::string& path) {
  std::string extension = ExtensionOf(path);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (path == "-" || extension == ".y4m") return VideoKind::kY4m;
  if (extension == ".gif") return VideoKind::kGif;
  if (extension == ".webm") return VideoKind::kWebm;
  return VideoKind::kH264;
}

#ifdef _WIN32
// The Windows build writes .y4m only.
bool FfmpegAvailable() { return false; }
bool CheckVideoOutput(const std::string&, bool, std::string* error) {
  *error = "this build writes .y4m only";
  return false;
}
#else
namespace {

// The encoding part of ffmpeg's command line for the container the name
// asks for, the same for the check and the capture: VP9 and Opus in WebM,
// a GIF's own palette (one per run, for its 256 colours; no sound), H.264
// and AAC in everything else (MP4, MKV, MOV, AVI). Input 0 is the
// picture, input 1 the sound; both are mapped, so that a container that
// takes neither (.wav) is refused rather than written without the picture.
void AddEncoding(std::vector<std::string>* args, const std::string& path, bool withAudio) {
  const VideoKind kind = VideoKindOf(path);
  std::vector<const char*> video;
  if (kind == VideoKind::kGif) {
    video = {"-filter_complex",
             "[0:v]vflip,split[a][b];[a]palettegen=stats_mode=full[p];[b][p]paletteuse[v]",
             "-map", "[v]", "-c:v", "gif", "-loop", "0"};
  } else if (kind == VideoKind::kWebm) {
    video = {"-map", "0:v", "-vf", "vflip", "-c:v", "libvpx-vp9", "-crf", "24", "-b:v", "0",
             "-row-mt", "1", "-deadline", "good", "-cpu-used", "2", "-pix_fmt", "yuv420p"};
  } else {
    video = {"-map", "0:v", "-vf", "vflip", "-c:v", "libx264", "-preset", "medium", "-crf", "18",
             "-pix_fmt", "yuv420p"};
  }
  for (const char* a : video) args->emplace_back(a);
  if (withAudio && kind != VideoKind::kGif) {
    const char* codec = kind == VideoKind::kWebm ? "libopus" : "aac";
    for (const char* a : {"-map", "1:a", "-c:a", codec, "-b:a", "192k", "-shortest"}) args->emplace_back(a);
  }
}

// Starts ffmpeg with these arguments, `input` (or -1) as its standard
// input and its messages into `messages`; 0 when it cannot be started.
pid_t StartFfmpeg(std::vector<std::string>& args, int input, int closeInChild, FILE* messages,
                  int* spawnError) {
  // argv points into the strings of args, so args must stay unchanged until posix_spawnp has
  // returned. The null pointer marks the end of the list.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input >= 0) {
    posix_spawn_file_actions_adddup2(&actions, input, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  // The child must not keep the write end of its own input pipe: while that is open, ffmpeg would
  // not see the end of its input and would go on waiting.
  if (closeInChild >= 0) posix_spawn_file_actions_addclose(&actions, closeInChild);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (messages != nullptr) posix_spawn_file_actions_adddup2(&actions, fileno(messages), 2);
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
  *spawnError = posix_spawnp(&pid, "ffmpeg", &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return *spawnError == 0 ? pid : 0;
}

// ffmpeg's end: "" when it succeeded, else its messages in one line (or
// its exit status when it said nothing).
std::string WaitForFfmpeg(pid_t pid, FILE* messages) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
  std::string said = OneLine(ReadAll(messages));
  if (!said.empty()) return said;
  return WIFEXITED(status) ? "ffmpeg stopped with exit status " + std::to_string(WEXITSTATUS(status))
                           : "ffmpeg was ended by signal " + std::to_string(WTERMSIG(status));
}

}  // namespace

bool CheckVideoOutput(const std::string& path, bool withAudio, std::string* error) {
  if (!FfmpegAvailable()) {
    *error = path + ": ffmpeg writes it, and ffmpeg is not installed (a .y4m file needs none)";
    return false;
  }
  // One tiny frame (and sound) encoded as the capture will encode, into a
  // file of the same extension in a folder of our own: ffmpeg picks the
  // container by the name and says whether it has the encoders and
  // whether the container takes them.
  std::string folder = (std::getenv("TMPDIR") != nullptr ? std::string(std::getenv("TMPDIR")) : "/tmp") +
                       "/molten-glass-capture-XXXXXX";
  if (mkdtemp(folder.data()) == nullptr) {
    *error = std::string("cannot make a folder for checking ffmpeg: ") + std::strerror(errno);
    return false;
  }
  const std::string probe = folder + "/check" + ExtensionOf(path);
  std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error",
                                   "-f", "lavfi", "-i", "color=s=64x64:r=1:d=1"};
  if (withAudio) {
    for (const char* a : {"-f", "lavfi", "-i", "anullsrc=r=48000:cl=stereo"}) args.emplace_back(a);
  }
  AddEncoding(&args, path, withAudio);
  for (const char* a : {"-frames:v", "1", "-t", "1"}) args.emplace_back(a);
  args.push_back(probe);
  FILE* messages = std::tmpfile();
  int spawnError = 0;
  pid_t pid = StartFfmpeg(args, -1, -1, messages, &spawnError);
  std::string failure = pid == 0 ? std::string("cannot start ffmpeg: ") + std::strerror(spawnError)
                                 : WaitForFfmpeg(pid, messages);
  if (messages != nullptr) std::fclose(messages);
  std::remove(probe.c_str());
  rmdir(folder.c_str());
  if (failure.empty()) return true;
  // Its words name our stand-in file; the user's is meant.
  for (size_t at = 0; (at = failure.find(probe, at)) != std::string::npos; at += path.size()) {
    failure.replace(at, probe.size(), path);
  }
  *error = path + ": ffmpeg cannot write it: " + failure;
  return false;
}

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
  // A started process is not enough: it must also exit with status 0, which covers systems where a
  // failed exec shows only as exit status 127.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
#endif

bool OpenVideoWriter(VideoWriter* w, const std::string& path, const std::string& audioPath,
                     int width, int height, int framesPerSecond, std::string* error) {
  const bool toStandardOutput = path == "-";
  *w = VideoWriter{nullptr, 0, width, height, IsY4mOutput(path),
                   toStandardOutput, 0, nullptr, path};
  if (w->y4m) {
#ifdef _WIN32
    if (toStandardOutput) _setmode(_fileno(stdout), _O_BINARY);
#endif
    w->stream = toStandardOutput ? stdout : std::fopen(path.c_str(), "wb");
    if (w->stream == nullptr) {
      *error = path + ": " + std::strerror(errno);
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
  std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y",
                                   "-f", "rawvideo", "-pix_fmt", "bgr0", "-s", size,
                                   "-framerate", std::to_string(framesPerSecond), "-i",
                                   "pipe:0"};
  if (!audioPath.empty()) {
    args.emplace_back("-i");
    args.push_back(AsFileArgument(audioPath));
  }
  AddEncoding(&args, path, !audioPath.empty());
  args.push_back(AsFileArgument(path));
  w->messages = std::tmpfile();
  int spawnError = 0;
  pid_t pid = StartFfmpeg(args, fds[0], fds[1], w->messages, &spawnError);
  close(fds[0]);
  if (pid == 0) {
    close(fds[1]);
    *error = std::string("cannot start ffmpeg: ") + std::strerror(spawnError);
    return false;
  }
  w->encoder = pid;
  w->stream = fdopen(fds[1], "wb");
  return w->stream != nullptr;
#endif
}

bool WriteVideoFrame(VideoWriter* w, const uint32_t* pixels) {
  if (w->stream == nullptr) return false;
  errno = 0;
  size_t count = static_cast<size_t>(w->width) * w->height;
  const bool written =
      w->y4m ? WriteY4mFrame(w, pixels) : std::fwrite(pixels, 4, count, w->stream) == count;
  // The first failed write's reason, which a later flush no longer knows.
  if (!written && w->error == 0) w->error = errno != 0 ? errno : EIO;
  return written;
}

bool CloseVideoWriter(VideoWriter* w, std::string* error) {
  bool ok = true;
  if (w->stream != nullptr) {
    errno = 0;
    bool earlier = std::ferror(w->stream) != 0;
    bool flushed = std::fflush(w->stream) == 0;
    if (!flushed && w->error == 0) w->error = errno != 0 ? errno : EIO;
    errno = 0;
    bool closed = w->toStandardOutput || std::fclose(w->stream) == 0;
    if (!closed && w->error == 0) w->error = errno != 0 ? errno : EIO;
    ok = !earlier && flushed && closed && w->error == 0;
    if (!ok) *error = std::strerror(w->error ? w->error : EIO);
  }
  w->stream = nullptr;
#ifndef _WIN32
  if (w->encoder != 0) {
    // When the encoder failed, its own words say why (a write into its
    // pipe only failed because it had gone).
    std::string failure = WaitForFfmpeg(w->encoder, w->messages);
    w->encoder = 0;
    if (!failure.empty()) {
      // The caller names the file; ffmpeg may have named it too.
      const std::string named = AsFileArgument(w->path) + ": ";
      if (failure.rfind(named, 0) == 0) failure.erase(0, named.size());
      *error = "ffmpeg: " + failure;
      ok = false;
    }
  }
  if (w->messages != nullptr) std::fclose(w->messages);
  w->messages = nullptr;
#endif
  return ok;
}
