#include "webview/ewb.h"

#include "platform/classes/filer.h"
#include "platform/rtl/codepage.h"
#include "platform/ui/controls/dialogs.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/window.h"
#include "webview/ewb_control.h"

namespace {

bool IsSecureUrl(const WideString& url) {
  WideString scheme = url.substr(0, 6);
  for (char16_t& c : scheme) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return scheme == u"https:";
}

// A page command of ExecWB's number, 0 when it is not one.
Integer PageCommandOf(Integer cmdID) {
  switch (cmdID) {
    case OLECMDID_SAVEAS: return bcSavePage;
    case OLECMDID_PRINT: return bcPrint;
    case OLECMDID_CUT: return bcCut;
    case OLECMDID_COPY: return bcCopy;
    case OLECMDID_PASTE: return bcPaste;
    case OLECMDID_UNDO: return bcUndo;
    case OLECMDID_REDO: return bcRedo;
    case OLECMDID_SELECTALL: return bcSelectAll;
    case OLECMDID_CLEARSELECTION: return bcUnselect;
    case OLECMDID_REFRESH: return bcRefresh;
    case OLECMDID_STOP: return bcStop;
    default: return 0;
  }
}

[[noreturn]] void RaiseOle(HRESULT hr) {
  throw EOleException(Format("OLE error %.8X", {static_cast<Cardinal>(hr)}), hr);
}

}  // namespace

TEWB::TEWB(TComponent* owner) : TWinControl(owner), engine_(MakeBrowserEngine()) {
  SetTabStop(true);
  events_.StatusTextChange = [this](const WideString& text) {
    statusText_ = text;
    if (OnStatusTextChange) OnStatusTextChange(this, text);
  };
  events_.ProgressChange = [this](Integer progress, Integer progressMax) {
    if (OnProgressChange) OnProgressChange(this, progress, progressMax);
  };
  events_.CommandStateChange = [this](Integer command, bool enable) {
    if (OnCommandStateChange) OnCommandStateChange(this, command, enable);
  };
  events_.TitleChange = [this](const WideString& title) {
    if (OnTitleChange) OnTitleChange(this, title);
  };
  events_.BeforeNavigate = [this](const WideString& url, bool) {
    bool cancel = false;
    if (OnBeforeNavigate2) {
      Variant u(url), flags(0), frame(u""), post, headers(u"");
      OnBeforeNavigate2(this, this, u, flags, frame, post, headers, cancel);
    }
    return cancel;
  };
  events_.LoadStarted = [this](const WideString&) {
    if (OnDownloadBegin) OnDownloadBegin(this);
  };
  events_.NavigateComplete = [this](const WideString& url) {
    const Integer lock = IsSecureUrl(url) ? secureLockIconSecure128Bit : secureLockIconUnsecure;
    if (lock != secureLockIcon_) {
      secureLockIcon_ = lock;
      if (OnSetSecureLockIcon) OnSetSecureLockIcon(this, lock);
    }
    if (OnNavigateComplete2) {
      Variant u(url);
      OnNavigateComplete2(this, this, u);
    }
  };
  events_.DocumentComplete = [this](const WideString& url) {
    if (OnDownloadComplete) OnDownloadComplete(this);
    DocumentCompleted(url);
  };
  events_.NavigateError = [this](const WideString& url, Integer status) {
    if (OnDownloadComplete) OnDownloadComplete(this);
    if (OnNavigateError) {
      bool cancel = false;
      Variant u(url), frame(u""), code(status);
      OnNavigateError(this, this, u, frame, code, cancel);
    }
  };
  events_.NewWindow = [this](const BrowserNewWindow& request, bool& cancel) { return NewWindow(request, cancel); };
  events_.WindowClosing = [this] { return WindowClosing(); };
  events_.FullScreen = [this](bool on) {
    SetFullScreen(on);
    return true;
  };
  events_.GeometryChange = [this](const RECT& geometry) { GeometryChange(geometry); };
  events_.FileDownload = [this](const BrowserDownload& download) {
    bool cancel = false;
    if (OnFileDownload) OnFileDownload(this, cancel);
    return cancel ? WideString() : DownloadTarget(download);
  };
  events_.Authenticate = [this](const WideString& url, bool proxy, WideString& user, WideString& password) {
    return AnswerCredentials(url, proxy, user, password);
  };
  events_.FocusLeave = [this](bool forward) {
    // The page's own focus chain ends: Tab goes on through the form's controls.
    if (TCustomForm* form = GetParentForm(this)) form->SelectNext(this, forward, true);
  };
  events_.FocusIn = [this] {
    // The page took the focus by a click: the page's window becomes the focused window.
    if (!HandleAllocated()) return;
    const HWND target = pageWindow_ != nullptr ? pageWindow_ : GetHandle();
    if (GetFocus() != target) ::SetFocus(target);
  };
  engine_->SetEvents(&events_);
}

