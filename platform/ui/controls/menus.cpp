#include "platform/ui/controls/menus.h"

#include <algorithm>
#include <unordered_map>

#include "platform/classes/class_registry.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/gdi/region.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/paint.h"

// ---- Shortcuts --------------------------------------------------------------------------

TShortCut ShortCut(Word key, TShiftState shift) {
  if (key & 0xFF00) return 0;
  TShortCut result = key;
  if (shift & ssShift) result |= scShift;
  if (shift & ssCtrl) result |= scCtrl;
  if (shift & ssAlt) result |= scAlt;
  return result;
}

void ShortCutToKey(TShortCut shortCut, Word& key, TShiftState& shift) {
  key = shortCut & 0x00FF;
  shift = 0;
  if (shortCut & scShift) shift |= ssShift;
  if (shortCut & scCtrl) shift |= ssCtrl;
  if (shortCut & scAlt) shift |= ssAlt;
}

namespace {

AnsiString KeyName(Word key) {
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return AnsiString(1, static_cast<char>(key));
  if (key >= VK_F1 && key <= VK_F1 + 23) return "F" + std::to_string(key - VK_F1 + 1);
  if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) return "Num " + std::to_string(key - VK_NUMPAD0);
  switch (key) {
    case VK_BACK: return "BkSp";
    case VK_TAB: return "Tab";
    case VK_RETURN: return "Enter";
    case VK_ESCAPE: return "Esc";
    case VK_SPACE: return "Space";
    case VK_PRIOR: return "PgUp";
    case VK_NEXT: return "PgDn";
    case VK_END: return "End";
    case VK_HOME: return "Home";
    case VK_LEFT: return "Left";
    case VK_UP: return "Up";
    case VK_RIGHT: return "Right";
    case VK_DOWN: return "Down";
    case VK_INSERT: return "Ins";
    case VK_DELETE: return "Del";
    case VK_MULTIPLY: return "Num *";
    case VK_ADD: return "Num +";
    case VK_SUBTRACT: return "Num -";
    case VK_DECIMAL: return "Num Del";
    case VK_DIVIDE: return "Num /";
    case VK_OEM_1: return ";";
    case VK_OEM_PLUS: return "=";
    case VK_OEM_COMMA: return ",";
    case VK_OEM_MINUS: return "-";
    case VK_OEM_PERIOD: return ".";
    case VK_OEM_2: return "/";
    case VK_OEM_3: return "`";
    case VK_OEM_4: return "[";
    case VK_OEM_5: return "\\";
    case VK_OEM_6: return "]";
    case VK_OEM_7: return "'";
    default: return AnsiString();
  }
}

bool StartsWithNoCase(const AnsiString& text, std::size_t at, const char* prefix) {
  for (std::size_t i = 0; prefix[i] != 0; ++i) {
    if (at + i >= text.size()) return false;
    char a = text[at + i];
    char b = prefix[i];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
    if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
    if (a != b) return false;
  }
  return true;
}

bool EqualsNoCase(const AnsiString& a, const AnsiString& b) {
  return a.size() == b.size() && StartsWithNoCase(a, 0, b.c_str());
}

}  // namespace

AnsiString ShortCutToText(TShortCut shortCut) {
  const AnsiString name = KeyName(shortCut & 0xFF);
  if (name.empty()) return AnsiString();
  AnsiString text;
  if (shortCut & scShift) text += "Shift+";
  if (shortCut & scCtrl) text += "Ctrl+";
  if (shortCut & scAlt) text += "Alt+";
  return text + name;
}

TShortCut TextToShortCut(const AnsiString& text) {
  TShortCut modifiers = 0;
  std::size_t at = 0;
  for (;;) {
    if (StartsWithNoCase(text, at, "Shift+")) {
      modifiers |= scShift;
      at += 6;
    } else if (StartsWithNoCase(text, at, "Ctrl+")) {
      modifiers |= scCtrl;
      at += 5;
    } else if (StartsWithNoCase(text, at, "Alt+")) {
      modifiers |= scAlt;
      at += 4;
    } else {
      break;
    }
  }
  const AnsiString rest = text.substr(at);
  if (rest.empty()) return 0;
  for (Word key = 0x08; key <= 0xFF; ++key) {
    const AnsiString name = KeyName(key);
    if (!name.empty() && EqualsNoCase(name, rest)) return static_cast<TShortCut>(key | modifiers);
  }
  return 0;
}

// ---- TMenuActionLink --------------------------------------------------------------------

TMenuActionLink::TMenuActionLink(TMenuItem* client) : TBasicActionLink(client), item_(client) {}

void TMenuActionLink::Update(TCustomAction* action) {
  if (action == nullptr) return;
  item_->caption_ = action->GetCaption();
  item_->enabled_ = action->GetEnabled();
  item_->visible_ = action->GetVisible();
  item_->checked_ = action->GetChecked();
  item_->hint_ = action->GetHint();
  item_->imageIndex_ = action->GetImageIndex();
  item_->shortCut_ = action->GetShortCut();
  item_->autoCheck_ = action->GetAutoCheck();
  item_->groupIndex_ = static_cast<Byte>(action->GetGroupIndex());
}

void TMenuActionLink::Change() {
  TBasicActionLink::Change();
  Update(dynamic_cast<TCustomAction*>(GetAction()));
}

// ---- TMenuItem --------------------------------------------------------------------------

