// Dialogs through the scripted answerer: message dialogs and boxes, the open, save and
// folder dialogs, and what each asked.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>

#include "platform/ui/controls/application.h"
#include "platform/ui/controls/dialogs.h"

namespace {

class DialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = std::make_unique<ScriptedDialogService>();
    script = s.get();
    InstallDialogService(std::move(s));
  }
  void TearDown() override { InstallDialogService(nullptr); }
  const ScriptedDialogService::Request& Last() const { return script->Requests().back(); }

  ScriptedDialogService* script = nullptr;
};

TEST_F(DialogsTest, MessageDlgAsksWithItsCaptionButtonsAndPosition) {
  struct Case {
    TMsgDlgType type;
    const char* caption;
  } cases[] = {{mtWarning, "Warning"}, {mtError, "Error"}, {mtInformation, "Information"}, {mtConfirmation, "Confirm"}};
  for (const Case& c : cases) {
    script->AnswerMessage(mrNo);
    EXPECT_EQ(MessageDlg("删除吗？", c.type, mbYesNoCancel, 0), mrNo);
    EXPECT_EQ(Last().What, ScriptedDialogService::Request::kMessageDialog);
    EXPECT_EQ(Last().Caption, c.caption);
    EXPECT_EQ(Last().Text, "删除吗？");
    EXPECT_EQ(Last().Dialog.Buttons, mbYesNoCancel);
    EXPECT_EQ(Last().Dialog.DefaultButton, mbYes);
  }
  Application->SetTitle("Vorlix");
  script->AnswerMessage(mrYesToAll);
  EXPECT_EQ(MessageDlgPos("x", mtCustom, mbYesAllNoAllCancel, 7, 30, 40), mrYesToAll);
  EXPECT_EQ(Last().Caption, "Vorlix");
  EXPECT_EQ(Last().Dialog.Pos.x, 30);
  EXPECT_EQ(Last().Dialog.Pos.y, 40);
  EXPECT_EQ(Last().Dialog.HelpContext, 7);
  // No buttons at all would leave no way out: an OK button is added.
  script->AnswerMessage(mrOk);
  MessageDlg("x", mtInformation, 0, 0);
  EXPECT_EQ(Last().Dialog.Buttons, MsgDlgButton(mbOK));
}

TEST_F(DialogsTest, ModalResultsOfButtons) {
  const std::pair<TMsgDlgBtn, TModalResult> cases[] = {{mbYes, mrYes},     {mbNo, mrNo},         {mbOK, mrOk},
                                                       {mbCancel, mrCancel}, {mbAbort, mrAbort},   {mbRetry, mrRetry},
                                                       {mbIgnore, mrIgnore}, {mbAll, mrAll},       {mbNoToAll, mrNoToAll},
                                                       {mbYesToAll, mrYesToAll}, {mbHelp, mrNone}};
  for (auto [b, r] : cases) EXPECT_EQ(ModalResultOf(b), r) << b;
}

TEST_F(DialogsTest, ServicesWithoutMessageDialogsShowTheClosestMessageBox) {
  // A service that only knows message boxes (the base class's MessageDialog).
  class BoxOnly : public DialogService {
   public:
    int MessageBox(HWND, const AnsiString&, const AnsiString&, UINT t) override {
      type = t;
      return IDRETRY;
    }
    AnsiString BrowseForFolder(const AnsiString&, const AnsiString&) override { return {}; }
    bool OpenFileDialog(const FileDialogRequest&, std::vector<AnsiString>&) override { return false; }
    bool SaveFileDialog(const FileDialogRequest&, AnsiString&) override { return false; }
    UINT type = 0;
  };
  auto owned = std::make_unique<BoxOnly>();
  BoxOnly* box = owned.get();
  InstallDialogService(std::move(owned));
  struct Case {
    TMsgDlgType type;
    TMsgDlgButtons buttons;
    UINT expected;
  } cases[] = {
      {mtConfirmation, mbYesNoCancel, MB_YESNOCANCEL | MB_ICONQUESTION},
      {mtWarning, MsgDlgButton(mbYes) | MsgDlgButton(mbNo), MB_YESNO | MB_ICONWARNING},
      {mtError, mbAbortRetryIgnore, MB_ABORTRETRYIGNORE | MB_ICONERROR},
      {mtInformation, mbOKCancel, MB_OKCANCEL | MB_ICONINFORMATION},
      {mtCustom, MsgDlgButton(mbOK), MB_OK},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MessageDlg("m", c.type, c.buttons, 0), mrRetry);
    EXPECT_EQ(box->type, c.expected);
  }
}

TEST_F(DialogsTest, ApplicationMessageBoxAndUnansweredDialogs) {
  script->AnswerMessage(IDYES);
  EXPECT_EQ(Application->MessageBox("继续？", "问题", MB_YESNO | MB_ICONQUESTION), IDYES);
  EXPECT_EQ(Last().What, ScriptedDialogService::Request::kMessageBox);
  EXPECT_EQ(Last().Type, MB_YESNO | MB_ICONQUESTION);
  EXPECT_THROW(MessageDlg("no answer queued", mtError, mbOKCancel, 0), EDialogUnavailable);
  InstallDialogService(nullptr);
  EXPECT_THROW(ShowMessage("nobody can show this"), EDialogUnavailable);
}

