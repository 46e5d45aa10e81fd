// The data-aware edit's look: where buttons, separator lines and the picture sit (also
// reading right to left), the active border, the picture following the value, presses
// on the picture, drop-down menus of buttons, tooltips and the hint setting.
#include "grid/editors/db_edit.h"

#include "grid/editors/db_combo_box.h"

#include "grid/editors/button_faces.h"
#include "grid/editors/edit_button_control.h"
#include "grid/editors/tests/editor_form_test.h"
#include "platform/classes/filer.h"
#include "platform/rtl/settings.h"
#include "platform/ui/controls/menus.h"
#include "platform/ui/controls/static_controls.h"
#include "platform/ui/graphics/imagelist.h"
#include "platform/ui/native/edit.h"

namespace {

// A menu that notes where it was asked to pop up instead of running its loop.
class NotingMenu : public TPopupMenu {
 public:
  using TPopupMenu::TPopupMenu;
  void Popup(Integer x, Integer y) override {
    at = TPoint{x, y};
    ++shown;
  }
  TPoint at{};
  Integer shown = 0;
};

class DBEditLookTest : public EditorFormTest<TDBEditEh> {
 protected:
  void SetUp() override {
    MakeForm([](TMemoryDataSet& d) { d.FieldDefs()->Add("N", ftInteger); },
             [](TMemoryDataSet& d) { d.AppendRecord({Variant(1)}); });
  }
  // Three 16 x 16 images: red, green, blue.
  TImageList* MakeImages() {
    auto* list = new TImageList(form.get());
    for (TColor c : {clRed, clLime, clBlue}) {
      TBitmap b;
      b.SetSize(16, 16);
      b.GetCanvas()->GetBrush()->SetColor(c);
      b.GetCanvas()->FillRect(TRect{0, 0, 16, 16});
      list->Add(&b, nullptr);
    }
    return list;
  }
  TEditButtonEh* AddButton() {
    TEditButtonEh* b = edit->EditButtons()->Add();
    b->SetVisible(true);
    return b;
  }

  // The pointer rests at (x, y) of control, as the idle tracking of the pointer sees it.
  void Hover(TControl* control, int x, int y) {
    InputMouseMove(At(control, x, y));
    Application->ProcessMessages();
    Application->IdleStep();
  }

