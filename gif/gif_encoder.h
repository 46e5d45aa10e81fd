// Encodes the pixel block of one frame as GIF image data: the LZW minimum code size byte,
// codes packed least-significant bit first into data sub-blocks, and a zero-length
// terminator. TLZWEncoder is a classic LZW coder over a hash-table dictionary;
// TRLEEncoder builds no dictionary but emits pixels and the codes of the run entries any
// standard decoder builds on its own, so its output decodes anywhere.
#pragma once

#include <cstdint>
#include <vector>

#include "gif/gif_stream.h"

class TGIFEncoder {
 public:
  virtual ~TGIFEncoder() = default;
  // Writes the whole image data of a frame. A pixel not below colorCount raises "Color not
  // in color table" (what was written stays). No pixels, or a zero size, writes the code
  // size, a lone end code and the terminator.
  void Compress(TStream& stream, int bitsPerPixel, int colorCount, const std::uint8_t* pixels, bool interlaced,
                int height, int width);

 protected:
  // Codes every pixel (in rows_ order); the caller outputs the end code.
  virtual void CompressPixels() = 0;
  // Packs a code of codeSize_ bits after the bits already held; whole words go out.
  void Output(int code) {
    bucket_ |= static_cast<std::uint64_t>(code) << bucketBits_;
    bucketBits_ += codeSize_;
    if (bucketBits_ >= 32) {
      writer_->WriteWord(static_cast<std::uint32_t>(bucket_));
      bucket_ >>= 32;
      bucketBits_ -= 32;
    }
  }
  void OutputEnd();
  void CheckPixel(std::uint8_t p) const;
  // True when some pixel is not below colorCount_ (the coder must then check as it goes, so
  // that what precedes the bad pixel is written).
  bool HasPixelOutsideTable() const;
  template <class F>
  void ForEachPixel(F f) const;

  TGIFWriter* writer_ = nullptr;
  const std::uint8_t* pixels_ = nullptr;
  int width_ = 0;
  int colorCount_ = 0;
  std::vector<int> rows_;          // row order: top down, or the four interlace passes
  std::uint64_t bucket_ = 0;       // bits not yet written
  int bucketBits_ = 0;             // bits held in bucket_
  int codeSize_ = 0;               // bits of the next code
  int initialCodeSize_ = 0;        // code size after a clear
  int clear_ = 0;                  // clear code
  int end_ = 0;                    // end code
  int base_ = 0;                   // first free code (clear + 2)
  bool justCleared_ = false;       // the last code was a clear
};

// The LZW dictionary: up to 8192 slots of (prefix << 8 | pixel) << 12 | code, all ones when
// free, probed one after another from a multiplicative hash of the key. It is sized for the
// codes it will hold (at most 4096) with at least twice as many slots, so a probe ends after
// a slot or two, and a small frame clears a small table.
class THashTable {
 public:
  THashTable() { Clear(); }
  // Empties the table, made ready for 4096 codes.
  void Clear() { Reset(4096); }
  // Empties the table, made ready for codes codes (at most 4096).
  void Reset(int codes);
  void Insert(std::uint32_t key, int code);
  // The code of key, or -1.
  int Lookup(std::uint32_t key) const;
  // The code of key, or -1 with slot set to where Insert would put it, so that a miss
  // followed by an insertion probes once.
  int Find(std::uint32_t key, std::uint32_t& slot) const {
    for (std::uint32_t h = (key * 0x9E3779B1u) >> shift_;; h = (h + 1) & mask_) {
      const std::uint32_t e = table_[h];
      if ((e >> 12) == key) return static_cast<int>(e & 0xFFF);
      if (e == kFree) {
        slot = h;
        return -1;
      }
    }
  }
  void Store(std::uint32_t slot, std::uint32_t key, int code) { table_[slot] = key << 12 | static_cast<std::uint32_t>(code); }

 private:
  static constexpr std::uint32_t kMaxSlots = 8192;
  static constexpr std::uint32_t kFree = 0xFFFFFFFF;  // no key has 20 one bits: code 4095 is never given
  std::uint32_t mask_ = 0;   // slots in use - 1 (a power of two less one)
  int shift_ = 32;           // 32 - log2(slots in use): the hash's top bits name a slot
  std::uint32_t table_[kMaxSlots];
};

class TLZWEncoder : public TGIFEncoder {
 public:
  // The tables are filled by the first clear of each frame, not here.
  TLZWEncoder() {}

 protected:
  void CompressPixels() override;

 private:
  template <bool kChecked>
  void CompressRows();
  void OutputCode(int code);
  void EmitClear();
  THashTable dictionary_;
  // The last continuation found from each code, so runs and repeated patterns skip the
  // hash: lastPixel_[c] is the pixel (-1: none since the last clear), lastCode_[c] its code.
  std::int16_t lastPixel_[4096];
  std::uint16_t lastCode_[4096];
  int codeLimit_ = 0;  // codes this frame can make, plus one: the part of the tables in use
  int maxCode_ = 0;   // largest code of the current size
  int nextCode_ = 0;  // next free code
};

class TRLEEncoder : public TGIFEncoder {
 protected:
  void CompressPixels() override;

 private:
  void OutputPlain(int code);
  void Clear();
  void Flush(int count);
  void FlushFromClear(int count);
  void FlushClearOrRepeat(int count);
  void FlushWithTable(int count);
  void ResetClearThreshold();
  static int RunCodes(int count, int limit);

  int codeLimit_ = 0;       // codes usable before the table fills
  int bumpInit_ = 0;        // codes after a clear before the first widening
  int clearInit_ = 0;       // codes after a clear before the next clear
  int pixel_ = -1;          // pixel of the open run
  int tableSize_ = 0;       // longest run the decoder's table holds for tablePixel_
  int tablePixel_ = -1;     // pixel the run table was built for
  int outCount_ = 0;        // codes since the last clear
  int bump_ = 0;            // outCount_ at which codes widen
  int clearAt_ = 0;         // outCount_ at which a clear is due
};
