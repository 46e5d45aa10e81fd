#include "platform/ui/window/clipboard.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/rtl/bulk_memory.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/gbk.h"
#include "platform/rtl/strings.h"
#include "platform/ui/base/messages.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/window/message_loop.h"

struct GlobalBlock {
  BYTE* bytes = nullptr;  // from bulk::Allocate with size: zeroed when new, so zeroing a
  std::size_t size = 0;   // block costs nothing where it counts
  ~GlobalBlock() { bulk::Free(bytes, size); }
};

HGLOBAL GlobalAlloc(UINT, std::size_t size) {
  auto block = std::unique_ptr<GlobalBlock>(new (std::nothrow) GlobalBlock);
  if (block == nullptr) return nullptr;
  if (size > 0) {
    block->bytes = static_cast<BYTE*>(bulk::Allocate(size, true));
    if (block->bytes == nullptr) return nullptr;
  }
  block->size = size;
  return block.release();  // owned by the caller until GlobalFree
}

HGLOBAL GlobalReAlloc(HGLOBAL block, std::size_t size, UINT flags) {
  if (block == nullptr) return nullptr;
  if (size == 0) {
    bulk::Free(block->bytes, block->size);
    block->bytes = nullptr;
    block->size = 0;
    return block;
  }
  // Large blocks are moved by the system's page tables rather than copied.
  auto* grown = static_cast<BYTE*>(block->bytes != nullptr ? bulk::Reallocate(block->bytes, block->size, size)
                                                           : bulk::Allocate(size, true));
  if (grown == nullptr) return nullptr;
  if ((flags & GMEM_ZEROINIT) && size > block->size) std::memset(grown + block->size, 0, size - block->size);
  block->bytes = grown;
  block->size = size;
  return block;
}

void* GlobalLock(HGLOBAL block) {
  if (block == nullptr) return nullptr;
  // An empty block still answers a valid address, as a zero-size allocation does.
  static BYTE empty = 0;
  return block->size == 0 ? &empty : block->bytes;
}

// Blocks never move, so unlocking has nothing to do; FALSE says no lock is left.
BOOL GlobalUnlock(HGLOBAL) { return FALSE; }

std::size_t GlobalSize(HGLOBAL block) { return block != nullptr ? block->size : 0; }

HGLOBAL GlobalFree(HGLOBAL block) {
  delete block;
  return nullptr;
}

namespace {

HGLOBAL BlockOf(const void* data, std::size_t size) {
  HGLOBAL h = GlobalAlloc(GHND, size);
  if (h != nullptr && size > 0) std::memcpy(GlobalLock(h), data, size);
  return h;
}

// The bytes of a block up to (not including) the first terminator of unit size.
template <typename Char>
std::basic_string<Char> TextOfBlock(HGLOBAL h) {
  std::basic_string<Char> out;
  if (h == nullptr) return out;
  const std::size_t n = GlobalSize(h) / sizeof(Char);
  const auto* p = static_cast<const Char*>(GlobalLock(h));
  std::size_t len = 0;
  while (len < n && p[len] != 0) ++len;
  out.assign(p, len);
  return out;
}

struct Slot {
  UINT format = 0;
  HANDLE data = nullptr;     // nullptr: promised by the owner, rendered when first asked for
  bool synthesized = false;  // made from another text format on demand
  bool deferred = false;     // data nullptr: the system clipboard holds it (the backend fetches it)
};

// Set as the store goes at the end of the process: the system clipboard may still ask for
// a promised format then (a clipboard manager saving it), and gets nothing.
bool storeGone = false;

// The store. Everything runs on the GUI thread.
struct Store {
  std::vector<Slot> slots;              // in the order they were set
  std::vector<AnsiString> registered;   // name of format CF_REGISTERED_FIRST + i
  bool open = false;
  HWND openWindow = nullptr;
  HWND owner = nullptr;
  bool changed = false;                 // set since OpenClipboard
  bool rendering = false;               // the owner is being asked to render promised formats
  DWORD sequence = 1;
  std::unique_ptr<ClipboardBackend> backend;
  std::uint64_t seenChange = 0;         // the backend's change count last pulled or pushed
  bool seenValid = false;

