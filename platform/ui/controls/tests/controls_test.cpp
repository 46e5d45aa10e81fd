// Controls: a form read from its layout with panels and custom-drawn controls, alignment
// and anchors, painting of windowed and graphic children, mouse routing and capture, the
// tab order, component messages on property changes, mouse enter/leave and hints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/classes/class_registry.h"
#include "platform/classes/filer.h"
#include "platform/classes/layout_resources.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/testing/ui_test.h"
#include "platform/ui/window/paint.h"

using namespace uitest;

namespace {

using Strings = std::vector<std::string>;

std::string Name(UINT msg) {
  switch (msg) {
    case CM_COLORCHANGED: return "COLORCHANGED";
    case CM_FONTCHANGED: return "FONTCHANGED";
    case CM_ENABLEDCHANGED: return "ENABLEDCHANGED";
    case CM_TEXTCHANGED: return "TEXTCHANGED";
    case CM_VISIBLECHANGED: return "VISIBLECHANGED";
    case CM_PARENTCOLORCHANGED: return "PARENTCOLORCHANGED";
    case CM_PARENTFONTCHANGED: return "PARENTFONTCHANGED";
    case CM_SHOWINGCHANGED: return "SHOWINGCHANGED";
    case CM_MOUSEENTER: return "MOUSEENTER";
    case CM_MOUSELEAVE: return "MOUSELEAVE";
    case CM_ENTER: return "ENTER";
    case CM_EXIT: return "EXIT";
    case CM_CURSORCHANGED: return "CURSORCHANGED";
    case CM_SHOWHINTCHANGED: return "SHOWHINTCHANGED";
    default: return std::to_string(msg);
  }
}

// Component messages a control saw, by name.
struct CmLog {
  Strings seen;
  void Add(const std::string& who, UINT msg) {
    if (msg >= CM_BASE && msg < CN_BASE) seen.push_back(who + ":" + Name(msg));
  }
};
CmLog cmLog;

// A panel: a windowed container that fills its client area with its colour; BorderWidth
// keeps its children off the edges.
class TTestPanel : public TCustomControl {
 public:
  explicit TTestPanel(TComponent* owner) : TCustomControl(owner) {
    SetControlStyle(csAcceptsControls | csCaptureMouse | csClickEvents | csSetCaption | csOpaque | csDoubleClicks);
    SetBounds(0, 0, 185, 41);
  }
  Integer BorderWidth = 0;
  Integer paints = 0;

 protected:
  void AdjustClientRect(TRect& r) override {
    r.left += BorderWidth;
    r.top += BorderWidth;
    r.right -= BorderWidth;
    r.bottom -= BorderWidth;
  }
  void Paint() override {
    ++paints;
    GetCanvas()->GetBrush()->SetColor(GetColor());
    GetCanvas()->FillRect(GetClientRect());
  }
  void WndProc(TMessage& m) override {
    cmLog.Add(GetName(), m.Msg);
    TCustomControl::WndProc(m);
  }
};

// An edit-like control that takes the focus.
class TTestEdit : public TCustomControl {
 public:
  explicit TTestEdit(TComponent* owner) : TCustomControl(owner) { SetBounds(0, 0, 100, 20); }

 protected:
  void Paint() override {
    GetCanvas()->GetBrush()->SetColor(clWhite);
    GetCanvas()->FillRect(GetClientRect());
  }
  void WndProc(TMessage& m) override {
    cmLog.Add(GetName(), m.Msg);
    TCustomControl::WndProc(m);
  }
};

// A custom-drawn control without a window: a square in its colour that follows the mouse.
class TTestBox : public TGraphicControl {
 public:
  explicit TTestBox(TComponent* owner) : TGraphicControl(owner) {
    SetControlStyle(GetControlStyle() | csOpaque);
    SetColor(clRed);
    SetBounds(0, 0, 30, 30);
  }
  Strings mouse;  // "down 5,5", "move -20,3", "up ..."
  Integer paints = 0;

 protected:
  void Paint() override {
    ++paints;
    GetCanvas()->GetBrush()->SetColor(GetColor());
    GetCanvas()->FillRect(GetClientRect());
  }
  void MouseDown(TMouseButton b, TShiftState s, Integer x, Integer y) override {
    mouse.push_back("down " + std::to_string(x) + "," + std::to_string(y));
    TGraphicControl::MouseDown(b, s, x, y);
  }
  void MouseMove(TShiftState s, Integer x, Integer y) override {
    mouse.push_back("move " + std::to_string(x) + "," + std::to_string(y));
    TGraphicControl::MouseMove(s, x, y);
  }
  void MouseUp(TMouseButton b, TShiftState s, Integer x, Integer y) override {
    mouse.push_back("up " + std::to_string(x) + "," + std::to_string(y));
    TGraphicControl::MouseUp(b, s, x, y);
  }
  void WndProc(TMessage& m) override {
    cmLog.Add(GetName(), m.Msg);
    TGraphicControl::WndProc(m);
  }
};

class TfrmPanels : public TForm {
 public:
  using TForm::TForm;
  Integer clicks = 0;
  Strings focusLog;
  void boxClick(TObject*) { ++clicks; }
  void edEnter(TObject* sender) { focusLog.push_back("enter " + static_cast<TComponent*>(sender)->GetName()); }
  void edExit(TObject* sender) { focusLog.push_back("exit " + static_cast<TComponent*>(sender)->GetName()); }

