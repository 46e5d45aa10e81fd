// The byte-level readers of the grid's data exchange: the VCLDBIF parser and the text
// scanner, with the refused inputs and a deterministic fuzz of each (fixed seeds; this
// program also runs under the sanitizers).
#include "grid/grid/exchange_formats.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

void Int32(Bytes& b, std::int32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(static_cast<std::uint32_t>(v) >> (8 * i)));
}

Bytes Header(std::int32_t columns, unsigned char version = 1) {
  Bytes b = {'V', 'C', 'L', 'D', 'B', 'I', 'F', version};
  Int32(b, columns);
  for (std::int32_t i = 0; i < columns; ++i) b.insert(b.end(), {1, 0});
  return b;
}

// Two records of three columns covering every tag.
Bytes ValidStream() {
  Bytes b = Header(3);
  b.push_back(3), Int32(b, 5);                                  // integer 5
  b.push_back(5), Int32(b, 3), b.insert(b.end(), {'a', 'b', 'c'});  // "abc"
  b.push_back(4);
  const double d = 1.5;
  unsigned char raw[8];
  std::memcpy(raw, &d, 8);
  b.insert(b.end(), raw, raw + 8);
  b.push_back(2);                                               // null
  b.push_back(7), Int32(b, 4), b.insert(b.end(), {0x20, 0x5F, 0x09, 0x4E});  // 张三
  b.push_back(6), Int32(b, 2), b.insert(b.end(), {0x00, 0xFF}); // binary
  b.push_back(1);                                               // unassigned
  b.push_back(0);
  return b;
}

bool Parse(const Bytes& b, VcldbifParseResult* out = nullptr) { return ParseVcldbif(b.data(), b.size(), out); }

TEST(VcldbifParser, ReadsEveryTag) {
  VcldbifParseResult r;
  ASSERT_TRUE(Parse(ValidStream(), &r));
  EXPECT_EQ(r.ColumnCount, 3);
  ASSERT_EQ(r.Columns.size(), 3u);
  ASSERT_EQ(r.Values.size(), 7u);
  EXPECT_EQ(r.Values[0].AsInteger(), 5);
  EXPECT_EQ(r.Values[1].AsString(), "abc");
  EXPECT_EQ(r.Values[2].AsDouble(), 1.5);
  EXPECT_TRUE(VarIsNull(r.Values[3]));
  EXPECT_EQ(r.Values[4].AsWideString(), u"张三");
  EXPECT_EQ(r.Values[5].AsString(), std::string("\0\xFF", 2));
  EXPECT_TRUE(VarIsEmpty(r.Values[6]));
}

TEST(VcldbifParser, RefusesMalformedStreams) {
  struct Case {
    const char* what;
    Bytes bytes;
    bool ok;
  };
  auto with = [](Bytes b, std::initializer_list<unsigned char> tail) {
    b.insert(b.end(), tail);
    return b;
  };
  const Bytes valid = ValidStream();
  Bytes wrongLetter = ValidStream();
  wrongLetter[6] = 'X';
  Bytes version2 = ValidStream();
  version2[7] = 2;
  Bytes lengthBeyond = Header(1);
  lengthBeyond.push_back(5), Int32(lengthBeyond, 100), lengthBeyond.insert(lengthBeyond.end(), {'a', 0});
  Bytes negativeLength = Header(1);
  negativeLength.push_back(6), Int32(negativeLength, -1), negativeLength.push_back(0);
  Bytes oddWide = Header(1);
  oddWide.push_back(7), Int32(oddWide, 3), oddWide.insert(oddWide.end(), {'a', 0, 'b', 0});
  Bytes hugeColumns = Header(0);
  hugeColumns[8] = 0xFF, hugeColumns[9] = 0xFF, hugeColumns[10] = 0xFF, hugeColumns[11] = 0x7F;
  hugeColumns.insert(hugeColumns.end(), {1, 0, 0});
  Bytes negativeColumns = Header(0);
  negativeColumns[11] = 0x80;
  negativeColumns.push_back(0);
  const Case cases[] = {
      {"the whole stream", ValidStream(), true},
      {"version 2 reads as 1", version2, true},
      {"no columns, no records", with(Header(0), {0}), true},
      {"values without columns", with(Header(0), {1, 0}), false},
      {"11 bytes", Bytes(valid.begin(), valid.begin() + 11), false},
      {"the seventh letter is not F", wrongLetter, false},
      {"no end tag", Header(1), false},
      {"a tag above 7", with(Header(1), {8, 0}), false},
      {"a short integer", with(Header(1), {3, 1, 2, 3}), false},
      {"a short double", with(Header(1), {4, 1, 2, 3, 4, 5, 6, 7}), false},
      {"a length beyond the stream", lengthBeyond, false},
      {"a negative length", negativeLength, false},
      {"an odd wide length", oddWide, false},
      {"more columns than the stream can hold", hugeColumns, false},
      {"a negative column count", negativeColumns, false},
      {"a column name without terminator", Bytes{'V', 'C', 'L', 'D', 'B', 'I', 'F', 1, 1, 0, 0, 0, 1, 'a', 'b'}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Parse(c.bytes), c.ok);
  }
}

