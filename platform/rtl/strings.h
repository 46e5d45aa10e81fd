// The runtime's string routines on 8-bit GBK text (AnsiString) and on wide text.
// Positions and counts are 1-based and clamp: an index or
// count outside the text never fails, it is cut to what exists.
//
// Case mapping comes in two strengths:
// - UpperCase, LowerCase, SameText, CompareText touch only the ASCII letters A-Z/a-z;
// - AnsiUpperCase, AnsiLowerCase also map the double-byte letters of GBK that have a case
//   partner inside GBK (full-width Latin, Greek, Cyrillic), character by character through
//   ICU's simple case mapping. A character whose partner GBK cannot hold (the pinyin "ü"
//   has no capital in GBK) stays as it is, so the result always has the input's length and
//   its character boundaries. Chinese characters have no case and never change.
// The locale-aware comparisons (AnsiCompareText, AnsiSameText...) are in collation.h.
#pragma once

#include <string_view>

#include "platform/rtl/types.h"

// ASCII-only case mapping.
AnsiString UpperCase(std::string_view s);
AnsiString LowerCase(std::string_view s);

// Double-byte-safe case mapping in the process's code page (see above).
AnsiString AnsiUpperCase(std::string_view s);
AnsiString AnsiLowerCase(std::string_view s);
// AnsiUpperCase of s, written over s (no new string: for texts mapped one after another).
void AnsiUpperCaseInPlace(AnsiString& s);

// Tells the texts that are one name as their AnsiUpperCase copies are equal: an ASCII text
// is compared in place (upper case maps only a to z in it), any other through copies, the
// name's made once for all the texts asked about. The name must outlive the test.
class TAnsiNameTest {
 public:
  explicit TAnsiNameTest(std::string_view name);
  bool Matches(std::string_view text);

 private:
  std::string_view name_;
  bool ascii_;
  AnsiString upper_;  // AnsiUpperCase(name_), made when first needed
};

// Wide case mapping by ICU's simple (one-to-one) mapping of every code point, in place of
// the platform's in-place wide mapping: "ß" stays, a length never changes.
WideString WideUpperCase(std::u16string_view s);
WideString WideLowerCase(std::u16string_view s);

// Remove every leading and/or trailing byte whose code is at or below the space (control
// characters included). Bytes of 0x80 and above are never removed.
AnsiString Trim(std::string_view s);
AnsiString TrimLeft(std::string_view s);
AnsiString TrimRight(std::string_view s);

// 1-based position of the first occurrence of sub in s; 0 when absent or sub is empty.
// 8-bit text is GBK throughout, so the search is double-byte aware like AnsiPos (gbk.h): a
// match covers whole characters and never starts on a trail byte ("\\" is never found
// inside a Chinese character whose second byte is 0x5C).
Integer Pos(std::string_view sub, std::string_view s);

// count bytes of s from 1-based index; an index below 1 counts from 1, past the end or a
// count <= 0 gives an empty text.
AnsiString Copy(std::string_view s, Integer index, Integer count);
// Removes count bytes from 1-based index; nothing when index is outside 1..Length(s) or
// count <= 0; a count past the end removes up to the end.
void Delete(AnsiString& s, Integer index, Integer count);
// Inserts source before 1-based index of s; an index below 1 inserts at the start, one past
// the end (or more) appends.
void Insert(std::string_view source, AnsiString& s, Integer index);

enum TReplaceFlag : unsigned { rfReplaceAll = 1, rfIgnoreCase = 2 };
using TReplaceFlags = unsigned;  // a set of TReplaceFlag bits

// s with the first (or, with rfReplaceAll, every) occurrence of oldPattern replaced by
// newPattern, scanning left to right; replaced text is not scanned again. Matches cover
// whole characters only (see AnsiFind in gbk.h). rfIgnoreCase compares as AnsiUpperCase
// does. An empty oldPattern replaces nothing.
AnsiString StringReplace(std::string_view s, std::string_view oldPattern, std::string_view newPattern,
                         TReplaceFlags flags);

// s in apostrophes, each apostrophe inside doubled: O'Hara -> 'O''Hara'.
AnsiString QuotedStr(std::string_view s);
// s in quote characters, each quote inside doubled; a quote byte that is the trail byte of
// a double-byte character is left alone. REQUIRES: quote is a single-byte character.
AnsiString AnsiQuotedStr(std::string_view s, char quote);

// Reads a quoted text from the NUL-terminated text at src: when *src is quote, returns the
// text up to the matching closing quote with doubled quotes made single, and advances src
// past the closing quote (or to the terminator when the text is unterminated). When *src is
// not quote, returns an empty text and leaves src alone. Trail bytes are never taken for quotes.
AnsiString AnsiExtractQuotedStr(const char*& src, char quote);
// s read as by AnsiExtractQuotedStr when that reading makes sense: a text that starts with
// quote gives its quoted content ('ab''c' -> ab'c, 'ab'cd -> ab); but s is returned
// unchanged when it does not start with quote, and when the reading reached the end of s
// or gave an empty text while s does not both start and end with quote ('abc stays 'abc).
AnsiString AnsiDequotedStr(std::string_view s, char quote);

// ASCII-only comparisons: the bytes compared as unsigned, CompareText folding a-z to A-Z
// first. Results < 0, 0, > 0 by the first difference, then by length.
Integer CompareStr(std::string_view a, std::string_view b);
Integer CompareText(std::string_view a, std::string_view b);
// CompareText(a, b) == 0.
bool SameText(std::string_view a, std::string_view b);

// count copies of c; empty for count <= 0.
AnsiString StringOfChar(char c, Integer count);

// Every line break (CR, LF, CR LF or LF CR) made CR LF, the line break of stored text.
AnsiString AdjustLineBreaks(std::string_view s);
