#include "dbengine/sql/engine_error.h"

#include "platform/rtl/numconv.h"

namespace {

AnsiString EngineText(Integer code, const AnsiString& text) {
  switch (code) {
    case -1: return "Error adding record";
    case -2: return "Error updating record";
    case -3: return "Error deleting record";
    case -4: return "Error updating record - record was modified by other process";
    case -5: return "Error deleting record - record was modified by other process";
    case -6: return "Error updating record - record was deleted by other process";
    case -7: return "Error deleting record - record was deleted by other process";
    case -8: return text;
    case -9: return "Cannot update record in temporary mode";
    case -10: return "Cannot delete record in temporary mode";
    case -11: return "Cannot cancel operation in temporary mode";
    case -12: return "Record is locked";
    case -13: return "Table is locked";
    default: return AnsiString();
  }
}

}  // namespace

EABSEngineError::EABSEngineError(Integer code, const AnsiString& text)
    : EDatabaseError(AnsiString()), ErrorCode(code), EngineMessage(EngineText(code, text)) {
  Message = "Vudozuza Engine Error # " + IntToStr(code) + " " + EngineMessage;
}

void RaiseEngineError(Integer code, const AnsiString& text) { throw EABSEngineError(code, text); }

void CheckEngineResult(Integer code, const AnsiString& text) {
  if (code != 0) RaiseEngineError(code, text);
}
