#include "platform/rtl/small_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Every length up to past the inline limit, at every alignment of source and target: the
// bytes copied or zeroed are exactly the n asked, and nothing beside them changes.
TEST(SmallCopyTest, CopiesAndZeroesExactlyTheBytesAsked) {
  std::vector<unsigned char> source(300);
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<unsigned char>(i * 7 + 1);
  for (size_t n = 0; n <= 270; ++n) {
    for (size_t offset = 0; offset < 8; ++offset) {
      std::vector<unsigned char> target(300, 0xEE);
      SmallCopy(target.data() + offset, source.data() + (7 - offset), n);
      for (size_t i = 0; i < target.size(); ++i) {
        const bool inside = i >= offset && i < offset + n;
        ASSERT_EQ(target[i], inside ? source[i - offset + (7 - offset)] : 0xEE) << "n " << n << " at " << i;
      }
      SmallZero(target.data() + offset, n);
      for (size_t i = offset; i < offset + n; ++i) ASSERT_EQ(target[i], 0) << "n " << n;
      if (offset > 0) {
        ASSERT_EQ(target[offset - 1], 0xEE);
      }
      ASSERT_EQ(target[offset + n], 0xEE);
    }
  }
}

TEST(SmallCopyTest, TextLengthStopsAtTheFirstZeroOrTheLimit) {
  const std::string text("abc\0def", 7);
  EXPECT_EQ(SmallTextLength(text.data(), 7), 3u);
  EXPECT_EQ(SmallTextLength(text.data(), 2), 2u);
  EXPECT_EQ(SmallTextLength(text.data(), 0), 0u);
  EXPECT_EQ(SmallTextLength("", 1), 0u);
}

// Every place of the first zero, before, inside and after whole words, among bytes of
// double-byte text and bytes just above zero, against every limit.
TEST(SmallCopyTest, TextLengthFindsTheFirstZeroWhereverItLies) {
  const unsigned char fillers[] = {0x01, 0x80, 0x81, 0xFE, 0xFF, 'a'};
  for (unsigned char filler : fillers) {
    for (std::size_t zero = 0; zero <= 40; ++zero) {
      char text[48];
      for (std::size_t i = 0; i < sizeof text; ++i) text[i] = static_cast<char>(i % 3 == 0 ? filler : 0x01 + i % 0x7F);
      if (zero < 40) text[zero] = '\0';
      if (zero + 1 < 40) text[zero + 1] = '\0';
      for (std::size_t limit = 0; limit <= 40; ++limit)
        EXPECT_EQ(SmallTextLength(text, limit), std::min(zero, limit)) << int{filler} << " " << zero << " " << limit;
    }
  }
}

}  // namespace