namespace menumsg {
inline constexpr const char* SMenuIndexError = "Menu index out of range";
inline constexpr const char* SMenuReinserted = "Menu inserted twice";
inline constexpr const char* SMenuNotFound = "Sub-menu is not in menu";
}  // namespace menumsg

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {}

TMenuItem::~TMenuItem() {
  while (!items_.empty()) delete items_.back();  // each leaves this item on its way
  if (parent_ != nullptr) parent_->Remove(this);
}

TBitmap* TMenuItem::GetBitmap() {
  if (!bitmap_) bitmap_ = std::make_unique<TBitmap>();
  return bitmap_.get();
}

void TMenuItem::SetBitmap(TBitmap* value) {
  if (value == nullptr) {
    bitmap_.reset();
    return;
  }
  GetBitmap()->Assign(value);
}

TBasicAction* TMenuItem::GetAction() const { return actionLink_ ? actionLink_->GetAction() : nullptr; }

void TMenuItem::SetAction(TBasicAction* value) {
  if (value == nullptr) {
    actionLink_.reset();
    return;
  }
  if (!actionLink_) actionLink_ = std::make_unique<TMenuActionLink>(this);
  actionLink_->SetAction(value);
  actionLink_->Update(dynamic_cast<TCustomAction*>(value));
  value->FreeNotification(this);
}

void TMenuItem::SyncWithAction() {
  if (actionLink_) actionLink_->Update(dynamic_cast<TCustomAction*>(actionLink_->GetAction()));
}

void TMenuItem::SetChecked(bool value) {
  if (checked_ == value) return;
  checked_ = value;
  if (value && radioItem_) TurnSiblingsOff();
}

void TMenuItem::TurnSiblingsOff() {
  if (parent_ == nullptr) return;
  for (TMenuItem* sibling : parent_->items_) {
    if (sibling != this && sibling->radioItem_ && sibling->groupIndex_ == groupIndex_) sibling->checked_ = false;
  }
}

Integer TMenuItem::GetMenuIndex() const { return parent_ != nullptr ? parent_->IndexOf(this) : -1; }

void TMenuItem::SetMenuIndex(Integer value) {
  if (parent_ == nullptr) return;
  TMenuItem* parent = parent_;
  const Integer count = parent->Count();
  value = std::clamp<Integer>(value, 0, count - 1);
  if (value == GetMenuIndex()) return;
  parent->Remove(this);
  parent->Insert(value, this);
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

void TMenuItem::Insert(Integer index, TMenuItem* item) {
  if (item == nullptr) return;
  if (item->parent_ == this) throw EMenuError(menumsg::SMenuReinserted);
  if (index < 0 || index > Count()) throw EMenuError(menumsg::SMenuIndexError);
  if (item->parent_ != nullptr) item->parent_->Remove(item);
  items_.insert(items_.begin() + index, item);
  item->parent_ = this;
}

void TMenuItem::Remove(TMenuItem* item) {
  auto it = std::find(items_.begin(), items_.end(), item);
  if (it == items_.end()) throw EMenuError(menumsg::SMenuNotFound);
  items_.erase(it);
  item->parent_ = nullptr;
}

void TMenuItem::Delete(Integer index) {
  if (index < 0 || index >= Count()) throw EMenuError(menumsg::SMenuIndexError);
  delete items_[static_cast<std::size_t>(index)];
}

void TMenuItem::Clear() {
  while (!items_.empty()) delete items_.back();
}

Integer TMenuItem::IndexOf(const TMenuItem* item) const {
  auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : static_cast<Integer>(it - items_.begin());
}

namespace {

AnsiString StripHotkey(const AnsiString& text) {
  AnsiString out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x81 && c <= 0xFE && i + 1 < text.size()) {
      out += text[i];
      out += text[++i];
      continue;
    }
    if (c == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') out += text[++i];
      continue;
    }
    out += text[i];
  }
  return out;
}

}  // namespace

TMenuItem* TMenuItem::Find(const AnsiString& caption) const {
  const AnsiString wanted = StripHotkey(caption);
  for (TMenuItem* item : items_) {
    if (EqualsNoCase(StripHotkey(item->caption_), wanted)) return item;
  }
  return nullptr;
}

TMenu* TMenuItem::GetParentMenu() const {
  const TMenuItem* item = this;
  while (item->parent_ != nullptr) item = item->parent_;
  return item->menu_;
}

bool TMenuItem::IsOwnerDraw() const {
  if (OnDrawItem || OnAdvancedDrawItem) return true;
  TMenu* menu = GetParentMenu();
  return menu != nullptr && menu->GetOwnerDraw();
}

void TMenuItem::Click() {
  if (!enabled_) return;
  if (autoCheck_) SetChecked(!checked_);
  if (OnClick)
    OnClick(this);
  else if (actionLink_ && actionLink_->GetAction() != nullptr)
    actionLink_->Execute(this);
}

void TMenuItem::GetChildren(const TGetChildProc& proc, TComponent* root) {
  for (TMenuItem* item : items_) {
    if (item->Owner() == root) proc(item);
  }
}

TComponent* TMenuItem::GetParentComponent() {
  if (parent_ != nullptr && parent_->menu_ != nullptr) return parent_->menu_;
  return parent_;
}

void TMenuItem::SetParentComponent(TComponent* value) {
  if (parent_ != nullptr) parent_->Remove(this);
  if (auto* menu = dynamic_cast<TMenu*>(value))
    menu->GetItems()->Add(this);
  else if (auto* item = dynamic_cast<TMenuItem*>(value))
    item->Add(this);
}

