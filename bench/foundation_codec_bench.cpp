// The compression dispatch against the raw library calls and against the gzip -6 and
// bzip2 -9 programs, all on the same generated 10 MB address list. The wrappers should stay
// within 10% of the raw calls; the programs add process start and file I/O, so they show
// where the engine stands against the tools people know.
#include <bzlib.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "dbengine/foundation/compression.h"

namespace {

const std::size_t kSize = bench::Sized<std::size_t>(10 * 1024 * 1024, 64 * 1024);

// An address list such as the program handles: address, name and contact per line.
const std::vector<Byte>& Data() {
  static const std::vector<Byte> data = [] {
    std::mt19937 rng(42);
    static const char* domains[] = {"example.com", "mail.cn", "163.com", "qq.com", "corp.example.org"};
    static const char* names[] = {"Wang", "Li", "Zhang", "Liu", "Chen", "Yang", "Zhao", "Huang"};
    std::string s;
    s.reserve(kSize + 200);
    while (s.size() < kSize) {
      std::string user;
      for (int i = 0, n = 4 + static_cast<int>(rng() % 8); i < n; ++i) user += static_cast<char>('a' + rng() % 26);
      s += user + std::to_string(rng() % 1000) + "@" + domains[rng() % 5] + "," + names[rng() % 8] + " " +
           names[rng() % 8] + "," + std::to_string(rng() % 100000000) + "\r\n";
    }
    s.resize(kSize);
    return std::vector<Byte>(s.begin(), s.end());
  }();
  return data;
}

// The data as a file for the programs, removed at exit.
const std::string& DataFile() {
  static const std::string name = bench::WriteTempFile("/tmp/vorlix_codec_benchXXXXXX", Data().data(), Data().size());
  return name;
}

void BM_ABSCompress(benchmark::State& state) {
  const auto& d = Data();
  const auto alg = static_cast<Byte>(state.range(0));
  const auto mode = static_cast<Byte>(state.range(1));
  Integer outSize = 0;
  for (auto _ : state) {
    void* out = nullptr;
    if (!ABSCompressBuffer(alg, mode, d.data(), static_cast<Integer>(d.size()), out, outSize))
      state.SkipWithError("compression failed");
    FreeCodecBuffer(out);
  }
  state.counters["ratio"] = static_cast<double>(outSize) / static_cast<double>(d.size());
  state.SetBytesProcessed(state.iterations() * static_cast<Int64>(d.size()));
}

void BM_RawZlibCompress(benchmark::State& state) {
  const auto& d = Data();
  std::vector<Byte> out(compressBound(static_cast<uLong>(d.size())));
  for (auto _ : state) {
    uLongf n = static_cast<uLongf>(out.size());
    if (compress2(out.data(), &n, d.data(), static_cast<uLong>(d.size()), static_cast<int>(state.range(1))) != Z_OK)
      state.SkipWithError("compress2 failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<Int64>(d.size()));
}

void BM_RawBzip2Compress(benchmark::State& state) {
  const auto& d = Data();
  std::vector<char> out(d.size() + d.size() / 100 + 600);
  for (auto _ : state) {
    unsigned n = static_cast<unsigned>(out.size());
    if (BZ2_bzBuffToBuffCompress(out.data(), &n, reinterpret_cast<char*>(const_cast<Byte*>(d.data())),
                                 static_cast<unsigned>(d.size()), static_cast<int>(state.range(1)), 0, 0) != BZ_OK)
      state.SkipWithError("BZ2_bzBuffToBuffCompress failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<Int64>(d.size()));
}

// Decompression in BLOB blocks of the given size, with the expected size known as the BLOB
// stream knows it.
struct Packed {
  std::vector<std::vector<Byte>> blocks;
  std::vector<Integer> sizes;
};

Packed Pack(Byte alg, Byte mode, std::size_t blockSize) {
  const auto& d = Data();
  Packed p;
  for (std::size_t at = 0; at < d.size(); at += blockSize) {
    const auto n = static_cast<Integer>(std::min(blockSize, d.size() - at));
    void* out = nullptr;
    Integer outSize = 0;
    if (!ABSCompressBuffer(alg, mode, d.data() + at, n, out, outSize)) std::abort();
    p.blocks.emplace_back(static_cast<Byte*>(out), static_cast<Byte*>(out) + outSize);
    p.sizes.push_back(n);
    FreeCodecBuffer(out);
  }
  return p;
}

void BM_ABSDecompress(benchmark::State& state) {
  const auto alg = static_cast<Byte>(state.range(0));
  const Packed p = Pack(alg, alg == caBZIP ? 9 : 6, static_cast<std::size_t>(state.range(1)));
  for (auto _ : state)
    for (std::size_t i = 0; i < p.blocks.size(); ++i) {
      void* out = nullptr;
      Integer outSize = p.sizes[i];
      if (!ABSDecompressBuffer(alg, p.blocks[i].data(), static_cast<Integer>(p.blocks[i].size()), out, outSize))
        state.SkipWithError("decompression failed");
      FreeCodecBuffer(out);
    }
  state.SetBytesProcessed(state.iterations() * static_cast<Int64>(kSize));
}

// The raw calls with an output buffer of the known size, allocated per call as the
// wrapper's is.
void BM_RawDecompress(benchmark::State& state) {
  const auto alg = static_cast<Byte>(state.range(0));
  const Packed p = Pack(alg, alg == caBZIP ? 9 : 6, static_cast<std::size_t>(state.range(1)));
  for (auto _ : state)
    for (std::size_t i = 0; i < p.blocks.size(); ++i) {
      void* out = std::malloc(static_cast<std::size_t>(p.sizes[i]));
      int rc;
      if (alg == caZLIB) {
        uLongf n = static_cast<uLongf>(p.sizes[i]);
        rc = uncompress(static_cast<Byte*>(out), &n, p.blocks[i].data(), static_cast<uLong>(p.blocks[i].size()));
      } else {
        unsigned n = static_cast<unsigned>(p.sizes[i]);
        rc = BZ2_bzBuffToBuffDecompress(static_cast<char*>(out), &n,
                                        reinterpret_cast<char*>(const_cast<Byte*>(p.blocks[i].data())),
                                        static_cast<unsigned>(p.blocks[i].size()), 0, 0);
      }
      if (rc != 0) state.SkipWithError("raw decompression failed");
      std::free(out);
    }
  state.SetBytesProcessed(state.iterations() * static_cast<Int64>(kSize));
}

// A program over the data file, output discarded; wall time of the whole run.
void BM_Program(benchmark::State& state, const char* program) {
  const std::string command = std::string(program) + " -c " + DataFile() + " > /dev/null";
  bench::TimeCommand(state, command);
  state.SetBytesProcessed(state.iterations() * static_cast<Int64>(kSize));
}

BENCHMARK(BM_ABSCompress)->Args({caZLIB, 6})->Args({caBZIP, 9})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawZlibCompress)->Args({caZLIB, 6})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawBzip2Compress)->Args({caBZIP, 9})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Program, gzip6, "gzip -6")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Program, bzip2_9, "bzip2 -9")->UseManualTime()->Unit(benchmark::kMillisecond);
// 102400: the default block; 1572864: the largest (mode 7 and above).
BENCHMARK(BM_ABSDecompress)->Args({caZLIB, 102400})->Args({caZLIB, 1572864})->Args({caBZIP, 1572864})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawDecompress)->Args({caZLIB, 102400})->Args({caZLIB, 1572864})->Args({caBZIP, 1572864})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  using bench::Compare;
  Compare("BM_ABSCompress/1/6", "BM_RawZlibCompress/1/6");
  Compare("BM_ABSCompress/2/9", "BM_RawBzip2Compress/2/9");
  Compare("BM_ABSCompress/1/6", "BM_Program/gzip6/manual_time");
  Compare("BM_ABSCompress/2/9", "BM_Program/bzip2_9/manual_time");
  for (const char* args : {"1/102400", "1/1572864", "2/1572864"})
    Compare(std::string("BM_ABSDecompress/") + args, std::string("BM_RawDecompress/") + args);
  return bench::Main(argc, argv);
}
