#include "webview/webview_registration.h"

#include "platform/classes/class_registry.h"
#include "platform/ui/controls/menus.h"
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
const TEnumInfo kScriptErrorActions = TEnumInfo::Sequential({"eaContinue", "eaCancel", "eaAskUser"});
const TEnumInfo kPopupMenuItems = TEnumInfo::Flags(
    {"rcsBack", "rcsForward", "rcsSavePageBkg", "rcsSetAsBkg", "rcsCopyBkg", "rcsSetAsDeskT", "rcsSelectAll", "rcsPaste",
     "rcsCreateSC", "rcsAddToFav", "rcsEncoding", "rcsRefresh", "rcsViewSource", "rcsProperties", "rcsPrint",
     "rcsOpenNWindow", "rcsOpenLink"});
const TEnumInfo kPrintOrientations = TEnumInfo::Sequential({"poPortrait", "poLandScape"});
const TEnumInfo kUserAgentModes = TEnumInfo::Sequential({"uaDefault", "uaInternal", "uaRegistry"});

}  // namespace

void RegisterWebViewClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterUiClasses();
  // The controls publish their popup menu (and show it for the page's disabled menus): its
  // property and class come with the menus.
  RegisterMenuClasses();
  // The browser's own properties: read and set through the browser, never stored by the
  // wrapper (the embedded component stores the four it keeps, below).
  auto never = [](TEWB*) { return false; };
  RegisterClass<TEWB>("TEWB")
      .Property("Visible", &TEWB::GetVisible, &TEWB::SetVisible, true)
      .Stored(never)
      .Property("StatusBar", &TEWB::GetStatusBar, &TEWB::SetStatusBar, false)
      .Stored(never)
      .Property("StatusText", &TEWB::GetStatusText, &TEWB::SetStatusText)
      .Stored(never)
      .Property("ToolBar", &TEWB::GetToolBar, &TEWB::SetToolBar, 0)
      .Stored(never)
      .Property("MenuBar", &TEWB::GetMenuBar, &TEWB::SetMenuBar, false)
      .Stored(never)
      .Property("FullScreen", &TEWB::GetFullScreen, &TEWB::SetFullScreen, false)
      .Stored(never)
      .Property("Offline", &TEWB::GetOffline, &TEWB::SetOffline, false)
      .Stored(never)
      .Property("Silent", &TEWB::GetSilent, &TEWB::SetSilent, false)
      .Stored(never)
      .Property("RegisterAsBrowser", &TEWB::GetRegisterAsBrowser, &TEWB::SetRegisterAsBrowser, false)
      .Stored(never)
      .Property("RegisterAsDropTarget", &TEWB::GetRegisterAsDropTarget, &TEWB::SetRegisterAsDropTarget, true)
      .Stored(never)
      .Property("TheaterMode", &TEWB::GetTheaterMode, &TEWB::SetTheaterMode, false)
      .Stored(never)
      .Property("AddressBar", &TEWB::GetAddressBar, &TEWB::SetAddressBar, false)
      .Stored(never)
      .Property("Resizable", &TEWB::GetResizable, &TEWB::SetResizable, false)
      .Stored(never)
      .Property("TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop, true)
      // A vendor note: older layouts may carry it, so it is read (and dropped), never written.
      .Property("About", [](TEWB*) { return AnsiString("Vorlix web view"); }, [](TEWB*, const AnsiString&) {})
      .Stored(never)
      .Event("OnStatusTextChange", &TEWB::OnStatusTextChange)
      .Event("OnProgressChange", &TEWB::OnProgressChange)
      .Event("OnCommandStateChange", &TEWB::OnCommandStateChange)
      .Event("OnDownloadBegin", &TEWB::OnDownloadBegin)
      .Event("OnDownloadComplete", &TEWB::OnDownloadComplete)
      .Event("OnTitleChange", &TEWB::OnTitleChange)
      .Event("OnPropertyChange", &TEWB::OnPropertyChange)
      .Event("OnBeforeNavigate2", &TEWB::OnBeforeNavigate2)
      .Event("OnNewWindow2", &TEWB::OnNewWindow2)
      .Event("OnNavigateComplete2", &TEWB::OnNavigateComplete2)
      .Event("OnDocumentComplete", &TEWB::OnDocumentComplete)
      .Event("OnQuit", &TEWB::OnQuit)
      .Event("OnVisible", &TEWB::OnVisible)
      .Event("OnToolBar", &TEWB::OnToolBar)
      .Event("OnMenuBar", &TEWB::OnMenuBar)
      .Event("OnStatusBar", &TEWB::OnStatusBar)
      .Event("OnFullScreen", &TEWB::OnFullScreen)
      .Event("OnTheaterMode", &TEWB::OnTheaterMode)
      .Event("OnAddressBar", &TEWB::OnAddressBar)
      .Event("OnWindowSetResizable", &TEWB::OnWindowSetResizable)
      .Event("OnWindowSetLeft", &TEWB::OnWindowSetLeft)
      .Event("OnWindowSetTop", &TEWB::OnWindowSetTop)
      .Event("OnWindowSetWidth", &TEWB::OnWindowSetWidth)
      .Event("OnWindowSetHeight", &TEWB::OnWindowSetHeight)
      .Event("OnWindowClosing", &TEWB::OnWindowClosing)
      .Event("OnClientToHostWindow", &TEWB::OnClientToHostWindow)
      .Event("OnSetSecureLockIcon", &TEWB::OnSetSecureLockIcon)
      .Event("OnFileDownload", &TEWB::OnFileDownload)
      .Event("OnNavigateError", &TEWB::OnNavigateError)
      .Event("OnPrintTemplateInstantiation", &TEWB::OnPrintTemplateInstantiation)
      .Event("OnPrintTemplateTeardown", &TEWB::OnPrintTemplateTeardown)
      .Event("OnUpdatePageStatus", &TEWB::OnUpdatePageStatus)
      .Event("OnPrivacyImpactedStateChange", &TEWB::OnPrivacyImpactedStateChange)
      .Event("OnNewWindow3", &TEWB::OnNewWindow3);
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
      .Property("FloatingHosting", &C::GetFloatingHosting, &C::SetFloatingHosting, false)
      .Property("HelpFile", &C::GetHelpFile, &C::SetHelpFile)
      .Property("OptionKeyPath", static_cast<AnsiString (C::*)() const>(&C::GetOptionKeyPath), &C::SetOptionKeyPath)
      .Property("OverrideOptionKeyPath", &C::GetOverrideOptionKeyPath, &C::SetOverrideOptionKeyPath, false)
      .Enum("ScriptErrorAction", &C::GetScriptErrorAction, &C::SetScriptErrorAction, kScriptErrorActions, eaContinue)
      .Event("OnShowContextMenu", &C::OnShowContextMenu)
      .Event("OnGetHostInfo", &C::OnGetHostInfo)
      .Event("OnShowUI", &C::OnShowUI)
      .Event("OnHideUI", &C::OnHideUI)
      .Event("OnUpdateUI", &C::OnUpdateUI)
      .Event("OnEnableModeless", &C::OnEnableModeless)
      .Event("OnOnDocWindowActivate", &C::OnOnDocWindowActivate)
      .Event("OnOnFrameWindowActivate", &C::OnOnFrameWindowActivate)
      .Event("OnResizeBorder", &C::OnResizeBorder)
      .Event("OnTranslateAccelerator", &C::OnTranslateAccelerator)
      .Event("OnGetExternal", &C::OnGetExternal)
      .Event("OnTranslateUrl", &C::OnTranslateUrl)
      .Event("OnFilterDataObject", &C::OnFilterDataObject)
      .Event("OnShowMessage", &C::OnShowMessage)
      .Event("OnShowHelpRequest", &C::OnShowHelpRequest)
      .Event("OnQueryService", &C::OnQueryService)
      .Event("OnEvaluateNewWindow", &C::OnEvaluateNewWindow)
      .Event("OnFileDownload", &C::OnFileDownload)
      .Event("OnAllowFocusChange", &C::OnAllowFocusChange)
      .Event("OnAuthenticate", &C::OnAuthenticate)
      .Event("OnZoomPercentChange", &C::OnZoomPercentChange)
      .Event("OnPopulateNSTable", &C::OnPopulateNSTable)
      .Event("OnMove", &C::OnMove)
      .Event("OnMoveBy", &C::OnMoveBy)
      .Event("OnResize", &C::OnResize)
      .Event("OnResizeBy", &C::OnResizeBy)
      .Event("OnDragEnter", &C::OnDragEnter)
      .Event("OnDragOver2", &C::OnDragOver2)
      .Event("OnDropEvent", &C::OnDropEvent)
      .Event("OnDragLeave", &C::OnDragLeave)
      .Event("OnGetTypeInfoCount", &C::OnGetTypeInfoCount)
      .Event("OnGetTypeInfo", &C::OnGetTypeInfo)
      .Event("OnGetIDsOfNames", &C::OnGetIDsOfNames)
      .Event("OnInvoke", &C::OnInvoke)
      .Event("OnStop", &C::OnStop)
      .Event("OnUnload", &C::OnUnload)
      .Event("OnPreRefresh", &C::OnPreRefresh)
      .Event("OnRefresh", &C::OnRefresh)
      .Event("OnCommandExec", &C::OnCommandExec)
      .Event("OnScriptError", &C::OnScriptError)
      .Event("OnMaskedCtrlChar", &C::OnMaskedCtrlChar)
      .Event("OnFilterPopupMenu", &C::OnFilterPopupMenu)
      .Event("OnGetDropTarget", &C::OnGetDropTarget);
  using E = TEmbeddedWB;
  RegisterClass<TMargins>("TMargins")
      .Field("Left", &TMargins::Left)
      .Field("Right", &TMargins::Right)
      .Field("Top", &TMargins::Top)
      .Field("Bottom", &TMargins::Bottom);
  RegisterClass<TPrintOptions>("TPrintOptions")
      .Field("Enabled", &TPrintOptions::Enabled, false)
      .Object("Margins", [](TPrintOptions* o) { return &o->Margins; })
      .Field("Header", &TPrintOptions::Header)
      .Strings("HTMLHeader", [](TPrintOptions* o) { return &o->HTMLHeader; })
      .Stored([](TPrintOptions* o) {
        return o->HTMLHeader.Count() != 1 || o->HTMLHeader.Strings(0) != "<HTML></HTML>";
      })
      .Field("Footer", &TPrintOptions::Footer)
      .Enum("Orientation", [](TPrintOptions* o) { return o->Orientation; },
            [](TPrintOptions* o, TPrintOrientationOption v) { o->Orientation = v; }, kPrintOrientations, poPortrait);
  RegisterClass<TProxySettings>("TProxySettings")
      .Field("AutoLoadProxy", &TProxySettings::AutoLoadProxy, false)
      .Field("Port", &TProxySettings::Port, 80)
      .Field("Address", &TProxySettings::Address)
      .Field("UserName", &TProxySettings::UserName)
      .Field("Password", &TProxySettings::Password)
      .Field("UserAgent", &TProxySettings::UserAgent)
      .Field("Bypass", &TProxySettings::Bypass);
  RegisterClass<TDisableErrors>("TDisableErrors")
      .Field("EnableDDE", &TDisableErrors::EnableDDE, true)
      .Property("fpExceptions", [](TDisableErrors* d) { return d->fpExceptions; }, &TDisableErrors::SetfpExceptions,
                true)
      .Field("ScriptErrorsSuppressed", &TDisableErrors::ScriptErrorsSuppressed, true);
  RegisterClass<TDialogBoxes>("TDialogBoxes")
      .Field("DisableAll", &TDialogBoxes::DisableAll, false)
      .Field("ReplaceCaption", &TDialogBoxes::ReplaceCaption, true)
      .Field("ReplaceIcon", &TDialogBoxes::ReplaceIcon, true)
      .Field("NewCaption", &TDialogBoxes::NewCaption);
  RegisterClass<TVisualEffects>("TVisualEffects")
      .Field("TextSize", &TVisualEffects::TextSize, 2)
      .Field("DisableSounds", &TVisualEffects::DisableSounds, false);
  RegisterClass<E>("TEmbeddedWB")
      .Object("PrintOptions", [](E* e) { return &e->PrintOptions; })
      .Object("ProxySettings", [](E* e) { return &e->ProxySettings; })
      .Object("DisableErrors", [](E* e) { return &e->DisableErrors; })
      .Object("DialogBoxes", [](E* e) { return &e->DialogBoxes; })
      .Object("VisualEffects", [](E* e) { return &e->VisualEffects; })
      // The four browser properties the component keeps (Silent is on from its creation).
      .Property("Silent", &E::GetSilent, &E::SetSilent, true)
      .Property("RegisterAsDropTarget", &E::GetRegisterAsDropTarget, &E::SetRegisterAsDropTarget, true)
      .Property("RegisterAsBrowser", &E::GetRegisterAsBrowser, &E::SetRegisterAsBrowser, false)
      .Property("Visible", &E::GetVisible, &E::SetVisible, true)
      .Strings("HTMLCode", &E::GetHTMLCode)
      .Property("UserAgent", &E::GetUserAgent, &E::SetUserAgent)
      .Enum("UserAgentMode", &E::GetUserAgentMode, &E::SetUserAgentMode, kUserAgentModes, uaDefault)
      .Property("EnableMessageHandler", &E::GetEnableMessageHandler, &E::SetEnableMessageHandler, true)
      .Property("HostCSS", &E::GetHostCSS, &E::SetHostCSS)
      .Property("HostNS", &E::GetHostNS, &E::SetHostNS)
      .Set("DisabledPopupMenuItems", &E::GetDisabledPopupMenuItems, &E::SetDisabledPopupMenuItems, kPopupMenuItems, 0)
      .Event("OnBusyWait", &E::OnBusyWait)
      .Event("OnCloseQuery", &E::OnCloseQuery)
      .Event("OnMessage", &E::OnMessage)
      .Event("OnShowDialog", &E::OnShowDialog)
      .Event("OnKeyDown", &E::OnKeyDown)
      .Event("OnKeyUp", &E::OnKeyUp)
      .Event("OnClick", &E::OnClick)
      .Event("OnHTMLCodeChange", &E::OnHTMLCodeChange);
}
