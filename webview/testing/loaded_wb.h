// The web view as a form's reader leaves it: Loaded is what the reader calls at the end, so
// tests that build the control by hand call it themselves.
#pragma once

#include "webview/embedded_wb.h"

namespace webtest {

class TLoadedWB : public TEmbeddedWB {
 public:
  using TEmbeddedWB::TEmbeddedWB;
  using TEmbeddedWB::Loaded;
};

}  // namespace webtest
