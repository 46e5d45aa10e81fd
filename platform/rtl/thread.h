// Threads, and the main thread's queue of synchronised calls.
//
// A worker hands work to the main thread with Synchronize: the call is queued, the
// installed wake-up hook tells the main thread's event loop, and the worker waits until
// the main thread runs the queue with CheckSynchronize. An exception raised by the call
// is raised again in the worker. Synchronize called on the main thread runs the call at once.
#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/types.h"

// A thread operation that is not possible in the thread's state.
class EThread : public Exception {
 public:
  using Exception::Exception;
};

// The thread that initialised the runtime (the program's main thread).
extern Cardinal MainThreadID;
// The system's id of the calling thread.
Cardinal GetCurrentThreadId();

// Called (from any thread) whenever a call is queued for the main thread; the GUI layer
// installs a hook that wakes its event loop, which then calls CheckSynchronize.
extern std::function<void()> WakeMainThread;

// Runs the queued calls in the main thread. Waits up to timeoutMs for a call to arrive when
// none is queued (0: no wait). True when at least one call ran. Raises EThread when called
// from another thread.
bool CheckSynchronize(Cardinal timeoutMs = 0);

enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

class TThread {
 public:
  using TThreadMethod = std::function<void()>;

  // Every thread is created suspended: Execute runs once Resume (or Start) is called. A
  // thread that started inside the base constructor could call Execute before the derived
  // object exists, so a thread meant to run at once calls Start at the end of its own
  // constructor.
  TThread() = default;
  // Terminates and waits for a running thread (running the main thread's queue while
  // waiting there). A derived class whose Execute uses its own fields must wait in its own
  // destructor (Terminate; WaitFor), since they are gone by the time this one runs.
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // Starts a thread created suspended; nothing when it runs already or has finished.
  void Resume();
  void Start() { Resume(); }
  bool GetSuspended() const { return !started_.load(); }

  // Asks Execute to stop: sets Terminated, which Execute polls.
  void Terminate() { terminated_ = true; }
  bool GetTerminated() const { return terminated_.load(); }

  // Waits until the thread has finished and returns ReturnValue. In the main thread the
  // queued synchronised calls run while waiting, so a worker blocked in Synchronize can end.
  // Raises EThread for a thread that frees itself, or when a thread waits for itself.
  Cardinal WaitFor();

  // When set, the thread deletes itself after OnTerminate; nobody else may delete it then.
  bool GetFreeOnTerminate() const { return freeOnTerminate_.load(); }
  void SetFreeOnTerminate(bool value) { freeOnTerminate_ = value; }
  // Gives a thread that frees itself to itself and starts it; returns it for Terminate and
  // the like, valid until it ends.
  template <class T>
  static T* StartFreeOnTerminate(std::unique_ptr<T> thread) {
    thread->SetFreeOnTerminate(true);
    T* self = thread.release();
    self->Resume();
    return self;
  }

  // Kept for callers that set it; the system runs every thread at the normal priority.
  TThreadPriority GetPriority() const { return priority_; }
  void SetPriority(TThreadPriority value) { priority_ = value; }

  Cardinal GetReturnValue() const { return returnValue_.load(); }
  // The system's id of the thread; 0 before it started.
  Cardinal GetThreadID() const { return threadId_.load(); }
  bool GetFinished() const { return finished_.load(); }
  // The exception that ended Execute, if any.
  std::exception_ptr GetFatalException() const { return fatalException_; }

  // Runs in the main thread (through Synchronize) after Execute has returned.
  std::function<void(TThread* sender)> OnTerminate;

  // Runs method in the main thread and waits for it; directly when called there.
  static void Synchronize(TThread* thread, const TThreadMethod& method);

 protected:
  // The thread's work. Return when Terminated is set.
  virtual void Execute() = 0;
  void Synchronize(const TThreadMethod& method) { Synchronize(this, method); }
  void SetReturnValue(Cardinal value) { returnValue_ = value; }
  bool Terminated() const { return terminated_.load(); }

 private:
  void Run();

  std::thread thread_;                           // the system thread, once started
  std::mutex mutex_;                             // guards finished_'s changes for waiters
  std::condition_variable finishedCond_;         // signalled when the thread has finished
  std::atomic<bool> started_{false};             // Resume ran (or the thread started at once)
  std::atomic<bool> terminated_{false};          // Terminate was called
  std::atomic<bool> finished_{false};            // Execute and OnTerminate are done
  std::atomic<bool> freeOnTerminate_{false};     // the thread deletes itself at the end
  std::atomic<Cardinal> returnValue_{0};         // ReturnValue
  std::atomic<Cardinal> threadId_{0};            // the system's id, once running
  TThreadPriority priority_ = tpNormal;          // Priority (not applied)
  std::exception_ptr fatalException_;            // what ended Execute, if anything
};
