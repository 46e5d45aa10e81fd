#include "platform/rtl/random.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/rtl/clock.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/guid.h"
#include "platform/rtl/sysinfo.h"

namespace {

class FixedClock : public Clock {
 public:
  Cardinal TickCount() override { return 0; }
  Int64 PerformanceCounter() override { return 0x123456789ALL; }
  Int64 PerformanceFrequency() override { return 1000; }
  void Sleep(Cardinal) override {}
  SystemTime LocalTime() override { return {}; }
};

}  // namespace

TEST(Random, TheSequenceIsFixedByTheSeed) {
  RandSeed = 0;
  const Integer expected[] = {0, 3, 86, 20, 27, 67};
  for (Integer e : expected) EXPECT_EQ(Random(100), e);
  EXPECT_EQ(RandSeed.load(), static_cast<Integer>(0xABF18B42u));  // six steps of seed*0x08088405+1

  RandSeed = 12345;
  EXPECT_EQ(Random(1000000), 385350);
  EXPECT_EQ(Random(1000000), 289354);

  RandSeed = 0;
  EXPECT_EQ(Random(), 1.0L / 4294967296.0L);  // the seed after one step is 1
  RandSeed = -1;                              // stepped: 0xFFFFFFFF * 0x08088405 + 1 = 0xF7F77BFC
  EXPECT_EQ(Random(), static_cast<Extended>(0xF7F77BFCu) / 4294967296.0L);
  EXPECT_EQ(Random(0), 0);
}

TEST(Random, RangesStayInsideTheirBounds) {
  RandSeed = 7;
  for (int i = 0; i < 1000; ++i) {
    const Integer r = RandomRange(10, -5);
    EXPECT_GE(r, -5);
    EXPECT_LT(r, 10);
    const Extended f = Random();
    EXPECT_GE(f, 0.0L);
    EXPECT_LT(f, 1.0L);
  }
}

TEST(Random, RandomizeSeedsFromTheInstalledClock) {
  auto previous = InstallClock(std::make_unique<FixedClock>());
  Randomize();
  InstallClock(std::move(previous));
  EXPECT_EQ(static_cast<Cardinal>(RandSeed.load()), 0x3456789Au);
}

TEST(Guid, TextFormRoundTripsInUpperCase) {
  TGUID g;
  g.D1 = 0x0123ABCD;
  g.D2 = 0x00EF;
  g.D3 = 0x4A5B;
  const Byte d4[8] = {0x8C, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD};
  std::copy(d4, d4 + 8, g.D4);
  EXPECT_EQ(GUIDToString(g), "{0123ABCD-00EF-4A5B-8C01-23456789ABCD}");
  EXPECT_EQ(StringToGUID("{0123abcd-00ef-4a5b-8c01-23456789abcd}"), g);
  for (const char* bad : {"0123ABCD-00EF-4A5B-8C01-23456789ABCD", "{0123ABCD-00EF-4A5B-8C01-23456789ABCG}",
                          "{0123ABCD-00EF-4A5B-8C0123456789ABCD}", "{0123ABCD-00EF-4A5B-8C01-23456789ABCD}x", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(StringToGUID(bad), EConvertError);
  }
}

TEST(Guid, NewGuidsAreRandomVersionFourAndDistinct) {
  std::set<AnsiString> seen;
  for (int i = 0; i < 100; ++i) {
    const TGUID g = NewGUID();
    EXPECT_EQ(g.D3 >> 12, 4);
    EXPECT_EQ(g.D4[0] & 0xC0, 0x80);
    seen.insert(GUIDToString(g));
  }
  EXPECT_EQ(seen.size(), 100u);
}

TEST(Guid, AForkedChildDrawsOtherGuidsThanItsParent) {
  // The parent has random bytes left over from its first GUID; the child must not hand out
  // the ones the parent hands out next.
  (void)NewGUID();
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const TGUID g = NewGUID();
    const bool written = write(fds[1], &g, sizeof g) == static_cast<ssize_t>(sizeof g);
    _exit(written ? 0 : 1);
  }
  close(fds[1]);
  const TGUID parents = NewGUID();
  TGUID childs;
  const bool read = ::read(fds[0], &childs, sizeof childs) == static_cast<ssize_t>(sizeof childs);
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(read);
  EXPECT_NE(GUIDToString(childs), GUIDToString(parents));
}

TEST(SysInfo, MemoryStatusIsTheSystemsUnlessASourceIsInstalled) {
  const TMemoryStatus system = GlobalMemoryStatus();
  EXPECT_GT(system.TotalPhys, 0u);
  EXPECT_GT(system.AvailPhys, 0u);
  EXPECT_LE(system.AvailPhys, system.TotalPhys);
  InstallMemoryStatusSource([] { return TMemoryStatus{1000, 250}; });
  EXPECT_EQ(GlobalMemoryStatus().AvailPhys, 250u);
  InstallMemoryStatusSource(nullptr);
  EXPECT_EQ(GlobalMemoryStatus().TotalPhys, system.TotalPhys);
  EXPECT_GE(GetNumberOfProcessors(), 1);
}
