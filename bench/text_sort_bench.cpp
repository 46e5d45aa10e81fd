// Sorting and de-duplicating a large GBK address list case-insensitively in locale order
// (through sort keys), against "LC_ALL=C sort -f -u" on the same file in the same run.
// The peer sorts by folded bytes, we sort by the Chinese collation; both read the file,
// sort, drop case-duplicates and write the result. Prints both times and their ratio.
//
//   text_sort_bench [lines] [runs]      (defaults: 1000000 lines, best of 3 runs)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_support.h"
#include "platform/rtl/collation.h"

namespace {

using bench::Xorshift;

// Addresses of 4 to 13 characters before the domain, about a quarter of the letters capitals.
std::string RandomAddress(Xorshift& rng) { return bench::RandomAddress(rng, 4, true); }

std::string FlipCase(std::string s, Xorshift& rng) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z' && rng.Next(2) == 0) c = static_cast<char>(c - 'a' + 'A');
    else if (c >= 'A' && c <= 'Z' && rng.Next(2) == 0) c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

void Generate(const std::string& path, size_t count) {
  Xorshift rng;  // the same file every run
  std::vector<std::string> lines;
  lines.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const unsigned kind = rng.Next(10);
    if (kind < 2 && !lines.empty()) {
      // A repeat of an earlier line, in other case: a duplicate when case is ignored.
      lines.push_back(FlipCase(lines[rng.Next(static_cast<unsigned>(lines.size()))], rng));
    } else if (kind < 5) {
      std::string name = std::string(bench::kSurnames[rng.Next(16)]) + bench::kGivenNames[rng.Next(20)];
      if (rng.Next(2) == 0) name += bench::kGivenNames[rng.Next(20)];
      lines.push_back(name + " <" + RandomAddress(rng) + ">");
    } else {
      lines.push_back(RandomAddress(rng));
    }
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    std::perror(path.c_str());
    std::exit(1);
  }
  for (const std::string& line : lines) {
    std::fwrite(line.data(), 1, line.size(), f);
    std::fputc('\n', f);
  }
  std::fclose(f);
}

// Reads path, sorts its lines case-insensitively in locale order without duplicates and
// writes them to out. Returns the number of lines written.
size_t SortUnique(const std::string& path, const std::string& out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return 0;
  std::string data;
  std::fseek(f, 0, SEEK_END);
  data.resize(static_cast<size_t>(std::ftell(f)));
  std::fseek(f, 0, SEEK_SET);
  const size_t got = std::fread(data.data(), 1, data.size(), f);
  std::fclose(f);
  data.resize(got);

  std::vector<std::string_view> lines;
  lines.reserve(data.size() / 24);
  for (size_t start = 0; start < data.size();) {
    size_t end = data.find('\n', start);
    if (end == std::string::npos) end = data.size();
    lines.emplace_back(data.data() + start, end - start);
    start = end + 1;
  }

  const std::vector<size_t> order = AnsiSortOrder(lines, true, true);

  std::string result;
  result.reserve(data.size());
  for (size_t i : order) {
    result.append(lines[i]);
    result.push_back('\n');
  }
  FILE* o = std::fopen(out.c_str(), "wb");
  if (o == nullptr) return 0;
  std::fwrite(result.data(), 1, result.size(), o);
  std::fclose(o);
  return order.size();
}

size_t CountLines(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return 0;
  size_t n = 0;
  for (int c; (c = std::fgetc(f)) != EOF;)
    if (c == '\n') ++n;
  std::fclose(f);
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  const size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;

  char dir[] = "/tmp/vorlix-text-sort-XXXXXX";
  if (mkdtemp(dir) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string input = std::string(dir) + "/lines.txt";
  const std::string ours = std::string(dir) + "/ours.txt";
  const std::string peer = std::string(dir) + "/peer.txt";
  Generate(input, count);
  const std::string peerCommand = "LC_ALL=C sort -f -u " + input + " -o " + peer;

  double best = 1e9, bestPeer = 1e9;
  size_t written = 0;
  for (int r = 0; r < runs; ++r) {
    best = std::min(best, bench::Seconds([&] { written = SortUnique(input, ours); }));
    int rc = 0;
    bestPeer = std::min(bestPeer, bench::Seconds([&] { rc = std::system(peerCommand.c_str()); }));
    if (rc != 0) {
      std::fprintf(stderr, "the peer failed: %s\n", peerCommand.c_str());
      return 1;
    }
  }
  const size_t peerWritten = CountLines(peer);

  std::printf("%zu GBK lines, best of %d runs\n", count, runs);
  std::printf("  locale sort keys (AnsiSortOrder): %8.3f s, %zu unique lines\n", best, written);
  std::printf("  LC_ALL=C sort -f -u:              %8.3f s, %zu unique lines\n", bestPeer, peerWritten);
  std::printf("  ratio ours / peer: %.2f (target <= 1.00)\n", best / bestPeer);

  std::remove(input.c_str());
  std::remove(ours.c_str());
  std::remove(peer.c_str());
  rmdir(dir);
  return 0;
}
