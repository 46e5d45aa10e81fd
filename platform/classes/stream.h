// TStream: the abstract byte stream. Positions and sizes are 64-bit; the 32-bit Seek is
// kept for callers that speak in 32-bit offsets and fails past that range.
#pragma once

#include <cstddef>

#include "platform/classes/object.h"
#include "platform/rtl/types.h"

enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };
// The 32-bit Seek's origins, numbered as soBeginning..soEnd.
inline constexpr Word soFromBeginning = 0;
inline constexpr Word soFromCurrent = 1;
inline constexpr Word soFromEnd = 2;

class TStream : public TObject {
 public:
  // Reads up to count bytes; returns how many were read (0 at the end).
  virtual Integer Read(void* buffer, Integer count) = 0;
  // Writes up to count bytes; returns how many were written.
  virtual Integer Write(const void* buffer, Integer count) = 0;
  // Moves the position; returns the new position.
  virtual Int64 Seek(Int64 offset, TSeekOrigin origin) = 0;
  // REQUIRES: the result fits in 32 bits, else ERangeError.
  Integer Seek(Integer offset, Word origin);

  // Read/Write that must move the whole count: EReadError / EWriteError otherwise.
  void ReadBuffer(void* buffer, Integer count);
  void WriteBuffer(const void* buffer, Integer count);
  // Copies count bytes from source at its position (count 0: the whole of source, from its
  // start). Returns the bytes copied.
  Int64 CopyFrom(TStream& source, Int64 count);

  Int64 GetPosition() { return Seek(Int64{0}, soCurrent); }
  void SetPosition(Int64 position) { Seek(position, soBeginning); }
  virtual Int64 GetSize();
  virtual void SetSize(Int64 newSize);
};
