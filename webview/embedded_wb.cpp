#include "webview/embedded_wb.h"

#include <cctype>

#include "platform/classes/memory_stream.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/files.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/controls/menus.h"
#include "platform/ui/native/listview.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/timers.h"
#include "platform/ui/window/window.h"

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

TShiftState ShiftOfModifiers(UINT modifiers) {
  TShiftState shift = 0;
  if ((modifiers & MOD_SHIFT_KEY) != 0) shift |= ssShift;
  if ((modifiers & MOD_CONTROL_KEY) != 0) shift |= ssCtrl;
  if ((modifiers & MOD_ALT_KEY) != 0) shift |= ssAlt;
  return shift;
}

// The shift state of the MK_* word a button message carries.
TShiftState ShiftOfMouseKeys(WPARAM keys) {
  TShiftState shift = 0;
  if ((keys & MK_SHIFT) != 0) shift |= ssShift;
  if ((keys & MK_CONTROL) != 0) shift |= ssCtrl;
  if ((keys & MK_LBUTTON) != 0) shift |= ssLeft;
  if ((keys & MK_RBUTTON) != 0) shift |= ssRight;
  return shift;
}

}  // namespace

Integer IEPopupMenuCommand(TIEPopupMenuItem item) {
  static constexpr Integer kCommands[] = {2282, 2283, 2263, 2264, 2265, 2278, 31,   26,  2266,
                                          2261, 2292, 2300, 2139, 28,   27,   2137, 2136};
  return kCommands[item];
}

void TDisableErrors::SetfpExceptions(bool value) {
  fpExceptions = value;
  SetFPExceptions(value);
}

TEmbeddedWBServices& TEmbeddedWB::Services() {
  static TEmbeddedWBServices services{&TEmbeddedWB::LoadedServices, &TEmbeddedWB::DestroyingServices,
                                      &TEmbeddedWB::UserAgentServices, [] { return IsWinXPSP2OrLater(); }};
  return services;
}

void TEmbeddedWB::HookOwner(TEmbeddedWB* wb, TWinControl* owner) {
  HookOwnerForm(
      wb, owner,
      [wb](HWND activated) {
        BrowserDialogOptions options{&wb->DialogBoxes.DisableAll,    wb->DialogBoxes.ReplaceCaption,
                                     wb->DialogBoxes.ReplaceIcon,    &wb->DialogBoxes.NewCaption,
                                     wb->DisableErrors.ScriptErrorsSuppressed, nullptr};
        BrowserDialogEvent event;
        if (wb->OnShowDialog) {
          event = [wb](TObject* sender, HWND dialog, Integer styleEx, const AnsiString& oldCaption,
                       WideString& newCaption, bool& cancel) {
            wb->OnShowDialog(sender, dialog, static_cast<DWORD>(styleEx), oldCaption, newCaption, cancel);
          };
        }
        RunBrowserDialogCheck(activated, wb, event, options);
      },
      // The engine has no frame window of its own to tell: the owner's activation is
      // told to every browser control it owns.
      [owner](bool active) {
        for (Integer i = 0; i < owner->ComponentCount(); ++i) {
          if (auto* browser = dynamic_cast<TCustomEmbeddedWB*>(owner->Components(i)))
            browser->OnFrameWindowActivate(active);
        }
      });
}

// At load, in this order: the floating-point setting, the owner form's hook (dialogs over
// it; its activation told to the form's browsers), the proxy, the navigation sounds.
void TEmbeddedWB::LoadedServices(TEmbeddedWB* wb) {
  SetFPExceptions(wb->DisableErrors.fpExceptions);
  if (auto* owner = dynamic_cast<TWinControl*>(wb->GetOwner())) {
    // A form read from its layout gets its window only when it is first shown, after its
    // controls have loaded: its browser then hooks it as soon as it has one, or the
    // browser's dialogs over the program's own window would never be looked after.
    if (owner->HandleAllocated()) {
      HookOwner(wb, owner);
    } else {
      wb->ownerHookPending_ = true;
    }
  }
  const TProxySettings& p = wb->ProxySettings;
  ApplyProxyAtLoad(p.AutoLoadProxy, p.Address, p.Port, p.UserName, p.Password, p.UserAgent, p.Bypass);
  ApplySoundsAtLoad(wb->VisualEffects.DisableSounds);
}

void TEmbeddedWB::DestroyingServices(TEmbeddedWB* wb) {
  wb->userAgentSetting_.RemoveRegistryUserAgent();
  UnhookOwnerForm(wb);
}

// The engine presents the agent of the internal mode, its own otherwise (a registry agent
// would be written for other programs; there is no registry).
void TEmbeddedWB::UserAgentServices(TEmbeddedWB* wb) {
  if (const std::optional<WideString> agent = wb->userAgentSetting_.Change(wb->userAgentMode_, wb->userAgent_))
    wb->Engine().SetUserAgent(*agent);
}