  template <class T>
  T* Find(const char* name) {
    return dynamic_cast<T*>(FindComponent(name));
  }
};

const char8_t kPanelsLayout[] = u8R"(object frmPanels: TfrmPanels
  Left = 100
  Top = 50
  BorderStyle = bsSingle
  Caption = '面板'
  ClientHeight = 200
  ClientWidth = 300
  Font.Height = -12
  Font.Name = '宋体'
  object pnlTop: TTestPanel
    Left = 0
    Top = 0
    Width = 300
    Height = 40
    Align = alTop
    Color = clNavy
    TabOrder = 1
    object edA: TTestEdit
      Left = 8
      Top = 8
      TabOrder = 1
      TabStop = True
      Font.Color = clRed
      OnEnter = edEnter
      OnExit = edExit
    end
    object edB: TTestEdit
      Left = 120
      Top = 8
      TabOrder = 0
      TabStop = True
      OnEnter = edEnter
      OnExit = edExit
    end
  end
  object pnlBottom: TTestPanel
    Height = 30
    Align = alBottom
    Color = $00FF8000
    Cursor = crHSplit
    TabOrder = 3
  end
  object pnlLeft: TTestPanel
    Width = 80
    Align = alLeft
    Color = clBlue
    TabOrder = 0
  end
  object pnlClient: TTestPanel
    Align = alClient
    BorderWidth = 4
    Color = clYellow
    TabOrder = 2
    object box: TTestBox
      Left = 10
      Top = 10
      Hint = '方块|The red box'
      ShowHint = True
      OnClick = boxClick
    end
    object edC: TTestEdit
      Left = 100
      Top = 90
      Width = 110
      Anchors = [akRight, akBottom]
      TabStop = True
      OnEnter = edEnter
      OnExit = edExit
    end
  end
end
)";

void RegisterTestClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterUiClasses();
  RegisterClass<TTestPanel>("TTestPanel").Field("BorderWidth", &TTestPanel::BorderWidth, 0);
  RegisterClass<TTestEdit>("TTestEdit");
  RegisterClass<TTestBox>("TTestBox");
  RegisterClass<TfrmPanels>("TfrmPanels")
      .Method("boxClick", &TfrmPanels::boxClick)
      .Method("edEnter", &TfrmPanels::edEnter)
      .Method("edExit", &TfrmPanels::edExit);
  RegisterLayoutResource("TFRMPANELS", reinterpret_cast<const unsigned char*>(kPanelsLayout), sizeof(kPanelsLayout) - 1);
}

class ControlsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    RegisterTestClasses();
    SetScreenSize(1024, 768);
    cmLog.seen.clear();
  }
  void TearDown() override {
    form.reset();
    Application->OnIdle = nullptr;
    Application->OnException = nullptr;
    Application->CancelHint();
    UiTest::TearDown();
  }

  TfrmPanels* Load() {
    form = NewForm<TfrmPanels>();
    return form.get();
  }
  TfrmPanels* LoadAndShow() {
    Load();
    form->Show();
    Application->ProcessMessages();
    return form.get();
  }
  // A point of control's client area on the screen.
  static POINT At(TControl* control, int x, int y) { return control->ClientToScreen(Point(x, y)); }
  void Key(UINT vk, UINT modifiers = 0) {
    InputKey(vk, true, modifiers);
    InputKey(vk, false, modifiers);
    Application->ProcessMessages();
  }
  static COLORREF PixelOf(TWinControl* control, int x, int y) {
    HDC dc = GetDC(control->GetHandle());
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(control->GetHandle(), dc);
    return c;
  }

  std::unique_ptr<TfrmPanels> form;
};

