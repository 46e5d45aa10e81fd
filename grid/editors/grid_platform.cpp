#include "grid/editors/grid_platform.h"

#include <cstring>

#include "platform/classes/properties.h"
#include "platform/data/data_set.h"
#include "platform/data/data_source.h"
#include "platform/rtl/collation.h"
#include "platform/rtl/strings.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/native/edit.h"
#include "platform/ui/window/paint.h"

bool ByteInSet(Byte value, const TByteSet& set) { return (set[value / 32] >> (value % 32)) & 1u; }

void CopyMessageRecord(const TMessage& source, TMessage& dest) { dest = source; }
void CopyMessageRecord(const void* source, TMessage& dest) { std::memcpy(&dest, source, sizeof(TMessage)); }

Integer DataSetCompareBookmarks(TDataSet* dataSet, const TBookmarkStr& b1, const TBookmarkStr& b2) {
  auto mark = [](const TBookmarkStr& b) { return b.empty() ? nullptr : const_cast<char*>(b.data()); };
  return dataSet->CompareBookmarks(mark(b1), mark(b2));
}

TDataSet* DataSetFromDataSourceProp(TObject* object, const TPropInfo* prop) {
  if (object == nullptr || prop == nullptr || prop->Kind != tkClass || !prop->GetObject) return nullptr;
  try {
    auto* source = dynamic_cast<TDataSource*>(prop->GetObject(object));
    return source != nullptr ? source->GetDataSet() : nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
}

int WinDrawText(HDC dc, const AnsiString& text, int length, RECT& r, UINT format) {
  return DrawText(dc, text.c_str(), length, &r, format);
}

int WinDrawTextEx(HDC dc, const AnsiString& text, int length, RECT& r, UINT format, DRAWTEXTPARAMS params) {
  AnsiString copy = text;  // DrawTextEx may write an ellipsis into its buffer
  return DrawTextEx(dc, copy.data(), length, &r, format, &params);
}

BOOL WinExtTextOut(HDC dc, int x, int y, UINT options, const RECT* clip, const AnsiString& text, int length) {
  return ExtTextOut(dc, x, y, options, clip, text.c_str(), static_cast<UINT>(length), nullptr);
}

UINT WinGetOutlineTextMetrics(HDC dc, UINT size, OUTLINETEXTMETRIC* buffer) {
  return GetOutlineTextMetrics(dc, size, buffer);
}

LRESULT WinSendMessage(HWND wnd, UINT msg, WPARAM wParam, void* lParam) {
  return SendMessage(wnd, msg, wParam, reinterpret_cast<LPARAM>(lParam));
}

LRESULT WinSendTextMessage(HWND wnd, UINT msg, WPARAM wParam, const AnsiString& text) {
  return SendMessage(wnd, msg, wParam, reinterpret_cast<LPARAM>(text.c_str()));
}

BOOL WinInvalidateRect(HWND wnd, const RECT* r, BOOL erase) { return InvalidateRect(wnd, r, erase); }
BOOL WinValidateRect(HWND wnd, const RECT* r) { return ValidateRect(wnd, r); }

BOOL WinScrollWindow(HWND wnd, int dx, int dy, const RECT* scroll, const RECT* clip) {
  return ScrollWindow(wnd, dx, dy, scroll, clip);
}

int WinScrollWindowEx(HWND wnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, UINT flags) {
  return ScrollWindowEx(wnd, dx, dy, scroll, clip, update, nullptr, flags);
}

BOOL WinLPtoDP(HDC dc, RECT& r) { return LPtoDP(dc, reinterpret_cast<POINT*>(&r), 2); }

HRGN WinCreatePolygonRgn(const std::vector<POINT>& points, int fillMode) {
  return CreatePolygonRgn(points.data(), static_cast<int>(points.size()), fillMode);
}

BOOL WinSystemParametersInfo(UINT action, UINT param, void* buffer, UINT update) {
  return SystemParametersInfoA(action, param, buffer, update);
}

// Executables here carry no bitmap resources and there are no system bitmaps to load by
// identifier: the load answers no bitmap and leaves the target as it was.
HBITMAP WinLoadBitmap(void*, const char*) { return nullptr; }
void LoadBitmapFromResource(TBitmap*, void*, const AnsiString&) {}

void WinGetEditSelection(HWND edit, Integer& start, Integer& end) {
  DWORD s = 0, e = 0;
  SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
  start = static_cast<Integer>(s);
  end = static_cast<Integer>(e);
}

AnsiString LocaleUpperCase(const AnsiString& s) { return AnsiUpperCase(s); }
AnsiString LocaleLowerCase(const AnsiString& s) { return AnsiLowerCase(s); }
Integer LocaleCompareStr(const AnsiString& a, const AnsiString& b) { return AnsiCompareStr(a, b); }
Integer LocaleCompareText(const AnsiString& a, const AnsiString& b) { return AnsiCompareText(a, b); }

void VariantArrayRedim(Variant& array, Integer high) { VarArrayRedim(array, high); }

void ClearRect(RECT& r) { r = RECT{0, 0, 0, 0}; }
