// Double-byte awareness for GBK text (code page 936). A character is one byte, or a lead
// byte 0x81..0xFE followed by a trail byte 0x40..0xFE other than 0x7F. Trail bytes overlap
// ASCII ("\\" is 0x5C, "|" is 0x7C, "@" is 0x40...), so every scan that looks for an ASCII
// byte must step over whole characters, or it finds half of a Chinese character.
//
// A lead byte that is not followed by a valid trail byte (the text ends, or the next byte
// is below 0x40 or is 0x7F) is taken as a character of one byte on its own: a stray byte
// never swallows the separator, quote or terminator that follows it.
//
// Positions are 1-based, as in the rest of the runtime; 0 means "not found".
#pragma once

#include <string_view>

#include "platform/rtl/types.h"

enum TMbcsByteType { mbSingleByte, mbLeadByte, mbTrailByte };

// True for the bytes that can begin a double-byte character (0x81..0xFE).
constexpr bool IsLeadByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 0x81 && b <= 0xFE;
}

// True for the bytes that can end a double-byte character (0x40..0xFE except 0x7F).
constexpr bool IsTrailByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 0x40 && b <= 0xFE && b != 0x7F;
}

// Bytes of the character that starts at byte offset i (0-based) of s: 2 for a complete
// double-byte character, else 1. REQUIRES: i < s.size().
inline size_t CharSizeAt(std::string_view s, size_t i) {
  return (IsLeadByte(s[i]) && i + 1 < s.size() && IsTrailByte(s[i + 1])) ? 2 : 1;
}

// The role of the byte at 1-based index in s, found by walking s from its start.
// An index outside 1..Length(s) gives mbSingleByte.
TMbcsByteType ByteType(std::string_view s, Integer index);

// Bytes (1 or 2) of the character that starts at 1-based index; 1 outside the text.
// REQUIRES: index is at a character boundary (ByteType(s, index) != mbTrailByte).
Integer CharLength(std::string_view s, Integer index);

// 1-based index of the character after the one at index; Length(s) + 1 at the end.
// REQUIRES: index is at a character boundary.
Integer NextCharIndex(std::string_view s, Integer index);

// The character after the one p points at, in a NUL-terminated text; p itself when p is at
// the terminator. A lead byte before the terminator counts as one byte.
const char* StrNextChar(const char* p);

// Number of characters of s, a double-byte character counting as one.
Integer CharCount(std::string_view s);

// 0-based offset of the first occurrence of sub in s at or after from that covers whole
// characters of s (it starts and ends on character boundaries), so a search never matches
// half of a double-byte character; npos when none or sub is empty.
// REQUIRES: from is a character boundary of s (0 always is).
size_t AnsiFind(std::string_view s, std::string_view sub, size_t from = 0);

// 1-based position of the first occurrence of sub in s that covers whole characters (see
// AnsiFind); 0 when there is none or sub is empty.
Integer AnsiPos(std::string_view sub, std::string_view s);

// First occurrence of c in the NUL-terminated s that is a character of its own (not the
// trail byte of a double-byte character); nullptr when absent. c = '\0' finds the terminator.
const char* AnsiStrScan(const char* s, char c);

// Last occurrence of c in the NUL-terminated s, on character boundaries; nullptr when absent.
const char* AnsiStrRScan(const char* s, char c);

// 1-based index of the last byte of s that is one of the single-byte characters in
// delimiters and not a trail byte; 0 when none. delimiters holds single-byte characters.
Integer LastDelimiter(std::string_view delimiters, std::string_view s);

// True when the byte at 1-based index of s is one of delimiters and is a character of its
// own (not the trail byte of a double-byte character); false outside the text.
bool IsDelimiter(std::string_view delimiters, std::string_view s, Integer index);
