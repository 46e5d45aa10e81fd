// The engine's wait window and password prompt on the fake backend, driven by real input
// through the engine's window interface.
#include "dbengine/ui/engine_window_forms.h"

#include <gtest/gtest.h>

#include "dbengine/foundation/engine_windows.h"
#include "dbengine/ui/pass_dialog.h"
#include "dbengine/ui/wait_form.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/edits.h"
#include "platform/ui/controls/progress_bar.h"
#include "platform/ui/controls/static_controls.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/testing/ui_test.h"

using namespace uitest;

namespace {

class EngineWindowFormsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    SetScreenSize(1024, 768);
    InstallEngineWindowForms();
    main = NewForm<TForm>();
    main->SetBounds(0, 0, 400, 300);
    main->Show();
    Application->ProcessMessages();
  }
  void TearDown() override {
    InstallEngineWindows(nullptr);
    Application->ProcessMessages();  // lets a closed wait window free itself
    main.reset();
    UiTest::TearDown();
  }
  // The wait window alive now, or nullptr.
  static TfrmWait* WaitForm() {
    for (Integer i = 0; i < Screen->FormCount(); ++i)
      if (auto* f = dynamic_cast<TfrmWait*>(Screen->Forms(i))) return f;
    return nullptr;
  }
  void Pass(Cardinal ms) {
    clock->now += ms;
    Application->ProcessMessages();
  }
  static void Key(UINT vk) {
    InputKey(vk, true);
    InputKey(vk, false);
    Application->ProcessMessages();
  }

  std::unique_ptr<TForm> main;
};

TEST_F(EngineWindowFormsTest, WaitWindowAppearsOnlyWhenAtMostHalfWayAfter500ms) {
  auto wait = EngineWindows().CreateWaitWindow();
  wait->StartWaiting("Copy Table...");
  TfrmWait* form = WaitForm();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->GetCaption(), "Please Wait...");
  EXPECT_EQ(static_cast<TLabel*>(form->FindComponent("lMessage"))->GetCaption(), "Copy Table...");
  wait->SetProgress(50);
  Pass(499);
  EXPECT_FALSE(form->GetVisible());
  Pass(1);
  EXPECT_TRUE(form->GetVisible());
  EXPECT_FALSE(IsWindowEnabled(main->GetHandle())) << "the wait window alone takes input";
  wait->StopWaiting();
  EXPECT_TRUE(IsWindowEnabled(main->GetHandle()));
  Application->ProcessMessages();
  EXPECT_EQ(WaitForm(), nullptr) << "the window freed itself";

  // Past half-way within the first 500 ms: never shown.
  wait->StartWaiting("Import...");
  form = WaitForm();
  wait->SetProgress(51);
  Pass(500);
  Pass(1000);
  EXPECT_FALSE(form->GetVisible());
  wait->StopWaiting();
  // Finished within the first 500 ms: never shown either.
  wait->StartWaiting("Repair...");
  form = WaitForm();
  wait->StopWaiting();
  Pass(500);
  EXPECT_EQ(WaitForm(), nullptr);
}

TEST_F(EngineWindowFormsTest, TheWaitWindowShowsItsOwnIcon) {
  auto wait = EngineWindows().CreateWaitWindow();
  wait->StartWaiting("Copy Table...");
  Pass(500);
  TfrmWait* form = WaitForm();
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(form->GetVisible());
  HWND hwnd = form->GetHandle();
  const auto icon = reinterpret_cast<HICON>(SendMessage(hwnd, WM_GETICON, ICON_BIG, 0));
  ASSERT_NE(icon, nullptr);
  // What the desktop shows: the hourglass, transparent around it, its glass and sand opaque.
  const NativeIcon& shown = backend->nativeIcons[hwnd].second;
  ASSERT_EQ(shown.width, 32);
  ASSERT_EQ(shown.height, 32);
  auto at = [&](int x, int y) { return shown.argb[static_cast<size_t>(y * 32 + x)]; };
  EXPECT_EQ(at(0, 0) >> 24, 0u) << "the corner is transparent";
  EXPECT_EQ(at(2, 16) >> 24, 0u) << "beside the waist is transparent";
  EXPECT_EQ(at(16, 24), 0xFFE0B040u) << "the sand below";
  EXPECT_EQ(at(16, 3), 0xFF804020u) << "the top end";
  EXPECT_EQ(backend->nativeIcons[hwnd].first.argb, shown.argb) << "the same icon stands for the small one";
  wait->StopWaiting();
}

