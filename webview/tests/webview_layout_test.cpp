// A form whose layout places a web view: its options are read, its document-complete event
// is bound to the form's method, and HTML code given in the layout loads when reading ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/classes/class_registry.h"
#include "platform/classes/filer.h"
#include "platform/classes/layout_resources.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/controls/menus.h"
#include "platform/ui/testing/ui_test.h"
#include "platform/ui/window/window.h"
#include "webview/embedded_wb.h"
#include "webview/testing/fake_browser_engine.h"
#include "webview/webview_registration.h"

using namespace uitest;
using webtest::FakeBrowserEngine;

namespace {

class TfrmPane : public TForm {
 public:
  using TForm::TForm;
  void wbLogDocumentComplete(TObject*, TObject*, Variant&) { ++completes; }
  int completes = 0;
};

const char8_t kPaneLayout[] = u8R"(object frmPane: TfrmPane
  ClientHeight = 120
  ClientWidth = 300
  object wbLog: TEmbeddedWB
    Left = 0
    Top = 0
    Width = 300
    Height = 120
    Align = alClient
    TabOrder = 0
    OnDocumentComplete = wbLogDocumentComplete
    DisableCtrlShortcuts = 'NP'
    UserInterfaceOptions = [DontUseScrollBars, EnablesFormsAutoComplete, EnableThemes]
    DisabledPopupMenus = [rcmAll]
    HTMLCode.Strings = ('<p>start</p>')
  end
end
)";

TEST_F(UiTest, LayoutReadsTheWebViewsOptionsAndEvent) {
  FakeBrowserEngine* engine = nullptr;
  FakeBrowserEngine::Install(&engine);
  RegisterWebViewClasses();
  RegisterClass<TfrmPane>("TfrmPane").Method("wbLogDocumentComplete", &TfrmPane::wbLogDocumentComplete);
  RegisterLayoutResource("TFRMPANE", reinterpret_cast<const unsigned char*>(kPaneLayout), sizeof(kPaneLayout) - 1);

  auto form = NewForm<TfrmPane>();
  auto* wb = dynamic_cast<TEmbeddedWB*>(form->FindComponent("wbLog"));
  ASSERT_NE(wb, nullptr);
  EXPECT_EQ(wb->GetDisableCtrlShortcuts(), "NP");
  EXPECT_EQ(UiOptionFlags(wb->GetUserInterfaceOptions()), 0x44008u);
  EXPECT_EQ(wb->GetDisabledPopupMenus(), OptionBit(rcmAll));
  EXPECT_FALSE(engine->scrollBars);
  ASSERT_EQ(engine->loadedHtml.size(), 1u);
  EXPECT_EQ(engine->loadedHtml[0], u"<p>start</p>\r\n");
  engine->Finish();
  EXPECT_EQ(form->completes, 1);
  InstallBrowserEngine(nullptr);
}

const char8_t kKeptStateLayout[] = u8R"(object frmKept: TfrmKept
  ClientHeight = 120
  ClientWidth = 300
  object wbLog: TEmbeddedWB
    Left = 0
    Top = 0
    Width = 300
    Height = 120
    PrintOptions.Header = '&w&bPage &p of &P'
    PrintOptions.HTMLHeader.Strings = ('<HTML></HTML>')
    PrintOptions.Footer = '&u&b&d'
    PrintOptions.Orientation = poPortrait
    ControlData = {
      4C000000D82500001C0300000000000000000000000000000000000000000000
      0000000000000000000000000000000000000000000000000000000000000000
      0000000000000000000000000000000000000000000000000000000000000000
      0000000001000000E0D057007335CF11AE69080020E12A000000000000000000
      00000000000000000000000000000000000000000000000000000000}
  end
end
)";

class TfrmKept : public TForm {
 public:
  using TForm::TForm;
};

TEST_F(UiTest, TheBrowsersOwnStateInALayoutIsKeptUnread) {
  FakeBrowserEngine* engine = nullptr;
  FakeBrowserEngine::Install(&engine);
  RegisterWebViewClasses();
  RegisterClass<TfrmKept>("TfrmKept");
  RegisterLayoutResource("TFRMKEPT", reinterpret_cast<const unsigned char*>(kKeptStateLayout),
                         sizeof(kKeptStateLayout) - 1);
  auto form = NewForm<TfrmKept>();
  auto* wb = dynamic_cast<TEmbeddedWB*>(form->FindComponent("wbLog"));
  ASSERT_NE(wb, nullptr);
  ASSERT_EQ(wb->GetControlData().size(), 156u);
  EXPECT_EQ(wb->GetControlData()[0], 0x4C);
  EXPECT_EQ(wb->GetControlData()[100], 0x01);
  EXPECT_EQ(wb->PrintOptions.Header, "&w&bPage &p of &P");
  EXPECT_EQ(wb->PrintOptions.Footer, "&u&b&d");
  TWriter writer;
  const std::string written = writer.WriteRootComponent(form.get()).c_str();
  EXPECT_NE(written.find("ControlData = {\n      4C000000D82500001C03"), std::string::npos) << written;
  InstallBrowserEngine(nullptr);
}

}  // namespace

