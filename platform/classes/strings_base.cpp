#include "platform/classes/strings_base.h"

#include <algorithm>
#include <string_view>

#include "platform/classes/file_stream.h"
#include "platform/rtl/collation.h"
#include "platform/rtl/consts.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/gbk.h"

namespace {

bool IsBlank(char c) { return c >= '\x01' && c <= ' '; }

// True when item must be quoted in delimited text: it holds a blank, a control
// character, a NUL, the delimiter or the quote outside a double-byte character.
bool NeedsQuotes(std::string_view item, char delimiter, char quote) {
  for (std::size_t i = 0; i < item.size(); i += CharSizeAt(item, i)) {
    const char c = item[i];
    if (static_cast<unsigned char>(c) <= ' ' || c == delimiter || c == quote) return true;
  }
  return false;
}

void AppendQuoted(AnsiString& out, std::string_view item, char quote) {
  out += quote;
  for (std::size_t i = 0; i < item.size();) {
    const std::size_t n = CharSizeAt(item, i);
    if (n == 1 && item[i] == quote) out += quote;
    out.append(item.substr(i, n));
    i += n;
  }
  out += quote;
}

// Reads a quoted item at text[pos] (which is the quote): up to the closing quote, doubled
// quotes made single; an unterminated item runs to the end. Leaves pos past it.
AnsiString ExtractQuoted(std::string_view text, std::size_t& pos, char quote) {
  AnsiString result;
  ++pos;
  while (pos < text.size()) {
    const std::size_t n = CharSizeAt(text, pos);
    if (n == 1 && text[pos] == quote) {
      if (pos + 1 < text.size() && text[pos + 1] == quote) {
        result += quote;
        pos += 2;
        continue;
      }
      ++pos;
      return result;
    }
    result.append(text.substr(pos, n));
    pos += n;
  }
  return result;
}

// The offset of the first separator of s, outside double-byte characters; npos if none.
std::size_t SeparatorPos(std::string_view s, char separator) {
  for (std::size_t i = 0; i < s.size(); i += CharSizeAt(s, i))
    if (s[i] == separator) return i;
  return std::string_view::npos;
}

}  // namespace

void TStrings::Error(const char* message, Integer data) { throw EStringListError(message, {data}); }

void TStrings::SetStrings(Integer index, const AnsiString& s) {
  TObject* object = Objects(index);
  Delete(index);
  InsertObject(index, s, object);
}

TObject* TStrings::Objects(Integer) const { return nullptr; }

void TStrings::SetObjects(Integer, TObject*) {}

Integer TStrings::Add(const AnsiString& s) {
  const Integer index = Count();
  Insert(index, s);
  return index;
}

Integer TStrings::AddObject(const AnsiString& s, TObject* object) {
  const Integer index = Add(s);
  SetObjects(index, object);
  return index;
}

void TStrings::InsertObject(Integer index, const AnsiString& s, TObject* object) {
  Insert(index, s);
  SetObjects(index, object);
}

