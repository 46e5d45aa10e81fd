#include "dbengine/foundation/abs_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/memory_manager.h"
#include "platform/rtl/consts.h"

namespace {
constexpr Int64 kMaxMemorySize = std::numeric_limits<Integer>::max();
constexpr const char* kReadTemplate = "Cannot read from stream. Position = %d, Stream size = %d, Block size = %d, Bytes Read = %d";
constexpr const char* kWriteTemplate = "Cannot write to stream. Position = %d, Stream size = %d, Block size = %d, Bytes Write = %d";

// a + b, held at the int64 limits: a seek far outside any buffer must not wrap around into it.
Int64 AddClamped(Int64 a, Int64 b) {
  Int64 r;
  if (!__builtin_add_overflow(a, b, &r)) return r;
  return b > 0 ? std::numeric_limits<Int64>::max() : std::numeric_limits<Int64>::min();
}

[[noreturn]] void RaiseOSError(int code) {
  throw EOSError(Format(rtlmsg::SOSError, {code, std::strerror(code)}), static_cast<Cardinal>(code));
}
}  // namespace

// ---- TABSStream

void TABSStream::DoProgress(Double percent) {
  if (OnProgress) OnProgress(this, percent);
}

void TABSStream::SaveToStream(TStream& dest) {
  if (BlockSize <= 0) throw EABSException(10418, "Stream block size = 0 is not allowed");
  const Int64 ownPosition = GetPosition();
  const Int64 destPosition = dest.GetPosition();
  SetPosition(0);
  DoProgress(0);
  const Int64 size = GetSize();
  TABSMemoryBuffer buffer(BlockSize);
  Int64 copied = 0;
  while (copied < size) {
    const auto n = static_cast<Integer>(std::min<Int64>(BlockSize, size - copied));
    const Int64 readAt = GetPosition();
    const Integer got = Read(buffer.get(), n);
    if (got != n) throw EABSException(10146, kReadTemplate, {readAt, GetSize(), n, got});
    const Int64 writeAt = dest.GetPosition();
    const Integer put = dest.Write(buffer.get(), n);
    if (put != n) throw EABSException(10147, kWriteTemplate, {writeAt, dest.GetSize(), n, put});
    copied += n;
    DoProgress(static_cast<Double>(copied) / static_cast<Double>(size) * 100);
  }
  SetPosition(ownPosition);
  dest.SetPosition(destPosition);
  DoProgress(100);
}

void TABSStream::LoadFromStream(TStream& source, Int64 startPosition, Int64 count) {
  if (BlockSize <= 0) throw EABSException(10419, "Stream block size = 0 is not allowed");
  const Int64 ownPosition = GetPosition();
  const Int64 sourcePosition = source.GetPosition();
  source.SetPosition(startPosition);
  SetSize(0);
  SetPosition(0);
  DoProgress(0);
  TABSMemoryBuffer buffer(BlockSize);
  const Int64 end = startPosition + count;
  for (Int64 at = source.GetPosition(); at < end; at = source.GetPosition()) {
    const auto n = static_cast<Integer>(std::min<Int64>(BlockSize, end - at));
    const Integer got = source.Read(buffer.get(), n);
    if (got != n) throw EABSException(10148, kReadTemplate, {at, source.GetSize(), n, got});
    const Int64 writeAt = GetPosition();
    const Integer put = Write(buffer.get(), n);
    if (put != n) throw EABSException(10149, kWriteTemplate, {writeAt, GetSize(), n, put});
    DoProgress(static_cast<Double>(source.GetPosition()) / static_cast<Double>(source.GetSize()) * 100);
  }
  SetPosition(ownPosition);
  source.SetPosition(sourcePosition);
  DoProgress(100);
}

void TABSStream::LoadFromStream(TStream& source) { LoadFromStream(source, 0, source.GetSize()); }

// ---- TABSMemoryStream

TABSMemoryStream::TABSMemoryStream(void* buffer, Integer capacity) {
  if (buffer) {
    buffer_ = buffer;
    size_ = capacity_ = static_cast<Integer>(MemoryManager.GetMemSize(buffer));
  } else if (capacity > 0) {
    buffer_ = MemoryManager.GetMem(capacity);
    capacity_ = capacity;
  }
}

TABSMemoryStream::~TABSMemoryStream() {
  if (buffer_) MemoryManager.FreeAndNillMem(buffer_);
}

