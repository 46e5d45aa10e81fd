#include "dbengine/storage/local_blob_stream.h"

#include "dbengine/foundation/abs_exception.h"

namespace {
constexpr const char* kReadOnly = "Cannot write to read only stream";
}

TABSLocalBLOBStream::TABSLocalBLOBStream(std::unique_ptr<TStream> base,
                                         std::unique_ptr<TABSCompressedBLOBStream> compressed, TABSCursor* cursor,
                                         Byte openMode, Integer fieldNo)
    : base_(std::move(base)), compressed_(std::move(compressed)), cursor_(cursor), openMode_(openMode),
      fieldNo_(fieldNo) {}

// The compressed stream goes before the base stream it works on.
TABSLocalBLOBStream::~TABSLocalBLOBStream() { compressed_.reset(); }

Integer TABSLocalBLOBStream::Read(void* buffer, Integer count) { return compressed_->Read(buffer, count); }

// Writes and resizes mark the stream modified here, not only in the dataset's stream over it:
// engine code writes BLOBs through the cursor directly, and the table drops the contents of
// an unmodified stream when the field is closed, so such a value would be lost.
Integer TABSLocalBLOBStream::Write(const void* buffer, Integer count) {
  if (openMode_ == abmRead) throw EABSException(10115, kReadOnly);
  const Integer written = compressed_->Write(buffer, count);
  if (written > 0) Modified = true;
  return written;
}

Int64 TABSLocalBLOBStream::Seek(Int64 offset, TSeekOrigin origin) { return compressed_->Seek(offset, origin); }

void TABSLocalBLOBStream::SetSize(Int64 newSize) {
  if (openMode_ == abmRead) throw EABSException(10116, kReadOnly);
  compressed_->SetSize(newSize);
  Modified = true;
}