void TStrings::AddStrings(TStrings* strings) {
  BeginUpdate();
  try {
    for (Integer i = 0; i < strings->Count(); ++i) AddObject(strings->Strings(i), strings->Objects(i));
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::Exchange(Integer index1, Integer index2) {
  BeginUpdate();
  try {
    const AnsiString s = Strings(index1);
    TObject* object = Objects(index1);
    SetStrings(index1, Strings(index2));
    SetObjects(index1, Objects(index2));
    SetStrings(index2, s);
    SetObjects(index2, object);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::Move(Integer curIndex, Integer newIndex) {
  if (curIndex == newIndex) return;
  // Checked before the Delete: a refused Insert must not lose the item.
  if (curIndex < 0 || curIndex >= Count()) Error(rtlmsg::SListIndexError, curIndex);
  if (newIndex < 0 || newIndex >= Count()) Error(rtlmsg::SListIndexError, newIndex);
  BeginUpdate();
  try {
    const AnsiString s = Strings(curIndex);
    TObject* object = Objects(curIndex);
    Delete(curIndex);
    InsertObject(newIndex, s, object);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

Integer TStrings::IndexOf(const AnsiString& s) const {
  for (Integer i = 0; i < Count(); ++i)
    if (CompareStrings(Strings(i), s) == 0) return i;
  return -1;
}

Integer TStrings::IndexOfName(const AnsiString& name) const {
  for (Integer i = 0; i < Count(); ++i) {
    const AnsiString s = Strings(i);
    const std::size_t p = SeparatorPos(s, nameValueSeparator_);
    if (p != std::string_view::npos && CompareStrings(s.substr(0, p), name) == 0) return i;
  }
  return -1;
}

Integer TStrings::IndexOfObject(TObject* object) const {
  for (Integer i = 0; i < Count(); ++i)
    if (Objects(i) == object) return i;
  return -1;
}

bool TStrings::Equals(TStrings* strings) const {
  if (strings->Count() != Count()) return false;
  for (Integer i = 0; i < Count(); ++i)
    if (strings->Strings(i) != Strings(i)) return false;
  return true;
}

void TStrings::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TStrings*>(source);
  if (other == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  if (other == this) return;
  BeginUpdate();
  try {
    Clear();
    delimiter_ = other->delimiter_;
    quoteChar_ = other->quoteChar_;
    nameValueSeparator_ = other->nameValueSeparator_;
    AddStrings(other);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::BeginUpdate() {
  // Announced while the count is still 0, so that the announcement itself is not held back.
  if (updateCount_ == 0) SetUpdateState(true);
  ++updateCount_;
}

void TStrings::EndUpdate() {
  if (--updateCount_ == 0) SetUpdateState(false);
}

void TStrings::SetUpdateState(bool) {}

Integer TStrings::CompareStrings(const AnsiString& s1, const AnsiString& s2) const { return AnsiCompareText(s1, s2); }

AnsiString TStrings::GetText() const {
  const Integer count = Count();
  AnsiString result;
  for (Integer i = 0; i < count; ++i) {
    result += Strings(i);
    result += "\r\n";
  }
  return result;
}

void TStrings::SetText(const AnsiString& text) {
  BeginUpdate();
  try {
    Clear();
    // The whole text is read: a NUL byte is kept inside its line rather than ending it.
    std::size_t pos = 0;
    while (pos < text.size()) {
      const std::size_t end = text.find_first_of("\r\n", pos);
      const std::size_t stop = end == AnsiString::npos ? text.size() : end;
      Add(text.substr(pos, stop - pos));
      pos = stop;
      if (pos < text.size() && text[pos] == '\r') ++pos;
      if (pos < text.size() && text[pos] == '\n') ++pos;
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

AnsiString TStrings::GetDelimitedText() const { return JoinDelimited(delimiter_, quoteChar_); }

void TStrings::SetDelimitedText(const AnsiString& text) { SplitDelimited(text, delimiter_, quoteChar_); }

AnsiString TStrings::GetCommaText() const { return JoinDelimited(',', '"'); }

void TStrings::SetCommaText(const AnsiString& text) { SplitDelimited(text, ',', '"'); }

AnsiString TStrings::JoinDelimited(char delimiter, char quote) const {
  const Integer count = Count();
  if (count == 1 && Strings(0).empty()) return AnsiString(2, quote);
  AnsiString result;
  for (Integer i = 0; i < count; ++i) {
    if (i > 0) result += delimiter;
    const AnsiString s = Strings(i);
    if (NeedsQuotes(s, delimiter, quote))
      AppendQuoted(result, s, quote);
    else
      result += s;
  }
  return result;
}

void TStrings::SplitDelimited(std::string_view t, char delimiter, char quote) {
  BeginUpdate();
  try {
    Clear();
    std::size_t pos = 0;
    while (pos < t.size() && IsBlank(t[pos])) ++pos;
    while (pos < t.size()) {
      if (t[pos] == quote) {
        Add(ExtractQuoted(t, pos, quote));
      } else {
        const std::size_t start = pos;
        while (pos < t.size() && static_cast<unsigned char>(t[pos]) > ' ' && t[pos] != delimiter)
          pos += CharSizeAt(t, pos);
        Add(AnsiString(t.substr(start, pos - start)));
      }
      while (pos < t.size() && IsBlank(t[pos])) ++pos;
      if (pos < t.size() && t[pos] == delimiter) {
        if (pos + 1 == t.size()) Add(AnsiString());
        do {
          ++pos;
        } while (pos < t.size() && IsBlank(t[pos]));
      }
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

AnsiString TStrings::Names(Integer index) const {
  const AnsiString s = Strings(index);
  const std::size_t p = SeparatorPos(s, nameValueSeparator_);
  return p == std::string_view::npos ? AnsiString() : s.substr(0, p);
}

AnsiString TStrings::Values(const AnsiString& name) const {
  const Integer index = IndexOfName(name);
  return index < 0 ? AnsiString() : ValueFromIndex(index);
}

void TStrings::SetValues(const AnsiString& name, const AnsiString& value) {
  Integer index = IndexOfName(name);
  if (!value.empty()) {
    if (index < 0) index = Add(AnsiString());
    SetStrings(index, name + nameValueSeparator_ + value);
  } else if (index >= 0) {
    Delete(index);
  }
}

AnsiString TStrings::ValueFromIndex(Integer index) const {
  if (index < 0) return AnsiString();
  // Taken after the separator itself: the name may compare equal to the asked name while
  // having another length, and an item without a separator has no value.
  const AnsiString s = Strings(index);
  const std::size_t p = SeparatorPos(s, nameValueSeparator_);
  return p == std::string_view::npos ? AnsiString() : s.substr(p + 1);
}

void TStrings::SetValueFromIndex(Integer index, const AnsiString& value) {
  if (!value.empty()) {
    if (index < 0) index = Add(AnsiString());
    SetStrings(index, Names(index) + nameValueSeparator_ + value);
  } else if (index >= 0) {
    Delete(index);
  }
}

void TStrings::LoadFromStream(TStream& stream) {
  const Int64 size = stream.GetSize() - stream.GetPosition();
  AnsiString text(static_cast<std::size_t>(std::max<Int64>(size, 0)), '\0');
  std::size_t done = 0;
  while (done < text.size()) {
    const auto chunk = static_cast<Integer>(std::min<std::size_t>(text.size() - done, 1u << 30));
    const Integer n = stream.Read(text.data() + done, chunk);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  text.resize(done);
  SetText(text);
}

void TStrings::SaveToStream(TStream& stream) const {
  const AnsiString text = GetText();
  std::size_t done = 0;
  while (done < text.size()) {
    const auto chunk = static_cast<Integer>(std::min<std::size_t>(text.size() - done, 1u << 30));
    stream.WriteBuffer(text.data() + done, chunk);
    done += static_cast<std::size_t>(chunk);
  }
}

void TStrings::LoadFromFile(const AnsiString& fileName) {
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

void TStrings::SaveToFile(const AnsiString& fileName) const {
  TFileStream stream(fileName, fmCreate);
  SaveToStream(stream);
}
