// What the IT loader asks of the IT rules.
#pragma once

namespace mgm {

struct Song;

// The song's playing state as at its start: channel volumes and pans from
// the header, no voice sounding, the generator seeded from the song.
void StartItSong(Song& song);

}  // namespace mgm
