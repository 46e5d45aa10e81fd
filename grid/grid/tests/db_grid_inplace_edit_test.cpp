// The data grid's cell editor on the fake backend: edit styles chosen from the column, the
// pick list driven by keys and by the mouse, Escape restoring the text, completion while
// typing, the month calendar keeping the time of day, and clicks inside the calendar and the
// calculator acting on them.
#include "grid/grid/db_grid_inplace_edit.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "grid/editors/button_faces.h"
#include "grid/editors/calculator.h"
#include "grid/editors/edit_button_control.h"
#include "grid/editors/mru_list.h"
#include "grid/editors/mru_list_box.h"
#include "grid/editors/popup_list_box.h"
#include "grid/editors/popup_month_calendar.h"
#include "grid/grid/db_grid_eh_center.h"
#include "grid/grid/tests/data_grid_fixture.h"
#include "platform/rtl/datetime.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/menus.h"
#include "platform/ui/controls/static_controls.h"
#include "platform/ui/graphics/imagelist.h"
#include "platform/ui/native/monthcal.h"
#include "platform/ui/window/clipboard.h"
#include "platform/ui/window/themes.h"

namespace {

const TDateTime kNoon = EncodeDate(2020, 1, 1) + EncodeTime(12, 30, 0, 0);

class GridEditorTest : public DataGridFixture {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    SetUpGrid({{"Name", {ftString, 20}}, {"Day", {ftDateTime, 0}}, {"Qty", {ftInteger, 0}}}, 400, 200);
    data->AppendRecord({Variant("Apple"), VarFromDateTime(kNoon), Variant(3)});
    data->AppendRecord({Variant("Banana"), VarFromDateTime(kNoon), Variant(4)});
    data->First();
    grid->SetDataSource(source.get());
    for (const char* name : {"Name", "Day", "Qty"}) grid->GetColumns()->Add()->SetFieldName(name);
    for (const char* pick : {"Apple", "Apricot", "Banana"}) Col(0)->GetPickList()->Add(pick);
    for (Integer i = 0; i < 3; ++i) Col(i)->SetWidth(110);
    grid->RequestLayout();
    grid->SetFocus();
    Application->ProcessMessages();
  }
  TColumnEh* Col(Integer i) { return grid->GetColumns()->Items(i); }
  TDBGridInplaceEdit* Editor() { return dynamic_cast<TDBGridInplaceEdit*>(grid->GetInplaceEditor()); }
  // Opens the editor on data column col of the first record.
  TDBGridInplaceEdit* Edit(Integer col) {
    grid->SetCurrentColumnIndex(col);
    Key(VK_F2);
    TDBGridInplaceEdit* editor = Editor();
    EXPECT_NE(editor, nullptr);
    return editor;
  }
  // Posts the edit: Enter ends it, leaving the record posts.
  void Post() {
    Key(VK_RETURN);
    Key(VK_DOWN);
  }
  // Makes texts the first column's recently used ones and types "Ber" into its editor.
  TDBGridInplaceEdit* TypeAmongRecentTexts(std::initializer_list<const char*> texts) {
    TMRUListEh* mru = Col(0)->GetMRUList();
    for (const char* text : texts) mru->GetItems()->Add(text);
    mru->SetActive(true);
    TDBGridInplaceEdit* editor = Edit(0);
    editor->SelectAll();
    InputText(u"Ber");
    Application->ProcessMessages();
    return editor;
  }
  void ClickButton(TDBGridInplaceEdit* editor) {
    TEditButtonControlEh* button = editor->BuiltInButton();
    ClickAt(button, button->GetWidth() / 2, button->GetHeight() / 2);
  }
};

TEST_F(GridEditorTest, EditStyleFollowsTheColumnAndField) {
  struct Case {
    Integer col;
    TColumnButtonStyleEh buttonStyle;
    bool readOnly;
    TCellEditorStyle expected;
  };
  const Case cases[] = {
      {0, cbsAuto, false, cesPickList},     {0, cbsAuto, true, cesSimple},
      {1, cbsAuto, false, cesDateCalendar}, {1, cbsAuto, true, cesSimple},
      {2, cbsAuto, false, cesSimple},       {2, cbsEllipsis, false, cesEllipsis},
      {2, cbsNone, false, cesSimple},       {2, cbsAltDropDown, false, cesAltDropDown},
      {1, cbsAltDropDown, false, cesAltDateCalendar},
  };
  for (const Case& c : cases) {
    Col(c.col)->SetButtonStyle(c.buttonStyle);
    Col(c.col)->SetReadOnly(c.readOnly);
    EXPECT_EQ(ColumnEditStyle(Col(c.col)), c.expected) << c.col << " " << int(c.buttonStyle) << " " << c.readOnly;
    Col(c.col)->SetButtonStyle(cbsAuto);
    Col(c.col)->SetReadOnly(false);
  }
  TDBGridInplaceEdit* editor = Edit(0);
  EXPECT_EQ(editor->GetCellStyle(), cesPickList);
  EXPECT_TRUE(editor->BuiltInButton()->GetVisible());
  EXPECT_EQ(editor->BuiltInButton()->GetLeft() + editor->BuiltInButton()->GetWidth(), editor->GetClientWidth())
      << "the button sits at the cell's right edge";
  Key(VK_ESCAPE);
  editor = Edit(2);
  EXPECT_EQ(editor->GetCellStyle(), cesSimple);
  EXPECT_FALSE(editor->BuiltInButton()->GetVisible());
}

TEST_F(GridEditorTest, ANumberBeyondTheImageRangeShowsNoImage) {
  TMemoryDataSet numbers(nullptr);
  numbers.FieldDefs()->Add("F", ftFloat, 0);
  numbers.Open();
  numbers.AppendRecord({Variant(1e10)});
  TDataSource numbersSource(nullptr);
  numbersSource.SetDataSet(&numbers);
  TImageList images(nullptr);
  images.SetSize(16, 16);
  grid->SetDataSource(&numbersSource);
  grid->GetColumns()->Clear();
  grid->GetColumns()->Add()->SetFieldName("F");
  Col(0)->SetImageList(&images);
  Col(0)->SetShowImageAndText(true);
  Col(0)->SetNotInKeyListIndex(-1);
  Integer errors = 0;
  Application->OnException = [&](TObject*, Exception&) { ++errors; };
  Edit(0);
  Application->OnException = nullptr;
  EXPECT_EQ(errors, 0);
  ASSERT_NE(Editor(), nullptr);
  EXPECT_EQ(Editor()->GetText(), "10000000000");
  EXPECT_EQ(Editor()->GetShownImageIndex(), -1);
  Key(VK_ESCAPE);
  grid->GetColumns()->Clear();
  grid->SetDataSource(source.get());
}

TEST_F(GridEditorTest, TheColumnsCellHookColoursTheEditor) {
  Col(2)->SetColor(clAqua);
  Col(2)->SetOnGetCellParams([](TObject*, bool editMode, TColCellParamsEh* params) {
    if (editMode && params->Background == clAqua) params->Background = clYellow;
  });
  EXPECT_EQ(Edit(2)->GetColor(), clYellow);
}

// The column's cell hook sees the edited cell focused and with its own text, and the text it
// leaves there is the editor's.
TEST_F(GridEditorTest, TheEditorTakesTheTextTheCellHookGivesTheFocusedCell) {
  struct Case {
    const char* name;
    std::function<void(TColCellParamsEh*)> hook;
    const char* shown;
  };
  const Case cases[] = {
      {"a text for the focused cell only",
       [](TColCellParamsEh* p) {
         if (p->State & gdFocused) p->Text = "F";
       },
       "F"},
      {"a unit after the cell's text", [](TColCellParamsEh* p) { p->Text += " kg"; }, "3 kg"},
      {"no change", [](TColCellParamsEh*) {}, "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<AnsiString> focusedTexts;
    Col(2)->SetOnGetCellParams([&](TObject*, bool editMode, TColCellParamsEh* params) {
      if (!editMode) return;
      if (params->State & gdFocused) focusedTexts.push_back(params->Text);
      c.hook(params);
    });
    TDBGridInplaceEdit* editor = Edit(2);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetText(), c.shown);
    EXPECT_FALSE(focusedTexts.empty());
    for (const AnsiString& text : focusedTexts) EXPECT_EQ(text, "3");
    Key(VK_ESCAPE);
    Col(2)->SetOnGetCellParams(nullptr);
  }
}

// The image beside the edited text is the one the column's cell hook gives the cell in edit
// mode; without a hook's choice, the column's own for the value.
TEST_F(GridEditorTest, TheCellHooksImageShowsInTheEditor) {
  TImageList images(nullptr);
  images.SetSize(16, 16);
  Col(2)->SetImageList(&images);
  Col(2)->SetShowImageAndText(true);
  struct Case {
    Integer hookImage;  // -2: the hook leaves it
    Integer shown;
  } cases[] = {{-2, 3}, {7, 7}, {-1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hookImage);
    Col(2)->SetOnGetCellParams([&](TObject*, bool editMode, TColCellParamsEh* params) {
      if (editMode && c.hookImage != -2) params->ImageIndex = c.hookImage;
    });
    EXPECT_EQ(Edit(2)->GetShownImageIndex(), c.shown);
    Key(VK_ESCAPE);
  }
}

