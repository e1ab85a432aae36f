// write-peer-modules FOLDER: writes every built peer module into FOLDER, and
// FOLDER/checks.txt with one "NAME.EXT CHECK" line per module.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/peers/peer_modules.h"

namespace {

std::vector<std::vector<PeerModule> (*)()>& Sets() {
  static std::vector<std::vector<PeerModule> (*)()> sets;
  return sets;
}

bool GoodName(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

const char* CheckName(PeerCheck check) {
  switch (check) {
    case PeerCheck::LeftFollowsRight: return "left-follows-right";
    case PeerCheck::PitchFollowsPeers: return "pitch";
    case PeerCheck::FollowPeersPitch: return "peers-pitch";
    case PeerCheck::SwingFollowsPeers: return "swing";
    default: return "peers";
  }
}

}  // namespace

bool AddPeerModules(std::vector<PeerModule> (*make)()) {
  Sets().push_back(make);
  return true;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write-peer-modules FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "write-peer-modules: cannot create %s: %s\n", argv[1], error.message().c_str());
    return 1;
  }
  std::set<std::string> names;
  std::ofstream checks(folder / "checks.txt", std::ios::trunc);
  checks << "# Written by write-peer-modules: module and check, one a line.\n";
  for (auto make : Sets()) {
    for (const PeerModule& m : make()) {
      if (!GoodName(m.name) || !names.insert(m.name).second) {
        std::fprintf(stderr, "write-peer-modules: bad or repeated name \"%s\"\n", m.name.c_str());
        return 1;
      }
      const std::vector<uint8_t> built = m.image.empty() ? BuildXm(m.module) : m.image;
      const std::vector<uint8_t> image = m.rewrite != nullptr ? m.rewrite(built) : built;
      const std::string file = m.name + "." + m.extension;
      std::ofstream out(folder / file, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
      if (!out) {
        std::fprintf(stderr, "write-peer-modules: cannot write %s\n", file.c_str());
        return 1;
      }
      checks << file << " " << CheckName(m.check) << "\n";
    }
  }
  if (!checks.flush()) {
    std::fprintf(stderr, "write-peer-modules: cannot write checks.txt\n");
    return 1;
  }
  std::printf("write-peer-modules: %zu modules in %s\n", names.size(), argv[1]);
  return 0;
}
