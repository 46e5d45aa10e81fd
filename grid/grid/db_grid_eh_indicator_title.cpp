// The indicator title: its settings, the grid's press handling and the menu the action
// centre builds for it (one process-wide popup menu serves every grid).
#include "grid/grid/db_grid_eh_indicator_title.h"

#include <memory>

#include "grid/grid/db_grid_eh.h"
#include "grid/grid/db_grid_eh_center.h"
#include "grid/grid/db_grid_eh_exchange.h"
#include "platform/data/data_set.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/controls/menus.h"
#include "platform/ui/window/clipboard.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/message_loop.h"

namespace {

// A columns sub-menu entry: clicking it shows or hides its column.
class TColumnEhMenuItem : public TMenuItem {
 public:
  TColumnEhMenuItem(TComponent* owner, TColumnEh* column) : TMenuItem(owner), Column(column) {}
  void Click() override {
    Column->SetVisible(!Column->GetVisible());
    TMenuItem::Click();
  }
  TColumnEh* Column;  // not owned
};

// An edit action entry: 1 cut, 2 copy, 3 paste, 4 delete, 5 select all, for Grid.
class TDBGridEhMenuItem : public TMenuItem {
 public:
  TDBGridEhMenuItem(TComponent* owner, Integer actionKind) : TMenuItem(owner), ActionKind(actionKind) {}
  void Click() override {
    TCustomDBGridEh* grid = Grid;
    if (grid != nullptr) {
      switch (ActionKind) {
        case 1: CutGridToClipboard(grid); break;
        case 2: CopyGridToClipboard(grid, false); break;
        case 3: PasteGridFromClipboard(grid, false); break;
        case 4: DeleteGridSelection(grid, false); break;
        case 5: grid->Selection()->MarkAll(); break;
        default: break;
      }
    }
    TMenuItem::Click();
  }
  TCustomDBGridEh* Grid = nullptr;  // the grid the menu was last built for; not owned
  Integer ActionKind;
};

struct IndicatorMenu {
  std::unique_ptr<TPopupMenu> Menu;
  std::unique_ptr<TMenuItem> Columns;                   // "显示列"
  std::unique_ptr<TDBGridEhMenuItem> Actions[5];        // cut, copy, paste, delete, select all
};

// The menu and its shared items are owned by the screen object, which is never freed here:
// the grid unit frees them at its finalisation (each leaves the screen's components then).
IndicatorMenu*& SharedMenu() {
  static IndicatorMenu* menu = nullptr;
  return menu;
}

// Empties the menu: the shared items are kept, the copies it owns are freed.
void EmptyMenu(TPopupMenu* menu) {
  TMenuItem* items = menu->GetItems();
  while (items->Count() > 0) {
    TMenuItem* item = items->Items(items->Count() - 1);
    items->Remove(item);
    if (item->GetOwner() == menu) delete item;
  }
}

// Copies what a top-level item shows and does (its sub-items are not copied).
void CopyMenuItem(TMenuItem* to, TMenuItem* from) {
  to->SetAction(from->GetAction());
  to->SetAutoCheck(from->GetAutoCheck());
  if (from->HasBitmap()) to->SetBitmap(from->GetBitmap());
  to->SetCaption(from->GetCaption());
  to->SetChecked(from->GetChecked());
  to->SetDefault(from->GetDefault());
  to->SetEnabled(from->GetEnabled());
  to->SetGroupIndex(from->GetGroupIndex());
  to->SetHint(from->GetHint());
  to->SetImageIndex(from->GetImageIndex());
  to->SetRadioItem(from->GetRadioItem());
  to->SetShortCut(from->GetShortCut());
  to->SetVisible(from->GetVisible());
  to->OnClick = from->OnClick;
  to->OnDrawItem = from->OnDrawItem;
  to->OnAdvancedDrawItem = from->OnAdvancedDrawItem;
  to->OnMeasureItem = from->OnMeasureItem;
}

}  // namespace

void FreeIndicatorTitleMenu() {
  IndicatorMenu* shared = SharedMenu();
  if (shared == nullptr) return;
  SharedMenu() = nullptr;
  EmptyMenu(shared->Menu.get());
  delete shared;
}

