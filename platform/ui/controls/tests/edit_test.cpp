// The edit control and TEdit driven through real input: GBK typing as byte pairs, caret
// steps and deletion over double-byte characters, Shift selection, the clipboard, undo,
// MaxLength at a double-byte character, mouse selection, scrolling, the notifications and
// the drawing of a line far wider than the edit.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/controls/application.h"
#include "platform/ui/controls/edits.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/testing/ui_test.h"
#include "platform/ui/window/caret.h"
#include "platform/ui/window/clipboard.h"
#include "platform/ui/window/paint.h"

using namespace uitest;

namespace {

int beeps = 0;

class EditTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    SetScreenSize(1024, 768);
    SetEditBeepHook([] { ++beeps; });
    beeps = 0;
    Clipboard()->Clear();
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(10, 10, 400, 300);
    edit = new TEdit(form.get());  // owned by the form
    edit->SetParent(form.get());
    edit->GetFont()->SetHeight(-12);  // the fixed test font: 6 pixels a byte
    edit->SetBorderStyle(bsNone);
    edit->SetBounds(10, 10, 120, 20);
    edit->OnChange = [this](TObject*) { ++changes; };
    form->Show();
    edit->SetFocus();
    Application->ProcessMessages();
  }
  void TearDown() override {
    form.reset();
    SetEditBeepHook(nullptr);
    UiTest::TearDown();
  }
  void Key(UINT vk, UINT modifiers = 0) {
    InputKey(vk, true, modifiers);
    InputKey(vk, false, modifiers);
    Application->ProcessMessages();
  }
  void Type(const std::u16string& text) {
    InputText(text);
    Application->ProcessMessages();
  }
  std::pair<int, int> Sel() {
    DWORD s = 0;
    DWORD e = 0;
    SendMessage(edit->GetHandle(), EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    return {static_cast<int>(s), static_cast<int>(e)};
  }
  POINT ScreenAtChar(int index) {
    const auto packed = SendMessage(edit->GetHandle(), EM_POSFROMCHAR, static_cast<WPARAM>(index), 0);
    return edit->ClientToScreen(Point(GET_X_LPARAM(packed) + 1, GET_Y_LPARAM(packed) + 2));
  }

  std::unique_ptr<TForm> form;
  TEdit* edit = nullptr;
  int changes = 0;
};

TEST_F(EditTest, TypedGbkTextArrivesAsLeadTrailPairsAndInsertsWholeCharacters) {
  Type(u"邮址ab");
  EXPECT_EQ(edit->GetText(), "邮址ab");
  EXPECT_EQ(Sel(), std::make_pair(6, 6));
  EXPECT_EQ(changes, 4);  // one change per character, not per byte
  // Raw WM_CHAR pairs, lead byte first, as an input method delivers them.
  const std::string ch = "文";
  PostMessage(edit->GetHandle(), WM_CHAR, static_cast<unsigned char>(ch[0]), 1);
  PostMessage(edit->GetHandle(), WM_CHAR, static_cast<unsigned char>(ch[1]), 1);
  Application->ProcessMessages();
  EXPECT_EQ(edit->GetText(), "邮址ab文");
  // A lead byte whose trail never comes is dropped, not left to pair with what follows.
  PostMessage(edit->GetHandle(), WM_CHAR, static_cast<unsigned char>(ch[0]), 1);
  PostMessage(edit->GetHandle(), WM_CHAR, '1', 1);  // not a trail byte
  Application->ProcessMessages();
  EXPECT_EQ(edit->GetText(), "邮址ab文1");
}