  // At the end of the process only the byte blocks are freed: bitmaps belong to the drawing
  // layer's tables, which may be gone by now.
  ~Store() {
    storeGone = true;
    for (Slot& s : slots)
      if (s.format != CF_BITMAP && s.format != CF_PALETTE) GlobalFree(static_cast<HGLOBAL>(s.data));
  }
};

// The process-wide clipboard contents.
Store& TheStore() {
  static Store s;
  return s;
}

void FreeHandle(UINT format, HANDLE data) {
  if (data == nullptr) return;
  if (format == CF_BITMAP || format == CF_PALETTE)
    DeleteObject(static_cast<HGDIOBJ>(data));
  else
    GlobalFree(static_cast<HGLOBAL>(data));
}

void FreeAll() {
  for (Slot& s : TheStore().slots) FreeHandle(s.format, s.data);
  TheStore().slots.clear();
}

Slot* Find(UINT format) {
  for (Slot& s : TheStore().slots)
    if (s.format == format) return &s;
  return nullptr;
}

// Both text formats carry the same text: GBK for CF_TEXT and CF_OEMTEXT.
bool IsAnsiText(UINT f) { return f == CF_TEXT || f == CF_OEMTEXT; }

Slot* FindReal(UINT format) {
  for (Slot& s : TheStore().slots)
    if (s.format == format && !s.synthesized) return &s;
  return nullptr;
}

Slot* TextSource(UINT wanted) {
  if (IsAnsiText(wanted)) {
    if (Slot* s = FindReal(CF_TEXT)) return s;
    if (Slot* s = FindReal(CF_OEMTEXT)) return s;
    return FindReal(CF_UNICODETEXT);
  }
  if (wanted == CF_UNICODETEXT) {
    if (Slot* s = FindReal(CF_UNICODETEXT)) return s;
    if (Slot* s = FindReal(CF_TEXT)) return s;
    return FindReal(CF_OEMTEXT);
  }
  return nullptr;
}

ClipboardEntry EntryOf(const Slot& s) {
  ClipboardEntry e;
  e.Format = s.format;
  e.Name = ClipboardFormatName(s.format);
  if (s.format == CF_BITMAP) {
    auto bmp = static_cast<HBITMAP>(s.data);
    BITMAP bm;
    if (GetObject(bmp, sizeof bm, &bm) == 0) return e;
    e.Width = bm.bmWidth;
    e.Height = bm.bmHeight;
    e.Pixels.assign(static_cast<std::size_t>(bm.bmWidth) * bm.bmHeight, 0);
    BITMAPINFO bi;
    bi.bmiHeader.biWidth = bm.bmWidth;
    bi.bmiHeader.biHeight = -bm.bmHeight;
    bi.bmiHeader.biBitCount = 32;
    HDC dc = CreateCompatibleDC(nullptr);
    GetDIBits(dc, bmp, 0, static_cast<UINT>(bm.bmHeight), e.Pixels.data(), &bi, DIB_RGB_COLORS);
    DeleteDC(dc);
    for (auto& p : e.Pixels) p |= 0xFF000000u;
    return e;
  }
  if (s.format == CF_PALETTE) return e;
  if (s.data == nullptr) {
    e.Promised = true;
    return e;
  }
  auto h = static_cast<HGLOBAL>(s.data);
  const auto* p = static_cast<const BYTE*>(GlobalLock(h));
  e.Bytes.assign(p, p + GlobalSize(h));  // the one copy: the backend takes these bytes over
  return e;
}

bool Render(UINT format);

void Push() {
  Store& st = TheStore();
  if (st.backend == nullptr) return;
  // What another program's data this store still points to is taken over now: the system
  // clipboard will be ours.
  std::vector<UINT> deferred;
  for (const Slot& s : st.slots)
    if (s.deferred) deferred.push_back(s.format);
  for (UINT format : deferred) Render(format);
  std::erase_if(st.slots, [](const Slot& s) { return s.deferred; });
  std::vector<ClipboardEntry> entries;
  for (const Slot& s : st.slots)
    if (!s.synthesized) entries.push_back(EntryOf(s));
  st.backend->Write(std::move(entries));
  st.seenChange = st.backend->ChangeCount();
  st.seenValid = true;
}

// Takes the system clipboard's contents when it changed since we last looked.
void Pull() {
  Store& st = TheStore();
  if (st.backend == nullptr) return;
  const std::uint64_t now = st.backend->ChangeCount();
  if (st.seenValid && now == st.seenChange) return;
  st.seenChange = now;
  st.seenValid = true;
  std::vector<ClipboardEntry> entries = st.backend->Read();
  FreeAll();
  st.owner = nullptr;
  ++st.sequence;
  for (ClipboardEntry& e : entries) {
    UINT format = e.Format;
    if (!e.Name.empty()) format = RegisterClipboardFormat(e.Name.c_str());
    if (e.Deferred) {
      st.slots.push_back({format, nullptr, false, true});
      continue;
    }
    HANDLE data = nullptr;
    if (format == CF_BITMAP) {
      if (e.Width <= 0 || e.Height <= 0) continue;
      HBITMAP bmp = CreateBitmap(e.Width, e.Height, 1, 32, e.Pixels.data());
      data = bmp;
    } else {
      data = BlockOf(e.Bytes.data(), e.Bytes.size());
    }
    if (data != nullptr) st.slots.push_back({format, data, false});
  }
}

// Asks the owner to render format when it only promised it; true when its data is there.
// The owner answers WM_RENDERFORMAT with SetClipboardData, which fills the promise
// without counting as a change of the contents.
bool Render(UINT format) {
  Store& st = TheStore();
  Slot* s = FindReal(format);
  if (s == nullptr) return false;
  if (s->data != nullptr) return true;
  if (s->deferred) {
    // Another program's data, transferred now that a reader wants it.
    if (st.backend == nullptr) return false;
    ClipboardEntry e;
    e.Format = format;
    e.Name = ClipboardFormatName(format);
    if (!e.Name.empty()) e.Format = 0;
    std::vector<BYTE> bytes;
    if (!st.backend->Fetch(e, bytes)) return false;
    s = FindReal(format);
    if (s == nullptr || !s->deferred) return s != nullptr && s->data != nullptr;
    s->data = BlockOf(bytes.data(), bytes.size());
    s->deferred = s->data == nullptr;
    return s->data != nullptr;
  }
  if (st.rendering || st.owner == nullptr || !IsWindow(st.owner)) return false;
  st.rendering = true;
  try {
    SendMessage(st.owner, WM_RENDERFORMAT, format, 0);
  } catch (...) {
    st.rendering = false;
    throw;
  }
  st.rendering = false;
  s = FindReal(format);
  return s != nullptr && s->data != nullptr;
}

}  // namespace

