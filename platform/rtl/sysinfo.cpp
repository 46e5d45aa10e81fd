#include "platform/rtl/sysinfo.h"

#include <sched.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

std::function<TMemoryStatus()> installedSource;  // a test's source, or empty

// Reads one "Name:   value kB" line of /proc/meminfo, in bytes; false when absent.
bool ReadMemInfo(const char* name, UInt64& bytes) {
  FILE* f = std::fopen("/proc/meminfo", "re");
  if (!f) return false;
  char line[256];
  const size_t nameLength = std::strlen(name);
  bool found = false;
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, name, nameLength) == 0 && line[nameLength] == ':') {
      unsigned long long kb = 0;
      found = std::sscanf(line + nameLength + 1, "%llu", &kb) == 1;
      bytes = static_cast<UInt64>(kb) * 1024;
      break;
    }
  }
  std::fclose(f);
  return found;
}

TMemoryStatus SystemMemoryStatus() {
  TMemoryStatus status;
  struct sysinfo info {};
  if (sysinfo(&info) == 0) {
    status.TotalPhys = static_cast<UInt64>(info.totalram) * info.mem_unit;
    status.AvailPhys = static_cast<UInt64>(info.freeram + info.bufferram) * info.mem_unit;
  }
  UInt64 available = 0;
  if (ReadMemInfo("MemAvailable", available)) status.AvailPhys = available;
  return status;
}

}  // namespace

TMemoryStatus GlobalMemoryStatus() { return installedSource ? installedSource() : SystemMemoryStatus(); }

void InstallMemoryStatusSource(std::function<TMemoryStatus()> source) { installedSource = std::move(source); }

Integer GetNumberOfProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<Integer>(online) : 1;
}