TEST(VcldbifParser, FuzzedStreamsNeverReadOutOfBounds) {
  std::mt19937 random(20261212);
  const Bytes valid = ValidStream();
  int accepted = 0;
  for (int i = 0; i < 5000; ++i) {
    Bytes b = valid;
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits; ++e) {
      const size_t at = random() % b.size();
      switch (random() % 5) {
        case 0: b[at] = static_cast<unsigned char>(random()); break;                    // any byte
        case 1: b[at] ^= static_cast<unsigned char>(1u << (random() % 8)); break;       // one bit
        case 2: b.resize(at + 1); break;                                                // truncate
        case 3: b.insert(b.begin() + static_cast<long>(at), static_cast<unsigned char>(random())); break;
        case 4:                                                                         // an extreme length
          if (at + 4 <= b.size()) {
            const std::int32_t extremes[] = {-1, INT32_MIN, INT32_MAX, 0x10000, static_cast<std::int32_t>(b.size())};
            const std::int32_t v = extremes[random() % 5];
            for (int k = 0; k < 4; ++k) b[at + k] = static_cast<unsigned char>(static_cast<std::uint32_t>(v) >> (8 * k));
          }
          break;
      }
      if (b.empty()) b.push_back(0);
    }
    VcldbifParseResult r;
    if (ParseVcldbif(b.data(), b.size(), &r)) {
      ++accepted;
      EXPECT_GE(r.ColumnCount, 0);
      EXPECT_LE(r.Values.size(), b.size());
    }
  }
  EXPECT_GT(accepted, 0);
  // Every strict prefix of a stream is refused: the end tag is required.
  for (size_t n = 0; n < valid.size(); ++n) EXPECT_FALSE(ParseVcldbif(valid.data(), n, nullptr)) << n;
}

// ---- text ----

std::vector<std::vector<std::u16string>> Scan(const std::string& bytes, int charSize = 1) {
  TextScanner scanner(bytes.data(), bytes.size(), charSize);
  EXPECT_TRUE(scanner.Validate());
  scanner.Begin();
  std::vector<std::vector<std::u16string>> records;
  std::vector<std::u16string> fields;
  while (scanner.ReadRecord(fields)) records.push_back(fields);
  EXPECT_TRUE(scanner.AtEnd());
  return records;
}

using Records = std::vector<std::vector<std::u16string>>;

