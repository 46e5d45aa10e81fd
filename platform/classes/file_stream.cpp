#include "platform/classes/file_stream.h"

#include "platform/rtl/consts.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/files.h"
#include "platform/rtl/oserror.h"

Integer THandleStream::Read(void* buffer, Integer count) {
  if (count <= 0) return 0;
  const Integer n = FileRead(handle_, buffer, static_cast<Cardinal>(count));
  return n < 0 ? 0 : n;
}

Integer THandleStream::Write(const void* buffer, Integer count) {
  if (count <= 0) return 0;
  const Integer n = FileWrite(handle_, buffer, static_cast<Cardinal>(count));
  return n < 0 ? 0 : n;
}

Int64 THandleStream::Seek(Int64 offset, TSeekOrigin origin) {
  return FileSeek(handle_, offset, static_cast<Integer>(origin));
}

void THandleStream::SetSize(Int64 newSize) {
  Seek(newSize, soBeginning);
  OSCheck(SetEndOfFile(handle_));
}

TFileStream::TFileStream(const AnsiString& fileName, Cardinal mode)
    : THandleStream(INVALID_HANDLE_VALUE), fileName_(fileName) {
  if (mode == fmCreate) {
    handle_ = FileCreate(fileName);
    if (handle_ == INVALID_HANDLE_VALUE) {
      const Cardinal code = GetLastError();  // before ExpandFileName can replace it
      throw EFCreateError(rtlmsg::SFCreateErrorEx, {ExpandFileName(fileName), SysErrorMessage(code)});
    }
  } else {
    handle_ = FileOpen(fileName, mode);
    if (handle_ == INVALID_HANDLE_VALUE) {
      const Cardinal code = GetLastError();
      throw EFOpenError(rtlmsg::SFOpenErrorEx, {ExpandFileName(fileName), SysErrorMessage(code)});
    }
  }
}

TFileStream::~TFileStream() {
  if (handle_ != INVALID_HANDLE_VALUE) FileClose(handle_);
}