  TDBEditEh*& edit = editor;
};

TEST_F(DBEditLookTest, ButtonsSitInsideTheRightEdgeWithTheMainButtonInnermost) {
  EXPECT_EQ(edit->ButtonWidth(), 0);
  EXPECT_EQ(edit->GetTextAreaRect().right, edit->GetClientWidth());
  edit->EditButton()->SetVisible(true);
  AddButton();
  const Integer w = GetSystemMetrics(SM_CXVSCROLL);
  EXPECT_EQ(edit->ButtonWidth(), 2 * w);
  EXPECT_EQ(edit->ButtonControl(1)->GetLeft(), edit->GetClientWidth() - w);
  EXPECT_EQ(edit->ButtonControl(0)->GetLeft(), edit->GetClientWidth() - 2 * w);
  EXPECT_EQ(edit->GetTextAreaRect().right, edit->GetClientWidth() - 2 * w);
  EXPECT_FALSE(edit->ButtonSeparator(0)->GetVisible());  // not flat

  edit->SetBiDiMode(bdRightToLeft);
  EXPECT_EQ(edit->ButtonControl(1)->GetLeft(), 0);
  EXPECT_EQ(edit->ButtonControl(0)->GetLeft(), w);
  EXPECT_EQ(edit->GetTextAreaRect().left, 2 * w);
  EXPECT_EQ(edit->GetTextAreaRect().right, edit->GetClientWidth());
}

// An edit that reads in its parent's direction lays out again when the parent turns.
TEST_F(DBEditLookTest, ButtonsChangeSidesWhenTheParentsDirectionChanges) {
  edit->EditButton()->SetVisible(true);
  const Integer w = GetSystemMetrics(SM_CXVSCROLL);
  ASSERT_TRUE(edit->GetParentBiDiMode());
  ASSERT_EQ(edit->ButtonControl(0)->GetLeft(), edit->GetClientWidth() - w);
  edit->GetParent()->SetBiDiMode(bdRightToLeft);
  EXPECT_EQ(edit->GetBiDiMode(), bdRightToLeft);
  EXPECT_TRUE(edit->GetParentBiDiMode());
  EXPECT_EQ(edit->ButtonControl(0)->GetLeft(), 0);
  EXPECT_EQ(edit->GetTextAreaRect().left, w);
  edit->GetParent()->SetBiDiMode(bdLeftToRight);
  EXPECT_EQ(edit->ButtonControl(0)->GetLeft(), edit->GetClientWidth() - w);
}

TEST_F(DBEditLookTest, FlatUnthemedButtonsHaveSeparatorLinesColouredByTheActiveBorder) {
  SetThemesEnabled(false);
  edit->EditButton()->SetVisible(true);
  AddButton()->SetWidth(12);
  edit->SetFlat(true);
  const Integer w = DefaultFlatEditButtonWidth();
  EXPECT_EQ(edit->ButtonWidth(), w + 1 + 12 + 1);
  TShape* inner = edit->ButtonSeparator(0);
  ASSERT_TRUE(inner->GetVisible());
  EXPECT_EQ(inner->GetWidth(), 1);
  EXPECT_EQ(inner->GetLeft() + 1, edit->ButtonControl(0)->GetLeft());  // on the button's inner side
  EXPECT_EQ(edit->ButtonSeparator(1)->GetLeft() + 1, edit->ButtonControl(1)->GetLeft());

  Focus(other);
  Hover(form.get(), 300, 250);
  EXPECT_FALSE(edit->BorderActive());
  EXPECT_EQ(inner->GetPen()->GetColor(), edit->GetColor());
  EXPECT_FALSE(edit->ButtonControl(0)->GetActive());
  Hover(edit, 5, 5);
  EXPECT_TRUE(edit->BorderActive());
  EXPECT_EQ(inner->GetPen()->GetColor(), clBtnFace);
  EXPECT_TRUE(edit->ButtonControl(0)->GetActive());
  Hover(form.get(), 300, 250);
  EXPECT_FALSE(edit->BorderActive());
  Focus(edit);
  EXPECT_TRUE(edit->BorderActive());
  Focus(other);
  EXPECT_FALSE(edit->BorderActive());
  edit->SetAlwaysShowBorder(true);
  EXPECT_TRUE(edit->BorderActive());

  SetThemesEnabled(true);
  edit->SetFlat(false);
  edit->SetFlat(true);
  EXPECT_FALSE(edit->ButtonSeparator(0)->GetVisible());
}

TEST_F(DBEditLookTest, ThePictureFollowsTheValueAndTakesTheTextAreasStart) {
  TImageList* images = MakeImages();
  edit->SetImages(images);
  EXPECT_TRUE(edit->EditImage()->GetVisible());
  EXPECT_EQ(edit->ImageWidth(), 20);
  EXPECT_EQ(edit->GetTextAreaRect().left, 20);
  edit->SetDataSource(source.get());
  edit->SetDataField("N");
  Focus(other);
  data->Edit();
  edit->SetValue(Variant(2));  // a text value: no number, no picture
  EXPECT_EQ(edit->EditImage()->GetImageIndex(), -1);
  edit->SetOnGetImageIndex([](TObject*, Integer& index) { index = 1; });
  EXPECT_EQ(edit->EditImage()->GetImageIndex(), 1) << "assigning the handler chooses the picture again";
  edit->SetOnGetImageIndex([](TObject*, Integer& index) { index = 2; });
  EXPECT_EQ(edit->EditImage()->GetImageIndex(), 2);
  edit->SetText("7");
  EXPECT_EQ(edit->EditImage()->GetImageIndex(), 2);
  edit->Invalidate();
  Application->ProcessMessages();
  const COLORREF c = PixelOf(edit, 10, edit->GetClientHeight() / 2);
  EXPECT_EQ(c, ColorToRGB(clBlue));

  edit->EditImage()->SetWidth(30);
  EXPECT_EQ(edit->ImageWidth(), 34);  // the window was laid out again
  edit->SetBiDiMode(bdRightToLeft);
  EXPECT_EQ(edit->ImageRect().left, edit->GetClientWidth() - 34);
  EXPECT_EQ(edit->GetTextAreaRect().right, edit->GetClientWidth() - 34);
}

// An unfocused centred edit paints its text itself: centred between the client's left
// edge and the painting rectangle's right (a picture column does not move it), at the
// top margin of its border (1 with the 3D look, 2 without).
TEST_F(DBEditLookTest, ACentredTextIsPaintedAtTheMarginsOfTheWholeWidth) {
  edit->SetText("MMMM");
  edit->SetAlignment(taCenter);
  Focus(other);
  // The dark columns and the first dark row inside the client area's outer pixel (the
  // frame an edit without the 3D look draws there).
  auto ink = [&] {
    edit->Invalidate();
    Application->ProcessMessages();
    const TRect area = edit->GetTextAreaRect();
    int first = -1, last = -1, top = -1;
    for (int y = 1; y < edit->GetClientHeight() - 1; ++y)
      for (int x = 1; x < area.right - 1; ++x)
        if (GetRValue(PixelOf(edit, x, y)) < 128 && GetBValue(PixelOf(edit, x, y)) < 128) {
          if (top < 0) top = y;
          if (first < 0 || x < first) first = x;
          last = std::max(last, x);
        }
    return std::array{first, last, top};
  };
  const auto plain = ink();
  ASSERT_GE(plain[0], 0);
  edit->SetImages(MakeImages());  // no picture drawn (the text is no number), its column kept
  ASSERT_EQ(edit->ImageWidth(), 20);
  const auto pictured = ink();
  EXPECT_EQ(pictured[0], plain[0]) << "centred over the whole width, not the text area";
  EXPECT_EQ(pictured[1], plain[1]);
  edit->SetImages(nullptr);
  edit->SetCtl3D(false);
  Application->ProcessMessages();
  const auto flat = ink();
  EXPECT_EQ(flat[2], plain[2] + 1) << "top margin 2 instead of 1";
}

TEST_F(DBEditLookTest, ANumericValueChoosesThePictureOfADataIndependentEdit) {
  edit->SetImages(MakeImages());
  edit->SetValue(Variant(1));
  EXPECT_EQ(edit->EditImage()->GetImageIndex(), -1);  // the edit's value is its text
  Integer seen = -5;
  edit->SetOnGetImageIndex([&](TObject*, Integer& index) {
    seen = index;
    index = edit->GetText() == "2" ? 2 : 0;
  });
  EXPECT_EQ(edit->EditImage()->GetImageIndex(), 0) << "assigning the handler chooses the picture again";
  edit->SetValue(Variant(2));
  EXPECT_EQ(seen, -1);
  EXPECT_EQ(edit->EditImage()->GetImageIndex(), 2);
}

TEST_F(DBEditLookTest, APressOnThePictureLeavesTheCaretAlone) {
  edit->SetImages(MakeImages());
  edit->SetText("hello");
  edit->SetOnGetImageIndex([](TObject*, Integer& index) { index = 0; });
  Focus(edit);
  edit->SetText("hello!");
  Application->ProcessMessages();
  EXPECT_EQ(PixelOf(edit, 10, edit->GetClientHeight() / 2), ColorToRGB(clRed)) << "drawn over the window's own paint";
  edit->SetSelStart(5);
  edit->SetSelLength(0);
  ClickAt(edit, 4, 5);
  EXPECT_EQ(edit->GetSelStart(), 5);
  ClickAt(edit, 22, 5);  // the text's start
  EXPECT_EQ(edit->GetSelStart(), 0);
}

// A press holds the mouse until its release wherever it lands, the picture included, and
// the edit can be painted into another canvas.
TEST_F(DBEditLookTest, APressOnThePictureHoldsTheMouseUntilItsRelease) {
  EXPECT_NE(edit->GetControlStyle() & csReplicatable, 0u);
  edit->SetImages(MakeImages());
  edit->SetText("hello");
  Focus(edit);
  edit->SetSelStart(5);
  edit->SetSelLength(0);
  Press(edit, 4, 5);
  EXPECT_EQ(GetCapture(), edit->GetHandle());
  Release(edit, 4, 5);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(edit->GetSelStart(), 5);
}

// A hint setting left to the parent follows the parent's later changes; the control shows
// hints while that setting or Tooltips is on.
TEST_F(DBEditLookTest, AParentControlledHintSettingFollowsTheParentsChanges) {
  const struct {
    bool tooltips, parentShowHint;
    bool showHint, controlShowHint;
  } cases[] = {
      {false, true, true, true}, {false, false, false, false}, {true, false, false, true}, {true, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tooltips ? "tooltips, " : "") + (c.parentShowHint ? "parent shows hints" : "parent shows none"));
    edit->SetTooltips(c.tooltips);
    form->SetShowHint(!c.parentShowHint);
    edit->SetParentShowHint(true);
    form->SetShowHint(c.parentShowHint);
    EXPECT_EQ(edit->GetShowHint(), c.showHint);
    EXPECT_EQ(edit->TControl::GetShowHint(), c.controlShowHint);
    EXPECT_TRUE(edit->GetParentShowHint());
  }
}

