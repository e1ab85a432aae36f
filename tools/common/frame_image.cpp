#include "tools/common/frame_image.h"

#include <libdeflate.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/common/interrupt.h"
#include "tools/common/output_file.h"

namespace {

// ffmpeg's PNG encoder filters nothing and deflates at zlib's level 6;
// libdeflate's level 7, with the repeated rows of a stretched frame as
// zeros, gives fewer bytes at 640x480 and 1920x1080 in half the time.
constexpr int kDeflateLevel = 7;
// The filtered rows of one image at most (a 32-bit chunk length must hold
// their deflated bytes).
constexpr size_t kMostRowBytes = size_t{1} << 30;

// Room for the rows of an image, each a filter byte and `bytes`; false
// (errno EINVAL) for no image or one too large.
bool RowsFit(int width, int height, size_t bytesPerPixel) {
  const bool fits = width > 0 && height > 0 &&
                    (static_cast<size_t>(width) * bytesPerPixel + 1) * static_cast<size_t>(height) <=
                        kMostRowBytes;
  if (!fits) errno = EINVAL;
  return fits;
}

void PutBigEndian(std::vector<uint8_t>* out, uint32_t v) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                            static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
  out->insert(out->end(), bytes, bytes + 4);
}

// Appends a chunk: length, type, data, the CRC of type and data.
void PutChunk(std::vector<uint8_t>* out, const char type[4], const uint8_t* data, size_t size) {
  PutBigEndian(out, static_cast<uint32_t>(size));
  const size_t typeAt = out->size();
  out->insert(out->end(), type, type + 4);
  if (size > 0) out->insert(out->end(), data, data + size);
  PutBigEndian(out, libdeflate_crc32(0, out->data() + typeAt, size + 4));
}

// The whole file around rows already filtered (each a filter byte and its
// bytes): signature, IHDR, one IDAT of the deflated rows, IEND.
bool EncodePng(const std::vector<uint8_t>& rows, int width, int height, uint8_t colourType,
               std::vector<uint8_t>* png) {
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(kDeflateLevel);
  if (compressor == nullptr) {
    errno = ENOMEM;
    return false;
  }
  const size_t bound = libdeflate_zlib_compress_bound(compressor, rows.size());
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  png->assign(kSignature, kSignature + 8);
  std::vector<uint8_t> header;
  PutBigEndian(&header, static_cast<uint32_t>(width));
  PutBigEndian(&header, static_cast<uint32_t>(height));
  // 8 bits a sample, the colour type, deflate, adaptive filtering's
  // method (filter types per row), no interlace.
  header.insert(header.end(), {8, colourType, 0, 0, 0});
  PutChunk(png, "IHDR", header.data(), header.size());
  // The IDAT chunk's data deflated straight into place.
  const size_t lengthAt = png->size();
  png->resize(lengthAt + 8 + bound);
  std::memcpy(png->data() + lengthAt + 4, "IDAT", 4);
  const size_t packed = libdeflate_zlib_compress(compressor, rows.data(), rows.size(),
                                                 png->data() + lengthAt + 8, bound);
  libdeflate_free_compressor(compressor);
  if (packed == 0) {
    errno = ENOMEM;
    return false;
  }
  png->resize(lengthAt + 8 + packed);
  uint8_t* at = png->data() + lengthAt;
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(packed >> (24 - 8 * i));
  const uint32_t crc = libdeflate_crc32(0, at + 4, packed + 4);
  PutBigEndian(png, crc);
  PutChunk(png, "IEND", nullptr, 0);
  return true;
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  MarkUnfinished(path);
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const bool ok = CloseChecked(file) && written;
  if (!ok) RemoveFailedOutput(path);
  MarkFinished(path);
  return ok;
}

}  // namespace

bool EncodeFramePng(const uint32_t* pixels, int width, int height, std::vector<uint8_t>* png) {
  if (pixels == nullptr || !RowsFit(width, height, 3)) return false;
  const size_t stride = static_cast<size_t>(width) * 3 + 1;
  std::vector<uint8_t> rows(stride * height);
  for (int row = 0; row < height; ++row) {
    const uint32_t* src = pixels + static_cast<size_t>(height - 1 - row) * width;
    uint8_t* dst = rows.data() + static_cast<size_t>(row) * stride;
    if (row > 0 && std::memcmp(src, src + width, static_cast<size_t>(width) * 4) == 0) {
      // The row above again (a frame stretched taller): filter type Up
      // leaves only zeros.
      *dst = 2;
      std::memset(dst + 1, 0, stride - 1);
      continue;
    }
    *dst++ = 0;  // filter type: none
    for (int x = 0; x < width; ++x) {
      const uint32_t p = src[x];
      dst[3 * x + 0] = static_cast<uint8_t>(p >> 16);
      dst[3 * x + 1] = static_cast<uint8_t>(p >> 8);
      dst[3 * x + 2] = static_cast<uint8_t>(p);
    }
  }
  return EncodePng(rows, width, height, 2, png);
}

bool WriteFramePng(const std::string& path, const uint32_t* pixels, int width, int height) {
  std::vector<uint8_t> png;
  return EncodeFramePng(pixels, width, height, &png) && WriteBytes(path, png);
}

bool WriteRgbaPng(const std::string& path, const uint8_t* rgba, int width, int height) {
  if (rgba == nullptr || !RowsFit(width, height, 4)) return false;
  const size_t bytes = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> rows((bytes + 1) * height);
  for (int row = 0; row < height; ++row) {
    uint8_t* dst = rows.data() + static_cast<size_t>(row) * (bytes + 1);
    dst[0] = 0;
    std::memcpy(dst + 1, rgba + static_cast<size_t>(row) * bytes, bytes);
  }
  std::vector<uint8_t> png;
  return EncodePng(rows, width, height, 6, &png) && WriteBytes(path, png);
}