TEWB::~TEWB() {
  engine_->SetEvents(nullptr);
  engine_->Attach(nullptr);
}

void TEWB::DefineProperties(TFiler& filer) {
  TWinControl::DefineProperties(filer);
  const auto* ancestor = dynamic_cast<const TEWB*>(filer.GetAncestor());
  filer.DefineBinaryProperty(
      "ControlData",
      [this](TStream& stream) {
        controlData_.resize(static_cast<std::size_t>(stream.GetSize()));
        if (!controlData_.empty()) stream.ReadBuffer(controlData_.data(), static_cast<Integer>(controlData_.size()));
      },
      [this](TStream& stream) {
        stream.WriteBuffer(controlData_.data(), static_cast<Integer>(controlData_.size()));
      },
      ancestor != nullptr ? ancestor->controlData_ != controlData_ : !controlData_.empty());
}

void TEWB::Navigate(const WideString& URL) { engine_->Navigate(URL); }

void TEWB::Navigate2(Variant& URL, Variant&, Variant&, Variant& PostData, Variant& Headers) {
  // PostData comes as an array of bytes (or a string of them); anything else posts nothing.
  std::string post;
  if (VarIsArray(PostData)) {
    for (Integer i = VarArrayLowBound(PostData, 1); i <= VarArrayHighBound(PostData, 1); ++i)
      post.push_back(static_cast<char>(PostData[i].AsInteger() & 0xFF));
  } else if (VarIsStr(PostData)) {
    post = VarToStr(PostData).c_str();
  }
  const AnsiString headers = VarIsStr(Headers) ? VarToStr(Headers) : AnsiString();
  engine_->NavigateRequest(VarToWideStr(URL), headers, post);
}

void TEWB::ExecWB(Integer cmdID, Integer, Variant& pvaIn) {
  Variant out;
  const HRESULT hr = ExecDocument(cmdID, pvaIn, out);
  if (FAILED(hr)) RaiseOle(hr);
}

Integer TEWB::QueryStatusWB(Integer cmdID) const {
  switch (cmdID) {
    case OLECMDID_ZOOM:
    case OLECMDID_GETZOOMRANGE:
    case OLECMDID_OPTICAL_ZOOM:
    case OLECMDID_OPTICAL_GETZOOMRANGE:
      return OLECMDF_SUPPORTED | OLECMDF_ENABLED;
    default: break;
  }
  const Integer command = PageCommandOf(cmdID);
  if (command == 0) return 0;
  if (command == bcRefresh || command == bcStop) return OLECMDF_SUPPORTED | OLECMDF_ENABLED;
  return engine_->IsCommandEnabled(command) ? OLECMDF_SUPPORTED | OLECMDF_ENABLED : OLECMDF_SUPPORTED;
}

HRESULT TEWB::ExecDocument(Integer cmdID, const Variant& in, Variant& out) {
  Integer lo = 0, hi = 0;
  switch (cmdID) {
    case OLECMDID_GETZOOMRANGE:
      out = Variant(Integer{4} << 16);  // text sizes 0 (smallest) to 4 (largest)
      return S_OK;
    case OLECMDID_ZOOM:
      if (!VarIsEmpty(in)) engine_->SetTextSize(in.AsInteger());
      out = Variant(engine_->GetTextSize());
      return S_OK;
    case OLECMDID_OPTICAL_GETZOOMRANGE:
      engine_->GetZoomRange(lo, hi);
      out = Variant(static_cast<Integer>((static_cast<Cardinal>(hi) << 16) | (static_cast<Cardinal>(lo) & 0xFFFF)));
      return S_OK;
    case OLECMDID_OPTICAL_ZOOM:
      if (!VarIsEmpty(in)) engine_->SetZoom(in.AsInteger());
      out = Variant(engine_->GetZoom());
      return S_OK;
    case OLECMDID_REFRESH:
      Refresh();
      return S_OK;
    case OLECMDID_STOP:
      Stop();
      return S_OK;
    default: break;
  }
  const Integer command = PageCommandOf(cmdID);
  if (command == 0 || !engine_->RunCommand(command)) return OLECMDERR_E_NOTSUPPORTED;
  return S_OK;
}

