// The masked edit: the mask's forms of a text, typing that the mask accepts or refuses,
// blanking keys, Escape, pasting, validation and double-byte characters.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/rtl/settings.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/controls/mask_edit.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/testing/ui_test.h"
#include "platform/ui/window/clipboard.h"

using namespace uitest;

namespace {

TEST(MaskFormat, FormsOfAText) {
  const std::string date = std::string("99") + DateSeparator + "99;1;_";
  struct Case {
    std::string mask;
    std::string value;
    std::string editText;
    std::string text;
  };
  const Case cases[] = {
      {"000-0000;1;_", "123-4567", "123-4567", "123-4567"},
      {"000-0000;0;_", "1234567", "123-4567", "1234567"},
      {"000-0000;0;_", "12", "12_-____", "12     "},
      {">LL<ll;1;*", "abCD", "ABcd", "ABcd"},
      {"!999;0;_", "12", "_12", " 12"},
      {"\\L00;1;_", "L12", "L12", "L12"},
      {"0000", "12x4", "12_4", "12 4"},  // no save field: literals kept, '_' blank
      {"CC-c;0; ", "邮x", "邮-x", "邮x"},
      {date, std::string("1") + "2" + DateSeparator + "31", std::string("12") + DateSeparator + "31",
       std::string("12") + DateSeparator + "31"},
  };
  for (const Case& c : cases) {
    TMaskFormat f(c.mask);
    EXPECT_EQ(f.Format(c.value), c.editText) << c.mask;
    EXPECT_EQ(f.TextOf(f.Format(c.value)), c.text) << c.mask;
  }
  TMaskFormat phone("000-0000;0;_");
  EXPECT_EQ(phone.FirstInvalid("123-4567"), -1);
  EXPECT_EQ(phone.FirstInvalid("123-45_7"), 6);
  EXPECT_EQ(TMaskFormat("999;0;_").FirstInvalid("___"), -1);  // optional positions may stay empty
}

int beeps = 0;

class MaskEditTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    SetScreenSize(1024, 768);
    SetEditBeepHook([] { ++beeps; });
    beeps = 0;
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(10, 10, 300, 200);
    other = new TEdit(form.get());
    other->SetParent(form.get());
    other->SetTop(50);
    edit = new TMaskEdit(form.get());
    edit->SetParent(form.get());
    edit->OnChange = [this](TObject*) { ++changes; };
    form->Show();
    Application->ProcessMessages();
  }
  void TearDown() override {
    form.reset();
    SetEditBeepHook(nullptr);
    UiTest::TearDown();
  }
  void Focus() {
    edit->SetFocus();
    Application->ProcessMessages();
  }
  void Type(const std::u16string& text) {
    InputText(text);
    Application->ProcessMessages();
  }
  void Key(UINT vk, UINT modifiers = 0) {
    InputKey(vk, true, modifiers);
    InputKey(vk, false, modifiers);
    Application->ProcessMessages();
  }
  int Caret() {
    DWORD s = 0;
    DWORD e = 0;
    SendMessage(edit->GetHandle(), EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    return static_cast<int>(e);
  }

  std::unique_ptr<TForm> form;
  TEdit* other = nullptr;
  TMaskEdit* edit = nullptr;
  int changes = 0;
};

TEST_F(MaskEditTest, TypingFillsAcceptingPositionsAndRefusesTheRest) {
  edit->SetEditMask("000-0000;0;_");
  EXPECT_EQ(edit->GetEditText(), "___-____");
  EXPECT_EQ(SendMessage(edit->GetHandle(), EM_GETLIMITTEXT, 0, 0), 8);
  Focus();
  edit->SelectAll();
  Type(u"12a3");
  EXPECT_EQ(beeps, 1);  // the letter
  EXPECT_EQ(edit->GetEditText(), "123-____");
  EXPECT_EQ(Caret(), 4);  // past the literal
  Type(u"4567");
  EXPECT_EQ(edit->GetEditText(), "123-4567");
  EXPECT_EQ(edit->GetText(), "1234567");
  Type(u"8");  // no position left
  EXPECT_EQ(beeps, 2);
  EXPECT_EQ(edit->GetEditText(), "123-4567");
  EXPECT_GT(changes, 0);
  EXPECT_TRUE(edit->GetModified());
}

