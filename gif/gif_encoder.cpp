#include "gif/gif_encoder.h"

#include <algorithm>
#include <cstring>

#include "gif/gif_consts.h"

void TGIFEncoder::Compress(TStream& stream, int bitsPerPixel, int colorCount, const std::uint8_t* pixels,
                           bool interlaced, int height, int width) {
  if (bitsPerPixel < 2) bitsPerPixel = 2;
  initialCodeSize_ = bitsPerPixel + 1;
  StreamPutByte(stream, static_cast<std::uint8_t>(bitsPerPixel));
  codeSize_ = initialCodeSize_;
  clear_ = 1 << bitsPerPixel;
  end_ = clear_ + 1;
  base_ = clear_ + 2;
  bucket_ = 0;
  bucketBits_ = 0;
  pixels_ = pixels;
  width_ = width;
  colorCount_ = colorCount;
  rows_.clear();
  if (interlaced) {
    static constexpr int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int y = kStart[pass]; y < height; y += kStep[pass]) rows_.push_back(y);
  } else {
    for (int y = 0; y < height; ++y) rows_.push_back(y);
  }
  {
    TGIFWriter writer(stream);
    writer_ = &writer;
    if (pixels != nullptr && width > 0 && height > 0) {
      try {
        CompressPixels();
      } catch (...) {
        // The codes are packed a word at a time: a failure leaves the whole bytes of the
        // codes made so far in the target, as a byte-wise packer would have written them.
        for (; bucketBits_ >= 8; bucketBits_ -= 8) {
          writer_->WriteByte(static_cast<std::uint8_t>(bucket_));
          bucket_ >>= 8;
        }
        writer_ = nullptr;
        throw;
      }
    }
    OutputEnd();
    writer.Flush();
    writer_ = nullptr;
  }
  StreamPutByte(stream, 0);
}

void TGIFEncoder::CheckPixel(std::uint8_t p) const {
  if (p >= colorCount_) throw GIFException(gifmsg::SColorNotInTable);
}

template <class F>
void TGIFEncoder::ForEachPixel(F f) const {
  for (int y : rows_) {
    const std::uint8_t* row = pixels_ + static_cast<std::size_t>(y) * width_;
    for (int x = 0; x < width_; ++x) f(row[x]);
  }
}

bool TGIFEncoder::HasPixelOutsideTable() const {
  if (colorCount_ >= 256) return false;
  for (int y : rows_) {
    const std::uint8_t* row = pixels_ + static_cast<std::size_t>(y) * width_;
    std::uint8_t highest = 0;
    for (int x = 0; x < width_; ++x) highest = std::max(highest, row[x]);
    if (highest >= colorCount_) return true;
  }
  return false;
}

void TGIFEncoder::OutputEnd() {
  Output(end_);
  for (; bucketBits_ > 0; bucketBits_ -= 8) {
    writer_->WriteByte(static_cast<std::uint8_t>(bucket_));
    bucket_ >>= 8;
  }
  bucket_ = 0;
  bucketBits_ = 0;
}

// ---- THashTable ----

void THashTable::Reset(int codes) {
  std::uint32_t slots = 16;
  shift_ = 28;
  while (slots < 2 * static_cast<std::uint32_t>(codes) && slots < kMaxSlots) {
    slots *= 2;
    --shift_;
  }
  mask_ = slots - 1;
  std::memset(table_, 0xFF, slots * sizeof table_[0]);  // kFree in every slot
}

void THashTable::Insert(std::uint32_t key, int code) {
  std::uint32_t slot;
  if (Find(key, slot) < 0) Store(slot, key, code);
}

int THashTable::Lookup(std::uint32_t key) const {
  std::uint32_t slot;
  return Find(key, slot);
}

// ---- TLZWEncoder ----

inline void TLZWEncoder::OutputCode(int code) {
  Output(code);
  if (nextCode_ > maxCode_ || justCleared_) {
    if (justCleared_) {
      codeSize_ = initialCodeSize_;
      maxCode_ = (1 << codeSize_) - 1;
      justCleared_ = false;
    } else {
      ++codeSize_;
      maxCode_ = codeSize_ == 12 ? 4096 : (1 << codeSize_) - 1;
    }
  }
}

void TLZWEncoder::EmitClear() {
  justCleared_ = true;
  OutputCode(clear_);
  dictionary_.Reset(codeLimit_);
  std::memset(lastPixel_, 0xFF, static_cast<std::size_t>(codeLimit_) * sizeof lastPixel_[0]);  // -1 in each
  nextCode_ = clear_ + 2;
}

template <bool kChecked>
void TLZWEncoder::CompressRows() {
  int prefix = -1;
  for (int y : rows_) {
    const std::uint8_t* row = pixels_ + static_cast<std::size_t>(y) * width_;
    int x = 0;
    if (prefix < 0) {
      if constexpr (kChecked) CheckPixel(row[0]);
      prefix = row[0];
      x = 1;
    }
    for (; x < width_; ++x) {
      const std::uint8_t p = row[x];
      if constexpr (kChecked) CheckPixel(p);
      if (lastPixel_[prefix] == p) {
        prefix = lastCode_[prefix];
        continue;
      }
      const std::uint32_t key = static_cast<std::uint32_t>(prefix) << 8 | p;
      std::uint32_t slot;
      const int code = dictionary_.Find(key, slot);
      if (code >= 0) {
        lastPixel_[prefix] = p;
        lastCode_[prefix] = static_cast<std::uint16_t>(code);
        prefix = code;
        continue;
      }
      OutputCode(prefix);
      if (nextCode_ > 4094) {
        EmitClear();
      } else {
        lastPixel_[prefix] = p;
        lastCode_[prefix] = static_cast<std::uint16_t>(nextCode_);
        dictionary_.Store(slot, key, nextCode_++);
      }
      prefix = p;
    }
  }
  OutputCode(prefix);
}

