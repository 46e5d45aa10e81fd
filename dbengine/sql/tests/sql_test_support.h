// Shared pieces of the SQL engine tests.
#pragma once

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/tests/foundation_test_support.h"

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