Integer TABSMemoryStream::Read(void* buffer, Integer count) {
  if (position_ < 0 || position_ >= size_ || count < 1) return 0;
  const auto n = static_cast<Integer>(std::min<Int64>(count, size_ - position_));
  std::memcpy(buffer, static_cast<Byte*>(buffer_) + position_, static_cast<std::size_t>(n));
  position_ += n;
  return n;
}

Integer TABSMemoryStream::Write(const void* buffer, Integer count) {
  // Seeks are not checked, so the position may lie below 0: copying there would write in
  // front of the buffer. Such a write (and a read) takes nothing.
  if (position_ < 0 || count < 1 || position_ > kMaxMemorySize - count) return 0;
  if (position_ + count > size_) SetSize(position_ + count);
  std::memcpy(static_cast<Byte*>(buffer_) + position_, buffer, static_cast<std::size_t>(count));
  position_ += count;
  return count;
}

Int64 TABSMemoryStream::Seek(Int64 offset, TSeekOrigin origin) {
  switch (origin) {
    case soBeginning: position_ = offset; break;
    case soCurrent: position_ = AddClamped(position_, offset); break;
    case soEnd: position_ = AddClamped(size_, offset); break;
  }
  return position_;
}

void TABSMemoryStream::SetSize(Int64 newSize) {
  // The size is kept in 32 bits: a larger one would wrap to a negative size and lose the data.
  if (newSize > kMaxMemorySize) throw EStreamError(rtlmsg::SMemoryStreamError);
  if (newSize <= 0) {
    if (buffer_) MemoryManager.FreeAndNillMem(buffer_);
    size_ = capacity_ = 0;
  } else if (!buffer_) {
    buffer_ = MemoryManager.GetMem(newSize);
    size_ = capacity_ = static_cast<Integer>(newSize);
  } else {
    if (capacity_ < newSize) {
      // Twice the request keeps appends amortised; capped so the capacity stays an int32.
      const Int64 grown = std::min(newSize * 2, kMaxMemorySize);
      MemoryManager.ReallocMem(buffer_, grown);
      capacity_ = static_cast<Integer>(grown);
    }
    size_ = static_cast<Integer>(newSize);
  }
  if (position_ > size_) position_ = size_;
}

// ---- TABSFileStream

TABSFileStream::TABSFileStream(const AnsiString& fileName) : fileName_(fileName) {
  handle_ = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (handle_ < 0) throw EABSException(10104, "Cannot create file. FileName = %s", {fileName});
  // Unlinked while open: nobody else can reach it, and it disappears with the handle even
  // when the program ends abnormally.
  ::unlink(fileName.c_str());
}

TABSFileStream::~TABSFileStream() {
  if (handle_ >= 0) ::close(handle_);
}

