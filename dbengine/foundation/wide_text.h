// The engine's locale text entries (wide case mapping and the locale comparisons that decide
// text order in values, keys and LIKE), the byte size of a value of each base data type, and
// copying a value into a new engine block.
//
// The engine was designed to take its wide-text functions from an optional compatibility
// library when one is installed beside the program. No such library exists on this
// platform, so that choice always falls to the platform's own functions: ICU's collation
// pinned to the Chinese locale (platform/rtl/collation.h) and ICU case mapping. Comparison
// and case mapping therefore agree with each other, and with index order on disk.
#pragma once

#include "dbengine/foundation/data_types.h"
#include "platform/rtl/collation.h"
#include "platform/rtl/types.h"

// Locale comparison of two GBK texts in the user's default locale (LOCALE_USER_DEFAULT). A
// length of -1 means up to the terminator; otherwise exactly that many bytes are compared
// (the text may hold zeros). flags: NORM_IGNORECASE and/or SORT_STRINGSORT.
// Returns CSTR_LESS_THAN, CSTR_EQUAL or CSTR_GREATER_THAN; 0 for a null text with a length.
Integer ABSCompareStringA(Cardinal flags, const char* s1, Integer len1, const char* s2, Integer len2);
// The same for UTF-16 texts, lengths in code units.
Integer ABSCompareStringW(Cardinal flags, const WideChar* s1, Integer len1, const WideChar* s2, Integer len2);

// A copy of s in upper (lower) case by the locale's mapping; empty gives empty.
WideString ABSWideUpperCase(const WideString& s);
WideString ABSWideLowerCase(const WideString& s);

// Bytes of a value of a base type; length is the declared length for the text and byte
// types (text and bytes take length + 1, wide text 2 × (length + 1)).
// Raises 30050 "Unknown DataType: '<name>'" for 0 or a code above 24.
Integer GetDataTypeSize(TABSBaseDataType dataType, Integer length);

// Copies a value into a new block of the engine memory manager, which the caller frees.
// For ANSI text source points at a pointer to zero-terminated characters and size is
// length + 1; for wide text likewise with size 2 × (length + 1); for every other type source
// points at the value and size is GetDataTypeSize(dataType, 0). For an unknown type, text
// with no characters (a null pointer), or when no block could be obtained, dest is nullptr,
// size 0, and nothing is raised. A value that cannot be read once its block was obtained
// (a null source) raises 30054 "Cannot copy data into new memory", the block given back.
void CopyValueToNewMemory(TABSBaseDataType dataType, const void* source, void*& dest, Integer& size);
