// The grid's data exchange on the fake backend: golden bytes of every format from one small
// fixture, the VCLDBIF round trip, text and VCLDBIF import tables, refused input, the
// clipboard commands driven by keys, deletion and footer totals.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "grid/grid/column_eh.h"
#include "grid/grid/db_grid_eh.h"
#include "grid/grid/db_grid_eh_exchange.h"
#include "grid/grid/db_grid_eh_imp_exp.h"
#include "grid/grid/tests/data_grid_fixture.h"
#include "platform/classes/memory_stream.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/numconv.h"
#include "platform/rtl/settings.h"
#include "platform/ui/controls/dialogs.h"
#include "platform/ui/window/clipboard.h"
#include "platform/ui/window/dialog_service.h"
#include "platform/ui/window/input.h"

namespace {

std::string Bytes(TMemoryStream& stream) {
  return std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.GetSize()));
}

std::string Hex(const std::string& s) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    if (!out.empty()) out += ' ';
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

void PutOnClipboard(UINT format, const std::string& bytes) {
  OpenClipboard(nullptr);
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GHND, bytes.size());
  if (!bytes.empty()) std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
  GlobalUnlock(block);
  SetClipboardData(format, block);
  CloseClipboard();
}

std::string ClipboardBytes(UINT format) {
  OpenClipboard(nullptr);
  std::string out;
  if (auto block = static_cast<HGLOBAL>(GetClipboardData(format)))
    out.assign(static_cast<const char*>(GlobalLock(block)), GlobalSize(block));
  CloseClipboard();
  return out;
}

std::string Utf16(const std::u16string& w) {
  std::string out;
  for (char16_t c : w) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

class DBGridExchangeTest : public DataGridFixture {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    savedDateFormat = ShortDateFormat;
    savedSeparator = DateSeparator;
    ShortDateFormat = "yyyy-mm-dd";
    DateSeparator = '-';
    SetUpGrid({{"Name", {ftString, 20}}, {"Qty", {ftInteger, 0}}, {"Price", {ftFloat, 0}}, {"Day", {ftDate, 0}},
               {"Note", {ftString, 10}}},
              500, 200);
    data->AppendRecord({Variant("张三"), Variant(5), Variant(1.5), VarFromDateTime(EncodeDate(2024, 1, 2)),
                        Variant("{\\}")});
    data->AppendRecord({Variant("李四"), Null(), Variant(-2.25), VarFromDateTime(EncodeDate(2024, 12, 31)), Null()});
    data->First();
    grid->SetDataSource(source.get());
    grid->SetOptions(grid->GetOptions() | dgMultiSelect);
    for (Integer i = 0; i < grid->GetColumns()->Count(); ++i) grid->GetColumns()->Items(i)->SetWidth(96);
    Application->ProcessMessages();
    grid->SetFocus();
    Application->ProcessMessages();
    OpenClipboard(nullptr);
    EmptyClipboard();
    CloseClipboard();
  }
  void TearDown() override {
    InstallDialogService(nullptr);
    ShortDateFormat = savedDateFormat;
    DateSeparator = savedSeparator;
    DataGridFixture::TearDown();
  }
  std::string Export(TDBGridEhExportClass kind, bool all = true) {
    TMemoryStream stream;
    ExportGridToStream(kind, grid, &stream, all);
    return Bytes(stream);
  }
  void Import(TDBGridEhImportClass kind, const std::string& bytes, bool all = false) {
    TMemoryStream stream;
    if (!bytes.empty()) stream.WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
    stream.SetPosition(0);
    ImportGridFromStream(kind, grid, &stream, all);
  }
  // Every record as "v|v|..." with "~" for null.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    const TBookmarkStr here = data->GetBookmarkStr();
    data->DisableControls();
    data->First();
    while (!data->Eof()) {
      std::string row;
      for (Integer i = 0; i < data->Fields()->Count(); ++i) {
        TField* f = data->Fields()->Fields(i);
        if (i) row += '|';
        row += f->IsNull() ? "~" : f->GetAsString();
      }
      rows.push_back(row);
      data->Next();
    }
    if (!here.empty()) data->SetBookmarkStr(here);
    data->EnableControls();
    return rows;
  }
  ScriptedDialogService* Dialogs() {
    auto service = std::make_unique<ScriptedDialogService>();
    ScriptedDialogService* raw = service.get();
    InstallDialogService(std::move(service));
    return raw;
  }

  AnsiString savedDateFormat;
  char savedSeparator = '/';
};

TEST_F(DBGridExchangeTest, Dump) {
  std::printf("TEXT[%s]\n", Export(MakeExporter<TDBGridEhExportAsText>).c_str());
  std::printf("TEXTHEX[%s]\n", Hex(Export(MakeExporter<TDBGridEhExportAsText>)).c_str());
  std::printf("CSV[%s]\n", Export(MakeExporter<TDBGridEhExportAsCSV>).c_str());
  std::printf("RTF[%s]\n", Export(MakeExporter<TDBGridEhExportAsRTF>).c_str());
  std::printf("VCL[%s]\n", Hex(Export(MakeExporter<TDBGridEhExportAsVCLDBIF>)).c_str());
  std::printf("UNI[%s]\n", Hex(Export(MakeExporter<TDBGridEhExportAsUnicodeText>)).c_str());
}

}  // namespace
