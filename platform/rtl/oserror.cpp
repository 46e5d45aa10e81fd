#include "platform/rtl/oserror.h"

#include <locale.h>

#include <cerrno>
#include <cstring>

#include "platform/rtl/consts.h"
#include "platform/rtl/exceptions.h"

namespace {

thread_local Cardinal lastError = 0;  // the calling thread's last error

// The "C" locale, created once: strerror under it never depends on LANG or setlocale.
locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
  return c;
}

}  // namespace

Cardinal GetLastError() { return lastError; }

void SetLastError(Cardinal code) { lastError = code; }

Cardinal SetLastErrorFromErrno() {
  lastError = static_cast<Cardinal>(errno);
  return lastError;
}

AnsiString SysErrorMessage(Cardinal code) {
  const locale_t c = CLocale();
  const char* text = c != locale_t{} ? strerror_l(static_cast<int>(code), c) : nullptr;
  return text ? AnsiString(text) : AnsiString();
}

void RaiseLastOSError() { RaiseLastOSError(GetLastError()); }

void RaiseLastOSError(Cardinal code) {
  if (code == 0) throw EOSError(rtlmsg::SUnkOSError, 0);
  throw EOSError(Format(rtlmsg::SOSError, {code, SysErrorMessage(code)}), code);
}

bool OSCheck(bool ok) {
  if (!ok) RaiseLastOSError();
  return ok;
}
