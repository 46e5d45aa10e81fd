// A sorted, case-insensitive TStringList with dupIgnore (the export's duplicate cache)
// filled with addresses, half of them repeats, against the ordered container a C++
// programmer would reach for: a std::set of the same locale sort keys. Both compute one
// key per address; the difference is the list's chunked storage against a balanced tree.
#include <set>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/classes/string_list.h"
#include "platform/rtl/collation.h"

namespace {

const std::vector<AnsiString>& Addresses(std::size_t count) {
  static std::vector<AnsiString> lines;
  if (lines.size() == count) return lines;
  lines.clear();
  unsigned state = 12345;
  auto next = [&] {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  };
  for (std::size_t i = 0; i < count; ++i) {
    AnsiString s = (next() % 4 == 0 ? AnsiString("张伟") : AnsiString("user")) + std::to_string(next() % (count / 2)) +
                   "@Example.com";
    for (char& c : s)
      if (next() % 2 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    lines.push_back(std::move(s));
  }
  return lines;
}

void BM_StringListSortedDupIgnore(benchmark::State& state) {
  const auto& lines = Addresses(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    TStringList list;
    list.SetSorted(true);
    for (const AnsiString& s : lines) list.Add(s);
    benchmark::DoNotOptimize(list.Count());
  }
}

void BM_SetOfSortKeys(benchmark::State& state) {
  const auto& lines = Addresses(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::set<std::string> keys;
    for (const AnsiString& s : lines) keys.insert(AnsiSortKey(s, true));
    benchmark::DoNotOptimize(keys.size());
  }
}

const long kCount = bench::Sized(1000000L, 2000L);  // addresses
BENCHMARK(BM_StringListSortedDupIgnore)->Arg(kCount)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SetOfSortKeys)->Arg(kCount)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  const std::string arg = "/" + std::to_string(kCount) + "/iterations:2";
  bench::Compare("BM_StringListSortedDupIgnore" + arg, "BM_SetOfSortKeys" + arg);
  return bench::Main(argc, argv);
}
