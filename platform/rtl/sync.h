// Locks and events between threads of one process.
//
// Waits with a timeout wait in real time: they wait for another thread, not for the clock,
// so the injectable clock of clock.h does not shorten them. Prefer the signalled paths and
// a zero timeout in tests.
#pragma once

#include <condition_variable>
#include <mutex>

#include "platform/rtl/types.h"

// A timeout that never ends.
inline constexpr Cardinal INFINITE = 0xFFFFFFFF;

enum TWaitResult { wrSignaled, wrTimeout, wrAbandoned, wrError };

// A re-entrant lock: the thread that holds it may enter again, and must leave once for
// every enter.
class TCriticalSection {
 public:
  void Enter() { mutex_.lock(); }
  // Enters when no other thread holds the lock; never waits. True when entered.
  bool TryEnter() { return mutex_.try_lock(); }
  // REQUIRES: the calling thread holds the lock.
  void Leave() { mutex_.unlock(); }
  void Acquire() { Enter(); }
  void Release() { Leave(); }

 private:
  std::recursive_mutex mutex_;  // the lock itself
};

// Holds a critical section for the lifetime of the guard.
class TCriticalSectionGuard {
 public:
  explicit TCriticalSectionGuard(TCriticalSection& section) : section_(section) { section_.Enter(); }
  ~TCriticalSectionGuard() { section_.Leave(); }
  TCriticalSectionGuard(const TCriticalSectionGuard&) = delete;
  TCriticalSectionGuard& operator=(const TCriticalSectionGuard&) = delete;

 private:
  TCriticalSection& section_;  // the section held
};

// An event: signalled by SetEvent, cleared by ResetEvent. A manual-reset event stays
// signalled and releases every waiter; an auto-reset event releases one waiter and clears
// itself as that waiter returns.
class TEvent {
 public:
  explicit TEvent(bool manualReset = true, bool initialState = false)
      : manualReset_(manualReset), signaled_(initialState) {}

  void SetEvent();
  void ResetEvent();
  // Waits until the event is signalled or timeoutMs milliseconds have passed (INFINITE:
  // no limit; 0: only tests the state). wrSignaled or wrTimeout.
  TWaitResult WaitFor(Cardinal timeoutMs);

 private:
  std::mutex mutex_;              // guards signaled_
  std::condition_variable cond_;  // wakes the waiters
  const bool manualReset_;        // stays signalled until ResetEvent
  bool signaled_;                 // the state
};

// A manual-reset event that starts cleared.
class TSimpleEvent : public TEvent {
 public:
  TSimpleEvent() : TEvent(true, false) {}
};

// Atomic arithmetic on shared counters; each returns the value after the change.
Integer InterlockedIncrement(Integer& target);
Integer InterlockedDecrement(Integer& target);
// Stores value; returns the previous value.
Integer InterlockedExchange(Integer& target, Integer value);
// Stores exchange when target equals comparand; returns the previous value either way.
Integer InterlockedCompareExchange(Integer& target, Integer exchange, Integer comparand);
