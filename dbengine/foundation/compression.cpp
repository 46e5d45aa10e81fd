#include "dbengine/foundation/compression.h"

#include <bzlib.h>
#include <pthread.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "dbengine/foundation/ppm_codec.h"

// bzip2 reports a failed internal check through one function. The build that distributions
// ship (with standard I/O) names it BZ2_bz__AssertH__fail and ends the process there after
// printing; a build without standard I/O leaves bz_internal_error to the program. The
// library calls either through the dynamic linker, so these definitions take their place
// and turn the failure into an exception: one BLOB operation fails, not the program.
extern "C" void BZ2_bz__AssertH__fail(int errcode) { throw EBZip2Error(errcode); }
extern "C" void bz_internal_error(int errcode) { throw EBZip2Error(errcode); }

namespace {
constexpr Int64 kMaxOutput = std::numeric_limits<Integer>::max();

// The PPM codec keeps its model in process-wide state: one coding at a time.
pthread_mutex_t codecLock = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;

class CodecLockGuard {
 public:
  CodecLockGuard() { pthread_mutex_lock(&codecLock); }
  ~CodecLockGuard() { pthread_mutex_unlock(&codecLock); }
  CodecLockGuard(const CodecLockGuard&) = delete;
  CodecLockGuard& operator=(const CodecLockGuard&) = delete;
};

// A general-heap output buffer that the codecs grow; released unless handed over.
class OutputBuffer {
 public:
  ~OutputBuffer() { std::free(data_); }
  OutputBuffer() = default;
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  bool Resize(Int64 size) {
    if (size <= 0 || size > kMaxOutput) return false;
    void* p = std::realloc(data_, static_cast<std::size_t>(size));
    if (!p) return false;
    data_ = static_cast<Byte*>(p);
    size_ = size;
    return true;
  }
  Byte* data() const { return data_; }
  Int64 size() const { return size_; }
  // Shrinks to used bytes and gives the buffer to the caller.
  bool Release(Int64 used, void*& out, Integer& outSize) {
    if (used <= 0 || !Resize(used)) return false;
    out = data_;
    outSize = static_cast<Integer>(used);
    data_ = nullptr;
    size_ = 0;
    return true;
  }

