#include "dbengine/foundation/abs_stream.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <limits>
#include <string>
#include <numeric>
#include <vector>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/memory_manager.h"

namespace {

std::vector<Byte> Pattern(std::size_t n, unsigned seed = 1) {
  std::vector<Byte> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<Byte>((i * 131 + seed * 7 + (i >> 8)) & 0xFF);
  return v;
}

std::vector<Byte> Contents(TStream& s) {
  const Int64 pos = s.GetPosition();
  std::vector<Byte> v(static_cast<std::size_t>(s.GetSize()));
  s.SetPosition(0);
  if (!v.empty()) s.ReadBuffer(v.data(), static_cast<Integer>(v.size()));
  s.SetPosition(pos);
  return v;
}

bool FileExists(const AnsiString& name) {
  struct stat st;
  return ::stat(name.c_str(), &st) == 0;
}

template <class F>
EABSException Raised(F&& f) {
  try {
    f();
  } catch (const EABSException& e) {
    return e;
  }
  return EABSException(0, "nothing raised");
}

TEST(MemoryStream, GrowsToTwiceTheRequestAndNeverShrinks) {
  TABSMemoryStream s;
  const auto data = Pattern(11);
  s.WriteBuffer(data.data(), 10);
  EXPECT_EQ(s.GetSize(), 10);
  EXPECT_EQ(s.GetCapacity(), 10);
  s.WriteBuffer(data.data() + 10, 1);
  EXPECT_EQ(s.GetSize(), 11);
  EXPECT_EQ(s.GetCapacity(), 22);
  s.SetSize(5);
  EXPECT_EQ(s.GetCapacity(), 22);
  EXPECT_EQ(s.GetPosition(), 5);
  EXPECT_EQ(Contents(s), std::vector<Byte>(data.begin(), data.begin() + 5));
  s.SetSize(0);
  EXPECT_EQ(s.GetMemory(), nullptr);
  EXPECT_EQ(s.GetCapacity(), 0);
}

TEST(MemoryStream, ReadsAndWritesAtTheEdges) {
  TABSMemoryStream s;
  Byte b[4] = {1, 2, 3, 4};
  s.WriteBuffer(b, 4);
  EXPECT_EQ(s.Read(b, 4), 0);  // at the end
  s.SetPosition(2);
  EXPECT_EQ(s.Read(b, 10), 2);
  s.SetPosition(100);
  EXPECT_EQ(s.Read(b, 1), 0);
  EXPECT_EQ(s.Write(b, 1), 1);
  EXPECT_EQ(s.GetSize(), 101);
  EXPECT_EQ(s.Write(b, 0), 0);
  EXPECT_EQ(s.Write(b, -3), 0);
  EXPECT_EQ(s.Read(b, -3), 0);
}

// A position before the buffer is kept by Seek but neither reads nor writes anything; a
// write that would take the size past the int32 range writes nothing either.
TEST(MemoryStream, NeverTouchesMemoryOutsideItsBuffer) {
  TABSMemoryStream s;
  Byte b[8] = {};
  s.WriteBuffer(b, 8);
  for (Int64 pos : {Int64{-1}, Int64{-8}, Int64{-100000}}) {
    SCOPED_TRACE(pos);
    EXPECT_EQ(s.Seek(pos, soBeginning), pos);
    EXPECT_EQ(s.Read(b, 4), 0);
    EXPECT_EQ(s.Write(b, 4), 0);
    EXPECT_EQ(s.GetSize(), 8);
  }
  s.SetPosition(Int64{0x7FFFFFFF} - 2);
  EXPECT_EQ(s.Write(b, 4), 0);
  EXPECT_EQ(s.GetSize(), 8);
  EXPECT_THROW(s.SetSize(Int64{1} << 31), EStreamError);
  // Seeks far away are held at the limits instead of wrapping back into the buffer.
  const Int64 max = std::numeric_limits<Int64>::max();
  s.Seek(max - 1, soBeginning);
  EXPECT_EQ(s.Seek(10, soCurrent), max);
  EXPECT_EQ(s.Write(b, 4), 0);
  EXPECT_EQ(s.Seek(std::numeric_limits<Int64>::min(), soEnd), std::numeric_limits<Int64>::min() + 8);
  EXPECT_EQ(s.GetSize(), 8);
}

TEST(MemoryStream, TakesOverABlockOrPreallocates) {
  void* block = MemoryManager.AllocMem(16);
  TABSMemoryStream owned(block);
  EXPECT_EQ(owned.GetSize(), 16);
  EXPECT_EQ(owned.GetCapacity(), 16);
  EXPECT_EQ(owned.GetMemory(), block);
  TABSMemoryStream reserved(nullptr, 64);
  EXPECT_EQ(reserved.GetSize(), 0);
  EXPECT_EQ(reserved.GetCapacity(), 64);
  EXPECT_EQ(reserved.BlockSize, 102400);
}

TEST(FileStream, ReadsWritesResizesAndLeavesNoFileBehind) {
  const AnsiString name = CreateTempFileName();
  {
    TABSFileStream f(name);
    EXPECT_EQ(f.GetFileName(), name);
    const auto data = Pattern(1000);
    f.WriteBuffer(data.data(), 1000);
    EXPECT_EQ(f.GetSize(), 1000);
    f.SetSize(400);
    EXPECT_EQ(f.GetPosition(), 400);
    EXPECT_EQ(Contents(f), std::vector<Byte>(data.begin(), data.begin() + 400));
    f.SetPosition(10);
    f.SetSize(800);
    EXPECT_EQ(f.GetPosition(), 10);
    EXPECT_EQ(f.GetSize(), 800);
  }
  EXPECT_FALSE(FileExists(name));
}

// The position and size are the stream's own: overwriting inside, writing past the end,
// reading across it and a seek before the start must agree with what the file holds.
TEST(FileStream, PositionsAndSizeFollowEveryReadWriteAndSeek) {
  TABSFileStream f(CreateTempFileName());
  const auto data = Pattern(100);
  f.WriteBuffer(data.data(), 100);
  f.SetPosition(40);
  const Byte over[3] = {0xA1, 0xA2, 0xA3};
  f.WriteBuffer(over, 3);
  EXPECT_EQ(f.GetPosition(), 43);
  EXPECT_EQ(f.GetSize(), 100);
  EXPECT_EQ(f.Seek(Int64{-5}, soCurrent), 38);
  Byte back[8] = {};
  EXPECT_EQ(f.Read(back, 8), 8);
  EXPECT_EQ(std::vector<Byte>(back, back + 8),
            (std::vector<Byte>{data[38], data[39], 0xA1, 0xA2, 0xA3, data[43], data[44], data[45]}));
  EXPECT_EQ(f.Seek(Int64{-1}, soBeginning), -1);
  EXPECT_EQ(f.GetPosition(), 46);
  EXPECT_EQ(f.Seek(Int64{20}, soEnd), 120);
  f.WriteBuffer(over, 3);
  EXPECT_EQ(f.GetSize(), 123);
  EXPECT_EQ(f.Seek(Int64{-2}, soEnd), 121);
  EXPECT_EQ(f.Read(back, 8), 2);
  EXPECT_EQ(back[0], 0xA2);
  EXPECT_EQ(f.GetPosition(), 123);
  EXPECT_EQ(f.Read(back, 8), 0);
  f.SetPosition(0);
  EXPECT_EQ(f.Read(back, 8), 8);
  EXPECT_EQ(back[0], data[0]);
}

// Many short appends (more than are gathered before they reach the file), a long one among
// them, then the whole read back, and GetSize right throughout.
TEST(FileStream, ShortAppendsReadBackWhole) {
  TABSFileStream f(CreateTempFileName());
  std::vector<Byte> expected;
  for (int i = 0; i < 3000; ++i) {
    const auto value = Pattern(i == 1500 ? 100000 : 37 + i % 5);
    std::vector<Byte> piece(value.begin(), value.end());
    piece[0] = static_cast<Byte>(i);
    f.WriteBuffer(piece.data(), static_cast<Integer>(piece.size()));
    expected.insert(expected.end(), piece.begin(), piece.end());
    ASSERT_EQ(f.GetSize(), static_cast<Int64>(expected.size()));
  }
  EXPECT_EQ(Contents(f), expected);
}

// A write the file cannot take (here the process's file size limit, as a full disk would)
// must be reported by that write, short, and not accepted and lost later. Runs in a child
// process so that the limit binds nothing else; the child's exit status is the verdict.
TEST(FileStream, AWriteTheFileCannotTakeIsReportedShortAtOnce) {
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{500, 500};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    int verdict = 0;
    {
      TABSFileStream f(CreateTempFileName());
      const std::vector<Byte> data(1000, 7);
      if (f.Write(data.data(), 400) != 400) verdict |= 1;
      if (f.Write(data.data(), 400) != 100) verdict |= 2;  // only 500 bytes fit
      if (f.GetSize() != 500) verdict |= 4;
      try {
        WriteBufferChecked(data.data(), 10, f, 555);
        verdict |= 8;
      } catch (const EABSException& e) {
        if (e.NativeError != 555 || e.TextWithoutCode() != "Cannot write to stream. Position = 500, Stream size = 500, "
                                                             "Block size = 10, Bytes Write = 0")
          verdict |= 16;
      }
      std::vector<Byte> back(500);
      f.SetPosition(0);
      if (f.Read(back.data(), 500) != 500 || back != std::vector<Byte>(500, 7)) verdict |= 32;
    }
    std::_Exit(verdict);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "failed checks (bits): " << WEXITSTATUS(status);
}

TEST(FileStream, RefusesAFileItCannotCreate) {
  EXPECT_EQ(Raised([] { TABSFileStream f("/nonexistent-dir/ABS.tmp"); }).NativeError, 10104);
}

TEST(TemporaryStream, MovesToAFileOnceItOutgrowsTheThresholdKeepingContentsAndPosition) {
  TABSTemporaryStream t(false);
  const auto data = Pattern(1048576 + 100, 3);
  t.WriteBuffer(data.data(), 1048576);
  EXPECT_TRUE(t.IsInMemory());
  t.SetPosition(1000);
  const Byte patch[10] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
  t.WriteBuffer(patch, 10);  // 1048576 + 10 > threshold: moves before writing
  ASSERT_FALSE(t.IsInMemory());
  const AnsiString& name = t.GetFileName();
  const auto slash = name.rfind('/');
  EXPECT_EQ(name.substr(slash + 1, 3), "ABS");
  EXPECT_EQ(t.GetPosition(), 1010);
  auto expected = std::vector<Byte>(data.begin(), data.begin() + 1048576);
  std::copy(patch, patch + 10, expected.begin() + 1000);
  EXPECT_EQ(Contents(t), expected);
  t.SetSize(10);  // never moves back
  EXPECT_FALSE(t.IsInMemory());
}

// The move to a file that cannot be created fails the write and keeps the memory stream.
TEST(TemporaryStream, AFailedMoveLeavesTheMemoryStreamCurrent) {
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  ::setenv("TMPDIR", "/nonexistent-vorlix-dir", 1);
  TABSTemporaryStream t(false);
  t.SpillThreshold = 100;
  const auto data = Pattern(150);
  t.WriteBuffer(data.data(), 80);
  EXPECT_THROW(t.Write(data.data() + 80, 70), EOSError);
  if (old) ::setenv("TMPDIR", saved.c_str(), 1);
  else ::unsetenv("TMPDIR");
  EXPECT_TRUE(t.IsInMemory());
  EXPECT_EQ(Contents(t), std::vector<Byte>(data.begin(), data.begin() + 80));
  t.WriteBuffer(data.data() + 80, 70);  // the folder is back: now it moves
  EXPECT_FALSE(t.IsInMemory());
  EXPECT_EQ(Contents(t), data);
}

TEST(TemporaryStream, MemoryOnlyNeverMoves) {
  TABSTemporaryStream t(true);
  const auto data = Pattern(1048576 + 1);
  t.WriteBuffer(data.data(), static_cast<Integer>(data.size()));
  EXPECT_TRUE(t.IsInMemory());
  EXPECT_EQ(t.GetSize(), 1048577);
  EXPECT_EQ(Contents(t), data);
}

TEST(BlockCopy, SaveToStreamCopiesInBlocksWithProgressAndRestoresPositions) {
  TABSMemoryStream src, dst;
  const auto data = Pattern(250);
  src.WriteBuffer(data.data(), 250);
  src.SetPosition(17);
  const Byte lead[3] = {7, 7, 7};
  dst.WriteBuffer(lead, 3);
  src.BlockSize = 100;
  std::vector<Double> progress;
  src.OnProgress = [&](TObject* sender, Double p) {
    EXPECT_EQ(sender, &src);
    progress.push_back(p);
  };
  src.SaveToStream(dst);
  EXPECT_EQ(progress, (std::vector<Double>{0, 40, 80, 100, 100}));
  EXPECT_EQ(src.GetPosition(), 17);
  EXPECT_EQ(dst.GetPosition(), 3);
  auto expected = std::vector<Byte>(lead, lead + 3);
  expected.insert(expected.end(), data.begin(), data.end());
  EXPECT_EQ(Contents(dst), expected);
}

TEST(BlockCopy, EmptyStreamReportsOnlyStartAndEnd) {
  TABSMemoryStream src, dst;
  std::vector<Double> progress;
  src.OnProgress = [&](TObject*, Double p) { progress.push_back(p); };
  src.SaveToStream(dst);
  EXPECT_EQ(progress, (std::vector<Double>{0, 100}));
  EXPECT_EQ(dst.GetSize(), 0);
}

TEST(BlockCopy, LoadFromStreamReplacesContentsWithTheRange) {
  TABSMemoryStream src, dst;
  const auto data = Pattern(300);
  src.WriteBuffer(data.data(), 300);
  dst.WriteBuffer(data.data(), 50);
  dst.BlockSize = 64;
  dst.LoadFromStream(src, 100, 150);
  EXPECT_EQ(Contents(dst), std::vector<Byte>(data.begin() + 100, data.begin() + 250));
  EXPECT_EQ(src.GetPosition(), 300);
  dst.LoadFromStream(src, 0, 0);
  EXPECT_EQ(dst.GetSize(), 0);
  dst.LoadFromStream(src);
  EXPECT_EQ(Contents(dst), data);
}

TEST(BlockCopy, FailuresCarryTheirCodes) {
  TABSMemoryStream src, dst;
  const auto data = Pattern(10);
  src.WriteBuffer(data.data(), 10);
  struct Case {
    const char* name;
    std::function<void()> run;
    Integer code;
  } cases[] = {
      {"save with block size 0", [&] { src.BlockSize = 0; src.SaveToStream(dst); }, 10418},
      {"load with block size 0", [&] { dst.BlockSize = 0; dst.LoadFromStream(src); }, 10419},
      {"save into a refusing stream", [&] { src.BlockSize = 4; dst.SetPosition(-1); src.SaveToStream(dst); }, 10147},
      {"load past the source's end", [&] { dst.BlockSize = 4; dst.LoadFromStream(src, 5, 10); }, 10148},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Raised(c.run).NativeError, c.code);
  }
}

