// TABSCompressedBLOBStream: a BLOB value kept on a base stream, either plainly or as a chain
// of independently compressed blocks, so that a read decompresses only the blocks it
// touches. The chain is what the database stores for a compressed BLOB.
#pragma once

#include "dbengine/foundation/abs_arrays.h"
#include "dbengine/foundation/abs_stream.h"

// The BLOB descriptor, 32 bytes, packed, little-endian. The owner passes it in and reads
// BlockCount and UncompressedSize back after writing.
#pragma pack(push, 1)
struct TABSBLOBDescriptor {
  Integer BlockSize = 0;         // 0-3   uncompressed bytes per block (all but the last hold exactly this)
  Int64 BlockCount = 0;          // 4-11  blocks in the chain
  Int64 UncompressedSize = 0;    // 12-19 size of the value
  Int64 StartPosition = 0;       // 20-27 where the value (or the first block header) begins in the base stream
  Byte Algorithm = 0;            // 28    compression algorithm id; 0 = stored plainly
  Byte Mode = 0;                 // 29    compression mode
  Byte Reserved[2] = {};         // 30-31
};
#pragma pack(pop)
static_assert(sizeof(TABSBLOBDescriptor) == 32);

// One block of the chain as it lies in the base stream: a 20-byte header, then the
// compressed bytes at once.
//   0  int32   compressed size (bytes after the header)
//   4  int32   uncompressed size: BlockSize, or 1..BlockSize for the last block
//   8  uint32  ComputeCRC32(0, uncompressed bytes)
//  12  int64   next offset: from this header to the next one, 20 + compressed size
struct TABSCompressedStreamBlockHeader {
  static constexpr Integer StoredSize = 20;

  Integer CompressedSize = 0;
  Integer UncompressedSize = 0;
  Cardinal Crc32 = 0;
  Int64 NextOffset = 0;
};

struct TABSCompressedStreamBlockEntry {
  TABSCompressedStreamBlockHeader Header;
  Int64 Position = 0;  // of the header in the base stream
};

// The block-header table: the engine arrays' growth policy with steps from 10 to 10000.
class TABSCompressedStreamBlockHeadersArray : public TABSGrowableArray<TABSCompressedStreamBlockEntry> {
 public:
  TABSCompressedStreamBlockHeadersArray() : TABSGrowableArray(10, 10000) {}
};

class TABSCompressedBLOBStream : public TABSStream {
 public:
  // Opens a value on baseStream (not owned; it must outlive this stream). isNew starts an
  // empty value: the block count becomes 0 and a BlockSize of 0 or less is chosen by the
  // mode (0: 102400; 1-3: 524288; 4-6: 1048576; 7-9: 1572864). Otherwise the stored value
  // is opened, and every block header is checked against the base stream and against the
  // others: a header or block that does not fit the base stream raises 10082, one whose
  // sizes, next offset or block size disagree raises 10083, a StartPosition the base stream
  // cannot take 10103, a plain value longer than its base stream 10081.
  TABSCompressedBLOBStream(TStream& baseStream, const TABSBLOBDescriptor& descriptor, bool isNew);

  // Reads the value's bytes; a block that fails to decompress raises 10086 (short read),
  // 10087 (codec failure), 10088 (size differs from its header) or 10089 (CRC differs).
  Integer Read(void* buffer, Integer count) override;
  // A compressed value is written only at its end: a write before the end returns 0; one
  // beyond it first fills the gap with zeros. Appending to a partial last block rewrites it.
  Integer Write(const void* buffer, Integer count) override;
  // Compressed: a position below 0 becomes 0; one past the end is kept for a later write.
  // Plain: the base stream's answer is kept, also below 0, where reads and writes then do
  // nothing rather than reach the bytes before the value's start.
  Int64 Seek(Int64 offset, TSeekOrigin origin) override;
  Int64 GetSize() override { return size_; }
  // Growing a compressed value writes zero bytes at its end (the position ends there);
  // shrinking drops whole blocks and recompresses a partial last one. A position beyond the
  // new size moves to it.
  void SetSize(Int64 newSize) override;

  // The descriptor as it stands: BlockCount and UncompressedSize follow every change.
  const TABSBLOBDescriptor& GetDescriptor() const { return descriptor_; }
  // The base stream's size.
  Int64 GetCompressedSize() { return base_.GetSize(); }
  TStream& GetBaseStream() { return base_; }

 private:
  bool Compressed() const { return descriptor_.Algorithm != 0; }
  void LoadBlockHeaders();
  // Decompresses block index into a codec buffer of its uncompressed size, checked.
  struct CodecBuffer;
  CodecBuffer DecompressBlock(Int64 index);
  // Compresses count bytes of data as a block whose header lies at entry.Position, writes
  // it there and fills entry.Header.
  void WriteBlock(TABSCompressedStreamBlockEntry& entry, const Byte* data, Integer count);
  void AppendBlock(const TABSCompressedStreamBlockEntry& entry);
  void Truncate(Int64 newSize);
  void SyncDescriptor();

  TStream& base_;                                // holds the stored bytes; not owned
  TABSBLOBDescriptor descriptor_;                // kept current
  Int64 size_ = 0;                               // bytes of the value
  Int64 position_ = 0;                           // current position in the value
  TABSCompressedStreamBlockHeadersArray blocks_;  // the chain, one entry per block
};
