// The data-aware combo box: key/value mapping, searching by typing (GBK text through the
// input method), stepping with the arrow keys, usable items, completion of free text, and a
// dropped list closed by a click elsewhere without choosing.
#include "grid/editors/db_combo_box.h"

#include "grid/editors/edit_button_control.h"
#include "platform/classes/filer.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/gbk.h"
#include "platform/ui/graphics/imagelist.h"
#include "platform/ui/window/clipboard.h"
#include "grid/editors/tests/editor_form_test.h"

namespace {

void SetLines(TStrings* s, std::initializer_list<const char*> lines) {
  s->Clear();
  for (const char* l : lines) s->Add(l);
}

class DBComboTest : public EditorFormTest<TDBComboBoxEh> {
 protected:
  void SetUp() override {
    MakeForm([](TMemoryDataSet& d) { d.FieldDefs()->Add("Kind", ftInteger); },
             [](TMemoryDataSet& d) { d.AppendRecord({Variant(2)}); });
  }
  void BindKinds() {
    SetLines(combo->GetItems(), {"存在", "开头", "结尾", "匹配"});
    SetLines(combo->GetKeyItems(), {"0", "1", "2", "3"});
    combo->SetDataSource(source.get());
    combo->SetDataField("Kind");
  }
  Integer Kind() { return data->FieldByName("Kind")->GetAsInteger(); }

  TDBComboBoxEh*& combo = editor;
};

TEST_F(DBComboTest, KeyedBoxShowsTheItemOfTheFieldsKeyAndWritesTheKey) {
  BindKinds();
  EXPECT_EQ(combo->GetText(), "结尾");
  EXPECT_EQ(combo->GetItemIndex(), 2);
  combo->SetItemIndex(0);
  EXPECT_EQ(combo->GetText(), "存在");
  EXPECT_EQ(Kind(), 0);
  data->Post();
  EXPECT_EQ(Kind(), 0);
}

TEST_F(DBComboTest, AFreeTextBoxTakesTheFieldsMaskAndAKeyedBoxShowsItsItemsUnmasked) {
  data->FieldByName("Kind")->SetEditMask("0;1;_");
  combo->SetDataSource(source.get());
  combo->SetDataField("Kind");
  EXPECT_EQ(combo->GetEditMask(), "0;1;_");
  EXPECT_EQ(combo->GetText(), "2");
  BindKinds();
  EXPECT_EQ(combo->GetEditMask(), "");
  EXPECT_EQ(combo->GetText(), "结尾");
  combo->SetDataSource(nullptr);
  combo->SetDataField("");
  EXPECT_EQ(combo->GetEditMask(), "");
}

TEST_F(DBComboTest, TypingSearchesTheItemsAndSelectsTheCompletedTail) {
  BindKinds();
  Focus(combo);
  combo->SelectAll();
  Type(u"开");
  EXPECT_EQ(combo->GetText(), "开头");
  EXPECT_EQ(combo->GetSelStart(), 2);
  EXPECT_EQ(combo->GetSelLength(), 2);
  Focus(other);
  EXPECT_EQ(Kind(), 1);
}

TEST_F(DBComboTest, BackspaceInAKeyedBoxWidensTheSelectionByWholeCharacters) {
  BindKinds();
  Focus(combo);
  combo->SelectAll();
  struct Step {
    Integer selStart, selLength;
  };
  // "结尾" is two characters of two bytes each; from the whole text selected, the
  // selection starts again at the last character.
  const Step steps[] = {{2, 2}, {0, 4}, {2, 2}};
  for (const Step& s : steps) {
    Key(VK_BACK);
    EXPECT_EQ(combo->GetText(), "结尾");
    EXPECT_EQ(combo->GetSelStart(), s.selStart);
    EXPECT_EQ(combo->GetSelLength(), s.selLength);
  }
}

TEST_F(DBComboTest, ArrowKeysStepThroughTheUsableItems) {
  BindKinds();
  Focus(combo);
  struct Step {
    UINT vk;
    Integer index;
  };
  for (const Step& s : {Step{VK_UP, 1}, {VK_UP, 0}, {VK_UP, 0}, {VK_DOWN, 1}, {VK_DOWN, 2}, {VK_DOWN, 3}, {VK_DOWN, 3}}) {
    Key(s.vk);
    EXPECT_EQ(combo->GetItemIndex(), s.index);
  }
  EXPECT_EQ(combo->GetText(), "匹配");
}

TEST_F(DBComboTest, DataIndependentKeysMapBothWaysAndUnknownValuesShowNothing) {
  SetLines(combo->GetItems(), {"任意匹配", "完全匹配", "起始匹配"});
  SetLines(combo->GetKeyItems(), {"From any part of field", "Whole field", "From beging of field"});
  combo->SetText("完全匹配");
  EXPECT_EQ(combo->GetItemIndex(), 1);
  EXPECT_EQ(combo->GetValue().AsString(), "Whole field");
  combo->SetText("nothing like it");
  EXPECT_EQ(combo->GetItemIndex(), 1);
  combo->SetValue(Variant("whole field"));  // keys compare with case
  EXPECT_EQ(combo->GetItemIndex(), -1);
  EXPECT_EQ(combo->GetText(), "");
  EXPECT_EQ(combo->GetValue().AsString(), "whole field");
  SetLines(combo->GetKeyItems(), {"a", "b"});  // three items, two keys: two usable
  EXPECT_EQ(combo->ItemsCount(), 2);
  combo->SetItemIndex(2);
  EXPECT_EQ(combo->GetItemIndex(), -1);
}

TEST_F(DBComboTest, FreeTextIsCompletedFromTheItemsButNotAfterADot) {
  SetLines(combo->GetItems(), {"Alpha", "Beta.x"});
  Focus(combo);
  Type(u"al");
  EXPECT_EQ(combo->GetText(), "Alpha");
  EXPECT_EQ(combo->GetSelStart(), 2);
  EXPECT_EQ(combo->GetSelLength(), 3);
  EXPECT_EQ(combo->GetItemIndex(), 0);
  combo->SetText("");
  Type(u"Beta.");
  EXPECT_EQ(combo->GetText(), "Beta.");
}

}  // namespace

