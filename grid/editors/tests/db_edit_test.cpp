// The data-aware edit driven by typing on the fake backend: loading, posting on exit and
// through Text, Escape, read-only rules, the field's size as MaxLength, data independence.
#include "grid/editors/db_edit.h"

#include <cstring>

#include "grid/editors/db_combo_box.h"

#include "grid/editors/edit_button_control.h"
#include "grid/editors/tests/editor_form_test.h"
#include "platform/classes/filer.h"
#include "platform/rtl/codepage.h"
#include "platform/ui/controls/buttons.h"
#include "platform/data/db_error.h"
#include "platform/rtl/settings.h"
#include "platform/ui/controls/scroll_bar.h"
#include "platform/ui/window/clipboard.h"
#include "platform/ui/window/dialog_service.h"
#include "platform/ui/window/paint.h"

namespace {

class DBEditTest : public EditorFormTest<TDBEditEh> {
 protected:
  void SetUp() override {
    MakeForm(
        [](TMemoryDataSet& d) {
          d.FieldDefs()->Add("S", ftString, 20);
          d.FieldDefs()->Add("T", ftString, 8);
        },
        [](TMemoryDataSet& d) { d.AppendRecord({Variant("abc"), Variant("x")}); });
  }
  void Bind() {
    edit->SetDataSource(source.get());
    edit->SetDataField("S");
  }
  AnsiString S() { return data->FieldByName("S")->GetAsString(); }