TEST_F(ControlsTest, LayoutBuildsTheFormWithItsControlsAndProperties) {
  Load();
  EXPECT_EQ(form->GetName(), "frmPanels");
  EXPECT_EQ(form->GetCaption(), "面板");  // GBK at run time
  EXPECT_EQ(form->GetClientWidth(), 300);
  EXPECT_EQ(form->GetClientHeight(), 200);
  auto* pnlTop = form->Find<TTestPanel>("pnlTop");
  auto* box = form->Find<TTestBox>("box");
  auto* pnlClient = form->Find<TTestPanel>("pnlClient");
  ASSERT_NE(pnlTop, nullptr);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(pnlTop->GetParent(), form.get());
  EXPECT_EQ(box->GetParent(), pnlClient);
  EXPECT_EQ(pnlClient->BorderWidth, 4);
  EXPECT_EQ(pnlTop->GetColor(), clNavy);
  // Fonts the layout left to the parent come from the form; colours set there stay.
  EXPECT_TRUE(pnlTop->GetParentFont());
  EXPECT_EQ(pnlTop->GetFont()->GetHeight(), -12);
  EXPECT_EQ(box->GetFont()->GetName(), "宋体");
  EXPECT_FALSE(pnlTop->GetParentColor());
  // Colours and cursors are read by name or by number.
  EXPECT_EQ(form->Find<TTestPanel>("pnlBottom")->GetColor(), 0x00FF8000);
  EXPECT_EQ(form->Find<TTestPanel>("pnlBottom")->GetCursor(), crHSplit);
  EXPECT_EQ(form->Find<TTestEdit>("edA")->GetFont()->GetColor(), clRed);
  EXPECT_FALSE(form->Find<TTestEdit>("edA")->GetParentFont());
  EXPECT_EQ(box->GetHint(), "方块|The red box");
  ASSERT_TRUE(box->OnClick);
  box->Click();
  EXPECT_EQ(form->clicks, 1);
}

TEST_F(ControlsTest, WrittenLayoutReadsBackIntoTheSameForm) {
  Load();
  form->Find<TTestBox>("box")->SetColor(static_cast<TColor>(0x00123456));
  const AnsiString text = ComponentToLayout(form.get());
  for (const char* expected : {"Color = clNavy", "Align = alTop", "Color = 1193046", "Anchors = [akRight, akBottom]",
                               "OnClick = boxClick", "TabOrder = 1"})
    EXPECT_NE(text.find(expected), AnsiString::npos) << expected << "\n" << text;
  auto copy = std::make_unique<TfrmPanels>(nullptr);
  TReader reader(text, "written");
  reader.ReadRootComponent(copy.get());
  for (const char* name : {"pnlTop", "pnlBottom", "pnlLeft", "pnlClient", "box", "edA", "edB", "edC"}) {
    auto* original = form->Find<TControl>(name);
    auto* read = copy->Find<TControl>(name);
    ASSERT_NE(read, nullptr) << name;
    EXPECT_EQ(read->GetBoundsRect(), original->GetBoundsRect()) << name;
    EXPECT_EQ(read->GetColor(), original->GetColor()) << name;
    EXPECT_EQ(read->GetParent()->GetName(), original->GetParent()->GetName()) << name;
  }
  EXPECT_EQ(copy->Find<TTestEdit>("edB")->GetTabOrder(), 0);
}

TEST_F(ControlsTest, AlignedPanelsShareTheClientAreaInAlignOrder) {
  Load();
  const struct {
    const char* name;
    TRect bounds;
  } cases[] = {
      {"pnlTop", Bounds(0, 0, 300, 40)},      // alTop first
      {"pnlBottom", Bounds(0, 170, 300, 30)}, // then alBottom
      {"pnlLeft", Bounds(0, 40, 80, 130)},    // then alLeft, between them
      {"pnlClient", Bounds(80, 40, 220, 130)},// alClient takes the rest
  };
  for (const auto& c : cases) {
    auto* control = form->Find<TControl>(c.name);
    ASSERT_NE(control, nullptr) << c.name;
    EXPECT_EQ(control->GetBoundsRect(), c.bounds) << c.name;
  }
}

TEST_F(ControlsTest, ResizingRealignsAndAnchoredControlsKeepTheirDistances) {
  Load();
  auto* pnlClient = form->Find<TTestPanel>("pnlClient");
  auto* edC = form->Find<TTestEdit>("edC");
  const TRect before = edC->GetBoundsRect();
  form->SetClientWidth(400);
  form->SetClientHeight(250);
  EXPECT_EQ(pnlClient->GetBoundsRect(), Bounds(80, 40, 320, 180));
  // Anchored right and bottom: moved by the growth, same size.
  EXPECT_EQ(edC->GetBoundsRect(), Bounds(before.left + 100, before.top + 50, 110, 20));
  // A control aligned top is kept at the top when an alTop sibling grows.
  form->Find<TTestPanel>("pnlTop")->SetHeight(60);
  EXPECT_EQ(pnlClient->GetBoundsRect(), Bounds(80, 60, 320, 160));
  // Hiding a panel gives its place to the others.
  form->Find<TTestPanel>("pnlLeft")->SetVisible(false);
  EXPECT_EQ(pnlClient->GetBoundsRect(), Bounds(0, 60, 400, 160));
}

