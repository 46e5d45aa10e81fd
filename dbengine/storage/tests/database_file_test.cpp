// The database file: open/closed checks, replacing a read-only file, reads at the end of the
// file, byte-range locks between holders and finding a database inside a larger file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dbengine/storage/database_file.h"
#include "dbengine/storage/tests/storage_test_support.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/files.h"
#include "platform/rtl/tests/instant_clock.h"

namespace {

class DatabaseFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vorlix-dbfile-XXXXXX";
    dir_ = mkdtemp(tmpl);
    name_ = dir_ + "/a.dat";
  }
  void TearDown() override {
    FileSetAttr(name_, 0);
    DeleteFile(name_);
    RemoveDir(dir_);
  }
  std::string dir_, name_;
};

TEST_F(DatabaseFile, OperationsOnAClosedFileNameThemselves) {
  TABSDatabaseFile f;
  Byte b[4];
  struct Case {
    const char* name;
    std::function<void()> call;
  } cases[] = {
      {"GetSize", [&] { f.GetSize(); }},
      {"SetSize", [&] { f.SetSize(1); }},
      {"ReadBuffer", [&] { f.ReadBuffer(b, 0, 1); }},
      {"WriteBuffer", [&] { f.WriteBuffer(b, 1, 0, 1); }},
      {"LockByte", [&] { f.LockByte(1, 0); }},
      {"CloseFile", [&] { f.CloseFile(); }},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.name;
    } catch (const EABSException& e) {
      EXPECT_EQ(e.NativeError, 30376) << c.name;
      EXPECT_NE(std::string(e.Message).find(std::string("(") + c.name + ")"), std::string::npos) << e.Message;
    }
  }
  f.CreateFile(name_);
  EXPECT_EQ(CodeOf([&] { f.OpenFile(name_, 1, 1); }), 30377);
  EXPECT_EQ(CodeOf([&] { TABSDatabaseFile g; g.CreateFile("  "); }), 30374);
  EXPECT_EQ(CodeOf([&] { TABSDatabaseFile g; g.OpenFile(dir_ + "/missing", 1, 1); }), 30364);
  EXPECT_EQ(CodeOf([&] { TABSDatabaseFile g; g.OpenFile(name_, 2, 1); }), 30366);
  EXPECT_EQ(CodeOf([&] { TABSDatabaseFile g; g.OpenFile(name_, 1, 3); }), 30367);
}

TEST_F(DatabaseFile, CreateReplacesAReadOnlyFileAndReadsStopAtTheEnd) {
  {
    TABSDatabaseFile f;
    f.CreateFile(name_);
    const std::vector<Byte> bytes(50, 7);
    f.WriteBuffer(bytes.data(), 1, 0, 50);
  }
  ASSERT_EQ(FileSetAttr(name_, faReadOnly), 0);
  TABSDatabaseFile f;
  f.CreateFile(name_);
  EXPECT_EQ(f.GetSize(), 0);
  std::vector<Byte> data(100, 1);
  f.WriteBuffer(data.data(), 1, 0, 100);
  std::vector<Byte> buf(100, 0xEE);
  Integer n = -1;
  EXPECT_TRUE(f.ReadBuffer(buf.data(), 90, 100, &n));
  EXPECT_EQ(n, 10);
  EXPECT_EQ(buf[9], 1);
  EXPECT_EQ(buf[10], 0xEE);
  // Whoever needs every byte gets its own error code, with the end of the file as its cause
  // even after an earlier call failed for another reason; no seek before the start succeeds.
  EXPECT_FALSE(f.Seek(-1));
  EXPECT_FALSE(f.Seek(-2));
  try {
    f.ReadBufferOrRaise(buf.data(), 4242, 90, 100);
    ADD_FAILURE() << "a short read raised nothing";
  } catch (const EABSException& e) {
    EXPECT_EQ(e.NativeError, 4242);
    EXPECT_NE(std::string(e.Message).find("ErrorCode:38."), std::string::npos) << e.Message;
  }
  f.SetSize(5000000000LL);  // 64-bit positions
  EXPECT_EQ(f.GetSize(), 5000000000LL);
  f.WriteBuffer(data.data(), 1, 4999999990LL, 10);
  f.ReadBufferOrRaise(buf.data(), 1, 4999999990LL, 10);
  EXPECT_EQ(buf[0], 1);
}

TEST_F(DatabaseFile, LocksOfAnotherHolderAreRefusedNotErrors) {
  TABSDatabaseFile a, b;
  a.CreateFile(name_);
  a.CloseFile();
  a.OpenFile(name_, 1, 1);
  b.OpenFile(name_, 1, 1);
  EXPECT_FALSE(b.IsByteLocked(360));
  ASSERT_TRUE(a.LockByte(1, 360));
  EXPECT_FALSE(b.LockByte(1, 360));
  EXPECT_TRUE(b.IsByteLocked(360));
  EXPECT_TRUE(b.IsRegionLocked(10, 355));
  EXPECT_FALSE(b.IsRegionLocked(4, 356));
  // The probe must leave the holder's lock in place.
  EXPECT_FALSE(b.LockByte(1, 360));
  EXPECT_FALSE(b.UnlockByte(1, 360));
  EXPECT_TRUE(a.UnlockByte(1, 360));
  EXPECT_TRUE(b.LockByte(1, 360));
}

