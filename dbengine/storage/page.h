// TABSPage: one page of a database in memory, through which the storage engine reads and
// changes it; the page header every page of a database file starts with; the page types and
// their names; and TABSPageController, the base of the objects that interpret one page.
//
// Page header (the first 40 bytes of every page of a database file; little-endian):
//   0  4  magic "ABSP"
//   4  4  change counter (int32): random 0..0x3FFFFFFE when the page is added, advanced
//         before every write, wrapping from 0x7FFFFFFD to 0; 0x7FFFFFFF marks a freed page
//         (on the medium) or an image that could not be read (in memory)
//   8  2  page type (int16), one of the pt* codes below
//  10  4  next page (int32) of a page chain, -1 at the end
//  14  4  CRC32 (uint32) of the plain data area of an encrypted page
//  18  1  reserved, 0            19  1  reserved, 0
//  20  1  cipher id             21  1  reserved, 0
//  22  4  owner table id (int32), -1 unless a record page
//  26  4  reserved (int32), -1  30  2  reserved (int16), 0
//  32  8  reserved, not written (zero in a new, zero-filled image)
// The in-memory database's pages have no header: its page manager's header size is 0.
#pragma once

#include <vector>

#include "platform/classes/object.h"
#include "platform/rtl/types.h"

class TABSPageManager;
class TABSSortedPageList;

inline constexpr Word ABSPageHeaderSize = 40;

// Page types.
inline constexpr Word ptUnknownPage = 0;
inline constexpr Word ptEmpty = 1;
inline constexpr Word ptEAM = 2;
inline constexpr Word ptPFS = 3;
inline constexpr Word ptFileSystemDirectory = 4;
inline constexpr Word ptActiveSessionList = 5;
inline constexpr Word ptTableList = 6;
inline constexpr Word ptTableLocks = 7;
inline constexpr Word ptTableMetaData = 8;
inline constexpr Word ptTableMostUpdated = 9;
inline constexpr Word ptTableRecord = 10;
inline constexpr Word ptTableBlob = 11;
inline constexpr Word ptTableIndex = 12;
// Asked of a page manager for the expected type: accepts any type.
inline constexpr Word ptAny = 255;

// Change counter values.
inline constexpr Integer PageCounterFreed = 0x7FFFFFFF;
inline constexpr Integer PageCounterWrap = 0x7FFFFFFD;

// "Unknown Page" .. "TableIndex Page"; a type above 12 raises 30382 "Unknown Page Type: (%d)".
AnsiString GetPageTypeName(Integer pageType);
// Nothing when the types are equal; else raises errorCode with "Wrong page type. Found '%s',
// but expecting: '%s'".
void CheckPageType(Integer found, Integer expected, Integer errorCode);
// The counter a write stores after current: one more, with 0x7FFFFFFD wrapping to 0.
Integer NextPageChangeCounter(Integer current);

class TABSPage : public TObject {
 public:
  // Page number -1, no image, owning, clean, unused, EncryptOnWrite set.
  explicit TABSPage(TABSPageManager* pageManager) : PageManager(pageManager) {}
  ~TABSPage() override;
  TABSPage(const TABSPage&) = delete;
  TABSPage& operator=(const TABSPage&) = delete;

  Byte* GetBuffer() const { return Buffer; }
  Integer GetPageSize() const;
  Integer GetHeaderSize() const;
  // The image past the header; page size minus header size bytes.
  Byte* GetData() const { return Buffer + GetHeaderSize(); }
  Integer GetDataSize() const { return GetPageSize() - GetHeaderSize(); }

  // Writes the initial header (bytes 32..39 untouched). REQUIRES an image.
  void InitHeader();
  // A zero-filled page-size image from the engine memory manager, header initialised.
  void AllocBuffer();
  // Releases an owned image; forgets a borrowed one.
  void FreeBuffer();
  // Makes the image newSize bytes long, keeping its bytes; a borrowed image is replaced by an
  // owned copy. No image: 20038 "Invalid page buffer. Buffer is Nil"; newSize below the page
  // size: 20039 "Invalid page modification".
  void ResizeBuffer(Integer newSize);
  // Lends an image the page does not own (the in-memory page manager's blocks).
  void BorrowBuffer(Byte* image);
  // Multi-user disk files only: re-reads the page when another process changed it.
  void RefreshIfChanged();

  // Per-session stamps of multi-user caching; entry index = session + 2.
  bool GetSessionStamp(Integer session, Integer& stamp) const;
  void SetSessionStamp(Integer session, Integer stamp);
  Integer GetSessionStampCount() const { return static_cast<Integer>(SessionStamps.size()); }

  // Header fields. REQUIRES a header (header size 40).
  Integer GetChangeCounter() const { return ReadInt(4); }
  void SetChangeCounter(Integer value) { WriteInt(4, value); }
  Word GetPageType() const;
  void SetPageType(Word type);
  Integer GetNextPageNo() const { return ReadInt(10); }
  void SetNextPageNo(Integer pageNo) { WriteInt(10, pageNo); }
  Cardinal GetCRC() const { return static_cast<Cardinal>(ReadInt(14)); }
  void SetCRC(Cardinal crc) { WriteInt(14, static_cast<Integer>(crc)); }
  Byte GetCipherId() const { return Buffer[20]; }
  void SetCipherId(Byte id) { Buffer[20] = id; }
  Integer GetOwnerTableId() const { return ReadInt(22); }
  void SetOwnerTableId(Integer id) { WriteInt(22, id); }
  // The magic reads "ABSP".
  bool HasMagic() const;

  TABSPageManager* PageManager;            // owner; gives page size and header size
  Integer PageNo = -1;                     // -1 until the page manager assigns one
  Byte* Buffer = nullptr;                  // the image: page size bytes, more after ResizeBuffer
  bool OwnsBuffer = true;                  // false while the page manager lends the image
  bool Dirty = false;                      // changed; must be written at commit
  Integer UseCount = 0;                    // uses handed out and not yet released
  TABSSortedPageList* PageList = nullptr;  // the list that holds the page
  Integer SessionID = -1;                  // the session that obtained the page last
  bool FreshlyRead = false;                // this use read the page from the medium
  bool EncryptOnWrite = true;              // the disk page manager encrypts only such pages
  struct Stamp {
    Integer Value = 0;
    bool Set = false;
  };
  std::vector<Stamp> SessionStamps;  // per-session stamps, index session + 2

 private:
  friend class TABSSortedPageList;
  Integer ReadInt(Integer offset) const;
  void WriteInt(Integer offset, Integer value);

  TABSPage* lruPrev_ = nullptr;  // neighbours in the holding list's order of last use
  TABSPage* lruNext_ = nullptr;
};

// The base of the objects that interpret one page (the B-tree page).
class TABSPageController : public TObject {
 public:
  explicit TABSPageController(TABSPage* page = nullptr) : Page(page) {}

  Integer GetPageNo() const { return Page->PageNo; }
  void SetPageNo(Integer pageNo) { Page->PageNo = pageNo; }
  Integer GetPageSize() const { return Page->GetPageSize(); }
  void SetDirty(bool dirty) { Page->Dirty = dirty; }
  Byte* GetData() const { return Page->GetData(); }
  Integer GetDataSize() const { return Page->GetDataSize(); }
  void ResizeBuffer(Integer newSize) { Page->ResizeBuffer(newSize); }

  TABSPage* Page;  // the page interpreted
};
