// The memo: Lines bound to the window's text, word wrap and the line messages, Enter and
// Tab by WantReturns/WantTabs, caret movement across lines, scrolling, and layouts.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/classes/class_registry.h"
#include "platform/classes/layout_resources.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/edits.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/testing/ui_test.h"

using namespace uitest;

namespace {

class MemoTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    SetScreenSize(1024, 768);
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(10, 10, 400, 300);
    memo = new TMemo(form.get());  // owned by the form
    memo->SetParent(form.get());
    memo->GetFont()->SetHeight(-12);  // the fixed test font: 6 pixels a byte, 13 a line
    memo->SetBorderStyle(bsNone);
    memo->SetBounds(0, 0, 40, 40);
    form->Show();
    memo->SetFocus();
    Application->ProcessMessages();
  }
  void TearDown() override {
    form.reset();
    UiTest::TearDown();
  }
  LRESULT Send(UINT msg, WPARAM w = 0, LPARAM l = 0) { return SendMessage(memo->GetHandle(), msg, w, l); }
  void Key(UINT vk, UINT modifiers = 0) {
    InputKey(vk, true, modifiers);
    InputKey(vk, false, modifiers);
    Application->ProcessMessages();
  }
  int Caret() {
    DWORD s = 0;
    DWORD e = 0;
    Send(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    return static_cast<int>(e);
  }

  std::unique_ptr<TForm> form;
  TMemo* memo = nullptr;
};

TEST_F(MemoTest, LinesEditTheWindowText) {
  memo->SetWordWrap(false);
  TStrings* lines = memo->GetLines();
  EXPECT_EQ(lines->Count(), 0);
  lines->Add("one");
  EXPECT_EQ(memo->GetText(), "one\r\n");
  EXPECT_EQ(lines->Count(), 1);
  lines->Add("二");
  lines->Insert(1, "mid");
  EXPECT_EQ(memo->GetText(), "one\r\nmid\r\n二\r\n");
  EXPECT_EQ(lines->Count(), 3);  // the empty line after the last break is not counted
  EXPECT_EQ(lines->Strings(2), "二");
  lines->SetStrings(0, "first");
  lines->Delete(1);
  EXPECT_EQ(memo->GetText(), "first\r\n二\r\n");
  // A text without a final break still takes a line at its end.
  memo->SetText("a");
  lines->Add("b");
  EXPECT_EQ(memo->GetText(), "a\r\nb");
  EXPECT_THROW(lines->Strings(5), EStringListError);
  EXPECT_THROW(lines->Insert(7, "x"), EStringListError);
  lines->SetText("x\r\ny");
  EXPECT_EQ(lines->GetText(), "x\r\ny");
  lines->Clear();
  EXPECT_EQ(memo->GetText(), "");
}

TEST_F(MemoTest, WordWrapBreaksAtBlanksAndTheLineMessagesFollowIt) {
  // 40 pixels hold 6 characters: "aaaa " fits, "aaaa bb" does not.
  memo->SetText("aaaa bbbb cc\r\nd");
  struct Case {
    int line;
    int index;
    int length;
  };
  const Case cases[] = {{0, 0, 5}, {1, 5, 5}, {2, 10, 2}, {3, 14, 1}};
  EXPECT_EQ(Send(EM_GETLINECOUNT), 4);
  for (const Case& c : cases) {
    EXPECT_EQ(Send(EM_LINEINDEX, static_cast<WPARAM>(c.line)), c.index) << c.line;
    EXPECT_EQ(Send(EM_LINELENGTH, static_cast<WPARAM>(c.index)), c.length) << c.line;
    EXPECT_EQ(Send(EM_LINEFROMCHAR, static_cast<WPARAM>(c.index + c.length / 2)), c.line) << c.line;
  }
  EXPECT_EQ(Send(EM_LINEINDEX, 4), -1);
  EXPECT_EQ(memo->GetLines()->Strings(1), "bbbb ");
  // The point of a character on a wrapped line maps back to it.
  const LRESULT p = Send(EM_POSFROMCHAR, 7);
  EXPECT_EQ(GET_Y_LPARAM(p) - GET_Y_LPARAM(Send(EM_POSFROMCHAR, 0)), 13);
  EXPECT_EQ(Send(EM_CHARFROMPOS, 0, p), MAKELONG(7, 1));
  // Without wrapping the same text is two lines.
  memo->SetWordWrap(false);
  EXPECT_EQ(Send(EM_GETLINECOUNT), 2);
}

TEST_F(MemoTest, EnterAndTabFollowWantReturnsAndWantTabs) {
  memo->SetBounds(0, 0, 200, 100);
  InputText(u"ab");
  Key(VK_RETURN);
  InputText(u"c");
  Key(VK_TAB);
  Application->ProcessMessages();
  EXPECT_EQ(memo->GetText(), "ab\r\nc");
  memo->SetWantTabs(true);
  memo->SetWantReturns(false);
  Key(VK_TAB);
  Key(VK_RETURN);
  EXPECT_EQ(memo->GetText(), "ab\r\nc\t");
  EXPECT_TRUE(Send(WM_GETDLGCODE) & DLGC_WANTTAB);
  EXPECT_FALSE(Send(WM_GETDLGCODE) & DLGC_WANTALLKEYS);
}

