#include "platform/ui/native/message_box.h"

#include <algorithm>

#include "platform/ui/base/messages.h"
#include "platform/ui/gdi/colors.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/native/button.h"
#include "platform/ui/window/dialog_service.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/window.h"

namespace {

constexpr int kMargin = 12;       // around the contents
constexpr int kIconSize = 32;
constexpr int kMaxTextWidth = 400;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 6;     // between two buttons
constexpr int kRowGap = 16;       // between the text and the buttons
int Width(const RECT& r) { return static_cast<int>(r.right - r.left); }
int Height(const RECT& r) { return static_cast<int>(r.bottom - r.top); }

constexpr DWORD kBoxStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;

// What a box window holds while it runs (its GWLP_USERDATA).
struct BoxState {
  const MessageBoxContent* content = nullptr;
  std::vector<HWND> buttons;  // in content order
  RECT textRect{};            // client coordinates
  int result = 0;             // the answer once given
};

BoxState* StateOf(HWND box) { return reinterpret_cast<BoxState*>(GetWindowLongPtr(box, GWLP_USERDATA)); }

HFONT BoxFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

void DrawBoxIcon(HDC dc, MessageBoxIcon icon) {
  if (icon == MessageBoxIcon::None) return;
  const RECT r{kMargin, kMargin, kMargin + kIconSize, kMargin + kIconSize};
  COLORREF fill = RGB(0, 84, 196);
  const char* mark = icon == MessageBoxIcon::Question ? "?" : "i";
  if (icon == MessageBoxIcon::Error) {
    fill = RGB(204, 0, 0);
    mark = "X";
  }
  HBRUSH brush = CreateSolidBrush(icon == MessageBoxIcon::Warning ? RGB(255, 204, 0) : fill);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  if (icon == MessageBoxIcon::Warning) {
    const POINT triangle[] = {{r.left + kIconSize / 2, r.top}, {r.right - 1, r.bottom - 2}, {r.left, r.bottom - 2}};
    Polygon(dc, triangle, 3);
    mark = "!";
  } else {
    Ellipse(dc, r.left, r.top, r.right, r.bottom);
  }
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(brush);
  LOGFONTA lf{};
  lf.lfHeight = -20;
  lf.lfWeight = 700;
  HFONT bold = CreateFontIndirect(&lf);
  HGDIOBJ oldFont = SelectObject(dc, bold);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, icon == MessageBoxIcon::Warning ? RGB(0, 0, 0) : RGB(255, 255, 255));
  RECT markRect = r;
  if (icon == MessageBoxIcon::Warning) markRect.top += 6;
  DrawText(dc, mark, -1, &markRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SelectObject(dc, oldFont);
  DeleteObject(bold);
}

// Ends the box with result; the message wakes its loop when the answer came from outside
// it (a button clicked by a message sent while the loop waits).
void Answer(HWND box, BoxState& state, int result) {
  state.result = result;
  PostMessage(box, WM_NULL, 0, 0);
}

constexpr UINT kTextFormat = DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS;

LRESULT BoxProc(HWND box, UINT msg, WPARAM wParam, LPARAM lParam) {
  BoxState* state = StateOf(box);
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(box, &ps);
      if (state != nullptr) {
        DrawBoxIcon(dc, state->content->icon);
        HGDIOBJ old = SelectObject(dc, BoxFont());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        RECT r = state->textRect;
        DrawText(dc, state->content->text.c_str(), static_cast<int>(state->content->text.size()), &r, kTextFormat);
        SelectObject(dc, old);
      }
      EndPaint(box, &ps);
      return 0;
    }
    case WM_COMMAND:
      if (state != nullptr && HIWORD(wParam) == BN_CLICKED) Answer(box, *state, LOWORD(wParam));
      return 0;
    case WM_CLOSE:
      if (state != nullptr && state->content->cancelResult != 0) Answer(box, *state, state->content->cancelResult);
      return 0;
    default:
      return DefWindowProc(box, msg, wParam, lParam);
  }
}

void RegisterBoxClass() {
  WNDCLASS existing;
  if (GetClassInfo(kMessageBoxClass, &existing)) return;
  static const WNDPROC proc = MakeWindowProc(&BoxProc);
  WNDCLASS wc;
  wc.lpfnWndProc = proc;
  wc.lpszClassName = kMessageBoxClass;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1));
  RegisterClass(&wc);
}

// The focused button moves by step (wrapping) and shows itself as the default one.
void FocusButton(BoxState& state, int index) {
  const int n = static_cast<int>(state.buttons.size());
  index = ((index % n) + n) % n;
  for (int i = 0; i < n; ++i) {
    SendMessage(state.buttons[static_cast<size_t>(i)], BM_SETSTYLE, i == index ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
  }
  SetFocus(state.buttons[static_cast<size_t>(index)]);
}

// The letter or digit a caption carries after a single "&" (是(&Y)), upper case; 0 for none.
// ("&&" is an "&" shown as it is; no byte of a double-byte character is an ASCII "&".)
char MnemonicOf(const AnsiString& caption) {
  for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    const char c = caption[i + 1];
    if (c == '&') {
      ++i;
      continue;
    }
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
    return 0;
  }
  return 0;
}

