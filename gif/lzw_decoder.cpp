#include "gif/lzw_decoder.h"

#include <algorithm>
#include <cstring>

#include "gif/gif_consts.h"
#include "gif/gif_stream.h"

namespace {
constexpr int kEndOfData = -1;  // no more codes in the stream
constexpr int kEndCode = -2;    // the end-of-information code was read

// Calls row(y) for the rows of an interlaced frame of the given height in the order the
// data gives them: 0, 8, 16, ...; 4, 12, ...; 2, 6, ...; 1, 3, ...; row returns false to stop.
template <class Row>
void InterlacedRows(int height, Row row) {
  int y = 0, step = 8, pass = 0;
  for (int i = 0; i < height; ++i) {
    if (!row(y)) return;
    y += step;
    while (y >= height && pass < 4) {
      if (pass > 0) step /= 2;
      ++pass;
      y = step / 2;
    }
  }
}
}  // namespace

std::int64_t TGIFDecoder::Decode(TStream& stream, std::uint8_t* pixels, int width, int height, bool interlaced) {
  stream_ = &stream;
  const int size = StreamGetByte(stream);
  if (size < 0) {
    // The file ends before the data: the frame keeps its fill, and the reader learns that
    // what it shows is not the picture.
    if (std::int64_t{width} * height > 0) notice_(gifmsg::SPrematureEnd);
    return 0;
  }
  if (size > 11) {
    // A code size above 11 would push the clear code to or past the table's end: the frame
    // keeps its fill. Code size 0 decodes like any other (its one root is colour 0).
    notice_(gifmsg::SBadCodeSize);
    SkipSubBlocks(stream);
    return 0;
  }
  minSize_ = size;
  clear_ = 1 << minSize_;
  end_ = clear_ + 1;
  codeSize_ = minSize_ + 1;
  limit_ = 2 * clear_;
  next_ = clear_ + 2;
  bitPos_ = endBit_ = 0;
  valid_ = 2;
  terminatorSeen_ = exhausted_ = cut_ = cutReported_ = false;
  firstCall_ = true;
  ended_ = false;
  oldCode_ = -1;
  stackTop_ = 0;

  std::int64_t decoded = 0;
  if (!interlaced) {
    decoded = FillRow(pixels, width * height);
  } else {
    InterlacedRows(height, [&](int y) {
      const int n = FillRow(pixels + static_cast<std::size_t>(y) * width, width);
      decoded += n;
      return n == width;
    });
  }
  // A file that ends where a length byte is due leaves the frame short of pixels just as a
  // cut block does, and is said the same way once. A frame the data gave whole is no loss.
  if (cut_ && !cutReported_ && decoded < std::int64_t{width} * height) notice_(gifmsg::SPrematureEnd);
  // The end code normally follows; past it (or past extra codes) the rest of the data is
  // skipped so the stream stands at the next block.
  if (stackTop_ == 0 && ReadPixel() == kEndCode) return decoded;
  if (!terminatorSeen_ && !exhausted_) SkipToTerminator();
  return decoded;
}

void TGIFDecoder::FillRest(std::uint8_t* pixels, int width, int height, bool interlaced, std::int64_t decoded,
                           std::uint8_t fill) {
  const std::int64_t area = std::int64_t{width} * height;
  if (decoded >= area) return;
  if (!interlaced) {
    std::memset(pixels + decoded, fill, static_cast<std::size_t>(area - decoded));
    return;
  }
  std::int64_t seen = 0;
  InterlacedRows(height, [&](int y) {
    std::uint8_t* row = pixels + static_cast<std::size_t>(y) * width;
    const std::int64_t written = std::clamp<std::int64_t>(decoded - seen, 0, width);
    std::memset(row + written, fill, static_cast<std::size_t>(width - written));
    seen += width;
    return true;
  });
}

int TGIFDecoder::FillRow(std::uint8_t* row, int count) {
  int n = 0;
  while (n < count) {
    if (stackTop_ == 0) {
      const int v = ReadPixel();
      if (v < 0) return n;
      row[n++] = static_cast<std::uint8_t>(v);
      continue;
    }
    // Strings come off the stack in pixel order: copy as much as the row takes at once.
    const int take = std::min(stackTop_, count - n);
    for (int i = 0; i < take; ++i) row[n++] = stack_[--stackTop_];
  }
  return n;
}

int TGIFDecoder::End() {
  ended_ = true;
  if (!terminatorSeen_) SkipToTerminator();
  return kEndCode;
}

