// Static controls: label accelerators and sizing, panel bevels and client area, group box,
// shape and bevel pixels.
#include <gtest/gtest.h>

#include "platform/ui/static_controls.h"
#include "platform/ui/stdctrls_buttons.h"
#include "platform/ui/tests/std_test_support.h"

using namespace uitest;

namespace {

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

}  // namespace
