// VCLDBIF: the grid's binary format of typed cell values.
//
// All integers little-endian.
//   header     7 bytes "VCLDBIF", 1 byte version (0x01; readers accept any), int32 N columns
//   columns    N times: 1 byte visible (0x01/0x00), the name's bytes and a 0x00 (writers
//              write the 0x00 alone)
//   values     per record N tagged values in column order, no record separator
//   end        one byte 0x00
// Tagged values (tag byte, then the payload at once):
//   0 end of data   1 unassigned   2 null
//   3 int32         4 IEEE double (dates as their day-count value)
//   5 int32 L, L bytes of GBK text     6 int32 L, L raw bytes
//   7 int32 L (bytes, even), L bytes of UTF-16LE text
// A reader refuses a column count or a length that cannot fit in what is left of the
// stream, a negative or odd wide length and a tag above 7.
#include "grid/grid/exchange_formats.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr unsigned char kTagEnd = 0, kTagUnassigned = 1, kTagNull = 2, kTagInteger = 3, kTagFloat = 4,
                        kTagString = 5, kTagBinary = 6, kTagWide = 7;

Integer GetInt32(const unsigned char* p) {
  return static_cast<Integer>(static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                              (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
}

}  // namespace

bool VcldbifReader::ReadHeader(VcldbifParseResult& out) {
  if (size_ < 12 || std::memcmp(data_, "VCLDBIF", 7) != 0) return false;
  const Integer n = GetInt32(data_ + 8);
  pos_ = 12;
  // Every column record takes at least two bytes: a count that cannot fit is refused before
  // anything is sized by it. A negative count is refused too: records of no columns read no
  // values, so an import appending them would never reach the end of the stream.
  if (n < 0 || static_cast<size_t>(n) > (size_ - pos_) / 2) return false;
  columnCount_ = n;
  out.ColumnCount = n;
  std::memcpy(out.Prefix, data_, 12);
  for (Integer i = 0; i < n; ++i) {
    if (pos_ >= size_) return false;
    const unsigned char visible = data_[pos_++];
    const void* end = std::memchr(data_ + pos_, 0, size_ - pos_);
    if (end == nullptr) return false;
    const size_t length = static_cast<const unsigned char*>(end) - (data_ + pos_);
    out.Columns.emplace_back(AnsiString(reinterpret_cast<const char*>(data_ + pos_), length), visible);
    pos_ += length + 1;
  }
  return true;
}

VcldbifReader::Result VcldbifReader::ReadValue(Variant& value) {
  if (ended_) return kEnd;
  if (pos_ >= size_) return kMalformed;
  const unsigned char tag = data_[pos_++];
  value = Variant();
  switch (tag) {
    case kTagEnd:
      ended_ = true;
      return kEnd;
    case kTagUnassigned:
      break;
    case kTagNull:
      value = Null();
      break;
    case kTagInteger:
      if (size_ - pos_ < 4) return kMalformed;
      value = Variant(GetInt32(data_ + pos_));
      pos_ += 4;
      break;
    case kTagFloat: {
      if (size_ - pos_ < 8) return kMalformed;
      double d;
      std::memcpy(&d, data_ + pos_, 8);
      value = Variant(d);
      pos_ += 8;
      break;
    }
    case kTagString:
    case kTagBinary:
    case kTagWide: {
      if (size_ - pos_ < 4) return kMalformed;
      const Integer length = GetInt32(data_ + pos_);
      pos_ += 4;
      // A negative length sizes nothing, and an odd wide length is not a whole number of
      // units: read into length / 2 units it would overrun them.
      if (length < 0 || static_cast<size_t>(length) > size_ - pos_) return kMalformed;
      if (tag == kTagWide && length % 2 != 0) return kMalformed;
      if (tag == kTagWide) {
        WideString text(static_cast<size_t>(length) / 2, u'\0');
        std::memcpy(text.data(), data_ + pos_, static_cast<size_t>(length));
        value = Variant(std::move(text));
      } else {
        value = Variant(AnsiString(reinterpret_cast<const char*>(data_ + pos_), static_cast<size_t>(length)));
      }
      pos_ += static_cast<size_t>(length);
      break;
    }
    default:
      // A tag we do not know has a payload of unknown length: read on, its bytes would be
      // taken for tags and values, so the stream is refused here rather than misread.
      return kMalformed;
  }
  // Values without columns would make records of nothing, without end.
  return columnCount_ == 0 ? kMalformed : kValue;
}

bool ParseVcldbif(const unsigned char* data, size_t size, VcldbifParseResult* out) {
  VcldbifReader reader(data, size);
  VcldbifParseResult local;
  VcldbifParseResult& result = out != nullptr ? *out : local;
  if (!reader.ReadHeader(result)) return false;
  for (;;) {
    Variant value;
    switch (reader.ReadValue(value)) {
      case VcldbifReader::kEnd:
        return true;
      case VcldbifReader::kMalformed:
        return false;
      case VcldbifReader::kValue:
        if (out != nullptr) out->Values.push_back(std::move(value));
        break;
    }
  }
}


// ---- tab-separated text ----
//
// The scanner's states after a step: a character is pending, a tab ended a field, a line
// break ended a record, the data ended. A tab or line break right after a separator leaves
// an empty field pending and is read again, so every separator ends exactly one field.

TextScanner::TextScanner(const char* data, size_t size, int charSize)
    : data_(data), size_(size), charSize_(charSize == 2 ? 2 : 1) {}

bool TextScanner::Validate() const {
  if (charSize_ == 1) {
    // Only CRs and the first zero matter, both below 14: one plain pass.
    for (size_t i = 0; i < size_; ++i) {
      const auto c = static_cast<unsigned char>(data_[i]);
      if (c >= 14) continue;
      if (c == 0) return true;
      if (c == 13 && (i + 1 >= size_ || data_[i + 1] != '\n')) return false;
    }
    return true;
  }
  auto at = [&](size_t i) -> char16_t {
    return charSize_ == 1 ? static_cast<unsigned char>(data_[i])
                          : static_cast<char16_t>(static_cast<unsigned char>(data_[i]) |
                                                  (static_cast<unsigned char>(data_[i + 1]) << 8));
  };
  for (size_t i = 0; i + charSize_ <= size_; i += charSize_) {
    const char16_t c = at(i);
    if (c == 0) return true;
    if (c == 13 && (i + 2 * charSize_ > size_ || at(i + charSize_) != 10)) return false;
  }
  return true;
}

bool TextScanner::NextChar(char16_t& c) {
  if (pos_ + charSize_ > size_) return false;
  c = charSize_ == 1 ? static_cast<unsigned char>(data_[pos_])
                     : static_cast<char16_t>(static_cast<unsigned char>(data_[pos_]) |
                                             (static_cast<unsigned char>(data_[pos_ + 1]) << 8));
  pos_ += charSize_;
  return true;
}

void TextScanner::StepBack(size_t chars) {
  const size_t bytes = chars * charSize_;
  pos_ = pos_ >= bytes ? pos_ - bytes : 0;
}

TextScanner::State TextScanner::Step() {
  const State previous = state_;
  if (previous == kEnd) return kEnd;  // a zero ended the data: what follows is not read
  char16_t c = 0;
  if (!NextChar(c) || c == 0) return state_ = kEnd;
  lastChar_ = c;
  if (c == 9 || c == 13) {
    if (c == 13) {
      char16_t next = 0;
      if (!NextChar(next) || next != 10) {
        malformed_ = true;
        return state_ = kEnd;
      }
    }
    if (previous == kTab || previous == kLineBreak) {
      lastChar_ = 0;
      StepBack(c == 9 ? 1 : 2);
      return state_ = kChar;
    }
    return state_ = c == 9 ? kTab : kLineBreak;
  }
  return state_ = kChar;
}

void TextScanner::Begin() {
  state_ = kLineBreak;
  Step();
}

template <class Text>
void TextScanner::ReadField(Text& text) {
  text.clear();
  if (state_ == kChar && lastChar_ != 0) text += static_cast<typename Text::value_type>(lastChar_);
  for (;;) {
    // After a character, the plain characters up to the next tab, CR or zero are steps
    // that each return kChar: they are taken as one run.
    if (state_ == kChar) {
      const size_t from = pos_;
      if (charSize_ == 1) {
        size_t end = from;
#if defined(__SSE2__)
        // Sixteen bytes at a time while none is below 14.
        for (const __m128i thirteen = _mm_set1_epi8(13); end + 16 <= size_; end += 16) {
          const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data_ + end));
          if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(v, thirteen), _mm_setzero_si128())) != 0) break;
        }
