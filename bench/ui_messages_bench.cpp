// 1,000,000 SendMessage round trips to a window whose procedure answers at once, against
// the floor of the same work: calling that procedure directly through a std::function. A
// PostMessage + PeekMessage round trip is measured alongside for reference.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include "bench/ratio_reporter.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/window.h"

namespace {

LRESULT Answer(HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
  return msg == WM_USER ? static_cast<LRESULT>(wParam) + lParam : 0;
}

HWND BenchWindow() {
  static HWND hwnd = [] {
    WNDCLASS wc;
    wc.lpfnWndProc = MakeWindowProc([](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == WM_USER) return Answer(h, m, w, l);
      return DefWindowProc(h, m, w, l);
    });
    wc.lpszClassName = "BenchWindow";
    RegisterClass(&wc);
    return CreateWindowEx(0, "BenchWindow", "", WS_POPUP, 0, 0, 10, 10, HWND_MESSAGE, 0, nullptr);
  }();
  return hwnd;
}

void BM_SendMessage(benchmark::State& state) {
  HWND hwnd = BenchWindow();
  WPARAM i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(SendMessage(hwnd, WM_USER, ++i, 1));
  state.SetItemsProcessed(state.iterations());
}
const int kRounds = bench::Sized(1000000, 1000);  // messages per benchmark
BENCHMARK(BM_SendMessage)->Iterations(kRounds);

void BM_DirectCall(benchmark::State& state) {
  HWND hwnd = BenchWindow();
  std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> proc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_USER) return Answer(h, m, w, l);
    return DefWindowProc(h, m, w, l);
  };
  benchmark::DoNotOptimize(proc);
  WPARAM i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(proc(hwnd, WM_USER, ++i, 1));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DirectCall)->Iterations(kRounds);

void BM_PostAndPeek(benchmark::State& state) {
  HWND hwnd = BenchWindow();
  MSG m;
  for (auto _ : state) {
    PostMessage(hwnd, WM_USER, 1, 1);
    benchmark::DoNotOptimize(PeekMessage(&m, hwnd, 0, 0, PM_REMOVE));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PostAndPeek)->Iterations(kRounds);

}  // namespace

int main(int argc, char** argv) {
  const std::string rounds = "/iterations:" + std::to_string(kRounds);
  bench::Compare("BM_SendMessage" + rounds, "BM_DirectCall" + rounds);
  return bench::Main(argc, argv);
}
