// GUIDs: 128-bit identifiers, their random creation and their registry text form
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (38 characters, upper-case hexadecimal).
#pragma once

#include "platform/rtl/types.h"

struct TGUID {
  Cardinal D1 = 0;
  Word D2 = 0;
  Word D3 = 0;
  Byte D4[8] = {};

  friend bool operator==(const TGUID&, const TGUID&) = default;
};

// Fills guid with a new random (version 4) GUID from the system's random source.
// Returns 0 on success, else the system error number (also left as the last error).
Integer CreateGUID(TGUID& guid);
// A new random GUID; raises EOSError when the system's random source fails.
TGUID NewGUID();
// The registry text form, 38 characters with braces, digits upper case.
AnsiString GUIDToString(const TGUID& guid);
// Parses the registry text form (hex digits of either case, braces and hyphens required).
// Raises EConvertError "'%s' is not a valid GUID value" for any other text.
TGUID StringToGUID(const AnsiString& text);
inline bool IsEqualGUID(const TGUID& a, const TGUID& b) { return a == b; }