UINT RegisterClipboardFormat(const char* name) {
  if (name == nullptr || *name == '\0') return 0;
  auto& reg = TheStore().registered;
  for (std::size_t i = 0; i < reg.size(); ++i)
    if (SameText(reg[i], name)) return CF_REGISTERED_FIRST + static_cast<UINT>(i);
  reg.emplace_back(name);
  return CF_REGISTERED_FIRST + static_cast<UINT>(reg.size() - 1);
}

AnsiString ClipboardFormatName(UINT format) {
  auto& reg = TheStore().registered;
  if (format < CF_REGISTERED_FIRST || format - CF_REGISTERED_FIRST >= reg.size()) return AnsiString();
  return reg[format - CF_REGISTERED_FIRST];
}

int GetClipboardFormatName(UINT format, char* buffer, int maxCount) {
  const AnsiString name = ClipboardFormatName(format);
  if (buffer == nullptr || maxCount <= 0 || name.empty()) return 0;
  const int n = std::min<int>(static_cast<int>(name.size()), maxCount - 1);
  std::memcpy(buffer, name.data(), static_cast<std::size_t>(n));
  buffer[n] = '\0';
  return n;
}

BOOL OpenClipboard(HWND owner) {
  Store& st = TheStore();
  if (st.open) return FALSE;
  st.open = true;
  st.openWindow = owner;
  st.changed = false;
  Pull();
  return TRUE;
}

BOOL CloseClipboard() {
  Store& st = TheStore();
  if (!st.open) return FALSE;
  st.open = false;
  st.openWindow = nullptr;
  if (st.changed) Push();
  st.changed = false;
  return TRUE;
}

