// Static controls: label accelerators and sizing, panel bevels and client area, group box,
// shape and bevel pixels.
#include <gtest/gtest.h>

#include "platform/classes/class_registry.h"
#include "platform/classes/layout_resources.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/menus.h"
#include "platform/ui/controls/progress_bar.h"
#include "platform/ui/controls/scroll_bar.h"
#include "platform/ui/controls/static_controls.h"
#include "platform/ui/controls/status_bar.h"
#include "platform/ui/testing/std_control_test.h"

using namespace uitest;

namespace {

class TfrmStd : public TForm {
 public:
  using TForm::TForm;
  int adds = 0;
  void N1Click(TObject*) { ++adds; }
  template <class T>
  T* Find(const char* name) {
    return dynamic_cast<T*>(FindComponent(name));
  }
};

const char8_t kStdLayout[] = u8R"(object frmStd: TfrmStd
  Caption = '标准控件'
  ClientHeight = 240
  ClientWidth = 320
  PopupMenu = pm1
  object lbl1: TLabel
    Left = 8
    Top = 8
    Caption = '名称(&N):'
    FocusControl = cb1
  end
  object cb1: TCheckBox
    Left = 80
    Top = 8
    Width = 120
    Height = 17
    Caption = '记住'
    State = cbGrayed
    AllowGrayed = True
    TabOrder = 0
  end
  object bnOK: TButton
    Left = 8
    Top = 40
    Caption = 'OK'
    Default = True
    ModalResult = mrOk
    TabOrder = 1
  end
  object pnl: TPanel
    Left = 100
    Top = 40
    Width = 100
    Height = 40
    BevelOuter = bvLowered
    BorderWidth = 2
    Caption = '面板'
    TabOrder = 2
    object sp1: TSpeedButton
      Left = 4
      Top = 4
      GroupIndex = 1
      Down = True
      Flat = True
    end
  end
  object pb: TProgressBar
    Left = 8
    Top = 90
    Position = 30
    Smooth = True
  end
  object sbV: TScrollBar
    Left = 280
    Top = 8
    Width = 17
    Height = 100
    Kind = sbVertical
    Max = 50
    Position = 20
  end
  object sb: TStatusBar
    Panels = <
      item
        Text = '就绪'
        Width = 100
      end
      item
        Alignment = taCenter
      end>
  end
  object pm1: TPopupMenu
    Alignment = paRight
    object N1: TMenuItem
      Caption = '增加(&A)'
      ShortCut = 16449
      OnClick = N1Click
    end
    object N2: TMenuItem
      Caption = '-'
    end
  end
end
)";

void RegisterStdLayout() {
  static const bool done = [] {
    RegisterStaticClasses();
    RegisterButtonClasses();
    RegisterMenuClasses();
    RegisterProgressClasses();
    RegisterScrollBarClasses();
    RegisterStatusBarClasses();
    RegisterClass<TfrmStd>("TfrmStd").Method("N1Click", &TfrmStd::N1Click);
    RegisterLayoutResource("TFRMSTD", reinterpret_cast<const unsigned char*>(kStdLayout), sizeof(kStdLayout) - 1);
    return true;
  }();
  (void)done;
}

class StaticTest : public StdControlTest {
 protected:
  template <class T>
  T* Make(TWinControl* parent, int x, int y, int w, int h) {
    auto* c = new T(form.get());  // owned by the form
    c->SetParent(parent);
    c->SetBounds(x, y, w, h);
    return c;
  }
};

TEST_F(StaticTest, LabelAcceleratorFocusesItsControl) {
  auto* label = Make<TLabel>(form.get(), 10, 10, 60, 17);
  label->SetCaption("&Name:");
  auto* target = Make<TCheckBox>(form.get(), 80, 10, 100, 17);
  auto* other = Make<TCheckBox>(form.get(), 80, 40, 100, 17);
  label->SetFocusControl(target);
  ShowForm();
  other->SetFocus();
  AltKey('N');
  EXPECT_TRUE(target->Focused());
  // Without ShowAccelChar the "&" is plain text and no accelerator.
  other->SetFocus();
  label->SetShowAccelChar(false);
  AltKey('N');
  EXPECT_TRUE(other->Focused());
  // The focus control going away leaves the label without one.
  label->SetShowAccelChar(true);
  delete target;
  EXPECT_EQ(label->GetFocusControl(), nullptr);
  AltKey('N');
  EXPECT_TRUE(other->Focused());
}

