// Figures about the machine: physical memory and processors. The memory status can be
// replaced by a test, because page caches size themselves from the available memory.
#pragma once

#include <functional>

#include "platform/rtl/types.h"

struct TMemoryStatus {
  UInt64 TotalPhys = 0;  // bytes of physical memory
  UInt64 AvailPhys = 0;  // bytes that can be given to processes without swapping
};

// The current memory status: the installed source's, else the system's (/proc/meminfo
// "MemAvailable", falling back to sysinfo's free and buffer memory on old kernels).
TMemoryStatus GlobalMemoryStatus();
// Installs a source of the memory status (an empty function restores the system's). Not
// for use while other threads ask for the status.
void InstallMemoryStatusSource(std::function<TMemoryStatus()> source);

// Processors the process may run on (at least 1).
Integer GetNumberOfProcessors();