void TMenuItem::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && actionLink_ && component == actionLink_->GetAction()) actionLink_.reset();
}

// ---- TMenu ------------------------------------------------------------------------------

TMenu::TMenu(TComponent* owner) : TComponent(owner), items_(std::make_unique<TMenuItem>(nullptr)) {
  items_->menu_ = this;
}

TMenu::~TMenu() = default;

void TMenu::SetImages(TCustomImageList* value) {
  images_ = value;
  if (value != nullptr) value->FreeNotification(this);
}

void TMenu::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == images_) images_ = nullptr;
}

void TMenu::GetChildren(const TGetChildProc& proc, TComponent* root) { items_->GetChildren(proc, root); }

namespace {

TMenuItem* FindShortCut(TMenuItem* parent, TShortCut shortCut) {
  for (Integer i = 0; i < parent->Count(); ++i) {
    TMenuItem* item = parent->Items(i);
    if (item->GetShortCut() == shortCut && shortCut != 0) return item;
    if (TMenuItem* inner = FindShortCut(item, shortCut)) return inner;
  }
  return nullptr;
}

// Lets every item with an action update itself from it (OnUpdate), depth first.
void UpdateItemActions(TMenuItem* parent) {
  for (Integer i = 0; i < parent->Count(); ++i) {
    TMenuItem* item = parent->Items(i);
    if (TBasicAction* action = item->GetAction()) {
      action->Update();
      // Actions tell only control links of their changes: the item copies the state here.
      item->SyncWithAction();
    }
    UpdateItemActions(item);
  }
}

bool ReachableItem(TMenuItem* item) {
  for (TMenuItem* p = item; p != nullptr && p->GetParent() != nullptr; p = p->GetParent()) {
    if (!p->GetEnabled() || !p->GetVisible()) return false;
  }
  return true;
}

}  // namespace

TMenuItem* TMenu::FindItemByShortCut(TShortCut shortCut) const { return FindShortCut(items_.get(), shortCut); }

bool TMenu::IsShortCut(Word key, TShiftState shift) {
  const TShortCut sc = ShortCut(key, shift);
  if (sc == 0) return false;
  UpdateItemActions(items_.get());
  TMenuItem* item = FindItemByShortCut(sc);
  if (item == nullptr || !ReachableItem(item)) return false;
  item->Click();
  return true;
}

// ---- The popup menu's loop --------------------------------------------------------------

namespace {

constexpr const char* kMenuClass = "#32768";

}  // namespace

class TPopupMenu::Tracker {
  // The state one open popup window shows.
  struct MenuLevel {
    TMenuItem* parent = nullptr;       // the item whose sub-items this window lists
    HWND hwnd = nullptr;
    std::vector<TMenuItem*> items;     // the visible sub-items
    std::vector<TRect> rects;          // their rectangles, client coordinates
    Integer selected = -1;             // index into items, -1 none
  };

 public:
  explicit Tracker(TPopupMenu* menu) : menu_(menu), font_(std::make_unique<TFont>()), canvas_(std::make_unique<TCanvas>()) {}
  ~Tracker() {
    while (!levels_.empty()) CloseLevel();
  }

  // Runs the menu at pt; returns the item chosen, or nullptr.
  TMenuItem* Run(TPoint pt);
  HWND TopWindow() const { return levels_.empty() ? nullptr : levels_.front().hwnd; }
  void Close() {
    done_ = true;
    PostMessage(nullptr, WM_NULL, 0, 0);  // wakes the loop
  }
  // The menu (and its items) is being freed while shown: forget every item and end.
  void MenuGone() {
    for (MenuLevel& level : levels_) {
      level.items.clear();
      level.rects.clear();
      level.selected = -1;
    }
    chosen_ = nullptr;
    menuGone_ = true;
    Close();
  }
  bool IsMenuGone() const { return menuGone_; }
  void Paint(HWND hwnd, HDC dc);

 private:
  bool OpenLevel(TMenuItem* parent, TPoint pos, bool asSubmenu, const TRect& parentItemScreen);
  void CloseLevel();
  void Measure(MenuLevel& level, Integer& width, Integer& height);
  void Select(std::size_t levelIndex, Integer index);
  void InvalidateItem(const MenuLevel& level, Integer index);
  bool Selectable(const TMenuItem* item) const { return !item->IsLine(); }
  bool HasSubmenu(const TMenuItem* item) const;
  void OpenSubmenu(bool selectFirst);
  void Choose(TMenuItem* item);
  void HandleKey(WPARAM vk);
  void HandleAccelerator(Word key);
  void MoveSelection(int step);
  // The level and item at a screen point: level -1 when outside every window.
  std::pair<int, Integer> HitTest(TPoint screen) const;
  void HandleMouseMove(TPoint screen);
  void HandleButtonDown(TPoint screen);
  void HandleButtonUp(TPoint screen);
  void DrawItem(TCanvas* canvas, const MenuLevel& level, Integer index);

  TPopupMenu* menu_;
  std::vector<MenuLevel> levels_;  // outermost first
  std::unique_ptr<TFont> font_;    // the menu font
  std::unique_ptr<TCanvas> canvas_;  // measuring and painting
  bool done_ = false;
  bool menuGone_ = false;  // the menu was freed while shown
  TMenuItem* chosen_ = nullptr;
};

