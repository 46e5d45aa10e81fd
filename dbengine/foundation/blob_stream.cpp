#include "dbengine/foundation/blob_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/compression.h"
#include "dbengine/foundation/crc32.h"
#include "dbengine/foundation/memory_manager.h"

namespace {
constexpr Integer kBlockHeaderSize = TABSCompressedStreamBlockHeader::StoredSize;
constexpr const char* kPositionTemplate = "Cannot set stream position to %d. Position = %d, Size = %d";
constexpr const char* kTooSmall = "Stream size = %d too small. Should be at least = %d";
constexpr const char* kBlobWriteTemplate = "Cannot write to stream. Position = %d, Stream size = %d, Block size = %d, Bytes Write = %d";
// Under 10083 as well, for the checks of a header's own values (see LoadBlockHeaders).
constexpr const char* kBadHeader =
    "Invalid BLOB block header. Block = %d, Position = %d, Compressed size = %d, Uncompressed size = %d, "
    "Next offset = %d, Block size = %d";

// a + b, held at the int64 limits instead of overflowing (damaged values reach messages
// and seeks).
Int64 SaturatingAdd(Int64 a, Int64 b) {
  Int64 r;
  if (!__builtin_add_overflow(a, b, &r)) return r;
  return b > 0 ? std::numeric_limits<Int64>::max() : std::numeric_limits<Int64>::min();
}

Integer BlockSizeForMode(Byte mode) {
  if (mode == 0) return 102400;
  if (mode <= 3) return 524288;
  if (mode <= 6) return 1048576;
  return 1572864;
}

void EncodeHeader(const TABSCompressedStreamBlockHeader& h, Byte* out) {
  std::memcpy(out, &h.CompressedSize, 4);
  std::memcpy(out + 4, &h.UncompressedSize, 4);
  std::memcpy(out + 8, &h.Crc32, 4);
  std::memcpy(out + 12, &h.NextOffset, 8);
}

TABSCompressedStreamBlockHeader DecodeHeader(const Byte* in) {
  TABSCompressedStreamBlockHeader h;
  std::memcpy(&h.CompressedSize, in, 4);
  std::memcpy(&h.UncompressedSize, in + 4, 4);
  std::memcpy(&h.Crc32, in + 8, 4);
  std::memcpy(&h.NextOffset, in + 12, 8);
  return h;
}

// Output of the compression dispatch, released with its own routine.
using CodecOutput = std::unique_ptr<void, decltype(&FreeCodecBuffer)>;

// Compresses count bytes into a new header and its compressed bytes.
CodecOutput CompressBlock(Byte algorithm, Byte mode, const Byte* data, Integer count,
                          TABSCompressedStreamBlockHeader& header) {
  void* out = nullptr;
  Integer outSize = 0;
  if (!ABSCompressBuffer(algorithm, mode, data, count, out, outSize))
    throw EABSException(10085, "Compress buffer failed. CompAlg = %d, CompMode = %d, InSize = %d, OutSize = %d",
                        {algorithm, mode, count, 0});
  header.CompressedSize = outSize;
  header.UncompressedSize = count;
  header.Crc32 = ComputeCRC32(0, data, count);
  header.NextOffset = kBlockHeaderSize + Int64{outSize};
  return CodecOutput(out, &FreeCodecBuffer);
}
}  // namespace

struct TABSCompressedBLOBStream::CodecBuffer {
  CodecOutput data{nullptr, &FreeCodecBuffer};
  Integer size = 0;
  const Byte* bytes() const { return static_cast<const Byte*>(data.get()); }
};

TABSCompressedBLOBStream::TABSCompressedBLOBStream(TStream& baseStream, const TABSBLOBDescriptor& descriptor,
                                                   bool isNew)
    : base_(baseStream), descriptor_(descriptor) {
  const Int64 start = descriptor_.StartPosition;
  base_.SetPosition(start);
  // A stream that accepts positions outside its data (a memory stream does) would "land"
  // on a negative start: that is refused as well. A start past the end is fine: a new value
  // fills the gap when it is written, and a stored one is measured against the size below.
  if (start < 0 || base_.GetPosition() != start)
    throw EABSException(10103, kPositionTemplate, {start, base_.GetPosition(), base_.GetSize()});
  if (Compressed()) {
    if (isNew) descriptor_.BlockCount = 0;
    // With no block stored the block size decides nothing yet, so an unusable one is
    // replaced; with blocks it must be the size they were written with. (Not only for a new
    // value: a stored empty value kept with 0 or less would divide by zero at its first
    // write, and a negative size is no size at all.)
    if (descriptor_.BlockSize <= 0) {
      if (descriptor_.BlockCount != 0)
        throw EABSException(10083, kBadHeader, {0, start, 0, 0, 0, descriptor_.BlockSize});
      descriptor_.BlockSize = BlockSizeForMode(descriptor_.Mode);
    }
    LoadBlockHeaders();
  } else {
    size_ = isNew ? 0 : descriptor_.UncompressedSize;
    if (!isNew && (size_ < 0 || std::max<Int64>(0, base_.GetSize() - start) < size_))
      throw EABSException(10081, kTooSmall, {base_.GetSize(), SaturatingAdd(start, size_)});
  }
  // The stream's own BlockSize (the chunk of its block copies) is the block size in use,
  // not the descriptor's as given: a given 0 would make every block copy of the stream
  // refuse to run (10418/10419). A plain value given none keeps the default of 102400.
  if (descriptor_.BlockSize > 0) BlockSize = descriptor_.BlockSize;
  SyncDescriptor();
}

