// A fresh directory for one test, removed with everything in it when the test ends.
#pragma once

#include <string>

#include "platform/rtl/types.h"

namespace uitest {

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // The directory (GBK) with a trailing "/".
  AnsiString Path() const;
  // A name inside it (GBK).
  AnsiString operator/(const AnsiString& name) const { return Path() + name; }

 private:
  std::string path_;  // UTF-8, without a trailing "/"
};

}  // namespace uitest
