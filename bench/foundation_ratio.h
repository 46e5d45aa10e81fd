// A Google Benchmark main for the engine foundation benchmarks: runs every benchmark with
// the console reporter, then prints, for each pair registered with Compare, our time, the
// peer's time and their ratio (ours / peer: below 1 is faster than the peer).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace foundation_bench {

// (ours, peer) benchmark names, full names as reported ("BM_X/1024").
inline std::vector<std::pair<std::string, std::string>>& Pairs() {
  static std::vector<std::pair<std::string, std::string>> pairs;
  return pairs;
}

inline void Compare(std::string ours, std::string peer) { Pairs().emplace_back(std::move(ours), std::move(peer)); }

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs)
      if (!r.error_occurred && r.run_type == Run::RT_Iteration) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-44s %-44s %12s %12s %8s\n", "ours", "peer", "ours", "peer", "ratio");
    for (const auto& [ours, peer] : Pairs()) {
      const auto a = times_.find(ours), b = times_.find(peer);
      if (a == times_.end() || b == times_.end()) continue;
      std::printf("%-44s %-44s %12.1f %12.1f %8.3f\n", ours.c_str(), peer.c_str(), a->second, b->second,
                  a->second / b->second);
    }
  }

 private:
  std::map<std::string, double> times_;  // real time per iteration by benchmark name
};

inline int Main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace foundation_bench
