#include "platform/rtl/small_copy.h"

#include <gtest/gtest.h>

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

}  // namespace