namespace {

std::unordered_map<HWND, TPopupMenu::Tracker*>& MenuWindows() {
  static std::unordered_map<HWND, TPopupMenu::Tracker*> windows;
  return windows;
}

LRESULT MenuWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      auto it = MenuWindows().find(hwnd);
      if (it != MenuWindows().end()) it->second->Paint(hwnd, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

void RegisterMenuWindowClass() {
  WNDCLASS existing;
  if (GetClassInfo(kMenuClass, &existing)) return;
  static const WNDPROC proc = MakeWindowProc(MenuWindowProc);
  WNDCLASS wc;
  wc.style = CS_SAVEBITS | CS_DBLCLKS | CS_DROPSHADOW;
  wc.lpfnWndProc = proc;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = kMenuClass;
  RegisterClass(&wc);
}

TOwnerDrawState ItemState(const TMenuItem* item, bool selected) {
  TOwnerDrawState state = 0;
  if (selected) state |= odSelected | odFocused;
  if (!item->GetEnabled()) state |= odDisabled | odGrayed;
  if (item->GetChecked()) state |= odChecked;
  if (item->GetDefault()) state |= odDefault;
  return state;
}

}  // namespace

bool TPopupMenu::Tracker::HasSubmenu(const TMenuItem* item) const {
  for (Integer i = 0; i < item->Count(); ++i) {
    if (item->Items(i)->GetVisible()) return true;
  }
  return false;
}

void TPopupMenu::Tracker::Measure(MenuLevel& level, Integer& width, Integer& height) {
  using namespace menu_metrics;
  HDC screen = GetDC(nullptr);
  canvas_->SetHandle(screen);
  canvas_->GetFont()->Assign(font_.get());
  const Integer textHeight = canvas_->TextHeight("Yy");
  width = 0;
  Integer y = kBorder;
  level.rects.clear();
  for (TMenuItem* item : level.items) {
    Integer w = 0;
    Integer h = 0;
    if (item->IsLine()) {
      h = kSeparatorHeight;
    } else {
      h = std::max<Integer>(textHeight + 6, 18);
      RECT calc{0, 0, 0, 0};
      const AnsiString caption = item->GetCaption();
      canvas_->RequiredState(csHandleValid | csFontValid);
      DrawText(canvas_->GetHandle(), caption.c_str(), static_cast<int>(caption.size()), &calc,
               DT_SINGLELINE | DT_CALCRECT);
      w = kCheckWidth + (calc.right - calc.left) + kArrowWidth;
      const AnsiString sc = ShortCutToText(item->GetShortCut());
      if (!sc.empty()) w += kShortCutGap + canvas_->TextWidth(sc);
    }
    if (item->OnMeasureItem) item->OnMeasureItem(item, canvas_.get(), w, h);
    width = std::max(width, w);
    level.rects.push_back(Rect(kBorder, y, kBorder, y + h));
    y += h;
  }
  canvas_->SetHandle(nullptr);
  ReleaseDC(nullptr, screen);
  width = std::max<Integer>(width, 40);
  for (TRect& r : level.rects) r.right = kBorder + width;
  width += 2 * kBorder;
  height = y + kBorder;
}

bool TPopupMenu::Tracker::OpenLevel(TMenuItem* parent, TPoint pos, bool asSubmenu, const TRect& parentItemScreen) {
  MenuLevel level;
  level.parent = parent;
  for (Integer i = 0; i < parent->Count(); ++i) {
    if (parent->Items(i)->GetVisible()) level.items.push_back(parent->Items(i));
  }
  if (level.items.empty()) return false;
  Integer w = 0;
  Integer h = 0;
  Measure(level, w, h);
  // A menu opens inside the work area of the monitor at its point: no desktop panel covers it.
  MONITORINFO info;
  if (!GetMonitorInfoA(MonitorFromPoint(asSubmenu ? POINT{parentItemScreen.right, parentItemScreen.top} : POINT{pos.x, pos.y},
                                        MONITOR_DEFAULTTONEAREST),
                       &info))
    info.rcWork = GetWorkArea();
  const RECT work = info.rcWork;
  Integer x = pos.x;
  Integer y = pos.y;
  if (asSubmenu) {
    x = parentItemScreen.right - menu_metrics::kBorder;
    y = parentItemScreen.top - menu_metrics::kBorder;
    if (x + w > work.right) x = parentItemScreen.left - w + menu_metrics::kBorder;
  } else {
    if (menu_->alignment_ == paRight) x -= w;
    if (menu_->alignment_ == paCenter) x -= w / 2;
    if (x + w > work.right) x = work.right - w;
  }
  if (y + h > work.bottom) y = y - h >= work.top && !asSubmenu ? y - h : work.bottom - h;
  y = std::min<Integer>(y, work.bottom - h);  // a point on a dock's strip: up out of it
  x = std::max<Integer>(x, work.left);
  y = std::max<Integer>(y, work.top);
  RegisterMenuWindowClass();
  level.hwnd = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, kMenuClass, "", WS_POPUP, x, y, w, h,
                              nullptr, 0, nullptr);
  if (level.hwnd == nullptr) return false;
  MenuWindows()[level.hwnd] = this;
  levels_.push_back(std::move(level));
  ShowWindow(levels_.back().hwnd, SW_SHOWNOACTIVATE);
  return true;
}

void TPopupMenu::Tracker::CloseLevel() {
  MenuLevel& level = levels_.back();
  MenuWindows().erase(level.hwnd);
  HWND hwnd = level.hwnd;
  levels_.pop_back();
  if (IsWindow(hwnd)) DestroyWindow(hwnd);
}

