// Text files of 8-bit lines: the reader of list and history files, and the writer of the
// log and of output lists. Bytes are read and written as they are (GBK, or anything else);
// nothing is converted.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/types.h"

// The EInOutError for an ERROR_* code, with the platform's text for it ("File not found",
// "File access denied", ..., else "I/O error <code>").
EInOutError InOutError(Cardinal code);

// Reads a text file line by line.
class TTextFileReader {
 public:
  // The block size by which Position counts the bytes read.
  static constexpr Int64 kBlockSize = 128;

  // Opens fileName for reading (others may read and write it meanwhile). Raises
  // EInOutError when it cannot be opened.
  explicit TTextFileReader(const AnsiString& fileName);
  ~TTextFileReader();
  TTextFileReader(const TTextFileReader&) = delete;
  TTextFileReader& operator=(const TTextFileReader&) = delete;

  // True when no line is left. A file that ends with a line break has no empty line after
  // it. Raises EInOutError when reading fails.
  bool Eof();
  // Reads the next line into line, without its line break: CR LF, LF or a lone CR ends a
  // line, and the last line needs none. Every other byte, NUL included, belongs to the
  // line; a line may be of any length. False (and line empty) at the end of the file.
  // Raises EInOutError when reading fails.
  bool ReadLine(AnsiString& line);

  // Reads lines as ReadLine does, many at a time: clears lines and appends views of the next
  // lines to it, valid until the next call of a reading function. Stops after the first line
  // after which Position() reaches stopPosition, after maxLines lines (at least 1), where
  // the bytes read ahead end, or at the end of the file. False (and lines empty) at the end
  // of the file. Raises EInOutError when reading fails.
  // With ends, also clears it and appends per line the bytes of the file consumed after it
  // (for PositionAt).
  bool ReadLines(std::vector<std::string_view>& lines, Int64 stopPosition, size_t maxLines,
                 std::vector<Int64>* ends = nullptr);

  // The read position on disk of a reader that fills a buffer of kBlockSize bytes: the
  // bytes consumed so far rounded up to whole blocks, at most the file's size at open.
  Int64 Position() const { return PositionAt(consumed_); }
  // The position once consumed bytes of the file have been handed out as lines and breaks.
  Int64 PositionAt(Int64 consumed) const;
  // The file's size when it was opened.
  Int64 Size() const { return size_; }

 private:
  // Makes bytes available at pos_; false at the end of the file.
  bool Fill();
  // Keeps the unread bytes, moved to the buffer's start (which grows when they fill it),
  // and reads more after them; false when nothing more came (the end of the file).
  bool ReadMore();

  int fd_ = -1;                 // the open file
  std::vector<char> buffer_;    // bytes read ahead
  size_t pos_ = 0;              // next unread byte in buffer_
  size_t end_ = 0;              // bytes valid in buffer_
  Int64 consumed_ = 0;          // bytes of the file handed out as lines and breaks
  Int64 size_ = 0;              // size at open
  bool skipLineFeed_ = false;   // the last line ended with CR: an LF right after belongs to it
};

// Writes a text file; lines end in CR LF.
class TTextFileWriter {
 public:
  // Opens fileName for writing: at its end when append and the file exists (created when
  // missing), else created anew or emptied. Writes with append reach the end of the file
  // even when another process appends too. Raises EInOutError when it cannot be opened.
  TTextFileWriter(const AnsiString& fileName, bool append);
  // Takes over fd, a file open for writing, and writes at its position.
  explicit TTextFileWriter(int fd);
  // Flushes what is buffered; a failure then is lost, so callers that must know call Close.
  ~TTextFileWriter();
  TTextFileWriter(const TTextFileWriter&) = delete;
  TTextFileWriter& operator=(const TTextFileWriter&) = delete;

  // Buffers text; the buffer goes to the file when it fills or on Flush. Raises
  // EInOutError when a write fails.
  void Write(std::string_view text);
  // Write(text) followed by CR LF.
  void WriteLine(std::string_view text);
  // Hands every buffered byte to the system.
  void Flush();
  // Flush, then waits until the system has the file's content on disk.
  void Sync();
  // Flushes and closes; nothing after the first call.
  void Close();

 private:
  static constexpr size_t kBufferSize = 256 * 1024;

  int fd_ = -1;                     // the open file, -1 once closed
  std::unique_ptr<char[]> buffer_;  // kBufferSize bytes; the first used_ not yet written
  size_t used_ = 0;
};
