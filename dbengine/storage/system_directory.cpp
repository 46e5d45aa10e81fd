#include "dbengine/storage/system_directory.h"

#include <cstring>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/storage/page.h"
#include "dbengine/storage/page_manager.h"

namespace {
constexpr Integer kDirectoryPage = 2;
constexpr Integer kEntrySize = 5;
}  // namespace

TABSSystemDirectory::TABSSystemDirectory(TABSPageManager* pageManager) : file_(pageManager, ptFileSystemDirectory) {}

void TABSSystemDirectory::Create() {
  file_.Create(SystemSessionID);
  if (file_.GetStartPage() != kDirectoryPage)
    throw EABSException(30392, "Error Creating SystemDirectory. SystemDirectoryPageNo=%d. Real PageNo=%d.",
                        {file_.GetStartPage(), kDirectoryPage});
}

void TABSSystemDirectory::Load() {
  file_.Open(kDirectoryPage);
  const Integer n = std::max(file_.GetUncompressedSize(SystemSessionID), 0);
  std::vector<Byte> bytes(static_cast<std::size_t>(n));
  file_.ReadFile(SystemSessionID, bytes.data(), true, n);
  entries_.clear();
  for (Integer at = 0; at + kEntrySize <= n; at += kEntrySize) {
    Entry e{bytes[static_cast<std::size_t>(at)], 0};
    std::memcpy(&e.StartPage, &bytes[static_cast<std::size_t>(at + 1)], 4);
    entries_.push_back(e);
  }
}

void TABSSystemDirectory::Save() {
  std::vector<Byte> bytes(entries_.size() * kEntrySize);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    bytes[i * kEntrySize] = entries_[i].Kind;
    std::memcpy(&bytes[i * kEntrySize + 1], &entries_[i].StartPage, 4);
  }
  file_.WriteFile(SystemSessionID, bytes.data(), 0, 0, static_cast<Integer>(bytes.size()));
}

void TABSSystemDirectory::AddEntry(Byte kind, Integer startPage) { entries_.push_back({kind, startPage}); }

Integer TABSSystemDirectory::FindEntry(Byte kind) const {
  for (const Entry& e : entries_)
    if (e.Kind == kind) return e.StartPage;
  return -1;
}
