// The song-end cases: the length of one pass follows the peers.
#include "tests/support/song_end_modules.h"

#include "tests/peers/peer_modules.h"

namespace {

std::vector<PeerModule> SongEndModules() {
  std::vector<PeerModule> modules;
  for (SongEndCase& c : SongEndCases()) modules.push_back({c.name, PeerCheck::FollowPeers, c.module});
  return modules;
}

const bool kAdded = AddPeerModules(SongEndModules);

}  // namespace
