// The grid's cell tooltips and drop-downs, and a data-aware kind box's list, through the Qt
// backend (Qt's offscreen platform), with the input a display delivers: mouse events on the
// native windows, the pointer's leave when a window maps under it, and a window manager
// that gives the native focus to a window it is clicked in whenever that window takes it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QWindow>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "grid/editors/calculator.h"
#include "grid/editors/db_combo_box.h"
#include "grid/editors/edit_button_control.h"
#include "grid/editors/popup_list_box.h"
#include "grid/editors/popup_month_calendar.h"
#include "grid/grid/db_grid_eh.h"
#include "grid/grid/db_grid_inplace_edit.h"
#include "grid/grid/db_popup_data_grid_eh.h"
#include "grid/grid/grid_registration.h"
#include "platform/data/data_source.h"
#include "platform/data/field.h"
#include "platform/data/field_classes.h"
#include "platform/data/testing/memory_data_set.h"
#include "platform/qt/qt_windows.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/numconv.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/edits.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/controls/hint_window.h"
#include "platform/ui/gdi/region.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/controls/standard_classes.h"
#include "platform/ui/native/monthcal.h"
#include "platform/ui/window/backend.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/window.h"

namespace {

TField* AddField(TDataSet* data, TField* field, const char* name, TFieldKind kind) {
  field->SetFieldName(name);
  field->SetFieldKind(kind);
  field->SetDataSet(data);
  return field;
}

QWindow* NativeOf(HWND hwnd) {
  for (QWindow* w : QGuiApplication::allWindows())
    if (w->property(kHwndProperty).value<quintptr>() == reinterpret_cast<quintptr>(hwnd)) return w;
  return nullptr;
}

class PopupsQtTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InstallQtBackend();
    Application->Initialize();
    RegisterStandardClasses();
    RegisterGridClasses();
  }
  // The native windows go while Qt still stands (the hint window lives with the application).
  static void TearDownTestSuite() {
    Application->SetShowHint(false);
    Application->SetShowHint(true);
    InstallBackend(nullptr).reset();
  }

  void SetUp() override {
    cities = std::make_unique<TMemoryDataSet>(nullptr);
    cities->FieldDefs()->Add("ID", ftInteger, 0);
    cities->FieldDefs()->Add("Name", ftString, 20);
    cities->Open();
    for (int i = 0; i < 4; ++i) cities->AppendRecord({Variant(i + 1), Variant(AnsiString("City ") + IntToStr(i + 1))});
    people = std::make_unique<TMemoryDataSet>(nullptr);
    TMemoryDataSet* p = people.get();
    AddField(p, new TStringField(p), "Name", fkData)->SetSize(40);
    AddField(p, new TDateTimeField(p), "Born", fkData);
    AddField(p, new TFloatField(p), "Amount", fkData);
    AddField(p, new TIntegerField(p), "CityID", fkData);
    TField* city = AddField(p, new TStringField(p), "City", fkLookup);
    city->SetSize(20);
    city->SetLookupDataSet(cities.get());
    city->KeyFields = "CityID";
    city->LookupKeyFields = "ID";
    city->LookupResultField = "Name";
    AddField(p, new TIntegerField(p), "Kind", fkData);
    people->Open();
    people->AppendRecord({Variant("Annabelle Smithson-Worthington"),
                          VarFromDateTime(EncodeDate(2020, 1, 10) + EncodeTime(12, 30, 0, 0)), Variant(12.5),
                          Variant(1), Null(), Variant(2)});
    people->AppendRecord(
        {Variant("Bo"), VarFromDateTime(EncodeDate(2021, 2, 1)), Variant(3.0), Variant(2), Null(), Variant(1)});
    people->First();
    source = std::make_unique<TDataSource>(nullptr);
    source->SetDataSet(people.get());
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(40, 40, 560, 340);
    grid = new TDBGridEh(form.get());
    grid->SetParent(form.get());
    grid->SetBounds(0, 0, 540, 260);
    grid->SetShowHint(true);
    for (const char* name : {"Name", "Born", "Amount", "City", "Kind"}) grid->GetColumns()->Add()->SetFieldName(name);
    Col(0)->SetWidth(60);
    Col(0)->SetToolTips(true);
    Col(1)->SetWidth(120);
    Col(2)->SetButtonStyle(cbsDropDown);
    Col(3)->SetWidth(120);
    Col(4)->SetWidth(60);
    Col(4)->GetPickList()->SetText("0\n1\n2\n3");
    grid->SetDataSource(source.get());
    form->Show();
    grid->SetFocus();
    Pump();
  }

  void TearDown() override {
    Application->OnShowHint = nullptr;
    Application->CancelHint();
    form.reset();
    source.reset();
    people.reset();
    cities.reset();
    Pump();
  }

  TColumnEh* Col(Integer i) { return grid->GetColumns()->Items(i); }
  TDBGridInplaceEdit* Editor() { return dynamic_cast<TDBGridInplaceEdit*>(grid->GetInplaceEditor()); }

  // Lets Qt deliver what is pending and the layer handle it, a fixed number of rounds.
  void Pump() {
    for (int i = 0; i < 10; ++i) {
      QCoreApplication::processEvents();
      Application->ProcessMessages();
    }
  }

  // A mouse event at the screen point on the native window of hwnd.
  void Mouse(HWND hwnd, QEvent::Type type, POINT screen) {
    QWindow* native = NativeOf(hwnd);
    ASSERT_NE(native, nullptr);
    const QPointF global(screen.x, screen.y);
    const QPointF local = global - QPointF(native->geometry().topLeft());
    const bool button = type != QEvent::MouseMove;
    QMouseEvent e(type, local, global, button ? Qt::LeftButton : Qt::NoButton,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier, &mouse);
    QCoreApplication::sendEvent(native, &e);
  }
  // A click as a display delivers it to the window under the point: a manager that focuses
  // what it is clicked in (when the window takes the focus) does so before the press arrives.
  void Click(TControl* control, TPoint client) {
    const POINT screen = control->ClientToScreen(Point(client.x, client.y));
    const HWND under = WindowFromPoint(screen);
    ASSERT_NE(under, nullptr);
    const HWND top = GetAncestor(under, GA_ROOT);
    QWindow* native = NativeOf(top);
    ASSERT_NE(native, nullptr);
    if (!(native->flags() & Qt::WindowDoesNotAcceptFocus)) native->requestActivate();
    Pump();
    Mouse(top, QEvent::MouseButtonPress, screen);
    Pump();
    Mouse(top, QEvent::MouseButtonRelease, screen);
    Pump();
  }
  void Key(UINT vk, UINT modifiers = 0) {
    InputKey(vk, true, modifiers);
    InputKey(vk, false, modifiers);
    Pump();
  }
  void OpenList(Integer col) {
    grid->SetCurrentColumnIndex(col);
    Key(VK_F2);
    ASSERT_NE(Editor(), nullptr);
    InputKey(VK_MENU, true, MOD_ALT_KEY);
    Key(VK_DOWN, MOD_ALT_KEY);
    InputKey(VK_MENU, false);
    Pump();
    ASSERT_TRUE(Editor()->ListShown());
  }
  void PostAndFirst() {
    Key(VK_RETURN);
    if (people->State() != dsBrowse) people->Post();
    people->First();
  }

  QPointingDevice mouse{QStringLiteral("mouse"), 7, QInputDevice::DeviceType::Mouse,
                        QPointingDevice::PointerType::Generic, QInputDevice::Capability::Position, 1, 3};
  std::unique_ptr<TMemoryDataSet> cities, people;
  std::unique_ptr<TDataSource> source;
  std::unique_ptr<TForm> form;
  TDBGridEh* grid = nullptr;  // owned by form
};

