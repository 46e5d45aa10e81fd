// ComputeCRC32 against zlib's crc32 over the same buffers. Both compute the same register
// (zlib complements it on the way in and out); the target is to be at least as fast.
#include <zlib.h>

#include <random>
#include <vector>

#include "bench/ratio_reporter.h"
#include "dbengine/foundation/crc32.h"

namespace {

std::vector<Byte> Data(std::size_t n) {
  std::mt19937 rng(1);
  std::vector<Byte> v(n);
  for (auto& b : v) b = static_cast<Byte>(rng());
  return v;
}

void BM_ComputeCRC32(benchmark::State& state) {
  const auto data = Data(static_cast<std::size_t>(state.range(0)));
  Cardinal crc = 0;
  for (auto _ : state) {
    crc = ComputeCRC32(crc, data.data(), static_cast<Integer>(data.size()));
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_ZlibCrc32(benchmark::State& state) {
  const auto data = Data(static_cast<std::size_t>(state.range(0)));
  uLong crc = 0;
  for (auto _ : state) {
    crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// 20: a block header's worth; 4096: a page; 102400 and 1 MB: BLOB blocks.
BENCHMARK(BM_ComputeCRC32)->Arg(20)->Arg(4096)->Arg(102400)->Arg(1 << 20);
BENCHMARK(BM_ZlibCrc32)->Arg(20)->Arg(4096)->Arg(102400)->Arg(1 << 20);

}  // namespace

int main(int argc, char** argv) {
  for (const char* n : {"20", "4096", "102400", "1048576"})
    bench::Compare(std::string("BM_ComputeCRC32/") + n, std::string("BM_ZlibCrc32/") + n);
  return bench::Main(argc, argv);
}
