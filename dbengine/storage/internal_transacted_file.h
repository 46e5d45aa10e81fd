// TABSInternalDBTransactedAccessFile: a byte sequence kept in a chain of pages of one page
// type, read and written whole through the page cache and a session's transaction (the
// system directory, the table list, a table's metadata). Its changes reach the file and
// other processes when the session's pages are committed.
//
// Pages are linked by the next-page field of their header (-1 ends the chain). The first
// page's data starts with a 10-byte internal header, then the file's bytes, which continue
// at data offset 0 of every following page:
//   0  1  internal header length, 10
//   1  4  int32 stored size (compressed size when compressed)
//   5  4  int32 uncompressed size
//   9  1  compression algorithm (0 none, 1 ZLIB, 2 BZIP, 3 PPM)
// With D the page data size, byte n lies on chain page (n + 10) div D at offset
// (n + 10) mod D; s bytes need ceil((s + 10) / D) pages.
#pragma once

#include "platform/classes/object.h"
#include "platform/rtl/types.h"

class TABSPage;
class TABSPageManager;

class TABSInternalDBTransactedAccessFile : public TObject {
 public:
  // Closed.
  TABSInternalDBTransactedAccessFile(TABSPageManager* pageManager, Integer pageType)
      : pageManager_(pageManager), pageType_(pageType) {}

  // A new empty file of one page for the session. 30383 when open.
  void Create(Integer session);
  // Nothing is read; -1 keeps the start page.
  void Open(Integer startPage);
  // Frees the chain's pages when the session commits; the file is closed.
  void Delete(Integer session, Integer startPage);
  // Makes the file empty again, accepting a first page of any type or damage; the pages
  // that followed are left out of the chain.
  void Reset(Integer session);

  struct SizeInfo {
    Integer StoredSize;
    bool Loaded;          // the first page came from the medium for this call
    Byte Algorithm;
    Integer UncompressedSize;
  };
  SizeInfo GetSize(Integer session, bool validate);
  Integer GetUncompressedSize(Integer session);
  // Lengthens or shortens the chain to hold storedSize bytes and writes the internal header.
  void SetSize(Integer session, Integer storedSize, Byte algorithm, Integer uncompressedSize);
  // The page number n steps after the start page; 20300 when the chain ends sooner.
  Integer GetNthPage(Integer session, Integer n);
  // The first count bytes of the file (decompressed). 30387 when it holds fewer, 30388 when
  // the chain holds less than its header says, 20189 when decompression fails.
  void ReadFile(Integer session, void* buffer, bool validate, Integer count);
  // Replaces the file's bytes by count bytes of buffer, compressed with the algorithm.
  void WriteFile(Integer session, const void* buffer, Byte compressionMode, Byte algorithm, Integer count);
  // WriteFile of count uncompressed bytes when the file holds count uncompressed bytes already
  // and they fit its first page: only those bytes are written (a table header after every
  // record). False, with nothing changed, for any other file.
  bool Overwrite(Integer session, const void* buffer, Integer count);

  Integer GetStartPage() const { return startPage_; }
  bool IsOpen() const { return startPage_ != -1; }

 private:
  void CheckOpen(const char* operation) const;
  // SetSize on the file's first page, already fetched for the session.
  void SetSize(Integer session, TABSPage* first, Integer storedSize, Byte algorithm, Integer uncompressedSize);
  Integer PagesFor(Integer size) const;

  TABSPageManager* pageManager_;  // not owned
  Integer startPage_ = -1;        // -1 while closed
  Integer pageType_;              // of every page of the chain
};
