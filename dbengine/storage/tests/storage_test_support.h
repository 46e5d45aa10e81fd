// Shared pieces of the storage engine tests.
#pragma once

#include <string>
#include <vector>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/abs_stream.h"
#include "platform/classes/string_list.h"
#include "platform/rtl/clock.h"

// The native error code of the engine exception f() throws; 0 when it throws none.
template <class F>
Integer CodeOf(F&& f) {
  try {
    f();
  } catch (const EABSException& e) {
    return e.NativeError;
  }
  return 0;
}

// The bytes written by save(stream).
template <class F>
std::vector<Byte> BytesOf(F&& save) {
  TABSMemoryStream stream;
  save(stream);
  const auto* p = static_cast<const Byte*>(stream.GetMemory());
  return std::vector<Byte>(p, p + stream.GetSize());
}

// A memory stream holding bytes, positioned at 0.
inline void FillStream(TABSMemoryStream& stream, const std::vector<Byte>& bytes) {
  if (!bytes.empty()) stream.Write(bytes.data(), static_cast<Integer>(bytes.size()));
  stream.Seek(Int64{0}, soBeginning);
}

// A string list of the given items.
inline TStringList& Strings(TStringList& list, std::initializer_list<const char*> items) {
  for (const char* s : items) list.Add(s);
  return list;
}

// A clock whose pauses take no time and are counted: lock waits and retries run at once.
class TCountingClock final : public Clock {
 public:
  Cardinal TickCount() override { return now; }
  Int64 PerformanceCounter() override { return now; }
  Int64 PerformanceFrequency() override { return 1000; }
  void Sleep(Cardinal ms) override {
    now += ms;
    ++sleeps;
  }
  SystemTime LocalTime() override { return {}; }
  Cardinal now = 0;    // milliseconds slept
  Integer sleeps = 0;  // pauses taken
};
