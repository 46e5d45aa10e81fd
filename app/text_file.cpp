#include "app/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/disk_names.h"
#include "app/short_copy.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/consts.h"
#include "platform/rtl/format.h"
#include "platform/rtl/oserror.h"

namespace {

constexpr size_t kReadBuffer = 64 * 1024;

[[noreturn]] void RaiseErrno() { throw InOutError(ErrnoToError(errno)); }

}  // namespace

EInOutError InOutError(Cardinal code) {
  const auto c = static_cast<Integer>(code);
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
      return EInOutError(rtlmsg::SFileNotFound, c);
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return EInOutError(rtlmsg::SInvalidFilename, c);
    case ERROR_TOO_MANY_OPEN_FILES:
      return EInOutError(rtlmsg::STooManyOpenFiles, c);
    case ERROR_ACCESS_DENIED:
      return EInOutError(rtlmsg::SAccessDenied, c);
    case ERROR_DISK_FULL:
      return EInOutError(rtlmsg::SDiskFull, c);
    default:
      // Codes the platform has no text for carry the system's own message.
      if (code >= ERROR_ERRNO_BASE) return EInOutError(SysErrorMessage(code), c);
      return EInOutError(Format(rtlmsg::SInOutError, {c}), c);
  }
}

// ---- TTextFileReader -----------------------------------------------------------------------

TTextFileReader::TTextFileReader(const AnsiString& fileName) : buffer_(kReadBuffer) {
  // Opening never waits (a FIFO would wait for a writer); only a regular file is read, so
  // a device or a pipe can neither block the reader nor feed it without end.
  fd_ = open(NameToDisk(fileName).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) RaiseErrno();
  struct stat st;
  const bool known = fstat(fd_, &st) == 0;
  if (!known || !S_ISREG(st.st_mode)) {
    const int err = errno;
    close(fd_);
    fd_ = -1;
    if (!known) throw InOutError(ErrnoToError(err));
    if (S_ISDIR(st.st_mode)) throw InOutError(ErrnoToError(EACCES));
    throw EInOutError(Format("<%s>不是普通文件", {fileName}), 0);
  }
  fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  size_ = static_cast<Int64>(st.st_size);
}

TTextFileReader::~TTextFileReader() {
  if (fd_ >= 0) close(fd_);
}

bool TTextFileReader::Fill() {
  if (pos_ < end_) return true;
  for (;;) {
    const ssize_t got = read(fd_, buffer_.data(), buffer_.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) RaiseErrno();
    pos_ = 0;
    end_ = static_cast<size_t>(got);
    return got > 0;
  }
}

bool TTextFileReader::Eof() {
  if (!Fill()) return true;
  if (skipLineFeed_) {
    skipLineFeed_ = false;
    if (buffer_[pos_] == '\n') {
      ++pos_;
      ++consumed_;
      if (!Fill()) return true;
    }
  }
  return false;
}

bool TTextFileReader::ReadLine(AnsiString& line) {
  line.clear();
  if (Eof()) return false;
  for (;;) {
    const char* start = buffer_.data() + pos_;
    const char* stop = start;
    const char* limit = buffer_.data() + end_;
    while (stop < limit && *stop != '\n' && *stop != '\r') ++stop;
    line.append(start, stop);
    consumed_ += stop - start;
    pos_ += static_cast<size_t>(stop - start);
    if (stop < limit) {
      ++pos_;
      ++consumed_;
      skipLineFeed_ = *stop == '\r';
      return true;
    }
    if (!Fill()) return true;  // the last line, without a break
  }
}

bool TTextFileReader::ReadMore() {
  if (pos_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
  }
  if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
  for (;;) {
    const ssize_t got = read(fd_, buffer_.data() + end_, buffer_.size() - end_);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) RaiseErrno();
    end_ += static_cast<size_t>(got);
    return got > 0;
  }
}

