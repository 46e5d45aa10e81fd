// The PPM codec through the compression dispatch against the bzip2 -9 and xz -6 programs
// (xz when installed), all on the same generated 10 MB English-like text. The programs add
// process start and file I/O; the sizes show what each buys for its time.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "dbengine/foundation/compression.h"

namespace {

const std::size_t kSize = bench::Sized<std::size_t>(10 * 1024 * 1024, 64 * 1024);

// Sentences of words of skewed frequency, with names, numbers and addresses mixed in.
const std::vector<Byte>& Data() {
  static const std::vector<Byte> data = [] {
    static const char* words[] = {
        "the",     "of",       "and",      "to",      "a",        "in",      "that",     "is",      "was",
        "he",      "for",      "it",       "with",    "as",       "his",     "on",       "be",      "at",
        "by",      "had",      "not",      "are",     "but",      "from",    "or",       "have",    "an",
        "they",    "which",    "one",      "you",     "were",     "her",     "all",      "she",     "there",
        "would",   "their",    "we",       "him",     "been",     "has",     "when",     "who",     "will",
        "more",    "no",       "if",       "out",     "so",       "said",    "what",     "up",      "its",
        "about",   "into",     "than",     "them",    "can",      "only",    "other",    "new",     "some",
        "could",   "time",     "these",    "two",     "may",      "then",    "do",       "first",   "any",
        "address", "list",     "message",  "sender",  "receive",  "mailbox", "domain",   "customer", "server",
        "letter",  "reply",    "company",  "office",  "account",  "question", "morning", "evening", "number",
        "report",  "public",   "government", "between", "important", "service", "business", "program"};
    constexpr std::size_t kWords = sizeof(words) / sizeof(words[0]);
    static const char* names[] = {"Wang", "Li", "Zhang", "Liu", "Chen", "Smith", "Brown", "Taylor"};
    std::mt19937 rng(42);
    std::string s;
    s.reserve(kSize + 100);
    bool capital = true;
    while (s.size() < kSize) {
      const double u = static_cast<double>(rng()) / 4294967296.0;
      std::string w = words[static_cast<std::size_t>(u * u * u * kWords)];
      const unsigned extra = rng() % 40;
      if (extra == 0) w = names[rng() % 8];
      if (extra == 1) w = std::to_string(rng() % 10000);
      if (extra == 2) w = std::string(names[rng() % 8]) + "@example.com";
      if (capital && w[0] >= 'a' && w[0] <= 'z') w[0] = static_cast<char>(w[0] - 'a' + 'A');
      s += w;
      capital = false;
      const unsigned r = rng() % 24;
      if (r == 0) {
        s += ".\n\n";
        capital = true;
      } else if (r < 3) {
        s += ". ";
        capital = true;
      } else if (r < 5) {
        s += ", ";
      } else if (r == 5) {
        s += "\n";
      } else {
        s += ' ';
      }
    }
    s.resize(kSize);
    return std::vector<Byte>(s.begin(), s.end());
  }();
  return data;
}

// The data as a file for the programs, removed at exit.
const std::string& DataFile() {
  static const std::string name = bench::WriteTempFile("/tmp/vorlix_ppm_benchXXXXXX", Data().data(), Data().size());
  return name;
}

std::map<std::string, Int64>& Sizes() {
  static std::map<std::string, Int64> sizes;  // compressed size by row label
  return sizes;
}

void BM_PPMCompress(benchmark::State& state) {
  const auto& d = Data();
  const auto mode = static_cast<Byte>(state.range(0));
  Integer outSize = 0;
  for (auto _ : state) {
    void* out = nullptr;
    if (!ABSCompressBuffer(caPPM, mode, d.data(), static_cast<Integer>(d.size()), out, outSize))
      state.SkipWithError("compression failed");
    FreeCodecBuffer(out);
  }
  Sizes()["PPM mode " + std::to_string(mode)] = outSize;
  state.counters["ratio"] = static_cast<double>(outSize) / static_cast<double>(d.size());
  state.SetBytesProcessed(state.iterations() * static_cast<Int64>(d.size()));
}

void BM_PPMDecompress(benchmark::State& state) {
  const auto& d = Data();
  const auto mode = static_cast<Byte>(state.range(0));
  void* packed = nullptr;
  Integer packedSize = 0;
  if (!ABSCompressBuffer(caPPM, mode, d.data(), static_cast<Integer>(d.size()), packed, packedSize)) std::abort();
  for (auto _ : state) {
    void* out = nullptr;
    Integer outSize = static_cast<Integer>(d.size());
    if (!ABSDecompressBuffer(caPPM, packed, packedSize, out, outSize) || outSize != static_cast<Integer>(d.size()))
      state.SkipWithError("decompression failed");
    FreeCodecBuffer(out);
  }
  FreeCodecBuffer(packed);
  state.SetBytesProcessed(state.iterations() * static_cast<Int64>(d.size()));
}

bool Installed(const char* program) {
  return std::system((std::string("command -v ") + program + " > /dev/null 2>&1").c_str()) == 0;
}

// A program compressing the data file into a temporary file; wall time of the whole run.
void BM_Program(benchmark::State& state, const char* program, const char* options) {
  if (!Installed(program)) {
    state.SkipWithError("program not installed");
    return;
  }
  const std::string target = DataFile() + ".out";
  const std::string command = std::string(program) + " " + options + " -c " + DataFile() + " > " + target;
  bench::TimeCommand(state, command);
  struct stat st {};
  if (stat(target.c_str(), &st) == 0) {
    Sizes()[std::string(program) + " " + options] = st.st_size;
    state.counters["ratio"] = static_cast<double>(st.st_size) / static_cast<double>(kSize);
  }
  unlink(target.c_str());
  state.SetBytesProcessed(state.iterations() * static_cast<Int64>(kSize));
}

// Mode 5: the engine's middle model (order 7, 22 MB); mode 9: the largest (order 16, 100 MB).
BENCHMARK(BM_PPMCompress)->Arg(1)->Arg(5)->Arg(9)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PPMDecompress)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(BM_Program, bzip2_9, "bzip2", "-9")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(BM_Program, xz_6, "xz", "-6")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  using bench::Compare;
  for (const char* mode : {"1", "5", "9"}) {
    Compare(std::string("BM_PPMCompress/") + mode + "/iterations:2", "BM_Program/bzip2_9/iterations:2/manual_time");
    Compare(std::string("BM_PPMCompress/") + mode + "/iterations:2", "BM_Program/xz_6/iterations:2/manual_time");
  }
  const int rc = bench::Main(argc, argv);
  std::printf("\n%-16s %12s %8s %18s\n", "compressor", "bytes", "of input", "PPM mode 5 / this");
  const auto ppm5 = Sizes().find("PPM mode 5");
  for (const auto& [name, size] : Sizes())
    std::printf("%-16s %12lld %7.2f%% %18.3f\n", name.c_str(), static_cast<long long>(size),
                100.0 * static_cast<double>(size) / static_cast<double>(kSize),
                ppm5 == Sizes().end() ? 0.0 : static_cast<double>(ppm5->second) / static_cast<double>(size));
  return rc;
}
