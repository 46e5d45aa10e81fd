// A form whose layout places a web view: its options are read, its document-complete event
// is bound to the form's method, and HTML code given in the layout loads when reading ends.
#include <gtest/gtest.h>

#include "platform/classes/class_registry.h"
#include "platform/classes/layout_resources.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/testing/ui_test.h"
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

}  // namespace
