// TStrings: the abstract list of texts with attached objects that string lists, list
// boxes, memos and combo boxes share. It supplies everything built on the few primitives
// a descendant implements (Count, Strings, Insert, Delete, Clear): the text forms (Text,
// CommaText, DelimitedText), name=value access, searching, files and streams.
#pragma once

#include <string_view>

#include "platform/classes/persistent.h"

class TStream;

class TStrings : public TPersistent {
 public:
  // --- primitives ---
  virtual Integer Count() const = 0;
  // REQUIRES 0 <= index < Count(), else EStringListError "List index out of bounds (%d)".
  virtual AnsiString Strings(Integer index) const = 0;
  // Replaces the text at index, keeping its object.
  virtual void SetStrings(Integer index, const AnsiString& s);
  // The object attached to the item at index; nullptr unless a descendant keeps objects.
  virtual TObject* Objects(Integer index) const;
  virtual void SetObjects(Integer index, TObject* object);
  // REQUIRES 0 <= index <= Count().
  virtual void Insert(Integer index, const AnsiString& s) = 0;
  // REQUIRES 0 <= index < Count().
  virtual void Delete(Integer index) = 0;
  virtual void Clear() = 0;

  // --- built on the primitives ---
  // Adds at the end (a sorted list: at its place); returns the item's index.
  virtual Integer Add(const AnsiString& s);
  virtual Integer AddObject(const AnsiString& s, TObject* object);
  void Append(const AnsiString& s) { Add(s); }
  virtual void InsertObject(Integer index, const AnsiString& s, TObject* object);
  // Adds every item of strings with its object, in one update.
  virtual void AddStrings(TStrings* strings);
  // Swaps two items with their objects.
  virtual void Exchange(Integer index1, Integer index2);
  // Moves the item at curIndex to newIndex. Both indexes are checked before anything moves.
  virtual void Move(Integer curIndex, Integer newIndex);

  // Index of the first item equal to s by CompareStrings; -1 when none.
  virtual Integer IndexOf(const AnsiString& s) const;
  // Index of the first item "name=..." whose name equals name by CompareStrings; -1.
  virtual Integer IndexOfName(const AnsiString& name) const;
  virtual Integer IndexOfObject(TObject* object) const;
  // Same count and byte-equal texts in order.
  bool Equals(TStrings* strings) const;

  // Copies the items, objects and the separator characters of another TStrings.
  void Assign(TPersistent* source) override;

  // Changes between BeginUpdate and the matching EndUpdate are announced once.
  void BeginUpdate();
  void EndUpdate();

  // The items each followed by CR LF. Setting clears the list and adds a line per CR LF,
  // CR or LF (a final line break adds no empty item).
  virtual AnsiString GetText() const;
  virtual void SetText(const AnsiString& text);

  // The items joined by Delimiter; an item holding a blank or control character, the
  // delimiter or QuoteChar is quoted with QuoteChar (quotes inside doubled). A list of one
  // empty item gives two quote characters. Setting splits: items are separated by the
  // delimiter or by blanks; quoted items may hold both. A final delimiter adds an empty item.
  AnsiString GetDelimitedText() const;
  void SetDelimitedText(const AnsiString& text);
  // DelimitedText with "," and '"'.
  AnsiString GetCommaText() const;
  void SetCommaText(const AnsiString& text);

  char GetDelimiter() const { return delimiter_; }
  void SetDelimiter(char value) { delimiter_ = value; }
  char GetQuoteChar() const { return quoteChar_; }
  void SetQuoteChar(char value) { quoteChar_ = value; }
  char GetNameValueSeparator() const { return nameValueSeparator_; }
  void SetNameValueSeparator(char value) { nameValueSeparator_ = value; }

  // The part of item index before the first separator; "" when it has none.
  AnsiString Names(Integer index) const;
  // The part after the separator of the item named name; "" when there is none.
  AnsiString Values(const AnsiString& name) const;
  // Sets the value of name ("name=value" replaces or is added); an empty value deletes the
  // item.
  void SetValues(const AnsiString& name, const AnsiString& value);
  // The part of item index after its first separator; "" when it has none.
  AnsiString ValueFromIndex(Integer index) const;
  // Replaces item index by "<its name>=value" (index -1: adds "=value"); an empty value
  // deletes the item.
  void SetValueFromIndex(Integer index, const AnsiString& value);

  // Replace the items by the text of the rest of stream / of the file; write the text.
  virtual void LoadFromStream(TStream& stream);
  virtual void SaveToStream(TStream& stream) const;
  void LoadFromFile(const AnsiString& fileName);
  void SaveToFile(const AnsiString& fileName) const;

  // A hint of how many items will be held; descendants without storage ignore it.
  virtual Integer Capacity() const { return Count(); }
  virtual void SetCapacity(Integer) {}

 protected:
  // Called with true when the first BeginUpdate starts an update, false when the last
  // EndUpdate ends it.
  virtual void SetUpdateState(bool updating);
  // The comparison of IndexOf, IndexOfName and sorting: the locale comparison without
  // regard to case here.
  virtual Integer CompareStrings(const AnsiString& s1, const AnsiString& s2) const;
  Integer UpdateCount() const { return updateCount_; }
  [[noreturn]] static void Error(const char* message, Integer data);

 private:
  AnsiString JoinDelimited(char delimiter, char quote) const;
  void SplitDelimited(std::string_view text, char delimiter, char quote);

  Integer updateCount_ = 0;        // BeginUpdate nesting
  char delimiter_ = ',';           // of DelimitedText
  char quoteChar_ = '"';           // of DelimitedText
  char nameValueSeparator_ = '=';  // of Names and Values
};
