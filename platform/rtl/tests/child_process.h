// Ends a forked child when the test leaves its scope, also when the child is stopped
// (SIGSTOP): killed, let go on so that the kill takes effect, and reaped.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

struct TChildEnd {
  pid_t pid;
  ~TChildEnd() {
    kill(pid, SIGKILL);
    kill(pid, SIGCONT);
    waitpid(pid, nullptr, 0);
  }
};