void TEWB::GoBack() {
  if (!engine_->GoBack()) RaiseOle(E_FAIL);
}

void TEWB::GoForward() {
  if (!engine_->GoForward()) RaiseOle(E_FAIL);
}

void TEWB::Refresh() { engine_->Refresh(); }

void TEWB::Stop() { engine_->Stop(); }

void TEWB::PutProperty(const WideString& name, const Variant& value) {
  properties_[name] = value;
  if (OnPropertyChange) OnPropertyChange(this, name);
}

Variant TEWB::GetProperty(const WideString& name) const {
  const auto it = properties_.find(name);
  return it == properties_.end() ? Variant() : it->second;
}

void TEWB::SetBrowserFlag(bool& field, bool value, const TWebBoolEvent& event) {
  if (field == value) return;
  field = value;
  if (event) event(this, value);
}

void TEWB::SetVisible(bool value) {
  if (value == GetVisible()) return;
  TWinControl::SetVisible(value);
  if (OnVisible) OnVisible(this, value);
}

void TEWB::SetStatusBar(bool value) { SetBrowserFlag(statusBar_, value, OnStatusBar); }
void TEWB::SetMenuBar(bool value) { SetBrowserFlag(menuBar_, value, OnMenuBar); }
void TEWB::SetFullScreen(bool value) { SetBrowserFlag(fullScreen_, value, OnFullScreen); }
void TEWB::SetTheaterMode(bool value) { SetBrowserFlag(theaterMode_, value, OnTheaterMode); }
void TEWB::SetAddressBar(bool value) { SetBrowserFlag(addressBar_, value, OnAddressBar); }
void TEWB::SetResizable(bool value) { SetBrowserFlag(resizable_, value, OnWindowSetResizable); }

void TEWB::SetToolBar(Integer value) {
  if (toolBar_ == value) return;
  toolBar_ = value;
  if (OnToolBar) OnToolBar(this, value != 0);
}

void TEWB::SetSilent(bool value) {
  silent_ = value;
  engine_->SetSilent(value);
}

void TEWB::SetRegisterAsDropTarget(bool value) {
  registerAsDropTarget_ = value;
  engine_->SetDropsAccepted(value);
}

BrowserEngine* TEWB::NewWindow(const BrowserNewWindow& request, bool& cancel) {
  if (!AllowNewWindow(request)) {
    cancel = true;
    return nullptr;
  }
  TObject* disp = nullptr;
  if (OnNewWindow3) {
    Cardinal flags = request.kind == bwkWindow || request.kind == bwkDialog ? NWMF_SUGGESTWINDOW : NWMF_SUGGESTTAB;
    if (request.userInitiated) flags |= NWMF_USERINITED;
    OnNewWindow3(this, disp, cancel, flags, request.contextUrl, request.url);
  }
  if (!cancel && disp == nullptr && OnNewWindow2) OnNewWindow2(this, disp, cancel);
  if (cancel) return nullptr;
  auto* target = dynamic_cast<TEWB*>(disp);
  if (target == nullptr || target == this) return nullptr;
  target->NewWindowOpened(request);
  return target->engine_.get();
}

void TEWB::NewWindowOpened(const BrowserNewWindow& request) {
  // A dialog-like window asked for no bars; a tab or window has them all.
  // Each is reported even when unchanged, as the page's request states them all.
  const bool bars = request.kind != bwkDialog;
  toolBar_ = bars ? 1 : 0;
  menuBar_ = statusBar_ = addressBar_ = bars;
  resizable_ = true;
  if (OnToolBar) OnToolBar(this, bars);
  if (OnMenuBar) OnMenuBar(this, bars);
  if (OnStatusBar) OnStatusBar(this, bars);
  if (OnAddressBar) OnAddressBar(this, bars);
  if (OnWindowSetResizable) OnWindowSetResizable(this, true);
  if (request.geometry.right > request.geometry.left) GeometryChange(request.geometry);
}

