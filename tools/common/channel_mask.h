// Choosing channels of the loaded song: --mute and --solo.
#pragma once
#include <string>
#include <vector>

// "1,3-4" (channels counted from 1) to one flag per channel of a song with
// `channels` channels; false with *error set for a malformed list or a
// channel the song does not have.
bool ParseChannelList(const std::string& text, int channels, std::vector<bool>* chosen,
                      std::string* error);
// Silences the flagged channels of gSong for good: their cells lose note,
// instrument and volume column, so no voice ever starts there. The effect
// column stays, so jumps, breaks, tempo, global volume and pattern loops
// keep the song's course and timing.
void SilenceChannels(const std::vector<bool>& silent);
