#include "webview/custom_embedded_wb.h"

#include <typeinfo>

#include "platform/classes/object.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/numconv.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/controls/menus.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/window.h"
#include "webview/ewb_control.h"

namespace {

constexpr Cardinal kPreRefreshGapMs = 150;
constexpr UINT HELP_CONTEXT = 1;

// When OnPreRefresh last fired, for every control of the process.
Cardinal& LastPreRefresh() {
  static Cardinal tick = 0;
  return tick;
}

bool SameGroup(const TGUID* group, const TGUID& id) { return group != nullptr && *group == id; }

}  // namespace

std::function<HWND(HWND, const AnsiString&, UINT, DWORD)> TCustomEmbeddedWB::HtmlHelpCaller =
    [](HWND wnd, const AnsiString& file, UINT command, DWORD data) { return CallHtmlHelp(wnd, file, command, data); };

DWORD UiOptionFlags(TUserInterfaceOptions options) {
  DWORD word = 0;
  for (int o = DisableTextSelect; o <= ForceUserActivationOnActiveXJava; ++o) {
    if ((options & OptionBit(o)) == 0) continue;
    word |= o < ForceSameWindowNavigation ? OptionBit(o) : OptionBit(o + 1);
  }
  return word;
}

DWORD DownloadOptionFlags(TDownloadControlOptions options) {
  DWORD word = 0;
  for (int o = DownloadImages; o <= WorkOffline; ++o) {
    if ((options & OptionBit(o)) == 0) continue;
    // Options from DownloadImages up take 0x10, 0x20 ...; the last four the top nibble.
    word |= o < ForceOfflineMode ? OptionBit(o + 4) : OptionBit(o - ForceOfflineMode + 28);
  }
  return word;
}

TCustomEmbeddedWB::TCustomEmbeddedWB(TComponent* owner) : TEWB(owner) {
  SetDownloadOptions(OptionBit(DownloadImages) | OptionBit(DownloadVideos) | OptionBit(DownloadBGSounds));
  SetUserInterfaceOptions(OptionBit(EnablesFormsAutoComplete) | OptionBit(EnableThemes));
  BrowserEngineEvents& e = EngineEvents();
  e.KeyDown = [this](UINT vk, UINT shift) {
    MSG msg{};
    msg.message = WM_KEYDOWN;
    msg.wParam = vk;
    msg.lParam = (shift & MOD_ALT_KEY) != 0 ? LPARAM{1} << 29 : 0;
    if (TranslateAccelerator(msg, shift) == S_OK) return true;
    // F1 in the page asks the host for help.
    return vk == VK_F1 && shift == 0 && ShowHelp(HandleAllocated() ? GetHandle() : nullptr, u"", HELP_CONTEXT, 0, POINT{}) == S_OK;
  };
  e.ContextMenu = [this](Integer kind, POINT pt) { return ShowContextMenu(kind, pt) == S_FALSE; };
  e.TranslateUrl = [this](const WideString& url) {
    WideString out;
    return TranslateUrl(url, out) == S_OK ? out : WideString();
  };
  e.GetHostInfo = [this] { return HostInfoForEngine(); };
  auto loadStarted = e.LoadStarted;
  e.LoadStarted = [this, loadStarted](const WideString& url) {
    if (loadStarted) loadStarted(url);
    if (hadDocument_) Exec(&wbguid::CGID_Explorer, OLECMDID_ONUNLOAD, 0, nullptr, nullptr);
    hadDocument_ = true;
  };
  e.ScriptError = [this](const WideString& message, Integer line, const WideString& source) {
    return ScriptError(message, line, source);
  };
  e.ShowMessage = [this](BrowserDialogKind kind, const WideString& text, const WideString& origin, bool& accepted,
                         WideString&) { return PageDialog(kind, text, origin, accepted); };
  e.Drag = [this](BrowserDragStep step, const BrowserDragData& data, DWORD keys, POINT pt, DWORD& effect) {
    return DragOverPage(step, data, keys, pt, effect);
  };
  auto focusIn = e.FocusIn;
  e.FocusIn = [this, focusIn] {
    if (focusIn) focusIn();
    OnDocWindowActivate(true);
    ShowUI(0);
  };
  e.FocusOut = [this] {
    OnDocWindowActivate(false);
    HideUI();
  };
  e.SelectionChange = [this] { UpdateUI(); };
  auto geometry = e.GeometryChange;
  e.GeometryChange = [this, geometry](const RECT& r) {
    if (geometry) geometry(r);
    moveTo(r.left, r.top);
    resizeTo(r.right - r.left, r.bottom - r.top);
  };
}

