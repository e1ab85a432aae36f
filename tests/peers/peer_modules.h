// Built modules for the peer comparison, each with the check it needs.
//
// A file named *_modules.cpp in this folder adds its set with
//   const bool kAdded = AddPeerModules(MySetOfModules);
// where MySetOfModules returns a std::vector<PeerModule>. The program
// write-peer-modules writes every module of every set, and checks.txt
// naming each module's check, into one folder for peer_compare.py.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/module_builder.h"

enum class PeerCheck {
  // Length and loudness over time follow at least one peer.
  FollowPeers,
  // A self-checking module: the left channel's loudness follows the right's.
  LeftFollowsRight,
  // Length as FollowPeers, and the pitch over time follows at least one
  // peer (for modules that sound one note at a time).
  PitchFollowsPeers,
  // As FollowPeers, and the pitch over time (of a module playing one tone
  // at a time) follows at least one peer's too.
  FollowPeersPitch,
  // Notes that vary at random (volume and pan swing): the level's and the
  // balance's mean and spread follow at least one peer's.
  SwingFollowsPeers,
};

struct PeerModule {
  std::string name;  // the file name without its extension: letters, digits, '-' and '_'
  PeerCheck check;
  XmModule module;
  // When set, applied to the built image before it is written (an older
  // layout, a cut).
  std::vector<uint8_t> (*rewrite)(const std::vector<uint8_t>& image) = nullptr;
  // A module of another format: its image, written as NAME.extension
  // instead of `module`.
  std::vector<uint8_t> image{};
  std::string extension = "xm";
};

bool AddPeerModules(std::vector<PeerModule> (*make)());
