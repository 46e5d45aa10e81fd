// Framed edits, numeric edits, memos, combo boxes and button edits, driven by real keys.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/classes/memory_stream.h"
#include "platform/rtl/settings.h"
#include "platform/ui/gdi/font_engine.h"
#include "platform/ui/window/clipboard.h"
#include "platform/ui/testing/std_control_test.h"
#include "platform/ui/window/ime.h"
#include "platform/ui/window/themes.h"
#include "widgets/button_edit.h"
#include "widgets/combo_box.h"
#include "widgets/edit.h"
#include "widgets/registration.h"

using namespace widgets;

namespace {

class EditsTest : public uitest::StdControlTest {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    RegisterWidgetClasses();
  }
  template <class T>
  T* Make(int x, int y, int w, int h) {
    auto* c = new T(form.get());
    c->SetParent(form.get());
    c->SetBounds(x, y, w, h);
    return c;
  }
  // A control whose frame is red, and blue while it is hot.
  template <class T>
  T* MakeHotFramed(int x, int y, int w, int h) {
    auto* c = Make<T>(x, y, w, h);
    c->SetFrameHotTrack(true);
    c->SetFrameColor(clRed);
    c->SetFrameHotColor(clBlue);
    return c;
  }
  void Type(const char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
      const char c = *p;
      const UINT vk = c >= 'a' && c <= 'z' ? c - 'a' + 'A' : static_cast<unsigned char>(c);
      if (c >= '0' && c <= '9') {
        Key(c);
      } else if (c >= 'a' && c <= 'z') {
        Key(vk);
      } else {
        // Characters without a plain key of their own go straight to the focused window.
        PostMessage(GetFocus(), WM_CHAR, static_cast<unsigned char>(c), 0);
        Application->ProcessMessages();
      }
    }
  }
  static COLORREF WindowPixel(TWinControl* c, int x, int y) {
    HDC dc = GetWindowDC(c->GetHandle());
    const COLORREF p = GetPixel(dc, x, y);
    ReleaseDC(c->GetHandle(), dc);
    return p;
  }
};

TEST_F(EditsTest, ValidationErrorHookGivesTheMessage) {
  auto* edit = Make<TRzEdit>(10, 10, 100, 21);
  edit->SetEditMask("000;1;_");
  ShowForm();
  edit->SetFocus();
  Type("1");
  struct Case {
    bool hooked;
    const char* message;   // what the hook answers
    const char* expected;  // the error raised
  } cases[] = {
      {false, "", maskmsg::SMaskEditErr},
      {true, "", maskmsg::SMaskEditErr},
      {true, "Three digits, please", "Three digits, please"},
  };
  for (const Case& c : cases) {
    int calls = 0;
    edit->OnValidateError = nullptr;
    if (c.hooked)
      edit->OnValidateError = [&](TObject*, AnsiString& message) {
        ++calls;
        EXPECT_TRUE(message.empty());
        message = c.message;
      };
    try {
      edit->ValidateEdit();
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const EDBEditError& e) {
      EXPECT_EQ(e.Message, c.expected);
    }
    EXPECT_EQ(calls, c.hooked ? 1 : 0);
  }
}

TEST_F(EditsTest, StateColours) {
  auto* edit = Make<TRzEdit>(10, 10, 100, 21);
  auto* other = Make<TRzEdit>(10, 40, 100, 21);
  edit->SetFocusColor(clYellow);
  edit->SetReadOnlyColor(clAqua);
  ShowForm();
  other->SetFocus();
  Application->ProcessMessages();
  EXPECT_EQ(edit->GetColor(), clWindow);
  edit->SetFocus();
  Application->ProcessMessages();
  EXPECT_EQ(edit->GetColor(), clYellow);
  edit->SetReadOnly(true);
  EXPECT_EQ(edit->GetColor(), clYellow);  // focused and read-only: the focus colour
  edit->SetReadOnlyColorOnFocus(true);
  EXPECT_EQ(edit->GetColor(), clAqua);
  other->SetFocus();
  Application->ProcessMessages();
  EXPECT_EQ(edit->GetColor(), clAqua);
  edit->SetEnabled(false);
  EXPECT_EQ(edit->GetColor(), clBtnFace);
  // A colour set from outside carries a focus colour that matched it.
  other->SetColor(clLime);
  other->SetFocus();
  Application->ProcessMessages();
  EXPECT_EQ(other->GetColor(), clLime);
}

TEST_F(EditsTest, FrameDrawnOnlyWithoutThemedFraming) {
  auto* edit = Make<TRzEdit>(10, 10, 100, 21);
  edit->SetFrameVisible(true);
  edit->SetFrameColor(clRed);
  ShowForm();
  SendMessage(edit->GetHandle(), WM_NCPAINT, 1, 0);
  EXPECT_NE(WindowPixel(edit, 0, 10), static_cast<COLORREF>(clRed));  // themed framing keeps the theme's edge
  edit->SetFramingPreference(fpCustomFraming);
  SendMessage(edit->GetHandle(), WM_NCPAINT, 1, 0);
  EXPECT_EQ(WindowPixel(edit, 0, 10), static_cast<COLORREF>(clRed));
  EXPECT_EQ(WindowPixel(edit, 1, 10), ColorToRGB(clWindow));  // the 3-D edge is covered by Color
  edit->SetFrameSides(sdTop);
  edit->SetFrameHotTrack(true);
  EXPECT_TRUE(edit->GetFrameVisible());
  EXPECT_EQ(edit->GetFrameSides(), sdAllSides);
}

TEST_F(EditsTest, TabOnEnterMovesOn) {
  auto* edit = Make<TRzEdit>(10, 10, 100, 21);
  auto* next = Make<TRzEdit>(10, 40, 100, 21);
  edit->SetTabOnEnter(true);
  ShowForm();
  edit->SetFocus();
  Application->ProcessMessages();
  Key(VK_RETURN);
  EXPECT_TRUE(next->Focused());
  EXPECT_EQ(edit->GetText(), "");
}

TEST_F(EditsTest, NumericParseAndFormat) {
  auto* n = Make<TRzNumericEdit>(10, 10, 100, 21);
  EXPECT_EQ(n->GetText(), "0");
  struct Case {
    const char* text;
    Extended value;
  } cases[] = {{"1,234", 1234},   {"(1,234)", -1234}, {"-12", -12},  {"  7  ", 7},  {"", 0},
               {"abc", 0},        {"1e3", 1000},      {"2E-2", 0.02}, {"+5", 5},   {"(5", 5}};
  for (const Case& c : cases) {
    n->SetText(c.text);
    EXPECT_DOUBLE_EQ(static_cast<double>(n->ParseText()), static_cast<double>(c.value)) << c.text;
  }
  struct Format {
    Extended value;
    const char* text;
  } formats[] = {{1234, "1,234"}, {-1234, "(1,234)"}, {0, "0"}, {1234.6, "1,235"}};
  for (const Format& f : formats) EXPECT_EQ(n->FormatValue(f.value), f.text);
  n->SetText("");
  n->SetMin(50);
  EXPECT_EQ(n->GetValue(), 50);  // an empty text reads as Min and shows it
  EXPECT_EQ(n->GetText(), "50");
  n->SetMax(10);
  EXPECT_EQ(n->GetMin(), 10);
}

TEST_F(EditsTest, NumericRangeOnExit) {
  auto* n = Make<TRzNumericEdit>(10, 10, 100, 21);
  auto* other = Make<TRzEdit>(10, 40, 100, 21);
  n->SetMax(5000);
  n->SetMin(50);
  ShowForm();
  n->SetFocus();
  Application->ProcessMessages();
  n->SetText("9999");
  other->SetFocus();
  Application->ProcessMessages();
  EXPECT_EQ(n->GetText(), "5,000");  // corrected silently without a handler
  n->OnRangeError = [](TObject*, Extended, Extended, bool& autoCorrect) { autoCorrect = false; };
  n->SetFocus();
  Application->ProcessMessages();
  n->SetText("3");
  other->SetFocus();
  Application->ProcessMessages();
  EXPECT_TRUE(n->Focused());  // refused: the focus comes back
  EXPECT_EQ(n->GetText(), "3");
}

// A numeric edit that keeps values below its minimum and corrects only those above it.
class TKeepLowNumericEdit : public TRzNumericEdit {
 public:
  using TRzNumericEdit::TRzNumericEdit;
  std::vector<std::pair<Extended, Extended>> calls;

 protected:
  void RangeError(Extended entered, Extended adjusted, bool& autoCorrect) override {
    calls.emplace_back(entered, adjusted);
    autoCorrect = entered > adjusted;
    TRzNumericEdit::RangeError(entered, adjusted, autoCorrect);
  }
};

TEST_F(EditsTest, NumericRangeErrorIsADescendantsToDecide) {
  auto* n = Make<TKeepLowNumericEdit>(10, 10, 100, 21);
  n->SetMax(5000);
  n->SetMin(50);
  int events = 0;
  n->OnRangeError = [&](TObject*, Extended, Extended, bool&) { ++events; };
  struct Case {
    Extended value;
    Extended result;
    bool refused;
  } cases[] = {{10, 10, true}, {9999, 5000, false}, {70, 70, false}};
  for (const Case& c : cases) {
    bool refused = false;
    n->calls.clear();
    EXPECT_EQ(n->CheckValue(c.value, refused), c.result) << c.value;
    EXPECT_EQ(refused, c.refused) << c.value;
    EXPECT_EQ(n->calls.size(), c.value == 70 ? 0u : 1u) << c.value;
  }
  EXPECT_EQ(events, 2);  // the event still fires through the descendant
}

TEST_F(EditsTest, NumericKeyFilter) {
  auto* n = Make<TRzNumericEdit>(10, 10, 100, 21);
  ShowForm();
  n->SetFocus();
  Application->ProcessMessages();
  n->SetText("");
  Type("1a2");
  EXPECT_EQ(n->GetText(), "12");
  n->SetSelStart(0);
  n->SetSelLength(0);
  Type("-");
  EXPECT_EQ(n->GetText(), "-12");
  n->SetSelStart(0);
  n->SetSelLength(0);
  Type("5");
  EXPECT_EQ(n->GetText(), "-12");  // nothing in front of the sign
  n->SetIntegersOnly(false);
  n->SetSelStart(3);
  Type(".5.");
  EXPECT_EQ(n->GetText(), "-12.5");  // one decimal separator
}

// A refused value keeps the focus where it was: the edit is not entered again, so the
// typed text stays as typed and no second OnEnter fires; a later good value leaves as usual.
TEST_F(EditsTest, NumericRefusedExitKeepsTheTypedTextAndFocus) {
  auto* n = Make<TRzNumericEdit>(10, 10, 100, 21);
  auto* other = Make<TRzEdit>(10, 40, 100, 21);
  n->SetMax(9000);
  n->SetMin(5000);
  std::vector<std::string> log;
  n->OnEnter = [&](TObject*) { log.push_back("enter"); };
  n->OnExit = [&](TObject*) { log.push_back("exit"); };
  n->OnRangeError = [&](TObject*, Extended, Extended, bool& autoCorrect) {
    log.push_back("range");
    autoCorrect = false;
  };
  ShowForm();
  n->SetFocus();
  Application->ProcessMessages();
  const std::vector<std::function<void()>> leaves = {[&] { other->SetFocus(); }, [&] { Key(VK_TAB); }};
  for (size_t i = 0; i < leaves.size(); ++i) {
    SCOPED_TRACE(i);
    n->SetText("1234");
    log.clear();
    leaves[i]();
    Application->ProcessMessages();
    EXPECT_TRUE(n->Focused());
    EXPECT_EQ(n->GetText(), "1234");
    EXPECT_EQ(log, std::vector<std::string>{"range"});
  }
  n->SetText("6000");
  log.clear();
  other->SetFocus();
  Application->ProcessMessages();
  EXPECT_TRUE(other->Focused());
  EXPECT_EQ(n->GetText(), "6,000");
  EXPECT_EQ(log, std::vector<std::string>{"exit"});
}

// The keypad's decimal key types the locale's separator; a key-down handler that takes the
// key away leaves its character as it comes, which the filter then judges like any other.
TEST_F(EditsTest, NumericKeypadDecimalFollowsTheKeyDownHandler) {
  static int beeps = 0;
  SetEditBeepHook([] { ++beeps; });
  const char separator = DecimalSeparator;
  DecimalSeparator = ',';
  auto* n = Make<TRzNumericEdit>(10, 10, 100, 21);
  n->SetIntegersOnly(false);
  ShowForm();
  n->SetFocus();
  Application->ProcessMessages();
  struct Case {
    bool handlerTakesKey;
    const char* text;
    int beeps;
  } cases[] = {{false, "1,", 0}, {true, "1", 1}};
  for (const Case& c : cases) {
    n->OnKeyDown = [&](TObject*, Word& key, TShiftState) {
      if (c.handlerTakesKey && key == VK_DECIMAL) key = 0;
    };
    n->SetText("1");
    n->SetSelStart(1);
    beeps = 0;
    Key(VK_DECIMAL);
    EXPECT_EQ(n->GetText(), c.text) << c.handlerTakesKey;
    EXPECT_EQ(beeps, c.beeps) << c.handlerTakesKey;
  }
  DecimalSeparator = separator;
  SetEditBeepHook(nullptr);
}

TEST_F(EditsTest, MemoCaretPosition) {
  auto* memo = Make<TRzMemo>(10, 10, 200, 100);
  ShowForm();
  memo->SetText("first\r\nsecond line");
  memo->SetSelStart(10);
  EXPECT_EQ(memo->CaretLine(), 2);
  EXPECT_EQ(memo->CaretColumn(), 4);
  memo->SetReadOnly(true);
  memo->SetReadOnlyColor(clBtnFace);
  memo->SetReadOnlyColorOnFocus(true);  // the memo has the focus
  EXPECT_EQ(memo->GetColor(), clBtnFace);
}

TEST_F(EditsTest, ComboIncrementalSearchResets) {
  auto* combo = Make<TRzComboBox>(10, 10, 150, 21);
  combo->SetStyle(csDropDownList);
  for (const char* s : {"Apple", "Apricot", "Banana", "Blueberry"}) combo->GetItems()->Add(s);
  ShowForm();
  combo->SetFocus();
  Application->ProcessMessages();
  Type("apr");
  EXPECT_EQ(combo->GetItemIndex(), 1);
  EXPECT_EQ(combo->SearchString(), "apr");
  clock->now += 1000;
  Application->ProcessMessages();
  Type("i");
  EXPECT_EQ(combo->GetItemIndex(), 1);  // within 1500 ms the prefix grows
  clock->now += 1600;
  Application->ProcessMessages();
  EXPECT_EQ(combo->SearchString(), "");
  Type("bl");
  EXPECT_EQ(combo->GetItemIndex(), 3);
  Type("x");  // no match: the prefix stays
  EXPECT_EQ(combo->SearchString(), "bl");
  combo->SetReadOnly(true);
  clock->now += 1600;
  Application->ProcessMessages();
  Type("a");
  EXPECT_EQ(combo->GetItemIndex(), 3);
}

int beeps = 0;