TCustomEmbeddedWB::~TCustomEmbeddedWB() = default;

void TCustomEmbeddedWB::SetUserInterfaceOptions(TUserInterfaceOptions value) {
  // The flags reach the engine only through GetHostInfo, which it asks as each document
  // comes: the page on show keeps the look it was loaded with. There is no control to
  // tell of the change (no ambient-property notification on this engine).
  userInterfaceOptions_ = value;
}

void TCustomEmbeddedWB::SetDownloadOptions(TDownloadControlOptions value) {
  // The engine has no ambient-property notification to send; the settings it has for
  // these options are set here instead, and the rest are answered as the ambient value.
  downloadOptions_ = value;
  Engine().SetImagesEnabled((value & OptionBit(DownloadImages)) != 0);
  Engine().SetScriptsEnabled((value & OptionBit(DontExecuteScripts)) == 0);
}

void TCustomEmbeddedWB::SetDropHandlingType(TDragDropHandlingType value) {
  if (value == dropHandlingType_) return;
  dropHandlingType_ = value;
  // No window of the page takes a registered drop target here: the engine asks the host at
  // every drag (DragOverPage), so keeping the taker is all there is to revoke or register.
  dropTarget_ = nullptr;
  switch (value) {
    case ddtMS: SetRegisterAsDropTarget(true); break;
    case ddtMy: dropTarget_ = this; break;
    case ddtCustom:
      // The page's window is there only while the control has one.
      if (HandleAllocated()) {
        dropTarget_ = this;
        if (OnGetDropTarget) OnGetDropTarget(this, dropTarget_);
      }
      break;
    case ddtNo: SetRegisterAsDropTarget(false); break;
  }
}

void TCustomEmbeddedWB::SetZoomPercent(Integer value) {
  if (value == zoomPercent_) return;
  zoomPercent_ = value;
  // Applied even before a document is there: the engine's zoom belongs to the view and
  // carries over to the next document. Dropping it then would leave ZoomPercent naming a
  // zoom the page never shows, and the event a 0 no page ever had.
  Variant range, out;
  ExecDocument(OLECMDID_OPTICAL_GETZOOMRANGE, Variant(), range);
  const auto word = static_cast<Cardinal>(range.AsInteger());
  const auto lo = static_cast<Integer>(word & 0xFFFF), hi = static_cast<Integer>(word >> 16);
  ExecDocument(OLECMDID_OPTICAL_ZOOM, Variant(value < lo ? lo : value > hi ? hi : value), out);
  HRESULT ignored = S_OK;
  if (OnZoomPercentChange) OnZoomPercentChange(this, static_cast<LongWord>(out.AsInteger()), ignored);
}

void TCustomEmbeddedWB::SetTextSize(Integer size) {
  Variant range, out;
  ExecDocument(OLECMDID_GETZOOMRANGE, Variant(), range);
  const auto word = static_cast<Cardinal>(range.AsInteger());
  const auto lo = static_cast<Integer>(word & 0xFFFF), hi = static_cast<Integer>(word >> 16);
  ExecDocument(OLECMDID_ZOOM, Variant(size < lo ? lo : size > hi ? hi : size), out);
}

// ---- The host's answers ----

HRESULT TCustomEmbeddedWB::GetHostInfo(TDocHostUIInfo& info) {
  info = TDocHostUIInfo{};
  info.cbSize = 20;
  info.dwFlags = GetUIFlags();
  info.dwDoubleClick = 0;
  if (OnGetHostInfo) OnGetHostInfo(this, info);
  return S_OK;
}

BrowserHostInfo TCustomEmbeddedWB::HostInfoForEngine() {
  TDocHostUIInfo info;
  GetHostInfo(info);
  // The engine asks who takes drops as each document comes, as it asks for the flags.
  if (dropHandlingType_ != ddtMS) GetDropTarget(dropTarget_);
  return BrowserHostInfo{info.dwFlags, info.pchHostCss};
}