void TABSCompressedBLOBStream::LoadBlockHeaders() {
  const Int64 count = descriptor_.BlockCount;
  const Int64 baseSize = base_.GetSize();
  const Integer blockSize = descriptor_.BlockSize;
  // The stored chain is not trusted: a negative count, a header whose own values cannot be
  // right and a block running past the base stream are refused here, so that no later read
  // goes past the stream, divides by a zero block size or sizes a buffer by garbage. A
  // count larger than the chain runs into 10082 at the first missing header, naming where
  // that header would end.
  if (count < 0) throw EABSException(10082, kTooSmall, {baseSize, SaturatingAdd(descriptor_.StartPosition, kBlockHeaderSize)});
  for (Int64 i = 0; i < count; ++i) {
    const Int64 at = base_.GetPosition();
    if (baseSize - at < kBlockHeaderSize) throw EABSException(10082, kTooSmall, {baseSize, at + kBlockHeaderSize});
    Byte raw[kBlockHeaderSize];
    ReadBufferChecked(raw, kBlockHeaderSize, base_, 10082);
    const TABSCompressedStreamBlockHeader h = DecodeHeader(raw);
    if (h.CompressedSize < 1 || h.UncompressedSize < 1 || h.UncompressedSize > blockSize ||
        h.NextOffset != kBlockHeaderSize + Int64{h.CompressedSize})
      throw EABSException(10083, kBadHeader,
                          {i, at, h.CompressedSize, h.UncompressedSize, h.NextOffset, blockSize});
    if (baseSize - at - kBlockHeaderSize < h.CompressedSize)
      throw EABSException(10082, kTooSmall, {baseSize, at + h.NextOffset});
    AppendBlock({h, at});
    size_ += h.UncompressedSize;
    base_.SetPosition(at + h.NextOffset);
    if (base_.GetPosition() != at + h.NextOffset)
      throw EABSException(10083, kPositionTemplate, {at + h.NextOffset, at + kBlockHeaderSize, baseSize});
  }
  // Every block but the last must hold a whole block, or the value's bytes would not lie
  // where position div BlockSize finds them. Checked once the whole chain is read, so that
  // a count larger than the chain fails as above rather than on its last (short) block.
  for (Integer i = 0; i + 1 < blocks_.GetCount(); ++i) {
    const TABSCompressedStreamBlockEntry& e = blocks_[i];
    if (e.Header.UncompressedSize != blockSize)
      throw EABSException(10083, kBadHeader,
                          {i, e.Position, e.Header.CompressedSize, e.Header.UncompressedSize, e.Header.NextOffset, blockSize});
  }
}

void TABSCompressedBLOBStream::AppendBlock(const TABSCompressedStreamBlockEntry& entry) {
  const Integer n = blocks_.GetCount();
  blocks_.SetCount(n + 1);
  blocks_[n] = entry;
}

void TABSCompressedBLOBStream::SyncDescriptor() {
  if (Compressed()) descriptor_.BlockCount = blocks_.GetCount();
  descriptor_.UncompressedSize = size_;
}