TEST_F(DBEditLookTest, AButtonsDropdownMenuHangsFromItsBottomEdge) {
  auto* mainMenu = new NotingMenu(form.get());
  auto* sideMenu = new NotingMenu(form.get());
  sideMenu->SetAlignment(paRight);
  edit->EditButton()->DropdownMenu = mainMenu;
  edit->EditButton()->SetVisible(true);
  TEditButtonEh* side = edit->EditButtons()->Add();
  side->DropdownMenu = sideMenu;
  side->SetVisible(true);
  bool handled = false;
  side->OnDown = [&](TObject*, bool, bool&, bool& h) { h = handled; };
  TControl* mainButton = edit->ButtonControl(0);
  TControl* sideButton = edit->ButtonControl(1);
  ClickAt(mainButton, 3, 3);
  EXPECT_EQ(mainMenu->shown, 1);
  EXPECT_EQ(mainMenu->at, mainButton->ClientToScreen(TPoint{0, mainButton->GetHeight()}));
  EXPECT_FALSE(edit->ButtonControl(0)->GetHeldDown());  // the menu replaces the drop-down
  ClickAt(sideButton, 3, 3);
  EXPECT_EQ(sideMenu->at, sideButton->ClientToScreen(TPoint{sideButton->GetWidth(), sideButton->GetHeight()}));
  handled = true;
  ClickAt(sideButton, 3, 3);
  EXPECT_EQ(sideMenu->shown, 1);
  delete sideMenu;
  EXPECT_EQ(side->DropdownMenu, nullptr);
}