void TPopupMenu::Tracker::InvalidateItem(const MenuLevel& level, Integer index) {
  if (index < 0 || index >= static_cast<Integer>(level.rects.size())) return;
  InvalidateRect(level.hwnd, &level.rects[static_cast<std::size_t>(index)], FALSE);
}

void TPopupMenu::Tracker::Select(std::size_t levelIndex, Integer index) {
  MenuLevel& level = levels_[levelIndex];
  if (level.selected == index) return;
  InvalidateItem(level, level.selected);
  level.selected = index;
  InvalidateItem(level, index);
}

void TPopupMenu::Tracker::OpenSubmenu(bool selectFirst) {
  MenuLevel& level = levels_.back();
  if (level.selected < 0) return;
  TMenuItem* item = level.items[static_cast<std::size_t>(level.selected)];
  if (!item->GetEnabled()) return;
  // The item may fill its sub-menu now, as a menu about to drop down asks it to.
  if (item->OnClick) item->OnClick(item);
  if (!HasSubmenu(item)) return;
  TRect r = levels_.back().rects[static_cast<std::size_t>(levels_.back().selected)];
  POINT tl{r.left, r.top};
  POINT br{r.right, r.bottom};
  ClientToScreen(levels_.back().hwnd, &tl);
  ClientToScreen(levels_.back().hwnd, &br);
  if (!OpenLevel(item, Point(0, 0), true, Rect(tl.x, tl.y, br.x, br.y))) return;
  if (selectFirst) MoveSelection(1);
}

void TPopupMenu::Tracker::Choose(TMenuItem* item) {
  if (!item->GetEnabled() || item->IsLine()) return;
  if (HasSubmenu(item)) {
    OpenSubmenu(true);
    return;
  }
  chosen_ = item;
  done_ = true;
}

void TPopupMenu::Tracker::MoveSelection(int step) {
  MenuLevel& level = levels_.back();
  const auto n = static_cast<Integer>(level.items.size());
  Integer i = level.selected;
  for (Integer tries = 0; tries < n; ++tries) {
    if (i < 0)
      i = step > 0 ? 0 : n - 1;
    else
      i = (i + step + n) % n;
    if (Selectable(level.items[static_cast<std::size_t>(i)])) {
      Select(levels_.size() - 1, i);
      return;
    }
  }
}

void TPopupMenu::Tracker::HandleAccelerator(Word key) {
  MenuLevel& level = levels_.back();
  std::vector<Integer> matches;
  for (std::size_t i = 0; i < level.items.size(); ++i) {
    if (IsAccel(key, level.items[i]->GetCaption())) matches.push_back(static_cast<Integer>(i));
  }
  if (matches.empty()) {
    // Without accelerators the first letters serve.
    for (std::size_t i = 0; i < level.items.size(); ++i) {
      const AnsiString caption = StripHotkey(level.items[i]->GetCaption());
      if (!caption.empty() && key < 0x80 && (caption[0] & 0xDF) == static_cast<char>(key & 0xDF) &&
          !level.items[i]->IsLine())
        matches.push_back(static_cast<Integer>(i));
    }
  }
  if (matches.empty()) return;
  if (matches.size() == 1) {
    Select(levels_.size() - 1, matches[0]);
    Choose(level.items[static_cast<std::size_t>(matches[0])]);
    return;
  }
  auto next = std::upper_bound(matches.begin(), matches.end(), level.selected);
  Select(levels_.size() - 1, next == matches.end() ? matches.front() : *next);
}

void TPopupMenu::Tracker::HandleKey(WPARAM vk) {
  MenuLevel& level = levels_.back();
  switch (vk) {
    case VK_DOWN: MoveSelection(1); break;
    case VK_UP: MoveSelection(-1); break;
    case VK_HOME:
      level.selected = -1;
      MoveSelection(1);
      break;
    case VK_END:
      level.selected = -1;
      MoveSelection(-1);
      break;
    case VK_RIGHT:
      if (level.selected >= 0 && HasSubmenu(level.items[static_cast<std::size_t>(level.selected)])) OpenSubmenu(true);
      break;
    case VK_LEFT:
      if (levels_.size() > 1) CloseLevel();
      break;
    case VK_ESCAPE:
      if (levels_.size() > 1)
        CloseLevel();
      else
        done_ = true;
      break;
    case VK_RETURN:
    case VK_SPACE:
      if (level.selected >= 0) Choose(level.items[static_cast<std::size_t>(level.selected)]);
      break;
    case VK_MENU:
    case VK_F10: done_ = true; break;
    default:
      if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) HandleAccelerator(static_cast<Word>(vk));
      break;
  }
}

std::pair<int, Integer> TPopupMenu::Tracker::HitTest(TPoint screen) const {
  for (int li = static_cast<int>(levels_.size()) - 1; li >= 0; --li) {
    const MenuLevel& level = levels_[static_cast<std::size_t>(li)];
    RECT wr;
    GetWindowRect(level.hwnd, &wr);
    if (!PtInRect(&wr, screen)) continue;
    POINT p = screen;
    ScreenToClient(level.hwnd, &p);
    for (std::size_t i = 0; i < level.rects.size(); ++i) {
      if (PtInRect(&level.rects[i], p)) return {li, static_cast<Integer>(i)};
    }
    return {li, -1};
  }
  return {-1, -1};
}

