// The export road through its real windows: the main window's file list and actions, the
// export dialog, the filter dialog and the progress window, driven by mouse and keyboard
// input and by the scripted dialog answerer. The export's own logic is covered by
// export_test.cpp; these tests pin the windows' wiring. The main window's web pane runs on
// the scripted browser engine.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "app/app_settings.h"
#include "app/export_dialog.h"
#include "app/filters_dialog.h"
#include "app/main_form.h"
#include "app/rule_editor.h"
#include "grid/grid/grid_images_eh.h"
#include "platform/data/navigator/db_navigator.h"
#include "app/tests/road_support.h"
#include "platform/ui/controls/actions.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/list_controls.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/controls/menus.h"
#include "platform/ui/controls/static_controls.h"
#include "webview/embedded_wb.h"
#include "webview/testing/fake_browser_engine.h"
#include "widgets/button.h"
#include "widgets/button_edit.h"
#include "widgets/check_box.h"
#include "widgets/dialog_buttons.h"
#include "widgets/splitter.h"

using namespace road;

namespace {

// The OK (1) or Cancel (2) button of a dialog's button bar.
TControl* BarButton(TComponent* form, const char* bar, int index) {
  return Part<widgets::TRzDialogButtons>(form, bar)->Button(index);
}

// Lines "<prefix>NNNN@x.cn" for NNNN in [from, to), zero-padded, each ended by CR LF.
std::string Addresses(int from, int to, const std::string& prefix = "e") {
  std::string s;
  char number[12];  // room for any int
  for (int i = from; i < to; ++i) {
    std::snprintf(number, sizeof number, "%04d", i);
    s += prefix + number + "@x.cn\r\n";
  }
  return s;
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
    Then([d] { Click(BarButton(d, "btn2", 2)); });
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
  }
  // Clicks check box until it shows checked.
  static void SetCheck(TComponent* form, const char* name, bool checked) {
    auto* box = Part<widgets::TRzCheckBox>(form, name);
    if (box->GetChecked() != checked) Click(box);
    EXPECT_EQ(box->GetChecked(), checked) << name;
  }
  static void ChooseOrder(TComponent* form, int index) {
    auto* combo = Part<TCustomComboBox>(form, "cbbValueSortKind");
    combo->SetFocus();
    Key(VK_HOME);
    for (int i = 0; i < index; ++i) Key(VK_DOWN);
    EXPECT_EQ(combo->GetItemIndex(), index);
  }
  static void SetTemplate(TComponent* form, const std::u16string& text) {
    auto* combo = Part<TCustomComboBox>(form, "cbExpFormat");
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
    Click(BarButton(form, "btn2", 1));
  }

  // Ascending order, the filter dialog (the next steps use it), filtering on, one export.
  void ExportThroughFilterDialog(TfmExpEmail& d, const std::string& output) {
    ChooseOrder(&d, 1);
    Click(Part<TControl>(&d, "btnFilter"));
    SetCheck(&d, "chkFilter", true);
    Export(&d, output);
  }

  TDupCache cache;
};

TEST_F(ExportDialogTest, ShowingFillsTheControlsFromTheKindWordAndTheStoredOptions) {
  AppSettings().WriteBool("Export", "DelDouble", false);
  AppSettings().WriteInteger("Export", "ValueSortKind", 2);
  AppSettings().WriteInteger("Export", "DivideValue", 25000);
  RunDialog({}, {[](TfmExpEmail& d) {
               EXPECT_EQ(d.GetCaption(), "导出邮址");
               EXPECT_EQ(Part<widgets::TRzCheckBox>(&d, "cbInsertEmail")->GetCaption(), "添加测试邮址");
               EXPECT_EQ(Part<TLabel>(&d, "lbTestEmail")->GetCaption(), "邮址");
               auto* format = Part<TCustomComboBox>(&d, "cbExpFormat");
               ASSERT_EQ(format->GetItems()->Count(), 3);
               EXPECT_EQ(format->GetItems()->Strings(2), "邮址,名称,联系人");
               EXPECT_EQ(format->GetText(), "邮址,名称") << "an empty stored template selects the second";
               auto* order = Part<TCustomComboBox>(&d, "cbbValueSortKind");
               ASSERT_EQ(order->GetItems()->Count(), 3);
               EXPECT_EQ(order->GetItems()->Strings(0), "随机");
               EXPECT_EQ(order->GetItemIndex(), 2);
               EXPECT_FALSE(Part<widgets::TRzCheckBox>(&d, "chkDelDouble")->GetChecked());
               EXPECT_EQ(Part<TWinControl>(&d, "edDivide")->GetText(), "25,000");
               EXPECT_EQ(Part<TWinControl>(&d, "edTestNum")->GetText(), "500");
             }});
}

// The button bar sits along the bottom of the designed client area; the rows above it must
// leave it room, or the order box would lie under the buttons.
TEST_F(ExportDialogTest, TheDialogHasItsDesignedSizeWithEveryControlAboveTheButtonBar) {
  RunDialog({}, {[](TfmExpEmail& d) {
               EXPECT_EQ(d.GetClientWidth(), 317);
               EXPECT_EQ(d.GetClientHeight(), 245);
               auto* bar = Part<TControl>(&d, "btn2");
               EXPECT_EQ(bar->GetTop() + bar->GetHeight(), d.GetClientHeight());
               for (Integer i = 0; i < d.ControlCount(); ++i) {
                 TControl* c = d.Controls(i);
                 if (c == bar) continue;
                 EXPECT_LE(c->GetTop() + c->GetHeight(), bar->GetTop()) << c->GetName();
               }
             }});
}