TEST_F(DatabaseFile, FindsTheHeaderAnywhereButInTheLastBytesWithoutReadingPastTheWindow) {
  struct Case {
    Int64 fileSize, at;
    bool found;
  } cases[] = {
      {30000, 20000, true},  // third window
      {30000, 0, true},
      {30000, 9983, true},   // straddles the first two windows
      {30000, 29968, true},  // the last candidate: the scan stops 32 bytes before the end
      {30000, 29969, false},
      {10010, 9992, false},  // too near the end to hold a header
      {10009, 9992, false},  // the size field is cut off by the end of the file
      {30000, -1, false},
  };
  for (const Case& c : cases) {
    std::vector<Byte> bytes(static_cast<std::size_t>(c.fileSize), 'R');
    if (c.at >= 0) {
      const std::size_t at = static_cast<std::size_t>(c.at);
      std::memcpy(&bytes[at], "RIR0IZUROZIVIVID", std::min<std::size_t>(16, bytes.size() - at));
      if (at + 17 < bytes.size()) bytes[at + 16] = 76, bytes[at + 17] = 0;
      if (at + 17 == bytes.size()) bytes[at + 16] = 76;
    }
    TABSDatabaseFile f;
    f.CreateFile(name_);
    f.WriteBuffer(bytes.data(), 1, 0, static_cast<Integer>(bytes.size()));
    f.SetPosition(123);
    Int64 offset = -1;
    EXPECT_EQ(f.FindDatabaseHeader(offset), c.found) << c.at;
    if (c.found) {
      EXPECT_EQ(offset, c.at);
    }
    EXPECT_EQ(f.GetPosition(), 123);
  }
}

}  // namespace

namespace {

// A read or a write leaves the file position after the bytes it moved, as a seek to the
// position followed by the transfer would; the error texts report that position.
TEST_F(DatabaseFile, TransfersLeaveThePositionAfterTheirBytes) {
  TABSDatabaseFile f;
  f.CreateFile(name_);
  const std::vector<Byte> data(100, 3);
  std::vector<Byte> buf(100);
  struct Step {
    const char* what;
    std::function<void()> run;
    Int64 position;
  } steps[] = {
      {"write", [&] { f.WriteBuffer(data.data(), 1, 0, 100); }, 100},
      {"set", [&] { f.SetPosition(50); }, 50},
      {"read inside", [&] { f.ReadBuffer(buf.data(), 10, 5); }, 15},
      {"read stopped by the end", [&] { f.ReadBuffer(buf.data(), 90, 100); }, 100},
      {"write inside", [&] { f.WriteBuffer(data.data(), 1, 20, 7); }, 27},
      {"checked read", [&] { f.ReadBufferOrRaise(buf.data(), 1, 40, 20); }, 60},
  };
  for (const Step& s : steps) {
    s.run();
    EXPECT_EQ(f.GetPosition(), s.position) << s.what;
  }
  try {
    f.ReadBufferOrRaise(buf.data(), 4242, 90, 100);
    ADD_FAILURE();
  } catch (const EABSException& e) {
    EXPECT_NE(std::string(e.Message).find("Position = 90, Count = 100, FilePosition = 100, FileSize = 100"),
              std::string::npos)
        << e.Message;
  }
  // The header search puts back the position it found.
  Int64 offset = 0;
  f.SetPosition(33);
  f.FindDatabaseHeader(offset);
  EXPECT_EQ(f.GetPosition(), 33);
  f.ReadBuffer(buf.data(), 0, 4);
  EXPECT_EQ(f.GetPosition(), 4);
}

}  // namespace

namespace {

// An open that cannot get past another opener of the file (which holds the platform's open
// gate, as a process stopped in the middle of its open does) fails as an open: 30364 with
// the lock violation as its cause.
TEST_F(DatabaseFile, AnOpenHeldUpByAnotherOpenerFailsAsAnOpen) {
  { TABSDatabaseFile f; f.CreateFile(name_); }
  const int other = open(name_.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  struct flock gate {};
  gate.l_type = F_WRLCK;
  gate.l_whence = SEEK_SET;
  gate.l_start = 0x7FFFFFFFFFFFFF00;  // the open gate of platform/rtl/filehandle.cpp
  gate.l_len = 1;
  ASSERT_EQ(fcntl(other, F_OFD_SETLK, &gate), 0);
  std::unique_ptr<Clock> real = InstallClock(std::make_unique<TInstantClock>());
  TABSDatabaseFile f;
  std::string message;
  Integer code = 0;
  try {
    f.OpenFile(name_, 1, 1);
  } catch (const EABSException& e) {
    code = e.NativeError;
    message = e.Message;
  }
  InstallClock(std::move(real));
  close(other);
  EXPECT_EQ(code, 30364);
  EXPECT_NE(message.find("Error code: 33."), std::string::npos) << message;
  EXPECT_FALSE(f.IsOpened());
}

}  // namespace
