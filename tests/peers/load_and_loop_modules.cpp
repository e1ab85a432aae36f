// Loading and pattern-loop behaviours where xmp and openmpt123 agree (for a
// header BPM above 255, openmpt123 plays what xmp refuses), each module saved
// as FT2 saves it: the stated pattern header length, the row a pattern hands
// to the next after a loop, loops of several channels that restart each
// other, F00 in the middle of a song and a header BPM above 255.
#include <cstdint>
#include <vector>

#include "tests/peers/peer_modules.h"
#include "tests/support/song_end_modules.h"

namespace {

using song_end_detail::Effect;
using song_end_detail::Module;
using song_end_detail::Notes;

constexpr uint8_t E = 0x0E;

// A pattern of `rows` rows with a note every two rows on channel 0, louder
// along the pattern.
XmPattern Short(int rows, int base, std::vector<XmEvent> extra = {}) {
  XmPattern p{.rows = static_cast<uint16_t>(rows)};
  for (int row = 0; row < rows; row += 2) {
    uint8_t volume = static_cast<uint8_t>(0x10 + (base + 5 * row) % 61 + 4);
    p.events.push_back({row, 0, {.note = static_cast<uint8_t>(49 + row % 12), .instrument = 1, .volume = volume}});
  }
  p.events.insert(p.events.end(), extra.begin(), extra.end());
  return p;
}

std::vector<PeerModule> LoadAndLoopModules() {
  std::vector<PeerModule> modules;
  // xmp plays FT2's quirks only for modules saved by FT2.
  auto add = [&modules](const char* name, XmModule m) {
    m.tracker = "FastTracker v2.00";
    modules.push_back({name, PeerCheck::FollowPeers, m});
  };

  // Pattern headers 20 and 9 + 40 bytes long: the cells follow the stated
  // length (we used to read the padding as cells and lose the instrument).
  XmModule header = Module({0, 1}, {Notes(0), Notes(20)});
  header.patterns[0].headerLength = 20;
  header.patterns[1].headerLength = 49;
  add("load-pattern-header-length", header);

  // E60 at row 4, E61 at row 6: after the loop the pattern runs out and the
  // next one starts at row 4, the row the loop last jumped to.
  add("loop-next-pattern-starts-at-the-loop-row",
      Module({0, 1, 2}, {Notes(0, {Effect(4, 1, E, 0x60), Effect(6, 1, E, 0x61)}), Notes(20), Notes(40)}));

  // The loop start row (5) is set in a 12-row pattern; a loop in a 4-row
  // pattern jumps back to it: that ends the short pattern.
  add("loop-to-a-row-past-the-pattern",
      Module({0, 1, 1}, {Short(12, 0, {Effect(2, 1, E, 0x61), Effect(5, 1, E, 0x60), Effect(6, 1, E, 0x61)}),
                         Short(4, 30, {Effect(2, 1, E, 0x61)})}));

  // One channel's count re-armed by another E6x of the same channel: row 4
  // (E63) restarts the loop that row 3 (E62) used up, for ever; the pass
  // ends when row 4 comes again with no loop running.
  add("loop-rearmed-never-finishes",
      Module({0, 1}, {Short(10, 0, {Effect(3, 1, E, 0x62), Effect(4, 1, E, 0x63), Effect(8, 1, E, 0x63),
                                     Effect(7, 2, E, 0x62)}),
                      Short(8, 20)}));
  add("loop-rearmed-by-the-next-row",
      Module({0, 1}, {Short(10, 10, {Effect(3, 1, E, 0x62), Effect(4, 1, E, 0x62)}), Short(8, 20)}));

  // Loops of two channels nested and overlapping: channel 2 loops rows 3
  // ... 7 once inside channel 1's loops of rows 3 ... 5 and 5 ... 7.
  add("loop-two-channels-overlapping",
      Module({0, 1}, {Short(9, 0, {Effect(3, 2, E, 0x61), Effect(5, 1, E, 0x60), Effect(7, 1, E, 0x63),
                                    Effect(3, 1, E, 0x60)}),
                      Notes(20)}));

  // F00 on row 8 of the first order and row 0 of the last: ignored, the
  // song plays on at its speed to its end.
  add("speed-f00-mid-song",
      Module({0, 1, 2}, {Notes(0, {Effect(8, 1, 0x0F, 0x00)}), Notes(20), Notes(40, {Effect(0, 2, 0x0F, 0x00)})}));

  // A header BPM of 300 and one of 2000: played at 300 and at 1000 as
  // openmpt123 plays them (FT2 stores at most 255; xmp refuses both).
  XmModule fast = Module({0, 1}, {Notes(0), Notes(20)});
  fast.bpm = 300;
  add("load-header-bpm-300", fast);
  fast.bpm = 2000;
  add("load-header-bpm-2000", fast);

  return modules;
}

const bool kAdded = AddPeerModules(LoadAndLoopModules);

}  // namespace