BOOL EmptyClipboard() {
  Store& st = TheStore();
  if (!st.open) return FALSE;
  FreeAll();
  st.owner = st.openWindow;
  st.changed = true;
  ++st.sequence;
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  Store& st = TheStore();
  if (st.rendering && data != nullptr) {
    // The owner keeping a promise: the contents stay the same ones.
    if (Slot* promised = FindReal(format); promised != nullptr && promised->data == nullptr) {
      promised->data = data;
      return data;
    }
  }
  if (!st.open || format == 0) return nullptr;
  if (Slot* old = Find(format)) {
    FreeHandle(old->format, old->data);
    old->data = data;
    old->synthesized = false;
  } else {
    st.slots.push_back({format, data, false});
  }
  // A text set anew invalidates what was made from the previous one.
  if (IsAnsiText(format) || format == CF_UNICODETEXT) {
    std::erase_if(st.slots, [](Slot& s) {
      if (!s.synthesized) return false;
      FreeHandle(s.format, s.data);
      return true;
    });
  }
  st.changed = true;
  ++st.sequence;
  return data;
}

HANDLE GetClipboardData(UINT format) {
  Store& st = TheStore();
  if (!st.open) return nullptr;
  if (Slot* s = Find(format)) {
    if (s->data == nullptr && !Render(format)) return nullptr;
    return Find(format)->data;
  }
  Slot* src = TextSource(format);
  if (src == nullptr) return nullptr;
  if (src->data == nullptr) {
    const UINT from = src->format;
    if (!Render(from)) return nullptr;
    src = FindReal(from);
  }
  HGLOBAL made = nullptr;
  if (format == CF_UNICODETEXT) {
    WideString w = AnsiToWide(TextOfBlock<char>(static_cast<HGLOBAL>(src->data)));
    made = BlockOf(w.c_str(), (w.size() + 1) * sizeof(char16_t));
  } else {
    AnsiString a = src->format == CF_UNICODETEXT ? WideToAnsi(TextOfBlock<char16_t>(static_cast<HGLOBAL>(src->data)))
                                                 : TextOfBlock<char>(static_cast<HGLOBAL>(src->data));
    made = BlockOf(a.c_str(), a.size() + 1);
  }
  if (made == nullptr) return nullptr;
  st.slots.push_back({format, made, true});
  return made;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  Pull();
  if (Find(format) != nullptr) return TRUE;
  return TextSource(format) != nullptr ? TRUE : FALSE;
}

int CountClipboardFormats() {
  Pull();
  int n = 0;
  for (const Slot& s : TheStore().slots)
    if (!s.synthesized) ++n;
  return n;
}

UINT EnumClipboardFormats(UINT format) {
  auto& slots = TheStore().slots;
  bool take = format == 0;
  for (const Slot& s : slots) {
    if (s.synthesized) continue;
    if (take) return s.format;
    if (s.format == format) take = true;
  }
  return 0;
}

bool RenderClipboardEntry(UINT format, DWORD sequence, const std::function<void(const BYTE*, std::size_t)>& take) {
  if (storeGone) return false;
  Store& st = TheStore();
  if (st.sequence != sequence || format == CF_BITMAP || format == CF_PALETTE || !Render(format)) return false;
  auto h = static_cast<HGLOBAL>(FindReal(format)->data);
  take(static_cast<const BYTE*>(GlobalLock(h)), GlobalSize(h));
  return true;
}

bool RenderClipboardEntry(UINT format, DWORD sequence, std::vector<BYTE>& bytes) {
  return RenderClipboardEntry(format, sequence, [&](const BYTE* p, std::size_t size) { bytes.assign(p, p + size); });
}

namespace {

bool IsPromise(const Slot& s) { return s.data == nullptr && !s.synthesized && !s.deferred; }

// Sends WM_RENDERALLFORMATS to window when it owns the clipboard and has promises left.
bool AskOwnerToRenderAll(HWND window) {
  Store& st = TheStore();
  if (window == nullptr || st.owner != window || st.rendering) return false;
  if (std::none_of(st.slots.begin(), st.slots.end(), IsPromise)) return true;
  st.rendering = true;
  try {
    SendMessage(window, WM_RENDERALLFORMATS, 0, 0);
  } catch (...) {
    st.rendering = false;
    throw;
  }
  st.rendering = false;
  return true;
}

}  // namespace

void RenderPromisedClipboardFormats(HWND owner) {
  if (storeGone) return;
  AskOwnerToRenderAll(owner);
}

