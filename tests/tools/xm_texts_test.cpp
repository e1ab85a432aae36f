// The texts the tools print come from the library, as its loader read them:
// the tracker's name, instrument and sample names, and the warning for a
// file without the ID text.
#include <gtest/gtest.h>
#include <mgm.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/module_builder.h"

namespace {

struct Names {
  std::string tracker;
  std::vector<std::string> instruments;
  std::vector<std::vector<std::string>> samples;
  uint32_t warnings = 0;
  std::string warning;
};

// Null when the library refuses the bytes.
bool ReadNames(const std::vector<uint8_t>& image, Names* names) {
  mgm_song* song = mgm_open_memory(image.data(), image.size(), nullptr, nullptr);
  if (song == nullptr) return false;
  mgm_info info{};
  EXPECT_EQ(mgm_get_info(song, &info), MGM_OK);
  names->tracker = info.tracker;
  names->warnings = info.warnings;
  names->warning = info.warning;
  for (uint32_t i = 0; i < info.instruments; ++i) {
    mgm_instrument in{};
    EXPECT_EQ(mgm_get_instrument(song, i, &in), MGM_OK);
    names->instruments.push_back(in.name);
    names->samples.emplace_back();
    for (uint32_t k = 0; k < in.samples; ++k) {
      mgm_sample s{};
      EXPECT_EQ(mgm_get_sample(song, i, k, &s), MGM_OK);
      names->samples.back().push_back(s.name);
    }
  }
  mgm_close(song);
  return true;
}

// "lead" with two samples and "pad" without any.
XmModule SmallModule() {
  XmSample a;
  a.values = {0, 10, 20, 30};
  a.name = "bright  ";
  XmSample b = a;
  b.name = std::string("dark\x01", 5);
  XmInstrument lead;
  lead.name = "lead";
  lead.samples = {a, b};
  XmInstrument pad;
  pad.name = "pad   ";
  pad.headerSize = 29;
  XmModule m;
  m.tracker = "Tracker Name        ";
  m.instruments = {lead, pad};
  return m;
}

TEST(LibraryTexts, TrackerInstrumentAndSampleNamesAsTheLoaderReadThem) {
  Names names;
  ASSERT_TRUE(ReadNames(BuildXm(SmallModule()), &names));
  EXPECT_EQ(names.tracker, "Tracker Name");
  EXPECT_EQ(names.instruments, (std::vector<std::string>{"lead", "pad"}));
  // Trailing blanks dropped; a byte outside printable ASCII shown as '?'.
  EXPECT_EQ(names.samples[0], (std::vector<std::string>{"bright", "dark?"}));
  EXPECT_TRUE(names.samples[1].empty());
  EXPECT_EQ(names.warnings, 0u);
  EXPECT_EQ(names.warning, "");
}

TEST(LibraryTexts, AFileWithoutTheIdTextLoadsWithAWarning) {
  std::vector<uint8_t> image = BuildXm(SmallModule());
  std::memcpy(image.data(), "Extended Modula: ", 17);
  Names names;
  ASSERT_TRUE(ReadNames(image, &names));
  EXPECT_EQ(names.warnings, MGM_WARNING_ID_TEXT);
  EXPECT_NE(names.warning.find("ID text"), std::string::npos) << names.warning;
  // The same bytes cut inside the header are no module at all.
  image.resize(100);
  mgm_error error{};
  EXPECT_EQ(mgm_open_memory(image.data(), image.size(), nullptr, &error), nullptr);
  EXPECT_EQ(error.code, MGM_ERROR_NOT_MODULE);
}

TEST(LibraryTexts, ACutFileKeepsTheNamesOfWhatLoaded) {
  // Cut inside the last sample's data: it loads, every name still there.
  XmModule m = SmallModule();
  m.instruments.pop_back();
  m.instruments[0].samples[1].values.assign(4000, 1);
  std::vector<uint8_t> image = BuildXm(m);
  image.resize(image.size() - 1000);
  Names names;
  ASSERT_TRUE(ReadNames(image, &names));
  EXPECT_EQ(names.instruments, std::vector<std::string>{"lead"});
  EXPECT_EQ(names.samples[0], (std::vector<std::string>{"bright", "dark?"}));
}

}  // namespace
