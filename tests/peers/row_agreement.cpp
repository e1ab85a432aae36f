// Row agreement with libopenmpt: each module rendered in 480-frame calls at
// 48000 and 8000 Hz through mgm.h and through libopenmpt's C API; after
// every call our order and row are compared with libopenmpt's current
// order and row. At a row's edge the two may be one frame apart (which
// frame "now" means), so libopenmpt's order and row one frame before and
// one frame after count too: two more copies of its module run one frame
// behind and one ahead.
//
//   row-agreement [--min-percent P] [--trace] FILE|FOLDER...
//
// Prints one line per module and rate. Where the two play a module the same
// way, it must agree on at least P percent of the calls (default 99); the
// status is 1 when one does not, 2 on a usage error. Played apart, and so
// shown but not counted: lengths more than 10 ms apart; a rate at which
// libopenmpt's song is longer or shorter than at 48000 Hz (its ticks are
// whole frames of each output rate, ours last as long at every rate as at
// 48000 Hz); and the modules of kPlayedApart. An S3M's and an IT's orders are counted as
// libopenmpt counts them, in the stored list with its "+++" markers (ours
// skip the markers).
#include <libopenmpt/libopenmpt.h>
#include <mgm.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr size_t kCallFrames = 480;
constexpr double kSameLengthSeconds = 0.01;

// Modules whose rows the two time apart by a rule, each with the rule.
struct PlayedApart {
  const char* name;
  const char* why;
};
constexpr PlayedApart kPlayedApart[] = {
    {"mod-speed-tempo.mod", "a MOD's Fxx tempo: libopenmpt from the row's second tick, ours from its first"},
};
constexpr uint32_t kRates[] = {48000, 8000};

struct Position {
  int32_t order = -1, row = -1;
  bool operator==(const Position& o) const { return order == o.order && row == o.row; }
};

struct OpenmptDeleter {
  void operator()(openmpt_module* m) const { openmpt_module_destroy(m); }
};
using OpenmptModule = std::unique_ptr<openmpt_module, OpenmptDeleter>;

struct SongDeleter {
  void operator()(mgm_song* s) const { mgm_close(s); }
};
using Song = std::unique_ptr<mgm_song, SongDeleter>;

OpenmptModule OpenOpenmpt(const std::vector<char>& bytes) {
  int error = 0;
  const char* message = nullptr;
  openmpt_module* m = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent,
                                                         nullptr, nullptr, nullptr, &error, &message, nullptr);
  openmpt_free_string(message);
  return OpenmptModule(m);
}

// libopenmpt's module `lead` frames from an aligned one (-1, 0 or +1),
// read in calls of kCallFrames after a first call that sets it off.
struct OpenmptCopy {
  OpenmptModule module;
  int lead = 0;
  bool ended = false;
};

Position OpenmptPosition(openmpt_module* m) {
  return {openmpt_module_get_current_order(m), openmpt_module_get_current_row(m)};
}

// Each played order's place in an S3M's or IT's stored list (its "+++"
// markers and what follows the first "---" are left out of ours); empty
// for other formats.
std::vector<int32_t> StoredOrderPlaces(const std::vector<char>& bytes) {
  std::vector<int32_t> places;
  size_t list = 0;
  if (bytes.size() >= 0x60 && std::memcmp(bytes.data() + 0x2C, "SCRM", 4) == 0) list = 0x60;
  if (bytes.size() >= 0xC0 && std::memcmp(bytes.data(), "IMPM", 4) == 0) list = 0xC0;
  if (list == 0) return places;
  const uint32_t count = static_cast<uint8_t>(bytes[0x20]) | static_cast<uint8_t>(bytes[0x21]) << 8;
  for (uint32_t i = 0; i < count && list + i < bytes.size(); ++i) {
    const uint8_t order = static_cast<uint8_t>(bytes[list + i]);
    if (order == 255) break;
    if (order != 254) places.push_back(static_cast<int32_t>(i));
  }
  return places;
}

struct Figures {
  size_t calls = 0;   // calls both rendered whole
  size_t agreed = 0;  // of them, where the order and row agree (within a frame)
  size_t exact = 0;   // of them, where they agree with libopenmpt's aligned copy
  double firstDisagreement = -1;  // seconds into the song
  Position ours, theirs;          // at the first disagreement
};