TEST_F(DialogsTest, OpenDialogAsksWithItsSettingsAndTakesTheChosenFiles) {
  TOpenDialog dlg(nullptr);
  dlg.SetFilter("文本文件|*.txt");
  dlg.SetOptions(dlg.GetOptions() | ofAllowMultiSelect | ofNoChangeDir);
  dlg.SetInitialDir("/data");
  dlg.SetTitle("打开");
  script->AnswerFiles({"/data/b.txt", "/data/a.txt"});
  ASSERT_TRUE(dlg.Execute());
  EXPECT_EQ(Last().What, ScriptedDialogService::Request::kOpenFile);
  EXPECT_EQ(Last().File.Filter, "文本文件|*.txt");
  EXPECT_TRUE(Last().File.MultiSelect);
  EXPECT_EQ(Last().File.InitialDir, "/data");
  EXPECT_EQ(Last().File.Title, "打开");
  EXPECT_EQ(dlg.GetFileName(), "/data/b.txt");
  ASSERT_EQ(dlg.GetFiles()->Count(), 2);
  EXPECT_EQ(dlg.GetFiles()->Strings(1), "/data/a.txt") << "in the order the dialog returns them";
  // A cancel keeps the previous result.
  script->AnswerFiles({});
  EXPECT_FALSE(dlg.Execute());
  EXPECT_EQ(dlg.GetFileName(), "/data/b.txt");
  // Without multiple selection only one file comes back.
  dlg.SetOptions(ofNoChangeDir);
  script->AnswerFiles({"/x/1.txt", "/x/2.txt"});
  ASSERT_TRUE(dlg.Execute());
  EXPECT_EQ(dlg.GetFiles()->Count(), 1);
}

TEST_F(DialogsTest, OpenDialogChangesTheCurrentDirectoryUnlessToldNotTo) {
  char before[PATH_MAX];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  TOpenDialog dlg(nullptr);
  script->AnswerFiles({"/tmp/x.txt"});
  ASSERT_TRUE(dlg.Execute());
  char now[PATH_MAX];
  ASSERT_NE(getcwd(now, sizeof now), nullptr);
  EXPECT_EQ(std::string(now), "/tmp");
  ASSERT_EQ(chdir(before), 0);
  dlg.SetOptions(ofNoChangeDir);
  script->AnswerFiles({"/tmp/x.txt"});
  ASSERT_TRUE(dlg.Execute());
  ASSERT_NE(getcwd(now, sizeof now), nullptr);
  EXPECT_EQ(std::string(now), std::string(before));
}

TEST_F(DialogsTest, SaveDialogAsksWithOverwritePromptAndDefaultExtension) {
  TSaveDialog dlg(nullptr);
  dlg.SetFilter("文本文件(*.txt)|*.txt");
  dlg.SetFileName("Zentrel过滤2024-05-03.txt");
  dlg.SetDefaultExt(".txt");
  dlg.SetTitle("选择导出文件");
  dlg.SetOptions(ofOverwritePrompt | ofHideReadOnly | ofNoChangeDir | ofEnableSizing | ofDontAddToRecent);
  script->AnswerFiles({"/out/result.txt"});
  ASSERT_TRUE(dlg.Execute());
  EXPECT_EQ(Last().What, ScriptedDialogService::Request::kSaveFile);
  EXPECT_TRUE(Last().File.OverwritePrompt);
  EXPECT_EQ(Last().File.DefaultExt, "txt") << "the leading point is not part of the extension";
  EXPECT_EQ(Last().File.FileName, "Zentrel过滤2024-05-03.txt");
  EXPECT_EQ(dlg.GetFileName(), "/out/result.txt");
  bool asked = false;
  dlg.OnCanClose = [&](TObject*, bool& canClose) {
    asked = true;
    canClose = false;
  };
  script->AnswerFiles({"/out/other.txt"});
  EXPECT_FALSE(dlg.Execute());
  EXPECT_TRUE(asked);
  EXPECT_EQ(dlg.GetFileName(), "/out/result.txt");
}

TEST_F(DialogsTest, FolderBrowserStartsAtTheGivenFolder) {
  AnsiString dir = "/home";
  script->AnswerFolder("/srv/data");
  EXPECT_TRUE(SelectDirectory("请选择路径：", "", dir));
  EXPECT_EQ(dir, "/srv/data");
  EXPECT_EQ(Last().What, ScriptedDialogService::Request::kBrowseForFolder);
  EXPECT_EQ(Last().Text, "请选择路径：");
  EXPECT_EQ(Last().Caption, "/home");
  script->AnswerFolder("");
  EXPECT_FALSE(SelectDirectory("x", "", dir));
  EXPECT_EQ(dir, "/srv/data");
}

}  // namespace
