/*
 * Finds the first option the program does not know and words a one-line answer to it.
 * StrangeOptionMessage cuts each argument into a name and an attached value, passes over the names
 * the CLI::App knows, and looks the others up in two tables: PeerOptions, whose functions
 * translate the value into our spelling, and NotOursOptions, which holds reasons. PeerOptions is
 * searched first, and a name in neither table gets a general message.
 */
#include "tools/xm-render/peer_options.h"

#include <cmath>
#include <cstdlib>
#include <functional>

namespace {

// One spelling of the peers: what ours is, given the value that came with
// it ("" when none did).
struct PeerOption {
  std::vector<const char*> spellings;
  // Says whether the next argument may be read as this option's value; without it ours is called
  // with "".
  bool takesValue;
  // Returns a fragment that is set between "did you mean " and "?", so it carries no end mark of
  // its own.
  std::function<std::string(const std::string& value)> ours;
};

// Keeps the suggestion readable when the value is missing: a bare "-f" at the end gives "--rate
// HZ".
std::string Or(const std::string& value, const char* placeholder) {
  return value.empty() ? placeholder : value;
}

// xmp counts channels from 0, we from 1: "0,2-4" is our "1,3-5".
std::string ChannelsFromOne(const std::string& list) {
  std::string out;
  std::string number;
  // Converts the digits gathered so far as one number, so "9-10" becomes "10-11". With none
  // gathered it adds nothing, as between two separators in a row.
  auto flush = [&] {
    if (number.empty()) return;
    out += std::to_string(std::strtol(number.c_str(), nullptr, 10) + 1);
    number.clear();
  };
  for (char c : list) {
    if (c >= '0' && c <= '9') {
      number += c;
    } else {
      flush();
      out += c;
    }
  }
  // A number at the end of the list has no separator after it to flush it.
  flush();
  return out;
}

// openmpt123's --gain in dB as our 2 dB steps below unity.
std::string VolumeOfGain(const std::string& value) {
  char* end = nullptr;
  const double db = std::strtod(value.c_str(), &end);
  // No value, or characters left after the number as in "6x", gives the general form instead of a
  // wrong figure.
  if (value.empty() || *end != '\0') return "--volume 0-25 (2 dB steps, 25 is unity)";
  // -6 dB is 3 steps down, so 22. Halves round away from zero: -3 dB is -1.5 steps, taken as -2,
  // so 23; +1 dB gives 26 and is answered with the loudest.
  long volume = 25 + std::lround(db / 2);
  if (volume > 25) return "--volume 25 (unity, the loudest)";
  // Gains too low for the scale end at its bottom: -60 dB gives -5, then 0.
  if (volume < 0) volume = 0;
  return "--volume " + std::to_string(volume);
}

// openmpt123's --repeat counts the passes after the first; -1 is for ever.
std::string LoopsOfRepeat(const std::string& value) {
  char* end = nullptr;
  const long repeat = std::strtol(value.c_str(), &end, 10);
  if (value.empty() || *end != '\0') return "--loops N (N passes)";
  if (repeat < 0) return "--seconds S (a song played for ever has no end to write)";
  // "--repeat 2" plays the song three times, so it becomes "--loops 3".
  return "--loops " + std::to_string(repeat + 1);
}

// xmp's -i names its kinds; openmpt123's --filter counts the points read.
std::string InterpolationOfXmp(const std::string& value) {
  if (value == "nearest" || value == "linear") return "--interpolation " + value;
  if (value == "spline") return "--interpolation cubic";
  return "--interpolation nearest|linear|cubic|sinc";
}

std::string InterpolationOfTaps(const std::string& value) {
  // Indexed by taps - 1, so 4 finds "cubic" at 3. The empty entries are fillers that the test
  // below never lets through.
  const char* kinds[] = {"nearest", "linear", "", "cubic", "", "", "", "sinc"};
  const long taps = std::strtol(value.c_str(), nullptr, 10);
  if (taps == 1 || taps == 2 || taps == 4 || taps == 8) return std::string("--interpolation ") + kinds[taps - 1];
  return "--interpolation nearest|linear|cubic|sinc";
}

const std::vector<PeerOption>& PeerOptions() {
  // Built at the first call and kept until the program ends, so the pointers Find returns into it
  // stay valid.
  static const std::vector<PeerOption> options = {
      {{"-f", "--frequency", "--samplerate"}, true, [](const std::string& v) { return "--rate " + Or(v, "HZ"); }},
      {{"-o", "--output-file", "--output"}, true,
       [](const std::string& v) { return "\"xm-render IN " + Or(v, "OUT") + "\" (OUT after the module)"; }},
      {{"-c", "--stdout"}, false, [](const std::string&) { return std::string("\"xm-render IN -\" (a WAV on standard output)"); }},
      {{"-a", "--amplify"}, true,
       [](const std::string&) { return std::string("--volume 0-25 (2 dB steps, 25 is unity)"); }},
      {{"--gain"}, true, VolumeOfGain},
      {{"-l", "--loop"}, false, [](const std::string&) { return std::string("--loops N (N passes)"); }},
      {{"--repeat"}, true, LoopsOfRepeat},
      {{"-t", "--time", "--end-time"}, true, [](const std::string& v) { return "--seconds " + Or(v, "S"); }},
      {{"-s", "--start"}, true, [](const std::string& v) { return "--start-order " + Or(v, "N"); }},
      {{"--subsong", "--seek"}, true,
       [](const std::string&) { return std::string("--start-order N (the song from an order)"); }},
      {{"-M"}, true, [](const std::string& v) { return "--mute " + (v.empty() ? "LIST" : ChannelsFromOne(v)); }},
      {{"-S"}, true, [](const std::string& v) { return "--solo " + (v.empty() ? "LIST" : ChannelsFromOne(v)); }},
      {{"--float"}, false, [](const std::string&) { return std::string("--format f32"); }},
      {{"--no-float", "-b", "--bits"}, false, [](const std::string&) { return std::string("--format s16"); }},
      {{"--output-type"}, true, [](const std::string& v) { return "--kind " + Or(v, "KIND"); }},
      {{"-i"}, true, InterpolationOfXmp},
      {{"--filter"}, true, InterpolationOfTaps},
      {{"-V"}, false, [](const std::string&) { return std::string("--version"); }},
  };
  return options;
}

// Spellings of the peers for what xm-render does not do: why not.
struct NotOurs {
  std::vector<const char*> spellings;
  bool takesValue;
  const char* why;
};

const std::vector<NotOurs>& NotOursOptions() {
  static const std::vector<NotOurs> options = {
      {{"-m", "--mono"}, false, "xm-render writes stereo only"},
      {{"--channels"}, true, "xm-render writes stereo only"},
      {{"--stereo", "-P", "--pan", "--default-pan"}, true,
       "xm-render keeps the module's own panning and stereo separation"},
      {{"--tempo", "--pitch"}, true, "xm-render plays the song at its own tempo and pitch"},
      {{"-v", "--verbose"}, false, "xm-render prints its summary unless -q"},
      {{"--render", "--batch"}, false, "xm-render renders each module it is given"},
      {{"--force"}, false, "xm-render replaces an output already (a module never)"},
  };
  return options;
}

// Serves both tables, as it needs nothing of an entry but its spellings. The first match wins, and
// nullptr means none.
template <typename Table>
const typename Table::value_type* Find(const Table& table, const std::string& name) {
  for (const auto& entry : table) {
    for (const char* spelling : entry.spellings) {
      if (name == spelling) return &entry;
    }
  }
  return nullptr;
}

}  // namespace

