#include "platform/rtl/exceptions.h"

#include "platform/rtl/consts.h"

Exception::Exception(std::string_view format, std::initializer_list<FormatArg> args)
    : Message(Format(format, args)) {}

EAbort::EAbort() : Exception(rtlmsg::SOperationAborted) {}

void Abort() { throw EAbort(); }