void ClipboardOwnerDestroying(HWND window) {
  if (storeGone) return;  // windows may go after the store at the end of the process
  if (!AskOwnerToRenderAll(window)) return;
  // A promise the owner left unkept can be kept by no one now.
  std::erase_if(TheStore().slots, IsPromise);
  TheStore().owner = nullptr;
}

HWND GetClipboardOwner() { return TheStore().owner; }
HWND GetOpenClipboardWindow() { return TheStore().open ? TheStore().openWindow : nullptr; }
DWORD GetClipboardSequenceNumber() { return TheStore().sequence; }

std::unique_ptr<ClipboardTextReader> OpenClipboardTextReader() {
  Store& st = TheStore();
  if (!st.open || st.backend == nullptr) return nullptr;
  Slot* s = TextSource(CF_UNICODETEXT);
  if (s == nullptr || !s->deferred) return nullptr;
  return st.backend->OpenTextReader();
}

std::unique_ptr<ClipboardBackend> InstallClipboardBackend(std::unique_ptr<ClipboardBackend> backend) {
  Store& st = TheStore();
  std::unique_ptr<ClipboardBackend> previous = std::move(st.backend);
  st.backend = std::move(backend);
  st.seenValid = false;
  return previous;
}

// ---------------------------------------------------------------------------------------
// TClipboard

void TClipboard::Open() {
  if (openRefCount_ == 0) {
    if (!OpenClipboard(nullptr)) throw EClipboardException(clipmsg::SCannotOpenClipboard);
    emptied_ = false;
  }
  ++openRefCount_;
}

void TClipboard::Close() {
  if (openRefCount_ == 0) return;
  if (--openRefCount_ == 0) CloseClipboard();
}

void TClipboard::Clear() {
  Open();
  try {
    EmptyClipboard();
  } catch (...) {
    Close();
    throw;
  }
  Close();
}

void TClipboard::Adding() {
  if (openRefCount_ != 0 && !emptied_) {
    Clear();
    emptied_ = true;
  }
}

bool TClipboard::HasFormat(UINT format) { return IsClipboardFormatAvailable(format) != FALSE; }

Integer TClipboard::GetFormatCount() { return CountClipboardFormats(); }

UINT TClipboard::GetFormats(Integer index) {
  Open();
  UINT f = 0;
  for (Integer i = 0; i <= index; ++i) {
    f = EnumClipboardFormats(f);
    if (f == 0) break;
  }
  Close();
  return f;
}

AnsiString TClipboard::GetAsText() {
  Open();
  AnsiString text = TextOfBlock<char>(static_cast<HGLOBAL>(GetClipboardData(CF_TEXT)));
  Close();
  return text;
}

void TClipboard::SetAsText(const AnsiString& value) { SetTextBuf(value.c_str()); }

Integer TClipboard::GetTextBuf(char* buffer, Integer bufSize) {
  if (buffer == nullptr || bufSize <= 0) return 0;
  const AnsiString text = GetAsText();
  // Never end the copy between the two bytes of a character.
  std::size_t n = 0;
  const std::size_t room = static_cast<std::size_t>(bufSize - 1);
  while (n < text.size()) {
    const std::size_t len = CharSizeAt(text, n);
    if (n + len > room) break;
    n += len;
  }
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<Integer>(n);
}

void TClipboard::SetTextBuf(const char* buffer) {
  const std::size_t n = buffer != nullptr ? std::strlen(buffer) : 0;
  SetAsHandle(CF_TEXT, reinterpret_cast<TClipboardData>(BlockOf(buffer != nullptr ? buffer : "", n + 1)));
}

TClipboardData TClipboard::GetAsHandle(UINT format) {
  Open();
  auto h = reinterpret_cast<TClipboardData>(GetClipboardData(format));
  Close();
  return h;
}

void TClipboard::SetAsHandle(UINT format, TClipboardData value) {
  Open();
  try {
    Adding();
    SetClipboardData(format, reinterpret_cast<HANDLE>(value));
  } catch (...) {
    Close();
    throw;
  }
  Close();
}

TClipboard* Clipboard() {
  static std::unique_ptr<TClipboard> instance = std::make_unique<TClipboard>();
  return instance.get();
}
