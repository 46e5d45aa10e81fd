// TABSInternalDBDirectAccessFile: a fixed-size byte sequence in a chain of pages that is read
// and written straight in the database file, past the page cache and any transaction, so
// other processes see each write at once. Its bytes double as byte-range lock bytes (one
// per session slot, say); byte 0 of the first page's header is the whole-file lock. Its
// pages are never encrypted. Layout as of the transacted internal files: a 10-byte internal
// header (length 10, int32 stored size) at the first page's data, then the bytes.
#pragma once

#include "dbengine/foundation/abs_arrays.h"
#include "platform/classes/object.h"
#include "platform/rtl/types.h"

class TABSDiskPageManager;

class TABSInternalDBDirectAccessFile : public TObject {
 public:
  // Closed, size 0, no pages.
  TABSInternalDBDirectAccessFile(TABSDiskPageManager* pageManager, Integer pageType)
      : pageManager_(pageManager), pageType_(pageType) {}

  // A new file of size bytes in pages of the system session. 20157 when open. The page
  // list stays empty: creators reopen the file by its start page.
  void Create(Integer size);
  // Loads the chain's page list; -1 keeps the start page.
  void Open(Integer startPage);
  // Frees the chain's pages when the system session commits; the file is closed.
  void Delete(Integer startPage);
  // The stored size, read from the file.
  Integer GetSize();
  // The page and page offset of a position; 20159 past the loaded size.
  void Seek(Integer position, Integer& pageNo, Integer& offsetInPage) const;
  void DirectReadBuffer(void* buffer, Integer count, Integer position);
  // 20158 past the stored size.
  void DirectWriteBuffer(const void* buffer, Integer count, Integer position);
  bool LockFile();
  bool UnlockFile();
  bool LockByte(Integer position);
  bool UnlockByte(Integer position);
  bool IsByteLocked(Integer position);
  bool IsRegionLocked(Integer position, Integer count);
  // count bytes from position, one range on each page they cover: all of them or (when one
  // is held elsewhere) none. UnlockRegion releases the ranges LockRegion took.
  bool LockRegion(Integer position, Integer count);
  bool UnlockRegion(Integer position, Integer count);

  Integer GetStartPage() const { return startPage_; }
  bool IsOpen() const { return startPage_ != -1; }
  // The size as loaded: one page's capacity for a one-page file.
  Integer GetLoadedSize() const { return size_; }

 private:
  void CheckOpen(const char* operation) const;
  // The page header of pageNo from the file, its type checked; returns its next page.
  Integer ReadNextPage(Integer pageNo);
  void Load();
  template <class Step>
  void Walk(Integer count, Integer position, Step step);

  // Calls range(page, offset, count) for the part of the bytes on each page, in order, until
  // one returns false; whether none did.
  template <class Range>
  bool ForEachPageRange(Integer position, Integer count, Range range);

  TABSDiskPageManager* pageManager_;      // not owned
  Integer startPage_ = -1;                // -1 while closed
  Integer pageType_;                      // of every page of the chain
  Integer size_ = 0;                      // as loaded
  TABSIntegerArray pages_{0, 100, 10};    // the chain's page numbers in order
};