TEST_F(EngineWindowFormsTest, EnterEscapeAndAClickPressAbort) {
  for (UINT vk : {UINT(VK_RETURN), UINT(VK_ESCAPE), UINT(0)}) {
    auto wait = EngineWindows().CreateWaitWindow();
    wait->StartWaiting("Restructure Table...");
    wait->SetProgress(0);
    Pass(500);
    TfrmWait* form = WaitForm();
    ASSERT_TRUE(form != nullptr && form->GetVisible());
    EXPECT_FALSE(wait->GetAborted());
    if (vk != 0) {
      Key(vk);
    } else {
      static_cast<TButton*>(form->FindComponent("btnCancel"))->Click();
    }
    wait->SetProgress(1);
    EXPECT_TRUE(wait->GetAborted()) << "key " << vk;
    EXPECT_TRUE(form->GetVisible()) << "the window stays until the operation stops";
    wait->StopWaiting();
    Application->ProcessMessages();
  }
}

// Closing the window from the desktop (its manager's close request) while the operation
// runs asks to abort; the window stays until the operation stops.
TEST_F(EngineWindowFormsTest, ACloseRequestAbortsAndTheWindowStaysUntilTheOperationStops) {
  auto wait = EngineWindows().CreateWaitWindow();
  wait->StartWaiting("Repair...");
  wait->SetProgress(0);
  Pass(500);
  TfrmWait* form = WaitForm();
  ASSERT_TRUE(form != nullptr && form->GetVisible());
  InputCloseRequest(form->GetHandle());
  Application->ProcessMessages();
  ASSERT_EQ(WaitForm(), form) << "freed under the running operation";
  EXPECT_TRUE(form->GetVisible());
  wait->SetProgress(1);
  EXPECT_TRUE(wait->GetAborted());
  wait->StopWaiting();
  Application->ProcessMessages();
  EXPECT_EQ(WaitForm(), nullptr);
  EXPECT_TRUE(IsWindowEnabled(main->GetHandle()));
}

TEST_F(EngineWindowFormsTest, BackgroundModeMinimisesAndARestoreBringsTheWindowBack) {
  Application->CreateForm<TForm>();  // makes a main form if the program has none yet
  TCustomForm* appMain = Application->GetMainForm();
  appMain->Show();
  Application->ProcessMessages();
  auto wait = EngineWindows().CreateWaitWindow();
  wait->StartWaiting("Copy Table...");
  wait->SetProgress(10);
  Pass(500);
  TfrmWait* form = WaitForm();
  ASSERT_TRUE(form->GetVisible());
  static_cast<TButton*>(form->FindComponent("btnCancel"))->Click();
  ASSERT_TRUE(wait->GetAborted());
  static_cast<TButton*>(form->FindComponent("btnBgMode"))->Click();
  EXPECT_FALSE(form->GetVisible());
  EXPECT_EQ(appMain->GetWindowState(), wsMinimized);
  EXPECT_TRUE(IsWindowEnabled(main->GetHandle()));
  wait->SetProgress(20);  // still minimised: the work goes on without the window
  Pass(1000);
  EXPECT_FALSE(form->GetVisible());

  appMain->SetWindowState(wsNormal);  // the user restores the application
  wait->SetProgress(30);
  EXPECT_FALSE(wait->GetAborted()) << "waiting started again";
  EXPECT_FALSE(form->GetVisible());
  Pass(500);
  EXPECT_TRUE(form->GetVisible());
  EXPECT_EQ(static_cast<TLabel*>(form->FindComponent("lMessage"))->GetCaption(), "Copy Table...");

  static_cast<TButton*>(form->FindComponent("btnBgMode"))->Click();
  wait->StopWaiting();
  EXPECT_EQ(appMain->GetWindowState(), wsNormal) << "stopping restores the application";
}