HRESULT TCustomEmbeddedWB::ShowUI(DWORD dwID) {
  HRESULT result = S_FALSE;
  // The engine has no in-place frame or document window objects to hand over: both go as nil.
  // Nor has it an active object or a command target of its own: the control, whose Exec and
  // the wrapper's ExecWB reach the page, stands in for both.
  if (OnShowUI) OnShowUI(this, dwID, this, this, nullptr, nullptr, result);
  return result;
}

HRESULT TCustomEmbeddedWB::HideUI() {
  HRESULT result = S_FALSE;
  if (OnHideUI) OnHideUI(this, result);
  return result;
}

HRESULT TCustomEmbeddedWB::UpdateUI() {
  HRESULT result = S_FALSE;
  if (OnUpdateUI) OnUpdateUI(this, result);
  return result;
}

HRESULT TCustomEmbeddedWB::EnableModeless(bool enable) {
  if (OnEnableModeless) OnEnableModeless(this, enable);
  return S_OK;
}

HRESULT TCustomEmbeddedWB::OnDocWindowActivate(bool activate) {
  if (OnOnDocWindowActivate) OnOnDocWindowActivate(this, activate);
  return S_OK;
}

HRESULT TCustomEmbeddedWB::OnFrameWindowActivate(bool activate) {
  if (OnOnFrameWindowActivate) OnOnFrameWindowActivate(this, activate);
  return S_OK;
}

HRESULT TCustomEmbeddedWB::ResizeBorder(const RECT& border, bool frameWindow) {
  if (OnResizeBorder) OnResizeBorder(this, border, HandleAllocated() ? GetHandle() : nullptr, frameWindow);
  return S_OK;
}

HRESULT TCustomEmbeddedWB::GetOptionKeyPath(WideString& path) const {
  path.clear();
  if (optionKeyPath_.empty() || overrideOptionKeyPath_) return S_FALSE;
  path = AnsiToWide(optionKeyPath_);
  return S_OK;
}

HRESULT TCustomEmbeddedWB::GetOverrideKeyPath(WideString& path) const {
  path.clear();
  if (optionKeyPath_.empty() || !overrideOptionKeyPath_) return S_FALSE;
  path = AnsiToWide(optionKeyPath_);
  return S_OK;
}

HRESULT TCustomEmbeddedWB::GetDropTarget(IDropTarget*& target) {
  target = nullptr;
  switch (dropHandlingType_) {
    case ddtMS:
      SetRegisterAsDropTarget(true);
      return WB_E_NOTIMPL;
    case ddtMy:
      target = this;
      return S_OK;
    case ddtCustom:
      target = this;
      if (OnGetDropTarget) OnGetDropTarget(this, target);
      return S_OK;
    case ddtNo:
      SetRegisterAsDropTarget(false);
      return S_OK;
  }
  return S_OK;
}

HRESULT TCustomEmbeddedWB::GetExternal(TObject*& dispatch) {
  dispatch = nullptr;
  if (OnGetExternal) OnGetExternal(this, dispatch);
  return dispatch != nullptr ? S_OK : S_FALSE;
}

HRESULT TCustomEmbeddedWB::TranslateUrl(const WideString& urlIn, WideString& urlOut) {
  WideString translated;
  if (OnTranslateUrl) OnTranslateUrl(this, urlIn, translated);
  if (translated.empty()) return S_FALSE;
  urlOut = translated;
  return S_OK;
}

HRESULT TCustomEmbeddedWB::FilterDataObject(const BrowserDragData& data, BrowserDragData*& result) {
  result = nullptr;
  if (OnFilterDataObject) OnFilterDataObject(this, data, result);
  return result != nullptr ? S_OK : S_FALSE;
}

HRESULT TCustomEmbeddedWB::ShowMessage(HWND hwnd, const WideString& text, const WideString& caption, UINT type,
                                       const WideString& helpFile, DWORD helpContext, LRESULT& plResult) {
  if (!OnShowMessage) return S_FALSE;
  // A handler that only looks leaves the box to the engine.
  HRESULT result = S_FALSE;
  OnShowMessage(this, hwnd, text, caption, type, helpFile, helpContext, plResult, result);
  return result;
}

HRESULT TCustomEmbeddedWB::ShowHelp(HWND hwnd, const WideString& helpFile, UINT command, DWORD data, POINT pt) {
  if (OnShowHelpRequest) {
    HRESULT result = S_FALSE;
    OnShowHelpRequest(this, hwnd, helpFile, command, data, pt, result);
    return result;
  }
  if (helpFile.empty() && !helpFile_.empty()) {
    // Without an HTML Help viewer the call answers 0 and shows nothing.
    if (HtmlHelpCaller) HtmlHelpCaller(hwnd, helpFile_, command, data);
    return S_OK;
  }
  return S_FALSE;
}