namespace {

const char8_t kMenuLayout[] = u8R"(object frmMenu: TfrmMenu
  ClientHeight = 120
  ClientWidth = 300
  object wbLog: TEWB
    Left = 0
    Top = 0
    Width = 300
    Height = 120
    PopupMenu = pmLog
  end
  object pmLog: TPopupMenu
  end
end
)";

class TfrmMenu : public TForm {
 public:
  using TForm::TForm;
};

// The browser control publishes its popup menu as every windowed control does: a program
// that registers only the web view's classes reads it from a layout.
TEST_F(UiTest, LayoutGivesTheBrowserItsPopupMenu) {
  FakeBrowserEngine* engine = nullptr;
  FakeBrowserEngine::Install(&engine);
  RegisterWebViewClasses();
  RegisterClass<TfrmMenu>("TfrmMenu");
  RegisterLayoutResource("TFRMMENU", reinterpret_cast<const unsigned char*>(kMenuLayout), sizeof(kMenuLayout) - 1);
  std::unique_ptr<TfrmMenu> form;
  try {
    form = NewForm<TfrmMenu>();
  } catch (const Exception& e) {
    FAIL() << e.Message;
  }
  auto* wb = dynamic_cast<TEWB*>(form->FindComponent("wbLog"));
  ASSERT_NE(wb, nullptr);
  EXPECT_EQ(static_cast<TComponent*>(wb->GetPopupMenu()), form->FindComponent("pmLog"));
  InstallBrowserEngine(nullptr);
}

}  // namespace

namespace {

const char8_t kDialogsLayout[] = u8R"(object frmDialogs: TfrmDialogs
  ClientHeight = 120
  ClientWidth = 300
  object wbLog: TEmbeddedWB
    Left = 0
    Top = 0
    Width = 300
    Height = 120
    Align = alClient
  end
end
)";

class TfrmDialogs : public TForm {
 public:
  using TForm::TForm;
};

LRESULT PlainDialogProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

// A form read from its layout has no window yet when its web view finishes loading; the
// browser's dialogs over it are still looked after once it has one, and its activation
// reaches the browser, as for a web view made on a form already shown.
TEST_F(UiTest, WebViewFromALayoutWatchesItsFormOnceTheFormHasAWindow) {
  static const bool registered = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = MakeWindowProc(PlainDialogProc);
    wc.lpszClassName = "#32770";
    return RegisterClass(&wc) != 0;
  }();
  (void)registered;
  FakeBrowserEngine* engine = nullptr;
  FakeBrowserEngine::Install(&engine);
  RegisterWebViewClasses();
  RegisterClass<TfrmDialogs>("TfrmDialogs");
  RegisterLayoutResource("TFRMDIALOGS", reinterpret_cast<const unsigned char*>(kDialogsLayout),
                         sizeof(kDialogsLayout) - 1);
  auto form = NewForm<TfrmDialogs>();
  auto* wb = dynamic_cast<TEmbeddedWB*>(form->FindComponent("wbLog"));
  ASSERT_NE(wb, nullptr);
  ASSERT_FALSE(form->HandleAllocated());
  std::vector<std::string> seen;
  wb->OnShowDialog = [&](TObject*, HWND, DWORD, const AnsiString& caption, WideString&, bool&) {
    seen.push_back(caption);
  };
  wb->OnOnFrameWindowActivate = [&](TObject*, bool on) { seen.push_back(on ? "active" : "inactive"); };
  form->Show();
  Application->ProcessMessages();
  EXPECT_EQ(OwnerFormHooker(), wb);
  HWND dialog = CreateWindowEx(0, "#32770", "Download - Microsoft Internet Explorer", WS_POPUP, 0, 0, 50, 50,
                               nullptr, 0, nullptr);
  seen.clear();
  SendMessage(form->GetHandle(), WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(dialog));
  EXPECT_EQ(GetWindowTextString(dialog), "Download - ");
  EXPECT_EQ(seen, (std::vector<std::string>{"Download - Microsoft Internet Explorer", "inactive"}));
  DestroyWindow(dialog);
  form.reset();
  EXPECT_EQ(OwnerFormHooker(), nullptr);
  InstallBrowserEngine(nullptr);
}

}  // namespace