void TDBGridEhCenter::DefaultBuildIndicatorTitleMenu(TCustomDBGridEh* grid, TPopupMenu*& menu) {
  if (SharedMenu() == nullptr) {
    auto shared = std::make_unique<IndicatorMenu>();
    shared->Menu = std::make_unique<TPopupMenu>(Screen);
    shared->Menu->SetName("DBGridEhIndicatorTitlePopupMenu");
    SharedMenu() = shared.release();
  }
  IndicatorMenu& shared = *SharedMenu();
  TPopupMenu* popup = shared.Menu.get();
  EmptyMenu(popup);
  menu = popup;
  TDBGridEhIndicatorTitle* title = grid->GetIndicatorTitle();
  if (title->UseGlobalMenu) {
    if (MenuItems & cmiColumns) {
      if (!shared.Columns) shared.Columns = std::make_unique<TMenuItem>(Screen);
      TMenuItem* columnsItem = shared.Columns.get();
      columnsItem->SetCaption("显示列");
      while (columnsItem->Count() > 0) {
        TMenuItem* old = columnsItem->Items(columnsItem->Count() - 1);
        columnsItem->Remove(old);
        delete old;
      }
      TDBGridColumnsEh* columns = grid->GetColumns();
      for (Integer i = 0; i < columns->Count(); ++i) {
        TColumnEh* column = columns->Items(i);
        const AnsiString caption = column->GetTitle()->GetCaption();
        if (caption.empty()) continue;
        auto* item = new TColumnEhMenuItem(popup, column);
        item->SetCaption(caption);
        item->SetChecked(column->GetVisible());
        columnsItem->Add(item);
      }
      popup->GetItems()->Add(columnsItem);
    }
    struct ActionEntry {
      TDBGridEhCenterMenuItem bit;
      const char* caption;
      TDBGridEhEditAction action;
      bool (*allowed)(TCustomDBGridEh*);
    };
    static const ActionEntry entries[] = {
        {cmiCut, "剪贴", geaCutEh, [](TCustomDBGridEh* g) { return g->CanCut(); }},
        {cmiCopy, "复制", geaCopyEh, [](TCustomDBGridEh* g) { return g->CanCopy(); }},
        {cmiPaste, "粘贴", geaPasteEh, [](TCustomDBGridEh* g) { return g->CanPaste(); }},
        {cmiDelete, "删除", geaDeleteEh, [](TCustomDBGridEh* g) { return g->CanDelete(); }},
        {cmiSelectAll, "全选", geaSelectAllEh, [](TCustomDBGridEh* g) { return g->CanSelectAll(); }},
    };
    for (Integer i = 0; i < 5; ++i) {
      const ActionEntry& entry = entries[i];
      if (!(MenuItems & entry.bit)) continue;
      auto& item = shared.Actions[i];
      if (!item) item = std::make_unique<TDBGridEhMenuItem>(Screen, i + 1);
      item->SetCaption(entry.caption);
      item->Grid = grid;
      item->SetEnabled(entry.allowed(grid) && (grid->GetEditActions() & entry.action) != 0);
      popup->GetItems()->Add(item.get());
    }
  }
  if (title->DropdownMenu != nullptr) {
    TMenuItem* source = title->DropdownMenu->GetItems();
    if (popup->GetItems()->Count() > 0) {
      auto* separator = new TMenuItem(popup);
      separator->SetCaption("-");
      popup->GetItems()->Add(separator);
    }
    for (Integer i = 0; i < source->Count(); ++i) {
      auto* copy = new TMenuItem(popup);
      CopyMenuItem(copy, source->Items(i));
      popup->GetItems()->Add(copy);
    }
  }
}

void TDBGridEhCenter::DefaultIndicatorTitleMouseDown(TCustomDBGridEh* grid, TGridCoord cell, TMouseButton button,
                                                     TShiftState shift, Integer x, Integer y) {
  grid->DoIndicatorTitleMouseDown(cell, button, shift, x, y);
}