TEST_F(EditsTest, ComboEditCompletesTypedPrefix) {
  SetEditBeepHook([] { ++beeps; });
  constexpr Integer kAny = -2;
  struct Case {
    bool keepCase, allowEdit;
    const char* typed;
    const char* text;      // the edit's text afterwards
    Integer selStart, selLength, index;  // kAny: the item the edit's text left is not looked at
    int beeps;
  } cases[] = {
      {false, true, "ab", "Abc", 2, 1, 0, 0},    // the first match in list order, in its own case
      {true, true, "ab", "abc", 2, 1, -1, 0},    // the typed case stays
      {false, true, "abd", "abd", 3, 0, 1, 0},   // a longer prefix moves to the next item
      {false, true, "ax", "ax", 2, 0, kAny, 0},  // no match: the edit takes the letter
      {false, false, "ax", "Abc", 1, 2, 0, 1},   // no match without editing: a beep, text kept
      {false, false, "x", "", 0, 0, -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    auto* combo = Make<TRzComboBox>(10, 10, 150, 21);
    for (const char* s : {"Abc", "abd", "Banana"}) combo->GetItems()->Add(s);
    combo->SetKeepSearchCase(c.keepCase);
    combo->SetAllowEdit(c.allowEdit);
    int matches = 0;
    combo->OnMatch = [&](TObject*) { ++matches; };
    ShowForm();
    combo->SetFocus();
    Application->ProcessMessages();
    beeps = 0;
    Type(c.typed);
    EXPECT_EQ(combo->GetText(), c.text);
    EXPECT_EQ(combo->GetSelStart(), c.selStart);
    EXPECT_EQ(combo->GetSelLength(), c.selLength);
    EXPECT_EQ(beeps, c.beeps);
    if (c.index != kAny) {
      EXPECT_EQ(combo->GetItemIndex(), c.index);
      EXPECT_EQ(matches > 0, c.index >= 0);
    }
    delete combo;
  }
  SetEditBeepHook(nullptr);
}

TEST_F(EditsTest, ComboEditBackspaceAndDeleteFollowThePrefix) {
  auto* combo = Make<TRzComboBox>(10, 10, 150, 21);
  for (const char* s : {"Apple", "Apricot"}) combo->GetItems()->Add(s);
  ShowForm();
  combo->SetFocus();
  Application->ProcessMessages();
  Type("apr");
  EXPECT_EQ(combo->GetText(), "Apricot");
  Key(VK_BACK);  // the prefix loses its last letter and completes again
  EXPECT_EQ(combo->GetText(), "Apple");
  EXPECT_EQ(combo->GetSelStart(), 2);
  combo->SetText("Grape");  // a text set apart from typing is the new prefix
  combo->SetSelStart(5);
  Type("s");
  EXPECT_EQ(combo->GetText(), "Grapes");
  Key(VK_HOME);
  Key(VK_DELETE);
  EXPECT_EQ(combo->GetText(), "rapes");
  EXPECT_EQ(combo->SearchString(), "rapes");
}

// Backspace over a selected part of the text removes that part only: clearing the list's
// choice must not take the rest of the text with it.
TEST_F(EditsTest, ComboBackspaceOverASelectionRemovesOnlyThatPart) {
  struct Case {
    const char* text;
    Integer selStart, selLength;
    const char* after;
    Integer caret, selAfter, index;
  } cases[] = {
      {"Xyzw", 1, 2, "Xw", 1, 0, -1},
      {"Apxxple", 2, 2, "Apple", 5, 0, 0},  // what is left starts an item: it completes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto* combo = Make<TRzComboBox>(10, 10, 150, 21);
    for (const char* s : {"Apple", "Banana"}) combo->GetItems()->Add(s);
    ShowForm();
    combo->SetFocus();
    Application->ProcessMessages();
    combo->SetText(c.text);
    combo->SetSelStart(c.selStart);
    combo->SetSelLength(c.selLength);
    Key(VK_BACK);
    EXPECT_EQ(combo->GetText(), c.after);
    EXPECT_EQ(combo->SearchString(), c.after);
    EXPECT_EQ(combo->GetSelStart(), c.caret);
    EXPECT_EQ(combo->GetSelLength(), c.selAfter);
    EXPECT_EQ(combo->GetItemIndex(), c.index);
    delete combo;
  }
}

// A text set from outside completes to the item it starts even when that item was already
// the selected one: the selection alone would change nothing and leave the bare prefix.
TEST_F(EditsTest, ComboTextSetFromOutsideCompletesTheSelectedItem) {
  auto* combo = Make<TRzComboBox>(10, 10, 150, 21);
  for (const char* s : {"Apple", "Banana"}) combo->GetItems()->Add(s);
  ShowForm();
  combo->SetFocus();
  Application->ProcessMessages();
  struct Case {
    Integer selected;  // the item selected before the text is set
    const char* set;
  } cases[] = {{1, "Ap"}, {0, "Ap"}, {-1, "Ba"}, {1, "Ba"}};
  for (const Case& c : cases) {
    combo->SetItemIndex(c.selected);
    combo->SetText(c.set);
    const AnsiString item = c.set[0] == 'A' ? "Apple" : "Banana";
    EXPECT_EQ(combo->GetText(), item) << c.selected << " " << c.set;
    EXPECT_EQ(combo->GetItemIndex(), combo->GetItems()->IndexOf(item));
    EXPECT_EQ(combo->GetSelStart(), 2);
    EXPECT_EQ(combo->GetSelLength(), static_cast<Integer>(item.size()) - 2);
  }
}

TEST_F(EditsTest, ComboDropDownWidthFitsTheLongestItem) {
  auto* combo = Make<TRzComboBox>(10, 10, 60, 21);
  const AnsiString longest = "A rather long item text";
  for (const char* s : {"a", "b"}) combo->GetItems()->Add(s);
  combo->GetItems()->Add(longest);
  ShowForm();
  const Integer text = combo->GetCanvas()->TextWidth(longest);
  struct Case {
    Integer set, count, expected;
  } cases[] = {
      {0, 8, text + 8},
      {0, 2, text + GetSystemMetrics(SM_CXVSCROLL) + 8},  // the list scrolls
      {200, 8, 200},
  };
  for (const Case& c : cases) {
    combo->SetDropDownWidth(c.set);
    combo->SetDropDownCount(c.count);
    combo->SetDroppedDown(true);
    Application->ProcessMessages();
    EXPECT_EQ(SendMessage(combo->GetHandle(), CB_GETDROPPEDWIDTH, 0, 0), c.expected) << c.set << " " << c.count;
    combo->SetDroppedDown(false);
  }
  combo->GetItems()->Clear();
  combo->SetDropDownWidth(0);
  combo->SetDroppedDown(true);
  EXPECT_EQ(SendMessage(combo->GetHandle(), CB_GETDROPPEDWIDTH, 0, 0), 60) << "never narrower than the control";
  combo->SetDroppedDown(false);
}

TEST_F(EditsTest, ComboFlatButtonIdleHotAndReadOnly) {
  SetThemesEnabled(false);
  auto* combo = Make<TRzComboBox>(10, 10, 120, 21);
  combo->SetFlatButtons(true);
  combo->SetColor(clYellow);
  combo->GetItems()->Add("x");
  auto* other = Make<TRzEdit>(10, 40, 120, 21);
  ShowForm();
  other->SetFocus();
  Application->ProcessMessages();
  const int w = GetSystemMetrics(SM_CXVSCROLL);
  const TRect b{120 - 2 - w, 2, 120 - 2, 21 - 2};
  auto pixel = [&](int x, int y) {
    combo->Repaint();
    HDC dc = GetDC(combo->GetHandle());
    const COLORREF p = GetPixel(dc, x, y);
    ReleaseDC(combo->GetHandle(), dc);
    return p;
  };
  // Idle: the button is the field's colour with a bare arrow.
  EXPECT_EQ(pixel(b.left, b.top), static_cast<COLORREF>(clYellow));
  // Under the mouse: a raised one-pixel bevel.
  SendMessage(combo->GetHandle(), CM_MOUSEENTER, 0, 0);
  EXPECT_EQ(pixel(b.left, b.top), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(pixel(b.right - 1, b.bottom - 1), ColorToRGB(clBtnShadow));
  EXPECT_EQ(pixel(b.left + 1, b.top + 1), ColorToRGB(clBtnFace));
  // Read-only: no button shows.
  combo->SetReadOnly(true);
  const COLORREF field = ColorToRGB(combo->GetColor());
  for (int x = b.left; x < b.right; x += 3) EXPECT_EQ(pixel(x, (b.top + b.bottom) / 2), field) << x;
  SetThemesEnabled(true);
}

// In right-to-left reading the flat button is drawn at the left, over the window's own
// button, which a click there drops; the field's side takes the edit. Changing the reading
// order of a shown combo moves both.
TEST_F(EditsTest, ComboButtonSitsAtTheLeftInRightToLeftReading) {
  SetThemesEnabled(false);
  const int w = GetSystemMetrics(SM_CXVSCROLL);
  const TRect atRight{120 - 2 - w, 2, 120 - 2, 21 - 2}, atLeft{2, 2, 2 + w, 21 - 2};
  struct Case {
    TBiDiMode mode;
    bool left;
  } cases[] = {{bdLeftToRight, false}, {bdRightToLeft, true}, {bdRightToLeftNoAlign, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    auto* combo = Make<TRzComboBox>(10, 10, 120, 21);
    combo->SetBiDiMode(c.mode);
    combo->SetFlatButtons(true);
    combo->SetColor(clYellow);
    combo->GetItems()->Add("x");
    ShowForm();
    auto check = [&](bool left) {
      SCOPED_TRACE(left ? "at the left" : "at the right");
      const TRect b = left ? atLeft : atRight, other = left ? atRight : atLeft;
      COMBOBOXINFO info{};
      SendMessage(combo->GetHandle(), CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(&info));
      EXPECT_EQ(info.rcButton.left, b.left);
      EXPECT_EQ(info.rcButton.right, b.right);
      // Hot: the raised bevel shows where the button is, the field's colour at the other end.
      // The hot change repaints the button's strip: the scroll-bar width and two pixels,
      // measured from the client edge on the button's side, over the whole height.
      combo->Repaint();
      SendMessage(combo->GetHandle(), CM_MOUSEENTER, 0, 0);
      RECT dirty{};
      GetUpdateRect(combo->GetHandle(), &dirty, FALSE);
      EXPECT_EQ(dirty.left, left ? 0 : 120 - w - 2);
      EXPECT_EQ(dirty.right, left ? w + 2 : 120);
      EXPECT_EQ(dirty.top, 0);
      EXPECT_EQ(dirty.bottom, 21);
      UpdateWindow(combo->GetHandle());
      EXPECT_EQ(PixelOf(combo, b.left, b.top), ColorToRGB(clBtnHighlight));
      EXPECT_EQ(PixelOf(combo, b.right - 1, b.bottom - 1), ColorToRGB(clBtnShadow));
      EXPECT_EQ(PixelOf(combo, other.left + 4, other.top + 1), static_cast<COLORREF>(clYellow));
      SendMessage(combo->GetHandle(), CM_MOUSELEAVE, 0, 0);
      // A click on the other end is the edit's; one on the button drops the list.
      ClickAt(combo, (other.left + other.right) / 2, 10);
      EXPECT_FALSE(combo->GetDroppedDown());
      clock->now += 1000;
      ClickAt(combo, (b.left + b.right) / 2, 10);
      EXPECT_TRUE(combo->GetDroppedDown());
      Key(VK_ESCAPE);
      clock->now += 1000;
    };
    check(c.left);
    combo->SetBiDiMode(c.left ? bdLeftToRight : bdRightToLeft);
    check(!c.left);
    delete combo;
  }
  SetThemesEnabled(true);
}

// Under themes the field's colour reaches up to the theme's outer line: two pixels of it
// inside the client rectangle (left of the drop button) unless the field is white, and on XP
// and Vista, where the theme leaves a gap beside the button, two more pixels there.
TEST_F(EditsTest, ComboThemedFieldColourRingAndButtonGap) {
  struct Case {
    bool themes;
    int major, minor;
    TComboBoxStyle style;
    TColor color;
    bool ring, gap;
  } cases[] = {
      {true, 6, 1, csDropDown, clYellow, true, false},
      {true, 6, 1, csDropDown, clWhite, false, false},
      {false, 6, 1, csDropDown, clYellow, false, false},
      {true, 5, 1, csDropDownList, clYellow, true, true},
      {true, 5, 1, csSimple, clYellow, true, false},
      {true, 6, 0, csDropDown, clYellow, true, true},
      {true, 6, 0, csDropDownList, clYellow, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.themes << " " << c.major << "." << c.minor << " " << c.style << " "
                                    << c.color);
    SetThemesEnabled(c.themes);
    SetWindowsVersion(TWindowsVersion{2, c.major, c.minor});
    auto* combo = Make<TRzComboBox>(10, 10, 120, 21);
    combo->SetStyle(c.style);
    combo->SetColor(c.color);
    ShowForm();
    combo->Repaint();
    const COLORREF field = ColorToRGB(c.color);
    const int gapX = 120 - 1 - GetSystemMetrics(SM_CXVSCROLL) - 1;
    EXPECT_EQ(PixelOf(combo, 20, 1) == field, c.ring);
    EXPECT_EQ(PixelOf(combo, 1, 10) == field, c.ring);
    if (c.style != csSimple) {
      EXPECT_EQ(PixelOf(combo, gapX, 10) == field, c.gap);
    }
    delete combo;
  }
  SetWindowsVersion(TWindowsVersion{});
  SetThemesEnabled(true);
}

// In right-to-left reading the themed field's colour ring stops short of the button at the
// left, and XP's gap is filled on the button's right.
TEST_F(EditsTest, ComboThemedFieldColourKeepsToTheFieldOfALeftButton) {
  struct Case {
    int major, minor;
    bool gap;
  } cases[] = {{5, 1, true}, {6, 1, false}};
  const int w = GetSystemMetrics(SM_CXVSCROLL);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.major << "." << c.minor);
    SetWindowsVersion(TWindowsVersion{2, c.major, c.minor});
    auto* combo = Make<TRzComboBox>(10, 10, 120, 21);
    combo->SetBiDiMode(bdRightToLeft);
    combo->SetStyle(csDropDownList);
    combo->SetColor(clYellow);
    ShowForm();
    combo->Repaint();
    const COLORREF field = ColorToRGB(clYellow);
    EXPECT_EQ(PixelOf(combo, 120 - 2, 10), field);  // the ring on the far side
    EXPECT_EQ(PixelOf(combo, 60, 1), field);
    EXPECT_EQ(PixelOf(combo, 1 + w, 10) == field, c.gap);
    delete combo;
  }
  SetWindowsVersion(TWindowsVersion{});
}

// The state colour fills the edit part of a combo, not only the list style's field.
TEST_F(EditsTest, ComboEditPartShowsTheStateColour) {
  auto* combo = Make<TRzComboBox>(10, 10, 150, 21);
  combo->SetFocusColor(clYellow);
  combo->SetReadOnlyColor(clAqua);
  auto* other = Make<TRzEdit>(10, 40, 120, 21);
  ShowForm();
  auto field = [&] {
    RedrawWindow(combo->GetEditHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    HDC dc = GetDC(combo->GetEditHandle());
    const COLORREF p = GetPixel(dc, 40, 5);
    ReleaseDC(combo->GetEditHandle(), dc);
    return p;
  };
  struct Step {
    const char* what;
    std::function<void()> act;
    TColor color;
  } steps[] = {
      {"focused", [&] { combo->SetFocus(); Application->ProcessMessages(); }, clYellow},
      {"left", [&] { other->SetFocus(); Application->ProcessMessages(); }, clWindow},
      {"read-only", [&] { combo->SetReadOnly(true); }, clAqua},
  };
  for (const Step& s : steps) {
    s.act();
    EXPECT_EQ(field(), ColorToRGB(s.color)) << s.what;
  }
}

// A hot-tracked combo is hot while the mouse is anywhere over it: over its edit part as over
// its button.
TEST_F(EditsTest, ComboIsHotOverItsEditPart) {
  SetThemesEnabled(false);
  auto* combo = MakeHotFramed<TRzComboBox>(10, 10, 150, 21);
  auto* other = Make<TRzEdit>(10, 100, 100, 21);
  ShowForm();
  other->SetFocus();
  Application->ProcessMessages();
  struct Step {
    const char* what;
    POINT at;
    TColor frame;
  } steps[] = {
      {"away", {900, 700}, clRed},
      {"over the edit part", At(combo, 20, 10), clBlue},
      {"over the button", At(combo, 140, 10), clBlue},
      {"away again", {900, 700}, clRed},
  };
  for (const Step& s : steps) {
    InputMouseMove(s.at);
    Application->ProcessMessages();
    Application->IdleStep();
    Application->ProcessMessages();
    EXPECT_EQ(combo->OverControl(), s.frame == clBlue) << s.what;
    EXPECT_EQ(WindowPixel(combo, 0, 10), static_cast<COLORREF>(s.frame)) << s.what;
  }
}

// The open list keeps the frame as it was when the mouse comes or goes; closing the list
// repaints the control in the state it has then.
TEST_F(EditsTest, ComboFrameWaitsForTheOpenListToClose) {
  SetThemesEnabled(false);
  auto* combo = MakeHotFramed<TRzComboBox>(10, 10, 150, 21);
  combo->GetItems()->Add("a");
  auto* other = Make<TRzEdit>(10, 100, 100, 21);
  ShowForm();
  other->SetFocus();
  Application->ProcessMessages();
  combo->SetDroppedDown(true);
  UpdateWindow(combo->GetHandle());
  ValidateRect(combo->GetHandle(), nullptr);
  SendMessage(combo->GetHandle(), CM_MOUSEENTER, 0, 0);
  RECT dirty{};
  EXPECT_FALSE(GetUpdateRect(combo->GetHandle(), &dirty, FALSE));
  combo->SetDroppedDown(false);
  UpdateWindow(combo->GetHandle());
  EXPECT_EQ(WindowPixel(combo, 0, 10), static_cast<COLORREF>(clBlue));
  SetThemesEnabled(true);
}

TEST_F(EditsTest, ComboDeleteItemReportsTheItemsData) {
  auto* combo = Make<TRzComboBox>(10, 10, 150, 21);
  TObject one, two;
  combo->GetItems()->AddObject("one", &one);
  combo->GetItems()->Add("plain");
  combo->GetItems()->AddObject("two", &two);
  std::vector<void*> deleted;
  combo->OnDeleteItem = [&](TObject* sender, void* item) {
    EXPECT_EQ(sender, combo);
    deleted.push_back(item);
  };
  ShowForm();
  combo->GetItems()->Delete(0);
  EXPECT_EQ(deleted, std::vector<void*>{&one});
  combo->GetItems()->Clear();  // an item without data is not reported
  EXPECT_EQ(deleted, (std::vector<void*>{&one, &two}));
}

TEST_F(EditsTest, ComboTextSetFromOutsideSelectsTheItemItStarts) {
  auto* combo = Make<TRzComboBox>(10, 10, 150, 21);
  for (const char* s : {"Apple", "Apricot"}) combo->GetItems()->Add(s);
  ShowForm();
  struct Case {
    const char* set;
    const char* text;
    Integer index, selStart, selLength;
  } cases[] = {
      {"apr", "Apricot", 1, 3, 4},
      {"Apple", "Apple", 0, 5, 0},
      {"x", "x", -1, 0, 0},
      {"", "", -1, 0, 0},  // an empty text starts every item but selects none
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    combo->SetItemIndex(-1);
    combo->SetText(c.set);
    EXPECT_EQ(combo->GetText(), c.text);
    EXPECT_EQ(combo->GetItemIndex(), c.index);
    if (c.index >= 0) {
      EXPECT_EQ(combo->GetSelStart(), c.selStart);
      EXPECT_EQ(combo->GetSelLength(), c.selLength);
      EXPECT_EQ(combo->SearchString(), c.set);
    }
  }
}

TEST_F(EditsTest, ComboLeftWithATextThatIsNoItemFiresNotInList) {
  auto* combo = Make<TRzComboBox>(10, 10, 150, 21);
  combo->GetItems()->Add("Apple");
  auto* other = Make<TRzEdit>(10, 40, 120, 21);
  int fired = 0;
  combo->OnNotInList = [&](TObject*) { ++fired; };
  ShowForm();
  for (const char* text : {"Apple", "", "Pear"}) {
    combo->SetFocus();
    combo->SetText(text);
    other->SetFocus();
    Application->ProcessMessages();
  }
  EXPECT_EQ(fired, 1);
}

TEST_F(EditsTest, ComboMaxLengthBeepsAndAutoDropDownOpensOnTyping) {
  SetEditBeepHook([] { ++beeps; });
  auto* combo = Make<TRzComboBox>(10, 10, 150, 21);
  combo->SetMaxLength(3);
  ShowForm();
  combo->SetFocus();
  Application->ProcessMessages();
  beeps = 0;
  Type("abcd");
  EXPECT_EQ(combo->GetText(), "abc");
  EXPECT_EQ(beeps, 1);
  combo->SelectAll();
  Type("x");  // a selection is replaced, not refused
  EXPECT_EQ(combo->GetText(), "x");
  EXPECT_EQ(beeps, 1);
  EXPECT_FALSE(combo->GetDroppedDown());
  combo->SetAutoDropDown(true);
  Type("y");
  EXPECT_TRUE(combo->GetDroppedDown());
  SetEditBeepHook(nullptr);
}

// A key the control turns into #0 (refused by MaxLength, or Enter moving on as Tab) still
// reaches OnKeyPress as #0, and with AutoDropDown it drops the list like any other key.
TEST_F(EditsTest, ComboKeyClearedBeforeThePlatformStillReachesItsKeyPress) {
  SetEditBeepHook([] { ++beeps; });
  struct Case {
    bool tabOnEnter;
    UINT key;
    bool dropped, movesOn;
  } cases[] = {
      {false, 'D', true, false},  // refused: the edit is full
      {true, VK_RETURN, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tabOnEnter);
    auto* combo = Make<TRzComboBox>(10, 10, 150, 21);
    auto* next = Make<TRzEdit>(10, 40, 100, 21);
    combo->GetItems()->Add("Apple");
    combo->SetMaxLength(3);
    combo->SetTabOnEnter(c.tabOnEnter);
    combo->SetAutoDropDown(true);
    std::vector<int> pressed;
    combo->OnKeyPress = [&](TObject*, char& k) { pressed.push_back(static_cast<unsigned char>(k)); };
    ShowForm();
    combo->SetFocus();
    Application->ProcessMessages();
    combo->SetTextDirect("abc");
    combo->SetSelStart(3);
    beeps = 0;
    Key(c.key);
    Application->ProcessMessages();
    EXPECT_EQ(combo->GetText(), "abc");
    EXPECT_EQ(pressed, std::vector<int>{0});
    EXPECT_EQ(beeps, c.tabOnEnter ? 0 : 1);
    EXPECT_EQ(combo->GetDroppedDown(), c.dropped);
    EXPECT_EQ(next->Focused(), c.movesOn);
    delete next;
    delete combo;
  }
  SetEditBeepHook(nullptr);
}

TEST_F(EditsTest, ComboWheelMovesTheSelectionOrTheOpenList) {
  auto* combo = Make<TRzComboBox>(10, 10, 150, 21);
  combo->SetStyle(csDropDownList);
  combo->SetDropDownCount(3);
  for (const char* s : {"a", "b", "c", "d", "e", "f", "g", "h"}) combo->GetItems()->Add(s);
  int changes = 0;
  combo->OnChange = [&](TObject*) { ++changes; };
  ShowForm();
  auto wheel = [&](int delta) {
    SendMessage(combo->GetHandle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)), 0);
  };
  struct Case {
    Integer from;
    int delta;
    Integer to;
    int changes;
  } cases[] = {
      {-1, -120, 0, 1}, {3, -120, 4, 1}, {3, 120, 2, 1},
      {-1, 120, 0, 0},  // no selection: the first item, without events
      {0, 120, 0, 0},   {7, -120, 7, 0},  // the ends stay, without events
  };
  for (const Case& c : cases) {
    combo->SetItemIndex(c.from);
    changes = 0;
    wheel(c.delta);
    EXPECT_EQ(combo->GetItemIndex(), c.to) << c.from << " " << c.delta;
    EXPECT_EQ(changes, c.changes) << c.from << " " << c.delta;
  }
  combo->SetReadOnly(true);
  combo->SetItemIndex(3);
  wheel(-120);
  EXPECT_EQ(combo->GetItemIndex(), 3) << "read-only";
  combo->SetReadOnly(false);
  combo->SetDroppedDown(true);
  SendMessage(combo->GetHandle(), CB_SETTOPINDEX, 0, 0);
  wheel(-120);
  EXPECT_EQ(SendMessage(combo->GetHandle(), CB_GETTOPINDEX, 0, 0), Mouse->GetWheelScrollLines());
  wheel(120);
  wheel(120);
  EXPECT_EQ(SendMessage(combo->GetHandle(), CB_GETTOPINDEX, 0, 0), 0);
  EXPECT_EQ(combo->GetItemIndex(), 3) << "the open list scrolls, the selection stays";
  combo->SetDroppedDown(false);
}

