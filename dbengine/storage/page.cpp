#include "dbengine/storage/page.h"

#include <cstring>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/memory_manager.h"
#include "dbengine/storage/page_manager.h"

namespace {
constexpr const char* kPageTypeNames[] = {
    "Unknown Page",           "Empty Page",     "EAM Page",        "PFS Page",           "FileSystemDirectory Page",
    "ActiveSessionList Page", "TableList Page", "TableLocks Page", "TableMetaData Page", "TableMostUpdated Page",
    "TableRecord Page",       "TableBlob Page", "TableIndex Page"};
}  // namespace

AnsiString GetPageTypeName(Integer pageType) {
  // A negative type read from a damaged page must not index before the table.
  if (pageType < 0 || pageType > ptTableIndex) throw EABSException(30382, "Unknown Page Type: (%d)", {pageType});
  return kPageTypeNames[pageType];
}

void CheckPageType(Integer found, Integer expected, Integer errorCode) {
  if (found == expected) return;
  throw EABSException(errorCode, "Wrong page type. Found '%s', but expecting: '%s'",
                      {GetPageTypeName(found), GetPageTypeName(expected)});
}

Integer NextPageChangeCounter(Integer current) {
  // An image can carry a reserved value: a cached page that another process freed takes the
  // freed marker from the file. Its next write starts again at 0 like a wrap, rather than
  // adding one past the largest int32 into a negative counter.
  return current >= PageCounterWrap - 1 ? 0 : current + 1;
}

TABSPage::~TABSPage() { FreeBuffer(); }

Integer TABSPage::GetPageSize() const { return PageManager->PageSize; }

Integer TABSPage::GetHeaderSize() const { return PageManager->PageHeaderSize; }

void TABSPage::InitHeader() {
  static constexpr Byte kInitial[32] = {'A',  'B',  'S',  'P',  0, 0, 0, 0,  // magic, change counter
                                        0,    0,                             // page type
                                        0xFF, 0xFF, 0xFF, 0xFF,              // next page
                                        0,    0,    0,    0,                 // CRC32
                                        0,    0,    0,    0,                 // reserved, cipher id, reserved
                                        0xFF, 0xFF, 0xFF, 0xFF,              // owner table id
                                        0xFF, 0xFF, 0xFF, 0xFF, 0, 0};       // reserved
  std::memcpy(Buffer, kInitial, sizeof kInitial);
}

void TABSPage::AllocBuffer() {
  FreeBuffer();
  Buffer = static_cast<Byte*>(MemoryManager.GetPageMem(GetPageSize()));
  OwnsBuffer = true;
  // A page manager without a header keeps only data in its pages: header bytes written
  // there would land in the page's data area.
  if (GetHeaderSize() != 0) InitHeader();
}

void TABSPage::FreeBuffer() {
  // A borrowed image is the lending page manager's own block, which still holds its page:
  // freed here, that page would be freed under its owner and freed again by it.
  if (Buffer && OwnsBuffer) {
    void* p = Buffer;
    MemoryManager.FreeAndNillMem(p);
  }
  Buffer = nullptr;
}

void TABSPage::ResizeBuffer(Integer newSize) {
  if (!Buffer) throw EABSException(20038, "Invalid page buffer. Buffer is Nil");
  if (newSize < GetPageSize()) throw EABSException(20039, "Invalid page modification");
  if (OwnsBuffer) {
    void* p = Buffer;
    MemoryManager.ReallocMem(p, newSize);
    Buffer = static_cast<Byte*>(p);
    return;
  }
  auto* copy = static_cast<Byte*>(MemoryManager.AllocMem(newSize));
  std::memcpy(copy, Buffer, static_cast<std::size_t>(GetPageSize()));
  Buffer = copy;
  OwnsBuffer = true;
}

void TABSPage::BorrowBuffer(Byte* image) {
  FreeBuffer();
  Buffer = image;
  OwnsBuffer = false;
}

void TABSPage::RefreshIfChanged() {
  if (!PageManager->MultiUser || !PageManager->TracksChangeCounters()) return;
  const Integer stored = PageManager->ReadPageChangeCounter(PageNo);
  if (stored == PageCounterFreed || stored == GetChangeCounter())
    SetChangeCounter(stored);
  else
    PageManager->ReadPage(this);
}

bool TABSPage::GetSessionStamp(Integer session, Integer& stamp) const {
  const Int64 i = Int64{session} + 2;
  if (i < 0 || i >= static_cast<Int64>(SessionStamps.size())) return false;
  stamp = SessionStamps[static_cast<std::size_t>(i)].Value;
  return SessionStamps[static_cast<std::size_t>(i)].Set;
}

void TABSPage::SetSessionStamp(Integer session, Integer stamp) {
  const auto i = static_cast<std::size_t>(session + 2);
  if (SessionStamps.size() < i + 1) SessionStamps.resize(i + 1);
  SessionStamps[i] = Stamp{stamp, true};
}

Word TABSPage::GetPageType() const {
  Word type;
  std::memcpy(&type, Buffer + 8, 2);
  return type;
}

void TABSPage::SetPageType(Word type) { std::memcpy(Buffer + 8, &type, 2); }

bool TABSPage::HasMagic() const { return std::memcmp(Buffer, "ABSP", 4) == 0; }

Integer TABSPage::ReadInt(Integer offset) const {
  Integer v;
  std::memcpy(&v, Buffer + offset, 4);
  return v;
}

void TABSPage::WriteInt(Integer offset, Integer value) { std::memcpy(Buffer + offset, &value, 4); }
