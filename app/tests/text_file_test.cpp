#include "app/text_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/rtl/oserror.h"

namespace {

using Lines = std::vector<std::string>;

class TextFileTest : public ::testing::Test {
 protected:
  TextFileTest() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/apputil-text-XXXXXX";
    dir_ = mkdtemp(pattern.data());
    name_ = dir_ + "/list.txt";
  }
  ~TextFileTest() override { std::filesystem::remove_all(dir_); }

  void Put(const std::string& bytes) { std::ofstream(name_, std::ios::binary | std::ios::trunc) << bytes; }
  std::string Get() {
    std::ifstream in(name_, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  // Reads every line the way callers do: until Eof.
  Lines ReadAll() {
    TTextFileReader reader(name_);
    Lines lines;
    AnsiString line;
    while (!reader.Eof()) {
      EXPECT_TRUE(reader.ReadLine(line));
      lines.push_back(line);
    }
    EXPECT_FALSE(reader.ReadLine(line));
    EXPECT_EQ(line, "");
    EXPECT_EQ(reader.Position(), reader.Size());
    return lines;
  }

  std::string dir_;
  std::string name_;
};

struct LineCase {
  const char* name;
  std::string bytes;
  Lines lines;
};

TEST_F(TextFileTest, LineEnds) {
  const LineCase cases[] = {
      {"empty file", "", {}},
      {"LF only", "a\nb\n", {"a", "b"}},
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"CR only", "a\rb\r", {"a", "b"}},
      {"missing final break", "a\nb", {"a", "b"}},
      {"empty lines", "\n\r\n\r", {"", "", ""}},
      {"LF CR is two breaks", "a\n\rb", {"a", "", "b"}},
      {"NUL belongs to the line", std::string("a\0b,c\nd", 7), {std::string("a\0b,c", 5), "d"}},
      {"GBK bytes kept", "张三,x\r\n", {"张三,x"}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    Put(c.bytes);
    EXPECT_EQ(ReadAll(), c.lines);
  }
}

TEST_F(TextFileTest, LongLinesAndBreaksAcrossTheReadBuffer) {
  const std::string mega(1 << 20, 'm');
  // A CR as the last byte of one read and its LF as the first of the next.
  const std::string edge(64 * 1024 - 1, 'e');
  Put(mega + "\r\n" + edge + "\r\nz");
  EXPECT_EQ(ReadAll(), (Lines{mega, edge, "z"}));
}

TEST_F(TextFileTest, PositionCountsWholeBlocks) {
  Put(std::string(100, 'a') + "\n" + std::string(100, 'b') + "\n" + "c");
  TTextFileReader reader(name_);
  AnsiString line;
  EXPECT_EQ(reader.Position(), 0);
  reader.ReadLine(line);
  EXPECT_EQ(reader.Position(), 128);  // 101 bytes consumed
  reader.ReadLine(line);
  EXPECT_EQ(reader.Position(), 203);  // 202 consumed: the block is cut at the size
  reader.ReadLine(line);
  EXPECT_EQ(reader.Position(), 203);
}

// ReadLines gives the lines and positions ReadLine gives, whatever the batches: one line at
// a time, a few, all, or cut where the position reaches a stop; also where CR and LF fall on
// either side of the read-ahead's end, and for lines longer than it. The ends it gives per
// line lead to the position after each line.
TEST_F(TextFileTest, ReadLinesAgreesWithReadLine) {
  const std::string slab(1 << 20, 's');
  const LineCase cases[] = {
      {"empty file", "", {}},
      {"CR LF, LF and lone CR", "a\r\nb\nc\rd", {}},
      {"empty lines", "\n\r\n\r\r\n", {}},
      {"NUL kept", std::string("a\0b\r\n\0", 7), {}},
      {"CR at the slab's end", std::string((1 << 20) - 1, 'e') + "\r\nz\r\n", {}},
      {"lines across the slab", std::string(1000, 'x') + "\n" + slab + "\r\n" + slab + slab + "\ny", {}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    Put(c.bytes);
    // What ReadLine gives: each line and the position after it.
    std::vector<std::pair<std::string, Int64>> expected;
    {
      TTextFileReader reader(name_);
      AnsiString line;
      while (reader.ReadLine(line)) expected.emplace_back(line, reader.Position());
    }
    for (const auto& [maxLines, stopEvery] : {std::pair<size_t, Int64>{1, 0}, {2, 0}, {1000, 0}, {1000, 128}, {3, 300}}) {
      SCOPED_TRACE("batches of " + std::to_string(maxLines) + ", stops every " + std::to_string(stopEvery));
      TTextFileReader reader(name_);
      std::vector<std::string_view> batch;
      std::vector<Int64> ends;
      size_t at = 0;
      Int64 stop = stopEvery > 0 ? stopEvery : INT64_MAX;
      while (reader.ReadLines(batch, stop, maxLines, &ends)) {
        ASSERT_LE(batch.size(), maxLines);
        ASSERT_EQ(ends.size(), batch.size());
        for (size_t i = 0; i < batch.size(); ++i, ++at) {
          ASSERT_LT(at, expected.size());
          EXPECT_EQ(std::string(batch[i]), expected[at].first) << "line " << at;
          EXPECT_EQ(reader.PositionAt(ends[i]), expected[at].second) << "line " << at;
          // Only a batch's last line may reach the stop.
          if (i + 1 < batch.size()) {
            EXPECT_LT(expected[at].second, stop) << "line " << at;
          }
        }
        EXPECT_EQ(reader.Position(), expected[at - 1].second) << "after line " << at - 1;
        while (stopEvery > 0 && stop <= reader.Position()) stop += stopEvery;
      }
      EXPECT_EQ(at, expected.size());
      EXPECT_TRUE(batch.empty());
      EXPECT_TRUE(ends.empty());
      EXPECT_EQ(reader.Position(), reader.Size());
    }
  }
}

TEST_F(TextFileTest, OpenFailuresRaiseInOutError) {
  try {
    TTextFileReader reader(dir_ + "/missing.txt");
    FAIL() << "opened a missing file";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, static_cast<Integer>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(e.Message, "File not found");
  }
  EXPECT_THROW(TTextFileReader reader(dir_), EInOutError);
  EXPECT_THROW(TTextFileWriter writer(dir_ + "/no/such/dir/x.txt", true), EInOutError);
}

TEST_F(TextFileTest, WriterCreatesAppendsAndRewrites) {
  {
    TTextFileWriter writer(name_, true);  // missing: created
    writer.WriteLine("one");
  }
  {
    TTextFileWriter writer(name_, true);
    writer.Write("two");
    writer.WriteLine("");
    writer.Close();
    writer.Close();
    EXPECT_THROW(writer.Write("x"), EInOutError);
  }
  EXPECT_EQ(Get(), "one\r\ntwo\r\n");
  {
    TTextFileWriter writer(name_, false);
    writer.WriteLine(std::string(200000, 'x'));  // more than the buffer holds after it
    writer.WriteLine(std::string(600000, 'y'));  // more than the whole buffer
    writer.WriteLine("z");
  }
  EXPECT_EQ(Get(), std::string(200000, 'x') + "\r\n" + std::string(600000, 'y') + "\r\nz\r\n");
}

TEST_F(TextFileTest, WriteFailuresRaise) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  TTextFileWriter writer("/dev/full", false);
  writer.WriteLine("lost");
  try {
    writer.Flush();
    FAIL() << "a full disk took the write";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, static_cast<Integer>(ERROR_DISK_FULL));
    EXPECT_EQ(e.Message, "Disk full");
  }
}

}  // namespace