TEST_F(EditsTest, ComboOwnerDrawnSelectionGetsAFocusRectangle) {
  auto* combo = Make<TRzComboBox>(10, 10, 150, 21);
  combo->SetStyle(csOwnerDrawFixed);
  combo->GetItems()->Add("a");
  combo->OnDrawItem = [&](TWinControl*, Integer, TRect r, TOwnerDrawState) { combo->GetCanvas()->FillRect(r); };
  ShowForm();
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 20, 10);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const COLORREF highlight = ColorToRGB(clHighlight), window = ColorToRGB(combo->GetColor());
  struct Case {
    int item;
    UINT state;
    bool showFocus;
    COLORREF corner, inside;  // the focus rectangle inverts the corner
  } cases[] = {
      {0, ODS_SELECTED, true, highlight ^ 0xFFFFFF, highlight},
      {0, ODS_SELECTED, false, highlight, highlight},
      {0, 0, true, window, window},
      {-1, 0, true, window, window},
  };
  for (const Case& c : cases) {
    RECT all{0, 0, 20, 10};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    combo->SetShowFocus(c.showFocus);
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_COMBOBOX;
    dis.itemID = static_cast<UINT>(c.item);
    dis.itemState = c.state;
    dis.hwndItem = combo->GetHandle();
    dis.hDC = dc;
    dis.rcItem = RECT{0, 0, 20, 10};
    combo->Perform(CN_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
    EXPECT_EQ(GetPixel(dc, 0, 0), c.corner) << c.item << " " << c.state << " " << c.showFocus;
    EXPECT_EQ(GetPixel(dc, 5, 5), c.inside) << c.item << " " << c.state << " " << c.showFocus;
  }
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

TEST_F(EditsTest, ComboItemHeightRemakesOnlyAnOwnerDrawnWindow) {
  struct Case {
    TComboBoxStyle style;
    bool remade;
  } cases[] = {{csDropDown, false}, {csDropDownList, false}, {csOwnerDrawFixed, true}, {csOwnerDrawVariable, true}};
  ShowForm();
  for (const Case& c : cases) {
    auto* combo = Make<TRzComboBox>(10, 10, 150, 21);
    combo->SetStyle(c.style);
    for (const char* s : {"a", "b"}) combo->GetItems()->Add(s);
    combo->SetItemIndex(1);
    HWND before = combo->GetHandle();
    const LRESULT listHeight = SendMessage(before, CB_GETITEMHEIGHT, 0, 0);
    combo->SetItemHeight(30);
    EXPECT_EQ(combo->GetHandle() != before, c.remade) << c.style;
    EXPECT_EQ(SendMessage(combo->GetHandle(), CB_GETITEMHEIGHT, 0, 0), c.remade ? 30 : listHeight) << c.style;
    EXPECT_EQ(combo->GetItemIndex(), 1) << c.style << ": the new window keeps the items and the choice";
    delete combo;
  }
}

TEST_F(EditsTest, ComboTextHintReachesTheWindow) {
  auto* combo = Make<TRzComboBox>(10, 10, 150, 21);
  combo->SetTextHint("Pick one");
  ShowForm();
  char16_t banner[32] = {};
  SendMessage(combo->GetHandle(), CB_GETCUEBANNER, reinterpret_cast<WPARAM>(banner), 32);
  EXPECT_EQ(std::u16string(banner), u"Pick one");
  combo->SetTextHint("Other");
  SendMessage(combo->GetHandle(), CB_GETCUEBANNER, reinterpret_cast<WPARAM>(banner), 32);
  EXPECT_EQ(std::u16string(banner), u"Other");
}

class TfrmOldEdits : public TForm {
 public:
  using TForm::TForm;
};

TEST_F(EditsTest, ButtonEditReadsShortcutsKeptAsTextInOlderLayouts) {
  const char layout[] = R"(object frmOldEdits: TfrmOldEdits
  object ed: TRzButtonEdit
    ButtonShortCutText = 'Ctrl+F2'
    AltBtnShortCutText = 'Shift+F5'
    FlatButtonParentColor = True
    Left = 8
  end
end
)";
  auto root = std::make_unique<TfrmOldEdits>(nullptr);
  TReader reader(layout, "old");
  reader.ReadRootComponent(root.get());
  auto* edit = dynamic_cast<TRzButtonEdit*>(root->FindComponent("ed"));
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->GetButtonShortCut(2), static_cast<TShortCut>(0x4000 | VK_F2));
  EXPECT_EQ(edit->GetButtonShortCut(1), static_cast<TShortCut>(0x2000 | VK_F5));
  EXPECT_EQ(edit->GetLeft(), 8) << "reading goes on after the dropped property";
}

TEST_F(EditsTest, LoadingEndsWithTheStateColour) {
  struct Case {
    const char* cls;
    const char* properties;
    TColor color;
  } cases[] = {
      {"TRzEdit", "Enabled = False\n    DisabledColor = clRed", clRed},
      {"TRzEdit", "ReadOnly = True\n    ReadOnlyColor = clAqua", clAqua},
      {"TRzNumericEdit", "Enabled = False\n    DisabledColor = clRed", clRed},
      {"TRzMemo", "Enabled = False\n    DisabledColor = clRed", clRed},
      {"TRzMemo", "ReadOnly = True\n    ReadOnlyColor = clAqua", clAqua},
      {"TRzComboBox", "Enabled = False\n    DisabledColor = clRed", clRed},
      {"TRzEdit", "Color = clLime", clLime},
  };
  for (const Case& c : cases) {
    const std::string layout = std::string("object frmOldEdits: TfrmOldEdits\n  object c: ") + c.cls + "\n    " +
                               c.properties + "\n  end\nend\n";
    auto root = std::make_unique<TfrmOldEdits>(nullptr);
    TReader reader(layout.c_str(), "state");
    reader.ReadRootComponent(root.get());
    auto* control = dynamic_cast<TControl*>(root->FindComponent("c"));
    ASSERT_NE(control, nullptr) << c.cls;
    EXPECT_EQ(control->GetColor(), c.color) << c.cls << " " << c.properties;
    control->SetEnabled(true);
    if (c.color == clRed) {
      EXPECT_EQ(control->GetColor(), clWindow) << c.cls << " enabled again";
    }
  }
}

