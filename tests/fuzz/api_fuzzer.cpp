// libFuzzer: the decoding interface (mgm.h) called as a careless caller
// would: the decoding harness's operations plus indices out of range, NaN,
// infinite and huge seeks, rates outside the allowed ones and null records.
// Every refusal must be MGM_ERROR_BAD_ARGUMENT and leave the song usable;
// every accepted call must return in bounded time (a libFuzzer timeout).
//
// Input: one flags byte (bits 0-2 the rate, bit 3 repeats for ever), one
// count byte n (n mod 41 operations of two bytes follow: a kind and an
// argument), then the module image.
#include <mgm.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

constexpr size_t kMaxFrames = 256 * 1024;
// Rates the open must refuse as well as ones it takes.
constexpr uint32_t kRates[8] = {0, 1, 7999, 8000, 48000, 192000, 192001, 0xFFFFFFFFu};

void Expect(bool holds) {
  if (!holds) __builtin_trap();
}

// Seconds from an argument byte: in range, at the ends, beyond and invalid.
double SecondsOf(uint8_t arg) {
  switch (arg & 7) {
    case 0: return arg * 0.37;
    case 1: return std::numeric_limits<double>::quiet_NaN();
    case 2: return std::numeric_limits<double>::infinity();
    case 3: return -1.0 - arg;
    case 4: return 1e18;
    case 5: return 24 * 3600.0 + arg;
    case 6: return 24 * 3600.0 - arg;
    default: return std::ldexp(1.0, arg);
  }
}

// An index: small, just past the end, or huge.
uint32_t IndexOf(uint8_t arg, uint32_t count) {
  switch (arg & 3) {
    case 0: return arg >> 2;
    case 1: return count;
    case 2: return count + (arg >> 2);
    default: return 0xFFFFFFFFu - (arg >> 2);
  }
}

struct Run {
  mgm_song* song;
  mgm_info info;
  size_t framesLeft;
  int16_t s16[2 * 4096];
  float f32[2 * 4096];
};

void Render(Run& r, uint8_t arg, bool asFloat) {
  size_t count = 1u + arg * 17u;
  if (count > r.framesLeft) count = r.framesLeft;
  const size_t n = asFloat ? mgm_render_f32(r.song, r.f32, count) : mgm_render_s16(r.song, r.s16, count);
  Expect(n <= count);
  r.framesLeft -= count;
}

