// The library's binary interface as a program sees it: the headers in C99
// and C++11, the version, and the reserved space at the end of every record
// the library fills, which it must hand back zeroed so that a later version
// can put fields there.
#include <mgm.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

extern "C" int MgmHeaderVersionIsTheLibrarys(void);
extern "C" int PlayerHeaderIsPlainC(void);
extern "C" int PlayerHeaderInstalledIsC99(void);
int HeadersAreCpp11();

namespace {

TEST(DecodingAbi, HeadersAreC99AndCpp11InBothForms) {
  EXPECT_EQ(MgmHeaderVersionIsTheLibrarys(), 1);
  EXPECT_EQ(mgm_version(), static_cast<unsigned>(MGM_VERSION));
  EXPECT_EQ(MGM_VERSION, 10100);
  EXPECT_GT(PlayerHeaderIsPlainC(), 0);
  EXPECT_EQ(PlayerHeaderInstalledIsC99(), 1);
  EXPECT_EQ(HeadersAreCpp11(), 2);
}

template <typename Record>
bool ReservedIsZero(const Record& record) {
  for (unsigned char byte : reinterpret_cast<const unsigned char(&)[sizeof record.reserved]>(record.reserved)) {
    if (byte != 0) return false;
  }
  return true;
}

// Every record starts full of garbage, as a caller's stack would be.
template <typename Record>
Record Garbage() {
  Record record;
  std::memset(&record, 0xA5, sizeof record);
  return record;
}

TEST(DecodingAbi, EveryRecordComesBackWithItsReservedSpaceZero) {
  const std::string path = MG_SOURCE_DIR "/../shared/testdata/modules/vodovod__walk.xm";
  mgm_error error = Garbage<mgm_error>();
  mgm_song* song = mgm_open_file(path.c_str(), nullptr, &error);
  ASSERT_NE(song, nullptr) << error.message;
  EXPECT_TRUE(ReservedIsZero(error)) << "after a good open";

  mgm_info info = Garbage<mgm_info>();
  ASSERT_EQ(mgm_get_info(song, &info), MGM_OK);
  EXPECT_TRUE(ReservedIsZero(info));

  int16_t frames[2 * 3000];
  ASSERT_EQ(mgm_render_s16(song, frames, 3000), 3000u);
  mgm_state state = Garbage<mgm_state>();
  ASSERT_EQ(mgm_get_state(song, &state), MGM_OK);
  EXPECT_TRUE(ReservedIsZero(state));
  for (uint32_t c = 0; c < MGM_MAX_CHANNELS; ++c) {
    EXPECT_TRUE(ReservedIsZero(state.channel[c])) << "channel " << c;
  }

  mgm_instrument instrument = Garbage<mgm_instrument>();
  ASSERT_EQ(mgm_get_instrument(song, 0, &instrument), MGM_OK);
  EXPECT_TRUE(ReservedIsZero(instrument));
  mgm_sample sample = Garbage<mgm_sample>();
  ASSERT_EQ(mgm_get_sample(song, 0, 0, &sample), MGM_OK);
  EXPECT_TRUE(ReservedIsZero(sample));
  mgm_pattern pattern = Garbage<mgm_pattern>();
  ASSERT_EQ(mgm_get_pattern(song, info.order_table[0], &pattern), MGM_OK);
  EXPECT_TRUE(ReservedIsZero(pattern));
  mgm_close(song);

  // A refusal fills the error record whole, too.
  error = Garbage<mgm_error>();
  EXPECT_EQ(mgm_open_memory("not a module", 12, nullptr, &error), nullptr);
  EXPECT_EQ(error.code, MGM_ERROR_NOT_MODULE);
  EXPECT_TRUE(ReservedIsZero(error)) << "after a refusal";
}

}  // namespace