bool TTextFileReader::ReadLines(std::vector<std::string_view>& lines, Int64 stopPosition, size_t maxLines,
                                std::vector<Int64>* ends) {
  lines.clear();
  if (ends != nullptr) ends->clear();
  // Reads ahead in large slabs: a batch is the lines that lie whole in the buffer, so the
  // buffer is refilled (and its bytes moved) only before a batch's first line.
  constexpr size_t kSlab = 1 << 20;
  if (buffer_.size() < kSlab) {
    std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
    buffer_.resize(kSlab);
  }
  while (lines.size() < std::max<size_t>(maxLines, 1)) {
    if (skipLineFeed_) {
      if (pos_ == end_) {
        if (!lines.empty()) break;
        if (!ReadMore()) break;
      }
      skipLineFeed_ = false;
      if (buffer_[pos_] == '\n') {
        ++pos_;
        ++consumed_;
      }
    }
    const char* start = buffer_.data() + pos_;
    const char* limit = buffer_.data() + end_;
    // The first CR or LF: the LF, and a CR before it.
    const char* stop = static_cast<const char*>(std::memchr(start, '\n', static_cast<size_t>(limit - start)));
    if (stop == nullptr) stop = limit;
    if (const void* cr = std::memchr(start, '\r', static_cast<size_t>(stop - start))) stop = static_cast<const char*>(cr);
    if (stop == limit) {
      // The line goes on beyond the bytes read: a batch ends before it; alone it needs more.
      if (!lines.empty()) break;
      if (ReadMore()) continue;
      if (pos_ == end_) break;  // the end of the file
      lines.emplace_back(buffer_.data() + pos_, end_ - pos_);  // the last line, without a break
      consumed_ += static_cast<Int64>(end_ - pos_);
      pos_ = end_;
      if (ends != nullptr) ends->push_back(consumed_);
      break;
    }
    lines.emplace_back(start, static_cast<size_t>(stop - start));
    skipLineFeed_ = *stop == '\r';
    consumed_ += stop - start + 1;
    pos_ += static_cast<size_t>(stop - start) + 1;
    if (ends != nullptr) ends->push_back(consumed_);
    if (Position() >= stopPosition) break;
  }
  return !lines.empty();
}

Int64 TTextFileReader::PositionAt(Int64 consumed) const {
  const Int64 blocks = (consumed + kBlockSize - 1) / kBlockSize;
  const Int64 position = blocks * kBlockSize;
  return position < size_ ? position : (consumed > size_ ? consumed : size_);
}

// ---- TTextFileWriter -----------------------------------------------------------------------

TTextFileWriter::TTextFileWriter(const AnsiString& fileName, bool append) {
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
  fd_ = open(NameToDisk(fileName).c_str(), flags, 0666);
  if (fd_ < 0) RaiseErrno();
  buffer_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
}

TTextFileWriter::TTextFileWriter(int fd) : fd_(fd), buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize)) {}

TTextFileWriter::~TTextFileWriter() {
  try {
    Close();
  } catch (const Exception&) {
    // A destructor cannot report; Close is there for callers that must know.
  }
}

void TTextFileWriter::Write(std::string_view text) {
  if (fd_ < 0) throw InOutError(ERROR_INVALID_HANDLE);
  if (text.size() > kBufferSize - used_) {
    Flush();
    if (text.size() >= kBufferSize) {
      // Too large to buffer: written as it is.
      for (size_t done = 0; done < text.size();) {
        const ssize_t put = write(fd_, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) RaiseErrno();
        done += static_cast<size_t>(put);
      }
      return;
    }
  }
  CopyShort(buffer_.get() + used_, text.data(), text.size());
  used_ += text.size();
}

void TTextFileWriter::WriteLine(std::string_view text) {
  if (fd_ >= 0 && text.size() + 2 <= kBufferSize - used_) {
    char* at = buffer_.get() + used_;
    CopyShort(at, text.data(), text.size());
    at[text.size()] = '\r';
    at[text.size() + 1] = '\n';
    used_ += text.size() + 2;
    return;
  }
  Write(text);
  Write("\r\n");
}

void TTextFileWriter::Flush() {
  if (fd_ < 0) throw InOutError(ERROR_INVALID_HANDLE);
  size_t done = 0;
  while (done < used_) {
    const ssize_t put = write(fd_, buffer_.get() + done, used_ - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) {
      // What was not written stays for the next attempt.
      std::memmove(buffer_.get(), buffer_.get() + done, used_ - done);
      used_ -= done;
      RaiseErrno();
    }
    done += static_cast<size_t>(put);
  }
  used_ = 0;
}

void TTextFileWriter::Sync() {
  Flush();
  if (fsync(fd_) != 0) RaiseErrno();
}

void TTextFileWriter::Close() {
  if (fd_ < 0) return;
  try {
    Flush();
  } catch (...) {
    close(fd_);
    fd_ = -1;
    used_ = 0;
    throw;
  }
  const int result = close(fd_);
  fd_ = -1;
  if (result != 0) RaiseErrno();
}