// A disabled or read-only control shows its state colour, but its own colour must survive a
// saved layout: back in the normal state after loading, it shows the colour it had before.
TEST_F(EditsTest, AControlKeepsItsOwnColourThroughALayoutWhateverItsState) {
  struct Case {
    const char* cls;
    bool readOnly;  // else disabled
  } cases[] = {{"TRzEdit", false},  {"TRzNumericEdit", false}, {"TRzMemo", false}, {"TRzComboBox", false},
               {"TRzEdit", true},   {"TRzMemo", true}};
  auto setReadOnly = [](TControl* control, bool v) {
    if (auto* edit = dynamic_cast<TRzCustomEdit*>(control)) edit->SetReadOnly(v);
    if (auto* memo = dynamic_cast<TRzMemo*>(control)) memo->SetReadOnly(v);
  };
  for (const Case& c : cases) {
    const char* cls = c.cls;
    auto saved = std::make_unique<TfrmOldEdits>(nullptr);
    saved->SetName("frmOldEdits");
    auto* control = dynamic_cast<TControl*>(FindClass(cls)->Create(saved.get()));
    ASSERT_NE(control, nullptr) << cls;
    control->SetName("c");
    control->SetParent(saved.get());
    control->SetColor(clLime);
    if (c.readOnly)
      setReadOnly(control, true);
    else
      control->SetEnabled(false);
    const AnsiString layout = ComponentToLayout(saved.get());
    auto root = std::make_unique<TfrmOldEdits>(nullptr);
    TReader reader(layout, "saved");
    reader.ReadRootComponent(root.get());
    auto* loaded = dynamic_cast<TControl*>(root->FindComponent("c"));
    ASSERT_NE(loaded, nullptr) << cls;
    EXPECT_EQ(loaded->GetColor(), c.readOnly ? clInfoBk : clBtnFace) << cls << " in its state";
    if (c.readOnly)
      setReadOnly(loaded, false);
    else
      loaded->SetEnabled(true);
    EXPECT_EQ(loaded->GetColor(), clLime) << cls << " back in the normal state\n" << layout;
  }
}

// A focus colour that happens to equal the colour a focused, read-only or disabled control
// shows is still its own setting: a layout written in that state keeps it.
TEST_F(EditsTest, AFocusColourSurvivesALayoutWrittenInAnyState) {
  enum State { focused, readOnly, disabled };
  struct Case {
    const char* cls;
    State state;
  } cases[] = {{"TRzEdit", focused}, {"TRzEdit", readOnly}, {"TRzEdit", disabled}, {"TRzMemo", focused}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cls << " state " << c.state);
    auto saved = std::make_unique<TfrmOldEdits>(nullptr);
    saved->SetName("frmOldEdits");
    saved->SetBounds(100, 100, 300, 200);
    auto* control = dynamic_cast<TWinControl*>(FindClass(c.cls)->Create(saved.get()));
    ASSERT_NE(control, nullptr);
    control->SetName("c");
    control->SetParent(saved.get());
    auto* edit = dynamic_cast<TRzCustomEdit*>(control);
    auto* memo = dynamic_cast<TRzMemo*>(control);
    if (edit != nullptr) {
      edit->SetFocusColor(clYellow);
      edit->SetReadOnlyColor(clYellow);
      edit->SetDisabledColor(clYellow);
    } else {
      memo->SetFocusColor(clYellow);
    }
    if (c.state == focused) {
      saved->Show();
      control->SetFocus();
      Application->ProcessMessages();
    } else if (c.state == readOnly) {
      edit->SetReadOnly(true);
    } else {
      control->SetEnabled(false);
    }
    ASSERT_EQ(control->GetColor(), clYellow);
    const AnsiString layout = ComponentToLayout(saved.get());
    saved->Hide();
    auto root = std::make_unique<TfrmOldEdits>(nullptr);
    TReader reader(layout, "state");
    reader.ReadRootComponent(root.get());
    auto* loaded = root->FindComponent("c");
    const TColor focus = dynamic_cast<TRzCustomEdit*>(loaded) != nullptr
                             ? dynamic_cast<TRzCustomEdit*>(loaded)->GetFocusColor()
                             : dynamic_cast<TRzMemo*>(loaded)->GetFocusColor();
    EXPECT_EQ(focus, clYellow) << layout;
  }
}