  TDBEditEh*& edit = editor;
};

TEST_F(DBEditTest, TypedTextPostsWhenTheEditIsLeft) {
  Bind();
  EXPECT_EQ(edit->GetText(), "abc");
  EXPECT_EQ(edit->GetMaxLength(), 20);
  EXPECT_TRUE(edit->TCustomEdit::GetReadOnly());  // browsing: not writable until typing starts the edit
  Focus(edit);
  Key(VK_END);
  Type(u"de");
  EXPECT_EQ(data->State(), dsEdit);
  EXPECT_EQ(S(), "abc");
  Focus(other);
  EXPECT_EQ(S(), "abcde");
  data->Post();
  EXPECT_EQ(S(), "abcde");
}

// Text typed and left posts as Text does: through OnUpdateData (which may take it over)
// and into an active recent-texts list.
TEST_F(DBEditTest, LeavingPostsThroughOnUpdateDataAndTheRecentTexts) {
  Bind();
  std::vector<AnsiString> seen;
  bool handled = false;
  edit->OnUpdateData = [&](TObject*, bool& h) {
    seen.push_back(edit->GetText());
    h = handled;
  };
  edit->MRUList()->SetActive(true);
  for (bool handlerTakesIt : {false, true}) {
    handled = handlerTakesIt;
    const AnsiString before = S();
    Focus(edit);
    Key(VK_END);
    Type(u"x");
    Focus(other);
    EXPECT_EQ(seen.size(), handlerTakesIt ? 2u : 1u);
    EXPECT_EQ(seen.back(), before + "x");
    EXPECT_EQ(S(), handlerTakesIt ? before : before + "x");
    TStrings* recent = edit->MRUList()->GetItems();
    ASSERT_GT(recent->Count(), 0);
    EXPECT_EQ(recent->Strings(recent->Count() - 1), before + "x");
  }
}

// Entering selects the whole text when AutoSelect is on and the left button is not down,
// whichever key brought the focus (Tab from the control before, Shift+Tab from the one
// after), so typing replaces it; a click places the caret instead.
TEST_F(DBEditTest, EnteringByKeySelectsAllSoTypingReplacesTheText) {
  Bind();
  edit->SetTabOrder(0);
  other->SetTabOrder(1);
  const struct {
    const char* how;
    bool autoSelect;
    const char* typed;  // the text after typing "li"
  } cases[] = {
      {"Tab", true, "li"}, {"Shift+Tab", true, "li"}, {"Shift+Tab", false, "abcli"}, {"click", true, "liabc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.how) + (c.autoSelect ? "" : " without AutoSelect"));
    edit->SetAutoSelect(c.autoSelect);
    Focus(other);
    edit->SetText("abc");
    SendMessage(edit->GetHandle(), EM_SETSEL, 3, 3);
    if (std::string(c.how) == "click") {
      ClickAt(edit, 2, edit->GetClientHeight() / 2);  // before the first character
    } else if (std::string(c.how) == "Tab") {
      Key(VK_TAB);  // from the last control round to the first
    } else {
      InputKey(VK_SHIFT, true, MOD_SHIFT_KEY);
      Key(VK_TAB, MOD_SHIFT_KEY);
      InputKey(VK_SHIFT, false);
      Application->ProcessMessages();
    }
    ASSERT_TRUE(edit->Focused());
    Type(u"li");
    EXPECT_EQ(edit->GetText(), c.typed);
    Key(VK_ESCAPE);
  }
}

TEST_F(DBEditTest, EscapeShowsTheFieldsValueAgain) {
  Bind();
  Focus(edit);
  Key(VK_END);
  Type(u"zz");
  EXPECT_EQ(edit->GetText(), "abczz");
  Key(VK_ESCAPE);
  EXPECT_EQ(edit->GetText(), "abc");
  Focus(other);
  EXPECT_EQ(S(), "abc");
}

TEST_F(DBEditTest, TextPostsAtOnceButNotAgainFromOnUpdateData) {
  Bind();
  edit->SetText("new");
  EXPECT_EQ(data->State(), dsEdit);
  EXPECT_EQ(S(), "new");
  Integer calls = 0;
  edit->OnUpdateData = [&](TObject*, bool& handled) {
    ++calls;
    edit->SetText("from handler");
    handled = true;
  };
  edit->SetText("ignored");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(edit->GetText(), "from handler");
  EXPECT_EQ(S(), "new");
}

TEST_F(DBEditTest, ReadOnlyStaysReadOnlyInEditState) {
  Bind();
  edit->SetReadOnly(true);
  data->Edit();
  EXPECT_TRUE(edit->TCustomEdit::GetReadOnly());
  Focus(edit);
  Type(u"q");
  EXPECT_EQ(edit->GetText(), "abc");
}

TEST_F(DBEditTest, AFlatEditIsTwoBorderHeightsThinner) {
  const Integer normal = edit->GetHeight();
  edit->SetFlat(true);
  EXPECT_EQ(edit->GetHeight(), normal - 2 * GetSystemMetrics(SM_CYBORDER));
  edit->GetFont()->SetSize(edit->GetFont()->GetSize() * 2);
  EXPECT_GT(edit->GetHeight(), normal);
  edit->SetFlat(false);
  edit->SetAutoSize(false);
  edit->SetHeight(50);
  edit->SetFlat(true);
  EXPECT_EQ(edit->GetHeight(), 50);
}

// Given settings are copied: the edit keeps its own list and buttons, which later changes
// of the given ones leave alone.
TEST_F(DBEditTest, SettingTheRecentTextsAndButtonsCopiesThem) {
  TMRUListEh list(nullptr);
  list.SetActive(true);
  list.Rows = 3;
  list.AddOrPromote("kept");
  TMRUListEh* own = edit->MRUList();
  edit->SetMRUList(&list);
  list.AddOrPromote("later");
  EXPECT_EQ(edit->MRUList(), own);
  EXPECT_TRUE(own->GetActive());
  EXPECT_EQ(own->Rows, 3);
  ASSERT_EQ(own->GetItems()->Count(), 1);
  EXPECT_EQ(own->GetItems()->Strings(0), "kept");

  TEditButtonsEh buttons(nullptr, ItemClassOf<TVisibleEditButtonEh>());
  buttons.Add()->SetWidth(20);
  TEditButtonEh main(*other);
  main.SetShortCut(ShortCut('R', ssCtrl));
  edit->SetEditButtons(&buttons);
  edit->SetEditButton(&main);
  buttons.Items(0)->SetWidth(30);
  ASSERT_EQ(edit->EditButtons()->Count(), 1);
  EXPECT_EQ(edit->EditButtons()->Items(0)->GetWidth(), 20);
  EXPECT_EQ(edit->EditButton()->GetShortCut(), ShortCut('R', ssCtrl));
}

TEST_F(DBEditTest, SwitchingTheFieldReleasesTheFieldSizeAsMaxLength) {
  Bind();
  EXPECT_EQ(edit->GetMaxLength(), 20);
  edit->SetDataField("T");
  EXPECT_EQ(edit->GetMaxLength(), 8);
  EXPECT_EQ(edit->GetText(), "x");
}

// Once read from a layout, a length taken from the field is let go, so that the next load
// takes the size of whatever field the edit shows then.
class LoadedEdit : public TDBEditEh {
 public:
  using TDBEditEh::TDBEditEh;
  using TDBEditEh::Loaded;
};

TEST_F(DBEditTest, LoadingLetsGoOfTheFieldSizeAsMaxLength) {
  auto* loaded = new LoadedEdit(form.get());
  loaded->SetParent(form.get());
  loaded->SetDataSource(source.get());
  loaded->SetDataField("S");
  EXPECT_EQ(loaded->GetMaxLength(), 20);
  loaded->Loaded();
  EXPECT_EQ(loaded->GetMaxLength(), 0);
  data->Refresh();
  EXPECT_EQ(loaded->GetMaxLength(), 20);
}

// A designer shows the field as it stands once the layout is read, whatever the window
// was left holding while it was being read.
TEST_F(DBEditTest, ADesignedEditShowsTheFieldAgainOnceLoaded) {
  auto* loaded = new LoadedEdit(form.get());
  loaded->SetParent(form.get());
  loaded->SetDesigning(true, false);
  loaded->IncludeState(csLoading);
  loaded->SetDataSource(source.get());
  loaded->SetDataField("S");
  loaded->SetEditText("stale");
  loaded->Loaded();
  EXPECT_EQ(loaded->GetText(), "abc");
}

// Over a data set that refuses every change the edit looks read-only, and the first edit
// the user tries says why, in the data set's own words, once while it stays open.
TEST_F(DBEditTest, AReadOnlyDataSetLooksReadOnlyAndTheFirstRefusedEditSaysWhy) {
  auto dialogs = std::make_unique<ScriptedDialogService>();
  ScriptedDialogService* script = dialogs.get();
  std::unique_ptr<DialogService> previous = InstallDialogService(std::move(dialogs));
  Clipboard()->SetAsText("Zed");
  Bind();
  auto background = [&] {
    RedrawWindow(edit->GetHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    return PixelOf(edit, edit->GetClientWidth() - 30, edit->GetClientHeight() / 2);
  };
  ASSERT_EQ(background(), ColorToRGB(clWindow));
  data->ReadOnly = true;
  auto reopen = [&] {
    source->SetEnabled(false);
    source->SetEnabled(true);
    Focus(other);
    Focus(edit);
  };
  reopen();
  EXPECT_EQ(background(), ColorToRGB(clBtnFace));
  struct Case {
    const char* what;
    std::function<void()> act;
  } cases[] = {
      {"typing", [&] { Type(u"q"); }},
      {"Delete", [&] { Key(VK_DELETE); }},
      {"a paste", [&] {
         InputKey(VK_CONTROL, true, MOD_CONTROL_KEY);
         Key('V', MOD_CONTROL_KEY);
         InputKey(VK_CONTROL, false);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reopen();
    const size_t before = script->Requests().size();
    script->AnswerMessage(IDOK);
    c.act();
    Application->ProcessMessages();
    ASSERT_EQ(script->Requests().size(), before + 1);
    EXPECT_EQ(script->Requests().back().Text, data->ReadOnlyText() + ".");
    c.act();
    Type(u"w");
    EXPECT_EQ(script->Requests().size(), before + 1) << "said once";
    EXPECT_EQ(edit->GetText(), "abc");
    EXPECT_EQ(data->State(), dsBrowse);
  }
  data->ReadOnly = false;
  reopen();
  EXPECT_EQ(background(), ColorToRGB(clWindow));
  InstallDialogService(std::move(previous));
}

// Asked whether it may edit a field of a data set that refuses every change, the link says
// no, as often as it is asked, and raises nothing; only an editing the user starts hears
// the data set's reason, once while the data set stays open.
TEST_F(DBEditTest, TheLinkRefusesEditsOfAReadOnlyDataSetQuietlyAndTellsTheUserOnce) {
  data->ReadOnly = true;
  TFieldDataLinkEh link;
  link.SetDataSource(source.get());
  link.SetFieldName("S");
  ASSERT_TRUE(link.DataSetRefusesEdits());
  for (int i = 0; i < 3; ++i) {
    bool editing = true;
    EXPECT_NO_THROW(editing = link.Edit()) << i;
    EXPECT_FALSE(editing) << i;
  }
  EXPECT_EQ(data->State(), dsBrowse);
  EXPECT_THROW(link.EditForUser(), EDatabaseError);
  EXPECT_FALSE(link.EditForUser());
  EXPECT_FALSE(link.Edit());
  source->SetEnabled(false);
  source->SetEnabled(true);
  EXPECT_THROW(link.EditForUser(), EDatabaseError) << "reopened, the reason is told again";
}

// In a right-to-left locale a control's window fixes its right alignment when it is made:
// binding a field whose text the reading order flips to the other side, or no longer
// flips, asks the control for a new window; a window that already agrees, a control that
// reads left to right, another locale or a window not yet made are left alone.
TEST_F(DBEditTest, BindingAFieldRemakesARightToLeftWindowThatAlignsTheOtherWay) {
  data->FieldByName("T")->SetAlignment(taRightJustify);
  struct Case {
    const char* what;
    bool middleEast;
    TBiDiMode mode;
    const char* field;
    bool rightBit;
    bool makeWindow;
    int recreated;
  } cases[] = {
      {"left field, window aligned left", true, bdRightToLeft, "S", false, true, 1},
      {"left field, window aligned right", true, bdRightToLeft, "S", true, true, 0},
      {"right field, window aligned right", true, bdRightToLeft, "T", true, true, 1},
      {"right field, window aligned left", true, bdRightToLeft, "T", false, true, 0},
      {"reading order only", true, bdRightToLeftReadingOnly, "S", true, true, 1},
      {"left to right", true, bdLeftToRight, "S", true, true, 0},
      {"another locale", false, bdRightToLeft, "S", false, true, 0},
      {"no window yet", true, bdRightToLeft, "S", false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* control = new TEdit(form.get());
    control->SetBiDiMode(c.mode);
    int recreated = 0;
    auto previous = control->WindowProc;
    control->WindowProc = [&](TMessage& m) {
      if (m.Msg == CM_RECREATEWND) ++recreated;
      previous(m);
    };
    TFieldDataLinkEh link;
    link.Control = control;
    link.SetDataSource(source.get());
    if (c.makeWindow) {
      control->SetParent(form.get());
      HWND h = control->GetHandle();
      const LONG_PTR ex = GetWindowLongPtr(h, GWL_EXSTYLE) & ~static_cast<LONG_PTR>(WS_EX_RIGHT);
      SetWindowLongPtr(h, GWL_EXSTYLE, c.rightBit ? ex | WS_EX_RIGHT : ex);
    }
    recreated = 0;
    SysLocaleMiddleEast = c.middleEast;
    link.SetFieldName(c.field);
    SysLocaleMiddleEast = false;
    EXPECT_EQ(recreated, c.recreated);
    EXPECT_EQ(control->HandleAllocated(), c.makeWindow);
    control->WindowProc = previous;
    delete control;
  }
}

// An edit binds one field: its DataField is one name even with a ";" in it, and a name
// that has no field is refused naming the edit, while the edit stays unbound.
TEST_F(DBEditTest, ADataFieldIsOneNameEvenWithASemicolon) {
  edit->SetName("Edit1");
  edit->SetDataSource(source.get());
  try {
    edit->SetDataField("S;T");
    ADD_FAILURE() << "bound to " << edit->DataLink()->FieldsCount() << " fields";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message, "Edit1: Field 'S;T' not found");
  }
  EXPECT_EQ(edit->DataLink()->FieldsCount(), 0);
  EXPECT_EQ(edit->GetText(), "");
}

// What a grid painting a copy of the edit shows: the field's display text in the edit's
// letter case, as the edit itself shows it.
class PaintedCopyEdit : public TDBEditEh {
 public:
  using TDBEditEh::TDBEditEh;
  using TDBEditEh::TextForPainting;
};

TEST_F(DBEditTest, APaintedCopyShowsTheFieldsTextInTheEditsCase) {
  auto* copy = new PaintedCopyEdit(form.get());
  copy->SetParent(form.get());
  copy->SetDataSource(source.get());
  copy->SetDataField("S");
  copy->SetControlState(copy->GetControlState() | csPaintCopy);
  const std::pair<TEditCharCase, const char*> cases[] = {{ecNormal, "aBc"}, {ecUpperCase, "ABC"}, {ecLowerCase, "abc"}};
  data->Edit();
  data->FieldByName("S")->SetAsString("aBc");
  for (auto [charCase, expected] : cases) {
    copy->SetCharCase(charCase);
    EXPECT_EQ(copy->TextForPainting(), expected) << charCase;
  }
  data->Cancel();
}

// Being designed over a closed data set, the edit shows its own name; with live data, or
// holding a value of its own, it shows its text.
TEST_F(DBEditTest, ADesignedEditWithoutLiveDataShowsItsName) {
  auto* copy = new PaintedCopyEdit(form.get());
  copy->SetParent(form.get());
  copy->SetName("edtText");
  copy->SetText("own");
  copy->SetDesigning(true, false);
  EXPECT_EQ(copy->TextForPainting(), "own") << "a data-independent edit has its own value";
  copy->SetDataSource(source.get());
  copy->SetDataField("S");
  EXPECT_EQ(copy->TextForPainting(), "abc");
  data->Close();
  EXPECT_EQ(copy->TextForPainting(), "edtText");
  copy->SetDesigning(false, false);
  EXPECT_NE(copy->TextForPainting(), "edtText");
}

TEST_F(DBEditTest, WithoutDataTheEditKeepsItsOwnValueAndBecomesWritableWhenTyped) {
  EXPECT_TRUE(edit->DataLink()->DataIndependent());
  TDBEditEh fresh(nullptr);
  EXPECT_TRUE(fresh.TCustomEdit::GetReadOnly());  // not editing until typing starts it
  Focus(edit);
  // Entering leaves only ReadOnly in force, so that an input method may start composing
  // before the edit starts.
  EXPECT_FALSE(edit->DataLink()->GetEditing());
  EXPECT_FALSE(edit->TCustomEdit::GetReadOnly());
  Type(u"hi");
  EXPECT_TRUE(edit->DataLink()->GetEditing());
  EXPECT_EQ(edit->GetText(), "hi");
  Focus(other);
  EXPECT_EQ(edit->DataLink()->OwnValue.AsString(), "hi");
  edit->SetValue(Variant(42));
  EXPECT_EQ(edit->GetText(), "42");
}

}  // namespace

namespace {

TEST_F(DBEditTest, FurtherButtonsSitOutsideTheMainOneAndTakeTheSmallestHeight) {
  EXPECT_EQ(edit->ButtonWidth(), 0);
  EXPECT_EQ(edit->GetTextAreaRect().right, edit->GetClientWidth());
  edit->EditButton()->SetVisible(true);
  TEditButtonEh* extra = edit->EditButtons()->Add();
  extra->SetStyle(ebsEllipsisEh);
  Integer clicks = 0;
  extra->OnClick = [&](TObject*, bool& handled) {
    ++clicks;
    handled = true;
  };
  const Integer w = GetSystemMetrics(SM_CXVSCROLL);
  EXPECT_EQ(edit->ButtonWidth(), 2 * w);
  TEditButtonControlEh* main = edit->ButtonControl(0);
  TEditButtonControlEh* outer = edit->ButtonControl(1);
  EXPECT_EQ(outer->GetLeft(), edit->GetClientWidth() - w);
  EXPECT_EQ(main->GetLeft(), edit->GetClientWidth() - 2 * w);
  EXPECT_EQ(main->GetHeight(), outer->GetHeight());
  ClickAt(outer, 3, 3);
  EXPECT_EQ(clicks, 1);
  extra->SetWidth(30);
  EXPECT_EQ(edit->ButtonWidth(), w + 30);
}

}  // namespace

namespace {

TEST_F(DBEditTest, RecentTextsDropDownWhileTypingAndCharactersStayWithTheEdit) {
  edit->MRUList()->SetActive(true);
  for (const char* s : {"apple", "apricot", "banana"}) edit->MRUList()->AddOrPromote(s);
  Focus(edit);
  Type(u"ap");
  ASSERT_TRUE(edit->MRUList()->DroppedDown);
  EXPECT_EQ(edit->MRUListBox()->GetItems()->Count(), 2);
  Key(VK_DOWN);
  Key(VK_DOWN);
  EXPECT_EQ(edit->MRUListBox()->GetItemIndex(), 1);
  Key(VK_RETURN);
  EXPECT_FALSE(edit->MRUList()->DroppedDown);
  EXPECT_EQ(edit->GetText(), "apricot");
  // "!" has the code of Page Up: typed, it belongs to the text and the list closes
  // because nothing begins with it.
  edit->SetText("");
  Type(u"a");
  ASSERT_TRUE(edit->MRUList()->DroppedDown);
  Type(u"!");
  EXPECT_EQ(edit->GetText(), "a!");
  EXPECT_FALSE(edit->MRUList()->DroppedDown);
  // Backspace on an empty text opens the whole list.
  edit->SetText("");
  Key(VK_BACK);
  EXPECT_TRUE(edit->MRUList()->DroppedDown);
  EXPECT_EQ(edit->MRUListBox()->GetItems()->Count(), 3);
  Key(VK_ESCAPE);
  EXPECT_FALSE(edit->MRUList()->DroppedDown);
  EXPECT_EQ(edit->GetText(), "");
}

// A Backspace that the key-press handler keeps from the edit opens nothing.
TEST_F(DBEditTest, ABackspaceKeptByTheKeyPressHandlerLeavesTheRecentTextsClosed) {
  edit->MRUList()->SetActive(true);
  edit->MRUList()->AddOrPromote("apple");
  edit->OnKeyPress = [](TObject*, char& key) {
    if (key == 8) key = 0;
  };
  Focus(edit);
  Key(VK_BACK);
  EXPECT_FALSE(edit->MRUList()->DroppedDown);
}

// Text the user changes with keys rather than characters (Delete, a cut from a menu) moves
// the recent texts as typing does: emptied, the list closes; left with a prefix, it opens.
TEST_F(DBEditTest, DeletingAndCuttingMoveTheRecentTextsAsTypingDoes) {
  edit->MRUList()->SetActive(true);
  for (const char* s : {"apple", "banana"}) edit->MRUList()->AddOrPromote(s);
  const struct {
    const char* how;
    const char* start;  // typed, so the list is open when something begins with it
    bool openBefore;
    const char* text;   // after the change
    bool open;
  } cases[] = {
      {"Delete", "a", true, "", false},
      {"Delete", "xa", false, "a", true},
      {"cut", "xb", false, "b", true},
      {"cut", "a", true, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.how) + " from " + c.start);
    edit->SetText("");
    Focus(edit);
    Type(std::u16string(c.start, c.start + std::strlen(c.start)));
    ASSERT_EQ(edit->MRUList()->DroppedDown, c.openBefore);
    if (std::string(c.how) == "Delete") {
      Key(VK_HOME);
      Key(VK_DELETE);
    } else {
      SendMessage(edit->GetHandle(), EM_SETSEL, 0, 1);
      SendMessage(edit->GetHandle(), WM_CUT, 0, 0);
      Application->ProcessMessages();
    }
    EXPECT_EQ(edit->GetText(), c.text);
    EXPECT_EQ(edit->MRUList()->DroppedDown, c.open);
    edit->MRUList()->FinishDropDown(false);
  }
}

// The drop-down lists the matching recent texts sorted, without regard to case, whatever
// order they were used in.
TEST_F(DBEditTest, TheRecentTextsDropDownSorted) {
  edit->MRUList()->SetActive(true);
  for (const char* s : {"apricot", "zeta", "Apple", "alpha"}) edit->MRUList()->AddOrPromote(s);
  Focus(edit);
  Type(u"a");
  ASSERT_TRUE(edit->MRUList()->DroppedDown);
  TStrings* shown = edit->MRUListBox()->GetItems();
  ASSERT_EQ(shown->Count(), 3);
  EXPECT_EQ(shown->Strings(0), "alpha");
  EXPECT_EQ(shown->Strings(1), "Apple");
  EXPECT_EQ(shown->Strings(2), "apricot");
  Key(VK_DOWN);
  Key(VK_RETURN);
  EXPECT_EQ(edit->GetText(), "alpha");
}

TEST_F(DBEditTest, AMaskedEditEmptiedByTheUserClosesTheRecentTexts) {
  // Every recent text matches, so only the blank text itself can close the list.
  edit->MRUList()->SetActive(true);
  edit->MRUList()->OnFilterMatch = [](TObject*, bool& accept) { accept = true; };
  edit->MRUList()->AddOrPromote("12");
  edit->SetEditMask("00;1;_");
  Focus(edit);
  Type(u"1");
  ASSERT_TRUE(edit->MRUList()->DroppedDown);
  Key(VK_BACK);
  EXPECT_EQ(edit->GetEditText(), "__");
  EXPECT_FALSE(edit->MRUList()->DroppedDown);
}

// A layout keeps what the edit was given, not what its field showed: a bound edit writes
// neither the record's text nor the field's mask (read back, that mask would count as
// assigned and no longer follow the field); a data-independent edit writes its text and
// an assigned mask.
TEST_F(DBEditTest, ALayoutCarriesTheTextAndMaskOnlyWhenTheEditHoldsThem) {
  data->FieldByName("S")->SetEditMask(">aaa;0;_");
  edit->SetName("edtText");
  Bind();
  ASSERT_EQ(edit->GetEditMask(), ">aaa;0;_");
  ASSERT_EQ(edit->GetText(), "ABC");
  TWriter writer;
  const AnsiString bound = writer.WriteRootComponent(edit);
  for (const char* name : {"Text =", "Caption =", "EditMask ="})
    EXPECT_EQ(bound.find(name), AnsiString::npos) << name << "\n" << bound;

  edit->SetDataSource(nullptr);
  edit->SetDataField("");
  edit->SetEditMask("000;0;_");
  edit->SetText("123");
  const AnsiString own = writer.WriteRootComponent(edit);
  EXPECT_NE(own.find("Text = '123'"), AnsiString::npos) << own;
  EXPECT_NE(own.find("EditMask = '000;0;_'"), AnsiString::npos) << own;
  TReader reader(own, "edit");
  std::unique_ptr<TComponent> read = reader.ReadRootComponent();
  auto* copy = dynamic_cast<TDBEditEh*>(read.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetText(), "123");
  EXPECT_EQ(copy->GetEditMask(), "000;0;_");
}

TEST_F(DBEditTest, TheDataLinkRequestIsAnsweredWithTheLink) {
  EXPECT_EQ(edit->Perform(CM_GETDATALINK, 0, 0),
            reinterpret_cast<LRESULT>(static_cast<TDataLink*>(edit->DataLink())));
}

TEST_F(DBEditTest, ADesignerCannotSetTheTextOfABoundEdit) {
  Bind();
  edit->SetDesigning(true);
  edit->SetText("zzz");
  EXPECT_EQ(data->State(), dsBrowse);
  EXPECT_EQ(S(), "abc");
  edit->SetDataSource(nullptr);
  edit->SetDataField("");
  edit->SetText("own");
  EXPECT_EQ(edit->GetText(), "own");
  edit->SetDesigning(false);
}

TEST_F(DBEditTest, EnterAndTabAreTypedOnlyWhenWanted) {
  Bind();
  Focus(edit);
  Key(VK_END);
  Key(VK_RETURN);
  Key(VK_RETURN, MOD_CONTROL_KEY);
  EXPECT_EQ(edit->GetText(), "abc");
  Key(VK_TAB);
  EXPECT_TRUE(other->Focused()) << "Tab moves on";
  edit->SetWantReturns(true);
  edit->SetWantTabs(true);
  Focus(edit);
  Key(VK_END);
  Key(VK_RETURN);
  Key(VK_RETURN, MOD_CONTROL_KEY);
  Key(VK_TAB);
  EXPECT_TRUE(edit->Focused());
  EXPECT_EQ(edit->GetText(), "abc\r\n\t");
  EXPECT_EQ(data->State(), dsEdit);
}

TEST_F(DBEditTest, TheMRUListsOwnScrollBarShowsWhileTheTextsDoNotFit) {
  edit->MRUList()->SetActive(true);
  edit->MRUList()->Rows = 3;
  for (const char* s : {"a1", "a2", "a3", "a4", "a5", "a6"}) edit->MRUList()->AddOrPromote(s);
  Focus(edit);
  Type(u"a");
  ASSERT_TRUE(edit->MRUList()->DroppedDown);
  TMRUListboxEh* list = edit->MRUListBox();
  TScrollBar* bar = list->ScrollBar();
  EXPECT_EQ(list->BorderWidth(), 0) << "a plain border";
  EXPECT_EQ(list->GetClientWidth(), list->GetWidth() - 2);
  ASSERT_TRUE(IsWindowVisible(bar->GetHandle()));
  EXPECT_EQ(bar->GetMax(), 5);
  EXPECT_EQ(bar->GetPageSize(), 3);
  EXPECT_EQ(bar->GetLeft() + bar->GetWidth(), list->GetClientWidth());
  EXPECT_EQ(bar->GetTop() + bar->GetHeight(), list->Grip()->GetTop());  // above the grip at the bottom right
  EXPECT_FALSE(list->Grip()->GetTriangleShape());
  // The bar's down arrow scrolls the list a row.
  ClickAt(bar, bar->GetWidth() / 2, bar->GetHeight() - 3);
  EXPECT_EQ(SendMessage(list->GetHandle(), LB_GETTOPINDEX, 0, 0), 1);
  EXPECT_EQ(bar->GetPosition(), 1);
  EXPECT_TRUE(edit->Focused()) << "the list never takes the focus";
  // Fewer matches than rows: no bar, a triangular grip.
  Type(u"1");
  ASSERT_TRUE(edit->MRUList()->DroppedDown);
  EXPECT_FALSE(IsWindowVisible(bar->GetHandle()));
  EXPECT_TRUE(list->Grip()->GetTriangleShape());
  // Resizing by the grip keeps the rows for the next drop-down.
  Key(VK_BACK);
  ASSERT_TRUE(list->Grip()->GripVisible());
  const POINT to = At(list->Grip(), 3, 3 + list->GetItemHeight());
  Press(list->Grip(), 3, 3);
  InputMouseMove(to);
  InputMouseButton(MouseButton::Left, false, to);
  Application->ProcessMessages();
  EXPECT_EQ(edit->MRUList()->Rows, 4);
}

// Near the bottom of the work area the recent texts open above the edit, from their very
// first opening, with the grip in the top right corner: dragging it up adds rows above while
// the list keeps sitting on the edit.
TEST_F(DBEditTest, RecentTextsOpenedAboveTheEditHaveTheirGripOnTop) {
  edit->MRUList()->SetActive(true);
  for (const char* s : {"a1", "b2"}) edit->MRUList()->AddOrPromote(s);
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  form->SetTop(form->GetTop() + (work.bottom - 5) - At(edit, 0, edit->GetHeight()).y);
  Application->ProcessMessages();
  Focus(edit);
  Type(u"a");
  ASSERT_TRUE(edit->MRUList()->DroppedDown);
  TMRUListboxEh* list = edit->MRUListBox();
  RECT shown{};
  GetWindowRect(list->GetHandle(), &shown);
  ASSERT_LE(shown.bottom, At(edit, 0, edit->GetHeight()).y - 5) << "opened above the edit";
  TSizeGripEh* grip = list->Grip();
  EXPECT_EQ(grip->GetCorner(), 1);
  EXPECT_EQ(grip->GetTop(), 0);
  const POINT from = At(grip, grip->GetWidth() - 3, 2);
  Press(grip, grip->GetWidth() - 3, 2);
  for (int step = 1; step <= 2 * list->GetItemHeight(); ++step) {
    InputMouseMove(POINT{from.x, from.y - step});
    Application->ProcessMessages();
  }
  InputMouseButton(MouseButton::Left, false, POINT{from.x, from.y - 2 * list->GetItemHeight()});
  Application->ProcessMessages();
  RECT resized{};
  GetWindowRect(list->GetHandle(), &resized);
  EXPECT_EQ(resized.bottom, shown.bottom);
  EXPECT_EQ(list->GetVisibleRows(), 3);
  EXPECT_EQ(edit->MRUList()->Rows, 3);
}

}  // namespace

namespace {

class DBEditPaintTest : public DBEditTest {
 protected:
  // The leftmost and rightmost columns of the text area holding a dark pixel.
  std::pair<int, int> InkColumns() {
    Application->ProcessMessages();
    const TRect area = edit->GetTextAreaRect();
    int first = -1, last = -1;
    for (int x = area.left; x < area.right; ++x)
      for (int y = 1; y < area.bottom - 1; ++y)
        if (GetRValue(PixelOf(edit, x, y)) < 128) {
          if (first < 0) first = x;
          last = x;
          break;
        }
    return {first, last};
  }
};

TEST_F(DBEditPaintTest, ARightAlignedEditDrawsItsTextFlushRightUntilFocused) {
  Bind();
  Focus(other);
  edit->SetAlignment(taRightJustify);
  edit->Invalidate();
  auto [first, last] = InkColumns();
  const TRect area = edit->GetTextAreaRect();
  EXPECT_GT(first, area.right / 2);
  EXPECT_GE(last, area.right - 8);
  Focus(edit);
  edit->Invalidate();
  std::tie(first, last) = InkColumns();
  EXPECT_LT(first, 8);
}

// A field whose alignment changes shows the new alignment with the next load, even when
// its text stays the same.
TEST_F(DBEditPaintTest, ALoadWithANewFieldAlignmentRepaints) {
  Bind();
  Focus(other);
  auto [first, last] = InkColumns();
  EXPECT_LT(first, 8);
  data->FieldByName("S")->SetAlignment(taRightJustify);
  Application->ProcessMessages();
  ValidateRect(edit->GetHandle(), nullptr);
  data->Refresh();
  std::tie(first, last) = InkColumns();
  EXPECT_GT(first, edit->GetTextAreaRect().right / 2);
}

TEST_F(DBEditPaintTest, ARequiredNullFieldIsMarkedWhileEditingOnly) {
  Bind();
  data->FieldByName("S")->SetRequired(true);
  edit->SetHighlightRequired(true);
  auto marked = [&] {
    edit->Invalidate();
    Application->ProcessMessages();
    const int y = edit->GetClientRect().bottom - 1;
    int red = 0;
    for (int x = 0; x < edit->GetTextAreaRect().right; ++x) {
      const COLORREF c = PixelOf(edit, x, y);
      red += GetRValue(c) > 200 && GetGValue(c) < 80;
    }
    return red > 10;
  };
  data->Append();
  EXPECT_TRUE(marked());
  bool veto = true;
  edit->OnCheckDrawRequiredState = [&](TObject*, bool& draw) { draw = draw && !veto; };
  EXPECT_FALSE(marked());
  veto = false;
  data->Cancel();
  EXPECT_FALSE(marked());  // browsing a record with a value
}

}  // namespace

namespace {

// Clear is the Text setter with an empty text: a bound edit posts it to the field at once
// (entering again shows it), a data-independent edit empties its own value.
TEST_F(DBEditTest, ClearPostsAnEmptyText) {
  Bind();
  edit->Clear();
  EXPECT_EQ(data->State(), dsEdit);
  EXPECT_EQ(S(), "");
  Focus(edit);
  EXPECT_EQ(edit->GetText(), "");
  Focus(other);
  data->Post();
  EXPECT_EQ(S(), "");

  edit->SetDataSource(nullptr);
  edit->SetDataField("");
  edit->SetText("own");
  edit->Clear();
  EXPECT_EQ(VarToStr(edit->DataLink()->OwnValue), "");
  EXPECT_EQ(edit->GetText(), "");
}

// While the recent texts are open, Enter and Escape stay with the edit only when a row is
// selected (and close the list); with none selected they are the dialog's.
TEST_F(DBEditTest, TheOpenRecentTextsKeepEnterAndEscapeOnlyWithARowSelected) {
  int defaults = 0, cancels = 0;
  for (bool isDefault : {true, false}) {
    auto* button = new TButton(form.get());
    button->SetParent(form.get());
    button->SetBounds(140, isDefault ? 10 : 40, 75, 25);
    if (isDefault) button->SetDefault(true);
    else button->SetCancel(true);
    int& count = isDefault ? defaults : cancels;
    button->OnClick = [&count](TObject*) { ++count; };
  }
  edit->MRUList()->SetActive(true);
  edit->MRUList()->AddOrPromote("apple");
  const struct {
    UINT key;
    bool rowSelected;
    int defaults, cancels;  // the dialog's buttons clicked
    const char* text;
  } cases[] = {
      {VK_RETURN, false, 1, 0, ""},
      {VK_RETURN, true, 0, 0, "apple"},
      {VK_ESCAPE, false, 0, 1, ""},
      {VK_ESCAPE, true, 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key == VK_RETURN ? "Enter" : "Escape") + (c.rowSelected ? " on a row" : ""));
    defaults = cancels = 0;
    edit->SetText("");
    Focus(edit);
    Key(VK_BACK);  // an empty text opens the whole list
    ASSERT_TRUE(edit->MRUList()->DroppedDown);
    if (c.rowSelected) Key(VK_DOWN);
    Key(c.key);
    EXPECT_EQ(defaults, c.defaults);
    EXPECT_EQ(cancels, c.cancels);
    EXPECT_EQ(edit->MRUList()->DroppedDown, !c.rowSelected);
    EXPECT_EQ(edit->GetText(), c.text);
    edit->MRUList()->FinishDropDown(false);
  }
}

}  // namespace

namespace {

// Paste, cut and undo sent to the window (as a menu's commands are) start the edit as
// typing does: the window of a browsing edit is read-only and would refuse them.
TEST_F(DBEditTest, PasteCutAndUndoMessagesStartTheEdit) {
  Bind();
  const struct {
    UINT msg;
    const char* name;
    const char* text;  // after the message; nullptr: not checked
  } cases[] = {{WM_PASTE, "paste", "zz"}, {WM_CUT, "cut", ""}, {WM_UNDO, "undo", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Focus(edit);
    ASSERT_EQ(data->State(), dsBrowse);
    Clipboard()->SetAsText("zz");
    edit->SelectAll();
    SendMessage(edit->GetHandle(), c.msg, 0, 0);
    Application->ProcessMessages();
    EXPECT_EQ(data->State(), dsEdit);
    if (c.text != nullptr) {
      EXPECT_EQ(edit->GetText(), c.text);
    }
    Key(VK_ESCAPE);
    Focus(other);
    data->Cancel();
  }
}

// Undo is the edit's reset: the value of the field (or the edit's own value) is shown
// again, all selected, so that typing replaces it.
TEST_F(DBEditTest, UndoShowsTheValueAgainAllSelected) {
  for (bool bound : {true, false}) {
    SCOPED_TRACE(bound ? "bound" : "data-independent");
    if (bound) {
      Bind();
    } else {
      edit->SetDataSource(nullptr);
      edit->SetDataField("");
      edit->SetText("own");
    }
    const AnsiString value = bound ? S() : AnsiString("own");
    Focus(edit);
    Key(VK_END);
    Type(u"zz");
    ASSERT_EQ(edit->GetText(), value + "zz");
    SendMessage(edit->GetHandle(), WM_UNDO, 0, 0);
    Application->ProcessMessages();
    EXPECT_EQ(edit->GetText(), value);
    EXPECT_EQ(edit->GetSelStart(), 0);
    EXPECT_EQ(edit->GetSelLength(), static_cast<Integer>(value.size()));
    EXPECT_FALSE(edit->GetModified());
    Type(u"n");
    EXPECT_EQ(edit->GetText(), "n");
    Key(VK_ESCAPE);
    Focus(other);
    data->Cancel();
  }
}

// Being designed, an edit or a free-text box takes no length from its field, and a length
// the designer gave stays when the field changes.
TEST_F(DBEditTest, ADesignersMaxLengthIsNeitherTakenFromTheFieldNorLetGo) {
  for (bool isCombo : {false, true}) {
    SCOPED_TRACE(isCombo ? "combo box" : "edit");
    TCustomDBEditEh* e = isCombo ? static_cast<TCustomDBEditEh*>(new TDBComboBoxEh(form.get())) : new TDBEditEh(form.get());
    e->SetParent(form.get());
    e->SetDesigning(true, false);
    e->SetDataSource(source.get());
    e->SetDataField("S");
    EXPECT_EQ(e->GetMaxLength(), 0);
    e->SetMaxLength(20);  // the size of S
    e->SetDataField("T");
    EXPECT_EQ(e->GetMaxLength(), 20);
  }
}

// The open recent texts take no focus: a press on a row, the wheel over them and the keys
// leave it in the edit, which never loses it, and the chosen text arrives.
TEST_F(DBEditTest, TheRecentTextsNeverTakeTheFocus) {
  edit->MRUList()->SetActive(true);
  edit->MRUList()->Rows = 4;
  for (const char* s : {"a0", "a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9"})
    edit->MRUList()->AddOrPromote(s);
  enum Way { kClick, kWheelThenClick, kKeys };
  struct Case {
    Way way;
    const char* name;
    Integer chosen;
  };
  for (const Case& c : {Case{kClick, "click", 2}, Case{kWheelThenClick, "wheel, then click", 3},
                        Case{kKeys, "keys", 1}}) {
    SCOPED_TRACE(c.name);
    edit->SetText("");
    Focus(edit);
    uitest::FocusLossCounter losses(edit);
    Type(u"a");
    ASSERT_TRUE(edit->MRUList()->DroppedDown);
    TMRUListboxEh* list = edit->MRUListBox();
    const Integer h = list->GetItemHeight();
    if (c.way == kKeys) {
      Key(VK_DOWN);
      Key(VK_DOWN);
      EXPECT_EQ(GetFocus(), edit->GetHandle());
      Key(VK_RETURN);
    } else {
      if (c.way == kWheelThenClick) {
        InputMouseWheel(-120, At(list, 5, h / 2));
        Application->ProcessMessages();
        EXPECT_EQ(list->GetTopIndex(), 1);
        EXPECT_EQ(GetFocus(), edit->GetHandle()) << "after the wheel";
      }
      const Integer y = h * (c.chosen - list->GetTopIndex()) + h / 2;
      Press(list, 5, y);
      EXPECT_EQ(GetFocus(), edit->GetHandle()) << "while the button is down";
      EXPECT_TRUE(edit->MRUList()->DroppedDown);
      Release(list, 5, y);
    }
    EXPECT_FALSE(edit->MRUList()->DroppedDown);
    EXPECT_EQ(edit->GetText(), "a" + std::to_string(c.chosen));
    EXPECT_EQ(GetFocus(), edit->GetHandle());
    EXPECT_EQ(losses.Count(), 0);
  }
}

// A click on a recent text takes it and leaves the focus in the edit.
TEST_F(DBEditTest, AClickOnARecentTextTakesItAndKeepsTheFocus) {
  edit->MRUList()->SetActive(true);
  for (const char* s : {"apple", "apricot"}) edit->MRUList()->AddOrPromote(s);
  Focus(edit);
  Type(u"ap");
  ASSERT_TRUE(edit->MRUList()->DroppedDown);
  const Integer h = edit->MRUListBox()->GetItemHeight();
  ClickAt(edit->MRUListBox(), 5, h + h / 2);
  EXPECT_FALSE(edit->MRUList()->DroppedDown);
  EXPECT_EQ(edit->GetText(), "apricot");
  EXPECT_TRUE(edit->Focused());
  EXPECT_EQ(GetCapture(), nullptr);
}

}  // namespace

namespace {

// An input method may hand over a character in one message (the lead byte of a double-byte
// one in the high byte): it is typed whole, as its bytes would be.
TEST_F(DBEditTest, AnInputMethodsCharacterMessageTypesTheWholeCharacter) {
  Bind();
  Focus(edit);
  edit->SelectAll();
  for (const char16_t* c : {u"陈", u"敏", u"0"}) {
    const AnsiString bytes = WideToAnsi(c);
    WPARAM code = 0;
    for (char b : bytes) code = (code << 8) | static_cast<unsigned char>(b);
    SendMessage(edit->GetHandle(), WM_IME_CHAR, code, 1);
  }
  Application->ProcessMessages();
  EXPECT_EQ(edit->GetText(), WideToAnsi(u"陈敏0"));
  EXPECT_EQ(data->State(), dsEdit);
  Focus(other);
  EXPECT_EQ(S(), WideToAnsi(u"陈敏0"));
}

}  // namespace

namespace {

// Enter on the open recent texts with no row chosen keeps the typed text, all selected,
// as a chosen row's text is.
TEST_F(DBEditTest, AcceptingTheRecentTextsWithoutARowSelectsTheText) {
  edit->MRUList()->SetActive(true);
  edit->MRUList()->AddOrPromote("apple");
  Focus(edit);
  Type(u"a");
  ASSERT_TRUE(edit->MRUList()->DroppedDown);
  Key(VK_RETURN);
  EXPECT_FALSE(edit->MRUList()->DroppedDown);
  EXPECT_EQ(edit->GetText(), "a");
  EXPECT_EQ(edit->GetSelStart(), 0);
  EXPECT_EQ(edit->GetSelLength(), 1);
}

// An incomplete masked text fails leaving the edit as a failed post does: the failure is
// reported, and the user stays on the text, all selected, with nothing posted.
TEST_F(DBEditTest, LeavingAnIncompleteMaskedTextKeepsTheFocusOnIt) {
  std::string reported;
  Application->OnException = [&](TObject*, const std::exception& e) { reported = e.what(); };
  for (bool bound : {false, true}) {
    SCOPED_TRACE(bound ? "bound" : "data-independent");
    reported.clear();
    if (bound) Bind();
    edit->SetEditMask("00-00;1;_");
    Focus(edit);
    Key(VK_HOME);
    Type(u"1");
    ASSERT_EQ(edit->GetEditText(), "1_-__");
    other->SetFocus();
    Application->ProcessMessages();
    EXPECT_FALSE(reported.empty());
    EXPECT_TRUE(edit->Focused());
    EXPECT_EQ(edit->GetEditText(), "1_-__");
    EXPECT_EQ(edit->GetSelLength(), 5);
    if (bound) {
      EXPECT_EQ(S(), "abc");
    }
    Key(VK_ESCAPE);
  }
  Application->OnException = nullptr;
}

}  // namespace
