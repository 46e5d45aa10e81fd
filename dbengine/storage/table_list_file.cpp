#include "dbengine/storage/table_list_file.h"

#include <algorithm>
#include <cstring>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/storage/page.h"
#include "dbengine/storage/page_manager.h"
#include "platform/classes/string_list.h"

namespace {

constexpr Integer kRecordSize = 272;
constexpr std::size_t kMaxName = 255;

bool SameName(const AnsiString& a, const AnsiString& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

AnsiString Cut(const AnsiString& name) { return name.substr(0, kMaxName); }

}  // namespace

Integer TABSTableListFile::Create() {
  TABSInternalDBTransactedAccessFile file(pageManager_, ptTableList);
  file.Create(SystemSessionID);
  return file.GetStartPage();
}

void TABSTableListFile::Open(Integer startPage) {
  if (file_) throw EABSException(30393, "Table list file already opened.");
  file_ = std::make_unique<TABSInternalDBTransactedAccessFile>(pageManager_, ptTableList);
  file_->Open(startPage);
}

void TABSTableListFile::Close() {
  file_.reset();
  current_ = false;
}

void TABSTableListFile::Load() {
  const Integer n = std::max(file_->GetUncompressedSize(SystemSessionID), 0);
  std::vector<Byte>& bytes = reading_;
  bytes.resize(static_cast<std::size_t>(n));
  file_->ReadFile(SystemSessionID, bytes.data(), true, n);
  // Every open of a table reads the list again (another process may have changed it): the
  // same bytes as last read give the same records.
  if (current_ && bytes == loaded_) return;
  current_ = false;
  records_.clear();
  for (Integer at = 0; at + kRecordSize <= n; at += kRecordSize) {
    const Byte* r = &bytes[static_cast<std::size_t>(at)];
    Record rec;
    rec.Name.assign(reinterpret_cast<const char*>(r + 1), r[0]);
    std::memcpy(&rec.Data.TableId, r + 256, 4);
    std::memcpy(&rec.Data.MetadataPage, r + 260, 4);
    std::memcpy(&rec.Data.MostUpdatedPage, r + 264, 4);
    std::memcpy(&rec.Data.TableLocksPage, r + 268, 4);
    records_.push_back(std::move(rec));
  }
  loaded_.swap(bytes);
  current_ = true;
}

void TABSTableListFile::Save() {
  std::vector<Byte> bytes(records_.size() * kRecordSize);
  for (std::size_t i = 0; i < records_.size(); ++i) {
    Byte* r = &bytes[i * kRecordSize];
    const Record& rec = records_[i];
    r[0] = static_cast<Byte>(rec.Name.size());
    std::memcpy(r + 1, rec.Name.data(), rec.Name.size());
    std::memcpy(r + 256, &rec.Data.TableId, 4);
    std::memcpy(r + 260, &rec.Data.MetadataPage, 4);
    std::memcpy(r + 264, &rec.Data.MostUpdatedPage, 4);
    std::memcpy(r + 268, &rec.Data.TableLocksPage, 4);
  }
  file_->WriteFile(SystemSessionID, bytes.data(), 0, 0, static_cast<Integer>(bytes.size()));
}

// Names are stored cut to 255 characters, so a longer name is looked up as its cut form:
// compared whole, it could never be found again and could be stored a second time.
Integer TABSTableListFile::Find(const AnsiString& name) const {
  const AnsiString cut = Cut(name);
  for (std::size_t i = 0; i < records_.size(); ++i)
    if (SameName(records_[i].Name, cut)) return static_cast<Integer>(i);
  return -1;
}

void TABSTableListFile::AddTable(Integer tableId, const AnsiString& name, Integer tableLocksPage,
                                 Integer mostUpdatedPage, Integer metadataPage) {
  current_ = false;  // the records no longer are the bytes read
  if (Find(name) >= 0) throw EABSException(30395, "Cannot create table. Table '%s' already exists", {name});
  records_.push_back({Cut(name), {tableId, tableLocksPage, mostUpdatedPage, metadataPage}});
}

TABSTableListFile::Entry TABSTableListFile::GetTable(const AnsiString& name) const {
  const Integer i = Find(name);
  if (i < 0) throw EABSException(30396, "Table '%s' not exists.", {name});
  return records_[static_cast<std::size_t>(i)].Data;
}

void TABSTableListFile::DeleteTable(const AnsiString& name) {
  current_ = false;  // the records no longer are the bytes read
  const Integer i = Find(name);
  if (i < 0) throw EABSException(30405, "Table '%s' not exists.", {name});
  records_.erase(records_.begin() + i);
}

void TABSTableListFile::RenameTable(const AnsiString& oldName, const AnsiString& newName) {
  current_ = false;  // the records no longer are the bytes read
  const Integer i = Find(oldName);
  if (i < 0) throw EABSException(30397, "Table '%s' not exists.", {oldName});
  // The cursor refuses a name in use before it takes the directory lock, so another opener
  // can add that name in between. Two records of one name would leave the later table
  // unreachable, so the list, read again under the lock, refuses it too. Its own name in
  // other letters is no clash.
  const Integer clash = Find(newName);
  if (clash >= 0 && clash != i) throw EABSException(30451, "Table %s already exists", {newName});
  records_[static_cast<std::size_t>(i)].Name = Cut(newName);
}

bool TABSTableListFile::TableExists(const AnsiString& name) const { return Find(name) >= 0; }

void TABSTableListFile::GetTableNames(TStrings& names) {
  Load();
  names.Clear();
  for (const Record& r : records_) names.Add(r.Name);
}