TEST_F(EditTest, CaretStepsAndDeletionTakeADoubleByteCharacterAsOne) {
  edit->SetText("a邮b");  // bytes: a | 邮 邮 | b
  struct Step {
    UINT vk;
    UINT mods;
    int caret;
    const char* text;
  };
  const Step steps[] = {
      {VK_END, 0, 4, "a邮b"},   {VK_LEFT, 0, 3, "a邮b"}, {VK_LEFT, 0, 1, "a邮b"},
      {VK_RIGHT, 0, 3, "a邮b"}, {VK_BACK, 0, 1, "ab"},   {VK_HOME, 0, 0, "ab"},
  };
  for (const Step& s : steps) {
    Key(s.vk, s.mods);
    EXPECT_EQ(Sel(), std::make_pair(s.caret, s.caret)) << s.vk;
    EXPECT_EQ(edit->GetText(), s.text) << s.vk;
  }
  edit->SetText("邮址");
  Key(VK_DELETE);
  EXPECT_EQ(edit->GetText(), "址");
  // A selection set inside a character snaps to its start.
  edit->SetText("邮址");
  SendMessage(edit->GetHandle(), EM_SETSEL, 1, 3);
  EXPECT_EQ(Sel(), std::make_pair(0, 2));
}

TEST_F(EditTest, ShiftArrowsHomeAndEndExtendTheSelectionFromItsAnchor) {
  edit->SetText("ab邮cd");
  Key(VK_END);
  Key(VK_LEFT, MOD_SHIFT_KEY);
  Key(VK_LEFT, MOD_SHIFT_KEY);
  Key(VK_LEFT, MOD_SHIFT_KEY);
  EXPECT_EQ(Sel(), std::make_pair(2, 6));
  EXPECT_EQ(edit->GetSelText(), "邮cd");
  Key(VK_HOME, MOD_SHIFT_KEY);
  EXPECT_EQ(Sel(), std::make_pair(0, 6));
  Key(VK_RIGHT, MOD_SHIFT_KEY);
  EXPECT_EQ(Sel(), std::make_pair(1, 6));
  Key(VK_LEFT);  // collapses to the selection's start
  EXPECT_EQ(Sel(), std::make_pair(1, 1));
  Key(VK_RIGHT, MOD_SHIFT_KEY | MOD_CONTROL_KEY);  // a word
  EXPECT_EQ(Sel(), std::make_pair(1, 6));
}

TEST_F(EditTest, CutPasteAndUndoGoThroughTheClipboard) {
  Type(u"邮址list");
  Key(VK_HOME);
  Key(VK_RIGHT, MOD_SHIFT_KEY);
  Key(VK_RIGHT, MOD_SHIFT_KEY);
  changes = 0;
  Key('X', MOD_CONTROL_KEY);
  EXPECT_EQ(edit->GetText(), "list");
  EXPECT_EQ(Clipboard()->GetAsText(), "邮址");
  EXPECT_EQ(changes, 1);
  Key(VK_END);
  Key('V', MOD_CONTROL_KEY);
  EXPECT_EQ(edit->GetText(), "list邮址");
  EXPECT_EQ(Sel(), std::make_pair(8, 8));
  EXPECT_TRUE(edit->GetCanUndo());
  Key('Z', MOD_CONTROL_KEY);
  EXPECT_EQ(edit->GetText(), "list");
  Key('Z', MOD_CONTROL_KEY);  // undoing the undo redoes
  EXPECT_EQ(edit->GetText(), "list邮址");
  edit->SelectAll();
  Key(VK_INSERT, MOD_CONTROL_KEY);
  EXPECT_EQ(Clipboard()->GetAsText(), "list邮址");
  edit->ClearUndo();
  EXPECT_FALSE(edit->GetCanUndo());
  // Pasting into a single-line edit stops at the first line break.
  Clipboard()->SetAsText("one\r\ntwo");
  edit->Clear();
  edit->PasteFromClipboard();
  EXPECT_EQ(edit->GetText(), "one");
}