HRESULT TCustomEmbeddedWB::QueryStatus(const TGUID*, DWORD& flags) {
  flags = OLECMDF_ENABLED;
  return S_OK;
}

HRESULT TCustomEmbeddedWB::Exec(const TGUID* group, DWORD cmdID, DWORD cmdexecopt, Variant* pvaIn, Variant* pvaOut) {
  HRESULT result = OLECMDERR_E_NOTSUPPORTED;
  if (cmdID == static_cast<DWORD>(OLECMDID_STOP) && OnStop) OnStop(this);
  if (SameGroup(group, wbguid::CGID_Explorer)) {
    if (cmdID == OLECMDID_ONUNLOAD && OnUnload) {
      OnUnload(this);
      return S_OK;
    }
    if (cmdID == OLECMDID_PREREFRESH) {
      const Cardinal now = GetTickCount();
      if (OnPreRefresh && now - LastPreRefresh() > kPreRefreshGapMs) {
        LastPreRefresh() = now;
        OnPreRefresh(this);
      }
      // The engine shows folders as pages, never in a list view: the page's window is the one found.
      if (RefreshHook && (FindChildWindow("Internet Explorer_Server") != nullptr ||
                          FindChildWindow("SysListView32") != nullptr)) {
        RefreshHook(this);
      }
    }
  } else if (SameGroup(group, wbguid::CGID_DocHostCommandHandler)) {
    if (cmdID == OLECMDID_SHOWSCRIPTERROR) return DoScriptError(pvaIn, pvaOut);
    if (cmdID == IDM_REFRESH || cmdID == IDM_REFRESH_TOP || cmdID == IDM_REFRESH_TOP_FULL) {
      if (!OnRefresh) return result;
      bool cancel = false;
      OnRefresh(this, cmdID, cancel);
      return cancel ? S_OK : result;
    }
  }
  if (OnCommandExec) OnCommandExec(this, group, cmdID, cmdexecopt, pvaIn, pvaOut, result);
  return result;
}

bool TCustomEmbeddedWB::OffersService(const TGUID& service, const TGUID& iid, TObject*& obj) {
  using namespace wbguid;
  obj = nullptr;
  const bool offered = (service == IID_INewWindowManager && OnEvaluateNewWindow) || service == IID_IProtectFocus ||
                       (service == IID_IDownloadManager && OnFileDownload) ||
                       (service == IID_IHostBehaviorInit && OnPopulateNSTable) ||
                       (service == IID_IHTMLOMWindowServices &&
                        (floatingHosting_ || OnMove || OnMoveBy || OnResize || OnResizeBy)) ||
                       (iid == IID_IAuthenticate && OnAuthenticate);
  // The service is the control taken as the interface asked for: one it lacks is no answer.
  if (!offered || !HostImplements(iid)) return false;
  obj = this;
  return true;
}

bool HostImplements(const TGUID& iid) {
  using namespace wbguid;
  for (const TGUID& own : {IID_IUnknown, IID_IAuthenticate, IID_IZoomEvents, IID_IHostBehaviorInit,
                           IID_IHTMLOMWindowServices, IID_IDownloadManager, IID_IProtectFocus, IID_INewWindowManager,
                           IID_IServiceProvider, IID_IOleCommandTarget, IID_IDropTarget, IID_IDocHostUIHandler2,
                           IID_IDocHostUIHandler, IID_IDocHostShowUI, IID_IDispatch}) {
    if (iid == own) return true;
  }
  return false;
}

HRESULT TCustomEmbeddedWB::QueryService(const TGUID& service, const TGUID& iid, TObject*& obj) {
  obj = nullptr;
  if (!OffersService(service, iid, obj) && OnQueryService) OnQueryService(this, service, iid, obj);
  return obj != nullptr ? S_OK : E_NOINTERFACE;
}

HRESULT TCustomEmbeddedWB::EvaluateNewWindow(const WideString& url, const WideString& name,
                                             const WideString& urlContext, const WideString& features, bool replace,
                                             DWORD flags, DWORD userActionTime) {
  HRESULT result = E_FAIL;
  if (OnEvaluateNewWindow) OnEvaluateNewWindow(this, url, name, urlContext, features, replace, flags, userActionTime, result);
  return result;
}

