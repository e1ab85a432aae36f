#include "tools/common/module_input.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string TempPath(const char* name) {
  return (fs::temp_directory_path() /
          (std::string("mg-module-input-") + name + "-" + std::to_string(::getpid())))
      .string();
}

std::string Write(const std::string& bytes, const char* name) {
  std::string path = TempPath(name);
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// A file of `size` bytes that takes no disk (a hole), for the size limit.
std::string Sparse(uint64_t size, const char* name) {
  std::string path = Write("", name);
  fs::resize_file(path, size);
  return path;
}

TEST(ModuleInput, ReadsWhatAFileHoldsWhole) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"a module's start", std::string("Extended Module: tiny\x1a", 22)},
      {"another kind of file", "RIFF"},
      {"bytes of every value", std::string("\0\x01\xff\n\r\x1a", 6)},
      {"an empty file", ""},
  };
  for (const Case& c : cases) {
    const std::string path = Write(c.bytes, "small");
    const ModuleInput input = ReadModuleInput(path);
    EXPECT_TRUE(ModuleInputRead(input)) << c.what;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(input.bytes.get()), input.size), c.bytes) << c.what;
    EXPECT_TRUE(input.identified) << c.what;
    fs::remove(path);
  }
}

TEST(ModuleInput, RefusesWhatCannotBeReadWithTheSystemsReason) {
  const std::string folder = TempPath("folder");
  fs::create_directory(folder);
  struct Case {
    std::string path;
    int error;
  };
  for (const Case& c : {Case{"/no/such/file.xm", ENOENT}, Case{folder, EISDIR}}) {
    const ModuleInput input = ReadModuleInput(c.path);
    EXPECT_FALSE(ModuleInputRead(input)) << c.path;
    EXPECT_EQ(input.error, c.error) << c.path;
    EXPECT_EQ(ModuleInputFailure(input), c.path + ": " + std::strerror(c.error));
  }
  fs::remove(folder);
}

TEST(ModuleInput, TakesTheLargestModuleAndRefusesOneByteMore) {
  const std::string largest = Sparse(kLargestModuleBytes, "largest");
  const ModuleInput whole = ReadModuleInput(largest);
  EXPECT_TRUE(ModuleInputRead(whole));
  EXPECT_EQ(whole.size, kLargestModuleBytes);
  fs::remove(largest);

  // A file by its size (nothing read), a stream after the limit; neither
  // keeps the bytes.
  const std::string larger = Sparse(kLargestModuleBytes + 1, "larger");
  for (const std::string& path : {larger, std::string("/dev/zero")}) {
    const ModuleInput input = ReadModuleInput(path);
    EXPECT_TRUE(input.tooLarge) << path;
    EXPECT_FALSE(ModuleInputRead(input)) << path;
    EXPECT_EQ(input.bytes, nullptr) << path;
    EXPECT_EQ(input.size, 0u) << path;
    EXPECT_EQ(ModuleInputFailure(input),
              path + " is larger than any module the player takes (128 MiB)");
  }
  fs::remove(larger);
}

}  // namespace
