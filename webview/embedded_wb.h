// TEmbeddedWB: the web view that forms place. It adds to the document host the ways of
// loading a page (an address, HTML text, a stream), waiting for a load, reading the loaded
// document's text, the option groups a form stores, and its window's answers to keys.
#pragma once

#include <memory>

#include "platform/classes/stream.h"
#include "platform/classes/string_list.h"
#include "webview/custom_embedded_wb.h"

enum TPrintOrientationOption { poPortrait, poLandScape };
enum TUserAgentMode { uaDefault, uaInternal, uaRegistry };

// Printing settings a form stores; nothing prints.
struct TPrintOptions {
  bool Enabled = false;
  double MarginLeft = 0, MarginRight = 0, MarginTop = 0, MarginBottom = 0;
  AnsiString Header;
  TStringList HTMLHeader;  // the constructor puts "<HTML></HTML>" in it
  AnsiString Footer;
  TPrintOrientationOption Orientation = poPortrait;
};

struct TDisableErrors {
  bool ScriptErrorsSuppressed = true;  // script errors never show a dialog
};

using TBusyWaitEvent = std::function<void(TObject* sender, Cardinal startTime, Cardinal& timeOut, bool& cancel)>;
using TCloseQueryEvent = std::function<void(TObject* sender, bool& canClose)>;
using TWebMessageEvent = std::function<void(TObject* sender, TMessage& msg, bool& handled)>;
using THTMLCodeChangeEvent = std::function<void(TObject* sender, TStrings* htmlCode, bool& handled)>;

class TEmbeddedWB : public TCustomEmbeddedWB {
 public:
  explicit TEmbeddedWB(TComponent* owner);
  ~TEmbeddedWB() override;

  // The inner HTML of the loaded document's root element (the root's content without its
  // own tags) in the process's code page, followed by CR LF; "" before any document, for a
  // document that is not HTML, or when the engine gives no answer.
  AnsiString GetDocumentSource();

  // Loads URL: a directory as a file URL; nothing for a URL of only spaces and control
  // characters; else the URL as given. With timeOut 0 returns True at once, else the
  // result of WaitWhileBusy(timeOut).
  bool NavigateTo(const AnsiString& URL, Cardinal timeOut);
  // Runs the message loop while the document is loading. False when OnBusyWait cancelled
  // or more than timeOut ms passed (0: no limit); True otherwise (also without a window).
  bool WaitWhileBusy(Cardinal timeOut);
  void GoAboutBlank(bool wait);
  // Loads lines (joined by CR LF, in the process's code page) as the document; S_FALSE
  // when that fails.
  HRESULT LoadFromStrings(TStrings* lines);
  // Loads the stream's bytes (the process's code page) from its start as the document.
  HRESULT LoadFromStream(TStream& stream);

  // Text to show at load: one line beginning with "http", "www.", "ftp:", "file" or
  // "about:" is an address to go to, anything else is HTML. Copied from value.
  TStrings* GetHTMLCode() { return &htmlCode_; }
  void SetHTMLCode(TStrings* value);

  AnsiString GetUserAgent() const { return userAgent_; }
  void SetUserAgent(const AnsiString& value);
  TUserAgentMode GetUserAgentMode() const { return userAgentMode_; }
  void SetUserAgentMode(TUserAgentMode value);
  bool GetEnableMessageHandler() const { return enableMessageHandler_; }
  void SetEnableMessageHandler(bool value) { enableMessageHandler_ = value; }

  TPrintOptions PrintOptions;
  TDisableErrors DisableErrors;

  TBusyWaitEvent OnBusyWait;
  TCloseQueryEvent OnCloseQuery;
  TWebMessageEvent OnMessage;
  THTMLCodeChangeEvent OnHTMLCodeChange;

 protected:
  void Loaded() override;
  void WndProc(TMessage& m) override;

 private:
  // Navigates to the one-line address, or loads the code as a document.
  void HTMLCodeChanged();
  void ApplyUserAgent();

  TStringList htmlCode_;                  // HTMLCode
  AnsiString userAgent_;                  // UserAgent
  TUserAgentMode userAgentMode_ = uaDefault;
  bool enableMessageHandler_ = true;      // Enter goes to the page, not the form
  bool loaded_ = false;                   // the form finished setting properties
  bool destroying_ = false;               // ends a WaitWhileBusy loop
};