HRESULT TCustomEmbeddedWB::Download(const BrowserDownload& download) {
  HRESULT result = WB_E_NOTIMPL;
  if (OnFileDownload) OnFileDownload(this, download.url, download.suggestedName, download.mimeType, result);
  return result;
}

HRESULT TCustomEmbeddedWB::AllowFocusChange(bool& allow) {
  allow = allowFocus_;
  if (OnAllowFocusChange) OnAllowFocusChange(this, allow);
  return S_OK;
}

HRESULT TCustomEmbeddedWB::Authenticate(HWND& window, WideString& user, WideString& password) {
  window = HandleAllocated() ? GetHandle() : nullptr;
  user.clear();
  password.clear();
  HRESULT result = S_OK;
  if (OnAuthenticate) OnAuthenticate(this, window, user, password, result);
  return result;
}

HRESULT TCustomEmbeddedWB::OnZoomPercentChanged(LongWord zoomPercent) {
  if (!OnZoomPercentChange) return S_FALSE;
  HRESULT result = S_OK;
  OnZoomPercentChange(this, zoomPercent, result);
  return result;
}

HRESULT TCustomEmbeddedWB::PopulateNamespaceTable() {
  if (OnPopulateNSTable) OnPopulateNSTable(this);
  return S_OK;
}

void TCustomEmbeddedWB::MoveParentForm(Integer left, Integer top, Integer width, Integer height) {
  if (!floatingHosting_) return;
  if (TCustomForm* form = GetParentForm(this)) form->SetBounds(left, top, width, height);
}

HRESULT TCustomEmbeddedWB::moveTo(Integer x, Integer y) {
  if (TCustomForm* form = GetParentForm(this)) MoveParentForm(x, y, form->GetWidth(), form->GetHeight());
  if (OnMove) OnMove(this, x, y);
  return S_OK;
}

HRESULT TCustomEmbeddedWB::moveBy(Integer x, Integer y) {
  if (TCustomForm* form = GetParentForm(this))
    MoveParentForm(form->GetLeft() + x, form->GetTop() + y, form->GetWidth(), form->GetHeight());
  if (OnMoveBy) OnMoveBy(this, x, y);
  return S_OK;
}

HRESULT TCustomEmbeddedWB::resizeTo(Integer x, Integer y) {
  if (TCustomForm* form = GetParentForm(this)) MoveParentForm(form->GetLeft(), form->GetTop(), x, y);
  if (OnResize) OnResize(this, x, y);
  return S_OK;
}

HRESULT TCustomEmbeddedWB::resizeBy(Integer x, Integer y) {
  if (TCustomForm* form = GetParentForm(this))
    MoveParentForm(form->GetLeft(), form->GetTop(), form->GetWidth() + x, form->GetHeight() + y);
  if (OnResizeBy) OnResizeBy(this, x, y);
  return S_OK;
}

HRESULT TCustomEmbeddedWB::DragEnter(const BrowserDragData& data, DWORD keyState, POINT pt, DWORD& effect) {
  effect = DROPEFFECT_NONE;
  HRESULT result = S_OK;
  if (OnDragEnter) OnDragEnter(this, &data, keyState, pt, effect, result);
  return result;
}

HRESULT TCustomEmbeddedWB::DragOver(DWORD keyState, POINT pt, DWORD& effect) {
  effect = DROPEFFECT_NONE;
  HRESULT result = S_OK;
  if (OnDragOver2) OnDragOver2(this, nullptr, keyState, pt, effect, result);
  return result;
}

HRESULT TCustomEmbeddedWB::DragLeave() {
  if (OnDragLeave) OnDragLeave(this);
  return S_OK;
}

HRESULT TCustomEmbeddedWB::Drop(const BrowserDragData& data, DWORD keyState, POINT pt, DWORD& effect) {
  effect = DROPEFFECT_NONE;
  HRESULT result = S_OK;
  if (OnDropEvent) OnDropEvent(this, &data, keyState, pt, effect, result);
  return result;
}