TEST_F(MaskEditTest, BackspaceDeleteAndEscapeBlankAndRestore) {
  edit->SetEditMask("000-0000;1;_");
  edit->SetText("555-1234");
  Focus();
  SendMessage(edit->GetHandle(), EM_SETSEL, 4, 4);
  Key(VK_BACK);  // over the literal to the digit before it
  EXPECT_EQ(edit->GetEditText(), "55_-1234");
  EXPECT_EQ(Caret(), 2);
  SendMessage(edit->GetHandle(), EM_SETSEL, 4, 4);
  Key(VK_DELETE);
  EXPECT_EQ(edit->GetEditText(), "55_-_234");
  SendMessage(edit->GetHandle(), EM_SETSEL, 1, 6);
  Key(VK_DELETE);  // a selection keeps its literal
  EXPECT_EQ(edit->GetEditText(), "5__-__34");
  Key(VK_ESCAPE);
  EXPECT_EQ(edit->GetEditText(), "555-1234");
  EXPECT_FALSE(edit->GetModified());
}

TEST_F(MaskEditTest, ValidationRaisesForEmptyRequiredPositionsOfAModifiedText) {
  edit->SetEditMask("000-0000;0;_");
  edit->ValidateEdit();  // not modified: nothing to check
  Focus();
  edit->SelectAll();
  Type(u"12");
  try {
    edit->ValidateEdit();
    FAIL() << "no error";
  } catch (const EDBEditError& e) {
    EXPECT_STREQ(e.what(), "Invalid input value.  Use escape key to abandon changes");
  }
  EXPECT_EQ(Caret(), 2);  // on the first empty required position
  edit->SetEditMask("099-0000;0;_");
  edit->SetText("1  4567");
  edit->SetModified(true);
  edit->ValidateEdit();
}

TEST_F(MaskEditTest, PasteAndCutKeepTheMask) {
  edit->SetEditMask(">LL-00;1;_");
  Focus();
  Clipboard()->SetAsText("ab-x12");
  SendMessage(edit->GetHandle(), EM_SETSEL, 0, 0);
  Key('V', MOD_CONTROL_KEY);
  EXPECT_EQ(edit->GetEditText(), "AB-12");
  SendMessage(edit->GetHandle(), EM_SETSEL, 0, 2);
  Key('X', MOD_CONTROL_KEY);
  EXPECT_EQ(Clipboard()->GetAsText(), "AB");
  EXPECT_EQ(edit->GetEditText(), "__-12");
  edit->SetReadOnly(true);
  Clipboard()->SetAsText("CD");
  edit->PasteFromClipboard();
  EXPECT_EQ(edit->GetEditText(), "__-12");
}

TEST_F(MaskEditTest, DoubleByteCharactersTakeTwoPositions) {
  edit->SetEditMask("cccc;1;_");
  Focus();
  edit->SelectAll();
  Type(u"邮a");
  EXPECT_EQ(edit->GetEditText(), "邮a_");
  Key(VK_BACK);
  Key(VK_BACK);
  EXPECT_EQ(edit->GetEditText(), "____");
  EXPECT_EQ(Caret(), 0);
  // Digits only: a double-byte character is refused.
  edit->SetEditMask("0000;1;_");
  edit->SelectAll();
  Type(u"邮");
  EXPECT_EQ(edit->GetEditText(), "____");
  EXPECT_EQ(beeps, 1);
  // A single byte typed over a double-byte character blanks its other half.
  edit->SetEditMask("cccc;1;_");
  edit->SetText("x邮");
  SendMessage(edit->GetHandle(), EM_SETSEL, 2, 2);  // snaps to the character's start
  Type(u"z");
  EXPECT_EQ(edit->GetEditText(), "xz__");
}

TEST_F(MaskEditTest, ChangingTheMaskReformatsAndUnmaskingFreesTheText) {
  edit->SetText("1234567");
  edit->SetEditMask("000-0000;0;_");
  EXPECT_EQ(edit->GetEditText(), "123-4567");
  edit->SetEditMask("");
  EXPECT_FALSE(edit->IsMasked());
  EXPECT_EQ(edit->GetText(), "1234567");
  Focus();
  Key(VK_END);
  Type(u"abc");
  EXPECT_EQ(edit->GetText(), "1234567abc");
  edit->SetEditMask("00;1;_");
  edit->Clear();
  EXPECT_EQ(edit->GetEditText(), "__");
}

TEST_F(MaskEditTest, LeavingWithAnIncompleteTextFailsValidation) {
  edit->SetEditMask("00;0;_");
  Focus();
  edit->SelectAll();
  Type(u"1");
  EXPECT_EQ(edit->GetEditText(), "1_");
  EXPECT_TRUE(edit->GetModified());
  EXPECT_TRUE(edit->Focused());
  bool raised = false;
  Application->OnException = [&](TObject*, Exception& e) { raised = dynamic_cast<EDBEditError*>(&e) != nullptr; };
  other->SetFocus();
  Application->ProcessMessages();
  Application->OnException = nullptr;
  EXPECT_TRUE(raised);
}

}  // namespace
