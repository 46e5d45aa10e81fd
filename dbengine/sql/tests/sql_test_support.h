// Shared pieces of the SQL engine tests.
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

// The message of the engine exception f() throws; empty when it throws none.
template <class F>
AnsiString MessageOf(F&& f) {
  try {
    f();
  } catch (const EABSException& e) {
    return e.Message;
  }
  return {};
}
