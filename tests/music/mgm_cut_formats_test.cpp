// A MOD or an S3M cut short loads with one line that says how many bytes
// its headers announce beyond the file's end and what that leaves out, as
// an XM does.
#include <mgm.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/mod_builder.h"
#include "tests/support/s3m_builder.h"

namespace {

std::string WarningOf(const std::vector<uint8_t>& image, size_t keep) {
  const std::vector<uint8_t> cut(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(keep));
  mgm_error error{};
  mgm_song* song = mgm_open_memory(cut.data(), cut.size(), nullptr, &error);
  EXPECT_NE(song, nullptr) << error.message;
  if (song == nullptr) return "";
  mgm_info info{};
  mgm_get_info(song, &info);
  EXPECT_EQ(info.warnings & MGM_WARNING_TRUNCATED, MGM_WARNING_TRUNCATED);
  mgm_close(song);
  return info.warning;
}

struct Cut {
  size_t keep;
  const char* says;
};

TEST(CutFormats, AModSaysWhatItsHeadersAnnounceBeyondTheEnd) {
  ModModule m;
  m.orders = {0, 1};
  m.patterns = {ModPattern{.events = {{0, 0, {ModPeriod("C-2"), 1}}}}, ModPattern{.events = {{0, 1, {ModPeriod("E-2"), 2}}}}};
  m.samples[0] = ModSquare(64, true);  // 128 bytes
  m.samples[1] = ModSine(100, 40, true);  // 200 bytes
  const std::vector<uint8_t> image = BuildMod(m);
  ASSERT_EQ(image.size(), 1084u + 2 * 1024 + 128 + 200);
  const size_t whole = image.size();
  const Cut cuts[] = {
      {whole - 1, "the file ends 1 byte early: sample 2 is cut short, 3 ... 31 are silent"},
      {whole - 250, "the file ends 250 bytes early: sample 1 is cut short, 2 ... 31 are silent"},
      {1084 + 1024 + 100, "the file ends 1,252 bytes early: pattern 1 is cut short, every sample is silent"},
      {1084 + 100, "the file ends 2,276 bytes early: patterns 0 ... 1 are cut short, every sample is silent"},
  };
  for (const Cut& c : cuts) EXPECT_EQ(WarningOf(image, c.keep), c.says) << c.keep;
}

TEST(CutFormats, AnS3mSaysWhatItsHeadersAnnounceBeyondTheEnd) {
  S3mModule m;
  m.orders = {0, 1, 255};
  m.patterns = {S3mPattern{.events = {{0, 0, {S3mNote(4, 0), 1}}}}, S3mPattern{.events = {{0, 1, {S3mNote(4, 4), 2}}}}};
  std::vector<int32_t> a(300), b(500);
  for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<int32_t>(i % 40) - 20;
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<int32_t>(i % 30) - 15;
  m.instruments = {S3mSample8(a), S3mSample8(b)};
  const std::vector<uint8_t> image = BuildS3m(m);
  const size_t whole = image.size();
  // Pattern 1's parapointer, after the header, 3 orders and 2 instruments'.
  const size_t second = 16 * size_t(image[96 + 3 + 4 + 2] | image[96 + 3 + 4 + 3] << 8);
  ASSERT_GT(second, 96u);
  ASSERT_LT(second + 10, whole - 800);
  const std::string early = "the file ends " + std::to_string(whole - second - 10) + " bytes early: ";
  const Cut cuts[] = {
      {whole - 1, "the file ends 1 byte early: instrument 2 is cut short"},
      {whole - 400, "the file ends 400 bytes early: instrument 2 is cut short"},
      {whole - 700, "the file ends 700 bytes early: instrument 1 is cut short, 2 is silent"},
  };
  EXPECT_EQ(WarningOf(image, second + 10), early + "pattern 1 is cut short, every instrument is silent");
  for (const Cut& c : cuts) EXPECT_EQ(WarningOf(image, c.keep), c.says) << c.keep;
}

}  // namespace
