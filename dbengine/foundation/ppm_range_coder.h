// The carry-less range coder of the PPM codec. Low and range are 32 bits; a byte goes out
// whenever the top bytes of low and low + range agree, and when range falls below 2^15 with
// the top bytes still apart, range is cut to the distance from low to the next multiple of
// 2^15 so that the top byte settles. The stream ends with low's 4 bytes, high byte first.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ppm {

inline constexpr std::uint32_t kTop = 1u << 24;
inline constexpr std::uint32_t kBot = 1u << 15;

class RangeEncoder {
 public:
  // Output goes to out[0, capacity); bytes beyond capacity are counted, never written.
  RangeEncoder(std::uint8_t* out, std::size_t capacity) : out_(out), capacity_(capacity) {}

  // Codes [start, start + size) of total. A total larger than the range cannot be coded:
  // the coder is marked failed.
  void Encode(std::uint32_t start, std::uint32_t size, std::uint32_t total) {
    range_ /= total;
    if (range_ == 0) failed_ = true;
    low_ += start * range_;
    range_ *= size;
    Normalize();
  }
  // Codes [start, start + size) of 2^bits.
  void EncodeShift(std::uint32_t start, std::uint32_t size, unsigned bits) {
    range_ >>= bits;
    low_ += start * range_;
    range_ *= size;
    Normalize();
  }
  void Flush() {
    for (int i = 0; i < 4; ++i, low_ <<= 8) Put(static_cast<std::uint8_t>(low_ >> 24));
  }

  // True when the output did not fit or a total could not be coded.
  bool Failed() const { return failed_ || pos_ > capacity_; }
  std::size_t Size() const { return pos_; }

 private:
  void Put(std::uint8_t b) {
    if (pos_ < capacity_) out_[pos_] = b;
    ++pos_;
  }
  void Normalize() {
    for (;;) {
      if ((low_ ^ (low_ + range_)) >= kTop) {
        if (range_ >= kBot) return;
        range_ = (0u - low_) & (kBot - 1);
      }
      Put(static_cast<std::uint8_t>(low_ >> 24));
      low_ <<= 8;
      range_ <<= 8;
    }
  }

  std::uint8_t* out_;       // output buffer
  std::size_t capacity_;    // its size
  std::size_t pos_ = 0;     // bytes produced, possibly beyond capacity
  std::uint32_t low_ = 0;
  std::uint32_t range_ = 0xFFFFFFFFu;
  bool failed_ = false;     // a total exceeded the range
};

class RangeDecoder {
 public:
  // Reads in[0, size); reads beyond the end give zero bytes and mark the stream overrun.
  RangeDecoder(const std::uint8_t* in, std::size_t size) : in_(in), size_(size) {
    for (int i = 0; i < 4; ++i) code_ = (code_ << 8) | Get();
  }

  // The count within total at which the coded value lies; total or more when the stream
  // cannot come from the encoder (damaged input).
  std::uint32_t GetThreshold(std::uint32_t total) {
    range_ /= total;
    if (range_ == 0) return total;
    return (code_ - low_) / range_;
  }
  std::uint32_t GetThresholdShift(unsigned bits) {
    range_ >>= bits;
    return (code_ - low_) / range_;
  }
  // Consumes [start, start + size) of the total given to the last GetThreshold.
  void Decode(std::uint32_t start, std::uint32_t size) {
    low_ += start * range_;
    range_ *= size;
    for (;;) {
      if ((low_ ^ (low_ + range_)) >= kTop) {
        if (range_ >= kBot) return;
        range_ = (0u - low_) & (kBot - 1);
      }
      code_ = (code_ << 8) | Get();
      low_ <<= 8;
      range_ <<= 8;
    }
  }

  // True once a byte beyond the input was needed: a stream of the encoder never does.
  bool Overrun() const { return pos_ > size_; }

 private:
  std::uint8_t Get() { return pos_ < size_ ? in_[pos_++] : (++pos_, 0); }

  const std::uint8_t* in_;  // input
  std::size_t size_;        // its size
  std::size_t pos_ = 0;     // bytes consumed, possibly beyond size
  std::uint32_t low_ = 0;
  std::uint32_t code_ = 0;
  std::uint32_t range_ = 0xFFFFFFFFu;
};

}  // namespace ppm
