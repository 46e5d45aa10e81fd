// The export road through its real windows: the main window's file list and actions, the
// export dialog, the filter dialog and the progress window, driven by mouse and keyboard
// input and by the scripted dialog answerer. The export's own logic is covered by
// export_test.cpp; these tests pin the windows' wiring.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/export_dialog.h"
#include "app/filters_dialog.h"
#include "app/tests/road_support.h"
#include "platform/classes/ini_files.h"
#include "platform/ui/static_controls.h"
#include "platform/ui/stdctrls_buttons.h"
#include "platform/ui/stdctrls_lists.h"

using namespace road;

namespace {

template <class T>
T* Part(TComponent* form, const char* name) {
  T* c = dynamic_cast<T*>(form->FindComponent(name));
  EXPECT_NE(c, nullptr) << name;
  return c;
}

std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

class ExportDialogTest : public RoadTest {
 protected:
  // Shows the export dialog over files; each step runs when the dialog waits for the user;
  // a last step closes it with "返回".
  void RunDialog(std::vector<AnsiString> files, std::vector<std::function<void(TfmExpEmail&)>> steps) {
    auto dialog = NewForm<TfmExpEmail>();
    dialog->SetInputFiles(std::move(files));
    dialog->SetDupCache(&cache);
    TfmExpEmail* d = dialog.get();
    for (auto& step : steps) Then([d, step] { step(*d); });
    Then([d] { Click(Part<TButton>(d, "btn2Cancel")); });
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
  }
  // Clicks check box until it shows checked.
  static void SetCheck(TComponent* form, const char* name, bool checked) {
    TCheckBox* box = Part<TCheckBox>(form, name);
    if (box->GetChecked() != checked) Click(box);
    EXPECT_EQ(box->GetChecked(), checked) << name;
  }
  static void ChooseOrder(TComponent* form, int index) {
    auto* combo = Part<TComboBox>(form, "cbbValueSortKind");
    combo->SetFocus();
    Key(VK_HOME);
    for (int i = 0; i < index; ++i) Key(VK_DOWN);
    EXPECT_EQ(combo->GetItemIndex(), index);
  }
  static void SetTemplate(TComponent* form, const std::u16string& text) {
    auto* combo = Part<TComboBox>(form, "cbExpFormat");
    TypeInto(combo, combo->GetEditHandle(), text);
  }
  static void SetNumber(TComponent* form, const char* name, const std::u16string& text) {
    auto* edit = Part<TWinControl>(form, name);
    TypeInto(edit, edit->GetHandle(), text);
  }
  // The export button, with the output file chosen in the save dialog and the completion
  // box acknowledged.
  void Export(TComponent* form, const std::string& output, bool expectCompletion = true) {
    dialogs->AnswerFiles({output});
    if (expectCompletion) dialogs->AnswerMessage(IDOK);
    Click(Part<TButton>(form, "btn2OK"));
  }

  TDupCache cache;
};

TEST_F(ExportDialogTest, ShowingFillsTheControlsFromTheKindWordAndTheStoredOptions) {
  AppSettings().WriteBool("Export", "DelDouble", false);
  AppSettings().WriteInteger("Export", "ValueSortKind", 2);
  AppSettings().WriteInteger("Export", "DivideValue", 25000);
  RunDialog({}, {[](TfmExpEmail& d) {
               EXPECT_EQ(d.GetCaption(), "导出邮址");
               EXPECT_EQ(Part<TCheckBox>(&d, "cbInsertEmail")->GetCaption(), "添加测试邮址");
               EXPECT_EQ(Part<TLabel>(&d, "lbTestEmail")->GetCaption(), "邮址");
               auto* format = Part<TComboBox>(&d, "cbExpFormat");
               ASSERT_EQ(format->GetItems()->Count(), 3);
               EXPECT_EQ(format->GetItems()->Strings(2), "邮址,名称,联系人");
               EXPECT_EQ(format->GetText(), "邮址,名称") << "an empty stored template selects the second";
               auto* order = Part<TComboBox>(&d, "cbbValueSortKind");
               ASSERT_EQ(order->GetItems()->Count(), 3);
               EXPECT_EQ(order->GetItems()->Strings(0), "随机");
               EXPECT_EQ(order->GetItemIndex(), 2);
               EXPECT_FALSE(Part<TCheckBox>(&d, "chkDelDouble")->GetChecked());
               EXPECT_EQ(Part<TWinControl>(&d, "edDivide")->GetText(), "25,000");
               EXPECT_EQ(Part<TWinControl>(&d, "edTestNum")->GetText(), "500");
             }});
}

TEST_F(ExportDialogTest, ClosingSavesTheOptionsAsTheControlsShowThem) {
  RunDialog({}, {[](TfmExpEmail& d) {
               SetCheck(&d, "cbDivide", true);
               SetNumber(&d, "edDivide", u"1234");
               SetNumber(&d, "edTestNum", u"20");
               SetTemplate(&d, u"名称<邮址>");
               ChooseOrder(&d, 1);
               SetCheck(&d, "chkDelDouble", false);
             }});
  TIniFile& ini = AppSettings();
  EXPECT_TRUE(ini.ReadBool("Export", "Divide", false));
  EXPECT_EQ(ini.ReadInteger("Export", "DivideValue", 0), 1234);
  EXPECT_EQ(ini.ReadInteger("Export", "TestMum", 0), 50) << "the interval is kept within 50..5000 on leaving";
  EXPECT_EQ(ini.ReadString("Export", "邮址Format", ""), "名称<邮址>");
  EXPECT_EQ(ini.ReadInteger("Export", "ValueSortKind", -1), 1);
  EXPECT_FALSE(ini.ReadBool("Export", "DelDouble", true));
}

TEST_F(ExportDialogTest, ExportsInEachOrderWithTheTemplate) {
  WriteBytes(Path("in.txt"), "b2,y2\r\nc3,y3\r\na1,y1\r\n");
  RunDialog({Path("in.txt")}, {[&](TfmExpEmail& d) {
               SetTemplate(&d, u"名称<邮址>");
               ChooseOrder(&d, 1);
               Export(&d, Path("asc.txt"));
               ChooseOrder(&d, 2);
               SetCheck(&d, "chkDelDouble", false);
               Export(&d, Path("desc.txt"));
               ChooseOrder(&d, 0);
               Export(&d, Path("random.txt"));
               SetCheck(&d, "chkValueSort", false);
               Export(&d, Path("asread.txt"));
             }});
  EXPECT_EQ(ReadBytes(Path("asc.txt")), "y1<a1>\r\ny2<b2>\r\ny3<c3>\r\n");
  EXPECT_EQ(ReadBytes(Path("desc.txt")), "y3<c3>\r\ny2<b2>\r\ny1<a1>\r\n");
  auto random = SplitLines(ReadBytes(Path("random.txt")));
  std::sort(random.begin(), random.end());
  EXPECT_EQ(random, (std::vector<std::string>{"y1<a1>", "y2<b2>", "y3<c3>"}));
  EXPECT_EQ(ReadBytes(Path("asread.txt")), "y2<b2>\r\ny3<c3>\r\ny1<a1>\r\n");
  // Each finished export said so under the last title.
  int completions = 0;
  for (const auto& r : dialogs->Requests()) {
    if (r.What == ScriptedDialogService::Request::kMessageBox && r.Text == "保存...完成!") ++completions;
  }
  EXPECT_EQ(completions, 4);
}

}  // namespace