TEST_F(EditsTest, ComboValues) {
  auto* combo = Make<TRzComboBox>(10, 10, 150, 21);
  combo->SetStyle(csDropDownList);
  for (const char* s : {"Text", "CSV"}) combo->GetItems()->Add(s);
  combo->GetValues()->Add("txt");
  combo->GetValues()->Add("");
  ShowForm();
  combo->SetValue("CSV");
  EXPECT_EQ(combo->GetItemIndex(), 1);
  combo->SetValue("txt");
  EXPECT_EQ(combo->GetItemIndex(), 0);
  EXPECT_EQ(combo->GetValue(), "txt");
  combo->SetValue("Txt");
  EXPECT_EQ(combo->GetItemIndex(), -1);  // values match exactly
  // A selection the user makes becomes the value, so setting the earlier value again
  // selects its item again.
  combo->SetValue("txt");
  SendMessage(combo->GetHandle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
  EXPECT_EQ(combo->GetItemIndex(), 1);
  EXPECT_EQ(combo->GetValue(), "CSV");
  combo->SetValue("txt");
  EXPECT_EQ(combo->GetItemIndex(), 0);
}

// The fixed test font, counting the characters it is asked to measure.
class CountingFontEngine : public FontEngine {
 public:
  explicit CountingFontEngine(long& measured) : measured_(measured) {}
  std::shared_ptr<const FontFace> Realize(const LOGFONTW& lf) override {
    return std::make_shared<Face>(fixed_.Realize(lf), measured_);
  }

 private:
  class Face : public FontFace {
   public:
    Face(std::shared_ptr<const FontFace> inner, long& measured) : inner_(std::move(inner)), measured_(measured) {}
    const FontMetrics& Metrics() const override { return inner_->Metrics(); }
    int Advance(char16_t c) const override {
      ++measured_;
      return inner_->Advance(c);
    }
    void Draw(Surface& target, int x, int y, std::u16string_view text, const int* advances, COLORREF color,
              const Region& clip) const override {
      inner_->Draw(target, x, y, text, advances, color, clip);
    }
    std::u16string FamilyName() const override { return inner_->FamilyName(); }

   private:
    std::shared_ptr<const FontFace> inner_;
    long& measured_;
  };
  FixedFontEngine fixed_;
  long& measured_;
};

// A long text set into a button edit, before its window exists (as a layout does at start)
// and after, is measured once per setting: not again for each of the sizes, fonts and
// frames its window gets as it is made, nor by the button edit around it. The text has
// double-byte characters, which are measured one by one.
TEST_F(EditsTest, ButtonEditMeasuresALongTextOncePerSetting) {
  long measured = 0;
  std::unique_ptr<FontEngine> previous = InstallFontEngine(std::make_unique<CountingFontEngine>(measured));
  AnsiString text;
  while (text.size() < 200000) text += "地址 abc,";
  const long characters = 200000 / 10 * 8;  // two double-byte and six single-byte ones each 10 bytes
  auto* edit = Make<TRzButtonEdit>(10, 10, 121, 21);
  edit->GetFont()->SetSize(11);  // a font of its own, realized through the counting engine
  edit->SetText(text);
  ShowForm();
  edit->SetFocus();
  Application->ProcessMessages();
  const long atStart = measured;
  const AnsiString other = text + "z";
  edit->SetText(other);
  Application->ProcessMessages();
  const long atSet = measured - atStart;
  InstallFontEngine(std::move(previous));
  EXPECT_EQ(edit->GetText(), other);
  // The window is made with the system font and then gets its own: at most two passes.
  EXPECT_LE(atStart, 2 * characters + 1000) << "measured at start";
  EXPECT_LE(atSet, characters + 1000) << "measured when set";
}

// The buttons move to the side the text reads from, whether the edit's own direction changes
// or its parent's.
TEST_F(EditsTest, ButtonEditButtonsChangeSidesWithTheReadingDirection) {
  auto* edit = Make<TRzButtonEdit>(10, 10, 121, 21);
  ShowForm();
  const auto pairLeft = [&] { return edit->GetButton(2)->GetParent()->GetLeft(); };
  ASSERT_GT(pairLeft(), 60);
  const struct {
    const char* what;
    TControl* turned;
  } cases[] = {{"its parent", form.get()}, {"itself", edit}};
  for (const auto& c : cases) {
    c.turned->SetBiDiMode(bdRightToLeft);
    EXPECT_EQ(edit->GetBiDiMode(), bdRightToLeft) << c.what;
    EXPECT_EQ(pairLeft(), 0) << c.what;
    c.turned->SetBiDiMode(bdLeftToRight);
    EXPECT_GT(pairLeft(), 60) << c.what;
  }
}

TEST_F(EditsTest, ButtonEditShortcutAndKeys) {
  auto* edit = Make<TRzButtonEdit>(10, 10, 121, 21);
  int clicks = 0;
  edit->OnButtonClick = [&](TObject* sender) {
    EXPECT_EQ(sender, edit);
    ++clicks;
  };
  ShowForm();
  EXPECT_EQ(edit->ButtonPair()->GetLeft() + edit->ButtonPair()->GetWidth(), 121 - 4);
  edit->SetFocus();
  Application->ProcessMessages();
  Key(VK_F4);
  EXPECT_EQ(clicks, 1);
  ClickAt(edit->GetButton(2), 5, 5);
  EXPECT_EQ(clicks, 2);
  Type("ab");
  EXPECT_EQ(edit->GetText(), "ab");
  edit->SetAllowKeyEdit(false);
  Type("c");
  EXPECT_EQ(edit->GetText(), "ab");
  edit->SetReadOnly(true);
  EXPECT_FALSE(edit->ButtonPair()->GetVisible());
}

// Without AllowKeyEdit the text is chosen through the buttons only: every way of typing into
// it leaves it as it was (the keys beep), and the main button still answers its shortcut.
TEST_F(EditsTest, ButtonEditWithoutKeyEditKeepsItsText) {
  SetEditBeepHook([] { ++beeps; });
  auto* edit = Make<TRzButtonEdit>(10, 10, 121, 21);
  int clicks = 0;
  edit->OnButtonClick = [&](TObject*) { ++clicks; };
  ShowForm();
  edit->SetFocus();
  Application->ProcessMessages();
  edit->SetAllowKeyEdit(false);
  Clipboard()->SetAsText("pasted");
  struct Case {
    const char* name;
    std::function<void()> act;
    int beeps;
  } cases[] = {
      {"Delete", [&] { Key(VK_DELETE); }, 1},
      {"Backspace", [&] { Key(VK_BACK); }, 1},
      {"letter", [&] { Type("x"); }, 1},
      {"paste", [&] { SendMessage(edit->GetHandle(), WM_PASTE, 0, 0); }, 0},
      {"cut", [&] { SendMessage(edit->GetHandle(), WM_CUT, 0, 0); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    edit->SetText("abc");
    edit->SetSelStart(1);
    edit->SetSelLength(1);
    beeps = 0;
    c.act();
    EXPECT_EQ(edit->GetText(), "abc");
    EXPECT_EQ(beeps, c.beeps);
  }
  Key(VK_F4);
  EXPECT_EQ(clicks, 1);
  SetEditBeepHook(nullptr);
}

// A glyph of one colour over an olive bottom row (glyphs take their bottom-left pixel's
// colour as transparent), and its bytes as a layout's binary value writes them.
std::unique_ptr<TBitmap> SolidBitmap(int w, int h, TColor color) {
  auto b = std::make_unique<TBitmap>();
  b->SetSize(w, h);
  b->GetCanvas()->GetBrush()->SetColor(color);
  b->GetCanvas()->FillRect(TRect{0, 0, w, h});
  b->GetCanvas()->GetBrush()->SetColor(clOlive);
  b->GetCanvas()->FillRect(TRect{0, h - 1, w, h});
  return b;
}
std::string HexOf(TBitmap& b) {
  TMemoryStream s;
  b.WriteData(s);
  static const char digits[] = "0123456789ABCDEF";
  std::string hex;
  const auto* p = static_cast<const unsigned char*>(s.Memory());
  for (Int64 i = 0; i < s.GetSize(); ++i) {
    hex += digits[p[i] >> 4];
    hex += digits[p[i] & 15];
  }
  return hex;
}

// The centre of a button of the pair, in the edit's window.
COLORREF ButtonCentre(TRzButtonEdit* edit, int index) {
  TRzControlButton* b = edit->GetButton(index);
  HDC dc = GetDC(edit->ButtonPair()->GetHandle());
  const COLORREF c = GetPixel(dc, b->GetLeft() + b->GetWidth() / 2, b->GetTop() + b->GetHeight() / 2);
  ReleaseDC(edit->ButtonPair()->GetHandle(), dc);
  return c;
}

TEST_F(EditsTest, ButtonEditReadsCustomGlyphsFromALayoutAndDrawsThem) {
  auto red = SolidBitmap(8, 8, clRed);
  auto blue = SolidBitmap(16, 8, clBlue);  // two cells: normal and disabled
  const std::string layout = "object frmOldEdits: TfrmOldEdits\n  Left = 100\n  Top = 100\n  Width = 300\n"
                             "  Height = 200\n  object ed: TRzButtonEdit\n    Left = 10\n    Top = 10\n"
                             "    Width = 140\n    Height = 21\n"
                             "    AltBtnGlyph.Data = {" + HexOf(*blue) + "}\n    AltBtnKind = bkCustom\n"
                             "    AltBtnVisible = True\n    AltBtnHint = 'Clear'\n"
                             "    ButtonGlyph.Data = {" + HexOf(*red) + "}\n    ButtonNumGlyphs = 1\n"
                             "    ButtonKind = bkCustom\n  end\nend\n";
  auto root = std::make_unique<TfrmOldEdits>(nullptr);
  TReader reader(layout.c_str(), "glyphs");
  reader.ReadRootComponent(root.get());
  auto* edit = dynamic_cast<TRzButtonEdit*>(root->FindComponent("ed"));
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->GetButtonKind(1), bkCustomKind);
  EXPECT_EQ(edit->GetButtonKind(2), bkCustomKind);
  EXPECT_EQ(edit->GetButtonNumGlyphs(1), 2);
  EXPECT_EQ(edit->GetButtonNumGlyphs(2), 1);
  EXPECT_EQ(edit->GetButtonHint(1), "Clear");
  EXPECT_EQ(edit->GetButtonGlyph(2)->GetWidth(), 8);
  root->Show();
  Application->ProcessMessages();
  UpdateWindow(root->GetHandle());
  EXPECT_EQ(ButtonCentre(edit, 2), static_cast<COLORREF>(clRed));
  EXPECT_EQ(ButtonCentre(edit, 1), static_cast<COLORREF>(clBlue));
  // Written back, only a custom kind stores its picture.
  edit->SetButtonKind(1, bkFolder);
  const AnsiString written = TWriter().WriteRootComponent(root.get());
  EXPECT_NE(written.find("ButtonGlyph.Data"), AnsiString::npos) << written;
  EXPECT_EQ(written.find("AltBtnGlyph"), AnsiString::npos) << written;
}

// Disabling the edit passes on to its buttons: they draw their disabled cell and take no
// click (nor their shortcut), until the edit is enabled again.
TEST_F(EditsTest, ADisabledButtonEditHasDisabledButtons) {
  auto* edit = Make<TRzButtonEdit>(10, 10, 140, 21);
  auto glyph = SolidBitmap(16, 8, clLime);  // two cells: red in the normal one, blue in the disabled one
  glyph->GetCanvas()->GetBrush()->SetColor(clRed);
  glyph->GetCanvas()->FillRect(TRect{2, 2, 6, 6});
  glyph->GetCanvas()->GetBrush()->SetColor(clBlue);
  glyph->GetCanvas()->FillRect(TRect{10, 2, 14, 6});
  edit->SetButtonGlyph(2, glyph.get());
  edit->SetButtonNumGlyphs(2, 2);
  int clicks = 0;
  edit->OnButtonClick = [&](TObject*) { ++clicks; };
  ShowForm();
  const struct {
    bool enabled;
    TColor centre;  // the glyph cell the main button draws
    int clicks;     // after a click on it
  } steps[] = {{true, clRed, 1}, {false, clBlue, 1}, {true, clRed, 2}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.enabled ? "enabled" : "disabled");
    edit->SetEnabled(s.enabled);
    Application->ProcessMessages();
    EXPECT_EQ(edit->GetButton(2)->GetEnabled(), s.enabled);
    UpdateWindow(form->GetHandle());
    EXPECT_EQ(ButtonCentre(edit, 2), static_cast<COLORREF>(s.centre));
    clock->now += 1000;
    ClickAt(edit->GetButton(2), 7, 9);
    EXPECT_EQ(clicks, s.clicks);
  }
}

TEST_F(EditsTest, ButtonEditGlyphSetterMakesTheKindCustom) {
  auto* edit = Make<TRzButtonEdit>(10, 10, 121, 21);
  auto green = SolidBitmap(10, 10, clLime);
  struct Case {
    int index;
    TButtonKind after;        // kind set after the glyph (bkCustomKind: none)
    Integer glyphWidth;       // what the button then shows
  } cases[] = {
      {2, bkCustomKind, 10},
      {1, bkCustomKind, 10},
      {2, bkAccept, 20},  // a stock kind brings its two-cell picture back
  };
  for (const Case& c : cases) {
    edit->SetButtonGlyph(c.index, green.get());
    EXPECT_EQ(edit->GetButtonKind(c.index), bkCustomKind) << c.index;
    if (c.after != bkCustomKind) edit->SetButtonKind(c.index, c.after);
    EXPECT_EQ(edit->GetButtonGlyph(c.index)->GetWidth(), c.glyphWidth) << c.index;
    EXPECT_EQ(edit->GetButtonNumGlyphs(c.index), c.after == bkCustomKind ? 1 : 2) << c.index;
  }
  // The end of loading keeps a custom picture and gives the others their stock one.
  edit->SetButtonGlyph(1, green.get());
  edit->Loaded();
  EXPECT_EQ(edit->GetButtonGlyph(1)->GetWidth(), 10);
  EXPECT_EQ(edit->GetButtonGlyph(2)->GetWidth(), 20);
}

TEST_F(EditsTest, ButtonEditButtonClicksComeFromTheEditAndNeedTheFocus) {
  auto* edit = Make<TRzButtonEdit>(10, 10, 140, 21);
  auto* other = Make<TRzEdit>(10, 40, 100, 21);
  edit->SetButtonVisible(1, true);
  std::vector<std::string> events;
  edit->OnButtonClick = [&](TObject* s) { events.push_back(s == edit ? "main" : "main?"); };
  edit->OnAltBtnClick = [&](TObject* s) { events.push_back(s == edit ? "alt" : "alt?"); };
  ShowForm();
  other->SetFocus();
  ClickAt(edit->GetButton(1), 5, 5);
  EXPECT_TRUE(edit->Focused());
  ClickAt(edit->GetButton(2), 5, 5);
  EXPECT_EQ(events, (std::vector<std::string>{"alt", "main"}));
  // An edit that will not take the focus cancels the press: the button does nothing.
  other->SetFocus();
  edit->OnEnter = [&](TObject*) { other->SetFocus(); };
  ClickAt(edit->GetButton(2), 5, 5);
  EXPECT_EQ(events.size(), 2u);
  EXPECT_FALSE(edit->GetButton(2)->Pressed());
}

TEST_F(EditsTest, ButtonEditFlatButtonsFollowTheHotState) {
  struct Case {
    bool themed;
    TColor hotColor;   // the pair's colour with the mouse over the edit
    bool hotFlat;      // the pair's flatness then
  } cases[] = {
      {false, clYellow, true},
      {true, clWindow, false},  // themed: raised while hot, in the edit's colour
  };
  for (const Case& c : cases) {
    SetThemesEnabled(c.themed);
    auto* edit = Make<TRzButtonEdit>(10, 10, 121, 21);
    edit->SetFlatButtons(true);
    edit->SetFlatButtonColor(clYellow);
    auto* other = Make<TRzEdit>(10, 40, 100, 21);  // holds the focus: only the mouse makes the edit hot
    ShowForm();
    other->SetFocus();
    InputMouseMove(At(edit, 20, 5));
    Application->ProcessMessages();
    Application->IdleStep();  // the idle step tells controls the mouse came and went
    EXPECT_EQ(edit->ButtonPair()->GetColor(), c.hotColor) << c.themed;
    EXPECT_EQ(edit->ButtonPair()->GetFlat(), c.hotFlat) << c.themed;
    InputMouseMove(At(form.get(), 300, 200));
    Application->ProcessMessages();
    Application->IdleStep();
    EXPECT_EQ(edit->ButtonPair()->GetColor(), clWindow) << c.themed;
    EXPECT_TRUE(edit->ButtonPair()->GetFlat()) << c.themed;
    EXPECT_TRUE(edit->GetFlatButtons()) << c.themed;
    delete edit;
    delete other;
  }
}

// The memo's reports, each a line: "L<line>:<column>" or "C<has selection><has text>".
struct MemoLog {
  std::vector<std::string> events;
  void Attach(TRzMemo* memo) {
    memo->OnLineColChange = [this](TObject*, Integer line, Integer column) {
      events.push_back("L" + std::to_string(line) + ":" + std::to_string(column));
    };
    memo->OnClipboardChange = [this](TObject*, bool selection, bool text) {
      events.push_back(std::string("C") + (selection ? "1" : "0") + (text ? "1" : "0"));
    };
  }
};

TEST_F(EditsTest, MemoReportsTheCaretAfterChangesClicksAndKeys) {
  auto* memo = Make<TRzMemo>(10, 10, 200, 100);
  MemoLog log;
  log.Attach(memo);
  Clipboard()->SetAsText("x");
  ShowForm();
  EXPECT_EQ(log.events, (std::vector<std::string>{"L1:1", "C01"})) << "the window's creation";
  memo->SetText("first\r\nsecond line");
  memo->SetFocus();
  memo->SetSelStart(0);
  struct Step {
    std::function<void()> act;
    std::vector<std::string> events;
  } steps[] = {
      // Key-down reports before the key acts, key-up after.
      {[&] { Key(VK_DOWN); }, {"L1:1", "C01", "L2:1", "C01"}},
      {[&] { Key(VK_END); }, {"L2:1", "C01", "L2:12", "C01"}},
      // Typing: the key-down, the change, the key-up.
      {[&] { Type("x"); }, {"L2:12", "C01", "L2:13", "C01", "L2:13", "C01"}},
      // A click reports the caret; the release then only the clipboard state.
      {[&] { ClickAt(memo, 1, 3); }, {"L1:1", "C01", "C01"}},
      // A selection shows in the clipboard state.
      {[&] { Key(VK_RIGHT, MOD_SHIFT_KEY); }, {"L1:1", "C01", "L1:2", "C11"}},
  };
  for (const Step& step : steps) {
    log.events.clear();
    step.act();
    EXPECT_EQ(log.events, step.events) << (log.events.empty() ? "" : log.events.back());
  }
}

TEST_F(EditsTest, MemoCaretLineFollowsTheCaretOfASelection) {
  auto* memo = Make<TRzMemo>(10, 10, 200, 100);
  ShowForm();
  memo->SetText("one\r\ntwo\r\nthree");
  memo->SetFocus();
  memo->SetSelStart(1);
  Key(VK_DOWN, MOD_SHIFT_KEY);
  Key(VK_DOWN, MOD_SHIFT_KEY);  // selected from line 1 down to line 3
  EXPECT_GT(memo->GetSelLength(), 0);
  EXPECT_EQ(memo->CaretLine(), 3);
  EXPECT_EQ(memo->CaretColumn(), 2);
  memo->SetSelStart(12);  // "th|ree", no selection
  Key(VK_UP, MOD_SHIFT_KEY);  // selected upwards: the caret is at the selection's start
  EXPECT_EQ(memo->CaretLine(), 2);
  EXPECT_EQ(memo->CaretColumn(), 3);
}

TEST_F(EditsTest, MemoMovesTheCaretToALineOrColumn) {
  auto* memo = Make<TRzMemo>(10, 10, 200, 60);
  ShowForm();
  AnsiString text;
  for (int i = 1; i <= 20; ++i) text += "line " + std::to_string(i) + (i < 20 ? "\r\n" : "");
  memo->SetText(text);
  MemoLog log;
  log.Attach(memo);
  auto first = [&] { return static_cast<int>(SendMessage(memo->GetHandle(), EM_GETFIRSTVISIBLELINE, 0, 0)); };
  struct Case {
    bool toLine;
    Integer value;
    Integer line, column, firstVisible;  // where the caret and the view are then
    bool reported;
  } cases[] = {
      {true, 12, 12, 1, 11, true},     // the line moves to the top
      {false, 7, 12, 7, 11, true},     // "line 12" has 7 characters: column 8 is its end
      {false, 8, 12, 8, 11, true},
      {false, 9, 12, 8, 11, false},    // past the end + 1: ignored
      {true, 3, 3, 1, 2, true},
      {true, 21, 3, 1, 2, false},      // no such line: nothing scrolls, nothing reported
  };
  for (const Case& c : cases) {
    log.events.clear();
    if (c.toLine)
      memo->MoveCaretToLine(c.value);
    else
      memo->MoveCaretToColumn(c.value);
    EXPECT_EQ(memo->CaretLine(), c.line) << c.value;
    EXPECT_EQ(memo->CaretColumn(), c.column) << c.value;
    EXPECT_EQ(first(), c.firstVisible) << c.value;
    EXPECT_EQ(!log.events.empty(), c.reported) << c.value;
  }
}

// The memo's own frame, around its client area, is painted again as its colour changes and
// as the focus comes and goes.
TEST_F(EditsTest, MemoFrameFollowsItsColourAndTheFocus) {
  SetThemesEnabled(false);
  auto* memo = MakeHotFramed<TRzMemo>(10, 10, 150, 60);
  auto* other = Make<TRzEdit>(10, 100, 100, 21);
  ShowForm();
  struct Step {
    const char* what;
    std::function<void()> act;
    TColor frame;
  } steps[] = {
      {"unfocused", [&] { other->SetFocus(); }, clRed},
      {"new colour", [&] { memo->SetFrameColor(clLime); }, clLime},
      {"focused", [&] { memo->SetFocus(); }, clBlue},
      {"left", [&] { other->SetFocus(); }, clLime},
  };
  for (const Step& s : steps) {
    s.act();
    Application->ProcessMessages();
    EXPECT_EQ(WindowPixel(memo, 0, 30), static_cast<COLORREF>(s.frame)) << s.what;
  }
}

// The memo keeps no focus flag of its own: its colour and hot frame follow the platform's
// focus, which another active window takes without the memo being told.
TEST_F(EditsTest, MemoIsHotOnlyWhileItHasTheFocus) {
  SetThemesEnabled(false);
  auto* memo = MakeHotFramed<TRzMemo>(10, 10, 150, 60);
  auto* other = Make<TRzEdit>(10, 100, 100, 21);
  memo->SetFocusColor(clLime);
  ShowForm();
  other->SetFocus();
  Application->ProcessMessages();
  memo->RefreshHotFrame(false, true);
  EXPECT_EQ(memo->GetColor(), clWindow) << "a focus report does not make the unfocused memo focused";
  memo->SetFocus();
  Application->ProcessMessages();
  EXPECT_EQ(WindowPixel(memo, 0, 30), static_cast<COLORREF>(clBlue));
  EXPECT_EQ(memo->GetColor(), clLime);
  auto second = std::make_unique<TForm>(nullptr);
  second->SetBounds(500, 100, 200, 200);
  auto* edit = new TEdit(second.get());
  edit->SetParent(second.get());
  second->Show();
  edit->SetFocus();
  Application->ProcessMessages();
  ASSERT_FALSE(memo->Focused());
  SendMessage(memo->GetHandle(), WM_NCPAINT, 1, 0);
  EXPECT_EQ(WindowPixel(memo, 0, 30), static_cast<COLORREF>(clRed)) << "the focus went to another window";
}

TEST_F(EditsTest, MemoWheelScrollsItsLinesPerNotch) {
  auto* memo = Make<TRzMemo>(10, 10, 200, 60);
  ShowForm();
  AnsiString text;
  for (int i = 1; i <= 20; ++i) text += "line " + std::to_string(i) + (i < 20 ? "\r\n" : "");
  memo->SetText(text);
  auto first = [&] { return static_cast<int>(SendMessage(memo->GetHandle(), EM_GETFIRSTVISIBLELINE, 0, 0)); };
  // The memo scrolls by EM_SCROLL, a line at a time, and stops at the first that moves nothing.
  std::vector<WPARAM> scrolls;
  auto standard = memo->WindowProc;
  memo->WindowProc = [&](TMessage& m) {
    if (m.Msg == EM_SCROLL) scrolls.push_back(m.WParam);
    standard(m);
  };
  const WPARAM up = SB_LINEUP, down = SB_LINEDOWN;
  struct Case {
    int delta;
    int firstVisible;
    std::vector<WPARAM> scrolls;
  } cases[] = {
      {-120, 3, {down, down, down}},  // three wheel lines per notch
      {-60, 3, {}},                   // less than a notch scrolls nothing, however often
      {-60, 3, {}},
      {-240, 9, std::vector<WPARAM>(6, down)},
      {200, 6, {up, up, up}},         // one whole notch of 200
      {600, 0, std::vector<WPARAM>(7, up)},  // six lines, then the top: the seventh moved nothing
  };
  for (const Case& c : cases) {
    scrolls.clear();
    InputMouseWheel(c.delta, At(memo, 20, 20));
    Application->ProcessMessages();
    EXPECT_EQ(first(), c.firstVisible) << c.delta;
    EXPECT_EQ(scrolls, c.scrolls) << c.delta;
  }
  scrolls.clear();
  // A handler of its own takes the wheel from the memo's rule.
  int calls = 0;
  memo->OnMouseWheel = [&](TObject*, TShiftState, Integer, TPoint, bool& handled) {
    ++calls;
    handled = true;
  };
  InputMouseWheel(-120, At(memo, 20, 20));
  Application->ProcessMessages();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(first(), 0);
  EXPECT_TRUE(scrolls.empty());
  memo->WindowProc = standard;
}

}  // namespace

namespace {

TEST_F(EditsTest, ComboTabOnEnterMovesOnOnlyWithTheListClosed) {
  // Enter in an open list chooses the item and closes the list: the focus stays.
  struct Case {
    TComboBoxStyle style;
    bool dropped;
    bool movesOn;
  } cases[] = {
      {csDropDown, false, true},
      {csDropDown, true, false},
      {csDropDownList, false, true},
      {csDropDownList, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.style << " " << c.dropped);
    auto* combo = Make<TRzComboBox>(10, 10, 150, 21);
    auto* next = Make<TRzEdit>(10, 40, 100, 21);
    combo->SetStyle(c.style);
    for (const char* s : {"Apple", "Banana"}) combo->GetItems()->Add(s);
    combo->SetTabOnEnter(true);
    ShowForm();
    combo->SetFocus();
    Application->ProcessMessages();
    if (c.dropped) {
      combo->SetDroppedDown(true);
      Application->ProcessMessages();
    }
    Key(VK_RETURN);
    Application->ProcessMessages();
    EXPECT_EQ(next->Focused(), c.movesOn);
    EXPECT_EQ(combo->Focused(), !c.movesOn);
    EXPECT_FALSE(combo->GetDroppedDown());
    delete next;
    delete combo;
  }
}

}  // namespace

