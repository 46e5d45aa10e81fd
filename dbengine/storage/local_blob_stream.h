// TABSLocalBLOBStream: the stream a cursor hands out for one BLOB field of its current
// record. It reads and writes the value through a compressed BLOB stream over a temporary
// stream (both owned); the table stores the value when the cursor closes the stream.
#pragma once

#include <memory>

#include "dbengine/foundation/blob_stream.h"

class TABSCursor;

// Open modes. 0 and 2 are the writing modes: they are the ones a second writer on the same
// field is refused for, that a cancelled record drops and whose contents closing stores.
// Numbering 0 as the read mode would make closing a written stream (then 1) store nothing,
// losing what was written, and would refuse a second reader of a field.
inline constexpr Byte abmWrite = 0;      // starts empty
inline constexpr Byte abmRead = 1;       // refuses writes and resizing
inline constexpr Byte abmReadWrite = 2;  // starts with the stored value

class TABSLocalBLOBStream : public TABSStream {
 public:
  TABSLocalBLOBStream(std::unique_ptr<TStream> base, std::unique_ptr<TABSCompressedBLOBStream> compressed,
                      TABSCursor* cursor, Byte openMode, Integer fieldNo);
  ~TABSLocalBLOBStream() override;

  Integer Read(void* buffer, Integer count) override;
  // 10115 "Cannot write to read only stream" in mode 1. A write of at least one byte marks
  // the stream modified.
  Integer Write(const void* buffer, Integer count) override;
  Int64 Seek(Int64 offset, TSeekOrigin origin) override;
  Int64 GetSize() override { return compressed_->GetSize(); }
  // 10116 "Cannot write to read only stream" in mode 1.
  void SetSize(Int64 newSize) override;

  TABSCompressedBLOBStream& Compressed() { return *compressed_; }
  Byte GetOpenMode() const { return openMode_; }
  Integer GetFieldNo() const { return fieldNo_; }
  TABSCursor* GetCursor() const { return cursor_; }
  bool IsWriting() const { return openMode_ != abmRead; }

  TObject* OwnerStream = nullptr;  // the dataset's stream wrapping this one; not owned

 private:
  std::unique_ptr<TStream> base_;                          // holds the compressed blocks
  std::unique_ptr<TABSCompressedBLOBStream> compressed_;   // over base_
  TABSCursor* cursor_;                                     // the cursor that opened it
  Byte openMode_;                                          // bm*
  Integer fieldNo_;                                        // physical field number
};
