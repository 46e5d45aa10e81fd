// Small stream routines the GIF reader and writer share, and the sub-block writer that
// cuts image data into blocks of at most 255 bytes.
#pragma once

#include <cstdint>

#include "platform/classes/stream.h"
#include "platform/classes/string_list.h"

// Reads exactly count bytes; GIFException "Premature end of data" when fewer arrive.
void ReadExact(TStream& stream, void* buffer, Integer count);
void StreamPutByte(TStream& stream, std::uint8_t value);
// The next byte, or -1 at the end of the stream.
int StreamGetByte(TStream& stream);
// Each string as data sub-blocks of at most 255 bytes (an empty string writes nothing),
// then one 0 byte.
void WriteTextBlocks(TStream& stream, TStrings& list);
// Replaces list with one string per sub-block up to the 0 length byte or the end.
void ReadTextBlocks(TStream& stream, TStrings& list);
// Skips data sub-blocks up to and including the 0 length byte (or the end of the stream).
void SkipSubBlocks(TStream& stream);
// A little-endian 16-bit value from two bytes.
inline std::uint16_t GetWord(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline void PutWord(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

// A stream in front of another one that the codec writes image data through. Plain
// reading, writing and seeking are refused with "Invalid stream operation"; descendants
// open the operations they serve.
class TGIFStream : public TStream {
 public:
  explicit TGIFStream(TStream& target) : target_(target) {}
  Integer Read(void* buffer, Integer count) override;
  Integer Write(const void* buffer, Integer count) override;
  Int64 Seek(Int64 offset, TSeekOrigin origin) override;

 protected:
  TStream& target_;           // where the bytes go
  std::uint8_t buffer_[256];  // pending bytes
  int count_ = 0;             // bytes used in buffer_
};

// Buffers bytes into data sub-blocks: a length byte and up to 255 data bytes each. Every
// block but the last is full; no empty block is written (the caller writes the 0
// terminator after Flush).
class TGIFWriter : public TGIFStream {
 public:
  // buffer_[0] is kept for the length byte of the block being filled.
  explicit TGIFWriter(TStream& target) : TGIFStream(target) { count_ = 1; }
  ~TGIFWriter() override;  // flushes
  TGIFWriter(const TGIFWriter&) = delete;
  TGIFWriter& operator=(const TGIFWriter&) = delete;

  void WriteByte(std::uint8_t value) {
    buffer_[count_++] = value;
    if (count_ == 256) Flush();
  }
  // Four bytes, the lowest first.
  void WriteWord(std::uint32_t value) {
    if (count_ > 252) {
      for (int i = 0; i < 4; ++i) WriteByte(static_cast<std::uint8_t>(value >> (8 * i)));
      return;
    }
    for (int i = 0; i < 4; ++i) buffer_[count_ + i] = static_cast<std::uint8_t>(value >> (8 * i));
    count_ += 4;
    if (count_ == 256) Flush();
  }
  Integer Write(const void* buffer, Integer count) override;
  // Writes the pending block, if any.
  void Flush();
};
