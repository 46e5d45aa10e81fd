// The window, drawing, locale and variant calls of the grid library, gathered in one
// module of stateless free functions. Each passes its arguments and its result through
// unchanged unless its comment says otherwise; none raises except VariantArrayRedim.
#pragma once

#include <array>
#include <vector>

#include "platform/rtl/types.h"
#include "platform/rtl/variant.h"
#include "platform/data/db_types.h"
#include "platform/ui/base/wintypes.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/gdi/gdi.h"

class TBitmap;
class TDataSet;
struct TPropInfo;

// A set of 256 ordinals: bit n mod 32 of word n div 32.
using TByteSet = std::array<std::uint32_t, 8>;
bool ByteInSet(Byte value, const TByteSet& set);

// Copies message, parameters and result from source to dest; the second form takes the
// source as a message record at that address.
void CopyMessageRecord(const TMessage& source, TMessage& dest);
void CopyMessageRecord(const void* source, TMessage& dest);

// The data set's own comparison of two bookmarks: negative, 0 or positive.
Integer DataSetCompareBookmarks(TDataSet* dataSet, const TBookmarkStr& b1, const TBookmarkStr& b2);

// The data set of the data source that object's class-kind property prop holds; nullptr
// for no property, another kind of property, a value that is not a data source, and when
// reading the property raises (the error is swallowed).
TDataSet* DataSetFromDataSourceProp(TObject* object, const TPropInfo* prop);

int WinDrawText(HDC dc, const AnsiString& text, int length, RECT& r, UINT format);
// DrawTextEx on a copy of params (the caller's record is left as it was).
int WinDrawTextEx(HDC dc, const AnsiString& text, int length, RECT& r, UINT format, DRAWTEXTPARAMS params);
BOOL WinExtTextOut(HDC dc, int x, int y, UINT options, const RECT* clip, const AnsiString& text, int length);
UINT WinGetOutlineTextMetrics(HDC dc, UINT size, OUTLINETEXTMETRIC* buffer);
LRESULT WinSendMessage(HWND wnd, UINT msg, WPARAM wParam, void* lParam);
// Sends text, null-terminated, as LPARAM.
LRESULT WinSendTextMessage(HWND wnd, UINT msg, WPARAM wParam, const AnsiString& text);
BOOL WinInvalidateRect(HWND wnd, const RECT* r, BOOL erase);
BOOL WinValidateRect(HWND wnd, const RECT* r);
BOOL WinScrollWindow(HWND wnd, int dx, int dy, const RECT* scroll, const RECT* clip);
// ScrollWindowEx without the update-rectangle output.
int WinScrollWindowEx(HWND wnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, UINT flags);
// LPtoDP of the rectangle's two corners.
BOOL WinLPtoDP(HDC dc, RECT& r);
HRGN WinCreatePolygonRgn(const std::vector<POINT>& points, int fillMode);
BOOL WinSystemParametersInfo(UINT action, UINT param, void* buffer, UINT update);
// Bitmaps from resources: there are no bitmap resources in modules here, neither the
// program's nor the system's, so WinLoadBitmap answers no bitmap (nullptr) and
// LoadBitmapFromResource leaves the bitmap as it is.
HBITMAP WinLoadBitmap(void* instance, const char* name);
void LoadBitmapFromResource(TBitmap* bitmap, void* instance, const AnsiString& name);
// EM_GETSEL of the edit window: the selection's start and end.
void WinGetEditSelection(HWND edit, Integer& start, Integer& end);

// Locale-aware (double-byte safe) case mapping and comparison.
AnsiString LocaleUpperCase(const AnsiString& s);
AnsiString LocaleLowerCase(const AnsiString& s);
Integer LocaleCompareStr(const AnsiString& a, const AnsiString& b);
Integer LocaleCompareText(const AnsiString& a, const AnsiString& b);

// Changes the high bound of a one-dimensional variant array (raises as VarArrayRedim).
void VariantArrayRedim(Variant& array, Integer high);

// Sets r to (0, 0, 0, 0).
void ClearRect(RECT& r);
