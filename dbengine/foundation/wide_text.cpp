#include "dbengine/foundation/wide_text.h"

#include <cstring>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/memory_manager.h"
#include "platform/rtl/strings.h"

Integer ABSCompareStringA(Cardinal flags, const char* s1, Integer len1, const char* s2, Integer len2) {
  return CompareStringA(LOCALE_USER_DEFAULT, flags, s1, len1, s2, len2);
}

Integer ABSCompareStringW(Cardinal flags, const WideChar* s1, Integer len1, const WideChar* s2, Integer len2) {
  return CompareStringW(LOCALE_USER_DEFAULT, flags, s1, len1, s2, len2);
}

WideString ABSWideUpperCase(const WideString& s) { return s.empty() ? WideString() : WideUpperCase(s); }

WideString ABSWideLowerCase(const WideString& s) { return s.empty() ? WideString() : WideLowerCase(s); }

Integer GetDataTypeSize(TABSBaseDataType dataType, Integer length) {
  switch (dataType) {
    case btChar:
    case btString:
    case btBytes:
    case btVarBytes:
      return length + 1;
    case btWideChar:
    case btWideString:
      return 2 * (length + 1);
    case btShortInt:
    case btByte:
      return 1;
    case btSmallInt:
    case btWord:
    case btLogical:
      return 2;
    case btInteger:
    case btCardinal:
    case btSingle:
    case btDate:
    case btTime:
      return 4;
    case btLargeInt:
    case btFloat:
    case btDateTime:
    case btCurrency:
      return 8;
    case btExtended:
    case btBlob:
    case btMemo:
    case btWideMemo:
      return 10;
    default:
      throw EABSException(30050, "Unknown DataType: '%s'", {GetBaseDataTypeName(dataType)});
  }
}

void CopyValueToNewMemory(TABSBaseDataType dataType, const void* source, void*& dest, Integer& size) {
  dest = nullptr;
  size = 0;
  const bool ansiText = dataType == btChar || dataType == btString;
  const bool wideText = dataType == btWideChar || dataType == btWideString;
  // Text arrives as a reference to it: source points at the pointer to its characters.
  const void* bytes = source;
  if (ansiText || wideText) bytes = source != nullptr ? *static_cast<const void* const*>(source) : nullptr;
  Integer n = 0;
  try {
    if (ansiText) {
      if (bytes == nullptr) return;  // no text to measure: no block is taken
      n = static_cast<Integer>(std::strlen(static_cast<const char*>(bytes)) + 1);
    } else if (wideText) {
      if (bytes == nullptr) return;
      const WideChar* w = static_cast<const WideChar*>(bytes);
      size_t len = 0;
      while (w[len] != 0) ++len;
      n = static_cast<Integer>(2 * (len + 1));
    } else {
      n = GetDataTypeSize(dataType, 0);
    }
    dest = MemoryManager.GetMem(n);
  } catch (const EABSException&) {
    dest = nullptr;
    return;
  }
  // A value that cannot be read fails the copy; the block goes back before the error.
  if (bytes == nullptr) {
    MemoryManager.FreeAndNillMem(dest);
    throw EABSException(30054, "Cannot copy data into new memory");
  }
  std::memcpy(dest, bytes, static_cast<size_t>(n));
  size = n;
}
