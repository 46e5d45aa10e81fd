// EABSException: the one exception the database engine raises. The native error code names
// the exact point that detected the failure and is appended to the message, so a message
// box or a log line always carries it.
#pragma once

#include <initializer_list>
#include <string_view>

#include "platform/rtl/exceptions.h"

class EABSException : public Exception {
 public:
  // Message = msg (taken literally) + " - Native error: " + the code as "%.5d".
  EABSException(Integer nativeError, std::string_view msg);
  // Message = Format(fmt, args) + " - Native error: " + the code as "%5d". A format that
  // does not fit its arguments never fails here: the text becomes fmt + " Arguments are invalid!".
  EABSException(Integer nativeError, std::string_view fmt, std::initializer_list<FormatArg> args);

  // The message without its code suffix. (A failure that wraps this one quotes the whole
  // Message, code included, and ends with its own code.)
  AnsiString TextWithoutCode() const;

  Integer NativeError;
};

// The message of the errors raised where an object the engine needs is missing.
inline constexpr const char* kNilPointer = "Nil pointer occured";