// Over the text the edit's own cursor; over the column's image beside it the arrow.
TEST_F(GridEditorTest, TheArrowStandsOverTheEditorsImage) {
  TImageList images(nullptr);
  images.SetSize(16, 16);
  Col(2)->SetImageList(&images);
  Col(2)->SetShowImageAndText(true);
  TDBGridInplaceEdit* editor = Edit(2);
  struct Case {
    Integer x;
    TCursor cursor;
  } cases[] = {{5, crArrow}, {40, crIBeam}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    InputMouseMove(At(editor, c.x, editor->GetClientHeight() / 2));
    Application->ProcessMessages();
    EXPECT_EQ(GetCursor(), Screen->GetCursors(c.cursor));
  }
}

// In a row panel the editor repaints only itself: the panel around it stays as drawn.
TEST_F(GridEditorTest, APanelsEditorRepaintsOnlyItself) {
  for (bool panel : {false, true}) {
    SCOPED_TRACE(panel);
    grid->SetRowPanel(panel);
    Application->ProcessMessages();
    TDBGridInplaceEdit* editor = Edit(0);
    Application->ProcessMessages();
    ValidateRect(grid->GetHandle(), nullptr);
    editor->Invalidate();
    RECT update{};
    EXPECT_EQ(GetUpdateRect(grid->GetHandle(), &update, FALSE) != 0, !panel);
    Key(VK_ESCAPE);
  }
}

// The style's drop-down is there as soon as the editor takes the style, before it first
// opens; a drop-down button on a text has no list.
TEST_F(GridEditorTest, TheStylesListExistsBeforeItOpens) {
  Col(0)->SetButtonStyle(cbsAuto);
  struct Case {
    Integer col;
    TColumnButtonStyleEh buttonStyle;
    TCellEditorStyle style;
    bool list;
  } cases[] = {{0, cbsAuto, cesPickList, true},
               {1, cbsAuto, cesDateCalendar, true},
               {2, cbsDropDown, cesDropDown, true},
               {0, cbsDropDown, cesDropDown, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.col);
    Col(c.col)->SetButtonStyle(c.buttonStyle);
    TDBGridInplaceEdit* editor = Edit(c.col);
    EXPECT_EQ(editor->GetCellStyle(), c.style);
    EXPECT_EQ(editor->StyleList() != nullptr, c.list);
    EXPECT_FALSE(editor->ListShown());
    Key(VK_ESCAPE);
    Col(c.col)->SetButtonStyle(cbsAuto);
  }
}

TEST_F(GridEditorTest, PickListByKeyboard) {
  TDBGridInplaceEdit* editor = Edit(0);
  ASSERT_EQ(editor->GetText(), "Apple");
  AltKey(VK_DOWN);
  ASSERT_TRUE(editor->ListShown());
  TPopupListboxEh* list = editor->PickList();
  EXPECT_TRUE(IsWindowVisible(list->GetHandle()));
  EXPECT_EQ(list->GetItemIndex(), 0) << "the current text is selected";
  EXPECT_EQ(list->GetItems()->Count(), 3);
  EXPECT_EQ(list->GetClientHeight(), 3 * list->GetItemHeight()) << "fewer entries than rows: as many rows";
  EXPECT_EQ(GetFocus(), editor->GetHandle()) << "the focus stays with the editor";
  Key(VK_DOWN);
  EXPECT_EQ(editor->GetText(), "Apricot") << "browsing shows the entry in the editor";
  Key(VK_RETURN);
  EXPECT_FALSE(editor->ListShown());
  EXPECT_FALSE(IsWindowVisible(list->GetHandle()));
  EXPECT_EQ(editor->GetText(), "Apricot");
  Post();
  data->First();
  EXPECT_EQ(data->FieldByName("Name")->GetAsString(), "Apricot");
}

TEST_F(GridEditorTest, PickListByMouse) {
  TDBGridInplaceEdit* editor = Edit(0);
  ClickButton(editor);
  ASSERT_TRUE(editor->ListShown()) << "the click that completes the opening press keeps the list open";
  TPopupListboxEh* list = editor->PickList();
  ClickAt(list, 5, list->GetItemHeight() * 2 + list->GetItemHeight() / 2);
  EXPECT_FALSE(editor->ListShown());
  EXPECT_EQ(editor->GetText(), "Banana");
  ClickButton(editor);
  ASSERT_TRUE(editor->ListShown());
  Key(VK_UP);
  ClickButton(editor);
  EXPECT_FALSE(editor->ListShown()) << "a second click closes without accepting";
  EXPECT_EQ(editor->GetText(), "Banana");
  Post();
  data->First();
  EXPECT_EQ(data->FieldByName("Name")->GetAsString(), "Banana");
}