TEST_F(EditTest, MaxLengthNeverSplitsADoubleByteCharacter) {
  edit->SetMaxLength(5);
  Type(u"abcd邮");
  EXPECT_EQ(edit->GetText(), "abcd");
  EXPECT_EQ(beeps, 1);
  Type(u"e");
  EXPECT_EQ(edit->GetText(), "abcde");
  // A paste takes the whole characters that fit.
  edit->SetText("abc");
  Clipboard()->SetAsText("x邮y");
  edit->SetSelStart(3);
  edit->PasteFromClipboard();
  EXPECT_EQ(edit->GetText(), "abcx");
  EXPECT_EQ(SendMessage(edit->GetHandle(), EM_GETLIMITTEXT, 0, 0), 5);
  edit->SetMaxLength(0);
  EXPECT_EQ(SendMessage(edit->GetHandle(), EM_GETLIMITTEXT, 0, 0), kEditLargestLimit);
}

TEST_F(EditTest, ReadOnlyPasswordAndStyleFiltersRefuseWhatTheyMust) {
  edit->SetText("secret");
  edit->SetReadOnly(true);
  Type(u"x");
  Key(VK_BACK);
  Key('V', MOD_CONTROL_KEY);
  EXPECT_EQ(edit->GetText(), "secret");
  edit->SelectAll();
  edit->CopyToClipboard();  // reading is allowed
  EXPECT_EQ(Clipboard()->GetAsText(), "secret");
  edit->SetReadOnly(false);

  edit->SetPasswordChar('*');
  EXPECT_EQ(SendMessage(edit->GetHandle(), EM_GETPASSWORDCHAR, 0, 0), '*');
  Clipboard()->Clear();
  edit->SelectAll();
  edit->CopyToClipboard();
  edit->CutToClipboard();
  EXPECT_FALSE(Clipboard()->HasFormat(CF_TEXT));  // a password never leaves the edit
  EXPECT_EQ(edit->GetText(), "secret");
  edit->SetPasswordChar(0);

  edit->SetCharCase(ecUpperCase);  // recreates the window with ES_UPPERCASE
  edit->SetFocus();
  edit->SetText("mixed");
  EXPECT_EQ(edit->GetText(), "MIXED");
  Key(VK_END);
  Type(u"ab邮");
  EXPECT_EQ(edit->GetText(), "MIXEDAB邮");

  HWND h = edit->GetHandle();
  SetWindowLongPtr(h, GWL_STYLE, GetWindowLongPtr(h, GWL_STYLE) | static_cast<LONG_PTR>(ES_NUMBER));
  edit->SetText("");
  beeps = 0;
  Type(u"1a2");
  EXPECT_EQ(edit->GetText(), "12");
  EXPECT_EQ(beeps, 1);
}

TEST_F(EditTest, MouseClickDragAndDoubleClickSelect) {
  edit->SetText("hello world");
  InputMouseButton(MouseButton::Left, true, ScreenAtChar(3));
  InputMouseButton(MouseButton::Left, false, ScreenAtChar(3));
  Application->ProcessMessages();
  EXPECT_EQ(Sel(), std::make_pair(3, 3));
  clock->now += 1000;  // not a double click
  InputMouseButton(MouseButton::Left, true, ScreenAtChar(1));
  Application->ProcessMessages();
  EXPECT_EQ(GetCapture(), edit->GetHandle());
  InputMouseMove(ScreenAtChar(8));
  Application->ProcessMessages();
  InputMouseButton(MouseButton::Left, false, ScreenAtChar(8));
  Application->ProcessMessages();
  EXPECT_EQ(Sel(), std::make_pair(1, 8));
  EXPECT_EQ(GetCapture(), nullptr);
  clock->now += 1000;
  InputMouseButton(MouseButton::Left, true, ScreenAtChar(7));
  InputMouseButton(MouseButton::Left, false, ScreenAtChar(7));
  InputMouseButton(MouseButton::Left, true, ScreenAtChar(7));
  InputMouseButton(MouseButton::Left, false, ScreenAtChar(7));
  Application->ProcessMessages();
  EXPECT_EQ(edit->GetSelText(), "world");
}