TEST(TextScanner, SplitsFieldsAndLines) {
  struct Case {
    const char* what;
    std::string text;
    Records records;
  };
  const Case cases[] = {
      {"two lines with a terminator", std::string("1\ta\r\n2\tb\0", 9), {{u"1", u"a"}, {u"2", u"b"}}},
      {"the last byte is read", "1\ta\r\n2\tb", {{u"1", u"a"}, {u"2", u"b"}}},
      {"an empty middle field", "x\t\ty", {{u"x", u"", u"y"}}},
      {"a leading tab", "\ty", {{u"", u"y"}}},
      {"a trailing tab", "x\t", {{u"x", u""}}},
      {"an empty line between", "a\r\n\r\nb", {{u"a"}, {u""}, {u"b"}}},
      {"a final line break adds no record", "a\r\n", {{u"a"}}},
      {"nothing", "", {}},
      {"a zero ends the data", std::string("a\0b", 3), {{u"a"}}},
      {"double-byte text stays bytes", "\xD5\xC5", {{std::u16string{0xD5, 0xC5}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Scan(c.text), c.records);
  }
}

TEST(TextScanner, UnicodeTextAndLoneCarriageReturns) {
  const std::u16string w = u"张\t三\r\nx";
  const std::string bytes(reinterpret_cast<const char*>(w.data()), w.size() * 2);
  EXPECT_EQ(Scan(bytes, 2), (Records{{u"张", u"三"}, {u"x"}}));
  for (const char* bad : {"a\rb", "a\r", "a\t\r\r\n"}) {
    TextScanner scanner(bad, std::strlen(bad), 1);
    EXPECT_FALSE(scanner.Validate()) << bad;
  }
  // After a zero nothing is examined.
  const std::string afterZero("a\0\r", 3);
  EXPECT_TRUE(TextScanner(afterZero.data(), afterZero.size(), 1).Validate());
}

// A lone CR ends the data where it stands: the records before it are given, and a record it
// cuts short keeps the fields before the one it cut.
TEST(TextScanner, ALoneCarriageReturnEndsTheDataWhereItStands) {
  struct Case {
    const char* what;
    std::string text;
    Records records;
    bool lastCutShort;  // the fault fell inside the last record given
  } cases[] = {
      {"at the start", "\rx", {}, false},
      {"in a line's first field", "a\tb\r\nc\rd", {{u"a", u"b"}, {}}, true},
      {"in a line's second field", "a\tb\rc", {{u"a"}}, true},
      {"at a line's start, after a whole line", "a\r\n\rx", {{u"a"}}, false},
      {"as the last byte", "a\tb\r", {{u"a"}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextScanner scanner(c.text.data(), c.text.size(), 1);
    EXPECT_FALSE(scanner.Validate());
    scanner.Begin();
    Records records;
    std::vector<std::u16string> fields;
    while (scanner.ReadRecord(fields)) records.push_back(fields);
    EXPECT_EQ(records, c.records);
    EXPECT_TRUE(scanner.Malformed());
    EXPECT_TRUE(scanner.AtEnd());
    if (!records.empty()) {
      EXPECT_EQ(scanner.RecordCutShort(), c.lastCutShort);
    }
  }
}

// Fields joined by tabs and records by CR LF give back the text (less one final CR LF).
TEST(TextScanner, FuzzedTextRoundTrips) {
  std::mt19937 random(7);
  const char* pieces[] = {"a", "bc", "\t", "\r\n", "\xD6\xD0", " "};
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    const int n = static_cast<int>(random() % 12);
    for (int k = 0; k < n; ++k) text += pieces[random() % 6];
    for (int charSize : {1, 2}) {
      std::string bytes;
      for (unsigned char c : text) bytes += charSize == 1 ? std::string(1, static_cast<char>(c)) : std::string{static_cast<char>(c), 0};
      TextScanner scanner(bytes.data(), bytes.size(), charSize);
      ASSERT_TRUE(scanner.Validate());
      scanner.Begin();
      std::u16string joined;
      std::vector<std::u16string> fields;
      bool first = true;
      while (scanner.ReadRecord(fields)) {
        if (!first) joined += u"\r\n";
        first = false;
        for (size_t f = 0; f < fields.size(); ++f) joined += (f ? u"\t" : u"") + fields[f];
      }
      std::u16string expected;
      for (unsigned char c : text) expected += static_cast<char16_t>(c);
      if (expected.size() >= 2 && expected.compare(expected.size() - 2, 2, u"\r\n") == 0) expected.resize(expected.size() - 2);
      EXPECT_EQ(joined, expected) << text;
      EXPECT_LE(scanner.Position(), bytes.size());
    }
  }
  // Random bytes: the scanner ends and never reads past the data.
  for (int i = 0; i < 3000; ++i) {
    std::string bytes(random() % 40, '\0');
    for (char& c : bytes) c = "\t\r\n\0ab\xD6"[random() % 7];
    for (int charSize : {1, 2}) {
      TextScanner scanner(bytes.data(), bytes.size(), charSize);
      if (!scanner.Validate()) continue;
      scanner.Begin();
      std::vector<std::u16string> fields;
      size_t records = 0;
      while (scanner.ReadRecord(fields)) ASSERT_LE(++records, bytes.size() + 1);
      EXPECT_LE(scanner.Position(), bytes.size());
    }
  }
}

// A field of any length ends exactly at its tab, CR LF or zero, wherever that falls among the
// blocks the scanner looks at together; other characters, control characters below 14
// (LF, 1, 12) and high units included, stay in the field.
TEST(TextScanner, LongFieldsEndExactlyAtTheirStop) {
  const char16_t wideMix[] = {u'a', 10, 1, 12, 0x8000, 0xFFFF, u'中', 14, 0x0D00, 0x0900};
  const unsigned char byteMix[] = {'a', 10, 1, 12, 0xD6, 0xFF, 14, 0x80};
  for (int charSize : {1, 2}) {
    for (size_t length = 0; length <= 40; ++length) {
      std::u16string field;
      for (size_t k = 0; k < length; ++k)
        field += charSize == 2 ? wideMix[(k * 7) % std::size(wideMix)]
                               : static_cast<char16_t>(byteMix[(k * 5) % std::size(byteMix)]);
      for (const std::u16string& stop : {std::u16string(u"\t"), std::u16string(u"\r\n"), std::u16string(1, u'\0')}) {
        SCOPED_TRACE(::testing::Message() << "char size " << charSize << ", length " << length << ", stop "
                                          << static_cast<int>(stop[0]));
        const std::u16string text = u"x\t" + field + stop + u"z";
        std::string bytes;
        for (char16_t u : text) {
          bytes += static_cast<char>(u & 0xFF);
          if (charSize == 2) bytes += static_cast<char>(u >> 8);
        }
        Records expected{{u"x", field}};
        if (stop == u"\t") expected[0].push_back(u"z");
        if (stop == u"\r\n") expected.push_back({u"z"});
        EXPECT_EQ(Scan(bytes, charSize), expected);
      }
    }
  }
}

// The 8-bit reading gives the same fields as the 16-bit one, byte for byte, also when a
// record has fewer fields than the one before it.
TEST(TextScanner, ByteFieldsMatchTheUnitFields) {
  std::mt19937 random(11);
  for (int i = 0; i < 3000; ++i) {
    std::string bytes(random() % 40, '\0');
    for (char& c : bytes) c = "\t\r\n\0ab\xD6\xD0"[random() % 8];
    TextScanner units(bytes.data(), bytes.size(), 1);
    if (!units.Validate()) continue;
    TextScanner plain(bytes.data(), bytes.size(), 1);
    units.Begin();
    plain.Begin();
    std::vector<std::u16string> wide;
    std::vector<AnsiString> narrow;
    for (;;) {
      const bool more = units.ReadRecord(wide);
      ASSERT_EQ(plain.ReadRecord(narrow), more);
      ASSERT_EQ(narrow.size(), wide.size());
      for (size_t f = 0; f < wide.size(); ++f) {
        std::u16string widened;
        for (unsigned char c : narrow[f]) widened += static_cast<char16_t>(c);
        EXPECT_EQ(widened, wide[f]);
      }
      EXPECT_EQ(plain.Position(), units.Position());
      if (!more) break;
    }
  }
}

}  // namespace
