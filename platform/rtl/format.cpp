#include "platform/rtl/format.h"

AnsiString Format(std::string_view format, std::span<const FormatArg>) { return AnsiString(format); }