// The pick list and the recently used texts take no focus: a press on a row, the wheel over
// the list and the keys leave it in the editor, which never loses it, and the chosen text
// arrives.
TEST_F(GridEditorTest, TheDropDownListsNeverTakeTheFocus) {
  for (const char* pick : {"Cherry", "Date", "Fig", "Grape", "Kiwi"}) Col(0)->GetPickList()->Add(pick);
  Col(0)->DropDownRows = 4;
  TMRUListEh* mru = Col(0)->GetMRUList();
  mru->Rows = 4;
  for (const char* text : {"Ber0", "Ber1", "Ber2", "Ber3", "Ber4", "Ber5", "Ber6"}) mru->GetItems()->Add(text);
  enum Way { kClick, kWheelThenClick, kKeys };
  struct Case {
    bool recent;  // the recently used texts, else the pick list
    Way way;
    const char* name;
    const char* chosen;
    Integer row;  // the chosen text's row
  };
  const Case cases[] = {
      {false, kClick, "pick list, click", "Banana", 2},
      {false, kWheelThenClick, "pick list, wheel, then click", "Cherry", 3},
      {false, kKeys, "pick list, keys", "Banana", 2},
      {true, kClick, "recent texts, click", "Ber2", 2},
      {true, kWheelThenClick, "recent texts, wheel, then click", "Ber3", 3},
      {true, kKeys, "recent texts, keys", "Ber1", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mru->SetActive(c.recent);
    TDBGridInplaceEdit* editor = Edit(0);
    ASSERT_NE(editor, nullptr);
    {
      uitest::FocusLossCounter losses(editor);
      TPopupListboxEh* list = nullptr;
      if (c.recent) {
        editor->SelectAll();
        InputText(u"Ber");
        Application->ProcessMessages();
        ASSERT_TRUE(editor->MRUDroppedDown());
        list = editor->MRUListBox();
      } else {
        AltKey(VK_DOWN);
        ASSERT_TRUE(editor->ListShown());
        list = editor->PickList();
      }
      const Integer h = list->GetItemHeight();
      if (c.way == kKeys) {
        Key(VK_DOWN);
        Key(VK_DOWN);
        EXPECT_EQ(GetFocus(), editor->GetHandle());
        EXPECT_EQ(losses.Count(), 0);
        // Enter on the pick list goes on to the grid, which ends the editing.
        Key(VK_RETURN);
      } else {
        if (c.way == kWheelThenClick) {
          InputMouseWheel(-120, At(list, 5, h / 2));
          Application->ProcessMessages();
          EXPECT_EQ(list->GetTopIndex(), 1);
          EXPECT_EQ(GetFocus(), editor->GetHandle()) << "after the wheel";
        }
        const Integer y = h * (c.row - list->GetTopIndex()) + h / 2;
        Press(list, 5, y);
        EXPECT_EQ(GetFocus(), editor->GetHandle()) << "while the button is down";
        Release(list, 5, y);
        EXPECT_EQ(GetFocus(), editor->GetHandle());
        EXPECT_EQ(losses.Count(), 0);
      }
      EXPECT_FALSE(editor->ListShown());
      EXPECT_FALSE(editor->MRUDroppedDown());
      EXPECT_EQ(editor->GetText(), c.chosen);
    }
    Key(VK_ESCAPE);
    Key(VK_ESCAPE);
  }
}

// The wheel turned over the editor while its pick list is open moves neither the list nor
// the grid; over the list it scrolls the list.
TEST_F(GridEditorTest, AWheelOffTheOpenPickListMovesNothing) {
  for (const char* pick : {"Cherry", "Date", "Fig", "Grape", "Kiwi", "Lemon", "Mango", "Olive"})
    Col(0)->GetPickList()->Add(pick);
  TDBGridInplaceEdit* editor = Edit(0);
  AltKey(VK_DOWN);
  ASSERT_TRUE(editor->ListShown());
  TPopupListboxEh* list = editor->PickList();
  InputMouseWheel(-120, At(editor, 5, 5));
  Application->ProcessMessages();
  EXPECT_EQ(list->GetTopIndex(), 0) << "over the editor";
  EXPECT_EQ(data->GetRecNo(), 1);
  EXPECT_TRUE(editor->ListShown());
  InputMouseWheel(-120, At(list, 5, 5));
  Application->ProcessMessages();
  EXPECT_EQ(list->GetTopIndex(), 1) << "over the list";
}

TEST_F(GridEditorTest, EscapeRestoresTheTextTheListFound) {
  TDBGridInplaceEdit* editor = Edit(0);
  AltKey(VK_DOWN);
  Key(VK_DOWN);
  Key(VK_DOWN);
  ASSERT_EQ(editor->GetText(), "Banana");
  Key(VK_ESCAPE);
  EXPECT_FALSE(editor->ListShown());
  EXPECT_EQ(editor->GetText(), "Apple");
  EXPECT_TRUE(editor->IsEditVisible()) << "the first Escape only closes the list";
}

TEST_F(GridEditorTest, APressOnAControlWithoutFocusClosesTheList) {
  auto* tool = new TSpeedButton(form.get());
  tool->SetParent(form.get());
  tool->SetBounds(10, 230, 40, 20);
  TDBGridInplaceEdit* editor = Edit(0);
  AltKey(VK_DOWN);
  ASSERT_TRUE(editor->ListShown());
  ClickAt(editor->PickList(), 5, 2);
  ASSERT_FALSE(editor->ListShown()) << "a click in the list takes the entry";
  AltKey(VK_DOWN);
  ASSERT_TRUE(editor->ListShown());
  ClickAt(tool, 20, 10);
  EXPECT_FALSE(editor->ListShown());
  EXPECT_EQ(editor->GetText(), "Apple");
}

TEST_F(GridEditorTest, TypingCompletesFromThePickList) {
  TDBGridInplaceEdit* editor = Edit(0);
  editor->SelectAll();
  InputText(u"apr");
  Application->ProcessMessages();
  EXPECT_EQ(editor->GetText(), "Apricot");
  EXPECT_EQ(editor->GetSelStart(), 3);
  EXPECT_EQ(editor->GetSelLength(), 4) << "the completed part is selected";
  InputText(u"x");
  Application->ProcessMessages();
  EXPECT_EQ(editor->GetText(), "Aprx") << "a letter that begins no entry is typed as it is";
}

TEST_F(GridEditorTest, CalendarChoosesTheDayAndKeepsTheTime) {
  TDBGridInplaceEdit* editor = Edit(1);
  ASSERT_EQ(editor->GetCellStyle(), cesDateCalendar);
  AltKey(VK_DOWN);
  ASSERT_TRUE(editor->ListShown());
  TPopupMonthCalendarEh* calendar = editor->Calendar();
  EXPECT_TRUE(IsWindowVisible(calendar->GetHandle()));
  EXPECT_EQ(static_cast<Integer>(calendar->GetDate()), static_cast<Integer>(EncodeDate(2020, 1, 1)));
  calendar->SetDate(EncodeDate(2024, 5, 2));
  const Integer caret = editor->GetSelStart();
  Key(VK_RIGHT);
  EXPECT_EQ(editor->GetSelStart(), caret) << "Right moves the calendar, not the caret";
  Key(VK_RETURN);
  EXPECT_FALSE(editor->ListShown());
  Post();
  data->First();
  EXPECT_DOUBLE_EQ(data->FieldByName("Day")->GetAsDateTime(), EncodeDate(2024, 5, 3) + EncodeTime(12, 30, 0, 0));
}

// A click inside a drop-down acts on it: the editor keeps the focus meanwhile, the click
// reaches no window beneath, and the current cell stays.
TEST_F(GridEditorTest, AClickOnACalendarDayTakesTheDay) {
  TDBGridInplaceEdit* editor = Edit(1);
  AltKey(VK_DOWN);
  TPopupMonthCalendarEh* calendar = editor->Calendar();
  ASSERT_TRUE(editor->ListShown());
  POINT day{-1, -1};
  for (int y = 0; y < calendar->GetClientHeight() && day.x < 0; ++y)
    for (int x = 0; x < calendar->GetClientWidth() && day.x < 0; ++x) {
      MCHITTESTINFO hit{};
      hit.pt = POINT{x, y};
      SendMessage(calendar->GetHandle(), MCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
      if (hit.uHit == MCHT_CALENDARDATE && hit.st.wMonth == 1 && hit.st.wDay == 15) day = hit.pt;
    }
  ASSERT_GE(day.x, 0);
  ClickAt(calendar, day.x, day.y);
  EXPECT_FALSE(editor->ListShown());
  EXPECT_EQ(GetFocus(), editor->GetHandle());
  EXPECT_EQ(grid->GetCurrentColumnIndex(), 1);
  Post();
  data->First();
  EXPECT_DOUBLE_EQ(data->FieldByName("Day")->GetAsDateTime(), EncodeDate(2020, 1, 15) + EncodeTime(12, 30, 0, 0));
}

TEST_F(GridEditorTest, ClicksOnTheCalculatorsKeysTypeAndAccept) {
  Col(2)->SetButtonStyle(cbsDropDown);
  TDBGridInplaceEdit* editor = Edit(2);
  AltKey(VK_DOWN);
  TPopupCalculatorEh* calculator = editor->Calculator();
  ASSERT_NE(calculator, nullptr);
  ASSERT_TRUE(editor->ListShown());
  auto press = [&](const char* name) {
    TSpeedButtonEh* key = calculator->Key(name);
    ASSERT_NE(key, nullptr) << name;
    ClickAt(key, key->GetWidth() / 2, key->GetHeight() / 2);
  };
  auto* display = dynamic_cast<TWinControl*>(calculator->FindComponent("Panel1"));
  ASSERT_NE(display, nullptr);
  EXPECT_TRUE(display->HandleAllocated() && IsWindowVisible(display->GetHandle())) << "the display shows";
  EXPECT_EQ(calculator->DisplayText(), "3");
  press("SpeedButton1");  // 7
  press("SpeedButton13");  // +
  press("SpeedButton6");  // 2
  EXPECT_EQ(calculator->DisplayText(), "2");
  EXPECT_TRUE(editor->ListShown());
  EXPECT_EQ(GetFocus(), editor->GetHandle());
  press("spEqual");  // = shows 9, and turns to Ok
  press("spEqual");
  EXPECT_FALSE(editor->ListShown());
  EXPECT_EQ(editor->GetText(), "9");
  Post();
  data->First();
  EXPECT_EQ(data->FieldByName("Qty")->GetAsInteger(), 9);
}

TEST_F(GridEditorTest, ColumnButtonsSitRightOfTheBuiltInOne) {
  TEditButtonEh* wide = Col(0)->GetEditButtons()->Add();
  wide->SetVisible(true);
  wide->SetWidth(30);
  wide->SetStyle(ebsEllipsisEh);
  wide->SetShortCut(ShortCut('B', ssCtrl));
  Integer clicks = 0;
  wide->OnClick = [&](TObject*, bool& handled) {
    ++clicks;
    handled = true;
  };
  TEditButtonEh* hidden = Col(0)->GetEditButtons()->Add();
  hidden->SetVisible(false);
  TDBGridInplaceEdit* editor = Edit(0);
  ASSERT_EQ(editor->ColumnButtons().size(), 2u);
  TEditButtonControlEh* control = editor->ColumnButtons()[0];
  TEditButtonControlEh* builtIn = editor->BuiltInButton();
  EXPECT_EQ(control->GetLeft() + 30, editor->GetClientWidth());
  EXPECT_EQ(builtIn->GetLeft() + builtIn->GetWidth(), control->GetLeft());
  EXPECT_FALSE(editor->ColumnButtons()[1]->GetVisible());
  EXPECT_EQ(editor->ButtonAreaWidth(), builtIn->GetWidth() + 30);
  RECT text{};
  SendMessage(editor->GetHandle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&text));
  EXPECT_EQ(text.right, editor->GetWidth() - 2 - editor->ButtonAreaWidth()) << "the text stops before the buttons";
  ClickAt(control, 15, control->GetHeight() / 2);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(editor->ListShown()) << "a column button does not open the list";
  InputKey(VK_CONTROL, true, MOD_CONTROL_KEY);
  Key('B', MOD_CONTROL_KEY);
  InputKey(VK_CONTROL, false);
  Application->ProcessMessages();
  EXPECT_EQ(clicks, 2) << "the button's shortcut clicks it";
}

// Every button of the cell editor shows its active face, whatever the themes and the grid's
// flatness; a column button the column disabled stays disabled.
TEST_F(GridEditorTest, TheEditorsButtonsAreActive) {
  TEditButtonEh* on = Col(0)->GetEditButtons()->Add();
  on->SetStyle(ebsEllipsisEh);
  TEditButtonEh* off = Col(0)->GetEditButtons()->Add();
  off->SetEnabled(false);
  struct Case {
    bool themes, flat;
  } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "themes " << c.themes << ", flat " << c.flat);
    SetThemesEnabled(c.themes);
    grid->SetFlat(c.flat);
    grid->SetEditorMode(false);
    Application->ProcessMessages();
    TDBGridInplaceEdit* editor = Edit(0);
    ASSERT_EQ(editor->ColumnButtons().size(), 2u);
    TEditButtonControlEh* builtIn = editor->BuiltInButton();
    EXPECT_TRUE(builtIn->GetActive());
    EXPECT_TRUE(builtIn->GetEnabled());
    EXPECT_TRUE(editor->ColumnButtons()[0]->GetActive());
    EXPECT_TRUE(editor->ColumnButtons()[0]->GetEnabled());
    EXPECT_TRUE(editor->ColumnButtons()[1]->GetActive());
    EXPECT_FALSE(editor->ColumnButtons()[1]->GetEnabled());
    for (TShape* separator : editor->Separators()) EXPECT_EQ(separator->GetPen()->GetColor(), clBtnFace);
  }
  SetThemesEnabled(true);
}

