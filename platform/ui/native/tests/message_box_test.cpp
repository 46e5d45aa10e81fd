// The message box window: its layout, the buttons of each type in the system's language,
// the default button, keys and closing, and the owner kept disabled while it runs.
#include "platform/ui/native/message_box.h"

#include <gtest/gtest.h>

#include "platform/ui/native/button.h"
#include "platform/ui/testing/ui_test.h"
#include "platform/ui/window/dialog_service.h"

using namespace uitest;

namespace {

using Strings = std::vector<std::string>;

class MessageBoxTest : public UiTest {
 protected:
  // The running box (the active window) and its buttons, left to right.
  static HWND Box() { return GetActiveWindow(); }
  static std::vector<HWND> Buttons(HWND box) {
    std::vector<HWND> out;
    EnumChildWindows(box, [&](HWND c) -> BOOL {
      out.push_back(c);
      return TRUE;
    });
    return out;
  }
  static void Press(UINT vk) {
    InputKey(vk, true);
    InputKey(vk, false);
  }
};

TEST_F(MessageBoxTest, KeysAndTheDefaultButtonAnswer) {
  struct Case {
    const char* what;
    UINT type;
    std::vector<UINT> keys;
    int expected;
  };
  const Case cases[] = {
      {"Enter presses the first button", MB_YESNOCANCEL, {VK_RETURN}, IDYES},
      {"MB_DEFBUTTON2 focuses the second", MB_YESNO | MB_DEFBUTTON2, {VK_RETURN}, IDNO},
      {"Tab moves on", MB_OKCANCEL, {VK_TAB, VK_RETURN}, IDCANCEL},
      {"arrows wrap", MB_YESNOCANCEL, {VK_LEFT, VK_RETURN}, IDCANCEL},
      {"Space presses the focused button", MB_YESNO, {VK_RIGHT, VK_SPACE}, IDNO},
      {"Escape cancels", MB_YESNOCANCEL, {VK_ESCAPE}, IDCANCEL},
      {"Escape answers OK alone", MB_OK, {VK_ESCAPE}, IDOK},
      {"Escape cannot close Yes/No", MB_YESNO, {VK_ESCAPE, VK_RETURN}, IDYES},
      {"Y answers Yes", MB_YESNO | MB_DEFBUTTON2, {'Y'}, IDYES},
      {"N answers No", MB_YESNOCANCEL, {'N'}, IDNO},
      {"A answers Abort", MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, {'A'}, IDABORT},
      {"R answers Retry", MB_ABORTRETRYIGNORE, {'R'}, IDRETRY},
      {"I answers Ignore", MB_ABORTRETRYIGNORE, {'I'}, IDIGNORE},
      {"R answers Retry beside Cancel", MB_RETRYCANCEL | MB_DEFBUTTON2, {'R'}, IDRETRY},
      {"a letter no button carries does nothing", MB_YESNO, {'O', 'X', VK_RETURN}, IDYES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (UINT vk : c.keys) backend->script.push_back([vk] { Press(vk); });  // one key per wait
    EXPECT_EQ(ShowMessageBox(nullptr, "text", "caption", c.type), c.expected);
    backend->script.clear();
  }
  // With Alt held, as the letter is typed on a desktop that underlines it.
  backend->script.push_back([] {
    InputKey(VK_MENU, true, MOD_ALT_KEY);
    InputKey('N', true, MOD_ALT_KEY);
    InputKey('N', false, MOD_ALT_KEY);
    InputKey(VK_MENU, false);
  });
  EXPECT_EQ(ShowMessageBox(nullptr, "text", "caption", MB_YESNO), IDNO);
  backend->script.clear();
}

TEST_F(MessageBoxTest, ButtonsInTheSystemsLanguageSitInACentredRowUnderTheText) {
  HWND owner = Top("owner", 100, 100, 600, 400, WS_POPUP | WS_VISIBLE);
  SetActiveWindow(owner);
  Strings captions;
  std::vector<RECT> rects;
  RECT box{}, client{};
  bool ownerDisabled = false;
  HWND focused = nullptr, first = nullptr;
  bool firstIsDefault = false;
  backend->script.push_back([&] {
    HWND b = Box();
    GetWindowRect(b, &box);
    GetClientRect(b, &client);
    ownerDisabled = !IsWindowEnabled(owner);
    for (HWND h : Buttons(b)) {
      captions.push_back(GetWindowTextString(h));
      RECT r{};
      GetWindowRect(h, &r);
      rects.push_back(r);
    }
    first = Buttons(b).front();
    focused = GetFocus();
    firstIsDefault = (GetWindowLongPtr(first, GWL_STYLE) & BS_TYPEMASK) == static_cast<LONG_PTR>(BS_DEFPUSHBUTTON);
    SendMessage(Buttons(b)[1], BM_CLICK, 0, 0);
  });
  const int beeps = backend->beeps;
  EXPECT_EQ(ShowMessageBox(owner, "A line of text\nand a second one", "caption", MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(captions, (Strings{"是(&Y)", "否(&N)", "取消"}));
  EXPECT_TRUE(ownerDisabled);
  EXPECT_TRUE(IsWindowEnabled(owner)) << "enabled again";
  EXPECT_EQ(GetActiveWindow(), owner) << "active again";
  EXPECT_EQ(focused, first);
  EXPECT_TRUE(firstIsDefault) << "the focused button is drawn as the default one";
  EXPECT_EQ(backend->beeps - beeps, 1);
  ASSERT_EQ(rects.size(), 3u);
  for (size_t i = 1; i < rects.size(); ++i) {
    EXPECT_EQ(rects[i].top, rects[0].top);
    EXPECT_GT(rects[i].left, rects[i - 1].right - 1) << "left to right without overlap";
  }
  // Centred: as much room left of the row as right of it; the box centred on its owner.
  EXPECT_NEAR(rects.front().left - box.left, box.right - rects.back().right, 1);
  EXPECT_NEAR((box.left + box.right) / 2, 400, 1);
  EXPECT_NEAR((box.top + box.bottom) / 2, 300, 1);
  EXPECT_GT(client.bottom - client.top, 32 + 23) << "room for the icon and the buttons";
}

}  // namespace