bool TCustomEmbeddedWB::DragOverPage(BrowserDragStep step, const BrowserDragData& data, DWORD keys, POINT pt,
                                     DWORD& effect) {
  if (dropHandlingType_ == ddtMS) return false;  // the page's own
  effect = DROPEFFECT_NONE;
  if (dropTarget_ == nullptr) return true;        // nobody takes drops
  switch (step) {
    case bdsEnter: dropTarget_->DragEnter(data, keys, pt, effect); break;
    case bdsOver: dropTarget_->DragOver(keys, pt, effect); break;
    case bdsLeave: dropTarget_->DragLeave(); break;
    case bdsDrop: dropTarget_->Drop(data, keys, pt, effect); break;
  }
  return true;
}

HRESULT TCustomEmbeddedWB::Invoke(Integer dispid, WORD flags, Variant* result, TExcepInfo* excepInfo) {
  try {
    bool handled = false;
    if ((flags & DISPATCH_PROPERTYGET) != 0 && result != nullptr) {
      if (dispid == DISPID_AMBIENT_USERAGENT) {
        WideString agent;
        if (UserAgentProvider && UserAgentProvider(agent) == S_OK && !agent.empty()) {
          *result = Variant(agent + u"\r\n");
          handled = true;
        }
      } else if (dispid == DISPID_AMBIENT_DLCONTROL) {
        *result = Variant(static_cast<Integer>(GetDownloadControl()));
        handled = true;
      } else if (dispid == DISPID_AMBIENT_USERMODE) {
        *result = Variant(!designMode_);
        handled = true;
      }
    } else if ((flags & DISPATCH_PROPERTYPUT) != 0 && dispid == DISPID_AMBIENT_USERMODE) {
      // The put stores the user mode it gives; the get answers it back.
      if (result != nullptr) designMode_ = !result->AsBoolean();
      handled = true;
    }
    if (handled) return S_OK;
    // There is no control site whose ambient dispatch could answer the rest: it is unknown.
    HRESULT hr = DISP_E_MEMBERNOTFOUND;
    if (OnInvoke) OnInvoke(this, dispid, flags, result, excepInfo, hr);
    return hr;
  } catch (const Exception& e) {
    if (excepInfo != nullptr) {
      *excepInfo = TExcepInfo{};
      excepInfo->wCode = 9999;
      excepInfo->bstrSource = AnsiToWide(ClassNameOf(typeid(e)));
      excepInfo->bstrDescription = AnsiToWide(e.Message);
      excepInfo->dwHelpContext = static_cast<DWORD>(e.HelpContext);
    }
    return DISP_E_EXCEPTION;
  }
}

// No control site's ambient dispatch answers first here: the host gives what one without type
// information gives (none, not implemented, unknown name), and the events may change it.
HRESULT TCustomEmbeddedWB::GetTypeInfoCount(Integer& count) {
  count = 0;
  HRESULT result = S_OK;
  if (OnGetTypeInfoCount) OnGetTypeInfoCount(this, count, result);
  return result;
}

HRESULT TCustomEmbeddedWB::GetTypeInfo() {
  HRESULT result = WB_E_NOTIMPL;
  if (OnGetTypeInfo) OnGetTypeInfo(this, result);
  return result;
}

HRESULT TCustomEmbeddedWB::GetIDsOfNames(const WideString& name, Integer& dispid) {
  dispid = -1;
  HRESULT result = DISP_E_UNKNOWNNAME;
  if (OnGetIDsOfNames) OnGetIDsOfNames(this, name, dispid, result);
  return result;
}

// ---- Keys, script errors, menus ----

bool TCustomEmbeddedWB::IsMaskedShortcut(const MSG& msg) {
  if (msg.message != WM_KEYDOWN) return false;
  // The page's keys never pass through the window layer's keyboard state: they bring
  // their own modifiers.
  if (pageModifiers_) return IsMaskedKey(static_cast<UINT>(msg.wParam), *pageModifiers_);
  UINT modifiers = 0;
  if (GetKeyState(VK_CONTROL) < 0) modifiers |= MOD_CONTROL_KEY;
  if (GetKeyState(VK_SHIFT) < 0) modifiers |= MOD_SHIFT_KEY;
  if ((msg.lParam & (LPARAM{1} << 29)) != 0) modifiers |= MOD_ALT_KEY;
  return IsMaskedKey(static_cast<UINT>(msg.wParam), modifiers);
}

