#include "platform/rtl/guid.h"

#include <pthread.h>
#include <sys/random.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/rtl/consts.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/oserror.h"

namespace {

// Fills the buffer from the kernel's random source, retrying interrupted or short reads.
bool FillRandom(Byte* buffer, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = getrandom(buffer + done, size - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetLastErrorFromErrno();
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Statements name their result tables, indexes and computed columns with new GUIDs, and a
// system call per GUID cost more than the rest of a short statement's naming. Each thread
// draws random bytes in blocks and hands them out 16 at a time. A forked child must not hand
// out what its parent will: a fork moves the generation on and a block of an older
// generation is dropped unused.
std::atomic<unsigned> forkGeneration{0};

struct TRandomPool {
  Byte bytes[512];
  size_t used = sizeof bytes;
  unsigned generation = 0;
};

bool TakeRandom(Byte* out, size_t size) {
  static const bool registered = [] {
    pthread_atfork(nullptr, nullptr, [] { forkGeneration.fetch_add(1, std::memory_order_relaxed); });
    return true;
  }();
  (void)registered;
  thread_local TRandomPool pool;
  const unsigned generation = forkGeneration.load(std::memory_order_relaxed);
  if (pool.generation != generation) {
    pool.used = sizeof pool.bytes;
    pool.generation = generation;
  }
  if (sizeof pool.bytes - pool.used < size) {
    if (!FillRandom(pool.bytes, sizeof pool.bytes)) return false;
    pool.used = 0;
  }
  std::memcpy(out, pool.bytes + pool.used, size);
  // What was handed out is not kept where a later reader of this memory could find it.
  std::memset(pool.bytes + pool.used, 0, size);
  pool.used += size;
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

Integer CreateGUID(TGUID& guid) {
  Byte raw[16];
  if (!TakeRandom(raw, sizeof raw)) return static_cast<Integer>(GetLastError());
  guid.D1 = static_cast<Cardinal>(raw[0]) << 24 | static_cast<Cardinal>(raw[1]) << 16 |
            static_cast<Cardinal>(raw[2]) << 8 | raw[3];
  guid.D2 = static_cast<Word>(raw[4] << 8 | raw[5]);
  // Version 4 (random) in the top nibble of D3, variant 10xx in the top bits of D4[0].
  guid.D3 = static_cast<Word>(((raw[6] << 8 | raw[7]) & 0x0FFF) | 0x4000);
  for (int i = 0; i < 8; ++i) guid.D4[i] = raw[8 + i];
  guid.D4[0] = static_cast<Byte>((guid.D4[0] & 0x3F) | 0x80);
  return 0;
}

TGUID NewGUID() {
  TGUID guid;
  if (CreateGUID(guid) != 0) RaiseLastOSError();
  return guid;
}

AnsiString GUIDToString(const TGUID& g) {
  // Written into a buffer of the final length and made a string once: statements name
  // their computed columns with a new GUID each, so this runs once per such column.
  static constexpr char digits[] = "0123456789ABCDEF";
  char text[38];
  char* out = text;
  auto hex = [&out](UInt64 value, int count) {
    for (int shift = (count - 1) * 4; shift >= 0; shift -= 4) *out++ = digits[(value >> shift) & 0xF];
  };
  *out++ = '{';
  hex(g.D1, 8);
  *out++ = '-';
  hex(g.D2, 4);
  *out++ = '-';
  hex(g.D3, 4);
  *out++ = '-';
  hex(g.D4[0], 2);
  hex(g.D4[1], 2);
  *out++ = '-';
  for (int i = 2; i < 8; ++i) hex(g.D4[i], 2);
  *out++ = '}';
  return AnsiString(text, sizeof text);
}

TGUID StringToGUID(const AnsiString& text) {
  // Layout: {8-4-4-4-12}; the positions of the 32 hex digits in the 38 characters.
  auto fail = [&]() -> TGUID { throw EConvertError(rtlmsg::SInvalidGUID, {text}); };
  if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' || text[14] != '-' ||
      text[19] != '-' || text[24] != '-')
    return fail();
  Byte bytes[16];
  size_t pos = 1;
  for (Byte& b : bytes) {
    if (text[pos] == '-') ++pos;
    const int hi = HexValue(text[pos]);
    const int lo = HexValue(text[pos + 1]);
    if (hi < 0 || lo < 0) return fail();
    b = static_cast<Byte>(hi << 4 | lo);
    pos += 2;
  }
  TGUID g;
  g.D1 = static_cast<Cardinal>(bytes[0]) << 24 | static_cast<Cardinal>(bytes[1]) << 16 |
         static_cast<Cardinal>(bytes[2]) << 8 | bytes[3];
  g.D2 = static_cast<Word>(bytes[4] << 8 | bytes[5]);
  g.D3 = static_cast<Word>(bytes[6] << 8 | bytes[7]);
  for (int i = 0; i < 8; ++i) g.D4[i] = bytes[8 + i];
  return g;
}