namespace {
// Gathered writes reach the file once they would pass this; longer writes go straight in.
constexpr std::size_t kFileWriteGathering = 65536;

// Writes count bytes at offset; how many were written.
Integer WriteAt(int handle, const void* buffer, Integer count, Int64 offset) {
  Integer done = 0;
  while (done < count) {
    const ssize_t n = ::pwrite(handle, static_cast<const Byte*>(buffer) + done, static_cast<std::size_t>(count - done),
                               static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<Integer>(n);
  }
  return done;
}
}  // namespace

bool TABSFileStream::Flush() {
  if (pending_.empty()) return true;
  const auto count = static_cast<Integer>(pending_.size());
  const Integer done = WriteAt(handle_, pending_.data(), count, pendingAt_);
  pending_.clear();
  if (done == count) return true;
  size_ = std::min(size_, pendingAt_ + done);
  return false;
}

bool TABSFileStream::Reserve(Int64 end) {
  if (end <= reserved_) return true;
  const Int64 room = end + static_cast<Int64>(kFileWriteGathering);
  if (::posix_fallocate(handle_, static_cast<off_t>(reserved_), static_cast<off_t>(room - reserved_)) != 0) return false;
  reserved_ = room;
  return true;
}

Integer TABSFileStream::Read(void* buffer, Integer count) {
  // The file on disk may be longer than the stream (room claimed for gathered writes).
  if (count < 1 || position_ >= size_) return 0;
  count = static_cast<Integer>(std::min<Int64>(count, size_ - position_));
  if (!Flush()) return 0;
  Integer done = 0;
  while (done < count) {
    const ssize_t n = ::pread(handle_, static_cast<Byte*>(buffer) + done, static_cast<std::size_t>(count - done),
                              static_cast<off_t>(position_ + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<Integer>(n);
  }
  position_ += done;
  return done;
}

Integer TABSFileStream::Write(const void* buffer, Integer count) {
  if (count < 1) return 0;
  const bool continues = !pending_.empty() && position_ == pendingAt_ + static_cast<Int64>(pending_.size());
  const auto n = static_cast<std::size_t>(count);
  if ((!continues || pending_.size() + n > kFileWriteGathering) && !Flush()) return 0;
  Integer done = count;
  // A gathered write reports success before the file takes it, so the file's room for it is
  // claimed first (for a stretch of later appends at once); where it cannot be had, the
  // write goes straight in and reports how much the file took.
  if (n >= kFileWriteGathering || !Reserve(position_ + count)) {
    if (!Flush()) return 0;
    done = WriteAt(handle_, buffer, count, position_);
  } else {
    if (pending_.empty()) {
      pending_.reserve(kFileWriteGathering);
      pendingAt_ = position_;
    }
    const Byte* bytes = static_cast<const Byte*>(buffer);
    pending_.insert(pending_.end(), bytes, bytes + n);
  }
  position_ += done;
  size_ = std::max(size_, position_);
  return done;
}

Int64 TABSFileStream::Seek(Int64 offset, TSeekOrigin origin) {
  const Int64 base = origin == soBeginning ? 0 : origin == soCurrent ? position_ : size_;
  const Int64 target = base + offset;
  if (target < 0) return -1;
  position_ = target;
  return position_;
}

void TABSFileStream::SetSize(Int64 newSize) {
  if (!Flush()) RaiseOSError(errno ? errno : EIO);
  if (::ftruncate(handle_, newSize) != 0) RaiseOSError(errno);
  size_ = reserved_ = newSize;
  position_ = std::min(position_, newSize);
}

// ---- TABSTemporaryStream

TABSTemporaryStream::TABSTemporaryStream(bool memoryOnly)
    : memoryOnly_(memoryOnly), memory_(std::make_unique<TABSMemoryStream>()) {}

TABSTemporaryStream::~TABSTemporaryStream() = default;

TABSStream& TABSTemporaryStream::Current() {
  if (memory_) return *memory_;
  return *file_;
}

Integer TABSTemporaryStream::Read(void* buffer, Integer count) { return Current().Read(buffer, count); }

Integer TABSTemporaryStream::Write(const void* buffer, Integer count) {
  if (memory_ && !memoryOnly_ && memory_->GetSize() + count > SpillThreshold) {
    AnsiString name = CreateTempFileName();
    auto file = std::make_unique<TABSFileStream>(name);
    file->LoadFromStream(*memory_);
    file->SetPosition(memory_->GetPosition());
    file_ = std::move(file);
    fileName_ = std::move(name);
    memory_.reset();
  }
  return Current().Write(buffer, count);
}

Int64 TABSTemporaryStream::Seek(Int64 offset, TSeekOrigin origin) { return Current().Seek(offset, origin); }

Int64 TABSTemporaryStream::GetSize() { return Current().GetSize(); }

void TABSTemporaryStream::SetSize(Int64 newSize) { Current().SetSize(newSize); }

// ---- Checked routines

void WriteBufferChecked(const void* buffer, Integer count, TStream& stream, Integer errorCode) {
  const Int64 position = stream.GetPosition();
  const Integer written = stream.Write(buffer, count);
  if (written != count) throw EABSException(errorCode, kWriteTemplate, {position, stream.GetSize(), count, written});
}

void ReadBufferChecked(void* buffer, Integer count, TStream& stream, Integer errorCode) {
  const Int64 position = stream.GetPosition();
  const Integer read = stream.Read(buffer, count);
  if (read != count) throw EABSException(errorCode, kReadTemplate, {position, stream.GetSize(), count, read});
}

void SetPositionChecked(TStream& stream, Integer errorCode, Int64 position) {
  const Int64 before = stream.GetPosition();
  stream.SetPosition(position);
  if (stream.GetPosition() != position)
    throw EABSException(errorCode, "Cannot set stream position to %d. Position = %d, Size = %d",
                        {position, before, stream.GetSize()});
}

// The user's temporary folder is $TMPDIR (else /tmp). mkstemps makes the name unique and
// creates the empty file in one step, as the name must not be taken in between.
AnsiString CreateTempFileName() {
  AnsiString dir;
  if (const char* env = std::getenv("TMPDIR"); env && *env) dir = env;
  else dir = "/tmp";
  if (dir.back() != '/') dir += '/';
  AnsiString name = dir + "ABSXXXXXX.tmp";
  const int fd = ::mkstemps(name.data(), 4);
  if (fd < 0) RaiseOSError(errno);
  ::close(fd);
  return name;
}