Figures Compare(const std::vector<char>& bytes, uint32_t rate, bool trace, bool* opened) {
  Figures f;
  mgm_options options{};
  options.sample_rate = rate;
  Song song(mgm_open_memory(bytes.data(), bytes.size(), &options, nullptr));
  OpenmptCopy copies[3];
  for (int i = 0; i < 3; ++i) {
    copies[i].module = OpenOpenmpt(bytes);
    copies[i].lead = i - 1;
  }
  *opened = song && copies[0].module && copies[1].module && copies[2].module;
  if (!*opened) return f;
  const std::vector<int32_t> places = StoredOrderPlaces(bytes);
  // Room for the first call of the copy ahead: one frame more than a call.
  std::vector<int16_t> buffer(2 * (kCallFrames + 1));
  // Set the copies off: the one behind a frame short of a call, the one ahead a frame past it.
  for (OpenmptCopy& c : copies) {
    const size_t first = kCallFrames + c.lead;
    c.ended = openmpt_module_read_interleaved_stereo(c.module.get(), static_cast<int32_t>(rate), first,
                                                     buffer.data()) < first;
  }
  for (size_t call = 1;; ++call) {
    if (call > 1) {
      for (OpenmptCopy& c : copies) {
        if (c.ended) continue;
        c.ended = openmpt_module_read_interleaved_stereo(c.module.get(), static_cast<int32_t>(rate), kCallFrames,
                                                         buffer.data()) < kCallFrames;
      }
    }
    if (mgm_render_s16(song.get(), buffer.data(), kCallFrames) < kCallFrames || copies[1].ended) break;
    mgm_state state{};
    mgm_get_state(song.get(), &state);
    Position ours{static_cast<int32_t>(state.order), static_cast<int32_t>(state.row)};
    if (state.order < places.size()) ours.order = places[state.order];
    const Position aligned = OpenmptPosition(copies[1].module.get());
    const bool exact = ours == aligned;
    const bool near = exact || ours == OpenmptPosition(copies[0].module.get()) ||
                      (!copies[2].ended && ours == OpenmptPosition(copies[2].module.get()));
    if (trace) {
      const Position behind = OpenmptPosition(copies[0].module.get()), ahead = OpenmptPosition(copies[2].module.get());
      std::printf("  %6zu %9.4f s  ours %d/%d tick %u   openmpt %d/%d (frame before %d/%d, after %d/%d)%s\n", call,
                  static_cast<double>(call * kCallFrames) / rate, ours.order, ours.row, state.tick, aligned.order,
                  aligned.row, behind.order, behind.row, ahead.order, ahead.row, near ? "" : "  differ");
    }
    ++f.calls;
    f.exact += exact;
    f.agreed += near;
    if (!near && f.firstDisagreement < 0) {
      f.firstDisagreement = static_cast<double>(call * kCallFrames) / rate;
      f.ours = ours;
      f.theirs = aligned;
    }
  }
  return f;
}

double OurLength(const std::vector<char>& bytes) {
  Song song(mgm_open_memory(bytes.data(), bytes.size(), nullptr, nullptr));
  mgm_info info{};
  if (!song || mgm_get_info(song.get(), &info) != MGM_OK) return -1;
  return info.duration_seconds;
}

double OpenmptLength(const std::vector<char>& bytes) {
  OpenmptModule m = OpenOpenmpt(bytes);
  return m ? openmpt_module_get_duration_seconds(m.get()) : -1;
}

// Seconds libopenmpt renders at `rate` (its song and its short tail).
double OpenmptRendered(const std::vector<char>& bytes, uint32_t rate) {
  OpenmptModule m = OpenOpenmpt(bytes);
  if (!m) return -1;
  std::vector<int16_t> buffer(2 * 65536);
  size_t frames = 0, n;
  while ((n = openmpt_module_read_interleaved_stereo(m.get(), static_cast<int32_t>(rate), 65536, buffer.data())) > 0)
    frames += n;
  return static_cast<double>(frames) / rate;
}