TEST_F(DBEditLookTest, TooltipsShowATextThatDoesNotFitAndShowHintDecidesTheRest) {
  auto ask = [&](THintInfo& info) {
    info = THintInfo{};
    info.HintStr = "plain hint";
    return edit->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
  };
  THintInfo info;
  EXPECT_FALSE(edit->TControl::GetShowHint());
  edit->SetTooltips(true);
  EXPECT_TRUE(edit->TControl::GetShowHint());
  edit->SetText("short");
  EXPECT_EQ(ask(info), 1) << "no hint at all";
  const AnsiString longText(60, 'W');
  edit->SetText(longText);
  EXPECT_EQ(ask(info), 0);
  EXPECT_EQ(info.HintStr, longText);
  // The edit's own bottom-left corner, below its border (not its client origin moved down).
  EXPECT_EQ(info.HintPos, form->ClientToScreen(TPoint{edit->GetLeft(), edit->GetTop() + edit->GetHeight()}));
  EXPECT_EQ(info.HintData, edit->GetFont());
  TToolTipsWindow window(nullptr);
  EXPECT_TRUE(info.HintWindowClass.IsClassOf(window));
  edit->GetFont()->SetSize(20);
  window.CalcHintRect(400, longText, info.HintData);
  EXPECT_EQ(window.GetFont()->GetSize(), 20);

  edit->SetText("short");
  edit->SetShowHint(true);
  EXPECT_EQ(ask(info), 0);
  EXPECT_EQ(info.HintStr, "plain hint");
  edit->SetTooltips(false);
  EXPECT_TRUE(edit->TControl::GetShowHint());
  edit->SetShowHint(false);
  EXPECT_FALSE(edit->TControl::GetShowHint());
  // A parent-controlled setting follows the parent.
  form->SetShowHint(true);
  edit->SetParentShowHint(true);
  EXPECT_TRUE(edit->GetShowHint());
  EXPECT_TRUE(edit->TControl::GetShowHint());
  EXPECT_TRUE(edit->GetParentShowHint());
}

TEST_F(DBEditLookTest, LosingTheFocusCancelsAButtonsMouseCapture) {
  edit->EditButton()->SetVisible(true);
  edit->EditButton()->SetStyle(ebsUpDownEh);
  Integer downs = 0;
  edit->OnButtonDown = [&](TObject*, bool, bool&, bool&) { ++downs; };
  Focus(edit);
  Press(edit->ButtonControl(0), 3, 3);
  EXPECT_EQ(GetCaptureControl(), edit->ButtonControl(0));
  Focus(other);
  EXPECT_EQ(GetCaptureControl(), nullptr);
  EXPECT_EQ(edit->ButtonControl(0)->GetPressedPart(), 0);
  clock->now += 1000;  // no auto-repeat after the press was cancelled
  Application->ProcessMessages();
  EXPECT_EQ(downs, 1);
}