TEST_F(MemoTest, CaretCrossesLineBreaksAsOneStepAndKeepsItsColumn) {
  memo->SetBounds(0, 0, 200, 100);
  memo->SetText("abcdef\r\nxy\r\n邮址abc");
  Send(EM_SETSEL, 4, 4);
  Key(VK_DOWN);
  EXPECT_EQ(Caret(), 10);  // end of the short line
  Key(VK_DOWN);
  EXPECT_EQ(Caret(), 16);  // the column kept: 4 bytes into "邮址abc"
  Key(VK_UP);
  Key(VK_UP);
  EXPECT_EQ(Caret(), 4);
  Send(EM_SETSEL, 8, 8);  // start of "xy"
  Key(VK_LEFT);
  EXPECT_EQ(Caret(), 6);  // over CR LF at once
  Key(VK_DELETE);
  EXPECT_EQ(memo->GetText(), "abcdefxy\r\n邮址abc");
  Key(VK_END, MOD_CONTROL_KEY);
  Key(VK_BACK);
  Key(VK_HOME);
  EXPECT_EQ(Caret(), 10);
  EXPECT_EQ(memo->GetCaretPos(), Point(0, 1));
  memo->SetCaretPos(Point(2, 1));
  EXPECT_EQ(Caret(), 12);
}

TEST_F(MemoTest, ScrollMessagesMoveTheFirstVisibleLine) {
  memo->SetBounds(0, 0, 200, 40);  // three lines show
  std::string text;
  for (int i = 0; i < 10; ++i) text += "line" + std::to_string(i) + "\r\n";
  memo->SetText(text);
  EXPECT_EQ(Send(EM_GETFIRSTVISIBLELINE), 0);
  EXPECT_EQ(Send(EM_SCROLL, SB_LINEDOWN), MAKELONG(1, 1));
  EXPECT_EQ(Send(EM_GETFIRSTVISIBLELINE), 1);
  Send(EM_LINESCROLL, 0, 3);
  EXPECT_EQ(Send(EM_GETFIRSTVISIBLELINE), 4);
  Send(EM_SCROLL, SB_PAGEDOWN);
  Send(EM_SCROLL, SB_PAGEDOWN);
  Send(EM_SCROLL, SB_PAGEDOWN);
  // At the end nothing scrolls, and the answer says so.
  EXPECT_EQ(HIWORD(static_cast<WPARAM>(Send(EM_SCROLL, SB_LINEDOWN))), 0);
  const LRESULT top = Send(EM_GETFIRSTVISIBLELINE);
  EXPECT_EQ(top, 11 - 3);
  // Moving the caret brings its line into view.
  Send(EM_SETSEL, 0, 0);
  Send(EM_SCROLLCARET);
  EXPECT_EQ(Send(EM_GETFIRSTVISIBLELINE), 0);
  Key(VK_END, MOD_CONTROL_KEY);
  EXPECT_EQ(Send(EM_GETFIRSTVISIBLELINE), 8);
}

TEST_F(MemoTest, LayoutsLoadLinesAndProperties) {
  RegisterEditClasses();
  static const char8_t kLayout[] = u8R"(object frmNotes: TForm
  Left = 0
  Top = 0
  Width = 300
  Height = 200
  object mmoInfo: TMemo
    Left = 8
    Top = 8
    Width = 200
    Height = 80
    Color = clBtnFace
    Lines.Strings = (
      '说明：'
      '2.文件格式')
    ReadOnly = True
    ScrollBars = ssVertical
    WantReturns = False
  end
  object edtText: TEdit
    Left = 8
    Top = 100
    MaxLength = 20
    Text = '规则'
  end
end
)";
  class TfrmNotes : public TForm {
   public:
    using TForm::TForm;
  };
  RegisterClass<TfrmNotes>("TfrmNotes");
  RegisterLayoutResource("TFRMNOTES", reinterpret_cast<const unsigned char*>(kLayout), sizeof(kLayout) - 1);
  auto notes = NewForm<TfrmNotes>();
  auto* mmo = dynamic_cast<TMemo*>(notes->FindComponent("mmoInfo"));
  auto* ed = dynamic_cast<TEdit*>(notes->FindComponent("edtText"));
  ASSERT_NE(mmo, nullptr);
  ASSERT_NE(ed, nullptr);
  EXPECT_EQ(mmo->GetLines()->Count(), 2);
  EXPECT_EQ(mmo->GetLines()->Strings(0), "说明：");
  EXPECT_TRUE(mmo->GetReadOnly());
  EXPECT_FALSE(mmo->GetWantReturns());
  EXPECT_EQ(mmo->GetScrollBars(), ssVertical);
  EXPECT_EQ(ed->GetText(), "规则");
  EXPECT_EQ(ed->GetMaxLength(), 20);
  EXPECT_TRUE(GetWindowLongPtr(mmo->GetHandle(), GWL_STYLE) & WS_VSCROLL);
  EXPECT_TRUE(GetWindowLongPtr(mmo->GetHandle(), GWL_STYLE) & ES_READONLY);
}

}  // namespace

namespace {

TEST_F(MemoTest, AHundredThousandLinesLoadAndEdit) {
  memo->SetWordWrap(false);
  std::string text;
  text.reserve(100000 * 8);
  for (int i = 0; i < 100000; ++i) text += "邮" + std::to_string(i % 1000) + "\r\n";
  memo->SetText(text);
  EXPECT_EQ(memo->GetLines()->Count(), 100000);
  Key(VK_END, MOD_CONTROL_KEY);
  InputText(u"x");
  Application->ProcessMessages();
  EXPECT_EQ(memo->GetLines()->Strings(99999), "邮999");
  EXPECT_EQ(SendMessage(memo->GetHandle(), EM_GETLINECOUNT, 0, 0), 100001);
  EXPECT_EQ(memo->GetLines()->Strings(100000), "x");
}

}  // namespace
