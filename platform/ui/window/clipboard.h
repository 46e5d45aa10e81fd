// The clipboard: the classic calls (OpenClipboard ... SetClipboardData, registered formats)
// over one process-wide store, the TClipboard object the class library reads and writes it
// through, and the movable memory blocks clipboard data travels in.
//
// Data is kept per format as a handle the clipboard owns once it is set: an HGLOBAL (a byte
// block) for every format except CF_BITMAP, whose handle is an HBITMAP. CF_TEXT (and its
// twin CF_OEMTEXT) is GBK text with its terminator; CF_UNICODETEXT is UTF-16 with its
// terminator. Either text format is synthesized from the other when only one was set.
//
// A ClipboardBackend bridges the store to the system clipboard: a change is written to it
// when the clipboard is closed, and reading after the system clipboard changed pulls its
// entries first. Without a backend installed the store is all there is (tests).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/classes/persistent.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/types.h"
#include "platform/ui/base/wintypes.h"
#include "platform/ui/window/window.h"

// ---- Movable memory blocks ----
struct GlobalBlock;
using HGLOBAL = GlobalBlock*;
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
// A block of size bytes (zero-filled); nullptr when size is negative or memory runs out.
HGLOBAL GlobalAlloc(UINT flags, std::size_t size);
// Resizes block to size bytes, keeping its first bytes (the new ones zeroed with
// GMEM_ZEROINIT); block on success, nullptr when memory runs out (block is unchanged).
// Its bytes may move: an address from GlobalLock is stale afterwards.
HGLOBAL GlobalReAlloc(HGLOBAL block, std::size_t size, UINT flags);
// The block's bytes (valid until GlobalFree); nullptr for nullptr.
void* GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
std::size_t GlobalSize(HGLOBAL block);
// Frees the block; returns nullptr on success (the classic convention).
HGLOBAL GlobalFree(HGLOBAL block);

// ---- Formats ----
constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_DIB = 8;
constexpr UINT CF_PALETTE = 9;
constexpr UINT CF_OEMTEXT = 7;
constexpr UINT CF_UNICODETEXT = 13;
// Registered formats are numbered from here.
constexpr UINT CF_REGISTERED_FIRST = 0xC000;

// The format registered under name (names compare without case); the same id for the same
// name. 0 for an empty name.
UINT RegisterClipboardFormat(const char* name);
// The registered name of format copied into buffer (terminated); its length, 0 for a
// predefined or unknown format.
int GetClipboardFormatName(UINT format, char* buffer, int maxCount);
AnsiString ClipboardFormatName(UINT format);

// ---- The classic calls ----
// Opens the clipboard for the window (nullptr: for the task). FALSE while it is open for
// another window.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// Frees every handle held and makes the opener the owner. REQUIRES: open.
BOOL EmptyClipboard();
// Puts data of format (the clipboard takes ownership); returns data, nullptr when the
// clipboard is not open. A format set twice keeps the later handle. Data nullptr promises
// the format: the owner (the window that emptied the clipboard) renders it when it is
// first asked for. While answering WM_RENDERFORMAT or WM_RENDERALLFORMATS the owner keeps
// a promise with this call, open clipboard or not, and that is no change of the contents.
HANDLE SetClipboardData(UINT format, HANDLE data);
// The handle of format (owned by the clipboard), synthesizing text formats; nullptr when
// absent or the clipboard is not open. A promised format is first rendered by sending
// WM_RENDERFORMAT (format) to the owner; nullptr when it does not keep the promise.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
int CountClipboardFormats();
// The format after format in the order they were set (0 starts; 0 ends).
UINT EnumClipboardFormats(UINT format);
HWND GetClipboardOwner();
// Called as a window is destroyed: when it owns the clipboard and promised formats, it
// gets WM_RENDERALLFORMATS to keep every promise now; promises it leaves unkept are
// dropped, and the clipboard has no owner from then on.
void ClipboardOwnerDestroying(HWND window);
// When owner owns the clipboard and promised formats, it gets WM_RENDERALLFORMATS to keep
// them now (before something it would render them from changes); it stays the owner, and
// the contents stay the same ones.
void RenderPromisedClipboardFormats(HWND owner);
HWND GetOpenClipboardWindow();
// Increases with every change of the contents.
DWORD GetClipboardSequenceNumber();

// ---- The bridge to the system clipboard ----
// One format's data as it crosses to the system: bytes for byte-block formats (text with
// its terminator), pixels for CF_BITMAP.
struct ClipboardEntry {
  UINT Format = 0;
  AnsiString Name;                  // the registered name (empty for predefined formats)
  std::vector<BYTE> Bytes;          // byte-block formats
  bool Promised = false;            // rendered on demand: RenderClipboardEntry gives the bytes
  bool Deferred = false;            // from Read: the system holds the bytes until Fetch
  int Width = 0;                    // CF_BITMAP: size and top-down 0xAARRGGBB pixels
  int Height = 0;
  std::vector<std::uint32_t> Pixels;
};

