#include "platform/rtl/gbk.h"

#include <cstring>

TMbcsByteType ByteType(std::string_view s, Integer index) {
  if (index < 1 || static_cast<size_t>(index) > s.size()) return mbSingleByte;
  const size_t target = static_cast<size_t>(index) - 1;
  size_t i = 0;
  for (;;) {
    const size_t n = CharSizeAt(s, i);
    if (target < i + n) {
      if (n == 1) return mbSingleByte;
      return target == i ? mbLeadByte : mbTrailByte;
    }
    i += n;
  }
}

Integer CharLength(std::string_view s, Integer index) {
  if (index < 1 || static_cast<size_t>(index) > s.size()) return 1;
  return static_cast<Integer>(CharSizeAt(s, static_cast<size_t>(index) - 1));
}

Integer NextCharIndex(std::string_view s, Integer index) {
  if (index < 1) return 1;
  if (static_cast<size_t>(index) > s.size()) return static_cast<Integer>(s.size()) + 1;
  return index + CharLength(s, index);
}

const char* StrNextChar(const char* p) {
  if (*p == '\0') return p;
  if (IsLeadByte(p[0]) && IsTrailByte(p[1])) return p + 2;  // a NUL is never a trail byte
  return p + 1;
}

Integer CharCount(std::string_view s) {
  Integer count = 0;
  for (size_t i = 0; i < s.size(); i += CharSizeAt(s, i)) ++count;
  return count;
}

size_t AnsiFind(std::string_view s, std::string_view sub, size_t from) {
  if (sub.empty() || sub.size() > s.size()) return std::string_view::npos;
  const size_t last = s.size() - sub.size();
  const char first = sub[0];
  size_t i = from;
  while (i <= last) {
    const size_t n = CharSizeAt(s, i);
    if (s[i] == first && std::memcmp(s.data() + i, sub.data(), sub.size()) == 0) {
      // The match must also end on a boundary: a pattern ending in a lead byte must not
      // take the first half of a character.
      size_t end = i + n;
      while (end < i + sub.size()) end += CharSizeAt(s, end);
      if (end == i + sub.size()) return i;
    }
    i += n;
  }
  return std::string_view::npos;
}

Integer AnsiPos(std::string_view sub, std::string_view s) {
  const size_t at = AnsiFind(s, sub);
  return at == std::string_view::npos ? 0 : static_cast<Integer>(at) + 1;
}

const char* AnsiStrScan(const char* s, char c) {
  for (const char* p = s;; p = StrNextChar(p)) {
    if (*p == c) return p;
    if (*p == '\0') return nullptr;
  }
}

const char* AnsiStrRScan(const char* s, char c) {
  const char* found = nullptr;
  for (const char* p = s;; p = StrNextChar(p)) {
    if (*p == c) found = p;
    if (*p == '\0') return found;
  }
}

Integer LastDelimiter(std::string_view delimiters, std::string_view s) {
  Integer found = 0;
  for (size_t i = 0; i < s.size();) {
    const size_t n = CharSizeAt(s, i);
    if (n == 1 && delimiters.find(s[i]) != std::string_view::npos) found = static_cast<Integer>(i) + 1;
    i += n;
  }
  return found;
}

bool IsDelimiter(std::string_view delimiters, std::string_view s, Integer index) {
  if (index < 1 || static_cast<size_t>(index) > s.size()) return false;
  if (delimiters.find(s[static_cast<size_t>(index) - 1]) == std::string_view::npos) return false;
  return ByteType(s, index) == mbSingleByte;
}