TEmbeddedWB::TEmbeddedWB(TComponent* owner) : TCustomEmbeddedWB(owner) {
  PrintOptions.HTMLHeader.Add("<HTML></HTML>");
  SetSilent(true);
  xpSp2_ = !Services().IsWinXPSP2OrLater || Services().IsWinXPSP2OrLater();
  blockMoves_ = !xpSp2_;
  htmlCode_.OnChange = [this](TObject*) {
    if (loaded_) HTMLCodeChanged();
  };
  UserAgentProvider = [this](WideString& agent) {
    AnsiString provided;
    const HRESULT result = TUserAgentSetting::Provide(userAgentMode_, userAgent_, provided);
    agent = AnsiToWide(provided);
    return result;
  };
  // The browser's windows are the engine's, not ours: its focus arrives as FocusIn, which
  // already makes the control the focused window, so the hook has nothing to subclass.
  RefreshHook = [](TCustomEmbeddedWB*) {};
  BrowserEngineEvents& e = EngineEvents();
  auto keyDown = e.KeyDown;
  e.KeyDown = [this, keyDown](UINT vk, UINT modifiers) {
    if (keyDown && keyDown(vk, modifiers)) return true;
    return PageKey(OnKeyDown, vk, modifiers);
  };
  e.KeyUp = [this](UINT vk, UINT modifiers) { return PageKey(OnKeyUp, vk, modifiers); };
  e.MouseDown = [this](Integer button, UINT modifiers, POINT pt) {
    if (OnClick) OnClick(this, button == 0 ? mbLeft : mbRight, ShiftOfModifiers(modifiers), pt.x, pt.y);
  };
}

TEmbeddedWB::~TEmbeddedWB() {
  destroying_ = true;
  if (VisualEffects.TextSize != 2) SetTextSize(2);
  if (Services().Destroying) Services().Destroying(this);
}

bool TEmbeddedWB::PageKey(const TWebKeyEvent& event, UINT vk, UINT modifiers) {
  if (!event) return false;
  Word key = static_cast<Word>(vk);
  event(this, key, 0, ShiftOfModifiers(modifiers));
  return key == 0;
}

AnsiString TEmbeddedWB::GetDocumentInnerHtml() {
  TStringList list;
  FillDocumentInnerHtml(&list);
  return list.GetText();
}

void TEmbeddedWB::FillDocumentInnerHtml(TStrings* list) {
  list->Clear();
  try {
    const std::optional<WideString> html = Engine().GetRootInnerHtml(kDocumentReadTimeoutMs);
    if (html) list->Add(WideToAnsi(*html));
  } catch (const Exception&) {
    list->Clear();
  }
}

bool TEmbeddedWB::IsHtmlDocument() { return Engine().HasDocument() && Engine().GetRootInnerHtml(kDocumentReadTimeoutMs); }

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

// The engine loads HTML text into a blank page of its own, so no about:blank is needed
// first and there is no document interface whose absence could fail the load.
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

void TEmbeddedWB::ApplyUserAgent() {
  if (Services().UserAgentChanged) Services().UserAgentChanged(this);
}

HRESULT TEmbeddedWB::GetHostInfo(TDocHostUIInfo& info) {
  const HRESULT result = TCustomEmbeddedWB::GetHostInfo(info);
  if (info.pchHostCss.empty() && !hostCSS_.empty()) info.pchHostCss = AnsiToWide(hostCSS_);
  if (info.pchHostNS.empty() && !hostNS_.empty()) info.pchHostNS = AnsiToWide(hostNS_);
  return result;
}

void TEmbeddedWB::FilterPopupMenu(Integer id, TPopupMenu* menu, TObject* context) {
  TCustomEmbeddedWB::FilterPopupMenu(id, menu, context);
  for (int item = rcsBack; item <= rcsOpenLink; ++item) {
    if ((disabledPopupMenuItems_ & OptionBit(item)) == 0) continue;
    const Integer command = IEPopupMenuCommand(static_cast<TIEPopupMenuItem>(item));
    TMenuItem* items = menu->GetItems();
    for (Integer i = items->Count() - 1; i >= 0; --i) {
      if (items->Items(i)->GetTag() == command) items->Delete(i);
    }
  }
}

// The engine hands a protocol no sink nor bind info and has no HTTP negotiation service to
// ask, so there is nothing to keep or to begin a transaction with: the answer alone remains.
HRESULT TEmbeddedWB::Start(const WideString&, DWORD) { return INET_E_USE_DEFAULT_PROTOCOLHANDLER; }

void TEmbeddedWB::Loaded() {
  TCustomEmbeddedWB::Loaded();
  enableMessageHandler_ = true;
  if (DisableErrors.ScriptErrorsSuppressed) SetScriptErrorAction(eaContinue);
  if (Services().Loaded && !(ComponentState() & csDesigning)) Services().Loaded(this);
  loaded_ = true;
  HTMLCodeChanged();
}

void TEmbeddedWB::CreateWnd() {
  TCustomEmbeddedWB::CreateWnd();
  auto* owner = dynamic_cast<TWinControl*>(GetOwner());
  if (!ownerHookPending_ || owner == nullptr || !owner->HandleAllocated()) return;
  ownerHookPending_ = false;
  HookOwner(this, owner);
}

