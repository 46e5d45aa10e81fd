// Long work inside a data set that the caller waits for in one call (a query opened again
// over a million rows: its rows read, ordered and indexed) gives whoever waits a turn
// between steps of that work. A window that waits (the grid's progress) installs a watch
// for its thread; the data sets call DataWorkStep between steps, and the watch may show a
// progress, let messages run and raise (the platform's silent abort) to give the work up.
// The work must be sound to give up at every step it reports: what it built so far is
// taken down by the unwinding.
#pragma once

#include <functional>

// done: the part of the work done, 0..1; negative when unknown.
using TDataWorkStep = std::function<void(double done)>;

// Installs step as the current thread's watch for its lifetime; the watch it covers comes
// back afterwards. Steps never reach a watch of another thread: work spread over threads
// reports from the thread that waits for it.
class TDataWorkWatch {
 public:
  explicit TDataWorkWatch(TDataWorkStep step);
  ~TDataWorkWatch();
  TDataWorkWatch(const TDataWorkWatch&) = delete;
  TDataWorkWatch& operator=(const TDataWorkWatch&) = delete;

 private:
  TDataWorkStep step_;
  TDataWorkWatch* covered_;  // the watch installed before this one; nullptr: none
};

// Whether a watch is installed on this thread (work may skip the bookkeeping of its steps).
bool DataWorkWatched();
// Gives the current thread's watch a turn; nothing when there is none. May raise what the
// watch raises.
void DataWorkStep(double done = -1);
// Counts one unit of a long loop and gives the watch a turn every 4096 units (a record
// read, a key built): cheap enough to call per unit.
inline void DataWorkTick(unsigned& counter, double done = -1) {
  if ((++counter & 4095u) == 0 && DataWorkWatched()) DataWorkStep(done);
}
