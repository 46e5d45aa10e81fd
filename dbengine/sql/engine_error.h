// EABSEngineError: the failure of a record operation (add, update, delete, cancel) as the
// dataset interface reports it. It is a platform database error, so applications that catch
// those catch it too; every other engine failure stays an EABSException.
#pragma once

#include "platform/data/db_error.h"

class EABSEngineError : public EDatabaseError {
 public:
  // Message = "Vudozuza Engine Error # " + code + " " + EngineMessage, EngineMessage being
  // the text of the code (-1 .. -13; text itself for -8; empty for any other code).
  EABSEngineError(Integer code, const AnsiString& text);

  Integer ErrorCode;       // the record operation's result code (negative)
  AnsiString EngineMessage;  // the text chosen for the code
};

[[noreturn]] void RaiseEngineError(Integer code, const AnsiString& text);
// Nothing for 0; otherwise RaiseEngineError.
void CheckEngineResult(Integer code, const AnsiString& text);
