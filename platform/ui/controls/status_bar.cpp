#include "platform/ui/controls/status_bar.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/classes/class_registry.h"
#include "platform/ui/controls/enum_names.h"
#include "platform/ui/window/message_loop.h"

// ---- TStatusPanel -----------------------------------------------------------------------

TStatusPanel::TStatusPanel(TCollection* collection) : TCollectionItem(collection) {}

void TStatusPanel::SetText(const AnsiString& value) {
  if (text_ == value) return;
  text_ = value;
  Changed(false);
}

void TStatusPanel::SetWidth(Integer value) {
  if (width_ == value) return;
  width_ = value;
  Changed(true);
}

void TStatusPanel::SetAlignment(TAlignment value) {
  if (alignment_ == value) return;
  alignment_ = value;
  Changed(false);
}

void TStatusPanel::SetBevel(TStatusPanelBevel value) {
  if (bevel_ == value) return;
  bevel_ = value;
  Changed(false);
}

void TStatusPanel::SetStyle(TStatusPanelStyle value) {
  if (style_ == value) return;
  style_ = value;
  Changed(false);
}

void TStatusPanel::Assign(TPersistent* source) {
  if (auto* p = dynamic_cast<TStatusPanel*>(source)) {
    text_ = p->text_;
    width_ = p->width_;
    alignment_ = p->alignment_;
    bevel_ = p->bevel_;
    style_ = p->style_;
    Changed(true);
    return;
  }
  TCollectionItem::Assign(source);
}

// ---- TStatusPanels ----------------------------------------------------------------------

TStatusPanels::TStatusPanels(TStatusBar* statusBar) : TCollection(ItemClassOf<TStatusPanel>()), statusBar_(statusBar) {}

TPersistent* TStatusPanels::GetOwner() { return statusBar_; }

void TStatusPanels::Update(TCollectionItem* item) {
  if (item != nullptr)
    statusBar_->UpdatePanels(false, true);
  else
    statusBar_->UpdatePanels(true, true);
}

// ---- TStatusBar -------------------------------------------------------------------------

TStatusBar::TStatusBar(TComponent* owner)
    : TWinControl(owner), panels_(std::make_unique<TStatusPanels>(this)), canvas_(std::make_unique<TCanvas>()) {
  SetControlStyle(csCaptureMouse | csClickEvents | csDoubleClicks | csOpaque);
  SetColor(clBtnFace);
  SetParentColor(false);
  SetBounds(0, 0, 200, 19);
  SetAlign(alBottom);
}

TStatusBar::~TStatusBar() = default;

void TStatusBar::SetSimplePanel(bool value) {
  if (simplePanel_ == value) return;
  simplePanel_ = value;
  if (HandleAllocated()) SendMessage(GetHandle(), SB_SIMPLE, value ? 1 : 0, 0);
}

void TStatusBar::SetSimpleText(const AnsiString& value) {
  if (simpleText_ == value) return;
  simpleText_ = value;
  if (HandleAllocated()) SendMessage(GetHandle(), SB_SETTEXT, SB_SIMPLEID, reinterpret_cast<LPARAM>(simpleText_.c_str()));
}

void TStatusBar::SetSizeGrip(bool value) {
  if (sizeGrip_ == value) return;
  sizeGrip_ = value;
  RecreateWnd();
}

void TStatusBar::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  RegisterStatusBarWindowClass();
  CreateSubClass(params, "msctls_statusbar32");
  if (sizeGrip_) params.Style |= SBARS_SIZEGRIP;
}

void TStatusBar::CreateWnd() {
  TWinControl::CreateWnd();
  UpdatePanels(true, true);
  SendMessage(GetHandle(), SB_SETTEXT, SB_SIMPLEID, reinterpret_cast<LPARAM>(simpleText_.c_str()));
  if (simplePanel_) SendMessage(GetHandle(), SB_SIMPLE, 1, 0);
}