TEST_F(StaticTest, AutoSizedLabelFitsItsTextAndRightAlignedKeepsItsRightEdge) {
  auto* label = Make<TLabel>(form.get(), 10, 10, 100, 40);
  label->SetCaption("Hello");
  label->GetCanvas()->GetFont()->Assign(label->GetFont());
  const TSize extent = label->GetCanvas()->TextExtent("Hello");
  EXPECT_EQ(label->GetWidth(), extent.cx);
  EXPECT_EQ(label->GetHeight(), extent.cy);
  label->SetAlignment(taRightJustify);
  const Integer right = label->GetLeft() + label->GetWidth();
  label->SetCaption("Hello world");
  EXPECT_EQ(label->GetLeft() + label->GetWidth(), right);
  label->SetCaption("");
  EXPECT_EQ(label->GetHeight(), extent.cy) << "an empty label keeps one line's height";
  EXPECT_GT(label->GetWidth(), 0);
}

TEST_F(StaticTest, LabelLayoutPlacesTheTextVertically) {
  auto* label = Make<TLabel>(form.get(), 0, 0, 10, 10);
  label->SetAutoSize(false);
  label->SetTransparent(false);
  label->SetColor(clWhite);
  label->GetFont()->SetColor(clBlack);
  label->SetBounds(0, 0, 60, 60);
  label->SetCaption("MMMM");
  label->SetLayout(tlBottom);
  ShowForm();
  auto rowHasInk = [&](int y) {
    for (int x = 0; x < 60; ++x)
      if (PixelOf(label, x, y) == RGB(0, 0, 0)) return true;
    return false;
  };
  EXPECT_FALSE(rowHasInk(5));
  bool inkLow = false;
  for (int y = 45; y < 60; ++y) inkLow = inkLow || rowHasInk(y);
  EXPECT_TRUE(inkLow);
}

