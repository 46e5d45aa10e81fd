#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/classes/file_stream.h"
#include "platform/classes/memory_stream.h"
#include "platform/classes/string_stream.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"

namespace {

// A stream with the growth policy of the grid's buffers: steps of twice halfStep.
class TSteppedMemoryStream : public TMemoryStream {
 public:
  Integer HalfCapacityStep = 4096;

 protected:
  void* Realloc(Int64& newCapacity) override {
    const Int64 step = 2 * Int64{HalfCapacityStep};
    if (newCapacity > 0 && newCapacity != GetSize()) newCapacity = (newCapacity + step - 1) & ~(step - 1);
    if (newCapacity == Capacity()) return Memory();
    if (newCapacity == 0) {
      std::free(Memory());
      return nullptr;
    }
    void* block = std::realloc(Memory(), static_cast<std::size_t>(newCapacity));
    if (block == nullptr) throw EStreamError("Out of memory while expanding memory stream");
    return block;
  }
};

// A fresh directory for the test's files, removed with its content at the end.
class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/vorlix-classes-XXXXXX";
    path_ = mkdtemp(pattern);
    path_ += "/";
  }
  ~TempDir() {
    TSearchRec rec;
    if (FindFirst(path_ + "*", faAnyFile, rec) == 0) {
      do {
        if (rec.Name != "." && rec.Name != "..") DeleteFile(path_ + rec.Name);
      } while (FindNext(rec) == 0);
      FindClose(rec);
    }
    RemoveDir(path_);
  }
  AnsiString operator/(const AnsiString& name) const { return path_ + name; }

 private:
  AnsiString path_;
};

AnsiString ReadAll(TStream& s) {
  AnsiString out(static_cast<std::size_t>(s.GetSize() - s.GetPosition()), '\0');
  s.ReadBuffer(out.data(), static_cast<Integer>(out.size()));
  return out;
}

}  // namespace

TEST(MemoryStream, GrowsInStepsAndRoundTrips) {
  TMemoryStream m;
  m.WriteBuffer("a", 1);
  EXPECT_EQ(m.Capacity(), 8192);
  std::vector<char> big(8193, 'x');
  m.SetPosition(0);
  m.WriteBuffer(big.data(), 8193);
  EXPECT_EQ(m.Capacity(), 16384);
  EXPECT_EQ(m.GetSize(), 8193);
  m.SetPosition(8190);
  char tail[8];
  EXPECT_EQ(m.Read(tail, 8), 3);
  EXPECT_EQ(m.Read(tail, 8), 0);
  m.Clear();
  EXPECT_EQ(m.Memory(), nullptr);
  EXPECT_EQ(m.GetSize(), 0);
  EXPECT_EQ(m.GetPosition(), 0);
}

TEST(MemoryStream, GapsAndGrowthReadAsZeros) {
  TMemoryStream m;
  m.SetPosition(5);
  m.WriteBuffer("z", 1);
  EXPECT_EQ(std::memcmp(m.Memory(), "\0\0\0\0\0z", 6), 0);
  m.SetSize(10);
  EXPECT_EQ(std::memcmp(static_cast<char*>(m.Memory()) + 6, "\0\0\0\0", 4), 0);
  m.SetPosition(20);
  m.SetSize(3);  // a position past the new end moves to it
  EXPECT_EQ(m.GetPosition(), 3);
  m.SetPosition(-1);
  char c;
  EXPECT_EQ(m.Read(&c, 1), 0);
  EXPECT_EQ(m.Write(&c, 1), 0);
  EXPECT_THROW(m.ReadBuffer(&c, 1), EReadError);
}

TEST(MemoryStream, OverriddenReallocDecidesTheCapacity) {
  TSteppedMemoryStream m;
  m.WriteBuffer("a", 1);
  EXPECT_EQ(m.Capacity(), 8192);
  TSteppedMemoryStream wide;
  wide.HalfCapacityStep = 65536;
  wide.WriteBuffer("a", 1);
  EXPECT_EQ(wide.Capacity(), 131072);
  wide.SetSize(0);
  EXPECT_EQ(wide.Memory(), nullptr);
  EXPECT_EQ(wide.Capacity(), 0);
}