#endif
        // Tab (9), CR (13) and zero are the only bytes below 14 that stop a run.
        for (; end < size_; ++end) {
          const auto c = static_cast<unsigned char>(data_[end]);
          if (c < 14 && (c == 9 || c == 13 || c == 0)) break;
        }
        if (end > from) {
          if constexpr (sizeof(typename Text::value_type) == 1) {
            // A field's usual few bytes are added one by one: cheaper than a library copy.
            if (end - from <= 32) {
              text.reserve(text.size() + (end - from));
              for (size_t k = from; k < end; ++k) text.push_back(data_[k]);
            } else {
              text.append(data_ + from, end - from);
            }
          } else {
            for (size_t k = from; k < end; ++k) text += static_cast<unsigned char>(data_[k]);
          }
          lastChar_ = static_cast<unsigned char>(data_[end - 1]);
          pos_ = end;
        }
      } else {
        size_t end = from;
        auto unit = [&](size_t at) {
          return static_cast<char16_t>(static_cast<unsigned char>(data_[at]) |
                                       (static_cast<unsigned char>(data_[at + 1]) << 8));
        };
#if defined(__SSE2__)
        // Eight units at a time while none is below 14 (as little-endian lanes).
        for (const __m128i thirteen = _mm_set1_epi16(13); end + 16 <= size_; end += 16) {
          const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data_ + end));
          if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(v, thirteen), _mm_setzero_si128())) != 0) break;
        }