void TEWB::GeometryChange(const RECT& geometry) {
  Integer cx = geometry.right - geometry.left, cy = geometry.bottom - geometry.top;
  if (OnClientToHostWindow) OnClientToHostWindow(this, cx, cy);
  if (OnWindowSetLeft) OnWindowSetLeft(this, geometry.left);
  if (OnWindowSetTop) OnWindowSetTop(this, geometry.top);
  if (OnWindowSetWidth) OnWindowSetWidth(this, cx);
  if (OnWindowSetHeight) OnWindowSetHeight(this, cy);
}

bool TEWB::WindowClosing() {
  bool cancel = false;
  if (OnWindowClosing) OnWindowClosing(this, false, cancel);
  if (cancel) return false;
  if (OnQuit) OnQuit(this);
  return true;
}

WideString TEWB::DownloadTarget(const BrowserDownload& download) {
  if (GetSilent()) return {};  // a silent browser asks nothing
  TSaveDialog dialog(nullptr);
  dialog.SetFileName(WideToAnsi(download.suggestedName));
  if (!dialog.Execute()) return {};
  return AnsiToWide(dialog.GetFileName());
}

void TEWB::DocumentCompleted(const WideString& url) {
  if (OnDocumentComplete) {
    Variant u(url);
    OnDocumentComplete(this, this, u);
  }
}

void TEWB::CreateWnd() {
  TWinControl::CreateWnd();
  // The page lies over the innermost of the browser's windows, where the process's hooks
  // look for a browser (the wheel fix, the main window's focus keeping).
  pageWindow_ = CreateBrowserWindows(GetHandle());
  engine_->Attach(pageWindow_);
}

void TEWB::DestroyWnd() {
  // The engine keeps the document while the control has no window.
  engine_->Attach(nullptr);
  pageWindow_ = nullptr;
  TWinControl::DestroyWnd();
}

void TEWB::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_SIZE:
      // The browser's windows fill the control (each fills its parent in turn).
      if (pageWindow_ != nullptr) {
        if (HWND outer = GetWindow(GetHandle(), GW_CHILD)) MoveWindow(outer, 0, 0, LOWORD(m.LParam), HIWORD(m.LParam), TRUE);
      }
      break;
    case WM_EWB_PAGEFOCUS:
      // The page's window took the focus (the wheel fix, a click): the form's focus is on
      // this control and the engine's on its page.
      if (TCustomForm* form = GetParentForm(this)) form->SetFocusedControl(this);
      engine_->Focus(entering_);
      entering_ = bfeOther;
      return;
    case WM_EWB_PAGEBLUR:
      // Another control took the focus (Tab out of the page, a click, the form's own focus
      // change): the page lets go of the keys and of its focus mark.
      engine_->Unfocus();
      return;
    default: break;
  }
  TWinControl::WndProc(m);
}

bool TEWB::Focused() {
  if (!HandleAllocated()) return false;
  const HWND focus = GetFocus();
  return focus != nullptr && (focus == GetHandle() || IsChild(GetHandle(), focus));
}

void TEWB::WMSetFocus(TMessage& m) {
  TWinControl::WMSetFocus(m);
  // The form's Tab and Shift+Tab arrive here with the key still down: the page then starts
  // at its first or last element, as a page entered by Tab does.
  const BrowserFocusEntry entry =
      GetKeyState(VK_TAB) >= 0 ? bfeOther : GetKeyState(VK_SHIFT) < 0 ? bfeBackTab : bfeTab;
  // The focus goes on into the page's window, as into a browser's own, which tells the
  // engine (WM_EWB_PAGEFOCUS).
  if (pageWindow_ != nullptr && IsWindow(pageWindow_)) {
    entering_ = entry;
    ::SetFocus(pageWindow_);
    entering_ = bfeOther;
  } else {
    engine_->Focus(entry);
  }
}

// The page covers the whole window.
void TEWB::WMEraseBkgnd(TMessage& m) { m.Result = 1; }