 private:
  Byte* data_ = nullptr;  // malloc'd, or nullptr
  Int64 size_ = 0;        // allocated bytes
};

Int64 RoundDown256(Int64 n) { return n & ~Int64{255}; }

// Model order and memory (MB) of the PPM codec by mode 1..9.
constexpr Integer kPPMOrder[] = {2, 3, 4, 5, 7, 8, 10, 13, 16};
constexpr Integer kPPMMemory[] = {2, 3, 7, 16, 22, 25, 40, 100, 100};

bool ZlibCompress(Byte mode, const Byte* in, Integer inSize, void*& out, Integer& outSize) {
  OutputBuffer buf;
  if (!buf.Resize(RoundDown256(Int64{inSize} + inSize / 10 + 12 + 255))) return false;
  z_stream z{};
  if (deflateInit(&z, mode) != Z_OK) return false;
  z.next_in = const_cast<Byte*>(in);
  z.avail_in = static_cast<uInt>(inSize);
  z.next_out = buf.data();
  z.avail_out = static_cast<uInt>(buf.size());
  int rc;
  while ((rc = deflate(&z, Z_FINISH)) != Z_STREAM_END) {
    if (rc < 0 && rc != Z_BUF_ERROR) break;
    if (z.avail_out != 0) break;  // no progress without more room: cannot happen, never loop
    const Int64 used = buf.size();
    if (!buf.Resize(used + 256)) break;
    z.next_out = buf.data() + used;
    z.avail_out = 256;
  }
  const Int64 produced = static_cast<Int64>(z.total_out);
  deflateEnd(&z);
  return rc == Z_STREAM_END && buf.Release(produced, out, outSize);
}

bool BzipCompress(Byte mode, const Byte* in, Integer inSize, void*& out, Integer& outSize) {
  OutputBuffer buf;
  if (!buf.Resize(RoundDown256(Int64{inSize} + inSize / 10 + 12 + 255))) return false;
  bz_stream bz{};
  if (BZ2_bzCompressInit(&bz, mode, 0, 0) != BZ_OK) return false;
  // Ends the stream also when the library raises its internal error.
  struct End {
    bz_stream* s;
    ~End() { BZ2_bzCompressEnd(s); }
  } end{&bz};
  bz.next_in = const_cast<char*>(reinterpret_cast<const char*>(in));
  bz.avail_in = static_cast<unsigned>(inSize);
  bz.next_out = reinterpret_cast<char*>(buf.data());
  bz.avail_out = static_cast<unsigned>(buf.size());
  int rc;
  while ((rc = BZ2_bzCompress(&bz, BZ_FINISH)) != BZ_STREAM_END) {
    if (rc < 0 || bz.avail_out != 0) break;
    const Int64 used = buf.size();
    if (!buf.Resize(used + 256)) break;
    bz.next_out = reinterpret_cast<char*>(buf.data() + used);
    bz.avail_out = 256;
  }
  const Int64 produced = (Int64{bz.total_out_hi32} << 32) | bz.total_out_lo32;
  return rc == BZ_STREAM_END && buf.Release(produced, out, outSize);
}

bool PPMCompressBuffer(Byte mode, const Byte* in, Integer inSize, void*& out, Integer& outSize) {
  if (mode < 1 || mode > 9) return false;
  const Int64 capacity = Int64{inSize} + inSize / 20 + 50;
  CodecLockGuard lock;
  OutputBuffer buf;
  if (!buf.Resize(capacity)) return false;
  std::memset(buf.data(), 0, static_cast<std::size_t>(capacity));
  const Integer n = PPMCompress(in, inSize, buf.data(), static_cast<Integer>(capacity), kPPMMemory[mode - 1],
                                kPPMOrder[mode - 1]);
  return n > 0 && n <= capacity && buf.Release(n, out, outSize);
}

// A stream that inflates past a known expected size is refused instead of followed: its
// block is wrong whatever it holds, and a few damaged bytes must not make the engine
// allocate without bound before the caller gets to compare sizes.
// The output may grow up to limit + 1 bytes, one more than allowed: a stream that ends
// exactly at the limit is then told apart from one that runs past it.
Int64 NextSize(Int64 current, Int64 step, Int64 limit) { return std::min(current + step, limit + 1); }

bool ZlibDecompress(const Byte* in, Integer inSize, Int64 expected, void*& out, Integer& outSize) {
  const Int64 step = RoundDown256(Int64{inSize} + 255);
  const Int64 limit = expected > 0 ? expected : kMaxOutput - 1;
  OutputBuffer buf;
  if (!buf.Resize(expected >= 1 && expected <= 10000 ? expected : std::min(step, limit + 1))) return false;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = const_cast<Byte*>(in);
  z.avail_in = static_cast<uInt>(inSize);
  z.next_out = buf.data();
  z.avail_out = static_cast<uInt>(buf.size());
  int rc;
  // Z_NEED_DICT, Z_BUF_ERROR (truncated input: no progress possible) and every error end
  // the loop; only Z_OK with a full output buffer asks for more room.
  while ((rc = inflate(&z, Z_NO_FLUSH)) == Z_OK) {
    if (z.avail_out != 0) continue;  // Z_OK means progress; the next call decides
    const Int64 used = buf.size();
    if (used > limit || !buf.Resize(NextSize(used, step, limit))) break;
    z.next_out = buf.data() + used;
    z.avail_out = static_cast<uInt>(buf.size() - used);
  }
  const Int64 produced = static_cast<Int64>(z.total_out);
  inflateEnd(&z);
  return rc == Z_STREAM_END && produced <= limit && buf.Release(produced, out, outSize);
}

bool BzipDecompress(const Byte* in, Integer inSize, Int64 expected, void*& out, Integer& outSize) {
  const Int64 step = RoundDown256(Int64{inSize} + 255);
  const Int64 limit = expected > 0 ? expected : kMaxOutput - 1;
  OutputBuffer buf;
  if (!buf.Resize(expected > 0 ? expected : step)) return false;
  bz_stream bz{};
  if (BZ2_bzDecompressInit(&bz, 0, 0) != BZ_OK) return false;
  struct End {
    bz_stream* s;
    ~End() { BZ2_bzDecompressEnd(s); }
  } end{&bz};
  bz.next_in = const_cast<char*>(reinterpret_cast<const char*>(in));
  bz.avail_in = static_cast<unsigned>(inSize);
  bz.next_out = reinterpret_cast<char*>(buf.data());
  bz.avail_out = static_cast<unsigned>(buf.size());
  int rc;
  while ((rc = BZ2_bzDecompress(&bz)) == BZ_OK) {
    // Input used up before the stream's end: truncated. bzip2 answers BZ_OK without
    // progress here, so this must end the loop.
    if (bz.avail_in == 0 && bz.avail_out != 0) break;
    if (bz.avail_out != 0) continue;
    const Int64 used = buf.size();
    if (used > limit || !buf.Resize(NextSize(used, step, limit))) break;
    bz.next_out = reinterpret_cast<char*>(buf.data() + used);
    bz.avail_out = static_cast<unsigned>(buf.size() - used);
  }
  const Int64 produced = (Int64{bz.total_out_hi32} << 32) | bz.total_out_lo32;
  return rc == BZ_STREAM_END && produced <= limit && buf.Release(produced, out, outSize);
}

bool PPMDecompressBuffer(const Byte* in, Integer inSize, Int64 expected, void*& out, Integer& outSize) {
  // The PPM stream does not record its length: only the expected size bounds the output.
  if (expected <= 0) return false;
  CodecLockGuard lock;
  OutputBuffer buf;
  if (!buf.Resize(expected)) return false;
  std::memset(buf.data(), 0, static_cast<std::size_t>(expected));
  const Integer n = PPMDecompress(in, inSize, buf.data(), static_cast<Integer>(expected));
  return n > 0 && n <= expected && buf.Release(n, out, outSize);
}
}  // namespace