// The user restores the application from the desktop (the window manager maps the main
// window again): waiting starts again as it does for a restore made by the program.
TEST_F(EngineWindowFormsTest, ARestoreFromTheDesktopBringsTheWindowBack) {
  Application->CreateForm<TForm>();
  TCustomForm* appMain = Application->GetMainForm();
  appMain->Show();
  Application->ProcessMessages();
  auto wait = EngineWindows().CreateWaitWindow();
  wait->StartWaiting("Copy Table...");
  wait->SetProgress(10);
  Pass(500);
  TfrmWait* form = WaitForm();
  ASSERT_TRUE(form->GetVisible());
  static_cast<TButton*>(form->FindComponent("btnCancel"))->Click();
  static_cast<TButton*>(form->FindComponent("btnBgMode"))->Click();
  ASSERT_TRUE(IsIconic(appMain->GetHandle()));
  InputNativeMinimized(appMain->GetHandle(), false);
  Application->ProcessMessages();
  wait->SetProgress(30);
  EXPECT_FALSE(wait->GetAborted()) << "waiting started again";
  Pass(500);
  EXPECT_TRUE(form->GetVisible());
  EXPECT_EQ(static_cast<TLabel*>(form->FindComponent("lMessage"))->GetCaption(), "Copy Table...");
  wait->StopWaiting();
}

// Stopping brings a minimised application back even when the user minimised it himself
// during the operation, not through Background Mode.
TEST_F(EngineWindowFormsTest, StoppingRestoresAnApplicationMinimisedByTheUser) {
  Application->CreateForm<TForm>();
  TCustomForm* appMain = Application->GetMainForm();
  appMain->Show();
  Application->ProcessMessages();
  auto wait = EngineWindows().CreateWaitWindow();
  wait->StartWaiting("Copy Table...");
  wait->SetProgress(60);
  appMain->SetWindowState(wsMinimized);
  wait->SetProgress(70);
  wait->StopWaiting();
  EXPECT_EQ(appMain->GetWindowState(), wsNormal);
}

TEST_F(EngineWindowFormsTest, PasswordDialogConfirmsOrCancels) {
  struct Case {
    const char16_t* typed;
    bool ok;
    bool returned;
    AnsiString password;
  } cases[] = {
      {u"s3cret", true, true, "s3cret"},
      {u"", true, true, ""},
      {u"typed", false, false, "before"},
  };
  for (const Case& c : cases) {
    AnsiString password = "before";
    AnsiString shownName, shownText;
    char passwordChar = 0;
    backend->script.push_back([&] {
      TCustomForm* dialog = Screen->GetActiveForm();
      ASSERT_NE(dynamic_cast<TABSPassDialog*>(dialog), nullptr);
      EXPECT_EQ(dialog->GetCaption(), "Database authentication");
      shownName = static_cast<TLabel*>(dialog->FindComponent("lbName"))->GetCaption();
      auto* edit = static_cast<TEdit*>(dialog->FindComponent("Pass"));
      passwordChar = edit->GetPasswordChar();
      edit->SetFocus();
      InputText(c.typed);
      Application->ProcessMessages();
      shownText = edit->GetText();
      static_cast<TButton*>(dialog->FindComponent(c.ok ? "cbOk" : "cbCancel"))->Click();
    });
    EXPECT_EQ(EngineWindows().ShowPassDialog("", password), c.returned);
    EXPECT_EQ(password, c.password);
    EXPECT_EQ(shownName, "");
    EXPECT_EQ(passwordChar, '*');
    EXPECT_EQ(shownText.size(), std::u16string_view(c.typed).size());
  }
  // Enter confirms through the default button.
  AnsiString password;
  backend->script.push_back([&] {
    InputText(u"key");
    InputKey(VK_RETURN, true);
    InputKey(VK_RETURN, false);
  });
  EXPECT_TRUE(EngineWindows().ShowPassDialog("Param.Dat", password));
  EXPECT_EQ(password, "key");
}

}  // namespace