// The editor's buttons are opaque, so the editor paints nothing under them: each button
// paints its whole face itself. A glyph with transparent rows, drawn one pixel lower while
// pressed, leaves no trace of that after the release, in every look.
TEST_F(GridEditorTest, TheEditorsButtonsAreOpaqueAndLeaveNoTraceOfAPress) {
  TEditButtonEh* button = Col(0)->GetEditButtons()->Add();
  button->SetStyle(ebsGlyphEh);
  button->SetWidth(20);
  TBitmap glyph;
  glyph.SetWidth(6);
  glyph.SetHeight(6);
  glyph.GetCanvas()->GetBrush()->SetColor(clFuchsia);  // the bottom-left colour: transparent
  glyph.GetCanvas()->FillRect(TRect{0, 0, 6, 6});
  glyph.GetCanvas()->GetBrush()->SetColor(clBlue);
  glyph.GetCanvas()->FillRect(TRect{0, 2, 6, 4});
  button->SetGlyph(&glyph);
  struct Case {
    bool themes, flat;
  } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "themes " << c.themes << ", flat " << c.flat);
    SetThemesEnabled(c.themes);
    grid->SetFlat(c.flat);
    grid->SetEditorMode(false);
    Application->ProcessMessages();
    TDBGridInplaceEdit* editor = Edit(0);
    ASSERT_EQ(editor->ColumnButtons().size(), 1u);
    TEditButtonControlEh* control = editor->ColumnButtons()[0];
    EXPECT_TRUE(editor->BuiltInButton()->GetControlStyle() & csOpaque);
    EXPECT_TRUE(control->GetControlStyle() & csOpaque);
    const auto face = [&] {
      std::vector<COLORREF> pixels;
      for (Integer y = 0; y < control->GetHeight(); ++y)
        for (Integer x = 0; x < control->GetWidth(); ++x) pixels.push_back(PixelOf(control, x, y));
      return pixels;
    };
    ClickAt(control, control->GetWidth() / 2, control->GetHeight() / 2);
    const std::vector<COLORREF> afterPress = face();
    InvalidateRect(editor->GetHandle(), nullptr, TRUE);
    UpdateWindow(editor->GetHandle());
    EXPECT_EQ(afterPress, face()) << "the released button shows what a fresh paint shows";
    grid->SetEditorMode(false);
  }
  SetThemesEnabled(true);
}

// The text rectangle of a flat grid's editor leaves its bottom line free, unless the text
// would then be lower than the font: then it takes that line too. A raised grid's editor
// has no line left to give.
TEST_F(GridEditorTest, AShortEditorsTextTakesTheLineAFlatGridLeavesFree) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, Col(2)->GetFont()->GetHandle());
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  DeleteDC(dc);
  const Integer font = tm.tmHeight;
  struct Case {
    bool flat;
    Integer height;  // the editor's, as the row's
    Integer textTop, textBottom;
  };
  const Case cases[] = {
      {true, font, 1, font},           // two lines lower than the font: one is given back
      {true, font + 1, 1, font + 1},   // one line lower than the font
      {true, font + 2, 1, font + 1},   // as high as the font: the bottom line stays free
      {false, font + 1, 2, font + 1},  // no line below the text to give
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.flat << " " << c.height);
    grid->SetFlat(c.flat);
    grid->SetRowHeightEh(c.height);
    Application->ProcessMessages();
    TDBGridInplaceEdit* editor = Edit(2);
    ASSERT_EQ(editor->GetHeight(), c.height);
    RECT text{};
    SendMessage(editor->GetHandle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&text));
    EXPECT_EQ(text.left, 2);
    EXPECT_EQ(text.top, c.textTop);
    EXPECT_EQ(text.right, editor->GetWidth() - 2);
    EXPECT_EQ(text.bottom, c.textBottom);
    Key(VK_ESCAPE);
  }
}

// Each layout of the editor sets the built-in button's height: the buttons' width where a
// face that wide is less than half as high again as the editor, else the editor's height;
// and it takes from the queue a layout request still waiting for the editor.
TEST_F(GridEditorTest, ALayoutSetsTheBuiltInButtonHeightAndTakesAQueuedLayout) {
  struct Case {
    Integer height;
    bool buttonsWidth;  // the height is the buttons' width, else the editor's
  };
  for (const Case& c : {Case{16, false}, Case{60, true}}) {
    const Integer height = c.height;
    SCOPED_TRACE(height);
    grid->SetRowHeightEh(height);
    Application->ProcessMessages();
    TDBGridInplaceEdit* editor = Edit(0);
    ASSERT_EQ(editor->GetHeight(), height);
    const Integer width = editor->ButtonAreaWidth();
    ASSERT_TRUE(width > 11 && width < 40) << width;
    EXPECT_EQ(editor->BuiltInButtonHeight(), c.buttonsWidth ? width : height);
    PostMessage(editor->GetHandle(), WM_EDITRECT_PENDING_EH, 0, 0);
    editor->UpdateEditRect();
    MSG queued;
    EXPECT_FALSE(PeekMessage(&queued, editor->GetHandle(), WM_EDITRECT_PENDING_EH, WM_EDITRECT_PENDING_EH, PM_NOREMOVE));
    Key(VK_ESCAPE);
  }
}

// Until its first layout, an editor's window reserves the width of one built-in button: a
// scroll bar's width, or a flat button's and its separator on a flat grid.
TEST_F(GridEditorTest, ANewEditorsWindowReservesOneButtonsWidth) {
  struct Case {
    bool flat;
    Integer width;
  } cases[] = {{false, GetSystemMetrics(SM_CXVSCROLL)}, {true, DefaultFlatEditButtonWidth() + 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flat);
    grid->SetFlat(c.flat);
    auto* editor = new TDBGridInplaceEdit(grid);
    editor->SetGrid(grid);
    editor->SetVisible(false);
    editor->SetParent(grid);
    editor->HandleNeeded();
    EXPECT_EQ(editor->ButtonAreaWidth(), c.width);
    delete editor;
  }
}

TEST_F(GridEditorTest, AColumnButtonsMenuHangsFromItsBottomEdge) {
  struct NotingMenu : TPopupMenu {
    using TPopupMenu::TPopupMenu;
    void Popup(Integer x, Integer y) override {
      at = TPoint{x, y};
      ++shown;
    }
    TPoint at{};
    Integer shown = 0;
  };
  auto* menu = new NotingMenu(form.get());
  menu->SetAlignment(paRight);
  TEditButtonEh* button = Col(2)->GetEditButtons()->Add();
  button->SetVisible(true);
  button->DropdownMenu = menu;
  TDBGridInplaceEdit* editor = Edit(2);
  TEditButtonControlEh* control = editor->ColumnButtons()[0];
  ClickAt(control, 3, 3);
  EXPECT_EQ(menu->shown, 1);
  EXPECT_EQ(menu->at, control->ClientToScreen(TPoint{control->GetWidth(), control->GetHeight()}));
  EXPECT_FALSE(control->GetHeldDown());
  bool handled = true;
  button->OnDown = [&](TObject*, bool, bool&, bool& h) { h = handled; };
  ClickAt(control, 3, 3);
  EXPECT_EQ(menu->shown, 1) << "a press its OnDown handled shows no menu";
}

TEST_F(GridEditorTest, TypingWhileTheListIsOpenStaysWithTheEditor) {
  TDBGridInplaceEdit* editor = Edit(0);
  AltKey(VK_DOWN);
  ASSERT_TRUE(editor->ListShown());
  editor->SelectAll();
  InputText(u"b");
  Application->ProcessMessages();
  EXPECT_EQ(editor->GetText(), "Banana") << "the character completes in the editor";
  EXPECT_EQ(editor->PickList()->GetItemIndex(), 2) << "and the open list follows";
  EXPECT_TRUE(editor->ListShown());
}

TEST_F(GridEditorTest, AutoDropDownOpensTheListAtTheFirstCharacter) {
  Col(0)->SetAutoDropDown(true);
  TDBGridInplaceEdit* editor = Edit(0);
  ASSERT_FALSE(editor->ListShown());
  editor->SelectAll();
  InputText(u"b");
  Application->ProcessMessages();
  EXPECT_TRUE(editor->ListShown());
  EXPECT_EQ(editor->GetText(), "Banana");
  EXPECT_EQ(editor->PickList()->GetItemIndex(), 2);
}

TEST_F(GridEditorTest, RecentlyUsedTextsDropDownWhileTyping) {
  Col(0)->GetPickList()->Clear();
  TDBGridInplaceEdit* editor = TypeAmongRecentTexts({"Berlin", "Bern", "Paris"});
  ASSERT_TRUE(editor->MRUDroppedDown());
  TMRUListboxEh* box = editor->MRUListBox();
  EXPECT_TRUE(IsWindowVisible(box->GetHandle()));
  EXPECT_EQ(box->GetItems()->Count(), 2);
  EXPECT_EQ(box->GetVisibleRows(), 2);
  RECT cell{}, list{};
  GetWindowRect(editor->GetHandle(), &cell);
  GetWindowRect(box->GetHandle(), &list);
  EXPECT_EQ(list.top, cell.bottom) << "under the cell";
  Key(VK_DOWN);
  EXPECT_EQ(box->GetItemIndex(), 0);
  Key(VK_RETURN);
  EXPECT_FALSE(editor->MRUDroppedDown());
  EXPECT_EQ(editor->GetText(), "Berlin");
  EXPECT_TRUE(editor->IsEditVisible()) << "Enter went to the list, not to the grid";
  editor->SetSelStart(3);
  editor->SetSelLength(3);
  Key(VK_DELETE);
  ASSERT_TRUE(editor->MRUDroppedDown()) << "Ber again";
  for (int i = 0; i < 3; ++i) Key(VK_BACK);
  EXPECT_EQ(editor->GetText(), "");
  EXPECT_FALSE(editor->MRUDroppedDown()) << "erasing the text closes it";
  Key(VK_BACK);
  ASSERT_TRUE(editor->MRUDroppedDown()) << "Backspace in the empty cell offers every text";
  EXPECT_EQ(editor->MRUListBox()->GetItems()->Count(), 3);
}

