// TEWB: a windowed control that shows a web page. The page belongs to a browser engine
// (browser_engine.h) that the control makes with itself and keeps for its whole life, so
// re-creating the control's window keeps the loaded document and its history. The engine's
// reports arrive as the events below, the control itself as the sender and as the browser
// object of the document (the engine reports the top document only).
#pragma once

#include <functional>
#include <memory>

#include "platform/rtl/variant.h"
#include "platform/ui/controls/controls.h"
#include "webview/browser_engine.h"

using TWebTextEvent = std::function<void(TObject* sender, const WideString& text)>;
using TWebProgressEvent = std::function<void(TObject* sender, Integer progress, Integer progressMax)>;
using TWebBeforeNavigate2Event =
    std::function<void(TObject* sender, TObject* pDisp, Variant& URL, Variant& Flags, Variant& TargetFrameName,
                       Variant& PostData, Variant& Headers, bool& Cancel)>;
using TWebDocumentEvent = std::function<void(TObject* sender, TObject* pDisp, Variant& URL)>;
using TWebNavigateErrorEvent =
    std::function<void(TObject* sender, TObject* pDisp, Variant& URL, Variant& Frame, Variant& StatusCode, bool& Cancel)>;

class TEWB : public TWinControl {
 public:
  explicit TEWB(TComponent* owner);
  ~TEWB() override;

  // Asks the engine to load URL (passed unchanged, even when empty) and returns at once;
  // loading ends in OnDocumentComplete.
  void Navigate(const WideString& URL);
  // The same with the URL taken from a variant; the other arguments have no counterpart in
  // the engine and are passed by reference only for the caller's sake.
  void Navigate2(Variant& URL, Variant& Flags, Variant& TargetFrameName, Variant& PostData, Variant& Headers);

  bool GetSilent() const { return silent_; }
  void SetSilent(bool value);
  bool GetRegisterAsDropTarget() const { return registerAsDropTarget_; }
  void SetRegisterAsDropTarget(bool value);
  WideString GetStatusText() const { return statusText_; }
  WideString GetLocationURL() const { return engine_->GetLocationUrl(); }
  Integer GetReadyState() const { return engine_->GetReadyState(); }

  TWebTextEvent OnStatusTextChange;
  TWebProgressEvent OnProgressChange;
  TNotifyEvent OnDownloadBegin;
  TNotifyEvent OnDownloadComplete;
  TWebTextEvent OnTitleChange;
  TWebBeforeNavigate2Event OnBeforeNavigate2;
  TWebDocumentEvent OnNavigateComplete2;
  TWebDocumentEvent OnDocumentComplete;
  TWebNavigateErrorEvent OnNavigateError;

 protected:
  BrowserEngine& Engine() const { return *engine_; }
  BrowserEngineEvents& EngineEvents() { return events_; }
  // Fires OnDocumentComplete; a descendant may do its own work around it.
  virtual void DocumentCompleted(const WideString& url);

  void CreateWnd() override;
  void DestroyWnd() override;
  void WMSetFocus(TMessage& m) override;
  void WMEraseBkgnd(TMessage& m) override;

 private:
  std::unique_ptr<BrowserEngine> engine_;  // made with the control, outlives its windows
  BrowserEngineEvents events_;             // the engine's reports, bound to this control
  WideString statusText_;                  // the engine's last status text
  bool silent_ = false;                    // the page shows no dialogs of its own
  bool registerAsDropTarget_ = true;       // the page takes drops
};
