// TABSBTreePage: one page of a B-tree of fixed-size entries (page type 12), with the leaf and
// node controllers that insert and delete entries with splits and merges, and the searches
// and path steps that read the tree. The same tree serves record indexes (value: a record
// id) and page indexes (value: a uint16 amount); the key reference lays out and compares
// the keys.
//
// B-tree page header: the first 18 bytes of the page's data area (little-endian):
//    0  1  is root (1 on the root page)
//    1  1  is leaf (1 on a leaf, 0 on a node)
//    2  4  previous page (int32) on the same level, -1 for none
//    6  4  next page (int32) on the same level, -1 for none
//   10  1  root mark: 1 when initialised as the empty root of a new tree; copied, never read
//   11  1  entry extension: always 0
//   12  2  key size (uint16)
//   14  2  entry count (uint16)
//   16  2  extra header size (int16): always 0
// Entries follow without gaps: entry i at 18 + i * E, E = key size + 4 on a node (the key,
// then the child page number, int32) and key size + value size on a leaf (the key, then the
// value). Keys ascend within a page and along each level; equal keys ascend by value. The
// key of node entry 0 is never compared (zero in the leftmost node of each level); the key
// of entry i > 0 bounds child i's subtree from below.
//
// A page read from the medium that breaks this layout (flags other than 0 or 1, a key size
// other than the key reference's, entries beyond the page, neighbours beyond the page count,
// a node without entries) raises 20153 on the use that read it and leaves the cache; so do
// neighbours that do not name each other back. A path deeper than 32 levels raises 20051.
#pragma once

#include <cstring>
#include <functional>
#include <memory>

#include "dbengine/foundation/key_path.h"
#include "dbengine/storage/btree_key_ref.h"
#include "dbengine/storage/page_manager.h"

class TABSBTreePage;

// Releases a page obtained from NewPage or GetPage (its use of the page manager) and frees
// the wrapper: every way out of an operation releases what it took.
struct TABSBTreePageRelease {
  void operator()(TABSBTreePage* page) const;
};
using TABSBTreePagePtr = std::unique_ptr<TABSBTreePage, TABSBTreePageRelease>;

// Search conditions: entry key <op> search key.
inline constexpr Byte scEqual = 1;
inline constexpr Byte scLess = 2;
inline constexpr Byte scGreater = 3;
inline constexpr Byte scLessOrEqual = 4;
inline constexpr Byte scGreaterOrEqual = 5;

// Results of FindInPage.
inline constexpr Byte fpFound = 1;
inline constexpr Byte fpNotFound = 2;
inline constexpr Byte fpEmpty = 5;

inline constexpr Integer BTreeHeaderSize = 18;

// The operations that differ between leaves and nodes.
class TABSBTreePageController : public TObject {
 public:
  explicit TABSBTreePageController(TABSBTreePage* page) : Page(page) {}

  // Tie-break of the in-page search between value (with key) and entry i.
  virtual Integer CompareEntry(bool resolve, Integer session, Integer i, const Byte* value, const Byte* key) = 0;
  virtual void Insert(Integer session, const Byte* key, TABSKeyPath& path, const Byte* value) = 0;
  virtual bool Delete(Integer session, const Byte* key, TABSKeyPath& path, const Byte* value) = 0;
  virtual void FreePages(Integer session, bool keepRoot) = 0;
  virtual bool FindExact(Integer session, const Byte* key, TABSKeyPath& path, const Byte* value) = 0;
  virtual bool First(Integer session, TABSKeyPath& path) = 0;
  virtual bool Last(Integer session, TABSKeyPath& path) = 0;
  virtual bool Search(Integer session, bool forward, TABSKeyPath& path, Byte condition, const Byte* key) = 0;
  virtual void GetFirstKey(Integer session, Byte* key) = 0;
  virtual void GetLastKey(Integer session, Byte* key) = 0;
  virtual void GetFirstKeyValue(Integer session, Byte* key, Byte* value) = 0;
  virtual void GetLastKeyValue(Integer session, Byte* key, Byte* value) = 0;

  TABSBTreePage* Page;  // the page operated on
};

class TABSBTreeLeafController : public TABSBTreePageController {
 public:
  using TABSBTreePageController::TABSBTreePageController;
  Integer CompareEntry(bool resolve, Integer session, Integer i, const Byte* value, const Byte* key) override;
  void Insert(Integer session, const Byte* key, TABSKeyPath& path, const Byte* value) override;
  bool Delete(Integer session, const Byte* key, TABSKeyPath& path, const Byte* value) override;
  void FreePages(Integer session, bool keepRoot) override;
  bool FindExact(Integer session, const Byte* key, TABSKeyPath& path, const Byte* value) override;
  bool First(Integer session, TABSKeyPath& path) override;
  bool Last(Integer session, TABSKeyPath& path) override;
  bool Search(Integer session, bool forward, TABSKeyPath& path, Byte condition, const Byte* key) override;
  void GetFirstKey(Integer session, Byte* key) override;
  void GetLastKey(Integer session, Byte* key) override;
  void GetFirstKeyValue(Integer session, Byte* key, Byte* value) override;
  void GetLastKeyValue(Integer session, Byte* key, Byte* value) override;

