// A Google Benchmark main for benchmarks measured against a peer in the same run: runs every
// benchmark with the console reporter, then prints, for each pair registered with Compare,
// our time, the peer's time and their ratio (ours / peer: below 1 is faster than the peer),
// and for each pair registered with Describe one sentence saying the same.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_support.h"

namespace bench {

// A pair of benchmarks to set side by side, by their full names as reported ("BM_X/1024").
struct Comparison {
  std::string ours;
  std::string peer;
  std::string caption;     // Describe's sentence start; empty for a row of the table
  std::string oursLabel;   // how the sentence names ours
  std::string peerLabel;   // how the sentence names the peer
};

inline std::vector<Comparison>& Comparisons() {
  static std::vector<Comparison> comparisons;
  return comparisons;
}

// A row of the table printed after the runs.
inline void Compare(std::string ours, std::string peer) {
  Comparisons().push_back(Comparison{std::move(ours), std::move(peer), {}, {}, {}});
}

// A line printed after the table: "<caption>: <oursLabel> <time>, <peerLabel> <time>, ratio <r>".
inline void Describe(std::string caption, std::string ours, std::string oursLabel, std::string peer,
                     std::string peerLabel) {
  Comparisons().push_back(
      Comparison{std::move(ours), std::move(peer), std::move(caption), std::move(oursLabel), std::move(peerLabel)});
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      failed_ = failed_ || r.error_occurred;
      if (!r.error_occurred && r.run_type == Run::RT_Iteration)
        times_[r.benchmark_name()] = Time{r.GetAdjustedRealTime(), benchmark::GetTimeUnitString(r.time_unit)};
    }
  }
  // Whether a benchmark reported an error (its run is then missing from the comparisons).
  bool Failed() const { return failed_; }
  void Finalize() override {
    ConsoleReporter::Finalize();
    bool header = false;
    for (const Comparison& c : Comparisons()) {
      const auto a = times_.find(c.ours), b = times_.find(c.peer);
      if (!c.caption.empty() || a == times_.end() || b == times_.end()) continue;
      if (!header) std::printf("\n%-44s %-44s %12s %12s %8s\n", "ours", "peer", "ours", "peer", "ratio");
      header = true;
      std::printf("%-44s %-44s %12.1f %12.1f %8.3f\n", c.ours.c_str(), c.peer.c_str(), a->second.value,
                  b->second.value, a->second.value / b->second.value);
    }
    for (const Comparison& c : Comparisons()) {
      const auto a = times_.find(c.ours), b = times_.find(c.peer);
      if (c.caption.empty() || a == times_.end() || b == times_.end()) continue;
      std::printf("\n%s: %s %.3f %s, %s %.3f %s, ratio %.2f\n", c.caption.c_str(), c.oursLabel.c_str(),
                  a->second.value, a->second.unit, c.peerLabel.c_str(), b->second.value, b->second.unit,
                  a->second.value / b->second.value);
    }
  }

 private:
  struct Time {
    double value;      // real time per iteration
    const char* unit;  // in this unit ("ms")
  };
  std::map<std::string, Time> times_;  // by benchmark name
  bool failed_ = false;                // a run reported an error
};

// Runs the benchmarks named on the command line (all by default) and prints the comparisons;
// 1 when a benchmark reported an error, else 0. A smoke run (Smoke) runs each benchmark
// for a moment only, unless the command line asks otherwise.
inline int Main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  char smokeTime[] = "--benchmark_min_time=0.001";
  if (Smoke()) args.insert(args.begin() + 1, smokeTime);
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return reporter.Failed() ? 1 : 0;
}

// Runs a peer program through the shell once per iteration, timing each run by the wall
// clock (register the benchmark with UseManualTime). A failing run marks the benchmark failed.
inline void TimeCommand(benchmark::State& state, const std::string& command) {
  for (auto _ : state) {
    const double start = Now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("program failed");
    state.SetIterationTime(Now() - start);
  }
}

}  // namespace bench
