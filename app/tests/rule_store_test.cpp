// The rule store over "Param.Dat" in the program directory: loads without the editor, and
// the editor window driven by mouse and keyboard input, its OK and Cancel, and the ways
// opening or copying fails.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "app/filters.h"
#include "app/filters_dialog.h"
#include "app/rule_editor.h"
#include "app/tests/road_support.h"
#include "dbengine/sql/abs_database.h"
#include "dbengine/sql/abs_query.h"
#include "dbengine/sql/abs_session.h"
#include "dbengine/sql/engine_globals.h"
#include "dbengine/storage/file_faults.h"
#include "dbengine/storage/tests/file_fault_support.h"
#include "grid/editors/db_combo_box.h"
#include "grid/grid/db_grid_eh.h"
#include "grid/grid/db_grid_eh_utils.h"
#include "grid/grid/grid_images_eh.h"
#include "platform/data/field.h"
#include "platform/data/navigator/db_navigator.h"
#include "platform/ui/window/clipboard.h"
#include "platform/ui/window/paint.h"
#include "widgets/dialog_buttons.h"

using namespace road;

namespace {

// The rule editor the user looks at.
TfmSetFR* Editor() {
  auto* editor = dynamic_cast<TfmSetFR*>(Screen->GetActiveForm());
  EXPECT_NE(editor, nullptr);
  return editor;
}

// "text/kind" of each rule, ";" between.
std::string Listed(const TFilterRules& rules) {
  std::string out;
  for (const TFilterRule& r : rules) out += (out.empty() ? "" : ";") + r.Text + "/" + std::to_string(r.RuleKind);
  return out;
}

class RuleStoreTest : public RoadTest {
 protected:
  void SetUp() override {
    RoadTest::SetUp();
    InitializeGridUnit();
    RuleStoreStartup();
  }
  void TearDown() override {
    RuleStoreShutdown();
    RoadTest::TearDown();
  }

  std::string Store() const { return Path("Param.Dat"); }

  // Runs statements on "Param.Dat" (made when missing) over a connection of its own.
  void Exec(const AnsiString& sql) {
    TABSDatabase db(nullptr);
    db.SetDatabaseName("SEED");
    db.SetDatabaseFileName(Store());
    if (!std::filesystem::exists(Store())) db.CreateDatabase();
    db.Open();
    TABSQuery query(nullptr);
    query.SetDatabaseName("SEED");
    query.GetSQL()->SetText(sql);
    query.ExecSQL();
  }
  // FilterRule as "filter|kind|text;…" in row order.
  std::string Rows() {
    TABSDatabase db(nullptr);
    db.SetDatabaseName("PEEK");
    db.SetDatabaseFileName(Store());
    db.Open();
    TABSQuery query(nullptr);
    query.SetDatabaseName("PEEK");
    query.GetSQL()->SetText("select FilterKind, RuleKind, Text from FilterRule");
    query.Open();
    std::string out;
    for (query.First(); !query.Eof(); query.Next()) {
      if (!out.empty()) out += ";";
      for (Integer i = 0; i < 3; ++i) out += (i ? "|" : "") + query.Fields()->Fields(i)->GetAsString();
    }
    return out;
  }
  // Rules of filters 2 and 3, as a user of another run left them.
  void Seed() {
    Exec(
        "CREATE TABLE FilterRule (\r\nFilterKind integer Default 0,RuleKind integer Default 0,\r\nText VARCHAR(20)\r\n);"
        "insert into FilterRule values (2, 0, 'white');"
        "insert into FilterRule values (3, 1, 'spam');"
        "insert into FilterRule values (3, 2, '.ru')");
  }

  // The seeded store again, as if nothing had touched it since.
  void Reseed() {
    for (const auto& entry : std::filesystem::directory_iterator(Path("")))
      if (entry.path().filename().string().rfind("Param", 0) == 0) std::filesystem::remove(entry.path());
    Seed();
  }