TEST_F(EditTest, LongTextScrollsToKeepTheCaretVisible) {
  edit->SetText(std::string(60, 'x') + "邮");
  Key(VK_END);
  HWND h = edit->GetHandle();
  EXPECT_GT(SendMessage(h, EM_GETFIRSTVISIBLELINE, 0, 0), 0);  // first visible character
  POINT caret;
  GetCaretPos(&caret);
  EXPECT_GE(caret.x, 0);
  EXPECT_LT(caret.x, edit->GetClientWidth());
  Key(VK_HOME);
  EXPECT_EQ(SendMessage(h, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  GetCaretPos(&caret);
  EXPECT_EQ(caret.x, 0);
}

TEST_F(EditTest, PositionMessagesRoundTripAndAnswerMinusOnePastTheEnd) {
  edit->SetText("ab邮c");
  HWND h = edit->GetHandle();
  for (int i : {0, 1, 2, 4}) {
    const auto packed = SendMessage(h, EM_POSFROMCHAR, static_cast<WPARAM>(i), 0);
    const auto back = SendMessage(h, EM_CHARFROMPOS, 0, packed);
    EXPECT_EQ(LOWORD(static_cast<WPARAM>(back)), i);
    EXPECT_EQ(HIWORD(static_cast<WPARAM>(back)), 0);
  }
  EXPECT_EQ(GET_X_LPARAM(SendMessage(h, EM_POSFROMCHAR, 4, 0)) - GET_X_LPARAM(SendMessage(h, EM_POSFROMCHAR, 2, 0)), 12);
  EXPECT_EQ(SendMessage(h, EM_POSFROMCHAR, 5, 0), -1);
  // Margins move the text.
  const int x0 = GET_X_LPARAM(SendMessage(h, EM_POSFROMCHAR, 0, 0));
  SendMessage(h, EM_SETMARGINS, EC_LEFTMARGIN, MAKELONG(7, 0));
  EXPECT_EQ(GET_X_LPARAM(SendMessage(h, EM_POSFROMCHAR, 0, 0)), x0 + 7);
  EXPECT_EQ(LOWORD(static_cast<WPARAM>(SendMessage(h, EM_GETMARGINS, 0, 0))), 7);
  RECT r{20, 0, 100, 20};
  SendMessage(h, EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(GET_X_LPARAM(SendMessage(h, EM_POSFROMCHAR, 0, 0)), 20);
  RECT got;
  SendMessage(h, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&got));
  EXPECT_EQ(got, r);
}

TEST_F(EditTest, NotificationsReachTheParentInOrder) {
  // A raw edit under a logging window, so the WM_COMMAND codes can be read.
  RegisterEditWindowClass();
  HWND top = Top("top", 0, 0, 200, 100, WS_POPUP | WS_VISIBLE);
  HWND ed = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 100, 20, top, 77, nullptr);
  std::vector<WORD> codes;
  handler = [&](HWND, UINT m, WPARAM w, LPARAM l, LRESULT*) {
    if (m == WM_COMMAND && reinterpret_cast<HWND>(l) == ed && LOWORD(w) == 77) codes.push_back(HIWORD(w));
    return false;
  };
  SetFocus(ed);
  InputText(u"q");
  Pump();
  SendMessage(ed, EM_SETSEL, 0, -1);  // selection changes say nothing
  SetFocus(top);
  EXPECT_EQ(codes, (std::vector<WORD>{EN_SETFOCUS, EN_UPDATE, EN_CHANGE, EN_KILLFOCUS}));
  EXPECT_EQ(SendMessage(ed, EM_GETMODIFY, 0, 0), TRUE);
  SetWindowText(ed, "set");
  EXPECT_EQ(SendMessage(ed, EM_GETMODIFY, 0, 0), FALSE);
  EXPECT_EQ(SendMessage(ed, EM_CANUNDO, 0, 0), FALSE);
  EXPECT_EQ(GetWindowTextString(ed), "set");
  // The cue banner is kept as wide text.
  SendMessage(ed, EM_SETCUEBANNER, 1, reinterpret_cast<LPARAM>(u"请输入"));
  char16_t buf[8];
  SendMessage(ed, EM_GETCUEBANNER, reinterpret_cast<WPARAM>(buf), 8);
  EXPECT_EQ(std::u16string(buf), u"请输入");
}

TEST_F(EditTest, EmptyTextAndZeroSizeWindowsTakeKeysAndPaintsSafely) {
  edit->SetBounds(10, 10, 0, 0);
  edit->SetAutoSize(false);
  edit->SetHeight(0);
  for (UINT vk : {VK_LEFT, VK_RIGHT, VK_HOME, VK_END, VK_UP, VK_DOWN, VK_DELETE, VK_BACK}) Key(vk);
  Key(VK_LEFT, MOD_SHIFT_KEY);
  Type(u"ok");
  edit->Repaint();
  Application->ProcessMessages();
  EXPECT_EQ(edit->GetText(), "ok");
}

TEST_F(EditTest, AutoSelectOnEnterAndPropertiesSurviveRecreation) {
  edit->SetText("keep");
  form->SetFocus();
  form->FocusControl(nullptr);
  Application->ProcessMessages();
  edit->SetFocus();
  Application->ProcessMessages();
  EXPECT_EQ(Sel(), std::make_pair(0, 4));
  edit->SetSelStart(1);
  edit->SetSelLength(2);
  edit->SetModified(true);
  edit->SetMaxLength(6);
  edit->SetHideSelection(false);  // recreates the window, which keeps the focus
  EXPECT_EQ(edit->GetText(), "keep");
  EXPECT_EQ(Sel(), std::make_pair(1, 3));
  EXPECT_TRUE(edit->GetModified());
  EXPECT_EQ(SendMessage(edit->GetHandle(), EM_GETLIMITTEXT, 0, 0), 6);
  EXPECT_TRUE(GetWindowLongPtr(edit->GetHandle(), GWL_STYLE) & ES_NOHIDESEL);
}

}  // namespace