TEST_F(GridEditorTest, ResizingTheRecentlyUsedTextsKeepsTheirRows) {
  Col(0)->GetPickList()->Clear();
  TMRUListEh* mru = Col(0)->GetMRUList();
  mru->Rows = 2;
  TDBGridInplaceEdit* editor = TypeAmongRecentTexts({"Berlin", "Bern", "Bergen"});
  ASSERT_TRUE(editor->MRUDroppedDown());
  TMRUListboxEh* list = editor->MRUListBox();
  ASSERT_EQ(list->GetVisibleRows(), 2);
  ASSERT_TRUE(list->Grip()->GripVisible());
  const POINT to = At(list->Grip(), 3, 3 + list->GetItemHeight());
  Press(list->Grip(), 3, 3);
  InputMouseMove(to);
  InputMouseButton(MouseButton::Left, false, to);
  Application->ProcessMessages();
  EXPECT_EQ(mru->Rows, 3);
  EXPECT_EQ(mru->Width, list->GetWidth());
}

TEST_F(GridEditorTest, OpeningTheListClosesTheRecentlyUsedTexts) {
  TDBGridInplaceEdit* editor = TypeAmongRecentTexts({"Berlin", "Bern"});
  ASSERT_TRUE(editor->MRUDroppedDown());
  AltKey(VK_DOWN);
  EXPECT_TRUE(editor->ListShown());
  EXPECT_FALSE(editor->MRUDroppedDown());
  EXPECT_FALSE(IsWindowVisible(editor->MRUListBox()->GetHandle()));
}

TEST_F(GridEditorTest, KeyPickListTakesOnlyEntries) {
  for (const char* pick : {"three", "four"}) Col(2)->GetPickList()->Add(pick);
  for (const char* key : {"3", "4"}) Col(2)->GetKeyList()->Add(key);
  TDBGridInplaceEdit* editor = Edit(2);
  ASSERT_EQ(editor->GetText(), "three");
  editor->SetSelStart(5);
  Key(VK_BACK);
  EXPECT_EQ(editor->GetText(), "three") << "Backspace only steps back";
  EXPECT_EQ(editor->GetSelStart(), 4);
  editor->SetSelStart(0);
  editor->SetSelLength(2);
  Key(VK_DELETE);
  EXPECT_EQ(editor->GetText(), "three") << "part of a list value cannot be deleted";
  editor->SelectAll();
  InputText(u"fx");
  Application->ProcessMessages();
  EXPECT_EQ(editor->GetText(), "four") << "f completes, x begins no entry and is dropped";
  EXPECT_EQ(editor->GetSelStart(), 1);
  editor->SelectAll();
  Key(VK_DELETE);
  EXPECT_EQ(editor->GetText(), "") << "the whole value goes at once";
  Post();
  data->First();
  EXPECT_TRUE(data->FieldByName("Qty")->IsNull());
}

// A double-byte character is matched whole: 备 shares its lead byte with 北京 but begins no
// entry, so it changes nothing.
TEST_F(GridEditorTest, ADoubleByteCharacterCompletesAsAWhole) {
  for (const char* pick : {"北京", "上海"}) Col(2)->GetPickList()->Add(pick);
  for (const char* key : {"4", "3"}) Col(2)->GetKeyList()->Add(key);
  TDBGridInplaceEdit* editor = Edit(2);
  ASSERT_EQ(editor->GetText(), "上海");
  editor->SelectAll();
  InputText(u"备");
  Application->ProcessMessages();
  EXPECT_EQ(editor->GetText(), "上海");
  InputText(u"北");
  Application->ProcessMessages();
  EXPECT_EQ(editor->GetText(), "北京");
  EXPECT_EQ(editor->GetSelStart(), 2) << "the caret after the whole character";
}

TEST_F(GridEditorTest, PastingKeepsTheCharactersTheColumnTakes) {
  TDBGridInplaceEdit* editor = Edit(2);
  Clipboard()->SetAsText("12ab");
  editor->SelectAll();
  SendMessage(editor->GetHandle(), WM_PASTE, 0, 0);
  EXPECT_EQ(editor->GetText(), "12");
  EXPECT_EQ(editor->GetSelStart(), 2);
  for (const char* pick : {"three", "four"}) Col(2)->GetPickList()->Add(pick);
  for (const char* key : {"3", "4"}) Col(2)->GetKeyList()->Add(key);
  Key(VK_ESCAPE);
  Key(VK_ESCAPE);
  editor = Edit(2);
  Clipboard()->SetAsText("fo");
  editor->SelectAll();
  SendMessage(editor->GetHandle(), WM_PASTE, 0, 0);
  EXPECT_EQ(editor->GetText(), "four") << "a key-pick-list column completes the pasted text";
}

// A clipboard without text (emptied, or holding only a picture) pastes nothing: Shift+Insert
// and Ctrl+V leave the cell's text and the field as they were.
TEST_F(GridEditorTest, PastingWithoutTextOnTheClipboardChangesNothing) {
  TDBGridInplaceEdit* editor = Edit(0);
  OpenClipboard(nullptr);
  EmptyClipboard();
  CloseClipboard();
  Key(VK_INSERT, MOD_SHIFT_KEY);
  Key('V', MOD_CONTROL_KEY);
  EXPECT_EQ(editor->GetText(), "Apple");
  EXPECT_FALSE(data->GetModified());
  Post();
  data->First();
  EXPECT_EQ(data->FieldByName("Name")->GetAsString(), "Apple");
}

// A paste keeps to the field's size as typing does, cutting before a character that would
// not fit whole; what is shown is what the field keeps.
TEST_F(GridEditorTest, APasteStopsAtTheEditorsLimitInWholeCharacters) {
  Col(0)->GetPickList()->Clear();
  struct Case {
    Integer selStart, selLength;  // of "Apple"
    const char* pasted;
    const char* shown;
  };
  const Case cases[] = {
      {0, 5, "qqqqqqqqqqqqqqqqqqqqqqqqq", "qqqqqqqqqqqqqqqqqqqq"},
      {0, 5, "a张三张三张三张三张三张", "a张三张三张三张三张"},
      {1, 2, "0123456789abcdefghij", "A0123456789abcdefgle"},
      {5, 0, "1234567890123456", "Apple123456789012345"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pasted);
    TDBGridInplaceEdit* editor = Edit(0);
    ASSERT_EQ(editor->GetText(), "Apple");
    Clipboard()->SetAsText(c.pasted);
    editor->SetSelStart(c.selStart);
    editor->SetSelLength(c.selLength);
    SendMessage(editor->GetHandle(), WM_PASTE, 0, 0);
    EXPECT_EQ(editor->GetText(), c.shown);
    Post();
    data->First();
    EXPECT_EQ(data->FieldByName("Name")->GetAsString(), c.shown);
    data->Edit();
    data->FieldByName("Name")->SetAsString("Apple");
    data->Post();
  }
}

TEST_F(GridEditorTest, APressReleasedOffTheButtonLetsTheNextClickClose) {
  TDBGridInplaceEdit* editor = Edit(0);
  TEditButtonControlEh* button = editor->BuiltInButton();
  Press(button, button->GetWidth() / 2, button->GetHeight() / 2);
  ASSERT_TRUE(editor->ListShown());
  Release(button, -30, button->GetHeight() / 2);
  ASSERT_TRUE(editor->ListShown());
  ClickButton(editor);
  EXPECT_FALSE(editor->ListShown()) << "the click after a release elsewhere closes the list";
}

TEST_F(GridEditorTest, ADoubleClickInTheEditorStepsADblClickNextValColumn) {
  Integer gridDoubles = 0;
  grid->OnDblClick = [&](TObject*) { ++gridDoubles; };
  Col(2)->SetDblClickNextVal(true);
  TDBGridInplaceEdit* editor = Edit(2);
  ASSERT_EQ(editor->GetText(), "3");
  ClickAt(editor, 5, editor->GetHeight() / 2);
  ClickAt(editor, 5, editor->GetHeight() / 2);
  EXPECT_EQ(editor->GetText(), "4");
  EXPECT_EQ(gridDoubles, 0) << "the double click stays in the editor";
}

TEST_F(GridEditorTest, UpDownButtonStepsAndCalculatorComputes) {
  Col(2)->SetButtonStyle(cbsUpDown);
  TDBGridInplaceEdit* editor = Edit(2);
  ASSERT_EQ(editor->GetCellStyle(), cesUpDown);
  TEditButtonControlEh* button = editor->BuiltInButton();
  ClickAt(button, button->GetWidth() / 2, 2);
  EXPECT_EQ(editor->GetText(), "4") << "the top arrow steps up";
  Key(VK_ESCAPE);
  Key(VK_ESCAPE);
  Col(2)->SetButtonStyle(cbsDropDown);
  editor = Edit(2);
  ASSERT_EQ(editor->GetCellStyle(), cesDropDown);
  AltKey(VK_DOWN);
  ASSERT_TRUE(editor->ListShown());
  InputText(u"6*7");
  Application->ProcessMessages();
  EXPECT_EQ(editor->GetText(), "3") << "the calculator takes the characters while open";
  Key(VK_RETURN);
  Key(VK_RETURN);
  Application->ProcessMessages();
  EXPECT_FALSE(editor->ListShown());
  EXPECT_EQ(editor->GetText(), "42");
}