Byte CompressionAlgorithmFromName(std::string_view name) {
  static constexpr std::string_view kNames[] = {"NONE", "ZLIB", "BZIP", "PPM"};
  AnsiString upper(name);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (Byte i = 0; i < 4; ++i)
    if (upper == kNames[i]) return i;
  return 0;
}

bool ABSCompressBuffer(Byte algorithm, Byte mode, const void* inBuf, Integer inSize, void*& outBuf, Integer& outSize) {
  outBuf = nullptr;
  outSize = 0;
  if (algorithm == caNone || inSize <= 0 || !inBuf) return false;
  const auto* in = static_cast<const Byte*>(inBuf);
  switch (algorithm) {
    case caZLIB: return ZlibCompress(mode, in, inSize, outBuf, outSize);
    case caBZIP:
      try {
        return BzipCompress(mode, in, inSize, outBuf, outSize);
      } catch (const EBZip2Error&) {
        return false;
      }
    case caPPM: return PPMCompressBuffer(mode, in, inSize, outBuf, outSize);
    default: return false;
  }
}

bool ABSDecompressBuffer(Byte algorithm, const void* inBuf, Integer inSize, void*& outBuf, Integer& outSize) {
  const Int64 expected = outSize;
  outBuf = nullptr;
  outSize = 0;
  if (algorithm == caNone || inSize <= 0 || !inBuf || expected < 0) return false;
  const auto* in = static_cast<const Byte*>(inBuf);
  switch (algorithm) {
    case caZLIB: return ZlibDecompress(in, inSize, expected, outBuf, outSize);
    case caBZIP:
      try {
        return BzipDecompress(in, inSize, expected, outBuf, outSize);
      } catch (const EBZip2Error&) {
        return false;
      }
    case caPPM: return PPMDecompressBuffer(in, inSize, expected, outBuf, outSize);
    default: return false;
  }
}

void FreeCodecBuffer(void* buffer) { std::free(buffer); }
