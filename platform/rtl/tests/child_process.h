// Ends a forked child when the test leaves its scope, also when the child is stopped
// (SIGSTOP): killed, let go on so that the kill takes effect, and reaped.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// Stops child and waits until it has stopped, then forks: 0 in the new process, which
// meets the child frozen wherever it was.
inline pid_t ForkWhileStopped(pid_t child) {
  kill(child, SIGSTOP);
  siginfo_t info{};
  waitid(P_PID, child, &info, WSTOPPED);
  return fork();
}

struct TChildEnd {
  pid_t pid;
  ~TChildEnd() {
    kill(pid, SIGKILL);
    kill(pid, SIGCONT);
    waitpid(pid, nullptr, 0);
  }
};
