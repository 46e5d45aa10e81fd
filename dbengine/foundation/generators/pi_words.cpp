// Writes the first 1042 32-bit words of the binary fraction of pi, as C++ initialisers, to
// the file named on the command line: Blowfish's initial P-array (18 words) and S-boxes
// (4 x 256 words), in that order. pi = 16 atan(1/5) - 4 atan(1/239) (Machin), summed in
// fixed point with guard words below the last one written; each of the few thousand
// truncated terms errs by under one unit of the last guard word.
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr size_t kWords = 18 + 4 * 256;
constexpr size_t kGuard = 4;
constexpr size_t kSize = 1 + kWords + kGuard;  // word 0 holds the integer part

using Fixed = std::vector<uint32_t>;  // most significant word first

// Divides x by d in place; returns whether anything is left.
bool Divide(Fixed& x, uint32_t d) {
  uint64_t rest = 0;
  bool any = false;
  for (uint32_t& w : x) {
    const uint64_t cur = (rest << 32) | w;
    w = uint32_t(cur / d);
    rest = cur % d;
    any |= w != 0;
  }
  return any;
}

void Add(Fixed& acc, const Fixed& x, bool subtract) {
  uint64_t carry = 0;
  for (size_t i = kSize; i-- > 0;) {
    if (subtract) {
      const uint64_t cur = uint64_t(acc[i]) - x[i] - carry;
      acc[i] = uint32_t(cur);
      carry = (cur >> 32) & 1;
    } else {
      const uint64_t cur = uint64_t(acc[i]) + x[i] + carry;
      acc[i] = uint32_t(cur);
      carry = cur >> 32;
    }
  }
}

// acc += sign * scale * atan(1/x), by its series scale * sum (-1)^k / ((2k+1) x^(2k+1)).
void AddArctan(Fixed& acc, uint32_t scale, uint32_t x, bool subtract) {
  Fixed power(kSize, 0), term(kSize);
  power[0] = scale;
  Divide(power, x);
  for (uint32_t k = 0;; ++k) {
    term = power;
    Divide(term, 2 * k + 1);
    Add(acc, term, subtract != (k % 2 == 1));
    if (!Divide(power, x * x)) break;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pi_words OUTPUT\n");
    return 2;
  }
  Fixed pi(kSize, 0);
  AddArctan(pi, 16, 5, false);
  AddArctan(pi, 4, 239, true);
  if (pi[0] != 3 || pi[1] != 0x243F6A88u) {
    std::fprintf(stderr, "pi_words: wrong leading words\n");
    return 1;
  }
  FILE* out = std::fopen(argv[1], "w");
  if (!out) return 1;
  std::fprintf(out, "// The binary fraction of pi in 32-bit words, written by pi_words.\n");
  for (size_t i = 0; i < kWords; ++i) std::fprintf(out, "0x%08xu,%s", pi[1 + i], i % 6 == 5 ? "\n" : " ");
  std::fprintf(out, "\n");
  return std::fclose(out) == 0 ? 0 : 1;
}
