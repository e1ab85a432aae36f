/*
 * Reads an MP3 file whole, rebuilds the ID3v2 tag at its start in memory with the encoder's name
 * in TSSE, and writes the new tag and the audio back to the same path. NameEncoderInMp3 walks the
 * old frames, replacing the first TSSE and copying the others, and its frame lambda appends to one
 * buffer whose final length goes into the tag header. A return before the file is opened for
 * writing leaves it untouched; true from there means the tag was left alone.
 */
#include "tools/xm-render/mp3_encoder_tag.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "tools/common/output_file.h"

namespace {

// Reads 28 bits, 7 from each byte with the top bit dropped: 00 00 02 01 is 2 * 128 + 1 = 257.
uint32_t SyncSafe(const uint8_t* p) {
  return uint32_t{p[0] & 0x7Fu} << 21 | uint32_t{p[1] & 0x7Fu} << 14 | uint32_t{p[2] & 0x7Fu} << 7 |
         (p[3] & 0x7Fu);
}

void PutSyncSafe(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>((v >> (7 * (3 - i))) & 0x7F);
}

void PutBigEndian(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * (3 - i)));
}

bool ReadWhole(const std::string& path, std::vector<uint8_t>* bytes) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  uint8_t block[1 << 16];
  size_t n = 0;
  while ((n = std::fread(block, 1, sizeof block, f)) > 0) bytes->insert(bytes->end(), block, block + n);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  // Set after fclose, which may itself change errno.
  if (failed) errno = EIO;
  return !failed;
}

}  // namespace

bool NameEncoderInMp3(const std::string& path, const std::string& encoder, const std::string& title,
                      const std::string& comment) {
  std::vector<uint8_t> file;
  if (!ReadWhole(path, &file)) return false;
  // LAME writes an ID3v2 tag only for what ID3v1 (at the end) cannot
  // hold; without one, an ID3v2.3 tag of this frame alone goes first.
  const bool tagged = file.size() >= 10 && file[0] == 'I' && file[1] == 'D' && file[2] == '3';
  const uint8_t version = tagged ? file[3] : 3;
  if (tagged && ((version != 3 && version != 4) || file[5] != 0)) return true;
  const uint32_t tagEnd = tagged ? 10 + SyncSafe(&file[6]) : 0;
  if (tagEnd > file.size()) return true;

  // The frames as they are, TSSE's text replaced (ISO-8859-1, as LAME
  // writes it), or one added when there was none.
  auto frame = [&](const char* id, const uint8_t* body, uint32_t size, const uint8_t* flags,
                   std::vector<uint8_t>* out) {
    const size_t at = out->size();
    out->resize(at + 10);
    for (int i = 0; i < 4; ++i) (*out)[at + i] = static_cast<uint8_t>(id[i]);
    if (version == 4) {
      PutSyncSafe(&(*out)[at + 4], size);
    } else {
      PutBigEndian(&(*out)[at + 4], size);
    }
    (*out)[at + 8] = flags[0];
    (*out)[at + 9] = flags[1];
    out->insert(out->end(), body, body + size);
  };
  std::vector<uint8_t> frames;
  bool named = false;
  // Without an old tag tagEnd is 0 and the loop never runs. A zero where an id would start is
  // padding, which is not copied.
  for (uint32_t at = 10; at + 10 <= tagEnd && file[at] != 0;) {
    const uint32_t size = version == 4 ? SyncSafe(&file[at + 4])
                                       : uint32_t{file[at + 4]} << 24 | uint32_t{file[at + 5]} << 16 |
                                             uint32_t{file[at + 6]} << 8 | file[at + 7];
    // The loop's condition keeps tagEnd - at at 10 or more, so the subtraction cannot wrap.
    if (size > tagEnd - at - 10) return true;  // not a tag we read whole: left alone
    const char id[4] = {static_cast<char>(file[at]), static_cast<char>(file[at + 1]),
                        static_cast<char>(file[at + 2]), static_cast<char>(file[at + 3])};
    if (std::string(id, 4) == "TSSE" && !named) {
      std::string text = encoder;
      // LAME's own words after ours, its encoding byte first.
      if (size > 1) {
        // The text starts after the 10-byte frame header and the encoding byte. With encoder "A
        // 1", an old text "LAME" gives "A 1 (LAME)", a body of 11 bytes with the new encoding
        // byte.
        std::string lame(reinterpret_cast<const char*>(&file[at + 11]), size - 1);
        while (!lame.empty() && lame.back() == '\0') lame.pop_back();
        if (!lame.empty()) text += " (" + lame + ")";
      }
      std::vector<uint8_t> body(1, 0);
      body.insert(body.end(), text.begin(), text.end());
      const uint8_t noFlags[2] = {0, 0};
      frame("TSSE", body.data(), static_cast<uint32_t>(body.size()), noFlags, &frames);
      named = true;
    } else {
      frame(id, &file[at + 10], size, &file[at + 8], &frames);
    }
    at += 10 + size;
  }
  const uint8_t noFlags[2] = {0, 0};
  auto text = [&](const char* id, const std::string& prefix, const std::string& words) {
    std::vector<uint8_t> body(1, 0);  // ISO-8859-1
    body.insert(body.end(), prefix.begin(), prefix.end());
    body.insert(body.end(), words.begin(), words.end());
    frame(id, body.data(), static_cast<uint32_t>(body.size()), noFlags, &frames);
  };
  if (!tagged) {
    // The title and the comment too: players read ID3v1 only without one.
    if (!title.empty()) text("TIT2", "", title);
    // The explicit length 4 keeps the zero after "eng", which ends an empty description before the
    // comment's words.
    if (!comment.empty()) text("COMM", std::string("eng\0", 4), comment);
  }
  if (!named) text("TSSE", "", encoder);
  // The header's size field holds 28 bits; PutSyncSafe would drop the top bits of a larger value.
  if (frames.size() >= (1u << 28)) return true;

  uint8_t head[10] = {'I', 'D', '3', version, 0, 0, 0, 0, 0, 0};
  if (tagged) head[4] = file[4];
  PutSyncSafe(head + 6, static_cast<uint32_t>(frames.size()));
  // "wb" empties the file on opening, so the audio after the old tag must already be in memory.
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  errno = 0;
  std::fwrite(head, 1, sizeof head, f);
  std::fwrite(frames.data(), 1, frames.size(), f);
  std::fwrite(file.data() + tagEnd, 1, file.size() - tagEnd, f);
  return CloseChecked(f);
}
