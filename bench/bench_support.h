// Pieces the benchmarks share that need nothing but the C and POSIX libraries: the smoke
// switch, a wall clock, a fixed-seed generator, the parts of generated GBK address lists, and
// temporary files of generated data.
#pragma once

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

// Whether this is a smoke run (VORLIX_BENCH_SMOKE=1, as CI runs every benchmark): the
// benchmark shows that it still builds and runs, on a tiny input; its times mean nothing.
inline bool Smoke() {
  const char* v = std::getenv("VORLIX_BENCH_SMOKE");
  return v != nullptr && v[0] == '1' && v[1] == '\0';
}

// full, or small in a smoke run.
template <typename T>
T Sized(T full, T small) {
  return Smoke() ? small : full;
}

// Seconds on the monotonic clock, for timing a run against its peer.
inline double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Seconds that run() takes.
template <typename Run>
double Seconds(Run&& run) {
  const double start = Now();
  run();
  return Now() - start;
}

// A fixed-seed xorshift generator, so that every run generates the same data.
class Xorshift {
 public:
  // REQUIRES: seed is not 0.
  explicit Xorshift(unsigned long long seed = 0x9E3779B97F4A7C15ull) : state_(seed) {}

  // A number in [0, bound). REQUIRES: bound > 0.
  unsigned Next(unsigned bound) {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<unsigned>(state_ % bound);
  }

 private:
  unsigned long long state_;  // generator state, never 0
};

// Parts of names and addresses. The literals are in the including file's execution
// character set: GBK for everything but the benchmarks built against Qt's headers.
inline const char* const kSurnames[] = {"张", "李", "王", "刘", "陈", "杨", "赵", "黄",
                                        "周", "吴", "徐", "孙", "马", "朱", "胡", "郭"};
inline const char* const kGivenNames[] = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋",
                                          "勇", "艳", "杰", "娟", "涛", "明", "超", "秀", "霞", "平"};
inline const char* const kDomains[] = {"example.com", "mail.example.cn", "post.example.net", "qq.example.com",
                                       "corp.example.org"};
constexpr unsigned kSurnameCount = sizeof(kSurnames) / sizeof(kSurnames[0]);
constexpr unsigned kGivenNameCount = sizeof(kGivenNames) / sizeof(kGivenNames[0]);
constexpr unsigned kDomainCount = sizeof(kDomains) / sizeof(kDomains[0]);

// An address of minLength to minLength + 9 characters (letters, digits, "." and "_") before
// "@" and one of kDomains. With mixedCase about a quarter of its letters are capitals.
inline std::string RandomAddress(Xorshift& rng, unsigned minLength, bool mixedCase) {
  std::string s;
  const unsigned len = minLength + rng.Next(10);
  for (unsigned i = 0; i < len; ++i) {
    const unsigned k = rng.Next(40);
    if (k < 26) {
      const char base = mixedCase && rng.Next(4) == 0 ? 'A' : 'a';
      s.push_back(static_cast<char>(base + k));
    } else if (k < 36) {
      s.push_back(static_cast<char>('0' + (k - 26)));
    } else {
      s.push_back(k == 36 ? '.' : '_');
    }
  }
  s.push_back('@');
  s += kDomains[rng.Next(kDomainCount)];
  return s;
}

// Removes path when the program exits normally.
inline void RemoveAtExit(std::string path) {
  static std::vector<std::string> paths;  // removed by the exit handler, in order
  if (paths.empty()) std::atexit([] {
    for (const std::string& p : paths) unlink(p.c_str());
  });
  paths.push_back(std::move(path));
}

// Writes size bytes of data to a new file made from the mkstemp template ("...XXXXXX") and
// returns its name; the file is removed at exit. Aborts when the file cannot be written.
inline std::string WriteTempFile(const char* nameTemplate, const void* data, size_t size) {
  std::string name = nameTemplate;
  const int fd = mkstemp(name.data());
  if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
  close(fd);
  RemoveAtExit(name);
  return name;
}

}  // namespace bench