std::string StrangeOptionMessage(const CLI::App& app, const std::vector<std::string>& arguments) {
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (a == "--") break;
    // Skips file names and a lone "-", which stands for standard input or output.
    if (a.size() < 2 || a[0] != '-') continue;
    const bool isLong = a[1] == '-';
    // "--name=value", "-fVALUE" or "-f VALUE".
    const size_t split = isLong ? a.find('=') : 2;
    const std::string name = a.substr(0, split);
    std::string attached = split < a.size() ? a.substr(split + (isLong ? 1 : 0)) : "";
    // Lets "-f=44100" give the same value as "-f44100".
    if (!isLong && attached.size() > 0 && attached[0] == '=') attached.erase(0, 1);
    const CLI::Option* ours = app.get_option_no_throw(name);
    if (ours != nullptr) {
      // Our option's value is no option of its own.
      if (attached.empty() && split >= a.size() && ours->get_items_expected_min() > 0) ++i;
      continue;
    }
    auto valueOf = [&](bool takesValue) {
      if (!takesValue) return std::string();
      // An attached value goes before the next argument, which is used as it stands; at the end of
      // the line the value is "".
      if (!attached.empty()) return attached;
      return i + 1 < arguments.size() ? arguments[i + 1] : std::string();
    };
    const std::string program = app.get_name();
    if (const PeerOption* peer = Find(PeerOptions(), name)) {
      return name + " is not an option; did you mean " + peer->ours(valueOf(peer->takesValue)) + "?";
    }
    if (const NotOurs* other = Find(NotOursOptions(), name)) {
      return name + " is not an option; " + other->why;
    }
    return name + " is not an option (" + program + " --help lists them)";
  }
  return "";
}