void TPopupMenu::Tracker::HandleMouseMove(TPoint screen) {
  const auto [li, index] = HitTest(screen);
  if (li < 0 || index < 0) return;
  const auto levelIndex = static_cast<std::size_t>(li);
  // Moving onto an item closes the sub-menus deeper than its own window, unless it is the
  // item whose sub-menu is open.
  while (levels_.size() > levelIndex + 1) {
    if (levels_.size() == levelIndex + 2 && levels_[levelIndex].selected == index) return;
    CloseLevel();
  }
  TMenuItem* item = levels_[levelIndex].items[static_cast<std::size_t>(index)];
  Select(levelIndex, Selectable(item) ? index : -1);
  if (Selectable(item) && item->GetEnabled() && HasSubmenu(item)) OpenSubmenu(false);
}

void TPopupMenu::Tracker::HandleButtonDown(TPoint screen) {
  const auto [li, index] = HitTest(screen);
  if (li < 0) {
    done_ = true;  // a press outside closes the menu and goes no further
    return;
  }
  if (index < 0) return;
  HandleMouseMove(screen);
}

void TPopupMenu::Tracker::HandleButtonUp(TPoint screen) {
  const auto [li, index] = HitTest(screen);
  if (li < 0 || index < 0) return;
  TMenuItem* item = levels_[static_cast<std::size_t>(li)].items[static_cast<std::size_t>(index)];
  if (HasSubmenu(item)) return;
  Choose(item);
}

