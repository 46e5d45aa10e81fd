#include "platform/ui/window/dialog_service.h"

#include <gtest/gtest.h>

namespace {

TEST(DialogService, DefaultRaisesUntilAServiceIsInstalled) {
  EXPECT_THROW(CurrentDialogService().MessageBox(nullptr, "t", "c", MB_OK), EDialogUnavailable);
  EXPECT_THROW(CurrentDialogService().BrowseForFolder("t", ""), EDialogUnavailable);
  std::vector<AnsiString> files;
  AnsiString file;
  EXPECT_THROW(CurrentDialogService().OpenFileDialog({}, files), EDialogUnavailable);
  EXPECT_THROW(CurrentDialogService().SaveFileDialog({}, file), EDialogUnavailable);

  auto scripted = std::make_unique<ScriptedDialogService>();
  DialogService* installed = scripted.get();
  EXPECT_EQ(InstallDialogService(std::move(scripted)), nullptr);
  EXPECT_EQ(&CurrentDialogService(), installed);
  EXPECT_EQ(InstallDialogService(nullptr).get(), installed);
  EXPECT_THROW(CurrentDialogService().MessageBox(nullptr, "t", "c", MB_OK), EDialogUnavailable);
}

TEST(ScriptedDialogService, AnswersInOrderAndRecordsRequests) {
  ScriptedDialogService dialogs;
  dialogs.AnswerMessage(IDNO);
  dialogs.AnswerFolder("");
  dialogs.AnswerFiles({"/a.txt", "/b.txt"});
  dialogs.AnswerFiles({"/a.txt", "/b.txt"});
  dialogs.AnswerFiles({});
  dialogs.AnswerFiles({"/out.txt"});

  EXPECT_EQ(dialogs.MessageBox(nullptr, "确实要取消吗?", "确认", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(dialogs.BrowseForFolder("请选择路径：", "/start"), "");  // cancelled

  FileDialogRequest open;
  open.Title = "open";
  open.MultiSelect = true;
  std::vector<AnsiString> files;
  ASSERT_TRUE(dialogs.OpenFileDialog(open, files));
  EXPECT_EQ(files, (std::vector<AnsiString>{"/a.txt", "/b.txt"}));
  open.MultiSelect = false;
  ASSERT_TRUE(dialogs.OpenFileDialog(open, files));
  EXPECT_EQ(files, (std::vector<AnsiString>{"/a.txt"}));
  EXPECT_FALSE(dialogs.OpenFileDialog(open, files));

  FileDialogRequest save;
  save.Title = "save";
  save.OverwritePrompt = true;
  AnsiString name;
  ASSERT_TRUE(dialogs.SaveFileDialog(save, name));
  EXPECT_EQ(name, "/out.txt");
  // Unscripted: a failure, never a hang.
  EXPECT_THROW(dialogs.MessageBox(nullptr, "more", "c", MB_OK), EDialogUnavailable);

  const auto& asked = dialogs.Requests();
  ASSERT_EQ(asked.size(), 7u);
  EXPECT_EQ(asked[0].Text, "确实要取消吗?");
  EXPECT_EQ(asked[0].Type & MB_TYPEMASK, MB_YESNO);
  EXPECT_EQ(asked[0].Type & MB_ICONMASK, MB_ICONQUESTION);
  EXPECT_EQ(asked[1].What, ScriptedDialogService::Request::kBrowseForFolder);
  EXPECT_EQ(asked[1].Caption, "/start");
  EXPECT_EQ(asked[5].What, ScriptedDialogService::Request::kSaveFile);
  EXPECT_TRUE(asked[5].File.OverwritePrompt);
}

}  // namespace