// The up-down button steps by the column's Increment from the text in the editor, and runs
// through a list's entries from the bottom up with its top arrow.
// A press on the up-down button steps the value under the pressed button: the editor stays
// shown and focused, and the release completes the click that the column hears.
TEST_F(GridEditorTest, AnUpDownClickStepsAndReachesTheColumn) {
  Col(2)->SetButtonStyle(cbsUpDown);
  std::string events;
  Col(2)->OnEditButtonDown = [&](TObject*, bool top, bool&, bool&) { events += top ? "down(top);" : "down(bottom);"; };
  Col(2)->OnEditButtonClick = [&](TObject*, bool&) { events += "click;"; };
  TDBGridInplaceEdit* editor = Edit(2);
  TEditButtonControlEh* button = editor->BuiltInButton();
  Press(button, button->GetWidth() / 2, 2);
  EXPECT_EQ(editor->GetText(), "4");
  EXPECT_TRUE(editor->IsEditVisible()) << "while the button is down";
  EXPECT_EQ(GetFocus(), editor->GetHandle());
  Release(button, button->GetWidth() / 2, 2);
  EXPECT_EQ(events, "down(top);click;");
  EXPECT_TRUE(editor->IsEditVisible());
  EXPECT_EQ(GetFocus(), editor->GetHandle());
}

TEST_F(GridEditorTest, UpDownButtonStepsByIncrementFromTheTypedText) {
  struct Case {
    const char* what;
    Integer col;
    long double increment;
    const char16_t* typed;  // nullptr: the field's text as loaded
    bool top;
    const char* expected;
  };
  const Case cases[] = {
      {"from the typed text", 2, 1, u"7", true, "8"},
      {"up by the increment", 2, 5, nullptr, true, "8"},
      {"down by the increment", 2, 5, nullptr, false, "-2"},
      {"the top arrow goes to the entry above", 0, 1, nullptr, true, "Banana"},
      {"the bottom arrow to the entry below", 0, 1, nullptr, false, "Apricot"},
  };
  for (const Case& c : cases) {
    Col(c.col)->SetButtonStyle(cbsUpDown);
    Col(c.col)->Increment = c.increment;
    TDBGridInplaceEdit* editor = Edit(c.col);
    ASSERT_EQ(editor->GetCellStyle(), cesUpDown) << c.what;
    if (c.typed != nullptr) {
      editor->SelectAll();
      InputText(c.typed);
      Application->ProcessMessages();
    }
    TEditButtonControlEh* button = editor->BuiltInButton();
    ClickAt(button, button->GetWidth() / 2, c.top ? 2 : button->GetHeight() - 3);
    EXPECT_EQ(editor->GetText(), c.expected) << c.what;
    Key(VK_ESCAPE);
    Key(VK_ESCAPE);
    data->Cancel();
    data->First();
    Col(c.col)->SetButtonStyle(cbsAuto);
    Col(c.col)->Increment = 1;
  }
}

// The calculator starts from the number typed: a text that is no number is reported, not
// silently taken as 0 (which accepting would then write over it).
TEST_F(GridEditorTest, TheCalculatorRefusesATextThatIsNoNumber) {
  Col(2)->SetButtonStyle(cbsDropDown);
  TDBGridInplaceEdit* editor = Edit(2);
  editor->SelectAll();
  InputText(u"1-2");
  Application->ProcessMessages();
  ASSERT_EQ(editor->GetText(), "1-2");
  AnsiString reported;
  Application->OnException = [&](TObject*, Exception& e) { reported = e.Message; };
  AltKey(VK_DOWN);
  Application->OnException = nullptr;
  EXPECT_NE(reported.find("1-2"), AnsiString::npos) << reported;
  EXPECT_FALSE(editor->ListShown());
  EXPECT_EQ(editor->GetText(), "1-2");
}

TEST_F(GridEditorTest, CtrlEnterDropsTheCalculatorOfANumberDown) {
  Integer clicks = 0;
  grid->OnEditButtonClick = [&](TObject*) { ++clicks; };
  Col(2)->SetButtonStyle(cbsDropDown);
  TDBGridInplaceEdit* editor = Edit(2);
  ASSERT_EQ(editor->GetCellStyle(), cesDropDown);
  InputKey(VK_CONTROL, true, MOD_CONTROL_KEY);
  Key(VK_RETURN, MOD_CONTROL_KEY);
  InputKey(VK_CONTROL, false);
  Application->ProcessMessages();
  EXPECT_TRUE(editor->ListShown());
  EXPECT_EQ(clicks, 0) << "the list takes the key before the button";
  EXPECT_EQ(editor->GetText(), "3") << "no line feed typed";
}

}  // namespace

namespace {

// A cell's own read-only state, set or cleared by the column's cell hook for the editor,
// decides whether typing reaches the cell: the hook overrides the column either way.
TEST_F(GridEditorTest, TheCellHookDecidesWhetherTheEditorTakesTyping) {
  data->AppendRecord({Variant("Cherry"), VarFromDateTime(kNoon), Variant(5)});
  Col(0)->GetPickList()->Clear();
  struct Case {
    const char* name;
    Integer col;
    bool columnReadOnly;
    const char* typed;
    const char* before[3];
    const char* after[3];
  };
  const Case cases[] = {
      {"a read-only column opened for the second record", 0, true, "Z", {"Apple", "Banana", "Cherry"},
       {"Apple", "Z", "Cherry"}},
      {"a writable column closed for the second record", 2, false, "9", {"3", "4", "5"}, {"9", "4", "9"}},
  };
  for (const Case& c : cases) {
    Col(c.col)->SetReadOnly(c.columnReadOnly);
    const bool secondReadOnly = !c.columnReadOnly;
    Col(c.col)->SetOnGetCellParams([this, secondReadOnly](TObject*, bool editMode, TColCellParamsEh* params) {
      if (editMode && data->GetRecNo() == 2) params->ReadOnly = secondReadOnly;
    });
    const char* fieldName = c.col == 0 ? "Name" : "Qty";
    for (Integer rec = 1; rec <= 3; ++rec) {
      data->SetRecNo(rec);
      Application->ProcessMessages();
      TDBGridInplaceEdit* editor = Edit(c.col);
      ASSERT_NE(editor, nullptr);
      EXPECT_EQ(editor->GetText(), c.before[rec - 1]) << c.name << ", record " << rec;
      editor->SelectAll();
      InputText(std::u16string(c.typed, c.typed + 1));
      Application->ProcessMessages();
      EXPECT_EQ(editor->GetText(), c.after[rec - 1]) << c.name << ", record " << rec;
      Key(VK_RETURN);
      if (data->State() != dsBrowse) data->Post();
      EXPECT_EQ(data->FieldByName(fieldName)->GetAsString(), c.after[rec - 1]) << c.name << ", record " << rec;
      Key(VK_ESCAPE);
    }
    Col(c.col)->SetOnGetCellParams(nullptr);
    Col(c.col)->SetReadOnly(false);
  }
}

}  // namespace

namespace {

// A cell the hook opens in a read-only column takes a paste as it takes typing; over a data
// set that refuses changes it stays refused, the refusal said once, not failed key by key.
TEST_F(GridEditorTest, ACellTheHookOpensTakesAPasteButNotAReadOnlyDataSetsRecord) {
  Col(2)->SetReadOnly(true);
  Col(2)->SetOnGetCellParams([this](TObject*, bool editMode, TColCellParamsEh* params) {
    if (editMode && data->GetRecNo() == 2) params->ReadOnly = false;
  });
  auto paste = [&] {
    InputKey(VK_CONTROL, true, MOD_CONTROL_KEY);
    Key('V', MOD_CONTROL_KEY);
    InputKey(VK_CONTROL, false);
    Application->ProcessMessages();
  };
  Clipboard()->SetAsText("55");
  data->SetRecNo(2);
  Application->ProcessMessages();
  TDBGridInplaceEdit* editor = Edit(2);
  ASSERT_NE(editor, nullptr);
  editor->SelectAll();
  paste();
  EXPECT_EQ(editor->GetText(), "55");
  Key(VK_ESCAPE);
  Key(VK_ESCAPE);
  Application->ProcessMessages();
  ASSERT_EQ(data->State(), dsBrowse);

  std::vector<AnsiString> errors;
  Application->OnException = [&](TObject*, Exception& e) { errors.push_back(e.Message); };
  data->ReadOnly = true;
  source->SetEnabled(false);
  source->SetEnabled(true);
  grid->SetFocus();
  data->SetRecNo(2);
  Application->ProcessMessages();
  editor = Edit(2);
  ASSERT_NE(editor, nullptr);
  InputText(u"8");
  InputText(u"9");
  paste();
  Key(VK_BACK);
  Application->OnException = nullptr;
  EXPECT_EQ(editor->GetText(), "4");
  EXPECT_EQ(data->State(), dsBrowse);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], data->ReadOnlyText());
  data->ReadOnly = false;
}

}  // namespace

