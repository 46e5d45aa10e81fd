#include <algorithm>

#include "grid/editors/grid_platform.h"
#include "grid/grid/custom_grid_eh.h"
#include "grid/grid/db_grid_eh_utils.h"
#include "platform/data/data_set.h"
#include "platform/data/field.h"
#include "platform/classes/string_stream.h"
#include "platform/rtl/arith.h"
#include "platform/rtl/strings.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/graphics/picture.h"
#include "platform/ui/window/message_loop.h"

void SaveFontData(TFont* font, TFontDataEh& data) {
  data.Height = font->GetHeight();
  data.Pitch = font->GetPitch();
  data.Style = font->GetStyle();
  data.Charset = font->GetCharset();
  data.Name = font->GetName();
  data.Color = font->GetColor();
}

void RestoreFontData(const TFontDataEh& data, TFont* font) {
  if (font->GetHeight() != data.Height) font->SetHeight(data.Height);
  if (font->GetPitch() != data.Pitch) font->SetPitch(data.Pitch);
  if (font->GetStyle() != data.Style) font->SetStyle(data.Style);
  if (font->GetCharset() != data.Charset) font->SetCharset(data.Charset);
  if (font->GetName() != data.Name) font->SetName(data.Name);
  if (font->GetColor() != data.Color) font->SetColor(data.Color);
}

void SetRightToLeftCanvasMapping(TCanvas* canvas, bool on, Integer width, Integer height) {
  HDC dc = canvas->GetHandle();
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowOrgEx(dc, on ? width : 0, 0, nullptr);
  SetViewportExtEx(dc, width, height, nullptr);
  SetWindowExtEx(dc, on ? -width : width, height, nullptr);
}

bool MirroredDeviceRect(TCanvas* canvas, const TRect& logical, TRect& device) {
  HDC dc = canvas->GetHandle();
  SIZE extent{};
  if (GetMapMode(dc) != MM_ANISOTROPIC || !GetWindowExtEx(dc, &extent) || extent.cx >= 0) return false;
  POINT corners[2] = {POINT{logical.left, logical.top}, POINT{logical.right, logical.bottom}};
  LPtoDP(dc, corners, 2);
  device = TRect{std::min(corners[0].x, corners[1].x), corners[0].y, std::max(corners[0].x, corners[1].x),
                 corners[1].y};
  return true;
}

bool AllFieldsCanModify(const std::vector<TField*>& fields) {
  return std::all_of(fields.begin(), fields.end(), [](TField* f) { return f->CanModify(); });
}

TMessage MakeMessageRecord(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT result) {
  TMessage m;
  m.Msg = msg;
  m.WParam = wParam;
  m.LParam = lParam;
  m.Result = result;
  return m;
}

void RaiseInvalidGridOperation(const AnsiString& message) { throw EInvalidGridOperationEh(message); }

void DiscardPendingMessage(HWND window, UINT msg) {
  MSG m{};
  if (PeekMessage(&m, window, msg, msg, PM_REMOVE) && m.message == WM_QUIT)
    PostQuitMessage(static_cast<int>(m.wParam));
}

void InvalidateGridRow(TCustomGridEh* grid, Integer row) {
  for (Integer col = 0; col < grid->GetColCount(); ++col) grid->InvalidateCell(col, row);
}

bool MeasureCellText(UINT flags, TCanvas* canvas, Integer margin, Integer& height, Integer& width, bool wordWrap,
                     const TRect& rect, const AnsiString& text, Integer topMargin) {
  const Integer available = std::max<Integer>(rect.right - rect.left - margin - 2, 1);
  RECT r{0, 0, available, 0};
  const UINT format = flags | DT_CALCRECT | DT_NOPREFIX | (wordWrap ? DT_WORDBREAK : DT_SINGLELINE);
  canvas->RequiredState(csHandleValid | csFontValid);  // measured in the canvas's font, not the DC's last
  WinDrawText(canvas->GetHandle(), text, static_cast<int>(text.size()), r, format);
  width = r.right - r.left;
  height = r.bottom - r.top;
  return width > available || height > rect.bottom - rect.top - topMargin + 1;
}

bool LookupFieldIsReadOnly(TField* field) {
  if (field->GetReadOnly()) return true;
  if (field->GetFieldKind() != fkLookup || field->KeyFields.empty()) return false;
  TDataSet* dataSet = field->GetDataSet();
  if (dataSet == nullptr) return true;
  // Key fields that are not found do not make the field editable.
  const AnsiString& names = field->KeyFields;
  size_t start = 0;
  while (start <= names.size()) {
    const size_t end = std::min(names.find(';', start), names.size());
    TField* key = dataSet->FindField(names.substr(start, end - start));
    if (key != nullptr && !key->GetReadOnly()) return false;
    start = end + 1;
  }
  return true;
}

std::vector<TField*> LookupKeyFieldsOf(TField* field) {
  TDataSet* dataSet = field->GetDataSet();
  if (dataSet == nullptr || field->KeyFields.empty()) return {};
  std::vector<TField*> keys;
  const AnsiString& names = field->KeyFields;
  size_t start = 0;
  while (start <= names.size()) {
    const size_t end = std::min(names.find(';', start), names.size());
    TField* key = dataSet->FindField(Trim(names.substr(start, end - start)));
    if (key == nullptr) return {};
    keys.push_back(key);
    start = end + 1;
  }
  return keys;
}

std::unique_ptr<TGraphic> LoadFieldGraphic(TField* field) {
  if (field == nullptr || !field->IsBlob() || field->IsNull()) return nullptr;
  const AnsiString bytes = field->GetAsString();
  const TGraphicClass kind = TPicture::GraphicClassOfData(bytes);
  if (kind.IsNull()) return nullptr;
  std::unique_ptr<TGraphic> graphic = kind.Create();
  try {
    TStringStream stream(bytes);
    graphic->LoadFromStream(stream);
  } catch (const Exception&) {
    return nullptr;
  }
  if (graphic->GetEmpty()) return nullptr;
  return graphic;
}

TRect FitPictureRect(Integer width, Integer height, const TRect& rect) {
  const Integer cellWidth = rect.right - rect.left;
  const Integer cellHeight = rect.bottom - rect.top;
  Integer w = width;
  Integer h = height;
  if (cellWidth > 0 && cellHeight > 0 && (width > cellWidth || height > cellHeight)) {
    const double xRatio = static_cast<double>(width) / cellWidth;
    const double yRatio = static_cast<double>(height) / cellHeight;
    if (xRatio >= yRatio) {
      w = cellWidth;
      h = static_cast<Integer>(Round(height / xRatio));
    } else {
      h = cellHeight;
      w = static_cast<Integer>(Round(width / yRatio));
    }
  }
  const Integer left = rect.left + (cellWidth - w) / 2;
  const Integer top = rect.top + (cellHeight - h) / 2;
  return TRect{left, top, left + w, top + h};
}