TEST_F(ControlsTest, AlignmentWaitsWhileDisabledAndRunsOnceEnabled) {
  Load();
  auto* pnlTop = form->Find<TTestPanel>("pnlTop");
  auto* pnlClient = form->Find<TTestPanel>("pnlClient");
  form->DisableAlign();
  pnlTop->SetHeight(100);
  EXPECT_EQ(pnlClient->GetTop(), 40) << "no realignment while disabled";
  form->EnableAlign();
  EXPECT_EQ(pnlClient->GetTop(), 100);
}

TEST_F(ControlsTest, ShownFormPaintsPanelsAndGraphicControls) {
  LoadAndShow();
  auto* pnlClient = form->Find<TTestPanel>("pnlClient");
  auto* box = form->Find<TTestBox>("box");
  EXPECT_TRUE(form->GetShowing());
  EXPECT_TRUE(pnlClient->GetShowing());
  EXPECT_GT(pnlClient->paints, 0);
  EXPECT_GT(box->paints, 0);
  EXPECT_EQ(PixelOf(pnlClient, 2, 2), ColorToRGB(clYellow));
  EXPECT_EQ(PixelOf(pnlClient, 15, 15), ColorToRGB(clRed)) << "the box paints through its parent";
  EXPECT_EQ(PixelOf(form->Find<TTestPanel>("pnlTop"), 2, 2), ColorToRGB(clNavy));
  // Changing the box's colour repaints it.
  box->SetColor(clLime);
  Application->ProcessMessages();
  EXPECT_EQ(PixelOf(pnlClient, 15, 15), ColorToRGB(clLime));
}

TEST_F(ControlsTest, GraphicControlGetsMouseThroughItsParentAndCapturesDuringADrag) {
  LoadAndShow();
  auto* box = form->Find<TTestBox>("box");
  auto* pnlClient = form->Find<TTestPanel>("pnlClient");
  InputMouseButton(MouseButton::Left, true, At(box, 5, 5));
  Application->ProcessMessages();
  EXPECT_EQ(box->mouse, (Strings{"down 5,5"}));
  EXPECT_TRUE(box->GetMouseCapture());
  EXPECT_EQ(GetCapture(), pnlClient->GetHandle()) << "the parent's window holds the capture";
  // Dragged outside, the box keeps getting the mouse, in its own coordinates.
  InputMouseMove(At(form->Find<TTestPanel>("pnlLeft"), 10, 10));
  Application->ProcessMessages();
  ASSERT_EQ(box->mouse.size(), 2u);
  EXPECT_EQ(box->mouse[1].rfind("move -", 0), 0u) << box->mouse[1];
  InputMouseButton(MouseButton::Left, false, At(form->Find<TTestPanel>("pnlLeft"), 10, 10));
  Application->ProcessMessages();
  EXPECT_FALSE(box->GetMouseCapture());
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(form->clicks, 0) << "a release outside is no click";
  // Press and release inside: a click.
  clock->now += 1000;
  InputMouseButton(MouseButton::Left, true, At(box, 3, 3));
  InputMouseButton(MouseButton::Left, false, At(box, 4, 4));
  Application->ProcessMessages();
  EXPECT_EQ(form->clicks, 1);
  EXPECT_EQ(box->mouse.back(), "up 4,4");
}

TEST_F(ControlsTest, CancelModeEndsACaptureWithoutAClick) {
  LoadAndShow();
  auto* box = form->Find<TTestBox>("box");
  InputMouseButton(MouseButton::Left, true, At(box, 5, 5));
  Application->ProcessMessages();
  ASSERT_TRUE(box->GetMouseCapture());
  SendMessage(form->Find<TTestPanel>("pnlClient")->GetHandle(), WM_CANCELMODE, 0, 0);
  EXPECT_FALSE(box->GetMouseCapture());
  InputMouseButton(MouseButton::Left, false, At(box, 5, 5));
  Application->ProcessMessages();
  EXPECT_EQ(form->clicks, 0);
}

TEST_F(ControlsTest, TabMovesTheFocusInTabOrderAndShiftTabBack) {
  LoadAndShow();
  auto* edA = form->Find<TTestEdit>("edA");
  auto* edB = form->Find<TTestEdit>("edB");
  auto* edC = form->Find<TTestEdit>("edC");
  // The first tab stop in tab order: pnlLeft (none), pnlTop's edB (0) and edA (1), edC.
  EXPECT_EQ(form->GetActiveControl(), edB);
  EXPECT_TRUE(edB->Focused());
  EXPECT_EQ(Screen->GetActiveControl(), edB);
  form->focusLog.clear();
  Key(VK_TAB);
  EXPECT_TRUE(edA->Focused());
  EXPECT_EQ(form->focusLog, (Strings{"exit edB", "enter edA"}));
  Key(VK_TAB);
  EXPECT_TRUE(edC->Focused());
  Key(VK_TAB);
  EXPECT_TRUE(edB->Focused()) << "wraps around";
  InputKey(VK_SHIFT, true);
  Key(VK_TAB, MOD_SHIFT_KEY);
  InputKey(VK_SHIFT, false);
  Application->ProcessMessages();
  EXPECT_TRUE(edC->Focused());
  // Disabled and hidden controls are skipped; one losing the focus that way hands it on.
  edA->SetEnabled(false);
  Key(VK_TAB);
  EXPECT_TRUE(edB->Focused());
  Key(VK_TAB);
  EXPECT_TRUE(edC->Focused());
}