namespace {

// The drop button of an edit is drawn beside the client area: it turns hot when the mouse
// comes over the edit or the edit takes the focus, and back when they go.
TEST_F(EditsTest, DropButtonFollowsTheMouseAndTheFocus) {
  SetThemesEnabled(false);
  auto* edit = Make<TRzNumericEdit>(10, 10, 100, 21);
  auto* other = Make<TRzEdit>(10, 60, 100, 21);
  edit->SetCalculatorVisible(true);
  edit->SetFlatButtons(true);
  edit->SetColor(clYellow);
  ShowForm();
  other->SetFocus();
  Application->ProcessMessages();
  // The bottom right pixel of the button: the bevel's shadow while hot, the face idle.
  const int x = edit->GetWidth() - 2 - 1, y = edit->GetHeight() - 2 - 1;
  const COLORREF hot = ColorToRGB(clBtnShadow), idle = ColorToRGB(clYellow);
  auto move = [&](POINT p) {
    InputMouseMove(p);
    Application->ProcessMessages();
    Application->IdleStep();
  };
  struct Step {
    const char* what;
    std::function<void()> act;
    COLORREF pixel;
  } steps[] = {
      {"idle", [&] { move(POINT{700, 500}); }, idle},
      {"mouse over", [&] { move(At(edit, 10, 10)); }, hot},
      {"mouse gone", [&] { move(POINT{700, 500}); }, idle},
      {"focused", [&] { edit->SetFocus(); Application->ProcessMessages(); }, hot},
      {"focus gone", [&] { other->SetFocus(); Application->ProcessMessages(); }, idle},
  };
  for (const Step& s : steps) {
    s.act();
    EXPECT_EQ(WindowPixel(edit, x, y), s.pixel) << s.what;
  }
}

}  // namespace

namespace {

// A read-only combo keeps its list closed: neither F4 nor Alt+Down nor a click opens it,
// in either style.
TEST_F(EditsTest, ReadOnlyComboKeepsItsListClosed) {
  struct Case {
    TComboBoxStyle style;
    const char* how;
  } cases[] = {
      {csDropDown, "F4"}, {csDropDown, "Alt+Down"}, {csDropDown, "click"},
      {csDropDownList, "F4"}, {csDropDownList, "Alt+Down"}, {csDropDownList, "click"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.style << " " << c.how);
    auto* combo = Make<TRzComboBox>(10, 10, 150, 21);
    combo->SetStyle(c.style);
    for (const char* s : {"Apple", "Banana"}) combo->GetItems()->Add(s);
    combo->SetItemIndex(0);
    combo->SetReadOnly(true);
    ShowForm();
    combo->SetFocus();
    Application->ProcessMessages();
    if (std::string(c.how) == "F4")
      Key(VK_F4);
    else if (std::string(c.how) == "Alt+Down")
      AltKey(VK_DOWN);
    else
      ClickAt(combo, combo->GetWidth() - 5, 10);
    EXPECT_FALSE(combo->GetDroppedDown());
    EXPECT_EQ(combo->GetItemIndex(), 0);
    combo->SetDroppedDown(false);
    delete combo;
  }
}

}  // namespace

namespace {

TEST_F(EditsTest, DropButtonShowsTheArrowCursor) {
  auto* edit = Make<TRzNumericEdit>(10, 10, 100, 21);
  edit->SetCalculatorVisible(true);
  ShowForm();
  const HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW), beam = LoadCursor(nullptr, IDC_IBEAM);
  const TRect button = edit->DropButtonRect();
  struct Case {
    const char* where;
    POINT at;  // in window coordinates
    HCURSOR cursor;
  } cases[] = {
      {"text", {10, 10}, beam},
      {"button", {(button.left + button.right) / 2, (button.top + button.bottom) / 2}, arrow},
      {"text again", {20, 10}, beam},
  };
  RECT w;
  GetWindowRect(edit->GetHandle(), &w);
  for (const Case& c : cases) {
    InputMouseMove(POINT{w.left + c.at.x, w.top + c.at.y});
    Application->ProcessMessages();
    EXPECT_EQ(GetCursor(), c.cursor) << c.where;
  }
}

}  // namespace

namespace {

// A framed combo is flat, an unframed one three-dimensional, whatever order a layout gives
// the properties in.
TEST_F(EditsTest, AFramedComboIsFlat) {
  struct Case {
    const char* properties;
    bool ctl3D;
  } cases[] = {
      {"Ctl3D = False\n    FrameVisible = True\n    ParentCtl3D = False", false},
      {"FrameVisible = True", false},
      {"FrameVisible = False", true},
  };
  for (const Case& c : cases) {
    const std::string layout =
        std::string("object frmOldEdits: TfrmOldEdits\n  object c: TRzComboBox\n    ") + c.properties + "\n  end\nend\n";
    auto root = std::make_unique<TfrmOldEdits>(nullptr);
    TReader reader(layout.c_str(), "flat");
    reader.ReadRootComponent(root.get());
    auto* combo = dynamic_cast<TRzComboBox*>(root->FindComponent("c"));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetCtl3D(), c.ctl3D) << c.properties;
  }
  auto* combo = Make<TRzComboBox>(10, 10, 150, 21);
  combo->SetFrameVisible(true);
  EXPECT_FALSE(combo->GetCtl3D());
  EXPECT_FALSE(combo->GetParentCtl3D());
  combo->SetFrameVisible(false);
  EXPECT_TRUE(combo->GetCtl3D());
  EXPECT_TRUE(combo->GetParentCtl3D());
}

}  // namespace

// A setting a linked frame controller owns is the controller's to write; once the control
// stops listening for it, the control writes its own value again.
TEST_F(EditsTest, SettingsOwnedByAFrameControllerStayOutOfTheLayout) {
  struct Case {
    const char* cls;
    const char* property;
    TRzFrameControllerPropertyConnection connection;
  } cases[] = {
      {"TRzComboBox", "FlatButtons", fcpFlatButtons},
      {"TRzComboBox", "FlatButtonColor", fcpFlatButtonColor},
      {"TRzButtonEdit", "FlatButtons", fcpFlatButtons},
      {"TRzNumericEdit", "FlatButtons", fcpFlatButtons},
      {"TRzEdit", "FrameColor", fcpFrameColor},
  };
  for (const Case& c : cases) {
    auto root = std::make_unique<TfrmOldEdits>(nullptr);
    root->SetName("frmOldEdits");
    auto* controller = new TRzFrameController(root.get());
    controller->SetName("fc");
    controller->SetFlatButtons(true);
    controller->SetFlatButtonColor(clRed);
    controller->SetFrameColor(clRed);
    auto* control = dynamic_cast<TControl*>(FindClass(c.cls)->Create(root.get()));
    control->SetName("c");
    control->SetParent(root.get());
    const TPropInfo* link = FindClass(c.cls)->FindProperty("FrameController");
    ASSERT_NE(link, nullptr) << c.cls;
    link->SetObject(control, controller);
    ASSERT_NE(FindClass(c.cls)->FindProperty(c.property)->GetOrd(control), 0) << c.cls << " " << c.property;
    // The control's own part of the layout (the controller writes the same names).
    auto ownPart = [&root] {
      const std::string all = TWriter().WriteRootComponent(root.get());
      const size_t start = all.find("object c:");
      return all.substr(start, all.find("\n  end\n", start) - start);
    };
    const std::string written = ownPart();
    const std::string name = std::string("    ") + c.property + " = ";
    EXPECT_EQ(written.find(name), std::string::npos) << c.cls << " " << c.property << "\n" << written;
    const TPropInfo* notifications = FindClass(c.cls)->FindProperty("FrameControllerNotifications");
    notifications->SetOrd(control, fcAllNotifications & ~(1 << c.connection));
    const std::string own = ownPart();
    EXPECT_NE(own.find(name), std::string::npos) << c.cls << " " << c.property << "\n" << own;
  }
}

// A shortcut key goes through the edit's own key handling first: OnKeyDown sees it, and a
// handler that takes the key away keeps the button from clicking.
TEST_F(EditsTest, ButtonEditShortcutPassesOnKeyDownFirst) {
  auto* edit = Make<TRzButtonEdit>(10, 10, 121, 21);
  int clicks = 0;
  edit->OnButtonClick = [&](TObject*) { ++clicks; };
  ShowForm();
  edit->SetFocus();
  Application->ProcessMessages();
  struct Case {
    bool swallow;
    int clicks;
  } cases[] = {{false, 1}, {true, 0}};
  for (const Case& c : cases) {
    std::vector<Word> seen;
    edit->OnKeyDown = [&](TObject*, Word& key, TShiftState) {
      seen.push_back(key);
      if (c.swallow) key = 0;
    };
    clicks = 0;
    Key(VK_F4);
    EXPECT_EQ(seen, std::vector<Word>{VK_F4}) << c.swallow;
    EXPECT_EQ(clicks, c.clicks) << c.swallow;
    EXPECT_EQ(edit->GetText(), "");
  }
}

// The text keeps clear of the buttons whenever they show, also when a read-only edit is
// told to keep showing them.
TEST_F(EditsTest, ButtonEditMarginFollowsHideButtonsOnReadOnly) {
  auto* edit = Make<TRzButtonEdit>(10, 10, 121, 21);
  edit->SetButtonVisible(1, true);
  ShowForm();
  auto rightMargin = [edit] { return static_cast<int>(HIWORD(SendMessage(edit->GetHandle(), EM_GETMARGINS, 0, 0))); };
  const int shown = edit->ButtonPair()->GetWidth() + 2;
  EXPECT_EQ(rightMargin(), shown);
  struct Step {
    bool readOnly, hide;
    bool visible;
  } steps[] = {{true, true, false}, {true, false, true}, {true, true, false}, {false, true, true}, {false, false, true}};
  for (const Step& s : steps) {
    edit->SetReadOnly(s.readOnly);
    edit->SetHideButtonsOnReadOnly(s.hide);
    EXPECT_EQ(edit->ButtonPair()->GetVisible(), s.visible) << s.readOnly << s.hide;
    EXPECT_EQ(rightMargin(), s.visible ? shown : 0) << s.readOnly << s.hide;
  }
}

namespace {

// A paste or a cut completes the text once: the completed tail stays selected, and the
// user's selection is what is cut.
TEST_F(EditsTest, ComboPasteAndCutCompleteTheTextOnce) {
  struct Case {
    const char* how;
    const char* text;  // before, with [selStart, selStart + selLength) selected
    Integer selStart, selLength;
    const char* after;
    Integer afterStart, afterLength;
    const char* clipboard;
  } cases[] = {
      {"Shift+Insert", "", 0, 0, "Apricot", 3, 4, "Apr"},
      {"Ctrl+V", "", 0, 0, "Apricot", 3, 4, "Apr"},
      {"Ctrl+X", "Banana", 0, 3, "ana", 0, 0, "Ban"},
      {"Ctrl+X", "xApr", 0, 1, "Apricot", 3, 4, "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.how << " " << c.text);
    auto* combo = Make<TRzComboBox>(10, 10, 150, 21);
    for (const char* s : {"Apple", "Apricot", "Banana"}) combo->GetItems()->Add(s);
    int matches = 0;
    combo->OnMatch = [&](TObject*) { ++matches; };
    ShowForm();
    combo->SetFocus();
    Application->ProcessMessages();
    Clipboard()->SetAsText("Apr");
    combo->SetTextDirect(c.text);
    combo->SetSelStart(c.selStart);
    combo->SetSelLength(c.selLength);
    matches = 0;
    if (std::string(c.how) == "Shift+Insert")
      Key(VK_INSERT, MOD_SHIFT_KEY);
    else
      Key(c.how[5], MOD_CONTROL_KEY);
    EXPECT_EQ(combo->GetText(), c.after);
    EXPECT_EQ(combo->GetSelStart(), c.afterStart);
    EXPECT_EQ(combo->GetSelLength(), c.afterLength);
    EXPECT_EQ(matches, std::string(c.after) == "Apricot" ? 1 : 0);
    EXPECT_EQ(Clipboard()->GetAsText(), c.clipboard);
    delete combo;
  }
}

// The focus colour comes after the platform's entry, which fires OnEnter; leaving fires
// OnExit first and drops the typed prefix.
TEST_F(EditsTest, ComboEntersBeforeTakingTheFocusColour) {
  auto* combo = Make<TRzComboBox>(10, 10, 150, 21);
  combo->GetItems()->Add("Apple");
  combo->SetFocusColor(clYellow);
  auto* other = Make<TRzEdit>(10, 40, 120, 21);
  std::vector<std::string> log;
  combo->OnEnter = [&](TObject*) { log.push_back("enter " + std::to_string(combo->GetColor())); };
  combo->OnExit = [&](TObject*) { log.push_back("exit " + std::to_string(combo->GetColor())); };
  ShowForm();
  other->SetFocus();
  Application->ProcessMessages();
  log.clear();
  combo->SetFocus();
  Application->ProcessMessages();
  EXPECT_EQ(combo->GetColor(), clYellow);
  Type("ap");
  EXPECT_EQ(combo->SearchString(), "ap");
  other->SetFocus();
  Application->ProcessMessages();
  EXPECT_EQ(combo->GetColor(), clWindow);
  EXPECT_EQ(combo->SearchString(), "");
  const std::vector<std::string> expected{"enter " + std::to_string(clWindow), "exit " + std::to_string(clYellow)};
  EXPECT_EQ(log, expected);
}

TEST_F(EditsTest, ComboSetTextDirectDoesNotComplete) {
  auto* combo = Make<TRzComboBox>(10, 10, 150, 21);
  for (const char* s : {"Apple", "Apricot"}) combo->GetItems()->Add(s);
  ShowForm();
  combo->SetTextDirect("apr");
  EXPECT_EQ(combo->GetText(), "apr");
  EXPECT_EQ(combo->GetItemIndex(), -1);
  EXPECT_TRUE(combo->GetAutoComplete());
  combo->SetTextDirect("x");
  combo->SetText("apr");  // set the ordinary way, the text completes
  EXPECT_EQ(combo->GetText(), "Apricot");
  EXPECT_EQ(combo->IndexOfItem("Apricot"), 1);
  EXPECT_EQ(combo->IndexOfItem("Apr"), -1);
}

// OnMouseWheelDown and OnMouseWheelUp come after OnMouseWheel; a handled turn moves nothing.
TEST_F(EditsTest, ComboWheelUpAndDownEvents) {
  struct Case {
    int delta;
    bool handled;
    Integer to;
    const char* fired;
  } cases[] = {
      {-WHEEL_DELTA, false, 2, "wheel down "},
      {-WHEEL_DELTA, true, 1, "wheel down "},
      {WHEEL_DELTA, false, 0, "wheel up "},
      {WHEEL_DELTA, true, 1, "wheel up "},
  };
  auto* combo = Make<TRzComboBox>(10, 10, 150, 21);
  combo->SetStyle(csDropDownList);
  for (const char* s : {"a", "b", "c"}) combo->GetItems()->Add(s);
  ShowForm();
  for (const Case& c : cases) {
    std::string fired;
    combo->OnMouseWheel = [&](TObject*, TShiftState, Integer, TPoint, bool&) { fired += "wheel "; };
    combo->OnMouseWheelDown = [&](TObject*, TShiftState, TPoint, bool& handled) {
      fired += "down ";
      handled = c.handled;
    };
    combo->OnMouseWheelUp = [&](TObject*, TShiftState, TPoint, bool& handled) {
      fired += "up ";
      handled = c.handled;
    };
    combo->SetItemIndex(1);
    SendMessage(combo->GetHandle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(c.delta)), 0);
    EXPECT_EQ(fired, c.fired) << c.delta << " " << c.handled;
    EXPECT_EQ(combo->GetItemIndex(), c.to) << c.delta << " " << c.handled;
  }
}

// A refused letter over a selection leaves the text, and the prefix without the selected part
// it would have replaced.
TEST_F(EditsTest, ComboRefusedLetterKeepsThePrefixWithoutTheSelection) {
  SetEditBeepHook([] { ++beeps; });
  struct Case {
    const char* text;
    Integer selStart, selLength;
    const char* prefix;
  } cases[] = {
      {"Apple", 0, 5, ""},
      {"Apple", 1, 2, "Ale"},
      {"Apple", 5, 0, "Apple"},
  };
  auto* combo = Make<TRzComboBox>(10, 10, 150, 21);
  for (const char* s : {"Apple", "Banana"}) combo->GetItems()->Add(s);
  combo->SetAllowEdit(false);
  ShowForm();
  combo->SetFocus();
  Application->ProcessMessages();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.selStart << " " << c.selLength);
    combo->SetTextDirect(c.text);
    combo->SetSelStart(c.selStart);
    combo->SetSelLength(c.selLength);
    beeps = 0;
    Type("x");
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(combo->GetText(), c.text);
    EXPECT_EQ(combo->SearchString(), c.prefix);
  }
  SetEditBeepHook(nullptr);
}