namespace {

COLORREF PixelOf(HWND h, int x, int y) {
  HDC dc = GetDC(h);
  const COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(h, dc);
  return c;
}

TEST_F(EditTest, SelectionPaintsInHighlightColoursOnlyWhileFocused) {
  edit->SetColor(clYellow);
  edit->SetText("ab");
  edit->SelectAll();
  Application->ProcessMessages();
  HWND h = edit->GetHandle();
  // Cell edges are background: the fixed font draws its box from x + 1.
  EXPECT_EQ(PixelOf(h, 0, 5), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(PixelOf(h, 3, 5), GetSysColor(COLOR_HIGHLIGHTTEXT));
  EXPECT_EQ(PixelOf(h, 40, 5), ColorToRGB(clYellow));  // the control's colour, through WM_CTLCOLOREDIT
  form->SetFocus();
  form->FocusControl(nullptr);
  Application->ProcessMessages();
  EXPECT_EQ(PixelOf(h, 0, 5), ColorToRGB(clYellow));  // hidden while unfocused
  EXPECT_EQ(PixelOf(h, 3, 5), ColorToRGB(clWindowText));
}

}  // namespace

namespace {

// A line far wider than the edit, viewed from its middle at many scroll positions (its
// edges cutting double-byte characters and single-byte ones): every character in view is
// drawn where the edit says it stands, the ones the edges cut in part. A double-byte
// character's trail byte and the next byte would read as another double-byte character.
TEST_F(EditTest, AVeryLongLineDrawsEveryCharacterInViewWhereItStands) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "邮a ";  // 4 bytes a period: 12, 6 and 6 pixels
  edit->SetWidth(125);                                  // the two edges fall apart in the period
  edit->SetText(text);
  HWND h = edit->GetHandle();
  const auto margins = static_cast<DWORD>(SendMessage(h, EM_GETMARGINS, 0, 0));
  const int left = LOWORD(margins), right = edit->GetClientWidth() - HIWORD(margins);
  const int y = 5;  // inside the fixed font's boxes
  const COLORREF ink = ColorToRGB(clWindowText);
  std::set<int> cut;  // where in the period the view's left edge fell
  for (int caret = 200000; caret < 200096; ++caret) {
    if (caret % 4 == 1) continue;  // inside a double-byte character
    edit->SetFocus();
    SendMessage(h, EM_SETSEL, static_cast<WPARAM>(caret), static_cast<LPARAM>(caret));
    SendMessage(h, EM_SCROLLCARET, 0, 0);
    form->FocusControl(nullptr);  // no caret over the text
    RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    std::vector<bool> expected(static_cast<size_t>(edit->GetClientWidth()), false);
    int caretX = 0;
    for (int i = caret - 80; i < caret + 80; i += text[static_cast<size_t>(i)] & 0x80 ? 2 : 1) {
      const auto packed = SendMessage(h, EM_POSFROMCHAR, static_cast<WPARAM>(i), 0);
      const int x = static_cast<short>(LOWORD(packed));
      if (i == caret) caretX = x;
      if (text[static_cast<size_t>(i)] == ' ') continue;
      const int width = text[static_cast<size_t>(i)] & 0x80 ? 12 : 6;
      for (int px = std::max(x + 1, left); px < std::min(x + width - 1, right); ++px) expected[static_cast<size_t>(px)] = true;
    }
    cut.insert(((left - caretX + caret % 4 * 6) % 24 + 24) % 24);
    HDC dc = GetDC(h);
    std::string drawn, wanted;
    for (int x = left; x < right; ++x) {
      drawn += GetPixel(dc, x, y) == ink ? '#' : '.';
      wanted += expected[static_cast<size_t>(x)] ? '#' : '.';
    }
    ReleaseDC(h, dc);
    EXPECT_EQ(drawn, wanted) << "caret at " << caret;
  }
  EXPECT_GT(cut.size(), 2u);
}

}  // namespace

