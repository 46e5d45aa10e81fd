#include "platform/rtl/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>

#include "platform/rtl/sync.h"

namespace {

// A thread whose body is a function.
class LambdaThread : public TThread {
 public:
  explicit LambdaThread(std::function<void(LambdaThread&)> body) : body_(std::move(body)) {}
  ~LambdaThread() override {
    // The body belongs to this class: stop and wait before it goes.
    if (!GetFreeOnTerminate()) {
      Terminate();
      WaitFor();
    }
  }
  using TThread::SetReturnValue;
  using TThread::Synchronize;
  using TThread::Terminated;

 protected:
  void Execute() override { body_(*this); }

 private:
  std::function<void(LambdaThread&)> body_;
};

// Runs the main thread's queue until done is set.
void PumpUntil(const std::atomic<bool>& done) {
  while (!done.load()) CheckSynchronize(10);
}

}  // namespace

TEST(Thread, SynchronizeRunsInTheMainThreadWhenItChecks) {
  std::atomic<int> wakes{0};
  WakeMainThread = [&] { ++wakes; };
  std::atomic<Cardinal> ranOn{0};
  std::atomic<bool> done{false};
  LambdaThread worker([&](LambdaThread& self) {
    EXPECT_NE(GetCurrentThreadId(), MainThreadID);
    self.Synchronize([&] { ranOn = GetCurrentThreadId(); });
    done = true;
  });
  worker.Start();
  PumpUntil(done);
  worker.WaitFor();
  WakeMainThread = nullptr;
  EXPECT_EQ(ranOn.load(), MainThreadID);
  EXPECT_EQ(wakes.load(), 1);
}

TEST(Thread, SynchronizeInTheMainThreadRunsAtOnce) {
  bool ran = false;
  TThread::Synchronize(nullptr, [&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_FALSE(CheckSynchronize(0));
}

TEST(Thread, AnExceptionOfASynchronisedCallIsRaisedInTheWorker) {
  std::atomic<bool> caught{false};
  std::atomic<bool> done{false};
  LambdaThread worker([&](LambdaThread& self) {
    try {
      self.Synchronize([] { throw EConvertError("bad"); });
    } catch (const EConvertError& e) {
      caught = e.Message == "bad";
    }
    done = true;
  });
  worker.Start();
  PumpUntil(done);
  EXPECT_TRUE(caught.load());
}

TEST(Thread, WaitForInTheMainThreadRunsOnTerminateThereAndGivesTheReturnValue) {
  Cardinal terminatedOn = 0;
  TThread* sender = nullptr;
  LambdaThread worker([](LambdaThread& self) { self.SetReturnValue(42); });
  worker.OnTerminate = [&](TThread* s) {
    terminatedOn = GetCurrentThreadId();
    sender = s;
  };
  EXPECT_TRUE(worker.GetSuspended());
  EXPECT_FALSE(worker.GetFinished());
  worker.Start();
  EXPECT_EQ(worker.WaitFor(), 42u);
  EXPECT_TRUE(worker.GetFinished());
  EXPECT_EQ(terminatedOn, MainThreadID);
  EXPECT_EQ(sender, &worker);
  EXPECT_FALSE(worker.GetFatalException());
}

TEST(Thread, TerminateStopsAPollingThreadAndAFailureIsKept) {
  LambdaThread poller([](LambdaThread& self) {
    while (!self.Terminated()) std::this_thread::yield();
  });
  poller.Start();
  poller.Terminate();
  poller.WaitFor();
  EXPECT_TRUE(poller.GetTerminated());

  LambdaThread failing([](LambdaThread&) { throw std::runtime_error("boom"); });
  failing.Start();
  failing.WaitFor();
  EXPECT_TRUE(failing.GetFatalException());
}

TEST(Thread, AThreadNeverStartedNeverRuns) {
  bool ran = false;
  {
    LambdaThread idle([&](LambdaThread&) { ran = true; });
    EXPECT_EQ(idle.WaitFor(), 0u);
  }
  EXPECT_FALSE(ran);
}

TEST(Thread, FreeOnTerminateThreadDeletesItselfAfterOnTerminate) {
  static std::atomic<bool> destroyed;
  destroyed = false;
  class Self : public TThread {
   public:
    ~Self() override { destroyed = true; }

   protected:
    void Execute() override {}
  };
  std::atomic<bool> onTerminate{false};
  auto thread = std::make_unique<Self>();
  thread->OnTerminate = [&](TThread*) { onTerminate = !destroyed.load(); };
  Self* running = TThread::StartFreeOnTerminate(std::move(thread));
  EXPECT_TRUE(running->GetFreeOnTerminate());
  PumpUntil(destroyed);
  EXPECT_TRUE(onTerminate.load());
}

TEST(Thread, CheckSynchronizeOutsideTheMainThreadFails) {
  std::atomic<bool> raised{false};
  LambdaThread worker([&](LambdaThread&) {
    try {
      CheckSynchronize(0);
    } catch (const EThread&) {
      raised = true;
    }
  });
  worker.Start();
  worker.WaitFor();
  EXPECT_TRUE(raised.load());
}

TEST(Sync, CriticalSectionIsReentrantAndExcludesOtherThreads) {
  TCriticalSection section;
  section.Enter();
  EXPECT_TRUE(section.TryEnter());  // the same thread again
  auto otherCanEnter = [&] {
    bool entered = false;
    std::thread([&] {
      entered = section.TryEnter();
      if (entered) section.Leave();
    }).join();
    return entered;
  };
  EXPECT_FALSE(otherCanEnter());
  section.Leave();
  EXPECT_FALSE(otherCanEnter());  // still held once
  section.Leave();
  EXPECT_TRUE(otherCanEnter());
}

TEST(Sync, EventsResetManuallyOrByTheirWaiter) {
  TEvent manual(true, false);
  EXPECT_EQ(manual.WaitFor(0), wrTimeout);
  manual.SetEvent();
  EXPECT_EQ(manual.WaitFor(0), wrSignaled);
  EXPECT_EQ(manual.WaitFor(0), wrSignaled);
  manual.ResetEvent();
  EXPECT_EQ(manual.WaitFor(0), wrTimeout);

  TEvent automatic(false, true);
  EXPECT_EQ(automatic.WaitFor(0), wrSignaled);
  EXPECT_EQ(automatic.WaitFor(0), wrTimeout);

  TSimpleEvent wake;
  std::atomic<TWaitResult> result{wrError};
  std::thread waiter([&] { result = wake.WaitFor(INFINITE); });
  wake.SetEvent();
  waiter.join();
  EXPECT_EQ(result.load(), wrSignaled);
}

TEST(Sync, InterlockedArithmetic) {
  Integer value = 5;
  EXPECT_EQ(InterlockedIncrement(value), 6);
  EXPECT_EQ(InterlockedDecrement(value), 5);
  EXPECT_EQ(InterlockedExchange(value, 9), 5);
  EXPECT_EQ(InterlockedCompareExchange(value, 1, 8), 9);
  EXPECT_EQ(value, 9);
  EXPECT_EQ(InterlockedCompareExchange(value, 1, 9), 9);
  EXPECT_EQ(value, 1);
}