  // A click on the text of the grid's row (1 the first rule).
  static void ClickRow(TComponent* f, Integer row) {
    auto* grid = Part<TDBGridEh>(f, "dgRules");
    RECT r;
    grid->GetCellRect(2, row, r);
    ClickAt(grid->ClientToScreen(Point((r.left + r.right) / 2, (r.top + r.bottom) / 2)));
  }
  static void Nav(TComponent* f, TNavigateBtn button) { Click(Part<TDBNavigator>(f, "dbnvgr1")->Buttons(button)); }
  static TControl* Ok(TComponent* f) { return Part<widgets::TRzDialogButtons>(f, "btn1")->Button(1); }
  static TControl* Cancel(TComponent* f) { return Part<widgets::TRzDialogButtons>(f, "btn1")->Button(2); }
  static void TypeText(TComponent* f, const std::u16string& text) {
    auto* edit = Part<TWinControl>(f, "edtText");
    TypeInto(edit, edit->GetHandle(), text);
  }
  // Over the seeded filter 3: "spam" deleted, ".ru" made "Ru", "新规则" added, each posted.
  static void DeleteEditAndInsert(TComponent* f) {
    ClickRow(f, 1);
    Nav(f, nbDelete);
    Nav(f, nbEdit);
    TypeText(f, u"Ru");
    Nav(f, nbPost);
    Nav(f, nbInsert);
    TypeText(f, u"新规则");
    Nav(f, nbPost);
  }
  // Steps the rule kind box (reached by Shift+Tab from the text edit) down by steps.
  static void StepKind(TComponent* f, int steps) {
    Click(Part<TControl>(f, "edtText"));
    ShiftTab();
    EXPECT_TRUE(Part<TDBComboBoxEh>(f, "cbbKind")->Focused());
    for (int i = 0; i < steps; ++i) Key(VK_DOWN);
  }
  // Numbers of windows and database connections alive.
  static std::pair<size_t, size_t> Alive() {
    size_t windows = 0;
    for (Integer i = 0; i < Application->ComponentCount(); ++i)
      if (dynamic_cast<TfmSetFR*>(Application->Components(i)) != nullptr) ++windows;
    return {windows, GetDefaultSession().Databases().size()};
  }
};

TEST_F(RuleStoreTest, TheFirstLoadMakesTheFileAndTheTableAndGivesNoRules) {
  TFilterRules list = {{"old", 0}};
  ASSERT_FALSE(std::filesystem::exists(Store()));
  LoadRules(list, 2, true);
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(dialogs->Requests().empty());
  EXPECT_EQ(Rows(), "");
  EXPECT_EQ(Alive(), (std::pair<size_t, size_t>{0, 0}));
}

TEST_F(RuleStoreTest, ALoadGivesOneFiltersRulesWithTheLowByteOfTheirKind) {
  Seed();
  Exec("insert into FilterRule values (3, 260, 'b'); insert into FilterRule values (3, 257, 'c');"
       "insert into FilterRule (FilterKind, RuleKind) values (3, 0)");
  TFilterRules list;
  LoadRules(list, 3, true);
  EXPECT_EQ(Listed(list), "spam/1;.ru/2;b/4;c/1;/0");
  // A kind past the four behaves as "contains"; an empty rule matches nothing.
  EXPECT_TRUE(RulesMatch({list[2]}, "abc"));
  EXPECT_FALSE(RulesMatch({list[4]}, "abc"));
  LoadRules(list, 2, true);
  EXPECT_EQ(Listed(list), "white/0");
}

// The editor shows one filter's rows; a new row belongs to that filter without the user
// saying so; OK commits every change and the list in memory follows at once.
TEST_F(RuleStoreTest, OkKeepsInsertsEditsAndDeletesOfTheEditedFilter) {
  Seed();
  TFilterRules list;
  Then([] {
    TfmSetFR* f = Editor();
    EXPECT_EQ(f->GetCaption(), "设置---邮址黑名单");
    EXPECT_EQ(f->GetQuery()->GetRecordCount(), 2);
    ClickRow(f, 1);
    Nav(f, nbDelete);  // "spam": no question asked
    Nav(f, nbEdit);    // ".ru"
    TypeText(f, u"Ru");
    Nav(f, nbPost);
    Nav(f, nbInsert);
    TypeText(f, u"新规则");
    StepKind(f, 2);
    Nav(f, nbPost);
    Click(Ok(f));
  });
  LoadRules(list, 3, false);
  EXPECT_TRUE(dialogs->Requests().empty());
  // The engine's row order: the new row took the deleted row's place.
  EXPECT_EQ(Listed(list), "新规则/2;Ru/2");
  EXPECT_EQ(Rows(), "2|0|white;3|2|新规则;3|2|Ru");
  EXPECT_EQ(Alive(), (std::pair<size_t, size_t>{0, 0}));
}

// A rule begun with Insert while a row of the grid is current is filled in through the text
// edit and the kind box beside the grid: moving there keeps the new row, and the rule that
// was current stays as it was.
TEST_F(RuleStoreTest, ARuleInsertedFromTheGridIsFilledInThroughTheEditAndTheBox) {
  Seed();
  const std::function<void(TfmSetFR*)> fills[] = {
      [](TfmSetFR* f) { TypeText(f, u"new"); },
      [](TfmSetFR* f) {
        auto* box = Part<TDBComboBoxEh>(f, "cbbKind");
        Click(box);
        EXPECT_EQ(f->GetQuery()->State(), dsInsert);
        TypeText(f, u"new");
      },
  };
  for (const auto& fill : fills) {
    TFilterRules list;
    Then([&fill] {
      TfmSetFR* f = Editor();
      ClickRow(f, 2);
      Nav(f, nbInsert);
      fill(f);
      Nav(f, nbPost);
      EXPECT_EQ(f->GetQuery()->GetRecordCount(), 3);
      Click(Cancel(f));
    });
    LoadRules(list, 3, false);
  }
  TFilterRules list;
  Then([] {
    TfmSetFR* f = Editor();
    ClickRow(f, 1);
    Nav(f, nbInsert);
    TypeText(f, u"new");
    StepKind(f, 2);
    Click(Ok(f));
  });
  LoadRules(list, 3, false);
  EXPECT_EQ(Rows(), "2|0|white;3|1|spam;3|2|.ru;3|2|new");
}

// A commit the disk refuses says so in the engine's words and leaves the editor open: OK
// does not close it as if the rules were kept. The editor then shows what the file holds,
// and Cancel leaves the file and the list as they were.
TEST_F(RuleStoreTest, ACommitThatStoresNothingSaysSoAndKeepsTheEditorOpen) {
  Seed();
  TFilterRules list;
  LoadRules(list, 3, true);
  ASSERT_EQ(Listed(list), "spam/1;.ru/2");
  struct TRefusedWrites : TABSFileFaults {
    bool refusing = false;
    bool Allow(TABSFileCall& call) override { return !(refusing && call.Operation == TABSFileOperation::Write); }
  } disk;
  InstallFileFaults(&disk);
  dialogs->AnswerMessage(IDOK);  // the refusal
  bool stillOpen = false;
  std::string shown;
  Then([&] {
    TfmSetFR* f = Editor();
    ClickRow(f, 1);
    Nav(f, nbInsert);
    TypeText(f, u"lost");
    Nav(f, nbPost);
    disk.refusing = true;
    Click(Ok(f));
  });
  Then([&] {
    stillOpen = true;
    TfmSetFR* f = Editor();
    disk.refusing = false;
    shown = Rows();
    EXPECT_EQ(f->GetQuery()->GetRecordCount(), 2) << "the editor shows a rule the file does not hold";
    Click(Cancel(f));
  });
  try {
    LoadRules(list, 3, false);
  } catch (const std::exception& e) {
    ADD_FAILURE() << "the refusal came after the editor had closed: " << e.what();
  }
  InstallFileFaults(nullptr);
  EXPECT_TRUE(stillOpen) << "OK closed the editor though nothing was stored";
  ASSERT_EQ(dialogs->Requests().size(), 1u);
  EXPECT_FALSE(dialogs->Requests()[0].Text.empty());
  EXPECT_EQ(Listed(list), "spam/1;.ru/2");
  EXPECT_EQ(Rows(), "2|0|white;3|1|spam;3|2|.ru");
  EXPECT_EQ(Alive(), (std::pair<size_t, size_t>{0, 0}));
}

// OK stores the editor's changes as one: a program killed at any file call of that commit
// leaves a store that opens with every change or with none of them.
TEST_F(RuleStoreTest, OkKilledAtAnyFileCallOfItsCommitStoresAllOrNothing) {
  const std::string before = "2|0|white;3|1|spam;3|2|.ru", after = "2|0|white;3|0|新规则;3|2|Ru";
  Integer kills = 0, kept = 0;
  for (Integer at = 1;; ++at) {
    SCOPED_TRACE("killed at file call " + std::to_string(at) + " of OK");
    Reseed();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      TKillAtCall kill(at);
      Then([&kill] {
        TfmSetFR* f = Editor();
        DeleteEditAndInsert(f);
        InstallFileFaults(&kill);
        Click(Ok(f));
      });
      int code = 0;
      try {
        TFilterRules list;
        LoadRules(list, 3, false);
      } catch (...) {
        code = 1;
      }
      kill.Finish();
      _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    const std::string rows = Rows();
    if (WEXITSTATUS(status) != kKilledStatus) {
      ASSERT_EQ(WEXITSTATUS(status), 0);
      EXPECT_EQ(rows, after) << "OK finished without being killed";
      break;
    }
    ++kills;
    EXPECT_TRUE(rows == before || rows == after) << rows;
    if (rows == before) ++kept;
    ASSERT_LT(at, 5000) << "OK never finished";
  }
  // The kills met the commit itself: some before it was durable, some after.
  EXPECT_GT(kept, 0);
  EXPECT_LT(kept, kills);
}

// A second program opening its rule editor on the store (and trying a key, and closing it)
// at any file call of the first program's OK, or holding its editor open across that OK:
// the first program's OK either stores every change or says that it stored nothing.
TEST_F(RuleStoreTest, ASecondProgramsEditorAtAnyMomentOfOkNeverLosesTheCommitSilently) {
  int command[2], done[2];
  ASSERT_EQ(pipe(command), 0);
  ASSERT_EQ(pipe(done), 0);
  // The second program: forked before this one opens anything, it opens its editor on each
  // command and closes it with Cancel at once ('o') or on the next command ('h').
  const pid_t second = fork();
  ASSERT_GE(second, 0);
  if (second == 0) {
    auto signal = [&] {
      const char byte = 'd';
      if (write(done[1], &byte, 1) != 1) _exit(1);
    };
    for (;;) {
      char what = 0;
      if (read(command[0], &what, 1) != 1 || what == 'q') _exit(0);
      for (int i = 0; i < 4; ++i) dialogs->AnswerMessage(IDOK);  // the read-only notice, a refused key
      Then([&] {
        auto* f = dynamic_cast<TfmSetFR*>(Screen->GetActiveForm());
        if (f == nullptr) return;
        Key('X');
        if (what == 'h') {
          signal();
          char next = 0;
          if (read(command[0], &next, 1) != 1) _exit(1);
        }
        Click(Cancel(f));
      });
      try {
        TFilterRules list;
        LoadRules(list, 3, false);
      } catch (...) {
      }
      backend->script.clear();
      signal();
    }
  }
  int late = 0;  // answers of the second program not read yet
  auto tell = [&](char what) {
    ASSERT_EQ(write(command[1], &what, 1), 1);
    pollfd p{done[0], POLLIN, 0};
    // A second program waiting on this one's commit finishes once the commit has: the
    // first goes on after a while, and the answer is read before the next round.
    if (poll(&p, 1, 2000) == 1) {
      char byte = 0;
      ASSERT_EQ(read(done[0], &byte, 1), 1);
    } else {
      ++late;
    }
  };
  const std::string before = "2|0|white;3|1|spam;3|2|.ru", after = "2|0|white;3|0|新规则;3|2|Ru";
  struct TSecondAt : TABSFileFaults {
    Integer at = 0, calls = 0;
    std::function<void()> run;
    bool Allow(TABSFileCall&) override {
      if (++calls == at) run();
      return true;
    }
  } hook;
  hook.run = [&] { tell('o'); };
  // at 0: the second program's editor is open across the whole OK.
  for (Integer at = 0;; ++at) {
    SCOPED_TRACE("the second program at file call " + std::to_string(at) + " of OK");
    while (late > 0) {
      char byte = 0;
      ASSERT_EQ(read(done[0], &byte, 1), 1);
      --late;
    }
    Reseed();
    const size_t asked = dialogs->Requests().size();
    hook.at = at;
    hook.calls = 0;
    Then([&] {
      TfmSetFR* f = Editor();
      DeleteEditAndInsert(f);
      if (at == 0) tell('h');
      InstallFileFaults(&hook);
      Click(Ok(f));
    });
    // Only when OK refused to close: the editor is still there, and the user cancels.
    Then([&] {
      if (auto* f = dynamic_cast<TfmSetFR*>(Screen->GetActiveForm())) Click(Cancel(f));
    });
    dialogs->AnswerMessage(IDOK);
    TFilterRules list;
    LoadRules(list, 3, false);
    InstallFileFaults(nullptr);
    backend->script.clear();
    if (at == 0) tell('c');
    const bool said = dialogs->Requests().size() > asked;
    const std::string rows = Rows();
    EXPECT_TRUE(rows == after || (said && rows == before)) << rows << (said ? " (refusal shown)" : "");
    if (at > 0 && hook.calls < at) break;
    ASSERT_LT(at, 5000);
  }
  tell('q');
  int status = 0;
  waitpid(second, &status, 0);
  for (int fd : {command[0], command[1], done[0], done[1]}) close(fd);
}

// Cancel and the title bar's close roll back whatever was changed.
TEST_F(RuleStoreTest, EveryOtherWayOutDiscardsTheChanges) {
  const std::function<void(TfmSetFR*)> closes[] = {
      [](TfmSetFR* f) { Click(Cancel(f)); },
      [](TfmSetFR* f) { PostMessage(f->GetHandle(), WM_SYSCOMMAND, SC_CLOSE, 0); },
  };
  Seed();
  for (const auto& close : closes) {
    TFilterRules list = {{"kept", 0}};
    Then([&close] {
      TfmSetFR* f = Editor();
      Nav(f, nbInsert);
      TypeText(f, u"dropped");
      Nav(f, nbPost);
      ClickRow(f, 1);
      Nav(f, nbEdit);
      TypeText(f, u"changed");
      Nav(f, nbPost);
      ClickRow(f, 2);
      Nav(f, nbDelete);
      close(f);
    });
    LoadRules(list, 3, false);
    EXPECT_EQ(Listed(list), "kept/0");
    EXPECT_EQ(Rows(), "2|0|white;3|1|spam;3|2|.ru");
    EXPECT_EQ(Alive(), (std::pair<size_t, size_t>{0, 0}));
  }
}

// What the user typed last, never posted, is committed by OK: Enter on the default button
// from the edit, a click on OK after choosing a kind in the box.
TEST_F(RuleStoreTest, OkPostsTheRowStillBeingEdited) {
  struct Case {
    std::function<void(TfmSetFR*)> edit;
    const char* rows;
  } cases[] = {
      {[](TfmSetFR* f) {
         Nav(f, nbInsert);
         TypeText(f, u"typed");
         Key(VK_RETURN);
       },
       "3|0|typed"},
      {[](TfmSetFR* f) {
         StepKind(f, 3);
         Click(Ok(f));
       },
       "3|3|typed"},
  };
  Exec("CREATE TABLE FilterRule (\r\nFilterKind integer Default 0,RuleKind integer Default 0,\r\nText VARCHAR(20)\r\n);");
  for (const Case& c : cases) {
    TFilterRules list;
    Then([&c] { c.edit(Editor()); });
    LoadRules(list, 3, false);
    EXPECT_EQ(Rows(), c.rows);
    ASSERT_EQ(list.size(), 1u);
  }
}

// A post the engine refuses is reported and keeps the editor open; nothing is committed.
TEST_F(RuleStoreTest, ARefusedPostKeepsTheEditorOpenWithTheEnginesMessage) {
  Seed();
  Exec("CREATE UNIQUE INDEX RuleText ON FilterRule (Text)");
  dialogs->AnswerMessage(IDOK);
  TFilterRules list;
  Then([] {
    TfmSetFR* f = Editor();
    Nav(f, nbInsert);
    TypeText(f, u"spam");
    Click(Ok(f));
  });
  Then([this] {
    TfmSetFR* f = Editor();
    ASSERT_EQ(dialogs->Requests().size(), 1u);
    // The constraint a unique index makes is named after its column, whatever the index's name.
    EXPECT_NE(dialogs->Requests()[0].Text.find("'C_Unique$Text'"), AnsiString::npos) << dialogs->Requests()[0].Text;
    EXPECT_EQ(f->GetQuery()->State(), dsInsert);
    Click(Cancel(f));
  });
  LoadRules(list, 3, false);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(Rows(), "2|0|white;3|1|spam;3|2|.ru");
}

// Deleting the text of the rule kind box, or typing one that names no kind, keeps the row's
// kind: a rule without a kind could never be read again, and every later load of its filter
// would fail.
TEST_F(RuleStoreTest, TheKindBoxKeepsTheKindWhenItsTextIsDeletedOrTypedOver) {
  Seed();
  TFilterRules list;
  Then([] {
    TfmSetFR* f = Editor();
    auto* box = Part<TDBComboBoxEh>(f, "cbbKind");
    const auto typeOver = [f, box] {
      TypeInto(box, box->GetHandle(), u"xyz");
      EXPECT_FALSE(f->GetQuery()->FieldByName("RuleKind")->IsNull());
      Nav(f, nbPost);
      EXPECT_EQ(f->GetQuery()->State(), dsBrowse);
    };
    ClickRow(f, 1);  // "spam", kind 1
    Nav(f, nbEdit);
    typeOver();
    EXPECT_EQ(box->GetText(), "开头");
    Nav(f, nbInsert);
    TypeText(f, u"new");
    typeOver();
    EXPECT_EQ(box->GetText(), "存在") << "the column's default kind";
    Click(Ok(f));
  });
  LoadRules(list, 3, false);
  EXPECT_EQ(Listed(list), "spam/1;.ru/2;new/0");
  EXPECT_EQ(Rows(), "2|0|white;3|1|spam;3|2|.ru;3|0|new");
}

// A file that is not a database, or one another process holds exclusively: the box, no
// editor, and the list as it was.
TEST_F(RuleStoreTest, AStoreThatCannotBeOpenedSaysSoAndKeepsTheList) {
  WriteBytes(Store(), std::string(8192, 'x'));
  for (bool loadOnly : {true, false}) {
    const size_t asked = dialogs->Requests().size();
    dialogs->AnswerMessage(IDOK);
    TFilterRules list = {{"kept", 1}};
    LoadRules(list, 2, loadOnly);
    EXPECT_EQ(Listed(list), "kept/1");
    ASSERT_EQ(dialogs->Requests().size(), asked + 1);
    const auto& box = dialogs->Requests().back();
    EXPECT_EQ(box.Text.rfind("初始化参数失败!\r\n", 0), 0u) << box.Text;
    EXPECT_GT(box.Text.size(), std::string("初始化参数失败!\r\n").size());
    EXPECT_EQ(box.Caption, "提示");
    EXPECT_EQ(Alive(), (std::pair<size_t, size_t>{0, 0}));
  }
}

TEST_F(RuleStoreTest, ALockedStoreSaysSoAndKeepsTheList) {
  Seed();
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t child = fork();
  if (child == 0) {
    char byte = 0;
    TABSDatabase db(nullptr);
    try {
      db.SetDatabaseName("HOLDER");
      db.SetDatabaseFileName(Store());
      db.Exclusive = true;
      db.Open();
      byte = 1;
    } catch (...) {
    }
    if (write(ready[1], &byte, 1) != 1 || read(release[0], &byte, 1) != 1) _exit(1);
    _exit(0);
  }
  char held = 0;
  ASSERT_EQ(read(ready[0], &held, 1), 1);
  ASSERT_EQ(held, 1);
  dialogs->AnswerMessage(IDOK);
  TFilterRules list = {{"kept", 1}};
  LoadRules(list, 2, true);
  const char byte = 0;
  EXPECT_EQ(write(release[1], &byte, 1), 1);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(Listed(list), "kept/1");
  ASSERT_EQ(dialogs->Requests().size(), 1u);
  EXPECT_EQ(dialogs->Requests()[0].Text.rfind("初始化参数失败!\r\n", 0), 0u);
  EXPECT_EQ(Alive(), (std::pair<size_t, size_t>{0, 0}));
  for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
}

// Another program holding the store (single-user, not exclusively) leaves it readable here:
// the rules load and show, the editor says they are read-only because another program has
// them open, edits are refused (the first one saying why, as the notice did), and
// nothing is stored.
TEST_F(RuleStoreTest, AStoreAnotherProgramHoldsShowsItsRulesAndSaysWhy) {
  Seed();
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t child = fork();
  if (child == 0) {
    char byte = 0;
    TABSDatabase db(nullptr);
    try {
      db.SetDatabaseName("HOLDER");
      db.SetDatabaseFileName(Store());
      db.Open();
      byte = 1;
    } catch (...) {
    }
    if (write(ready[1], &byte, 1) != 1 || read(release[0], &byte, 1) != 1) _exit(1);
    _exit(0);
  }
  char held = 0;
  ASSERT_EQ(read(ready[0], &held, 1), 1);
  ASSERT_EQ(held, 1);
  TFilterRules list;
  LoadRules(list, 3, true);
  EXPECT_EQ(Listed(list), "spam/1;.ru/2");
  EXPECT_TRUE(dialogs->Requests().empty());
  dialogs->AnswerMessage(IDOK);
  dialogs->AnswerMessage(IDOK);
  Then([] {
    TfmSetFR* f = Editor();
    EXPECT_EQ(f->GetCaption(), "设置---邮址黑名单 (只读)");
    ClickRow(f, 1);
    TypeText(f, u"changed");
    Nav(f, nbEdit);
    EXPECT_EQ(f->GetQuery()->State(), dsBrowse);
    Click(Ok(f));
  });
  LoadRules(list, 3, false);
  ASSERT_EQ(dialogs->Requests().size(), 2u);
  EXPECT_EQ(dialogs->Requests()[0].Caption, "提示");
  EXPECT_NE(dialogs->Requests()[0].Text.find("另一程序"), std::string::npos) << dialogs->Requests()[0].Text;
  // The refusal in the program's words and box, not the engine's English in the default one.
  EXPECT_EQ(dialogs->Requests()[1].Text, dialogs->Requests()[0].Text) << "the first refused key";
  EXPECT_EQ(dialogs->Requests()[1].Caption, "提示");
  EXPECT_EQ(Listed(list), "spam/1;.ru/2");
  EXPECT_EQ(Rows(), "2|0|white;3|1|spam;3|2|.ru");
  const char byte = 0;
  EXPECT_EQ(write(release[1], &byte, 1), 1);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(Alive(), (std::pair<size_t, size_t>{0, 0}));
  for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
}

// Another program holding "Param.Dat" (opened as this one opens it) until the object goes.
class AnotherProgram {
 public:
  explicit AnotherProgram(const std::string& store) {
    if (pipe(ready_) != 0 || pipe(release_) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      char byte = 0;
      TABSDatabase db(nullptr);
      try {
        db.SetDatabaseName("HOLDER");
        db.SetDatabaseFileName(store);
        db.Open();
        byte = 1;
      } catch (...) {
      }
      if (write(ready_[1], &byte, 1) != 1 || read(release_[0], &byte, 1) != 1) _exit(1);
      _exit(0);
    }
    char held = 0;
    holds_ = read(ready_[0], &held, 1) == 1 && held == 1;
  }
  ~AnotherProgram() {
    const char byte = 0;
    if (child_ > 0 && write(release_[1], &byte, 1) == 1) {
      int status = 0;
      waitpid(child_, &status, 0);
    }
    for (int fd : {ready_[0], ready_[1], release_[0], release_[1]}) close(fd);
  }
  bool Holds() const { return holds_; }