bool TCustomEmbeddedWB::IsMaskedKey(UINT vk, UINT modifiers) {
  if (disableCtrlShortcuts_.empty() || modifiers != MOD_CONTROL_KEY) return false;
  const char key = static_cast<char>(vk & 0xFF);
  if (disableCtrlShortcuts_.find(key) == AnsiString::npos) return false;
  if (OnMaskedCtrlChar) OnMaskedCtrlChar(this, key);
  return true;
}

HRESULT TCustomEmbeddedWB::TranslateAccelerator(const MSG& msg) {
  bool done = IsMaskedShortcut(msg);
  if (!done && OnTranslateAccelerator) OnTranslateAccelerator(this, msg, done);
  return done ? S_OK : S_FALSE;
}

HRESULT TCustomEmbeddedWB::TranslateAccelerator(const MSG& msg, UINT modifiers) {
  // Asked through the virtual so a descendant's mask holds for the page's keys; the page's
  // modifiers stand in for the keyboard state only while it answers, on every way out.
  struct Restore {
    std::optional<UINT>& slot;
    std::optional<UINT> saved;
    ~Restore() { slot = saved; }
  };
  bool done = false;
  {
    Restore restore{pageModifiers_, pageModifiers_};
    pageModifiers_ = modifiers;
    done = IsMaskedShortcut(msg);
  }
  if (!done && OnTranslateAccelerator) OnTranslateAccelerator(this, msg, done);
  return done ? S_OK : S_FALSE;
}

bool TCustomEmbeddedWB::ScriptError(const WideString& message, Integer line, const WideString& source) {
  // The engine reports an error as a console message with its line and source only: there
  // is no event object to read the character and the error number from, so they stay 0,
  // and a property the object lacks can never be asked for.
  scriptError_ = ScriptErrorInfo{line, 0, 0, message, source};
  Variant in(true), out;
  const HRESULT hr = Exec(&wbguid::CGID_DocHostCommandHandler, OLECMDID_SHOWSCRIPTERROR, 0, &in, &out);
  scriptError_.reset();
  // S_OK with False stops the page's scripts; anything else leaves them running (the engine
  // has no script-error box of its own to ask with).
  return hr == S_OK && !VarIsEmpty(out) && !out.AsBoolean();
}

HRESULT TCustomEmbeddedWB::DoScriptError(Variant*, Variant* pvaOut) {
  HRESULT result = S_FALSE;
  switch (scriptErrorAction_) {
    case eaContinue:
      if (pvaOut != nullptr) *pvaOut = Variant(true);
      result = S_OK;
      break;
    case eaCancel:
      if (pvaOut != nullptr) *pvaOut = Variant(false);
      result = S_OK;
      break;
    case eaAskUser: break;
  }
  if (OnScriptError && scriptError_) {
    const ScriptErrorInfo& e = *scriptError_;
    OnScriptError(this, IntToStr(e.line), IntToStr(e.character), IntToStr(e.code), WideToAnsi(e.message),
                  WideToAnsi(e.url), scriptErrorAction_);
  }
  return result;
}

bool TCustomEmbeddedWB::PageDialog(BrowserDialogKind kind, const WideString& text, const WideString& origin,
                                   bool& accepted) {
  if (kind == bdkPrompt) return false;  // a prompt is no message box: the engine's own
  const UINT type = kind == bdkAlert ? MB_OK | MB_ICONWARNING : MB_OKCANCEL | MB_ICONQUESTION;
  LRESULT answer = 0;
  EnableModeless(false);
  const HRESULT hr = ShowMessage(HandleAllocated() ? GetHandle() : nullptr, text, origin, type, u"", 0, answer);
  EnableModeless(true);
  if (hr != S_OK) return false;
  accepted = answer == IDOK;
  return true;
}

HRESULT TCustomEmbeddedWB::ShowContextMenu(Integer id, POINT pt) {
  HRESULT result = WB_E_NOTIMPL;
  if (OnShowContextMenu) OnShowContextMenu(this, id, pt, result);
  if (result != WB_E_NOTIMPL) return result;
  const bool disabled = (disabledPopupMenus_ & OptionBit(rcmAll)) != 0 ||
                        (id >= 0 && id < rcmAll && (disabledPopupMenus_ & OptionBit(id)) != 0);
  if (disabled) {
    if (TPopupMenu* menu = GetPopupMenu()) {
      POINT cursor{};
      GetCursorPos(&cursor);
      menu->Popup(cursor.x, cursor.y);
    }
    return S_OK;
  }
  if (HasPopupFilter()) return ShowFilteredMenu(id, pt) ? S_OK : S_FALSE;
  return S_FALSE;
}