// An edit whose colour change fails once, as a repaint that raises would.
class TFailingColourEdit : public TRzEdit {
 public:
  using TRzEdit::TRzEdit;
  bool failNext = false;

 protected:
  void CMColorChanged(TMessage& m) override {
    TRzEdit::CMColorChanged(m);
    if (failNext) {
      failNext = false;
      throw Exception("colour change failed");
    }
  }
};

// A state colour change that fails must not leave the edit thinking every later colour is
// its own: a colour set from outside still becomes the normal colour, and the focus colour
// that matched it follows.
TEST_F(EditsTest, AFailedStateColourLetsLaterColoursFromOutsideCount) {
  auto* edit = Make<TFailingColourEdit>(10, 10, 100, 21);
  ShowForm();
  edit->SetEnabled(false);
  edit->failNext = true;
  EXPECT_THROW(edit->SetDisabledColor(clRed), Exception);
  edit->SetColor(clLime);
  EXPECT_EQ(edit->NormalColor(), clLime);
  EXPECT_EQ(edit->GetFocusColor(), clLime);
  edit->SetEnabled(true);
  EXPECT_EQ(edit->GetColor(), clLime);
  edit->SetFocus();
  Application->ProcessMessages();
  EXPECT_EQ(edit->GetColor(), clLime);
}

// The plain edit has no invalid keys and no drop-down of its own to publish; the edits
// built on it publish what they use.
TEST_F(EditsTest, ThePlainEditPublishesNoBeepOrDropDownEvents) {
  struct Case {
    const char* cls;
    const char* property;
    bool published;
  } cases[] = {
      {"TRzEdit", "BeepOnInvalidKey", false},      {"TRzEdit", "OnDropDown", false},
      {"TRzEdit", "OnCloseUp", false},             {"TRzNumericEdit", "BeepOnInvalidKey", true},
      {"TRzNumericEdit", "OnDropDown", false},     {"TRzButtonEdit", "BeepOnInvalidKey", true},
      {"TRzEdit", "TabOnEnter", true},
  };
  for (const Case& c : cases) {
    const TClassInfo* info = FindClass(c.cls);
    const bool published = info->FindProperty(c.property) != nullptr;
    EXPECT_EQ(published, c.published) << c.cls << " " << c.property;
  }
  const char layout[] = "object frmOldEdits: TfrmOldEdits\n  object e: TRzEdit\n    BeepOnInvalidKey = False\n  end\nend\n";
  auto root = std::make_unique<TfrmOldEdits>(nullptr);
  TReader reader(layout, "beep");
  EXPECT_THROW(reader.ReadRootComponent(root.get()), EReadError);
}

}  // namespace

namespace {

// On the first 32-bit line of the platform (version 4.0) a right-aligned edit swallows Enter
// before the edit sees it; later versions and other alignments pass it on.
TEST_F(EditsTest, ARightAlignedEditSwallowsEnterOnVersionFour) {
  struct Case {
    TWindowsVersion version;
    TAlignment alignment;
    bool reachesTheEdit;
  } cases[] = {
      {{2, 4, 0}, taRightJustify, false}, {{1, 4, 0}, taRightJustify, false}, {{2, 4, 0}, taLeftJustify, true},
      {{2, 4, 0}, taCenter, true},        {{2, 6, 1}, taRightJustify, true},  {{1, 4, 10}, taRightJustify, true},
  };
  auto* edit = Make<TRzEdit>(10, 10, 100, 21);
  std::vector<int> pressed;
  edit->OnKeyPress = [&](TObject*, char& key) { pressed.push_back(key); };
  ShowForm();
  for (const Case& c : cases) {
    SetWindowsVersion(c.version);
    edit->SetAlignment(c.alignment);
    edit->SetFocus();
    Application->ProcessMessages();
    pressed.clear();
    Key(VK_RETURN);
    Key('A');
    const std::vector<int> expected = c.reachesTheEdit ? std::vector<int>{'\r', 'a'} : std::vector<int>{'a'};
    EXPECT_EQ(pressed, expected) << c.version.platformId << " " << c.version.major << "." << c.version.minor << " "
                                 << c.alignment;
  }
  SetWindowsVersion({});
}

}  // namespace

namespace {

// Read-only hides the buttons however it is set: through the edit, through its framed-edit
// base and from a layout; the text then takes the full width.
TEST_F(EditsTest, ButtonEditHidesItsButtonsWheneverItTurnsReadOnly) {
  const char layout[] = "object frmOldEdits: TfrmOldEdits\n  object ed: TRzButtonEdit\n    ReadOnly = True\n  end\nend\n";
  auto root = std::make_unique<TfrmOldEdits>(nullptr);
  TReader reader(layout, "ro");
  reader.ReadRootComponent(root.get());
  auto* loaded = dynamic_cast<TRzButtonEdit*>(root->FindComponent("ed"));
  ASSERT_NE(loaded, nullptr);
  EXPECT_FALSE(loaded->ButtonPair()->GetVisible()) << "from a layout";
  auto* edit = Make<TRzButtonEdit>(10, 10, 121, 21);
  ShowForm();
  auto rightMargin = [&] { return HIWORD(static_cast<DWORD>(SendMessage(edit->GetHandle(), EM_GETMARGINS, 0, 0))); };
  TRzCustomEdit* base = edit;
  base->SetReadOnly(true);
  EXPECT_FALSE(edit->ButtonPair()->GetVisible());
  EXPECT_EQ(rightMargin(), 0);
  base->SetReadOnly(false);
  EXPECT_TRUE(edit->ButtonPair()->GetVisible());
  EXPECT_EQ(rightMargin(), edit->ButtonPair()->GetWidth() + 2);
}

// The margins that keep the text clear of the buttons are set again whenever the focus
// comes or goes.
TEST_F(EditsTest, ButtonEditSetsItsMarginsAgainOnFocusChanges) {
  auto* edit = Make<TRzButtonEdit>(10, 10, 121, 21);
  auto* other = Make<TEdit>(10, 60, 50, 21);
  ShowForm();
  const int want = edit->ButtonPair()->GetWidth() + 2;
  auto margins = [&] { return static_cast<DWORD>(SendMessage(edit->GetHandle(), EM_GETMARGINS, 0, 0)); };
  auto clobber = [&] { SendMessage(edit->GetHandle(), EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(9, 9)); };
  other->SetFocus();
  Application->ProcessMessages();
  clobber();
  edit->SetFocus();
  Application->ProcessMessages();
  EXPECT_EQ(margins(), static_cast<DWORD>(MAKELONG(0, want))) << "on entry";
  clobber();
  other->SetFocus();
  Application->ProcessMessages();
  EXPECT_EQ(margins(), static_cast<DWORD>(MAKELONG(0, want))) << "on exit";
}

// A shortcut clicks its button and leaves the key to the edit: a Delete shortcut deletes as
// well, a character shortcut types nothing, and without AllowKeyEdit the character beeps.
TEST_F(EditsTest, ButtonEditShortcutLeavesTheKeyToTheEdit) {
  SetEditBeepHook([] { ++beeps; });
  auto* edit = Make<TRzButtonEdit>(10, 10, 121, 21);
  int clicks = 0;
  edit->OnButtonClick = [&](TObject*) { ++clicks; };
  ShowForm();
  edit->SetFocus();
  Application->ProcessMessages();
  struct Case {
    const char* name;
    TShortCut shortcut;
    bool allowKeyEdit;
    UINT key;
    const char* text;
    int beeps;
  } cases[] = {
      {"Delete", VK_DELETE, true, VK_DELETE, "ac", 0},
      {"letter", 'X', true, 'X', "abc", 0},
      {"letter without key edit", 'X', false, 'X', "abc", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    edit->SetAllowKeyEdit(c.allowKeyEdit);
    edit->SetButtonShortCut(2, c.shortcut);
    edit->SetText("abc");
    edit->SetSelStart(1);
    edit->SetSelLength(0);
    clicks = 0;
    beeps = 0;
    Key(c.key);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(edit->GetText(), c.text);
    EXPECT_EQ(beeps, c.beeps);
  }
  SetEditBeepHook(nullptr);
}

// Every stock kind has a picture of its own.
TEST_F(EditsTest, ButtonEditStockKindsHavePicturesOfTheirOwn) {
  auto pixels = [](TButtonKind kind) {
    TBitmap* g = ButtonKindGlyph(kind);
    std::vector<COLORREF> v{static_cast<COLORREF>(g->GetWidth()), static_cast<COLORREF>(g->GetHeight())};
    for (int y = 0; y < g->GetHeight(); ++y)
      for (int x = 0; x < g->GetWidth(); ++x) v.push_back(g->GetCanvas()->GetPixel(x, y));
    return v;
  };
  for (int a = bkLookup; a <= bkSearch; ++a)
    for (int b = a + 1; b <= bkSearch; ++b)
      EXPECT_NE(pixels(static_cast<TButtonKind>(a)), pixels(static_cast<TButtonKind>(b))) << a << " and " << b;
}

}  // namespace

namespace {

// The button edit of layouts is the published form of the custom button edit, which
// descendants build on.
TEST_F(EditsTest, ButtonEditDescendsFromTheCustomButtonEdit) {
  const TClassInfo* published = GetClass("TRzButtonEdit");
  const TClassInfo* custom = GetClass("TRzCustomButtonEdit");
  ASSERT_NE(custom, nullptr);
  EXPECT_TRUE(published->InheritsFrom(custom));
  TRzCustomButtonEdit* edit = Make<TRzButtonEdit>(10, 10, 121, 21);
  EXPECT_EQ(edit->GetButtonShortCut(2), 115);
}

}  // namespace

namespace {

// A window whose layout binds the numeric edit's range error and the memo's wheel turns.
class TfrmBound : public TForm {
 public:
  using TForm::TForm;
  std::vector<std::string> log;
  void edRangeError(TObject*, Extended entered, Extended adjusted, bool& autoCorrect) {
    log.push_back("range " + std::to_string(static_cast<int>(entered)) + "->" + std::to_string(static_cast<int>(adjusted)));
    autoCorrect = false;
  }
  void mWheel(TObject*, TShiftState, Integer delta, TPoint, bool& handled) {
    log.push_back("wheel " + std::to_string(delta));
    handled = false;
  }
  void mWheelDown(TObject*, TShiftState, TPoint, bool& handled) {
    log.push_back("down");
    handled = true;
  }
  void mWheelUp(TObject*, TShiftState, TPoint, bool& handled) {
    log.push_back("up");
    handled = true;
  }
};

// Layouts name handlers of the range error and of each wheel direction; the directions
// follow a wheel handler that left the turn to them.
TEST_F(EditsTest, LayoutsBindTheRangeErrorAndTheMemosWheelDirections) {
  RegisterClass<TfrmBound>("TfrmBound")
      .Method("edRangeError", &TfrmBound::edRangeError)
      .Method("mWheel", &TfrmBound::mWheel)
      .Method("mWheelDown", &TfrmBound::mWheelDown)
      .Method("mWheelUp", &TfrmBound::mWheelUp);
  const char layout[] = R"(object frmBound: TfrmBound
  Left = 100
  Top = 100
  Width = 300
  Height = 300
  object ed: TRzNumericEdit
    Left = 10
    Top = 10
    Max = 5000.0
    Min = 50.0
    OnRangeError = edRangeError
  end
  object other: TRzEdit
    Left = 10
    Top = 40
  end
  object m: TRzMemo
    Left = 10
    Top = 70
    Width = 200
    Height = 60
    OnMouseWheel = mWheel
    OnMouseWheelDown = mWheelDown
    OnMouseWheelUp = mWheelUp
  end
end
)";
  auto root = std::make_unique<TfrmBound>(nullptr);
  TReader(layout, "bound").ReadRootComponent(root.get());
  auto* ed = dynamic_cast<TRzNumericEdit*>(root->FindComponent("ed"));
  auto* other = dynamic_cast<TRzEdit*>(root->FindComponent("other"));
  auto* memo = dynamic_cast<TRzMemo*>(root->FindComponent("m"));
  ASSERT_NE(memo, nullptr);
  const AnsiString written = TWriter().WriteRootComponent(root.get());
  for (const char* line : {"OnRangeError = edRangeError", "OnMouseWheelDown = mWheelDown", "OnMouseWheelUp = mWheelUp"})
    EXPECT_NE(written.find(line), AnsiString::npos) << line;
  root->Show();
  Application->ProcessMessages();
  ed->SetFocus();
  ed->SetText("10");
  other->SetFocus();
  Application->ProcessMessages();
  EXPECT_TRUE(ed->Focused()) << "the handler kept the low value";
  EXPECT_EQ(ed->GetText(), "10");
  ed->SetText("100");
  memo->SetFocus();  // the wheel goes to the focused window
  Application->ProcessMessages();
  InputMouseWheel(-120, At(memo, 20, 20));
  InputMouseWheel(240, At(memo, 20, 20));
  Application->ProcessMessages();
  EXPECT_EQ(root->log, (std::vector<std::string>{"range 10->50", "wheel -120", "down", "wheel 240", "up"}));
}

// With integers only nothing goes in front of a sign, control characters included: they
// are refused (with the beep) while the caret stands before the sign; elsewhere they act.
TEST_F(EditsTest, NumericControlCharactersFollowTheSignRule) {
  static int beeps = 0;
  SetEditBeepHook([] { ++beeps; });
  auto* n = Make<TRzNumericEdit>(10, 10, 100, 21);
  ShowForm();
  n->SetFocus();
  struct Case {
    bool integersOnly;
    const char* text;
    Integer selStart, selLength;
    char key;
    bool valid;
  } cases[] = {
      {true, "-12", 0, 0, '\b', false}, {true, "+12", 0, 0, 22, false}, {true, "-12", 0, 1, '\b', true},
      {true, "-12", 1, 0, '\b', true},  {true, "12", 0, 0, '\b', true},  {false, "-12", 0, 0, '\b', true},
      {true, "-12", 3, 0, '\b', true},
  };
  for (const Case& c : cases) {
    n->SetIntegersOnly(c.integersOnly);
    n->SetText(c.text);
    n->SetSelStart(c.selStart);
    n->SetSelLength(c.selLength);
    EXPECT_EQ(n->IsValidChar(c.key), c.valid) << c.text << " " << c.selStart << "+" << c.selLength << " #" << int(c.key);
  }
  n->SetIntegersOnly(true);
  n->SetText("-12");
  n->SetSelStart(0);
  beeps = 0;
  PostMessage(n->GetHandle(), WM_CHAR, '\b', 0);
  Application->ProcessMessages();
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(n->GetText(), "-12");
  n->SetSelStart(3);
  PostMessage(n->GetHandle(), WM_CHAR, '\b', 0);
  Application->ProcessMessages();
  EXPECT_EQ(n->GetText(), "-1");
  EXPECT_EQ(beeps, 1);
  SetEditBeepHook(nullptr);
}

}  // namespace

