#include "dbengine/foundation/abs_exception.h"

namespace {
constexpr std::string_view kSuffix = " - Native error: ";

AnsiString FormattedText(std::string_view fmt, std::initializer_list<FormatArg> args) {
  try {
    return Format(fmt, args);
  } catch (const std::exception&) {
    // Whatever went wrong, the exception being built must still be raised.
    return AnsiString(fmt) + " Arguments are invalid!";
  }
}
}  // namespace

EABSException::EABSException(Integer nativeError, std::string_view msg)
    : Exception(AnsiString(msg) + AnsiString(kSuffix) + Format("%.5d", {nativeError})), NativeError(nativeError) {}

EABSException::EABSException(Integer nativeError, std::string_view fmt, std::initializer_list<FormatArg> args)
    : Exception(FormattedText(fmt, args) + AnsiString(kSuffix) + Format("%5d", {nativeError})),
      NativeError(nativeError) {}

AnsiString EABSException::TextWithoutCode() const {
  const std::size_t at = Message.rfind(kSuffix);
  return at == AnsiString::npos ? Message : Message.substr(0, at);
}
