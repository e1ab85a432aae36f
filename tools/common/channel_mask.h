// Choosing channels of the loaded song: --mute and --solo.
#pragma once
#include <string>
#include <vector>

// "1,3-4" (channels counted from 1) to one flag per channel of a song with
// `channels` channels; false with *error set for a malformed list or a
// channel the song does not have.
bool ParseChannelList(const std::string& text, int channels, std::vector<bool>* chosen,
                      std::string* error);
