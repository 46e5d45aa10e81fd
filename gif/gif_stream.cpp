#include "gif/gif_stream.h"

#include <algorithm>

#include "gif/gif_consts.h"

void ReadExact(TStream& stream, void* buffer, Integer count) {
  if (count > 0 && stream.Read(buffer, count) != count) throw GIFException(gifmsg::SPrematureEnd);
}

void StreamPutByte(TStream& stream, std::uint8_t value) { stream.WriteBuffer(&value, 1); }

int StreamGetByte(TStream& stream) {
  std::uint8_t b = 0;
  return stream.Read(&b, 1) == 1 ? b : -1;
}

void WriteTextBlocks(TStream& stream, TStrings& list) {
  for (Integer i = 0; i < list.Count(); ++i) {
    const AnsiString s = list.Strings(i);
    std::size_t pos = 0;
    while (pos < s.size()) {
      const std::size_t n = std::min<std::size_t>(255, s.size() - pos);
      StreamPutByte(stream, static_cast<std::uint8_t>(n));
      stream.WriteBuffer(s.data() + pos, static_cast<Integer>(n));
      pos += n;
    }
  }
  StreamPutByte(stream, 0);
}

void ReadTextBlocks(TStream& stream, TStrings& list) {
  list.Clear();
  int size = StreamGetByte(stream);
  while (size > 0) {
    AnsiString s(static_cast<std::size_t>(size), '\0');
    ReadExact(stream, s.data(), size);
    list.Add(s);
    size = StreamGetByte(stream);
  }
}

void SkipSubBlocks(TStream& stream) {
  for (int size = StreamGetByte(stream); size > 0; size = StreamGetByte(stream)) {
    const Int64 left = stream.GetSize() - stream.GetPosition();
    stream.Seek(std::min<Int64>(size, left), soCurrent);
  }
}

TGIFWriter::~TGIFWriter() {
  try {
    Flush();
  } catch (...) {
    // A destructor must not throw; a failing target has raised on the earlier writes.
  }
}

Integer TGIFStream::Read(void*, Integer) { throw Exception(gifmsg::SBadStreamOperation); }
Integer TGIFStream::Write(const void*, Integer) { throw Exception(gifmsg::SBadStreamOperation); }
Int64 TGIFStream::Seek(Int64, TSeekOrigin) { throw Exception(gifmsg::SBadStreamOperation); }

Integer TGIFWriter::Write(const void* data, Integer count) {
  const Integer written = count;
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (count > 0) {
    const int n = std::min(count, 256 - count_);
    std::copy(p, p + n, buffer_ + count_);
    count_ += n;
    p += n;
    count -= n;
    if (count_ == 256) Flush();
  }
  return written;
}

void TGIFWriter::Flush() {
  if (count_ <= 1) return;
  buffer_[0] = static_cast<std::uint8_t>(count_ - 1);
  target_.WriteBuffer(buffer_, count_);
  count_ = 1;
}
