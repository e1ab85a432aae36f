#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/common/xm_header.h"

namespace {

namespace fs = std::filesystem;

void Put(std::vector<uint8_t>* f, size_t at, const std::string& text) {
  if (f->size() < at + text.size()) f->resize(at + text.size());
  std::memcpy(f->data() + at, text.data(), text.size());
}

void Put16(std::vector<uint8_t>* f, size_t at, uint32_t v) {
  if (f->size() < at + 2) f->resize(at + 2);
  (*f)[at] = static_cast<uint8_t>(v);
  (*f)[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(std::vector<uint8_t>* f, size_t at, uint32_t v) {
  Put16(f, at, v & 0xFFFF);
  Put16(f, at + 2, v >> 16);
}

// Header, one pattern, an instrument "lead" with one 10-byte sample and an
// instrument "pad" without samples.
std::vector<uint8_t> SmallModule() {
  std::vector<uint8_t> f(60 + 276, 0);
  Put(&f, 0, "Extended Module: tiny");
  f[37] = 0x1A;
  Put(&f, 38, "Tracker Name        ");
  Put32(&f, 60, 276);
  Put16(&f, 70, 1);  // patterns
  Put16(&f, 72, 2);  // instruments
  size_t at = f.size();
  Put32(&f, at, 9);    // pattern header length
  Put16(&f, at + 7, 3);  // packed size
  at += 9 + 3;
  Put32(&f, at, 263);
  Put(&f, at + 4, "lead");
  Put16(&f, at + 27, 1);
  Put32(&f, at + 29, 40);
  at += 263;
  Put32(&f, at, 10);  // sample length
  at += 40 + 10;
  Put32(&f, at, 29);
  Put(&f, at + 4, "pad  ");
  Put16(&f, at + 27, 0);
  f.resize(at + 29);
  return f;
}

std::string Write(const std::vector<uint8_t>& bytes, const char* name) {
  std::string path = (fs::temp_directory_path() /
                      (std::string("mg-xm-texts-") + name + "-" + std::to_string(::getpid())))
                         .string();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

TEST(XmTexts, IdTextTrackerAndInstrumentNames) {
  std::string path = Write(SmallModule(), "small");
  XmTexts texts = ReadXmTexts(path);
  EXPECT_TRUE(texts.readable);
  EXPECT_TRUE(texts.hasIdText);
  EXPECT_EQ(texts.trackerName, "Tracker Name");
  EXPECT_EQ(texts.instrumentNames, (std::vector<std::string>{"lead", "pad"}));
  fs::remove(path);
}

TEST(XmTexts, CutOrHostileFilesGiveWhatTheyHoldAndEndQuickly) {
  std::vector<uint8_t> module = SmallModule();
  // Cut inside the second instrument's size: the first name is still there.
  std::vector<uint8_t> cut(module.begin(), module.end() - 27);
  std::string path = Write(cut, "cut");
  EXPECT_EQ(ReadXmTexts(path).instrumentNames, std::vector<std::string>{"lead"});
  // 65535 instruments of 65535 samples with no header size: the walk must
  // not go on for billions of steps.
  std::vector<uint8_t> hostile = module;
  Put16(&hostile, 72, 0xFFFF);
  Put16(&hostile, 60 + 276 + 12 + 27, 0xFFFF);
  Put32(&hostile, 60 + 276 + 12 + 29, 0);
  std::string hostilePath = Write(hostile, "hostile");
  EXPECT_LE(ReadXmTexts(hostilePath).instrumentNames.size(), 256u);
  // Not a module at all.
  std::string other = Write(std::vector<uint8_t>{'R', 'I', 'F', 'F'}, "other");
  XmTexts texts = ReadXmTexts(other);
  EXPECT_TRUE(texts.readable);
  EXPECT_FALSE(texts.hasIdText);
  EXPECT_FALSE(ReadXmTexts("/no/such/file.xm").readable);
  for (const std::string& p : {path, hostilePath, other}) fs::remove(p);
}

}  // namespace