namespace {

TEST_F(DBComboTest, TheOpenListHighlightsTheItemTypedSoEnterTakesIt) {
  struct Case {
    const char* name;
    bool keyed;
    std::u16string typed;
    const char* text;
  };
  const Case cases[] = {
      {"keyed search", true, u"开", "开头"},
      {"free text equal to an item", false, u"two", "two"},
  };
  for (const Case& c : cases) {
    if (c.keyed) {
      BindKinds();
    } else {
      SetLines(combo->GetItems(), {"one", "two", "three"});
      combo->SetItemIndex(2);
    }
    Focus(combo);
    combo->SelectAll();
    AltKey(VK_DOWN);
    ASSERT_TRUE(combo->ListVisible()) << c.name;
    Type(c.typed);
    EXPECT_EQ(combo->DropDownList()->GetItemIndex(), combo->GetItemIndex()) << c.name;
    Key(VK_RETURN);
    EXPECT_FALSE(combo->ListVisible()) << c.name;
    EXPECT_EQ(combo->GetText(), c.text) << c.name;
  }
}

// A descendant fills an empty list when it is first wanted, and may refuse the row the
// user closes the list on.
TEST_F(DBComboTest, DescendantHooksFillTheItemsAndMayRefuseTheChoice) {
  Integer asked = 0;
  combo->OnGetItemsCount = [&](TObject*) {
    ++asked;
    SetLines(combo->GetItems(), {"one", "two", "three"});
    return combo->GetItems()->Count();
  };
  bool refuse = true;
  std::vector<bool> closed;
  combo->OnCloseUpHook = [&](TObject*, bool& accept) { accept = accept && !refuse; };
  combo->OnCloseUp = [&](TObject*, bool accept) { closed.push_back(accept); };
  Focus(combo);
  AltKey(VK_DOWN);
  ASSERT_TRUE(combo->ListVisible());
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(combo->DropDownList()->GetCount(), 3);
  Key(VK_DOWN);
  Key(VK_RETURN);
  EXPECT_FALSE(combo->ListVisible());
  EXPECT_EQ(combo->GetText(), "") << "the hook refused the row";
  refuse = false;
  AltKey(VK_DOWN);
  EXPECT_EQ(asked, 1) << "Items is no longer empty";
  Key(VK_DOWN);
  Key(VK_RETURN);
  EXPECT_EQ(combo->GetText(), "one");
  EXPECT_EQ(closed, (std::vector<bool>{false, true}));
}

TEST_F(DBComboTest, OpeningTheListClosesTheRecentTexts) {
  SetLines(combo->GetItems(), {"one", "two"});
  combo->MRUList()->SetActive(true);
  combo->MRUList()->AddOrPromote("apple");
  Focus(combo);
  Type(u"a");
  ASSERT_TRUE(combo->MRUList()->DroppedDown);
  AltKey(VK_DOWN);
  EXPECT_TRUE(combo->ListVisible());
  EXPECT_FALSE(combo->MRUList()->DroppedDown);
  EXPECT_EQ(combo->GetText(), "a");
}

TEST_F(DBComboTest, TheListOpensWithAltDownAndTypedCharactersStayWithTheEdit) {
  SetLines(combo->GetItems(), {"one", "two", "three"});
  Focus(combo);
  AltKey(VK_DOWN);
  ASSERT_TRUE(combo->ListVisible());
  Key(VK_DOWN);
  EXPECT_EQ(combo->DropDownList()->GetItemIndex(), 0);
  Key(VK_DOWN);
  EXPECT_EQ(combo->DropDownList()->GetItemIndex(), 1);
  Type(u"!\"&(");  // their codes are those of Page Up, Page Down, Up and Down
  EXPECT_EQ(combo->GetText(), "!\"&(");
  // The highlight follows the typed text, which names no item; it did not page or step.
  EXPECT_EQ(combo->DropDownList()->GetItemIndex(), -1);
  Key(VK_RETURN);
  EXPECT_FALSE(combo->ListVisible());
  EXPECT_EQ(combo->GetText(), "!\"&(");
  AltKey(VK_DOWN);
  Key(VK_DOWN);
  EXPECT_EQ(combo->DropDownList()->GetItemIndex(), 0);
  Key(VK_RETURN);
  EXPECT_EQ(combo->GetText(), "one");
  AltKey(VK_DOWN);
  Key(VK_DOWN);
  Key(VK_ESCAPE);
  EXPECT_FALSE(combo->ListVisible());
  EXPECT_EQ(combo->GetText(), "one");
}

}  // namespace

