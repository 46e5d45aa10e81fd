#include "platform/classes/persistent.h"

#include "platform/rtl/consts.h"
#include "platform/rtl/exceptions.h"

void TPersistent::Assign(TPersistent* source) {
  if (source == nullptr) AssignError(nullptr);
  source->AssignTo(this);
}

void TPersistent::AssignTo(TPersistent* dest) { dest->AssignError(this); }

void TPersistent::AssignError(TPersistent* source) {
  const AnsiString sourceName = source ? source->ClassName() : AnsiString("nil");
  throw EConvertError(rtlmsg::SAssignError, {sourceName, ClassName()});
}

AnsiString TPersistent::GetNamePath() {
  AnsiString result = ClassName();
  if (TPersistent* owner = GetOwner()) {
    const AnsiString ownerPath = owner->GetNamePath();
    if (!ownerPath.empty()) result = ownerPath + "." + result;
  }
  return result;
}

void TPersistent::DefineProperties(TFiler&) {}

TPersistent* TPersistent::GetOwner() { return nullptr; }