TEST_F(DBEditLookTest, ALayoutReadsAndWritesTheLookAndTheDropDownSettings) {
  const char* layout =
      "object frmLook: TForm\n"
      "  object edtText: TDBEditEh\n"
      "    Alignment = taRightJustify\n"
      "    AlwaysShowBorder = True\n"
      "    EditButtons = <\n"
      "      item\n"
      "        Style = ebsEllipsisEh\n"
      "        Visible = True\n"
      "        Width = 12\n"
      "      end>\n"
      "    Flat = True\n"
      "    MRUList.Active = True\n"
      "    MRUList.Rows = 4\n"
      "    Tooltips = True\n"
      "  end\n"
      "  object cbbKind: TDBComboBoxEh\n"
      "    DropDownBox.Align = daRight\n"
      "    DropDownBox.Rows = 12\n"
      "    DropDownBox.Sizable = True\n"
      "    EditButton.Style = ebsUpDownEh\n"
      "  end\n"
      "end\n";
  TReader reader(layout, "look");
  std::unique_ptr<TComponent> root = reader.ReadRootComponent();
  auto* edit = dynamic_cast<TDBEditEh*>(root->FindComponent("edtText"));
  auto* combo = dynamic_cast<TDBComboBoxEh*>(root->FindComponent("cbbKind"));
  ASSERT_NE(edit, nullptr);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(edit->GetAlignment(), taRightJustify);
  EXPECT_TRUE(edit->GetAlwaysShowBorder());
  EXPECT_TRUE(edit->GetFlat());
  EXPECT_TRUE(edit->GetTooltips());
  EXPECT_TRUE(edit->TControl::GetShowHint());
  EXPECT_TRUE(edit->MRUList()->GetActive());
  EXPECT_EQ(edit->MRUList()->Rows, 4);
  ASSERT_EQ(edit->EditButtons()->Count(), 1);
  EXPECT_EQ(edit->EditButtons()->Items(0)->GetStyle(), ebsEllipsisEh);
  EXPECT_EQ(edit->EditButtons()->Items(0)->GetWidth(), 12);
  EXPECT_EQ(combo->DropDownBox()->Align, daRight);
  EXPECT_EQ(combo->DropDownBox()->Rows, 12);
  EXPECT_TRUE(combo->DropDownBox()->Sizable);
  EXPECT_EQ(combo->EditButton()->GetStyle(), ebsUpDownEh);
  EXPECT_TRUE(combo->EditButton()->GetVisible());

  TWriter writer;
  const AnsiString written = writer.WriteRootComponent(root.get());
  EXPECT_NE(written.find("Alignment = taRightJustify"), AnsiString::npos) << written;
  EXPECT_NE(written.find("DropDownBox.Rows = 12"), AnsiString::npos) << written;
  EXPECT_EQ(written.find("EditButton.Visible"), AnsiString::npos) << "the combo's button is visible by default";
  // The combo's alignment was never assigned: it is not written.
  EXPECT_EQ(written.find("Alignment", written.find("cbbKind")), AnsiString::npos) << written;
}

TEST_F(DBEditLookTest, AWordWrappedEditBreaksItsTextIntoLinesAlignedAsAsked) {
  edit->SetAutoSize(false);
  edit->SetBounds(10, 10, 120, 60);
  edit->SetText("one two three four five six seven eight nine ten");
  EXPECT_EQ(SendMessage(edit->GetHandle(), EM_GETLINECOUNT, 0, 0), 1);
  edit->SetWordWrap(true);
  EXPECT_GT(SendMessage(edit->GetHandle(), EM_GETLINECOUNT, 0, 0), 1);
  EXPECT_EQ(GetWindowLongPtr(edit->GetHandle(), GWL_STYLE) & ES_RIGHT, 0);
  edit->SetAlignment(taRightJustify);
  EXPECT_NE(GetWindowLongPtr(edit->GetHandle(), GWL_STYLE) & ES_RIGHT, 0);
  EXPECT_EQ(edit->GetText(), "one two three four five six seven eight nine ten");
}