void TLZWEncoder::CompressPixels() {
  // Every pixel after the first makes at most one code.
  codeLimit_ = static_cast<int>(std::min<std::size_t>(4096, static_cast<std::size_t>(clear_) + 2 + rows_.size() * width_));
  maxCode_ = (1 << initialCodeSize_) - 1;
  EmitClear();
  // Pixels are checked one by one only when one of them will fail.
  if (HasPixelOutsideTable())
    CompressRows<true>();
  else
    CompressRows<false>();
}

// ---- TRLEEncoder ----

namespace {
int IntegerSqrt(int x) {
  if (x < 2) return x;
  int r = 1;
  for (int v = x; v > 0; v >>= 2) r *= 2;
  for (;;) {
    const int n = (x / r + r) / 2;
    if (n == r || n == r + 1) return r;
    r = n;
  }
}
}  // namespace

int TRLEEncoder::RunCodes(int count, int limit) {
  int cost = 0;
  const int perRepeat = limit * (limit + 1) / 2;
  while (count >= perRepeat) {
    cost += limit;
    count -= perRepeat;
  }
  if (count > 0) {
    int n = IntegerSqrt(count);
    while (n * (n + 1) >= 2 * count) --n;
    while (n * (n + 1) < 2 * count) ++n;
    cost += n;
  }
  return cost;
}

void TRLEEncoder::OutputPlain(int code) {
  justCleared_ = false;
  Output(code);
  ++outCount_;
  if (outCount_ >= bump_) {
    bump_ += 1 << codeSize_;
    ++codeSize_;
  }
  if (outCount_ >= clearAt_) Clear();
}

void TRLEEncoder::Clear() {
  Output(clear_);
  codeSize_ = initialCodeSize_;
  bump_ = bumpInit_;
  clearAt_ = clearInit_;
  outCount_ = 0;
  tableSize_ = 0;
  justCleared_ = true;
}

void TRLEEncoder::ResetClearThreshold() {
  clearAt_ = clearInit_;
  if (outCount_ >= clearAt_) Clear();
}

void TRLEEncoder::FlushFromClear(int count) {
  clearAt_ = codeLimit_;
  tablePixel_ = pixel_;
  int n = 1;
  while (count > 0) {
    if (n == 1) {
      tableSize_ = 1;
      OutputPlain(pixel_);
      --count;
    } else if (count >= n) {
      tableSize_ = n;
      OutputPlain(base_ + n - 2);
      count -= n;
    } else {
      ++tableSize_;
      OutputPlain(count == 1 ? pixel_ : base_ + count - 2);
      count = 0;
    }
    n = outCount_ == 0 ? 1 : n + 1;
  }
  ResetClearThreshold();
}

void TRLEEncoder::FlushClearOrRepeat(int count) {
  if (RunCodes(count, codeLimit_) + 1 < count) {
    Clear();
    FlushFromClear(count);
  } else {
    for (; count > 0; --count) OutputPlain(pixel_);
  }
}

void TRLEEncoder::FlushWithTable(int count) {
  int repeats = count / tableSize_;
  int rest = count % tableSize_;
  int extra = rest > 0 ? 1 : 0;
  if (outCount_ + repeats + extra > codeLimit_) {
    repeats = codeLimit_ - outCount_;
    rest = count - repeats * tableSize_;
    extra = RunCodes(rest, codeLimit_) + 1;
  }
  if (RunCodes(count, codeLimit_) + 1 < repeats + extra) {
    Clear();
    FlushFromClear(count);
    return;
  }
  clearAt_ = codeLimit_;
  for (; repeats > 0; --repeats) OutputPlain(base_ + tableSize_ - 2);
  if (rest > 0) {
    if (justCleared_) {
      FlushFromClear(rest);
    } else {
      OutputPlain(rest == 1 ? pixel_ : base_ + rest - 2);
    }
  }
  ResetClearThreshold();
}

void TRLEEncoder::Flush(int count) {
  if (count == 1) {
    OutputPlain(pixel_);
  } else if (justCleared_) {
    FlushFromClear(count);
  } else if (tableSize_ < 2 || tablePixel_ != pixel_) {
    FlushClearOrRepeat(count);
  } else {
    FlushWithTable(count);
  }
}

void TRLEEncoder::CompressPixels() {
  bumpInit_ = clear_ - 1;
  clearInit_ = initialCodeSize_ - 1 <= 3 ? 9 : clear_ - 2;
  codeLimit_ = 4095 - base_;
  Clear();
  pixel_ = -1;
  int run = 0;
  ForEachPixel([&](std::uint8_t p) {
    CheckPixel(p);
    if (run > 0 && p != pixel_) {
      Flush(run);
      run = 0;
    }
    if (p == pixel_) {
      ++run;
    } else {
      pixel_ = p;
      run = 1;
    }
  });
  if (run > 0) Flush(run);
}
