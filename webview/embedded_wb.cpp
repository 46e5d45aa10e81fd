#include "webview/embedded_wb.h"

#include <cctype>

#include "platform/classes/memory_stream.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/files.h"
#include "platform/rtl/clock.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/timers.h"

namespace {

// How long reading the document may wait for the engine.
constexpr Cardinal kDocumentReadTimeoutMs = 5000;

bool HasAddressPrefix(const AnsiString& line) {
  AnsiString lower = line.substr(0, 6);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const AnsiString four = lower.substr(0, 4);
  return four == "http" || four == "www." || four == "ftp:" || four == "file" || lower == "about:";
}

// Trims spaces and control characters from both ends.
AnsiString TrimBlank(const AnsiString& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

}  // namespace

TEmbeddedWB::TEmbeddedWB(TComponent* owner) : TCustomEmbeddedWB(owner) {
  PrintOptions.HTMLHeader.Add("<HTML></HTML>");
  SetSilent(true);
  htmlCode_.OnChange = [this](TObject*) {
    if (loaded_) HTMLCodeChanged();
  };
}

TEmbeddedWB::~TEmbeddedWB() { destroying_ = true; }

AnsiString TEmbeddedWB::GetDocumentSource() {
  const std::optional<WideString> html = Engine().GetRootInnerHtml(kDocumentReadTimeoutMs);
  if (!html) return {};
  return WideToAnsi(*html) + "\r\n";
}

bool TEmbeddedWB::NavigateTo(const AnsiString& URL, Cardinal timeOut) {
  if (!URL.empty() && DirectoryExists(URL)) {
    Navigate(AnsiToWide("file:///" + URL));
    return true;
  }
  if (TrimBlank(URL).empty()) return true;
  Variant url(URL), flags(Byte{0}), frame(Byte{0}), post(Byte{0}), headers(Byte{0});
  Navigate2(url, flags, frame, post, headers);
  return timeOut == 0 || WaitWhileBusy(timeOut);
}

bool TEmbeddedWB::WaitWhileBusy(Cardinal timeOut) {
  if (!HandleAllocated()) return true;
  const Cardinal start = GetTickCount();
  bool cancel = false;
  // The engine loads outside the message queue: a ticking timer makes the loop look at the
  // ready state and the time again even when no message comes.
  struct Ticker {
    UINT_PTR id = SetTimer(nullptr, 0, 50, nullptr);
    ~Ticker() { KillTimer(nullptr, id); }
  } ticker;
  while (!destroying_ && Engine().GetReadyState() < READYSTATE_COMPLETE) {
    if (OnBusyWait) OnBusyWait(this, start, timeOut, cancel);
    if (cancel || (timeOut != 0 && GetTickCount() - start > timeOut)) return false;
    if (Application->GetTerminated()) break;
    Application->ProcessMessages();
    if (Engine().GetReadyState() >= READYSTATE_COMPLETE) break;
    Application->HandleMessage();
  }
  return true;
}

void TEmbeddedWB::GoAboutBlank(bool wait) {
  Navigate(u"about:blank");
  if (wait) WaitWhileBusy(0);
}

HRESULT TEmbeddedWB::LoadFromStrings(TStrings* lines) {
  try {
    TMemoryStream stream;
    AnsiString text;
    for (Integer i = 0; i < lines->Count(); ++i) text += lines->Strings(i) + "\r\n";
    stream.Write(text.data(), static_cast<Integer>(text.size()));
    return LoadFromStream(stream);
  } catch (const Exception&) {
    return S_FALSE;
  }
}

HRESULT TEmbeddedWB::LoadFromStream(TStream& stream) {
  stream.SetPosition(0);
  AnsiString bytes(static_cast<size_t>(stream.GetSize()), '\0');
  if (!bytes.empty()) stream.ReadBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
  Engine().LoadHtml(AnsiToWide(bytes), u"about:blank");
  return S_OK;
}

void TEmbeddedWB::SetHTMLCode(TStrings* value) { htmlCode_.Assign(value); }

void TEmbeddedWB::HTMLCodeChanged() {
  if (htmlCode_.Count() == 1 && HasAddressPrefix(htmlCode_.Strings(0))) {
    NavigateTo(htmlCode_.Strings(0), 0);
    return;
  }
  bool handled = false;
  if (OnHTMLCodeChange) OnHTMLCodeChange(this, &htmlCode_, handled);
  if (!handled && htmlCode_.Count() > 0) LoadFromStrings(&htmlCode_);
}

void TEmbeddedWB::SetUserAgent(const AnsiString& value) {
  if (value == userAgent_) return;
  userAgent_ = value;
  ApplyUserAgent();
}

void TEmbeddedWB::SetUserAgentMode(TUserAgentMode value) {
  if (value == userAgentMode_) return;
  userAgentMode_ = value;
  ApplyUserAgent();
}

// The engine's user agent is its own setting, so the stored mode (one for all programs)
// has nothing to write: both non-default modes give the page the control's user agent.
void TEmbeddedWB::ApplyUserAgent() {
  Engine().SetUserAgent(userAgentMode_ == uaDefault ? WideString() : AnsiToWide(userAgent_));
}

void TEmbeddedWB::Loaded() {
  TCustomEmbeddedWB::Loaded();
  enableMessageHandler_ = true;
  loaded_ = true;
  HTMLCodeChanged();
}

void TEmbeddedWB::WndProc(TMessage& m) {
  bool pass = true;
  if (m.Msg == WM_CLOSE && OnCloseQuery) OnCloseQuery(this, pass);
  if (pass) TCustomEmbeddedWB::WndProc(m);
  if (enableMessageHandler_ && m.Msg == CN_KEYDOWN && m.WParam == VK_RETURN) m.Result = 0;
  if (OnMessage) {
    bool handled = false;
    OnMessage(this, m, handled);
  }
  if (m.Msg == WM_GETDLGCODE) m.Result = DLGC_WANTALLKEYS;
}