// A column button's shortcut is the last the editor tries, after the grid's own shortcuts,
// and it also works while the column's list is open: the button is pressed and clicked.
TEST_F(GridEditorTest, AColumnButtonsShortcutComesAfterTheGridsAndWorksWithTheListOpen) {
  std::string log;
  TEditButtonEh* button = Col(0)->GetEditButtons()->Add();
  button->OnDown = [&](TObject*, bool, bool&, bool&) { log += "down "; };
  button->OnClick = [&](TObject*, bool& handled) {
    log += "click ";
    handled = true;
  };
  const TShowFindDialogProc findDialog = ShowFindDialogProc;
  ShowFindDialogProc = [&](TCustomDBGridEh*, const AnsiString& text, bool, const AnsiString&, bool) {
    log += "find(" + text + ") ";
  };
  grid->SetOptionsEh(grid->GetOptionsEh() | dghDialogFind);
  struct Case {
    const char* what;
    TShortCut shortCut;
    UINT key, modifiers;
    bool listOpen;
    const char* log;
  } cases[] = {
      {"the grid's find shortcut", ShortCut('F', ssCtrl), 'F', MOD_CONTROL_KEY, false, "find(pp) "},
      {"a shortcut of the button alone", ShortCut(VK_F3, 0), VK_F3, 0, false, "down click "},
      {"the list open", ShortCut(VK_F3, 0), VK_F3, 0, true, "down click "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    button->SetShortCut(c.shortCut);
    TDBGridInplaceEdit* editor = Edit(0);
    editor->SetSelStart(1);
    editor->SetSelLength(2);
    if (c.listOpen) AltKey(VK_DOWN);
    ASSERT_EQ(editor->ListShown(), c.listOpen);
    log.clear();
    Key(c.key, c.modifiers);
    EXPECT_EQ(log, c.log);
    Key(VK_ESCAPE);
    Key(VK_ESCAPE);
  }
  ShowFindDialogProc = findDialog;
}

// While the recently used texts are dropped down, a column without a list of its own sends
// Alt+Up and Alt+Down to them as plain Up and Down, and keeps Ctrl+Home and Ctrl+End for its
// text; a list column's editor sends Ctrl+Home and Ctrl+End to them and Alt+Up and Alt+Down
// to its own list.
TEST_F(GridEditorTest, TheRecentlyUsedTextsTakeTheirKeysByTheColumnsStyle) {
  struct Case {
    bool pickList;
    const char* what;
    UINT key, modifiers;
    Integer index;  // of the recently used texts after the key (Down chose 0 before it)
    bool dropped;
    Integer caret;  // 1 before the key
  } cases[] = {
      {false, "Alt+Down", VK_DOWN, MOD_ALT_KEY, 1, true, 1},
      {false, "Alt+Up", VK_UP, MOD_ALT_KEY, 0, true, 1},
      {false, "Ctrl+End", VK_END, MOD_CONTROL_KEY, 0, true, 3},
      {false, "Ctrl+Home", VK_HOME, MOD_CONTROL_KEY, 0, true, 0},
      {false, "Down", VK_DOWN, 0, 1, true, 1},
      {true, "Ctrl+End", VK_END, MOD_CONTROL_KEY, 2, true, 1},
      {true, "Home", VK_HOME, 0, 0, true, 0},
      {true, "Alt+Down", VK_DOWN, MOD_ALT_KEY, 0, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pickList ? "pick list " : "plain ") + c.what);
    Col(0)->GetPickList()->Clear();
    if (c.pickList)
      for (const char* pick : {"Xa", "Xb"}) Col(0)->GetPickList()->Add(pick);
    Col(0)->GetMRUList()->GetItems()->Clear();
    TDBGridInplaceEdit* editor = TypeAmongRecentTexts({"Berlin", "Bergen", "Bern"});
    ASSERT_TRUE(editor->MRUDroppedDown());
    Key(VK_DOWN);
    ASSERT_EQ(editor->MRUListBox()->GetItemIndex(), 0);
    editor->SetSelStart(1);
    editor->SetSelLength(0);
    Key(c.key, c.modifiers);
    EXPECT_EQ(data->GetRecNo(), 1) << "the key stayed with the editor";
    EXPECT_EQ(editor->MRUDroppedDown(), c.dropped);
    if (c.dropped) {
      EXPECT_EQ(editor->MRUListBox()->GetItemIndex(), c.index);
    }
    EXPECT_EQ(editor->GetSelStart(), c.caret);
    EXPECT_EQ(editor->GetText(), "Ber");
    Key(VK_ESCAPE);
    Key(VK_ESCAPE);
    Key(VK_ESCAPE);
    data->Cancel();
    data->First();
  }
}

// A press on the column's image beside the text, with any button, leaves the caret and the
// selection where they were; a press on the text places the caret.
TEST_F(GridEditorTest, APressOnTheImageLeavesTheCaret) {
  TImageList images(nullptr);
  images.SetSize(16, 16);
  Col(2)->SetImageList(&images);
  Col(2)->SetShowImageAndText(true);
  data->Edit();
  data->FieldByName("Qty")->SetAsInteger(12345);
  data->Post();
  TDBGridInplaceEdit* editor = Edit(2);
  ASSERT_EQ(editor->GetText(), "12345");
  struct Case {
    Integer x;
    MouseButton button;
    bool twice;
    Integer caret;
  } cases[] = {
      {3, MouseButton::Left, false, 3},   {12, MouseButton::Left, false, 3}, {3, MouseButton::Left, true, 3},
      {3, MouseButton::Right, false, 3},  {3, MouseButton::Middle, true, 3}, {24, MouseButton::Left, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << int(c.button) << " " << c.twice);
    editor->SetSelStart(3);
    editor->SetSelLength(0);
    ClickAt(editor, c.x, editor->GetHeight() / 2, c.button);
    if (c.twice) ClickAt(editor, c.x, editor->GetHeight() / 2, c.button);
    EXPECT_EQ(editor->GetSelStart(), c.caret);
    EXPECT_EQ(editor->GetSelLength(), 0);
    Advance(1000);
  }
}

// The column's OnFilterMatch hears each recently used text with the column as its sender.
TEST_F(GridEditorTest, TheRecentlyUsedTextsFilterHearsTheColumn) {
  Col(0)->GetPickList()->Clear();
  std::vector<TObject*> senders;
  Col(0)->GetMRUList()->OnFilterMatch = [&](TObject* sender, bool& accept) {
    senders.push_back(sender);
    accept = true;
  };
  TDBGridInplaceEdit* editor = TypeAmongRecentTexts({"Berlin", "Paris"});
  ASSERT_TRUE(editor->MRUDroppedDown());
  EXPECT_EQ(editor->MRUListBox()->GetItems()->Count(), 2) << "the filter decides";
  ASSERT_FALSE(senders.empty());
  for (TObject* sender : senders) EXPECT_EQ(sender, Col(0));
}

// A masked column offers its recently used texts too: a typed text that begins one drops
// them down, and blanking every position (the mask's empty text) closes them.
TEST_F(GridEditorTest, AMaskedColumnOffersItsRecentlyUsedTexts) {
  Col(0)->GetPickList()->Clear();
  Col(0)->SetEditMask("000-000;1;_");
  TMRUListEh* mru = Col(0)->GetMRUList();
  for (const char* text : {"123-456", "123-789", "555-000"}) mru->GetItems()->Add(text);
  mru->SetActive(true);
  TDBGridInplaceEdit* editor = Edit(0);
  editor->SelectAll();
  Key(VK_DELETE);
  EXPECT_FALSE(editor->MRUDroppedDown()) << "the empty text offers nothing";
  editor->SetSelStart(0);
  InputText(u"123456");
  Application->ProcessMessages();
  ASSERT_EQ(editor->GetText(), "123-456");
  ASSERT_TRUE(editor->MRUDroppedDown());
  EXPECT_EQ(editor->MRUListBox()->GetItems()->Count(), 1);
  editor->SelectAll();
  Key(VK_DELETE);
  EXPECT_FALSE(editor->MRUDroppedDown()) << "the mask's empty text closes them";
}

// The calendar opens on the cell's day every time: a day browsed to by keys and then
// cancelled is not what it shows, nor what Enter takes, at the next opening.
TEST_F(GridEditorTest, TheCalendarReopensOnTheCellsDay) {
  TDBGridInplaceEdit* editor = Edit(1);
  AltKey(VK_DOWN);
  ASSERT_TRUE(editor->ListShown());
  Key(VK_NEXT);
  Key(VK_ESCAPE);
  ASSERT_FALSE(editor->ListShown());
  AltKey(VK_DOWN);
  ASSERT_TRUE(editor->ListShown());
  SYSTEMTIME shown{};
  SendMessage(editor->Calendar()->GetHandle(), MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&shown));
  EXPECT_EQ(EncodeDate(shown.wYear, shown.wMonth, shown.wDay), EncodeDate(2020, 1, 1));
  Key(VK_RETURN);
  Post();
  data->First();
  EXPECT_DOUBLE_EQ(data->FieldByName("Day")->GetAsDateTime(), kNoon);
}

// Text typed into the editor and not yet posted survives a layout that a change of widths
// brings: a column's Width set from code, a grid resized with its widths fitted to it.
TEST_F(GridEditorTest, TypedTextSurvivesAChangeOfWidths) {
  struct Case {
    const char* name;
    bool autoFit;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"the edited column's Width", false, [&] { Col(2)->SetWidth(150); }},
      {"another column's Width", false, [&] { Col(0)->SetWidth(80); }},
      {"the grid resized with fitted widths", true, [&] { grid->SetWidth(360); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    grid->SetAutoFitColWidths(c.autoFit);
    Application->ProcessMessages();
    TDBGridInplaceEdit* editor = Edit(2);
    ASSERT_NE(editor, nullptr);
    editor->SelectAll();
    InputText(u"17");
    Application->ProcessMessages();
    ASSERT_EQ(editor->GetText(), "17");
    c.change();
    Application->ProcessMessages();
    EXPECT_EQ(Editor()->GetText(), "17");
    EXPECT_TRUE(grid->GetEditorMode());
    Key(VK_ESCAPE);
    Key(VK_ESCAPE);
    Application->ProcessMessages();
  }
}

// The editor wraps a column's text as its cell is painted: only when the cell is taller
// than a line of the column's own font, whatever the grid's font allows.
TEST_F(GridEditorTest, TheEditorWrapsOnlyWhenTheCellHoldsTwoLinesOfTheColumnsFont) {
  struct Case {
    Integer fontSize;  // 0: the grid's
    bool wrapped;
  };
  const Case cases[] = {{0, true}, {20, false}};
  grid->SetRowHeightEh(30);
  Col(0)->SetWordWrap(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fontSize);
    if (c.fontSize > 0) Col(0)->GetFont()->SetSize(c.fontSize);
    grid->SetCurrentColumnIndex(2);  // the editor reloads when it comes to the cell
    Application->ProcessMessages();
    TDBGridInplaceEdit* editor = Edit(0);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(grid->IsMultiLineRows());
    EXPECT_EQ(Col(0)->HeightExceedsLine(editor->GetHeight()), c.wrapped);
    EXPECT_EQ(editor->GetWrapText(), c.wrapped);
    Key(VK_ESCAPE);
    Key(VK_ESCAPE);
  }
}