TMenuItem* TPopupMenu::Tracker::Run(TPoint pt) {
  if (!OpenLevel(menu_->GetItems(), pt, false, TRect{})) return nullptr;
  HWND top = TopWindow();
  SetCapture(top);
  while (!done_ && !levels_.empty()) {
    if (GetCapture() != top) break;  // someone took the mouse: the menu ends
    MSG m;
    if (!GetMessage(&m, nullptr, 0, 0)) {
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    const TPoint screen{m.pt.x, m.pt.y};
    if (menuGone_) {
      if (m.message < WM_KEYFIRST || m.message > WM_MOUSELAST) DispatchMessage(&m);
      continue;
    }
    switch (m.message) {
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN: HandleKey(m.wParam); break;
      case WM_KEYUP:
      case WM_SYSKEYUP:
      case WM_CHAR:
      case WM_SYSCHAR: break;
      case WM_MOUSEMOVE:
      case WM_NCMOUSEMOVE: HandleMouseMove(screen); break;
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
      case WM_RBUTTONDBLCLK:
      case WM_NCLBUTTONDOWN:
      case WM_NCRBUTTONDOWN: HandleButtonDown(screen); break;
      case WM_LBUTTONUP:
      case WM_NCLBUTTONUP: HandleButtonUp(screen); break;
      case WM_RBUTTONUP:
      case WM_NCRBUTTONUP:
        if (!menuGone_ && menu_->trackButton_ == tbRightButton) HandleButtonUp(screen);
        break;
      case WM_CANCELMODE: done_ = true; break;
      default: DispatchMessage(&m); break;
    }
  }
  if (GetCapture() == top && top != nullptr) ReleaseCapture();
  while (!levels_.empty()) CloseLevel();
  return chosen_;
}

void TPopupMenu::Tracker::DrawItem(TCanvas* canvas, const MenuLevel& level, Integer index) {
  using namespace menu_metrics;
  TMenuItem* item = level.items[static_cast<std::size_t>(index)];
  const TRect r = level.rects[static_cast<std::size_t>(index)];
  const bool selected = index == level.selected;
  if (item->IsOwnerDraw()) {
    canvas->GetBrush()->SetColor(selected ? clHighlight : clMenu);
    canvas->GetFont()->Assign(font_.get());
    canvas->GetFont()->SetColor(selected ? clHighlightText : clMenuText);
    if (item->OnAdvancedDrawItem)
      item->OnAdvancedDrawItem(item, canvas, r, ItemState(item, selected));
    else if (item->OnDrawItem)
      item->OnDrawItem(item, canvas, r, selected);
    return;
  }
  canvas->RequiredState(csHandleValid | csFontValid | csBrushValid | csPenValid);
  HDC dc = canvas->GetHandle();
  TRect fill = r;
  FillRect(dc, &fill, GetSysColorBrush(selected && !item->IsLine() ? COLOR_HIGHLIGHT : COLOR_MENU));
  if (item->IsLine()) {
    TRect line = Rect(r.left + 1, r.top + kSeparatorHeight / 2 - 1, r.right - 1, r.top + kSeparatorHeight / 2 + 1);
    DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
    return;
  }
  const bool enabled = item->GetEnabled();
  SetBkMode(dc, TRANSPARENT);
  TRect box = Rect(r.left, r.top, r.left + kCheckWidth, r.bottom);
  TMenu* menu = item->GetParentMenu();
  if (menu != nullptr && menu->GetImages() != nullptr && item->GetImageIndex() >= 0) {
    TCustomImageList* images = menu->GetImages();
    menu->GetImages()->Draw(canvas, box.left + (kCheckWidth - images->GetWidth()) / 2,
                            box.top + ((box.bottom - box.top) - images->GetHeight()) / 2, item->GetImageIndex(), enabled);
  } else if (item->HasBitmap()) {
    TBitmap* bmp = item->GetBitmap();
    const Integer h = std::min<Integer>(bmp->GetHeight(), box.bottom - box.top);
    const Integer w = std::min<Integer>(bmp->GetWidth(), kCheckWidth);
    HDC src = bmp->GetCanvas()->GetHandle();
    const COLORREF transparent = ::GetPixel(src, 0, bmp->GetHeight() - 1);
    TransparentBlt(dc, box.left + (kCheckWidth - w) / 2, box.top + ((box.bottom - box.top) - h) / 2, w, h, src, 0, 0, w,
                   h, transparent);
    if (item->GetChecked()) {
      TRect frame = Rect(box.left, box.top + 1, box.right, box.bottom - 1);
      DrawEdge(dc, &frame, BDR_SUNKENOUTER, BF_RECT);
    }
  } else if (item->GetChecked()) {
    TRect mark = Rect(box.left + 2, box.top + (box.bottom - box.top - 13) / 2, box.left + 15, 0);
    mark.bottom = mark.top + 13;
    DrawFrameControl(dc, &mark, DFC_MENU, item->GetRadioItem() ? DFCS_MENUBULLET : DFCS_MENUCHECK);
  }
  const COLORREF textColor = !enabled ? GetSysColor(COLOR_GRAYTEXT)
                             : selected ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                        : GetSysColor(COLOR_MENUTEXT);
  TRect text = Rect(r.left + kCheckWidth, r.top, r.right - kArrowWidth, r.bottom);
  const AnsiString caption = item->GetCaption();
  const AnsiString sc = ShortCutToText(item->GetShortCut());
  if (!enabled && !selected) {
    SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    TRect shifted = text;
    OffsetRect(&shifted, 1, 1);
    DrawText(dc, caption.c_str(), static_cast<int>(caption.size()), &shifted, DT_SINGLELINE | DT_VCENTER);
    if (!sc.empty()) DrawText(dc, sc.c_str(), static_cast<int>(sc.size()), &shifted, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
  }
  SetTextColor(dc, textColor);
  DrawText(dc, caption.c_str(), static_cast<int>(caption.size()), &text, DT_SINGLELINE | DT_VCENTER);
  if (!sc.empty()) DrawText(dc, sc.c_str(), static_cast<int>(sc.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
  if (HasSubmenu(item)) {
    TRect arrow = Rect(r.right - kArrowWidth, r.top + (r.bottom - r.top - 13) / 2, r.right - kArrowWidth + 13, 0);
    arrow.bottom = arrow.top + 13;
    DrawFrameControl(dc, &arrow, DFC_MENU, DFCS_MENUARROW);
  }
}

void TPopupMenu::Tracker::Paint(HWND hwnd, HDC dc) {
  auto it = std::find_if(levels_.begin(), levels_.end(), [hwnd](const MenuLevel& l) { return l.hwnd == hwnd; });
  if (it == levels_.end()) return;
  RECT client;
  GetClientRect(hwnd, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_MENU));
  RECT frame = client;
  DrawEdge(dc, &frame, EDGE_RAISED, BF_RECT);
  TCanvas canvas;
  canvas.SetHandle(dc);
  canvas.GetFont()->Assign(font_.get());
  for (std::size_t i = 0; i < it->items.size(); ++i) DrawItem(&canvas, *it, static_cast<Integer>(i));
  canvas.SetHandle(nullptr);
}

// ---- TPopupMenu -------------------------------------------------------------------------

namespace {

bool ShowMenuOf(TControl* control, TPoint pos) {
  TPopupMenu* menu = control->GetPopupMenu();
  if (menu == nullptr || !menu->GetAutoPopup()) return false;
  if (pos.x == -1 && pos.y == -1) pos = control->ClientToScreen(Point(0, 0));
  menu->SetPopupComponent(control);
  menu->Popup(pos.x, pos.y);
  return true;
}

// WM_CONTEXTMENU reaching the default handling of a control's window: the menu of the
// graphic control under the point, else the control's own; the window layer passes the
// message on to the parent when neither has one.
bool ContextMenuOfWindow(HWND hwnd, LPARAM lParam) {
  TWinControl* control = FindControl(hwnd);
  if (control == nullptr) return false;
  const TPoint pos{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  if (pos.x != -1 || pos.y != -1) {
    if (TControl* inner = control->ControlAtPos(control->ScreenToClient(pos), false)) {
      if (ShowMenuOf(inner, pos)) return true;
    }
  }
  return ShowMenuOf(control, pos);
}

}  // namespace

WPARAM ShowSystemMenu(HWND hwnd, POINT screen) {
  const DWORD style = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
  const bool zoomed = (style & WS_MAXIMIZE) != 0, iconic = (style & WS_MINIMIZE) != 0;
  struct Entry {
    const char* caption;
    WPARAM command;
    bool enabled;
    TShortCut shortCut;
  };
  const Entry entries[] = {
      {"&Restore", SC_RESTORE, zoomed || iconic, 0},
      {"&Move", SC_MOVE, !zoomed, 0},
      {"&Size", SC_SIZE, (style & WS_THICKFRAME) && !zoomed && !iconic, 0},
      {"Mi&nimize", SC_MINIMIZE, (style & WS_MINIMIZEBOX) && !iconic, 0},
      {"Ma&ximize", SC_MAXIMIZE, (style & WS_MAXIMIZEBOX) && !zoomed, 0},
      {"-", 0, true, 0},
      {"&Close", SC_CLOSE, true, ShortCut(VK_F4, ssAlt)},
  };
  TPopupMenu menu(nullptr);
  WPARAM chosen = 0;
  for (const Entry& e : entries) {
    auto* item = new TMenuItem(&menu);
    item->SetCaption(e.caption);
    item->SetEnabled(e.enabled);
    item->SetShortCut(e.shortCut);
    item->SetDefault(e.command == SC_CLOSE);
    const WPARAM command = e.command;
    item->OnClick = [&chosen, command](TObject*) { chosen = command; };
    menu.GetItems()->Add(item);
  }
  menu.Popup(screen.x, screen.y);
  return chosen;
}

TPopupMenu::TPopupMenu(TComponent* owner) : TMenu(owner) { SetContextMenuHandler(&ContextMenuOfWindow); }

TPopupMenu::~TPopupMenu() {
  if (tracker_ != nullptr) tracker_->MenuGone();
}

void TPopupMenu::SetPopupComponent(TComponent* value) {
  popupComponent_ = value;
  if (value != nullptr) value->FreeNotification(this);
}

void TPopupMenu::Notification(TComponent* component, TOperation operation) {
  TMenu::Notification(component, operation);
  if (operation == opRemove && component == popupComponent_) popupComponent_ = nullptr;
}

HWND TPopupMenu::GetMenuWindow() const { return tracker_ != nullptr ? tracker_->TopWindow() : nullptr; }

void TPopupMenu::CloseMenu() {
  if (tracker_ != nullptr) tracker_->Close();
}

void TPopupMenu::Popup(Integer x, Integer y) {
  if (tracker_ != nullptr) return;  // already shown
  UpdateItemActions(GetItems());
  if (OnPopup) OnPopup(this);
  Tracker tracker(this);
  tracker_ = &tracker;
  TMenuItem* chosen = nullptr;
  try {
    chosen = tracker.Run(Point(x, y));
  } catch (...) {
    if (!tracker.IsMenuGone()) tracker_ = nullptr;
    throw;
  }
  // A handler run by the loop may have freed the menu: then nothing of it is touched.
  if (tracker.IsMenuGone()) return;
  tracker_ = nullptr;
  if (OnClose) OnClose(this);
  if (chosen != nullptr) chosen->Click();
}

bool DoControlContextPopup(TControl* control, TPoint pos) {
  for (TControl* c = control; c != nullptr; c = c->GetParent()) {
    if (ShowMenuOf(c, pos)) return true;
  }
  return false;
}

// ---- Registration -----------------------------------------------------------------------

namespace {

const TEnumInfo& PopupAlignmentNames() {
  static const TEnumInfo info = TEnumInfo::Sequential({"paLeft", "paRight", "paCenter"});
  return info;
}
const TEnumInfo& TrackButtonNames() {
  static const TEnumInfo info = TEnumInfo::Sequential({"tbRightButton", "tbLeftButton"});
  return info;
}

}  // namespace

void RegisterMenuClasses() {
  RegisterUiClasses();
  if (ClassInfoOfType(typeid(TMenuItem)) != nullptr) return;
  RegisterClass<TMenuItem>("TMenuItem")
      .Property("Action", &TMenuItem::GetAction, &TMenuItem::SetAction)
      .Property("AutoCheck", &TMenuItem::GetAutoCheck, &TMenuItem::SetAutoCheck, false)
      .Property("Caption", &TMenuItem::GetCaption, &TMenuItem::SetCaption)
      .Property("Checked", &TMenuItem::GetChecked, &TMenuItem::SetChecked, false)
      .Property("Default", &TMenuItem::GetDefault, &TMenuItem::SetDefault, false)
      .Property("Enabled", &TMenuItem::GetEnabled, &TMenuItem::SetEnabled, true)
      .Property("GroupIndex", &TMenuItem::GetGroupIndex, &TMenuItem::SetGroupIndex, 0)
      .Property("Hint", &TMenuItem::GetHint, &TMenuItem::SetHint)
      .Property("ImageIndex", &TMenuItem::GetImageIndex, &TMenuItem::SetImageIndex, -1)
      .Property("RadioItem", &TMenuItem::GetRadioItem, &TMenuItem::SetRadioItem, false)
      .Property("ShortCut", &TMenuItem::GetShortCut, &TMenuItem::SetShortCut, 0)
      .Property("Tag", &TMenuItem::GetTag, &TMenuItem::SetTag, 0)
      .Property("Visible", &TMenuItem::GetVisible, &TMenuItem::SetVisible, true)
      .Event("OnClick", &TMenuItem::OnClick)
      .Event("OnDrawItem", &TMenuItem::OnDrawItem)
      .Event("OnAdvancedDrawItem", &TMenuItem::OnAdvancedDrawItem)
      .Event("OnMeasureItem", &TMenuItem::OnMeasureItem);
  // The control layer keeps only a pointer to its popup menu; the property is declared here,
  // where the menu class is known.
  RegisterClass<TControl>("TControl").Property("PopupMenu", &TControl::GetPopupMenu, &TControl::SetPopupMenu);
  RegisterClass<TMenu>("TMenu");
  RegisterClass<TPopupMenu>("TPopupMenu")
      .Enum("Alignment", &TPopupMenu::GetAlignment, &TPopupMenu::SetAlignment, PopupAlignmentNames(), paLeft)
      .Property("AutoPopup", &TPopupMenu::GetAutoPopup, &TPopupMenu::SetAutoPopup, true)
      .Property("Images", &TPopupMenu::GetImages, &TPopupMenu::SetImages)
      .Property("OwnerDraw", &TPopupMenu::GetOwnerDraw, &TPopupMenu::SetOwnerDraw, false)
      .Enum("TrackButton", &TPopupMenu::GetTrackButton, &TPopupMenu::SetTrackButton, TrackButtonNames(), tbRightButton)
      .Event("OnPopup", &TPopupMenu::OnPopup);
}