TABSCompressedBLOBStream::CodecBuffer TABSCompressedBLOBStream::DecompressBlock(Int64 index) {
  const TABSCompressedStreamBlockHeader& h = blocks_[static_cast<Integer>(index)].Header;
  const Int64 at = blocks_[static_cast<Integer>(index)].Position + kBlockHeaderSize;
  CodecBuffer result;
  {
    TABSMemoryBuffer compressed(h.CompressedSize);
    base_.SetPosition(at);
    const Integer got = base_.GetPosition() == at ? base_.Read(compressed.get(), h.CompressedSize) : 0;
    if (got != h.CompressedSize)
      throw EABSException(10086,
                          "Cannot read from stream. Position = %d, Stream size = %d, Block size = %d, Bytes Read = %d",
                          {at, base_.GetSize(), h.CompressedSize, got});
    void* out = nullptr;
    Integer outSize = h.UncompressedSize;
    bool ok = ABSDecompressBuffer(descriptor_.Algorithm, compressed.get(), h.CompressedSize, out, outSize);
    if (!ok && descriptor_.Algorithm != caPPM) {
      // A ZLIB or BZIP block holding more than its header says decodes whole and fails with
      // 10088 below, naming both sizes. The dispatch stops at the expected size (a damaged
      // block must not claim unbounded memory), so this second attempt, bounded at twice the
      // block size, measures such a block; one larger still fails with 10087. The PPM codec
      // by its own rule fails on more output than expected, and so does such a PPM block
      // here: 10087 with the produced size 0.
      outSize = static_cast<Integer>(
          std::min<Int64>(Int64{2} * std::max(h.UncompressedSize, descriptor_.BlockSize), 0x7FFFFFFF));
      ok = ABSDecompressBuffer(descriptor_.Algorithm, compressed.get(), h.CompressedSize, out, outSize);
    }
    result.data.reset(out);
    result.size = outSize;
    if (!ok)
      throw EABSException(10087, "Decompress buffer failed. CompAlg = %d, InSize = %d, OutSize = %d",
                          {descriptor_.Algorithm, h.CompressedSize, outSize});
  }
  if (result.size != h.UncompressedSize)
    throw EABSException(10088, "Decompress buffer failed. UncompSize = %d, Header.UncompSize = %d",
                        {result.size, h.UncompressedSize});
  const Cardinal crc = ComputeCRC32(0, result.bytes(), result.size);
  if (crc != h.Crc32)
    throw EABSException(10089, "Decompress buffer failed. CheckSum = %d, Header.Crc32 = %d",
                        {static_cast<Integer>(crc), static_cast<Integer>(h.Crc32)});
  return result;
}

void TABSCompressedBLOBStream::WriteBlock(TABSCompressedStreamBlockEntry& entry, const Byte* data, Integer count) {
  TABSCompressedStreamBlockHeader h;
  CodecOutput compressed = CompressBlock(descriptor_.Algorithm, descriptor_.Mode, data, count, h);
  SetPositionChecked(base_, 10099, entry.Position);
  Byte raw[kBlockHeaderSize];
  EncodeHeader(h, raw);
  WriteBufferChecked(raw, kBlockHeaderSize, base_, 10100);
  WriteBufferChecked(compressed.get(), h.CompressedSize, base_, 10101);
  entry.Header = h;
}

Integer TABSCompressedBLOBStream::Read(void* buffer, Integer count) {
  const Int64 start = descriptor_.StartPosition;
  if (!Compressed()) {
    // The bytes before the start belong to whatever the base stream holds there.
    if (position_ < 0) return 0;
    base_.SetPosition(start + position_);
    const Integer n = base_.GetPosition() == start + position_ ? base_.Read(buffer, count) : 0;
    position_ = base_.GetPosition() - start;
    return n;
  }
  if (count <= 0 || position_ < 0 || position_ >= size_) return 0;
  auto* out = static_cast<Byte*>(buffer);
  const Integer blockSize = descriptor_.BlockSize;
  Int64 block = position_ / blockSize;
  Integer done = 0;
  while (position_ < size_ && done < count) {
    if (block >= blocks_.GetCount()) throw EABSException(10090, "Cannot read from stream. ReadSize = %d", {0});
    const CodecBuffer data = DecompressBlock(block);
    const Int64 offset = position_ % blockSize;
    const Int64 n = std::min({Int64{blockSize} - offset, Int64{count} - done, size_ - position_});
    // The headers were checked when the chain was loaded, so a block holds every byte that
    // its place in the value promises; the test guards the copy all the same.
    if (n <= 0 || offset + n > data.size)
      throw EABSException(10090, "Cannot read from stream. ReadSize = %d", {n});
    std::memcpy(out + done, data.bytes() + offset, static_cast<std::size_t>(n));
    position_ += n;
    done += static_cast<Integer>(n);
    ++block;
  }
  return done;
}

