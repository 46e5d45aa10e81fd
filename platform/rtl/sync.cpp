#include "platform/rtl/sync.h"

#include <thread>  // the duration types of the timed wait; <chrono> itself cannot be compiled to GBK

void TEvent::SetEvent() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    signaled_ = true;
  }
  if (manualReset_)
    cond_.notify_all();
  else
    cond_.notify_one();
}

void TEvent::ResetEvent() {
  std::lock_guard<std::mutex> lock(mutex_);
  signaled_ = false;
}

TWaitResult TEvent::WaitFor(Cardinal timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  const auto isSignaled = [this] { return signaled_; };
  if (timeoutMs == INFINITE)
    cond_.wait(lock, isSignaled);
  else if (!cond_.wait_for(lock, std::chrono::milliseconds(timeoutMs), isSignaled))
    return wrTimeout;
  if (!manualReset_) signaled_ = false;
  return wrSignaled;
}

Integer InterlockedIncrement(Integer& target) { return __atomic_add_fetch(&target, 1, __ATOMIC_SEQ_CST); }

Integer InterlockedDecrement(Integer& target) { return __atomic_sub_fetch(&target, 1, __ATOMIC_SEQ_CST); }

Integer InterlockedExchange(Integer& target, Integer value) {
  return __atomic_exchange_n(&target, value, __ATOMIC_SEQ_CST);
}

Integer InterlockedCompareExchange(Integer& target, Integer exchange, Integer comparand) {
  __atomic_compare_exchange_n(&target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}