namespace {

TEST_F(DBComboTest, TheMainButtonSitsAtTheRightAndOpensAndClosesTheList) {
  SetLines(combo->GetItems(), {"one", "two"});
  TEditButtonControlEh* button = combo->ButtonControl(0);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(combo->ButtonWidth(), GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(button->GetLeft() + button->GetWidth(), combo->GetClientWidth());
  EXPECT_EQ(combo->GetTextAreaRect().right, combo->GetClientWidth() - combo->ButtonWidth());
  ClickAt(button, 3, 3);
  EXPECT_TRUE(combo->ListVisible());
  EXPECT_TRUE(button->GetDown());
  ClickAt(button, 3, 3);
  EXPECT_FALSE(combo->ListVisible());
  EXPECT_FALSE(button->GetDown());
}

}  // namespace

namespace {

TEST_F(DBComboTest, ALayoutBindsTheKindBoxWithItsKeys) {
  const char* layout =
      "object frmRule: TForm\n"
      "  object dsRule: TDataSource\n"
      "  end\n"
      "  object cbbKind: TDBComboBoxEh\n"
      "    Left = 8\n"
      "    Top = 5\n"
      "    Width = 100\n"
      "    Height = 21\n"
      "    DataField = 'Kind'\n"
      "    DataSource = dsRule\n"
      "    Items.Strings = (\n"
      "      '存在'\n"
      "      '开头'\n"
      "      '结尾'\n"
      "      '匹配')\n"
      "    KeyItems.Strings = (\n"
      "      '0'\n"
      "      '1'\n"
      "      '2'\n"
      "      '3')\n"
      "  end\n"
      "end\n";
  TReader reader(layout, "rule");
  std::unique_ptr<TComponent> root = reader.ReadRootComponent();
  auto* kind = dynamic_cast<TDBComboBoxEh*>(root->FindComponent("cbbKind"));
  auto* rule = dynamic_cast<TDataSource*>(root->FindComponent("dsRule"));
  ASSERT_NE(kind, nullptr);
  EXPECT_EQ(kind->GetKeyItems()->Count(), 4);
  rule->SetDataSet(data.get());
  EXPECT_EQ(kind->GetText(), "结尾");
}

}  // namespace

namespace {

TEST_F(DBComboTest, TheDropDownBoxSettingsShapeTheList) {
  SetLines(combo->GetItems(), {"a", "a rather long item that needs room"});
  std::vector<std::string> events;
  combo->OnDropDown = [&](TObject*) { events.push_back("drop"); };
  combo->OnCloseUp = [&](TObject*, bool accept) { events.push_back(accept ? "accept" : "cancel"); };
  combo->DropDownBox()->AutoDrop = true;
  combo->DropDownBox()->Width = -1;
  Focus(combo);
  Type(u"x");  // AutoDrop: typing opens the list
  ASSERT_TRUE(combo->ListVisible());
  EXPECT_GT(combo->DropDownList()->GetWidth(), combo->GetWidth());
  EXPECT_FALSE(combo->DropDownList()->Grip()->GripVisible());
  Key(VK_ESCAPE);
  combo->DropDownBox()->Width = 0;
  combo->DropDownBox()->Rows = 1;
  combo->DropDownBox()->Sizable = true;
  AltKey(VK_DOWN);
  EXPECT_EQ(combo->DropDownList()->GetWidth(), combo->GetWidth());
  EXPECT_EQ(combo->DropDownList()->GetVisibleRows(), 1);
  EXPECT_TRUE(combo->DropDownList()->Grip()->GripVisible());
  Key(VK_RETURN);
  EXPECT_EQ(events, (std::vector<std::string>{"drop", "cancel", "drop", "accept"}));
  // Assign copies all but AutoDrop.
  TDropDownBoxEh copy;
  copy.Assign(combo->DropDownBox());
  EXPECT_EQ(copy.Rows, 1);
  EXPECT_TRUE(copy.Sizable);
  EXPECT_FALSE(copy.AutoDrop);
}

TEST_F(DBComboTest, AKeyedBoxOpensOnAPressOnItsTextAndClosesOnTheNext) {
  BindKinds();
  Focus(other);
  ClickAt(combo, 10, 5);
  EXPECT_TRUE(combo->Focused());
  ASSERT_TRUE(combo->ListVisible());
  clock->now += 1000;  // not a double click
  ClickAt(combo, 10, 5);
  EXPECT_FALSE(combo->ListVisible());
  EXPECT_EQ(combo->GetItemIndex(), 2);  // closed without choosing
  // Free text: a press places the caret as in any edit.
  combo->GetKeyItems()->Clear();
  clock->now += 1000;
  ClickAt(combo, 10, 5);
  EXPECT_FALSE(combo->ListVisible());
}

// A second press soon after the one that opened the list is a double click; it is still a
// later press on the text and closes the list without choosing. A double click on a closed
// keyed box opens nothing.
TEST_F(DBComboTest, AQuickSecondPressOnAKeyedBoxsTextClosesItsList) {
  BindKinds();
  Focus(other);
  ClickAt(combo, 10, 5);
  ASSERT_TRUE(combo->ListVisible());
  ClickAt(combo, 10, 5);  // within the double-click time
  EXPECT_FALSE(combo->ListVisible());
  EXPECT_EQ(combo->GetItemIndex(), 2);
  clock->now += 1000;
  ClickAt(combo, 10, 5);
  ASSERT_TRUE(combo->ListVisible());
  Key(VK_ESCAPE);
  ClickAt(combo, 10, 5);  // the press after it is a double click
  EXPECT_FALSE(combo->ListVisible());
}

TEST_F(DBComboTest, PastingIntoAKeyedBoxSearchesTheItems) {
  BindKinds();
  Focus(combo);
  combo->SelectAll();
  Clipboard()->SetAsText("开");
  SendMessage(combo->GetHandle(), WM_PASTE, 0, 0);
  Application->ProcessMessages();
  EXPECT_EQ(combo->GetText(), "开头");
  EXPECT_EQ(combo->GetItemIndex(), 1);
  EXPECT_EQ(combo->GetSelStart(), 2);  // the completed tail is selected
}

TEST_F(DBComboTest, ClosingAListResizedByItsGripKeepsItsRowsAndWidth) {
  SetLines(combo->GetItems(), {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"});
  combo->DropDownBox()->Rows = 3;
  combo->DropDownBox()->Sizable = true;
  Focus(combo);
  AltKey(VK_DOWN);
  TPopupListboxEh* list = combo->DropDownList();
  ASSERT_TRUE(combo->ListVisible());
  const Integer rowHeight = list->GetItemHeight();
  TSizeGripEh* grip = list->Grip();
  ASSERT_TRUE(grip->GripVisible());
  // A point inside the grip's triangle, near its corner.
  const Integer x = grip->GetWidth() - 3, y = grip->GetHeight() - 3;
  const POINT to = At(grip, x + 40, y + 2 * rowHeight);
  Press(grip, x, y);
  InputMouseMove(to);
  InputMouseButton(MouseButton::Left, false, to);
  Application->ProcessMessages();
  const Integer width = list->GetWidth();
  EXPECT_EQ(list->GetVisibleRows(), 5);
  Key(VK_ESCAPE);
  EXPECT_EQ(combo->DropDownBox()->Rows, 5);
  EXPECT_EQ(combo->DropDownBox()->Width, width);
  EXPECT_EQ(width, combo->GetWidth() + 40);
  // Opened and closed again without touching the grip: nothing changes.
  combo->DropDownBox()->Rows = 2;
  AltKey(VK_DOWN);
  Key(VK_ESCAPE);
  EXPECT_EQ(combo->DropDownBox()->Rows, 2);
}

TEST_F(DBComboTest, ItemPicturesShowInTheListAndForTheChosenItem) {
  auto* images = new TImageList(form.get());
  for (TColor c : {clRed, clLime, clBlue, clYellow}) {
    TBitmap b;
    b.SetSize(16, 16);
    b.GetCanvas()->GetBrush()->SetColor(c);
    b.GetCanvas()->FillRect(TRect{0, 0, 16, 16});
    images->Add(&b, nullptr);
  }
  BindKinds();
  combo->SetImages(images);
  EXPECT_EQ(combo->EditImage()->GetImageIndex(), 2);
  combo->OnGetItemImageIndex = [](TObject*, Integer index, Integer& imageIndex) { imageIndex = 3 - index; };
  combo->SetItemIndex(0);
  EXPECT_EQ(combo->EditImage()->GetImageIndex(), 3);
  Focus(combo);
  AltKey(VK_DOWN);
  TPopupListboxEh* list = combo->DropDownList();
  ASSERT_TRUE(combo->ListVisible());
  EXPECT_EQ(list->GetItemHeight(), 16);
  Application->ProcessMessages();
  const Integer row = list->GetItemHeight();
  // Item 0, the selected one, shows image 3 in the selected look: half blended with the
  // highlight colour.
  const COLORREF selectedPixel = PixelOf(list, 10, row / 2), hi = ColorToRGB(clHighlight);
  const COLORREF yellow = ColorToRGB(clYellow);
  EXPECT_NEAR(GetRValue(selectedPixel), (GetRValue(yellow) + GetRValue(hi)) / 2.0, 1);
  EXPECT_NEAR(GetGValue(selectedPixel), (GetGValue(yellow) + GetGValue(hi)) / 2.0, 1);
  EXPECT_NEAR(GetBValue(selectedPixel), (GetBValue(yellow) + GetBValue(hi)) / 2.0, 1);
  EXPECT_EQ(PixelOf(list, 10, row + row / 2), ColorToRGB(clBlue));   // item 1: image 2
  // The list's raised frame, as the calendar's.
  ASSERT_EQ(list->BorderWidth(), 2);
  EXPECT_EQ(list->GetClientWidth(), list->GetWidth() - 4);
  EXPECT_EQ(list->GetHeight(), 4 * row + 4);
  HDC dc = GetWindowDC(list->GetHandle());
  EXPECT_EQ(GetPixel(dc, list->GetWidth() - 1, 5), ColorToRGB(cl3DDkShadow));
  ReleaseDC(list->GetHandle(), dc);
  Key(VK_ESCAPE);
}

TEST_F(DBComboTest, APressOnTheButtonDraggedIntoTheListChoosesTheRowItIsReleasedOn) {
  BindKinds();
  Focus(combo);
  TControl* button = combo->ButtonControl(0);
  Press(button, 5, 5);
  ASSERT_TRUE(combo->ListVisible());
  TPopupListboxEh* list = combo->DropDownList();
  const Integer row = list->GetItemHeight();
  const POINT onRow0 = At(list, 10, row / 2);
  InputMouseMove(onRow0);
  Application->ProcessMessages();
  EXPECT_EQ(GetCaptureControl(), list) << "the press went over to the list";
  InputMouseButton(MouseButton::Left, false, onRow0);
  Application->ProcessMessages();
  EXPECT_FALSE(combo->ListVisible());
  EXPECT_EQ(combo->GetText(), "存在");
  EXPECT_EQ(combo->GetValue().AsString(), "0");
}

TEST_F(DBComboTest, TheWheelStepsThroughTheItemsWhileTheListIsClosed) {
  BindKinds();
  Focus(combo);
  InputMouseWheel(-120, At(combo, 10, 5));
  Application->ProcessMessages();
  EXPECT_EQ(combo->GetItemIndex(), 3);
  InputMouseWheel(120, At(combo, 10, 5));
  InputMouseWheel(120, At(combo, 10, 5));
  Application->ProcessMessages();
  EXPECT_EQ(combo->GetItemIndex(), 1);
  combo->SetReadOnly(true);
  InputMouseWheel(120, At(combo, 10, 5));
  Application->ProcessMessages();
  EXPECT_EQ(combo->GetItemIndex(), 1);
}

TEST_F(DBComboTest, AltDownOpensAndClosesWithoutChoosingAndAnUpDownButtonSteps) {
  BindKinds();
  Focus(combo);
  AltKey(VK_DOWN);
  ASSERT_TRUE(combo->ListVisible());
  Key(VK_DOWN);
  AltKey(VK_DOWN);
  EXPECT_FALSE(combo->ListVisible());
  EXPECT_EQ(combo->GetItemIndex(), 2) << "the button's shortcut closes as a click on it does";
  combo->EditButton()->SetStyle(ebsUpDownEh);
  TControl* button = combo->ButtonControl(0);
  ClickAt(button, 3, 2);  // the top half
  EXPECT_EQ(combo->GetItemIndex(), 1);
  clock->now += 1000;
  ClickAt(button, 3, button->GetHeight() - 2);
  EXPECT_EQ(combo->GetItemIndex(), 2);
  EXPECT_FALSE(combo->ListVisible());
  AltKey(VK_DOWN);  // an up-down button steps on its shortcut as by its lower half
  EXPECT_EQ(combo->GetItemIndex(), 3);
}

}  // namespace

namespace {

// The list follows the hovering mouse, but only a click in it chooses: a click on another
// control closes it and leaves the row's value as it was, on a fresh row (no value yet) and
// on a stored one; whatever way the list was dropped.
TEST_F(DBComboTest, AClickElsewhereClosesTheListWithoutTakingTheHighlightedItem) {
  BindKinds();
  for (bool fresh : {true, false})
    for (bool byText : {true, false}) {
      if (fresh) data->Insert();
      Focus(combo);
      const Variant before = data->FieldByName("Kind")->GetAsVariant();
      if (byText)
        ClickAt(combo, 5, 5);
      else
        ClickAt(combo->ButtonControl(0), 3, 3);
      ASSERT_TRUE(combo->ListVisible());
      TPopupListboxEh* list = combo->DropDownList();
      InputMouseMove(At(list, 10, list->GetItemHeight() * 3 + 2));
      Application->ProcessMessages();
      ASSERT_EQ(list->GetItemIndex(), 3) << "the highlight follows the mouse";
      ClickAt(other, 5, 5);
      EXPECT_FALSE(combo->ListVisible());
      EXPECT_EQ(VarIsNull(data->FieldByName("Kind")->GetAsVariant()), VarIsNull(before)) << fresh << byText;
      if (!VarIsNull(before)) {
        EXPECT_EQ(Kind(), before.AsInteger()) << fresh << byText;
      }
      EXPECT_NE(combo->GetItemIndex(), 3) << fresh << byText;
      data->Cancel();
    }
}

// Up and Down on the closed list step its item (after the edit's own key handling), which
// takes the edit mode of the row.
TEST_F(DBComboTest, UpAndDownStepTheItemOfAClosedKeyedBox) {
  BindKinds();
  data->Insert();
  Focus(combo);
  Key(VK_DOWN);
  EXPECT_EQ(combo->GetItemIndex(), 0) << "from no item, Down takes the first";
  Key(VK_DOWN);
  Key(VK_DOWN);
  Key(VK_UP);
  EXPECT_EQ(combo->GetText(), "开头");
  Focus(other);
  EXPECT_EQ(Kind(), 1);
  data->Cancel();
  // A wrapped text keeps Up and Down for its lines while only part of it is selected.
  combo->SetWordWrap(true);
  Focus(combo);
  combo->SetSelStart(1);
  combo->SetSelLength(0);
  const Integer index = combo->GetItemIndex();
  Key(VK_DOWN);
  EXPECT_EQ(combo->GetItemIndex(), index);
  combo->SelectAll();
  Key(VK_DOWN);
  EXPECT_EQ(combo->GetItemIndex(), index + 1);
}

}  // namespace

namespace {

// Shows what a grid's copy of the box paints.
class PaintCopyProbe : public TDBComboBoxEh {
 public:
  using TDBComboBoxEh::TDBComboBoxEh;
  AnsiString CopyText() {
    SetControlState(GetControlState() | csPaintCopy);
    AnsiString text = TextForPainting();
    SetControlState(GetControlState() & ~csPaintCopy);
    return text;
  }
};

TEST_F(DBComboTest, ClearLeavesAKeyedBoxWithoutAKeyAndPostsNone) {
  BindKinds();
  Focus(combo);
  combo->Clear();
  EXPECT_EQ(combo->GetText(), "");
  EXPECT_EQ(combo->GetItemIndex(), -1);
  Focus(other);
  EXPECT_TRUE(data->FieldByName("Kind")->IsNull()) << "the old key is not posted";

  combo->SetDataSource(nullptr);
  combo->SetDataField("");
  combo->SetValue(Variant("1"));
  ASSERT_EQ(combo->GetText(), "开头");
  combo->Clear();
  EXPECT_EQ(VarToStr(combo->GetValue()), "") << "the old key is gone";
  EXPECT_EQ(combo->GetItemIndex(), -1);
}

TEST_F(DBComboTest, TheListTakesTheBoxsColourAndACopyPaintsTheItemOfTheKey) {
  BindKinds();
  combo->SetColor(clYellow);
  Focus(combo);
  AltKey(VK_DOWN);
  ASSERT_TRUE(combo->ListVisible());
  EXPECT_EQ(combo->DropDownList()->GetColor(), clYellow);
  Key(VK_ESCAPE);

  PaintCopyProbe copy(form.get());
  copy.SetParent(form.get());
  SetLines(copy.GetItems(), {"存在", "开头", "结尾"});
  SetLines(copy.GetKeyItems(), {"0", "1", "2", "3"});
  copy.SetDataSource(source.get());
  copy.SetDataField("Kind");
  EXPECT_EQ(copy.CopyText(), "结尾") << "the item of key 2, not the key";
  data->Edit();
  data->FieldByName("Kind")->SetAsInteger(3);
  EXPECT_EQ(copy.CopyText(), "") << "key 3 has no usable item";
  copy.GetKeyItems()->Clear();
  copy.SetCharCase(ecLowerCase);
  data->FieldByName("Kind")->SetAsInteger(7);
  EXPECT_EQ(copy.CopyText(), "7") << "a free-text box paints the field's text";
}

}  // namespace

namespace {

// A free-text box clears as the edit does: the empty text is posted to the field at once.
TEST_F(DBComboTest, ClearPostsAnEmptyTextInAFreeTextBox) {
  SetLines(combo->GetItems(), {"1", "2"});
  combo->SetDataSource(source.get());
  combo->SetDataField("Kind");
  ASSERT_EQ(combo->GetText(), "2");
  combo->Clear();
  EXPECT_EQ(data->State(), dsEdit);
  EXPECT_TRUE(data->FieldByName("Kind")->IsNull());
  EXPECT_EQ(combo->GetItemIndex(), -1);
  Focus(combo);
  EXPECT_EQ(combo->GetText(), "");
}

// A typed character that leaves the text as it was (the same letter over itself) is still
// typing: the text is completed from the items.
TEST_F(DBComboTest, RetypingTheSelectedFirstLetterCompletesTheItem) {
  SetLines(combo->GetItems(), {"Alpha", "Beta"});
  Focus(combo);
  combo->SetText("A");
  combo->SelectAll();
  Type(u"A");
  EXPECT_EQ(combo->GetText(), "Alpha");
  EXPECT_EQ(combo->GetItemIndex(), 0);
  EXPECT_EQ(combo->GetSelStart(), 1);
  EXPECT_EQ(combo->GetSelLength(), 4);
}

// In the open list only Ctrl+Home and Ctrl+End go to the list; plain Home and End stay
// with the edit, keyed or not.
TEST_F(DBComboTest, OnlyCtrlHomeAndCtrlEndMoveTheOpenList) {
  auto ctrlKey = [this](UINT vk) {
    InputKey(VK_CONTROL, true, MOD_CONTROL_KEY);
    Key(vk, MOD_CONTROL_KEY);
    InputKey(VK_CONTROL, false);
    Application->ProcessMessages();
  };
  for (bool keyed : {true, false}) {
    SCOPED_TRACE(keyed ? "keyed" : "free text");
    if (keyed) {
      BindKinds();  // "结尾", the third of four items
    } else {
      combo->SetDataSource(nullptr);
      combo->SetDataField("");
      combo->GetKeyItems()->Clear();
      combo->SetItemIndex(2);
    }
    Focus(combo);
    AltKey(VK_DOWN);
    ASSERT_TRUE(combo->ListVisible());
    ASSERT_EQ(combo->DropDownList()->GetItemIndex(), 2);
    Key(VK_END);
    Key(VK_HOME);
    EXPECT_EQ(combo->DropDownList()->GetItemIndex(), 2);
    ctrlKey(VK_END);
    EXPECT_EQ(combo->DropDownList()->GetItemIndex(), 3);
    ctrlKey(VK_HOME);
    EXPECT_EQ(combo->DropDownList()->GetItemIndex(), 0);
    Key(VK_ESCAPE);
    EXPECT_FALSE(combo->ListVisible());
  }
}

}  // namespace

namespace {

// A row chosen with the mouse, by a click or by a press on the button dragged into the
// list, leaves the focus in the box.
TEST_F(DBComboTest, ChoosingARowWithTheMouseKeepsTheFocusInTheBox) {
  SetLines(combo->GetItems(), {"one", "two", "three"});
  Focus(combo);
  for (bool dragged : {false, true}) {
    SCOPED_TRACE(dragged ? "dragged from the button" : "clicked");
    TPopupListboxEh* list = combo->DropDownList();
    if (dragged) Press(combo->ButtonControl(0), 3, 3);
    else AltKey(VK_DOWN);
    ASSERT_TRUE(combo->ListVisible());
    const Integer h = list->GetItemHeight();
    const Integer row = dragged ? 2 : 1;
    if (dragged) {
      const TPoint at = list->ClientToScreen(TPoint{5, h * row + h / 2});
      InputMouseMove(POINT{at.x, at.y});
      Application->ProcessMessages();
      InputMouseButton(MouseButton::Left, false, POINT{at.x, at.y});
      Application->ProcessMessages();
    } else {
      ClickAt(list, 5, h * row + h / 2);
    }
    EXPECT_FALSE(combo->ListVisible());
    EXPECT_EQ(combo->GetItemIndex(), row);
    EXPECT_TRUE(combo->Focused());
    EXPECT_EQ(GetCapture(), nullptr);
  }
}

// The open list takes no focus: a press on a row, the wheel over the list and the keys leave
// it in the box, which never loses it, and the chosen row arrives. The row under the press
// keeps the look of the list's current row.
TEST_F(DBComboTest, TheOpenListNeverTakesTheFocus) {
  SetLines(combo->GetItems(), {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten"});
  combo->DropDownBox()->Rows = 4;
  Focus(combo);
  TPopupListboxEh* list = combo->DropDownList();
  TOwnerDrawState drawnState = 0;
  Integer drawnRow = -1;
  list->OnDrawItem = [&](TWinControl*, Integer index, TRect, TOwnerDrawState state) {
    if (index == drawnRow) drawnState = state;
  };
  enum Way { kClick, kWheelThenClick, kKeys };
  struct Case {
    Way way;
    const char* name;
    Integer chosen;
  };
  for (const Case& c : {Case{kClick, "click", 2}, Case{kWheelThenClick, "wheel, then click", 3},
                        Case{kKeys, "keys", 2}}) {
    SCOPED_TRACE(c.name);
    combo->SetItemIndex(0);
    uitest::FocusLossCounter losses(combo);
    AltKey(VK_DOWN);
    ASSERT_TRUE(combo->ListVisible());
    const Integer h = list->GetItemHeight();
    if (c.way == kKeys) {
      Key(VK_DOWN);
      Key(VK_DOWN);
      EXPECT_EQ(GetFocus(), combo->GetHandle());
      Key(VK_RETURN);
    } else {
      if (c.way == kWheelThenClick) {
        InputMouseWheel(-120, At(list, 5, h / 2));
        Application->ProcessMessages();
        EXPECT_EQ(list->GetTopIndex(), 1);
        EXPECT_EQ(GetFocus(), combo->GetHandle()) << "after the wheel";
      }
      const Integer y = h * (c.chosen - list->GetTopIndex()) + h / 2;
      drawnRow = c.chosen;
      drawnState = 0;
      Press(list, 5, y);
      EXPECT_EQ(GetFocus(), combo->GetHandle()) << "while the button is down";
      EXPECT_FALSE(list->Focused());
      list->Repaint();
      EXPECT_TRUE(drawnState & odSelected);
      EXPECT_TRUE(drawnState & odFocused) << "the pressed row looks as the current row of a list";
      Release(list, 5, y);
    }
    EXPECT_FALSE(combo->ListVisible());
    EXPECT_EQ(combo->GetItemIndex(), c.chosen);
    EXPECT_EQ(GetFocus(), combo->GetHandle());
    EXPECT_EQ(losses.Count(), 0);
  }
}

// An edit button's shortcut is the button's even while the list is open.
TEST_F(DBComboTest, AButtonsShortCutIsTheButtonsWhileTheListIsOpen) {
  SetLines(combo->GetItems(), {"one", "two", "three"});
  auto* button = static_cast<TEditButtonEh*>(combo->EditButtons()->Add());
  button->SetShortCut(ShortCut(VK_NEXT, 0));
  int clicks = 0;
  button->OnClick = [&clicks](TObject*, bool&) { ++clicks; };
  Focus(combo);
  AltKey(VK_DOWN);
  ASSERT_TRUE(combo->ListVisible());
  Key(VK_NEXT);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(combo->DropDownList()->GetItemIndex(), -1) << "the list did not page";
  Key(VK_DOWN);
  EXPECT_EQ(combo->DropDownList()->GetItemIndex(), 0) << "other keys still move the list";
}

}  // namespace

namespace {

// The ways Chinese text is typed: each character's GBK bytes as character messages queued
// by the input method, or sent one after the other by a program that types, or each
// character as one input-method character message (the lead byte in the high byte).
enum class Typing { kQueued, kSentBytes, kImeChars };

void TypeBy(Typing how, TWinControl* c, const std::u16string& text) {
  if (how == Typing::kQueued) {
    InputText(text);
  } else {
    const AnsiString bytes = WideToAnsi(text);
    for (size_t i = 0; i < bytes.size(); ++i) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      if (how == Typing::kSentBytes) {
        SendMessage(c->GetHandle(), WM_CHAR, b, 1);
      } else if (IsLeadByte(bytes[i]) && i + 1 < bytes.size()) {
        SendMessage(c->GetHandle(), WM_IME_CHAR, (b << 8) | static_cast<unsigned char>(bytes[++i]), 1);
      } else {
        SendMessage(c->GetHandle(), WM_IME_CHAR, b, 1);
      }
    }
  }
  Application->ProcessMessages();
}

const char* NameOf(Typing how) {
  return how == Typing::kQueued ? "bytes queued" : how == Typing::kSentBytes ? "bytes sent" : "input-method characters";
}

// Chinese text typed into a box entered by Shift+Tab replaces the text the entering
// selected, whole, whether the old text is an item or the typing completes one: completing
// the text between the two bytes of a character would lose the first byte and pair the
// rest up wrongly.
TEST_F(DBComboTest, ChineseTypedIntoABoxEnteredByShiftTabReplacesItsTextWhole) {
  struct Case {
    const char* what;
    std::initializer_list<const char*> items;
    std::u16string typed;
    const char* text;  // afterwards
    Integer selStart, selLength;
  } cases[] = {
      {"the old text is an item", {"000399"}, u"陈敏000399", "陈敏000399", 10, 0},
      {"no item", {"Alpha"}, u"陈敏000399", "陈敏000399", 10, 0},
      {"completed from an item", {"000399", "陈敏000399"}, u"陈", "陈敏000399", 2, 8},
      {"completed after the second character", {"000399", "陈敏000399"}, u"陈敏", "陈敏000399", 4, 6},
      {"a trail byte in the lead byte range", {"000399", "旅行"}, u"陈敏", "陈敏", 4, 0},
  };
  for (Typing how : {Typing::kQueued, Typing::kSentBytes, Typing::kImeChars}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", " + NameOf(how));
      SetLines(combo->GetItems(), c.items);
      Focus(other);
      combo->SetText("000399");
      InputKey(VK_SHIFT, true, MOD_SHIFT_KEY);
      Key(VK_TAB, MOD_SHIFT_KEY);
      InputKey(VK_SHIFT, false);
      Application->ProcessMessages();
      ASSERT_TRUE(combo->Focused());
      TypeBy(how, combo, c.typed);
      EXPECT_EQ(combo->GetText(), c.text);
      EXPECT_EQ(combo->GetSelStart(), c.selStart);
      EXPECT_EQ(combo->GetSelLength(), c.selLength);
    }
  }
}

// A keyed box searches its items with the whole character, however its bytes come.
TEST_F(DBComboTest, AKeyedBoxSearchesWithWholeChineseCharacters) {
  BindKinds();
  for (Typing how : {Typing::kQueued, Typing::kSentBytes, Typing::kImeChars}) {
    SCOPED_TRACE(NameOf(how));
    Focus(other);
    InputKey(VK_SHIFT, true, MOD_SHIFT_KEY);
    Key(VK_TAB, MOD_SHIFT_KEY);
    InputKey(VK_SHIFT, false);
    Application->ProcessMessages();
    ASSERT_TRUE(combo->Focused());
    TypeBy(how, combo, u"开");
    EXPECT_EQ(combo->GetText(), "开头");
    EXPECT_EQ(combo->GetItemIndex(), 1);
    EXPECT_EQ(combo->GetSelStart(), 2);
    EXPECT_EQ(combo->GetSelLength(), 2);
    combo->SetItemIndex(2);
  }
}

}  // namespace
