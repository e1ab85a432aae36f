// LAME names itself in an MP3's ID3v2 TSSE frame (what players show as its
// encoder), and libsndfile has no string for it: the finished file's tag
// is written again with our program first, "xm-render 1.1.0 (LAME ...)".
#pragma once
#include <string>

// Rewrites the ID3v2.3 or 2.4 tag at the start of the MP3 file at `path`
// with `encoder` in its TSSE frame, the other frames as they were; a file
// without one (LAME wrote ID3v1 alone) gets an ID3v2.3 tag before it with
// the title, the comment (lines apart by '\n') and the encoder. A tag with
// unsynchronisation, an extended header or a footer is left as it is.
// False, with errno set, when the file could not be read or written again.
bool NameEncoderInMp3(const std::string& path, const std::string& encoder, const std::string& title,
                      const std::string& comment);
