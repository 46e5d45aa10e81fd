#include "platform/classes/string_stream.h"

#include <algorithm>
#include <cstring>

Integer TStringStream::Read(void* buffer, Integer count) {
  const Int64 n = std::clamp<Int64>(GetSize() - position_, 0, std::max<Integer>(count, 0));
  if (n > 0) std::memcpy(buffer, dataString_.data() + position_, static_cast<std::size_t>(n));
  position_ += n;
  return static_cast<Integer>(n);
}

Integer TStringStream::Write(const void* buffer, Integer count) {
  if (count <= 0) return 0;
  const auto pos = static_cast<std::size_t>(position_);
  const auto n = static_cast<std::size_t>(count);
  if (pos + n > dataString_.size()) dataString_.resize(pos + n);
  std::memcpy(dataString_.data() + pos, buffer, n);
  position_ += count;
  return count;
}

Int64 TStringStream::Seek(Int64 offset, TSeekOrigin origin) {
  Int64 base = 0;
  if (origin == soCurrent) base = position_;
  if (origin == soEnd) base = GetSize();
  // Clamped so that an offset near the 64-bit limits cannot overflow.
  if (offset > GetSize() - base)
    position_ = GetSize();
  else if (offset < -base)
    position_ = 0;
  else
    position_ = base + offset;
  return position_;
}

void TStringStream::SetSize(Int64 newSize) {
  dataString_.resize(static_cast<std::size_t>(std::max<Int64>(newSize, 0)));
  position_ = std::min(position_, GetSize());
}

AnsiString TStringStream::ReadString(Integer count) {
  const Int64 n = std::clamp<Int64>(GetSize() - position_, 0, std::max<Integer>(count, 0));
  AnsiString result = dataString_.substr(static_cast<std::size_t>(position_), static_cast<std::size_t>(n));
  position_ += n;
  return result;
}

void TStringStream::WriteString(const AnsiString& s) { Write(s.data(), static_cast<Integer>(s.size())); }