TEST_F(DBEditLookTest, TheWindowIsMultiLineUnlessItHidesItsText) {
  struct Case {
    char password;
    bool wordWrap, wantReturns, multiLine;
  } cases[] = {{'\0', false, false, true}, {'\0', true, false, true}, {'\0', false, true, true},
               {'*', false, false, false}, {'*', true, true, false}};
  for (const Case& c : cases) {
    edit->SetPasswordChar(c.password);
    edit->SetWordWrap(c.wordWrap);
    edit->SetWantReturns(c.wantReturns);
    const bool multiLine = (GetWindowLongPtr(edit->GetHandle(), GWL_STYLE) & ES_MULTILINE) != 0;
    EXPECT_EQ(multiLine, c.multiLine) << "'" << c.password << "' " << c.wordWrap << c.wantReturns;
  }
  // Multi-line without WantReturns: Enter and Ctrl+Enter still never reach the text.
  edit->SetPasswordChar('\0');
  edit->SetWordWrap(false);
  edit->SetWantReturns(false);
  Focus(edit);
  edit->SetText("ab");
  edit->SetSelStart(1);
  Key(VK_RETURN);
  Key(VK_RETURN, MOD_CONTROL_KEY);
  EXPECT_EQ(edit->GetText(), "ab");
  EXPECT_EQ(SendMessage(edit->GetHandle(), EM_GETLINECOUNT, 0, 0), 1);
}

TEST_F(DBEditLookTest, ARightToLeftLocaleCorrectsTheWindowsReadingBitsBeforePainting) {
  constexpr DWORD kBits = WS_EX_RIGHT | WS_EX_RTLREADING | WS_EX_LEFTSCROLLBAR;
  struct Case {
    bool middleEast;
    TBiDiMode mode;
    TAlignment alignment;
    DWORD bits;
  } cases[] = {
      {false, bdRightToLeft, taLeftJustify, 0},
      {true, bdLeftToRight, taLeftJustify, 0},
      {true, bdRightToLeft, taLeftJustify, WS_EX_RIGHT | WS_EX_RTLREADING | WS_EX_LEFTSCROLLBAR},
      {true, bdRightToLeft, taRightJustify, WS_EX_RTLREADING | WS_EX_LEFTSCROLLBAR},  // mirrored to the left
      {true, bdRightToLeftReadingOnly, taLeftJustify, WS_EX_RTLREADING},
  };
  for (const Case& c : cases) {
    SysLocaleMiddleEast = c.middleEast;
    edit->SetBiDiMode(c.mode);
    edit->SetAlignment(c.alignment);
    edit->RecreateWnd();
    HWND h = edit->GetHandle();
    SetWindowLongPtr(h, GWL_EXSTYLE, GetWindowLongPtr(h, GWL_EXSTYLE) & ~static_cast<LONG_PTR>(kBits));
    edit->Repaint();
    EXPECT_EQ(GetWindowLongPtr(h, GWL_EXSTYLE) & kBits, static_cast<LONG_PTR>(c.bits))
        << c.middleEast << " " << c.mode << " " << c.alignment;
  }
  SysLocaleMiddleEast = false;
}

TEST_F(DBEditLookTest, AButtonsShortCutPressesAndClicksIt) {
  TEditButtonEh* side = AddButton();
  side->SetShortCut(ShortCut('E', ssCtrl));
  std::vector<std::string> seen;
  side->OnDown = [&](TObject*, bool top, bool&, bool&) { seen.push_back(top ? "down top" : "down"); };
  side->OnClick = [&](TObject*, bool& handled) {
    seen.push_back("click");
    handled = true;
  };
  Focus(edit);
  Key('E', MOD_CONTROL_KEY);
  EXPECT_EQ(seen, (std::vector<std::string>{"down", "click"}));
  EXPECT_EQ(edit->GetText(), "");
}

// The edit's key-down handler sees a button's shortcut first and may keep it from the button.
TEST_F(DBEditLookTest, AKeyDownHandlerMayKeepAShortCutFromItsButton) {
  TEditButtonEh* side = AddButton();
  side->SetShortCut(ShortCut(VK_F5, 0));
  std::vector<std::string> seen;
  bool keep = false;
  side->OnClick = [&](TObject*, bool& handled) {
    seen.push_back("click");
    handled = true;
  };
  edit->OnKeyDown = [&](TObject*, Word& key, TShiftState) {
    seen.push_back("key down");
    if (keep) key = 0;
  };
  Focus(edit);
  for (bool kept : {false, true}) {
    keep = kept;
    seen.clear();
    Key(VK_F5);
    const std::vector<std::string> expected =
        kept ? std::vector<std::string>{"key down"} : std::vector<std::string>{"key down", "click"};
    EXPECT_EQ(seen, expected);
  }
}