bool TEmbeddedWB::FolderViewKey(Word key, TShiftState shift) {
  const HWND list = FindChildWindow("SysListView32");
  if (list == nullptr) return false;
  UINT flags = 0;
  switch (key) {
    case VK_LEFT: flags = LVNI_TOLEFT; break;
    case VK_UP: flags = LVNI_ABOVE; break;
    case VK_RIGHT: flags = LVNI_TORIGHT; break;
    case VK_DOWN: flags = LVNI_BELOW; break;
    default: return false;
  }
  const auto current = static_cast<int>(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
  const auto next = static_cast<int>(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(current), flags));
  if (next == -1) return true;
  LVITEMA item;
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  if ((shift & ssShift) == 0) {
    item.state = 0;
    SendMessage(list, LVM_SETITEMSTATE, static_cast<WPARAM>(current), reinterpret_cast<LPARAM>(&item));
  }
  item.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessage(list, LVM_SETITEMSTATE, static_cast<WPARAM>(next), reinterpret_cast<LPARAM>(&item));
  SendMessage(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(next), 0);
  SendMessage(list, WM_SETFOCUS, 0, 0);
  return true;
}

void TEmbeddedWB::WndProc(TMessage& m) {
  bool pass = true;
  switch (m.Msg) {
    case WM_CLOSE:
      if (OnCloseQuery) OnCloseQuery(this, pass);
      break;
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN:
    case CN_KEYUP:
    case CN_SYSKEYUP: {
      const bool down = m.Msg == CN_KEYDOWN || m.Msg == CN_SYSKEYDOWN;
      const TShiftState shift = KeyDataToShiftState(m.LParam);
      if (down && FolderViewKey(static_cast<Word>(m.WParam & 0xFFFF), shift)) {
        pass = false;
        m.Result = 1;
      }
      // The owner hears every key, also one the folder view has just taken.
      const TWebKeyEvent& event = down ? OnKeyDown : OnKeyUp;
      if (event) {
        Word key = static_cast<Word>(m.WParam & 0xFFFF);
        event(this, key, static_cast<Word>((m.LParam >> 16) & 0xFF), shift);
        if (key == 0) {
          pass = false;
          m.Result = 1;
        }
      }
      break;
    }
    case WM_FOCUSDOCUMENT: {
      TCustomForm* form = GetParentForm(this);
      if (form != nullptr && dynamic_cast<TEmbeddedWB*>(form->GetActiveControl()) != nullptr && CanFocus()) {
        form->SetActiveControl(this);
        FocusDocument();
      }
      pass = false;
      break;
    }
    default: break;
  }
  if (pass && !(m.Msg == CM_DOCWINDOWACTIVATE && Application->GetTerminated())) TCustomEmbeddedWB::WndProc(m);
  if (enableMessageHandler_ && m.Msg == CN_KEYDOWN && m.WParam == VK_RETURN) m.Result = 0;
  if (OnMessage) {
    bool handled = false;
    OnMessage(this, m, handled);
  }
  // A child window reports a button press to its parent with the button message in wParam.
  // Only that report carries one there: 0x201 in another message's wParam is no click. The
  // low word is the button message itself, so the shift state cannot come from it (0x204
  // would read as Shift on every right press): it comes from the high word's MK_* bits.
  if (m.Msg == WM_PARENTNOTIFY && (LOWORD(m.WParam) == WM_LBUTTONDOWN || LOWORD(m.WParam) == WM_RBUTTONDOWN) &&
      OnClick) {
    OnClick(this, LOWORD(m.WParam) == WM_LBUTTONDOWN ? mbLeft : mbRight, ShiftOfMouseKeys(HIWORD(m.WParam)),
            static_cast<short>(LOWORD(m.LParam)), static_cast<short>(HIWORD(m.LParam)));
  }
  if (m.Msg == WM_SIZE) {
    blockMoves_ = !xpSp2_;
    // The page's frame takes the control's whole client area.
    ResizeBorder(RECT{0, 0, LOWORD(m.LParam), HIWORD(m.LParam)}, true);
  }
  if (m.Msg == WM_WINDOWPOSCHANGING && blockMoves_) {
    auto* pos = reinterpret_cast<WINDOWPOS*>(m.LParam);
    const bool noMove = (pos->flags & SWP_NOMOVE) != 0, noSize = (pos->flags & SWP_NOSIZE) != 0;
    if (noMove != noSize) {
      if (!noMove) {
        pos->flags |= SWP_NOMOVE;
        if (TCustomEmbeddedWB::OnMove) TCustomEmbeddedWB::OnMove(this, pos->x, pos->y);
      }
      if (!noSize) {
        pos->flags |= SWP_NOSIZE;
        if (TCustomEmbeddedWB::OnResize) TCustomEmbeddedWB::OnResize(this, pos->cx, pos->cy);
      }
    }
  }
  // DLGC_WANTALLKEYS is 4 on the window layer; 0x80 (DLGC_WANTCHARS) would ask for
  // characters only, and the form's default and cancel buttons would take Enter and Escape
  // from the page.
  if (m.Msg == WM_GETDLGCODE) m.Result = DLGC_WANTALLKEYS;
}