void TGIFDecoder::SkipToTerminator() {
  SkipSubBlocks(*stream_);
  terminatorSeen_ = exhausted_ = true;
}

bool TGIFDecoder::FillBuffer() {
  if (exhausted_) {
    // Only codes wanted after the terminator are an under-run: a stream that simply ended
    // is said once by Decode (or by the cut block).
    if (terminatorSeen_ && bitPos_ >= endBit_) notice_(gifmsg::SBitBufferUnderrun);
    return false;
  }
  buffer_[0] = buffer_[valid_ - 2];
  buffer_[1] = buffer_[valid_ - 1];
  int length = StreamGetByte(*stream_);
  if (length < 0) {
    exhausted_ = cut_ = true;
    return false;
  }
  if (length > 0) {
    const Int64 left = stream_->GetSize() - stream_->GetPosition();
    if (length > left) {
      notice_(gifmsg::SPrematureEnd);
      cut_ = cutReported_ = true;
      length = static_cast<int>(left);
    }
    ReadExact(*stream_, buffer_ + 2, length);
  }
  if (length == 0) terminatorSeen_ = exhausted_ = true;
  valid_ = length + 2;
  bitPos_ = bitPos_ - endBit_ + 16;
  endBit_ = valid_ * 8;
  return true;
}

int TGIFDecoder::NextCode() {
  if (firstCall_) {
    // Decoding starts from a fresh table whether or not the data begins with a clear code.
    firstCall_ = false;
    return clear_;
  }
  // Sub-blocks of one or two bytes may not complete a 12-bit code: more are read until the
  // code is whole, so it never takes bits past the valid bytes.
  while (bitPos_ + codeSize_ > endBit_)
    if (!FillBuffer()) return kEndOfData;
  const int byte = bitPos_ >> 3;
  const std::uint32_t raw = buffer_[byte] | buffer_[byte + 1] << 8 | static_cast<std::uint32_t>(buffer_[byte + 2]) << 16;
  bitPos_ += codeSize_;
  return static_cast<int>((raw >> ((bitPos_ - codeSize_) & 7)) & ((1u << codeSize_) - 1));
}

void TGIFDecoder::ResetTable() {
  for (int i = 0; i < clear_; ++i) {
    prefix_[i] = 0;
    suffix_[i] = static_cast<std::uint8_t>(i);
  }
  codeSize_ = minSize_ + 1;
  limit_ = 2 * clear_;
  next_ = clear_ + 2;
  stackTop_ = 0;
}

int TGIFDecoder::ReadPixel() {
  if (stackTop_ > 0) return stack_[--stackTop_];
  if (ended_) return kEndCode;
  int code = NextCode();
  if (code < 0) return code;
  if (code == clear_) {
    ResetTable();
    do code = NextCode();
    while (code == clear_);
    if (code < 0) return code;
    if (code == end_ || code > end_) {
      // An end code right after a clear ends the data; a code that is not yet in the
      // fresh table cannot be decoded and ends it too.
      if (code > end_) notice_(gifmsg::SInvalidData);
      return End();
    }
    firstCode_ = oldCode_ = code;
    // With code size 1 the first free code (4) is already past 2 bits: the coder assigns it
    // with this first code and widens before the next one, while this table stays empty.
    if (next_ >= limit_) {
      limit_ *= 2;
      ++codeSize_;
    }
    return code & 0xFF;
  }
  if (code == end_) return End();
  const int incoming = code;
  if (code >= next_) {
    if (oldCode_ < 0) {
      notice_(gifmsg::SInvalidData);
      return End();
    }
    stack_[stackTop_++] = static_cast<std::uint8_t>(firstCode_);
    code = oldCode_;
  }
  while (code >= clear_) {
    // Each walk step names an older entry; a longer walk than the table means a loop.
    if (stackTop_ >= kTableSize - 1 || prefix_[code] == code) throw GIFException(gifmsg::SCircularTable);
    stack_[stackTop_++] = suffix_[code];
    code = prefix_[code];
  }
  firstCode_ = suffix_[code];
  stack_[stackTop_++] = static_cast<std::uint8_t>(firstCode_);
  if (next_ < kTableSize) {
    prefix_[next_] = static_cast<std::uint16_t>(oldCode_);
    suffix_[next_] = static_cast<std::uint8_t>(firstCode_);
    ++next_;
    if (next_ >= limit_ && limit_ < kTableSize) {
      limit_ *= 2;
      ++codeSize_;
    }
  }
  oldCode_ = incoming;
  return stack_[--stackTop_];
}