 private:
  // The entry with key and value: the first entry of an equal key, then rightwards to the
  // value; -1 when there is none.
  Integer Locate(Integer session, const Byte* key, const Byte* value);
};

class TABSBTreeNodeController : public TABSBTreePageController {
 public:
  using TABSBTreePageController::TABSBTreePageController;
  Integer CompareEntry(bool resolve, Integer session, Integer i, const Byte* value, const Byte* key) override;
  void Insert(Integer session, const Byte* key, TABSKeyPath& path, const Byte* value) override;
  bool Delete(Integer session, const Byte* key, TABSKeyPath& path, const Byte* value) override;
  void FreePages(Integer session, bool keepRoot) override;
  bool FindExact(Integer session, const Byte* key, TABSKeyPath& path, const Byte* value) override;
  bool First(Integer session, TABSKeyPath& path) override;
  bool Last(Integer session, TABSKeyPath& path) override;
  bool Search(Integer session, bool forward, TABSKeyPath& path, Byte condition, const Byte* key) override;
  void GetFirstKey(Integer session, Byte* key) override;
  void GetLastKey(Integer session, Byte* key) override;
  void GetFirstKeyValue(Integer session, Byte* key, Byte* value) override;
  void GetLastKeyValue(Integer session, Byte* key, Byte* value) override;
  // The child to insert into or delete from: the last entry not above (key, value).
  Integer ChildFor(Integer session, const Byte* key, const Byte* value);

 private:
  // The range of children that may hold entries meeting the condition.
  void ChildRange(Integer session, Byte condition, const Byte* key, Integer& first, Integer& last);
};

class TABSBTreePage : public TABSPageController {
 public:
  // A wrapper over no page yet; NewPage and GetPage give wrappers over pages.
  TABSBTreePage(TABSPageManager* pageManager, TABSBTreeKeyRef* keyRef);

  // Wrappers come and go several times per index operation: their storage is recycled
  // within the thread.
  static void* operator new(std::size_t size);
  static void operator delete(void* block, std::size_t size);

  // A new page of type 12 for the session, header Init.
  TABSBTreePagePtr NewPage(Integer session) const;
  // Page pageNo of this tree for the session, checked as a B-tree page.
  TABSBTreePagePtr GetPage(Integer session, Integer pageNo) const;
  // A tree page without a wrapper of its own (the index roots).
  static TABSBTreePagePtr Open(TABSPageManager* pageManager, TABSBTreeKeyRef* keyRef, Integer session, Integer pageNo);
  static TABSBTreePagePtr Create(TABSPageManager* pageManager, TABSBTreeKeyRef* keyRef, Integer session);
  // Ends the use of the page object.
  void ReleasePage();
  // The page manager frees pageNo when the session commits.
  void FreePageAtCommit(Integer session, Integer pageNo) const;

  // ---- header ----
  bool IsRoot() const { return Data()[0] != 0; }
  void SetIsRoot(bool v) { Data()[0] = v ? 1 : 0; }
  bool IsLeaf() const { return Data()[1] != 0; }
  void SetIsLeaf(bool v) { Data()[1] = v ? 1 : 0; }
  Integer GetPrevPageNo() const { return ReadInt(2); }
  void SetPrevPageNo(Integer v) { WriteInt(2, v); }
  Integer GetNextPageNo() const { return ReadInt(6); }
  void SetNextPageNo(Integer v) { WriteInt(6, v); }
  Byte GetRootMark() const { return Data()[10]; }
  Integer GetKeySize() const { return ReadWord(12); }
  Integer GetEntryCount() const { return ReadWord(14); }
  void SetEntryCount(Integer n) { WriteWord(14, n); }
  // Bytes of one entry on this page.
  Integer GetEntrySize() const { return GetKeySize() + (IsLeaf() ? KeyRef->ValueSize : 4) + (Data()[11] != 0 ? 6 : 0); }

  // ---- entries (REQUIRES 0 <= i within the image) ----
  Byte* GetEntryKey(Integer i) const { return Data() + BTreeHeaderSize + i * GetEntrySize(); }
  Byte* GetEntryValue(Integer i) const { return GetEntryKey(i) + GetKeySize(); }
  Integer GetChild(Integer i) const;
  void SetEntryKey(Integer i, const Byte* key);
  void SetEntryValue(Integer i, const Byte* value);

  // ---- layout ----
  // Header of a fresh page: everything 0, neighbours -1.
  void Init();
  // Init, then a root leaf with the root mark and the key reference's key size.
  void InitAsRoot();
  // source's header and count entries from start; the entry count becomes count.
  void CopyFrom(const TABSBTreePage& source, Integer start, Integer count);
  // count entries of source from start behind this page's entries / in front of them.
  void AppendFrom(const TABSBTreePage& source, Integer start, Integer count);
  void PrependFrom(const TABSBTreePage& source, Integer start, Integer count);
  // The page takes one more entry in place; is overfull; is underfull; may merge with a
  // neighbour of otherCount entries.
  bool HasRoomForEntry() const;
  bool IsOverfull() const;
  bool IsUnderfull() const;
  bool CanMergeWith(Integer otherCount) const;