TEST_F(ControlsTest, FocusMovesThroughContainersWithEnterAndExit) {
  LoadAndShow();
  auto* edC = form->Find<TTestEdit>("edC");
  cmLog.seen.clear();
  edC->SetFocus();
  Strings focusMessages;
  for (const std::string& s : cmLog.seen)
    if (s.find("ENTER") != std::string::npos || s.find("EXIT") != std::string::npos) focusMessages.push_back(s);
  // Out of edB and pnlTop, into pnlClient and edC.
  EXPECT_EQ(focusMessages, (Strings{"edB:EXIT", "pnlTop:EXIT", "pnlClient:ENTER", "edC:ENTER"}));
  EXPECT_EQ(form->GetActiveControl(), edC);
  auto* hidden = form->Find<TTestEdit>("edA");
  hidden->SetVisible(false);
  EXPECT_THROW(hidden->SetFocus(), EInvalidOperation);
}

TEST_F(ControlsTest, KeyPreviewLetsTheFormTakeKeysFirst) {
  LoadAndShow();
  auto* edB = form->Find<TTestEdit>("edB");
  Strings keys;
  edB->OnKeyDown = [&](TObject*, Word& key, TShiftState) { keys.push_back("edit " + std::to_string(key)); };
  edB->OnKeyPress = [&](TObject*, char& key) { keys.push_back(std::string("press ") + key); };
  form->OnKeyDown = [&](TObject*, Word& key, TShiftState) {
    keys.push_back("form " + std::to_string(key));
    if (key == 'X') key = 0;
  };
  Key('Y');
  EXPECT_EQ(keys, (Strings{"edit 89", "press y"})) << "without KeyPreview the form sees nothing";
  keys.clear();
  form->SetKeyPreview(true);
  Key('Y');
  Key('X');
  EXPECT_EQ(keys, (Strings{"form 89", "edit 89", "press y", "form 88", "press x"}));
}

TEST_F(ControlsTest, PropertyChangesSendComponentMessages) {
  Load();
  auto* pnlClient = form->Find<TTestPanel>("pnlClient");
  auto* box = form->Find<TTestBox>("box");
  auto font = std::make_unique<TFont>();
  font->SetHeight(-20);
  const struct {
    const char* what;
    std::function<void()> change;
    Strings expected;
  } cases[] = {
      {"colour", [&] { box->SetColor(clBlue); }, {"box:COLORCHANGED"}},
      {"same colour", [&] { box->SetColor(clBlue); }, {}},
      {"caption", [&] { box->SetCaption("x"); }, {"box:TEXTCHANGED"}},
      {"same caption", [&] { box->SetCaption("x"); }, {}},
      {"enabled", [&] { box->SetEnabled(false); }, {"box:ENABLEDCHANGED"}},
      {"visible", [&] { box->SetVisible(false); }, {"box:VISIBLECHANGED"}},
      {"cursor", [&] { box->SetCursor(crHandPoint); }, {"box:CURSORCHANGED"}},
      {"own font", [&] { box->SetFont(font.get()); }, {"box:FONTCHANGED"}},
      // A parent's font goes to children that follow it, not to one with its own.
      // Graphic children hear first, then windowed ones.
      {"parent font", [&] { pnlClient->SetFont(font.get()); },
       {"pnlClient:FONTCHANGED", "box:PARENTFONTCHANGED", "edC:PARENTFONTCHANGED", "edC:FONTCHANGED"}},
      {"parent colour", [&] { pnlClient->SetColor(clGray); },
       {"pnlClient:COLORCHANGED", "box:PARENTCOLORCHANGED", "edC:PARENTCOLORCHANGED", "edC:COLORCHANGED"}},
  };
  for (const auto& c : cases) {
    cmLog.seen.clear();
    c.change();
    EXPECT_EQ(cmLog.seen, c.expected) << c.what;
  }
  EXPECT_FALSE(box->GetParentFont());
  EXPECT_EQ(form->Find<TTestEdit>("edC")->GetFont()->GetHeight(), -20);
  EXPECT_TRUE(form->Find<TTestEdit>("edC")->GetParentFont());
  EXPECT_EQ(form->Find<TTestEdit>("edC")->GetColor(), clGray);
  EXPECT_EQ(box->GetColor(), clBlue) << "a colour of its own stays";
}