void TStatusBar::UpdatePanels(bool updateRects, bool updateText) {
  if (!HandleAllocated()) return;
  const Integer count = panels_->Count();
  if (updateRects) {
    std::vector<int> edges;
    int right = 0;
    for (Integer i = 0; i < count; ++i) {
      right += panels_->Items(i)->GetWidth();
      edges.push_back(i + 1 == count ? -1 : right);
    }
    if (edges.empty()) edges.push_back(-1);
    SendMessage(GetHandle(), SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
  }
  if (!updateText) return;
  for (Integer i = 0; i < count; ++i) {
    TStatusPanel* panel = panels_->Items(i);
    WPARAM flags = static_cast<WPARAM>(i);
    if (panel->GetBevel() == pbNone) flags |= SBT_NOBORDERS;
    if (panel->GetBevel() == pbRaised) flags |= SBT_POPOUT;
    if (panel->GetStyle() == psOwnerDraw) {
      SendMessage(GetHandle(), SB_SETTEXT, flags | SBT_OWNERDRAW, reinterpret_cast<LPARAM>(panel));
      continue;
    }
    AnsiString text = panel->GetText();
    if (panel->GetAlignment() == taCenter) text = "\t" + text;
    if (panel->GetAlignment() == taRightJustify) text = "\t\t" + text;
    SendMessage(GetHandle(), SB_SETTEXT, flags, reinterpret_cast<LPARAM>(text.c_str()));
  }
}

void TStatusBar::DrawPanel(TStatusPanel* panel, const TRect& rect) {
  if (OnDrawPanel) {
    OnDrawPanel(this, panel, rect);
  } else {
    canvas_->FillRect(rect);
  }
}

void TStatusBar::Dispatch(TMessage& m) {
  if (m.Msg == CN_DRAWITEM) {
    const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(m.LParam);
    canvas_->SetHandle(dis->hDC);
    canvas_->GetFont()->Assign(GetFont());
    canvas_->GetBrush()->SetColor(clBtnFace);
    canvas_->GetBrush()->SetStyle(bsSolid);
    DrawPanel(reinterpret_cast<TStatusPanel*>(dis->itemData), dis->rcItem);
    canvas_->SetHandle(nullptr);
    m.Result = 1;
    return;
  }
  TWinControl::Dispatch(m);
}

void RegisterStatusBarClasses() {
  RegisterUiClasses();
  if (ClassInfoOfType(typeid(TStatusBar)) != nullptr) return;
  static const TEnumInfo bevels = TEnumInfo::Sequential({"pbNone", "pbLowered", "pbRaised"});
  static const TEnumInfo styles = TEnumInfo::Sequential({"psText", "psOwnerDraw"});
  RegisterClass<TStatusPanel>("TStatusPanel")
      .Enum("Alignment", &TStatusPanel::GetAlignment, &TStatusPanel::SetAlignment, AlignmentNames(), taLeftJustify)
      .Enum("Bevel", &TStatusPanel::GetBevel, &TStatusPanel::SetBevel, bevels, pbLowered)
      .Enum("Style", &TStatusPanel::GetStyle, &TStatusPanel::SetStyle, styles, psText)
      .Property("Text", &TStatusPanel::GetText, &TStatusPanel::SetText)
      .Property("Width", &TStatusPanel::GetWidth, &TStatusPanel::SetWidth, 50);
  RegisterClass<TStatusBar>("TStatusBar")
      .Collection("Panels", &TStatusBar::GetPanels)
      .Property("SimplePanel", &TStatusBar::GetSimplePanel, &TStatusBar::SetSimplePanel, false)
      .Property("SimpleText", &TStatusBar::GetSimpleText, &TStatusBar::SetSimpleText)
      .Property("SizeGrip", &TStatusBar::GetSizeGrip, &TStatusBar::SetSizeGrip, true)
      .Event("OnDrawPanel", &TStatusBar::OnDrawPanel);
}
