// Writes a GBK address list for the export benchmark: "address,name,contact" lines ended by
// CR LF, with about 20% of the lines repeating an earlier address in other letter case (so
// duplicates only when case is ignored). The same arguments always give the same file.
//
//   gen_list OUT [lines]      (default: 1000000 lines)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace {

using bench::Xorshift;

// Lower-case addresses of 5 to 14 characters before the domain.
std::string RandomAddress(Xorshift& rng) { return bench::RandomAddress(rng, 5, false); }

std::string RandomName(Xorshift& rng) {
  std::string s = bench::kSurnames[rng.Next(16)];
  for (unsigned k = 1 + rng.Next(2); k > 0; --k) s += bench::kGivenNames[rng.Next(20)];
  return s;
}

// address with some of its letters in the other case, at least one changed.
std::string OtherCase(std::string s, Xorshift& rng) {
  bool changed = false;
  for (char& c : s) {
    if (c >= 'a' && c <= 'z' && (rng.Next(2) == 0 || !changed)) {
      c = static_cast<char>(c - 'a' + 'A');
      changed = true;
    }
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: gen_list OUT [lines]\n");
    return 2;
  }
  const size_t count = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1000000;
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  Xorshift rng(0x2545F4914F6CDD1Dull);  // the same file for the same arguments
  std::vector<std::string> addresses;
  addresses.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    std::string address;
    if (rng.Next(5) == 0 && !addresses.empty()) {
      address = OtherCase(addresses[rng.Next(static_cast<unsigned>(addresses.size()))], rng);
    } else {
      address = RandomAddress(rng);
      addresses.push_back(address);
    }
    const std::string line = address + "," + RandomName(rng) + "," + RandomName(rng) + "\r\n";
    std::fwrite(line.data(), 1, line.size(), out);
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
