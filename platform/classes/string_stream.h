// TStringStream: a stream over an AnsiString, for building or parsing text in memory.
#pragma once

#include "platform/classes/stream.h"

class TStringStream : public TStream {
 public:
  // A stream holding s, positioned at its start.
  explicit TStringStream(AnsiString s = AnsiString()) : dataString_(std::move(s)) {}

  // Reads from the position up to the end of the text.
  Integer Read(void* buffer, Integer count) override;
  // Overwrites at the position and extends the text past its end; the bytes after the
  // written range are kept.
  Integer Write(const void* buffer, Integer count) override;
  // The position is clamped to 0..size. soEnd counts from the end (Seek(-1, soEnd) is the
  // last byte).
  Int64 Seek(Int64 offset, TSeekOrigin origin) override;
  using TStream::Seek;
  Int64 GetSize() override { return static_cast<Int64>(dataString_.size()); }
  // Cuts or extends the text (with NUL bytes); a position past the new end moves there.
  void SetSize(Int64 newSize) override;

  // Up to count bytes from the position; advances past them.
  AnsiString ReadString(Integer count);
  // Writes s at the position.
  void WriteString(const AnsiString& s);

  const AnsiString& DataString() const { return dataString_; }

 private:
  AnsiString dataString_;  // the content
  Int64 position_ = 0;     // 0..size
};