void Operate(Run& r, uint8_t kind, uint8_t arg) {
  const mgm_info& info = r.info;
  switch (kind % 13) {
    case 0: Render(r, arg, false); break;
    case 1: Render(r, arg, true); break;
    case 2: {
      const double seconds = SecondsOf(arg);
      const int result = mgm_seek_seconds(r.song, seconds);
      if (!(seconds >= 0)) Expect(result == MGM_ERROR_BAD_ARGUMENT);
      else Expect(result == MGM_OK || result == MGM_ERROR_BAD_ARGUMENT);
      break;
    }
    case 3: {
      const uint32_t order = IndexOf(arg, info.orders);
      const int result = mgm_seek_order(r.song, order, arg >> 3);
      if (order >= info.orders) Expect(result == MGM_ERROR_BAD_ARGUMENT);
      break;
    }
    case 4: {
      mgm_instrument in{};
      const uint32_t index = IndexOf(arg, info.instruments);
      const int result = mgm_get_instrument(r.song, index, (arg & 0x80) ? nullptr : &in);
      if (index >= info.instruments || (arg & 0x80)) Expect(result == MGM_ERROR_BAD_ARGUMENT);
      break;
    }
    case 5: {
      mgm_sample s{};
      const uint32_t instrument = IndexOf(arg, info.instruments);
      mgm_get_sample(r.song, instrument, IndexOf(arg >> 2, 16), (arg & 0x80) ? nullptr : &s);
      if (instrument >= info.instruments) Expect(mgm_get_sample(r.song, instrument, 0, &s) == MGM_ERROR_BAD_ARGUMENT);
      break;
    }
    case 6: {
      mgm_pattern p{};
      const uint32_t pattern = IndexOf(arg, info.patterns);
      const int result = mgm_get_pattern(r.song, pattern, &p);
      if (pattern >= info.patterns) Expect(result == MGM_ERROR_BAD_ARGUMENT);
      Expect(mgm_get_pattern(r.song, 0, nullptr) == MGM_ERROR_BAD_ARGUMENT);
      break;
    }
    case 7: {
      mgm_cell cell{};
      const uint32_t pattern = IndexOf(arg, info.patterns);
      const uint32_t channel = IndexOf(arg >> 1, info.channels);
      const int result = mgm_get_cell(r.song, pattern, arg >> 2, channel, &cell);
      if (pattern >= info.patterns || channel >= info.channels) Expect(result == MGM_ERROR_BAD_ARGUMENT);
      Expect(mgm_get_cell(r.song, 0, 0, 0, nullptr) == MGM_ERROR_BAD_ARGUMENT);
      break;
    }
    case 8: mgm_set_channel_mute(r.song, IndexOf(arg, info.channels), arg & 1); break;
    case 9: mgm_set_repeat(r.song, static_cast<int32_t>(arg) - 8); break;
    case 10: {
      Expect(mgm_get_info(r.song, nullptr) == MGM_ERROR_BAD_ARGUMENT);
      Expect(mgm_get_state(r.song, nullptr) == MGM_ERROR_BAD_ARGUMENT);
      mgm_state state{};
      Expect(mgm_get_state(r.song, &state) == MGM_OK);
      Expect(state.position_seconds >= 0 && state.channels == info.channels);
      break;
    }
    case 11: {
      // The interpolation and a channel's volume, within their ranges and
      // beyond them.
      const int interpolation = (arg & 0x40) ? 3 : 1 << (arg & 3);
      const int taken = mgm_set_interpolation(r.song, interpolation);
      Expect(taken == ((arg & 0x40) ? MGM_ERROR_BAD_ARGUMENT : MGM_OK));
      const uint32_t channel = IndexOf(arg, info.channels);
      const uint32_t volume = (arg & 0x80) ? 65 + (arg >> 2 & 7) : (arg >> 2) & 63;
      const int result = mgm_set_channel_volume(r.song, channel, volume);
      Expect(result == ((channel >= info.channels || volume > 64) ? MGM_ERROR_BAD_ARGUMENT : MGM_OK));
      break;
    }
    default: {
      // A render into no buffer writes nothing.
      Expect(mgm_render_s16(r.song, nullptr, arg) == 0);
      Expect(mgm_render_f32(r.song, nullptr, arg) == 0);
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t ops = data[1] % 41;
  if (2 * ops > size - 2) ops = (size - 2) / 2;
  const uint8_t* op = data + 2;
  const uint8_t* module = op + 2 * ops;
  const size_t moduleSize = size - 2 - 2 * ops;
  const uint32_t rate = kRates[data[0] & 7];
  const mgm_options options{rate, (data[0] & 8) ? -1 : 0};
  mgm_error error{};
  static Run r;
  // A null record or null data are refused, never dereferenced.
  if (data[0] & 0x10) {
    Expect(mgm_open_memory(nullptr, moduleSize, &options, nullptr) == nullptr);
    Expect(mgm_open_file(nullptr, nullptr, &error) == nullptr && error.code == MGM_ERROR_BAD_ARGUMENT);
  }
  r.song = mgm_open_memory(module, moduleSize, (data[0] & 0x20) ? nullptr : &options, &error);
  const bool rateTaken = rate == 0 || (rate >= 8000 && rate <= 192000) || (data[0] & 0x20);
  if (r.song == nullptr) {
    Expect(error.code != MGM_OK && error.message[0] != '\0' && error.warnings == 0);
    Expect(rateTaken || error.code == MGM_ERROR_BAD_ARGUMENT);
    return 0;
  }
  Expect(rateTaken);
  Expect(mgm_get_info(r.song, &r.info) == MGM_OK);
  Expect(r.info.duration_seconds == -1 || r.info.duration_seconds >= 0);
  Expect((r.info.warnings == 0) == (r.info.warning[0] == '\0'));
  Expect(error.code == MGM_OK && error.warnings == r.info.warnings);
  r.framesLeft = kMaxFrames;
  for (size_t i = 0; i < ops; ++i) Operate(r, op[2 * i], op[2 * i + 1]);
  // Calls on no song.
  Expect(mgm_seek_seconds(nullptr, 1) == MGM_ERROR_BAD_ARGUMENT);
  Expect(mgm_seek_order(nullptr, 0, 0) == MGM_ERROR_BAD_ARGUMENT);
  Expect(mgm_get_info(nullptr, &r.info) == MGM_ERROR_BAD_ARGUMENT);
  Render(r, 31, false);
  mgm_close(r.song);
  return 0;
}
