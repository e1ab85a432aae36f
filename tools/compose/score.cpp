#include "tools/compose/score.h"

#include <cstdlib>
#include <map>
#include <sstream>

#include "tools/common/note_name.h"
#include "tools/compose/synth.h"

namespace {

enum class Block { None, Instrument, Track, Pattern };

// What an instrument's `wave` line asked for; synthesised when the block ends.
struct WaveRequest {
  std::string kind;
  std::vector<int> numbers;
  int amplitude = 48;
  int line = 0;
};

struct Parser {
  Score* score = nullptr;
  std::string* error = nullptr;
  int line = 0;
  Block block = Block::None;
  WaveRequest wave;
  std::map<std::string, int> instrumentIndex;  // name -> 1-based number
  std::map<std::string, int> trackIndex;
  std::map<std::string, int> patternIndex;
  bool orderHasLoop = false;
};

bool Fail(Parser* p, const std::string& message) {
  *p->error = "line " + std::to_string(p->line) + ": " + message;
  return false;
}

std::vector<std::string> SplitWords(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

bool ParseInt(const std::string& text, int low, int high, int* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  long parsed = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || parsed < low || parsed > high) return false;
  *value = static_cast<int>(parsed);
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "A0F", "047", "E60": effect number and parameter, or false.
bool ParseEffect(const std::string& text, uint8_t* effect, uint8_t* param) {
  if (text.size() != 3) return false;
  int number = -1;
  if (text[0] >= '0' && text[0] <= '9') number = text[0] - '0';
  if (text[0] >= 'A' && text[0] <= 'Z') number = text[0] - 'A' + 10;
  int high = HexDigit(text[1]);
  int low = HexDigit(text[2]);
  if (number < 0 || high < 0 || low < 0) return false;
  *effect = static_cast<uint8_t>(number);
  *param = static_cast<uint8_t>(high * 16 + low);
  return true;
}

// Volume-column parts: v0 ... v64 set the volume; v-x, v+x slide down and
// up; vdx, vux fine slides; vsx, vvx vibrato speed and depth; vpx panning;
// vlx, vrx panning slides; vmx tone portamento (x one hex digit).
bool ParseVolumeColumn(const std::string& text, uint8_t* volume) {
  if (text.size() < 2 || text[0] != 'v') return false;
  int value = 0;
  if (ParseInt(text.substr(1), 0, 64, &value)) {
    *volume = static_cast<uint8_t>(0x10 + value);
    return true;
  }
  if (text.size() != 3) return false;
  int digit = HexDigit(text[2]);
  if (digit < 0) return false;
  static const char kKinds[] = "-+dusvplrm";
  static const uint8_t kBases[] = {0x60, 0x70, 0x80, 0x90, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0, 0xF0};
  for (int k = 0; k < 10; ++k) {
    if (text[1] == kKinds[k]) {
      *volume = static_cast<uint8_t>(kBases[k] + digit);
      return true;
    }
  }
  return false;
}

// One row token of a track: parts joined by ':', then an optional "*n".
bool ParseRowToken(Parser* p, const std::string& token, ScoreTrack* track) {
  std::string body = token;
  int repeat = 1;
  size_t star = token.find('*');
  if (star != std::string::npos) {
    body = token.substr(0, star);
    if (!ParseInt(token.substr(star + 1), 1, 256, &repeat)) {
      return Fail(p, "bad repeat count in '" + token + "'");
    }
  }
  ScoreCell cell;
  bool hasNote = false;
  bool hasEffect = false;
  int explicitInstrument = -1;
  size_t start = 0;
  while (start <= body.size()) {
    size_t colon = body.find(':', start);
    std::string part = body.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    start = colon == std::string::npos ? body.size() + 1 : colon + 1;
    if (part == ".") continue;
    if (part == "off") {
      cell.note = 97;
      continue;
    }
    if (int note = NoteOfName(part); note != 0) {
      cell.note = static_cast<uint8_t>(note);
      hasNote = true;
      continue;
    }
    if (!part.empty() && part[0] == '@') {
      auto found = p->instrumentIndex.find(part.substr(1));
      if (found == p->instrumentIndex.end()) return Fail(p, "unknown instrument '" + part + "'");
      explicitInstrument = found->second;
      continue;
    }
    if (ParseVolumeColumn(part, &cell.volume)) continue;
    if (!hasEffect && ParseEffect(part, &cell.effect, &cell.param)) {
      hasEffect = true;
      continue;
    }
    return Fail(p, "cannot read '" + part + "' in '" + token + "'");
  }
  bool tonePortamento = hasEffect && (cell.effect == 3 || cell.effect == 5);
  if (explicitInstrument >= 0) {
    cell.instrument = static_cast<uint8_t>(explicitInstrument);
  } else if (hasNote && !tonePortamento) {
    cell.instrument = static_cast<uint8_t>(track->instrument);
  }
  for (int i = 0; i < repeat; ++i) track->rows.push_back(cell);
  return true;
}

bool ParseEnvelope(Parser* p, const std::vector<std::string>& words, ScoreEnvelope* envelope) {
  *envelope = ScoreEnvelope();
  size_t i = 1;
  for (; i < words.size(); ++i) {
    size_t colon = words[i].find(':');
    if (colon == std::string::npos) break;
    int x = 0;
    int y = 0;
    if (!ParseInt(words[i].substr(0, colon), 0, 65535, &x) ||
        !ParseInt(words[i].substr(colon + 1), 0, 64, &y)) {
      return Fail(p, "bad envelope point '" + words[i] + "'");
    }
    if (!envelope->x.empty() && x <= envelope->x.back()) {
      return Fail(p, "envelope points must move forward in time");
    }
    envelope->x.push_back(static_cast<uint16_t>(x));
    envelope->y.push_back(static_cast<uint16_t>(y));
  }
  int points = static_cast<int>(envelope->x.size());
  if (points < 2 || points > 12) return Fail(p, "an envelope has 2 ... 12 points");
  if (envelope->x[0] != 0) return Fail(p, "an envelope starts at tick 0");
  envelope->type = 1;
  for (; i < words.size(); ++i) {
    int a = 0;
    int b = 0;
    if (words[i] == "sustain" && i + 1 < words.size() && ParseInt(words[i + 1], 0, points - 1, &a)) {
      envelope->type |= 2;
      envelope->sustain = static_cast<uint8_t>(a);
      i += 1;
    } else if (words[i] == "loop" && i + 2 < words.size() && ParseInt(words[i + 1], 0, points - 1, &a) &&
               ParseInt(words[i + 2], a, points - 1, &b)) {
      envelope->type |= 4;
      envelope->loopStart = static_cast<uint8_t>(a);
      envelope->loopEnd = static_cast<uint8_t>(b);
      i += 2;
    } else {
      return Fail(p, "envelope options are 'sustain N' and 'loop START END'");
    }
  }
  return true;
}

bool FinishInstrument(Parser* p) {
  ScoreInstrument& instrument = p->score->instruments.back();
  const WaveRequest& w = p->wave;
  const std::vector<int>& n = w.numbers;
  auto count = [&](size_t wanted) { return n.size() == wanted; };
  uint8_t defaultLoop = 1;
  if (w.kind == "pulse" && count(2)) {
    instrument.data = SynthesisePulse(n[0], n[1], w.amplitude);
  } else if (w.kind == "saw" && count(1)) {
    instrument.data = SynthesiseSaw(n[0], w.amplitude);
  } else if (w.kind == "triangle" && count(1)) {
    instrument.data = SynthesiseTriangle(n[0], w.amplitude);
  } else if (w.kind == "noise" && (count(2) || count(3))) {
    int decay = count(3) ? n[2] : 0;
    instrument.data = SynthesiseNoise(n[0], w.amplitude, static_cast<uint32_t>(n[1]), decay);
    if (decay > 0) defaultLoop = 0;
  } else if (w.kind == "kick" && count(3)) {
    instrument.data = SynthesiseKick(n[0], w.amplitude, n[1], n[2]);
    defaultLoop = 0;
  } else {
    p->line = w.line;
    return Fail(p, "instrument '" + instrument.name +
                       "' needs a wave: pulse LEN HIGH, saw LEN, triangle LEN, noise LEN SEED [DECAY] or "
                       "kick LEN START END");
  }
  if (!instrument.loopGiven) instrument.loopType = defaultLoop;
  uint32_t length = static_cast<uint32_t>(instrument.data.size());
  if (instrument.loopType == 0) {
    instrument.loopStart = 0;
    instrument.loopLength = 0;
  } else {
    if (instrument.loopLength == 0) instrument.loopLength = length - instrument.loopStart;
    if (instrument.loopStart + instrument.loopLength > length) {
      p->line = w.line;
      return Fail(p, "the loop of '" + instrument.name + "' runs past the sample's end");
    }
  }
  return true;
}

bool EndBlock(Parser* p) {
  Block ended = p->block;
  p->block = Block::None;
  if (ended == Block::Instrument) return FinishInstrument(p);
  if (ended == Block::Pattern) {
    // Channels without a line stay empty; a track shorter than the pattern
    // was refused when its channel line was read.
  }
  return true;
}

bool ParseInstrumentLine(Parser* p, const std::vector<std::string>& words) {
  ScoreInstrument& instrument = p->score->instruments.back();
  const std::string& key = words[0];
  int value = 0;
  if (key == "wave") {
    if (words.size() < 2) return Fail(p, "wave needs a kind");
    p->wave.kind = words[1];
    p->wave.numbers.clear();
    p->wave.line = p->line;
    for (size_t i = 2; i < words.size(); ++i) {
      if (!ParseInt(words[i], 0, 1 << 20, &value)) return Fail(p, "bad wave number '" + words[i] + "'");
      p->wave.numbers.push_back(value);
    }
    if (p->wave.numbers.empty() || p->wave.numbers[0] < 2 || p->wave.numbers[0] > 65536) {
      return Fail(p, "a wave is 2 ... 65536 samples long");
    }
    return true;
  }
  if (key == "amplitude" && words.size() == 2 && ParseInt(words[1], 1, 127, &value)) {
    p->wave.amplitude = value;
  } else if (key == "loop" && words.size() >= 2) {
    static const char* const kLoops[] = {"none", "forward", "pingpong"};
    int type = -1;
    for (int t = 0; t < 3; ++t) {
      if (words[1] == kLoops[t]) type = t;
    }
    if (type < 0) return Fail(p, "loop is none, forward or pingpong");
    instrument.loopType = static_cast<uint8_t>(type);
    instrument.loopGiven = true;
    int loopStart = 0;
    int loopLength = 0;
    if (words.size() == 4 && ParseInt(words[2], 0, 65535, &loopStart) && ParseInt(words[3], 1, 65536, &loopLength)) {
      instrument.loopStart = static_cast<uint32_t>(loopStart);
      instrument.loopLength = static_cast<uint32_t>(loopLength);
    } else if (words.size() != 2) {
      return Fail(p, "loop KIND [START LENGTH]");
    }
  } else if (key == "volume" && words.size() == 2 && ParseInt(words[1], 0, 64, &value)) {
    instrument.volume = static_cast<uint8_t>(value);
  } else if (key == "panning" && words.size() == 2 && ParseInt(words[1], 0, 255, &value)) {
    instrument.panning = static_cast<uint8_t>(value);
  } else if (key == "relnote" && words.size() == 2 && ParseInt(words[1], -96, 96, &value)) {
    instrument.relativeNote = static_cast<int8_t>(value);
  } else if (key == "finetune" && words.size() == 2 && ParseInt(words[1], -128, 127, &value)) {
    instrument.finetune = static_cast<int8_t>(value);
  } else if (key == "fadeout" && words.size() == 2 && ParseInt(words[1], 0, 4095, &value)) {
    instrument.fadeout = static_cast<uint16_t>(value);
  } else if (key == "volenv") {
    return ParseEnvelope(p, words, &instrument.volEnvelope);
  } else if (key == "panenv") {
    return ParseEnvelope(p, words, &instrument.panEnvelope);
  } else if (key == "autovib" && words.size() == 8) {
    static const char* const kTypes[] = {"sine", "square", "rampdown", "rampup"};
    int type = -1;
    for (int t = 0; t < 4; ++t) {
      if (words[1] == kTypes[t]) type = t;
    }
    int sweep = 0;
    int depth = 0;
    int rate = 0;
    if (type < 0 || words[2] != "sweep" || !ParseInt(words[3], 0, 255, &sweep) || words[4] != "depth" ||
        !ParseInt(words[5], 0, 15, &depth) || words[6] != "rate" || !ParseInt(words[7], 0, 63, &rate)) {
      return Fail(p, "autovib TYPE sweep N depth N rate N");
    }
    instrument.vibType = static_cast<uint8_t>(type);
    instrument.vibSweep = static_cast<uint8_t>(sweep);
    instrument.vibDepth = static_cast<uint8_t>(depth);
    instrument.vibRate = static_cast<uint8_t>(rate);
  } else {
    return Fail(p, "unknown or malformed instrument line '" + key + "'");
  }
  return true;
}

// A channel line: CH ITEM ...; an item is a track name (with optional
// "*n" repeat and "%v" volume for its notes that name none), "~n" for n
// empty rows, "@instrument" to play the notes of the items after it with
// that instrument, an inline row token with its length ("D-4:037/16"), or
// ">n" to delay the whole line by n rows (its last n rows are dropped: an
// echo).
bool ParsePatternLine(Parser* p, const std::vector<std::string>& words) {
  ScorePattern& pattern = p->score->patterns.back();
  int channel = 0;
  if (!ParseInt(words[0], 1, p->score->channels, &channel)) {
    return Fail(p, "a pattern line starts with a channel number 1 ... " + std::to_string(p->score->channels));
  }
  std::vector<ScoreCell> rows;
  ScoreTrack inlineTrack;
  int delay = 0;
  for (size_t i = 1; i < words.size(); ++i) {
    std::string item = words[i];
    if (item[0] == '>') {
      if (!ParseInt(item.substr(1), 1, pattern.rows - 1, &delay)) return Fail(p, "bad delay '" + item + "'");
      continue;
    }
    if (item[0] == '@') {
      auto found = p->instrumentIndex.find(item.substr(1));
      if (found == p->instrumentIndex.end()) return Fail(p, "unknown instrument '" + item + "'");
      inlineTrack.instrument = found->second;
      continue;
    }
    if (size_t slash = item.find('/'); slash != std::string::npos) {
      int length = 0;
      if (!ParseInt(item.substr(slash + 1), 1, 256, &length)) return Fail(p, "bad length in '" + item + "'");
      inlineTrack.rows.clear();
      if (!ParseRowToken(p, item.substr(0, slash), &inlineTrack)) return false;
      rows.insert(rows.end(), inlineTrack.rows.begin(), inlineTrack.rows.end());
      rows.insert(rows.end(), length - 1, ScoreCell());
      continue;
    }
    // Suffixes "*n" and "%v", in either order.
    int volume = -1;
    int repeat = 1;
    size_t suffix = item.find_first_of("*%", 1);
    std::string suffixes = suffix == std::string::npos ? "" : item.substr(suffix);
    item = item.substr(0, suffix);
    while (!suffixes.empty()) {
      size_t next = suffixes.find_first_of("*%", 1);
      std::string number = suffixes.substr(1, next == std::string::npos ? std::string::npos : next - 1);
      bool good = suffixes[0] == '*' ? ParseInt(number, 1, 256, &repeat) : ParseInt(number, 0, 64, &volume);
      if (!good) return Fail(p, "bad suffix in '" + words[i] + "'");
      suffixes = next == std::string::npos ? "" : suffixes.substr(next);
    }
    if (item[0] == '~') {
      int silent = 0;
      if (!ParseInt(item.substr(1), 1, 256, &silent)) return Fail(p, "bad rest '" + item + "'");
      for (int r = 0; r < repeat; ++r) rows.insert(rows.end(), silent, ScoreCell());
      continue;
    }
    auto found = p->trackIndex.find(item);
    if (found == p->trackIndex.end()) return Fail(p, "unknown track '" + item + "'");
    std::vector<ScoreCell> trackRows = p->score->tracks[found->second].rows;
    for (ScoreCell& cell : trackRows) {
      if (inlineTrack.instrument != 0 && cell.instrument != 0) {
        cell.instrument = static_cast<uint8_t>(inlineTrack.instrument);
      }
      if (volume >= 0 && cell.note >= 1 && cell.note <= 96 && cell.volume == 0) {
        cell.volume = static_cast<uint8_t>(0x10 + volume);
      }
    }
    for (int r = 0; r < repeat; ++r) rows.insert(rows.end(), trackRows.begin(), trackRows.end());
  }
  if (static_cast<int>(rows.size()) != pattern.rows) {
    return Fail(p, "channel " + std::to_string(channel) + " of pattern '" + pattern.name + "' has " +
                       std::to_string(rows.size()) + " rows, the pattern " + std::to_string(pattern.rows));
  }
  rows.insert(rows.begin(), delay, ScoreCell());
  for (int r = 0; r < pattern.rows; ++r) {
    pattern.cells[r * p->score->channels + (channel - 1)] = rows[r];
  }
  return true;
}

bool ParseOrderLine(Parser* p, const std::vector<std::string>& words) {
  for (size_t i = 1; i < words.size(); ++i) {
    if (words[i] == "loop") {
      if (p->orderHasLoop) return Fail(p, "the order list has one loop point");
      p->orderHasLoop = true;
      p->score->restart = static_cast<int>(p->score->order.size());
      continue;
    }
    auto found = p->patternIndex.find(words[i]);
    if (found == p->patternIndex.end()) return Fail(p, "unknown pattern '" + words[i] + "'");
    p->score->order.push_back(found->second);
  }
  return true;
}

bool ParseLine(Parser* p, const std::vector<std::string>& words) {
  const std::string& key = words[0];
  Score* score = p->score;
  int value = 0;
  bool topLevel = key == "title" || key == "speed" || key == "bpm" || key == "channels" ||
                  key == "instrument" || key == "track" || key == "pattern" || key == "order";
  if (!topLevel) {
    switch (p->block) {
      case Block::Instrument: return ParseInstrumentLine(p, words);
      case Block::Pattern: return ParsePatternLine(p, words);
      case Block::Track:
        for (const std::string& token : words) {
          if (token == "|") continue;
          if (!ParseRowToken(p, token, &score->tracks.back())) return false;
        }
        return true;
      case Block::None: return Fail(p, "unknown keyword '" + key + "'");
    }
  }
  if (!EndBlock(p)) return false;
  if (key == "title") {
    // The rest of the line as written, single spaces between words.
    score->title.clear();
    for (size_t i = 1; i < words.size(); ++i) score->title += (i > 1 ? " " : "") + words[i];
    if (score->title.size() > 20) return Fail(p, "a title has at most 20 characters");
  } else if (key == "speed" && words.size() == 2 && ParseInt(words[1], 1, 31, &value)) {
    score->speed = value;
  } else if (key == "bpm" && words.size() == 2 && ParseInt(words[1], 32, 255, &value)) {
    score->bpm = value;
  } else if (key == "channels" && words.size() == 2 && ParseInt(words[1], 1, 32, &value)) {
    if (!score->patterns.empty()) return Fail(p, "channels comes before the patterns");
    score->channels = value;
  } else if (key == "instrument" && words.size() == 2) {
    if (p->instrumentIndex.count(words[1])) return Fail(p, "instrument '" + words[1] + "' defined twice");
    if (score->instruments.size() >= 128) return Fail(p, "at most 128 instruments");
    score->instruments.emplace_back();
    score->instruments.back().name = words[1];
    p->instrumentIndex[words[1]] = static_cast<int>(score->instruments.size());
    p->wave = WaveRequest();
    p->block = Block::Instrument;
  } else if (key == "track" && (words.size() == 2 || words.size() == 3)) {
    if (p->trackIndex.count(words[1])) return Fail(p, "track '" + words[1] + "' defined twice");
    ScoreTrack track;
    track.name = words[1];
    if (words.size() == 3) {
      auto found = p->instrumentIndex.find(words[2]);
      if (found == p->instrumentIndex.end()) return Fail(p, "unknown instrument '" + words[2] + "'");
      track.instrument = found->second;
    }
    p->trackIndex[track.name] = static_cast<int>(score->tracks.size());
    score->tracks.push_back(track);
    p->block = Block::Track;
  } else if (key == "pattern" && words.size() == 3 && ParseInt(words[2], 1, 256, &value)) {
    if (score->channels == 0) return Fail(p, "channels must be given before the first pattern");
    if (p->patternIndex.count(words[1])) return Fail(p, "pattern '" + words[1] + "' defined twice");
    ScorePattern pattern;
    pattern.name = words[1];
    pattern.rows = value;
    pattern.cells.resize(static_cast<size_t>(value) * score->channels);
    p->patternIndex[pattern.name] = static_cast<int>(score->patterns.size());
    score->patterns.push_back(pattern);
    p->block = Block::Pattern;
  } else if (key == "order") {
    return ParseOrderLine(p, words);
  } else {
    return Fail(p, "malformed '" + key + "' line");
  }
  return true;
}

}  // namespace

bool ParseScore(const std::string& text, Score* score, std::string* error) {
  *score = Score();
  Parser parser;
  parser.score = score;
  parser.error = error;
  std::istringstream in(text);
  std::string raw;
  while (std::getline(in, raw)) {
    parser.line += 1;
    size_t hash = raw.find('#');
    // '#' starts a comment unless it is the sharp of a note such as C#4.
    while (hash != std::string::npos && hash > 0 && raw[hash - 1] >= 'A' && raw[hash - 1] <= 'G' &&
           hash + 1 < raw.size() && raw[hash + 1] >= '0' && raw[hash + 1] <= '7') {
      hash = raw.find('#', hash + 1);
    }
    std::vector<std::string> words = SplitWords(hash == std::string::npos ? raw : raw.substr(0, hash));
    if (words.empty()) continue;
    if (!ParseLine(&parser, words)) return false;
  }
  parser.line += 1;
  if (!EndBlock(&parser)) return false;
  if (score->channels == 0) return Fail(&parser, "no channels given");
  if (score->order.empty()) return Fail(&parser, "no order list");
  if (score->order.size() > 256) return Fail(&parser, "at most 256 orders");
  return true;
}
