// EDatabaseError: what the dataset layer raises for bad use of a dataset, a field or a
// definition. The message names the component it concerns when that has a name.
#pragma once

#include "platform/rtl/exceptions.h"

class TComponent;

class EDatabaseError : public Exception {
 public:
  using Exception::Exception;
};

// Raises EDatabaseError with message, prefixed by "<component name>: " when component is
// given and named.
[[noreturn]] void DatabaseError(const AnsiString& message, TComponent* component = nullptr);
// The same with Format(format, args) as the message.
[[noreturn]] void DatabaseErrorFmt(std::string_view format, std::initializer_list<FormatArg> args,
                                   TComponent* component = nullptr);
