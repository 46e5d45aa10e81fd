#include "platform/data/db_error.h"

#include "platform/classes/component.h"

void DatabaseError(const AnsiString& message, TComponent* component) {
  if (component && !component->GetName().empty()) throw EDatabaseError(component->GetName() + ": " + message);
  throw EDatabaseError(message);
}

void DatabaseErrorFmt(std::string_view format, std::initializer_list<FormatArg> args, TComponent* component) {
  DatabaseError(Format(format, args), component);
}
