// GetMem/FreeAndNillMem against malloc/free: the guarded blocks should cost what the heap
// costs plus two signature writes and two reads.
#include <cstdlib>
#include <cstring>

#include "bench/ratio_reporter.h"
#include "dbengine/foundation/memory_manager.h"

namespace {

void BM_GetMemFreeAndNillMem(benchmark::State& state) {
  const auto size = static_cast<Int64>(state.range(0));
  for (auto _ : state) {
    void* p = MemoryManager.GetMem(size);
    static_cast<Byte*>(p)[0] = 1;
    benchmark::DoNotOptimize(p);
    MemoryManager.FreeAndNillMem(p);
  }
}

void BM_MallocFree(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    void* p = std::malloc(size);
    static_cast<Byte*>(p)[0] = 1;
    benchmark::DoNotOptimize(p);
    std::free(p);
  }
}

// Record and key buffers, a page, a stream buffer.
BENCHMARK(BM_GetMemFreeAndNillMem)->Arg(16)->Arg(256)->Arg(4096)->Arg(102400);
BENCHMARK(BM_MallocFree)->Arg(16)->Arg(256)->Arg(4096)->Arg(102400);

}  // namespace

int main(int argc, char** argv) {
  for (const char* n : {"16", "256", "4096", "102400"})
    bench::Compare(std::string("BM_GetMemFreeAndNillMem/") + n, std::string("BM_MallocFree/") + n);
  return bench::Main(argc, argv);
}