Integer TABSCompressedBLOBStream::Write(const void* buffer, Integer count) {
  const Int64 start = descriptor_.StartPosition;
  if (!Compressed()) {
    // A write before the start would overwrite what the base stream holds there.
    if (position_ < 0) return 0;
    base_.SetPosition(start + position_);
    const Integer n = base_.GetPosition() == start + position_ ? base_.Write(buffer, count) : 0;
    size_ = std::max<Int64>(base_.GetSize() - start, 0);
    position_ = base_.GetPosition() - start;
    SyncDescriptor();
    return n;
  }
  if (count <= 0 || position_ < size_) return 0;
  if (position_ > size_) {
    const Int64 wanted = position_;
    SetSize(wanted);
    if (position_ != wanted) throw EABSException(10091, kPositionTemplate, {wanted, position_, size_});
    if (size_ != wanted) throw EABSException(10092, "Invalid stream size = %d. Should be = %d", {size_, wanted});
  }
  const auto* data = static_cast<const Byte*>(buffer);
  const Integer blockSize = descriptor_.BlockSize;
  Integer written = 0;
  // Size and position follow each block as it is stored, so a failure leaves a consistent
  // chain of the blocks written so far.
  const auto advance = [&](Integer n) {
    written += n;
    size_ += n;
    position_ += n;
    SyncDescriptor();
  };
  const auto partial = static_cast<Integer>(position_ % blockSize);
  if (partial > 0 && blocks_.GetCount() > 0) {
    TABSCompressedStreamBlockEntry& last = blocks_[blocks_.GetCount() - 1];
    const CodecBuffer old = DecompressBlock(blocks_.GetCount() - 1);
    const Integer n = std::min(count, blockSize - partial);
    TABSMemoryBuffer merged(Int64{partial} + n);
    std::memcpy(merged.get(), old.bytes(), static_cast<std::size_t>(partial));
    std::memcpy(merged.get() + partial, data, static_cast<std::size_t>(n));
    WriteBlock(last, merged.get(), partial + n);
    advance(n);
  }
  if (written < count) {
    const Integer blockCount = blocks_.GetCount();
    const Int64 target = blockCount > 0
                             ? blocks_[blockCount - 1].Position + blocks_[blockCount - 1].Header.NextOffset
                             : start;
    SetPositionChecked(base_, 10102, target);
    while (written < count) {
      const Integer n = std::min(count - written, blockSize);
      TABSCompressedStreamBlockEntry entry;
      entry.Position = base_.GetPosition();
      WriteBlock(entry, data + written, n);
      AppendBlock(entry);
      advance(n);
    }
  }
  return written;
}

Int64 TABSCompressedBLOBStream::Seek(Int64 offset, TSeekOrigin origin) {
  Int64 target = offset;
  if (origin == soCurrent) target = SaturatingAdd(target, position_);
  else if (origin == soEnd) target = SaturatingAdd(target, size_);
  if (Compressed()) {
    position_ = std::max<Int64>(target, 0);
  } else {
    const Int64 start = descriptor_.StartPosition;
    position_ = base_.Seek(SaturatingAdd(start, target), soBeginning) - start;
  }
  return position_;
}

void TABSCompressedBLOBStream::SetSize(Int64 newSize) {
  newSize = std::max<Int64>(newSize, 0);
  if (!Compressed()) {
    base_.SetSize(descriptor_.StartPosition + newSize);
  } else if (newSize > size_) {
    const Integer blockSize = descriptor_.BlockSize;
    TABSMemoryBuffer zeros(std::min<Int64>(blockSize, newSize - size_), true);
    Seek(0, soEnd);
    while (size_ < newSize) {
      const auto n = static_cast<Integer>(std::min<Int64>(blockSize, newSize - size_));
      const Int64 at = position_;
      const Integer put = Write(zeros.get(), n);
      if (put != n) throw EABSException(10097, kBlobWriteTemplate, {at, size_, n, put});
    }
  } else if (newSize < size_) {
    Truncate(newSize);
  }
  size_ = newSize;
  if (position_ > size_) position_ = size_;
  SyncDescriptor();
}

void TABSCompressedBLOBStream::Truncate(Int64 newSize) {
  const Integer blockSize = descriptor_.BlockSize;
  const auto keep = static_cast<Integer>(newSize / blockSize);
  const auto rest = static_cast<Integer>(newSize % blockSize);
  if (rest > 0) {
    TABSCompressedStreamBlockEntry& entry = blocks_[keep];
    const CodecBuffer old = DecompressBlock(keep);
    TABSCompressedStreamBlockHeader h;
    CodecOutput compressed = CompressBlock(descriptor_.Algorithm, descriptor_.Mode, old.bytes(), rest, h);
    base_.SetSize(entry.Position);
    if (base_.GetSize() != entry.Position)
      throw EABSException(10093, "Invalid stream size = %d. Should be = %d", {base_.GetSize(), entry.Position});
    SetPositionChecked(base_, 10094, entry.Position);
    Byte raw[kBlockHeaderSize];
    EncodeHeader(h, raw);
    if (base_.Write(raw, kBlockHeaderSize) != kBlockHeaderSize) throw EABSException(10095, "Error writing to stream");
    if (base_.Write(compressed.get(), h.CompressedSize) != h.CompressedSize)
      throw EABSException(10096, "Error writing to stream");
    entry.Header = h;
  }
  blocks_.SetCount(keep + (rest > 0 ? 1 : 0));
}