  // In-page search (mode 0 first equal, 1 last equal, 2 any): the position found, or where
  // the key would be inserted; result fpFound, fpNotFound or fpEmpty.
  Integer FindInPage(bool resolve, Integer session, Byte mode, Byte& result, Integer low, const Byte* value,
                     const Byte* key);
  // key (or zeros) and value at position, moving later entries up; the image grows by one
  // entry when the page is full.
  void InsertEntryAt(const Byte* key, const Byte* value, Integer position);
  // 20025 "Index error: page is empty" when there are no entries.
  void DeleteEntryAt(Integer position);

  // ---- tree operations (to the leaf or node controller) ----
  void Insert(Integer session, const Byte* key, TABSKeyPath& path, const Byte* value);
  bool Delete(Integer session, const Byte* key, TABSKeyPath& path, const Byte* value);
  void FreePages(Integer session, bool keepRoot);
  bool FindExact(Integer session, const Byte* key, TABSKeyPath& path, const Byte* value);
  bool First(Integer session, TABSKeyPath& path);
  bool Last(Integer session, TABSKeyPath& path);
  bool Search(Integer session, bool forward, TABSKeyPath& path, Byte condition, const Byte* key);
  // The path down to where an entry of key and value would be inserted: the leaf level's
  // position is that of the first entry above (key, value), the leaf's entry count when
  // none of its entries is. Unlike Search it tells entries of equal keys apart.
  void Seek(Integer session, const Byte* key, const Byte* value, TABSKeyPath& path);
  void GetFirstKey(Integer session, Byte* key);
  void GetLastKey(Integer session, Byte* key);
  void GetFirstKeyValue(Integer session, Byte* key, Byte* value);
  void GetLastKeyValue(Integer session, Byte* key, Byte* value);
  // Nodes only (20020 / 20024 "Internal index error" on a leaf): a child entry after the
  // path's position at its current level; removal of the path's child after a merge into its
  // left or right neighbour (mergedFirstKey: the merged page's first key, nullptr when empty).
  void InsertChild(Integer session, const Byte* key, TABSKeyPath& path, Integer childPageNo);
  void DeleteChild(Integer session, TABSKeyPath& path, bool left, const Byte* mergedFirstKey = nullptr);

  // Splits an overfull page; merges an underfull one into a neighbour (false for the root or
  // when neither neighbour has room).
  void Split(Integer session, TABSKeyPath& path);
  // On an empty root leaf: the tree of count leaf entries (key, then value, as a leaf holds
  // them) that entryAt gives in tree order, written level by level with each page of a level
  // filled evenly, where inserting them one by one descends from the root and splits pages
  // for every entry. false, with nothing written, when a page holds too few entries for a
  // tree to be built this way (the caller then inserts them).
  bool LoadSorted(Integer session, Integer count, const std::function<const Byte*(Integer)>& entryAt);
  bool TryMerge(Integer session, TABSKeyPath& path);

  // Moves a path to the following (forward) or preceding leaf entry; false at the end.
  // emptyCode for an empty path, noPageCode for a missing neighbour page.
  static bool StepPath(TABSPageManager* pageManager, TABSBTreeKeyRef* keyRef, Integer session, TABSKeyPath& path,
                       bool forward, Integer emptyCode, Integer noPageCode);

  // Compares key with entry i's key (leaf values serve as the entry's record id).
  Integer CompareWithEntry(const Byte* key, Integer i, bool resolve, Integer session);

  TABSBTreeKeyRef* KeyRef;       // lays out and compares the keys
  TABSPageManager* PageManager;  // where the pages come from
  TABSBTreeLeafController LeafController{this};
  TABSBTreeNodeController NodeController{this};

 private:
  TABSBTreePageController& Controller() {
    return IsLeaf() ? static_cast<TABSBTreePageController&>(LeafController) : NodeController;
  }
  Byte* Data() const { return Page->Buffer + PageManager->PageHeaderSize; }
  Integer DataSize() const { return PageManager->PageDataSize; }
  Integer ReadInt(Integer offset) const {
    Integer v;
    std::memcpy(&v, Data() + offset, 4);
    return v;
  }
  void WriteInt(Integer offset, Integer v) { std::memcpy(Data() + offset, &v, 4); }
  Integer ReadWord(Integer offset) const {
    Word v;
    std::memcpy(&v, Data() + offset, 2);
    return v;
  }
  void WriteWord(Integer offset, Integer v) {
    const auto w = static_cast<Word>(v);
    std::memcpy(Data() + offset, &w, 2);
  }
  // The image is a sound B-tree page of this tree.
  bool IsSound() const;
  bool MergeWith(Integer session, Integer siblingPageNo, TABSKeyPath& path);
  void MergeIntoLeft(Integer session, TABSBTreePage& left, TABSKeyPath& path);
  void MergeIntoRight(Integer session, TABSBTreePage& right, TABSKeyPath& path);
};