TEST_F(DBEditLookTest, ACharacterTheFieldRefusesBeepsAndIsDropped) {
  edit->SetDataSource(source.get());
  edit->SetDataField("N");
  Focus(edit);
  edit->SelectAll();
  const int beeps = backend->beeps;
  Type(u"4x2");
  EXPECT_EQ(edit->GetText(), "42");
  EXPECT_EQ(backend->beeps, beeps + 1);
}

// The character is refused only after the edit's own key handling: a key-press handler
// may turn it into one the field takes, and a masked edit's mask decides what it takes.
TEST_F(DBEditLookTest, TheFieldRefusesACharacterOnlyAfterTheKeyHandling) {
  edit->SetDataSource(source.get());
  edit->SetDataField("N");
  edit->OnKeyPress = [](TObject*, char& key) {
    if (key == 'o') key = '0';
  };
  const struct {
    const char* mask;
    const char16_t* typed;
    const char* text;
  } cases[] = {{"", u"1o", "10"}, {"aaa;0;_", u"1x", "1x "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    edit->SetEditMask(c.mask);
    Focus(edit);
    edit->SelectAll();
    const int beeps = backend->beeps;
    Type(c.typed);
    EXPECT_EQ(edit->GetText(), c.text);
    EXPECT_EQ(backend->beeps, beeps);
    Key(VK_ESCAPE);
  }
}

TEST_F(DBEditLookTest, AnEditImageCopiesAnothersPictureSettings) {
  TImageList* images = MakeImages();
  TEditImageEh source(nullptr);
  source.SetImages(images);
  source.SetImageIndex(2);
  source.SetVisible(true);
  source.SetWidth(24);
  source.SetUseImageHeight(false);
  TEditImageEh copy(nullptr);
  copy.Assign(&source);
  EXPECT_EQ(copy.GetImageIndex(), 2);
  edit->EditImage()->Assign(&source);
  EXPECT_EQ(edit->EditImage()->GetImages(), images);
  EXPECT_EQ(edit->EditImage()->GetImageIndex(), -1) << "the edit's value picks the picture again";
  EXPECT_TRUE(edit->EditImage()->GetVisible());
  EXPECT_EQ(edit->EditImage()->GetWidth(), 24);
  EXPECT_TRUE(edit->EditImage()->GetUseImageHeight()) << "not copied";
  EXPECT_EQ(edit->ImageWidth(), 28);
  delete images;  // the edit forgets a freed list
  EXPECT_EQ(edit->EditImage()->GetImages(), nullptr);
}

// Reading right to left without word wrap, the window's own text is right-aligned: a
// focused edit (which the window paints) shows its text at the right end.
TEST_F(DBEditLookTest, AFocusedRightToLeftEditShowsItsTextAtTheRight) {
  edit->SetText("MMM");
  edit->SetBiDiMode(bdRightToLeft);
  EXPECT_NE(GetWindowLongPtr(edit->GetHandle(), GWL_STYLE) & ES_RIGHT, 0);
  Focus(edit);
  edit->SetSelLength(0);
  edit->Invalidate();
  Application->ProcessMessages();
  int first = -1;
  for (int x = 0; x < edit->GetClientWidth() && first < 0; ++x)
    for (int y = 1; y < edit->GetClientHeight() - 1; ++y)
      if (GetRValue(PixelOf(edit, x, y)) < 128) {
        first = x;
        break;
      }
  EXPECT_GT(first, edit->GetClientWidth() / 2);
}

// A layout that asks for the border always shown has it active once read, before any
// window exists.
TEST_F(DBEditLookTest, ALayoutsAlwaysShownBorderIsActiveOnceRead) {
  TReader reader("object edit: TDBEditEh\n  AlwaysShowBorder = True\nend\n", "edit");
  std::unique_ptr<TComponent> read = reader.ReadRootComponent();
  auto* copy = dynamic_cast<TDBEditEh*>(read.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->HandleAllocated());
  EXPECT_TRUE(copy->BorderActive());
}

}  // namespace