void TDBGridEhIndicatorTitle::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TDBGridEhIndicatorTitle*>(source)) {
    DropdownMenu = other->DropdownMenu;
    SetShowDropDownSign(other->showDropDownSign_);
    TitleButton = other->TitleButton;
    UseGlobalMenu = other->UseGlobalMenu;
    return;
  }
  TPersistent::Assign(source);
}

void TDBGridEhIndicatorTitle::SetShowDropDownSign(bool value) {
  if (showDropDownSign_ == value) return;
  showDropDownSign_ = value;
  if (grid_ != nullptr && grid_->HandleAllocated()) grid_->InvalidateCell(0, 0);
}

TDBGridEhIndicatorTitle* TCustomDBGridEh::GetIndicatorTitle() {
  if (!indicatorTitle_) indicatorTitle_ = std::make_unique<TDBGridEhIndicatorTitle>(this);
  return indicatorTitle_.get();
}

void TCustomDBGridEh::SetIndicatorTitle(TDBGridEhIndicatorTitle* value) { GetIndicatorTitle()->Assign(value); }

void TCustomDBGridEh::DoIndicatorTitleMouseDown(TGridCoord cell, TMouseButton button, TShiftState shift, Integer x,
                                                Integer y) {
  if (OnIndicatorTitleMouseDown)
    OnIndicatorTitleMouseDown(this, cell, button, shift, x, y);
  else
    IndicatorTitleMouseDown(cell, button, shift, x, y);
}

void TCustomDBGridEh::GetIndicatorTitleMenu(TPopupMenu*& menu) {
  if (center_ != nullptr) center_->BuildIndicatorTitleMenu(this, menu);
}

void TCustomDBGridEh::IndicatorTitleMouseDown(TGridCoord, TMouseButton, TShiftState, Integer, Integer) {
  TDBGridEhIndicatorTitle* title = GetIndicatorTitle();
  if (title->TitleButton) {
    indicatorTitlePressed_ = true;
    InvalidateCell(0, 0);
    TPopupMenu* menu = nullptr;
    if (OnBuildIndicatorTitleMenu)
      OnBuildIndicatorTitleMenu(this, menu);
    else
      GetIndicatorTitleMenu(menu);
    if (menu != nullptr && menu->GetItems()->Count() > 0) {
      TRect cell;
      GetCellRect(0, 0, cell);
      const TPoint at = ClientToScreen(TPoint{cell.left, cell.bottom});
      menu->Popup(at.x, at.y);
      if (menu->GetOwner() == nullptr && (SharedMenu() == nullptr || menu != SharedMenu()->Menu.get())) delete menu;
      indicatorTitlePressed_ = false;
      InvalidateCell(0, 0);
      // The click that closed the menu over the grid must not press the title again.
      MSG msg{};
      if (PeekMessage(&msg, GetHandle(), WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_NOREMOVE)) {
        POINT p{static_cast<short>(msg.lParam & 0xFFFF), static_cast<short>((msg.lParam >> 16) & 0xFFFF)};
        TRect client{0, 0, GetClientWidth(), GetClientHeight()};
        if (PtInRect(&client, p)) PeekMessage(&msg, GetHandle(), WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE);
      }
    } else if (GetCapture() == GetHandle()) {
      // The title stays pressed while the mouse button holds it.
      indicatorTitleHeld_ = true;
      indicatorTitleUnderMouse_ = true;
      mouseState_ = 5;
    } else {
      // No held button would ever let a pressed title up again.
      indicatorTitlePressed_ = false;
      InvalidateCell(0, 0);
    }
    return;
  }
  if ((options_ & dgMultiSelect) && dataLink_->Active() && IsSelectionTypeAllowed(gstAll)) {
    if (selection_->GetSelectionType() != gstNon)
      ClearSelection();
    else
      selection_->MarkAll();
  }
}

bool TCustomDBGridEh::ReleaseIndicatorTitle() {
  if (!indicatorTitleHeld_) return false;
  indicatorTitleHeld_ = false;
  if (mouseState_ == 5) mouseState_ = 0;
  indicatorTitlePressed_ = false;
  InvalidateCell(0, 0);
  return true;
}