TEST(CheckedRoutines, RaiseTheCallersCodeWithTheTemplate) {
  TABSMemoryStream s;
  Byte b[8] = {};
  s.WriteBuffer(b, 8);
  s.SetPosition(6);
  const auto read = Raised([&] { ReadBufferChecked(b, 4, s, 12345); });
  EXPECT_EQ(read.NativeError, 12345);
  EXPECT_EQ(read.Message,
            "Cannot read from stream. Position = 6, Stream size = 8, Block size = 4, Bytes Read = 2 - Native error: 12345");
  s.SetPosition(-2);
  const auto write = Raised([&] { WriteBufferChecked(b, 4, s, 222); });
  EXPECT_EQ(write.NativeError, 222);
  EXPECT_EQ(write.Message,
            "Cannot write to stream. Position = -2, Stream size = 8, Block size = 4, Bytes Write = 0 - Native error:   222");

  s.SetPosition(0);
  EXPECT_NO_THROW(SetPositionChecked(s, 1, 5));
  EXPECT_NO_THROW(ReadBufferChecked(b, 3, s, 1));
  EXPECT_NO_THROW(WriteBufferChecked(b, 2, s, 1));
  EXPECT_EQ(s.GetPosition(), 10);

  TABSFileStream f(CreateTempFileName());
  const auto seek = Raised([&] { SetPositionChecked(f, 777, -5); });
  EXPECT_EQ(seek.NativeError, 777);
  EXPECT_EQ(seek.Message, "Cannot set stream position to -5. Position = 0, Size = 0 - Native error:   777");
}

}  // namespace