bool TCustomEmbeddedWB::ShowFilteredMenu(Integer id, POINT pt) {
  // The engine's menu items stand for the browser's menu resource; there is no encoding
  // submenu to attach, so the encoding item stays as the engine gives it. No items: the
  // menu was not shown and the page shows its own.
  const std::vector<BrowserMenuItem> items = Engine().GetMenuItems();
  if (items.empty()) return false;
  auto menu = std::make_unique<TPopupMenu>(nullptr);
  Integer chosen = 0;
  for (const BrowserMenuItem& item : items) {
    auto* mi = new TMenuItem(menu.get());  // owned by the menu
    mi->SetCaption(item.command == 0 ? AnsiString("-") : WideToAnsi(item.caption));
    mi->SetTag(item.command);
    mi->SetEnabled(item.enabled);
    const Integer command = item.command;
    mi->OnClick = [&chosen, command](TObject*) { chosen = command; };
    menu->GetItems()->Add(mi);
  }
  FilterPopupMenu(id, menu.get(), nullptr);
  menu->Popup(pt.x, pt.y);
  if (chosen != 0) Engine().RunCommand(chosen);
  return true;
}

void TCustomEmbeddedWB::FilterPopupMenu(Integer id, TPopupMenu* menu, TObject* context) {
  if (OnFilterPopupMenu) OnFilterPopupMenu(this, id, menu, context);
}

HWND TCustomEmbeddedWB::FindChildWindow(const AnsiString& className) const {
  if (!HandleAllocated()) return nullptr;
  for (HWND w = GetWindow(const_cast<TCustomEmbeddedWB*>(this)->GetHandle(), GW_CHILD); w != nullptr; w = GetWindow(w, GW_CHILD)) {
    char name[257] = {};
    GetClassName(w, name, 256);
    if (className == name) return w;
  }
  return nullptr;
}

void TCustomEmbeddedWB::FocusDocument() {
  if (!Engine().HasDocument()) return;
  const bool saved = allowFocus_;
  allowFocus_ = true;
  // The engine has no in-place object to activate: taking the focus is its activation,
  // and it never refuses, so the control always becomes the active control after it.
  Engine().Focus(bfeOther);
  TCustomForm* form = GetParentForm(this);
  if (form != nullptr && CanFocus()) form->SetActiveControl(this);
  allowFocus_ = saved;
}

void TCustomEmbeddedWB::Refresh() {
  Exec(&wbguid::CGID_Explorer, OLECMDID_PREREFRESH, 0, nullptr, nullptr);
  if (Exec(&wbguid::CGID_DocHostCommandHandler, IDM_REFRESH, 0, nullptr, nullptr) == S_OK) return;  // cancelled
  TEWB::Refresh();
}

void TCustomEmbeddedWB::Stop() {
  Exec(nullptr, OLECMDID_STOP, 0, nullptr, nullptr);
  TEWB::Stop();
}

bool TCustomEmbeddedWB::AllowNewWindow(const BrowserNewWindow& request) {
  TObject* manager = nullptr;
  if (!OffersService(wbguid::IID_INewWindowManager, wbguid::IID_INewWindowManager, manager)) return true;
  const DWORD flags = request.userInitiated ? DWORD{NWMF_USERINITED} : DWORD{0};
  return EvaluateNewWindow(request.url, u"", request.contextUrl, u"", false, flags, 0) != S_FALSE;
}

WideString TCustomEmbeddedWB::DownloadTarget(const BrowserDownload& download) {
  TObject* manager = nullptr;
  if (OffersService(wbguid::IID_IDownloadManager, wbguid::IID_IDownloadManager, manager) && Download(download) == S_OK)
    return {};  // the host downloads it itself
  return TEWB::DownloadTarget(download);
}

bool TCustomEmbeddedWB::AnswerCredentials(const WideString&, bool, WideString& user, WideString& password) {
  TObject* authenticator = nullptr;
  if (!OffersService(wbguid::IID_IAuthenticate, wbguid::IID_IAuthenticate, authenticator)) return false;
  HWND window = nullptr;
  return SUCCEEDED(Authenticate(window, user, password)) && !user.empty();
}
