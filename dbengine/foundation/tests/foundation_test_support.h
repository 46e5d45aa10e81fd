// Shared pieces of the engine foundation tests.
#pragma once

#include "dbengine/foundation/abs_exception.h"

// The native error code of the engine exception f() throws; 0 when it throws none.
template <class F>
Integer CodeOf(F&& f) {
  try {
    f();
  } catch (const EABSException& e) {
    return e.NativeError;
  }
  return 0;
}