TEST_F(ControlsTest, ParentColorFollowsTheParentUntilSetItself) {
  Load();
  auto* pnlClient = form->Find<TTestPanel>("pnlClient");
  auto child = std::make_unique<TTestBox>(nullptr);
  child->SetParentColor(true);
  child->SetParent(pnlClient);
  EXPECT_EQ(child->GetColor(), clYellow) << "inserted: takes the parent's colour";
  pnlClient->SetColor(clTeal);
  EXPECT_EQ(child->GetColor(), clTeal);
  child->SetColor(clMaroon);
  EXPECT_FALSE(child->GetParentColor());
  pnlClient->SetColor(clOlive);
  EXPECT_EQ(child->GetColor(), clMaroon);
  child->SetParent(nullptr);
  EXPECT_EQ(pnlClient->ControlCount(), 2);
}

// The reading direction passes down like the colour: to windowed and graphic children that
// follow their parent, when read from a layout, when parented and when the parent's changes;
// a child with a direction of its own keeps it, and only that one is written.
TEST_F(ControlsTest, ParentBiDiModeFollowsTheParentUntilSetItself) {
  const char* layout = R"(object frmPanels: TfrmPanels
  object pnl: TTestPanel
    BiDiMode = bdRightToLeft
    object edFollows: TTestEdit
    end
    object boxFollows: TTestBox
    end
    object edOwn: TTestEdit
      ParentBiDiMode = False
    end
  end
end
)";
  form = std::make_unique<TfrmPanels>(nullptr);
  TReader reader(layout, "bidi");
  reader.ReadRootComponent(form.get());
  auto* pnl = form->Find<TTestPanel>("pnl");
  auto* edFollows = form->Find<TTestEdit>("edFollows");
  auto* boxFollows = form->Find<TTestBox>("boxFollows");
  auto* edOwn = form->Find<TTestEdit>("edOwn");
  ASSERT_NE(edOwn, nullptr);
  EXPECT_FALSE(pnl->GetParentBiDiMode()) << "a mode set in the layout is the panel's own";
  EXPECT_TRUE(edFollows->GetParentBiDiMode());
  EXPECT_EQ(edFollows->GetBiDiMode(), bdRightToLeft);
  EXPECT_EQ(boxFollows->GetBiDiMode(), bdRightToLeft);
  EXPECT_FALSE(edOwn->GetParentBiDiMode());
  EXPECT_EQ(edOwn->GetBiDiMode(), bdLeftToRight);

  const AnsiString text = ComponentToLayout(form.get());
  EXPECT_NE(text.find("ParentBiDiMode = False"), AnsiString::npos) << text;
  EXPECT_EQ(text.find("BiDiMode = bdRightToLeft"), text.rfind("BiDiMode = bdRightToLeft"))
      << "only the panel writes its mode\n" << text;

  pnl->SetBiDiMode(bdRightToLeftReadingOnly);
  EXPECT_EQ(edFollows->GetBiDiMode(), bdRightToLeftReadingOnly);
  EXPECT_EQ(boxFollows->GetBiDiMode(), bdRightToLeftReadingOnly);
  EXPECT_EQ(edOwn->GetBiDiMode(), bdLeftToRight);

  auto inserted = std::make_unique<TTestEdit>(nullptr);
  inserted->SetParent(pnl);
  EXPECT_EQ(inserted->GetBiDiMode(), bdRightToLeftReadingOnly) << "parented: takes the parent's mode";
  inserted->SetBiDiMode(bdLeftToRight);
  EXPECT_FALSE(inserted->GetParentBiDiMode());
  pnl->SetBiDiMode(bdRightToLeft);
  EXPECT_EQ(inserted->GetBiDiMode(), bdLeftToRight);
  inserted->SetParentBiDiMode(true);
  EXPECT_EQ(inserted->GetBiDiMode(), bdRightToLeft) << "following again takes the parent's mode at once";
  inserted->SetParent(nullptr);

  // What reads the other way is drawn again.
  pnl->SetBounds(0, 0, 200, 100);
  boxFollows->SetBounds(10, 10, 30, 30);
  form->Show();
  Application->ProcessMessages();
  const Integer paints = boxFollows->paints;
  pnl->SetBiDiMode(bdLeftToRight);
  Application->ProcessMessages();
  EXPECT_GT(boxFollows->paints, paints);
}

TEST_F(ControlsTest, ParentErrorsAndChildListsStayConsistent) {
  Load();
  auto* pnlTop = form->Find<TTestPanel>("pnlTop");
  EXPECT_THROW(pnlTop->SetParent(pnlTop), EInvalidOperation);
  EXPECT_THROW(pnlTop->SetParent(form->Find<TTestEdit>("edA")), EInvalidOperation) << "a child as parent";
  EXPECT_EQ(pnlTop->GetParent(), form.get());
  // A freed child leaves its parent.
  const Integer before = pnlTop->ControlCount();
  delete form->Find<TTestEdit>("edA");  // owned by the form, which learns of it
  EXPECT_EQ(pnlTop->ControlCount(), before - 1);
  EXPECT_EQ(form->FindComponent("edA"), nullptr);
  // A windowed control without a parent window cannot make one.
  auto orphan = std::make_unique<TTestEdit>(nullptr);
  orphan->SetName("orphan");
  EXPECT_THROW(orphan->GetHandle(), EInvalidOperation);
}