TEST(MemoryStream, ImpossibleSizeRaisesAndKeepsTheContent) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer aborts on impossible allocations instead of failing them";
#endif
  TMemoryStream m;
  m.WriteBuffer("abc", 3);
  EXPECT_THROW(m.SetSize(Int64{1} << 62), EStreamError);
  EXPECT_EQ(m.GetSize(), 3);
  EXPECT_EQ(std::memcmp(m.Memory(), "abc", 3), 0);
}

TEST(MemoryStream, CopyFromAndLoadFromStream) {
  TStringStream source("hello world");
  TMemoryStream m;
  m.LoadFromStream(source);
  EXPECT_EQ(m.GetSize(), 11);
  TStringStream out;
  source.SetPosition(6);
  EXPECT_EQ(out.CopyFrom(source, 5), 5);
  EXPECT_EQ(out.DataString(), "world");
  m.SaveToStream(out);
  EXPECT_EQ(out.DataString(), "worldhello world");
}

TEST(StringStream, ReadsWritesAndSeeksWithinItsText) {
  TStringStream s("abcdef");
  EXPECT_EQ(s.ReadString(2), "ab");
  s.WriteString("XY");
  EXPECT_EQ(s.DataString(), "abXYef");  // overwrites, keeps what follows
  EXPECT_EQ(s.Seek(Int64{-1}, soEnd), 5);
  EXPECT_EQ(s.ReadString(10), "f");
  s.WriteString("gh");
  EXPECT_EQ(s.DataString(), "abXYefgh");
  EXPECT_EQ(s.Seek(Int64{100}, soBeginning), 8);
  EXPECT_EQ(s.Seek(Int64{-100}, soCurrent), 0);
  s.SetSize(3);
  EXPECT_EQ(s.DataString(), "abX");
  EXPECT_EQ(s.Seek(Int64{0}, soEnd), 3);
}

TEST(FileStream, CreateWriteReopenAndRead) {
  TempDir dir;
  const AnsiString name = dir / "数据.bin";
  {
    TFileStream f(name, fmCreate);
    f.WriteBuffer("0123456789", 10);
    f.SetSize(4);
    EXPECT_EQ(f.FileName(), name);
  }
  TFileStream f(name, fmOpenRead | fmShareDenyWrite);
  EXPECT_EQ(f.GetSize(), 4);
  EXPECT_EQ(ReadAll(f), "0123");
  TMemoryStream m;
  m.LoadFromFile(name);
  EXPECT_EQ(m.GetSize(), 4);
  m.SaveToFile(dir / "copy.bin");
  TFileStream copy(dir / "copy.bin", fmOpenRead | fmShareDenyNone);
  EXPECT_EQ(ReadAll(copy), "0123");
}

TEST(FileStream, FailuresNameTheFileAndTheReason) {
  TempDir dir;
  const AnsiString missing = dir / "missing.txt";
  try {
    TFileStream f(missing, fmOpenRead);
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message, "Cannot open file \"" + missing + "\". No such file or directory");
  }
  // A missing folder is named as one, not as a path part that is no folder.
  try {
    TFileStream f(dir / "no/such/dir.txt", fmOpenRead);
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message, "Cannot open file \"" + (dir / "no/such/dir.txt") + "\". A folder on the path does not exist");
  }
  try {
    TFileStream f(dir / "no/such/dir.txt", fmCreate);
    FAIL();
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message, "Cannot create file \"" + (dir / "no/such/dir.txt") + "\". A folder on the path does not exist");
  }
}

TEST(FileStream, ShareModesExcludeWithinTheProcess) {
  TempDir dir;
  const AnsiString name = dir / "shared.txt";
  TFileStream writer(name, fmCreate);
  EXPECT_THROW(TFileStream(name, fmOpenRead | fmShareDenyNone), EFOpenError);
}