// The button whose caption carries the key vk as its letter, or -1.
int ButtonOfMnemonic(const BoxState& state, UINT vk) {
  if (!((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))) return -1;
  const auto& buttons = state.content->buttons;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (MnemonicOf(buttons[i].caption) == static_cast<char>(vk)) return static_cast<int>(i);
  }
  return -1;
}

int FocusedIndex(const BoxState& state) {
  const auto it = std::find(state.buttons.begin(), state.buttons.end(), GetFocus());
  return it == state.buttons.end() ? -1 : static_cast<int>(it - state.buttons.begin());
}

// The box's keys; true when the key was the box's. With Alt held only the buttons' letters
// are.
bool BoxKey(BoxState& state, UINT vk, bool alt) {
  // A button's letter presses it, with Alt or without, as a desktop's message boxes do.
  if (const int index = ButtonOfMnemonic(state, vk); index >= 0) {
    state.result = state.content->buttons[static_cast<size_t>(index)].result;
    return true;
  }
  if (alt) return false;
  const int focused = FocusedIndex(state);
  const bool back = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  switch (vk) {
    case VK_RETURN: {
      const int index = focused >= 0 ? focused : state.content->defaultIndex;
      state.result = state.content->buttons[static_cast<size_t>(index)].result;
      return true;
    }
    case VK_ESCAPE:
      if (state.content->cancelResult != 0) state.result = state.content->cancelResult;
      return true;
    case VK_TAB:
      FocusButton(state, focused + (back ? -1 : 1));
      return true;
    case VK_LEFT:
    case VK_UP:
      FocusButton(state, focused - 1);
      return true;
    case VK_RIGHT:
    case VK_DOWN:
      FocusButton(state, focused + 1);
      return true;
    default:
      return false;
  }
}

