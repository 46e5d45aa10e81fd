// The web view's published properties and settings objects, each carried by a layout:
// left out at its default, written once set, and read back unchanged; the browser's own
// properties are read and set through the wrapper but never stored by it.
#include "platform/classes/testing/published_properties.h"

#include <gtest/gtest.h>

#include "platform/ui/testing/ui_test.h"
#include "webview/testing/fake_browser_engine.h"
#include "webview/webview_registration.h"

using webtest::FakeBrowserEngine;

namespace {

class WebViewPublishedTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    FakeBrowserEngine::Install(&engine);
    RegisterWebViewClasses();
  }
  FakeBrowserEngine* engine = nullptr;
};

TEST_F(WebViewPublishedTest, EmbeddedBrowserRoundTrips) {
  ExpectNamesPublished(
      "TEmbeddedWB",
      {{"UserInterfaceOptions", "[DisableTextSelect, EnablesFormsAutoComplete, EnableThemes]"},
       {"DownloadOptions", "[DownloadImages]"}, {"DisableCtrlShortcuts", "'NP'", kAlwaysStored}, {"DisabledPopupMenus", "[rcmAll]"},
       {"DropHandlingType"}, {"ZoomPercent", "150"}, {"FloatingHosting"}, {"HelpFile"}, {"OptionKeyPath"},
       {"OverrideOptionKeyPath"}, {"Silent", "False"}, {"RegisterAsDropTarget", "False"},
       {"RegisterAsBrowser", "True"}, {"Visible", "False"}, {"HostCSS"}, {"HostNS"},
       {"EnableMessageHandler", "False", kNotStored},  // set again when the component is loaded
       {"DisabledPopupMenuItems", "[rcsBack, rcsPrint]"}, {"UserAgent"}, {"UserAgentMode"},
       {"HTMLCode.Strings", "('<p>start</p>')"},
       {"PrintOptions.Enabled"}, {"PrintOptions.Margins.Left", "1.5"}, {"PrintOptions.Margins.Right", "1.5"},
       {"PrintOptions.Margins.Top", "1.5"}, {"PrintOptions.Margins.Bottom", "1.5"}, {"PrintOptions.Header"},
       {"PrintOptions.HTMLHeader.Strings", "('<HTML><BODY></BODY></HTML>')"}, {"PrintOptions.Footer"},
       {"PrintOptions.Orientation"}, {"ProxySettings.AutoLoadProxy"}, {"ProxySettings.Port"},
       {"ProxySettings.Address"}, {"ProxySettings.UserName"}, {"ProxySettings.Password"},
       {"ProxySettings.UserAgent"}, {"ProxySettings.Bypass"}, {"DisableErrors.EnableDDE"},
       {"DisableErrors.fpExceptions"}, {"DisableErrors.ScriptErrorsSuppressed"}, {"DialogBoxes.DisableAll"},
       {"DialogBoxes.ReplaceCaption"}, {"DialogBoxes.ReplaceIcon"}, {"DialogBoxes.NewCaption"},
       {"VisualEffects.TextSize", "4"}, {"VisualEffects.DisableSounds"}, {"Align", "alClient"},
       {"TabStop", "False"}, {"ShowHint"}, {"ParentShowHint"}});
}

// The vendor note of the browser controls: read from a layout that carries it, never written.
TEST_F(WebViewPublishedTest, AboutIsReadButNeverStored) {
  for (const char* cls : {"TEWB", "TEmbeddedWB"}) ExpectNamesPublished(cls, {{"About", "'vendor'", kNotStored}});
}

// Script errors are answered as DisableErrors.ScriptErrorsSuppressed says.
TEST_F(WebViewPublishedTest, ScriptErrorActionIsRegistered) { ExpectRegistered("TEmbeddedWB", {"ScriptErrorAction"}); }

TEST_F(WebViewPublishedTest, BrowserPropertiesAreNeverStoredByTheWrapper) {
  ExpectNamesPublished("TEWB", {{"StatusBar", "True", kNotStored}, {"StatusText", "'ready'", kNotStored},
                                {"ToolBar", "1", kNotStored}, {"MenuBar", "True", kNotStored},
                                {"FullScreen", "True", kNotStored}, {"Offline", "True", kNotStored},
                                {"Silent", "True", kNotStored}, {"RegisterAsBrowser", "True", kNotStored},
                                {"RegisterAsDropTarget", "False", kNotStored}, {"TheaterMode", "True", kNotStored},
                                {"AddressBar", "True", kNotStored}, {"Resizable", "True", kNotStored},
                                {"Visible", "False", kNotStored}});
}

}  // namespace