// The tooltip maps under the resting pointer: the display tells the cell's window that the
// pointer left, and then moves it over the tooltip. The tooltip stays, asked for once.
TEST_F(PopupsQtTest, ACellTooltipStaysUnderTheRestingPointer) {
  Integer asked = 0;
  Application->OnShowHint = [&](AnsiString&, bool&, THintInfo&) { ++asked; };
  TRect cell;
  grid->GetCellRect(1, 1, cell);
  const POINT rest = grid->ClientToScreen(Point((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
  QCursor::setPos(rest.x, rest.y);
  Mouse(form->GetHandle(), QEvent::MouseMove, rest);
  // The pause is none, but the layer's timers keep the system's shortest interval.
  for (int i = 0; i < 5000 && asked == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Pump();
  }
  THintWindow* hint = Application->GetHintWindow();
  ASSERT_NE(hint, nullptr);
  ASSERT_TRUE(hint->IsShown());
  EXPECT_EQ(hint->GetCaption(), "Annabelle Smithson-Worthington");
  QWindow* shown = NativeOf(hint->GetHandle());
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->isVisible());
  EXPECT_TRUE(PtInRect(hint->GetBoundsRect(), rest)) << "laid over the cell, under the pointer";
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(NativeOf(form->GetHandle()), &leave);
  Pump();
  Mouse(hint->GetHandle(), QEvent::MouseMove, rest);
  Pump();
  EXPECT_TRUE(hint->IsShown());
  EXPECT_TRUE(shown->isVisible());
  EXPECT_EQ(asked, 1);
}

TEST_F(PopupsQtTest, AClickOnACalendarDayTakesTheDay) {
  OpenList(1);
  TPopupMonthCalendarEh* calendar = Editor()->Calendar();
  ASSERT_NE(calendar, nullptr);
  TPoint day{-1, -1};
  for (int y = 0; y < calendar->GetClientHeight() && day.x < 0; ++y)
    for (int x = 0; x < calendar->GetClientWidth() && day.x < 0; ++x) {
      MCHITTESTINFO hit{};
      hit.pt = POINT{x, y};
      SendMessage(calendar->GetHandle(), MCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
      if (hit.uHit == MCHT_CALENDARDATE && hit.st.wMonth == 1 && hit.st.wDay == 15) day = TPoint{x, y};
    }
  ASSERT_GE(day.x, 0);
  Click(calendar, day);
  EXPECT_FALSE(Editor()->ListShown());
  EXPECT_EQ(grid->GetCurrentColumnIndex(), 1) << "the click reached no cell beneath";
  PostAndFirst();
  EXPECT_DOUBLE_EQ(people->FieldByName("Born")->GetAsDateTime(), EncodeDate(2020, 1, 15) + EncodeTime(12, 30, 0, 0));
}

TEST_F(PopupsQtTest, ClicksOnTheCalculatorsKeysComputeAndAccept) {
  OpenList(2);
  TPopupCalculatorEh* calculator = Editor()->Calculator();
  ASSERT_NE(calculator, nullptr);
  for (const char* name : {"SpeedButton1", "SpeedButton13", "SpeedButton6", "spEqual"}) {  // 7 + 2 =
    TSpeedButtonEh* key = calculator->Key(name);
    ASSERT_NE(key, nullptr);
    Click(key, TPoint{key->GetWidth() / 2, key->GetHeight() / 2});
    ASSERT_TRUE(Editor()->ListShown()) << name;
  }
  EXPECT_EQ(calculator->DisplayText(), "9");
  TSpeedButtonEh* ok = calculator->Key("spEqual");
  Click(ok, TPoint{ok->GetWidth() / 2, ok->GetHeight() / 2});
  EXPECT_FALSE(Editor()->ListShown());
  EXPECT_EQ(grid->GetCurrentColumnIndex(), 2);
  PostAndFirst();
  EXPECT_EQ(people->FieldByName("Amount")->GetAsFloat(), 9.0);
}

// Every key of the calculator lies whole inside the pop-up: within its client area, clear of
// the other keys, and wide enough for its caption in the font it is drawn with.
TEST_F(PopupsQtTest, TheCalculatorsKeysLieWholeInsideItsPopup) {
  OpenList(2);
  TPopupCalculatorEh* calculator = Editor()->Calculator();
  ASSERT_NE(calculator, nullptr);
  const TRect client = calculator->GetClientRect();
  RECT window{};
  GetWindowRect(calculator->GetHandle(), &window);
  EXPECT_EQ(window.right - window.left, client.right + 2 * calculator->BorderWidth()) << "the frame lies outside";
  std::vector<TSpeedButtonEh*> keys;
  for (Integer i = 0; i < calculator->ControlCount(); ++i)
    if (auto* key = dynamic_cast<TSpeedButtonEh*>(calculator->Controls(i)); key != nullptr && key->GetVisible())
      keys.push_back(key);
  ASSERT_EQ(keys.size(), 23u);
  HDC dc = GetDC(calculator->GetHandle());
  for (TSpeedButtonEh* key : keys) {
    const TRect r = key->GetBoundsRect();
    const AnsiString caption = key->GetCaption();
    EXPECT_TRUE(r.left >= client.left && r.top >= client.top && r.right <= client.right && r.bottom <= client.bottom)
        << caption << " reaches " << r.right << "," << r.bottom << " in " << client.right << "x" << client.bottom;
    for (TSpeedButtonEh* other : keys) {
      TRect both{};
      const TRect o = other->GetBoundsRect();
      EXPECT_TRUE(other == key || !IntersectRect(&both, &r, &o)) << caption << " lies under " << other->GetCaption();
    }
    HGDIOBJ old = SelectObject(dc, key->GetFont()->GetHandle());
    SIZE text{};
    GetTextExtentPoint32(dc, caption.c_str(), static_cast<int>(caption.size()), &text);
    SelectObject(dc, old);
    EXPECT_LE(text.cx + 4, r.right - r.left) << caption << " is cut by its key";
  }
  ReleaseDC(calculator->GetHandle(), dc);
  Key(VK_ESCAPE);
}

// The lookup column's drop-down grid follows the hovering mouse and takes the row clicked.
TEST_F(PopupsQtTest, AClickOnALookupRowTakesItsKey) {
  OpenList(3);
  TPopupDataGridEh* list = Editor()->LookupList();
  ASSERT_NE(list, nullptr);
  TRect row;
  list->GetCellRect(list->GetColCount() - 1, list->GetRowCount() - 1, row);  // the last city
  const TPoint at{(row.left + row.right) / 2, (row.top + row.bottom) / 2};
  Mouse(list->GetHandle(), QEvent::MouseMove, list->ClientToScreen(Point(at.x, at.y)));
  Pump();
  EXPECT_EQ(list->GetKeyValue().AsInteger(), 4) << "the selection follows the mouse";
  Click(list, at);
  EXPECT_FALSE(Editor()->ListShown());
  EXPECT_EQ(Editor()->GetText(), "City 4");
  PostAndFirst();
  EXPECT_EQ(people->FieldByName("CityID")->GetAsInteger(), 4);
}

TEST_F(PopupsQtTest, AClickOnAPickListEntryTakesIt) {
  OpenList(4);
  TPopupListboxEh* list = Editor()->PickList();
  ASSERT_NE(list, nullptr);
  Click(list, TPoint{10, list->GetItemHeight() * 3 + 2});
  EXPECT_FALSE(Editor()->ListShown());
  EXPECT_EQ(Editor()->GetText(), "3");
  EXPECT_EQ(grid->GetCurrentColumnIndex(), 4);
  PostAndFirst();
  EXPECT_EQ(people->FieldByName("Kind")->GetAsInteger(), 3);
}

// The rule editor's kind box: its dropped list follows the hovering mouse, and a click on
// another control closes it without choosing, on a fresh row and on a stored one.
TEST_F(PopupsQtTest, AClickElsewhereClosesAKindListWithoutChoosing) {
  auto* combo = new TDBComboBoxEh(form.get());
  combo->SetParent(form.get());
  combo->SetBounds(10, 270, 80, 21);
  for (const char* item : {"contains", "begins", "ends", "matches"}) combo->GetItems()->Add(item);
  for (const char* key : {"0", "1", "2", "3"}) combo->GetKeyItems()->Add(key);
  combo->SetDataSource(source.get());
  combo->SetDataField("Kind");
  auto* other = new TEdit(form.get());
  other->SetParent(form.get());
  other->SetBounds(200, 270, 100, 21);
  for (bool fresh : {true, false}) {
    if (fresh) people->Insert();
    combo->SetFocus();
    Pump();
    const Variant before = people->FieldByName("Kind")->GetAsVariant();
    TControl* button = combo->ButtonControl(0);
    Click(button, TPoint{button->GetWidth() / 2, button->GetHeight() / 2});
    ASSERT_TRUE(combo->ListVisible());
    TPopupListboxEh* list = combo->DropDownList();
    const Integer third = list->GetItemHeight() * 3 + 2;
    Mouse(list->GetHandle(), QEvent::MouseMove, list->ClientToScreen(Point(fresh ? 10 : 20, third)));
    Pump();
    ASSERT_EQ(list->GetItemIndex(), 3) << "the highlight follows the mouse";
    Click(other, TPoint{5, 5});
    EXPECT_FALSE(combo->ListVisible());
    EXPECT_EQ(GetFocus(), other->GetHandle());
    const Variant after = people->FieldByName("Kind")->GetAsVariant();
    EXPECT_EQ(VarIsNull(after), VarIsNull(before)) << fresh;
    if (!VarIsNull(before)) {
      EXPECT_EQ(after.AsInteger(), before.AsInteger()) << fresh;
    }
    people->Cancel();
  }
}

}  // namespace
