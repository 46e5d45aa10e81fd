// The byte-level readers of the grid's data exchange, free of grids and data sets: the
// VCLDBIF parser and the scanner of tab-separated text. The importers of
// db_grid_eh_imp_exp.h feed their fields to the grid; these only turn bytes into values.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/types.h"
#include "platform/rtl/variant.h"

// A VCLDBIF stream as parsed: the header, the column records and every value in order
// (tag 1 as Unassigned, tag 2 as Null; without the end tag).
struct VcldbifParseResult {
  unsigned char Prefix[12] = {};
  Integer ColumnCount = 0;
  std::vector<std::pair<AnsiString, unsigned char>> Columns;  // name, visible byte
  std::vector<Variant> Values;
};

// Reads a VCLDBIF stream held in memory (layout in exchange_formats.cpp) one value at a
// time, so that a reader can use the values before a fault further on is reached. Malformed
// are: a short header, wrong letters, a column count or a length that cannot fit in what is
// left, a column name without terminator, a negative or odd wide length, a tag above 7, a
// short payload, values without columns and a missing end tag.
class VcldbifReader {
 public:
  enum Result { kValue, kEnd, kMalformed };

  // REQUIRES: data stays valid while the reader is used.
  VcldbifReader(const unsigned char* data, size_t size) : data_(data), size_(size) {}

  // Reads the header and the column records into out (Values untouched); false for a
  // malformed one. Call once, before ReadValue.
  bool ReadHeader(VcldbifParseResult& out);
  // The next value (tag 1 as Unassigned, tag 2 as Null); kEnd at the end tag, after which
  // nothing more is read. REQUIRES: ReadHeader succeeded.
  Result ReadValue(Variant& value);
  // Bytes consumed so far.
  size_t Position() const { return pos_; }

 private:
  const unsigned char* data_;  // not owned
  size_t size_;                // bytes of data_
  size_t pos_ = 0;             // the next byte
  Integer columnCount_ = 0;    // N of the header
  bool ended_ = false;         // the end tag was read
};

// Parses a whole VCLDBIF stream held in memory. False for a malformed one (see
// VcldbifReader). out may be nullptr; after a failure it holds what was read before the fault.
bool ParseVcldbif(const unsigned char* data, size_t size, VcldbifParseResult* out);

// Scans tab-separated text, one record per CR LF line, over 8-bit (charSize 1) or UTF-16LE
// (charSize 2) data. The data end at a zero character or at the real end of the bytes (the
// last byte counts: a file the text export wrote has no terminator, and its last character
// is data). An empty field is an empty text (not a character 0, which a number field would
// refuse and a text field would store as empty anyway). Fields come as 16-bit units; for
// 8-bit data each unit is one byte.
class TextScanner {
 public:
  // REQUIRES: data stays valid while the scanner is used.
  TextScanner(const char* data, size_t size, int charSize);

  // False when a CR is not followed by LF before the data end.
  bool Validate() const;
  // A CR not followed by LF was met: the data ended there (see ReadRecord).
  bool Malformed() const { return malformed_; }
  // The record ReadRecord gave last was cut short by the bad line break (rather than the
  // fault coming after its line's end).
  bool RecordCutShort() const { return recordCutShort_; }
  // Reads the first character; call once before ReadRecord.
  void Begin();
  // The fields of the next line into fields; false (fields empty) when the data has ended.
  // A CR without LF ends the data: the field it cut short is left out, the fields before it
  // are given, and Malformed() tells the caller, which owes them to the records being read.
  bool ReadRecord(std::vector<std::u16string>& fields);
  // The same for 8-bit data (charSize 1), each field as its bytes.
  bool ReadRecord(std::vector<AnsiString>& fields);
  // The data has been read to its end.
  bool AtEnd() const { return state_ == kEnd; }
  // Bytes consumed so far.
  size_t Position() const { return pos_; }
  // Goes on over data that moved or grew (text still arriving), with pos the byte that
  // comes next in it. REQUIRES: between two records; the same text from pos on.
  void Rebase(const char* data, size_t size, size_t pos) {
    data_ = data;
    size_ = size;
    pos_ = pos;
  }

 private:
  enum State { kChar = 0, kTab = 1, kLineBreak = 2, kEnd = 3 };
  bool NextChar(char16_t& c);
  void StepBack(size_t chars);
  State Step();
  template <class Text>
  void ReadField(Text& text);
  template <class Text>
  bool ReadFields(std::vector<Text>& fields);

  const char* data_;          // not owned
  size_t size_;               // bytes of data_
  size_t charSize_;           // 1 or 2
  size_t pos_ = 0;            // the next byte
  char16_t lastChar_ = 0;     // the pending character (0: an empty field)
  State state_ = kLineBreak;  // the scanner's state after the last step
  bool malformed_ = false;    // a CR without LF ended the data
  bool recordCutShort_ = false;  // the fault fell inside the record read last
};