TEST_F(ControlsTest, TextOfAWindowedControlSurvivesRecreatingItsWindow) {
  LoadAndShow();
  auto* edA = form->Find<TTestEdit>("edA");
  edA->SetText("地址");
  HWND first = edA->GetHandle();
  EXPECT_EQ(GetWindowTextString(first), "地址");
  edA->RecreateWnd();
  EXPECT_NE(edA->GetHandle(), first);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_EQ(edA->GetText(), "地址");
  EXPECT_EQ(FindControl(edA->GetHandle()), edA);
}

TEST_F(ControlsTest, MouseEnterAndLeaveFollowTheMouseOnIdle) {
  LoadAndShow();
  auto* box = form->Find<TTestBox>("box");
  InputMouseMove(At(box, 5, 5));
  Application->ProcessMessages();
  cmLog.seen.clear();
  Application->IdleStep();
  EXPECT_EQ(Application->GetMouseControl(), box);
  InputMouseMove(At(form->Find<TTestPanel>("pnlLeft"), 5, 5));
  Application->ProcessMessages();
  Application->IdleStep();
  Strings moves;
  for (const std::string& s : cmLog.seen)
    if (s.find("MOUSE") != std::string::npos) moves.push_back(s);
  EXPECT_EQ(moves, (Strings{"box:MOUSEENTER", "box:MOUSELEAVE", "pnlLeft:MOUSEENTER"}));
}

TEST_F(ControlsTest, HintShowsAfterThePauseAndOnShowHintMayVetoIt) {
  LoadAndShow();
  auto* box = form->Find<TTestBox>("box");
  InputMouseMove(At(box, 5, 5));
  Application->ProcessMessages();
  auto shown = [] { return Application->GetHintWindow() != nullptr && Application->GetHintWindow()->IsShown(); };
  EXPECT_FALSE(shown()) << "not before the pause";
  clock->now += static_cast<Cardinal>(Application->GetHintPause());
  Application->ProcessMessages();
  ASSERT_NE(Application->GetHintWindow(), nullptr);
  EXPECT_TRUE(Application->GetHintWindow()->IsShown());
  EXPECT_EQ(Application->GetHintWindow()->GetCaption(), "方块") << "the short part, before '|'";
  // It hides after HintHidePause.
  clock->now += static_cast<Cardinal>(Application->GetHintHidePause());
  Application->ProcessMessages();
  EXPECT_FALSE(Application->GetHintWindow()->IsShown());
  // Another kind of hint window takes over from the next hint.
  struct TWideHint : THintWindow {
    using THintWindow::THintWindow;
    TRect CalcHintRect(Integer maxWidth, const AnsiString& text, void* data) override {
      TRect r = THintWindow::CalcHintRect(maxWidth, text, data);
      r.right += 100;
      return r;
    }
  };
  Application->SetHintWindowClass([] { return std::make_unique<TWideHint>(nullptr); });
  InputMouseMove(At(form->Find<TTestPanel>("pnlLeft"), 5, 5));
  Application->ProcessMessages();
  InputMouseMove(At(box, 6, 6));
  Application->ProcessMessages();
  clock->now += static_cast<Cardinal>(Application->GetHintPause());
  Application->ProcessMessages();
  ASSERT_NE(dynamic_cast<TWideHint*>(Application->GetHintWindow()), nullptr);
  EXPECT_TRUE(Application->GetHintWindow()->IsShown());
  EXPECT_GT(Application->GetHintWindow()->GetWidth(), 100);
  Application->SetHintWindowClass(nullptr);
  // Away and back, with a handler that refuses: no hint.
  Application->OnShowHint = [](AnsiString&, bool& canShow, THintInfo& info) {
    EXPECT_EQ(info.CursorPos, Point(7, 7));
    canShow = false;
  };
  InputMouseMove(At(form->Find<TTestPanel>("pnlLeft"), 5, 5));
  Application->ProcessMessages();
  InputMouseMove(At(box, 7, 7));
  Application->ProcessMessages();
  clock->now += static_cast<Cardinal>(Application->GetHintPause());
  Application->ProcessMessages();
  EXPECT_FALSE(shown());
  Application->OnShowHint = nullptr;
}

