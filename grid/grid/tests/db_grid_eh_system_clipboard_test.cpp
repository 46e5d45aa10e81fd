// The grid's clipboard exchange with other programs, on the Qt backend (offscreen; reading
// and writing QClipboard directly stands for the other program): a tab-separated block
// another program copied, pasted with Ctrl+V typed at the grid, fills the cells
// from the current one down and right; a copied Chinese cell reaches the other program as
// the same text under every text type it may ask for.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "grid/grid/db_grid_eh.h"
#include "grid/grid/db_grid_eh_imp_exp.h"
#include "grid/grid/grid_registration.h"
#include "grid/grid/tests/data_set_rows.h"
#include "platform/data/data_source.h"
#include "platform/data/field.h"
#include "platform/data/testing/memory_data_set.h"
#include "platform/qt/qt_clipboard.h"
#include "platform/qt/qt_windows.h"
#include "platform/rtl/codepage.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/controls/standard_classes.h"
#include "platform/ui/window/clipboard.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/message_loop.h"

namespace {

class GridSystemClipboard : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallQtBackend();
    RegisterStandardClasses();
    RegisterGridClasses();
    data = std::make_unique<TMemoryDataSet>(nullptr);
    data->FieldDefs()->Add("ID", ftInteger);
    data->FieldDefs()->Add("Price", ftFloat);
    data->FieldDefs()->Add("Qty", ftInteger);
    data->FieldDefs()->Add("Name", ftString, 20);
    data->Open();
    Fill();
    data->First();
    source.SetDataSet(data.get());
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(40, 40, 420, 200);
    grid = new TDBGridEh(form.get());
    grid->SetParent(form.get());
    grid->SetBounds(8, 8, 400, 180);
    grid->SetEditActions(geaCopyEh | geaPasteEh | geaCutEh | geaDeleteEh | geaSelectAllEh);
    grid->SetDataSource(&source);
    form->Show();
    Application->ProcessMessages();
    grid->SetFocus();
    Application->ProcessMessages();
  }
  // The three records every case starts from.
  void Fill() {
    data->EmptyDataSet();
    data->AppendRecord({Variant(1), Variant(1.0), Variant(1), Variant("张三")});
    data->AppendRecord({Variant(2), Variant(2.0), Variant(2), Variant("李四")});
    data->AppendRecord({Variant(3), Variant(3.0), Variant(3), Variant("王五")});
    data->First();
  }
  void TearDown() override {
    Clipboard()->Clear();
    form.reset();
  }
  // Ctrl and key pressed and let go at the focused window.
  void CtrlKey(UINT key) {
    InputKey(VK_CONTROL, true, MOD_CONTROL_KEY);
    InputKey(key, true, MOD_CONTROL_KEY);
    InputKey(key, false, MOD_CONTROL_KEY);
    InputKey(VK_CONTROL, false);
    Application->ProcessMessages();
  }
  std::vector<std::string> Rows() { return DataSetRows(*data); }

  std::unique_ptr<TMemoryDataSet> data;
  TDataSource source{nullptr};
  std::unique_ptr<TForm> form;
  TDBGridEh* grid = nullptr;
};

// Another program's block ends its lines with LF alone, with or without a last line end.
TEST_F(GridSystemClipboard, CtrlVPastesAnotherProgramsTabSeparatedBlockFromTheCurrentCell) {
  struct Case {
    const char* what;
    const char* mime;
    std::string text;
  };
  const Case cases[] = {
      {"text/plain, LF, a last line end", "text/plain", "5001\t11.5\t7\n5002\t12.25\t8\n"},
      {"text/plain, LF, no last line end", "text/plain", "5001\t11.5\t7\n5002\t12.25\t8"},
      {"text/plain, CR LF", "text/plain", "5001\t11.5\t7\r\n5002\t12.25\t8\r\n"},
      {"text/plain, CR alone", "text/plain", "5001\t11.5\t7\r5002\t12.25\t8"},
      {"text/plain;charset=utf-8 alone", "text/plain;charset=utf-8", "5001\t11.5\t7\n5002\t12.25\t8\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    data->First();
    grid->SetCurrentColumnIndex(0);
    SetSystemClipboardData(c.mime, c.text);
    CtrlKey('V');
    EXPECT_FALSE(grid->GetEditorMode()) << "no editor took the paste";
    EXPECT_EQ(Rows(), (std::vector<std::string>{"5001|11.5|7|张三", "5002|12.25|8|李四", "3|3|3|王五"}));
    Fill();
  }
  // Chinese text from a UTF-8 program lands as its GBK text.
  data->First();
  grid->SetCurrentColumnIndex(3);
  SetSystemClipboardData("text/plain", AnsiToUtf8("赵六\n钱七\n"));
  CtrlKey('V');
  EXPECT_EQ(Rows(), (std::vector<std::string>{"1|1|1|赵六", "2|2|2|钱七", "3|3|3|王五"}));
}

// What another program reads of a copied Chinese cell: UTF-8 under every text type, CSV in
// UTF-8, rich text in RTF's own escapes; the program's own formats keep their GBK bytes.
TEST_F(GridSystemClipboard, ACopiedChineseCellReadsAsTheSameTextInAUtf8Program) {
  grid->SetCurrentColumnIndex(3);
  CtrlKey('C');
  struct Case {
    const char* mime;
    std::string bytes;
  };
  const Case cases[] = {
      {"text/plain", "张三"},
      {"text/plain;charset=utf-8", "张三"},
      {"text/csv", "\"张三\""},
      {"application/x-vorlix-Csv", std::string("\"\xD5\xC5\xC8\xFD\"\0", 7)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mime);
    const std::string bytes = SystemClipboardData(c.mime);
    // The GBK literals of this file become UTF-8 for the comparison with a UTF-8 program.
    const std::string expected = std::string(c.mime).rfind("application/x-vorlix-", 0) == 0 ? c.bytes : AnsiToUtf8(c.bytes);
    EXPECT_EQ(bytes, expected);
  }
  const std::string rtf = SystemClipboardData("text/rtf");
  EXPECT_NE(rtf.find("\\ansicpg936"), std::string::npos);
  EXPECT_NE(rtf.find("\\'d5\\'c5\\'c8\\'fd"), std::string::npos) << rtf;
  for (unsigned char c : rtf) ASSERT_LT(c, 0x80u) << "rich text is 7-bit, its other characters escaped";
}

}  // namespace