namespace {

// A change typed into a line that does not wrap re-lays out only what it touched: the
// characters after it and the lines below stand exactly where a layout of the whole new
// text puts them, in a plain, a password and a multi-line edit, for insertions,
// deletions and replacements at the start, in the middle (double-byte characters around)
// and at the end, and for changes that remove or join line breaks.
TEST_F(EditTest, AChangeLaysOutTheTextAsAWholeLayoutWould) {
  auto* memo = new TMemo(form.get());  // owned by the form
  memo->SetParent(form.get());
  memo->GetFont()->SetHeight(-12);
  memo->SetWordWrap(false);
  memo->SetBounds(10, 40, 200, 100);
  struct Target {
    const char* name;
    TCustomEdit* control;
    std::function<void()> setUp;
  } targets[] = {
      {"plain", edit, [this] { edit->SetPasswordChar(0); }},
      {"password", edit, [this] { edit->SetPasswordChar('*'); }},
      {"multi-line", memo, [] {}},
  };
  struct Change {
    const char* name;
    int from, to;  // the selection the change replaces
    std::u16string typed;
    UINT key;      // pressed after typing, 0 for none
  } changes[] = {
      {"insert at the start", 0, 0, u"x邮", 0},
      {"insert in the middle", 9, 9, u"址yz", 0},
      {"insert at the end", -1, -1, u"q", 0},
      {"replace by longer", 4, 6, u"abcd", 0},
      {"replace by shorter", 3, 9, u"z", 0},
      {"backspace a double-byte character", 6, 6, u"", VK_BACK},
      {"delete a word", 5, 5, u"", VK_DELETE},
      {"delete a line break", 11, 11, u"", VK_DELETE},
      {"join a CR and an LF", 13, 16, u"", VK_BACK},
  };
  for (const Target& t : targets) {
    t.setUp();
    HWND h = t.control->GetHandle();
    for (const Change& c : changes) {
      SCOPED_TRACE(std::string(t.name) + ": " + c.name);
      t.control->SetText("ab 邮a\r\ncd址 ef\r\rX\ngh\r\n邮址 ij");
      t.control->SetFocus();
      const int len = static_cast<int>(t.control->GetText().size());
      const int from = c.from < 0 ? len : c.from;
      const int to = c.to < 0 ? len : c.to;
      SendMessage(h, EM_SETSEL, static_cast<WPARAM>(from), static_cast<LPARAM>(to));
      if (!c.typed.empty()) Type(c.typed);
      if (c.key != 0) Key(c.key);
      auto layout = [&] {
        const int n = static_cast<int>(t.control->GetText().size());
        const auto origin = SendMessage(h, EM_POSFROMCHAR, 0, 0);
        std::vector<std::pair<int, int>> at;
        for (int i = 0; i < n; ++i) {
          const auto p = SendMessage(h, EM_POSFROMCHAR, static_cast<WPARAM>(i), 0);
          at.push_back({GET_X_LPARAM(p) - GET_X_LPARAM(origin), GET_Y_LPARAM(p) - GET_Y_LPARAM(origin)});
        }
        at.push_back({static_cast<int>(SendMessage(h, EM_GETLINECOUNT, 0, 0)), 0});
        return at;
      };
      const auto patched = layout();
      const AnsiString text = t.control->GetText();
      t.control->SetText("");
      t.control->SetText(text);
      EXPECT_EQ(patched, layout());
    }
  }
}

TEST_F(EditTest, UndoRestoresTheTextBeforeTheLastUndoableChangeOfALongLine) {
  // A line long enough to be laid out with room to grow, changed in its middle.
  AnsiString line;
  for (int i = 0; i < 6000; ++i) line += static_cast<char>('a' + i % 26);
  HWND h = edit->GetHandle();
  struct Case {
    const char* name;
    int from, to;            // the selection the undoable change replaces
    const char* typed;       // through EM_REPLACESEL, undoable
    const char* later;       // then EM_REPLACESEL that cannot be undone at the end, or nullptr
  } cases[] = {
      {"insert", 3000, 3000, "XY", nullptr},
      {"replace", 10, 5990, "邮", nullptr},
      {"delete", 100, 200, "", nullptr},
      {"insert, then a change that cannot be undone", 3000, 3000, "XY", "tail"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    edit->SetText(line);
    SendMessage(h, EM_SETSEL, static_cast<WPARAM>(c.from), static_cast<LPARAM>(c.to));
    SendMessage(h, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(c.typed));
    AnsiString changed = line;
    changed.replace(static_cast<size_t>(c.from), static_cast<size_t>(c.to - c.from), c.typed);
    AnsiString before = line;
    if (c.later != nullptr) {
      SendMessage(h, EM_SETSEL, static_cast<WPARAM>(changed.size()), static_cast<LPARAM>(changed.size()));
      SendMessage(h, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(c.later));
      changed += c.later;
    }
    ASSERT_EQ(edit->GetText(), changed);
    ASSERT_TRUE(edit->GetCanUndo());
    SendMessage(h, EM_UNDO, 0, 0);
    EXPECT_EQ(edit->GetText(), before);
    SendMessage(h, EM_UNDO, 0, 0);  // undoing the undo redoes
    EXPECT_EQ(edit->GetText(), changed);
    // Typing after it lays out as a whole layout would.
    SendMessage(h, EM_SETSEL, 50, 50);
    Type(u"q");
    const auto at = SendMessage(h, EM_POSFROMCHAR, 51, 0);
    const AnsiString text = edit->GetText();
    edit->SetText(text);
    EXPECT_EQ(SendMessage(h, EM_POSFROMCHAR, 51, 0), at);
  }
}

}  // namespace
