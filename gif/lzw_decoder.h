// Decodes the image data of one frame: the LZW minimum code size byte, then codes packed
// least-significant bit first into data sub-blocks (a length byte 1..255 and its bytes),
// ended by a zero-length block.
//
// Damage is stepped over where the frame can still show something: a cut stream or a
// missing end code ends the pixels decoded, is reported as a notice, and the frame sets the
// pixels not reached to its fill value (FillRest). A table entry that loops raises
// "Circular decoder table entry".
#pragma once

#include <cstdint>
#include <functional>

#include "platform/classes/stream.h"

class TGIFDecoder {
 public:
  using Notice = std::function<void(const char* message)>;

  explicit TGIFDecoder(Notice notice) : notice_(std::move(notice)) {}

  // Decodes into pixels (width x height, rows in their interlaced places when interlaced)
  // and leaves the stream after the data's terminator. Returns how many pixels the data
  // gave, in the order it gives them; the ones past that are not written.
  // REQUIRES: pixels holds width * height bytes.
  std::int64_t Decode(TStream& stream, std::uint8_t* pixels, int width, int height, bool interlaced);
  // Sets the pixels that `decoded` pixels of data did not reach to fill.
  static void FillRest(std::uint8_t* pixels, int width, int height, bool interlaced, std::int64_t decoded,
                       std::uint8_t fill);

 private:
  static constexpr int kTableSize = 4096;
  int NextCode();
  bool FillBuffer();
  int ReadPixel();
  void ResetTable();
  void SkipToTerminator();
  // Marks the data as ended and skips what is left of it; returns the end marker.
  int End();
  // Decodes up to count pixels into row; returns how many it wrote.
  int FillRow(std::uint8_t* row, int count);

  Notice notice_;
  TStream* stream_ = nullptr;
  int minSize_ = 0;                 // minimum code size from the stream
  int codeSize_ = 0;                // bits of the next code
  int clear_ = 0;                   // clear code
  int end_ = 0;                     // end-of-information code
  int next_ = 0;                    // next free table entry
  int limit_ = 0;                   // next_ reaching this widens the codes
  int firstCode_ = 0;               // first pixel of the last string
  int oldCode_ = -1;                // the previous code, -1 right after a clear
  bool firstCall_ = true;           // the first code read is an implied clear
  bool terminatorSeen_ = false;     // the zero-length block was read
  bool exhausted_ = false;          // no more blocks
  bool cut_ = false;                // the file ended inside the data
  bool cutReported_ = false;        // ... and a notice said so
  bool ended_ = false;              // the end code (or undecodable data) was met
  int bitPos_ = 0;                  // next bit to take from buffer_
  int endBit_ = 0;                  // bits available in buffer_
  int valid_ = 2;                   // bytes in buffer_
  int stackTop_ = 0;                // entries in stack_
  std::uint8_t buffer_[2 + 255 + 2] = {};  // 2 carried bytes, a block, and zero padding
  std::uint16_t prefix_[kTableSize] = {};
  std::uint8_t suffix_[kTableSize] = {};
  std::uint8_t stack_[kTableSize + 1] = {};
};