// The filter settings button is a flat picture button like the filter dialog's rule
// buttons: the rule picture (with its disabled cell) beside its caption.
TEST_F(ExportDialogTest, TheFilterButtonShowsTheRulePictureBesideItsCaption) {
  RunDialog({}, {[](TfmExpEmail& d) {
               auto* button = Part<TSpeedButton>(&d, "btnFilter");
               EXPECT_TRUE(button->GetFlat());
               EXPECT_EQ(button->GetCaption(), "设置过滤规则");
               EXPECT_EQ(button->GetHint(), "设置过滤规则");
               EXPECT_EQ(button->GetNumGlyphs(), 2);
               EXPECT_EQ(button->GetGlyph()->GetWidth(), 24);
               EXPECT_EQ(button->GetGlyph()->GetHeight(), 12);
               // The pencil's yellow is on the button as it is painted.
               HWND parent = button->GetParent()->GetHandle();
               UpdateWindow(parent);
               HDC dc = GetDC(parent);
               int yellow = 0;
               for (Integer y = button->GetTop(); y < button->GetTop() + button->GetHeight(); ++y)
                 for (Integer x = button->GetLeft(); x < button->GetLeft() + button->GetWidth(); ++x)
                   yellow += GetPixel(dc, x, y) == RGB(255, 255, 0) ? 1 : 0;
               ReleaseDC(parent, dc);
               EXPECT_GT(yellow, 0);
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
  TAppSettings& ini = AppSettings();
  EXPECT_TRUE(ini.ReadBool("Export", "Divide", false));
  EXPECT_EQ(ini.ReadInteger("Export", "DivideValue", 0), 1234);
  EXPECT_EQ(ini.ReadInteger("Export", "TestMum", 0), 50) << "the interval is kept within 50..5000 on leaving";
  EXPECT_EQ(ini.ReadString("Export", "邮址Format", ""), "名称<邮址>");
  EXPECT_EQ(ini.ReadInteger("Export", "ValueSortKind", -1), 1);
  EXPECT_FALSE(ini.ReadBool("Export", "DelDouble", true));
}

// A settings file that cannot be written (read-only here; a full disk or a read-only
// medium fail alike) costs one error box per save and nothing more: the dialogs close as
// asked, the export runs (with the filter switches the file holds, which it reads again),
// and the file keeps its old content.
TEST_F(ExportDialogTest, ASettingsWriteThatFailsSaysSoOnceAndTheWorkGoesOn) {
  AppSettings().WriteBool("Export", "DelDouble", true);
  const std::string ini = dir + "/vorlix.INI";
  const std::string old = ReadBytes(ini);
  ASSERT_EQ(chmod(ini.c_str(), 0444), 0);
  LoadRulesHook = [](TFilterRules& list, Byte kind, bool) { list = kind == 1 ? TFilterRules{{"spam", 0}} : TFilterRules{}; };
  WriteBytes(Path("in.txt"), "a@x.cn,ok\r\nb@x.cn,spam\r\n");
  RunDialog({Path("in.txt")}, {[&](TfmExpEmail& d) {
                                 Click(Part<TControl>(&d, "btnFilter"));
                                 SetCheck(&d, "chkFilter", true);
                                 Export(&d, Path("out.txt"));
                                 dialogs->AnswerMessage(IDOK);  // the box of the closing save
                               },
                               [&](TfmExpEmail&) {
                                 TCustomForm* f = Screen->GetActiveForm();
                                 ASSERT_NE(dynamic_cast<TfrmFilters*>(f), nullptr);
                                 SetCheck(f, "chkNameNo", true);
                                 dialogs->AnswerMessage(IDOK);
                                 Click(BarButton(f, "btn1", 1));
                               }});
  EXPECT_EQ(ReadBytes(Path("out.txt")), "a@x.cn,ok\r\nb@x.cn,spam\r\n");
  EXPECT_EQ(ReadBytes(ini), old);
  std::vector<std::string> errors;
  for (const auto& r : dialogs->Requests())
    if (r.What == ScriptedDialogService::Request::kMessageBox && r.Caption == "错误") errors.push_back(r.Text);
  ASSERT_EQ(errors.size(), 2u) << "one box for the filter dialog's OK, one for the export dialog's close";
  for (const std::string& text : errors) EXPECT_EQ(text.rfind("保存设置失败\r\nUnable to write to ", 0), 0u) << text;
}

TEST_F(ExportDialogTest, NumericEditsHoldRoundedNumbersAndRefuseOtherKeys) {
  RunDialog({}, {[](TfmExpEmail& d) {
               SetNumber(&d, "edDivide", u"1.5");
               EXPECT_EQ(d.GetOptions().DivideValue, 2);
               SetNumber(&d, "edDivide", u"2,50x0.5");
               // The numeric edit refuses the thousands separator as it refuses the letter.
               EXPECT_EQ(Part<TWinControl>(&d, "edDivide")->GetText(), "2500.5");
               EXPECT_EQ(d.GetOptions().DivideValue, 2500) << "halves go to the even neighbour";
               SetNumber(&d, "edTestNum", u"a1b2c0");
               EXPECT_EQ(Part<TWinControl>(&d, "edTestNum")->GetText(), "120");
             }});
  // Leaving the edit shows the value in its display format, which rounds halves away from
  // zero: 2500.5 is saved as 2501.
  EXPECT_EQ(AppSettings().ReadInteger("Export", "DivideValue", 0), 2501);
  EXPECT_EQ(AppSettings().ReadInteger("Export", "TestMum", 0), 120);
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

TEST_F(ExportDialogTest, SplitsTheOutputIntoNumberedFilesOfTheChosenSize) {
  WriteBytes(Path("in.txt"), Addresses(0, 2500));
  RunDialog({Path("in.txt")}, {[&](TfmExpEmail& d) {
               SetTemplate(&d, u"邮址");
               ChooseOrder(&d, 1);
               SetCheck(&d, "cbDivide", true);
               SetNumber(&d, "edDivide", u"1,000");
               Export(&d, Path("list.txt"));
             }});
  EXPECT_EQ(ReadBytes(Path("list_0.TXT")), Addresses(0, 1000));
  EXPECT_EQ(ReadBytes(Path("list_1.TXT")), Addresses(1000, 2000));
  EXPECT_EQ(ReadBytes(Path("list_2.TXT")), Addresses(2000, 2500));
  EXPECT_FALSE(std::filesystem::exists(Path("list.txt"))) << "the chosen name itself is never written";
}

TEST_F(ExportDialogTest, InsertsTheTestAddressBeforeEveryEntryAfterAFullInterval) {
  WriteBytes(Path("in.txt"), Addresses(0, 120));
  RunDialog({Path("in.txt")}, {[&](TfmExpEmail& d) {
               SetTemplate(&d, u"邮址");
               ChooseOrder(&d, 1);
               SetCheck(&d, "cbInsertEmail", true);
               SetNumber(&d, "edTestNum", u"50");
               SetNumber(&d, "edTestEmail", u"test@t.cn");
               Export(&d, Path("out.txt"));
             }});
  EXPECT_EQ(ReadBytes(Path("out.txt")),
            Addresses(0, 50) + "test@t.cn\r\n" + Addresses(50, 100) + "test@t.cn\r\n" + Addresses(100, 120));
}

TEST_F(ExportDialogTest, TheDuplicateCacheSpansTheExportsOfTheRunUntilCleared) {
  WriteBytes(Path("in.txt"), "A@x.cn\r\na@X.cn\r\nb@x.cn\r\n");
  RunDialog({Path("in.txt"), Path("in.txt")}, {[&](TfmExpEmail& d) {
               SetTemplate(&d, u"邮址");
               ChooseOrder(&d, 1);
               Export(&d, Path("first.txt"));
               Export(&d, Path("second.txt"));
               cache.Clear();
               Export(&d, Path("third.txt"));
             }});
  EXPECT_EQ(ReadBytes(Path("first.txt")), "A@x.cn\r\nb@x.cn\r\n");
  EXPECT_FALSE(std::filesystem::exists(Path("second.txt"))) << "nothing accepted: no file";
  EXPECT_EQ(ReadBytes(Path("third.txt")), "A@x.cn\r\nb@x.cn\r\n");
  EXPECT_EQ(cache.Count(), 2);
}

// The filter dialog, opened from the export dialog: the rule buttons open the rule store's
// editor (here a store in memory), the check boxes switch the lists on.
TEST_F(ExportDialogTest, NameAndAddressListsSetInTheFilterDialogFilterTheExport) {
  std::map<Byte, TFilterRules> store;
  std::vector<int> edited;
  LoadRulesHook = [&](TFilterRules& list, Byte kind, bool loadOnly) {
    if (!loadOnly) {
      edited.push_back(kind);
      if (kind == 1) store[1] = {{"spam", 0}};
      if (kind == 2) store[2] = {{"@good.cn", 2}};
    }
    list = store[kind];
  };
  WriteBytes(Path("in.txt"), "a@good.cn,ok\r\nb@bad.cn,ok\r\nc@good.cn,spam king\r\nd@good.cn\r\n");
  RunDialog({Path("in.txt")},
            {[&](TfmExpEmail& d) { ExportThroughFilterDialog(d, Path("out.txt")); },
             [&](TfmExpEmail&) {
               TCustomForm* f = Screen->GetActiveForm();
               ASSERT_NE(dynamic_cast<TfrmFilters*>(f), nullptr);
               EXPECT_EQ(Part<TControl>(f, "gbValue")->GetCaption(), "按邮址过滤");
               EXPECT_EQ(Part<TControl>(f, "gbHistory")->GetCaption(), "历史邮址过滤");
               EXPECT_NE(Part<TControl>(f, "mmoInfo")->GetText().find("2.文件格式为邮址,[名称等信息]"), AnsiString::npos);
               Click(Part<TControl>(f, "btnNameNo"));
               Click(Part<TControl>(f, "btnValueOK"));
               SetCheck(f, "chkNameNo", true);
               SetCheck(f, "chkValueOK", true);
               Click(BarButton(f, "btn1", 1));
             }});
  EXPECT_EQ(edited, (std::vector<int>{1, 2}));
  EXPECT_EQ(ReadBytes(Path("out.txt")), "a@good.cn,ok\r\nd@good.cn,\r\n");
  EXPECT_TRUE(AppSettings().ReadBool("邮址", "名称黑名单", false));
  EXPECT_TRUE(AppSettings().ReadBool("邮址", "邮址白名单", false));
  EXPECT_FALSE(AppSettings().ReadBool("邮址", "名称白名单", true));
}

// The real rule store: a rule entered in the editor that the filter dialog's rule button
// opens is written to "Param.Dat" and filters the export made next.
TEST_F(ExportDialogTest, ARuleEnteredInTheRuleEditorFiltersTheExport) {
  InitializeGridUnit();
  RuleStoreStartup();
  WriteBytes(Path("in.txt"), "a@good.cn\r\nspamking@x.cn\r\nSPAM@y.cn\r\nbob@x.ru\r\n");
  RunDialog({Path("in.txt")},
            {[&](TfmExpEmail& d) { ExportThroughFilterDialog(d, Path("out.txt")); },
             [&](TfmExpEmail&) {
               TCustomForm* f = Screen->GetActiveForm();
               ASSERT_NE(dynamic_cast<TfrmFilters*>(f), nullptr);
               Click(Part<TControl>(f, "btnValueNo"));
               SetCheck(f, "chkValueNo", true);
               Click(BarButton(f, "btn1", 1));
             },
             [&](TfmExpEmail&) {
               TCustomForm* e = Screen->GetActiveForm();
               ASSERT_NE(dynamic_cast<TfmSetFR*>(e), nullptr);
               Click(Part<TDBNavigator>(e, "dbnvgr1")->Buttons(nbInsert));
               auto* text = Part<TWinControl>(e, "edtText");
               TypeInto(text, text->GetHandle(), u"spam");
               ShiftTab();
               Key(VK_DOWN);  // "开头"
               Click(BarButton(e, "btn1", 1));
             }});
  EXPECT_EQ(ReadBytes(Path("out.txt")), "a@good.cn,\r\nbob@x.ru,\r\n");
  ASSERT_EQ(Filters().Rules(3).size(), 1u);
  EXPECT_EQ(Filters().Rules(3)[0].Text, "spam");
  EXPECT_EQ(Filters().Rules(3)[0].RuleKind, 1);
  RuleStoreShutdown();
}

// The history directory chosen with the folder button, stored by OK, loaded by "载入历史"
// (sub-directories included), rejects the addresses of its files.
TEST_F(ExportDialogTest, AHistoryDirectoryChosenInTheFilterDialogRejectsItsAddresses) {
  std::filesystem::create_directories(Path("hist/sub"));
  WriteBytes(Path("hist/h1.txt"), "old1@x.cn,someone\r\n");
  WriteBytes(Path("hist/sub/h2.txt"), "OLD2@X.CN\r\n");
  WriteBytes(Path("in.txt"), "old1@x.cn\r\nold2@x.cn\r\nnew@x.cn\r\n");
  dialogs->AnswerFolder(Path("hist"));
  const auto inFilterDialog = [](std::function<void(TCustomForm*)> act) {
    return [act](TfmExpEmail&) {
      TCustomForm* f = Screen->GetActiveForm();
      ASSERT_NE(dynamic_cast<TfrmFilters*>(f), nullptr);
      act(f);
    };
  };
  RunDialog({Path("in.txt")},
            {[&](TfmExpEmail& d) {
               SetTemplate(&d, u"邮址");
               ChooseOrder(&d, 1);
               Click(Part<TControl>(&d, "btnFilter"));  // choose the folder
               dialogs->AnswerMessage(IDOK);            // "读取历史邮址完成!"
               Click(Part<TControl>(&d, "btnFilter"));  // load the history
               SetCheck(&d, "chkFilter", true);
               Export(&d, Path("out.txt"));
             },
             inFilterDialog([](TCustomForm* f) {
               Click(Part<widgets::TRzButtonEdit>(f, "edtHistory")->GetButton(2));
               Click(BarButton(f, "btn1", 1));
             }),
             inFilterDialog([](TCustomForm* f) {
               Click(Part<TControl>(f, "bnLoadHistory"));
               Click(BarButton(f, "btn1", 1));
             })});
  EXPECT_EQ(AppSettings().ReadString("邮址", "HistoryPath", ""), Path("hist"));
  EXPECT_EQ(Filters().History().Count(), 2);
  EXPECT_EQ(ReadBytes(Path("out.txt")), "new@x.cn\r\n");
  bool loadReported = false;
  for (const auto& r : dialogs->Requests()) loadReported |= r.Text == "读取历史邮址完成!";
  EXPECT_TRUE(loadReported);
}

// A progress window that posts a click on a control (its Cancel button unless told
// otherwise) when the task steps for the n-th time, so the click is handled inside that step.
// With a caption instead of n, the click is posted when the task takes that title, and is
// handled whenever messages are next processed.
class ClickingWindow : public TPlayProgressWindow {
 public:
  ClickingWindow(std::unique_ptr<TfmPlayProgress> form, int n, TControl* target = nullptr, AnsiString caption = {})
      : form_(std::move(form)),
        n_(n),
        target_(target != nullptr ? target : Part<TControl>(form_.get(), "bnCancel")),
        caption_(std::move(caption)) {}
  void Start(const AnsiString& caption, std::function<void()> tick) override {
    form_->Start(caption, std::move(tick));
    // Out of the way of the dialog's controls that the click may aim at.
    form_->SetLeft(0);
    form_->SetTop(0);
  }
  void SetCaption(const AnsiString& caption) override {
    if (!caption_.empty() && caption == caption_) PostClick();
    form_->SetCaption(caption);
  }
  void SetTotalParts(Integer total) override { form_->SetTotalParts(total); }
  void StepTo(Integer position, const AnsiString& status) override {
    if (++steps_ == n_) PostClick();
    form_->StepTo(position, status);
  }
  void PostClick() {
    if (closeRequest_) {  // as the window manager's close button (or Alt+F4) asks it
      PostMessage(form_->GetHandle(), WM_CLOSE, 0, 0);
      return;
    }
    const POINT p = Centre(target_);
    InputMouseMove(p);
    InputMouseButton(MouseButton::Left, true, p);
    InputMouseButton(MouseButton::Left, false, p);
  }
  // A close request to the window instead of the click; whether the window was still shown
  // when the task closed it goes to *shownAtClose.
  void RequestCloseInstead(bool* shownAtClose) {
    closeRequest_ = true;
    shownAtClose_ = shownAtClose;
  }
  void SetTimeText(const AnsiString& text) override { form_->SetTimeText(text); }
  bool Cancelled() const override { return form_->Cancelled(); }
  void StopTimer() override { form_->StopTimer(); }
  void Close() override {
    if (shownAtClose_ != nullptr) *shownAtClose_ = form_->GetVisible();
    form_->Close();
  }

 private:
  std::unique_ptr<TfmPlayProgress> form_;
  bool closeRequest_ = false;
  bool* shownAtClose_ = nullptr;
  int n_;
  TControl* target_;
  AnsiString caption_;
  int steps_ = 0;
};

// The first task gets a clicking window, later ones (nested in it) the plain one.
template <class... Args>
void ClickInFirstTask(Args... args) {
  auto first = std::make_shared<bool>(true);
  PlayProgressWindowFactory = [first, args...]() -> std::unique_ptr<TPlayProgressWindow> {
    if (!*first) return NewForm<TfmPlayProgress>();
    *first = false;
    return std::make_unique<ClickingWindow>(NewForm<TfmPlayProgress>(), args...);
  };
}

TEST_F(ExportDialogTest, ASecondExportIsRefusedWhileOneRuns) {
  WriteBytes(Path("in.txt"), Addresses(0, 20));
  RunDialog({Path("in.txt")}, {[&](TfmExpEmail& d) {
               SetTemplate(&d, u"邮址");
               ChooseOrder(&d, 1);
               TControl* again = BarButton(&d, "btn2", 1);
               PlayProgressWindowFactory = [again] {
                 return std::make_unique<ClickingWindow>(NewForm<TfmPlayProgress>(), 5, again);
               };
               Export(&d, Path("out.txt"));
               EXPECT_FALSE(d.GetExporting());
             }});
  EXPECT_EQ(ReadBytes(Path("out.txt")), Addresses(0, 20));
  int saveDialogs = 0;
  for (const auto& r : dialogs->Requests()) saveDialogs += r.What == ScriptedDialogService::Request::kSaveFile;
  EXPECT_EQ(saveDialogs, 1);
}

TEST_F(ExportDialogTest, CancelInTheMiddleWritesWhatWasAcceptedAndShowsNoCompletion) {
  WriteBytes(Path("in.txt"), Addresses(0, 300));
  // The first step is the task's "准备导出邮址..."; then one per line read.
  PlayProgressWindowFactory = [] { return std::make_unique<ClickingWindow>(NewForm<TfmPlayProgress>(), 101); };
  dialogs->AnswerMessage(IDYES);
  RunDialog({Path("in.txt")}, {[&](TfmExpEmail& d) {
               SetTemplate(&d, u"邮址");
               ChooseOrder(&d, 1);
               Export(&d, Path("out.txt"), false);
             }});
  EXPECT_EQ(ReadBytes(Path("out.txt")), Addresses(0, 100));
  std::vector<AnsiString> texts;
  for (const auto& r : dialogs->Requests()) {
    if (r.What == ScriptedDialogService::Request::kMessageBox) texts.push_back(r.Text + "|" + r.Caption);
  }
  EXPECT_EQ(texts, (std::vector<AnsiString>{"确实要取消正在读取文件(1/1)<in.txt>吗?|确认"}));
}

// Closing the progress window of a running export is a cancel request, not a way to lose
// the window: answered No, the export runs to its end with its window shown; answered Yes,
// it stops as Cancel stops it.
TEST_F(ExportDialogTest, ClosingTheProgressWindowAsksToCancel) {
  WriteBytes(Path("in.txt"), Addresses(0, 300));
  for (const int answer : {IDNO, IDYES}) {
    bool shownAtClose = false;
    PlayProgressWindowFactory = [&shownAtClose] {
      auto window = std::make_unique<ClickingWindow>(NewForm<TfmPlayProgress>(), 101);
      window->RequestCloseInstead(&shownAtClose);
      return window;
    };
    cache.Clear();  // the first round's addresses are no duplicates of the second's
    const std::string out = Path(answer == IDNO ? "no.txt" : "yes.txt");
    dialogs->AnswerMessage(answer);
    RunDialog({Path("in.txt")}, {[&](TfmExpEmail& d) {
                 SetTemplate(&d, u"邮址");
                 ChooseOrder(&d, 1);
                 Export(&d, out, answer == IDNO);
               }});
    EXPECT_TRUE(shownAtClose) << answer;
    EXPECT_EQ(ReadBytes(out), Addresses(0, answer == IDNO ? 300 : 100)) << answer;
    int questions = 0;
    for (const auto& r : dialogs->Requests()) questions += r.Text == "确实要取消正在读取文件(1/1)<in.txt>吗?";
    EXPECT_EQ(questions, answer == IDNO ? 1 : 2) << answer;  // the requests of both rounds
  }
}

// The filter dialog opened during an export runs inside one of its steps; a history load
// from there completes before the export reads on, which then rejects the whole history.
TEST_F(ExportDialogTest, AHistoryLoadedDuringAnExportPausesItAndFiltersTheRest) {
  std::filesystem::create_directories(Path("hist"));
  std::string history;
  for (int i = 0; i < 50; ++i) history += "h" + std::to_string(1000 + i) + "@x.cn\r\n";
  WriteBytes(Path("hist/a.txt"), history);
  WriteBytes(Path("hist/b.txt"), "late@x.cn\r\n");
  AppSettings().WriteString("邮址", "HistoryPath", Path("hist"));
  WriteBytes(Path("in.txt"), Addresses(0, 150) + history + "late@x.cn\r\n");
  RunDialog({Path("in.txt")},
            {[&](TfmExpEmail& d) {
               SetTemplate(&d, u"邮址");
               ChooseOrder(&d, 1);
               SetCheck(&d, "chkFilter", true);
               ClickInFirstTask(10, Part<TControl>(&d, "btnFilter"));
               dialogs->AnswerMessage(IDOK);  // the history's completion
               Export(&d, Path("out.txt"));
             },
             [&](TfmExpEmail&) {
               TCustomForm* f = Screen->GetActiveForm();
               ASSERT_NE(dynamic_cast<TfrmFilters*>(f), nullptr);
               Click(Part<TControl>(f, "bnLoadHistory"));
               Click(BarButton(f, "btn1", 1));
             }});
  EXPECT_EQ(Filters().History().Count(), 51);
  EXPECT_EQ(ReadBytes(Path("out.txt")), Addresses(0, 150));
  std::vector<AnsiString> texts;
  for (const auto& r : dialogs->Requests()) {
    if (r.What == ScriptedDialogService::Request::kMessageBox) texts.push_back(r.Text);
  }
  EXPECT_EQ(texts, (std::vector<AnsiString>{"读取历史邮址完成!", "保存...完成!"}));
}

// Writing processes no messages: a click on Cancel then waits, every line is written and
// the export reports its completion.
TEST_F(ExportDialogTest, CancelDuringWritingWaitsUntilEveryLineIsWritten) {
  WriteBytes(Path("in.txt"), Addresses(0, 300));
  RunDialog({Path("in.txt")}, {[&](TfmExpEmail& d) {
               SetTemplate(&d, u"邮址");
               ChooseOrder(&d, 1);
               ClickInFirstTask(0, nullptr, AnsiString("保存..."));
               dialogs->AnswerMessage(IDOK);
               dialogs->AnswerMessage(IDYES);
               Export(&d, Path("out.txt"), false);
             }});
  EXPECT_EQ(ReadBytes(Path("out.txt")), Addresses(0, 300));
  ASSERT_FALSE(dialogs->Requests().empty());
  const auto& first = dialogs->Requests()[1];
  EXPECT_EQ(first.Text, "保存...完成!");
}

// A check box changed while the lines are read applies from the next line on.
TEST_F(ExportDialogTest, OptionsChangedDuringTheReadingApplyFromTheNextLine) {
  std::string same;
  for (int i = 0; i < 300; ++i) same += "same@x.cn\r\n";
  WriteBytes(Path("in.txt"), same);
  RunDialog({Path("in.txt")}, {[&](TfmExpEmail& d) {
               SetTemplate(&d, u"邮址");
               SetCheck(&d, "chkValueSort", false);
               // Step 1 prepares, step k + 1 follows line k: the click lands after line 100.
               ClickInFirstTask(101, Part<TControl>(&d, "chkDelDouble"));
               Export(&d, Path("out.txt"));
               EXPECT_FALSE(Part<widgets::TRzCheckBox>(&d, "chkDelDouble")->GetChecked());
             }});
  std::string expected;
  for (int i = 0; i < 201; ++i) expected += "same@x.cn\r\n";
  EXPECT_EQ(ReadBytes(Path("out.txt")), expected);
}

TEST_F(ExportDialogTest, AnUnreadableInputFailsWithTheTitleAndTheSystemMessage) {
  dialogs->AnswerMessage(IDOK);
  RunDialog({Path("missing.txt")}, {[&](TfmExpEmail& d) {
               SetTemplate(&d, u"邮址");
               Export(&d, Path("out.txt"), false);
             }});
  ASSERT_EQ(dialogs->Requests().size(), 2u);  // the save dialog, the failure box
  const auto& box = dialogs->Requests()[1];
  EXPECT_EQ(box.Caption, "错误");
  const AnsiString head = "正在读取文件(1/1)<missing.txt>失败\r\n";
  ASSERT_GT(box.Text.size(), head.size());
  EXPECT_EQ(box.Text.substr(0, head.size()), head);
  EXPECT_EQ(box.Type & MB_ICONMASK, MB_ICONERROR);
  EXPECT_FALSE(std::filesystem::exists(Path("out.txt")));
}

class ProgressWindowTest : public RoadTest {};

TEST_F(ProgressWindowTest, TheTimerCountsUntilACancelIsConfirmed) {
  auto form = NewForm<TfmPlayProgress>();
  int ticks = 0;
  form->Start("导出邮址...", [&ticks] { ++ticks; });
  EXPECT_TRUE(form->GetVisible());
  EXPECT_EQ(form->GetCaption(), "导出邮址...");
  EXPECT_EQ(Part<TControl>(form.get(), "lblTime")->GetCaption(), "用时：0秒");
  const auto second = [this] {
    clock->now += 1000;
    Application->ProcessMessages();
  };
  second();
  EXPECT_EQ(ticks, 1);
  dialogs->AnswerMessage(IDNO);
  Click(Part<TControl>(form.get(), "bnCancel"));
  EXPECT_FALSE(form->Cancelled());
  second();
  EXPECT_EQ(ticks, 2) << "No lets the counter run on";
  dialogs->AnswerMessage(IDYES);
  Click(Part<TControl>(form.get(), "bnCancel"));
  EXPECT_TRUE(form->Cancelled());
  second();
  EXPECT_EQ(ticks, 2) << "a confirmed cancel keeps the counter stopped";
  ASSERT_EQ(dialogs->Requests().size(), 2u);
  EXPECT_EQ(dialogs->Requests()[0].Text, "确实要取消导出邮址...吗?");
  EXPECT_EQ(dialogs->Requests()[0].Caption, "确认");
  form->SetTimeText("用时:7秒");
  EXPECT_EQ(Part<TControl>(form.get(), "lblTime")->GetCaption(), "用时:7秒");
}

// A cancel confirmed once does not make a later No keep the counter stopped: the work goes
// on until the task reads the flag, and No means it is still timed. Once the work has ended,
// No leaves the counter where it stopped.
TEST_F(ProgressWindowTest, NoToASecondCancelQuestionStartsTheCounterAgainWhileTheWorkRuns) {
  auto form = NewForm<TfmPlayProgress>();
  int ticks = 0;
  form->Start("导出邮址...", [&ticks] { ++ticks; });
  const auto second = [this] {
    clock->now += 1000;
    Application->ProcessMessages();
  };
  dialogs->AnswerMessage(IDYES);
  Click(Part<TControl>(form.get(), "bnCancel"));
  ASSERT_TRUE(form->Cancelled());
  second();
  EXPECT_EQ(ticks, 0);
  dialogs->AnswerMessage(IDNO);
  Click(Part<TControl>(form.get(), "bnCancel"));
  EXPECT_TRUE(form->Cancelled()) << "a No does not take a confirmed cancel back";
  second();
  EXPECT_EQ(ticks, 1);
  form->StopTimer();
  dialogs->AnswerMessage(IDNO);
  Click(Part<TControl>(form.get(), "bnCancel"));
  second();
  EXPECT_EQ(ticks, 1) << "the work has ended";
}

class MainFormTest : public RoadTest {
 protected:
  void SetUp() override {
    RoadTest::SetUp();
    WriteBytes(Path("a.txt"), "x2,y2\r\nx1,y1\r\n");
    WriteBytes(Path("b.txt"), "z1,w1\r\nX1,again\r\n");
    webtest::FakeBrowserEngine::Install(&engine);
  }
  void TearDown() override {
    form.reset();
    InstallBrowserEngine(nullptr);
    RoadTest::TearDown();
  }
  void Start() {
    form = NewForm<TfrmEmailFile>();
    form->Show();
    Application->ProcessMessages();
  }
  TCustomListView* List() { return Part<TCustomListView>(form.get(), "lvFile"); }
  TControl* LowerPane() { return Part<widgets::TRzSplitter>(form.get(), "sppl1")->Pane(2); }
  // Adds files through the "增加" button and the open dialog.
  void AddThroughDialog(std::vector<AnsiString> files) {
    dialogs->AnswerFiles(std::move(files));
    Click(Part<TControl>(form.get(), "bnAdd"));
  }
  // Toggles item i's check box with the keyboard: a click on the item, then Space.
  void ToggleCheck(int i) {
    TListItem* item = List()->GetItems()->Item(i);
    const TRect r = item->DisplayRect(drLabel);
    ClickAt(List()->ClientToScreen(Point(r.left + 10, (r.top + r.bottom) / 2)));
    Key(VK_SPACE);
  }
  // Runs the export dialog from the main window's "导出" button.
  void ExportThroughDialog(std::vector<std::function<void(TCustomForm*)>> steps) {
    for (auto& step : steps) Then([step] { step(Screen->GetActiveForm()); });
    Then([] { Click(BarButton(Screen->GetActiveForm(), "btn2", 2)); });
    Click(Part<TControl>(form.get(), "bnExport"));
  }
  void ExportAscending(TCustomForm* d, const std::string& output) {
    ASSERT_NE(dynamic_cast<TfmExpEmail*>(d), nullptr);
    auto* combo = Part<TCustomComboBox>(d, "cbExpFormat");
    TypeInto(combo, combo->GetEditHandle(), u"邮址");
    auto* order = Part<TCustomComboBox>(d, "cbbValueSortKind");
    order->SetFocus();
    Key(VK_HOME);
    Key(VK_DOWN);
    dialogs->AnswerFiles({output});
    dialogs->AnswerMessage(IDOK);
    Click(BarButton(d, "btn2", 1));
  }

  std::unique_ptr<TfrmEmailFile> form;
  webtest::FakeBrowserEngine* engine = nullptr;  // the web pane's engine
};

TEST_F(MainFormTest, StartsShortWithItsCaptionAndAnEmptyList) {
  Start();
  // As tall as the upper pane of the layout's split (the bar at 321) and 30 pixels more.
  EXPECT_EQ(form->GetHeight(), 321 + 30);
  EXPECT_EQ(form->GetCaption(), "Vorlix V0.00") << "the test's program path carries no version";
  EXPECT_FALSE(LowerPane()->GetVisible());
  EXPECT_EQ(List()->GetItems()->Count(), 0);
  EXPECT_TRUE(engine->requested.empty()) << "no home address: the pane loads nothing";
}

// The layout makes the list the first tab stop of the upper pane, and the web pane the only
// one of the lower: the window starts on the list, and Tab runs once through every control,
// the page being one stop, both ways round.
TEST_F(MainFormTest, StartsOnTheListAndTabRunsOnceThroughEveryControlBothWays) {
  AppSettings().WriteString("Vorlix", "Home", "http://example.invalid/");
  Start();
  engine->Finish(u"<a href='#'>x</a>");
  ASSERT_TRUE(LowerPane()->GetVisible());
  auto* wb = Part<TEmbeddedWB>(form.get(), "wbLog");
  auto name = [&] {
    if (wb->Focused()) return AnsiString("wbLog");
    TWinControl* c = FindControl(GetFocus());
    return c != nullptr ? c->GetName() : AnsiString("?");
  };
  EXPECT_EQ(name(), "lvFile") << "the first focus goes to the first tab stop";
  EXPECT_EQ(form->GetActiveControl(), List());
  const std::vector<AnsiString> forward{"bnAdd", "bnDel", "bnClear", "bnClearValues", "bnExport", "wbLog", "lvFile"};
  for (const AnsiString& next : forward) {
    // In the page, Tab walks its elements and leaves it from the last.
    if (wb->Focused()) engine->TabOut(true); else Key(VK_TAB);
    Application->ProcessMessages();
    EXPECT_EQ(name(), next);
  }
  const std::vector<AnsiString> backward{"wbLog", "bnExport", "bnClearValues", "bnClear", "bnDel", "bnAdd", "lvFile"};
  for (const AnsiString& next : backward) {
    if (wb->Focused()) engine->TabOut(false); else ShiftTab();
    Application->ProcessMessages();
    EXPECT_EQ(name(), next);
  }
}

TEST_F(MainFormTest, TheCaptionCarriesTheProgramsVersion) {
  SetAppProgramPath(VORLIX_PROGRAM_FILE);
  Start();
  SetAppProgramPath(dir + "/vorlix");
  EXPECT_EQ(form->GetCaption(), "Vorlix V1.00");
}

TEST_F(MainFormTest, FilesAddedTwiceAreListedTwiceAndExportedOnceWithDuplicatesRemoved) {
  Start();
  AddThroughDialog({Path("a.txt"), Path("b.txt")});
  AddThroughDialog({Path("a.txt")});
  ASSERT_EQ(dialogs->Requests().size(), 2u);
  const FileDialogRequest& asked = dialogs->Requests()[0].File;
  EXPECT_EQ(asked.Filter, "文本文件|*.txt");
  EXPECT_TRUE(asked.MultiSelect);
  EXPECT_EQ(form->GetFiles(), (std::vector<AnsiString>{Path("a.txt"), Path("b.txt"), Path("a.txt")}));
  EXPECT_EQ(form->GetCheckedFiles(), form->GetFiles()) << "new items are checked";
  ExportThroughDialog({[&](TCustomForm* d) { ExportAscending(d, Path("out.txt")); }});
  EXPECT_EQ(ReadBytes(Path("out.txt")), "x1\r\nx2\r\nz1\r\n");
  EXPECT_EQ(form->GetDupCache().Count(), 3);
}

TEST_F(MainFormTest, UncheckedFilesStayOutAndClearingTheCacheLetsAddressesOutAgain) {
  Start();
  AddThroughDialog({Path("a.txt"), Path("b.txt")});
  ToggleCheck(1);
  EXPECT_EQ(form->GetCheckedFiles(), (std::vector<AnsiString>{Path("a.txt")}));
  ExportThroughDialog({[&](TCustomForm* d) { ExportAscending(d, Path("one.txt")); }});
  EXPECT_EQ(ReadBytes(Path("one.txt")), "x1\r\nx2\r\n");
  ToggleCheck(1);
  ExportThroughDialog({[&](TCustomForm* d) { ExportAscending(d, Path("two.txt")); }});
  EXPECT_EQ(ReadBytes(Path("two.txt")), "z1\r\n") << "the cache of the run keeps x1 and x2 out";
  Click(Part<TControl>(form.get(), "bnClearValues"));
  EXPECT_EQ(form->GetDupCache().Count(), 0);
  ExportThroughDialog({[&](TCustomForm* d) { ExportAscending(d, Path("three.txt")); }});
  EXPECT_EQ(ReadBytes(Path("three.txt")), "x1\r\nx2\r\nz1\r\n");
}

TEST_F(MainFormTest, DeleteRemovesTheSelectedItemsAndClearRemovesAll) {
  Start();
  AddThroughDialog({Path("a.txt"), Path("b.txt"), Path("a.txt")});
  Click(Part<TControl>(form.get(), "bnDel"));
  EXPECT_EQ(List()->GetItems()->Count(), 3) << "nothing selected: nothing deleted";
  TListItem* second = List()->GetItems()->Item(1);
  const TRect r = second->DisplayRect(drLabel);
  ClickAt(List()->ClientToScreen(Point(r.left + 10, (r.top + r.bottom) / 2)));
  Click(Part<TControl>(form.get(), "bnDel"));
  EXPECT_EQ(form->GetFiles(), (std::vector<AnsiString>{Path("a.txt"), Path("a.txt")}));
  // The list's popup menu offers the same actions: 增加, 删除, 清空.
  for (UINT vk : {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}) {
    Then([vk] {
      InputKey(vk, true);
      InputKey(vk, false);
    });
  }
  ClickAt(Centre(List()), MouseButton::Right);
  EXPECT_EQ(List()->GetItems()->Count(), 0);
}

TEST_F(MainFormTest, OffersExactlyItsFiveActionsOnButtonsAndInThePopupMenu) {
  Start();
  std::vector<AnsiString> actions, buttons, items;
  for (Integer i = 0; i < form->ComponentCount(); ++i) {
    TComponent* c = form->Components(i);
    if (auto* a = dynamic_cast<TAction*>(c)) actions.push_back(a->GetCaption());
    if (auto* b = dynamic_cast<widgets::TRzButton*>(c)) buttons.push_back(b->GetCaption());
  }
  EXPECT_EQ(List()->GetPopupMenu(), Part<TPopupMenu>(form.get(), "pm1")) << "the list's own menu";
  TMenuItem* menu = Part<TPopupMenu>(form.get(), "pm1")->GetItems();
  for (Integer i = 0; i < menu->Count(); ++i) items.push_back(menu->Items(i)->GetCaption());
  EXPECT_EQ(actions, (std::vector<AnsiString>{"增加", "删除", "清空", "导出", "清空重复缓存"}));
  EXPECT_EQ(buttons, (std::vector<AnsiString>{"增加", "删除", "清空", "清空重复缓存", "导出"}));
  EXPECT_EQ(items, (std::vector<AnsiString>{"增加", "删除", "清空", "-", "清空重复缓存", "-", "导出"}));
}

TEST_F(MainFormTest, TheWebPaneTakesTheLayoutsOptionsAndLoadsTheHomePageAtStart) {
  AppSettings().WriteString("Vorlix", "Home", "file:///srv/pane/");
  Start();
  auto* wb = Part<TEmbeddedWB>(form.get(), "wbLog");
  EXPECT_EQ(wb->GetParent(), LowerPane());
  EXPECT_EQ(wb->GetAlign(), alClient);
  EXPECT_EQ(wb->GetDisableCtrlShortcuts(), "N");
  EXPECT_EQ(wb->GetUserInterfaceOptions(),
            OptionBit(DontUseScrollBars) | OptionBit(EnablesFormsAutoComplete) | OptionBit(EnableThemes));
  EXPECT_EQ(wb->GetDisabledPopupMenus(), OptionBit(rcmAll));
  EXPECT_EQ(wb->PrintOptions.Header, "&w&bPage &p of &P");
  EXPECT_EQ(wb->PrintOptions.Footer, "&u&b&d");
  EXPECT_EQ(wb->PrintOptions.HTMLHeader.GetText(), "<HTML></HTML>\r\n");
  EXPECT_EQ(wb->PrintOptions.Orientation, poPortrait);
  EXPECT_EQ(engine->requested, (std::vector<WideString>{u"file:///srv/pane/top.html"}));
}

// The list keeps the distance to its pane's lower edge that the layout gave it in a pane
// of 321 pixels, at start (the lower pane hidden, the upper one filling the splitter) and
// once a page shows the lower pane, where the list has its designed height again: no band
// of empty pane under it either way.
TEST_F(MainFormTest, TheListReachesDownToItsDesignedMarginAtStartAndWithTheWebPane) {
  AppSettings().WriteString("Vorlix", "Home", "http://example.invalid/");
  Start();
  auto* splitter = Part<widgets::TRzSplitter>(form.get(), "sppl1");
  TControl* upper = splitter->Pane(1);
  TControl* list = List();
  auto below = [&] { return upper->GetHeight() - (list->GetTop() + list->GetHeight()); };
  EXPECT_EQ(list->GetTop(), 26);
  EXPECT_EQ(below(), 321 - (26 + 270));
  EXPECT_EQ(upper->GetHeight(), splitter->GetClientHeight()) << "the upper pane fills the splitter";
  const Integer startHeight = form->GetHeight();
  engine->Finish(u"<p>x</p>");
  ASSERT_TRUE(LowerPane()->GetVisible());
  EXPECT_EQ(form->GetHeight(), startHeight + 130);
  EXPECT_EQ(upper->GetHeight(), 321);
  EXPECT_EQ(list->GetHeight(), 270);
  EXPECT_EQ(below(), 321 - (26 + 270));
  EXPECT_EQ(LowerPane()->GetTop(), 321 + 4);
  EXPECT_EQ(LowerPane()->GetHeight(), splitter->GetClientHeight() - 325);
}

// Each completed document is tested for the marker; every match shows the lower pane and
// adds 130 pixels, a page without it (or a failed load) changes nothing.
TEST_F(MainFormTest, EachPageWithTheMarkerRevealsTheLowerPaneAndGrowsTheWindow) {
  struct Page {
    std::optional<WideString> inner;  // nothing: the load fails
    bool html;
    Integer growth;  // the window's growth after this page, from the start
  };
  const struct {
    const char* marker;
    std::vector<Page> pages;
  } cases[] = {
      {"NEWS", {{u"<p>nothing here</p>", true, 0}, {u"<p>today's news</p>", true, 130}, {u"<b>NeWs</b>", true, 260}}},
      {"NEWS", {{std::nullopt, true, 0}, {u"news as text", false, 0}}},
      {"新闻", {{u"<p>今日新闻</p>", true, 130}, {u"<p>新</p>", true, 130}}},
      {"", {{u"", true, 130}, {u"", false, 260}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.marker);
    AppSettings().WriteString("Vorlix", "Home", "http://example.invalid/");
    AppSettings().WriteString("Vorlix", "Marker", c.marker);
    Start();
    const Integer height = form->GetHeight();
    for (const Page& page : c.pages) {
      engine->Navigate(u"http://example.invalid/top.html");
      if (page.inner) {
        engine->Finish(*page.inner, page.html);
      } else {
        engine->Fail(404);
      }
      EXPECT_EQ(LowerPane()->GetVisible(), page.growth > 0);
      EXPECT_EQ(form->GetHeight(), height + page.growth);
    }
    form.reset();
  }
}

class FilterDialogTest : public RoadTest {};

// Every stop of the filter dialog's tab order is a control that shows the focus and answers
// the keyboard: the rule lists' check boxes are stops (Space toggles them), their group
// boxes are not.
TEST_F(FilterDialogTest, TabStopsAtEveryControlAndSpaceTogglesTheRuleListsCheckBoxes) {
  auto d = NewForm<TfrmFilters>(nullptr);
  d->SetFilters(&Filters());
  d->ReadFilters();
  d->Show();
  Application->ProcessMessages();
  auto focused = [] {
    TWinControl* c = FindControl(GetFocus());
    return c != nullptr ? c->GetName() : AnsiString("?");
  };
  std::vector<AnsiString> stops;
  for (int i = 0; i < 12; ++i) {
    stops.push_back(focused());
    Key(VK_TAB);
  }
  const std::vector<AnsiString> expected{"edtHistory", "mmoInfo", "", "", "chkNameOK", "chkNameNo",
                                         "chkValueOK", "chkValueNo", "chkHistory", "chkSubPath", "bnLoadHistory", "edtHistory"};
  EXPECT_EQ(stops, expected) << "the two unnamed stops are the button bar's OK and Cancel";
  for (const char* name : {"chkNameOK", "chkNameNo", "chkValueOK", "chkValueNo"}) {
    auto* box = Part<widgets::TRzCheckBox>(d.get(), name);
    box->SetFocus();
    const bool before = box->GetChecked();
    Key(VK_SPACE);
    EXPECT_NE(box->GetChecked(), before) << name;
  }
}

// The four rule buttons show a picture of the program's own (a sheet of rules with a yellow
// pencil) rather than a caption, with a disabled picture beside it.
// The designed client area holds the three groups above the button bar, and the history
// group its memo's five lines.
TEST_F(FilterDialogTest, TheDialogHasItsDesignedSizeWithEveryControlAboveTheButtonBar) {
  auto d = NewForm<TfrmFilters>(nullptr);
  d->SetFilters(&Filters());
  d->ReadFilters();
  d->Show();
  Application->ProcessMessages();
  EXPECT_EQ(d->GetClientWidth(), 305);
  EXPECT_EQ(d->GetClientHeight(), 306);
  auto* bar = Part<TControl>(d.get(), "btn1");
  EXPECT_EQ(bar->GetTop() + bar->GetHeight(), d->GetClientHeight());
  for (Integer i = 0; i < d->ControlCount(); ++i) {
    TControl* c = d->Controls(i);
    if (c == bar) continue;
    EXPECT_LE(c->GetTop() + c->GetHeight(), bar->GetTop()) << c->GetName();
  }
  auto* history = Part<TWinControl>(d.get(), "gbHistory");
  auto* memo = Part<TControl>(d.get(), "mmoInfo");
  EXPECT_LE(memo->GetTop() + memo->GetHeight(), history->GetClientHeight()) << "the memo stays inside its group";
  EXPECT_GE(memo->GetHeight(), 80) << "five lines of text";
}

TEST_F(FilterDialogTest, TheRuleButtonsShowTheirPicture) {
  auto d = NewForm<TfrmFilters>(nullptr);
  d->SetFilters(&Filters());
  d->ReadFilters();
  d->Show();
  Application->ProcessMessages();
  for (const char* name : {"btnNameOK", "btnNameNo", "btnValueOK", "btnValueNo"}) {
    SCOPED_TRACE(name);
    auto* button = Part<TSpeedButton>(d.get(), name);
    EXPECT_EQ(button->GetCaption(), "");
    EXPECT_EQ(button->GetNumGlyphs(), 2);
    EXPECT_EQ(button->GetGlyph()->GetWidth(), 24);
    EXPECT_EQ(button->GetGlyph()->GetHeight(), 12);
    EXPECT_EQ(button->GetHint(), "设置规则");
    // The pencil's yellow is on the button as it is painted.
    HWND parent = button->GetParent()->GetHandle();
    HDC dc = GetDC(parent);
    int yellow = 0;
    for (Integer y = button->GetTop(); y < button->GetTop() + button->GetHeight(); ++y)
      for (Integer x = button->GetLeft(); x < button->GetLeft() + button->GetWidth(); ++x)
        yellow += GetPixel(dc, x, y) == RGB(255, 255, 0) ? 1 : 0;
    ReleaseDC(parent, dc);
    EXPECT_GT(yellow, 0);
  }
}

// The rule text edit selects its text whichever way the focus comes in (here Shift+Tab
// back from the grid), so typing replaces the text.
TEST_F(FilterDialogTest, TheRuleTextIsSelectedWhenShiftTabEntersIt) {
  InitializeGridUnit();
  RuleStoreStartup();
  AnsiString typedOver;
  Then([&] {
    TCustomForm* e = Screen->GetActiveForm();
    ASSERT_NE(dynamic_cast<TfmSetFR*>(e), nullptr);
    Click(Part<TDBNavigator>(e, "dbnvgr1")->Buttons(nbInsert));
    auto* text = Part<TWinControl>(e, "edtText");
    TypeInto(text, text->GetHandle(), u"zhang");
    Key(VK_TAB);
    ASSERT_EQ(FindControl(GetFocus()), Part<TWinControl>(e, "dgRules"));
    ShiftTab();
    ASSERT_EQ(FindControl(GetFocus()), text);
    InputText(u"li");
    Application->ProcessMessages();
    typedOver = text->GetText();
    Click(BarButton(e, "btn1", 2));
  });
  LoadRules(Filters().Rules(0), 0, false);
  EXPECT_EQ(typedOver, "li");
  RuleStoreShutdown();
}

}  // namespace

