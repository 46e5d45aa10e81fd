// The rule store over a "Param.Dat" holding 100,000 rules of one filter (and 10,000 of
// another) in a throw-away program directory, on Qt's offscreen platform:
// - a load-only LoadRules of that filter (the hidden editor window, the connection, the
//   transaction, the live query and the copy into memory) against reading the same rows of
//   the same table from a SQLite file with the C API (open, prepare the same SELECT, step
//   and copy every row into memory, close), best of several runs each, in the same run;
// - the rule editor opened on that filter: the time until the window is shown and idle,
//   and then until Ctrl+End in the grid has reached and painted the last rule.
// Prints the times, "ratio: R" (SQLite's time / ours; above 1 means Vorlix is faster).
// "rule_store_driver --ours N" runs only N of our loads (for profiling).
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app_utils.h"
#include "app/rule_editor.h"
#include "bench/bench_support.h"
#include "dbengine/sql/abs_database.h"
#include "dbengine/sql/abs_query.h"
#include "dbengine/sql/abs_table.h"
#include "grid/grid/db_grid_eh.h"
#include "grid/grid/grid_images_eh.h"
#include "platform/data/field.h"
#include "platform/qt/qt_windows.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/paint.h"

namespace {

constexpr int kRules = 100000, kOtherRules = 10000, kRuns = 5;
constexpr Byte kFilter = 3, kOtherFilter = 2;

std::string RuleText(int i) { return "rule" + std::to_string(i) + "@x.cn"; }

// Which filter row i of the table belongs to: every eleventh row is the other filter's.
Byte FilterOf(int i) { return i % 11 == 10 ? kOtherFilter : kFilter; }

// The table made by the store's first load, filled through the engine in one transaction.
void FillStore(const std::string& file) {
  TFilterRules none;
  LoadRules(none, kFilter, true);
  TABSDatabase db(nullptr);
  db.SetDatabaseName("FILL");
  db.SetDatabaseFileName(file);
  db.Open();
  TABSTable table(nullptr);
  table.SetDatabaseName("FILL");
  table.SetTableName("FilterRule");
  table.Open();
  TField* filter = table.FieldByName("FilterKind");
  TField* kind = table.FieldByName("RuleKind");
  TField* text = table.FieldByName("Text");
  db.StartTransaction();
  for (int i = 0; i < kRules + kOtherRules; ++i) {
    table.Append();
    filter->SetAsInteger(FilterOf(i));
    kind->SetAsInteger(i % 4);
    text->SetAsString(RuleText(i));
    table.Post();
  }
  db.Commit(true);
}

bool Check(int rc, sqlite3* db, const char* what) {
  if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return true;
  std::fprintf(stderr, "rule_store_driver: %s: %s\n", what, sqlite3_errmsg(db));
  return false;
}

bool FillPeer(const std::string& file) {
  sqlite3* db = nullptr;
  bool ok = Check(sqlite3_open(file.c_str(), &db), db, "open") &&
            Check(sqlite3_exec(db,
                               "CREATE TABLE FilterRule (FilterKind integer Default 0,RuleKind integer Default 0,"
                               "Text VARCHAR(20)); BEGIN",
                               nullptr, nullptr, nullptr),
                  db, "create");
  sqlite3_stmt* insert = nullptr;
  ok = ok && Check(sqlite3_prepare_v2(db, "insert into FilterRule values (?, ?, ?)", -1, &insert, nullptr), db,
                   "prepare insert");
  for (int i = 0; ok && i < kRules + kOtherRules; ++i) {
    const std::string text = RuleText(i);
    sqlite3_bind_int(insert, 1, FilterOf(i));
    sqlite3_bind_int(insert, 2, i % 4);
    sqlite3_bind_text(insert, 3, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    ok = Check(sqlite3_step(insert), db, "insert");
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  ok = ok && Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
  sqlite3_close(db);
  return ok;
}

// The peer's load: the same rows of the same filter, copied into a new list that then
// replaces the old one, as the store does.
void PeerLoad(const std::string& file, TFilterRules& list) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* select = nullptr;
  const std::string sql = "select * from FilterRule where FilterKind=" + std::to_string(kFilter);
  sqlite3_prepare_v2(db, sql.c_str(), -1, &select, nullptr);
  TFilterRules rules;
  while (sqlite3_step(select) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, 2));
    rules.push_back({text != nullptr ? AnsiString(text) : AnsiString(), static_cast<Byte>(sqlite3_column_int(select, 1))});
  }
  sqlite3_finalize(select);
  sqlite3_close(db);
  list.swap(rules);
}