namespace {

// A press held on a focused edit keeps the mouse only while the edit keeps the focus: the
// focus taken away by code or by the double click's own handler lets the mouse go. (The
// second press of a double click is the one the edit's text selection does not track.)
TEST_F(EditsTest, AnEditLosingTheFocusLetsTheMouseGo) {
  struct Case {
    const char* how;
    bool byDblClickHandler;
  } cases[] = {{"focus moved while the press is held", false}, {"the double click's handler moves the focus", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    auto* edit = Make<TRzEdit>(10, 10, 100, 21);
    auto* other = Make<TRzEdit>(10, 40, 100, 21);
    ShowForm();
    edit->SetFocus();
    Application->ProcessMessages();
    if (c.byDblClickHandler) edit->OnDblClick = [&](TObject*) { other->SetFocus(); };
    ClickAt(edit, 20, 5);
    Press(edit, 20, 5);
    if (!c.byDblClickHandler) {
      EXPECT_EQ(GetCapture(), edit->GetHandle());
      other->SetFocus();
      Application->ProcessMessages();
    }
    EXPECT_TRUE(other->Focused());
    EXPECT_EQ(GetCapture(), nullptr);
    Release(other, 20, 5);
    delete edit;
    delete other;
  }
}

class TEntryWatchingEdit : public TRzEdit {
 public:
  using TRzEdit::TRzEdit;
  int selectedWhenFocusShown = -1;
  void RefreshHotFrame(bool mouseOver, bool value) override {
    if (!mouseOver && value) selectedWhenFocusShown = GetSelLength();
    TRzEdit::RefreshHotFrame(mouseOver, value);
  }
};

// On version 4.0 the text is already selected when the focus colour and frame follow the
// entry; later versions select it afterwards, in the edit's own entry handling.
TEST_F(EditsTest, VersionFourSelectsBeforeTheFocusLookFollows) {
  struct Case {
    TWindowsVersion version;
    int selectedWhenFocusShown;
  } cases[] = {{{2, 4, 0}, 6}, {{1, 4, 0}, 6}, {{1, 4, 10}, 0}, {{2, 6, 1}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.version.platformId << " " << c.version.major << "." << c.version.minor);
    SetWindowsVersion(c.version);
    auto* edit = Make<TEntryWatchingEdit>(10, 10, 100, 21);
    auto* other = Make<TRzEdit>(10, 40, 100, 21);
    edit->SetText("abcdef");
    ShowForm();
    other->SetFocus();
    Application->ProcessMessages();
    edit->SetSelLength(0);
    edit->SetFocus();
    Application->ProcessMessages();
    EXPECT_EQ(edit->selectedWhenFocusShown, c.selectedWhenFocusShown);
    EXPECT_EQ(edit->GetSelLength(), 6);
    delete edit;
    delete other;
  }
  SetWindowsVersion({});
}

}  // namespace

namespace {

// The edit publishes OnContextPopup: a right click asks at its point in client coordinates,
// the keyboard at (-1, -1), and a handler that takes the request answers it.
TEST_F(EditsTest, EditAsksForItsContextPopup) {
  ASSERT_NE(FindClass("TRzEdit")->FindProperty("OnContextPopup"), nullptr);
  auto* edit = Make<TRzEdit>(10, 10, 100, 21);
  ShowForm();
  std::vector<TPoint> asked;
  bool take = false;
  edit->OnContextPopup = [&](TObject* sender, TPoint pos, bool& handled) {
    EXPECT_EQ(sender, edit);
    asked.push_back(pos);
    handled = take;
  };
  ClickAt(edit, 20, 5, MouseButton::Right);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].x, 20);
  EXPECT_EQ(asked[0].y, 5);
  take = true;
  EXPECT_EQ(SendMessage(edit->GetHandle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(edit->GetHandle()),
                        MAKELPARAM(-1, -1)),
            1);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].x, -1);
  EXPECT_EQ(asked[1].y, -1);
}

}  // namespace

namespace {

// The edit rectangle is the client rectangle, which the drop button's strip narrows; the
// edit text is the text.
TEST_F(EditsTest, EditRectAndEditText) {
  auto* edit = Make<TRzEdit>(10, 10, 100, 21);
  edit->SetText("abc");
  ShowForm();
  for (bool button : {false, true}) {
    edit->SetDropButtonVisible(button);
    Application->ProcessMessages();
    RECT client;
    GetClientRect(edit->GetHandle(), &client);
    TRect r{};
    edit->GetEditRect(r);
    EXPECT_EQ(r.right, client.right) << button;
    EXPECT_EQ(r.bottom, client.bottom) << button;
    EXPECT_EQ(r.left, 0);
  }
  EXPECT_EQ(edit->GetEditText(), "abc");
}

}  // namespace

namespace {

// The text's rectangle stops short of the buttons, by the pair's width and a gap, unless
// read-only hides them.
TEST_F(EditsTest, ButtonEditRectLeavesRoomForTheButtons) {
  auto* edit = Make<TRzButtonEdit>(10, 10, 121, 21);
  ShowForm();
  struct Case {
    bool altVisible, readOnly, hide;
    bool narrowed;
  } cases[] = {{false, false, true, true},
               {true, false, true, true},
               {true, true, true, false},
               {true, true, false, true}};
  for (const Case& c : cases) {
    edit->SetButtonVisible(1, c.altVisible);
    edit->SetReadOnly(c.readOnly);
    edit->SetHideButtonsOnReadOnly(c.hide);
    RECT client;
    GetClientRect(edit->GetHandle(), &client);
    TRect r{};
    edit->GetEditRect(r);
    const int gap = c.narrowed ? edit->ButtonPair()->GetWidth() + 2 : 0;
    EXPECT_EQ(r.right, client.right - gap) << c.altVisible << c.readOnly << c.hide;
    EXPECT_EQ(r.left, 0);
  }
}

}  // namespace

namespace {

// The pair's buttons are its own parts: marked as not shown at design time.
TEST_F(EditsTest, ButtonPairButtonsAreHiddenFromADesigner) {
  auto* edit = Make<TRzButtonEdit>(10, 10, 121, 21);
  for (int i = 1; i <= 2; ++i) EXPECT_TRUE(edit->GetButton(i)->GetControlStyle() & csNoDesignVisible) << i;
}

}  // namespace

namespace {

// An edit's text is written once, as Text: its caption is the same text and its mask is the
// mask edit's own, so neither name is written, while layouts that still name them are read.
TEST_F(EditsTest, AnEditWritesItsTextOnlyAsText) {
  const struct {
    const char* cls;
    const char* mask;
    const char* text;
  } cases[] = {
      {"TRzEdit", "", "hello"},
      {"TRzEdit", "000;1;_", "123"},
      {"TRzButtonEdit", "", "hello"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cls << " mask '" << c.mask << "'");
    auto root = std::make_unique<TfrmOldEdits>(nullptr);
    root->SetName("frmOldEdits");
    auto* edit = dynamic_cast<TRzEdit*>(FindClass(c.cls)->Create(root.get()));
    edit->SetName("c");
    edit->SetParent(root.get());
    edit->SetEditMask(c.mask);
    edit->SetText(c.text);
    const std::string all = TWriter().WriteRootComponent(root.get());
    EXPECT_NE(all.find(std::string("    Text = '") + c.text + "'\n"), std::string::npos) << all;
    EXPECT_EQ(all.find("Caption ="), std::string::npos) << all;
    EXPECT_EQ(all.find("EditMask ="), std::string::npos) << all;

    const std::string layout = std::string("object frmOldEdits: TfrmOldEdits\n  object c: ") + c.cls +
                               "\n    Caption = 'old'\n    EditMask = '" + c.mask + "'\n    Text = '" + c.text +
                               "'\n  end\nend\n";
    auto back = std::make_unique<TfrmOldEdits>(nullptr);
    TReader reader(layout.c_str(), "old");
    reader.ReadRootComponent(back.get());
    auto* read = dynamic_cast<TRzEdit*>(back->FindComponent("c"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetText(), c.text);
    EXPECT_EQ(read->GetEditMask(), c.mask);
  }
}

}  // namespace

namespace {

// The edits take their input-method settings from a layout and write them back: a disabled
// or closed mode keeps the desktop's input method from composing text into the edit, and a
// name, which selects nothing here, is kept as it was read.
TEST_F(EditsTest, EditsReadAndWriteTheirInputMethodSettings) {
  const struct {
    const char* cls;
    const char* mode;
    bool composes;
  } cases[] = {
      {"TRzEdit", "imDisable", false},
      {"TRzEdit", "imClose", false},
      {"TRzEdit", "imOpen", true},
      {"TRzNumericEdit", "imDisable", false},
      {"TRzButtonEdit", "imClose", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cls << " " << c.mode);
    const std::string layout = std::string("object frmOldEdits: TfrmOldEdits\n  object c: ") + c.cls +
                               "\n    ImeMode = " + c.mode + "\n    ImeName = 'Pinyin'\n  end\nend\n";
    auto root = std::make_unique<TfrmOldEdits>(nullptr);
    root->SetName("frmOldEdits");
    TReader reader(layout.c_str(), "ime");
    reader.ReadRootComponent(root.get());
    auto* edit = dynamic_cast<TRzEdit*>(root->FindComponent("c"));
    ASSERT_NE(edit, nullptr);
    root->Show();
    edit->SetFocus();
    Application->ProcessMessages();
    EXPECT_EQ(InputMethodEnabled(edit->GetHandle()), c.composes);
    const std::string written = TWriter().WriteRootComponent(root.get());
    EXPECT_NE(written.find(std::string("    ImeMode = ") + c.mode + "\n"), std::string::npos) << written;
    EXPECT_NE(written.find("    ImeName = 'Pinyin'\n"), std::string::npos) << written;
  }
  auto root = std::make_unique<TfrmOldEdits>(nullptr);
  root->SetName("frmOldEdits");
  auto* edit = new TRzEdit(root.get());
  edit->SetName("c");
  edit->SetParent(root.get());
  const std::string plain = TWriter().WriteRootComponent(root.get());
  EXPECT_EQ(plain.find("Ime"), std::string::npos) << plain;
}

}  // namespace

namespace {

// Sees each of the edit's settings and its drop-button, frame and theme steps through its own
// operations, as a descendant overriding them would.
class StepsEdit : public TRzEdit {
 public:
  using TRzEdit::TRzEdit;
  std::vector<std::string> calls;
  int frameInvalidations = 0;
  int themeQueries = 0;
#define SEEN(Name, Type)              \
  void Name(Type v) override {        \
    calls.push_back(#Name);           \
    TRzEdit::Name(v);                 \
  }
  SEEN(SetAlignment, TAlignment)
  SEEN(SetDropButtonVisible, bool)
  SEEN(SetShowDropButton, bool)
  SEEN(SetFlatButtons, bool)
  SEEN(SetDisabledColor, TColor)
  SEEN(SetFocusColor, TColor)
  SEEN(SetFrameColor, TColor)
  SEEN(SetFrameController, TRzFrameController*)
  SEEN(SetFrameHotColor, TColor)
  SEEN(SetFrameHotTrack, bool)
  SEEN(SetFrameHotStyle, TFrameStyle)
  SEEN(SetFrameSides, TSides)
  SEEN(SetFrameStyle, TFrameStyle)
  SEEN(SetFrameVisible, bool)
  SEEN(SetFramingPreference, TFramingPreference)
  SEEN(SetReadOnlyColor, TColor)
#undef SEEN
  void SetButtonState(TButtonState v) override {
    calls.push_back(v == bsDown ? "SetButtonState(down)" : "SetButtonState(up)");
    TRzEdit::SetButtonState(v);
  }
  void HideDropButton() override {
    calls.push_back("HideDropButton");
    TRzEdit::HideDropButton();
  }
  void ShowDropButton() override {
    calls.push_back("ShowDropButton");
    TRzEdit::ShowDropButton();
  }
  void InvalidateFrame() override {
    ++frameInvalidations;
    TRzEdit::InvalidateFrame();
  }
  bool ThemedFramingActive() const override {
    ++const_cast<StepsEdit*>(this)->themeQueries;
    return TRzEdit::ThemedFramingActive();
  }
};

TEST_F(EditsTest, ADescendantSeesTheEditsSettingsAndStepsThroughItsOwnOperations) {
  auto* edit = Make<StepsEdit>(10, 10, 100, 21);
  ShowForm();
  // A layout's values and a frame controller's reach the edit through the published setters.
  const TClassInfo* info = FindClass("TRzEdit");
  const struct {
    const char* name;
    Int64 value;
  } values[] = {{"Alignment", taCenter},       {"DisabledColor", clRed},      {"FocusColor", clRed},
                {"FrameColor", clRed},         {"FrameHotColor", clRed},      {"FrameHotTrack", 1},
                {"FrameHotStyle", fsGroove},   {"FrameSides", sdTop},         {"FrameStyle", fsGroove},
                {"FrameVisible", 0},           {"FramingPreference", fpCustomFraming}, {"ReadOnlyColor", clRed}};
  std::vector<std::string> expected;
  for (const auto& v : values) {
    const TPropInfo* prop = info->FindProperty(v.name);
    ASSERT_NE(prop, nullptr) << v.name;
    prop->SetOrd(edit, v.value);
    expected.push_back(std::string("Set") + v.name);
    if (std::string(v.name) == "FrameHotTrack") expected.push_back("SetFrameVisible");  // the track shows the frame
  }
  TRzFrameController controller(nullptr);
  controller.SetFrameStyle(fsFlatBold);
  info->FindProperty("FrameController")->SetObject(edit, &controller);
  expected.push_back("SetFrameController");
  for (const char* pushed : {"SetDisabledColor", "SetReadOnlyColor", "SetFocusColor", "SetFrameColor", "SetFrameHotColor",
                             "SetFrameHotTrack", "SetFrameHotStyle", "SetFrameSides", "SetFrameStyle", "SetFrameVisible",
                             "SetFramingPreference"})
    expected.push_back(pushed);
  EXPECT_EQ(edit->calls, expected);
  EXPECT_GT(edit->frameInvalidations, 0);
  edit->SetFrameController(nullptr);
  // The drop button: wished for, hidden and shown again with read-only, pressed while it drops down.
  edit->calls.clear();
  TRzCustomEdit* base = edit;
  base->SetFlatButtons(true);
  base->SetDropButtonVisible(true);
  edit->SetReadOnly(true);
  edit->SetReadOnly(false);
  edit->SetFocus();
  Application->ProcessMessages();
  Key(VK_F4);
  EXPECT_EQ(edit->calls,
            (std::vector<std::string>{"SetFlatButtons", "SetDropButtonVisible", "SetShowDropButton", "HideDropButton",
                                      "SetShowDropButton", "ShowDropButton", "SetShowDropButton",
                                      "SetButtonState(down)", "SetButtonState(up)"}));
  // Whether its own frame is drawn is the descendant's to say.
  edit->SetFrameVisible(true);
  edit->themeQueries = 0;
  SendMessage(edit->GetHandle(), WM_NCPAINT, 1, 0);
  EXPECT_GT(edit->themeQueries, 0);
}

}  // namespace