TEST_F(StaticTest, PanelBevelsAndBorderWidthShrinkItsClientArea) {
  auto* panel = Make<TPanel>(form.get(), 10, 10, 100, 80);
  panel->SetBevelOuter(bvRaised);
  panel->SetBevelInner(bvLowered);
  panel->SetBevelWidth(2);
  panel->SetBorderWidth(3);
  auto* child = Make<TPanel>(panel, 0, 0, 10, 10);
  child->SetAlign(alClient);
  EXPECT_EQ(child->GetBoundsRect().left, 7);
  EXPECT_EQ(child->GetBoundsRect().top, 7);
  EXPECT_EQ(child->GetWidth(), 100 - 14);
  EXPECT_EQ(child->GetHeight(), 80 - 14);
  child->SetVisible(false);
  ShowForm();
  // Raised outside: highlight top-left, shadow bottom-right; lowered inside the border.
  EXPECT_EQ(PixelOf(panel, 0, 0), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(PixelOf(panel, 99, 79), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(PixelOf(panel, 2, 2), ColorToRGB(panel->GetColor())) << "border width in the panel colour";
  EXPECT_EQ(PixelOf(panel, 5, 5), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(PixelOf(panel, 94, 74), GetSysColor(COLOR_BTNHIGHLIGHT));
}

TEST_F(StaticTest, GroupBoxAcceleratorSelectsItsFirstControlAndKeepsChildrenBelowTheCaption) {
  auto* box = Make<TGroupBox>(form.get(), 10, 10, 150, 100);
  box->SetCaption("&Options");
  auto* inner = Make<TCheckBox>(box, 0, 0, 100, 17);
  inner->SetAlign(alTop);
  auto* other = Make<TCheckBox>(form.get(), 200, 10, 100, 17);
  ShowForm();
  EXPECT_GT(inner->GetTop(), box->GetCanvas()->TextHeight("0") - 1);
  other->SetFocus();
  AltKey('O');
  EXPECT_TRUE(inner->Focused());
}

TEST_F(StaticTest, ShapeAndBevelPaintWhereExpected) {
  auto* shape = Make<TShape>(form.get(), 10, 10, 40, 20);
  shape->SetShape(stCircle);
  shape->GetBrush()->SetColor(clRed);
  shape->GetPen()->SetColor(clBlue);
  auto* bevel = Make<TBevel>(form.get(), 60, 10, 40, 20);
  bevel->SetShape(bsTopLine);
  ShowForm();
  // A circle in a 40 x 20 box is 20 across, centred: the corners stay clear.
  EXPECT_EQ(PixelOf(shape, 20, 10), RGB(255, 0, 0));
  EXPECT_NE(PixelOf(shape, 2, 10), RGB(255, 0, 0));
  EXPECT_EQ(PixelOf(shape, 20, 0), RGB(0, 0, 255));
  EXPECT_EQ(PixelOf(bevel, 5, 0), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(PixelOf(bevel, 5, 1), GetSysColor(COLOR_BTNHIGHLIGHT));
}

TEST_F(StaticTest, FormsReadTheStandardControlsFromTheirLayouts) {
  RegisterStdLayout();
  auto std = NewForm<TfrmStd>();
  auto* lbl = std->Find<TLabel>("lbl1");
  auto* cb = std->Find<TCheckBox>("cb1");
  ASSERT_NE(lbl, nullptr);
  ASSERT_NE(cb, nullptr);
  EXPECT_EQ(lbl->GetFocusControl(), cb);
  EXPECT_EQ(cb->GetState(), cbGrayed);
  auto* ok = std->Find<TButton>("bnOK");
  ASSERT_NE(ok, nullptr);
  EXPECT_TRUE(ok->GetDefault());
  EXPECT_EQ(ok->GetModalResult(), mrOk);
  auto* pnl = std->Find<TPanel>("pnl");
  ASSERT_NE(pnl, nullptr);
  EXPECT_EQ(pnl->GetBevelOuter(), bvLowered);
  EXPECT_EQ(pnl->GetBorderWidth(), 2);
  auto* sp = std->Find<TSpeedButton>("sp1");
  ASSERT_NE(sp, nullptr);
  EXPECT_TRUE(sp->GetDown());
  EXPECT_EQ(sp->GetParent(), pnl);
  EXPECT_EQ(std->Find<TProgressBar>("pb")->GetPosition(), 30);
  EXPECT_TRUE(std->Find<TProgressBar>("pb")->GetSmooth());
  EXPECT_EQ(std->Find<TScrollBar>("sbV")->GetKind(), sbVertical);
  EXPECT_EQ(std->Find<TScrollBar>("sbV")->GetPosition(), 20);
  auto* sb = std->Find<TStatusBar>("sb");
  ASSERT_EQ(sb->GetPanels()->Count(), 2);
  EXPECT_EQ(sb->GetPanels()->Items(0)->GetText(), "就绪");
  EXPECT_EQ(sb->GetPanels()->Items(1)->GetAlignment(), taCenter);
  auto* pm = std->Find<TPopupMenu>("pm1");
  ASSERT_NE(pm, nullptr);
  EXPECT_EQ(std->GetPopupMenu(), pm);
  EXPECT_EQ(pm->GetAlignment(), paRight);
  ASSERT_EQ(pm->GetItems()->Count(), 2);
  EXPECT_TRUE(pm->GetItems()->Items(1)->IsLine());
  EXPECT_EQ(ShortCutToText(pm->GetItems()->Items(0)->GetShortCut()), "Ctrl+A");
  EXPECT_TRUE(pm->IsShortCut('A', ssCtrl));
  EXPECT_EQ(std->adds, 1);
}

TEST_F(StaticTest, StaticTextSizesToItsTextAndItsAcceleratorFocusesItsControl) {
  auto* st = Make<TStaticText>(form.get(), 10, 10, 200, 40);
  st->SetCaption("&Path:");
  auto* target = Make<TCheckBox>(form.get(), 80, 10, 100, 17);
  auto* other = Make<TCheckBox>(form.get(), 80, 40, 100, 17);
  st->SetFocusControl(target);
  int clicks = 0;
  st->OnClick = [&](TObject*) { ++clicks; };
  ShowForm();
  SIZE extent{};
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, st->GetFont()->GetHandle());
  GetTextExtentPoint32(dc, "Path:", 5, &extent);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  EXPECT_EQ(st->GetWidth(), extent.cx);
  EXPECT_EQ(st->GetHeight(), extent.cy);
  other->SetFocus();
  AltKey('P');
  EXPECT_TRUE(target->Focused());
  ClickAt(st, 2, 2);
  EXPECT_EQ(clicks, 1);
}

TEST_F(StaticTest, NativeStaticTellsClicksOnlyWithNotifyAndDrawsItsKinds) {
  RegisterStaticWindowClass();
  std::vector<WPARAM> commands;
  HWND top = Top("top", 0, 0, 200, 100, WS_POPUP | WS_VISIBLE);
  handler = [&](HWND h, UINT m, WPARAM w, LPARAM, LRESULT*) {
    if (h == top && m == WM_COMMAND) commands.push_back(w);
    return false;
  };
  HWND quiet = CreateWindowEx(0, "STATIC", "quiet", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, top, 1, nullptr);
  HWND loud = CreateWindowEx(0, "STATIC", "loud", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 60, 0, 50, 20, top, 2, nullptr);
  HWND line = CreateWindowEx(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_ETCHEDHORZ, 0, 50, 100, 2, top, 3, nullptr);
  EXPECT_EQ(SendMessage(quiet, WM_NCHITTEST, 0, MAKELPARAM(5, 5)), HTTRANSPARENT);
  EXPECT_NE(SendMessage(loud, WM_NCHITTEST, 0, MAKELPARAM(65, 5)), HTTRANSPARENT);
  InputMouseButton(MouseButton::Left, true, POINT{65, 5});
  InputMouseButton(MouseButton::Left, false, POINT{65, 5});
  Pump();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0], MAKEWPARAM(2, STN_CLICKED));
  UpdateWindow(top);
  EXPECT_EQ(PixelOf(line, 5, 0), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(PixelOf(line, 5, 1), GetSysColor(COLOR_BTNHIGHLIGHT));
}

}  // namespace