// Opens the editor on the filter; at its first idle round (shown and painted) presses
// Ctrl+End in the grid, paints, and cancels. Times in seconds from the call.
void OpenEditor(double& shown, double& atEnd, Integer& recNo) {
  TFilterRules list;
  const double start = bench::Now();
  bool acted = false;
  Application->OnIdle = [&](TObject*, bool& done) {
    done = acted;
    auto* editor = dynamic_cast<TfmSetFR*>(Screen->GetActiveForm());
    if (acted || editor == nullptr) return;
    acted = true;
    UpdateWindow(editor->GetHandle());
    shown = bench::Now() - start;
    auto* grid = dynamic_cast<TDBGridEh*>(editor->FindComponent("dgRules"));
    grid->SetFocus();
    InputKey(VK_CONTROL, true, MOD_CONTROL_KEY);
    InputKey(VK_END, true, MOD_CONTROL_KEY);
    InputKey(VK_END, false, MOD_CONTROL_KEY);
    InputKey(VK_CONTROL, false);
    Application->ProcessMessages();
    UpdateWindow(editor->GetHandle());
    atEnd = bench::Now() - start;
    recNo = editor->GetQuery()->GetRecNo();
    editor->SetModalResult(mrCancel);
  };
  LoadRules(list, kFilter, false);
  Application->OnIdle = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  const int oursOnly = argc > 2 && std::string(argv[1]) == "--ours" ? std::atoi(argv[2]) : 0;
  std::string pattern = std::filesystem::temp_directory_path().string() + "/vorlix-rules-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("rule_store_driver: mkdtemp");
    return 1;
  }
  const std::string home = pattern;
  SetAppProgramPath(home + "/vorlix");
  AppUtilsStartup();
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("QT_LOGGING_RULES", "default.warning=false", 0);
  InstallQtBackend();
  Application->Initialize();
  InitializeGridUnit();
  RuleStoreStartup();

  const std::string store = home + "/Param.Dat", peer = home + "/peer.db";
  FillStore(store);
  if (oursOnly > 0) {
    TFilterRules list;
    for (int run = 0; run < oursOnly; ++run) LoadRules(list, kFilter, true);
    RuleStoreShutdown();
    std::filesystem::remove_all(home);
    return 0;
  }
  if (!FillPeer(peer)) return 1;

  double ours = 1e9, theirs = 1e9;
  TFilterRules ourList, peerList;
  for (int run = 0; run < kRuns; ++run) {
    ours = std::min(ours, bench::Seconds([&] { LoadRules(ourList, kFilter, true); }));
    theirs = std::min(theirs, bench::Seconds([&] { PeerLoad(peer, peerList); }));
  }
  if (ourList.size() != static_cast<size_t>(kRules) || peerList.size() != ourList.size()) {
    std::fprintf(stderr, "rule_store_driver: loaded %zu rules, SQLite %zu, expected %d\n", ourList.size(),
                 peerList.size(), kRules);
    return 1;
  }

  double shown = 0, atEnd = 0;
  Integer recNo = 0;
  OpenEditor(shown, atEnd, recNo);

  RuleStoreShutdown();
  std::filesystem::remove_all(home);
  std::printf("load-only LoadRules of %d rules: Vorlix %.1f ms, SQLite C API %.1f ms\n", kRules, ours * 1e3,
              theirs * 1e3);
  std::printf("rule editor over %d rules: shown after %.1f ms, Ctrl+End (record %d) done after %.1f ms\n", kRules,
              shown * 1e3, recNo, atEnd * 1e3);
  std::printf("ratio: %.3f\n", theirs / ours);
  return 0;
}
