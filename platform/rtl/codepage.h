// Conversions between the process's ANSI code page (GBK, code page 936), UTF-16 and UTF-8.
// They happen only at the edges (drawing, file names, wide types, Unicode export, clipboard);
// inside, 8-bit text stays GBK bytes.
//
// GBK is converted by ICU's "windows-936" table, code page 936 as stored files hold it
// code page (0x80 is the euro sign, 0xFF maps to U+F8F5). Malformed bytes (a lead byte
// without its trail byte, an unassigned pair) become U+FFFD; wide characters that GBK cannot
// hold, and unpaired surrogates, become "?". Invalid UTF-8 becomes U+FFFD. No conversion
// ever fails or throws on bad input.
//
// Every function may be called from any thread: each thread keeps its own converter.
#pragma once

#include <string_view>

#include "platform/rtl/types.h"

// The process's ANSI code page.
inline constexpr Cardinal CP_GBK = 936;
inline Cardinal GetACP() { return CP_GBK; }

WideString AnsiToWide(std::string_view s);
AnsiString WideToAnsi(std::u16string_view w);
// WideToAnsi into s, whose storage is kept when it suffices (a caller converting many short
// texts allocates once).
void WideToAnsiInto(std::u16string_view w, AnsiString& s);
std::string AnsiToUtf8(std::string_view s);
AnsiString Utf8ToAnsi(std::string_view s);
std::string WideToUtf8(std::u16string_view w);
WideString Utf8ToWide(std::string_view s);

// Converts s into dest without allocating. A GBK text never needs more UTF-16 units than it
// has bytes, so capacity >= s.size() always suffices. Returns the number of units written.
// REQUIRES: capacity >= s.size().
size_t AnsiToWideInto(std::string_view s, char16_t* dest, size_t capacity);

// True when every byte of s is below 0x80 (ASCII is the same in GBK, UTF-8 and UTF-16).
bool IsAscii(std::string_view s);
