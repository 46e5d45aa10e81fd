// THandleStream: a stream over an open file handle. TFileStream opens or creates the file
// by name and closes it when freed.
#pragma once

#include "platform/classes/stream.h"
#include "platform/rtl/filehandle.h"

class THandleStream : public TStream {
 public:
  // A stream over handle, which stays the caller's to close.
  explicit THandleStream(THandle handle) : handle_(handle) {}

  // A failed read or write moves nothing and returns 0 (ReadBuffer/WriteBuffer raise).
  Integer Read(void* buffer, Integer count) override;
  Integer Write(const void* buffer, Integer count) override;
  // Returns -1 when the system refuses the position (before the start).
  Int64 Seek(Int64 offset, TSeekOrigin origin) override;
  using TStream::Seek;
  // Ends the file at newSize and leaves the position there. Raises EOSError on failure.
  void SetSize(Int64 newSize) override;

  THandle Handle() const { return handle_; }

 protected:
  THandle handle_;  // the file; INVALID_HANDLE_VALUE when none
};

class TFileStream : public THandleStream {
 public:
  // mode is fmCreate (create or empty the file, exclusively) or an access mode of
  // filehandle.h or-ed with a share mode. Raises EFCreateError "Cannot create file
  // \"%s\". %s" or EFOpenError "Cannot open file \"%s\". %s" with the expanded name and the
  // system's text for the failure.
  TFileStream(const AnsiString& fileName, Cardinal mode);
  ~TFileStream() override;

  const AnsiString& FileName() const { return fileName_; }

 private:
  AnsiString fileName_;  // as given to the constructor
};