// Why the two play this module apart at `rate`; "" when they play it alike.
std::string ApartBecause(const std::string& name, const std::vector<char>& bytes, double ours, double theirs,
                         uint32_t rate) {
  for (const PlayedApart& p : kPlayedApart)
    if (name == p.name) return p.why;
  if (ours < 0 || theirs < 0 || std::fabs(ours - theirs) > kSameLengthSeconds) return "lengths differ";
  if (rate != 48000) {
    const double longer = OpenmptRendered(bytes, rate) - OpenmptRendered(bytes, 48000);
    if (std::fabs(longer) > 0.001) {
      char why[112];
      std::snprintf(why, sizeof why, "libopenmpt %.3f s %s at %u Hz: its ticks are whole frames of each rate",
                    std::fabs(longer), longer > 0 ? "longer" : "shorter", rate);
      return why;
    }
  }
  return "";
}

bool IsModuleName(const std::filesystem::path& p) {
  std::string ext = p.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".xm" || ext == ".mod" || ext == ".s3m" || ext == ".it";
}

bool ReadFile(const std::string& path, std::vector<char>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

int Usage() {
  std::fprintf(stderr, "usage: row-agreement [--min-percent P] [--trace] FILE|FOLDER...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  double minPercent = 99;
  bool trace = false;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--min-percent" && i + 1 < argc) {
      char* end = nullptr;
      minPercent = std::strtod(argv[++i], &end);
      if (*end != '\0' || !(minPercent >= 0 && minPercent <= 100)) return Usage();
    } else if (arg == "--trace") {
      trace = true;
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage();
    } else if (std::filesystem::is_directory(arg)) {
      std::vector<std::string> found;
      for (const auto& entry : std::filesystem::directory_iterator(arg))
        if (entry.is_regular_file() && IsModuleName(entry.path())) found.push_back(entry.path().string());
      std::sort(found.begin(), found.end());
      files.insert(files.end(), found.begin(), found.end());
    } else {
      files.push_back(arg);
    }
  }
  if (files.empty()) return Usage();

  std::printf("%-44s %6s %7s %7s %7s %8s %8s  %s\n", "module", "rate", "calls", "agree", "exact", "ours s",
              "openmpt", "first disagreement");
  size_t sameCalls = 0, sameAgreed = 0, sameModules = 0, below = 0, skipped = 0;
  bool failed = false;
  for (const std::string& path : files) {
    std::vector<char> bytes;
    if (!ReadFile(path, &bytes)) {
      std::fprintf(stderr, "row-agreement: %s: %s\n", path.c_str(), std::strerror(errno));
      failed = true;
      continue;
    }
    const std::string name = std::filesystem::path(path).filename().string();
    const double ours = OurLength(bytes), theirs = OpenmptLength(bytes);
    for (uint32_t rate : kRates) {
      const std::string apart = ApartBecause(name, bytes, ours, theirs, rate);
      const bool sameWay = apart.empty();
      bool opened = false;
      const Figures f = Compare(bytes, rate, trace, &opened);
      if (!opened) {
        std::printf("%-44s %6u  not opened by both\n", name.c_str(), rate);
        ++skipped;
        break;
      }
      const double percent = f.calls ? 100.0 * f.agreed / f.calls : 100.0;
      const double exactPercent = f.calls ? 100.0 * f.exact / f.calls : 100.0;
      char first[96] = "";
      if (f.firstDisagreement >= 0)
        std::snprintf(first, sizeof first, "%.3f s: ours %d/%d, openmpt %d/%d", f.firstDisagreement,
                      f.ours.order, f.ours.row, f.theirs.order, f.theirs.row);
      const bool low = sameWay && percent < minPercent;
      std::printf("%-44s %6u %7zu %6.2f%% %6.2f%% %8.2f %8.2f  %s%s%s%s%s\n", name.c_str(), rate, f.calls,
                  percent, exactPercent, ours, theirs, first, sameWay ? "" : " (played apart, not counted: ",
                  apart.c_str(), sameWay ? "" : ")", low ? "  BELOW" : "");
      if (sameWay) {
        sameCalls += f.calls;
        sameAgreed += f.agreed;
        ++sameModules;
      }
      below += low;
    }
  }
  std::printf("\n%zu module-rates played the same way: %zu of %zu calls agree (%.2f%%); %zu module-rates below %.1f%%; "
              "%zu not opened by both\n",
              sameModules, sameAgreed, sameCalls, sameCalls ? 100.0 * sameAgreed / sameCalls : 100.0, below,
              minPercent, skipped);
  return failed || below > 0 ? 1 : 0;
}
