#include "webview/ewb.h"

#include "platform/ui/window/input.h"

TEWB::TEWB(TComponent* owner) : TWinControl(owner), engine_(MakeBrowserEngine()) {
  SetTabStop(true);
  events_.StatusTextChange = [this](const WideString& text) {
    statusText_ = text;
    if (OnStatusTextChange) OnStatusTextChange(this, text);
  };
  events_.ProgressChange = [this](Integer progress, Integer progressMax) {
    if (OnProgressChange) OnProgressChange(this, progress, progressMax);
  };
  events_.TitleChange = [this](const WideString& title) {
    if (OnTitleChange) OnTitleChange(this, title);
  };
  events_.BeforeNavigate = [this](const WideString& url) {
    if (OnDownloadBegin) OnDownloadBegin(this);
    bool cancel = false;
    if (OnBeforeNavigate2) {
      Variant u(url), flags(0), frame(u""), post, headers(u"");
      OnBeforeNavigate2(this, this, u, flags, frame, post, headers, cancel);
    }
    return cancel;
  };
  events_.NavigateComplete = [this](const WideString& url) {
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
  events_.FocusIn = [this] {
    // The page took the focus by a click: the control becomes the focused window.
    if (HandleAllocated() && GetFocus() != GetHandle()) ::SetFocus(GetHandle());
  };
  engine_->SetEvents(&events_);
}

TEWB::~TEWB() {
  engine_->SetEvents(nullptr);
  engine_->Attach(nullptr);
}

void TEWB::Navigate(const WideString& URL) { engine_->Navigate(URL); }

void TEWB::Navigate2(Variant& URL, Variant&, Variant&, Variant&, Variant&) {
  engine_->Navigate(VarToWideStr(URL));
}

void TEWB::SetSilent(bool value) {
  silent_ = value;
  engine_->SetSilent(value);
}

void TEWB::SetRegisterAsDropTarget(bool value) {
  registerAsDropTarget_ = value;
  engine_->SetDropsAccepted(value);
}

void TEWB::DocumentCompleted(const WideString& url) {
  if (OnDocumentComplete) {
    Variant u(url);
    OnDocumentComplete(this, this, u);
  }
}

void TEWB::CreateWnd() {
  TWinControl::CreateWnd();
  engine_->Attach(GetHandle());
}

void TEWB::DestroyWnd() {
  // The engine keeps the document while the control has no window.
  engine_->Attach(nullptr);
  TWinControl::DestroyWnd();
}

void TEWB::WMSetFocus(TMessage& m) {
  TWinControl::WMSetFocus(m);
  engine_->Focus();
}

// The page covers the whole window.
void TEWB::WMEraseBkgnd(TMessage& m) { m.Result = 1; }
