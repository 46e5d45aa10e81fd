// The exception hierarchy. Every failure in Vorlix is an exception derived from Exception,
// which carries the text shown to the user in Message.
#pragma once

#include <exception>

#include "platform/rtl/format.h"
#include "platform/rtl/types.h"

class Exception : public std::exception {
 public:
  explicit Exception(AnsiString message) : Message(std::move(message)) {}
  // The message is Format(format, args); a bad format raises EConvertError instead.
  Exception(std::string_view format, std::initializer_list<FormatArg> args);
  ~Exception() override = default;

  const char* what() const noexcept override { return Message.c_str(); }

  AnsiString Message;
  Integer HelpContext = 0;
};

#define VORLIX_EXCEPTION(Name, Base) \
  class Name : public Base {         \
   public:                           \
    using Base::Base;                \
  }

// EAbort is the silent exception: handlers that show messages let it pass unseen.
class EAbort : public Exception {
 public:
  using Exception::Exception;
  EAbort();
};
[[noreturn]] void Abort();

VORLIX_EXCEPTION(EConvertError, Exception);
VORLIX_EXCEPTION(EExternal, Exception);
VORLIX_EXCEPTION(EIntError, EExternal);
VORLIX_EXCEPTION(EDivByZero, EIntError);
VORLIX_EXCEPTION(ERangeError, EIntError);
VORLIX_EXCEPTION(EIntOverflow, EIntError);
VORLIX_EXCEPTION(EMathError, EExternal);
VORLIX_EXCEPTION(EInvalidOp, EMathError);
VORLIX_EXCEPTION(EZeroDivide, EMathError);
VORLIX_EXCEPTION(EOverflow, EMathError);
VORLIX_EXCEPTION(EUnderflow, EMathError);
VORLIX_EXCEPTION(EOutOfMemory, Exception);
VORLIX_EXCEPTION(EInvalidPointer, Exception);
VORLIX_EXCEPTION(EInvalidCast, Exception);
VORLIX_EXCEPTION(EAbstractError, Exception);
VORLIX_EXCEPTION(EInvalidOperation, Exception);
VORLIX_EXCEPTION(EVariantError, Exception);
VORLIX_EXCEPTION(EListError, Exception);
VORLIX_EXCEPTION(EStringListError, EListError);
VORLIX_EXCEPTION(EStreamError, Exception);
VORLIX_EXCEPTION(EFCreateError, EStreamError);
VORLIX_EXCEPTION(EFOpenError, EStreamError);
VORLIX_EXCEPTION(EReadError, EStreamError);
VORLIX_EXCEPTION(EWriteError, EStreamError);

// A failed file operation of the text-file and low-level file routines.
class EInOutError : public Exception {
 public:
  EInOutError(AnsiString message, Integer errorCode) : Exception(std::move(message)), ErrorCode(errorCode) {}
  Integer ErrorCode;
};

// A failed system call; ErrorCode is the system's error number (errno here).
class EOSError : public Exception {
 public:
  EOSError(AnsiString message, Cardinal errorCode) : Exception(std::move(message)), ErrorCode(errorCode) {}
  Cardinal ErrorCode;
};

#undef VORLIX_EXCEPTION