#endif
        for (; end + 2 <= size_; end += 2) {
          const char16_t c = unit(end);
          if (c == 9 || c == 13 || c == 0) break;
        }
        if (end > from) {
          // The run is added whole: a unit at a time cost more than finding it.
          const size_t units = (end - from) / 2;
          const size_t at = text.size();
          text.resize(at + units);
          if constexpr (sizeof(typename Text::value_type) == 2 && std::endian::native == std::endian::little) {
            std::memcpy(text.data() + at, data_ + from, units * 2);
          } else {
            for (size_t k = 0; k < units; ++k) text[at + k] = static_cast<typename Text::value_type>(unit(from + 2 * k));
          }
          lastChar_ = unit(end - 2);
        }
        pos_ = end;
      }
    }
    if (Step() != kChar) break;
    if (lastChar_ != 0) text += static_cast<typename Text::value_type>(lastChar_);
  }
}

template <class Text>
bool TextScanner::ReadFields(std::vector<Text>& fields) {
  // The texts of the previous record are written over, keeping their storage.
  size_t count = 0;
  auto next = [&]() -> Text& {
    if (count == fields.size()) fields.emplace_back();
    return fields[count++];
  };
  if (state_ == kEnd) {
    fields.clear();
    return false;
  }
  if (state_ == kChar) ReadField(next());
  while (state_ != kLineBreak && state_ != kEnd) ReadField(next());
  // The field a bad line break cut short is not a field.
  recordCutShort_ = malformed_;
  if (recordCutShort_ && count > 0) --count;
  fields.resize(count);
  Step();
  return true;
}

bool TextScanner::ReadRecord(std::vector<std::u16string>& fields) { return ReadFields(fields); }

bool TextScanner::ReadRecord(std::vector<AnsiString>& fields) { return ReadFields(fields); }
