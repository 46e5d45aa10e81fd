// A fresh directory for one test, removed with everything in it afterwards.
#pragma once

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/rtl/codepage.h"
#include "platform/rtl/types.h"

class ScratchDir {
 public:
  ScratchDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vorlix-os-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~ScratchDir() {
    // Directories first made writable again (pre-order), then everything removed (post-order).
    nftw(path_.c_str(), [](const char* p, const struct stat* st, int type, FTW*) {
      if (type == FTW_D) chmod(p, st->st_mode | S_IRWXU);
      return 0;
    }, 16, FTW_PHYS);
    nftw(path_.c_str(), [](const char* p, const struct stat*, int, FTW*) { return std::remove(p) == 0 ? 0 : 0; }, 16,
         FTW_DEPTH | FTW_PHYS);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // The directory (GBK) with a trailing "/".
  AnsiString Path() const { return Utf8ToAnsi(path_) + "/"; }
  // A name inside it (GBK).
  AnsiString operator/(const AnsiString& name) const { return Path() + name; }

 private:
  std::string path_;  // UTF-8
};