// Another program's text on the system clipboard, read a piece at a time: a large transfer
// can be watched, and given up, while it runs.
class ClipboardTextReader {
 public:
  virtual ~ClipboardTextReader() = default;
  // Waits at most timeoutMs for more of the text and appends what came to text, as UTF-16
  // with CR LF line ends (a piece may end anywhere, even between CR and LF). True while
  // more may come; false once the text is whole or the transfer failed (Failed()).
  virtual bool Read(std::u16string& text, int timeoutMs) = 0;
  virtual bool Failed() const = 0;
  // Bytes received so far, and those the sender announced (0: not known).
  virtual std::size_t Received() const = 0;
  virtual std::size_t Expected() const = 0;
};

class ClipboardBackend {
 public:
  virtual ~ClipboardBackend() = default;
  // Replaces the system clipboard's contents with entries, taking their bytes over.
  virtual void Write(std::vector<ClipboardEntry> entries) = 0;
  // The system clipboard's contents, for the formats it can express. An entry may come
  // Deferred: its bytes are read (Fetch) only when a reader asks for them, so looking at
  // what the clipboard holds costs no transfer of what another program copied.
  virtual std::vector<ClipboardEntry> Read() = 0;
  // The bytes of a Deferred entry of the last Read (its Format and Name); false when the
  // system clipboard no longer gives them.
  virtual bool Fetch(const ClipboardEntry& /*entry*/, std::vector<BYTE>& /*bytes*/) { return false; }
  // A reader of the system clipboard's text in pieces, or nullptr when this backend reads
  // it only whole (through Fetch).
  virtual std::unique_ptr<ClipboardTextReader> OpenTextReader() { return nullptr; }
  // A number that changes whenever the system clipboard changes (other programs included).
  virtual std::uint64_t ChangeCount() = 0;
};
// The bytes of a byte-block format, rendering it first when promised, as long as the
// contents are still the ones of sequence (GetClipboardSequenceNumber when written); false
// when they changed since or the owner does not keep its promise. Needs no open clipboard:
// the backend asks as another program pastes.
bool RenderClipboardEntry(UINT format, DWORD sequence, std::vector<BYTE>& bytes);
// The same, handing the bytes to take where they lie (valid during the call only) rather
// than copying them: a reader that makes its own copy anyway saves one of a large block.
bool RenderClipboardEntry(UINT format, DWORD sequence, const std::function<void(const BYTE*, std::size_t)>& take);
// A reader of the clipboard's text in pieces when that text is another program's and still
// to be transferred, and the backend can read it so; nullptr when the text is at hand (or
// there is none): GetClipboardData(CF_UNICODETEXT) then gives it. REQUIRES: open.
std::unique_ptr<ClipboardTextReader> OpenClipboardTextReader();
// Installs backend (nullptr: the store alone) and returns the previous one.
std::unique_ptr<ClipboardBackend> InstallClipboardBackend(std::unique_ptr<ClipboardBackend> backend);

// ---- The class library's clipboard ----
// Clipboard data travels as a handle-sized value (an HBITMAP for CF_BITMAP).
using TClipboardData = std::uintptr_t;

class EClipboardException : public Exception {
 public:
  using Exception::Exception;
};

namespace clipmsg {
inline constexpr const char* SCannotOpenClipboard = "Cannot open clipboard";
}

class TClipboard : public TPersistent {
 public:
  TClipboard() = default;

  // Opens (nested calls count); EClipboardException "Cannot open clipboard" when another
  // window holds it open.
  void Open();
  void Close();
  // Empties the clipboard (opening it around the call when needed).
  void Clear();
  bool HasFormat(UINT format);
  Integer GetFormatCount();
  UINT GetFormats(Integer index);

  // CF_TEXT as one string (empty when there is none); setting replaces every format.
  AnsiString GetAsText();
  void SetAsText(const AnsiString& value);
  // The text up to bufSize - 1 bytes, terminated; returns the bytes copied.
  Integer GetTextBuf(char* buffer, Integer bufSize);
  void SetTextBuf(const char* buffer);

  // The handle of format (still owned by the clipboard); 0 when absent.
  TClipboardData GetAsHandle(UINT format);
  // Replaces the contents with data of format; the clipboard takes ownership.
  void SetAsHandle(UINT format, TClipboardData value);


 private:
  void Adding();  // empties the clipboard once per Open..Close
  Integer openRefCount_ = 0;  // nesting of Open
  bool emptied_ = false;      // the contents were emptied since Open
};

// The process-wide clipboard object (made on first use).
TClipboard* Clipboard();