TEST_F(ControlsTest, ExceptionInAHandlerGoesToTheApplication) {
  LoadAndShow();
  std::string reported;
  Application->OnException = [&](TObject* sender, Exception& e) {
    reported = e.Message + " from " + static_cast<TComponent*>(sender)->GetName();
  };
  form->Find<TTestBox>("box")->OnClick = [](TObject*) { throw EConvertError("bad"); };
  auto* box = form->Find<TTestBox>("box");
  InputMouseButton(MouseButton::Left, true, At(box, 3, 3));
  InputMouseButton(MouseButton::Left, false, At(box, 3, 3));
  Application->ProcessMessages();
  EXPECT_EQ(reported, "bad from pnlClient") << "reported by the window whose message it was";
}

// A control made on a window class of its own kind: messages it leaves go to that class's
// procedure.
class TTestSubclassed : public TWinControl {
 public:
  explicit TTestSubclassed(TComponent* owner) : TWinControl(owner) { SetBounds(0, 0, 50, 20); }

 protected:
  void CreateParams(TCreateParams& params) override {
    TWinControl::CreateParams(params);
    CreateSubClass(params, "VorlixTestStatic");
  }
};

TEST_F(ControlsTest, SubclassedControlPassesWhatItLeavesToTheClassProcedure) {
  static int classCalls = 0;
  WNDCLASS wc;
  wc.lpfnWndProc = MakeWindowProc([](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_GETDLGCODE) {
      ++classCalls;
      return DLGC_WANTTAB;
    }
    return DefWindowProc(h, m, w, l);
  });
  wc.lpszClassName = "VorlixTestStatic";
  RegisterClass(&wc);
  LoadAndShow();
  auto* pnlTop = form->Find<TTestPanel>("pnlTop");
  auto* sub = new TTestSubclassed(form.get());  // owned by the form
  sub->SetTabStop(true);
  sub->SetTabOrder(0);
  sub->SetParent(pnlTop);
  ASSERT_TRUE(sub->HandleAllocated()) << "made when put on a shown parent";
  char name[64] = {};
  GetClassName(sub->GetHandle(), name, sizeof(name));
  EXPECT_STREQ(name, "TTestSubclassed");
  EXPECT_EQ(sub->Perform(WM_GETDLGCODE, 0, 0), DLGC_WANTTAB);
  EXPECT_EQ(classCalls, 1);
  // It wants Tab, so Tab stays with it instead of moving the focus.
  sub->SetFocus();
  Key(VK_TAB);
  EXPECT_TRUE(sub->Focused());
  UnregisterClass("VorlixTestStatic");
}

TEST_F(ControlsTest, AutoSizedContainerFitsItsChildrenAndConstraintsLimitIt) {
  Load();
  auto* pnlTop = form->Find<TTestPanel>("pnlTop");
  pnlTop->SetAlign(alNone);
  pnlTop->BorderWidth = 3;
  pnlTop->SetAutoSize(true);
  // edB ends at 120 + 100 across and 8 + 20 down; the border is kept on the far sides.
  EXPECT_EQ(pnlTop->GetBoundsRect(), Bounds(0, 0, 223, 31));
  pnlTop->SetWidth(500);
  EXPECT_EQ(pnlTop->GetWidth(), 223) << "the content decides";
  pnlTop->GetConstraints()->SetMaxWidth(200);
  EXPECT_EQ(pnlTop->GetWidth(), 200);
  pnlTop->SetAutoSize(false);
  pnlTop->GetConstraints()->SetMaxWidth(0);
  pnlTop->SetWidth(500);
  EXPECT_EQ(pnlTop->GetWidth(), 500);
}

TEST_F(ControlsTest, ChangeScaleScalesBoundsAndOwnFonts) {
  Load();
  auto* box = form->Find<TTestBox>("box");
  auto* pnlClient = form->Find<TTestPanel>("pnlClient");
  box->GetFont()->SetSize(10);  // its own font now
  pnlClient->SetAlign(alNone);
  pnlClient->ChangeScale(3, 2);
  EXPECT_EQ(pnlClient->GetBoundsRect(), Bounds(120, 60, 330, 195));
  EXPECT_EQ(box->GetBoundsRect(), Bounds(15, 15, 45, 45));
  EXPECT_EQ(box->GetFont()->GetSize(), 15);
}

TEST_F(ControlsTest, CursorOfTheControlUnderTheMouseAndTheScreenCursorOverAll) {
  LoadAndShow();
  auto* box = form->Find<TTestBox>("box");
  box->SetCursor(crHandPoint);
  InputMouseMove(At(box, 5, 5));
  EXPECT_EQ(backend->cursor, IDC_HAND);
  InputMouseMove(At(form->Find<TTestPanel>("pnlClient"), 100, 100));
  EXPECT_EQ(backend->cursor, IDC_ARROW);
  Screen->SetCursor(crHourGlass);
  InputMouseMove(At(box, 6, 6));
  EXPECT_EQ(backend->cursor, IDC_WAIT);
  Screen->SetCursor(crDefault);
  InputMouseMove(At(box, 5, 5));
  EXPECT_EQ(backend->cursor, IDC_HAND);
}

}  // namespace
