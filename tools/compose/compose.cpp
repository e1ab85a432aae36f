#include "tools/compose/compose.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "tools/compose/score.h"
#include "tools/compose/xm_writer.h"

namespace {

bool WriteFile(const std::string& path, const void* data, size_t size, std::string* error) {
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  if (!out) {
    *error = path + ": " + std::strerror(errno != 0 ? errno : EIO);
    // Never leave a half-written asset behind (only ever a regular file).
    std::error_code ignored;
    if (std::filesystem::is_regular_file(path, ignored)) std::filesystem::remove(path, ignored);
    return false;
  }
  return true;
}

}  // namespace

bool ComposeAssets(const std::string& scorePath, const std::string& outputDir, std::string* error) {
  // "-" is standard input, as for every tool.
  errno = 0;
  std::ifstream file;
  if (scorePath != "-") file.open(scorePath, std::ios::binary);
  std::istream& in = scorePath == "-" ? std::cin : file;
  if (!in) {
    *error = scorePath + ": " + std::strerror(errno != 0 ? errno : EIO);
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  Score score;
  std::string parseError;
  if (!ParseScore(text.str(), &score, &parseError)) {
    *error = scorePath + ": " + parseError;
    return false;
  }
  std::vector<uint8_t> module = WriteModule(score);
  std::vector<uint8_t> block = CompressBlock(module);
  if (block.empty()) {
    *error = "LZ4 compression failed";
    return false;
  }
  std::string header = WriteSizeHeader(static_cast<uint32_t>(module.size()), static_cast<uint32_t>(block.size()));
  return WriteFile(outputDir + "/music.xm", module.data(), module.size(), error) &&
         WriteFile(outputDir + "/music.xm.lz4", block.data(), block.size(), error) &&
         WriteFile(outputDir + "/music_size.h", header.data(), header.size(), error);
}
