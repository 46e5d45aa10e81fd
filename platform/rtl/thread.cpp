#include "platform/rtl/thread.h"

#include <unistd.h>

#include <deque>

#include "platform/rtl/consts.h"

namespace {

// One call waiting for the main thread.
struct SyncRequest {
  const TThread::TThreadMethod* method = nullptr;  // the call
  std::exception_ptr error;              // what it raised
  bool done = false;                     // it has run
};

// The main thread's queue. Its condition wakes the main thread (a new call, or a finished
// thread that WaitFor may be waiting for); doneCond wakes the workers.
struct SyncQueue {
  std::mutex mutex;
  std::condition_variable cond;
  std::condition_variable doneCond;
  std::deque<SyncRequest*> requests;
};

SyncQueue& Queue() {
  static SyncQueue queue;
  return queue;
}

bool InMainThread() { return GetCurrentThreadId() == MainThreadID; }

}  // namespace

Cardinal GetCurrentThreadId() { return static_cast<Cardinal>(gettid()); }

Cardinal MainThreadID = GetCurrentThreadId();

std::function<void()> WakeMainThread;

bool CheckSynchronize(Cardinal timeoutMs) {
  if (!InMainThread()) throw EThread(rtlmsg::SCheckSynchronizeError, {GetCurrentThreadId()});
  SyncQueue& q = Queue();
  std::deque<SyncRequest*> batch;
  {
    std::unique_lock<std::mutex> lock(q.mutex);
    if (q.requests.empty() && timeoutMs > 0)
      q.cond.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !q.requests.empty(); });
    batch.swap(q.requests);
  }
  for (SyncRequest* request : batch) {
    try {
      (*request->method)();
    } catch (...) {
      request->error = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(q.mutex);
    request->done = true;
  }
  if (!batch.empty()) q.doneCond.notify_all();
  return !batch.empty();
}

void TThread::Synchronize(TThread*, const TThreadMethod& method) {
  if (InMainThread()) {
    method();
    return;
  }
  SyncQueue& q = Queue();
  SyncRequest request;
  request.method = &method;
  {
    std::lock_guard<std::mutex> lock(q.mutex);
    q.requests.push_back(&request);
  }
  q.cond.notify_all();
  if (WakeMainThread) WakeMainThread();
  {
    std::unique_lock<std::mutex> lock(q.mutex);
    q.doneCond.wait(lock, [&] { return request.done; });
  }
  if (request.error) std::rethrow_exception(request.error);
}

TThread::~TThread() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) {
    Terminate();
    WaitFor();
  }
}

void TThread::Resume() {
  if (started_.exchange(true)) return;
  // Held until thread_ is assigned: a thread that frees itself detaches thread_ and must
  // not do so before it is set.
  std::lock_guard<std::mutex> lock(mutex_);
  thread_ = std::thread([this] { Run(); });
}

Cardinal TThread::WaitFor() {
  if (GetFreeOnTerminate()) throw EThread(rtlmsg::SThreadError, {"Cannot wait for a thread that frees itself", 0});
  if (thread_.get_id() == std::this_thread::get_id())
    throw EThread(rtlmsg::SThreadError, {"A thread cannot wait for itself", 0});
  if (!started_.load()) return GetReturnValue();
  if (InMainThread()) {
    SyncQueue& q = Queue();
    std::unique_lock<std::mutex> lock(q.mutex);
    while (!finished_.load()) {
      if (!q.requests.empty()) {
        lock.unlock();
        CheckSynchronize(0);
        lock.lock();
        continue;
      }
      q.cond.wait(lock);
    }
  } else {
    std::unique_lock<std::mutex> lock(mutex_);
    finishedCond_.wait(lock, [&] { return finished_.load(); });
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (thread_.joinable()) thread_.join();
  }
  return GetReturnValue();
}

void TThread::Run() {
  { std::lock_guard<std::mutex> lock(mutex_); }  // Resume has assigned thread_
  threadId_ = GetCurrentThreadId();
  try {
    if (!GetTerminated()) Execute();
  } catch (...) {
    fatalException_ = std::current_exception();
  }
  if (OnTerminate) {
    try {
      Synchronize(this, [this] { OnTerminate(this); });
    } catch (...) {
      // A failing termination handler must not take the process down from a worker.
    }
  }
  const bool freeSelf = GetFreeOnTerminate();
  if (freeSelf) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      thread_.detach();
    }
    delete this;
    return;
  }
  // Announced under both locks, so that a waiter cannot test the flag and then miss the
  // notification. Nothing touches this object afterwards: a waiter may destroy it at once
  // (its destructor joins this thread first).
  SyncQueue& q = Queue();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    std::lock_guard<std::mutex> queueLock(q.mutex);
    finished_ = true;
    finishedCond_.notify_all();
  }
  q.cond.notify_all();
}
