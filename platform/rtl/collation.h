// Locale comparison of text: the order in which names, values and index keys sort.
//
// The order is Chinese (pinyin) order from ICU's collator for the locale "zh", pinned here
// and never taken from the environment: stored indexes are in this order, so a machine
// with a different locale must still find its keys. Case-insensitive comparison is the
// collator at secondary strength (accents still count, case does not); case-sensitive is
// tertiary strength. Texts the collator finds equal are then ordered by their code units,
// so two different texts never compare equal unless the caller asked to ignore case
// (and then only when they differ by case alone).
//
// 8-bit texts are GBK; they are converted to UTF-16 for the collator. Bytes that are not
// valid GBK become U+FFFD and compare as that character.
//
// ICU collators are not thread-safe; each thread keeps its own (thread_local), so every
// function here may be called from any thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/types.h"

// Comparison flags (a set, OR-ed) and answers of CompareStringA/W, with the platform's values.
inline constexpr Cardinal NORM_IGNORECASE = 0x00000001;
// Accepted for compatibility: hyphen and apostrophe always take part in the comparison.
inline constexpr Cardinal SORT_STRINGSORT = 0x00001000;
inline constexpr Integer CSTR_LESS_THAN = 1;
inline constexpr Integer CSTR_EQUAL = 2;
inline constexpr Integer CSTR_GREATER_THAN = 3;

// Locale identifiers; every one of them means the pinned Chinese collation.
inline constexpr Cardinal LOCALE_SYSTEM_DEFAULT = 0x0800;
inline constexpr Cardinal LOCALE_USER_DEFAULT = 0x0400;

// Locale comparison of two GBK texts. A length of -1 means up to the NUL terminator;
// otherwise exactly that many bytes are compared (the text may hold zeros).
// flags: NORM_IGNORECASE and/or SORT_STRINGSORT; other bits are ignored.
// Returns CSTR_LESS_THAN, CSTR_EQUAL or CSTR_GREATER_THAN; returns 0 (the platform's failure
// answer) when a text pointer is null while its length is not 0, or a length is below -1.
Integer CompareStringA(Cardinal locale, Cardinal flags, const char* s1, Integer len1, const char* s2,
                       Integer len2);
// The same for UTF-16 texts, lengths in code units.
Integer CompareStringW(Cardinal locale, Cardinal flags, const WideChar* s1, Integer len1, const WideChar* s2,
                       Integer len2);

// Locale comparisons of whole texts. Results < 0, 0, > 0 (exactly -1, 0, 1).
// ...Str is case-sensitive, ...Text ignores case.
Integer AnsiCompareStr(std::string_view a, std::string_view b);
Integer AnsiCompareText(std::string_view a, std::string_view b);
bool AnsiSameStr(std::string_view a, std::string_view b);   // AnsiCompareStr(a, b) == 0
bool AnsiSameText(std::string_view a, std::string_view b);  // AnsiCompareText(a, b) == 0
Integer WideCompareStr(std::u16string_view a, std::u16string_view b);
Integer WideCompareText(std::u16string_view a, std::u16string_view b);
bool WideSameStr(std::u16string_view a, std::u16string_view b);
bool WideSameText(std::u16string_view a, std::u16string_view b);

// Sort keys: byte strings whose plain byte order (memcmp, then length; std::string's own
// operator<) is the order of the comparisons above, and which are equal exactly when the
// comparison answers equal. Sorting or de-duplicating many texts by their keys is much
// faster than comparing texts pairwise. ignoreCase selects the ...Text order.
// Keys are only meaningful within one run of the program: never store them.
std::string AnsiSortKey(std::string_view s, bool ignoreCase);
std::string WideSortKey(std::u16string_view s, bool ignoreCase);

// Appends the sort key of s to out (without clearing it) and returns its length in bytes;
// lets a bulk sort keep all keys in one buffer.
size_t AppendAnsiSortKey(std::string_view s, bool ignoreCase, std::string& out);
size_t AppendWideSortKey(std::u16string_view s, bool ignoreCase, std::string& out);

// Order prefixes: the first 84 bits of a GBK text's place in the orders above. Both orders
// are decided first by the collator's base weights of the characters (letter case, accents
// and the tie-break come after them), and a prefix encodes the base weights of the text's
// first characters: two texts whose prefixes differ compare as their prefixes do, in the
// ...Str and in the ...Text order; texts with equal prefixes may compare either way and
// must be compared in full. Made by a table look-up per character for nearly every text,
// it is far cheaper than a sort key, for bulk sorts that settle equal prefixes with keys.
struct TOrderPrefix {
  UInt64 High = 0;  // bits 0..63, the first compared
  Cardinal Low = 0;   // bits 64..83, in the low 20 bits
};
// The prefix of s into prefix; false when it cannot be made here (the collator's weights of
// a character in it are not known), and the caller then orders by sort keys. May be called
// from any thread.
bool AnsiOrderPrefix(std::string_view s, TOrderPrefix& prefix);
// Makes the tables AnsiOrderPrefix looks characters up in, which its first call would make
// otherwise (a noticeable while); a caller that will order many texts may have them made
// beforehand, beside other work. May be called from any thread.
void PrepareOrderPrefixes();

// Bulk ordering of many GBK texts through sort keys, the way a large list is sorted and
// de-duplicated. Returns the indexes of texts in the order of AnsiCompareStr (or, with
// ignoreCase, AnsiCompareText); texts that compare equal keep their input order. With
// unique, only the first index of each run of equal texts is kept. The keys are made and
// sorted on threads threads (0: as many as the machine has and the size warrants); the
// result does not depend on the number of threads. between, when given, is called now and
// then on the calling thread only (between the stages of the work and within the longest),
// so that a caller who waits can look up; it may raise to give the sort up, which stops the
// other threads and passes the failure on once they have.
std::vector<size_t> AnsiSortOrder(const std::vector<std::string_view>& texts, bool ignoreCase, bool unique,
                                  unsigned threads = 0, const std::function<void()>& between = {});