 private:
  int ready_[2] = {-1, -1}, release_[2] = {-1, -1};
  pid_t child_ = -1;
  bool holds_ = false;
};

// In a store another program holds, the rule grid looks read-only as the box and the edit
// beside it do (grey cells, a muted highlight), and the first change tried in it (a letter,
// Insert, F2, a paste) says why in the program's words and notice box, once; nothing is
// stored.
TEST_F(RuleStoreTest, TheRuleGridOfAHeldStoreLooksReadOnlyAndTheFirstRefusedKeySaysWhy) {
  Seed();
  const AnotherProgram other(Store());
  ASSERT_TRUE(other.Holds());
  Clipboard()->SetAsText("5\tpasted");
  auto control = [](UINT vk) {
    InputKey(VK_CONTROL, true, MOD_CONTROL_KEY);
    Key(vk, MOD_CONTROL_KEY);
    InputKey(VK_CONTROL, false);
  };
  struct Case {
    const char* what;
    std::function<void()> act;
  } cases[] = {
      {"a letter", [] {
         InputText(u"x");
         Application->ProcessMessages();
       }},
      {"Insert", [] { Key(VK_INSERT); }},
      {"F2", [] { Key(VK_F2); }},
      {"Ctrl+V", [&] { control('V'); }},
      {"Shift+Insert", [] {
         InputKey(VK_SHIFT, true, MOD_SHIFT_KEY);
         Key(VK_INSERT, MOD_SHIFT_KEY);
         InputKey(VK_SHIFT, false);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TFilterRules list;
    dialogs->AnswerMessage(IDOK);  // the notice at the start
    dialogs->AnswerMessage(IDOK);  // the refusal
    size_t before = 0, after = 0, again = 0;
    COLORREF cell = 0, current = 0;
    Then([&] {
      TfmSetFR* f = Editor();
      auto* grid = Part<TDBGridEh>(f, "dgRules");
      ClickRow(f, 1);
      EXPECT_TRUE(grid->Focused());
      RedrawWindow(grid->GetHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
      RECT r;
      grid->GetCellRect(2, 2, r);
      HDC dc = GetDC(grid->GetHandle());
      cell = GetPixel(dc, r.right - 3, r.bottom - 3);
      grid->GetCellRect(2, 1, r);
      current = GetPixel(dc, r.right - 3, r.bottom - 3);
      ReleaseDC(grid->GetHandle(), dc);
      before = dialogs->Requests().size();
      c.act();
      after = dialogs->Requests().size();
      c.act();
      Key(VK_INSERT);
      InputText(u"y");
      Application->ProcessMessages();
      again = dialogs->Requests().size();
      EXPECT_EQ(f->GetQuery()->State(), dsBrowse);
      Click(Ok(f));
    });
    LoadRules(list, 3, false);
    EXPECT_EQ(cell, ColorToRGB(clBtnFace)) << "a rule's cell looks as the edit beside the grid";
    EXPECT_EQ(current, ColorToRGB(MixColors(clHighlight, clBtnShadow, 128))) << "the current rule's muted light";
    EXPECT_NE(current, ColorToRGB(clHighlight)) << "the current rule is lit as in a writable grid";
    ASSERT_EQ(after, before + 1);
    EXPECT_NE(dialogs->Requests()[before].Text.find("另一程序"), std::string::npos) << dialogs->Requests()[before].Text;
    EXPECT_EQ(dialogs->Requests()[before].Caption, "提示");
    EXPECT_EQ(again, after) << "said once";
    EXPECT_EQ(Listed(list), "spam/1;.ru/2");
  }
  EXPECT_EQ(Rows(), "2|0|white;3|1|spam;3|2|.ru");
}

// A store the user may not write (its mode, or immutable as root makes it) still loads;
// the editor says plainly that its rules are read-only before it shows them, and OK leaves
// the file as it was. A read-only file without the table cannot be set up: the store's
// failure message.
TEST_F(RuleStoreTest, AReadOnlyStoreShowsItsRulesAndSaysTheyAreReadOnly) {
  struct Way {
    const char* name;
    std::function<bool(const std::string&)> protect;  // false: not possible here
    std::function<void(const std::string&)> unprotect;
  };
  const Way ways[] = {
      {"mode 0444",
       [](const std::string& f) {
         std::filesystem::permissions(f, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                             std::filesystem::perms::others_read);
         return true;
       },
       [](const std::string& f) { std::filesystem::permissions(f, std::filesystem::perms::owner_all); }},
      {"immutable",
       [](const std::string& f) { return geteuid() == 0 && system(("chattr +i '" + f + "' 2>/dev/null").c_str()) == 0; },
       [](const std::string& f) { (void)!system(("chattr -i '" + f + "' 2>/dev/null").c_str()); }},
  };
  Seed();
  const std::string before = ReadBytes(Store());
  for (const Way& way : ways) {
    if (!way.protect(Store())) continue;
    const size_t asked = dialogs->Requests().size();
    TFilterRules list;
    LoadRules(list, 3, true);
    EXPECT_EQ(Listed(list), "spam/1;.ru/2") << way.name;
    EXPECT_EQ(dialogs->Requests().size(), asked) << way.name;
    dialogs->AnswerMessage(IDOK);
    Then([] {
      TfmSetFR* f = Editor();
      EXPECT_EQ(f->GetCaption(), "设置---邮址黑名单 (只读)");
      EXPECT_EQ(f->GetQuery()->GetRecordCount(), 2);
      auto* grid = Part<TDBGridEh>(f, "dgRules");
      RedrawWindow(grid->GetHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
      RECT r;
      grid->GetCellRect(2, 2, r);
      HDC dc = GetDC(grid->GetHandle());
      EXPECT_EQ(GetPixel(dc, r.right - 3, r.bottom - 3), ColorToRGB(clBtnFace)) << "read-only rules look so";
      ReleaseDC(grid->GetHandle(), dc);
      Click(Ok(f));
    });
    LoadRules(list, 3, false);
    ASSERT_EQ(dialogs->Requests().size(), asked + 1) << way.name;
    EXPECT_EQ(dialogs->Requests().back().Caption, "提示");
    EXPECT_NE(dialogs->Requests().back().Text.find("只读"), std::string::npos) << dialogs->Requests().back().Text;
    EXPECT_EQ(Listed(list), "spam/1;.ru/2");
    EXPECT_EQ(Alive(), (std::pair<size_t, size_t>{0, 0}));
    way.unprotect(Store());
    EXPECT_EQ(ReadBytes(Store()), before) << way.name;
  }
  std::filesystem::remove(Store());
  {
    TABSDatabase bare(nullptr);
    bare.SetDatabaseName("BARE");
    bare.SetDatabaseFileName(Store());
    bare.CreateDatabase();
  }
  ways[0].protect(Store());
  const size_t asked = dialogs->Requests().size();
  dialogs->AnswerMessage(IDOK);
  TFilterRules list = {{"kept", 1}};
  LoadRules(list, 3, false);
  ASSERT_EQ(dialogs->Requests().size(), asked + 1);
  EXPECT_EQ(dialogs->Requests().back().Text.rfind("初始化参数失败!\r\n", 0), 0u) << dialogs->Requests().back().Text;
  EXPECT_EQ(Listed(list), "kept/1");
  ways[0].unprotect(Store());
}

// A rule kind stored as NULL cannot be copied: the failure reaches the caller once the
// window and its connection are gone, and the list is as it was.
TEST_F(RuleStoreTest, ANullRuleKindFailsTheLoadAfterEverythingIsFreed) {
  Seed();
  Exec("insert into FilterRule (FilterKind, RuleKind, Text) values (3, NULL, 'null')");
  for (bool loadOnly : {true, false}) {
    TFilterRules list = {{"kept", 1}};
    if (!loadOnly) Then([] { Click(Ok(Editor())); });
    EXPECT_THROW(LoadRules(list, 3, loadOnly), std::exception);
    EXPECT_EQ(Listed(list), "kept/1");
    EXPECT_EQ(Alive(), (std::pair<size_t, size_t>{0, 0}));
  }
  TFilterRules other;
  LoadRules(other, 2, true);
  EXPECT_EQ(Listed(other), "white/0");
}

// A press on a navigator button (which takes no focus) closes the rule kind list dropped
// from the box, without choosing, and the button still does its work.
TEST_F(RuleStoreTest, ANavigatorButtonClosesTheDroppedKindList) {
  Seed();
  for (TNavigateBtn button : {nbEdit, nbDelete}) {
    TFilterRules list;
    Then([button] {
      TfmSetFR* f = Editor();
      auto* box = Part<TDBComboBoxEh>(f, "cbbKind");
      ClickAt(box->ClientToScreen(Point(10, box->GetClientHeight() / 2)));
      ASSERT_TRUE(box->ListVisible());
      Nav(f, button);
      EXPECT_FALSE(box->ListVisible());
      EXPECT_EQ(box->GetText(), button == nbEdit ? "开头" : "结尾");  // closed without choosing
      EXPECT_EQ(f->GetQuery()->State(), button == nbEdit ? dsEdit : dsBrowse);
      EXPECT_EQ(f->GetQuery()->GetRecordCount(), button == nbDelete ? 1 : 2);
      Click(Cancel(f));
    });
    LoadRules(list, 3, false);
  }
}

// Deleting a row leaves the cursor on the row that took its place, or, for the last row,
// on the row that is last now; the grid shows the same row as current.
TEST_F(RuleStoreTest, DeletingTheLastRuleMovesToTheNewLastRule) {
  TFilterRules list;
  Then([] {
    TfmSetFR* f = Editor();
    for (const char16_t* text : {u"a", u"b", u"c"}) {
      Nav(f, nbInsert);
      TypeText(f, text);
      Nav(f, nbPost);
    }
    auto current = [f] { return f->GetQuery()->FieldByName("Text")->GetAsString(); };
    auto* grid = Part<TDBGridEh>(f, "dgRules");
    ASSERT_EQ(f->GetQuery()->GetRecordCount(), 3);
    ClickRow(f, 3);
    ASSERT_EQ(current(), "c");
    Nav(f, nbDelete);
    EXPECT_EQ(current(), "b");
    EXPECT_EQ(grid->GetRow(), 2) << "the grid's current row (1 the first rule)";
    ClickRow(f, 1);
    Nav(f, nbDelete);
    EXPECT_EQ(current(), "b") << "the row after the deleted one";
    Click(Cancel(f));
  });
  LoadRules(list, 3, false);
}

// The window as its layout and the store build it.
TEST_F(RuleStoreTest, TheEditorShowsTheKindNamesOverTheirNumbers) {
  Seed();
  clock->now = 4242000;
  TFilterRules list;
  Then([] {
    TfmSetFR* f = Editor();
    EXPECT_EQ(f->GetDatabase()->GetDatabaseName(), "DB4242000");
    EXPECT_EQ(f->GetClientWidth(), 279);
    EXPECT_EQ(f->GetClientHeight(), 253);
    auto* grid = Part<TDBGridEh>(f, "dgRules");
    EXPECT_TRUE(grid->GetOptions() & dgRowSelect);
    ASSERT_EQ(grid->GetColumns()->Count(), 2);
    TColumnEh* kind = grid->GetColumns()->Items(0);
    TColumnEh* text = grid->GetColumns()->Items(1);
    EXPECT_EQ(kind->GetFieldName(), "RuleKind");
    EXPECT_EQ(kind->GetTitle()->GetCaption(), "条件");
    EXPECT_EQ(kind->GetWidth(), 60);
    EXPECT_EQ(text->GetFieldName(), "Text");
    EXPECT_EQ(text->GetTitle()->GetCaption(), "内容");
    EXPECT_EQ(text->GetWidth(), 120);
    EXPECT_EQ(kind->GetPickList()->GetText(), "存在\r\n开头\r\n结尾\r\n匹配\r\n");
    EXPECT_EQ(kind->GetKeyList()->GetText(), "0\r\n1\r\n2\r\n3\r\n");
    auto* box = Part<TDBComboBoxEh>(f, "cbbKind");
    EXPECT_EQ(box->GetItems()->GetText(), kind->GetPickList()->GetText());
    EXPECT_EQ(box->GetKeyItems()->GetText(), kind->GetKeyList()->GetText());
    EXPECT_EQ(box->GetText(), "开头");  // "spam", kind 1
    auto* nav = Part<TDBNavigator>(f, "dbnvgr1");
    EXPECT_EQ(nav->GetVisibleButtons(), (1 << nbInsert) | (1 << nbDelete) | (1 << nbEdit) | (1 << nbPost));
    EXPECT_FALSE(nav->ConfirmDelete);
    EXPECT_EQ(Part<widgets::TRzDialogButtons>(f, "btn1")->GetCaptionOk(), "确定");
    EXPECT_EQ(Part<widgets::TRzDialogButtons>(f, "btn1")->GetCaptionCancel(), "取消");
    Click(Cancel(f));
  });
  LoadRules(list, 3, false);
}

// The filter dialog's rule button opens the editor of its filter; its OK refreshes the
// filter's rules in memory at once.
TEST_F(RuleStoreTest, TheFilterDialogsRuleButtonEditsItsFiltersRules) {
  Seed();
  auto dialog = NewForm<TfrmFilters>();
  dialog->SetFilters(&Filters());
  dialog->ReadFilters();
  TfrmFilters* d = dialog.get();
  Then([d] { Click(Part<TControl>(d, "btnNameOK")); });
  Then([] {
    TfmSetFR* f = Editor();
    EXPECT_EQ(f->GetCaption(), "设置---名称白名单");
    Nav(f, nbInsert);
    TypeText(f, u"经理");
    Key(VK_RETURN);
  });
  Then([d] { Click(Part<widgets::TRzDialogButtons>(d, "btn1")->Button(2)); });
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  EXPECT_EQ(Listed(Filters().Rules(0)), "经理/0") << "rule edits stand on their own";
  EXPECT_EQ(Rows(), "2|0|white;3|1|spam;3|2|.ru;0|0|经理");
}

}  // namespace