// A press on the button the grid draws in a cell (at the cell's right edge, at its left edge
// in a right-to-left grid) opens the editor with its button under the press, and presses it:
// the pick list drops down at once.
TEST_F(GridEditorTest, APressOnACellsDrawnButtonPressesTheEditorsButton) {
  for (const TBiDiMode mode : {bdLeftToRight, bdRightToLeft}) {
    SCOPED_TRACE(mode == bdLeftToRight ? "left to right" : "right to left");
    grid->SetBiDiMode(mode);
    grid->RequestLayout();
    grid->SetEditorMode(false);
    data->Last();
    grid->SetCurrentColumnIndex(1);
    Application->ProcessMessages();
    const Integer w = Col(0)->EditButtonsWidth();
    ASSERT_GT(w, 0);
    // The name cell of the first record, which is not the current one.
    const TRect cell = CellRect(1, 1);
    const Integer x = mode == bdRightToLeft ? cell.left + w / 2 : cell.right - w / 2;
    ClickAt(grid, x, (cell.top + cell.bottom) / 2);
    Application->ProcessMessages();
    TDBGridInplaceEdit* editor = Editor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->GetVisible());
    TEditButtonControlEh* button = editor->BuiltInButton();
    const Integer buttonLeft = editor->GetLeft() + button->GetLeft();
    EXPECT_TRUE(x >= buttonLeft && x < buttonLeft + button->GetWidth())
        << "the editor's button spans " << buttonLeft << ".." << buttonLeft + button->GetWidth() << ", the press was at "
        << x;
    EXPECT_TRUE(editor->ListShown()) << "the press went on to the editor's button";
    Key(VK_ESCAPE);
    Key(VK_ESCAPE);
    Application->ProcessMessages();
  }
}

namespace {

// An editor that takes over every step of its buttons, its recent texts and its calculator:
// each call is logged, then handed to the editor's own. Recent texts in vetoed are never
// offered.
class StepLoggingEditor : public TDBGridInplaceEdit {
 public:
  using TDBGridInplaceEdit::TDBGridInplaceEdit;
  std::vector<std::string> log;
  std::set<AnsiString> vetoed;

 protected:
  TEditButtonControlEh* NewButtonControl() override {
    log.push_back("NewButtonControl");
    return TDBGridInplaceEdit::NewButtonControl();
  }
  TMRUListboxEh* NewMRUListBox() override {
    log.push_back("NewMRUListBox");
    return TDBGridInplaceEdit::NewMRUListBox();
  }
  TPopupCalculatorEh* GetPopupCalculator() override {
    log.push_back("GetPopupCalculator");
    return TDBGridInplaceEdit::GetPopupCalculator();
  }
  void ButtonClicked(TObject* sender) override {
    log.push_back("ButtonClicked " + Name(sender));
    TDBGridInplaceEdit::ButtonClicked(sender);
  }
  void ButtonPressed(TObject* sender, bool topButton, bool& autoRepeat, bool& handled) override {
    log.push_back("ButtonPressed " + Name(sender));
    TDBGridInplaceEdit::ButtonPressed(sender, topButton, autoRepeat, handled);
  }
  void ButtonMouseMoved(TObject* sender, TShiftState shift, Integer x, Integer y) override {
    log.push_back("ButtonMouseMoved " + Name(sender));
    TDBGridInplaceEdit::ButtonMouseMoved(sender, shift, x, y);
  }
  void ButtonMouseReleased(TObject* sender, TMouseButton button, TShiftState shift, Integer x, Integer y) override {
    log.push_back("ButtonMouseReleased " + Name(sender));
    TDBGridInplaceEdit::ButtonMouseReleased(sender, button, shift, x, y);
  }
  void AcceptMRUEntry(const AnsiString& text, bool& accept) override {
    TDBGridInplaceEdit::AcceptMRUEntry(text, accept);
    if (vetoed.count(text) != 0) accept = false;
    log.push_back("AcceptMRUEntry " + text + (accept ? " yes" : " no"));
  }
  void MRUListBoxResized(TObject* sender) override {
    log.push_back(std::string("MRUListBoxResized ") + (sender == MRUListBox() ? "list box" : "?"));
    TDBGridInplaceEdit::MRUListBoxResized(sender);
  }

 private:
  std::string Name(TObject* sender) {
    if (sender == BuiltInButton()) return "built-in";
    for (TEditButtonControlEh* control : ColumnButtons())
      if (sender == control) return "column";
    return "?";
  }
};

class StepLoggingGrid : public TDBGridEh {
 public:
  using TDBGridEh::TDBGridEh;

 protected:
  TInplaceEdit* CreateInplaceEditor() override { return new StepLoggingEditor(this); }
};

class EditorStepsTest : public GridEditorTest {
 protected:
  TDBGridEh* NewGrid(TComponent* owner) override { return new StepLoggingGrid(owner); }
};

// Real input reaches a descendant's overrides of every button, recent-texts and calculator
// step; what they decide is what the editor does.
TEST_F(EditorStepsTest, ADescendantTakesOverTheButtonListAndCalculatorSteps) {
  Col(2)->SetButtonStyle(cbsDropDown);
  Col(2)->GetEditButtons()->Add()->SetStyle(ebsEllipsisEh);
  Col(0)->GetPickList()->Clear();
  TMRUListEh* mru = Col(0)->GetMRUList();
  for (const char* text : {"Berlin", "Bergen", "Bern", "Bonn"}) mru->GetItems()->Add(text);
  mru->SetActive(true);
  mru->Rows = 2;
  StepLoggingEditor* editor = nullptr;
  auto builtIn = [&] { return editor->BuiltInButton(); };
  auto columnButton = [&] { return editor->ColumnButtons().at(0); };
  struct Case {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"the editor opens on a number with a column button",
       [&] {
         Edit(2);
         editor = dynamic_cast<StepLoggingEditor*>(Editor());
         ASSERT_NE(editor, nullptr);
       },
       {"GetPopupCalculator", "NewButtonControl", "NewButtonControl"}},
      {"a click on the column button",
       [&] { ClickAt(columnButton(), 3, 3); },
       {"ButtonMouseMoved column", "ButtonPressed column", "ButtonMouseMoved column", "ButtonMouseReleased column",
        "ButtonClicked column"}},
      {"a press on the drop-down button drops the calculator",
       [&] { Press(builtIn(), 3, 3); },
       {"ButtonMouseMoved built-in", "ButtonPressed built-in", "GetPopupCalculator"}},
      {"a move over the pressed button", [&] { InputMouseMove(At(builtIn(), 4, 4)); },
       {"ButtonMouseMoved built-in"}},
      {"the release ends the click", [&] { Release(builtIn(), 4, 4); },
       {"ButtonMouseMoved built-in", "ButtonMouseReleased built-in", "ButtonClicked built-in"}},
      {"typing offers the recent texts the descendant lets through",
       [&] {
         Key(VK_ESCAPE);
         Key(VK_ESCAPE);
         editor->vetoed = {"Bern"};
         Edit(0);
         editor->log.clear();
         editor->SelectAll();
         InputText(u"Be");
         Application->ProcessMessages();
       },
       {"NewMRUListBox", "AcceptMRUEntry Berlin yes", "AcceptMRUEntry Bergen yes", "AcceptMRUEntry Bern no",
        "AcceptMRUEntry Bonn yes", "AcceptMRUEntry Berlin yes", "AcceptMRUEntry Bergen yes", "AcceptMRUEntry Bern no",
        "AcceptMRUEntry Bonn no"}},
      {"the grip resizes the recent texts",
       [&] {
         TMRUListboxEh* list = editor->MRUListBox();
         ASSERT_TRUE(editor->MRUDroppedDown());
         // A point inside the grip's triangle, near its corner.
         const Integer x = list->Grip()->GetWidth() - 3, y = list->Grip()->GetHeight() - 3;
         const POINT to = At(list->Grip(), x, y + list->GetItemHeight());
         Press(list->Grip(), x, y);
         InputMouseMove(to);
         InputMouseButton(MouseButton::Left, false, to);
         Application->ProcessMessages();
       },
       {"MRUListBoxResized list box"}},
  };
  for (const Case& c : cases) {
    if (editor != nullptr) editor->log.clear();
    c.act();
    Application->ProcessMessages();
    ASSERT_NE(editor, nullptr) << c.what;
    EXPECT_EQ(editor->log, c.expected) << c.what;
  }
  EXPECT_TRUE(editor->MRUDroppedDown());
  TStrings* offered = editor->MRUListBox()->GetItems();
  ASSERT_EQ(offered->Count(), 2) << "the vetoed text is not offered";
  EXPECT_EQ(offered->Strings(0), "Berlin");
  EXPECT_EQ(offered->Strings(1), "Bergen");
  EXPECT_EQ(mru->Rows, 3) << "the resize still reaches the column";
}

}  // namespace
