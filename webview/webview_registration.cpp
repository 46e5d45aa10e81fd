#include "webview/webview_registration.h"

#include "platform/classes/class_registry.h"
#include "webview/embedded_wb.h"

namespace {

const TEnumInfo kUiOptions = TEnumInfo::Flags(
    {"DisableTextSelect", "DisableHelpMenu", "DontUse3DBorders", "DontUseScrollBars", "PostponeScriptUntilActive",
     "ForceOpenNewWindow", "Reserved_OFFSCREEN", "ForceFlatScrollBars", "InsertDivTagOnEditMode",
     "ActivateUIOnlyOnDocClick", "ConsultBeforeRetrievingBehavior", "CheckFontSupportsCodePage",
     "DisableSubmitUrlInUTF8", "EnableSubmitUrlInUTF8", "EnablesFormsAutoComplete", "ForceSameWindowNavigation",
     "EmableImeLocalLanguages", "EnableThemes", "DisableThemes", "DisablePicsRatings", "DisableFrameSetBorder",
     "DisablesAutoNameSpaceCorrection", "DisableLocalFileAccess", "DisableUntrustedProtocol",
     "CheckNavigationDelegatedToHost", "EnableRedirectNotification", "EnableDomWindlessControls",
     "EnableWindowedControls", "ForceUserActivationOnActiveXJava"});
const TEnumInfo kDownloadOptions = TEnumInfo::Flags(
    {"DownloadImages", "DownloadVideos", "DownloadBGSounds", "DontExecuteScripts", "DontExecuteJava",
     "DontExecuteActiveX", "DontDownloadActiveX", "DownloadButDontDisplay", "DontDownloadFrame",
     "CheckPageResynchronize", "DownloadAndIgnoreCache", "DontDownloadBehaviors", "SuppressedMetaCharset",
     "DisableUrlIfEncodingUTF8", "EnableUrlIfEncodingUTF8", "ForceOfflineMode", "DontPerformClientPull",
     "DownloadInSilentMode", "WorkOffline"});
const TEnumInfo kPopupMenus = TEnumInfo::Flags({"rcmDefault", "rcmImage", "rcmControl", "rcmTable", "rcmSelText",
                                                "rcmAnchor", "rcmUnKnown", "rcmImageArt", "rcmImgDynSrc", "rcmDebug",
                                                "rcmAll"});
const TEnumInfo kDropHandling = TEnumInfo::Sequential({"ddtMS", "ddtMy", "ddtCustom", "ddtNo"});
const TEnumInfo kUserAgentModes = TEnumInfo::Sequential({"uaDefault", "uaInternal", "uaRegistry"});

}  // namespace

void RegisterWebViewClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterUiClasses();
  RegisterClass<TEWB>("TEWB")
      .Property("Silent", &TEWB::GetSilent, &TEWB::SetSilent, false)
      .Property("RegisterAsDropTarget", &TEWB::GetRegisterAsDropTarget, &TEWB::SetRegisterAsDropTarget, true)
      .Event("OnStatusTextChange", &TEWB::OnStatusTextChange)
      .Event("OnProgressChange", &TEWB::OnProgressChange)
      .Event("OnDownloadBegin", &TEWB::OnDownloadBegin)
      .Event("OnDownloadComplete", &TEWB::OnDownloadComplete)
      .Event("OnTitleChange", &TEWB::OnTitleChange)
      .Event("OnBeforeNavigate2", &TEWB::OnBeforeNavigate2)
      .Event("OnNavigateComplete2", &TEWB::OnNavigateComplete2)
      .Event("OnDocumentComplete", &TEWB::OnDocumentComplete)
      .Event("OnNavigateError", &TEWB::OnNavigateError);
  using C = TCustomEmbeddedWB;
  RegisterClass<C>("TCustomEmbeddedWB")
      .Set("UserInterfaceOptions", &C::GetUserInterfaceOptions, &C::SetUserInterfaceOptions, kUiOptions,
           OptionBit(EnablesFormsAutoComplete) | OptionBit(EnableThemes))
      .Set("DownloadOptions", &C::GetDownloadOptions, &C::SetDownloadOptions, kDownloadOptions,
           OptionBit(DownloadImages) | OptionBit(DownloadVideos) | OptionBit(DownloadBGSounds))
      .Property("DisableCtrlShortcuts", &C::GetDisableCtrlShortcuts, &C::SetDisableCtrlShortcuts)
      .Set("DisabledPopupMenus", &C::GetDisabledPopupMenus, &C::SetDisabledPopupMenus, kPopupMenus, 0)
      .Enum("DropHandlingType", &C::GetDropHandlingType, &C::SetDropHandlingType, kDropHandling, ddtMS)
      .Property("ZoomPercent", &C::GetZoomPercent, &C::SetZoomPercent, 100)
      .Event("OnShowContextMenu", &C::OnShowContextMenu)
      .Event("OnMaskedCtrlChar", &C::OnMaskedCtrlChar)
      .Event("OnZoomPercentChange", &C::OnZoomPercentChange);
  using E = TEmbeddedWB;
  RegisterClass<E>("TEmbeddedWB")
      .Strings("HTMLCode", &E::GetHTMLCode)
      .Property("UserAgent", &E::GetUserAgent, &E::SetUserAgent)
      .Enum("UserAgentMode", &E::GetUserAgentMode, &E::SetUserAgentMode, kUserAgentModes, uaDefault)
      .Property("EnableMessageHandler", &E::GetEnableMessageHandler, &E::SetEnableMessageHandler, true)
      .Event("OnBusyWait", &E::OnBusyWait)
      .Event("OnCloseQuery", &E::OnCloseQuery)
      .Event("OnHTMLCodeChange", &E::OnHTMLCodeChange);
}
