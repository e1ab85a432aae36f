// Built modules for the peer comparison, each with the check it needs.
//
// A file named *_modules.cpp in this folder adds its set with
//   const bool kAdded = AddPeerModules(MySetOfModules);
// where MySetOfModules returns a std::vector<PeerModule>. The program
// write-peer-modules writes every module of every set, and checks.txt
// naming each module's check, into one folder for peer_compare.py.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "tests/support/mod_builder.h"
#include "tests/support/module_builder.h"

enum class PeerCheck {
  // Length and loudness over time follow at least one peer.
  FollowPeers,
  // A self-checking module: the left channel's loudness follows the right's.
  LeftFollowsRight,
};

struct PeerModule {
  std::string name;  // the file name without its extension: letters, digits, '-' and '_'
  PeerCheck check;
  XmModule module;
  // Another format's image, written as it is with its extension ("mod"),
  // in place of the XM module.
  std::string extension = "xm";
  std::vector<uint8_t> image{};
};

inline PeerModule ModPeerModule(std::string name, PeerCheck check, const ModModule& module) {
  return {std::move(name), check, XmModule{}, "mod", BuildMod(module)};
}

bool AddPeerModules(std::vector<PeerModule> (*make)());