// Creates the box window with its buttons, laid out for the text, placed and not shown.
HWND CreateBox(const MessageBoxContent& content, BoxState& state) {
  RegisterBoxClass();
  RegisterButtonWindowClass();
  HWND box = CreateWindowEx(WS_EX_DLGMODALFRAME, kMessageBoxClass, content.caption.c_str(), kBoxStyle, 0, 0, 100, 100,
                            content.owner, 0, nullptr);
  SetWindowLongPtr(box, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
  state.content = &content;
  // The text's size in the box's font, wrapped at the widest a box grows to.
  HDC dc = GetDC(box);
  HGDIOBJ old = SelectObject(dc, BoxFont());
  RECT text{0, 0, kMaxTextWidth, 0};
  DrawText(dc, content.text.c_str(), static_cast<int>(content.text.size()), &text, kTextFormat | DT_CALCRECT);
  SelectObject(dc, old);
  ReleaseDC(box, dc);
  const bool icon = content.icon != MessageBoxIcon::None;
  const int textLeft = kMargin + (icon ? kIconSize + kMargin : 0);
  const int textHeight = Height(text);
  const int textTop = kMargin + (icon && textHeight < kIconSize ? (kIconSize - textHeight) / 2 : 0);
  state.textRect = RECT{textLeft, textTop, textLeft + Width(text), textTop + textHeight};
  const int n = static_cast<int>(content.buttons.size());
  const int rowWidth = n * kButtonWidth + (n - 1) * kButtonGap;
  const int clientWidth = std::max(state.textRect.right + kMargin, rowWidth + 2 * kMargin);
  const int rowTop = std::max(state.textRect.bottom, icon ? kMargin + kIconSize : 0) + kRowGap;
  const int clientHeight = rowTop + kButtonHeight + kMargin;
  for (int i = 0; i < n; ++i) {
    const MessageBoxButton& b = content.buttons[static_cast<size_t>(i)];
    const int x = (clientWidth - rowWidth) / 2 + i * (kButtonWidth + kButtonGap);
    HWND button = CreateWindowEx(0, "BUTTON", b.caption.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP, x, rowTop,
                                 kButtonWidth, kButtonHeight, box, b.result, nullptr);
    SendMessage(button, WM_SETFONT, reinterpret_cast<WPARAM>(BoxFont()), FALSE);
    state.buttons.push_back(button);
  }
  RECT frame{0, 0, clientWidth, clientHeight};
  AdjustWindowRectEx(&frame, kBoxStyle, FALSE, WS_EX_DLGMODALFRAME);
  const int w = Width(frame), h = Height(frame);
  POINT at = content.pos;
  if (at.x < 0 || at.y < 0) {
    RECT around{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (content.owner != nullptr && IsWindowVisible(content.owner)) GetWindowRect(content.owner, &around);
    at = POINT{around.left + (Width(around) - w) / 2, around.top + (Height(around) - h) / 2};
    at.x = std::max<LONG>(0, at.x);
    at.y = std::max<LONG>(0, at.y);
  }
  SetWindowPos(box, nullptr, at.x, at.y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  return box;
}

MessageBoxIcon IconOf(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONERROR: return MessageBoxIcon::Error;
    case MB_ICONQUESTION: return MessageBoxIcon::Question;
    case MB_ICONWARNING: return MessageBoxIcon::Warning;
    case MB_ICONINFORMATION: return MessageBoxIcon::Information;
    default: return MessageBoxIcon::None;
  }
}

}  // namespace

int RunMessageBox(const MessageBoxContent& content) {
  HWND owner = content.owner != nullptr ? GetAncestor(content.owner, GA_ROOT) : GetActiveWindow();
  MessageBoxContent placed = content;
  placed.owner = owner;
  if (placed.defaultIndex < 0 || placed.defaultIndex >= static_cast<int>(placed.buttons.size())) placed.defaultIndex = 0;
  HWND previousActive = GetActiveWindow();
  std::vector<HWND> disabled;
  EnumWindows([&](HWND w) -> BOOL {
    if (IsWindowVisible(w) && IsWindowEnabled(w)) disabled.push_back(w);
    return TRUE;
  });
  for (HWND w : disabled) EnableWindow(w, FALSE);
  if (HWND capture = GetCapture()) SendMessage(capture, WM_CANCELMODE, 0, 0);

  BoxState state;
  HWND box = CreateBox(placed, state);
  ShowWindow(box, SW_SHOW);
  FocusButton(state, placed.defaultIndex);
  UINT sound = MB_OK;
  switch (placed.icon) {
    case MessageBoxIcon::Error: sound = MB_ICONERROR; break;
    case MessageBoxIcon::Question: sound = MB_ICONQUESTION; break;
    case MessageBoxIcon::Warning: sound = MB_ICONWARNING; break;
    case MessageBoxIcon::Information: sound = MB_ICONINFORMATION; break;
    case MessageBoxIcon::None: break;
  }
  MessageBeep(sound);

  // A box that cannot be cancelled ends by its last, most careful answer (No, Ignore).
  const int fallback = placed.cancelResult != 0 ? placed.cancelResult : placed.buttons.back().result;
  MSG msg;
  while (state.result == 0 && IsWindow(box)) {
    if (GetMessage(&msg, nullptr, 0, 0) <= 0) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      state.result = fallback;
      break;
    }
    const bool ours = msg.hwnd == box || IsChild(box, msg.hwnd);
    if (ours && (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) &&
        BoxKey(state, static_cast<UINT>(msg.wParam), msg.message == WM_SYSKEYDOWN))
      continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  const int result = state.result != 0 ? state.result : fallback;
  for (HWND w : disabled) {
    if (IsWindow(w)) EnableWindow(w, TRUE);
  }
  if (IsWindow(box)) DestroyWindow(box);
  if (previousActive != nullptr && IsWindow(previousActive)) SetActiveWindow(previousActive);
  return result;
}

MessageBoxContent MessageBoxContentOf(HWND owner, const AnsiString& text, const AnsiString& caption, UINT type) {
  MessageBoxContent content;
  content.owner = owner;
  content.text = text;
  content.caption = caption;
  content.icon = IconOf(type);
  using B = MessageBoxButton;
  // The captions carry their letters as the system's own boxes do: Y answers Yes.
  const B ok{"确定", IDOK}, cancel{"取消", IDCANCEL}, yes{"是(&Y)", IDYES}, no{"否(&N)", IDNO};
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: content.buttons = {ok, cancel}; break;
    case MB_ABORTRETRYIGNORE:
      content.buttons = {B{"中止(&A)", IDABORT}, B{"重试(&R)", IDRETRY}, B{"忽略(&I)", IDIGNORE}};
      break;
    case MB_YESNOCANCEL: content.buttons = {yes, no, cancel}; break;
    case MB_YESNO: content.buttons = {yes, no}; break;
    case MB_RETRYCANCEL: content.buttons = {B{"重试(&R)", IDRETRY}, cancel}; break;
    default: content.buttons = {ok}; break;
  }
  // A box of OK alone closes as OK; one with Cancel as Cancel; Yes/No and
  // Abort/Retry/Ignore cannot be closed without an answer.
  const UINT kind = type & MB_TYPEMASK;
  content.cancelResult = kind == MB_OK ? IDOK : (kind == MB_YESNO || kind == MB_ABORTRETRYIGNORE) ? 0 : IDCANCEL;
  content.defaultIndex = std::min(static_cast<int>((type & MB_DEFMASK) >> 8), static_cast<int>(content.buttons.size()) - 1);
  return content;
}

int ShowMessageBox(HWND owner, const AnsiString& text, const AnsiString& caption, UINT type) {
  return RunMessageBox(MessageBoxContentOf(owner, text, caption, type));
}
